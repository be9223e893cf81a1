/*
 * Checks the result writers against literal expected texts, mostly without a reference set.
 * Buffers() turns short specifications into geocode buffers, which the first test sends through
 * the appending, fixed-buffer and vector writers. Further tests cover reliability digits, the
 * cutting of coordinates, text replacement and both XML conversions, with sizes chosen at or near
 * the limits. Only the final-address test opens a database, on the Australian sample set, and then
 * edits a record in memory to reach cases that the set does not hold.
 */
#include "plugins/anz/plugin/ResultRecords.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"

#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Buffers of requests that need no file: fields, their count and a value
// (made in place: a copied buffer does not take its request along).
struct Spec {
    const char* field;
    int count;
    // Null leaves the buffer without a value, as for a geocode that was not found.
    const char* value;
    char flag = '0';
    // False gives the request a value width of 0.
    bool storage = true;
};

std::vector<GeocodeBuffer> Buffers(const std::vector<Spec>& specs) {
    std::vector<GeocodeBuffer> buffers(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        const Spec& s = specs[i];
        GeocodeDef def;
        std::strcpy(def.acGif, "G");
        def.sField = s.field;
        def.iFieldCount = s.count;
        def.iValueWidth = s.storage ? 64 : 0;
        GeocodeBuffer& b = buffers[i];
        b.SetDef(def, 0);
        // Each buffer starts as null, and only one that receives a value is unmarked below. The
        // writers go by this mark as well as by the pointer.
        b.SetToNull();
        if (s.value && b.pValue) {
            std::strcpy(b.pValue, s.value);
            b.bIsNull = false;
        }
        b.cLevelCode = s.flag;
    }
    return buffers;
}

// 41 TABs separate 42 empty fields.
const std::string kEmpty42(41, '\t');

}  // namespace

TEST(ResultRecords, GeocodeFieldsInEveryWriter) {
    // Found at the street, not found: "50", the reliability 2 raised to 4.
    std::vector<GeocodeBuffer> buffers = Buffers({{"Latitude+Longitude+Reliability", 3, "-33.1\t151.2\t2", '5'},
                                          {"SA1", 1, nullptr}});
    std::string out = "REC";
    AppendGeocodes(buffers, '\t', out, true);
    // The flags '5' and '0' join "REC" directly, and the final TAB is the empty SA1 field.
    EXPECT_EQ("REC50\t-33.1\t151.2\t4\t", out);

    // Another delimiter: blanks for it inside a value, delimiters between single fields.
    std::vector<GeocodeBuffer> comma = Buffers({{"Name", 1, "A,B", '1'}, {"Latitude+Longitude+Reliability", 3, "-36.1\t174.2\t2", '1'},
                                        {"X+Y+Z", 3, nullptr, '0', false}});
    out.clear();
    AppendGeocodes(comma, ',', out, true);
    // "110" holds one flag per buffer, not per single field. The last three commas are the three
    // empty fields of X+Y+Z.
    EXPECT_EQ("110,A B,-36.1,174.2,2,,,", out);

    std::vector<GeocodeBuffer> again = Buffers({{"Name", 1, "A,B", '1'}, {"Latitude+Longitude+Reliability", 3, "-36.1\t174.2\t2", '4'},
                                        {"X+Y+Z", 3, nullptr, '0', false}});
    again[1].iNumber = 6;  // a gap over 4 from a neighbour: at least 4
    char text[64];
    ASSERT_EQ(0, WriteGeocodes(again, ',', text, sizeof(text), true));
    EXPECT_STREQ(",A B,-36.1,174.2,4,,,", text);
    // ",A B" takes 4 of the 6 bytes, and the coordinates need 14 more.
    EXPECT_EQ(ERR_PAF_BUFFER_TOO_SMALL, WriteGeocodes(again, ',', text, 6, true));
    // 4 and 14 bytes leave 2 of 20, too few for three delimiters and the NUL.
    EXPECT_EQ(ERR_PAF_BUFFER_TOO_SMALL, WriteGeocodes(again, ',', text, 20, true));  // the empty fields do not fit

    std::vector<GeocodeBuffer> vectorForm = Buffers({{"Latitude+Longitude+Reliability", 3, "-36.1\t174.2\t1", '6'},
                                             {"A+B", 2, "only", '1'}, {"X+Y+Z", 3, nullptr, '0', false},
                                             {"One", 1, "x\ty", '1'}});
    // Shows the digit 1 raised to 5 under flag '6', "only" padded to two entries, three empty
    // entries for the null buffer, and a single field that keeps its TAB.
    EXPECT_EQ((std::vector<std::string>{"-36.1", "174.2", "5", "only", "", "", "", "", "x\ty"}),
              GeocodesToVector(vectorForm, true));
}

TEST(ResultRecords, ReliabilityAndCutCoordinates) {
    struct Adjust {
        char digit, flag;
        int gap;
        char result;
    };
    // The pairs with flag '4' stand on both sides of the gap limit. The last four must come out
    // unchanged: a digit already high enough, a flag without a minimum, a '0' and a letter.
    const Adjust adjusts[] = {{'1', '3', 0, '3'}, {'1', '4', 4, '3'}, {'1', '4', 6, '4'}, {'2', '5', 0, '4'},
                              {'2', '9', 0, '4'}, {'2', 'd', 0, '4'}, {'1', '6', 0, '5'}, {'1', 'e', 0, '5'},
                              {'1', '8', 0, '6'}, {'7', '3', 0, '7'}, {'1', '1', 0, '1'}, {'0', '8', 0, '0'},
                              {'x', '8', 0, 'x'}};
    for (const Adjust& a : adjusts) {
        char digit = a.digit;
        AdjustReliabilityDigit(&digit, a.flag, a.gap);
        EXPECT_EQ(a.result, digit) << a.digit << a.flag << a.gap;
    }

    struct Cut {
        int size;
        bool fits;
        const char* text;
    };
    // The full text has 29 characters, so 30 bytes hold it exactly with its NUL. 26 bytes leave 7
    // decimals each, and 20 would leave only 4.
    const Cut cuts[] = {{30, true, "-36.123456789\t174.123456789\t3"},
                        {26, true, "-36.1234567\t174.1234567\t3"},
                        {20, false, ""}};
    for (const Cut& c : cuts) {
        // Starts empty, so the refused case also shows that nothing was written.
        char buffer[40] = "";
        EXPECT_EQ(c.fits, LatLongToBuffer(buffer, c.size, "-36.123456789", "174.123456789", "3")) << c.size;
        EXPECT_STREQ(c.text, buffer) << c.size;
    }
    char buffer[8] = "";
    EXPECT_FALSE(LatLongToBuffer(buffer, sizeof(buffer), "-36", "174", "3"));  // no decimals to cut

    char replace[16] = "a|b|c";
    EXPECT_TRUE(FormatReplaceAll(replace, "|", ", ", sizeof(replace)));
    EXPECT_STREQ("a, b, c", replace);
    // The text grows from 7 to 9 characters with the first replacement, and the second would make
    // 11, over the limit of 10. The first stays made, and the next call turns it back.
    EXPECT_FALSE(FormatReplaceAll(replace, ", ", "\r\n\r\n", 10));
    EXPECT_TRUE(FormatReplaceAll(replace, "\r\n\r\n", "|", sizeof(replace)));
}

TEST(ResultRecords, XmlForms) {
    char all[64];
    std::strcpy(all, kEmpty42.c_str());
    ASSERT_EQ(0, ConvertDelimitedToXml('\t', all, sizeof(all)));
    // With no value at all not even the Address element is written.
    EXPECT_STREQ("", all);

    std::vector<std::string> fields(42);
    fields[0] = " NSW ";
    fields[2] = "A & B <C>";
    // The control character at the end must vanish from the XML.
    fields[33] = "87%\x01";
    std::string record = Join(fields, '|');
    char buffer[256];
    std::strcpy(buffer, record.c_str());
    ASSERT_EQ(0, ConvertDelimitedToXml('|', buffer, sizeof(buffer)));
    EXPECT_STREQ("<Address><State>NSW</State><LocalityName>A &amp; B &lt;C&gt;</LocalityName>"
                 "<ErrorFlag>87%</ErrorFlag></Address>",
                 buffer);
    std::strcpy(buffer, record.c_str());
    // 40 bytes are too few for the XML, and the comparison after this shows the record untouched.
    EXPECT_EQ(ERR_PAF_XML_TOO_LONG, ConvertDelimitedToXml('|', buffer, 40));
    EXPECT_EQ(record, buffer);

    // The string form: the geocode fields by their names, each made a name.
    std::string result = Join(fields, '\t') + "\t-33.5\t\tv1";
    ASSERT_EQ(0, ConvertDelimitedToXml('\t', "Latitude,Longitude,SA 1/x", result));
    // The blanks around NSW stay, unlike in the buffer form. The empty Longitude gets no element,
    // and the blank and slash in "SA 1/x" become underscores.
    EXPECT_EQ("<Address><State> NSW </State><LocalityName>A &amp; B &lt;C&gt;</LocalityName><ErrorFlag>87%</ErrorFlag>"
              "<Latitude>-33.5</Latitude><SA_1_x>v1</SA_1_x></Address>",
              result);
    result = kEmpty42;
    ASSERT_EQ(0, ConvertDelimitedToXml('\t', "", result));
    EXPECT_EQ("", result);
}

TEST(ResultRecords, FinalAddresses) {
    // SMITH ST 10, 12, 14-16 (primary points); BENJAMIN WAY 1, 3 (R), U 1/5, U 2/5.
    PafDb db;
    const std::string& dir = anztest::WrittenSet("australian", samplesets::Australian);
    ASSERT_EQ(0, db.Open(dir.c_str(), 1, nullptr, 0));
    FindPafOptions options;
    struct Case {
        long point;
        bool separate;
        bool final;
    };
    // Each of these points is final, for the reason beside it; the edited record further down
    // supplies the cases that are not.
    const Case cases[] = {
        {1, true, true},    // 1 then 3
        {2, true, true},    // flag R is primary too; then 5
        {3, true, true},    // a unit has no primary flag
        {5, true, true},    // 10 then 12
        {7, true, true},    // the last point of its street
    };
    for (const Case& c : cases) {
        PafRec rec;
        ASSERT_EQ(0, db.ReadFullRec(c.point, rec));
        options.bListSuffixesSeparate = c.separate;
        ASSERT_EQ(0, FlagIfFinalAddress(rec, db, options));
        EXPECT_EQ(c.final, rec.Point.FinalAddressFlag) << c.point;
    }
    // A primary point followed by one of the same number is no final address.
    PafRec rec;
    ASSERT_EQ(0, db.ReadFullRec(5, rec));
    // Point 5 is number 10 and the next one is 12. Changing the copy in memory makes the two
    // numbers equal, while the set on disk stays as it is.
    rec.Point.StreetNumber1 = 12;
    ASSERT_EQ(0, FlagIfFinalAddress(rec, db, options));
    EXPECT_FALSE(rec.Point.FinalAddressFlag);
    std::strcpy(rec.Point.StreetNumberSuffix1, "A");
    ASSERT_EQ(0, FlagIfFinalAddress(rec, db, options));
    EXPECT_TRUE(rec.Point.FinalAddressFlag);  // another suffix, another house
    // The suffix "A" is still set but no longer compared, so the equal numbers decide again.
    options.bListSuffixesSeparate = false;
    ASSERT_EQ(0, FlagIfFinalAddress(rec, db, options));
    EXPECT_FALSE(rec.Point.FinalAddressFlag);
    EXPECT_TRUE(HasRecordNumbers(rec));
    // A fresh record has no record number of any of the four kinds.
    EXPECT_FALSE(HasRecordNumbers(PafRec()));
}
