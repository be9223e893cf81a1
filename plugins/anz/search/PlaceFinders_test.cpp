/*
 * Runs the locality and street finders over one small Australian sample set and checks which
 * records survive and with exactly which penalty bits. The database tests fill an InputRec by
 * hand, including the token matches that point at records, call a finder and read the results
 * vector. That vector is also input for the finders that work from localities, so ReadLocalities
 * has to run before AddBorderLocalities, IntersectLocalitiesAndStreets and
 * FindStreetsInLocalities. The last test needs no database and covers the name and number-word
 * helpers.
 */
#include "plugins/anz/search/PlaceFinders.h"

#include <gtest/gtest.h>

#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/search/NameTokens.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/testlib/SuiteDb.h"

namespace {

// The written Australian sample set: localities 1 BELCONNEN ACT 2617 (its
// neighbour 5), 2 EMPTYVILLE, 3 SUNNYVALE NSW 2000 (synonym 1 NORTH BEACH;
// streets 2 SMITH ST with the alternate OLD SMITH RD, 3 JONES AVE), 4
// WATERLOO NSW 2017 (5 KING ST), 5 WESTON ACT 2611 (7 ALPHA ST N; its
// neighbour 1).
class Places : public anztest::SuiteDb<Places> {
protected:
    // Runs once for the whole suite, so the tests share one open database and must leave its
    // records unchanged.
    static void SetUpTestSuite() { OpenSuiteDb(anztest::WrittenSet("australian", samplesets::Australian)); }
    // The finder keeps a reference to the database and a pointer into options, so it must not
    // outlive the fixture. The false selects the Australian rules.
    PlaceFinders Finders() { return PlaceFinders(*db, options.aiAllowedDifferences, false); }
    FindPafOptions options;
};

uint64_t Bit(int n) {
    return PenaltyBit(n);
}

TEST_F(Places, ALocalityByItsNameAndItsSynonymIsListedOnce) {
    // A match pairs the matched entry with its locality: 3 is SUNNYVALE itself, -1 its synonym
    // number 1. Both orders are tried because merging the two must not depend on which comes
    // first.
    for (const std::vector<TokenMatch>& matches : {std::vector<TokenMatch>{{3, 3}, {-1, 3}},
                                                    std::vector<TokenMatch>{{-1, 3}, {3, 3}}}) {
        InputRec rec;
        rec.locality = "SUNNYVALE";
        rec.localityMatches = &matches;
        std::vector<SearchResult> results;
        ASSERT_EQ(0, Finders().ReadLocalities(results, rec));
        ASSERT_EQ(results.size(), 1u);
        // No penalty in either order: the single entry is rated by the locality's own name, not by
        // the synonym NORTH BEACH.
        EXPECT_EQ(results[0].penalty, 0u);
        EXPECT_EQ(results[0].rec.Locality.LocalityRecno, 3u);
    }
}

TEST_F(Places, TypedPostcodesAndStates) {
    // Each row gets the same match, locality 5 (WESTON ACT 2611), so the rows differ only in how
    // the typed text is judged against that record.
    const std::vector<TokenMatch> weston{{5, 5}};
    const struct {
        const char* locality;
        uint64_t prefix;  // the locality token's penalty
        // 0 means that no postcode was typed, as in the WESTEN row, where the one wrong letter
        // alone costs bit 38.
        int postcode;
        const char* state;
        bool kept;
        // The complete expected penalty, including the bits handed in as prefix: WEST starts with
        // 31 and 35, and the wrong postcode adds 44.
        uint64_t bits;
    } cases[] = {
        {"WESTON", 0, 2611, "ACT", true, 0},
        {"WESTON", 0, 2611, "NSW", true, Bit(47)},
        {"WESTON", 0, 2000, "NSW", false, 0},  // state and postcode both wrong
        {"WESTON", 0, 2000, "", true, Bit(44)},
        {"WE", Bit(32) | Bit(35), 2000, "", false, 0},  // a two-letter beginning with a wrong postcode
        {"WEST", Bit(31) | Bit(35), 2000, "", true, Bit(31) | Bit(35) | Bit(44)},
        {"WESTEN", 0, 0, "", true, Bit(38)},
    };
    for (const auto& c : cases) {
        InputRec rec;
        rec.locality = c.locality;
        rec.localityPenalty = c.prefix;
        rec.postcode = c.postcode;
        rec.state = c.state;
        rec.localityMatches = &weston;
        std::vector<SearchResult> results;
        ASSERT_EQ(0, Finders().ReadLocalities(results, rec));
        ASSERT_EQ(results.size(), c.kept ? 1u : 0u) << c.locality << " " << c.postcode << " " << c.state;
        if (c.kept) {
            EXPECT_EQ(results[0].penalty, c.bits) << c.locality << " " << c.postcode << " " << c.state;
        }
    }
}

// Neighbours are added only when the name fits exactly and the postcode is what went wrong, since
// the typed name may then belong to the locality next door.
TEST_F(Places, NeighboursOfAnExactLocalityWithAWrongPostcode) {
    const std::vector<TokenMatch> weston{{5, 5}};
    InputRec rec;
    rec.locality = "WESTON";
    rec.postcode = 2617;  // BELCONNEN's
    rec.localityMatches = &weston;
    std::vector<SearchResult> results;
    ASSERT_EQ(0, Finders().ReadLocalities(results, rec));
    ASSERT_EQ(0, Finders().AddBorderLocalities(results, rec));
    // The neighbour is appended: WESTON stays at index 0 with its own penalty and BELCONNEN
    // follows.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].penalty, Bit(44));
    EXPECT_STREQ(results[1].rec.Locality.LocalityName, "BELCONNEN");
    // BorderLocality names the locality through which the neighbour was reached.
    EXPECT_STREQ(results[1].rec.BorderLocality.LocalityName, "WESTON");
    // Bit 44 stands here too, although 2617 is BELCONNEN's own postcode; bit 43 comes on top for a
    // result reached as a neighbour.
    EXPECT_EQ(results[1].penalty, Bit(44) | Bit(43));
    // A locality typed only nearly, with a wrong postcode: no neighbours.
    rec.locality = "WESTEN";
    // Empties the list so that the count below belongs to the second run alone.
    results.clear();
    ASSERT_EQ(0, Finders().ReadLocalities(results, rec));
    ASSERT_EQ(0, Finders().AddBorderLocalities(results, rec));
    EXPECT_EQ(results.size(), 1u);
}

// Neither a name nor matches are set, so the postcode alone selects the locality. The differing
// state VIC only costs bit 47 here, while ReadStreets drops a street for it.
TEST_F(Places, LocalitiesOfAPostcode) {
    InputRec rec;
    rec.postcode = 2000;
    rec.state = "VIC";
    std::vector<SearchResult> results;
    ASSERT_EQ(0, Finders().ReadByPostcode(results, rec));
    ASSERT_EQ(results.size(), 1u);  // SUNNYVALE, not its synonym
    EXPECT_EQ(results[0].rec.Locality.LocalityRecno, 3u);
    EXPECT_EQ(results[0].penalty, Bit(47));
}

TEST_F(Places, StreetsInLocalities) {
    const std::vector<TokenMatch> sunnyvale{{3, 3}};
    // Street 2 by its own name, street 2 by its alternate number 1, and street 5, which lies in
    // another locality. Each row is offered all three.
    const std::vector<TokenMatch> smith{{2, 2}, {-1, 2}, {5, 5}};
    const struct {
        const char* name;
        const char* type;
        // With 0, AVE typed against ST costs bit 26; with 2, the same pair drops the street.
        uint32_t typeMatch;
        const char* record;  // the name of the street found
        size_t count;
        uint64_t first;  // penalty of the first street
    } cases[] = {
        {"SMITH", "ST", 0, "SMITH", 1, Bit(36)},
        {"SMITH", "", 0, "SMITH", 1, Bit(36) | Bit(19)},
        {"SMITH", "AVE", 0, "SMITH", 1, Bit(36) | Bit(26)},
        {"SMITH", "AVE", 2, "SMITH", 0, 0},  // a type word matched by its beginning never differs
        {"SMITH", "CTR", 0, "SMITH", 0, 0},
        {"SMYTH", "ST", 0, "SMITH", 1, Bit(36) | Bit(21)},
        {"OLD SMITH", "RD", 0, "OLD SMITH", 1, Bit(36) | Bit(17)},
    };
    for (const auto& c : cases) {
        InputRec rec;
        rec.locality = "SUNNYVALE";
        rec.localityMatches = &sunnyvale;
        rec.streetName = c.name;
        rec.streetType = c.type;
        rec.streetTypeMatch = c.typeMatch;
        rec.streetPenalty = Bit(36);
        rec.streetMatches = &smith;
        std::vector<SearchResult> results;
        ASSERT_EQ(0, Finders().ReadLocalities(results, rec));
        // Takes the localities just read into results as the places the matched streets must lie
        // in.
        ASSERT_EQ(0, Finders().IntersectLocalitiesAndStreets(results, rec));
        // KING ST (5) lies in WATERLOO: never a street of SUNNYVALE.
        size_t matching = 0;
        // Counts by name instead of by list size, because street 2 can be listed under SMITH and
        // under OLD SMITH at once.
        for (const SearchResult& r : results) {
            EXPECT_EQ(r.rec.Locality.LocalityRecno, 3u);
            if (std::string(r.rec.AlternStreet.AlternateStreetName[0] ? r.rec.AlternStreet.AlternateStreetName
                                                                       : r.rec.Group.StreetName) == c.record)
                ++matching;
        }
        if (c.count == 0) {
            EXPECT_EQ(matching, 0u) << c.name << " " << c.type;
            continue;
        }
        ASSERT_EQ(matching, c.count) << c.name << " " << c.type;
        bool seen = false;
        // Only the entry with the row's name is checked, as an entry under the other name carries
        // different bits.
        for (const SearchResult& r : results)
            if (std::string(r.rec.AlternStreet.AlternateStreetName[0] ? r.rec.AlternStreet.AlternateStreetName
                                                                      : r.rec.Group.StreetName) == c.record) {
                EXPECT_EQ(r.penalty, c.first) << c.name << " " << c.type;
                seen = true;
            }
        EXPECT_TRUE(seen);
    }
}

TEST_F(Places, StreetsWithoutLocalitiesCheckTheirLocality) {
    const std::vector<TokenMatch> king{{5, 5}};
    InputRec rec;
    rec.streetName = "KING";
    rec.streetType = "ST";
    rec.streetPenalty = Bit(36);
    rec.streetMatches = &king;
    std::vector<SearchResult> results;
    // No ReadLocalities call comes first: the street matches lead, and each street's locality is
    // looked up and checked afterwards.
    ASSERT_EQ(0, Finders().ReadStreets(results, rec));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].penalty, Bit(36));
    EXPECT_STREQ(results[0].rec.Locality.LocalityName, "WATERLOO");
    rec.state = "VIC";  // WATERLOO is in NSW: nothing matches
    // results still holds KING ST from the call before, so the empty list also shows that
    // ReadStreets starts afresh.
    ASSERT_EQ(0, Finders().ReadStreets(results, rec));
    EXPECT_TRUE(results.empty());
    rec.state = "NSW";
    rec.postcode = 2017;
    ASSERT_EQ(0, Finders().ReadStreets(results, rec));
    ASSERT_EQ(results.size(), 1u);
    // A fitting state and postcode add nothing; only the bit 36 handed in with the street remains.
    EXPECT_EQ(results[0].penalty, Bit(36));
}

// No street matches are given: the streets are read from the localities themselves and compared by
// name.
TEST_F(Places, StreetsReadLocalityByLocality) {
    const std::vector<TokenMatch> sunnyvale{{3, 3}};
    InputRec rec;
    rec.locality = "SUNNYVALE";
    rec.localityMatches = &sunnyvale;
    rec.streetName = "SMITH";
    std::vector<SearchResult> results;
    ASSERT_EQ(0, Finders().ReadLocalities(results, rec));
    ASSERT_EQ(0, Finders().FindStreetsInLocalities(results, rec));
    // The street has taken the place of the locality entry, and JONES AVE of the same locality was
    // dropped by its name.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_STREQ(results[0].rec.Group.StreetName, "SMITH");
    EXPECT_EQ(results[0].penalty, Bit(19));
    // Typed as a beginning: only names that begin with it, the alternate too.
    rec.streetName = "OLD SM";
    // These flags mark the name as a typed beginning, which makes the finder test for names
    // starting with it instead of for similar spelling.
    rec.streetPenalty = StreetPrefixMatchFlags("OLD SM");
    results.clear();
    ASSERT_EQ(0, Finders().ReadLocalities(results, rec));
    ASSERT_EQ(0, Finders().FindStreetsInLocalities(results, rec));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_STREQ(results[0].rec.AlternStreet.AlternateStreetName, "OLD SMITH");
    // Tests bit 17 alone, because the flags of the typed beginning are in the penalty as well.
    EXPECT_TRUE(results[0].penalty & Bit(17));
}

// Digits fit a name whose number word is followed by another one, so 1 fits ONE HUNDRED but not
// ONE TREE, and a hyphen parts words like a blank.
TEST(PlaceNames, NumberWordsAndNameFits) {
    EXPECT_TRUE(NameStartsWithNumberWords("1", "ONE HUNDRED"));
    EXPECT_FALSE(NameStartsWithNumberWords("1", "ONE TREE"));
    EXPECT_TRUE(NameStartsWithNumberWords("1", "ONE-TWENTY ST"));
    EXPECT_FALSE(NameStartsWithNumberWords("ONE", "ONE HUNDRED"));
    EXPECT_TRUE(NumberFollowedByNumberWord("1 HUNDRED"));
    EXPECT_FALSE(NumberFollowedByNumberWord("1 TREE"));
    EXPECT_FALSE(NumberFollowedByNumberWord("10 TEN"));
    FindPafOptions options;
    const int* allowed = options.aiAllowedDifferences;
    // The allowed table limits the differing letters by word length; MELBORNE lacks one letter of
    // MELBOURNE and still passes. A later word must be typed whole: KILDA fits EAST ST KILDA, KILD
    // does not.
    EXPECT_EQ(CompareNames("KEW", "KEW", allowed), NameEqual);
    EXPECT_EQ(CompareNames("KE", "KEW", allowed), NameBeginning);
    EXPECT_EQ(CompareNames("MELBORNE", "MELBOURNE", allowed), NameSimilar);
    EXPECT_EQ(CompareNames("KILDA", "EAST ST KILDA", allowed), NameLaterWord);
    EXPECT_EQ(CompareNames("KILD", "EAST ST KILDA", allowed), NameNoMatch);
}

}  // namespace
