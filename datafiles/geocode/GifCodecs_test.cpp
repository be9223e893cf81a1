// The value encodings of geocode files: the 4-byte decimal float, PhoneNumList
// values and the fixed-width decoders.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "datafiles/Db3File.h"
#include "datafiles/Huffman.h"
#include "datafiles/geocode/GifCodecs.h"
#include "datafiles/geocode/GifFile.h"

namespace {

std::string Hex(const unsigned char* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

std::string Packed(double x) {
    unsigned char b[4];
    PackFloat4(b, x);
    return Hex(b, 4);
}

double RoundTrip(double x) {
    unsigned char b[4];
    PackFloat4(b, x);
    return UnpackFloat4(b);
}

}  // namespace

TEST(GifCodecs, PackFloat4KnownBytes) {
    const struct {
        double value;
        const char* bytes;
        double reads;
    } cases[] = {
        {1, "00 0F 42 40", 1},
        {25, "01 26 25 A0", 25},
        {0.5, "41 4C 4B 40", 0.5},
        {-0.25, "C1 26 25 A0", -0.25},
        {10, "01 0F 42 40", 10},
        {123.4567891, "02 12 D6 87", 123.4567},  // the eighth digit is cut, not rounded
        {0.999999999, "41 98 96 7F", 0.9999999},
        {0, "00 00 00 00", 0},
        {1e70, "3F FF FF FF", 16.777215e63},  // too large
        {1e-70, "40 00 00 00", 0},            // too small: reads as zero
        // Below 10^-63, fewer digits at the lowest exponent.
        {5e-64, "7F 07 A1 20", 5e-64},
        {-6.5792e-65, "FF 01 01 00", -6.5792e-65},
        {1.9e-69, "7F 00 00 01", 1e-69},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Packed(c.value), c.bytes) << c.value;
        EXPECT_DOUBLE_EQ(RoundTrip(c.value), c.reads) << c.value;
    }
}

// Values of up to seven significant digits come back exactly, decimal as they
// were written (4.35 is not cut to 4.349999); longer ones are cut to seven.
TEST(GifCodecs, PackFloat4RoundTripsGeneratedValues) {
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        int digits = 1 + static_cast<int>(random() % 7);
        long mantissa = 1 + static_cast<long>(random() % 9);
        for (int d = 1; d < digits; ++d) mantissa = mantissa * 10 + static_cast<long>(random() % 10);
        int exponent = static_cast<int>(random() % 25) - 12;
        char text[64];
        std::snprintf(text, sizeof text, "%s%ld.0e%d", (i & 1) ? "-" : "", mantissa, exponent);
        double x = std::strtod(text, nullptr);
        ASSERT_EQ(RoundTrip(x), x) << text;
        // Two more digits are dropped.
        std::snprintf(text, sizeof text, "%ld99e%d", mantissa, exponent - 2);
        double longer = std::strtod(text, nullptr);
        if (digits == 7) {
            ASSERT_EQ(RoundTrip(longer), std::fabs(x)) << text;
        }
    }
}

// Stored bytes of seven digits read and pack back to themselves at every
// exponent, also where the powers of ten are no longer exact doubles.
TEST(GifCodecs, PackFloat4BytesRoundTrip) {
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t mantissa = 1000000 + static_cast<uint32_t>(random() % 9000000);
        unsigned char b[4] = {static_cast<unsigned char>(random() % 64 | (random() % 4) << 6),
                              static_cast<unsigned char>(mantissa >> 16), static_cast<unsigned char>(mantissa >> 8),
                              static_cast<unsigned char>(mantissa)};
        // Left out: the exponent "-0", which packs as "+0".
        if ((b[0] & 0x40) && (b[0] & 0x3F) == 0) continue;
        unsigned char again[4];
        PackFloat4(again, UnpackFloat4(b));
        ASSERT_EQ(Hex(again, 4), Hex(b, 4));
    }
    const unsigned char tiny[4] = {0xF8, 0x11, 0xDA, 0xDB};
    EXPECT_EQ(Packed(UnpackFloat4(tiny)), "F8 11 DA DB");
    // Any four bytes, once read and packed, pack back to themselves: a header
    // saved twice keeps its bytes, also for values below 10^-63.
    for (int i = 0; i < 20000; ++i) {
        const uint32_t word = static_cast<uint32_t>(random());
        const unsigned char b[4] = {static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word >> 16),
                                    static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)};
        unsigned char once[4], twice[4];
        PackFloat4(once, UnpackFloat4(b));
        PackFloat4(twice, UnpackFloat4(once));
        ASSERT_EQ(Hex(twice, 4), Hex(once, 4)) << Hex(b, 4);
    }
}

TEST(GifCodecs, HeaderCrcIsZlibCrc32) {
    EXPECT_EQ(GifHeaderCrc(reinterpret_cast<const unsigned char*>("123456789"), 9), 0xCBF43926u);
    std::mt19937 random(3);
    for (size_t length : {0u, 1u, 13u, 132u, 4000u}) {
        std::string bytes(length, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        EXPECT_EQ(GifHeaderCrc(p, length), crc32(0, p, static_cast<uInt>(length))) << length;
    }
}

TEST(GifCodecs, PhoneNumLists) {
    struct Case {
        const char* text;
        char delimiter;
        const char* bytes;
        int room;
        const char* reads;
    };
    const Case cases[] = {
        {"0298765432,0412345678", ',', "11 CE CC 78 98 93 E5 4E", 21, "0298765432,0412345678"},
        {"0298765432,0412345678", ',', "11 CE CC 78 98 93 E5 4E", 20, "0298765432"},  // the second does not fit
        {"5", ',', "FF 00 00 05", 10, "05"},
        {"", ',', "00", 10, ""},
        {",,5", ',', "7F 00 00 00 00 00 00 00 80 00 00 05", 40, ",,05"},  // empty items
        {"007,12", ',', "7F 00 00 07 80 00 00 0C", 40, "07,012"},          // leading zeros
        {" 42 ; 7", ';', "7F 00 00 2A 80 00 00 07", 40, "042;07"},         // blanks around numbers
        {"1 2", ' ', "7F 00 00 01 80 00 00 02", 40, "01 02"},             // a blank delimiter
        {"2130706432", ',', "FF 00 00 00", 40, ""},                        // 0x7F000000 and above are stored as 0
        {"12,abc,9", ',', "7F 00 00 0C 80 00 00 00", 40, "012,"},          // stops at the first element not followed by it
    };
    for (const Case& c : cases) {
        unsigned char stored[64];
        size_t n = EncodeNumberList(stored, sizeof stored, c.text, c.delimiter);
        EXPECT_EQ(Hex(stored, n), c.bytes) << c.text;
        char out[64];
        DecodeNumberList(out, stored, c.room, n, c.delimiter, true);
        EXPECT_STREQ(out, c.reads) << c.text;
    }
    // Before format version 7 the first element is not marked.
    const unsigned char unmarked[] = {0x80, 0x00, 0x00, 0x05};
    char out[32];
    DecodeNumberList(out, unmarked, 20, 4, ',', false);
    EXPECT_STREQ(out, "05");
    const unsigned char marked[] = {0xFF, 0x00, 0x00, 0x05};
    DecodeNumberList(out, marked, 20, 4, ',', false);
    EXPECT_STREQ(out, "2130706437");
    // Room for at most two words: the list is cut to them.
    unsigned char small[8];
    EXPECT_EQ(EncodeNumberList(small, 8, "1,2,3", ','), 8u);
    EXPECT_EQ(Hex(small, 8), "7F 00 00 01 80 00 00 02");

    // Generated lists read back as written, every element with its leading 0.
    std::mt19937 random(11);
    for (int i = 0; i < 2000; ++i) {
        std::string text, expected;
        int count = 1 + static_cast<int>(random() % 5);
        for (int e = 0; e < count; ++e) {
            uint32_t number = random() % 3 ? 1 + random() % 0x7EFFFFFF : 0;
            if (e) text += '|', expected += '|';
            if (number) {
                text += std::to_string(number);
                char formatted[16];
                FormatListNumber(formatted, number);
                expected += formatted;
            }
        }
        if (expected.find_first_not_of('|') == std::string::npos && count == 1) expected.clear();
        unsigned char stored[64];
        size_t n = EncodeNumberList(stored, sizeof stored, text.c_str(), '|');
        char back[128];
        DecodeNumberList(back, stored, static_cast<int>(expected.size()) + 10, n, '|', true);
        ASSERT_EQ(std::string(back), expected) << text;
    }
}

// Every number type at every width: the largest and smallest values, zero
// (stored as the width's null value), the empty value and fixed-point texts.
TEST(GifCodecs, FixedNumbersAtEveryWidth) {
    for (int type : {GifFieldType_Int, GifFieldType_SignedInt, GifFieldType_FixedFloat, GifFieldType_SignedFixedFloat})
        for (uint32_t width = 1; width <= 8; ++width) {
            GifFieldDef def;
            def.Type = type;
            def.Width = width;
            const bool isSigned = type == GifFieldType_SignedInt || type == GifFieldType_SignedFixedFloat;
            const bool fixed = type == GifFieldType_FixedFloat || type == GifFieldType_SignedFixedFloat;
            def.Precision = fixed ? 2 : 0;
            def.NullValue = Db3File::GetZeroValue(static_cast<int>(width), isSigned);
            auto read = [&](uint64_t bits) {
                unsigned char stored[8];
                for (uint32_t i = 0; i < width; ++i) stored[i] = static_cast<unsigned char>(bits >> (8 * (width - 1 - i)));
                char out[64] = "#";
                int rc = GifFile::DecodeFixedValue(def, stored, width, out, sizeof out);
                return rc ? "<" + std::to_string(rc) + ">" : std::string(out);
            };
            const int bits = 8 * static_cast<int>(width);
            const uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
            // The expected text: the digits, with the point before the last two.
            auto text = [&](uint64_t magnitude, bool negative = false) {
                std::string t = std::to_string(magnitude);
                if (fixed) {
                    if (t.size() < 3) t.insert(0, 3 - t.size(), '0');
                    t.insert(t.size() - 2, ".");
                }
                return (negative ? "-" : "") + t;
            };
            SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(width));
            EXPECT_EQ(read(0), "");
            EXPECT_EQ(read(static_cast<uint64_t>(def.NullValue) & mask), fixed ? "0.00" : "0");
            EXPECT_EQ(read(1), fixed ? "0.01" : "1");
            EXPECT_EQ(read(12345 & mask), text(12345 & mask));
            if (isSigned) {
                EXPECT_EQ(read(mask), fixed ? "-0.01" : "-1");
                const uint64_t highest = mask >> 1;  // the most negative is the null value
                EXPECT_EQ(read(highest), text(highest));
                EXPECT_EQ(read((highest + 2) & mask), text(highest, true));
            } else {
                EXPECT_EQ(read(mask - 1), text(mask - 1));
            }
        }
    // Fixed-point texts at each precision.
    const struct {
        int precision;
        int64_t value;
        const char* text;
    } points[] = {{0, 12345, "12345"}, {1, 12345, "1234.5"}, {2, 12345, "123.45"}, {2, 12, "0.12"},
                  {2, 5, "0.05"},      {2, -5, "-0.05"},     {5, 12345, "0.12345"}, {6, -12345, "-0.012345"}};
    for (const auto& p : points) {
        char out[64];
        uint64_t magnitude = p.value < 0 ? static_cast<uint64_t>(-p.value) : static_cast<uint64_t>(p.value);
        ASSERT_GT(FormatScaledNumber(magnitude, p.value < 0, p.precision, out, sizeof out), 0);
        EXPECT_STREQ(out, p.text);
    }
    char tiny[4];
    EXPECT_EQ(FormatScaledNumber(12345, false, 2, tiny, sizeof tiny), -1);
}

TEST(GifCodecs, FixedTextsAndTheirLimits) {
    GifFieldDef alpha;
    alpha.Type = GifFieldType_AlphaNum;
    alpha.Width = 8;
    unsigned char stored[64] = {};
    bool all;
    HuffmanCompress(stored, "SMITH ST", all, 0);
    char out[256];
    ASSERT_EQ(GifFile::DecodeFixedValue(alpha, stored, 8, out, sizeof out), 0);
    EXPECT_STREQ(out, "SMITH ST");
    alpha.Size = 5;  // longer than the field's size
    std::strcpy(out, "untouched");
    EXPECT_EQ(GifFile::DecodeFixedValue(alpha, stored, 8, out, sizeof out), ERR_GIF_VALUE_TOO_LONG);
    EXPECT_STREQ(out, "untouched");
    alpha.Size = 0;
    EXPECT_EQ(GifFile::DecodeFixedValue(alpha, stored, 8, out, 5), ERR_GIF_VALUE_TOO_LONG);  // nor the output
    EXPECT_EQ(GifFile::DecodeFixedValue(alpha, stored, 2, out, sizeof out), ERR_GIF_UNDECODABLE);  // cut

    // Char without a code: up to the first NUL, at most Size.
    GifFieldDef plain;
    plain.Type = GifFieldType_Char;
    plain.Width = 4;
    ASSERT_EQ(GifFile::DecodeFixedValue(plain, reinterpret_cast<const unsigned char*>("ABCD"), 4, out, sizeof out), 0);
    EXPECT_STREQ(out, "ABCD");
    ASSERT_EQ(GifFile::DecodeFixedValue(plain, reinterpret_cast<const unsigned char*>("AB\0D"), 4, out, sizeof out), 0);
    EXPECT_STREQ(out, "AB");
    plain.Size = 3;
    ASSERT_EQ(GifFile::DecodeFixedValue(plain, reinterpret_cast<const unsigned char*>("ABCD"), 4, out, sizeof out), 0);
    EXPECT_STREQ(out, "ABC");

    // Types without a fixed-width decoder, and number widths beyond 8 bytes.
    for (int type : {int(GifFieldType_Float), int(GifFieldType_VarChar), 0, 99}) {
        GifFieldDef other;
        other.Type = type;
        other.Width = 2;
        EXPECT_EQ(GifFile::DecodeFixedValue(other, stored, 2, out, sizeof out), ERR_GIF_FIELD_TYPE) << type;
    }
    GifFieldDef wide;
    wide.Type = GifFieldType_Int;
    wide.Width = 9;
    EXPECT_EQ(GifFile::DecodeFixedValue(wide, stored, 9, out, sizeof out), ERR_GIF_FIELD_TYPE);
    wide.Width = 4;
    EXPECT_EQ(GifFile::DecodeFixedValue(wide, stored, 3, out, sizeof out), ERR_GIF_POSITION);
    // A precision that no text of 127 characters holds.
    GifFieldDef deep;
    deep.Type = GifFieldType_FixedFloat;
    deep.Width = 1;
    deep.Precision = 200;
    EXPECT_EQ(GifFile::DecodeFixedValue(deep, stored, 1, out, sizeof out), ERR_GIF_VALUE_TOO_LONG);
}
