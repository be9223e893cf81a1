#include "console/FieldSplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

struct DelimitedCase {
    const char* line;
    char delimiter;
    char qualifier;
    int result;
    bool open;
    Fields fields;
};

TEST(SplitDelimited, Table) {
    const DelimitedCase cases[] = {
        {"a,'b,c','d''e'", ',', '\'', 1, false, {"a", "b,c", "d'e"}},
        {"a,'b", ',', '\'', 0, true, {"a"}},
        {"'a' x,b", ',', '\'', 0, false, {}},
        {"a'b,c", ',', '\'', 0, false, {}},
        {"a,b'c", ',', '\'', 0, false, {"a"}},
        {"", ',', '\'', 1, false, {""}},
        {"a,", ',', '\'', 1, false, {"a", ""}},
        {",,", ',', 0, 1, false, {"", "", ""}},
        // Leading blanks of an unquoted field stay; blanks around a quoted one go.
        {"  x, 'y' ,z ", ',', '\'', 1, false, {"  x", "y", "z "}},
        {"''", ',', '\'', 1, false, {""}},
        {"''''", ',', '\'', 1, false, {"'"}},
        {"'a\nb',c", ',', '\'', 1, false, {"a\nb", "c"}},
        // Without a qualifier, apostrophes are plain text.
        {"a'b,'c'", ',', 0, 1, false, {"a'b", "'c'"}},
        // A blank delimiter: blanks around a quoted field are delimiters.
        {"'a b' c", ' ', '\'', 1, false, {"a b", "c"}},
        {" 'a'", ' ', '\'', 1, false, {"", "a"}},
        {"'a'  b", ' ', '\'', 1, false, {"a", "", "b"}},
        {"a\tb\t'c\td'", '\t', '\'', 1, false, {"a", "b", "c\td"}},
        {"'a''", ',', '\'', 0, true, {}},
    };
    for (const DelimitedCase& c : cases) {
        SCOPED_TRACE(c.line);
        // The list is reused between lines: stale entries must not survive.
        Fields fields = {"stale", "stale", "stale", "stale", "stale"};
        bool open = !c.open;
        EXPECT_EQ(SplitDelimited(c.line, c.delimiter, c.qualifier, fields, open), c.result);
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(fields, c.fields);
    }
}

TEST(SplitDelimited, GrowsListAndTakesLongLines) {
    std::string big(100000, 'x');
    std::string line = "'" + big + "'',y'," + big;
    Fields fields;
    bool open = true;
    ASSERT_EQ(SplitDelimited(line.c_str(), ',', '\'', fields, open), 1);
    EXPECT_FALSE(open);
    EXPECT_EQ(fields, (Fields{big + "',y", big}));

    std::string many;
    for (int i = 0; i < 1000; ++i) many += "f,";
    ASSERT_EQ(SplitDelimited(many.c_str(), ',', '"', fields, open), 1);
    ASSERT_EQ(fields.size(), 1001u);
    EXPECT_EQ(fields[999], "f");
    EXPECT_EQ(fields[1000], "");
}

TEST(SplitFixedWidth, Table) {
    struct Case {
        const char* line;
        std::vector<int> widths;
        Fields fields;
    };
    const Case cases[] = {
        {"abcdefghij", {3, 5}, {"abc", "defgh"}},
        {"ab", {3, 5}, {"ab", ""}},
        {" a   b   c ", {4, 3, 10}, {" a", " b", "  c"}},
        {"", {2}, {""}},
        {"abc", {}, {}},
        // A width below 1 takes nothing from the line.
        {"abcdef", {2, 0, -5, 2}, {"ab", "", "", "cd"}},
        {"abc", {2147483647, 1}, {"abc", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Fields fields = {"stale", "stale", "stale", "stale", "stale"};
        SplitFixedWidth(c.line, c.widths, fields);
        EXPECT_EQ(fields, c.fields);
    }
}

TEST(QuoteValue, DoublesQualifierAndQuotesEmptyOnRequest) {
    EXPECT_EQ(QuoteValue(std::string("O'Hara"), '\'', false), "'O''Hara'");
    EXPECT_EQ(QuoteValue(std::string("''"), '\'', false), "''''''");
    EXPECT_EQ(QuoteValue(std::string(), '\'', false), "");
    EXPECT_EQ(QuoteValue(std::string(), '\'', true), "''");
    EXPECT_EQ(QuoteValue(std::string("say \"hi\""), '"', true), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(QuoteValue(std::wstring(L"O'H\u00e9ra"), L'\'', false), L"'O''H\u00e9ra'");
    EXPECT_EQ(QuoteValue(std::wstring(), L'\'', false), L"");
    EXPECT_EQ(QuoteValue(std::wstring(), L'\'', true), L"''");

    // What is quoted splits back to the same values.
    const Fields values = {"O'Hara", "", "a,b", " lead", "''", "x"};
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) line += ',';
        line += QuoteValue(values[i], '\'', true);
    }
    Fields fields;
    bool open = true;
    ASSERT_EQ(SplitDelimited(line.c_str(), ',', '\'', fields, open), 1);
    EXPECT_EQ(fields, values);
}

}  // namespace
