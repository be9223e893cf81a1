/*
 * Checks how a data-source spec splits, copies and joins record lines, and how it is read from and
 * written to an INI section. Two small builders set up delimited and fixed-width specs in memory,
 * while ReadFrom parses INI text and passes section S to ReadSection. Split results are flattened
 * with a bar between fields so that a table row can state them as one string. The tests of the
 * first-line check and of writing also go through files opened by bare name in the scratch
 * directory. Failing input is checked for what it leaves behind as well as for its return value.
 */
#include "builder/frame/DataSourceSpec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/IniFile.h"

namespace {

DataSourceSpec Delimited(char delimiter, char quote, int fields) {
    DataSourceSpec spec;
    spec.Delimiter = delimiter;
    spec.QuoteChar = quote;
    spec.FieldCount = fields;
    return spec;
}

// Delimiter stays 0, which selects fixed-width splitting, and the count is taken from the list so
// that the two agree.
DataSourceSpec Fixed(std::vector<int> sizes) {
    DataSourceSpec spec;
    spec.FieldSizes = sizes;
    spec.FieldCount = static_cast<int>(sizes.size());
    return spec;
}

// The bar stands between fields, so "a||" means three fields with the last two empty. An empty
// list and a list of one empty string both give "".
std::string Joined(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "|" : "") + fields[i];
    return out;
}

// Reads one section of INI text into a spec (over the given one).
int ReadFrom(const std::string& text, DataSourceSpec& spec) {
    IniFile ini;
    EXPECT_EQ(0, ini.ReadFromText(text));
    return spec.ReadSection(ini.FindSection("S"));
}

}  // namespace

TEST(DataSourceSpec, SplitsEveryFormOfLine) {
    // fields is the expected result after Joined, checked for failing lines too. A character after
    // a closing quote stops the split: "#x#y,z" keeps x and reports 1. A quote inside an unquoted
    // field is kept and the split goes on: "a#b,c" gives both fields but returns false. present
    // may exceed FieldCount: "a,b,c,d" read with two fields reports 4.
    struct Case {
        DataSourceSpec spec;
        const char* line;
        bool trim;
        const char* fields;
        bool ok;
        int present;
    } cases[] = {
        {Delimited(',', '#', 4), "a, #b,c# ,#d##e#,", false, "a|b,c|d#e|", true, 4},
        {Delimited(',', '#', 2), "#abc", false, "abc|", false, 1},
        {Delimited(',', '#', 3), "#x#y,z", false, "x||", false, 1},  // a stray quote
        {Delimited(',', '#', 3), "#x#,#y#z#,w", false, "x|y|", false, 2},
        {Delimited(',', '#', 2), "a#b,c", false, "a#b|c", false, 2},
        {Delimited(',', '#', 3), "a,##,", false, "a||", true, 3},
        {Delimited(',', '#', 3), "a,b", false, "a|b|", true, 2},
        {Delimited(' ', '"', 3), "a  b", false, "a||b", true, 3},
        {Delimited('|', 0, 3), " 'a' |\"b\"|c|d", true, "a|b|c", true, 4},  // one field more
        {Delimited(',', '#', 2), "a,#b#,", false, "a|b", true, 3},
        {Delimited(',', '#', 2), "a,b,c,d", false, "a|b", true, 4},
        {Delimited('|', 0, 2), "", false, "|", true, 1},
        {Fixed({3, 3, 3}), "abcdef", false, "abc|def|", true, 2},
        {Fixed({3, 3, 3}), "ab defghi", false, "ab|def|ghi", true, 3},
        {Fixed({3, 5}), "abcde", false, "abc|de", true, 2},
        {DataSourceSpec(), "abc", false, "", false, 0},
    };
    for (Case& c : cases) {
        std::vector<char> line(c.line, c.line + strlen(c.line) + 1);
        // Adjacent fixed-width fields have no separator that a terminator could overwrite, so the
        // line needs one spare byte per field: "abcdef" with three widths gets 7 + 3 = 10 bytes.
        line.resize(line.size() + static_cast<size_t>(c.spec.FieldCount));
        std::vector<char*> fields(static_cast<size_t>(c.spec.FieldCount) + 1);
        // No split reports -1, so the row expecting 0 proves that present is written even when
        // there is no way to split.
        int present = -1;
        EXPECT_EQ(c.ok, c.spec.SplitLine(line.data(), fields.data(), false, c.trim, &present)) << c.line;
        std::vector<std::string> got(fields.begin() + 1, fields.end());
        EXPECT_EQ(c.fields, Joined(got)) << c.line;
        EXPECT_EQ(c.present, present) << c.line;
        EXPECT_STREQ("", fields[0]);
        std::vector<std::string> list;
        EXPECT_EQ(c.ok, c.spec.SplitLineToList(c.line, list, false, c.trim));
        // Comparing the lists also catches a wrong number of fields, which the joined text can
        // hide when there are none.
        EXPECT_EQ(got, list) << c.line;
    }
}

TEST(DataSourceSpec, NormalisingKeepsWhatTheSeparatorsNeed) {
    std::vector<std::string> list;
    Delimited(',', 0, 1).SplitLineToList("o`neil\\ab", list, true, false);
    EXPECT_EQ("O'NEIL/AB", list[0]);
    // Upper-casing would turn the separator q into Q and leave the line as one field, so here the
    // letters keep their case.
    Delimited('q', 0, 2).SplitLineToList("abqcd", list, true, false);
    EXPECT_EQ("ab|cd", Joined(list));
    // With the backquote as separator just that replacement is left out; letters and the backslash
    // are still converted.
    Delimited('`', 0, 2).SplitLineToList("a`b\\", list, true, false);
    EXPECT_EQ("A|B/", Joined(list));
}

TEST(DataSourceSpec, GetsOneFieldWithoutChangingTheLine) {
    char out[8];
    DataSourceSpec quoted = Delimited(',', '#', 3);
    const char* line = "#a,b#,c";
    EXPECT_TRUE(quoted.GetField(line, 1, out, 7));
    EXPECT_STREQ("a,b", out);
    EXPECT_TRUE(quoted.GetField(line, 2, out, 7));
    EXPECT_STREQ("c", out);
    // The comma inside the quotes does not separate, so the line has two fields. GetField refuses
    // the third, where SplitLine would give an empty one.
    EXPECT_FALSE(quoted.GetField(line, 3, out, 7));
    EXPECT_FALSE(quoted.GetField(line, 0, out, 7));
    EXPECT_FALSE(quoted.GetField("a#b,c", 1, out, 7));
    EXPECT_STREQ("a#b", out);
    EXPECT_FALSE(quoted.GetField("#open", 1, out, 7));
    // Unquoted, the value is x#y. Cutting it to max characters still counts as success.
    EXPECT_TRUE(quoted.GetField("#x##y#", 1, out, 2));
    EXPECT_STREQ("x#", out);
    EXPECT_TRUE(Delimited(',', 0, 3).GetField("a,,c", 3, out, 7));
    EXPECT_STREQ("c", out);
    DataSourceSpec fixed = Fixed({3, 4});
    EXPECT_TRUE(fixed.GetField("ab cd  ", 2, out, 7));
    EXPECT_STREQ("cd", out);
    // The second field has 2 of its 4 characters here, which GetField refuses although SplitLine
    // accepts a short last field.
    EXPECT_FALSE(fixed.GetField("ab cd", 2, out, 7));
}

TEST(DataSourceSpec, JoinsFieldsAndRefusesWhatDoesNotFit) {
    const char* values[] = {nullptr, "AB", "", "C#D"};
    char out[32];
    EXPECT_TRUE(Delimited(',', '#', 3).JoinFields(out, sizeof out, values));
    EXPECT_STREQ("#AB#,,#C##D#", out);
    // The whole line takes 12 characters and a terminator. In 8 bytes the third field does not
    // fit, and what remains is the first field, a comma and the empty second field.
    EXPECT_FALSE(Delimited(',', '#', 3).JoinFields(out, 8, values));
    EXPECT_STREQ("#AB#,", out);
    const char* fixed[] = {nullptr, "A", "BCD"};
    // A short value is padded to its width and a long one is cut to it; neither is a failure.
    EXPECT_TRUE(Fixed({3, 2}).JoinFields(out, sizeof out, fixed));
    EXPECT_STREQ("A  BC", out);
    // A long value is quoted whole.
    std::string longValue(300, 'x');
    const char* big[] = {nullptr, longValue.c_str()};
    std::vector<char> wide(400);
    EXPECT_TRUE(Delimited(',', '"', 1).JoinFields(wide.data(), 400, big));
    EXPECT_EQ(302u, strlen(wide.data()));
}

TEST(DataSourceSpec, ParsesKeyValues) {
    EXPECT_EQ(0, DataSourceSpec::ParseCharValue(""));
    // A single digit is read as a character code, so the digit 5 itself has to be given as 53.
    EXPECT_EQ('\t', DataSourceSpec::ParseCharValue("9"));
    EXPECT_EQ(';', DataSourceSpec::ParseCharValue(";"));
    EXPECT_EQ('5', DataSourceSpec::ParseCharValue("53"));
    EXPECT_EQ('|', DataSourceSpec::ParseCharValue("|"));
    // A negative number wraps to the byte 256 - 90 = 166.
    EXPECT_EQ(static_cast<char>(166), DataSourceSpec::ParseCharValue("-90"));
    EXPECT_FALSE(DataSourceSpec::ParseBoolValue("Yes"));
    EXPECT_TRUE(DataSourceSpec::ParseBoolValue("1"));
    EXPECT_TRUE(DataSourceSpec::ParseBoolValue("TRUE"));
}

TEST(DataSourceSpec, ReadsSectionsAndRefusesBadSizes) {
    DataSourceSpec spec;
    EXPECT_EQ(0, ReadFrom("[S]\nDelimiter=|\nQuoteChar=\nFieldNames=A, B,,C\n", spec));
    EXPECT_EQ(4, spec.FieldCount);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "", "C"}), spec.FieldNames);
    EXPECT_EQ('|', spec.Delimiter);
    EXPECT_EQ(3, spec.FieldNumber("3"));
    EXPECT_EQ(2, spec.FieldNumber("b"));
    EXPECT_EQ(0, spec.FieldNumber("X"));

    DataSourceSpec empty;
    // A key with an empty value still counts as one field.
    EXPECT_EQ(0, ReadFrom("[S]\nFieldNames=\n", empty));
    EXPECT_EQ(1, empty.FieldCount);

    DataSourceSpec twoThree;
    EXPECT_EQ(ERR_DSSPEC_SIZES_COUNT, ReadFrom("[S]\nFieldNames=A,B\nFieldSizes=1,2,3\n", twoThree));
    DataSourceSpec zero;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_DSSPEC_ZERO_SIZE, ReadFrom("[S]\nFieldSizes=3,0,2\n", zero));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("\t3,0,2\n"));

    // A section read over defaults changes only what it names.
    DataSourceSpec over;
    over.Delimiter = ',';
    EXPECT_EQ(0, ReadFrom("[S]\nPath=\nFieldSizes=4,5\n", over));
    EXPECT_EQ(',', over.Delimiter);
    EXPECT_EQ((std::vector<int>{4, 5}), over.FieldSizes);
}

TEST(DataSourceSpec, ChecksTheNamesOnTheFirstLine) {
    // The names end at the first empty field, so x after the gap is ignored and the count is 2.
    BuilderScratch dir;
    dir.Write("data.txt", "id|name||x\r\n1|a||\n");
    const std::string head = "[S]\nPath=data.txt\nDelimiter=124\nFieldNamesOnFirstLine=True\n";
    struct Case {
        std::string keys;
        int code;
        int count;
    } cases[] = {
        {"", 0, 2},
        {"FieldNames=ID,NAME\n", 0, 2},
        {"FieldNames=A,B,C\n", ERR_DSSPEC_NAME_COUNT, 3},
        {"FieldNames=ID,NOM\n", ERR_DSSPEC_NAME_DIFFERS, 2},
    };
    for (const Case& c : cases) {
        // ReadSection writes over current values, so a reused spec would carry names from one case
        // into the next.
        DataSourceSpec spec;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.code, ReadFrom(head + c.keys, spec)) << c.keys;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.count, spec.FieldCount) << c.keys;
    }
    DataSourceSpec names;
    ReadFrom(head, names);
    EXPECT_EQ((std::vector<std::string>{"id", "name"}), names.FieldNames);

    dir.Write("blank.txt", "|a\n");
    dir.Write("quote.txt", "\"a|b\n");
    dir.Write("none.txt", "");
    struct Bad {
        const char* file;
        int code;
    } bad[] = {{"blank.txt", ERR_DSSPEC_NO_NAMES},
               {"quote.txt", ERR_DSSPEC_FIRST_LINE},
               {"none.txt", ERR_DSSPEC_READ},
               {"missing.txt", ERR_DSSPEC_OPEN}};
    for (const Bad& b : bad) {
        DataSourceSpec spec;
        testing::internal::CaptureStderr();
        EXPECT_EQ(b.code, ReadFrom(std::string("[S]\nPath=") + b.file +
                                       "\nDelimiter=124\nQuoteChar=34\nFieldNamesOnFirstLine=1\n",
                                   spec))
            << b.file;
        testing::internal::GetCapturedStderr();
    }
}

TEST(DataSourceSpec, WritesWhatItReadsAndHidesTheConnection) {
    BuilderScratch dir;
    DataSourceSpec spec;
    EXPECT_EQ(0, ReadFrom("[S]\nPath=p.txt\nDelimiter=|\nQuoteChar=-90\nFieldNames=A,B\nFieldSizes=3,4\n"
                          "ConnectionString=Server=x;Pwd=secret\nTableName=T\nCommandText=select secret\n",
                          spec));
    FILE* f = fopen("spec.txt", "w");
    spec.Write(f);
    fclose(f);
    std::string text = TestScratch::ReadAll("spec.txt");
    EXPECT_EQ("Path=p.txt\nDelimiter=124\nQuoteChar=-90\nFieldNamesOnFirstLine=False\nConnectionString=***\n"
              "TableName=T\nCommandText=***\nFieldNames=A,B\nFieldSizes=3,4\n",
              text);

    // Goes through a section and back: separators, names and sizes survive, but the connection
    // returns as the mask, not as the original text.
    IniFile ini;
    IniSection* section = ini.AddSection("S");
    spec.WriteSection(section);
    DataSourceSpec back;
    ASSERT_EQ(0, back.ReadSection(section));
    EXPECT_EQ(spec.Delimiter, back.Delimiter);
    EXPECT_EQ(spec.QuoteChar, back.QuoteChar);
    EXPECT_EQ(spec.FieldNames, back.FieldNames);
    EXPECT_EQ(spec.FieldSizes, back.FieldSizes);
    EXPECT_EQ("***", back.ConnectionString);
}

TEST(DataSourceSpec, WarnsOfAFieldKeyThatNamesNoField) {
    DataSourceSpec spec = Delimited(',', 0, 2);
    spec.FieldNames = {"A", "B"};
    spec.SpecName = "Point";
    IniFile ini;
    ini.ReadFromText("[S]\nX=b\nY=Q\nZ=\n");
    IniSection* s = ini.FindSection("S");
    // The non-zero start values tell a field set to 0 from one left alone: Y names no field and Z
    // is empty, so both become 0, while W has no key and stays 9.
    int x = 0, y = 5, z = 7, w = 9;
    spec.LookupFieldKey(s, "X", x, false);
    testing::internal::CaptureStderr();
    spec.LookupFieldKey(s, "Y", y, false);
    spec.LookupFieldKey(s, "Z", z, true);
    spec.LookupFieldKey(s, "W", w, false);
    // The exact match also proves that the allowed empty key and the absent key print nothing.
    EXPECT_EQ("No field 'Q' in Point file\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(2, x);
    EXPECT_EQ(0, y);
    EXPECT_EQ(0, z);
    EXPECT_EQ(9, w);
}
