/*
 * Builds indexes of several types from small databases in a scratch folder and checks the bytes
 * written or the values a search returns. A test creates its BuilderScratch first, since the files
 * are named by relative paths; then MakeDb turns rows into a database, Entry describes an index
 * and Build runs it. HinValues and TinValues read the result back through HashIndex and
 * TstIndexFile. Record numbers count from 1, so the expected values follow from the order of the
 * rows.
 */
#include "builder/intl/IntlIndexes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/columndb/Db3Writer.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/IniFile.h"
#include "common/ByteOrder.h"
#include "common/files/MTFile.h"
#include "datafiles/HashIndex.h"
#include "datafiles/TstIndexFile.h"

namespace {

// A QZDB3 database "<name>.qzdb" of the rows, through the writer.
void MakeDb(const std::string& name, const std::vector<std::string>& fields,
            const std::vector<std::vector<std::string>>& rows) {
    // The rows go to a tab-separated text file first, which the writer then reads through a spec
    // made in memory. Nothing is quoted, so a field or value must not contain a tab or a line
    // break. An ASSERT here leaves only this helper: a database that fails marks the test as
    // failed, but the test goes on with its next line.
    std::string text, list;
    for (size_t i = 0; i < fields.size(); ++i) {
        text += (i ? "\t" : "") + fields[i];
        list += (i ? "," : "") + fields[i];
    }
    text += "\n";
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) text += (i ? "\t" : "") + row[i];
        text += "\n";
    }
    WriteBytes(name + ".txt", text);
    IniFile spec;
    ASSERT_EQ(0, spec.ReadFromText("[D]\nPath=" + name + ".txt\nDelimiter=9\nFieldNamesOnFirstLine=True\nOutputFile=" +
                                   name + "\nOutputFields=" + list + "\n"));
    // Only one stderr capture can be active at a time, so it is ended before the ASSERT can leave
    // the function.
    testing::internal::CaptureStderr();
    int rc = CreateDb3FromSection(spec, "D");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(0, rc);
}

// Splits the key at its first dot: "Locality.Code" gives file Locality and field Code. A key
// without a dot would land whole in both, since npos + 1 is 0.
ArfIndexSpec Entry(int type, const std::string& key, const std::string& output) {
    ArfIndexSpec e;
    e.IndexType = type;
    size_t dot = key.find('.');
    e.KeyFile = key.substr(0, dot);
    e.KeyField = key.substr(dot + 1);
    e.OutputName = output;
    return e;
}

int Build(const ArfIndexSpec& e, std::string* err = nullptr) {
    testing::internal::CaptureStderr();
    int rc = BuildArfIndex(e);
    // The capture is ended even when the caller does not want the text, or the next CaptureStderr
    // would abort the run.
    std::string text = testing::internal::GetCapturedStderr();
    if (err) *err = text;
    return rc;
}

// The values a .hin index gives for a key: every candidate, or those whose
// record text (texts[value - 1]) is the key.
std::vector<uint64_t> HinValues(const std::string& path, const std::string& key, int* userVersion = nullptr,
                                const std::vector<std::string>* texts = nullptr) {
    MTFile file;
    EXPECT_EQ(0, file.Open(path.c_str(), OpenPafType_Disk));
    HashIndex index;
    EXPECT_EQ(0, index.BeginRead(file, 2));
    if (userVersion) *userVersion = index.GetUserVersion();
    HashIndexSearcher searcher;
    searcher.BeginSearch(&index, key.c_str());
    std::vector<uint64_t> values;
    // A value of 0 ends the loop just as an error code does, so v - 1 below cannot wrap round.
    while (searcher.SearchNext() == 0 && searcher.ValueFound()) {
        uint64_t v = searcher.ValueFound();
        // Where the index cannot tell by itself that a candidate has the key, the searcher has to
        // be told. Without texts such a candidate is accepted, so the result may hold records of
        // other keys; with texts a value beyond the list, or one whose text differs, is refused.
        if (searcher.NeedToCheck()) searcher.SetMatched(!texts || (v <= texts->size() && (*texts)[v - 1] == key));
        if (searcher.Matched()) values.push_back(v);
    }
    return values;
}

std::vector<int> TinValues(const std::string& path, const std::string& name) {
    TstIndexFile index;
    char error[256];
    EXPECT_EQ(0, index.Read(path.c_str(), error, sizeof error)) << error;
    int found[100];
    int n = index.Search(name.c_str(), found, 100);
    return std::vector<int>(found, found + n);
}

// For results taken without texts, where other candidates may stand beside the expected one and a
// test for equality would be too strict.
bool Contains(const std::vector<uint64_t>& values, uint64_t v) {
    return std::find(values.begin(), values.end(), v) != values.end();
}

}  // namespace

TEST(IntlIndexes, IntegerLookupHasASlotPerValueOfTheKeyDigits) {
    BuilderScratch dir;
    // Two-digit keys give 100 one-byte slots, 00 to 99, followed by one byte for each of the four
    // records. Slot v counts the record entries used up to value v, so the records of key v lie
    // from slots[v - 1] up to slots[v]. For 05 that is 2 up to 4: entries 2 and 3, at bytes 102
    // and 103.
    MakeDb("Locality", {"Code"}, {{"05"}, {"03"}, {"05"}, {""}});
    ASSERT_EQ(0, Build(Entry(kIntegerLookup, "Locality.Code", "Codes.idx")));
    std::string bytes = TestScratch::ReadAll("Codes.idx");
    ASSERT_EQ(104u, bytes.size());
    std::vector<int> slots(bytes.begin(), bytes.begin() + 100);
    EXPECT_EQ(1, slots[0]);
    EXPECT_EQ(1, slots[2]);
    EXPECT_EQ(2, slots[3]);
    EXPECT_EQ(2, slots[4]);
    EXPECT_EQ(4, slots[5]);
    EXPECT_EQ(4, slots[99]);
    EXPECT_EQ(4, bytes[100]);
    EXPECT_EQ(2, bytes[101]);
    std::vector<int> last = {bytes[102], bytes[103]};
    // Records 1 and 3 share the key 05; sorting accepts them in either order.
    std::sort(last.begin(), last.end());
    EXPECT_EQ((std::vector<int>{1, 3}), last);
    EXPECT_FALSE(std::filesystem::exists("tmp/Idx.in1"));

    // The number of slots depends on the key width, so two key files must agree on it: 2 digits
    // here against 5 in Synonym.
    MakeDb("Synonym", {"Code"}, {{"12345"}});
    ArfIndexSpec two = Entry(kIntegerLookup, "Locality.Code", "Two.idx");
    two.Key2File = "Synonym";
    two.Key2Field = "Code";
    std::string err;
    EXPECT_EQ(6213, Build(two, &err));
    EXPECT_NE(std::string::npos, err.find("Fields not same size: 2 5\n"));
}

TEST(IntlIndexes, FirstCharRecordsTheRunsOfEachParentsChildren) {
    BuilderScratch dir;
    // The links divide the eight groups: L1 owns 1 to 5, L2 owns 6 to 8, and L3 starts at 9, past
    // the last group, so it owns none.
    MakeDb("Locality", {"Name", "FirstGroupRecno"}, {{"L1", "1"}, {"L2", "6"}, {"L3", "9"}});
    MakeDb("Group", {"StreetName"},
           {{"1a"}, {"1b"}, {"Apple"}, {"#x"}, {"Bee"}, {"Ant"}, {"Bay"}, {"Avon"}});
    ASSERT_EQ(0, Build(Entry(kFirstChar, "Group.StreetName", "Street.fci")));
    std::string bytes = TestScratch::ReadAll("Street.fci");
    // A header and three parents, each a record of 36 two-byte numbers.
    ASSERT_EQ(72u * 4, bytes.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(0, memcmp(p, "QzFci\0", 6));
    EXPECT_EQ(1, ReadBigEndian16(p + 6));
    EXPECT_EQ(72, ReadBigEndian16(p + 8));
    EXPECT_STREQ("Group.StreetName", reinterpret_cast<const char*>(p + 10));
    // The header fills record 0, so parent n starts at 72 * n. Classes count from 1: a leading
    // digit 1 is class 1, A is 10 and B is 11. An entry is the position of a run's first child
    // within its parent, not its record number: Bay is group 7 but child 2 of L2.
    auto entry = [&](int parent, int cls) { return ReadBigEndian16(p + 72 * parent + 2 * (cls - 1)); };
    EXPECT_EQ(1, entry(1, 1));
    EXPECT_EQ(3, entry(1, 10));
    EXPECT_EQ(5, entry(1, 11));
    EXPECT_EQ(5, entry(1, 36));  // the child count
    EXPECT_EQ(0, entry(1, 2));
    EXPECT_EQ(3, entry(2, 10));  // A, B, A: the last run of A
    EXPECT_EQ(2, entry(2, 11));
    EXPECT_EQ(3, entry(2, 36));
    for (int c = 1; c <= 36; ++c) EXPECT_EQ(0, entry(3, c));  // no children
}

TEST(IntlIndexes, GeneralIndexesValueTheirFilesAndRuns) {
    BuilderScratch dir;
    MakeDb("Locality", {"Name", "Country"},
           {{"A", "AT"}, {"B", "AT"}, {"C", "CH"}, {"D", "DE"}, {"E", "DE"}});
    MakeDb("Synonym", {"Name"}, {{"S1"}, {"S2"}, {"S3"}, {"S4"}, {"S5"}, {"S6"}, {"S7"}, {"S8"}});
    ArfIndexSpec both = Entry(kGeneral, "Locality.Name", "Both.hin");
    both.Key2File = "Synonym";
    both.Key2Field = "Name";
    ASSERT_EQ(0, Build(both));
    // With two key files the value also tells the file: twice the record number, plus 1 for the
    // second file. Record 5 of Locality gives 10 and record 8 of Synonym gives 17.
    EXPECT_TRUE(Contains(HinValues("Both.hin", "E"), 10));
    EXPECT_TRUE(Contains(HinValues("Both.hin", "S8"), 17));

    MakeDb("Empty", {"Name"}, {});
    ArfIndexSpec plain = both;
    plain.Key2File = "Empty";
    plain.OutputName = "Plain.hin";
    ASSERT_EQ(0, Build(plain));
    // A second file without records leaves the plain record number, 5 instead of 10.
    EXPECT_TRUE(Contains(HinValues("Plain.hin", "E"), 5));

    MakeDb("Group", {"Kind"}, {{"A"}, {"B"}, {"A"}});
    ArfIndexSpec many = Entry(kGeneral, "Group.Kind", "Kind.hin");
    many.ManySameKeyValues = true;
    ASSERT_EQ(0, Build(many));
    const std::vector<std::string> kinds = {"A", "B", "A"};
    EXPECT_EQ((std::vector<uint64_t>{1, 3}), HinValues("Kind.hin", "A", nullptr, &kinds));

    const std::vector<std::string> codes = {"", "", "A", "A", "B", "", "B"};
    MakeDb("Point", {"Code"}, {{""}, {""}, {"A"}, {"A"}, {"B"}, {""}, {"B"}});
    // OnlyIndexFirstOccurrence keeps the first record of each run of equal neighbours, not of each
    // distinct key. A stands at 3 and 4 and gives 3 alone; B stands at 5 and 7, apart from each
    // other, and gives both.
    ArfIndexSpec first = Entry(kGeneral, "Point.Code", "First.hin");
    first.OnlyIndexFirstOccurrence = true;
    std::string err;
    ASSERT_EQ(0, Build(first, &err));
    EXPECT_NE(std::string::npos, err.find("Unique values: 5 / 7"));
    EXPECT_EQ(std::vector<uint64_t>{3}, HinValues("First.hin", "A", nullptr, &codes));
    std::vector<uint64_t> b = HinValues("First.hin", "B", nullptr, &codes);
    std::sort(b.begin(), b.end());
    EXPECT_EQ((std::vector<uint64_t>{5, 7}), b);
    EXPECT_EQ(std::vector<uint64_t>{6}, HinValues("First.hin", "", nullptr, &codes));
}

TEST(IntlIndexes, LocalityAndStreetPairsValueLocalityTimesGroupsPlusOne) {
    BuilderScratch dir;
    std::vector<std::vector<std::string>> localities, groups;
    // Locality l owns groups 3l - 2 to 3l: TOWN2 has 4 to 6, so STREET5 is one of its streets, and
    // STREET13 belongs to locality 5.
    for (int l = 1; l <= 10; ++l) localities.push_back({"TOWN" + std::to_string(l), std::to_string(3 * l - 2)});
    localities[4][0] = "";  // a locality without a name gives no keys
    for (int g = 1; g <= 30; ++g) groups.push_back({"STREET" + std::to_string(g)});
    MakeDb("Locality", {"Name", "FirstGroupRecno"}, localities);
    MakeDb("Group", {"StreetName"}, groups);
    ArfIndexSpec pair = Entry(kGeneral, "Locality.Name", "Pair.hin");
    pair.SecondFile = "Group";
    pair.SecondField = "StreetName";
    ASSERT_EQ(0, Build(pair));
    int version = 0;
    // The value packs both record numbers, and the key joins both names with a tab. With 30 groups
    // the factor is 31, so the pair gives 67; dividing by 31 returns locality 2, remainder group
    // 5.
    EXPECT_TRUE(Contains(HinValues("Pair.hin", "TOWN2\tSTREET5", &version), 2 * 31 + 5));
    EXPECT_EQ(1, version);
    EXPECT_TRUE(HinValues("Pair.hin", "\tSTREET13").empty());
}

TEST(IntlIndexes, TolerantIndexesNormaliseAndFilterWords) {
    BuilderScratch dir;
    MakeDb("Locality", {"Name"}, {{"St. Mary's"}, {"Old Town"}});
    MakeDb("Synonym", {"Name"}, {{"Saint Mary"}, {"St Marys"}});
    ArfIndexSpec names = Entry(kTolerantString, "Locality.Name", "Names.tin");
    names.Key2File = "Synonym";
    names.Key2Field = "Name";
    ASSERT_EQ(0, Build(names));
    // Names are put in capitals and punctuation becomes a blank, so "St. Mary's" is found as ST
    // MARY S. Records of the second file come back negative: Saint Mary, its record 1, gives -1.
    EXPECT_EQ(std::vector<int>{1}, TinValues("Names.tin", "ST MARY S"));
    EXPECT_EQ(std::vector<int>{-1}, TinValues("Names.tin", "SAINT MARY"));

    MakeDb("Group", {"StreetName"}, {{"THE OLD MILL"}, {"12A Road B2"}});
    // The skip word "old" in small letters removes nothing, because the words it is compared with
    // are already in capitals. SkipNumericWords drops words with a digit anywhere, such as 12A and
    // B2, not just pure numbers.
    struct Case {
        bool skipFirst;
        std::vector<std::string> skip;
        bool numeric;
        std::vector<std::string> present, absent;
    } cases[] = {
        {true, {}, false, {"OLD", "MILL"}, {"THE"}},
        {true, {"OLD"}, false, {"MILL"}, {"THE", "OLD"}},
        {false, {"old"}, false, {"THE", "OLD", "MILL"}, {}},
        {false, {}, true, {"ROAD"}, {"12A", "B2"}},
    };
    for (const Case& c : cases) {
        ArfIndexSpec words = Entry(kTolerantWords, "Group.StreetName", "Words.tin");
        words.Keys = {"StreetName"};
        words.SkipFirstWord = c.skipFirst;
        words.SkipWords = c.skip;
        words.SkipNumericWords = c.numeric;
        ASSERT_EQ(0, Build(words));
        for (const std::string& w : c.present) EXPECT_FALSE(TinValues("Words.tin", w).empty()) << w;
        for (const std::string& w : c.absent) EXPECT_TRUE(TinValues("Words.tin", w).empty()) << w;
    }

    MakeDb("Blank", {"Name", "Other"}, {{"", "x"}, {"", "y"}});
    // An older file is planted to show that it goes: an index without values counts as success,
    // yet a stale file must not stay behind and pass for the new one.
    WriteBytes("Blank.tin", "old");
    std::string err;
    ASSERT_EQ(0, Build(Entry(kTolerantString, "Blank.Name", "Blank.tin"), &err));
    EXPECT_NE(std::string::npos, err.find("No values. Index not created: Blank.tin\n"));
    EXPECT_FALSE(std::filesystem::exists("Blank.tin"));
}

TEST(IntlIndexes, AFieldMissingFromItsDatabaseFailsTheIndex) {
    BuilderScratch dir;
    MakeDb("Locality", {"Name"}, {{"A"}});
    std::string err;
    EXPECT_EQ(6212, Build(Entry(kGeneral, "Locality.Nope", "X.hin"), &err));
    EXPECT_NE(std::string::npos, err.find("'Nope' field not found in 'Locality' file\n"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("tmp/FormatArf.log").find("ERROR 6212 in creating index X.hin"));
    EXPECT_FALSE(std::filesystem::exists("X.hin"));
    // No index type has the number 9, which gives a code of its own, apart from the one for a
    // missing field.
    ArfIndexSpec unknown = Entry(9, "Locality.Name", "Y");
    EXPECT_EQ(6214, Build(unknown));
}
