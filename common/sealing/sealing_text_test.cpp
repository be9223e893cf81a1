/*
 * Tests of the Base64 functions and of the block cipher with its sealed text and byte-buffer
 * forms. Expected values are mostly literal strings, lengths and words, with round trips added
 * over many sizes. Buffers are filled with a marker byte first, so that a write past the allowed
 * size shows up as a changed marker. The cipher tests share kKey, except where a zero key or a
 * second key is the point.
 */
#include "common/sealing/Base64.h"
#include "common/sealing/Tea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const unsigned int kKey[4] = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};

std::vector<unsigned char> V(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

TEST(Base64Test, EncodeWithAndWithoutPadding) {
    struct Case {
        std::string in;
        bool pad;
        const char* out;
    };
    // The inputs cover each remainder of the length modulo 3. The bytes FB FF BF split into the
    // sextets 62, 63, 62, 63, which reach the last two characters of the alphabet.
    const Case cases[] = {
        {"Man", true, "TWFu"},  {"Man", false, "TWFu"}, {"Ma", true, "TWE="}, {"Ma", false, "TWE"},
        {"M", true, "TQ=="},    {"M", false, "TQ"},     {"", true, ""},       {"", false, ""},
        {"\xFB\xFF\xBF", true, "+/+/"},
        {"any carnal pleasure.", true, "YW55IGNhcm5hbCBwbGVhc3VyZS4="},
    };
    for (const Case& c : cases) {
        const auto* data = reinterpret_cast<const unsigned char*>(c.in.data());
        EXPECT_EQ(Base64Encode(data, c.in.size(), c.pad), c.out) << c.in;
        EXPECT_EQ(Base64Encode(V(c.in), c.pad), c.out) << c.in;
        // Exactly the size the buffer form asks for, terminator included: 4 * 1 + 1 = 5 for "M".
        // Without padding fewer characters are used.
        std::vector<char> buf(4 * ((c.in.size() + 2) / 3) + 1, '#');
        Base64Encode(data, c.in.size(), buf.data(), c.pad);
        EXPECT_STREQ(buf.data(), c.out) << c.in;
    }
}

TEST(Base64Test, DecodeIntoBufferQuirks) {
    struct Case {
        const char* text;
        unsigned long size;
        int result;
        const char* bytes; // the bytes expected at the start of the buffer
    };
    // "TWE" holds 18 bits: two bytes come out and two bits are dropped. "TW-F" has 12 bits before
    // the "-", hence one byte.
    const Case cases[] = {
        {"TWFu", 16, 3, "Man"},
        {"TWE=", 16, 2, "Ma"},
        {"TQ==", 16, 1, "M"},
        {"TWE", 16, 2, "Ma"},       // leftover bits dropped
        {"TWFu\n", 16, 0, ""},      // a line break is below '+'
        {"TW Fu", 16, 0, ""},       // so is a blank
        {"TWFu{", 16, 0, ""},       // above 'z'
        {"TWFu\xC3\xA9", 16, 0, ""},// bytes above 0x7F
        {"TW-F", 16, 1, "M"},       // '-' ends decoding after one byte
        {"TWFu=TWFu", 16, 3, "Man"},// '=' ends decoding
        {"TWFu", 2, 0, ""},         // does not fit
        {"TWFu", 3, 3, "Man"},
        {"", 16, 0, ""},
    };
    for (const Case& c : cases) {
        unsigned char buf[20];
        std::memset(buf, 0xEE, sizeof buf);
        EXPECT_EQ(Base64Decode(c.text, buf, c.size), c.result) << c.text;
        // Compares only the expected bytes. With size 2, "TWFu" gives 0 although two bytes were
        // already stored, so the contents below size aren't checked in the failing cases.
        EXPECT_EQ(std::memcmp(buf, c.bytes, std::strlen(c.bytes)), 0) << c.text;
        // From size on, the marker must have survived in every case, the failing ones included.
        for (size_t i = c.size; i < sizeof buf; ++i)
            EXPECT_EQ(buf[i], 0xEE) << c.text << " wrote at " << i;
    }
}

TEST(Base64Test, DecodeInPlace) {
    char text[] = "YW55IGNhcm5hbCBwbGVhc3VyZS4=";
    // The size leaves out the literal's terminator: 28 characters, of which one is padding, decode
    // to 20 bytes. No terminator is written after them, so the check below passes the length
    // itself.
    const int n = Base64Decode(text, reinterpret_cast<unsigned char*>(text), sizeof text - 1);
    ASSERT_EQ(n, 20);
    EXPECT_EQ(std::string(text, 20), "any carnal pleasure.");
}

TEST(Base64Test, DecodeIntoVectorStopsAtAnyForeignCharacter) {
    struct Case {
        const char* text;
        const char* bytes;
    };
    // Unlike the buffer form, a line break or blank here keeps the bytes decoded before it. A lone
    // "T" has only six bits and completes no byte.
    const Case cases[] = {
        {"TWFu\n", "Man"}, {"TWFu", "Man"},      {"TWE=", "Ma"}, {"TW-F", "M"},
        {"TWFu TWFu", "Man"}, {"", ""},         {"=", ""},      {"T", ""},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> out = Base64Decode(c.text);
        EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.text;
    }
}

TEST(Base64Test, RoundTripOfAllByteValues) {
    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<unsigned char>(i);
    // Steps of 37 give the lengths 0, 37, 74 up to 222, whose remainders modulo 3 run through 0, 1
    // and 2, so each kind of tail is met with and without padding.
    for (size_t n = 0; n <= all.size(); n += 37) {
        std::vector<unsigned char> part(all.begin(), all.begin() + n);
        for (bool pad : {true, false})
            EXPECT_EQ(Base64Decode(Base64Encode(part, pad).c_str()), part) << n;
    }
}

TEST(TeaTest, PublishedVectorOfZeroKey) {
    const unsigned int key[4] = {0, 0, 0, 0};
    unsigned int v[2] = {0, 0};
    // Fixed words pin the cipher itself; a round trip alone would also pass if both directions
    // shared the same change. Two words take 32 rounds.
    TeaEncrypt(key, v, 2);
    EXPECT_EQ(v[0], 0x053704ABu);
    EXPECT_EQ(v[1], 0x575D8C80u);
    TeaDecrypt(key, v, 2);
    EXPECT_EQ(v[0], 0u);
    EXPECT_EQ(v[1], 0u);
}

TEST(TeaTest, WordsRoundTripAndSingleWordUnchanged) {
    for (unsigned long n = 1; n <= 20; ++n) {
        std::vector<unsigned int> v(n), orig(n);
        // Distinct words, so that a mix-up of positions would show; the product wraps modulo 2^32
        // from i = 15 on.
        for (unsigned long i = 0; i < n; ++i)
            v[i] = orig[i] = 0x11111111u * static_cast<unsigned int>(i + 1);
        TeaEncrypt(kKey, v.data(), n);
        // A single word has no neighbour to mix with and is returned as it was by both directions.
        if (n == 1)
            EXPECT_EQ(v, orig);
        else
            EXPECT_NE(v, orig);
        TeaDecrypt(kKey, v.data(), n);
        EXPECT_EQ(v, orig) << n;
    }
}

TEST(TeaTest, SealedTextLengthsAndRoundTrip) {
    struct Case {
        size_t length;
        size_t sealedLength;
    };
    // ceil(16 * words / 3) characters, words = max(2, ceil(length / 4))
    const Case cases[] = {{0, 11},  {1, 11},  {4, 11},  {7, 11},  {8, 11},
                          {9, 16},  {12, 16}, {13, 22}, {16, 22}, {17, 27},
                          {20, 27}, {21, 32}, {40, 54}, {100, 134}};
    for (const Case& c : cases) {
        std::string text;
        for (size_t i = 0; i < c.length; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        const std::string sealed = TeaEncryptText(kKey, text.c_str());
        EXPECT_EQ(sealed.size(), c.sealedLength) << c.length;
        EXPECT_EQ(sealed.find('='), std::string::npos);
        EXPECT_EQ(TeaDecryptTextS(kKey, sealed.c_str()), text) << c.length;

        const std::vector<unsigned char> bytes = TeaDecryptText(kKey, sealed.c_str());
        // The same rule as in the table, spelled out because the vector form returns the padding
        // too: 9 characters come back as 12 bytes, the last three zero.
        const size_t words = c.length <= 8 ? 2 : (c.length + 3) / 4;
        ASSERT_EQ(bytes.size(), 4 * words) << c.length;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + c.length), text);
        for (size_t i = c.length; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], 0);

        // Ample for the longest case, 100 characters, so the buffer form isn't cut here.
        char out[256];
        TeaDecryptText(kKey, sealed.c_str(), out, sizeof out);
        EXPECT_STREQ(out, text.c_str());
    }
}

TEST(TeaTest, SealingIsDeterministicAndKeyDependent) {
    const unsigned int other[4] = {1, 2, 3, 4};
    EXPECT_EQ(TeaEncryptText(kKey, "secret"), TeaEncryptText(kKey, "secret"));
    EXPECT_NE(TeaEncryptText(kKey, "secret"), TeaEncryptText(other, "secret"));
    // Opening under another key still returns bytes, without any error; they just differ from the
    // text.
    EXPECT_NE(TeaDecryptTextS(other, TeaEncryptText(kKey, "secret").c_str()), "secret");
}

TEST(TeaTest, EncryptTextIntoBufferIsCut) {
    const std::string sealed = TeaEncryptText(kKey, "password");
    char out[32];
    std::memset(out, '#', sizeof out);
    // "password" seals to 11 characters. Size 5 leaves room for four of them and the terminator at
    // out[4], so out[5] must keep its marker.
    TeaEncryptText(kKey, "password", out, 5);
    EXPECT_EQ(std::string(out), sealed.substr(0, 4));
    EXPECT_EQ(out[5], '#');
    // Puts the marker back, so that the call with size 0 would be caught writing even a
    // terminator.
    out[0] = '#';
    TeaEncryptText(kKey, "password", out, 0);
    EXPECT_EQ(out[0], '#');
    TeaEncryptText(kKey, "password", out, sizeof out);
    EXPECT_EQ(std::string(out), sealed);
}

TEST(TeaTest, DecryptTextIntoBufferEdges) {
    // Nine characters are three words, so the sealed text decodes to 12 bytes with no tail.
    const std::string sealed9 = TeaEncryptText(kKey, "abcdefghi");
    char out[16];
    std::memset(out, '#', sizeof out);
    // Three characters and the terminator at out[3] fill the four bytes allowed.
    TeaDecryptText(kKey, sealed9.c_str(), out, 4);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(out[4], '#');

    // Fewer than 8 decoded bytes, or a foreign character, give the empty text.
    std::strcpy(out, "xyz");
    // Seven characters decode to five bytes. The old "xyz" must go, since out is emptied before
    // decoding.
    TeaDecryptText(kKey, "TWFuTWE", out, sizeof out);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "xyz");
    // The line break makes the strict decoder return 0, although everything before it is valid.
    TeaDecryptText(kKey, (sealed9 + "\n").c_str(), out, sizeof out);
    EXPECT_STREQ(out, "");

    std::strcpy(out, "xyz");
    TeaDecryptText(kKey, sealed9.c_str(), out, 0);
    EXPECT_STREQ(out, "xyz");

    // The vector forms: fewer than two words give nothing; five bytes are two
    // words, the tail zero-padded.
    EXPECT_TRUE(TeaDecryptText(kKey, "TWFu").empty());
    EXPECT_EQ(TeaDecryptText(kKey, "TWFuTWE").size(), 8u);
    EXPECT_EQ(TeaDecryptTextS(kKey, ""), "");
}

TEST(TeaTest, ByteBuffersPackBigEndian) {
    // Four bytes or fewer stay unchanged.
    unsigned char four[4] = {1, 2, 3, 4};
    TeaEncryptB(kKey, four, 4);
    EXPECT_EQ(four[0], 1);
    EXPECT_EQ(four[3], 4);

    // Eight bytes encipher as two big-endian words.
    unsigned char eight[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    unsigned int words[2] = {0x01020304u, 0x05060708u};
    // The words are enciphered separately as the reference for the byte form, whose output must be
    // the same words written high byte first.
    TeaEncrypt(kKey, words, 2);
    TeaEncryptB(kKey, eight, 8);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(eight[i], static_cast<unsigned char>(words[0] >> (24 - 8 * i)));
        EXPECT_EQ(eight[4 + i], static_cast<unsigned char>(words[1] >> (24 - 8 * i)));
    }
    TeaDecryptB(kKey, eight, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(eight[i], i + 1);

    // Multiples of four come back whole.
    std::vector<unsigned char> buf(48);
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = static_cast<unsigned char>(i * 7);
    const std::vector<unsigned char> orig = buf;
    TeaEncryptB(kKey, buf.data(), buf.size());
    EXPECT_NE(buf, orig);
    TeaDecryptB(kKey, buf.data(), buf.size());
    EXPECT_EQ(buf, orig);

    // A tail writes back only its own bytes.
    unsigned char tail[7] = {1, 2, 3, 4, 5, 6, 7};
    unsigned char guard[8];
    std::memcpy(guard, tail, 7);
    guard[7] = 0xEE;
    // Seven bytes are packed as 0x01020304 and 0x05060700. The eighth enciphered byte has no place
    // in the buffer, so the marker behind it must stay.
    TeaEncryptB(kKey, guard, 7);
    EXPECT_EQ(guard[7], 0xEE);
    unsigned int tw[2] = {0x01020304u, 0x05060700u};
    TeaEncrypt(kKey, tw, 2);
    // guard[6] is the third byte of the second word, bits 8 to 15.
    EXPECT_EQ(guard[6], static_cast<unsigned char>(tw[1] >> 8));
}

} // namespace
