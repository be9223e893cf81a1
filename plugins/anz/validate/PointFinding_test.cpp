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

namespace {

// Postcode 3171: KEYSBOROUGH (1) MAIN ST 5, WATTLE ST 2; SPRINGVALE (2)
// HIGH ST 1; SPRINGVALE SOUTH (3) MAIN ST 5. Points 1 to 4 in that order.
arfset::Set OnePostcode() {
    using samplesets::House;
    arfset::Set set;
    set.nameIndexes = true;
    set.postcodeHin = true;
    arfset::Locality keysborough = samplesets::Place("KEYSBOROUGH", "VIC", 3171);
    arfset::Group main = samplesets::Street("MAIN", "ST");
    main.points = {House(1, 5)};
    arfset::Group wattle = samplesets::Street("WATTLE", "ST");
    wattle.points = {House(2, 2)};
    keysborough.groups = {main, wattle};
    arfset::Locality springvale = samplesets::Place("SPRINGVALE", "VIC", 3171);
    arfset::Group high = samplesets::Street("HIGH", "ST");
    high.points = {House(3, 1)};
    springvale.groups = {high};
    arfset::Locality south = samplesets::Place("SPRINGVALE SOUTH", "VIC", 3171);
    main.points = {House(4, 5)};
    south.groups = {main};
    set.localities = {keysborough, springvale, south};
    return set;
}

}  // namespace

TEST(PointFinding, SamePostcodeLocalitiesAsALastAttempt) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_one_postcode", OnePostcode));
    FindPafOptions options;
    AnzValidate v(*db, options);
    struct Case {
        const char* what;
        const char* street;
        unsigned long number;
        bool nz;
        int localities, groups, points;
    };
    const Case cases[] = {
        {"one street of that name", "WATTLE", 2, false, 3, 1, 1},
        {"two streets of that name: undone", "MAIN", 5, false, 1, 0, 0},
        {"no such street: the localities stay", "NOWHERE", 5, false, 3, 0, 0},
        {"not in New Zealand mode", "WATTLE", 2, true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, v.BeginValidation());
        v.SetNzMode(c.nz);
        PafRec springvale;
        ASSERT_EQ(0, db->ReadLocalityRec(2, springvale));
        ASSERT_EQ(0, v.AddToFoundLocalities(springvale, PEN_POSTCODE_WRONG, -1));
        TestPafRec in;
        CopyField(in.LocalityName, "SPRINGVALE");
        CopyField(in.State, "VIC");
        in.Postcode = 3172;
        CopyField(in.StreetName, c.street);
        CopyField(in.StreetType, "ST");
        CopyField(in.TestField26, (std::string(c.street) + " ST").c_str());
        in.StreetNumber1 = c.number;
        ASSERT_EQ(0, v.AddSamePostcodeMatches(in)) << c.what;
        EXPECT_EQ(c.localities, v.LocalityCount()) << c.what;
        ASSERT_EQ(c.groups, v.GroupCount()) << c.what;
        ASSERT_EQ(c.points, v.PointCount()) << c.what;
        if (c.points) {
            EXPECT_EQ(2u, v.Point(0).point.Dpid) << c.what;
            EXPECT_STREQ("KEYSBOROUGH", v.Locality(v.Group(0).localityIndex).locality.LocalityName);
        }
    }
}

TEST(PointFinding, PointsReachedThroughAnOldPostcode) {
    const std::string dir = anztest::ProcessFolder("validate_old_postcodes");
    arfset::Write(OnePostcode(), dir);
    const auto db = validatetest::OpenDb(dir);
    // Old postcode 3170: point 1 (by its own value), the locality SPRINGVALE
    // SOUTH (for point 4); point 3 has 3169.
    std::vector<std::string> props = anztest::GifPropertiesOf(dir, 4);
    anztest::WriteGif(dir, "OP", "OLDPC", 3, props, {{1, {"3170"}}, {3, {"3169"}}});
    std::vector<std::string> localityProps = props;
    localityProps[0] = "RecordCount=3";
    anztest::WriteGif(dir, "OP_L", "OLDPC", 1, localityProps, {{3, {"3170"}}});
    FindPafOptions options;
    std::string error;
    ASSERT_EQ(0, options.oOldPostcodeGif.InitGeocodeDef("OP", "OLDPC", *db, error)) << error;
    AnzValidate v(*db, options);
    struct Case {
        int postcode;
        uint64_t localityBits;
        std::vector<bool> marked;  // points 1, 3, 4
    };
    const Case cases[] = {
        {3170, PEN_POSTCODE_WRONG, {true, false, true}},
        {3169, PEN_POSTCODE_WRONG, {false, true, false}},
        {3170, PEN_POSTCODE_MISSING, {false, false, false}},
        {0, PEN_POSTCODE_WRONG, {false, false, false}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, v.BeginValidation());
        for (long recno : {1L, 3L, 4L}) {
            long group = 0;
            PafRec r;
            ASSERT_EQ(0, db->GroupFromPoint(recno, group));
            ASSERT_EQ(0, db->ReadLocalityAndGroupRec(group, r));
            ASSERT_EQ(0, v.AddToFoundGroups(r.Group, AlternStreetRec(), static_cast<int>(r.Locality.LocalityRecno),
                                            c.localityBits, &r.Locality, nullptr, 0));
            ASSERT_EQ(0, db->ReadPointRec(recno, r));
            AnzValidate::PointFound found;
            found.groupIndex = v.GroupCount() - 1;
            found.point = r.Point;
            ASSERT_EQ(0, v.AddFoundPoint(found));
        }
        ASSERT_EQ(3, v.PointCount());
        ASSERT_EQ(0, v.ComparePointsToOldPostcodes(c.postcode));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.marked[static_cast<size_t>(i)], (v.Point(i).flags & PEN_OLD_POSTCODE) != 0)
                << c.postcode << " point " << i;
    }
}
