/*
 * Checks that the fixed-word finders turn a typed line into tokens at the right words, of the
 * right kind and with the right table entry. The finder tests split a line into words first, since
 * tokens are placed by word position, then follow a token's first match back to a table. For
 * states, regions and postal types that match is a row number counted from 1; for type words it is
 * an index into the code table's arrays, paired with a match quality. The finders append to the
 * token vector, so a vector used again must be cleared in between.
 */
#include "plugins/anz/search/FixedWordTokens.h"

#include <gtest/gtest.h>

#include <cstring>

#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/search/TokenKinds.h"

namespace {

struct Found {
    int first;
    int count;
    std::string abbr;  // what the token's row reads back as
};

// Runs the hard-coded finder with postal types switched off, so a line passed here should hold no
// LOT word either: its token would fail the kind check and its match would be looked up in the
// wrong table. Rows count from 1, hence the minus one.
std::vector<Found> Places(const char* line, bool nz) {
    SearchWords words;
    SplitIntoWords(line, words);
    std::vector<SearchToken> tokens;
    LookForHardCodedTokens(words, tokens, nz, false);
    std::vector<Found> out;
    for (const SearchToken& t : tokens) {
        EXPECT_EQ(t.kind, nz ? KindRegion : KindState);
        const WordAbbr2* table = nz ? kSearchRegions : kSearchStates;
        out.push_back({t.firstWord, t.wordCount, table[t.matches[0].first - 1].Abbr()});
    }
    return out;
}

// Tokens refer to states, regions and postal types by row number, so a row added or lost shifts
// what later numbers mean. Index 421 is the last of the 422 street type rows, which pins both ends
// of that table.
TEST(FixedWordTokens, TablesHaveTheirRows) {
    EXPECT_EQ(TableRows(kSearchStates), 27);
    EXPECT_EQ(TableRows(kSearchRegions), 20);
    EXPECT_EQ(TableRows(kSearchStreetSuffixes), 34);
    EXPECT_EQ(TableRows(kSearchLevelTypes), 26);
    EXPECT_EQ(TableRows(kSearchFlatTypes), 70);
    EXPECT_EQ(TableRows(kSearchStreetTypes), 422);
    EXPECT_EQ(TableRows(kSearchPostalTypes), 78);
    EXPECT_STREQ(kSearchStreetTypes[0].Abbr(), "ACCS");
    EXPECT_STREQ(kSearchStreetTypes[421].Abbr(), "YARD");
}

TEST(FixedWordTokens, StatesWholeAndTypedInPart) {
    const struct {
        const char* line;
        int first;
        int count;  // 0: no state token
        const char* abbr;
    } cases[] = {
        {"1 SMITH ST KEW VIC", 4, 1, "VIC"},
        {"KEW V I C 3101", 1, 3, "VIC"},
        {"KEW VICTORIA", 1, 1, "VIC"},
        {"KEW VICT", 1, 1, "VIC"},      // typed in part at the end
        {"KEW VICT 3101", 0, 0, ""},    // not at the end
        {"KEW VICT.", 0, 0, ""},        // the line does not end in blanks
        {"KEW N", 1, 1, "NSW"},         // N S W
        {"MANLY NEW SOUTH ", 1, 2, "NSW"},
        {"MANLY NEW SOUTH", 1, 2, "NSW"},
        {"MANLY NEW SOUTHX", 0, 0, ""},
    };
    for (const auto& c : cases) {
        const std::vector<Found> found = Places(c.line, false);
        // A count of 0 demands that no token at all is found. The other cases only demand that the
        // expected token is among those found, because a word typed in part can begin several
        // states.
        if (c.count == 0) {
            EXPECT_TRUE(found.empty()) << c.line;
            continue;
        }
        // SOUTH at the end also begins SOUTH AUSTRALIA: look for the one meant.
        const bool has = std::any_of(found.begin(), found.end(), [&](const Found& f) {
            return f.first == c.first && f.count == c.count && f.abbr == c.abbr;
        });
        EXPECT_TRUE(has) << c.line;
    }
}

TEST(FixedWordTokens, RegionsInTheNewZealandBuild) {
    // The last word BAY also begins BAY OF PLENTY.
    std::vector<Found> found = Places("RICCARTON BAY OF PLENTY", true);
    // BAY is the second word here and not the last, so it gives no token of its own as a
    // beginning; only the whole three-word region is found.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, 1);
    EXPECT_EQ(found[0].count, 3);
    found = Places("NAPIER HAWKE'S BAY", true);
    // The apostrophe splits HAWKE'S into HAWKE and S, so the region covers words 1 to 3 and its
    // row reads back without the apostrophe. BAY, as word 3 and last on the line, is also taken as
    // the beginning of another region.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].count, 3);
    EXPECT_EQ(found[0].abbr, "HAWKE S BAY");
    EXPECT_EQ(found[1].first, 3);
    EXPECT_EQ(found[1].abbr, "BAY OF PLENTY");
    EXPECT_TRUE(Places("KEW VIC", true).empty());
}

TEST(FixedWordTokens, PostalTypesLotAndPostcodes) {
    SearchWords words;
    SplitIntoWords("GPO BOX 45 LOT 3182 800 12 12345 12LOT", words);
    std::vector<SearchToken> tokens;
    LookForHardCodedTokens(words, tokens, false, true);
    LookForPostcodes(words, tokens);
    std::vector<std::string> seen;
    for (const SearchToken& t : tokens) {
        std::string name = std::to_string(t.kind) + ":" + std::to_string(t.firstWord) + "+" +
                           std::to_string(t.wordCount);
        if (t.kind == KindPostalType)
            name += std::string(" ") + kSearchPostalTypes[t.matches[0].first - 1].Abbr();
        seen.push_back(name);
    }
    // Each entry is kind:first word+word count. GPO alone already stands for GPO BOX, so both
    // lengths appear. Of the numbers, 3182 and 800 have four and three digits and become
    // postcodes, while 45, 12 and 12345 do not; 12LOT gives neither a LOT word nor a postcode.
    EXPECT_EQ(seen, (std::vector<std::string>{"16:0+1 GPO BOX", "16:0+2 GPO BOX", "24:3+1", "2:4+1", "2:5+1"}));

    tokens.clear();
    LookForHardCodedTokens(words, tokens, false, false);  // no postal types in the reference file
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].kind, KindLotWord);
}

class TypeWords : public ::testing::Test {
protected:
    // The assertion stops a test before its body when the default code table fails to load, so the
    // lists are not built from an unloaded table.
    void SetUp() override { ASSERT_EQ(codes.LoadWithDefault(), 0); }
    TypeWordList List(int type, const WordAbbr2* table) {
        TypeWordList list;
        SetAbbreviations(codes.GetAbbreviatedArray(type), codes.GetExpandedArray(type), table, list);
        return list;
    }
    // "word/quality" of each type token of the line.
    std::vector<std::string> Types(const char* line, const TypeWordList& list, int kind, int longest) {
        SearchWords words;
        SplitIntoWords(line, words);
        std::vector<SearchToken> tokens;
        LookForTypes(words, list, kind, longest, tokens);
        std::vector<std::string> out;
        for (const SearchToken& t : tokens) {
            EXPECT_EQ(t.kind, kind);
            out.push_back(std::to_string(t.firstWord) + "+" + std::to_string(t.wordCount) + "/" +
                          std::to_string(t.matches[0].second));
        }
        return out;
    }
    CodeRecs codes;
};

TEST_F(TypeWords, ListsCarryTheCodeTableIndexes) {
    const TypeWordList types = List(CodeRecs::AbbrStreetType, kSearchStreetTypes);
    ASSERT_TRUE(std::is_sorted(types.begin(), types.end()));
    const char* const* abbreviations = codes.GetAbbreviatedArray(CodeRecs::AbbrStreetType);
    // Gives -1 for a word that is not in the list, so the checks for a value above 0 reject both a
    // missing word and a word without a code-table entry.
    auto valueOf = [&](const char* word) {
        for (const StringInt& e : types)
            if (e.word == word)
                return e.value;
        return -1;
    };
    const int st = valueOf("STREET");
    ASSERT_GT(st, 0);
    EXPECT_STREQ(abbreviations[st], "ST");
    // Spellings of one type share one index: STREET, STR and ST all lead to the entry whose
    // abbreviation is ST.
    EXPECT_EQ(valueOf("STR"), st);
    EXPECT_EQ(valueOf("ST"), st);
    const int road = valueOf("ROAD");
    ASSERT_GT(road, 0);
    EXPECT_STREQ(abbreviations[road], "RD");
}

TEST_F(TypeWords, ExactNearAndBeginningMatches) {
    const TypeWordList types = List(CodeRecs::AbbrStreetType, kSearchStreetTypes);
    // The result reads first word+word count/quality. Only ST is found, as an exact match at word
    // 2; SMITH is near no street type.
    EXPECT_EQ(Types("12 SMITH ST", types, KindStreetType, 3), (std::vector<std::string>{"2+1/0"}));
    // Four letters: the type words that begin with them.
    const std::vector<std::string> beginning = Types("STRE KEW", types, KindStreetType, 3);
    EXPECT_FALSE(beginning.empty());
    for (const std::string& t : beginning)
        EXPECT_EQ(t, "0+1/2");
    // Five letters: the type words one edit away.
    SearchWords words;
    SplitIntoWords("SMITH STRET", words);
    std::vector<SearchToken> tokens;
    LookForTypes(words, types, KindStreetType, 3, tokens);
    std::vector<std::string> near;
    // Keeps the one-edit matches of STRET alone and turns their code-table index into an
    // abbreviation, since different near words can lead to the same type.
    for (const SearchToken& t : tokens)
        if (t.firstWord == 1 && t.matches[0].second == 1)
            near.push_back(codes.GetAbbreviatedArray(CodeRecs::AbbrStreetType)[t.matches[0].first]);
    EXPECT_NE(std::find(near.begin(), near.end(), "ST"), near.end());  // STREET and STRT
    // Two letters not at the end: no beginning matches.
    EXPECT_TRUE(Types("ZZ KEW", types, KindStreetType, 3).empty());
    // Longer phrases go on from an exact one-word match.
    const TypeWordList levels = List(CodeRecs::AbbrLevelType, kSearchLevelTypes);
    // An exact one-word match does not end the search: GROUND is reported, then GROUND FLOOR from
    // the same start, then FLOOR from the next word.
    EXPECT_EQ(Types("GROUND FLOOR", levels, KindLevelType, 3), (std::vector<std::string>{"0+1/0", "0+2/0", "1+1/0"}));
    const TypeWordList suffixes = List(CodeRecs::AbbrStreetSuffix, kSearchStreetSuffixes);
    EXPECT_EQ(Types("NORTH EAST", suffixes, KindStreetSuffix, 2),
              (std::vector<std::string>{"0+1/0", "0+2/0", "1+1/0"}));
    EXPECT_EQ(Types("N E", suffixes, KindStreetSuffix, 2), (std::vector<std::string>{"0+1/0", "0+2/0", "1+1/0"}));
}

}  // namespace
