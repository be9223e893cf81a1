// The validator's found lists: capacities, list-full codes, removal with the
// references behind it, the smaller word kept, and the widening by the
// localities of a postcode undone when the list fills up.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/testlib/ValidationSets.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives a locality with just a record number and a name made from it, enough for the list
// functions, so these tests need no opened set. Two calls with one number stand for the same
// locality.
LocalityRec Place(uint32_t recno) {
    LocalityRec l;
    l.LocalityRecno = recno;
    std::snprintf(l.LocalityName, sizeof(l.LocalityName), "PLACE %u", recno);
    return l;
}

// Like Place, but for a street group; it names no points, so the tests add points by hand.
GroupRec Street(uint32_t recno) {
    GroupRec g;
    g.GroupRecno = recno;
    std::snprintf(g.StreetName, sizeof(g.StreetName), "STREET %u", recno);
    return g;
}

// Postcode 3000: DOCKLANDS, EAST MELBOURNE, MELBOURNE, WEST MELBOURNE;
// CLAYTON VIC 3168.
arfset::Set PostcodeSet() {
    arfset::Set set;
    set.nameIndexes = true;
    arfset::Locality clayton = samplesets::Place("CLAYTON", "VIC", 3168);
    clayton.groups = {samplesets::Street("MAIN", "RD")};
    // The order gives the record numbers: CLAYTON is read as 1 and MELBOURNE as 4 further down.
    set.localities = {clayton, samplesets::Place("DOCKLANDS", "VIC", 3000),
                      samplesets::Place("EAST MELBOURNE", "VIC", 3000), samplesets::Place("MELBOURNE", "VIC", 3000),
                      samplesets::Place("WEST MELBOURNE", "VIC", 3000)};
    return set;
}

}  // namespace

TEST(FoundLists, CapacityZeroRefusesEveryAdder) {
    PafDb db;
    FindPafOptions options;
    AnzValidate v(db, options);
    v.SetMaxFound(0);
    EXPECT_EQ(0, v.LocalityCapacity());
    PafRec record;
    record.Locality = Place(1);
    EXPECT_EQ(ERR_VALIDATE_LOCALITIES_FULL, v.AddToFoundLocalities(record, 0, -1));
    // A group would bring its locality with it, and that list is full too, but the caller gets the
    // code of the group list.
    EXPECT_EQ(ERR_VALIDATE_GROUPS_FULL, v.AddToFoundGroups(Street(1), AlternStreetRec(), 1, 0, &record.Locality,
                                                           nullptr, 0));
    EXPECT_EQ(ERR_VALIDATE_POINTS_FULL, v.AddFoundPoint(AnzValidate::PointFound()));

    // The same capacity twice keeps the arrays.
    v.SetMaxFound(5);
    const AnzValidate::LocalityFound* arrays = v.LocalityArray();
    v.SetMaxFound(5);
    // The same address means the second call did not allocate anew.
    EXPECT_EQ(arrays, v.LocalityArray());
    EXPECT_EQ(5, v.LocalityCapacity());
}

// Points refer to groups and groups to localities by position, so removing an entry must drop what
// hangs on it and lower the higher indexes behind it.
TEST(FoundLists, RemovalRenumbersWhatHangsOnIt) {
    PafDb db;
    FindPafOptions options;
    AnzValidate v(db, options);
    v.SetMaxFound(10);
    v.ResetLists();
    // Localities 0 (groups 0, 1) and 1 (group 2); points of groups 0, 1, 1, 2.
    const LocalityRec a = Place(11), b = Place(12);
    ASSERT_EQ(0, v.AddToFoundGroups(Street(1), AlternStreetRec(), 11, 0, &a, nullptr, 0));
    // The second group names the same locality as the first, so that locality is not added again:
    // three groups give two localities.
    ASSERT_EQ(0, v.AddToFoundGroups(Street(2), AlternStreetRec(), 11, 0, &a, nullptr, 0));
    ASSERT_EQ(0, v.AddToFoundGroups(Street(3), AlternStreetRec(), 12, 0, &b, nullptr, 0));
    ASSERT_EQ(2, v.LocalityCount());
    for (int g : {0, 1, 1, 2}) {
        AnzValidate::PointFound p;
        p.groupIndex = g;
        // The points are numbered 100 to 103 in the order added, so the survivors can be
        // recognised after their positions change.
        p.point.PointRecno = static_cast<unsigned>(100 + v.PointCount());
        ASSERT_EQ(0, v.AddFoundPoint(p));
    }
    // Point 100 goes with the group. Points 101 and 102 change from group 1 to 0, and point 103
    // from group 2 to 1.
    v.RemoveFoundGroup(0);
    ASSERT_EQ(3, v.PointCount());
    EXPECT_EQ(0, v.Point(0).groupIndex);
    EXPECT_EQ(0, v.Point(1).groupIndex);
    EXPECT_EQ(1, v.Point(2).groupIndex);
    EXPECT_EQ(101u, v.Point(0).point.PointRecno);
    ASSERT_EQ(2, v.GroupCount());
    EXPECT_EQ(2u, v.Group(0).group.GroupRecno);

    // Removing locality 0 takes its group and points; the other group moves up.
    v.RemoveFoundLocality(0);
    EXPECT_EQ(1, v.LocalityCount());
    ASSERT_EQ(1, v.GroupCount());
    EXPECT_EQ(0, v.Group(0).localityIndex);
    EXPECT_EQ(3u, v.Group(0).group.GroupRecno);
    ASSERT_EQ(1, v.PointCount());
    EXPECT_EQ(0, v.Point(0).groupIndex);
}

TEST(FoundLists, ALocalityFoundTwiceKeepsTheSmallerWord) {
    PafDb db;
    FindPafOptions options;
    AnzValidate v(db, options);
    v.SetMaxFound(10);
    v.ResetLists();
    PafRec record;
    record.Locality = Place(7);
    ASSERT_EQ(0, v.AddToFoundLocalities(record, PEN_LOCALITY_SPELLING, -1));
    ASSERT_EQ(0, v.AddToFoundLocalities(record, PEN_POSTCODE_MISSING, -1));
    ASSERT_EQ(0, v.AddToFoundLocalities(record, PEN_STATE_WRONG, -1));
    ASSERT_EQ(1, v.LocalityCount());
    // The words are not merged: the smallest of the three stays, and the larger one that came last
    // did not replace it.
    EXPECT_EQ(PEN_POSTCODE_MISSING, v.Locality(0).flags);

    // Found again in a list of many: each entry, in whichever block of the
    // list it stands, takes the smaller word; none is added twice.
    v.SetMaxFound(40);
    v.ResetLists();
    for (uint32_t recno = 1; recno <= 40; ++recno) {
        record.Locality = Place(recno);
        ASSERT_EQ(0, v.AddToFoundLocalities(record, PEN_LOCALITY_SPELLING, -1));
    }
    for (uint32_t recno : {1u, 16u, 17u, 33u, 40u}) {
        record.Locality = Place(recno);
        ASSERT_EQ(0, v.AddToFoundLocalities(record, PEN_STATE_WRONG, -1));
    }
    ASSERT_EQ(40, v.LocalityCount());
    for (int i = 0; i < 40; ++i) {
        // Position is record number less one: 1, 16, 17, 33 and 40 stand at 0, 15, 16, 32 and 39.
        const bool again = i == 0 || i == 15 || i == 16 || i == 32 || i == 39;
        EXPECT_EQ(again ? PEN_STATE_WRONG : PEN_LOCALITY_SPELLING, v.Locality(i).flags) << i;
    }
}

TEST(FoundLists, SamePostcodeWideningUndoneWhenFull) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_postcodes", PostcodeSet));
    FindPafOptions options;
    options.iMaxAddressesReturned = 4;
    AnzValidate v(*db, options);
    ASSERT_EQ(0, v.BeginValidation());
    PafRec clayton, melbourne;
    ASSERT_EQ(0, db->ReadLocalityRec(1, clayton));
    ASSERT_EQ(0, db->ReadLocalityRec(4, melbourne));
    ASSERT_EQ(0, v.AddToFoundLocalities(clayton, PEN_POSTCODE_WRONG | PEN_STATE_WRONG, -1));
    ASSERT_EQ(0, v.AddToFoundLocalities(melbourne, PEN_POSTCODE_WRONG, -1));
    // Three other localities of 3000 do not fit beside the two found.
    EXPECT_EQ(0, v.AddSamePostcodeLocalities(2));
    ASSERT_EQ(2, v.LocalityCount());
    EXPECT_EQ(PEN_POSTCODE_WRONG, v.Locality(1).flags);

    // The validator already exists, yet the new limit counts from the next BeginValidation, so it
    // works on the caller's options object, which has to outlive it.
    options.iMaxAddressesReturned = 10;
    ASSERT_EQ(0, v.BeginValidation());
    ASSERT_EQ(0, v.AddToFoundLocalities(clayton, PEN_POSTCODE_WRONG | PEN_STATE_WRONG, -1));
    ASSERT_EQ(0, v.AddToFoundLocalities(melbourne, PEN_POSTCODE_WRONG, -1));
    EXPECT_EQ(0, v.AddSamePostcodeLocalities(2));
    ASSERT_EQ(5, v.LocalityCount());
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(3000, v.Locality(i).locality.Postcode);
        // The added localities carry MELBOURNE's PEN_POSTCODE_WRONG and the bit telling how they
        // came in, but not the PEN_STATE_WRONG of CLAYTON, whose postcode is another.
        EXPECT_EQ(PEN_POSTCODE_WRONG | PEN_SAME_POSTCODE_LOCALITY, v.Locality(i).flags);
    }
}
