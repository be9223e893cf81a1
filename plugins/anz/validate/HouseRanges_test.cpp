// The part of a street that holds a house number, and the rural delivery
// number of a New Zealand street address.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/testlib/ValidationSets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

arfset::Group Road(std::vector<unsigned long long> numbers, unsigned long long firstDpid) {
    arfset::Group g = samplesets::Street("MAIN", "RD");
    for (unsigned long long n : numbers)
        g.points.push_back(samplesets::House(firstDpid++, n));
    return g;
}

// SPRINGVALE VIC 3171: MAIN RD (groups 1, 2) in two parts, 1-99 and 2-100,
// then 101-199 and 102-200; CLAYTON VIC 3168: MAIN RD (group 3) 99-199 and
// 2-100; JONES ST (group 4) without numbers.
arfset::Set TwoParts() {
    arfset::Set set;
    arfset::Locality clayton = samplesets::Place("CLAYTON", "VIC", 3168);
    arfset::Group jones = samplesets::Street("JONES", "ST");
    jones.points = {samplesets::Box(20, 1)};
    clayton.groups = {Road({2, 99, 100, 199}, 10), jones};
    arfset::Locality springvale = samplesets::Place("SPRINGVALE", "VIC", 3171);
    springvale.groups = {Road({1, 2, 99, 100}, 1), Road({101, 102, 199, 200}, 5)};
    set.localities = {clayton, springvale};
    return set;
}

// A New Zealand rural locality of CHRISTCHURCH served by several rural
// deliveries (its RD text begins with a letter): FARM RD with
// RD 2 and RD 3 mixed along it (120 twice, once each), HILL RD all RD 4;
// and the town DARFIELD.
arfset::Set Rural() {
    arfset::Set set;
    set.databaseName = "NZ PAF";
    set.arfFormat = ArfFormatNzLayout;
    set.states = {{"CHRISTCHURCH", "CHRISTCHURCH"}};
    arfset::Locality rural = samplesets::Place("", "CHRISTCHURCH", 7671);
    std::strcpy(rural.rec.RdNumber, "A");
    auto point = [](unsigned long long dpid, unsigned long long number, const char* rd) {
        PointRec p = samplesets::House(dpid, number);
        std::strcpy(p.BuildingName1, rd);
        return p;
    };
    arfset::Group farm = samplesets::Street("FARM", "RD");
    farm.points = {point(1, 100, "2"), point(2, 110, "3"), point(3, 118, "2"),
                   point(4, 120, "2"), point(5, 120, "3"), point(6, 130, "2")};
    arfset::Group hill = samplesets::Street("HILL", "RD");
    hill.points = {point(7, 10, "4"), point(8, 12, "4")};
    rural.groups = {farm, hill};
    arfset::Locality town = samplesets::Place("DARFIELD", "CHRISTCHURCH", 7510);
    arfset::Group main = samplesets::Street("MAIN", "RD");
    main.points = {samplesets::House(9, 1)};
    town.groups = {main};
    set.localities = {rural, town};
    return set;
}

TestPafRec Numbered(unsigned long n1, unsigned long n2 = 0) {
    TestPafRec in;
    in.StreetNumber1 = n1;
    in.StreetNumber2 = n2;
    return in;
}

}  // namespace

TEST(HouseRanges, ThePartOfAStreetThatHoldsTheNumber) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_ranges", TwoParts));
    FindPafOptions options;
    options.iMaxAddressesReturned = 10;
    AnzValidate v(*db, options);
    ASSERT_EQ(0, v.BeginValidation());
    for (int recno = 1; recno <= 4; ++recno) {
        PafRec r;
        ASSERT_EQ(0, db->ReadLocalityAndGroupRec(recno, r));
        ASSERT_EQ(0, v.AddToFoundGroups(r.Group, AlternStreetRec(), static_cast<int>(r.Locality.LocalityRecno), 0,
                                        &r.Locality, nullptr, 0));
    }
    // The found groups by their record numbers.
    auto index = [&](uint32_t recno) {
        for (int g = 0; g < v.GroupCount(); ++g)
            if (v.Group(g).group.GroupRecno == recno)
                return g;
        return -1;
    };
    const int clayton = index(1), jones = index(2), first = index(3), second = index(4);
    ASSERT_STREQ("JONES", v.Group(jones).group.StreetName);
    struct Case {
        const char* what;
        std::vector<int> groups;
        TestPafRec input;
        int expected;
    };
    const Case cases[] = {
        {"150 in the second part", {first, second}, Numbered(150), second},
        {"150-152 in the second part", {first, second}, Numbered(150, 152), second},
        {"51 in the first part", {second, first}, Numbered(51), first},
        {"250 beyond both", {first, second}, Numbered(250), -1},
        {"no house number", {first, second}, TestPafRec(), -1},
        {"one group", {second}, Numbered(150), -1},
        {"odd sides overlap", {clayton, second}, Numbered(150), -1},
        {"other names", {first, jones}, Numbered(51), -1},
    };
    for (const Case& c : cases) {
        int best = -2;
        ASSERT_EQ(0, v.FindBestGroupBasedOnHouseNumbers(c.input, c.groups, best)) << c.what;
        EXPECT_EQ(c.expected, best) << c.what;
    }
    // An alternate name equal to the other part's name is the same name.
    std::strcpy(v.Group(jones).alternate.AlternateStreetName, "MAIN");
    int best = -2;
    ASSERT_EQ(0, v.FindBestGroupBasedOnHouseNumbers(Numbered(51), {jones, first}, best));
    EXPECT_EQ(-1, best);  // JONES ST has no house numbers
}

TEST(HouseRanges, RuralDeliveryNumberOfAStreetAddress) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_rural", Rural));
    FindPafOptions options;
    AnzValidate v(*db, options);
    struct Case {
        int group;
        unsigned number;
        const char* expected;
    };
    const Case cases[] = {
        {1, 120, ""},   // RD 2 and RD 3 both deliver to 120
        {1, 118, "2"},  // only RD 2
        {1, 125, ""},   // mixed street, no point with that number
        {2, 12, "4"},
        {2, 99, "4"},   // every point of the street has RD 4
    };
    for (const Case& c : cases) {
        PafRec r;
        ASSERT_EQ(0, db->ReadLocalityAndGroupRec(c.group, r));
        r.Point.Clear();
        ASSERT_EQ(0, v.LookupRdNumberForStreet(r, c.number));
        EXPECT_STREQ(c.expected, r.Point.BuildingName1) << c.group << " " << c.number;
    }
}

TEST(HouseRanges, RuralNumberConfirmsTheNewZealandPostcode) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_rural", Rural));
    FindPafOptions options;
    AnzValidate v(*db, options);
    for (const char* rd : {"2", "3"}) {
        ASSERT_EQ(0, v.BeginValidation());
        v.SetNzMode(true);
        PafRec farm;
        ASSERT_EQ(0, db->ReadLocalityAndGroupRec(1, farm));
        ASSERT_EQ(0, v.AddToFoundGroups(farm.Group, AlternStreetRec(), static_cast<int>(farm.Locality.LocalityRecno), 0,
                                        &farm.Locality, nullptr, 0));
        TestPafRec in = Numbered(118);
        CopyField(in.StreetName, "FARM");
        CopyField(in.TestField30, rd);
        PafRec result;
        CopyField(result.AmendedFlag, "b");
        ASSERT_EQ(0, v.CheckForCorrectNzPostcode(in, result));
        // 118 lies on RD 2.
        EXPECT_STREQ(rd[0] == '2' ? "b." : "b", result.AmendedFlag) << rd;
    }
}
