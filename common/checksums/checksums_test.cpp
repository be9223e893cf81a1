/*
 * Checks the CRC class and HashSha1 against known results and at the edges of their contracts. The
 * CRC cases run several models through the same class, so that each path of the constructor and of
 * the lookup loop is used. The SHA-1 cases concentrate on input lengths around the padding limits
 * and on digest buffers that are larger or smaller than 20 bytes.
 */
#include "common/checksums/CRC.h"
#include "common/checksums/Sha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The pointer is valid only as long as the string. A temporary, as in Bytes("abc"), lives until
// the end of the full expression, which covers the call it is passed to.
const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

std::string Hex(const unsigned char* p, size_t n) {
    std::string out;
    // Two hex digits and the terminator.
    char buf[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", p[i]);
        out += buf;
    }
    return out;
}

// One CRC model with an input; the fields from order to refout follow the order of the
// constructor's parameters.
struct CrcCase {
    const char* name;
    int order;
    unsigned int poly;
    int direct;
    unsigned int init;
    unsigned int xorout;
    int refin;
    int refout;
    const char* input;
    unsigned int expected;
};

TEST(CrcTest, CheckValuesOfModels) {
    // Pairs of rows isolate one setting: the two ccitt rows differ only in direct, and crc32 check
    // and bzip2 only in the reflections. The crc8 row covers the narrowest width, where the
    // table's shift by order - 8 is 0. For empty input the start value meets the final XOR,
    // 0xFFFFFFFF ^ 0xFFFFFFFF = 0.
    const CrcCase cases[] = {
        {"crc32 check", 32, 0x04C11DB7u, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1, "123456789", 0xCBF43926u},
        {"crc32 empty", 32, 0x04C11DB7u, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1, "", 0u},
        {"crc32 fox", 32, 0x04C11DB7u, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1,
         "The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {"ccitt direct", 16, 0x1021u, 1, 0xFFFFu, 0u, 0, 0, "123456789", 0x29B1u},
        {"ccitt non-direct", 16, 0x1021u, 0, 0xFFFFu, 0u, 0, 0, "123456789", 0xE5CCu},
        {"crc16 arc", 16, 0x8005u, 1, 0u, 0u, 1, 1, "123456789", 0xBB3Du},
        {"crc32 bzip2", 32, 0x04C11DB7u, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, "123456789", 0xFC891918u},
        {"crc8", 8, 0x07u, 1, 0u, 0u, 0, 0, "123456789", 0xF4u},
    };
    for (const CrcCase& c : cases) {
        CRC crc(c.order, c.poly, c.direct, c.init, c.xorout, c.refin, c.refout);
        const std::string in = c.input;
        EXPECT_EQ(crc.crctablefast(Bytes(in), in.size()), c.expected) << c.name;
    }
}

TEST(CrcTest, OneObjectGivesIndependentChecksums) {
    CRC crc(32, 0x04C11DB7u, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1);
    const std::string a = "123456789";
    const std::string b = "abc";
    EXPECT_EQ(crc.crctablefast(Bytes(a), a.size()), 0xCBF43926u);
    EXPECT_EQ(crc.crctablefast(Bytes(b), b.size()), 0x352441C2u);
    // Repeats the first input after another one; a register carried over between calls would
    // change the result.
    EXPECT_EQ(crc.crctablefast(Bytes(a), a.size()), 0xCBF43926u);
}

TEST(CrcTest, ReflectDropsHighBits) {
    EXPECT_EQ(CRC::reflect(0x01u, 8), 0x80u);
    // Only the low byte 0x01 counts, so the 0x1F above it must leave no trace.
    EXPECT_EQ(CRC::reflect(0x1F01u, 8), 0x80u);
    EXPECT_EQ(CRC::reflect(0x3u, 4), 0xCu);
    EXPECT_EQ(CRC::reflect(0x00000001u, 32), 0x80000000u);
    // The CRC-32 polynomial in its mirrored form, as used by right-shifting implementations.
    EXPECT_EQ(CRC::reflect(0x04C11DB7u, 32), 0xEDB88320u);
}

TEST(Sha1Test, StandardDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // 119 and 120 bytes repeat the 55 and 56 byte limits after one whole block. The million bytes
    // are exactly 15625 blocks, so nothing but padding is left for the last one.
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        // Padding boundaries: 55 bytes fit one block, 56 and 63 need a second,
        // 64 is one whole block followed by a padding block.
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(57, 'a'), "f08f24908d682555111be7ff6f004e78283d989a"},
        {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
        {std::string(119, 'a'), "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
        {std::string(120, 'a'), "f34c1488385346a55709ba056ddd08280dd4c6d6"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) {
        unsigned char digest[20];
        HashSha1(Bytes(c.input), c.input.size(), digest, sizeof digest);
        EXPECT_EQ(Hex(digest, 20), c.digest) << "length " << c.input.size();
    }
}

TEST(Sha1Test, DigestLeavesBytesAfterTwentyAlone) {
    unsigned char digest[24];
    // A filler that is neither zero nor expected output makes stray writes visible.
    for (unsigned char& b : digest)
        b = 0xEE;
    HashSha1(Bytes("abc"), 3, digest, sizeof digest);
    EXPECT_EQ(Hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    for (int i = 20; i < 24; ++i)
        EXPECT_EQ(digest[i], 0xEE);
}

TEST(Sha1Test, SmallDigestBufferGetsZeros) {
    unsigned char digest[20];
    for (unsigned char& b : digest)
        b = 0xEE;
    // One byte too small: the 19 bytes must become zero, and the last byte must keep its filler
    // because it lies beyond the stated size.
    HashSha1(Bytes("abc"), 3, digest, 19);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(digest[i], 0) << i;
    EXPECT_EQ(digest[19], 0xEE);
}

} // namespace
