// The Test and Other Utilities menus and their operations over small sets
// written by the record encoders and a set built by the PAF batch.

#include "builder/inspect/TestOperations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "builder/grammars/NonPostalGrammars.h"
#include "builder/inspect/RecordWalker.h"
#include "builder/inspect/testlib/InspectTestSupport.h"
#include "common/sealing/Tea.h"
#include "standardiser/grammar/GrammarTestSupport.h"

namespace {

const char kGrammarKey[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const char kPasswordKey[] = "0123456789abcdef0123456789ABCDEF";

// The keys as settings of the working directory's configuration file.
void WriteKeys(BuilderScratch& scratch) {
    scratch.Write(".corvane", std::string("StanRt/GrammarKey=") + kGrammarKey + "\nSealing/PasswordKey=" + kPasswordKey + "\n");
}

TEST(TestMenusTest, ItemsByNumberAndTheMenuText) {
    BuilderScratch scratch;
    // 13, " 13" and "13abc" run item 13; 26 to 32 run unlisted; the others do nothing.
    ItemOutput r = RunItem("13\n  13\n13abc\n26\n27\n28\n29\n30\n31\n32\n4\n11\n33\n-1\n\nword\n05\n",
                           [] { return TestArfMenu(); });
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(10, CountOf(r.err, "\n\nError number ")) << r.err;
    EXPECT_TRUE(Holds(r.err, "\nTesting compressed PAF files menu:\n\t 1-Validate CRCs of ARF\n\t 2-Check range address "
                             "order\n\t 3-Get street types per street name\n\t 5-Create non-postal"));
    EXPECT_TRUE(Holds(r.err, "\t10-Output streets with no houses (no point records)\n"));
    EXPECT_TRUE(Holds(r.err, "\t25-Count primary points with corresponding secondary points\n\t0-Return to Main Menu\n"
                             "Choice: "));
    EXPECT_FALSE(Holds(r.err, "\t26-"));
    r = RunItem("9\n", [] { return OtherUtilitiesMenu(); });
    EXPECT_TRUE(Holds(r.err, "\nOther Utilities menu:\n\t 1-Calculate CRC of a file or files\n\t 2-Encrypt a password"
                             "\n\t 3-Encrypt a grammar file\n\t 4-Decrypt an encrypted grammar file\n\t0-Return to Main "
                             "Menu\nChoice: "));
    const struct {
        long long value;
        const char* text;
    } figures[] = {{999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {0, "0"}, {2147483647, "2,147,483,647"}};
    for (const auto& f : figures) EXPECT_EQ(f.text, FormatThousands(f.value));
}

TEST(TestMenusTest, CrcsOfTheSetAndOfFiles) {
    BuilderScratch scratch;
    BuildPafSample(300, 31);
    ItemOutput r = RunItem("1\n0\n", [] { return TestArfMenu(); });
    EXPECT_EQ("Address Reference File validation OK\n", r.out);
    EXPECT_TRUE(Holds(r.err, "Validating the Address Reference Files against their CRC:\nCRC-AddrId.hin="));
    EXPECT_GE(CountOf(r.err, "  OK\n"), 15);

    // A file changed, a file gone, a name outside the set's folder.
    scratch.Write("Border.cdb", TestScratch::ReadAll("Border.cdb") + "x");
    std::filesystem::remove("Street.tin");
    scratch.Write("PAF.ver", TestScratch::ReadAll("PAF.ver") + "CRC-../PAF.ver=1234\nCRC-Group.db\nArfId=5\n");
    r = RunItem("", [] { ValidateArfCrcs(); return 0; });
    EXPECT_EQ("Address Reference File validation FAILED. 3 errors\n", r.out);
    EXPECT_TRUE(Holds(r.err, "CRC-Street.tin  ERROR 4003: ")) << r.err;
    EXPECT_TRUE(Holds(r.err, "CRC-../PAF.ver  ERROR: not a file name of this folder\n"));
    EXPECT_TRUE(Holds(r.err, "  ERROR expecting "));

    // Files by name, then by pattern.
    r = RunItem("1\nCode.cpr\n\n1\n*.db\n0\n", [] { return OtherUtilitiesMenu(); });
    EXPECT_TRUE(Holds(r.out, "CRC of 'Code.cpr'="));
    EXPECT_TRUE(Holds(r.out, "CRC of 'Locality.db'="));
    EXPECT_TRUE(Holds(r.out, "CRC of 'Group.db'="));
}

TEST(TestMenusTest, PointScansCountsAndMaxima) {
    BuilderScratch scratch;
    arfset::Set set;
    arfset::Locality place = samplesets::Place("PLACE", "VIC", 3000);
    arfset::Group street = samplesets::Street("MAIN", "ST");
    using samplesets::House;
    using samplesets::Unit;
    PointRec suffixed = House(30000005, 12);
    strcpy(suffixed.StreetNumberSuffix1, "A");
    PointRec range = House(30000011, 18);
    range.StreetNumber2 = 20;
    strcpy(range.StreetNumberSuffix2, "B");
    PointRec level = Unit(30000012, 18, "B12");
    strcpy(level.Level, "G");
    strcpy(level.LevelNumber, "2");
    street.points = {House(30000001, 10), Unit(30000002, 10, "1"), Unit(30000003, 10, "2"), House(30000004, 12),
                     suffixed,            House(30000006, 14),     samplesets::Box(30000007, 9), Unit(30000008, 14, "1"),
                     House(30000009, 16), Unit(30000010, 16, "1"), range,             level};
    place.groups = {street};
    set.localities = {place};
    WriteSampleSet(set);
    ItemOutput r = RunItem("", [] { return CountPrimaryAndSecondaryPoints(); });
    EXPECT_EQ(0, r.code);
    // 10, 12, 14 and 16 are primary; the units, 12A, 18-20B and 18 unit B12 secondary; two follow their house.
    EXPECT_EQ("12 points.\n4 primary points.\n7 secondary points.\n2 primary points with secondary points.\n", r.out);
    r = RunItem("", [] { return FindFieldMaxima(); });
    EXPECT_EQ(0u, r.out.find("MaxHouse1=18\nMaxHouse2=20\nMaxPostal=9\n"));
    EXPECT_EQ(17, CountOf(r.out, "="));
    EXPECT_TRUE(Holds(r.out, "\nMaxFlatNum=3\nMaxFlatTye=1\nMaxGid=0\n"));
    r = RunItem("", [] { return FindRangesWithSuffix(); });
    EXPECT_EQ("30000011\t\t18-20B\n", r.out);
    r = RunItem("", [] { return FindAlphaFirstUnitOrLevel(); });
    EXPECT_EQ("30000012\t\tU B12\tG 2\n", r.out);
    r = RunItem("", [] { return FindOddLevelTypes(); });
    EXPECT_EQ("30000012\t\tG 2\tU B12\n", r.out);
    r = RunItem("", [] { return FindRepeatedUnitNumbers(); });
    EXPECT_EQ("", r.out);
    r = RunItem("", [] { return CheckRangeAddressOrder(); });
    EXPECT_TRUE(Holds(r.out, "Longest range: 2 (Recno: 11)\n")) << r.out;
}

// Two localities for the walks. PLACE VIC 3000:
//   [1] MAIN ST: 10-20, 10-24, 15-10, 30, 30, 30
//   [2] MAIN RD N: U 1/5, SHOP 2/5, lot 12, U 1/7 on level L 1
//   [3] MAIN AVE: no points
// OTHER VIC 3001: [4] MAIN AVE: flat 3 of 1 without a type.
arfset::Set WalkSet() {
    using samplesets::House;
    using samplesets::Unit;
    arfset::Set set;
    set.border = true;
    arfset::Locality place = samplesets::Place("PLACE", "VIC", 3000);
    place.borders = {2};
    arfset::Group st = samplesets::Street("MAIN", "ST");
    PointRec r1 = House(1, 10), r2 = House(2, 10), r3 = House(3, 15);
    r1.StreetNumber2 = 20;
    r2.StreetNumber2 = 24;
    r3.StreetNumber2 = 10;
    st.points = {r1, r2, r3, House(4, 30), House(5, 30), House(6, 30)};
    arfset::Group rd = samplesets::Street("MAIN", "RD", "N");
    PointRec lot;
    lot.Dpid = 9;
    strcpy(lot.LotNumber, "12");
    PointRec level = Unit(10, 7, "1");
    strcpy(level.Level, "L");
    strcpy(level.LevelNumber, "1");
    rd.points = {Unit(7, 5, "1"), Unit(8, 5, "2", "SHOP"), lot, level};
    place.groups = {st, rd, samplesets::Street("MAIN", "AVE")};
    arfset::Locality other = samplesets::Place("OTHER", "VIC", 3001);
    other.borders = {1};
    arfset::Group ave = samplesets::Street("MAIN", "AVE");
    ave.points = {Unit(11, 1, "3", "")};
    other.groups = {ave};
    set.localities = {place, other};
    return set;
}

TEST(TestMenusTest, WalksThroughLocalitiesStreetsAndPoints) {
    BuilderScratch scratch;
    WriteSampleSet(WalkSet());
    // Item 2: 10-24 after 10-20 is reported; 15-10 is reversed and never the longest.
    ItemOutput r = RunItem("", [] { return CheckRangeAddressOrder(); });
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ(1, CountOf(r.out, "\n[1] ")) << r.out;
    EXPECT_TRUE(Holds(r.out, "\n[1] MAIN,ST")) << r.out;
    EXPECT_TRUE(Holds(r.out, ". [2] ")) << r.out;
    EXPECT_TRUE(Holds(r.out, "\nReversed range 15-10: [1] ")) << r.out;
    EXPECT_TRUE(Holds(r.out, "Longest range: 14 (Recno: 2)\n")) << r.out;
    // Item 18: the second and third of three equal points.
    r = RunItem("", [] { return FindDuplicatePoints(); });
    EXPECT_EQ(0u, r.out.find("[5,1,1] ")) << r.out;
    EXPECT_TRUE(Holds(r.out, "\n[6,1,1] ")) << r.out;
    EXPECT_EQ(2, CountOf(r.out, "\n"));
    // Item 23: the first unit of house 5, the unit of 7 after the lot, and a
    // street whose first point is a unit.
    r = RunItem("", [] { return FindSecondaryWithoutPrimary(); });
    EXPECT_EQ("7\t\t\n10\t\t\n11\t\t\n", r.out);
    // Item 27: MAIN RD N and MAIN AVE after MAIN ST; not MAIN AVE of the next locality.
    r = RunItem("", [] { return FindRepeatedStreetNames(); });
    EXPECT_EQ("[2,1] Main Rd N, PLACE  VIC  3000\n[3,1] Main Ave, PLACE  VIC  3000\n", r.out);

    // The walker's items: 10, 29 (an example from any point, SHOP not being
    // last of its street), 30, 31 (a street with type and suffix), 32.
    r = RunItem("", [] { return ListStreetsWithoutPoints(); });
    EXPECT_EQ("[3] MAIN AVE , PLACE VIC 3000\n", r.out);
    r = RunItem("", [] { return ListFlatAndLevelTypeExamples(); });
    EXPECT_EQ("\nU 1  5 Main Rd N, PLACE  VIC  3000\n\nShop 2  5 Main Rd N, PLACE  VIC  3000\n"
              "\nU 1, L 1  7 Main Rd N, PLACE  VIC  3000\n",
              r.out);
    r = RunItem("", [] { return ListLotNumbers(); });
    EXPECT_EQ("9\t\t12\n", r.out);
    r = RunItem("", [] { return FindFlatsWithLevels(); });
    EXPECT_EQ("\nU 1, L 1  7 Main Rd N, PLACE  VIC  3000\n", r.out);
    r = RunItem("", [] { return ListFlatsWithoutType(); });
    EXPECT_EQ("11\n", r.out);
}

TEST(TestMenusTest, RecordSizesAndBiggestRecords) {
    BuilderScratch scratch;
    WriteSampleSet(WalkSet());
    ItemOutput r = RunItem("", [] { return FindBiggestLocalitiesAndGroups(); });
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("Locality 1 has 3 groups.\nGroup 1 has 6 points.\nLocality 1 has 1 borders.\n", r.out);
    r = RunItem("", [] { return FindLongestRecords(); });
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Holds(r.out, "2 Locality.p records. Longest record: ")) << r.out;
    EXPECT_TRUE(Holds(r.out, "4 Group.p records. Longest record: ")) << r.out;
    EXPECT_TRUE(Holds(r.out, "11 Points. ")) << r.out;

    // The longest record is the largest gap between record starts.
    const struct {
        const char* name;
        std::vector<uint32_t> offsets;
        const char* line;
    } files[] = {{"a.p", {0, 10, 25}, "3 a.p records. Longest record: 15\n"},
                 {"b.P", {16, 20}, "2 b.P records. Longest record: 16\n"},
                 {"x.dp.p", {}, "0 x.dp.p records. Longest record: 0\n"},
                 {"ab.p", {7}, "1 ab.p records. Longest record: 7\n"}};
    for (const auto& f : files) {
        std::string bytes;
        for (uint32_t o : f.offsets)
            for (int i = 0; i < 4; ++i) bytes += static_cast<char>(o >> (8 * i));
        scratch.Write(f.name, bytes);
    }
    std::string all, printed;
    for (const auto& f : files) all += f.line;
    for (const char* given : {"a", "b.P", "x.dp", "ab"}) {
        r = RunItem("", [&] { return ReportLongestRecord(given); });
        EXPECT_EQ(0, r.code) << given;
        printed += r.out;
    }
    EXPECT_EQ(all, printed);
    r = RunItem("a\n", [] { return ReportLongestRecord(nullptr); });
    EXPECT_EQ(files[0].line, r.out);
    EXPECT_EQ(-1, RunItem("", [] { return ReportLongestRecord("none"); }).code);

    // A .tin index dumped to a file: one line per name.
    r = RunItem("Street.tin\nstreet.txt\n", [] { return DumpTinFile(); });
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Holds(TestScratch::ReadAll("street.txt"), "MAIN\t(")) << TestScratch::ReadAll("street.txt");
}

TEST(TestMenusTest, RepeatedUnitNumbersWithinAHouse) {
    using samplesets::House;
    using samplesets::Unit;
    // The held unit number survives a change of house; the first point of a
    // house is never compared; another unit type clears it.
    const struct {
        std::vector<PointRec> points;
        const char* out;
    } cases[] = {
        {{House(1, 10), Unit(2, 10, "1"), Unit(3, 10, "1")}, "3\t\n"},
        {{House(1, 10), Unit(2, 10, "1"), House(3, 12), Unit(4, 12, "1")}, "4\t\n"},
        {{House(1, 8), Unit(2, 10, "1"), Unit(3, 10, "1")}, ""},
        {{House(1, 10), Unit(2, 10, "1"), Unit(3, 10, "1", "SHOP"), Unit(4, 10, "1")}, ""},
    };
    for (const auto& c : cases) {
        BuilderScratch scratch;
        arfset::Set set;
        arfset::Locality place = samplesets::Place("PLACE", "VIC", 3000);
        arfset::Group street = samplesets::Street("MAIN", "ST");
        street.points = c.points;
        place.groups = {street};
        set.localities = {place};
        WriteSampleSet(set);
        ItemOutput r = RunItem("", [] { return FindRepeatedUnitNumbers(); });
        EXPECT_EQ(0, r.code);
        EXPECT_EQ(c.out, r.out);
    }
}

TEST(TestMenusTest, StreetTypesPerNameAndStreetNames) {
    BuilderScratch scratch;
    arfset::Set set;
    set.streetList = true;
    arfset::Locality place = samplesets::Place("PLACE", "VIC", 3000);
    arfset::Group king = samplesets::Street("KING", "AVE");
    AlternStreetRec main;
    strcpy(main.AlternateStreetName, "MAIN");
    strcpy(main.AlternateStreetType, "RD");
    king.alternates = {main};
    place.groups = {samplesets::Street("BROADWATER", "ST"), samplesets::Street("BROADWAY", "ST"), king,
                    samplesets::Street("MAIN", "ST"), samplesets::Street("MAIN", "ST", "N")};
    set.localities = {place};
    WriteSampleSet(set);
    ItemOutput r = RunItem("", [] { return ListStreetTypesPerStreetName(); });
    EXPECT_EQ(0, r.code) << r.err;
    const int rd = FindNameInList(gCodeRecs, CodeRecs::StreetTypes, "RD"), st = FindNameInList(gCodeRecs, CodeRecs::StreetTypes, "ST");
    EXPECT_EQ(std::string("ST;\nST;\nAVE;\n") + (rd < st ? "RD;ST;\n" : "ST;RD;\n"),
              TestScratch::ReadAll("StreetTypesPerStreetName.txt"));
    EXPECT_TRUE(Holds(r.err, "Maximum number of street types was 2 for 'MAIN'.\n"));
    r = RunItem("names.txt\ny\n\n", [] { return ExportStreetNames(); });
    EXPECT_EQ("BROADWATER\tST\t\nBROADWAY\tST\t\nKING\tAVE\t\nMAIN\tRD\t\nMAIN\tST\t\nMAIN\tST\tN\n",
              TestScratch::ReadAll("names.txt"));
    r = RunItem("\n\nn\n", [] { return ExportStreetNames(); });
    EXPECT_EQ("BROADWATER\nBROADWAY\nKING\nMAIN\n", TestScratch::ReadAll("StreetNames.txt"));
    r = RunItem("", [] { return PrintArfAbbreviations(); });
    EXPECT_EQ(0u, r.out.find("STATES\n------\n"));
    EXPECT_TRUE(Holds(r.out, "\nSTREET TYPES\n------------\n"));
    r = RunItem("", [] { return ListStreetsWithoutPoints(); });
    EXPECT_TRUE(Holds(r.out, "[1] BROADWATER ST , PLACE VIC 3000\n")) << r.out;
}

TEST(TestMenusTest, GnafHousePartsWithTheirCounts) {
    BuilderScratch scratch;
    arfset::Set set = samplesets::Gnaf();
    PointRec& a = set.localities[0].groups[0].points[0];
    strcpy(a.StreetNumberPrefix1, "A");
    strcpy(a.StreetNumberSuffix1, "AA");
    strcpy(a.BuildingName1, "SMITH, JONES");
    PointRec& b = set.localities[0].groups[0].points[1];
    strcpy(b.StreetNumberPrefix1, "A");
    strcpy(b.StreetNumberSuffix2, "B");
    b.PrimaryPointFlag = 'D';
    WriteSampleSet(set);
    // The points marked deleted; the range check reads Point.cdb only.
    ItemOutput deleted = RunItem("", [] { return FindDeletedRecords(); });
    EXPECT_EQ(0, deleted.code) << deleted.err;
    EXPECT_EQ("[2,1,1] U 3  A102 Lygon St, CARLTON  VIC  3053\n", deleted.out);
    EXPECT_EQ(-1, RunItem("", [] { return CheckRangeAddressOrder(); }).code);
    ItemOutput r = RunItem("", [] { return ListHousePrefixesAndSuffixes(); });
    EXPECT_EQ(0, r.code);
    EXPECT_TRUE(Holds(r.err, "5 files have been written with results\n"));
    const char header[] = "Id,Pre1,Num1,Suf1,Pre2,Num2,Suf2,Unit,UnitNum,Level,LevelNum,Bldg1,Bldg2,Lot,PoPre,PoNum,PoSuf\n";
    EXPECT_EQ(std::string(header) + "GAVIC411711441,A,100,AA,,,,,,,,\"SMITH, JONES\",,,,,\nGAVIC411711442,A,102,,,,B,U,3,,,,,,,,\n",
              TestScratch::ReadAll("PointsWithHousePrefix1.txt"));
    EXPECT_EQ(header, TestScratch::ReadAll("PointsWithHousePrefix2.txt"));
    EXPECT_EQ(header, TestScratch::ReadAll("PointsWithHouseSuffix2.txt"));
    EXPECT_EQ("Counts appear in square brackets\n\n1 Unique House Prefix 1:\n[     2] A\n\n0 Unique House Prefix 2:\n"
              "\n1 Unique House Suffix 1:\n[     1] AA\n\n0 Unique House Suffix 2:\n",
              TestScratch::ReadAll("UniquePrefixesAndSuffixes.txt"));
    r = RunItem("s\n\ny\nn\n", [] { return ExportBuildingNames(); });
    EXPECT_EQ("SMITH, JONES\t\n", r.out);
    r = RunItem("x\n", [] { return ExportBuildingNames(); });
    EXPECT_TRUE(Holds(r.err, "Cancelled!\n"));
}

TEST(TestMenusTest, NonPostalTablesOfABuiltSet) {
    BuilderScratch scratch;
    BuildPafSample(300, 31);
    ItemOutput r = RunItem("", [] { return CreateNonPostalLocalityGrammars(); });
    EXPECT_EQ(0, r.code) << r.err;
    for (const char* table : {"Grammars/LocToPcodeNonPostal.txt", "Grammars/LocalitiesNonPostal.txt",
                              "Grammars/LocToStateNonPostal.txt"})
        EXPECT_EQ(0u, TestScratch::ReadAll(table).find("# PAF Version 2010.1\n\n")) << table;
    EXPECT_TRUE(Holds(TestScratch::ReadAll("Grammars/LocToStateNonPostal.txt"),
                      "# Maps Street address Localities to states\n# Synonym Localities not included\n\n"));
    EXPECT_TRUE(Holds(TestScratch::ReadAll("tmp/FormatArf.log"), "localities added to Grammars/LocToPcodeNonPostal.txt."));
    std::filesystem::remove_all("Grammars");
    r = RunItem("", [] { return CreateNonPostalLocalityGrammars(); });
    EXPECT_EQ(-1, r.code);
}

TEST(TestMenusTest, GrammarFilesSealedAndUnsealed) {
    BuilderScratch scratch;
    const std::string grammar = "\xEF\xBB\xBF\\TABLE T NO_DUPLICATES\nALPHA\nBETA\n";
    scratch.Write("a.grm", grammar);
    // Without the key setting the utility refuses.
    ItemOutput r = RunItem("a.grm\n", [] { return EncryptGrammarFile(); });
    EXPECT_NE(0, r.code);
    EXPECT_TRUE(Holds(r.err, "No grammar key"));
    WriteKeys(scratch);
    r = RunItem("a.grm\n", [] { return EncryptGrammarFile(); });
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Holds(r.err, "File encrypted to a_Encrypted.grm\n"));
    const std::string sealed = TestScratch::ReadAll("a_Encrypted.grm");
    EXPECT_EQ(0u, sealed.find("\xEF\xBB\xBF# This file has a UTF8 BOM\n# Original file : a.grm\n# Last modified : "));
    EXPECT_TRUE(Holds(sealed, "# These first 5 lines may be removed\n\n\\ENCRYPTED\n\n"));
    EXPECT_EQ(sealed.size() - 16, sealed.rfind("\n\\END_ENCRYPTED\n"));
    EXPECT_FALSE(Holds(sealed, "ALPHA"));
    // The grammar reader opens the sealed section with the same setting.
    CGrammar compiled;
    GrammarResult read = ReadGrammarPath(compiled, scratch.Path("a_Encrypted.grm"));
    EXPECT_EQ(0, read.iCode) << read.sExtra;

    r = RunItem("a_Encrypted.grm\n", [] { return DecryptGrammarFile(); });
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_EQ(grammar, TestScratch::ReadAll("a_Decrypted.grm"));
    scratch.Write("a_Encrypted1.grm", "");
    r = RunItem("a.grm\n", [] { return EncryptGrammarFile(); });
    EXPECT_TRUE(Holds(r.err, "File encrypted to a_Encrypted2.grm\n"));

    // A stray text line before the sealed lines: refused, nothing written.
    scratch.Write("b_Encrypted.grm", "stray text\n" + sealed);
    r = RunItem("b_Encrypted.grm\n", [] { return DecryptGrammarFile(); });
    EXPECT_NE(0, r.code);
    EXPECT_TRUE(Holds(r.err, "Decryption error "));
    EXPECT_FALSE(std::filesystem::exists("b_Decrypted.grm"));
    // Every name taken: nothing is overwritten.
    scratch.Write("c.txt", "x");
    for (int i = 0; i <= 99; ++i) scratch.Write("c_Encrypted" + (i ? std::to_string(i) : std::string()) + ".txt", "");
    r = RunItem("c.txt\n", [] { return EncryptGrammarFile(); });
    EXPECT_NE(0, r.code);
    EXPECT_EQ("", TestScratch::ReadAll("c_Encrypted99.txt"));
    // A UTF-16 file is refused.
    scratch.Write("d.grm", "\xFF\xFE\\\0T\0");
    r = RunItem("d.grm\n", [] { return EncryptGrammarFile(); });
    EXPECT_EQ(-3, r.code);
}

TEST(TestMenusTest, PasswordsTypedOnATerminal) {
    BuilderScratch scratch;
    WriteKeys(scratch);
    // Standard input that is no terminal: nothing is read.
    ItemOutput r = RunItem("secret\nsecret\n", [] {
        EncryptPassword();
        return 0;
    });
    EXPECT_EQ("", r.out);

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(0, grantpt(master));
    ASSERT_EQ(0, unlockpt(master));
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    const std::string typed = "abc\nabd\nsecret\nsecret\nsecret\nsecret\n\n";
    ASSERT_EQ(static_cast<ssize_t>(typed.size()), write(master, typed.data(), typed.size()));
    FILE* terminal = fdopen(slave, "r");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    SetConsoleInput(terminal);
    EncryptPassword();
    SetConsoleInput(nullptr);
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
    fclose(terminal);
    close(master);
    EXPECT_TRUE(Holds(err, "Confirm doesn't match password. Try again.\n\n")) << err;
    ASSERT_EQ(2, CountOf(out, "Encrypted password: ")) << out;
    const std::string first = out.substr(20, out.find('\n') - 20);
    EXPECT_EQ("Encrypted password: " + first + "\n\nEncrypted password: " + first + "\n\n", out);
    const unsigned int key[4] = {0x01234567, 0x89abcdef, 0x01234567, 0x89ABCDEF};
    EXPECT_EQ("secret", TeaDecryptTextS(key, first.c_str()));
}

}  // namespace
