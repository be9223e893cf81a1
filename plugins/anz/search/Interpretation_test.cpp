/*
 * Checks the splitting of house and postal numbers, the filling of a record from search tokens,
 * the grouping of neighbouring readings, and the keys given for rows of the region table. The
 * fixture loads the code tables before each of its tests, and the tests then build words and
 * tokens by hand, so no name search takes part. A token gives its first word and word count, and a
 * reading is a list of positions in the token vector. The extractors run on one shared list in the
 * order locality, street, house and flat, each taking out what it used.
 */
#include "plugins/anz/search/Interpretation.h"

#include <gtest/gtest.h>

#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/search/FixedWordTokens.h"
#include "plugins/anz/search/TokenKinds.h"
#include "plugins/anz/search/WordTables.h"
#include "plugins/anz/validate/NzWords.h"

#include <string>

namespace {

TEST(Interpretation, SplittingNumbers) {
    const struct {
        const char* text;
        const char* prefix;
        int number;
        const char* suffix;
    } houses[] = {{"12", "", 12, ""}, {"12A", "", 12, "A"}, {"A12B", "A", 12, "B"}, {"CA12", "CA", 12, ""}};
    for (const auto& c : houses) {
        std::string prefix, suffix;
        // Starts at a value that no case expects, so a split that leaves the number unset is
        // noticed.
        int32_t number = -1;
        SplitHouseNumber(c.text, prefix, number, suffix);
        EXPECT_EQ(prefix, c.prefix) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
        EXPECT_EQ(suffix, c.suffix) << c.text;
    }
    const struct {
        const char* text;
        const char* prefix;
        int number;
        const char* suffix;
    } boxes[] = {{"45", "", 45, ""}, {"A 45", "A", 45, ""}, {"45 B", "", 45, "B"}, {"BOX", "", 0, ""},
                 {"0", "", 0, ""}};
    for (const auto& c : boxes) {
        // All three outputs start out filled, so BOX shows that they are cleared and not just left
        // alone: it must give 0 and two empty texts.
        std::string prefix = "x", suffix = "x";
        int32_t number = -1;
        SplitPostalNumber(c.text, prefix, number, suffix);
        EXPECT_EQ(prefix, c.prefix) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
        EXPECT_EQ(suffix, c.suffix) << c.text;
    }
}

class Extracting : public ::testing::Test {
protected:
    // A failed load ends the test before its body, since the row look-ups below need the tables.
    void SetUp() override { ASSERT_EQ(codes.LoadWithDefault(), 0); }
    // Row of an abbreviation in a section, counted from 1. The result is 0 when the abbreviation
    // is absent, so the callers assert a row above 0 before they put it into a token.
    int Index(const char* abbreviation, int section) {
        for (int k = 1; k < codes.Count(section) + 1; ++k)
            if (std::string(codes.Abbreviated(section, static_cast<unsigned>(k))) == abbreviation)
                return k;
        return 0;
    }
    CodeRecs codes;
};

TEST_F(Extracting, ARecordFromTheTokensOfAReading) {
    SearchWords words;
    SplitIntoWords("U 3 12A SMIT STREET KEW VIC 3101", words);
    const int st = Index("ST", CodeRecs::StreetTypes), u = Index("U", CodeRecs::FlatTypes);
    ASSERT_GT(st, 0);
    ASSERT_GT(u, 0);
    // The words are U, 3, 12, A, SMIT, STREET, KEW, VIC and 3101. The A of 12A is a word of its
    // own, so the house token spans words 2 and 3 and the street starts at word 4.
    const std::vector<SearchToken> tokens{
        SearchToken(0, 1, KindFlatType, u, 0),   SearchToken(1, 1, KindFlatNumber),
        SearchToken(2, 2, KindHouse),            SearchToken(4, 1, KindStreetBeginning, 7, 7),
        SearchToken(5, 1, KindStreetType, st, 0), SearchToken(6, 1, KindLocality, 3, 3),
        SearchToken(7, 1, KindState, 23, 0),     SearchToken(8, 1, KindPostcode)};
    Extractors extract(words, tokens, codes, false);
    std::vector<int32_t> list{7, 6, 5, 4, 3, 2, 1, 0};
    InputRec rec;
    extract.ExtractLocalityTokens(list, rec);
    EXPECT_EQ(rec.postcode, 3101);
    EXPECT_EQ(rec.state, "VIC");
    EXPECT_EQ(rec.locality, "KEW");
    EXPECT_EQ(rec.localityPenalty, 0u);
    ASSERT_NE(rec.localityMatches, nullptr);
    // Read through a pointer into the tokens, so they must outlive the record.
    EXPECT_EQ(rec.localityMatches->at(0), TokenMatch(3, 3));
    extract.ExtractStreetTokens(list, rec);
    EXPECT_EQ(rec.streetName, "SMIT");
    EXPECT_EQ(rec.streetType, "ST");
    // A beginning with more text after it: bits 20, 28 and 36.
    EXPECT_EQ(rec.streetPenalty, 0x100000u | 0x10000000u | 0x1000000000u);
    extract.ExtractHouseLevelUnitTokens(list, rec);
    EXPECT_EQ(rec.streetNumber1, 12);
    EXPECT_EQ(rec.streetNumberSuffix1, "A");
    EXPECT_EQ(rec.flatType, "U");
    EXPECT_EQ(rec.flatNumber, "3");
    // Between them the three extractors took all eight tokens.
    EXPECT_TRUE(list.empty());
}

TEST_F(Extracting, BeginningsOfLocalitiesAndStreetsAtTheEnd) {
    SearchWords words;
    SplitIntoWords("12 SMITH ST KE", words);
    // SMITH is given twice: token 1 as a beginning of one word, token 3 as the whole name SMITH ST
    // of two words. The two lists below choose between these readings.
    const std::vector<SearchToken> tokens{SearchToken(0, 1, KindHouse), SearchToken(1, 1, KindStreetBeginning),
                                          SearchToken(3, 1, KindLocalityBeginning), SearchToken(2, 2, KindStreet)};
    Extractors extract(words, tokens, codes, false);
    std::vector<int32_t> list{2, 1, 0};
    InputRec rec;
    extract.ExtractLocalityTokens(list, rec);
    EXPECT_EQ(rec.localityPenalty, 0x100000000u | 0x800000000u);  // very short beginning, bit 35
    extract.ExtractStreetTokens(list, rec);
    EXPECT_EQ(rec.streetPenalty, 0x100000u | 0x1000000000u | 0x10000000u);
    list = {3, 0};  // a whole street name: bit 36 alone
    // A new record, so no penalty bit of the reading before can remain.
    rec.Clear();
    extract.ExtractStreetTokens(list, rec);
    EXPECT_EQ(rec.streetPenalty, 0x1000000000u);
    SearchWords trailing;
    // The blank at the end is the point here: no street type is typed, yet SMIT gets the same
    // three bits as SMITH did with ST KE behind it.
    SplitIntoWords("12 SMIT ", trailing);
    const std::vector<SearchToken> more{SearchToken(0, 1, KindHouse), SearchToken(1, 1, KindStreetBeginning)};
    Extractors again(trailing, more, codes, false);
    list = {1, 0};
    rec.Clear();
    again.ExtractStreetTokens(list, rec);
    EXPECT_EQ(rec.streetPenalty, 0x100000u | 0x1000000000u | 0x10000000u);  // text follows the word
}

TEST_F(Extracting, OrdinalLevelsAndGroupingOfReadings) {
    SearchWords words;
    SplitIntoWords("FIRST FLOOR 12 SMITH ST", words);
    const std::vector<SearchToken> tokens{
        SearchToken(3, 1, KindStreet, 5, 5), SearchToken(4, 1, KindStreetType), SearchToken(0, 1, KindOrdinalLevel, 1, 0),
        SearchToken(1, 1, KindLevelType),    SearchToken(2, 1, KindHouse),      SearchToken(2, 1, KindLotNumber),
        SearchToken(2, 1, KindFlatNumber)};
    Extractors extract(words, tokens, codes, false);
    // Readings 0 to 2 share the street tokens 0 and 1 and differ in how word 2 is read, so they
    // form one run. Reading 3 lacks token 1 and ends it.
    std::vector<TokenCombination> combinations(4);
    combinations[0].tokens = {0, 1, 4, 2, 3};  // sorted by kind: street, type, house, level type, ordinal
    combinations[1].tokens = {0, 1, 5, 2, 3};  // a lot number
    combinations[2].tokens = {0, 1, 6, 2, 3};  // a flat number only
    combinations[3].tokens = {0, 4};           // another address part
    // Set on one reading only, to show that a record takes its flags from its own combination.
    combinations[1].orderFlags = 0x10;
    InputRec base;
    base.streetName = "SMITH";
    size_t index = 0;
    std::vector<InputRec> group;
    extract.GroupSimilarCombinations(group, base, combinations, index, false);
    // The flat-only reading gives no record without buildings, but it still belongs to the run:
    // three readings are passed for two records.
    EXPECT_EQ(index, 2u);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[0].streetNumber1, 12);
    EXPECT_EQ(group[0].levelNumber, "1");
    EXPECT_EQ(group[0].streetName, "SMITH");
    EXPECT_EQ(group[1].lotNumber, "12");
    EXPECT_EQ(group[1].orderFlags, 0x10u);
    // The same run again, now with buildings. The group still holds two records at this point, so
    // a size of 3 afterwards shows that the call replaces the old content and does not append.
    index = 0;
    extract.GroupSimilarCombinations(group, base, combinations, index, true);
    EXPECT_EQ(group.size(), 3u);
    EXPECT_EQ(group[2].flatNumber, "12");
}

// The regions the search finds as keys of the town lists (the two spellings
// of HAWKE'S BAY and MANAWATU WANGANUI as their keys).
TEST(Interpretation, RegionRowsNameTownListKeys) {
    const struct {
        const char* typed;
        const char* town;
    } cases[] = {{"HAWKE S BAY", "NAPIER"}, {"HAWKES BAY", "HASTINGS"}, {"MANAWATU WANGANUI", "LEVIN"},
                 {"CANTERBURY", "CHRISTCHURCH"}, {"BAY OF PLENTY", "ROTORUA"}};
    for (const auto& c : cases) {
        // Rows count from 1 and the array from 0, hence the row - 1. A name that is not in the
        // table ends at one past the last row.
        int row = 1;
        while (row <= TableRows(kSearchRegions) && std::string(kSearchRegions[row - 1].full) != c.typed)
            ++row;
        EXPECT_TRUE(IsTownInRegion(c.town, RegionKeyOfRow(row).c_str())) << c.typed;
    }
    // Row 0 and the row after the last are the nearest ones outside the table on either side.
    EXPECT_EQ(RegionKeyOfRow(0), "");
    EXPECT_EQ(RegionKeyOfRow(TableRows(kSearchRegions) + 1), "");
}

}  // namespace
