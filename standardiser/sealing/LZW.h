#pragma once

#include <cstddef>
#include <cstdio>

// Lempel-Ziv-Welch coder with fixed 12-bit codes packed most significant bit
// first: codes 0-255 are single bytes, 256-4094 dictionary strings (the
// dictionary is never reset), 4095 the end of data. A stream ends with the
// last pending string, 4095 and one flushing code 0; an empty input is the
// three bytes FF F0 00. Input and output are a FILE or memory. Failures are the
// codes of standardiser/sealing/SealingErrors.h. An object belongs to one
// thread; its tables are allocated once and reused by later runs.
class LZW {
public:
    // Source of bytes: caller memory, an owned copy of it, or a FILE.
    class InStream {
    public:
        InStream() = default;
        ~InStream();
        InStream(const InStream&) = delete;
        InStream& operator=(const InStream&) = delete;

        // Reads from data; with copy, from an owned copy (length 0 then gives
        // ERR_LZW_BAD_LENGTH, a failed allocation ERR_LZW_MEMORY_ALLOCATION).
        int BeginRead(const unsigned char* data, size_t length, bool copy);
        void BeginRead(FILE* file);
        // The next byte, or -1 at the end.
        int Getc();
        void Clear();

    private:
        unsigned char* owned = nullptr;
        const unsigned char* data = nullptr;
        size_t length = 0;
        size_t position = 0;
        FILE* file = nullptr;
    };

    // Target of bytes: a caller buffer, an owned buffer, or a FILE.
    class OutStream {
    public:
        OutStream() = default;
        ~OutStream();
        OutStream(const OutStream&) = delete;
        OutStream& operator=(const OutStream&) = delete;

        // Writes into buffer, or into an owned buffer of that capacity when
        // buffer is null (capacity 0 then gives ERR_LZW_BAD_LENGTH).
        int BeginWrite(size_t capacity, unsigned char* buffer);
        void BeginWrite(FILE* file);
        // 0, ERR_LZW_BUFFER_TOO_SMALL when the buffer is full, ERR_LZW_NO_BUFFER
        // without a target, ERR_LZW_WRITE_EOF / ERR_LZW_WRITE when the FILE fails.
        int Putc(int byte);
        size_t GetLen() const { return written; }
        void Clear();

    private:
        unsigned char* owned = nullptr;
        unsigned char* buffer = nullptr;
        size_t capacity = 0;
        size_t written = 0;
        FILE* file = nullptr;
    };

    LZW() = default;
    ~LZW();
    LZW(const LZW&) = delete;
    LZW& operator=(const LZW&) = delete;

    // Compresses the input from its position to its end.
    int Compress(FILE* input, FILE* output);
    // outputLength: in, the capacity of output; out, the bytes written.
    int Compress(const unsigned char* input, size_t length, unsigned char* output, size_t& outputLength);

    // Incremental compression.
    int BeginCompression(FILE* output);
    int BeginCompression(unsigned char* output, size_t capacity);
    int AppendToCompression(unsigned int byte);
    int EndCompression(size_t* written);

    int Expand(FILE* input, FILE* output);
    // outputLength: in, the capacity of output; out, the bytes produced.
    int Expand(const unsigned char* input, size_t length, unsigned char* output, size_t& outputLength);

    // Pull expansion, one byte a call. The memory form reads the caller's
    // bytes where they are: they must stay until the expansion is done.
    int BeginExpansion(FILE* input);
    int BeginExpansion(const unsigned char* input, size_t length);
    // The next byte (0-255), -1 at the end, -2 for a corrupt stream.
    int RetrieveFromExpansion();
    // Stores up to count bytes; stops early at the end of the stream or after
    // storing a byte equal to stop. The bytes stored, or -2 when the stream is
    // corrupt before any byte was stored.
    int RetrieveFromExpansion(unsigned char* output, int count, int stop);

private:
    enum PullState { PullStart, PullUnwinding, PullNextCode, PullEnded, PullCorrupt };

    int StartCompression();
    int StartExpansion();
    int WriteCode(unsigned int code);
    unsigned int ReadCode();
    int FindSlot(unsigned int prefix, unsigned int byte) const;
    int ExpandFirst();
    int ExpandNext();
    int WriteStack();

    unsigned int* codeTable = nullptr;
    unsigned int* prefixTable = nullptr;
    unsigned char* appendTable = nullptr;
    unsigned char* decodeStack = nullptr;
    bool firstByte = true;
    int pullState = PullEnded;
    unsigned int pendingString = 0;
    unsigned int nextCode = 256;
    unsigned int previousCode = 0;
    unsigned int currentCode = 0;
    unsigned char lastFirstByte = 0;
    int stackTop = 0;
    unsigned int halfByte = 0;
    int halfBits = 0;
    InStream in;
    OutStream out;
};
