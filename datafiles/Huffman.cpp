/*
 * Packs text into variable-length bit codes and unpacks it again, in two independent ways. The
 * free functions use three fixed alphabets whose lookup tables are built once and shared; a caller
 * must decode with the same alphabet number it encoded with. The Huffman class instead derives a
 * code from counted bytes: frequencies are added, CreateCodeTable turns them into code lengths,
 * and ImportCodeTable alone turns lengths into codes, so a table built here and one read back from
 * its exported form agree bit for bit. Both ways write bits from the top of each byte through
 * PutBits, look up eight bits at a time when decoding, and give characters without a code an
 * escape code followed by the raw byte.
 */
#include "datafiles/Huffman.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Read by HuffmanCompress for each character that would need an escape; HuffmanCompress1 does not
// consult it.
bool gbReplaceUnusualCharactersWithSpace = false;

void ConvertFromAscii(char* /*text*/) {}

// Identity mapping. HuffmanDecompress and HuffmanDecompressBounded pass escaped raw bytes through
// it; symbols found in the tables bypass it.
char ConvertFromAsciiC(char c)
{
    return c;
}

namespace {

// The three alphabets of the built-in code, 47 symbols each. The position in
// the list decides the code length; codes are canonical from 000.
const int kSymbols = 47;
// Position 0 is the terminator in each alphabet. The last position receives the code 11111111,
// which the encoders reserve as the escape prefix, so '_' in alphabets 0 and 2 is written as an
// escape although it is listed.
const char kAlphabets[3][kSymbols] = {
    {0,   'E', 'A', 'R', 'N', 'L', 'O', 'I', 'S', 'T', ' ', 'C', 'D', 'H', 'M', 'G',
     'U', 'P', 'B', 'W', 'Y', 'K', 'V', 'F', 'J', 'Z', 'X', 'Q', '-', '\'', '.', '&',
     '(', ')', '/', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', ',', '_'},
    {0,   '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'N', 'S', 'W', 'V', 'I',
     'C', '_', 'T', 'A', 'Q', 'L', 'D', 'E', 'R', 'O', ' ', 'H', 'M', 'G', 'U', 'P',
     'K', 'B', 'F', 'J', 'Z', 'X', 'Y', '-', '\'', '.', '&', '(', ')', '/', '|'},
    {0,   ';', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '|', ' ', '(', ')',
     'A', 'E', 'I', 'O', 'U', 'N', 'T', 'B', 'C', 'D', 'F', 'G', 'H', 'J', 'K', 'L',
     'M', 'P', 'Q', 'R', 'S', 'T', 'V', 'W', 'X', 'Y', 'Z', '&', '-', '.', '_'},
};

// The lengths fill the code space exactly: 1 code of 3 bits, 6 of 4, 8 of 5, 8 of 6, 8 of 7 and 16
// of 8 cover 32+96+64+32+16+16 = 256 eight-bit windows. Changing one boundary alone would leave
// windows undecodable or push codes past 8 bits.
int PositionLength(int pos)
{
    if (pos == 0)
        return 3;
    if (pos <= 6)
        return 4;
    if (pos <= 14)
        return 5;
    if (pos <= 22)
        return 6;
    if (pos <= 30)
        return 7;
    return 8;
}

// The canonical code of each alphabet position, right-aligned.
void CanonicalCodes(unsigned (&codes)[kSymbols])
{
    unsigned code = 0;
    int prevLen = PositionLength(0);
    codes[0] = 0;
    for (int i = 1; i < kSymbols; ++i) {
        int len = PositionLength(i);
        // Adding one and then shifting keeps each new code from beginning with an earlier one.
        // Position 0 is 000, position 1 becomes (0+1)<<1 = 0010, position 6 is 0111, position 7
        // becomes (7+1)<<1 = 10000, and position 46 ends at 11111111.
        code = (code + 1) << (len - prevLen);
        codes[i] = code;
        prevLen = len;
    }
}

// Lookup tables for the three fixed alphabets, filled completely by the constructor and only read
// afterwards.
struct BuiltInTables {
    // Decode: for each alphabet and 8-bit window, the symbol it begins with;
    // one shared table of lengths (all alphabets have the same lengths).
    unsigned char decodeChars[3][256];
    unsigned char decodeLengths[256];
    // Encode: for characters 32-95, the code aligned to the top of a byte.
    unsigned char encodeCodes[3][64];
    unsigned char encodeLengths[3][64];

    BuiltInTables()
    {
        unsigned codes[kSymbols];
        CanonicalCodes(codes);
        for (int a = 0; a < 3; ++a) {
            for (int i = 0; i < kSymbols; ++i) {
                int len = PositionLength(i);
                unsigned top = codes[i] << (8 - len);
                // A code shorter than 8 bits owns every window that starts with it. 'E' in
                // alphabet 0 has code 0010, so windows 0x20 to 0x2F all decode to 'E' with length
                // 4. Together the 47 codes fill all 256 entries.
                for (unsigned w = top; w < top + (1u << (8 - len)); ++w) {
                    decodeChars[a][w] = static_cast<unsigned char>(kAlphabets[a][i]);
                    decodeLengths[w] = static_cast<unsigned char>(len);
                }
            }
            for (int c = 0; c < 64; ++c) {
                // 0xFF marks a character without a code. It cannot hide a usable one, because the
                // only code that aligns to 0xFF is that of the last position, which EncodeChar
                // treats as an escape too.
                encodeCodes[a][c] = 0xFF;
                encodeLengths[a][c] = 8;
            }
            // Later positions win, so a symbol listed twice gets its later code.
            for (int i = 1; i < kSymbols; ++i) {
                int c = static_cast<unsigned char>(kAlphabets[a][i]);
                if (c < 32 || c > 95)
                    continue;
                int len = PositionLength(i);
                encodeCodes[a][c - 32] = static_cast<unsigned char>(codes[i] << (8 - len));
                encodeLengths[a][c - 32] = static_cast<unsigned char>(len);
            }
        }
    }
};

// A function-local static delays construction to the first call and lets C++ serialise it between
// threads.
BuiltInTables& Tables()
{
    static BuiltInTables tables;
    return tables;
}

// Maps any number other than 1 or 2 to alphabet 0, so the result can index the tables directly.
int Alphabet(int alphabet)
{
    return (alphabet == 1 || alphabet == 2) ? alphabet : 0;
}

// Appends len bits (right-aligned in value) at the bit position; each byte is
// zeroed when its first bit is written.
inline void PutBits(unsigned char* out, size_t& bit, unsigned value, int len)
{
    while (len > 0) {
        size_t byte = bit >> 3;
        int off = static_cast<int>(bit & 7);
        if (off == 0)
            out[byte] = 0;
        int room = 8 - off;
        int take = len < room ? len : room;
        // Takes the highest bits not yet written, as many as fit in this byte. Writing 10110 at
        // bit position 6 puts 10 into the last two bits of the byte, then 110 into the top of the
        // next, which becomes 0xC0. Because a byte is cleared only at offset 0, writing must start
        // on a byte boundary and go forward without gaps.
        unsigned chunk = (value >> (len - take)) & ((1u << take) - 1);
        out[byte] = static_cast<unsigned char>(out[byte] | (chunk << (room - take)));
        bit += take;
        len -= take;
    }
}

// The 8 bits at the bit position; bytes at or past limit read as zero.
inline unsigned Window(const unsigned char* in, size_t bit, size_t limit)
{
    size_t byte = bit >> 3;
    int off = static_cast<int>(bit & 7);
    unsigned hi = byte < limit ? in[byte] : 0;
    if (off == 0)
        return hi;
    unsigned lo = byte + 1 < limit ? in[byte + 1] : 0;
    // Joins two bytes and drops the bits on either side of the window: at offset 3 the 16-bit
    // value is shifted right by 5, and the mask removes the 3 bits already consumed.
    return ((hi << 8 | lo) >> (8 - off)) & 0xFF;
}

// The code and length with which the built-in encoders write character c.
inline void EncodeChar(int alphabet, unsigned char c, unsigned& code, int& len, bool& escape)
{
    const BuiltInTables& t = Tables();
    escape = false;
    // The terminator is three zero bits in each alphabet, so it needs no table lookup.
    if (c == 0) {
        code = 0;
        len = 3;
        return;
    }
    // Characters above 95, lower-case letters among them, have no entry and fall through to the
    // escape.
    if (c >= 32 && c <= 95 && t.encodeCodes[alphabet][c - 32] != 0xFF) {
        len = t.encodeLengths[alphabet][c - 32];
        code = t.encodeCodes[alphabet][c - 32] >> (8 - len);
        return;
    }
    escape = true;
    code = 0xFF;
    len = 8;
}

}  // namespace

void HuffmanInitialiseCompress()
{
    // The tables are built once, on first use, under the static's own guard.
    Tables();
}

// Encodes up to and including the terminating zero and returns the address just past the last byte
// written. There is no size check, so the caller must provide room: the worst case, n characters
// all escaped, takes 16n+3 bits, or 2n+1 bytes. allCoded becomes false as soon as one character is
// escaped.
unsigned char* HuffmanCompress(unsigned char* output, const char* text, bool& allCoded, int alphabet)
{
    HuffmanInitialiseCompress();
    alphabet = Alphabet(alphabet);
    allCoded = true;
    size_t bit = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (;; ++p) {
        unsigned char c = *p;
        unsigned code;
        int len;
        bool escape;
        EncodeChar(alphabet, c, code, len, escape);
        if (escape && gbReplaceUnusualCharactersWithSpace) {
            // The space has a code in all three alphabets, so the second lookup never escapes and
            // allCoded stays true even though the text was altered.
            c = ' ';
            EncodeChar(alphabet, c, code, len, escape);
        }
        if (escape) {
            PutBits(output, bit, 0xFF, 8);
            PutBits(output, bit, c, 8);
            allCoded = false;
        } else {
            PutBits(output, bit, code, len);
        }
        if (c == 0)
            break;
    }
    return output + (bit + 7) / 8;
}

// Encodes exactly n characters: a zero among them is coded like the others and does not stop the
// loop, and no terminator is added. Returns 0 on success, or 3 when the next character does not
// fit; bytesUsed, which may be null, then covers the characters that did.
int HuffmanCompress1(unsigned char* output, const char* text, int n, int outputSize, int* bytesUsed,
                     int alphabet)
{
    HuffmanInitialiseCompress();
    alphabet = Alphabet(alphabet);
    size_t bit = 0;
    int result = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < n; ++i) {
        unsigned char c = p[i];
        unsigned code;
        int len;
        bool escape;
        EncodeChar(alphabet, c, code, len, escape);
        int total = escape ? 16 : len;
        // The division gives the index of the last byte the character would touch. With outputSize
        // 1 and 5 bits used, a 4-bit code ends at bit 8, in byte 1, and is refused. Checking the
        // escape's 16 bits together avoids writing a prefix without its raw byte.
        if (outputSize <= 0 || (bit + total - 1) / 8 >= static_cast<size_t>(outputSize)) {
            result = 3;
            break;
        }
        if (escape) {
            PutBits(output, bit, 0xFF, 8);
            PutBits(output, bit, c, 8);
        } else {
            PutBits(output, bit, code, len);
        }
    }
    if (bytesUsed)
        *bytesUsed = static_cast<int>((bit + 7) / 8);
    return result;
}

// Decodes until the terminator code and returns the address of the first byte after it. Neither
// buffer is bounded, so the input must contain a terminator and the output must hold the whole
// text with its zero.
const unsigned char* HuffmanDecompress(char* output, const unsigned char* input, int alphabet)
{
    alphabet = Alphabet(alphabet);
    const BuiltInTables& t = Tables();
    size_t bit = 0;
    const size_t unbounded = static_cast<size_t>(-1);
    for (;;) {
        unsigned w = Window(input, bit, unbounded);
        // The escape must be tested before the table, which holds the alphabet's last symbol for
        // this window. The raw byte may itself be zero; it is then stored as data and does not end
        // the loop.
        if (w == 0xFF) {
            *output++ = ConvertFromAsciiC(static_cast<char>(Window(input, bit + 8, unbounded)));
            bit += 16;
            continue;
        }
        char c = static_cast<char>(t.decodeChars[alphabet][w]);
        bit += t.decodeLengths[w];
        *output++ = c;
        if (c == 0)
            break;
    }
    return input + (bit + 7) / 8;
}

// The lengths are in/out: inputLength gives the bytes available and returns the bytes consumed,
// and outputLength returns the characters stored without counting a terminator. A null or
// non-positive inputLength decodes nothing. The return value is always 0, so callers judge the
// result by the lengths.
int HuffmanDecompress1(char* output, const unsigned char* input, int* inputLength, int outputSize,
                       int* outputLength, int alphabet)
{
    alphabet = Alphabet(alphabet);
    const BuiltInTables& t = Tables();
    size_t avail = (inputLength && *inputLength > 0) ? static_cast<size_t>(*inputLength) : 0;
    size_t bit = 0;
    int n = 0;
    while (bit < avail * 8 && n < outputSize) {
        unsigned w = Window(input, bit, avail);
        char c = static_cast<char>(t.decodeChars[alphabet][w]);
        bit += t.decodeLengths[w];
        output[n] = c;
        if (c == 0)
            break;
        ++n;
    }
    // The last code may run on into the zero bits that Window supplies past the end, so the
    // consumed count is capped at the bytes available.
    if (inputLength)
        *inputLength = static_cast<int>(std::min((bit + 7) / 8, avail));
    if (outputLength)
        *outputLength = n;
    return 0;
}

// Returns 0 only when a terminator code is found within the input and the text fits. Otherwise
// returns -1 with the characters decoded so far, zero-terminated, unless outputSize is not
// positive, when output is left alone. bytesUsed is set only on success.
int HuffmanDecompressBounded(char* output, int outputSize, const unsigned char* input, int inputLength,
                             int* bytesUsed, int alphabet)
{
    alphabet = Alphabet(alphabet);
    const BuiltInTables& t = Tables();
    if (outputSize <= 0)
        return -1;
    size_t limit = inputLength > 0 ? static_cast<size_t>(inputLength) : 0;
    size_t totalBits = limit * 8;
    size_t bit = 0;
    int n = 0;
    for (;;) {
        if (bit >= totalBits)
            break;
        unsigned w = Window(input, bit, limit);
        char c;
        if (w == 0xFF) {
            if (bit + 16 > totalBits)
                break;
            c = ConvertFromAsciiC(static_cast<char>(Window(input, bit + 8, limit)));
            bit += 16;
        } else {
            int len = t.decodeLengths[w];
            // Window pads with zeros past the end, and three zero bits are a terminator. Without
            // this check, a cut-off input could appear to end properly.
            if (bit + len > totalBits)
                break;
            c = static_cast<char>(t.decodeChars[alphabet][w]);
            bit += len;
            if (c == 0) {
                output[n] = 0;
                if (bytesUsed)
                    *bytesUsed = static_cast<int>((bit + 7) / 8);
                return 0;
            }
        }
        // Keeps one slot free for the zero written after the loop; a character that would take it
        // is dropped.
        if (n + 1 >= outputSize)
            break;
        output[n++] = c;
    }
    output[n] = 0;
    return -1;
}

// ---------------------------------------------------------------------------
// Huffman: a per-column code.

Huffman::Huffman()
{
    Clear();
}

void Huffman::Clear()
{
    ClearFrequencies();
    ClearCodes();
    ClearDecodes();
}

void Huffman::ClearFrequencies()
{
    std::memset(aiFrequencies, 0, sizeof(aiFrequencies));
    iTotal = 0;
}

void Huffman::ClearCodes()
{
    std::memset(aiCodeLengths, 0, sizeof(aiCodeLengths));
    std::memset(acCodes, 0, sizeof(acCodes));
    bCodesPresent = false;
}

void Huffman::ClearDecodes()
{
    std::memset(acDecodeChars, 0, sizeof(acDecodeChars));
    std::memset(aiDecodeLengths, 0, sizeof(aiDecodeLengths));
    cEscapeChar = 0;
    bDecodesPresent = false;
}

// The cast keeps bytes above 127 from becoming negative indexes where char is signed.
void Huffman::AddFrequency(char byte, unsigned count)
{
    aiFrequencies[static_cast<unsigned char>(byte)] += count;
    iTotal += count;
}

void Huffman::AddFrequency(const char* text, bool withTerminator)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        ++aiFrequencies[*p];
        ++iTotal;
    }
    if (withTerminator) {
        ++aiFrequencies[0];
        ++iTotal;
    }
}

// Flag bit 2 selects near-equal code lengths and takes precedence; otherwise bit 1 asks for an
// escape code to be included. The decode table is rebuilt even after a failure, so that it matches
// whatever code lengths remain.
bool Huffman::CreateCodeTable(int flags)
{
    bool ok;
    if (flags & 2)
        ok = CreateCodeTableSimilarWidth();
    else
        ok = CreateCodeTable_((flags & 1) != 0);
    CreateDecodeTable();
    return ok;
}

namespace {

// Collects the symbols that occur, including the escape slot iNonChar that follows the 256 byte
// values. The stable sort leaves nodes that compare equal in symbol order, so the same counts give
// the same table.
std::vector<HuffmanNode> SortedLeaves(const unsigned int* frequencies)
{
    std::vector<HuffmanNode> nodes;
    for (int s = 0; s <= Huffman::iNonChar; ++s) {
        if (frequencies[s] == 0)
            continue;
        HuffmanNode node;
        node.symbol = s;
        node.weight = frequencies[s];
        nodes.push_back(node);
    }
    std::stable_sort(nodes.begin(), nodes.end());
    return nodes;
}

}  // namespace

bool Huffman::CreateCodeTable_(bool withEscape)
{
    // A symbol with zero weight gets no leaf, so the escape needs a weight of at least 1 to
    // receive a code.
    if (withEscape && aiFrequencies[iNonChar] == 0) {
        aiFrequencies[iNonChar] = 1;
        ++iTotal;
    }
    std::vector<HuffmanNode> nodes = SortedLeaves(aiFrequencies);
    std::vector<int> leafSymbols;
    for (const HuffmanNode& n : nodes)
        leafSymbols.push_back(n.symbol);

    nodes.reserve(nodes.size() * 2);
    // The vector serves as both tree and queue. Each pass joins the two nodes at the front,
    // appends their parent and sorts only what lies behind them, so the indexes stored in left and
    // right never move. Weights 1, 1, 2 become 1, 1, 2, 2 and then gain the root 4. The root is
    // always the last node.
    for (size_t i = 0; i + 1 < nodes.size(); i += 2) {
        HuffmanNode inner;
        inner.weight = nodes[i].weight + nodes[i + 1].weight;
        inner.left = static_cast<int>(i);
        inner.right = static_cast<int>(i + 1);
        nodes.push_back(inner);
        std::stable_sort(nodes.begin() + static_cast<long>(i) + 2, nodes.end());
    }

    ClearCodes();
    int depth[257] = {0};
    if (!nodes.empty()) {
        // Depth of every leaf below the root (the last node).
        std::vector<std::pair<int, int>> stack;
        stack.push_back({static_cast<int>(nodes.size()) - 1, 0});
        while (!stack.empty()) {
            auto [index, d] = stack.back();
            stack.pop_back();
            const HuffmanNode& node = nodes[index];
            if (node.symbol >= 0) {
                depth[node.symbol] = d;
                continue;
            }
            stack.push_back({node.left, d + 1});
            stack.push_back({node.right, d + 1});
        }
    }

    // Limit the lengths to 8 bits, leaves taken in increasing weight.
    std::vector<int> d;
    for (int s : leafSymbols)
        d.push_back(depth[s]);
    auto maxDepth = [&d] {
        int m = 0;
        for (int v : d)
            m = std::max(m, v);
        return m;
    };
    int m = maxDepth();
    // The shifts below work in units of 2^-m, and m must stay under 64 for them to be defined.
    if (m > 62)
        return false;
    // Each round lengthens the lightest leaf shorter than 8 bits and spends the code space this
    // frees on shortening lighter leaves. For lengths 10, 10, 9, 8, 7 the 7 becomes 8 and frees 4
    // units of 1/1024; 9 to 8 costs 2 and each 10 to 9 costs 1, giving 9, 9, 8, 8, 8. The space
    // used stays the same, so the code remains complete.
    while (m > 8) {
        int i = -1;
        for (size_t k = 0; k < d.size(); ++k) {
            if (d[k] < 8) {
                i = static_cast<int>(k);
                break;
            }
        }
        // With no leaf under 8 bits there is nothing left to lengthen: more than 256 symbols
        // cannot all have codes of at most 8 bits.
        if (i < 0)
            return false;
        ++d[i];
        unsigned long long budget = 1ull << (m - d[i]);
        for (int j = i - 1; j >= 0 && budget != 0; --j) {
            while (d[j] > 8 && (1ull << (m - d[j])) <= budget) {
                budget -= 1ull << (m - d[j]);
                --d[j];
            }
        }
        // Space left over after the overlong leaves are served goes to any lighter leaf, because
        // unspent space would leave windows that decode to nothing.
        for (int j = i - 1; j >= 0 && budget != 0; --j) {
            while (d[j] > 0 && (1ull << (m - d[j])) <= budget) {
                budget -= 1ull << (m - d[j]);
                --d[j];
            }
        }
        if (budget != 0)
            return false;
        m = maxDepth();
    }
    for (size_t k = 0; k < leafSymbols.size(); ++k)
        aiCodeLengths[leafSymbols[k]] = d[k];
    return CreateCodeTableFromBitLengths();
}

// Gives the symbols k bits, k being the smallest width that holds them all, and lets the heaviest
// use up the spare codes with k-1 bits. Five symbols need k = 3 with 8-5 = 3 codes spare: the
// three heaviest get 2 bits and the other two get 3, which fills the space exactly. With no counts
// at all it returns true and leaves the existing codes as they are.
bool Huffman::CreateCodeTableSimilarWidth()
{
    std::vector<HuffmanNode> nodes = SortedLeaves(aiFrequencies);
    if (nodes.empty())
        return true;
    int n = static_cast<int>(nodes.size());
    int k = 1;
    int power = 2;
    while (power < n && power < 512) {
        power *= 2;
        ++k;
    }
    if (k > 8)
        k = 8;
    int s = (1 << k) - n;
    if (s < 0)
        s = 0;
    ClearCodes();
    for (int i = 0; i < n; ++i)
        aiCodeLengths[nodes[i].symbol] = (i >= n - s) ? k - 1 : k;
    return CreateCodeTableFromBitLengths();
}

// Turns aiCodeLengths into codes by exporting the lengths and importing them again. The import
// clears the lengths first, hence the copy taken for comparison.
bool Huffman::CreateCodeTableFromBitLengths()
{
    int before[257];
    std::memcpy(before, aiCodeLengths, sizeof(before));
    // One escape byte, eight counts and up to 256 symbols make 265. With all 257 symbols coded the
    // export returns null and the table is refused.
    char table[265];
    char* end = ExportCodeTable(table, sizeof(table));
    if (!end) {
        ClearCodes();
        return false;
    }
    const char* read = ImportCodeTable(table, static_cast<size_t>(end - table));
    // The exported form cannot tell the escape symbol from the byte 0xFF when
    // every byte has a code: refuse a table that does not come back unchanged.
    if (read != end || std::memcmp(before, aiCodeLengths, sizeof(before)) != 0) {
        ClearCodes();
        ClearDecodes();
        return false;
    }
    return true;
}

// The lowest byte value without a code, or -1 if all 256 have one. Both the exported table and the
// decode table use this byte to stand for the escape, since it cannot occur as an ordinary decoded
// symbol.
int Huffman::AnUncodedChar() const
{
    for (int c = 0; c < 256; ++c)
        if (aiCodeLengths[c] == 0)
            return c;
    return -1;
}

void Huffman::CreateDecodeTable()
{
    ClearDecodes();
    int esc = AnUncodedChar();
    cEscapeChar = static_cast<unsigned char>(esc < 0 ? 0xFF : esc);
    for (int s = 0; s <= iNonChar; ++s) {
        int len = aiCodeLengths[s];
        if (len <= 0 || len > 8)
            continue;
        // acCodes holds codes aligned to the top of the byte, so the code itself is the first
        // window it covers. Windows that no code covers keep length 0, which Decompress treats as
        // an error.
        unsigned top = acCodes[s];
        for (unsigned w = top; w < top + (1u << (8 - len)) && w < 256; ++w) {
            acDecodeChars[w] = s == iNonChar ? cEscapeChar : static_cast<unsigned char>(s);
            aiDecodeLengths[w] = len;
        }
    }
    bDecodesPresent = true;
}

char* Huffman::ExportCodeTable(char* output, size_t size) const
{
    size_t coded = 0;
    for (int s = 0; s <= iNonChar; ++s)
        if (aiCodeLengths[s] > 0)
            ++coded;
    if (9 + coded > size)
        return nullptr;
    int esc = AnUncodedChar();
    unsigned char escByte = static_cast<unsigned char>(esc < 0 ? 0xFF : esc);
    size_t p = 0;
    output[p++] = static_cast<char>(escByte);
    for (int len = 1; len <= 8; ++len) {
        size_t countPos = p++;
        int n = 0;
        for (int s = 0; s < 256; ++s) {
            if (aiCodeLengths[s] == len) {
                output[p++] = static_cast<char>(s);
                ++n;
            }
        }
        if (aiCodeLengths[iNonChar] == len) {
            output[p++] = static_cast<char>(escByte);
            ++n;
        }
        // The count is a single byte, so 256 symbols of one length would be stored as 0.
        // CreateCodeTableFromBitLengths notices, as the import then stops short of the end.
        output[countPos] = static_cast<char>(n);
    }
    return output + p;
}

// Replaces the current codes and returns the address after the last byte used, or null with the
// codes cleared if the data is cut short, repeats a symbol or assigns too many codes. The decode
// table is built as well, so decoding can follow directly.
const char* Huffman::ImportCodeTable(const char* input, size_t length)
{
    ClearCodes();
    ClearDecodes();
    const unsigned char* in = reinterpret_cast<const unsigned char*>(input);
    if (length < 1)
        return nullptr;
    unsigned char esc = in[0];
    size_t p = 1;
    bool seen[257] = {false};
    unsigned codes[257] = {0};
    bool first = true;
    unsigned code = 0;
    int prevLen = 0;
    for (int len = 1; len <= 8; ++len) {
        if (p >= length) {
            ClearCodes();
            return nullptr;
        }
        int n = in[p++];
        for (int j = 0; j < n; ++j) {
            if (p >= length) {
                ClearCodes();
                return nullptr;
            }
            unsigned char b = in[p++];
            int sym = b == esc ? iNonChar : b;
            if (seen[sym]) {
                ClearCodes();
                return nullptr;
            }
            seen[sym] = true;
            if (first) {
                code = 0;
                first = false;
            } else {
                code = (code + 1) << (len - prevLen);
            }
            // The code no longer fits its length, so the lengths claim more space than exists.
            // Three 1-bit symbols would get 0, 1 and 2, and the third is refused.
            if (code >= (1u << len)) {
                ClearCodes();
                return nullptr;
            }
            aiCodeLengths[sym] = len;
            codes[sym] = code;
            prevLen = len;
        }
    }
    // Make NUL all zero bits, so that zero padding reads as the terminator.
    if (aiCodeLengths[0] > 0 && codes[0] != 0) {
        int nulLen = aiCodeLengths[0];
        unsigned nul8 = codes[0] << (8 - nulLen);  // NUL's code followed by zeros
        for (int s = 0; s <= iNonChar; ++s) {
            int len = aiCodeLengths[s];
            // Flipping the same leading bits in each code keeps them prefix-free. If NUL is 10 and
            // the others are 0 and 11, the mask 0x80 turns them into 00, 1 and 01.
            if (len > 0)
                codes[s] ^= nul8 >> (8 - len);
        }
    }
    for (int s = 0; s <= iNonChar; ++s)
        if (aiCodeLengths[s] > 0)
            acCodes[s] = static_cast<unsigned char>(codes[s] << (8 - aiCodeLengths[s]));
    bCodesPresent = true;
    CreateDecodeTable();
    return input + p;
}

// Returns the bytes used, or 0 if the output is too small. A byte with neither a code nor an
// escape to carry it adds nothing to the output, so text that must survive unchanged needs a table
// that covers it.
size_t Huffman::Compress(unsigned char* output, const char* text, size_t outputSize, bool withTerminator) const
{
    if (outputSize == 0)
        return 0;
    output[0] = 0;
    size_t bit = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    // Empty text gets its terminator even when none was requested.
    bool empty = *p == 0;
    auto put = [&](unsigned value, int len) {
        if ((bit + len + 7) / 8 > outputSize)
            return false;
        PutBits(output, bit, value, len);
        return true;
    };
    for (;; ++p) {
        unsigned char b = *p;
        if (b == 0 && !withTerminator && !empty) {
            size_t next = (bit >> 3) + 1;
            if (next < outputSize)
                output[next] = 0;
            break;
        }
        int len = aiCodeLengths[b];
        if (len > 0) {
            if (!put(acCodes[b] >> (8 - len), len))
                return 0;
        } else if (aiCodeLengths[iNonChar] > 0) {
            int elen = aiCodeLengths[iNonChar];
            if (!put(acCodes[iNonChar] >> (8 - elen), elen) || !put(b, 8))
                return 0;
        }
        if (b == 0)
            break;
    }
    return (bit + 7) / 8;
}

// Returns the input bytes consumed, or 0 on failure; unless outputSize is 0, the output is
// zero-terminated either way. Text may end with a terminator code or simply with the input.
size_t Huffman::Decompress(char* output, const unsigned char* input, size_t outputSize, size_t inputLength) const
{
    if (outputSize == 0)
        return 0;
    const bool hasEscape = aiCodeLengths[iNonChar] > 0;
    const size_t totalBits = inputLength * 8;
    size_t n = 0;
    size_t bit = 0;
    for (;;) {
        if (n == outputSize) {
            output[outputSize - 1] = 0;
            return 0;
        }
        size_t byte = bit >> 3;
        // Reached with empty input, or when an escaped raw byte ended exactly on the last bit.
        if (byte >= inputLength) {
            output[n] = 0;
            return 0;
        }
        if (byte + 1 < inputLength) {
            unsigned w = Window(input, bit, inputLength);
            int len = aiDecodeLengths[w];
            unsigned char c = acDecodeChars[w];
            if (len == 0) {
                // A window that begins no code: the data does not fit the table.
                output[n] = 0;
                return 0;
            }
            bit += len;
            // cEscapeChar is a byte without a code of its own, so finding it in the table means
            // the escape; the real character is the next 8 bits.
            if (hasEscape && c == cEscapeChar) {
                if (bit + 8 > totalBits) {
                    output[n] = 0;
                    return 0;
                }
                c = static_cast<unsigned char>(Window(input, bit, inputLength));
                bit += 8;
            }
            output[n] = static_cast<char>(c);
            if (c == 0)
                return (bit + 7) / 8;
            ++n;
            continue;
        }
        // Only the last input byte is left.
        int off = static_cast<int>(bit & 7);
        int remaining = 8 - off;
        unsigned w = (static_cast<unsigned>(input[byte]) << off) & 0xFF;
        int len = aiDecodeLengths[w];
        unsigned char c = acDecodeChars[w];
        // An escape cannot be completed here, because its code takes at least one bit and leaves
        // fewer than 8 for the raw byte.
        if (len == 0 || (hasEscape && c == cEscapeChar)) {
            output[n] = 0;
            return 0;
        }
        output[n] = static_cast<char>(c);
        // A code running past the end is accepted only when the remaining bits are all zero, as
        // they are in padding. With a 5-bit NUL and 3 zero bits left, the lookup yields NUL and
        // the text ends normally.
        if (len > remaining && w != 0) {
            output[n] = 0;
            return 0;
        }
        if (len >= remaining) {
            // The final code used up the input without a terminator, so the zero is added here if
            // there is room.
            if (c != 0) {
                ++n;
                if (n >= outputSize) {
                    output[outputSize - 1] = 0;
                    return 0;
                }
                output[n] = 0;
            }
            return inputLength;
        }
        bit += len;
        if (c == 0)
            return (bit + 7) / 8;
        ++n;
    }
}

void Huffman::PrintCodeTable() const
{
    std::printf("Char Bits Code:\n");
    for (int s = 0; s <= iNonChar; ++s) {
        int len = aiCodeLengths[s];
        if (len <= 0)
            continue;
        char bits[9];
        // Codes are aligned to the top of the byte, so printing starts at bit 7.
        for (int i = 0; i < len; ++i)
            bits[i] = (acCodes[s] >> (7 - i)) & 1 ? '1' : '0';
        bits[len] = 0;
        char shown = (s < 32 || s == iNonChar) ? ' ' : static_cast<char>(s);
        std::printf("%c %3u  %2d %s\n", shown, static_cast<unsigned>(s), len, bits);
    }
}
