/*
 * Runs the number and ordinal finders on typed lines and compares the tokens they append with
 * expected ones. Each line goes through SplitIntoWords first, so word splitting and gluing are
 * exercised as well. Tokens that other finders would have supplied are put in the list by hand
 * before the call. Number tokens are compared as short text names, ordinals field by field.
 */
#include "plugins/anz/search/NumberTokens.h"

#include <gtest/gtest.h>

#include <sstream>

#include "plugins/anz/search/TokenKinds.h"

namespace {

// "kind:first+count" for each token.
std::vector<std::string> Names(const std::vector<SearchToken>& tokens) {
    // The kind is printed as its plain number, so renumbering the token kinds breaks the expected
    // strings. In the cases below 21 is postal, 22 house, 23 second house, 25 lot, 27 level and 29
    // flat.
    std::vector<std::string> names;
    for (const SearchToken& t : tokens)
        names.push_back(std::to_string(t.kind) + ":" + std::to_string(t.firstWord) + "+" +
                        std::to_string(t.wordCount));
    return names;
}

// Splits on blanks; an empty list gives no names, so a case with "" checks nothing on that side.
std::vector<std::string> Split(const char* list) {
    std::istringstream in(list);
    std::vector<std::string> out;
    for (std::string s; in >> s;)
        out.push_back(s);
    return out;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct Case {
    const char* line;
    std::vector<SearchToken> typeTokens;  // what the type, postal and LOT finders found
    bool nz;
    bool postalTypes;
    // Names that must be among the tokens, not the full result: further tokens do not fail a case.
    // What must not appear has to be listed in absent.
    const char* present;
    const char* absent;
};

// Several lines appear twice with one switch changed, so a failure points at the rule behind it:
// CA12 is a house number only with nz set, and 21:2+1 for PO BOX 45 needs postalTypes.
TEST(NumberTokens, ProposesEveryNumberPartTheWordsCouldBe) {
    const Case cases[] = {
        {"12 SMITH ST", {}, false, true, "22:0+1 25:0+1 27:0+1 29:0+1 21:0+1", "22:0+2 23:1+1"},
        {"12 SMITH ST", {}, false, false, "22:0+1", "21:0+1"},
        // A glued letter: only the two-word house, level and flat numbers.
        {"12A SMITH ST", {}, false, false, "22:0+2 27:0+2 29:0+2", "22:0+1 25:0+1 25:0+2 27:0+1"},
        {"12 A SMITH ST", {}, false, false, "22:0+1 22:0+2 27:0+1 27:0+2", ""},
        {"12-14 SMITH ST", {}, false, false, "22:0+1 23:1+1 27:0+1 27:0+2 29:0+1 29:0+2", ""},
        {"12/14A SMITH ST", {}, false, false, "23:1+2", "23:1+1"},
        {"12 14 A SMITH ST", {}, false, false, "23:1+1 23:1+2", ""},
        // 5 follows a flat type and a blank: 12 is no end of a range.
        {"UNIT 5 12 SMITH ST", {SearchToken(0, 1, KindFlatType)}, false, false, "22:1+1 22:2+1 27:1+1 29:1+1",
         "23:2+1"},
        {"U 5-12 SMITH ST", {SearchToken(0, 1, KindFlatType)}, false, false, "23:2+1", ""},
        {"LOT 7 B", {SearchToken(0, 1, KindLotWord)}, false, false, "25:1+1 25:1+2", "25:2+1 25:0+1"},
        {"LOT B 7", {SearchToken(0, 1, KindLotWord)}, false, false, "25:1+1 25:1+2", ""},
        {"PO BOX 45", {SearchToken(0, 2, KindPostalType)}, false, true, "21:2+1", ""},
        {"PO BOX 45", {SearchToken(0, 2, KindPostalType)}, false, false, "", "21:2+1"},
        {"RD 5A", {}, false, true, "21:1+2", ""},
        {"CA12 SMITH ST", {}, true, false, "22:0+2", ""},
        {"CA12 SMITH ST", {}, false, false, "", "22:0+2"},
        {"A12B SMITH ST", {}, false, false, "22:0+3 27:0+3", "22:0+2"},
        {"12 34", {}, true, true, "21:0+1 21:0+2", ""},
        {"12 34", {}, false, true, "21:0+1", "21:0+2"},
        {"12BAX MAIN RD", {}, true, false, "22:0+2", "22:0+1"},
        {"12BAX MAIN RD", {}, false, false, "22:0+1", "22:0+2"},
        // A one-word level type is never a level number itself.
        {"L 3 12 SMITH ST", {SearchToken(0, 1, KindLevelType)}, false, false, "27:1+1", "27:0+1 27:0+2"},
    };
    for (const Case& c : cases) {
        SearchWords words;
        SplitIntoWords(c.line, words);
        // A copy that already holds the type tokens, because LookForNumbers reads earlier tokens
        // from the same list it appends to.
        std::vector<SearchToken> tokens = c.typeTokens;
        LookForNumbers(words, tokens, c.nz, c.postalTypes);
        const std::vector<std::string> names = Names(tokens);
        for (const std::string& name : Split(c.present))
            EXPECT_TRUE(Contains(names, name)) << c.line << " (nz " << c.nz << "): no " << name;
        for (const std::string& name : Split(c.absent))
            EXPECT_FALSE(Contains(names, name)) << c.line << " (nz " << c.nz << "): has " << name;
    }
}

// Compares the spans in order as well as in content, which holds because the flat copies are
// appended in the order of the level tokens. The line mixes a number, a letter and a dashed range
// to get spans of one and two words.
TEST(NumberTokens, EveryLevelNumberIsAlsoAFlatNumber) {
    SearchWords words;
    SplitIntoWords("3 B 12-14 KING ST", words);
    std::vector<SearchToken> tokens;
    LookForNumbers(words, tokens, false, true);
    std::vector<std::string> levels, flats;
    for (const SearchToken& t : tokens) {
        const std::string span = std::to_string(t.firstWord) + "+" + std::to_string(t.wordCount);
        if (t.kind == KindLevelNumber)
            levels.push_back(span);
        if (t.kind == KindFlatNumber)
            flats.push_back(span);
    }
    // Without this, two empty lists would pass as equal.
    EXPECT_FALSE(levels.empty());
    EXPECT_EQ(levels, flats);
}

// Covers ordinal words, glued suffixes and the refusals: "1 ST" has a blank, and 13RD carries the
// suffix of another number. The spelling NINTEENTH is accepted with the value 19.
TEST(NumberTokens, Ordinals) {
    const struct {
        const char* line;
        int first;
        int count;
        int value;  // 0: no ordinal token
    } cases[] = {
        {"FIRST FLOOR", 0, 1, 1},   {"1ST FLOOR", 0, 2, 1},      {"1 ST FLOOR", 0, 0, 0}, {"11TH FLOOR", 0, 2, 11},
        {"12TH FLOOR", 0, 2, 12},   {"13RD FLOOR", 0, 0, 0},     {"22ND FLOOR", 0, 2, 22}, {"NINETEENTH FL", 0, 1, 19},
        {"NINTEENTH FL", 0, 1, 19}, {"LEVEL TWENTIETH", 1, 1, 20},
    };
    for (const auto& c : cases) {
        SearchWords words;
        SplitIntoWords(c.line, words);
        std::vector<SearchToken> tokens;
        LookForOrdinals(words, tokens);
        if (c.value == 0) {
            EXPECT_TRUE(tokens.empty()) << c.line;
            continue;
        }
        // ASSERT rather than EXPECT, since tokens[0] is read next; a failure here also skips the
        // remaining cases.
        ASSERT_EQ(tokens.size(), 1u) << c.line;
        EXPECT_EQ(tokens[0].kind, KindOrdinalLevel);
        EXPECT_EQ(tokens[0].firstWord, c.first) << c.line;
        EXPECT_EQ(tokens[0].wordCount, c.count) << c.line;
        ASSERT_EQ(tokens[0].matches.size(), 1u);
        // The ordinal's value travels as the first half of its single match.
        EXPECT_EQ(tokens[0].matches[0], TokenMatch(c.value, 0)) << c.line;
    }
}

}  // namespace
