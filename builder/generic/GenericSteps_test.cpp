// The generic builder's steps on small hand-made releases: reading the
// spec file, the key orderings, the reports of the passes, the point
// sort key, the MoreLocalities switch, the border-file limit, the grammar and
// version files, and appending postcodes from an existing set.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/generic/AppendPostcodes.h"
#include "builder/generic/GenericPoints.h"
#include "builder/generic/GenericSteps.h"
#include "datafiles/VBase.h"

namespace {

// The column names of the input file, in the order every record below follows; the XxxField values
// of SpecText repeat them, so a column renamed here must be renamed there too. An empty field
// keeps its delimiters: "House1||Primary" in a record means House2 is not given.
const char* const kHeader = "Id|Postcode|Locality|State|Street|Type|Suffix|House1|House2|Primary";

// A spec over "Points.txt" (the columns of kHeader) with extra [Gnaf] lines.
std::string SpecText(const std::string& gnaf = "") {
    // The extra text lands inside [Gnaf], before [DefaultFile], so it may only hold keys of that
    // section. Delimiter 124 is the character code of the bar used in kHeader, and 34 that of the
    // double quote.
    return "[Gnaf]\n" + gnaf +
           "\n[DefaultFile]\nDelimiter=124\nQuoteChar=34\nFieldNamesOnFirstLine=True\n"
           "[AllInOneFile]\nPath=Points.txt\nIdField=Id\nPostcodeField=Postcode\nLocalityNameField=Locality\n"
           "StateField=State\nStreetNameField=Street\nStreetTypeField=Type\nStreetSuffixField=Suffix\n"
           "HouseNum1Field=House1\nHouseNum2Field=House2\nPrimaryPointField=Primary\n";
}

void WriteRelease(BuilderScratch& dir, const std::vector<std::string>& lines, const std::string& gnaf = "") {
    dir.Write("G.ini", SpecText(gnaf));
    std::string text = std::string(kHeader) + "\n";
    for (const std::string& line : lines) text += line + "\n";
    dir.Write("Points.txt", text);
}

// Runs fn with standard error captured; the captured text in err.
template <typename Fn>
int Quiet(std::string& err, Fn fn) {
    // Google Test allows one capture of standard error at a time, so fn must not call Quiet
    // itself. Fetching the text also ends the capture, and err is overwritten, not appended to.
    testing::internal::CaptureStderr();
    int rc = fn();
    err = testing::internal::GetCapturedStderr();
    return rc;
}

// Reads "G.ini", then runs the first passes steps in their fixed order, since each reads files the
// earlier ones left. Stops at the first nonzero code and returns it. passes must not exceed 4, the
// length of the table.
int RunPasses(GnafSpec& spec, int passes, std::string& err) {
    return Quiet(err, [&] {
        int rc = ReadGenericSpec(spec, "G.ini");
        // The element type selects the overloads that take the spec alone, so passes 2 and 3 read
        // the all-in-one file again instead of using the keys of pass 1.
        int (*const steps[])(GnafSpec&) = {ExtractNamesAndAbbreviations, ExtractAndSortLocalities,
                                           ExtractAndSortGroups, ExtractAndSortPoints};
        for (int i = 0; rc == 0 && i < passes; ++i) rc = steps[i](spec);
        return rc;
    });
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(GenericSpec, RefusesAMissingFileAMissingAllInOnePathAndUnitOptionWithoutItsTable) {
    struct Case {
        const char* spec;  // null: no file
        int code;
        const char* message;
    } cases[] = {
        {nullptr, ERR_GENERIC_NO_SPEC, "File doesn't exist: G.ini"},
        {"[Gnaf]\nDatabaseName=X\n", ERR_GENERIC_NO_ALL_IN_ONE, "No All-In-One file specified"},
        {"[Gnaf]\nIgnoreUnknownUnitTypes=True\n[AllInOneFile]\nPath=Points.txt\nFieldCount=1\n",
         ERR_GNAFSPEC_UNIT_TYPES, "\nIgnoreUnknownUnitTypes requires UnitTypeTranslation table\n"},
    };
    // Each case gets its own scratch folder, so a "G.ini" written for one case cannot be found by
    // another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        BuilderScratch dir;
        if (c.spec) dir.Write("G.ini", c.spec);
        GnafSpec spec;
        std::string err;
        EXPECT_EQ(c.code, Quiet(err, [&] { return ReadGenericSpec(spec, "G.ini"); }));
        EXPECT_TRUE(Contains(err, c.message)) << err;
    }
}

TEST(GenericKeys, OrderByNumbersNotByTheirStoredBytes) {
    // Arguments stand in the order of comparison: name, lobby, rd, postcode, state. Each pair
    // below makes an earlier field decide against larger later ones, or uses a value such as 256,
    // whose stored bytes 00 01 would come before the 01 00 of 1 in a plain byte comparison.
    auto locality = [](uint32_t name, uint16_t lobby, uint16_t rd, uint16_t postcode, uint16_t state) {
        LocalityKey k;
        k.Name = name, k.Lobby = lobby, k.Rd = rd, k.Postcode = postcode, k.State = state;
        return k;
    };
    // Each pair in ascending order; the stored bytes are least significant first.
    const std::pair<LocalityKey, LocalityKey> ordered[] = {
        {locality(1, 0, 0, 0, 0), locality(256, 0, 0, 0, 0)},
        {locality(5, 0, 0, 9999, 9), locality(5, 1, 0, 0, 0)},
        {locality(5, 1, 7, 0, 0), locality(5, 2, 0, 0, 0)},
        {locality(5, 0, 1, 9999, 0), locality(5, 0, 2, 1, 0)},
        {locality(5, 0, 0, 300, 9), locality(5, 0, 0, 301, 1)},
        {locality(5, 0, 0, 300, 1), locality(5, 0, 0, 300, 256)},
    };
    for (const auto& [low, high] : ordered) {
        // Both directions are checked, as an operator that returned true for every pair would pass
        // the first line alone.
        EXPECT_TRUE(low < high);
        EXPECT_FALSE(high < low);
        unsigned char bytes[12];
        high.Write(bytes);
        LocalityKey back;
        back.Read(bytes);
        EXPECT_TRUE(back == high);
    }
    unsigned char bytes[12];
    // A value with four different bytes shows the stored order: 0x01020304 must begin with 04 and
    // have 01 as its fourth byte.
    locality(0x01020304, 0, 0, 0, 0).Write(bytes);
    EXPECT_EQ(0x04, bytes[0]);
    EXPECT_EQ(0x01, bytes[3]);

    GroupKey a, b;
    // The street name is compared before the street type: 5 with type 1 comes before 300. Once
    // a.Locality drops to 1 the locality decides, and a comes first although its street name is
    // larger.
    a.Locality = 2, a.StreetName = 300;
    b.Locality = 2, b.StreetName = 5, b.StreetType = 1;
    EXPECT_TRUE(b < a);
    a.Locality = 1;
    EXPECT_TRUE(a < b);
    unsigned char group[16];
    a.Write(group);
    GroupKey back;
    back.Read(group);
    EXPECT_TRUE(back == a);
    // The array is not initialised, so the two zero bytes at the end of the 16 must be written by
    // Write itself.
    EXPECT_EQ(0, group[14] | group[15]);
}

TEST(GenericNames, AStreetSuffixListHoldsAtMost254Names) {
    for (int count : {254, 255}) {
        SCOPED_TRACE(count);
        BuilderScratch dir;
        std::vector<std::string> lines;
        // Only the Id and the suffix differ from line to line (S0, S1 and so on), so the suffix
        // list is the only name list that grows with count.
        for (int i = 0; i < count; ++i)
            lines.push_back(std::to_string(i + 1) + "|3000|CARLTON|VIC|HIGH|ST|S" + std::to_string(i) + "|1||P");
        WriteRelease(dir, lines);
        GnafSpec spec;
        std::string err;
        int rc = RunPasses(spec, 1, err);
        if (count == 254) {
            EXPECT_EQ(0, rc) << err;
        } else {
            EXPECT_EQ(ERR_GENERIC_TOO_MANY, rc);
            EXPECT_TRUE(Contains(TestScratch::ReadAll("tmp/FormatArf.log"),
                                 "Too many street suffixes: 255. Maximum is 254."));
        }
    }
}

TEST(GenericPasses, ReportUnusualRecordsAndBadRangesWithoutFailing) {
    BuilderScratch dir;
    WriteRelease(dir, {"1|10000|CARLTON|VIC|HIGH|ST||1||P", "2|-1|CARLTON|VIC|HIGH|ST||3||P",
                       "3|ABC|CARLTON|VIC|HIGH|ST||5||P", "4|3053|CARLTON|VIC|HIGH|ST||20|10|P",
                       "5|0042|CARLTON|VIC|HIGH|ST||7||P", "6|3053|CARLTON|VIC|HIGH|ST||9||D"});
    GnafSpec spec;
    std::string err;
    // All four passes run, as the bad range is reported with wording that MakeSortKey adds when
    // the point keys are made. A return of 0 shows that neither the odd postcodes nor the range 20
    // to 10 stops the build.
    ASSERT_EQ(0, RunPasses(spec, 4, err)) << err;
    std::string unusual = TestScratch::ReadAll("tmp/UnusualRecords.txt");
    for (const char* line : {"1|10000|", "2|-1|", "3|ABC|"})
        EXPECT_TRUE(Contains(unusual, std::string("Invalid postcode in record: ") + line)) << unusual;
    // Leading zeros do not make a postcode unusual: 0042 is taken without a report.
    EXPECT_FALSE(Contains(unusual, "0042")) << unusual;
    EXPECT_TRUE(Contains(TestScratch::ReadAll("tmp/CompressionErrors.txt"),
                         "Order compromised. Invalid house number range. 4|3053|CARLTON|VIC|HIGH|ST||20|10|P"));
}

TEST(GenericPasses, RepeatedPointIdsAreListedCountedAndLeftOut) {
    BuilderScratch dir;
    // Id 7 given three times (the last differing), "A1" twice; a deleted point
    // keeps no Id; "007" is another Id than "7".
    WriteRelease(dir, {"7|3053|CARLTON|VIC|HIGH|ST||1||P", "A1|3053|CARLTON|VIC|HIGH|ST||3||P",
                       "7|3053|CARLTON|VIC|HIGH|ST||1||P", "8|3053|CARLTON|VIC|HIGH|ST||9||D",
                       "8|3053|CARLTON|VIC|HIGH|ST||9||P", "A1|3053|CARLTON|VIC|HIGH|ST||3||P",
                       "7|3053|CARLTON|VIC|HIGH|ST||5||P", "007|3053|CARLTON|VIC|HIGH|ST||11||P"});
    GnafSpec spec;
    std::string err;
    ASSERT_EQ(0, RunPasses(spec, 4, err)) << err;
    // Repeats are listed as whole input lines in input order. The last line for 7 has house 5
    // instead of 1 and is listed all the same, so the Id alone decides. Neither line of 8 appears,
    // because the first was dropped by its D flag before its Id counted as given.
    EXPECT_EQ("7|3053|CARLTON|VIC|HIGH|ST||1||P\nA1|3053|CARLTON|VIC|HIGH|ST||3||P\n7|3053|CARLTON|VIC|HIGH|ST||5||P\n",
              TestScratch::ReadAll(kPointsRepeatedIdFile));
    EXPECT_TRUE(Contains(TestScratch::ReadAll("tmp/FormatArf.log"),
                         "3 points of an Id already given left out: see \"tmp/PointsRepeatedId.txt\"."));
    VBase points;
    ASSERT_EQ(0, points.Open("tmp/Points", VBase::read));
    EXPECT_EQ(5, points.RecCount());
}

TEST(GenericPoints, SortKeyPlacesNumbersRangesFlatsAndLevels) {
    auto point = [](unsigned long long house, unsigned long long house2, const char* flat, const char* level) {
        GenericPointRec p;
        p.StreetNumber1 = house;
        p.StreetNumber2 = house2;
        strcpy(p.FlatNumber, flat);
        strcpy(p.Level, level);
        return p;
    };
    // Returns the key as a string built with an explicit length, so its zero bytes are kept.
    // std::string compares characters as unsigned bytes, which gives the same order as memcmp on
    // the raw keys.
    auto key = [](const GenericPointRec& p, std::string& messages) {
        unsigned char k[kPointSortKeySize];
        MakeSortKey(p, 7, k, messages);
        return std::string(reinterpret_cast<char*>(k), sizeof k);
    };
    std::string messages;
    const std::string range = key(point(10, 20, "", ""), messages);
    // The first four bytes are group 7, most significant byte first, so points of one group stay
    // together when sorted by bytes. The next three, 0x00050A = 1290, equal 10 * 128 + (20 - 10)
    // for the range 10 to 20.
    EXPECT_EQ(std::string("\0\0\0\7\0\x05\x0A", 7), range.substr(0, 7));
    // Ascending: 2, 12, 12 flat 3A, 12 level L, 12 to 14, postal box 1 after all houses.
    const std::string order[] = {key(point(2, 0, "", ""), messages), key(point(12, 0, "", ""), messages),
                                 key(point(12, 0, "3A", ""), messages), key(point(12, 0, "", "L"), messages),
                                 key(point(12, 14, "", ""), messages)};
    // Comparing each key with its neighbour is enough to prove the whole sequence, and strictly
    // less also rules out equal keys.
    for (size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]) << i;
    EXPECT_EQ("", messages);

    GenericPointRec box;
    // With both numbers set the postal number goes into the key and the house number 4 is left
    // out; the conflict is only reported.
    box.PostalNumber = 1;
    box.StreetNumber1 = 4;
    EXPECT_EQ(std::string("\0\0\0\7\0\0\1", 7), key(box, messages).substr(0, 7));
    EXPECT_EQ("Street & Postal number. ", messages);
    // MakeSortKey appends, so the earlier message has to be cleared. The next two calls then add
    // theirs one after the other, first for 20 to 10, then for 0x20000 = 131072.
    messages.clear();
    key(point(20, 10, "", ""), messages);
    key(point(0x20000, 0, "", ""), messages);
    EXPECT_EQ("Invalid house number range. House number too high. ", messages);
}

TEST(GenericPoints, HouseNumberTextSplitsOnlyAsLettersDigitsLetters) {
    struct Case {
        const char* text;
        bool split;
        const char* prefix;
        unsigned long long number;
        const char* suffix;
    } cases[] = {{"A12B", true, "A", 12, "B"}, {"12", true, "", 12, ""},   {"12-B", false, "", 0, ""},
                 {"ABCD1", false, "", 0, ""},  {"B", false, "", 0, ""}};
    // "12-B" fails on the hyphen, "ABCD1" on its fourth letter and "B" for want of digits. The
    // record is new for each case, so the empty fields expected after a refusal show that nothing
    // was written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GenericPointRec p;
        EXPECT_EQ(c.split, SplitHouseNumber(p, c.text));
        EXPECT_STREQ(c.prefix, p.StreetNumberPrefix1);
        EXPECT_EQ(c.number, p.StreetNumber1);
        EXPECT_STREQ(c.suffix, p.StreetNumberSuffix1);
    }
    // A number equal to the second argument counts as none, a minus sign is ignored, and reading
    // stops at the first letter after the digits.
    EXPECT_EQ(0u, NumberOrZero("9999", 9999));
    EXPECT_EQ(5u, NumberOrZero("-5", 9999));
    EXPECT_EQ(12u, NumberOrZero("12B", 0));
}

// 32767 numbered suburbs and one named like a state, without a database name.
TEST(GenericBatch, ManyLocalitiesTurnOnWideLocalityNumbersAndReadBack) {
    BuilderScratch dir;
    std::vector<std::string> lines;
    char line[128];
    for (int i = 1; i <= 32767; ++i) {
        // The five-digit padding makes the alphabetical order of the names equal to their numeric
        // order, which the lookups by locality number at the end depend on. Postcodes run from
        // 3000 to 3899, so 3999 belongs to VIC alone.
        snprintf(line, sizeof line, "%d|%04d|SUBURB %05d|VIC|HIGH|ST||%d||P", i, 3000 + i % 900, i, i % 50 + 1);
        lines.push_back(line);
    }
    lines.push_back("40000|3999|VIC|VIC|LOW|RD||1||P");
    WriteRelease(dir, lines);
    std::string err;
    ASSERT_EQ(0, Quiet(err, [] { return FormatGenericBatch("G.ini"); })) << err;
    EXPECT_TRUE(Contains(TestScratch::ReadAll("tmp/FormatArf.log"),
                         "Using MoreLocalities option as there are 32768 localities or synonyms."));
    EXPECT_EQ(0u, TestScratch::ReadAll("PAF.ver").find("Generic Version File"));
    EXPECT_TRUE(Contains(TestScratch::ReadAll("Grammars/GnafLocalities.txt"), "# :VIC !Warning Exact!\n"));

    int width = 0;
    unsigned char nz = 0;
    err.clear();
    // The width has to be read from the finished set before the databases are opened, because
    // ArfDatabases is constructed with it.
    GetArfCompressionFormat(width, nz, ".");
    ASSERT_EQ(3, width);
    ArfDatabases arf(width, nz != 0);
    ASSERT_EQ(0, arf.Open(ArfDatabases::Localities | ArfDatabases::Groups));
    ASSERT_EQ(32768, arf.LocalityCount());
    LocalityRec l;
    // Locality numbers start at 1 and follow name order, so SUBURB 32767 has number 32767 and VIC,
    // sorting after all suburbs, has 32768.
    ASSERT_EQ(0, arf.Locality(32767, l));
    EXPECT_STREQ("SUBURB 32767", l.LocalityName);
    ASSERT_EQ(0, arf.Locality(32768, l));
    EXPECT_STREQ("VIC", l.LocalityName);
    EXPECT_EQ(3999, l.Postcode);
}

TEST(GenericBorderFile, RefusesMoreLocalitiesThanTwoBytesNumber) {
    BuilderScratch dir;
    dir.Write("tmp/LocalityNames.txt", "");
    dir.Write("tmp/States.txt", "");
    VBase db;
    ASSERT_EQ(0, db.Open("Locality", VBase::create));
    // 65536 is one more than 65535, the largest number two bytes can hold. The records are a
    // single dummy byte, since the test is about their count and not their content.
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(0, db.AddRec("x", 1));
    ASSERT_EQ(0, db.Close());
    GnafSpec spec;
    spec.MoreLocalities = 2;
    std::string err;
    EXPECT_EQ(-1, Quiet(err, [&] { return CreateBorderFile(spec); }));
    EXPECT_TRUE(Contains(err, "Too many localities (65536) for Border File")) << err;
    EXPECT_FALSE(std::filesystem::exists("Border.cdb"));
}

TEST(AppendPostcodes, KeptCopyIsNamedBeforeTheFileNamesLastDot) {
    // The dot in the folder name is not taken for an extension; only a dot after the last slash
    // counts, and of several the last one.
    EXPECT_EQ("data.x/Points_NoPcode", KeptPath("data.x/Points"));
    EXPECT_EQ("data.x/Points_NoPcode.txt", KeptPath("data.x/Points.txt"));
    EXPECT_EQ("a.b/Points.a_NoPcode.txt", KeptPath("a.b/Points.a.txt"));
}

// A set of two suburbs built first; then an input without postcodes in a
// folder whose name has a dot.
TEST(AppendPostcodes, FillsMissingPostcodesAndKeepsTheOriginalOnlyWhenWhole) {
    BuilderScratch dir;
    std::filesystem::create_directories("set");
    // The builder works in the current directory, so the test steps into "set" to build there and
    // back out afterwards. The paths given to dir.Write start at the scratch folder all the same.
    ASSERT_EQ(0, chdir("set"));
    dir.Write("set/G.ini", SpecText());
    dir.Write("set/Points.txt", std::string(kHeader) +
                                    "\n1|3053|CARLTON|VIC|HIGH|ST||1||P\n2|2000|SYDNEY|NSW|GEORGE|ST||1||P\n");
    std::string err;
    ASSERT_EQ(0, Quiet(err, [] { return FormatGenericBatch("G.ini"); })) << err;
    ASSERT_EQ(0, chdir(".."));

    // Record 7 lacks a postcode and its suburb is in the set; record 8 has 2001, which must
    // survive although the set has 2000 for SYDNEY; record 9 names a suburb the set does not know
    // and stays without one.
    const std::string input = std::string(kHeader) +
                              "\n7||CARLTON|VIC|LYGON|ST||5||P\n8|2001|SYDNEY|NSW|PITT|ST||9||P\n"
                              "9||NOWHERE|VIC|A|ST||1||P\n";
    dir.Write("data.x/Points", input);
    AllInOneFileSpec table;
    GnafSpec spec;
    ASSERT_EQ(0, chdir("set"));
    ASSERT_EQ(0, Quiet(err, [&] { return spec.Read("G.ini"); })) << err;
    ASSERT_EQ(0, chdir(".."));
    table = spec.AllInOne;
    // The table keeps the columns and delimiters of the set's own spec but names a file without
    // extension; its folder is passed separately.
    strcpy(table.Path, "Points");
    ASSERT_EQ(0, Quiet(err, [&] { return AppendPostcodes(table, "./set", "data.x/"); })) << err;
    EXPECT_EQ(input, TestScratch::ReadAll("data.x/Points_NoPcode"));
    // A rewritten line has its values quoted.
    EXPECT_EQ(std::string(kHeader) +
                  "\n\"7\"|\"3053\"|\"CARLTON\"|\"VIC\"|\"LYGON\"|\"ST\"||\"5\"||\"P\"\n8|2001|SYDNEY|NSW|PITT|ST||9||P\n9||NOWHERE|VIC|A|ST||1||P\n",
              TestScratch::ReadAll("data.x/Points"));
    EXPECT_FALSE(std::filesystem::exists("data.x_NoPcode"));

    // A line with an unbalanced quote half-way: both files stay as they were.
    const std::string bad = std::string(kHeader) + "\n7||CARLTON|VIC|LYGON|ST||5||P\n8||\"SYDNEY|NSW|PITT|ST||9||P\n";
    dir.Write("data.x/Points", bad);
    const std::string kept = TestScratch::ReadAll("data.x/Points_NoPcode");
    EXPECT_NE(0, Quiet(err, [&] { return AppendPostcodes(table, "./set", "data.x/"); }));
    EXPECT_TRUE(Contains(err, "Line 3 of file")) << err;
    EXPECT_EQ(bad, TestScratch::ReadAll("data.x/Points"));
    EXPECT_EQ(kept, TestScratch::ReadAll("data.x/Points_NoPcode"));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator("data.x")) left.push_back(e.path().filename());
    // Only "Points" and "Points_NoPcode" may remain: a failed run leaves no working file behind in
    // the folder.
    EXPECT_EQ(2u, left.size());
}
