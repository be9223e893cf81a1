// Building names compared as people write them, and delivery points reached
// through the building index.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/testlib/ValidationSets.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Buildings, NamesAsWritten) {
    PafDb db;
    FindPafOptions options;
    AnzValidate v(db, options);
    struct Case {
        const char* input;
        const char* building1;
        const char* building2;
        bool same;
        bool approximate;
    };
    const Case cases[] = {
        {"ST JOHNS HOSP", "ST JOHNS HOSPITAL", "", true, false},
        {"ASHFIELD PUBLIC SCHOOL", "ASHFIELD SCHOOL", "", true, true},
        {"NORTH TOWER CENTRAL PLAZA", "NORTH TOWER", "CENTRAL PLAZA", true, false},
        {"CENTRAL PLAZA", "NORTH TOWER", "CENTRAL PLAZA", false, false},
        {"CENTRAL PLAZA", "RIVER HOUSE", "", false, false},
    };
    for (const Case& c : cases) {
        bool approximate = !c.approximate;
        EXPECT_EQ(c.same, v.CompareBuildingNames(c.input, c.building1, c.building2, approximate)) << c.input;
        if (c.same) {
            EXPECT_EQ(c.approximate, approximate) << c.input;
        }
    }
}

TEST(Buildings, PointsThroughTheBuildingIndex) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_buildings", samplesets::Australian));
    FindPafOptions options;
    AnzValidate v(*db, options);
    ASSERT_EQ(0, v.BeginValidation());
    PafRec belconnen;
    ASSERT_EQ(0, db->ReadLocalityRec(1, belconnen));
    ASSERT_EQ(0, v.AddToFoundLocalities(belconnen, 0, -1));
    TestPafRec in;
    CopyField(in.LocalityName, "BELCONNEN");
    ASSERT_EQ(0, v.FindByBuilding(in, "CENTRAL PLAZA", false, false));
    ASSERT_EQ(1, v.PointCount());
    EXPECT_EQ(30000004u, v.Point(0).point.Dpid);
    EXPECT_TRUE(v.Point(0).flags & PEN_BUILDING_MATCH);
    ASSERT_EQ(1, v.GroupCount());
    EXPECT_STREQ("BENJAMIN", v.Group(0).group.StreetName);

    // A name that no building has.
    ASSERT_EQ(0, v.BeginValidation());
    ASSERT_EQ(0, v.AddToFoundLocalities(belconnen, 0, -1));
    ASSERT_EQ(0, v.FindByBuilding(in, "RIVER HOUSE", false, false));
    EXPECT_EQ(0, v.PointCount());
}

namespace {

// New Zealand: PONSONBY AUCKLAND 1011 (locality 2) with a CARE PO group and
// PONSONBY RD; the lobby SHORTLAND STREET AUCKLAND 1140 (locality 1) with a
// COUNTER DELIVERY group and PO BOX.
arfset::Set PostalPlaces() {
    arfset::Set set;
    set.databaseName = "NZ PAF";
    set.arfFormat = ArfFormatNzLayout;
    set.lobbyIndex = true;
    set.postcodeHin = true;
    set.states = {{"AUCKLAND", "AUCKLAND"}, {"WELLINGTON", "WELLINGTON"}};
    set.postalTypes = {"COUNTER DELIVERY"};
    arfset::Locality lobby = samplesets::Place("", "AUCKLAND", 1140);
    std::strcpy(lobby.rec.LobbyName, "SHORTLAND STREET");
    arfset::Group counter = samplesets::PostalGroup("COUNTER DELIVERY");
    counter.points = {samplesets::Box(1, 0)};
    arfset::Group boxes = samplesets::PostalGroup("PO BOX");
    boxes.points = {samplesets::Box(2, 55)};
    lobby.groups = {counter, boxes};
    arfset::Locality ponsonby = samplesets::Place("PONSONBY", "AUCKLAND", 1011);
    arfset::Group care = samplesets::PostalGroup("CARE PO");
    care.points = {samplesets::Box(3, 0)};
    arfset::Group road = samplesets::Street("PONSONBY", "RD");
    road.points = {samplesets::House(4, 10)};
    ponsonby.groups = {care, road};
    set.localities = {lobby, ponsonby};
    return set;
}

}  // namespace

TEST(Buildings, PostCentresAndPostOffices) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_postal", PostalPlaces));
    FindPafOptions options;
    AnzValidate v(*db, options);

    // A post shop by its lobby's name: the counter delivery of the lobby.
    ASSERT_EQ(0, v.BeginValidation());
    v.SetNzMode(true);
    TestPafRec shop;
    CopyField(shop.BuildingName1, "SHORTLAND STREET POSTSHOP");
    CopyField(shop.State, "AUCKLAND");
    shop.Postcode = 1140;
    ASSERT_EQ(0, v.FindByPostCentre(shop));
    ASSERT_EQ(1, v.GroupCount());
    EXPECT_STREQ("COUNTER DELIVERY", v.Group(0).group.PostalType);
    ASSERT_EQ(1, v.PointCount());
    EXPECT_EQ(1u, v.Point(0).point.Dpid);
    EXPECT_EQ(PEN_BUILDING_MATCH, v.Point(0).flags);
    // Not a post centre's name.
    ASSERT_EQ(0, v.BeginValidation());
    v.SetNzMode(true);
    CopyField(shop.BuildingName1, "SHORTLAND STREET");
    ASSERT_EQ(0, v.FindByPostCentre(shop));
    EXPECT_EQ(0, v.GroupCount());

    // The post office of a found suburb: its CARE PO group.
    PafRec ponsonby;
    ASSERT_EQ(0, db->ReadLocalityRec(2, ponsonby));
    TestPafRec office;
    CopyField(office.BuildingName1, "PONSONBY POST OFFICE");
    CopyField(office.LocalityName, "PONSONBY");
    for (const char* building : {"PONSONBY POST OFFICE", "POST OFFICE", "NEWMARKET POST OFFICE"}) {
        ASSERT_EQ(0, v.BeginValidation());
        v.SetNzMode(true);
        ASSERT_EQ(0, v.AddToFoundLocalities(ponsonby, 0, -1));
        CopyField(office.BuildingName1, building);
        ASSERT_EQ(0, v.FindByPostOffice(office));
        const bool found = std::strcmp(building, "NEWMARKET POST OFFICE") != 0;
        ASSERT_EQ(found ? 1 : 0, v.GroupCount()) << building;
        if (found) {
            EXPECT_STREQ("CARE PO", v.Group(0).group.PostalType);
            ASSERT_EQ(1, v.PointCount());
            EXPECT_EQ(3u, v.Point(0).point.Dpid);
        }
    }
}
