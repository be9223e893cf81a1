// The stored forms of single values and the storage estimates of the build.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/gif/GifBuilder.h"
#include "datafiles/Db3File.h"
#include "datafiles/geocode/GifFile.h"

namespace {

std::string Hex(const unsigned char* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

GifSpec OneField(int type, int width, int precision, int size) {
    GifSpec spec;
    spec.FieldCount = 1;
    spec.FieldNames = {"F"};
    spec.FieldSizes = {size};
    spec.DistinguishNullFromZero = true;
    spec.Fields.resize(1);
    GifSpecField& f = spec.Fields[0];
    f.Type = type;
    f.Width = width;
    f.Precision = precision;
    f.Grouping = 1;
    const bool isSigned = type == GifFieldType_SignedInt || type == GifFieldType_SignedFixedFloat;
    if (type <= GifFieldType_SignedFixedFloat) f.NullValue = Db3File::GetZeroValue(width, isSigned);
    return spec;
}

}  // namespace

TEST(GifEncoder, NumbersAndTheirLimits) {
    BuilderScratch scratch;
    struct Case {
        int type, width, precision, size;
        const char* text;
        int code;
        const char* bytes;
        const char* logged;
    };
    const Case cases[] = {
        {GifFieldType_Int, 1, 0, 5, "254", 0, "FE", nullptr},
        {GifFieldType_Int, 1, 0, 5, "0", 0, "FF", nullptr},
        {GifFieldType_Int, 1, 0, 5, "", 0, "00", nullptr},
        {GifFieldType_Int, 1, 0, 5, "255", 0, "00", "Number just too big in 'F' Field: 255"},
        {GifFieldType_Int, 1, 0, 5, "256", 0, "00", "Number too big in 'F' Field: 256"},
        {GifFieldType_Int, 1, 0, 5, "-1", 0, "00", "Negative number in 'F' Field: -1"},
        {GifFieldType_SignedInt, 1, 0, 5, "-5", 0, "FB", nullptr},
        {GifFieldType_SignedInt, 1, 0, 5, "-128", 0, "00", "Number just too big in 'F' Field: -128"},
        {GifFieldType_SignedInt, 1, 0, 5, "-129", 0, "00", "Number too Big in 'F' Field: -129"},
        {GifFieldType_SignedInt, 1, 0, 5, "200", 0, "00", "Number too big in 'F' Field: 200"},
        {GifFieldType_FixedFloat, 2, 2, 8, "12.345", 0, "04 D3", nullptr},
        {GifFieldType_FixedFloat, 2, 2, 8, "0.05", 0, "00 05", nullptr},
        {GifFieldType_FixedFloat, 3, 2, 5, "123.45", -92, "00 30 39", "is longer than 5: '123.45'"},
        {GifFieldType_FixedFloat, 3, 2, 6, "123.45", 0, "00 30 39", nullptr},
        // Beyond 64 bits once scaled: refused, never wrapped into a stored value.
        {GifFieldType_SignedFixedFloat, 8, 2, 40, "-123456789012345678901234567890.5", 0, "00 00 00 00 00 00 00 00",
         "Number too big in 'F' Field: -123456789012345678901234567890.5"},
        {GifFieldType_FixedFloat, 8, 5, 40, "92233720368547.75808", 0, "00 00 00 00 00 00 00 00",
         "Number too big in 'F' Field: 92233720368547.75808"},
        {GifFieldType_SignedFixedFloat, 8, 5, 40, "92233720368547.75807", 0, "7F FF FF FF FF FF FF FF", nullptr},
        // Whole numbers past the quick 18 digits; beyond 64 bits refused, never wrapped.
        {GifFieldType_SignedInt, 8, 0, 30, "1234567890123456789", 0, "11 22 10 F4 7D E9 81 15", nullptr},
        {GifFieldType_SignedInt, 8, 0, 30, "211111111111111111111111", 0, "00 00 00 00 00 00 00 00",
         "Number too big in 'F' Field: 211111111111111111111111"},
        {GifFieldType_SignedInt, 8, 0, 30, "-9223372036854775809", 0, "00 00 00 00 00 00 00 00",
         "Number too big in 'F' Field: -9223372036854775809"},
        {GifFieldType_Char, 4, 0, 4, "ABCD", 0, "41 42 43 44", nullptr},
        {GifFieldType_Char, 4, 0, 5, "ABCDE", -66, "00 00 00 00", nullptr},
        {GifFieldType_Float, 4, 0, 5, "1", -64, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        GifSpec spec = OneField(c.type, c.width, c.precision, c.size);
        unsigned char out[16];
        memset(out, 0xAA, sizeof out);
        remove("tmp/FormatArf.log");
        testing::internal::CaptureStderr();
        int rc = GifBuilder::CompressField(spec, 0, c.text, out, sizeof out, true);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, c.code) << c.text;
        if (c.bytes) {
            EXPECT_EQ(Hex(out, static_cast<size_t>(c.width)), c.bytes) << c.text;
        }
        const std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
        if (c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.text << ": " << log;
        else
            EXPECT_EQ(log.find("ERROR"), std::string::npos) << c.text << ": " << log;
    }
    GifSpec spec = OneField(GifFieldType_Int, 4, 0, 5);
    unsigned char out[4];
    testing::internal::CaptureStderr();
    EXPECT_EQ(GifBuilder::CompressField(spec, 0, "1", out, 3, true), -66);  // no room for the width
    testing::internal::GetCapturedStderr();
}

TEST(GifEncoder, DecimalTextsAndEstimates) {
    const struct {
        const char* text;
        int decimals;
        long long value;
    } scaled[] = {{"12.345", 2, 1235}, {"12.3", 2, 1230}, {"12", 2, 1200}, {"12.7", 0, 13},
                  {"-12.35", 1, -124}, {"+5", 2, 0},     {" 5", 2, 0},    {"0.005", 2, 1}};
    for (const auto& s : scaled) {
        bool overflow = true;
        EXPECT_EQ(ScaleDecimalText(s.text, s.decimals, &overflow), s.value) << s.text;
        EXPECT_FALSE(overflow) << s.text;
    }
    const std::pair<const char*, int> beyond[] = {
        {"123456789012345678901234567890", 0}, {"9223372036854775807.5", 0}, {"92233720368547758.1", 2}};
    for (const auto& [text, decimals] : beyond) {
        bool overflow = false;
        EXPECT_EQ(ScaleDecimalText(text, decimals, &overflow), 0) << text;
        EXPECT_TRUE(overflow) << text;
    }
    int width = -1;
    EXPECT_EQ(EstimateTableCostOrPlain(300, 4, 1000, &width), 3520u);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(EstimateTableCostOrPlain(300, 4, 500, &width), 2000u);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(EstimateRunCost(1000, 400), 1440u);  // 600 runs of 2 bytes, and a fifth more
    // Scores in 64-bit arithmetic: no wrap at 15 million records of 256 bytes.
    EXPECT_EQ(EstimateTableCost(15000000, 256, 15000000), (15000000ull * 256 + 15000000ull * 3) * 11 / 10);
    EXPECT_EQ(ToBase36(10), "A");
    EXPECT_EQ(ToBase36(36), "10");
    EXPECT_EQ(ToBase36(0), "0");
    EXPECT_TRUE(IsIntegerText("7.00"));
    EXPECT_FALSE(IsIntegerText("7.5"));
    EXPECT_TRUE(SameNumberAtPrecision("2.5", "2.50", 1));
    EXPECT_FALSE(SameNumberAtPrecision("2.5", "2.5x", 1));
}

// The quick check of a stored number against its text agrees with a full
// decode: never true where the decoded text differs, and true for every
// value that decodes to its own text (zero aside, which it leaves to the decode).
TEST(GifEncoder, StoredNumberIsTextAgreesWithTheDecode) {
    BuilderScratch scratch;
    const struct {
        int type, width, precision;
    } fields[] = {{GifFieldType_Int, 1, 0},         {GifFieldType_Int, 4, 0},
                  {GifFieldType_Int, 8, 0},         {GifFieldType_SignedInt, 1, 0},
                  {GifFieldType_SignedInt, 4, 0},   {GifFieldType_SignedInt, 8, 0},
                  {GifFieldType_FixedFloat, 4, 2},  {GifFieldType_SignedFixedFloat, 4, 6},
                  {GifFieldType_SignedFixedFloat, 3, 0}};
    const char* texts[] = {"5", "-5", "0", "-0", "00", "007", "+5", " 5", "5 ", "", "1e3", "x", "12.", ".5", "-.5",
                           "1.0", "1.5", "1.50", "1.500000", "0.05", "0.000001", "-0.000001", "0.000000",
                           "-38.998568", "38.9985680", "38.99856", "138.99856", "00.05", "-00.000001", "254", "255",
                           "256", "-128", "-129", "127", "2147483647", "-2147483648", "4294967295",
                           "123456789012", "-12345.678901", "1234.5"};
    int quick = 0;
    for (const bool nulls : {false, true})
        for (const auto& fd : fields) {
            GifSpec spec = OneField(fd.type, fd.width, fd.precision, 30);
            spec.DistinguishNullFromZero = nulls;
            if (!nulls) spec.Fields[0].NullValue = 0;
            GifFieldDef def;
            def.Type = fd.type;
            def.Width = static_cast<uint32_t>(fd.width);
            def.Precision = fd.precision;
            def.NullValue = spec.Fields[0].NullValue;
            for (const char* text : texts) {
                unsigned char stored[16] = {};
                testing::internal::CaptureStderr();
                const int rc = GifBuilder::CompressField(spec, 0, text, stored, sizeof stored, false);
                testing::internal::GetCapturedStderr();
                char decoded[300] = "";
                const bool same = rc == 0 &&
                                  GifFile::DecodeFixedValue(def, stored, static_cast<size_t>(fd.width), decoded,
                                                            sizeof decoded) == 0 &&
                                  strcmp(decoded, text) == 0;
                const bool fast = StoredNumberIsText(def, stored, static_cast<size_t>(fd.width), text);
                const bool zero = strtod(text, nullptr) == 0;
                EXPECT_EQ(fast, same && !zero) << fd.type << "/" << fd.width << "/" << nulls << " '" << text
                                               << "' decoded '" << decoded << "'";
                quick += fast;
            }
        }
    EXPECT_GT(quick, 40);
}
