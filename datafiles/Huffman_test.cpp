/*
 * Checks the built-in text code and the codes built from column frequencies, mostly by encoding a
 * text, decoding it and comparing, with exact bytes pinned down where the stored format matters.
 * Two local helpers wrap the unbounded built-in encoder and decoder in vectors and strings; the
 * bounded functions are called directly, because their limits and return values are what is
 * tested. Tests of built codes follow the order the class needs: count frequencies, create the
 * table, then compress, or export the table and import it into a second object that decodes.
 */
#include "datafiles/Huffman.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Compress(const char* text, int alphabet, bool* allCoded = nullptr)
{
    // The encoder takes no output size, so the buffer sets the limit: at two bytes a character
    // plus one, 600 bytes hold texts of up to 299 characters.
    unsigned char out[600] = {0};
    bool coded = false;
    unsigned char* end = HuffmanCompress(out, text, coded, alphabet);
    if (allCoded)
        *allCoded = coded;
    // The encoder returns the pointer just past its last byte, so the vector's size is the encoded
    // length, which the tests compare with the counts of the bounded functions.
    return std::vector<unsigned char>(out, end);
}

std::string Decompress(const std::vector<unsigned char>& bytes, int alphabet)
{
    // Works on a copy, so the slack byte never shows up in the caller's vector and its size stays
    // the true encoded length.
    std::vector<unsigned char> in(bytes);
    in.push_back(0);  // the decoder's slack byte
    char out[600];
    HuffmanDecompress(out, in.data(), alphabet);
    return out;
}

}  // namespace

TEST(BuiltInHuffman, RoadInAlphabetZero)
{
    std::vector<unsigned char> bytes = Compress("ROAD", 0);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x47, 0x3A, 0x80}));
    EXPECT_EQ(Decompress(bytes, 0), "ROAD");
    // An empty text is just the terminator 000, filled up with zero bits to one byte.
    EXPECT_EQ(Compress("", 0), std::vector<unsigned char>{0x00});
}

TEST(BuiltInHuffman, RoundTripsInEveryAlphabet)
{
    const char* texts[] = {"12 SMITH ST", "PO BOX 1234", "O'BRIEN-JONES (REAR) & CO.", "UNIT 5/17 ;|_", "T"};
    for (int alphabet = 0; alphabet < 3; ++alphabet) {
        for (const char* text : texts) {
            bool allCoded = false;
            std::vector<unsigned char> bytes = Compress(text, alphabet, &allCoded);
            EXPECT_EQ(Decompress(bytes, alphabet), text) << alphabet << " " << text;

            char out[100];
            std::vector<unsigned char> in(bytes);
            int inLen = static_cast<int>(in.size());
            int outLen = -1;
            // HuffmanDecompress1 does not know the escape, so only texts in which every character
            // has a code can be compared through it.
            if (allCoded) {
                EXPECT_EQ(HuffmanDecompress1(out, in.data(), &inLen, 100, &outLen, alphabet), 0);
                EXPECT_STREQ(out, text) << alphabet;
                EXPECT_EQ(outLen, static_cast<int>(std::strlen(text)));
                EXPECT_EQ(inLen, static_cast<int>(bytes.size()));
            }
            // The vector has no slack byte here, so the bounded decoder must manage with exactly
            // the encoded bytes. inLen now only receives the bytes used.
            EXPECT_EQ(HuffmanDecompressBounded(out, 100, in.data(), static_cast<int>(in.size()), &inLen, alphabet), 0);
            EXPECT_STREQ(out, text);
        }
    }
    // An alphabet number other than 1 or 2 selects alphabet 0.
    EXPECT_EQ(Compress("ROAD", 7), Compress("ROAD", 0));
}

TEST(BuiltInHuffman, EscapesAndReplacement)
{
    bool allCoded = true;
    std::vector<unsigned char> bytes = Compress("a", 0, &allCoded);
    EXPECT_FALSE(allCoded);
    // escape, the letter, NUL
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0xFF, 'a', 0x00}));
    EXPECT_EQ(Decompress(bytes, 0), "a");

    // The underscore is the last symbol of alphabet 0: it is escaped.
    bytes = Compress("_", 0, &allCoded);
    EXPECT_FALSE(allCoded);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0xFF, '_', 0x00}));
    EXPECT_EQ(Decompress(bytes, 0), "_");
    unsigned char out1[8];
    int used = 0;
    // With n = 1 no terminator is encoded: 8 escape bits and 8 character bits make 2 bytes,
    // against 3 bytes above, where NUL adds 3 bits.
    EXPECT_EQ(HuffmanCompress1(out1, "_", 1, 8, &used, 0), 0);
    EXPECT_EQ(used, 2);
    EXPECT_EQ(out1[0], 0xFF);
    EXPECT_EQ(out1[1], '_');

    // The switch is a global, so it is put back right after the call; left on, it would change
    // what later tests get for characters without a code.
    gbReplaceUnusualCharactersWithSpace = true;
    bytes = Compress("a", 0, &allCoded);
    gbReplaceUnusualCharactersWithSpace = false;
    // A replaced character counts as coded, since a blank was written and no escape. The loss
    // shows only in the decoded text.
    EXPECT_TRUE(allCoded);
    EXPECT_EQ(Decompress(bytes, 0), " ");

    // T stands twice in alphabet 2: the encoder writes the 8-bit code.
    bytes = Compress("T", 2);
    EXPECT_EQ(bytes[0], 0xF6);
    EXPECT_EQ(Decompress(bytes, 2), "T");
}

TEST(BuiltInHuffman, Compress1BoundsAndCounts)
{
    unsigned char out[16];
    int used = 0;
    EXPECT_EQ(HuffmanCompress1(out, "ABCDE", 5, 2, &used, 0), 3);
    // Length + 1 includes the terminator; a NUL inside does not end the loop.
    EXPECT_EQ(HuffmanCompress1(out, "ROAD", 5, 16, &used, 0), 0);
    EXPECT_EQ(used, 3);
    EXPECT_EQ(out[0], 0x47);
    const char twoTexts[] = "AB\0CD";
    // Six characters are encoded: A, B, the inner NUL, C, D and the literal's own NUL. The decoder
    // stops at the first NUL, so only AB comes back.
    EXPECT_EQ(HuffmanCompress1(out, twoTexts, 6, 16, &used, 0), 0);
    char decoded[16];
    int inLen = used;
    int outLen = 0;
    HuffmanDecompress1(decoded, out, &inLen, 16, &outLen, 0);
    EXPECT_STREQ(decoded, "AB");
}

TEST(BuiltInHuffman, BoundedDecodersStopAtTheirLimits)
{
    std::vector<unsigned char> bytes = Compress("ABCDEFGH", 0);
    char out[16];
    // Output limit: no NUL is written by HuffmanDecompress1.
    std::memset(out, 'x', sizeof(out));
    int inLen = static_cast<int>(bytes.size());
    int outLen = 0;
    HuffmanDecompress1(out, bytes.data(), &inLen, 3, &outLen, 0);
    EXPECT_EQ(outLen, 3);
    // The x in the fourth place shows that nothing was written after the three characters allowed,
    // not even a NUL.
    EXPECT_EQ(std::string(out, 4), "ABCx");
    // Input used up before the NUL.
    inLen = 2;
    HuffmanDecompress1(out, bytes.data(), &inLen, 16, &outLen, 0);
    EXPECT_LE(inLen, 2);
    EXPECT_LT(outLen, 8);

    // Here the size includes the NUL, so 4 bytes leave room for three letters, unlike the
    // character limit of HuffmanDecompress1 above.
    EXPECT_EQ(HuffmanDecompressBounded(out, 4, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0), -1);
    EXPECT_STREQ(out, "ABC");
    EXPECT_EQ(HuffmanDecompressBounded(out, 16, bytes.data(), 2, nullptr, 0), -1);
    // An escape cut off by the end of the input.
    const unsigned char cut[] = {0xFF};
    EXPECT_EQ(HuffmanDecompressBounded(out, 16, cut, 1, nullptr, 0), -1);
}

TEST(HuffmanCoder, AabExample)
{
    Huffman h;
    // The counts are A 2, B 1 and NUL 1, which gives A the code 1, B 01 and NUL 00. Codes are held
    // left-aligned in a byte, hence 0x80, 0x40 and 0x00; the length is needed to tell how many of
    // the bits count.
    h.AddFrequency("AAB", true);
    ASSERT_TRUE(h.CreateCodeTable(0));
    ASSERT_TRUE(h.Populated());
    EXPECT_EQ(h.CodeLength('A'), 1);
    EXPECT_EQ(h.Code('A'), 0x80);
    EXPECT_EQ(h.CodeLength('B'), 2);
    EXPECT_EQ(h.Code('B'), 0x40);
    EXPECT_EQ(h.CodeLength(0), 2);
    EXPECT_EQ(h.Code(0), 0x00);

    char table[300];
    char* end = h.ExportCodeTable(table, sizeof(table));
    ASSERT_NE(end, nullptr);
    // After the first byte comes, for each length from 1 to 8, the number of symbols and then the
    // symbols: one of length 1 (A), two of length 2 (NUL, B), none of the other six. That is 1 + 8
    // + 3 = 12 bytes.
    const unsigned char expected[] = {0x01, 0x01, 0x41, 0x02, 0x00, 0x42, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(end - table, 12);
    EXPECT_EQ(std::memcmp(table, expected, 12), 0);
    EXPECT_EQ(h.ExportCodeTable(table, 11), nullptr);

    unsigned char out[8];
    EXPECT_EQ(h.Compress(out, "AAB", sizeof(out), true), 1u);
    // A A B NUL is 1 1 01 00, filled up with two zero bits: 11010000.
    EXPECT_EQ(out[0], 0xD0);

    Huffman reader;
    EXPECT_EQ(reader.ImportCodeTable(table, 12), table + 12);
    char text[8];
    EXPECT_EQ(reader.Decompress(text, out, sizeof(text), 1), 1u);
    EXPECT_STREQ(text, "AAB");
}

TEST(HuffmanCoder, DecompressFailures)
{
    Huffman h;
    h.AddFrequency("AAB", true);
    ASSERT_TRUE(h.CreateCodeTable(0));
    unsigned char out[8];
    size_t n = h.Compress(out, "ABA", sizeof(out), true);
    ASSERT_GT(n, 0u);
    char text[8];
    // Two bytes hold one letter and the NUL, so decoding fails, but the prefix is still
    // terminated.
    EXPECT_EQ(h.Decompress(text, out, 2, n), 0u);
    EXPECT_STREQ(text, "A");
    EXPECT_EQ(h.Decompress(text, out, 0, n), 0u);
    // Output too small for the compressor.
    EXPECT_EQ(h.Compress(out, "ABABABABABABABAB", 2, true), 0u);
    EXPECT_EQ(h.Compress(out, "A", 0, true), 0u);
}

TEST(HuffmanCoder, ImportRejectsMalformedTables)
{
    Huffman h;
    const unsigned char twice[] = {0x01, 0x02, 0x41, 0x41, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(h.ImportCodeTable(reinterpret_cast<const char*>(twice), sizeof(twice)), nullptr);
    EXPECT_FALSE(h.Populated());
    // The table ends after announcing two symbols of length 2, without naming them.
    const unsigned char shortTable[] = {0x01, 0x01, 0x41, 0x02};
    EXPECT_EQ(h.ImportCodeTable(reinterpret_cast<const char*>(shortTable), sizeof(shortTable)), nullptr);
    // Three codes of length 1 cannot exist.
    const unsigned char overfull[] = {0x01, 0x03, 0x41, 0x42, 0x43, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(h.ImportCodeTable(reinterpret_cast<const char*>(overfull), sizeof(overfull)), nullptr);
    EXPECT_FALSE(h.Populated());
}

TEST(HuffmanCoder, ColumnRoundTripWithEscapeAndFixedWidth)
{
    const char* values[] = {"MAIN STREET", "HIGH STREET", "STATION ROAD", "A", "", "MAIN ROAD"};
    for (int flags : {0, 1, 2}) {
        Huffman writer;
        for (const char* v : values)
            writer.AddFrequency(v, true);
        ASSERT_TRUE(writer.CreateCodeTable(flags)) << flags;
        char table[265];
        char* end = writer.ExportCodeTable(table, sizeof(table));
        ASSERT_NE(end, nullptr);
        Huffman reader;
        ASSERT_EQ(reader.ImportCodeTable(table, static_cast<size_t>(end - table)), end);
        // Symbol 256 is the escape, so its length must survive the export too. The loop leaves out
        // symbol 0, whose code is exercised by the round trips below.
        for (int k = 1; k <= 256; ++k)
            ASSERT_EQ(reader.CodeLength(k), writer.CodeLength(k)) << k;

        for (const char* v : values) {
            unsigned char buf[64];
            size_t n = writer.Compress(buf, v, sizeof(buf), true);
            ASSERT_GT(n, 0u);
            char text[64];
            EXPECT_EQ(reader.Decompress(text, buf, sizeof(text), n), n) << v;
            EXPECT_STREQ(text, v);

            // Without terminator, zero-filled to a fixed width.
            unsigned char fixed[16] = {0};
            size_t m = writer.Compress(fixed, v, sizeof(fixed), false);
            // Holds for the empty value as well: 0 means failure, so even a text without any code
            // bits has to report a length above 0.
            ASSERT_GT(m, 0u);
            EXPECT_GT(reader.Decompress(text, fixed, sizeof(text), m), 0u) << v;
            EXPECT_STREQ(text, v);
            EXPECT_GT(reader.Decompress(text, fixed, sizeof(text), sizeof(fixed)), 0u);
            EXPECT_STREQ(text, v);
        }
        // Only flag 1 creates the escape symbol, and Z occurs in none of the values counted.
        if (flags == 1) {
            // A byte without a code goes through the escape.
            unsigned char buf[64];
            size_t n = writer.Compress(buf, "MAIN ZZZ", sizeof(buf), true);
            char text[64];
            EXPECT_EQ(reader.Decompress(text, buf, sizeof(text), n), n);
            EXPECT_STREQ(text, "MAIN ZZZ");
        }
    }
}

TEST(HuffmanCoder, LengthsAreLimitedToEightBits)
{
    // Fibonacci weights give a very deep tree.
    Huffman h;
    // The weights run 1, 1, 2, 3, 5 and so on, so each letter weighs about as much as all lighter
    // ones together and an unlimited tree would gain about a level per letter, far more than 8.
    unsigned a = 1, b = 1;
    for (int c = 'A'; c <= 'Z'; ++c) {
        h.AddFrequency(static_cast<char>(c), a);
        unsigned next = a + b;
        a = b;
        b = next;
    }
    h.AddFrequency(static_cast<char>(0), 1);
    ASSERT_TRUE(h.CreateCodeTable(1));
    double kraft = 0;
    for (int s = 0; s <= 256; ++s) {
        int len = h.CodeLength(s);
        EXPECT_LE(len, 8);
        if (len)
            kraft += 1.0 / (1 << len);
    }
    EXPECT_LE(kraft, 1.0);
    // Mixes the heaviest letters with the lightest, so both ends of the range of weights are
    // decoded.
    const char* text = "ZYXABCQ";
    unsigned char buf[64];
    size_t n = h.Compress(buf, text, sizeof(buf), true);
    char out[64];
    EXPECT_EQ(h.Decompress(out, buf, sizeof(out), n), n);
    EXPECT_STREQ(out, text);
}

TEST(HuffmanCoder, SimilarWidthCodes)
{
    Huffman h;
    h.AddFrequency('A', 10);
    h.AddFrequency('B', 5);
    h.AddFrequency('C', 1);
    // Two bits give four codes for three symbols; the spare one lets A do with one bit: 1/2 + 1/4
    // + 1/4 = 1.
    ASSERT_TRUE(h.CreateCodeTable(2));
    // Three symbols: k = 2, one symbol (the heaviest) of length 1.
    EXPECT_EQ(h.CodeLength('A'), 1);
    EXPECT_EQ(h.CodeLength('B'), 2);
    EXPECT_EQ(h.CodeLength('C'), 2);
    Huffman empty;
    EXPECT_TRUE(empty.CreateCodeTableSimilarWidth());
}
