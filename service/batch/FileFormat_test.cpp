/*
 * Checks format discovery and line splitting from the caller's side. Discovery cases write bytes
 * into a scratch directory, run DiscoverFormat on that path and compare the code, the error text
 * and the layout found. Split cases call the splitters directly and reuse the same output
 * variables, so that anything left over from an earlier call would show. The address case sets up
 * a configuration file before it loads the real standardiser, and runs DiscoverFormat first
 * because DiscoverAddressFields works on the format that call filled.
 */
#include "service/batch/FileFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "common/config/CorvaneConfig.h"
#include "service/core/ServiceLibraries.h"

namespace {

// The last line gets the terminator too: {"a", "b"} gives "a\nb\n", and an empty list gives an
// empty text.
std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return text;
}

// The code has no initial value; Discover sets it before it returns the object.
struct Discovered {
    int code;
    std::string error;
    DiscoveredFileFormat format;
};

// Uses one file name for all inputs, so a scratch directory holds one upload at a time.
Discovered Discover(const TestScratch& scratch, const std::string& bytes, int maxLines = 1000) {
    Discovered d;
    std::string path = scratch.Write("upload.txt", bytes);
    d.code = DiscoverFormat(d.format, path.c_str(), maxLines, d.error);
    return d;
}

TEST(FileFormatTest, CsvWithHeaderAndPostcodes) {
    TestScratch scratch;
    std::vector<std::string> lines{"Name,Street,Postcode,Town"};
    // The third column carries 2000 to 2007 under the word "Postcode", which is the evidence for a
    // header.
    for (int i = 0; i < 8; ++i)
        lines.push_back("Person " + std::to_string(i) + "," + std::to_string(10 + i) + " Smith St," +
                        std::to_string(2000 + i) + ",Sydney");
    Discovered d = Discover(scratch, Lines(lines, "\r\n"));
    ASSERT_EQ(d.code, 0) << d.error;
    EXPECT_EQ(d.format.Delimiter(), ',');
    EXPECT_EQ(d.format.Qualifier(), 0);
    EXPECT_TRUE(d.format.HasHeader());
    EXPECT_EQ(d.format.FieldNames(), (std::vector<std::string>{"Name", "Street", "Postcode", "Town"}));
    // Sizes are the longest value of the column with the header counted: "10 Smith St" gives 11,
    // while "Postcode" gives 8 although its values have four digits.
    EXPECT_EQ(d.format.FieldSizes(), (std::vector<int>{8, 11, 8, 6}));
    EXPECT_STREQ(d.format.lineEnd, "\r\n");
    EXPECT_EQ(d.format.lineCount, 9);  // the lines read, not the final empty read
    EXPECT_EQ(d.format.confidence, 90);
    EXPECT_EQ(d.format.Encoding(), kEncodingWindows1252);

    // The same with words in the third column: no header.
    for (size_t i = 1; i < lines.size(); ++i) lines[i] = "Person,Street,Word,Town";
    d = Discover(scratch, Lines(lines));
    ASSERT_EQ(d.code, 0);
    EXPECT_FALSE(d.format.HasHeader());
    EXPECT_EQ(d.format.FieldNames(), (std::vector<std::string>{"Field1", "Field2", "Field3", "Field4"}));
    EXPECT_STREQ(d.format.lineEnd, "\n");
}

TEST(FileFormatTest, LayoutsAndRefusals) {
    TestScratch scratch;
    // A first field in double quotes holding a comma.
    std::vector<std::string> quoted;
    // Split without regard to the quotes, this line would give three pieces; the two field names
    // expected below show that the qualifier was honoured.
    for (int i = 0; i < 10; ++i) quoted.push_back("\"Smith, John\",12 George St");
    Discovered d = Discover(scratch, Lines(quoted));
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(d.format.Delimiter(), ',');
    EXPECT_EQ(d.format.Qualifier(), '"');
    EXPECT_EQ(d.format.FieldNames().size(), 2u);

    // Twenty lines of ten digits: fixed width, no fields.
    d = Discover(scratch, Lines(std::vector<std::string>(20, "0123456789")));
    ASSERT_EQ(d.code, 0);
    // Fixed width is a success with delimiter 0, so a caller has to test the delimiter as well as
    // the code.
    EXPECT_EQ(d.format.Delimiter(), 0);
    EXPECT_TRUE(d.format.FieldNames().empty());
    EXPECT_EQ(d.format.confidence, 95);

    // FF FE is the byte-order mark of little-endian UTF-16. The literal is in two parts because
    // "a" would otherwise be read as a further digit of the hex escape.
    d = Discover(scratch, "\xFF\xFE" "a\0b\0", 10);
    EXPECT_EQ(d.code, ERR_FILEFORMAT_NOT_SUPPORTED);
    EXPECT_EQ(d.error, "File format not supported");

    std::string wide;
    // Builds "f0,f1,...,f50", 51 columns, with the comma put before all but the first name.
    for (int i = 0; i < 51; ++i) wide += (i ? "," : "") + std::string("f") + std::to_string(i);
    d = Discover(scratch, Lines(std::vector<std::string>(5, wide)));
    EXPECT_EQ(d.code, ERR_FILEFORMAT_SYSTEM);
    EXPECT_EQ(d.error, "ERR_FILEFORMAT_SYSTEM");

    // Calls DiscoverFormat directly, since the helper would create the file that has to be absent
    // here.
    DiscoveredFileFormat missing;
    std::string error;
    EXPECT_EQ(DiscoverFormat(missing, scratch.Path("none.csv").c_str(), 10, error), ERR_FILEFORMAT_OPEN_FILE);
    EXPECT_EQ(error, "ERR_FILEFORMAT_OPEN_FILE");

    // Encodings, a 60-byte header name cut to 50, a CR line end, a line
    // count estimated when reading stops early.
    std::string longName(60, 'N');
    std::vector<std::string> tabbed{longName + "\tid"};
    // C3 A9 is one two-byte UTF-8 character. With the header there are 31 lines against a limit of
    // 10, so a count above 10 cannot be the number of lines read.
    for (int i = 0; i < 30; ++i) tabbed.push_back("caf\xC3\xA9\t" + std::to_string(i));
    d = Discover(scratch, Lines(tabbed, "\r"), 10);
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(d.format.Encoding(), kEncodingUtf8);
    EXPECT_STREQ(d.format.lineEnd, "\r");
    EXPECT_EQ(d.format.Delimiter(), '\t');
    EXPECT_TRUE(d.format.HasHeader());
    EXPECT_EQ(d.format.FieldNames()[0], std::string(50, 'N'));
    EXPECT_GT(d.format.lineCount, 10);
    // The quoted lines are plain ASCII, so the three-byte mark in front is what makes this UTF-8;
    // the ASCII file of the first test is reported as Windows-1252.
    d = Discover(scratch, "\xEF\xBB\xBF" + Lines(quoted));
    EXPECT_EQ(d.format.Encoding(), kEncodingUtf8);
}

TEST(FileFormatTest, DatesAndNumbersConfirmAHeader) {
    TestScratch scratch;
    // Three-part dates in either order and a number with an exponent confirm the header; two or
    // four parts do not. The second column is words throughout and gives no evidence.
    const std::pair<std::string, bool> cases[] = {
        {"12/5/2019", true}, {"2019/5/12", true}, {"12/05", false}, {"1/2/3/4", false}, {"3.5e2", true}};
    for (const auto& c : cases) {
        std::vector<std::string> lines{"When,Who"};
        for (int i = 0; i < 5; ++i) lines.push_back(c.first + ",person");
        Discovered d = Discover(scratch, Lines(lines));
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(d.format.HasHeader(), c.second) << c.first;
    }
}

TEST(SplitTest, DelimitedAndFixedWidth) {
    // Four old entries and a true flag go in, so the checks show that the call replaces both.
    std::vector<std::wstring> fields{L"old", L"older", L"oldest", L"more"};
    bool unclosed = true;
    // A doubled qualifier inside a qualified field stands for one, and the blank between the
    // closing qualifier and the comma is dropped.
    EXPECT_EQ(SplitDelimitedW(L"a,\"b\"\"c\" ,d", L',', L'"', fields, unclosed), 1);
    EXPECT_EQ(fields, (std::vector<std::wstring>{L"a", L"b\"c", L"d"}));
    EXPECT_FALSE(unclosed);
    // A qualifier left open fails the split, yet the fields completed before it stay in the
    // output.
    EXPECT_EQ(SplitDelimitedW(L"a,\"bc", L',', L'"', fields, unclosed), 0);
    EXPECT_EQ(fields, (std::vector<std::wstring>{L"a"}));
    EXPECT_TRUE(unclosed);
    // A qualifier in the middle of a plain field fails as well; the false flag tells this case
    // from the open one.
    EXPECT_EQ(SplitDelimitedW(L"a,b\"c", L',', L'"', fields, unclosed), 0);
    EXPECT_EQ(fields, (std::vector<std::wstring>{L"a"}));
    EXPECT_FALSE(unclosed);
    // Blanks before a plain field are kept, those before an opening qualifier are skipped, and a
    // final delimiter adds an empty field.
    EXPECT_EQ(SplitDelimitedW(L" a, \"x\",", L',', L'"', fields, unclosed), 1);
    EXPECT_EQ(fields, (std::vector<std::wstring>{L" a", L"x", L""}));
    EXPECT_EQ(SplitDelimitedW(L"a b  c", L' ', 0, fields, unclosed), 1);
    EXPECT_EQ(fields, (std::vector<std::wstring>{L"a", L"b", L"", L"c"}));

    // The six characters fill the first width and half of the second: "AB  " loses its padding,
    // "CD" is short, and the third field starts past the end and is empty.
    SplitFixedWidthW(L"AB  CD", {4, 4, 2}, fields);
    EXPECT_EQ(fields, (std::vector<std::wstring>{L"AB", L"CD", L""}));

    std::vector<std::string> bytes;
    bool qualified = false;
    // After a qualified field the final delimiter adds no field, hence 2; after the plain "b"
    // below it does, hence 3.
    EXPECT_EQ(SplitLine("a,\"b,c\",", ',', '"', &bytes, &qualified), 2);
    EXPECT_TRUE(qualified);
    EXPECT_EQ(SplitLine("a,b,", ',', 0, &bytes, nullptr), 3);
    EXPECT_EQ(bytes, (std::vector<std::string>{"a", "b", ""}));
    // Both outputs may be null when just the count matters; 0 stands for either kind of malformed
    // line.
    EXPECT_EQ(SplitLine("a,\"b", ',', '"', nullptr, nullptr), 0);
    EXPECT_EQ(SplitLine("a,b\"c", ',', '"', nullptr, nullptr), 0);
}

// The address scan over the real standardiser library and the project's
// field grammar.
TEST(FileFormatTest, AddressFieldsByTheFieldGrammar) {
    TestScratch scratch;
    scratch.Write(".corvane", std::string("StanRt/GrammarPath=") + CORVANE_SOURCE_DIR + "/grammars\n");
    setenv("CORVANE_CONFIG_FILE", scratch.Path(".corvane").c_str(), 1);
    // Static, so that the wrapper outlives the test body.
    static StanLibWrapper lib(CORVANE_LIB_DIR "/libmarrel.so");
    char error[256] = "";
    ASSERT_EQ(lib.Load(error), 0) << error;

    const char* streets[] = {"12 Smith St", "4 George Street", "PO Box 15", "Unit 3 7 Pitt St", "88 High Rd"};
    const char* towns[] = {"Sydney", "Parramatta", "Newtown", "Glebe", "Bondi"};
    std::vector<std::string> lines{"Id,Customer,Address,Town,State,Postcode"};
    // Streets and towns repeat every five rows. Rows whose number divides by four spell the state
    // out, so 30 of the 40 say "NSW" and 10 the long name.
    for (int i = 0; i < 40; ++i)
        lines.push_back(std::to_string(1000 + i) + ",Customer " + std::to_string(i) + "," + streets[i % 5] + "," +
                        towns[i % 5] + "," + (i % 4 ? "NSW" : "New South Wales") + "," +
                        std::to_string(2000 + i % 7));
    std::string path = scratch.Write("customers.csv", Lines(lines));
    DiscoveredFileFormat format;
    std::string message;
    ASSERT_EQ(DiscoverFormat(format, path.c_str(), 1000, message), 0) << message;
    ASSERT_TRUE(format.HasHeader());
    EXPECT_EQ(DiscoverAddressFields(format, 1000, 5, message, &lib), 0) << message;
    // The header names of the columns are reported; Town is not among them although it holds real
    // towns.
    EXPECT_EQ(format.AddressFields(), (std::vector<std::string>{"Address", "State", "Postcode"}));
    EXPECT_EQ(format.State(), "NSW");

    // A format that DiscoverFormat never filled is refused, with a text that names the missing
    // call.
    DiscoveredFileFormat empty;
    EXPECT_EQ(DiscoverAddressFields(empty, 10, 0, message, &lib), ERR_FILEFORMAT_SYSTEM);
    EXPECT_EQ(message, "Call DiscoverFormat before calling DiscoverAddressFields");
    // The library stays loaded: it keeps data of this thread until the process ends.
    unsetenv("CORVANE_CONFIG_FILE");
}

}  // namespace
