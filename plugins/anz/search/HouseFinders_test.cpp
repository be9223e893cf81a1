/*
 * Runs the house and postal finders against small sample sets and checks both the records returned
 * and their exact penalty bits. The street tests share one database opened for the suite; the
 * postal test opens its own set, where the postal group precedes the street. The inputs are built
 * by hand from database records and interpretations, so no line is parsed here. As the finders
 * replace the vector they are given, each search starts from a newly filled one.
 */
#include "plugins/anz/search/HouseFinders.h"

#include <gtest/gtest.h>

#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/search/OrderRules.h"
#include "plugins/anz/search/PlaceFinders.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/testlib/SuiteDb.h"

namespace {

// The written Australian sample set: BENJAMIN WAY (group 1) of BELCONNEN
// holds 1, 3 and the units 1/5 and 2/5; SMITH ST (group 2) of SUNNYVALE
// (locality 3) holds 10, 12 and 14-16; its postal group 4 the PO BOXes 1 and 2.
class Houses : public anztest::SuiteDb<Houses> {
protected:
    static void SetUpTestSuite() { OpenSuiteDb(anztest::WrittenSet("australian", samplesets::Australian)); }
    // Group 0 reads the locality alone. The penalty is passed in, so a test can see which bits the
    // finder adds to those the street already had.
    static SearchResult Street(long locality, long group, uint64_t penalty) {
        PafRec rec;
        EXPECT_EQ(0, db->ReadLocalityRec(locality, rec));
        if (group) {
            EXPECT_EQ(0, db->ReadGroupRec(group, rec));
        }
        return SearchResult(rec, penalty);
    }
    static InputRec House(int number, const char* flat = "", uint32_t flags = 0) {
        InputRec i;
        i.streetNumber1 = number;
        i.flatNumber = flat;
        i.orderFlags = flags;
        return i;
    }
    // Takes the streets by value because the finder overwrites them with its results. House
    // suffixes are not listed separately in these tests.
    std::vector<SearchResult> Find(std::vector<SearchResult> streets, const std::vector<InputRec>& group) {
        HouseFinders finders(*db, false, false);
        EXPECT_EQ(0, finders.FindHousesInStreets(streets, group));
        return streets;
    }
};

TEST_F(Houses, TypedNumbersAndRanges) {
    const uint64_t street = PenaltyBit(36);
    std::vector<SearchResult> found = Find({Street(3, 2, street)}, {House(12)});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rec.Point.StreetNumber1, 12u);
    EXPECT_EQ(found[0].penalty, street);
    EXPECT_TRUE(found[0].rec.Point.FinalAddressFlag);

    found = Find({Street(3, 2, street)}, {House(16)});  // one end of 14-16
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rec.Point.StreetNumber2, 16u);
    // The street's own bit 36 stays and bit 7 is added for a number that fits only the end of the
    // range.
    EXPECT_EQ(found[0].penalty, street | PenaltyBit(7));

    // 15 lies inside 14-16 but does not match the range, so the street itself comes back without a
    // point and with bit 50.
    found = Find({Street(3, 2, street)}, {House(15)});  // not there: the street
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rec.Point.StreetNumber1, 0u);
    EXPECT_EQ(found[0].penalty, street | PenaltyBit(50));

    found = Find({Street(3, 2, street)}, {House(15, "", OrderStreetFirst)});  // the number typed after the street
    EXPECT_TRUE(found.empty());

    // Another street of the same penalty has the number: no street alone.
    found = Find({Street(1, 1, street), Street(3, 2, street)}, {House(12)});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rec.Point.StreetNumber1, 12u);
}

TEST_F(Houses, FlatsOfAHouse) {
    // 5 alone: the house with its flat cleared.
    std::vector<SearchResult> found = Find({Street(1, 1, 0)}, {House(5)});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rec.Point.StreetNumber1, 5u);
    EXPECT_STREQ(found[0].rec.Point.FlatNumber, "");
    // The first unit of the house stands for it: bit 6 records the flat that was not typed, and
    // the second unit is left out because it matched no better.
    EXPECT_EQ(found[0].penalty, PenaltyBit(6));
    EXPECT_FALSE(found[0].rec.Point.FinalAddressFlag);
    // 2/5: only the flat that matched.
    found = Find({Street(1, 1, 0)}, {House(5, "2")});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0].rec.Point.FlatNumber, "2");
    // Bit 1 marks a good unit match, so it appears even though nothing about the address is wrong.
    EXPECT_EQ(found[0].penalty, PenaltyBit(1));
    EXPECT_TRUE(found[0].rec.Point.FinalAddressFlag);
}

// A locality whose postal group comes before its streets, as in the
// reference files: PO BOX 1, 2, 10, 11, 13, then SMITH ST.
arfset::Set PostalSet() {
    using namespace samplesets;
    arfset::Set set;
    arfset::Locality sunnyvale = Place("SUNNYVALE", "NSW", 2000);
    arfset::Group boxes = PostalGroup("PO BOX");
    // The boxes are in rising order, which the finder depends on to stop at the first larger
    // number. The gap at 12 serves the case of a number that is not there.
    for (unsigned long long n : {1, 2, 10, 11, 13})
        boxes.points.push_back(Box(40000000 + n, n));
    arfset::Group smith = Street("SMITH", "ST");
    smith.points = {samplesets::House(40000100, 1)};
    sunnyvale.groups = {boxes, smith};
    set.localities = {sunnyvale};
    return set;
}

TEST(PostalHouses, PostalDeliveries) {
    PafDb postal;
    ASSERT_EQ(0, postal.Open(anztest::WrittenSet("search_postal", PostalSet).c_str(), 1, nullptr, 0));
    PafDb* db = &postal;
    // Takes the same arguments as the fixture's helper but ignores the group, since the postal
    // finders start from a locality.
    auto Street = [&](long locality, long, uint64_t penalty) {
        PafRec rec;
        EXPECT_EQ(0, db->ReadLocalityRec(locality, rec));
        return SearchResult(rec, penalty);
    };
    HouseFinders finders(*db, false, false);
    InputRec rec;
    rec.postalType = "PO BOX";
    rec.postalNumber = 2;
    std::vector<SearchResult> found{Street(1, 0, 0)};
    ASSERT_EQ(0, finders.FindPoboxesInLocalities(found, rec));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rec.Point.PostalNumber, 2u);
    EXPECT_EQ(found[0].penalty, 0u);

    rec.postalNumber = 12;  // not in the group: the group itself
    found = {Street(1, 0, 0)};
    ASSERT_EQ(0, finders.FindPoboxesInLocalities(found, rec));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rec.Point.PostalNumber, 0u);
    EXPECT_STREQ(found[0].rec.Group.PostalType, "PO BOX");
    EXPECT_EQ(found[0].penalty, PenaltyBit(13));

    rec.postalType = "GPO BOX";
    rec.postalNumber = 2;
    found = {Street(1, 0, 0)};
    ASSERT_EQ(0, finders.FindPoboxesInLocalities(found, rec));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].penalty, PenaltyBit(22));

    rec.postalType = "PO BOX";
    // The second copy of the locality has bit 43 and is skipped, so a single group is found. It
    // holds five boxes and therefore stays a group, and the number left in the record plays no
    // part.
    found = {Street(1, 0, 0), Street(1, 0, PenaltyBit(43))};
    ASSERT_EQ(0, finders.FindPoboxTypesInLocalities(found, rec));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0].rec.Group.PostalType, "PO BOX");
}

}  // namespace
