#pragma once

#include <cstddef>

// Two prefix codes for text stored in the data files. Bits are taken most
// significant bit first; a text's codes follow one another without gaps and
// the last byte is filled with zero bits.
//
// The built-in text code: a fixed code for upper-case address text with three
// alphabets (0: common letters short, 1 and 2: digits short). The 8-bit code
// 11111111 is the escape, followed by the 8 bits of the character itself.
// NUL (000) ends a text.

// When true, HuffmanCompress writes a character that has no code as a blank
// instead of escaping it.
extern bool gbReplaceUnusualCharactersWithSpace;

// Character-set hooks applied to escaped characters and to header strings;
// they leave the text unchanged on this platform.
void ConvertFromAscii(char* text);
char ConvertFromAsciiC(char c);

// Builds the encode tables; runs once (later calls do nothing).
void HuffmanInitialiseCompress();

// Encodes the text and its terminator. The output needs room for two bytes a
// character plus one. Returns the pointer just past the last output byte used;
// allCoded is false when some character was escaped.
unsigned char* HuffmanCompress(unsigned char* output, const char* text, bool& allCoded, int alphabet);

// Encodes exactly n characters (a NUL among them does not end the loop).
// 0, or 3 when the output would not fit in outputSize bytes.
int HuffmanCompress1(unsigned char* output, const char* text, int n, int outputSize, int* bytesUsed,
                     int alphabet);

// Decodes one text up to and including its NUL. Unbounded: the input must hold
// a whole text plus one byte of slack. Returns the pointer past the byte that
// holds the last bit used.
const unsigned char* HuffmanDecompress(char* output, const unsigned char* input, int alphabet);

// Decodes without the escape, bounded by the input length (in: bytes
// available, out: bytes used) and by outputSize characters. Only when a NUL
// was decoded does the output end with a NUL. outputLength receives the number
// of characters written before the NUL (or in all, when none came). 0.
int HuffmanDecompress1(char* output, const unsigned char* input, int* inputLength, int outputSize,
                       int* outputLength, int alphabet);

// The decoding of HuffmanDecompress (escape included), bounded for data read
// from files: it reads no more than inputLength bytes and writes no more than
// outputSize bytes, NUL included. 0 with the text and its NUL in the output
// and the bytes used in *bytesUsed (may be null); -1 when the input ends before
// a NUL or the text does not fit (the output then holds a NUL-terminated
// prefix when outputSize > 0).
int HuffmanDecompressBounded(char* output, int outputSize, const unsigned char* input, int inputLength,
                             int* bytesUsed, int alphabet);

// Work record of the code construction.
struct HuffmanNode {
    int symbol = -1;  // -1 for an inner node
    unsigned weight = 0;
    int left = -1;
    int right = -1;
    int parent = -1;
    int bit = 0;
    int depth = 0;
    unsigned code = 0;
    bool operator<(const HuffmanNode& other) const { return weight < other.weight; }
};

// A code built from the character frequencies of one data column: codes of 1
// to 8 bits, canonical, with an optional escape symbol (256) for bytes without
// a code of their own. Once built, Compress and Decompress only read it and may
// run in several threads at once.
class Huffman {
public:
    static const int iNonChar = 256;  // the escape symbol

    Huffman();

    void Clear();
    void ClearFrequencies();
    void ClearCodes();
    void ClearDecodes();
    bool Populated() const { return bCodesPresent && bDecodesPresent; }

    void AddFrequency(char byte, unsigned count);
    void AddFrequency(const char* text, bool withTerminator);

    // Flag 2: codes of similar width; otherwise a Huffman code, with the escape
    // symbol when flag 1 is set. Then the decode table.
    bool CreateCodeTable(int flags);
    bool CreateCodeTable_(bool withEscape);
    bool CreateCodeTableSimilarWidth();
    bool CreateCodeTableFromBitLengths();
    void CreateDecodeTable();
    int AnUncodedChar() const;

    // The exported table: pointer just past it, or null when it does not fit.
    char* ExportCodeTable(char* output, size_t size) const;
    // Pointer just past the table read, or null for a malformed table.
    const char* ImportCodeTable(const char* input, size_t length);

    // Bytes written (the partial last byte included), 0 on failure.
    size_t Compress(unsigned char* output, const char* text, size_t outputSize, bool withTerminator) const;
    // Input bytes used (the partial last byte included), 0 on failure; the
    // output then holds a NUL-terminated prefix of the text.
    size_t Decompress(char* output, const unsigned char* input, size_t outputSize, size_t inputLength) const;

    void PrintCodeTable() const;

    int CodeLength(int symbol) const { return (symbol >= 0 && symbol <= 256) ? aiCodeLengths[symbol] : 0; }
    unsigned char Code(int symbol) const { return (symbol >= 0 && symbol <= 256) ? acCodes[symbol] : 0; }

private:
    bool BuildFromLengths(const int* lengths);

    unsigned int aiFrequencies[257];
    unsigned int iTotal;
    int aiCodeLengths[257];
    unsigned char acCodes[257];
    bool bCodesPresent;
    unsigned char acDecodeChars[256];
    unsigned char cEscapeChar;
    int aiDecodeLengths[256];
    bool bDecodesPresent;
};
