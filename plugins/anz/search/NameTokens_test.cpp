/*
 * Exercises the name finders and their word helpers with GoogleTest, partly on fixed words and
 * partly on a generated Australian set that the fixture opens once for its tests. A line is split
 * into words, the locality finder and then the street finder append their tokens, and the tests
 * pick tokens by kind and first word and look for a record number among the matches. Names that
 * must be found are first read from the set, so the expected record numbers come from the data.
 * The last two tests cover kept index answers and a set without indexes.
 */
#include "plugins/anz/search/NameTokens.h"

#include <gtest/gtest.h>

#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/search/TokenKinds.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/testlib/SuiteDb.h"

namespace {

// The three masks follow one grade: street is 0x100000 plus grade times 0x8000, locality is grade
// times 0x80000000, town is grade times 0x20000000. K has grade 3, KI 2, KIN 1 and KING 0. Text
// that begins a stop word grades one step higher than its length alone would: NOR gets 2 where KIN
// gets 1, and the full word NORTH still gets 1. Empty text has grade 0.
TEST(NameTokens, PrefixGradesByTypedLength) {
    const struct {
        const char* typed;
        uint64_t street, locality, town;
    } cases[] = {
        {"", 0x100000, 0, 0},
        {"K", 0x118000, 0x180000000, 0x60000000},
        {"KI", 0x110000, 0x100000000, 0x40000000},
        {"KIN", 0x108000, 0x80000000, 0x20000000},
        {"NOR", 0x110000, 0x100000000, 0x40000000},  // begins NORTH
        {"KING", 0x100000, 0, 0},
        {"MOUN", 0x108000, 0x80000000, 0x20000000},  // begins MOUNT
        {"NORTH", 0x108000, 0x80000000, 0x20000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StreetPrefixMatchFlags(c.typed), c.street) << c.typed;
        EXPECT_EQ(LocalityPrefixMatchFlags(c.typed, false), c.locality) << c.typed;
        EXPECT_EQ(LocalityPrefixMatchFlags(c.typed, true), c.town) << c.typed;
    }
}

TEST(NameTokens, CommonLocalityWordsAndVariants) {
    EXPECT_TRUE(IsCommonLocalityWord("NORTH RYDE", false));
    EXPECT_TRUE(IsCommonLocalityWord("STATION", false));
    EXPECT_FALSE(IsCommonLocalityWord("STATION", true));
    EXPECT_FALSE(IsCommonLocalityWord("KILDA", false));
    EXPECT_FALSE(IsCommonLocalityWord("", false));
    // The order of the variants is part of the expectation, since vectors compare element by
    // element.
    EXPECT_EQ(LocalityWordVariants("ST"), (std::vector<std::string>{"SAINT", "STREET"}));
    EXPECT_EQ(LocalityWordVariants("N"), (std::vector<std::string>{"NORTH"}));
    EXPECT_TRUE(LocalityWordVariants("KILDA").empty());
}

// Tokens of a kind that start at a word, with their word counts.
std::vector<const SearchToken*> TokensAt(const std::vector<SearchToken>& tokens, int kind, int first) {
    // The pointers lead into the caller's vector, so they go stale once Find clears and refills
    // it; the tests ask again after each Find.
    std::vector<const SearchToken*> out;
    for (const SearchToken& t : tokens)
        if (t.kind == kind && t.firstWord == first)
            out.push_back(&t);
    return out;
}

// Compares the record, not the index value, so a match reached through a synonym or an alternate
// name counts as well.
bool Holds(const SearchToken& t, int32_t second) {
    for (const TokenMatch& m : t.matches)
        if (m.second == second)
            return true;
    return false;
}

class BuiltSetNames : public anztest::SuiteDb<BuiltSetNames> {
protected:
    static void SetUpTestSuite() { OpenSuiteDb(anztest::AmbrecAustralianSet(5000, 7).arf); }
    int Find(const std::string& line, std::vector<SearchToken>& tokens) {
        SplitIntoWords(line, words);
        tokens.clear();
        NameFinders finders(*db, words, tokens, false);
        // Locality mode is on, so tokens for a word inside a name are produced too.
        if (int rc = finders.LookForNamesByTstIndex(db->LocalityIndex(), KindLocality, KindLocalityBeginning, true))
            return rc;
        return finders.LookForStreetNames();
    }
    // A locality and a street of it, both of one word.
    void OneWordNames(long& locality, std::string& localityName, long& group, std::string& streetName) {
        for (long l = 1; l <= db->LocalityRecCount(); ++l) {
            PafRec rec;
            // ASSERT_EQ leaves the function without a value, so this helper is void and hands its
            // results back through references.
            ASSERT_EQ(0, db->ReadLocalityRec(l, rec));
            const std::string name = rec.Locality.LocalityName;
            // Six letters leave room for the edits made later: a letter changed at index 3 or 4,
            // and a cut to four letters that still drops at least two.
            if (name.size() < 6 || name.find(' ') != std::string::npos)
                continue;
            // The group range is half open: EndGroupRecno is the first record past the locality's
            // streets.
            for (uint32_t g = rec.Locality.FirstGroupRecno; g < rec.Locality.EndGroupRecno; ++g) {
                ASSERT_EQ(0, db->ReadGroupRec(g, rec));
                const std::string street = rec.Group.StreetName;
                if (street.size() >= 6 && street.find(' ') == std::string::npos) {
                    locality = l;
                    localityName = name;
                    group = g;
                    streetName = street;
                    return;
                }
            }
        }
        FAIL() << "no one-word locality with a one-word street";
    }
    SearchWords words;
};

TEST_F(BuiltSetNames, WholeNearAndBeginning) {
    long locality = 0, group = 0;
    std::string place, street;
    OneWordNames(locality, place, group, street);
    std::vector<SearchToken> tokens;
    ASSERT_EQ(0, Find("12 " + street + " ST " + place, tokens));
    // The line splits into number, street, ST and place as words 0 to 3, so the street starts at
    // word 1 and the locality at word 3.
    auto streets = TokensAt(tokens, KindStreet, 1);
    ASSERT_FALSE(streets.empty());
    EXPECT_TRUE(Holds(*streets[0], static_cast<int32_t>(group)));
    auto places = TokensAt(tokens, KindLocality, 3);
    ASSERT_FALSE(places.empty());
    EXPECT_TRUE(Holds(*places[0], static_cast<int32_t>(locality)));
    // A locality matched whole must not come back as a beginning; the emptiness test comes first
    // so that element 0 is read only if it exists.
    EXPECT_TRUE(TokensAt(tokens, KindLocalityBeginning, 3).empty() ||
                !Holds(*TokensAt(tokens, KindLocalityBeginning, 3)[0], static_cast<int32_t>(locality)));

    // One letter wrong in each name.
    std::string wrongStreet = street, wrongPlace = place;
    // X, or Y where X already stands, guarantees that exactly one letter differs: SMITHS becomes
    // SMIXHS.
    wrongStreet[3] = wrongStreet[3] == 'X' ? 'Y' : 'X';
    wrongPlace[4] = wrongPlace[4] == 'X' ? 'Y' : 'X';
    ASSERT_EQ(0, Find("12 " + wrongStreet + " ST " + wrongPlace, tokens));
    streets = TokensAt(tokens, KindStreet, 1);
    ASSERT_FALSE(streets.empty());
    EXPECT_TRUE(Holds(*streets[0], static_cast<int32_t>(group)));
    places = TokensAt(tokens, KindLocality, 3);
    ASSERT_FALSE(places.empty());
    EXPECT_TRUE(Holds(*places[0], static_cast<int32_t>(locality)));

    // The last word cut short: a beginning.
    ASSERT_EQ(0, Find("12 " + street + " ST " + place.substr(0, 4), tokens));
    const auto beginnings = TokensAt(tokens, KindLocalityBeginning, 3);
    // All localities beginning with the typed letters are gathered in a single token for that
    // word.
    ASSERT_EQ(beginnings.size(), 1u);
    EXPECT_TRUE(Holds(*beginnings[0], static_cast<int32_t>(locality)));
    for (const SearchToken* whole : TokensAt(tokens, KindLocality, 3))
        for (const TokenMatch& m : whole->matches)
            EXPECT_FALSE(Holds(*beginnings[0], m.second));  // whole matches are not beginnings too
}

TEST_F(BuiltSetNames, ACommaStopsANameAndGluedRunsWait) {
    long locality = 0, group = 0;
    std::string place, street;
    OneWordNames(locality, place, group, street);
    std::vector<SearchToken> tokens;
    ASSERT_EQ(0, Find(street + ", " + place, tokens));
    // Without the comma the two names would be neighbouring words that one run could join.
    for (const SearchToken& t : tokens)
        EXPECT_EQ(t.wordCount, 1) << t.kind;
    // 12A glued: no street search ends after 12.
    ASSERT_EQ(0, Find("12A " + street, tokens));
    for (const SearchToken& t : tokens) {
        if (t.kind == KindStreet || t.kind == KindStreetBeginning) {
            // A token ending at 1 would cover 12 alone and tear it from the glued A.
            EXPECT_NE(t.End(), 1);
        }
    }
}

TEST_F(BuiltSetNames, LocalitiesByAWordInsideTheirName) {
    // A locality whose second word is not a common word of locality names.
    for (long l = 1; l <= db->LocalityRecCount(); ++l) {
        PafRec rec;
        ASSERT_EQ(0, db->ReadLocalityRec(l, rec));
        const std::string name = rec.Locality.LocalityName;
        const size_t blank = name.find(' ');
        if (blank == std::string::npos)
            continue;
        // Takes the second word. In GLEN IRIS EAST the blanks are at 4 and 9, giving 4 letters,
        // IRIS; with no second blank the length is huge and substr stops at the end of the name.
        const std::string inner = name.substr(blank + 1, name.find(' ', blank + 1) - blank - 1);
        // Skips words that would not count on their own inside a name: common ones, and ones the
        // name itself begins with, as in WAGGA WAGGA.
        if (inner.size() < 3 || IsCommonLocalityWord(inner, false) || name.compare(0, inner.size(), inner) == 0 ||
            inner.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
            continue;
        std::vector<SearchToken> tokens;
        ASSERT_EQ(0, Find("1 SMITH ST " + inner, tokens));
        const auto byWord = TokensAt(tokens, KindLocalityByWord, 3);
        ASSERT_EQ(byWord.size(), 1u) << name;
        EXPECT_TRUE(Holds(*byWord[0], static_cast<int32_t>(l))) << name;
        return;
    }
    GTEST_SKIP() << "no locality with an inner word in this set";
}

// An engine keeps what the indexes answered (the entries of a word, the
// records under a common beginning) across its searches: a search answered
// from what it kept finds the very tokens of a search that read everything.
TEST_F(BuiltSetNames, KeptAnswersGiveTheTokensOfAFreshSearch) {
    // Order counts: tokens are compared position by position, and the size check keeps the index
    // within both vectors.
    auto same = [](const std::vector<SearchToken>& a, const std::vector<SearchToken>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (a[k].firstWord != b[k].firstWord || a[k].wordCount != b[k].wordCount || a[k].kind != b[k].kind ||
                a[k].tooMany != b[k].tooMany || a[k].matches != b[k].matches)
                return false;
        return true;
    };
    auto find = [&](const std::string& line, LocalityWordCache* cache, std::vector<SearchToken>& tokens) {
        SplitIntoWords(line, words);
        tokens.clear();
        // With a null cache the finder falls back on its own, which lasts for this one search, so
        // nothing is carried over.
        NameFinders finders(*db, words, tokens, false, cache);
        int rc = finders.LookForNamesByTstIndex(db->LocalityIndex(), KindLocality, KindLocalityBeginning, true);
        return rc ? rc : finders.LookForStreetNames();
    };
    // Declared outside the loop, so the repeated lines meet answers left by earlier ones.
    LocalityWordCache kept;
    // Single letters begin many names of both indexes; NORTH and ST words
    // are inside many locality names, and a word met again is followed by
    // other words or by none.
    for (const std::string line : {"1 M ST B", "12 S ST NORTH B", "1 M ST B", "C 12 S ST NORTH B", "12 S ST NORTH B",
                                   "12 S ST NORTH", "12 S ST NORTH C", "NORTH B 12 S ST"}) {
        std::vector<SearchToken> fresh, fromKept;
        ASSERT_EQ(0, find(line, nullptr, fresh)) << line;
        ASSERT_EQ(0, find(line, &kept, fromKept)) << line;
        EXPECT_TRUE(same(fresh, fromKept)) << line;
        // Two empty results would also compare equal and prove nothing.
        EXPECT_FALSE(fresh.empty()) << line;
    }
}

// The set opens without error, yet both finders must report the missing index instead of returning
// 0 with no tokens, which would look like a name not found.
TEST(NameTokens, MissingIndexes) {
    PafDb db;
    ASSERT_EQ(0, db.Open(anztest::WrittenSet("australian", samplesets::Australian).c_str(), 1, nullptr, 0));
    SearchWords words;
    SplitIntoWords("12 SMITH ST", words);
    std::vector<SearchToken> tokens;
    NameFinders finders(db, words, tokens, false);
    EXPECT_EQ(finders.LookForStreetNames(), ERR_ANZSEARCH_INDEX_MISSING);
    EXPECT_EQ(finders.LookForNamesByTstIndex(db.LocalityIndex(), KindLocality, KindLocalityBeginning, true),
              ERR_ANZSEARCH_INDEX_MISSING);
}

}  // namespace
