// Delivery points under the found streets: one entry per house number
// standing for its run of flats, ranges across several numbers, the list
// that overflows into keeping the best point of each street, the exact-match
// path with its tie, and the box number past the end of its group.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/testlib/ValidationSets.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// 1 CLAYTON VIC 3168: MAIN ST 3;
// 2 SPRINGVALE VIC 3171: PO BOX 10, 11; MAIN ST 3, U 1/12 to U 5/12, 13, 14, 16;
// 3 SPRINGVALE VIC 3171 again (another locality of that name): MAIN ST 3.
arfset::Set PointSet() {
    using samplesets::House;
    using samplesets::Unit;
    arfset::Set set;
    set.nameIndexes = true;
    arfset::Locality clayton = samplesets::Place("CLAYTON", "VIC", 3168);
    arfset::Group main = samplesets::Street("MAIN", "ST");
    main.points = {House(1, 3)};
    clayton.groups = {main};
    arfset::Locality springvale = samplesets::Place("SPRINGVALE", "VIC", 3171);
    main.points = {House(3, 3),   Unit(4, 12, "1"), Unit(5, 12, "2"), Unit(6, 12, "3"), Unit(7, 12, "4"),
                   Unit(8, 12, "5"), House(9, 13),   House(10, 14),   House(11, 16)};
    arfset::Group boxes = samplesets::PostalGroup("PO BOX");
    boxes.points = {samplesets::Box(12, 10), samplesets::Box(13, 11)};
    springvale.groups = {boxes, main};
    arfset::Locality twin = samplesets::Place("SPRINGVALE", "VIC", 3171);
    main.points = {House(2, 3)};
    twin.groups = {main};
    set.localities = {clayton, springvale, twin};
    return set;
}

TestPafRec MainSt(unsigned long number1, unsigned long number2 = 0) {
    TestPafRec in;
    CopyField(in.LocalityName, "SPRINGVALE");
    CopyField(in.State, "VIC");
    in.Postcode = 3171;
    CopyField(in.StreetName, "MAIN");
    CopyField(in.StreetType, "ST");
    CopyField(in.TestField26, "MAIN ST");
    in.StreetNumber1 = number1;
    in.StreetNumber2 = number2;
    return in;
}

struct Points {
    std::unique_ptr<PafDb> db = validatetest::OpenDb(anztest::WrittenSet("validate_points", PointSet));
    FindPafOptions options;
    AnzValidate v{*db, options};

    // The streets of SPRINGVALE for the input, in a fresh validation.
    void Begin(const TestPafRec& in, int capacity = 200) {
        options.iMaxAddressesReturned = capacity;
        ASSERT_EQ(0, v.BeginValidation());
        PafRec record;
        ASSERT_EQ(0, db->ReadLocalityRec(2, record));
        ASSERT_EQ(0, v.AddToFoundLocalities(record, 0, -1));
        ASSERT_EQ(0, v.FindGroups(in, 0));
        ASSERT_GE(v.GroupCount(), 1);
    }
};

}  // namespace

TEST(PointFinding, OneEntryPerHouseNumber) {
    Points p;
    // 12 without a flat: one entry standing for the five flats.
    TestPafRec twelve = MainSt(12);
    p.Begin(twelve);
    ASSERT_EQ(0, p.v.FindPoints(twelve, 0));
    ASSERT_EQ(1, p.v.PointCount());
    const AnzValidate::PointFound& run = p.v.Point(0);
    EXPECT_EQ(12u, run.point.StreetNumber1);
    EXPECT_EQ(static_cast<int>(run.point.PointRecno) + 4, run.lastRecno);
    EXPECT_TRUE(run.flags & PEN_FLAT_NUMBER_WRONG);

    // 12-14: the numbers 12 and 14 (13 lies across the street), each marked
    // as lying in the range.
    TestPafRec range = MainSt(12, 14);
    p.Begin(range);
    ASSERT_EQ(0, p.v.FindPoints(range, 0));
    ASSERT_EQ(2, p.v.PointCount());
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(p.v.Point(i).flags & PEN_NUMBER_IN_RANGE) << i;
    EXPECT_EQ(14u, p.v.Point(1).point.StreetNumber1);

    // 3 is found at once.
    TestPafRec three = MainSt(3);
    p.Begin(three);
    ASSERT_EQ(0, p.v.FindPoints(three, 0));
    ASSERT_EQ(1, p.v.PointCount());
    EXPECT_EQ(PEN_NUMBER_COMPARED, p.v.Point(0).flags);
    EXPECT_EQ(3u, p.v.Point(0).point.Dpid);
}

TEST(PointFinding, FullListKeepsTheBestPointOfEachStreet) {
    Points p;
    TestPafRec range = MainSt(12, 16);
    p.Begin(range, 2);
    ASSERT_EQ(0, p.v.FindPoints(range, 0));
    EXPECT_TRUE(p.v.BestOnlyMode());
    EXPECT_EQ(1, p.v.PointCount());
}

TEST(PointFinding, BoxPastTheEndOfItsGroup) {
    Points p;
    TestPafRec box;
    CopyField(box.LocalityName, "SPRINGVALE");
    CopyField(box.State, "VIC");
    box.Postcode = 3171;
    CopyField(box.PostalType, "PO BOX");
    box.PostalNumber = 20;
    p.Begin(box);
    int g = -1;
    for (int i = 0; i < p.v.GroupCount(); ++i)
        if (std::strcmp(p.v.Group(i).group.PostalType, "PO BOX") == 0)
            g = i;
    ASSERT_GE(g, 0);
    p.v.SetErrorLetter(' ');
    ASSERT_EQ(0, p.v.FindPoints(box, g));
    EXPECT_EQ(0, p.v.PointCount());
    EXPECT_EQ('M', p.v.ErrorLetter());
    box.PostalNumber = 11;
    p.Begin(box);
    ASSERT_EQ(0, p.v.FindPoints(box, g));
    ASSERT_EQ(1, p.v.PointCount());
    EXPECT_EQ(13u, p.v.Point(0).point.Dpid);
}

TEST(PointFinding, ExactMatchAndItsTie) {
    Points p;
    TestPafRec in = MainSt(3);
    CopyField(in.LocalityName, "CLAYTON");
    in.Postcode = 3168;
    ASSERT_EQ(0, p.v.BeginValidation());
    int position = -2;
    bool tie = true;
    ASSERT_EQ(0, p.v.FindExactMatch(in, position, tie));
    EXPECT_FALSE(tie);
    ASSERT_GE(position, 0);
    EXPECT_EQ(1u, p.v.Point(position).point.Dpid);

    // Both localities SPRINGVALE VIC 3171 have a MAIN ST 3.
    in = MainSt(3);
    ASSERT_EQ(0, p.v.BeginValidation());
    ASSERT_EQ(0, p.v.FindExactMatch(in, position, tie));
    EXPECT_TRUE(tie);
    EXPECT_EQ(-1, position);
}
