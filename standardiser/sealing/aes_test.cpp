/*
 * Checks AesCipher against published vectors, then its padding, its key and IV rules, and its IV
 * generation. Expected values are lower-case hex strings, converted by the helpers at the top so
 * that a mismatch prints readably. The object prepares a key schedule for one direction during a
 * padded operation, and the raw block calls rely on it; several tests therefore make a throwaway
 * EncryptMemory or DecryptMemory call before BlockEncrypt or BlockDecrypt. Removing such a call
 * leaves the block call without the schedule it needs.
 */
#include "standardiser/sealing/AesCipher.h"
#include "standardiser/sealing/SealingErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Takes two digits at a time, without separators; an odd last digit is dropped.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const unsigned char* p, size_t n) {
    // Lower case matters, because the results are compared as strings with lower-case literals.
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}

std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

const char kFipsPlain[] = "00112233445566778899aabbccddeeff";
// 64 bytes, four blocks, so that chaining from block to block is exercised and not just the first
// step from the IV.
const char kSp80038aPlain[] = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kIv[] = "000102030405060708090a0b0c0d0e0f";

// Whole blocks without padding: the schedules come from a padded operation.
Bytes RunBlocks(const std::string& key, const std::string& iv, AesCipher::Mode mode, const Bytes& in, bool encrypt) {
    const Bytes k = FromHex(key), v = FromHex(iv);
    AesCipher aes(k.data(), k.size(), v.data(), v.size(), mode, false);
    // The one-byte preparing call pads to a full 16-byte block, which scratch has to hold.
    Bytes scratch(32), out(in.size());
    size_t n = 0;
    if (encrypt) {
        EXPECT_EQ(aes.EncryptMemory(scratch.data(), 1, scratch.data(), n), 0);
        // The chained vectors match only if this starts from the IV given to the constructor, not
        // from the block that the preparing call ended with.
        aes.BlockEncrypt(in.data(), in.size(), out.data());
    } else {
        // Sixteen zero bytes rarely decipher to valid padding, so the return code is left
        // unchecked; the schedule is ready either way.
        aes.DecryptMemory(scratch.data(), 16, scratch.data(), n); // prepares; padding result irrelevant
        aes.BlockDecrypt(in.data(), in.size(), out.data());
    }
    return out;
}

TEST(AesTest, PublishedVectors) {
    struct Case {
        const char* name;
        AesCipher::Mode mode;
        const char* key;
        const char* iv;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        // FIPS-197 appendix C.
        {"C.1 AES-128", AesCipher::ECB, "000102030405060708090a0b0c0d0e0f", kIv, kFipsPlain,
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"C.2 AES-192", AesCipher::ECB, "000102030405060708090a0b0c0d0e0f1011121314151617", kIv, kFipsPlain,
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"C.3 AES-256", AesCipher::ECB, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", kIv,
         kFipsPlain, "8ea2b7ca516745bfeafc49904b496089"},
        // FIPS-197 appendix B.
        {"B", AesCipher::ECB, "2b7e151628aed2a6abf7158809cf4f3c", kIv, "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
        // SP 800-38A F.2.1 and F.2.5.
        {"CBC-AES128", AesCipher::CBC, "2b7e151628aed2a6abf7158809cf4f3c", kIv, kSp80038aPlain,
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {"CBC-AES256", AesCipher::CBC, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", kIv,
         kSp80038aPlain,
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
        // SP 800-38A F.3.1 gives the first 16 bits (68b3); the rest of the block
        // continues the same bit stream.
        {"CFB1-AES128", AesCipher::CFB1, "2b7e151628aed2a6abf7158809cf4f3c", kIv,
         "6bc1bee22e409f96e93d7e117393172a", "68b3a264f838f5f8c3101070d1ab4c2e"},
        {"CFB1-AES192", AesCipher::CFB1, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", kIv, kSp80038aPlain,
         "9359bbb8ff599a3d90712530ca1d4f5b3eeef5b80a3be274805571771967a293"
         "61a277b4d4e02f337a84c418901a920c17ebbf7027e2f55e46490997c5235da9"},
        // Any other mode value is ECB.
        {"mode 7", static_cast<AesCipher::Mode>(7), "000102030405060708090a0b0c0d0e0f", kIv, kFipsPlain,
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
    };
    // Each vector runs in both directions with a new cipher object, so a mistake made alike in
    // enciphering and deciphering still shows against the fixed text.
    for (const Case& c : cases) {
        const Bytes plain = FromHex(c.plain);
        EXPECT_EQ(ToHex(RunBlocks(c.key, c.iv, c.mode, plain, true)), c.cipher) << c.name;
        EXPECT_EQ(ToHex(RunBlocks(c.key, c.iv, c.mode, FromHex(c.cipher), false)), c.plain) << c.name;
    }
}

// Covers whole messages, where the output is longer than the input: 5 bytes gain 11 bytes of
// padding to make 16, and 16 bytes become 32.
TEST(AesTest, PaddedOperations) {
    struct Case {
        const char* name;
        AesCipher::Mode mode;
        const char* key;
        std::string plain; // hex
        const char* cipher;
    };
    const Case cases[] = {
        // 16 bytes gain a whole block of sixteen 0x10 bytes.
        {"ECB 16", AesCipher::ECB, "000102030405060708090a0b0c0d0e0f", kFipsPlain,
         "69c4e0d86a7b0430d8cdb78070b4c55a954f64f2e4e86e9eee82d20216684899"},
        {"CBC 16", AesCipher::CBC, "000102030405060708090a0b0c0d0e0f", kFipsPlain,
         "76d0627da1d290436e21a4af7fca94b7177c1fc94173d442e36ee79d7ca0e461"},
        {"CBC 5", AesCipher::CBC, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "68656c6c6f", "7fd12dafb7e9599d0b849ad8c2e3c21f"},
    };
    for (const Case& c : cases) {
        const Bytes key = FromHex(c.key), iv = FromHex(kIv), plain = FromHex(c.plain);
        AesCipher aes(key.data(), key.size(), iv.data(), iv.size(), c.mode, true);
        // Padding adds between 1 and 16 bytes, so this is enough room for sealing in place.
        Bytes buf(plain.size() + 16);
        std::memcpy(buf.data(), plain.data(), plain.size());
        size_t n = 0;
        ASSERT_EQ(aes.EncryptMemory(buf.data(), plain.size(), buf.data(), n), 0) << c.name; // in place
        buf.resize(n);
        EXPECT_EQ(ToHex(buf), c.cipher) << c.name;
        // FileCompressAndEncrypt copies the IV into its header after encrypting, so an operation
        // that overwrote it with the last cipher block would make containers unreadable. The
        // decryption below, on the same object, depends on it as well.
        EXPECT_EQ(ToHex(static_cast<const unsigned char*>(aes.GetIv()), 16), kIv) << "IV kept";

        size_t m = 0;
        ASSERT_EQ(aes.DecryptMemory(buf.data(), buf.size(), buf.data(), m), 0) << c.name;
        buf.resize(m);
        EXPECT_EQ(buf, plain) << c.name;
    }
}

TEST(AesTest, RoundTripsOfEveryLengthAndMode) {
    std::mt19937 gen(1);
    for (AesCipher::Mode mode : {AesCipher::ECB, AesCipher::CBC, AesCipher::CFB1}) {
        for (size_t keyLength : {16u, 24u, 32u}) {
            Bytes key(keyLength), iv(16);
            for (auto& b : key)
                b = static_cast<unsigned char>(gen());
            for (auto& b : iv)
                b = static_cast<unsigned char>(gen());
            // One object serves all lengths of a mode and key size, so it must switch between the
            // enciphering and deciphering schedules at every step and start each message from the
            // same IV.
            AesCipher aes(key.data(), key.size(), iv.data(), iv.size(), mode, false);
            // CFB1 runs the block cipher once per bit and is sampled at 1, 8, 15 and so on up to
            // 50; the other modes take every length, including the block boundaries 16, 32 and 48.
            for (size_t len = 1; len <= 50; len += (mode == AesCipher::CFB1 ? 7 : 1)) {
                Bytes plain(len);
                for (auto& b : plain)
                    b = static_cast<unsigned char>(gen());
                Bytes sealed(len + 16), opened(len + 16);
                size_t n = 0, m = 0;
                ASSERT_EQ(aes.EncryptMemory(plain.data(), len, sealed.data(), n), 0);
                // Padding is always added to a non-empty text: 15 bytes give 16, 16 give 32 and 50
                // give 64.
                ASSERT_EQ(n, (len / 16 + 1) * 16);
                ASSERT_EQ(aes.DecryptMemory(sealed.data(), n, opened.data(), m), 0) << mode << " " << len;
                opened.resize(m);
                EXPECT_EQ(opened, plain) << mode << " " << keyLength << " " << len;
            }
        }
    }
}

// Builds blocks with chosen final bytes, enciphers them without padding and lets DecryptMemory
// judge them. Valid padding is a last byte p from 1 to 16 with the last p bytes all equal to p.
TEST(AesTest, BadPaddingAndLengths) {
    const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f");
    for (AesCipher::Mode mode : {AesCipher::ECB, AesCipher::CBC}) {
        // No IV is given, so CBC works from the all-zero default in both directions.
        AesCipher aes(key.data(), key.size(), nullptr, 0, mode, false);
        size_t n = 0;
        Bytes scratch(32);
        ASSERT_EQ(aes.EncryptMemory(scratch.data(), 1, scratch.data(), n), 0);
        struct Case {
            const char* name;
            unsigned char last[4]; // the last four plain bytes of the block
            int expected;
        };
        const Case cases[] = {
            {"pad 0", {1, 2, 3, 0}, ERR_CRYPT_BAD_DATA},
            {"pad 17", {17, 17, 17, 17}, ERR_CRYPT_BAD_DATA},
            {"pad 3 broken", {9, 3, 2, 3}, ERR_CRYPT_BAD_DATA},
            {"pad 3", {9, 3, 3, 3}, 0},
            {"pad 1", {9, 9, 9, 1}, 0},
        };
        for (const Case& c : cases) {
            unsigned char block[16] = {0};
            std::memcpy(block + 12, c.last, 4);
            unsigned char sealed[16], opened[16];
            // Needed in every round, because the DecryptMemory call of the previous case left the
            // object prepared for deciphering.
            aes.EncryptMemory(scratch.data(), 1, scratch.data(), n); // encryption schedule
            aes.BlockEncrypt(block, 16, sealed);
            // A value that no case expects, so the check below proves that the length is written
            // on failure too.
            size_t m = 99;
            EXPECT_EQ(aes.DecryptMemory(sealed, 16, opened, m), c.expected) << c.name;
            // Bad padding reports length 0; otherwise the padding is taken off, so "pad 3" leaves
            // 16 - 3 = 13 bytes.
            EXPECT_EQ(m, c.expected ? 0u : 16u - c.last[3]) << c.name;
        }
        unsigned char buf[40] = {0};
        size_t m = 99;
        // More than one block but not a whole number of blocks is an error, unlike the shorter
        // input on the next line. That difference is why DecryptAndDecompress tests the body
        // length modulo 16 itself.
        EXPECT_EQ(aes.DecryptMemory(buf, 17, buf, m), ERR_CRYPT_BAD_DATA);
        EXPECT_EQ(aes.DecryptMemory(buf, 15, buf, m), 0); // too short: nothing done
        EXPECT_EQ(m, 0u);
        // An empty text gets no padding block, so sealing one yields a container of the header
        // alone.
        EXPECT_EQ(aes.EncryptMemory(buf, 0, buf, m), 0);
        EXPECT_EQ(m, 0u);
    }
}

TEST(AesTest, KeyAndIvRules) {
    unsigned char key[40] = {0};
    unsigned char buf[32] = {0};
    size_t n = 0;
    for (size_t length : {0u, 8u, 15u, 20u, 31u}) {
        AesCipher aes;
        // SetKey accepts any of these lengths; the size is judged only when an operation runs, so
        // a caller cannot rely on its result to validate a key.
        EXPECT_TRUE(aes.SetKey(key, length));
        EXPECT_EQ(aes.EncryptMemory(buf, 16, buf, n), ERR_CRYPT_INVALID_KEYSIZE) << length;
        EXPECT_EQ(aes.DecryptMemory(buf, 16, buf, n), ERR_CRYPT_INVALID_KEYSIZE) << length;
    }
    AesCipher aes;
    // Above 32 bytes SetKey itself refuses, and the object is left without a usable key.
    EXPECT_FALSE(aes.SetKey(key, 33));
    EXPECT_EQ(aes.EncryptMemory(buf, 16, buf, n), ERR_CRYPT_INVALID_KEYSIZE);

    const Bytes twenty = FromHex("0102030405060708090a0b0c0d0e0f1011121314");
    // A false result does not mean the IV was ignored: 8 bytes are stored and filled up with
    // zeros, and 20 are cut to the first 16. Only the exact length returns true.
    EXPECT_FALSE(aes.SetIv(twenty.data(), 8));
    EXPECT_EQ(ToHex(static_cast<const unsigned char*>(aes.GetIv()), 16), "01020304050607080000000000000000");
    EXPECT_FALSE(aes.SetIv(twenty.data(), 20));
    EXPECT_EQ(ToHex(static_cast<const unsigned char*>(aes.GetIv()), 16), "0102030405060708090a0b0c0d0e0f10");
    EXPECT_TRUE(aes.SetIv(twenty.data(), 16));

    AesCipher fresh;
    EXPECT_EQ(ToHex(static_cast<const unsigned char*>(fresh.GetIv()), 16), std::string(32, '0'));
}

TEST(AesTest, GeneratedIvsDiffer) {
    const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    AesCipher aes(key.data(), key.size(), nullptr, 0, AesCipher::CBC, false);
    aes.GenerateAnIv();
    const std::string first = ToHex(static_cast<const unsigned char*>(aes.GetIv()), 16);
    aes.GenerateAnIv();
    const std::string second = ToHex(static_cast<const unsigned char*>(aes.GetIv()), 16);
    EXPECT_NE(first, second);
    EXPECT_NE(first, std::string(32, '0'));

    // The raw IVs (the generated ones deciphered under the key) come from the
    // random source: the time-of-day fallback would put the current second,
    // little-endian, in their first four bytes, the same in every one.
    AesCipher ecb(key.data(), key.size(), nullptr, 0, AesCipher::ECB, false);
    // Enciphering nothing writes nothing, so length becomes 0 and the deciphering call gets an
    // empty message; it is made only for the schedule that BlockDecrypt uses below.
    Bytes padded(16);
    size_t length = 0;
    ASSERT_EQ(ecb.EncryptMemory(nullptr, 0, padded.data(), length), 0);
    Bytes empty(16);
    ASSERT_EQ(ecb.DecryptMemory(padded.data(), length, empty.data(), length), 0);  // prepares deciphering
    std::set<std::string> heads;
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    for (int i = 0; i < 32; ++i) {
        aes.GenerateAnIv();
        unsigned char raw[16];
        ecb.BlockDecrypt(static_cast<const unsigned char*>(aes.GetIv()), 16, raw);
        // Assembles the first four bytes as a little-endian number. The top byte is widened before
        // its shift because a value of 128 or more would not fit a signed int.
        const uint32_t head = raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<uint32_t>(raw[3]) << 24;
        // Unsigned wrap-around makes this one test for a distance of more than 5 seconds either
        // way: now + 2 gives 7 and fails, while now - 6 wraps to 4294967295 and passes.
        EXPECT_GT(head - now + 5, 10u) << "an IV made from the time of day";
        heads.insert(ToHex(raw, 4));
    }
    // Out of 32 heads one chance repeat is tolerated; a constant or slowly changing source would
    // give far fewer distinct values.
    EXPECT_GT(heads.size(), 30u);

    // The generated IV is used by the next operation.
    const Bytes plain = FromHex(kFipsPlain);
    // 16 plain bytes plus a whole padding block.
    Bytes a(32), b(32);
    size_t n = 0;
    aes.EncryptMemory(plain.data(), 16, a.data(), n);
    aes.GenerateAnIv();
    aes.EncryptMemory(plain.data(), 16, b.data(), n);
    // The key and text are the same, so only the new IV can make the results differ.
    EXPECT_NE(a, b);
}

} // namespace
