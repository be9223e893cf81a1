/*
 * Compresses and expands bytes with LZW in fixed 12-bit codes, between memory buffers or files.
 * Compression extends a pending string byte by byte, looks each extension up in a hash table and
 * writes a code when it is new; expansion rebuilds the same dictionary from the codes alone and
 * unwinds each string through decodeStack. Compression can also be fed through
 * AppendToCompression, and expansion drained through RetrieveFromExpansion. The two directions
 * share prefixTable, appendTable, nextCode and the half-byte state, so one object can do only one
 * of them at a time.
 */
#include "standardiser/sealing/LZW.h"

#include "standardiser/sealing/SealingErrors.h"

#include <cstring>
#include <new>

namespace {

const int kTableSize = 5021;           // prime, so a probe sequence visits every slot
const unsigned int kEndCode = 4095;
const unsigned int kMaxCode = 4094;    // the last code the dictionary assigns
const unsigned int kEmpty = 0xFFFFFFFFu;
const int kMaxString = 4094;           // longer strings only come from corrupt streams
// One more byte than the longest string, for the string being defined by the
// code that names it.
const int kStackSize = kMaxString + 2;

} // namespace

// ---------------------------------------------------------------- InStream

LZW::InStream::~InStream() { Clear(); }

// Without copy only the pointer is kept, so the caller's buffer has to outlive the reading. A null
// source then reads as an empty stream.
int LZW::InStream::BeginRead(const unsigned char* source, size_t count, bool copy) {
    Clear();
    if (copy) {
        if (count == 0)
            return ERR_LZW_BAD_LENGTH;
        owned = new (std::nothrow) unsigned char[count];
        if (!owned)
            return ERR_LZW_MEMORY_ALLOCATION;
        std::memcpy(owned, source, count);
        data = owned;
    } else {
        data = source;
    }
    length = data ? count : 0;
    position = 0;
    return 0;
}

void LZW::InStream::BeginRead(FILE* source) {
    Clear();
    file = source;
}

int LZW::InStream::Getc() {
    if (file) {
        const int c = std::fgetc(file);
        return c == EOF ? -1 : c;
    }
    if (position < length)
        return data[position++];
    return -1;
}

// Frees only what BeginRead allocated; the caller's buffer and file are just let go, and the file
// stays open.
void LZW::InStream::Clear() {
    delete[] owned;
    owned = nullptr;
    data = nullptr;
    length = 0;
    position = 0;
    file = nullptr;
}

// ---------------------------------------------------------------- OutStream

LZW::OutStream::~OutStream() { Clear(); }

// A null target makes the stream allocate size bytes of its own, which Clear frees again;
// otherwise it writes straight into the caller's buffer.
int LZW::OutStream::BeginWrite(size_t size, unsigned char* target) {
    Clear();
    if (!target) {
        if (size == 0)
            return ERR_LZW_BAD_LENGTH;
        owned = new (std::nothrow) unsigned char[size];
        if (!owned)
            return ERR_LZW_MEMORY_ALLOCATION;
        target = owned;
    }
    buffer = target;
    capacity = size;
    written = 0;
    return 0;
}

void LZW::OutStream::BeginWrite(FILE* target) {
    Clear();
    file = target;
}

int LZW::OutStream::Putc(int byte) {
    if (file) {
        if (std::fputc(byte & 0xFF, file) == EOF)
            return std::feof(file) ? ERR_LZW_WRITE_EOF : ERR_LZW_WRITE;
        ++written;
        return 0;
    }
    if (!buffer)
        return ERR_LZW_NO_BUFFER;
    if (written >= capacity)
        return ERR_LZW_BUFFER_TOO_SMALL;
    buffer[written++] = static_cast<unsigned char>(byte);
    return 0;
}

void LZW::OutStream::Clear() {
    delete[] owned;
    owned = nullptr;
    buffer = nullptr;
    capacity = 0;
    written = 0;
    file = nullptr;
}

// ---------------------------------------------------------------- LZW

LZW::~LZW() {
    delete[] codeTable;
    delete[] prefixTable;
    delete[] appendTable;
    delete[] decodeStack;
}

// Packs two 12-bit codes into three bytes; the first call of a pair holds back its low four bits.
// Codes 0x041 and 0x100 become 04 11 00.
int LZW::WriteCode(unsigned int code) {
    if (halfBits == 0) {
        const int rc = out.Putc(static_cast<int>(code >> 4));
        halfByte = code & 0xFu;
        halfBits = 4;
        return rc;
    }
    halfBits = 0;
    int rc = out.Putc(static_cast<int>((halfByte << 4) | (code >> 8)));
    if (rc)
        return rc;
    rc = out.Putc(static_cast<int>(code & 0xFFu));
    return rc;
}

// Mirrors WriteCode: 04 11 00 gives 0x041, then 0x100. Input that runs out counts as the end code.
unsigned int LZW::ReadCode() {
    if (halfBits == 0) {
        const int b1 = in.Getc();
        if (b1 < 0)
            return kEndCode;
        const int b2 = in.Getc();
        if (b2 < 0)
            return kEndCode;
        halfByte = static_cast<unsigned int>(b2) & 0xFu;
        halfBits = 4;
        return (static_cast<unsigned int>(b1) << 4) | (static_cast<unsigned int>(b2) >> 4);
    }
    const int b = in.Getc();
    if (b < 0)
        return kEndCode;
    halfBits = 0;
    return (halfByte << 8) | static_cast<unsigned int>(b);
}

// ---------------------------------------------------------------- compression

int LZW::StartCompression() {
    halfByte = 0;
    halfBits = 0;
    nextCode = 256;
    firstByte = true;
    pendingString = 0;
    if (!codeTable)
        codeTable = new (std::nothrow) unsigned int[kTableSize];
    if (!prefixTable)
        prefixTable = new (std::nothrow) unsigned int[kTableSize]();
    if (!appendTable)
        appendTable = new (std::nothrow) unsigned char[kTableSize]();
    if (!codeTable || !prefixTable || !appendTable)
        return ERR_LZW_MEMORY_ALLOCATION;
    // Only codeTable needs emptying, since FindSlot looks at the other two tables just where
    // codeTable is filled.
    for (int i = 0; i < kTableSize; ++i)
        codeTable[i] = kEmpty;
    return 0;
}

// Open addressing on the pair of prefix and byte: returns the slot that holds the pair, or the
// empty one where it belongs. Both parts of the hash fit in 12 bits, so the first index is at most
// 4095. The dictionary takes at most 3839 codes, 256 to 4094, so some of the 5021 slots stay empty
// and the search ends.
int LZW::FindSlot(unsigned int prefix, unsigned int byte) const {
    int index = static_cast<int>((byte << 4) ^ prefix);
    // Index 0 would give a step of kTableSize, which leads back to the same slot for ever, hence
    // the 1.
    const int step = index == 0 ? 1 : kTableSize - index;
    for (;;) {
        if (codeTable[index] == kEmpty)
            return index;
        if (prefixTable[index] == prefix && appendTable[index] == byte)
            return index;
        index -= step;
        if (index < 0)
            index += kTableSize;
    }
}

int LZW::BeginCompression(FILE* output) {
    out.BeginWrite(output);
    const int rc = StartCompression();
    if (rc)
        out.Clear();
    return rc;
}

int LZW::BeginCompression(unsigned char* output, size_t capacity) {
    int rc = out.BeginWrite(capacity, output);
    if (rc == 0)
        rc = StartCompression();
    if (rc)
        out.Clear();
    return rc;
}

// For "ABABAB" this writes 65, 66 and 256, and EndCompression adds the pending 256; meanwhile 256
// was defined as "AB", 257 as "BA" and 258 as "ABA".
int LZW::AppendToCompression(unsigned int byte) {
    if (!codeTable)
        return ERR_LZW_NO_BUFFER;
    byte &= 0xFFu;
    if (firstByte) {
        pendingString = byte;
        firstByte = false;
        return 0;
    }
    const int slot = FindSlot(pendingString, byte);
    if (codeTable[slot] != kEmpty) {
        pendingString = codeTable[slot];
        return 0;
    }
    // A full dictionary is kept and goes on being used, with no reset. ExpandNext stops adding at
    // the same limit, which keeps both sides in step.
    if (nextCode <= kMaxCode) {
        codeTable[slot] = nextCode++;
        prefixTable[slot] = pendingString;
        appendTable[slot] = static_cast<unsigned char>(byte);
    }
    const int rc = WriteCode(pendingString);
    pendingString = byte;
    return rc;
}

int LZW::EndCompression(size_t* written) {
    int rc = 0;
    // Nothing is pending after empty input, which comes out as the end code and filler alone: FF
    // F0 00.
    if (!firstByte)
        rc = WriteCode(pendingString);
    if (rc == 0)
        rc = WriteCode(kEndCode);
    // If the end code was the first of a pair, its low four bits are still in halfByte; this
    // filler code pushes them out.
    if (rc == 0)
        rc = WriteCode(0);
    if (written)
        *written = out.GetLen();
    out.Clear();
    firstByte = true;
    return rc;
}

int LZW::Compress(FILE* input, FILE* output) {
    int rc = BeginCompression(output);
    if (rc)
        return rc;
    int c;
    while ((c = std::fgetc(input)) != EOF) {
        rc = AppendToCompression(static_cast<unsigned int>(c));
        if (rc) {
            out.Clear();
            return rc;
        }
    }
    return EndCompression(nullptr);
}

// outputLength brings in the capacity and takes out the number of bytes written, also when the
// output fills up.
int LZW::Compress(const unsigned char* input, size_t length, unsigned char* output, size_t& outputLength) {
    int rc = BeginCompression(output, outputLength);
    outputLength = 0;
    if (rc)
        return rc;
    for (size_t i = 0; i < length; ++i) {
        rc = AppendToCompression(input[i]);
        if (rc) {
            outputLength = out.GetLen();
            out.Clear();
            return rc;
        }
    }
    return EndCompression(&outputLength);
}

// ---------------------------------------------------------------- expansion

int LZW::StartExpansion() {
    halfByte = 0;
    halfBits = 0;
    nextCode = 256;
    stackTop = 0;
    if (!prefixTable)
        prefixTable = new (std::nothrow) unsigned int[kTableSize]();
    if (!appendTable)
        appendTable = new (std::nothrow) unsigned char[kTableSize]();
    if (!decodeStack)
        decodeStack = new (std::nothrow) unsigned char[kStackSize];
    if (!prefixTable || !appendTable || !decodeStack)
        return ERR_LZW_MEMORY_ALLOCATION;
    // Codes a corrupt stream names before they are defined read as zeros, the
    // same on every run.
    std::memset(prefixTable, 0, sizeof(unsigned int) * kTableSize);
    std::memset(appendTable, 0, kTableSize);
    return 0;
}

// Reads the first code onto the decode stack: 0, 1 at the end of the stream,
// or ERR_LZW_EXPANSION.
int LZW::ExpandFirst() {
    const unsigned int code = ReadCode();
    if (code == kEndCode)
        return 1;
    // No string is defined yet, so the first code can only be a single byte.
    if (code > 255)
        return ERR_LZW_EXPANSION;
    stackTop = 0;
    decodeStack[stackTop++] = static_cast<unsigned char>(code);
    previousCode = code;
    currentCode = code;
    lastFirstByte = static_cast<unsigned char>(code);
    return 0;
}

// Reads the next code and unwinds its string onto the decode stack (first byte
// on top): 0, 1 at the end of the stream, or ERR_LZW_EXPANSION.
int LZW::ExpandNext() {
    const unsigned int code = ReadCode();
    if (code == kEndCode)
        return 1;
    currentCode = code;
    stackTop = 0;
    unsigned int s = code;
    // Happens for "AAA", compressed as 65, 256: code 256 arrives while nextCode is still 256.
    // lastFirstByte goes to the bottom of the stack and the previous string above it, giving "AA".
    if (code >= nextCode) {
        // The string is being defined by this very code: the previous string
        // followed by its own first byte.
        decodeStack[stackTop++] = lastFirstByte;
        s = previousCode;
    }
    int length = 0;
    // Following the prefixes yields the string from its last byte to its first, which is why it
    // passes through a stack.
    while (s > 255) {
        // In a corrupt stream the prefixes can form a loop; the length limit ends it and keeps
        // decodeStack from overflowing.
        if (s >= static_cast<unsigned int>(kTableSize) || length >= kMaxString - 1)
            return ERR_LZW_EXPANSION;
        decodeStack[stackTop++] = appendTable[s];
        s = prefixTable[s];
        ++length;
    }
    decodeStack[stackTop++] = static_cast<unsigned char>(s);
    lastFirstByte = decodeStack[stackTop - 1];
    // The expander learns a string one code later than the compressor: the previous string plus
    // the first byte of this one. After 65, code 66 defines 256 as "AB".
    if (nextCode <= kMaxCode) {
        prefixTable[nextCode] = previousCode;
        appendTable[nextCode] = lastFirstByte;
        ++nextCode;
    }
    previousCode = code;
    return 0;
}

int LZW::WriteStack() {
    while (stackTop > 0) {
        const int rc = out.Putc(decodeStack[--stackTop]);
        if (rc)
            return rc;
    }
    return 0;
}

namespace {

// Runs a whole expansion with the streams already set.
template <typename First, typename Next, typename Write>
int RunExpansion(First first, Next next, Write write) {
    // A 1 from first or next is the normal end, so a stream without codes succeeds with no output.
    // Each string is written before the next code is read, because ExpandNext resets the stack.
    int rc = first();
    if (rc == 1)
        return 0;
    if (rc)
        return rc;
    rc = write();
    if (rc)
        return rc;
    for (;;) {
        rc = next();
        if (rc == 1)
            return 0;
        if (rc)
            return rc;
        rc = write();
        if (rc)
            return rc;
    }
}

} // namespace

int LZW::Expand(FILE* input, FILE* output) {
    int rc = StartExpansion();
    if (rc)
        return rc;
    in.BeginRead(input);
    out.BeginWrite(output);
    rc = RunExpansion([this] { return ExpandFirst(); }, [this] { return ExpandNext(); },
                      [this] { return WriteStack(); });
    in.Clear();
    out.Clear();
    return rc;
}

int LZW::Expand(const unsigned char* input, size_t length, unsigned char* output, size_t& outputLength) {
    const size_t capacity = outputLength;
    outputLength = 0;
    int rc = StartExpansion();
    if (rc == 0)
        rc = in.BeginRead(input, length, false);
    if (rc == 0)
        rc = out.BeginWrite(capacity, output);
    if (rc == 0)
        rc = RunExpansion([this] { return ExpandFirst(); }, [this] { return ExpandNext(); },
                          [this] { return WriteStack(); });
    // Taken before Clear, which sets the count back to 0, and also after an error, so the caller
    // learns how much came out.
    outputLength = out.GetLen();
    in.Clear();
    out.Clear();
    return rc;
}

int LZW::BeginExpansion(FILE* input) {
    // Stays ended until everything is in place, so after a failed start RetrieveFromExpansion
    // returns -1 instead of using tables that may be null.
    pullState = PullEnded;
    const int rc = StartExpansion();
    if (rc)
        return rc;
    in.BeginRead(input);
    pullState = PullStart;
    return 0;
}

int LZW::BeginExpansion(const unsigned char* input, size_t length) {
    pullState = PullEnded;
    int rc = StartExpansion();
    if (rc == 0)
        rc = in.BeginRead(input, length, false);
    if (rc)
        return rc;
    pullState = PullStart;
    return 0;
}

// Hands out one byte a call. PullStart reads the first code and PullNextCode the later ones;
// PullUnwinding empties the stack before another code is read. -1 is the end and -2 a corrupt
// stream, and both answers repeat on further calls.
int LZW::RetrieveFromExpansion() {
    for (;;) {
        switch (pullState) {
        case PullStart:
        case PullNextCode: {
            const int rc = pullState == PullStart ? ExpandFirst() : ExpandNext();
            if (rc == 1) {
                pullState = PullEnded;
                in.Clear();
                return -1;
            }
            if (rc) {
                pullState = PullCorrupt;
                in.Clear();
                return -2;
            }
            pullState = PullUnwinding;
            break;
        }
        case PullUnwinding:
            if (stackTop > 0)
                return decodeStack[--stackTop];
            pullState = PullNextCode;
            break;
        case PullCorrupt:
            return -2;
        default:
            return -1;
        }
    }
}

// Stores up to count bytes, ending early after the byte stop, which is stored too; a negative stop
// matches none. At the end of the stream it returns 0.
int LZW::RetrieveFromExpansion(unsigned char* output, int count, int stop) {
    int stored = 0;
    while (stored < count) {
        const int c = RetrieveFromExpansion();
        // Bytes already stored are handed over first. The error is not lost, since PullCorrupt
        // stays set and the next call returns -2.
        if (c == -2)
            return stored > 0 ? stored : -2;
        if (c < 0)
            break;
        output[stored++] = static_cast<unsigned char>(c);
        if (c == stop)
            break;
    }
    return stored;
}
