/*
 * Checks the writer from the coding of a single field up to whole databases read back through
 * Db3File. The field tests feed values to a Db3WriterField through Decided. The database tests
 * write a text table and a spec, run the passes through Build and compare what the reader returns
 * with the rows that went in. File names are relative, so each test declares its BuilderScratch
 * before it writes anything. The last tests cover a bad input line, the browser and the text
 * export.
 */
#include "builder/columndb/Db3Writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "builder/columndb/Db3Browser.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/IniFile.h"
#include "common/ByteOrder.h"
#include "datafiles/Db3File.h"

namespace {

using Table = std::vector<std::vector<std::string>>;

// A tab-delimited table file with its names on the first line.
void WriteTable(const std::string& path, const std::vector<std::string>& names, const Table& rows) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i ? "\t" : "") + names[i];
    text += "\n";
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) text += (i ? "\t" : "") + row[i];
        text += "\n";
    }
    WriteBytes(path, text);
}

// Delimiter 9 is the code of the tab that WriteTable puts between values. The output takes the
// section's name, so section One gives One.qzdb. Lines in extra end up in the same section.
std::string Section(const std::string& name, const std::string& path, const std::vector<std::string>& fields,
                    const std::string& extra = "") {
    std::string list;
    for (size_t i = 0; i < fields.size(); ++i) list += (i ? "," : "") + fields[i];
    return "[" + name + "]\nPath=" + path + "\nDelimiter=9\nFieldNamesOnFirstLine=True\nOutputFile=" + name +
           "\nOutputFields=" + list + "\n" + extra;
}

// Builds one section of a spec text with the writer's three passes.
int Build(const std::string& specText, const char* section, Db3Writer& writer) {
    WriteBytes("spec.ini", specText);
    IniFile spec;
    // ASSERT macros need a function that returns void, so a failed read is reported here and the
    // build still goes on.
    EXPECT_EQ(0, spec.Read("spec.ini"));
    // Each step builds on the one before, so the first nonzero code skips the rest and is
    // returned.
    int rc = writer.ReadSpec(spec, section);
    if (rc == 0) rc = writer.FirstPass();
    if (rc == 0) rc = writer.SecondPass();
    if (rc == 0) rc = writer.Create();
    return rc;
}

// Db3File numbers records and fields from 1 and the vectors from 0, hence the added ones. A failed
// ASSERT leaves this function but not the test that called it.
void ExpectReadsBack(const std::string& path, const std::vector<std::string>& names, const Table& rows) {
    Db3File db;
    char error[256] = "";
    ASSERT_EQ(0, db.Open(path.c_str(), OpenPafType_Disk, error, sizeof error)) << error;
    ASSERT_EQ(rows.size(), db.RecordCount());
    ASSERT_EQ(names.size(), db.FieldCount());
    for (size_t f = 0; f < names.size(); ++f) EXPECT_STREQ(names[f].c_str(), db.FieldName(static_cast<int>(f) + 1));
    Db3RecordHolder holder;
    for (size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(0, db.ReadRecord(static_cast<int>(r) + 1, holder)) << r;
        for (size_t f = 0; f < names.size(); ++f)
            ASSERT_EQ(rows[r][f], holder[static_cast<int>(f) + 1]) << "record " << r + 1 << " field " << names[f];
    }
}

// Runs the first pass of one column without a table file. A column that earns a lookup table
// writes its values to this path, and fopen makes no folders, so tmp must already exist.
Db3WriterField Decided(const std::vector<std::string>& values) {
    Db3WriterField field("F", 0);
    for (const std::string& v : values) field.Observe(v.c_str());
    EXPECT_EQ(0, field.DecideCoding("tmp/Distinct_F.txt"));
    return field;
}

}  // namespace

TEST(Db3WriterField, DecidesTheCodingOfItsValues) {
    BuilderScratch dir;
    // For "0" and "7" the fixed length is 1, because 0 lies below 1, the smallest one-digit number
    // without a leading zero. -5 and 7 need 4 bits with the sign and their range of 13 needs 4 as
    // well, so the base stays 0. -33.86 and 151.2 give 3 digits before the point and 2 after it: 5
    // signed digits in 3 bytes.
    struct Case {
        std::vector<std::string> values;
        int type, width, fixedLength, digits, decimals;
        int64_t base;
    } cases[] = {
        {{"0800", "2000", "0600"}, kDb3Int, 2, 4, 4, 0, 0},
        {{"1", "22", "333"}, kDb3Int, 2, 0, 3, 0, 0},
        {{"0", "7"}, kDb3Int, 1, 1, 1, 0, 0},
        {{"5", "7"}, kDb3Int, 1, 0, 1, 0, 4},
        {{"-5", "7"}, kDb3SignedInt, 1, 0, 1, 0, 0},
        {{"-1", "200"}, kDb3SignedInt, 2, 0, 3, 0, -2},
        {{"1.5", "2.25"}, kDb3FixedFloat, 2, 0, 3, 2, 0},
        {{"-33.86", "151.2"}, kDb3SignedFixedFloat, 3, 0, 5, 2, 0},
        // Text gets a code of its own: its width is known after the second pass.
        {{"+5", "6"}, kDb3Char, 0, 0, 0, 0, 0},
        {{" 5", "6"}, kDb3Char, 0, 0, 0, 0, 0},
        // Numbers whose text the number would not give back stay text.
        {{"007", "12"}, kDb3Char, 0, 0, 0, 0, 0},
        {{"-0", "5"}, kDb3Char, 0, 0, 0, 0, 0},
        {{"", ""}, kDb3Char, 0, 0, 0, 0, 0},
        {{"abc", "abcde"}, kDb3VarChar, 0, 0, 0, 0, 0},
        {{"x", "y", "z"}, kDb3Char, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Db3WriterField f = Decided(c.values);
        // The label reads two values, so a new case needs at least two.
        std::string label = c.values[0] + "," + c.values[1];
        EXPECT_EQ(c.type, f.iType) << label;
        EXPECT_EQ(c.width, f.iWidth) << label;
        EXPECT_EQ(c.fixedLength, f.iFixedLength) << label;
        EXPECT_EQ(c.digits, f.iDigits) << label;
        EXPECT_EQ(c.decimals, f.iDecimals) << label;
        EXPECT_EQ(c.base, f.iBase) << label;
    }
    // Text of two or more characters gets a code of its own; single characters do not.
    EXPECT_TRUE(Decided({"abc", "abcde"}).oHuffman.Populated());
    EXPECT_FALSE(Decided({"x", "y"}).oHuffman.Populated());
}

TEST(Db3WriterField, StoresNumbersAgainstTheirBaseAndMarksTheBase) {
    BuilderScratch dir;
    // The bytes are what a record would hold. -1 and 200 have base -2, so -1 is stored as 1; the
    // width is 2 because 200 becomes 202, above the 127 of one signed byte. 1.5 is scaled to the
    // two decimals of 2.25 and becomes 150. An empty text fills its width with zeros.
    struct Case {
        std::vector<std::string> values;
        const char* value;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {{"0", "7"}, "0", {255}},
        {{"5", "7"}, "7", {3}},
        {{"1.5", "2.25"}, "1.5", {0, 150}},
        {{"1.2.3", "1.555"}, "1.2.3", {0x04, 0xB0}},
        {{"-1", "200"}, "-1", {0, 1}},
        {{"0800", "2000", "0600"}, "800", {0x03, 0x20}},
        {{"a", "b"}, "", {0}},
    };
    for (const Case& c : cases) {
        Db3WriterField f = Decided(c.values);
        unsigned char out[16];
        size_t size = 0;
        ASSERT_EQ(0, f.CompressField(c.value, out, sizeof out, size)) << c.value;
        EXPECT_EQ(c.bytes, std::vector<unsigned char>(out, out + size)) << c.value;
    }
    // A value too big for the width is logged and stored as empty.
    Db3WriterField f = Decided({"1", "9"});
    // The first byte starts at 9, so a zero afterwards shows that CompressField wrote it. The
    // column of 1 and 9 has one byte and base 0, which 300 overflows.
    unsigned char out[4] = {9};
    size_t size = 0;
    EXPECT_EQ(0, f.CompressField("300", out, sizeof out, size));
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(150, ParseScaledDecimal("1.5", 2));
    EXPECT_EQ(-12, ParseScaledDecimal("-0.125", 2));
    EXPECT_EQ(70, ParseScaledDecimal("7", 1));
}

TEST(Db3WriterField, KeepsALookupTableOnlyForRepeatedValues) {
    BuilderScratch dir;
    std::vector<std::string> repeated;
    // Two names over 200 values give 100 uses each, well above the 10 a lookup table has to pass,
    // and a 1-byte index replaces up to 14 characters.
    for (int i = 0; i < 200; ++i) repeated.push_back(i % 2 ? "NORTH SYDNEY" : "BONDI JUNCTION");
    Db3WriterField lookup = Decided(repeated);
    EXPECT_TRUE(lookup.bLookup);
    EXPECT_EQ(1, lookup.iLookupIndexWidth);
    EXPECT_EQ("BONDI JUNCTION\nNORTH SYDNEY\n", TestScratch::ReadAll("tmp/Distinct_F.txt"));

    // The count is still 0 when the empty value arrives: 0 % 16384 is 0 and 0 / 1 is below 10, so
    // the first Observe ends the collection.
    repeated.insert(repeated.begin(), "");
    EXPECT_FALSE(Decided(repeated).bLookup);  // collection stops at a leading empty value
    // 200 uses of one value would be plenty, but a text of length 1 is below the minimum of 2.
    EXPECT_FALSE(Decided(std::vector<std::string>(200, "Q")).bLookup);

    // A lookup field may differ by 2 in length and stay fixed-width text.
    std::vector<std::string> lengths;
    // The lengths 3 and 5 differ by exactly 2. Without the repeats the same two texts become
    // variable text, as the first test expects.
    for (int i = 0; i < 200; ++i) lengths.push_back(i % 2 ? "abc" : "abcde");
    EXPECT_EQ(kDb3Char, Decided(lengths).iType);
}

TEST(Db3Writer, WritesEveryLayoutThatReadsBackValueForValue) {
    BuilderScratch dir;
    // The fixed seed gives the same tables on each run, which the layouts expected below rely on.
    std::mt19937 random(7);
    // Five streets over 300 rows average 60 uses, enough for a lookup table. Their lengths run
    // from 7 to 15, so they become variable text, and their 54 characters together stay under the
    // 200 that would bring a Huffman code.
    const std::vector<std::string> streets = {"GEORGE ST", "PITT ST", "KING STREET", "MACQUARIE PLACE", "O'CONNELL ST"};
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Every type of field, all values present.
    std::vector<std::string> names = {"Id", "Level", "Price", "Lat", "Code", "Street", "Note", "Postcode", "Kind", "Empty"};
    Table full;
    for (int r = 0; r < 300; ++r) {
        std::string note(static_cast<size_t>(1 + pick(40)), static_cast<char>('a' + pick(26)));
        // Level runs from -4 to 4 to get a signed integer. Postcode runs from 0800 to 0898: its
        // zeros would make it text if all its values did not have the same length. Empty stays
        // blank in every row to cover a column without values.
        full.push_back({std::to_string(100000 + r * 37), std::to_string(pick(9) - 4),
                        std::to_string(pick(900) + 100) + "." + std::to_string(10 + pick(90)),
                        "-33." + std::to_string(100000 + pick(899999)), "C" + std::to_string(1000 + pick(9000)),
                        streets[static_cast<size_t>(pick(5))], note, std::string("0") + std::to_string(800 + pick(99)),
                        std::to_string(pick(3)), ""});
    }
    // The same with most values missing.
    Table sparse = full;
    // pick(4) is 0 about one time in four, so roughly three quarters of the values are blanked.
    for (auto& row : sparse)
        for (size_t f = 0; f < row.size(); ++f)
            if (pick(4)) row[f] = "";
    // Fixed widths: one number a record among many empty fields.
    std::vector<std::string> wideNames;
    for (int f = 0; f < 12; ++f) wideNames.push_back("N" + std::to_string(f));
    Table one;
    // Record r has its one number in column r % 12 and eleven empty fields beside it.
    for (int r = 0; r < 100; ++r) {
        std::vector<std::string> row(12);
        row[static_cast<size_t>(r % 12)] = std::to_string(1000 + r);
        one.push_back(row);
    }
    Table ints;
    // The first record is "0" in all twelve columns. That equals the base, so it is stored as the
    // marker and has to come back as "0", not as an empty value.
    for (int r = 0; r < 100; ++r) ints.push_back(std::vector<std::string>(12, std::to_string(r * 3)));

    // The four cases pair fixed and variable record size with and without presence bytes, so each
    // of the four layouts is written and read once.
    struct Case {
        const char* name;
        const std::vector<std::string>* names;
        const Table* rows;
        bool fixed;
        int presence;
    } cases[] = {{"Ints", &wideNames, &ints, true, 0},
                 {"One", &wideNames, &one, true, 2},
                 {"Full", &names, &full, false, 0},
                 {"Sparse", &names, &sparse, false, 2}};
    for (const Case& c : cases) {
        WriteTable(std::string(c.name) + ".txt", *c.names, *c.rows);
        Db3Writer writer;
        ASSERT_EQ(0, Build(Section(c.name, std::string(c.name) + ".txt", *c.names), c.name, writer)) << c.name;
        EXPECT_EQ(c.fixed, writer.bFixedSize) << c.name;
        EXPECT_EQ(c.presence, writer.iPresenceBytes) << c.name;
        ExpectReadsBack(std::string(c.name) + ".qzdb", *c.names, *c.rows);
    }
    // Every type appears in the full table.
    Db3File db;
    // The name is given without its extension here, while ExpectReadsBack passes the full file
    // name.
    ASSERT_EQ(0, db.Open("Full", OpenPafType_Disk));
    std::vector<unsigned> types;
    for (int f = 1; f <= 10; ++f) types.push_back(db.FieldType(f));
    // The numbers are Db3FieldType values in the order of names: Street and Note are variable text
    // (6), and the Empty column is fixed text (5).
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3, 4, 5, 6, 6, 1, 1, 5}), types);
    EXPECT_FALSE(std::filesystem::exists("tmp/Records.tmp"));
}

TEST(Db3Writer, HeaderCarriesTheMetaDataAndTheCrcOfZlib) {
    BuilderScratch dir;
    WriteTable("t.txt", {"A", "B"}, {{"1", "x"}, {"2", "yy"}});
    Db3Writer writer;
    // The list gives the fields in another order than the table and one in another case. The
    // output follows the list but keeps the table's spelling, as the last two checks show. The
    // blank MetaData1 is left out, so MetaData3 becomes the single entry.
    ASSERT_EQ(0, Build(Section("T", "t.txt", {"B", "a"}, "DatabaseName=Test\nDatabaseId=42\nMetaData3=abcd\nMetaData1=\n"),
                       "T", writer));
    EXPECT_EQ(8, writer.iMetaDataSize);  // "abcd" and its NUL, padded
    std::string bytes = TestScratch::ReadAll("T.qzdb");
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // The header's own length is the big-endian 16-bit number at byte 6. Its last four bytes hold
    // the CRC-32 of all the header bytes before them, so the sum stops four bytes short.
    unsigned length = ReadBigEndian16(p + 6);
    EXPECT_EQ(0u, length % 4);
    uLong crc = crc32(0L, p, length - 4);
    EXPECT_EQ(crc, ReadBigEndian32(p + length - 4));
    Db3File db;
    ASSERT_EQ(0, db.Open("T.qzdb", OpenPafType_Disk));
    EXPECT_STREQ("Test", db.DatabaseName());
    EXPECT_EQ(42u, db.DatabaseId());
    EXPECT_EQ(std::vector<std::string>{"abcd"}, db.MetaData());
    EXPECT_STREQ("B", db.FieldName(1));
    EXPECT_STREQ("A", db.FieldName(2));
}

TEST(Db3Writer, BuildsTheListedDatabasesAndStopsAtTheFirstFailure) {
    BuilderScratch dir;
    WriteTable("t.txt", {"A", "B"}, {{"1", "x"}});
    WriteBytes("empty.txt", "A\tB\n");
    // The spaces around Empty must not become part of the name. The sections are built in list
    // order: One and Empty are finished before Bad asks for a column C that the table lacks, and
    // Three is not started.
    std::string spec = "[ARF]\nFiles=One, Empty ,Bad,Three\n" + Section("One", "t.txt", {"A"}) +
                       Section("Empty", "empty.txt", {"A", "B"}) + Section("Bad", "t.txt", {"A", "C"}) +
                       Section("Three", "t.txt", {"B"});
    // This section is not in the Files list, so it is built by name further down. It also writes
    // the flag as 1 instead of True.
    spec += "[Db]\nPath=t.txt\nDelimiter=9\nFieldNamesOnFirstLine=1\nOutputFile=db\nOutputFields=A\n";
    WriteBytes("spec.ini", spec);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_DB3W_UNKNOWN_FIELD, CreateDb3FromSpec("spec.ini"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Field 'C' not found in list of fields\n"));
    EXPECT_TRUE(std::filesystem::exists("One.qzdb"));
    EXPECT_FALSE(std::filesystem::exists("Three.qzdb"));

    // An empty table: no records, text fields of width 0.
    Db3File empty;
    ASSERT_EQ(0, empty.Open("Empty", OpenPafType_Disk));
    EXPECT_EQ(0u, empty.RecordCount());
    EXPECT_EQ(5u, empty.FieldType(1));
    EXPECT_EQ(0u, empty.FieldSize(1));

    IniFile ini;
    ini.Read("spec.ini");
    EXPECT_EQ(0, CreateDb3FromSection(ini, "Db"));
    EXPECT_TRUE(std::filesystem::exists("db.qzdb"));

    // The file can be read but has no [ARF] section, so the spec error comes from the missing
    // section and not from opening the file.
    WriteBytes("missing.ini", "[X]\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_DB3W_SPEC, CreateDb3FromSpec("missing.ini"));
    EXPECT_EQ("[ARF] section missing\n", testing::internal::GetCapturedStderr());
}

TEST(Db3Writer, RefusesABadLineAndLeavesTheOldDatabase) {
    BuilderScratch dir;
    WriteTable("t.txt", {"A", "B"}, {{"1", "x"}, {"2", "y"}});
    std::string spec = Section("T", "t.txt", {"A", "B"});
    Db3Writer first;
    ASSERT_EQ(0, Build(spec, "T", first));
    // Taken before the input changes, to compare with after the failed build.
    std::string before = TestScratch::ReadAll("T.qzdb");
    WriteBytes("t.txt", "A\tB\n1\tx\n2\n3\tz\n");
    Db3Writer second;
    testing::internal::CaptureStderr();
    EXPECT_EQ(6305, Build(spec, "T", second));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Line 3 of file 't.txt'"));
    EXPECT_EQ(before, TestScratch::ReadAll("T.qzdb"));
    // The exact folder list shows that the failed build leaves no temporary output beside the old
    // database.
    EXPECT_EQ((std::vector<std::string>{"T.qzdb", "spec.ini", "t.txt", "tmp"}), FolderNames("."));
}

TEST(Db3Writer, BrowserAndTextExportReadTheDatabaseBack) {
    BuilderScratch dir;
    WriteTable("t.txt", {"A", "B"}, {{"1", "x"}, {"2", "yy"}});
    Db3Writer writer;
    ASSERT_EQ(0, Build(Section("T", "t.txt", {"A", "B"}, "DatabaseName=Tiny\nMetaData1=Made here\n"), "T", writer));
    {
        // N shows record 1; P then asks for record 0, which the reader refuses.
        ConsoleAnswers answers("T\nN\nP\n");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(6104, Db3Browser());
        std::string out = testing::internal::GetCapturedStdout();
        // Fetching the text also ends the capture, which has to happen before stderr is captured
        // again below; the text itself is not checked.
        testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, out.find("Database name    : Tiny\n"));
        EXPECT_NE(std::string::npos, out.find("\tMade here\n"));
        EXPECT_NE(std::string::npos, out.find("\tA Int(1)\n"));
        EXPECT_NE(std::string::npos, out.find("Recno 1:\nA: 1\nB: x\nRecno 0:\n"));
    }
    // The first ConsoleAnswers has gone out of scope with its block, so the two sets of answers do
    // not overlap.
    ConsoleAnswers answers("1\n");  // the first database listed
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, ExportDb3ToText("out.txt"));
    testing::internal::GetCapturedStderr();
    // The export equals the input table, the line of names included.
    EXPECT_EQ("A\tB\n1\tx\n2\tyy\n", TestScratch::ReadAll("out.txt"));
}
