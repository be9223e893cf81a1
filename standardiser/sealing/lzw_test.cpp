/*
 * Tests the LZW coder against streams worked out by hand, by round trips through its buffer,
 * byte-by-byte and FILE forms, and with full, short, cut and corrupt input. PackCodes and
 * UnpackCodes convert between lists of 12-bit codes and bytes without using the coder, so the
 * stream format is checked independently. CompressMem, ExpandMem and PullAll wrap the coder's
 * calls for the tests. Many tests run one LZW object again and again, so each new run must start
 * clean whatever the run before it left behind.
 */
#include "common/TestScratch.h"
#include "standardiser/sealing/LZW.h"
#include "standardiser/sealing/SealingErrors.h"
#include "standardiser/sealing/SealingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using sealingtest::Bytes;
using sealingtest::RandomBytes;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Packs 12-bit codes most significant bit first, as the coder writes them.
Bytes PackCodes(const std::vector<unsigned int>& codes) {
    Bytes out;
    // Two codes fill three bytes: 65 and 66 are 0x041 and 0x042 and become 04 10 42.
    for (size_t i = 0; i < codes.size(); i += 2) {
        const unsigned int a = codes[i];
        if (i + 1 < codes.size()) {
            const unsigned int b = codes[i + 1];
            out.push_back(static_cast<unsigned char>(a >> 4));
            out.push_back(static_cast<unsigned char>(((a & 0xF) << 4) | (b >> 8)));
            out.push_back(static_cast<unsigned char>(b & 0xFF));
        } else {
            // A single code left over takes two bytes with the low four bits zero, so 4095 becomes
            // FF F0.
            out.push_back(static_cast<unsigned char>(a >> 4));
            out.push_back(static_cast<unsigned char>((a & 0xF) << 4));
        }
    }
    return out;
}

// Gives the end code and a whole flushing code as well, and drops a rest of fewer than 12 bits.
// Nine bytes are 72 bits and give six codes.
std::vector<unsigned int> UnpackCodes(const Bytes& in) {
    std::vector<unsigned int> codes;
    size_t bit = 0;
    while (bit + 12 <= in.size() * 8) {
        unsigned int code = 0;
        for (int i = 0; i < 12; ++i, ++bit)
            code = (code << 1) | ((in[bit / 8] >> (7 - bit % 8)) & 1u);
        codes.push_back(code);
    }
    return codes;
}

int CompressMem(LZW& lzw, const Bytes& in, Bytes& out, size_t capacity) {
    out.assign(capacity, 0);
    // Goes in as the room available and comes back as the bytes written. The resize below follows
    // it on failure too, so a test can see how far the coder got.
    size_t len = capacity;
    const int rc = lzw.Compress(in.data(), in.size(), out.data(), len);
    out.resize(len);
    return rc;
}

int ExpandMem(LZW& lzw, const Bytes& in, Bytes& out, size_t capacity) {
    out.assign(capacity, 0);
    size_t len = capacity;
    const int rc = lzw.Expand(in.data(), in.size(), out.data(), len);
    out.resize(len);
    return rc;
}

// Collects single bytes until a negative value, which goes to last: -1 at the end of the data, -2
// for a corrupt stream. Data bytes come back as 0 to 255, so 0xFF is not taken for the end.
Bytes PullAll(LZW& lzw, const Bytes& in, int* last) {
    Bytes out;
    EXPECT_EQ(lzw.BeginExpansion(in.data(), in.size()), 0);
    int c;
    while ((c = lzw.RetrieveFromExpansion()) >= 0)
        out.push_back(static_cast<unsigned char>(c));
    *last = c;
    return out;
}

// The fixed seed gives the same text in each run. The generator's raw output is used with a
// remainder, as its sequence is set by the C++ standard while that of the library's distributions
// is not.
Bytes TextLike(size_t n) {
    const std::string words[] = {"STREET ", "ROAD ", "AVENUE ", "NORTH ", "UNIT 12 ", "LEVEL 3 ", "PO BOX ",
                                 "SYDNEY NSW 2000\n", "ABBOTSFORD VIC 3067\n", "\t", "7 "};
    Bytes out;
    std::mt19937 gen(42);
    while (out.size() < n) {
        const std::string& w = words[gen() % 11];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(n);
    return out;
}

// The same name exists in the container tests; the unnamed namespaces keep the two functions
// apart, and the prefix does so for the directories.
std::string ScratchDir(const char* name) {
    return FreshScratchDir(std::string("sealing_lzw_") + name);
}

// ABABABA shows the scheme: A and B go out as 65 and 66 and define 256 as AB and 257 as BA. Then
// AB goes out as 256 and defines 258 as ABA, which codes the last three letters. After the data
// come the end code 4095 and a 0 that flushes the remaining bits.
TEST(LzwTest, KnownStreams) {
    struct Case {
        std::string input;
        std::vector<unsigned int> codes;
        Bytes stream;
    };
    const Case cases[] = {
        {"ABABABA", {65, 66, 256, 258, 4095, 0}, {0x04, 0x10, 0x42, 0x10, 0x01, 0x02, 0xFF, 0xF0, 0x00}},
        {"", {4095, 0}, {0xFF, 0xF0, 0x00}},
        // An even number of codes before the flushing code: it writes one byte.
        {"A", {65, 4095, 0}, {0x04, 0x1F, 0xFF, 0x00}},
        {"AAAA", {65, 256, 65, 4095, 0}, {0x04, 0x11, 0x00, 0x04, 0x1F, 0xFF, 0x00}},
    };
    LZW lzw;
    for (const Case& c : cases) {
        Bytes out;
        ASSERT_EQ(CompressMem(lzw, B(c.input), out, 64), 0) << c.input;
        EXPECT_EQ(out, c.stream) << c.input;
        std::vector<unsigned int> codes = UnpackCodes(out);
        // After an even number of codes the flushing code leaves one byte, which UnpackCodes
        // drops. For "A" it gives 65 and 4095, and the resize adds the 0 that the table lists.
        codes.resize(c.codes.size());
        EXPECT_EQ(codes, c.codes) << c.input;

        Bytes back;
        ASSERT_EQ(ExpandMem(lzw, out, back, 64), 0) << c.input;
        EXPECT_EQ(back, B(c.input));
        int last = 0;
        EXPECT_EQ(PullAll(lzw, out, &last), B(c.input));
        EXPECT_EQ(last, -1);
        EXPECT_EQ(lzw.RetrieveFromExpansion(), -1); // stays ended
    }
}

// Streams the compressor would not write but the expander accepts. Input that ends without 4095 is
// treated as a normal end, and so is no input at all.
TEST(LzwTest, ExpandsHandMadeStreams) {
    struct Case {
        const char* name;
        std::vector<unsigned int> codes;
        std::string expected;
    };
    const Case cases[] = {
        // 257 is above the next code (256): the previous string and its own first byte.
        {"code above next", {65, 257, 4095}, "AAA"},
        {"code being defined", {65, 256, 256, 4095}, "AAAAA"},
        {"no end code", {66, 65}, "BA"},
        {"only end", {4095}, ""},
        {"nothing", {}, ""},
    };
    LZW lzw;
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_EQ(ExpandMem(lzw, PackCodes(c.codes), out, 64), 0) << c.name;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.name;
    }
}

TEST(LzwTest, RoundTripsInEveryForm) {
    Bytes allValues(256);
    for (int i = 0; i < 256; ++i)
        allValues[i] = static_cast<unsigned char>(i);
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"one byte", B("x")},
        {"all values", allValues},
        {"repeats", Bytes(20000, 'z')},
        {"text", TextLike(200000)}, // fills the dictionary
        {"random", RandomBytes(30000, 7)},
    };
    const std::string dir = ScratchDir("roundtrip");
    LZW lzw; // one coder reused across runs and forms
    for (const auto& c : cases) {
        Bytes packed;
        // A code takes 1.5 bytes and stands for at least one input byte, so twice the size is
        // enough for data that does not shrink. The 16 extra cover the end and flushing codes for
        // tiny input.
        ASSERT_EQ(CompressMem(lzw, c.data, packed, c.data.size() * 2 + 16), 0) << c.name;

        // Codes stay within 12 bits and the dictionary never goes past 4094.
        const std::vector<unsigned int> codes = UnpackCodes(packed);
        // Finds the end code, so that the flushing code after it is left out of the range check.
        size_t end = 0;
        while (end < codes.size() && codes[end] != 4095)
            ++end;
        ASSERT_LT(end, codes.size()) << c.name;
        // Each code written defines at most one string, so the numbers in use grow by one per
        // step. In ABABABA the code at index 3 is 258, within the limit of 259.
        for (size_t i = 0; i < end; ++i)
            ASSERT_LE(codes[i], 256 + i) << c.name; // never beyond what has been assigned

        Bytes back;
        ASSERT_EQ(ExpandMem(lzw, packed, back, c.data.size() + 1), 0) << c.name;
        EXPECT_EQ(back, c.data) << c.name;

        int last = 0;
        EXPECT_EQ(PullAll(lzw, packed, &last), c.data) << c.name;
        EXPECT_EQ(last, -1);

        // Incremental compression gives the same stream.
        Bytes inc(packed.size() + 8);
        ASSERT_EQ(lzw.BeginCompression(inc.data(), inc.size()), 0);
        for (unsigned char b : c.data)
            ASSERT_EQ(lzw.AppendToCompression(b), 0);
        size_t written = 0;
        // Writes the last string and the end code, so the stream is incomplete before this call.
        // The count it gives is needed to trim the spare room before comparing.
        ASSERT_EQ(lzw.EndCompression(&written), 0);
        inc.resize(written);
        EXPECT_EQ(inc, packed) << c.name;

        // FILE forms.
        const std::string plainPath = dir + "/plain.bin", packedPath = dir + "/packed.lzw",
                          backPath = dir + "/back.bin";
        FILE* f = std::fopen(plainPath.c_str(), "wb");
        std::fwrite(c.data.data(), 1, c.data.size(), f);
        std::fclose(f);
        FILE* in = std::fopen(plainPath.c_str(), "rb");
        FILE* out = std::fopen(packedPath.c_str(), "wb");
        EXPECT_EQ(lzw.Compress(in, out), 0);
        std::fclose(in);
        std::fclose(out);
        // Taken after fclose, when the buffered bytes have reached the file. Only sizes are
        // compared for the two files; the contents of the packed one are confirmed by pulling it
        // below.
        EXPECT_EQ(std::filesystem::file_size(packedPath), packed.size()) << c.name;
        in = std::fopen(packedPath.c_str(), "rb");
        out = std::fopen(backPath.c_str(), "wb");
        EXPECT_EQ(lzw.Expand(in, out), 0);
        std::fclose(in);
        std::fclose(out);
        EXPECT_EQ(std::filesystem::file_size(backPath), c.data.size()) << c.name;

        in = std::fopen(packedPath.c_str(), "rb");
        ASSERT_EQ(lzw.BeginExpansion(in), 0);
        Bytes pulled;
        int ch;
        while ((ch = lzw.RetrieveFromExpansion()) >= 0)
            pulled.push_back(static_cast<unsigned char>(ch));
        // The stream stays open until the last byte has been pulled, since BeginExpansion was
        // given only the FILE to read from.
        std::fclose(in);
        EXPECT_EQ(pulled, c.data) << c.name;
    }
}

TEST(LzwTest, DictionaryFullKeepsKnownStringsOnly) {
    const Bytes text = TextLike(300000);
    LZW lzw;
    Bytes packed;
    ASSERT_EQ(CompressMem(lzw, text, packed, text.size()), 0);
    const std::vector<unsigned int> codes = UnpackCodes(packed);
    // 3839 strings are defined, one per code written, before the dictionary is full;
    // the codes after that still name strings of the full dictionary.
    ASSERT_GT(codes.size(), 5000u);
    // The last two codes, the end code and the flushing 0, are left out, or the highest would be
    // 4095.
    unsigned int highest = 0;
    for (size_t i = 0; i + 2 < codes.size(); ++i)
        highest = std::max(highest, codes[i]);
    EXPECT_EQ(highest, 4094u);
    // The end code is next to last only if the flushing code unpacks as a whole one, which needs
    // an odd number of codes up to and including 4095. The fixed text gives that; another text or
    // seed may not.
    EXPECT_EQ(codes[codes.size() - 2], 4095u);
}

TEST(LzwTest, OutputAndLengthErrors) {
    LZW lzw;
    Bytes out;
    EXPECT_EQ(CompressMem(lzw, TextLike(1000), out, 10), ERR_LZW_BUFFER_TOO_SMALL);
    EXPECT_EQ(out.size(), 10u);
    // Even empty input makes three bytes, FF F0 00, so 2 is too small and 3 is just enough.
    EXPECT_EQ(CompressMem(lzw, B(""), out, 2), ERR_LZW_BUFFER_TOO_SMALL);
    EXPECT_EQ(CompressMem(lzw, B(""), out, 3), 0);

    Bytes packed;
    ASSERT_EQ(CompressMem(lzw, B("ABABABAB"), packed, 64), 0);
    // Eight plain bytes fit a buffer of exactly 8, so the expander needs no spare room for a
    // terminator.
    EXPECT_EQ(ExpandMem(lzw, packed, out, 5), ERR_LZW_BUFFER_TOO_SMALL);
    EXPECT_EQ(ExpandMem(lzw, packed, out, 8), 0);

    LZW::InStream in;
    EXPECT_EQ(in.BeginRead(packed.data(), 0, true), ERR_LZW_BAD_LENGTH);
    EXPECT_EQ(in.BeginRead(packed.data(), 2, true), 0);
    EXPECT_EQ(in.Getc(), packed[0]);
    EXPECT_EQ(in.Getc(), packed[1]);
    EXPECT_EQ(in.Getc(), -1);

    LZW::OutStream os;
    // A stream refuses bytes until BeginWrite has been called. A length of 0 is refused there,
    // while a null buffer with a length of 1 is accepted: one byte goes in, the second is refused,
    // and the count stays at 1.
    EXPECT_EQ(os.Putc('a'), ERR_LZW_NO_BUFFER);
    EXPECT_EQ(os.BeginWrite(0, nullptr), ERR_LZW_BAD_LENGTH);
    EXPECT_EQ(os.BeginWrite(1, nullptr), 0);
    EXPECT_EQ(os.Putc('a'), 0);
    EXPECT_EQ(os.Putc('b'), ERR_LZW_BUFFER_TOO_SMALL);
    EXPECT_EQ(os.GetLen(), 1u);

    // A FILE that cannot be written.
    const std::string dir = ScratchDir("errors");
    const std::string path = dir + "/readonly.bin";
    // Creates the file empty, because opening it for reading needs it to exist.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fclose(f);
    FILE* ro = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(lzw.BeginCompression(ro), 0);
    // Beginning writes nothing and succeeds, so the failure comes with the end code. A null
    // pointer is allowed when the written length is not wanted.
    EXPECT_EQ(lzw.EndCompression(nullptr), ERR_LZW_WRITE);
    std::fclose(ro);
}

TEST(LzwTest, TruncatedStreamStopsAtTheMissingByte) {
    const Bytes text = TextLike(3000);
    LZW lzw;
    Bytes packed;
    ASSERT_EQ(CompressMem(lzw, text, packed, text.size()), 0);
    size_t previous = 0;
    // The step grows with the position, so cuts lie close together at the start and further apart
    // later on.
    for (size_t cut = 0; cut < packed.size(); cut += 1 + cut / 7) {
        const Bytes part(packed.begin(), packed.begin() + cut);
        Bytes out;
        // A cut stream is no error here: the result is 0 with a correct but shorter beginning of
        // the text. A caller must know the length or a checksum to notice the loss, as the
        // container does with its header.
        ASSERT_EQ(ExpandMem(lzw, part, out, text.size()), 0) << cut;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), text.begin())) << cut;
        EXPECT_GE(out.size(), previous);
        previous = out.size();
    }
}

TEST(LzwTest, CorruptStreams) {
    // Fill codes 258-298, then define 299 (prefix 257) and 300 (prefix 299 via
    // 257 -> 300): the string of 300 loops on itself.
    std::vector<unsigned int> loop = {65, 300, 301};
    // Each code after the first defines one string, so these 41 codes take the numbers 258 to 298
    // and the next string gets 299.
    for (int i = 0; i < 41; ++i)
        loop.push_back(65);
    loop.insert(loop.end(), {257, 300, 300, 4095});

    const struct {
        const char* name;
        std::vector<unsigned int> codes;
    } cases[] = {
        {"first code not a byte", {300, 65, 4095}},
        {"string without end", loop},
    };
    LZW lzw;
    for (const auto& c : cases) {
        const Bytes stream = PackCodes(c.codes);
        Bytes out;
        // The buffer is far larger than these few codes need, so the error must come from the
        // stream and not from lack of room.
        EXPECT_EQ(ExpandMem(lzw, stream, out, 100000), ERR_LZW_EXPANSION) << c.name;
        int last = 0;
        // The pulling form reports the same damage as -2 and keeps doing so on later calls, for
        // single bytes and for blocks. The stop value -1 equals no byte, so it cannot end the
        // block call.
        PullAll(lzw, stream, &last);
        EXPECT_EQ(last, -2) << c.name;
        EXPECT_EQ(lzw.RetrieveFromExpansion(), -2);
        unsigned char buf[8];
        EXPECT_EQ(lzw.RetrieveFromExpansion(buf, 8, -1), -2);
    }

    // Random bytes expand to something or fail cleanly, never past the buffer.
    for (unsigned seed = 0; seed < 300; ++seed) {
        // Lengths run from 1 to 97 bytes. Junk may happen to be a valid stream, so 0 is accepted
        // along with the two errors.
        const Bytes junk = RandomBytes(1 + seed % 97, seed);
        Bytes out;
        const int rc = ExpandMem(lzw, junk, out, 512);
        EXPECT_TRUE(rc == 0 || rc == ERR_LZW_EXPANSION || rc == ERR_LZW_BUFFER_TOO_SMALL) << rc;
    }
}

TEST(LzwTest, PullWithStopByte) {
    LZW lzw;
    Bytes packed;
    ASSERT_EQ(CompressMem(lzw, B("AB\nCD"), packed, 64), 0);
    ASSERT_EQ(lzw.BeginExpansion(packed.data(), packed.size()), 0);
    unsigned char buf[16];
    // Stops after byte 10, the line feed, and includes it in the count. Without a stop byte the
    // call ends with the data, giving 2 for CD, and then 0, not -1, once nothing is left.
    ASSERT_EQ(lzw.RetrieveFromExpansion(buf, 16, 10), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "AB\n");
    ASSERT_EQ(lzw.RetrieveFromExpansion(buf, 16, 10), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "CD");
    EXPECT_EQ(lzw.RetrieveFromExpansion(buf, 16, 10), 0);

    // count bounds the bytes stored.
    ASSERT_EQ(lzw.BeginExpansion(packed.data(), packed.size()), 0);
    // Beginning again starts the stream anew, so the first byte is A. The count of 1 ends the call
    // before the line feed is reached.
    EXPECT_EQ(lzw.RetrieveFromExpansion(buf, 1, 10), 1);
    EXPECT_EQ(buf[0], 'A');
}

} // namespace
