/*
 * Tests that a sealed container opens to the very bytes that were sealed, and that damaged or
 * foreign input gives the expected error code and no data. SealFile writes plain bytes to a file,
 * seals that file and hands back the text; JoinLines drops the line feeds, and Open takes the
 * joined text and checks what the call leaves in its output arguments. Tests that alter a
 * container decode it, change or cut the bytes, and encode the result again. MakeContainer builds
 * a container without FileCompressAndEncrypt, so the reader is also tested apart from the writer.
 * The header check and the error texts are tested on their own at the end.
 */
#include "common/TestScratch.h"
#include "common/checksums/CRC.h"
#include "common/sealing/Base64.h"
#include "standardiser/sealing/AesCipher.h"
#include "standardiser/sealing/LZW.h"
#include "standardiser/sealing/SealedContainer.h"
#include "standardiser/sealing/SealingErrors.h"
#include "standardiser/sealing/SealingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using sealingtest::Bytes;
using sealingtest::RandomBytes;

// Shared by the tests as the default key. A test that wants another key length passes a smaller
// count, which uses the first bytes of this array.
unsigned char kKey[32] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA,
                          0xCB, 0xDC, 0xED, 0xFE, 0x0F, 0x01, 0x12, 0x23, 0x34, 0x45, 0x56,
                          0x67, 0x78, 0x89, 0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xF0};

std::string ScratchDir(const char* name) {
    // The prefix keeps these directories apart from those of the LZW tests, which also use a case
    // named "roundtrip".
    return FreshScratchDir(std::string("sealing_container_") + name);
}

void WriteFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Seals a file's contents, from offset skip, and gives the text written.
int SealFile(const std::string& dir, const Bytes& data, std::string& sealed, long skip = 0,
             const unsigned char* key = kKey, size_t keyLength = 32) {
    // Both names are fixed within dir, so a second call overwrites the files of the first. One
    // test relies on plain.txt staying there after the call.
    const std::string in = dir + "/plain.txt", out = dir + "/sealed.txt";
    WriteFile(in, data);
    FILE* fin = std::fopen(in.c_str(), "rb");
    FILE* fout = std::fopen(out.c_str(), "wb");
    // Sealing starts at the stream's current position, so this seek decides which leading bytes
    // are left out. The file itself still holds them.
    std::fseek(fin, skip, SEEK_SET);
    const int rc = FileCompressAndEncrypt(fin, fout, const_cast<unsigned char*>(key), keyLength);
    // Both streams are closed before the sealed file is read back, as output still in the stream's
    // buffer would be missing from the text.
    std::fclose(fin);
    std::fclose(fout);
    // Read back on failure too, so that a test can check that a refused call has written nothing.
    sealed = TestScratch::ReadAll(out);
    return rc;
}

// FileCompressAndEncrypt breaks its text into lines, while Open is given one unbroken text. A text
// that begins with a line feed is refused as bad Base64, as TextsThatAreNoContainer shows.
std::string JoinLines(const std::string& text) {
    std::string joined;
    for (char c : text)
        if (c != '\n')
            joined.push_back(c);
    return joined;
}

// Opens a Base64 text; plain gets the bytes on success.
int Open(const std::string& base64, Bytes& plain, const unsigned char* key = kKey, size_t keyLength = 32) {
    std::vector<char> text(base64.begin(), base64.end());
    // The terminator is part of the size passed on, so an empty text arrives as one NUL byte and
    // not as a length of zero.
    text.push_back('\0');
    char* out = reinterpret_cast<char*>(0x1); // must be reset by the call
    // A value that no test expects, so a call that fails without setting the length is noticed
    // below.
    size_t length = 12345;
    const int rc = DecryptAndDecompress(text.data(), text.size(), out, length,
                                        const_cast<unsigned char*>(key), keyLength);
    plain.clear();
    // Success with a null pointer is allowed, since an empty text gives just that; plain then
    // stays empty.
    if (rc == 0 && out) {
        // The buffer holds one byte more than length: a NUL after the data, which length does not
        // count.
        EXPECT_EQ(out[length], '\0');
        plain.assign(out, out + length);
    }
    // An empty text counts as success, yet it must leave the outputs as a failure does: length 0
    // and a null pointer.
    if (rc != 0 || base64.empty()) {
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(out, nullptr); // nothing to release after a failure
    }
    // The buffer belongs to the caller and is released as an array. After a failure the pointer is
    // null and this does nothing.
    delete[] out;
    return rc;
}

Bytes Decode(const std::string& base64) { return Base64Decode(base64.c_str()); }

std::string Encode(const Bytes& bytes) { return Base64Encode(bytes, true); }

// Repeats nearly the same line, so LZW packs it well. A line takes 54 bytes, or 55 when i % 17 has
// two digits. The carriage returns would show up any newline conversion on the way through the
// files.
Bytes GrammarLike(size_t lines) {
    std::string text;
    for (size_t i = 0; i < lines; ++i)
        text += "TOKEN STREET_TYPE \"STREET\" \"ST\" \"ROAD\" \"RD\" ; line " + std::to_string(i % 17) + "\r\n";
    return Bytes(text.begin(), text.end());
}

// Accepts 11300 to 11317, which leaves out 0 and the ERR_LZW codes at 11200 and up. A damaged
// container that opens, or that lets a bare LZW code through, therefore fails the test.
bool ContainerCode(int rc) { return rc >= ERR_CRYPT_INVALID_KEYSIZE && rc <= ERR_CRYPT_INVALID_7; }

TEST(SealedContainerTest, FilesOpenByteExact) {
    const struct {
        const char* name;
        Bytes data;
        // Expected value of header byte 4. Packing is not used where it does not help: a single
        // byte would become four, as 12-bit codes for the byte and the end mark and a flushing
        // byte are written.
        int compressed;
    } cases[] = {
        {"compressible", GrammarLike(300), 1},
        {"incompressible", RandomBytes(5000, 3), 0},
        {"ten random bytes", RandomBytes(10, 4), 0},
        {"one byte", Bytes{'x'}, 0},
        {"empty", Bytes{}, 0},
        {"nul bytes", Bytes(4000, 0), 1},
    };
    const std::string dir = ScratchDir("roundtrip");
    for (const auto& c : cases) {
        std::string sealed;
        ASSERT_EQ(SealFile(dir, c.data, sealed), 0) << c.name;

        // Lines of 76 characters, the last shorter, each ended by a line feed.
        ASSERT_FALSE(sealed.empty());
        // With a line feed at the very end, getline yields no empty extra line, so the last entry
        // of all is the last line of Base64.
        ASSERT_EQ(sealed.back(), '\n');
        std::istringstream lines(sealed);
        std::string line;
        std::vector<std::string> all;
        while (std::getline(lines, line))
            all.push_back(line);
        for (size_t i = 0; i + 1 < all.size(); ++i)
            EXPECT_EQ(all[i].size(), 76u) << c.name;
        EXPECT_LE(all.back().size(), 76u);

        // The header.
        const Bytes bytes = Decode(JoinLines(sealed));
        // Must stop the test on failure, because the checks below index the header up to byte 31.
        ASSERT_GE(bytes.size(), 32u);
        EXPECT_EQ(bytes[0], 'Q');
        EXPECT_EQ(bytes[1], 'Z');
        EXPECT_EQ(bytes[2], 32);
        EXPECT_EQ(bytes[3], 1);
        EXPECT_EQ(bytes[4], c.compressed) << c.name;
        EXPECT_EQ(bytes[5], 0);
        // The plain length, most significant byte first: 5000 is stored as 00 00 13 88. It counts
        // the bytes before packing and padding.
        const unsigned int length = (bytes[6] << 24) | (bytes[7] << 16) | (bytes[8] << 8) | bytes[9];
        EXPECT_EQ(length, c.data.size());
        // The top byte is widened to unsigned first, since a CRC byte of 0x80 or more shifted by
        // 24 would not fit a signed int. The lengths used here are too small to reach that bit.
        const unsigned int crc = (static_cast<unsigned int>(bytes[10]) << 24) | (bytes[11] << 16) |
                                 (bytes[12] << 8) | bytes[13];
        // The checksum is taken over the plain bytes, not over the packed or encrypted ones, so it
        // confirms the result of the whole way back.
        const CRC crc32(32, 0x04C11DB7u, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1);
        EXPECT_EQ(crc, crc32.crctablefast(c.data.data(), c.data.size()));
        // The last two header bytes check the 30 before them, which includes the IV in bytes 14 to
        // 29.
        EXPECT_EQ(static_cast<unsigned int>((bytes[30] << 8) | bytes[31]), SealedHeaderCheck(bytes.data(), 30));
        // The body is padded to whole AES blocks: 5000 stored bytes become 5008.
        EXPECT_EQ((bytes.size() - 32) % 16, 0u);
        // Empty input has no body at all, not even a block of padding.
        if (c.data.empty()) {
            EXPECT_EQ(bytes.size(), 32u);
        }
        // The gain has to cover the 32 header bytes and the padding as well.
        if (c.compressed) {
            EXPECT_LT(bytes.size(), c.data.size());
        }

        Bytes plain;
        ASSERT_EQ(Open(JoinLines(sealed), plain), 0) << c.name;
        EXPECT_EQ(plain, c.data) << c.name;
    }
}

// Seals the same text twice with the same key. Equal results would reveal that two files have the
// same contents, so the IV has to differ from call to call.
TEST(SealedContainerTest, FreshIvEachTime) {
    const std::string dir = ScratchDir("iv");
    std::string a, b;
    ASSERT_EQ(SealFile(dir, GrammarLike(10), a), 0);
    ASSERT_EQ(SealFile(dir, GrammarLike(10), b), 0);
    EXPECT_NE(a, b);
    const Bytes ba = Decode(JoinLines(a)), bb = Decode(JoinLines(b));
    // Compares the IV bytes themselves, 14 to 29, so the difference is pinned to the IV and not to
    // some other field.
    EXPECT_NE(Bytes(ba.begin() + 14, ba.begin() + 30), Bytes(bb.begin() + 14, bb.begin() + 30));
}

TEST(SealedContainerTest, SealsFromTheCurrentPositionToWhereTheOutputIs) {
    const std::string dir = ScratchDir("position");
    const Bytes data = GrammarLike(20);
    std::string sealed;
    ASSERT_EQ(SealFile(dir, data, sealed, 7), 0);
    Bytes plain;
    ASSERT_EQ(Open(JoinLines(sealed), plain), 0);
    EXPECT_EQ(plain, Bytes(data.begin() + 7, data.end()));

    // Written at the output's position, after what is already there.
    const std::string in = dir + "/plain.txt", out = dir + "/sealed2.txt";
    // plain.txt still holds the whole text, as the skip of 7 above moved only the read position.
    // This stream starts at 0, so the full data is expected back.
    FILE* fin = std::fopen(in.c_str(), "rb");
    FILE* fout = std::fopen(out.c_str(), "wb");
    std::fputs("\\ENCRYPTED\n", fout);
    ASSERT_EQ(FileCompressAndEncrypt(fin, fout, kKey, 32), 0);
    std::fclose(fin);
    std::fclose(fout);
    const std::string text = TestScratch::ReadAll(out);
    ASSERT_EQ(text.rfind("\\ENCRYPTED\n", 0), 0u);
    // The marker line is 11 characters long: a backslash, nine letters and the line feed.
    ASSERT_EQ(Open(JoinLines(text.substr(11)), plain), 0);
    EXPECT_EQ(plain, data);
}

TEST(SealedContainerTest, InputAndOutputFailuresAreReported) {
    const std::string dir = ScratchDir("files");
    const std::string in = dir + "/plain.txt";
    WriteFile(in, GrammarLike(3));

    // An output that cannot be written.
    FILE* fin = std::fopen(in.c_str(), "rb");
    // Opened for reading, so writes to it fail. The container code reports this with the LZW write
    // error and has no code of its own for it.
    FILE* readOnly = std::fopen(in.c_str(), "rb");
    EXPECT_EQ(FileCompressAndEncrypt(fin, readOnly, kKey, 32), ERR_LZW_WRITE);
    std::fclose(readOnly);
    std::fclose(fin);

    // An input whose length cannot be taken.
    int fds[2];
    // A pipe can be read but not positioned. Three bytes are waiting and the writing end is
    // closed, so reading would work and the length alone is the obstacle.
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "abc", 3), 3);
    ::close(fds[1]);
    // The stream takes over the descriptor, so closing pipeIn later closes the reading end too.
    FILE* pipeIn = ::fdopen(fds[0], "rb");
    ASSERT_NE(pipeIn, nullptr);
    FILE* fout = std::fopen((dir + "/sealed.txt").c_str(), "wb");
    EXPECT_EQ(FileCompressAndEncrypt(pipeIn, fout, kKey, 32), ERR_CRYPT_BAD_DATA);
    std::fclose(fout);
    std::fclose(pipeIn);
    // The length is settled before any output, so the failed call leaves an empty file. The size
    // is taken after fclose, when nothing is left in a buffer.
    EXPECT_EQ(std::filesystem::file_size(dir + "/sealed.txt"), 0u);
}

TEST(SealedContainerTest, KeySizes) {
    const std::string dir = ScratchDir("keys");
    const Bytes data = GrammarLike(5);
    for (size_t keyLength : {16u, 24u, 32u}) {
        std::string sealed;
        ASSERT_EQ(SealFile(dir, data, sealed, 0, kKey, keyLength), 0);
        Bytes plain;
        ASSERT_EQ(Open(JoinLines(sealed), plain, kKey, keyLength), 0);
        EXPECT_EQ(plain, data);
    }
    std::string sealed;
    EXPECT_EQ(SealFile(dir, data, sealed, 0, kKey, 20), ERR_CRYPT_INVALID_KEYSIZE);
    EXPECT_TRUE(sealed.empty());
    // Empty input has nothing to encrypt, so the key size must be checked apart from the
    // encryption or a bad key would pass here.
    EXPECT_EQ(SealFile(dir, Bytes{}, sealed, 0, kKey, 20), ERR_CRYPT_INVALID_KEYSIZE);
    EXPECT_TRUE(sealed.empty());

    ASSERT_EQ(SealFile(dir, data, sealed), 0);
    Bytes plain;
    EXPECT_EQ(Open(JoinLines(sealed), plain, kKey, 20), ERR_CRYPT_INVALID_KEYSIZE);
    // The key is refused before the body's length is looked at.
    const Bytes good = Decode(JoinLines(sealed));
    // Forty bytes are a whole header and half a block. Both the key and the body are wrong here,
    // and the key's error wins; the next line gives the body's error with a good key.
    EXPECT_EQ(Open(Encode(Bytes(good.begin(), good.begin() + 40)), plain, kKey, 20), ERR_CRYPT_INVALID_KEYSIZE);
    EXPECT_EQ(Open(Encode(Bytes(good.begin(), good.begin() + 40)), plain), ERR_CRYPT_BAD_DATA);

    // A wrong key of the right size is found out.
    unsigned char other[32];
    std::memcpy(other, kKey, 32);
    // One changed bit is enough, as the key still has a valid size and fails only through what it
    // decrypts to.
    other[31] ^= 1;
    // The IV differs in each run, so the garbled bytes do too, and with them the stage that
    // notices the damage. That is why three codes are accepted.
    const int rc = Open(JoinLines(sealed), plain, other, 32);
    EXPECT_TRUE(rc == ERR_CRYPT_BAD_DATA || rc == ERR_CRYPT_INVALID_5 || rc == ERR_CRYPT_INVALID_6) << rc;
}

// A container made by hand with a fixed IV: the reader follows the format,
// not only the writer.
Bytes MakeContainer(const Bytes& text, bool compress, size_t headerLength, unsigned char version) {
    // The 64 spare bytes leave room for the cipher's padding, as the body is encrypted in place.
    Bytes body(text.size() + 64);
    size_t bodyLength = body.size();
    if (compress) {
        LZW lzw;
        EXPECT_EQ(lzw.Compress(text.data(), text.size(), body.data(), bodyLength), 0);
    } else {
        std::copy(text.begin(), text.end(), body.begin());
        bodyLength = text.size();
    }
    unsigned char iv[16];
    for (int i = 0; i < 16; ++i)
        iv[i] = static_cast<unsigned char>(0xA0 + i);
    AesCipher aes(kKey, 32, iv, 16, AesCipher::CBC, false);
    // Set by the call to the padded length, which can be larger than bodyLength.
    size_t sealedLength = 0;
    EXPECT_EQ(aes.EncryptMemory(body.data(), bodyLength, body.data(), sealedLength), 0);

    // The filler stays in the bytes that are not set below. In a 40-byte header these are bytes 30
    // to 37, so the reader has to accept unknown content there, while the check moves to bytes 38
    // and 39.
    Bytes out(headerLength, 0xEE);
    out[0] = 'Q';
    out[1] = 'Z';
    out[2] = static_cast<unsigned char>(headerLength);
    out[3] = version;
    out[4] = compress ? 1 : 0;
    out[5] = 0;
    const CRC crc32(32, 0x04C11DB7u, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1);
    const unsigned int size = static_cast<unsigned int>(text.size());
    const unsigned int crc = crc32.crctablefast(text.data(), text.size());
    // Both numbers go in most significant byte first. The 2174 bytes of GrammarLike(40) give 00 00
    // 08 7E.
    for (int i = 0; i < 4; ++i) {
        out[6 + i] = static_cast<unsigned char>(size >> (24 - 8 * i));
        out[10 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    }
    std::copy(iv, iv + 16, out.begin() + 14);
    // Computed last, because it covers every header byte before it; a field changed later needs a
    // new check.
    const unsigned int check = SealedHeaderCheck(out.data(), headerLength - 2);
    out[headerLength - 2] = static_cast<unsigned char>(check >> 8);
    out[headerLength - 1] = static_cast<unsigned char>(check);
    // Takes the encrypted length only, leaving the unused rest of the buffer behind.
    out.insert(out.end(), body.begin(), body.begin() + static_cast<long>(sealedLength));
    return out;
}

// Shows what the reader tolerates: packed or stored bodies, versions 0 and 1, and a header longer
// than 32 bytes, whose length byte tells where the body starts.
TEST(SealedContainerTest, ReadsHandMadeContainers) {
    const Bytes text = GrammarLike(40);
    const struct {
        const char* name;
        bool compress;
        size_t headerLength;
        unsigned char version;
    } cases[] = {
        {"compressed", true, 32, 1},
        {"stored", false, 32, 1},
        {"version 0", true, 32, 0},
        {"longer header", false, 40, 1},
    };
    for (const auto& c : cases) {
        Bytes plain;
        EXPECT_EQ(Open(Encode(MakeContainer(text, c.compress, c.headerLength, c.version)), plain), 0) << c.name;
        EXPECT_EQ(plain, text) << c.name;
    }
    // Version 2 and a compressed flag of 2 are refused, even with a good check.
    Bytes v2 = MakeContainer(text, true, 32, 2);
    Bytes plain;
    EXPECT_EQ(Open(Encode(v2), plain), ERR_CRYPT_INVALID_2);
    Bytes flag2 = MakeContainer(text, true, 32, 1);
    flag2[4] = 2;
    // The flag was changed after the container was built, so the check is redone to leave the flag
    // as the one thing wrong.
    const unsigned int check = SealedHeaderCheck(flag2.data(), 30);
    flag2[30] = static_cast<unsigned char>(check >> 8);
    flag2[31] = static_cast<unsigned char>(check);
    EXPECT_EQ(Open(Encode(flag2), plain), ERR_CRYPT_INVALID_2);
}

TEST(SealedContainerTest, ChangedHeaderBytesAreRefused) {
    const std::string dir = ScratchDir("header");
    std::string sealed;
    ASSERT_EQ(SealFile(dir, GrammarLike(2), sealed), 0);
    const Bytes good = Decode(JoinLines(sealed));
    // Keeps the 160-byte case below valid. Two lines are 108 bytes, which even unpacked would make
    // 112 with padding and 144 with the header, less than 160.
    ASSERT_LT(good.size(), 160u);
    for (size_t i = 0; i < 32; ++i) {
        for (unsigned char flip : {0x01, 0x80}) {
            Bytes bad = good;
            bad[i] ^= flip;
            Bytes plain;
            const int rc = Open(Encode(bad), plain);
            // The usual result is a failed header check. Flipping the lowest bit of the version or
            // the flag gives another permitted value, 1 to 0 for instance, so the check is what
            // catches it. The cases below are caught by their own tests first.
            int expected = ERR_CRYPT_INVALID_3;
            if (i < 2)
                expected = ERR_CRYPT_INVALID_1;
            else if (i == 2 && flip == 0x80)
                expected = ERR_CRYPT_INVALID_7; // a header of 160 bytes
            else if ((i == 3 || i == 4) && flip == 0x80)
                expected = ERR_CRYPT_INVALID_2;
            EXPECT_EQ(rc, expected) << "byte " << i << " flip " << int(flip);
        }
    }
    // Lengths below the 32 bytes of a full header have their own code, and it is given before the
    // check is compared.
    for (unsigned char length : {0, 31}) {
        Bytes bad = good;
        bad[2] = length;
        Bytes plain;
        EXPECT_EQ(Open(Encode(bad), plain), ERR_CRYPT_INVALID_4) << int(length);
    }
}

TEST(SealedContainerTest, ChangedBodyBytesAreRefused) {
    const std::string dir = ScratchDir("body");
    for (bool compressible : {true, false}) {
        std::string sealed;
        const Bytes data = compressible ? GrammarLike(30) : RandomBytes(700, 9);
        ASSERT_EQ(SealFile(dir, data, sealed), 0);
        const Bytes good = Decode(JoinLines(sealed));
        // The header check does not cover the body, so the damage must be found while decrypting,
        // unpacking or comparing length and CRC. As 5 and 16 share no factor, 80 bytes of body are
        // enough to hit each position within a block.
        for (size_t i = 32; i < good.size(); i += 5) {
            Bytes bad = good;
            bad[i] ^= 0x20;
            Bytes plain;
            const int rc = Open(Encode(bad), plain);
            EXPECT_TRUE(rc == ERR_CRYPT_BAD_DATA || rc == ERR_CRYPT_INVALID_5 || rc == ERR_CRYPT_INVALID_6)
                << "byte " << i << " code " << rc;
        }
    }
}

TEST(SealedContainerTest, TruncatedContainersAreErrors) {
    const std::string dir = ScratchDir("truncated");
    std::string sealed;
    ASSERT_EQ(SealFile(dir, GrammarLike(30), sealed), 0);
    const Bytes good = Decode(JoinLines(sealed));
    const struct {
        const char* name;
        // Number of leading bytes kept. 31 cuts the header; 32 leaves a good header that promises
        // data without a body; 40 and the last case end inside a block.
        size_t keep;
        int expected;
    } cases[] = {
        {"one byte", 1, ERR_CRYPT_INVALID_7},
        {"twenty bytes", 20, ERR_CRYPT_INVALID_7},
        {"header less one", 31, ERR_CRYPT_INVALID_7},
        {"header only", 32, ERR_CRYPT_INVALID_5},
        {"part of a block", 40, ERR_CRYPT_BAD_DATA},
        {"one block", 48, ERR_CRYPT_BAD_DATA}, // its last byte is no padding
        {"last byte missing", good.size() - 1, ERR_CRYPT_BAD_DATA},
    };
    for (const auto& c : cases) {
        Bytes plain;
        EXPECT_EQ(Open(Encode(Bytes(good.begin(), good.begin() + static_cast<long>(c.keep))), plain), c.expected)
            << c.name;
        EXPECT_TRUE(plain.empty());
    }
    // Cut at every whole block: never success.
    for (size_t keep = 32; keep < good.size(); keep += 16) {
        Bytes plain;
        const int rc = Open(Encode(Bytes(good.begin(), good.begin() + static_cast<long>(keep))), plain);
        // LZW expansion gives 0 for a stream cut short, so the container has to notice the missing
        // data itself and answer with its own code.
        EXPECT_TRUE(ContainerCode(rc)) << keep << " " << rc;
    }
    // A Base64 text cut in its middle (the grammar reader's joined lines).
    const std::string text = JoinLines(sealed);
    // Steps of 13 give lengths 1, 14, 27 and 40, which leave 1, 2, 3 and 0 characters over a group
    // of four, so each way of cutting a Base64 group occurs.
    for (size_t keep = 1; keep < text.size(); keep += 13) {
        Bytes plain;
        const int rc = Open(text.substr(0, keep), plain);
        EXPECT_TRUE(ContainerCode(rc)) << keep << " " << rc;
    }
}

// The codes follow the order in which the text is judged: Base64, the magic bytes, enough bytes
// for a header, then the header's own length. A length byte of 16 is too small in itself, while 64
// is acceptable but larger than the 32 bytes present.
TEST(SealedContainerTest, TextsThatAreNoContainer) {
    const struct {
        const char* name;
        std::string text;
        int expected;
    } cases[] = {
        {"empty", "", 0},
        {"no Base64", "====", ERR_CRYPT_BASE64_DECODE},
        {"line break first", "\nQZ", ERR_CRYPT_BASE64_DECODE},
        {"other magic", Encode(Bytes(40, 'A')), ERR_CRYPT_INVALID_1},
        {"twenty bytes", Encode(Bytes{'Q', 'Z', 32, 1, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         ERR_CRYPT_INVALID_7},
        {"short header", Encode(Bytes{'Q', 'Z', 16, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         ERR_CRYPT_INVALID_4},
        {"header beyond bytes", Encode(Bytes{'Q', 'Z', 64, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         ERR_CRYPT_INVALID_7},
    };
    for (const auto& c : cases) {
        Bytes plain;
        EXPECT_EQ(Open(c.text, plain), c.expected) << c.name;
        EXPECT_TRUE(plain.empty());
    }
}

TEST(SealedContainerTest, HeaderCheck) {
    const struct {
        Bytes bytes;
        // The values fit the bytes read as one big-endian number and reduced by 65521: 1, 0, 0 is
        // 65536 and leaves 15, and 0xFFFF is 65535 and leaves 14. Smaller numbers such as 0x515A
        // stay as they are.
        unsigned int check;
    } cases[] = {
        {{}, 0u},
        {{0, 0, 0}, 0u},
        {{0xFF, 0xF1}, 65521u}, // a non-zero multiple of 65521 stays 65521
        {{0xFF, 0xF2}, 1u},
        {{0xFF, 0xFF}, 14u},
        {{1, 0, 0}, 15u},
        {{'Q', 'Z'}, 0x515Au},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SealedHeaderCheck(c.bytes.data(), c.bytes.size()), c.check);
}

TEST(SealingErrorsTest, MessageTexts) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {11200, "ERR_LZW_MEMORY_ALLOCATION"}, {11201, "ERR_LZW_EXPANSION"},  {11202, "ERR_LZW_BAD_LENGTH"},
        {11203, "ERR_LZW_BUFFER_TOO_SMALL"},  {11204, "ERR_LZW_WRITE_EOF"},  {11205, "ERR_LZW_WRITE"},
        {11206, "ERR_LZW_NO_BUFFER"},         {11300, "ERR_CRYPT_INVALID_KEYSIZE"},
        {11301, "ERR_CRYPT_BAD_DATA"},        {11302, "ERR_CRYPT_BASE64_DECODE"},
        {11303, "ERR_CRYPT_DECRYPT"},         {11311, "ERR_CRYPT_INVALID_1"},
        {11317, "ERR_CRYPT_INVALID_7"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(SealingErrorMessage(c.code), c.text);
    // Codes just outside each group have no text and give a null pointer, so a caller must test
    // the result before printing it.
    for (int code : {0, 11199, 11207, 11304, 11310, 11318})
        EXPECT_EQ(SealingErrorMessage(code), nullptr) << code;
}

} // namespace
