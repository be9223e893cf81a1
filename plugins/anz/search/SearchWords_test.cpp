#include "plugins/anz/search/SearchWords.h"

#include <gtest/gtest.h>

namespace {

std::string Joined(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& s : list)
        out += "[" + s + "]";
    return out;
}

std::string GluedText(const SearchWords& w) {
    std::string out;
    for (bool g : w.glued)
        out += g ? '1' : '0';
    return out;
}

TEST(SearchWords, CutsLinesIntoWordsSeparatorsAndGlue) {
    struct Case {
        const char* line;
        const char* words;
        const char* separators;
        const char* glued;
    } cases[] = {
        {"12A SMITH-ST", "[12][A][SMITH][ST]", "[][][ ][-][]", "01000"},
        {"smith & jones", "[SMITH][&][JONES]", "[][ ][ ][]", "0000"},
        {"A&&B", "[A][&&][B]", "[][][][]", "0110"},
        {"  u 3/12, Kew. ", "[U][3][12][KEW]", "[  ][ ][/][, ][. ]", "00000"},
        {"", "", "[]", "0"},
        {" ,;- ", "", "[ ,;- ]", "0"},
        // A byte of 0x80 and above separates like a blank.
        {"CAF\xC9 ST", "[CAF][ST]", "[][\xC9 ][]", "000"},
    };
    for (const Case& c : cases) {
        SearchWords w;
        SplitIntoWords(c.line, w);
        EXPECT_EQ(Joined(w.words), c.words) << c.line;
        EXPECT_EQ(Joined(w.separators), c.separators) << c.line;
        EXPECT_EQ(GluedText(w), c.glued) << c.line;
    }
}

TEST(SearchWords, GlueOutsideTheWordsIsFalse) {
    SearchWords w;
    SplitIntoWords("12A", w);
    EXPECT_TRUE(w.GluedToPrevious(1));
    EXPECT_TRUE(w.GluedToNext(0));
    EXPECT_FALSE(w.GluedToPrevious(0));
    EXPECT_FALSE(w.GluedToNext(1));
    EXPECT_FALSE(w.GluedToPrevious(2));
}

TEST(SearchWords, RangeAndDashSeparators) {
    EXPECT_TRUE(IsDashSeparator(" - "));
    EXPECT_FALSE(IsDashSeparator("/"));
    EXPECT_TRUE(IsRangeSeparator("/"));
    EXPECT_TRUE(IsRangeSeparator(" -"));
    EXPECT_FALSE(IsRangeSeparator(" "));
    EXPECT_FALSE(IsRangeSeparator("--"));
}

}  // namespace
