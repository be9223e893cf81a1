// Building names compared as people write them, and delivery points reached
// through the building index.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/testlib/ValidationSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

// Runs the validator's name-based finders against small written address sets and checks which
// localities, groups and points end up in its found lists. Apart from the plain name comparison,
// the tests write and open a set, call BeginValidation, set the New Zealand mode where it matters,
// put in the localities a finder depends on, and then run one finder. Results are read back by
// index: a point leads to its group and a group to its locality, and the flag words tell how well
// the entry fits the input. One validator serves several cases in a row, so BeginValidation has to
// empty the lists between them. Finders return 0 also when they find nothing, which is why the
// counts are checked separately.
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
    // The input is held against both building names together: NORTH TOWER CENTRAL PLAZA equals the
    // two joined, while CENTRAL PLAZA alone is refused when the first name is NORTH TOWER. An
    // abbreviation such as HOSP still counts as exact; leaving out the word PUBLIC is the same
    // building only approximately.
    const Case cases[] = {
        {"ST JOHNS HOSP", "ST JOHNS HOSPITAL", "", true, false},
        {"ASHFIELD PUBLIC SCHOOL", "ASHFIELD SCHOOL", "", true, true},
        {"NORTH TOWER CENTRAL PLAZA", "NORTH TOWER", "CENTRAL PLAZA", true, false},
        {"CENTRAL PLAZA", "NORTH TOWER", "CENTRAL PLAZA", false, false},
        {"CENTRAL PLAZA", "RIVER HOUSE", "", false, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that returns true without
        // setting it fails the check below.
        bool approximate = !c.approximate;
        EXPECT_EQ(c.same, v.CompareBuildingNames(c.input, c.building1, c.building2, approximate)) << c.input;
        // The approximate flag is compared just for names that match; for a mismatch its value is
        // left open.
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
    // FindByBuilding takes buildings of localities already in the found list, so the locality goes
    // in before the search.
    ASSERT_EQ(0, v.AddToFoundLocalities(belconnen, 0, -1));
    TestPafRec in;
    CopyField(in.LocalityName, "BELCONNEN");
    ASSERT_EQ(0, v.FindByBuilding(in, "CENTRAL PLAZA", false, false));
    ASSERT_EQ(1, v.PointCount());
    EXPECT_EQ(30000004u, v.Point(0).point.Dpid);
    EXPECT_TRUE(v.Point(0).flags & PEN_BUILDING_MATCH);
    // Adding the point also added the group it belongs to, though no street was searched for.
    ASSERT_EQ(1, v.GroupCount());
    EXPECT_STREQ("BENJAMIN", v.Group(0).group.StreetName);

    // A name that no building has.
    ASSERT_EQ(0, v.BeginValidation());
    // BeginValidation emptied the lists, so BELCONNEN has to be added again. Without it the zero
    // below would prove nothing about the name.
    ASSERT_EQ(0, v.AddToFoundLocalities(belconnen, 0, -1));
    ASSERT_EQ(0, v.FindByBuilding(in, "RIVER HOUSE", false, false));
    EXPECT_EQ(0, v.PointCount());
}

namespace {

// Six localities of six postcodes, each with a house of CENTRAL PLAZA and one
// of ARCADE (a name shorter than the index's prefix) on MARKET ST.
const char* const kPlazaPlaces[] = {"AINSLIE", "BRADDON", "CAMPBELL", "DICKSON", "FORREST", "GRIFFITH"};

// The places are added to the Australian set, which has a CENTRAL PLAZA of its own in BELCONNEN,
// so there is also a building of that name outside the six. The DPID tells place and building
// apart: for DICKSON, index 3, the postcode is 2605, the plaza 31000003 and the arcade 31000103.
arfset::Set ManyPlazas() {
    arfset::Set set = samplesets::Australian();
    for (int i = 0; i < 6; ++i) {
        arfset::Locality place = samplesets::Place(kPlazaPlaces[i], "ACT", 2602 + i);
        arfset::Group market = samplesets::Street("MARKET", "ST");
        PointRec plaza = samplesets::House(31000000 + i, 5), arcade = samplesets::House(31000100 + i, 7);
        std::strcpy(plaza.BuildingName1, "CENTRAL PLAZA");
        std::strcpy(arcade.BuildingName1, "ARCADE");
        market.points = {plaza, arcade};
        place.groups = {market};
        set.localities.push_back(place);
    }
    return set;
}

}  // namespace

// A name that buildings of many postcodes share: only the found localities'
// buildings, each once, whichever localities were found.
TEST(Buildings, OneNameInManyPostcodes) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_plazas", ManyPlazas));
    FindPafOptions options;
    AnzValidate v(*db, options);
    std::map<std::string, PafRec> places;
    // Record numbers depend on how the set is written, so the places are looked up by name.
    // Reading starts at record 1 and ends at the first failed read or nameless locality.
    for (long n = 1;; ++n) {
        PafRec r;
        if (db->ReadLocalityRec(n, r) != 0 || !r.Locality.LocalityName[0])
            break;
        places[r.Locality.LocalityName] = r;
    }
    // Guards the lookups further down: operator[] on the map would quietly insert a blank record
    // for a missing name, and the test would then search in the wrong locality.
    ASSERT_EQ(6u, std::count_if(std::begin(kPlazaPlaces), std::end(kPlazaPlaces),
                                [&](const char* name) { return places.count(name) > 0; }));
    struct Case {
        std::vector<int> found;  // indexes into kPlazaPlaces
        const char* name;
        unsigned long long base;  // the DPID of the first place's building
    };
    // The list {4, 1} repeats {1, 4} in the other order, as the order in which localities were
    // found must not change the result. For {1, 4} and CENTRAL PLAZA the wanted DPIDs are 31000001
    // and 31000004.
    const Case cases[] = {
        {{1, 4}, "CENTRAL PLAZA", 31000000}, {{0}, "CENTRAL PLAZA", 31000000}, {{5}, "CENTRAL PLAZA", 31000000},
        {{0, 2, 3, 5}, "CENTRAL PLAZA", 31000000}, {{4, 1}, "CENTRAL PLAZA", 31000000}, {{1, 4}, "ARCADE", 31000100},
        {{3}, "ARCADE", 31000100},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, v.BeginValidation());
        std::set<unsigned long long> want;
        for (int i : c.found) {
            ASSERT_EQ(0, v.AddToFoundLocalities(places[kPlazaPlaces[i]], 0, -1));
            want.insert(c.base + static_cast<unsigned long long>(i));
        }
        // The input stays blank here, so the restriction to certain places can come from the found
        // localities alone.
        TestPafRec in;
        ASSERT_EQ(0, v.FindByBuilding(in, c.name, false, false));
        std::set<unsigned long long> got;
        for (int p = 0; p < v.PointCount(); ++p)
            got.insert(v.Point(p).point.Dpid);
        EXPECT_EQ(want, got) << c.name << " in " << c.found.size() << " localities";
        // The set above hides a point that was added twice, so the count is compared as well.
        EXPECT_EQ(static_cast<int>(want.size()), v.PointCount()) << c.name;
    }
}

namespace {

// New Zealand: PONSONBY AUCKLAND 1011 (locality 2) with a CARE PO group and
// PONSONBY RD; the lobby SHORTLAND STREET AUCKLAND 1140 (locality 1) with a
// COUNTER DELIVERY group and PO BOX.
arfset::Set PostalPlaces() {
    arfset::Set set = validatetest::NewZealandSet();
    set.lobbyIndex = true;
    set.postalTypes = {"COUNTER DELIVERY"};
    // A lobby has no locality name; its name stands in LobbyName, and the city is given as the
    // state.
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
    // The order fixes the record numbers: the tests read PONSONBY as record 2, so a locality put
    // before it would break them. The DPIDs 1 to 4 differ across the whole set, which lets a test
    // tell from the DPID alone which group a point came from.
    set.localities = {lobby, ponsonby};
    return set;
}

}  // namespace

// Covers two finders with different starting points: FindByPostCentre works from the input alone
// and needs no found locality, while FindByPostOffice is given the suburb in the found list first.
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
    // Compared as a whole word, so a further bit beside the building match would fail too.
    EXPECT_EQ(PEN_BUILDING_MATCH, v.Point(0).flags);
    // Not a post centre's name.
    ASSERT_EQ(0, v.BeginValidation());
    v.SetNzMode(true);
    // State and postcode stay as they were and the lobby exists; only the word POSTSHOP is gone,
    // so the name alone decides that nothing is found.
    CopyField(shop.BuildingName1, "SHORTLAND STREET");
    ASSERT_EQ(0, v.FindByPostCentre(shop));
    EXPECT_EQ(0, v.GroupCount());

    // The post office of a found suburb: its CARE PO group.
    PafRec ponsonby;
    ASSERT_EQ(0, db->ReadLocalityRec(2, ponsonby));
    TestPafRec office;
    CopyField(office.BuildingName1, "PONSONBY POST OFFICE");
    CopyField(office.LocalityName, "PONSONBY");
    // The office may be named with the suburb or without a place. A name with another place,
    // NEWMARKET, must not fall back on the suburb that was found.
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
            // CARE PO has one point, and it comes into the list along with its group.
            ASSERT_EQ(1, v.PointCount());
            EXPECT_EQ(3u, v.Point(0).point.Dpid);
        }
    }
}

// The found list holds two localities with the same name and postcode, the first with a found
// group and the second without. Just the first may be marked ambiguous, and only when the input's
// postcode is that of the locality and the input's suburb or town names it.
TEST(Buildings, AmbiguousLocalitiesOfTheInputPostcodeNz) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_postal", PostalPlaces));
    FindPafOptions options;
    AnzValidate v(*db, options);
    struct Case {
        const char* suburb;
        const char* city;
        unsigned postcode;
        bool marked;
    };
    // The found locality is PONSONBY 1011. In the last case the suburb fits, but the input's
    // postcode 1140 belongs to the lobby, so the name does not help.
    const Case cases[] = {
        {"PONSONBY", "WELLINGTON", 1011, true},   // the suburb is one of the postcode's
        {"GREY LYNN", "PONSONBY", 1011, true},    // so is the town
        {"GREY LYNN", "WELLINGTON", 1011, false},
        {"PONSONBY", "WELLINGTON", 1140, false},  // not one of this postcode's
    };
    PafRec ponsonby;
    ASSERT_EQ(0, db->ReadLocalityAndGroupRec(2, ponsonby));
    for (const Case& c : cases) {
        ASSERT_EQ(0, v.BeginValidation());
        v.SetNzMode(true);
        // Adding a group enters its locality as well, which becomes locality 0 here.
        ASSERT_EQ(0, v.AddToFoundGroups(ponsonby.Group, AlternStreetRec(), 2, PEN_POSTCODE_WRONG | PEN_LOCALITY_WRONG,
                                        &ponsonby.Locality, nullptr, 0));
        // The list tells localities apart by record number, so the changed number makes the same
        // record a second entry instead of a repeat of the first. The real number is put back
        // afterwards because the next case uses this record again.
        ponsonby.Locality.LocalityRecno = 99;
        ASSERT_EQ(0, v.AddToFoundLocalities(ponsonby, PEN_LOCALITY_WRONG, -1));
        ponsonby.Locality.LocalityRecno = 2;
        ASSERT_EQ(2, v.LocalityCount());
        TestPafRec in;
        CopyField(in.LocalityName, c.suburb);
        CopyField(in.State, c.city);
        in.Postcode = c.postcode;
        // The street is the same in each case, so the differences in marking come from suburb,
        // town and postcode.
        CopyField(in.StreetName, "PONSONBY");
        ASSERT_EQ(0, v.MarkAmbiguousLocalitiesNz(in));
        EXPECT_EQ(c.marked, (v.Locality(0).flags & PEN_AMBIGUOUS) != 0) << c.suburb << " " << c.city;
        EXPECT_FALSE(v.Locality(1).flags & PEN_AMBIGUOUS) << c.suburb;
    }
}

namespace {

// A suburb with a street, which every New Zealand set has.
arfset::Locality Ponsonby() {
    arfset::Locality ponsonby = samplesets::Place("PONSONBY", "AUCKLAND", 1011);
    arfset::Group road = samplesets::Street("PONSONBY", "RD");
    // DPID 90 keeps clear of the low numbers the lobby and counter sets give their own points.
    road.points = {samplesets::House(90, 10)};
    ponsonby.groups = {road};
    return ponsonby;
}

// New Zealand lobbies MOUNT EDEN AUCKLAND 1024 and SHORTLAND STREET
// AUCKLAND 1140, each with a PO BOX group.
arfset::Set Lobbies() {
    arfset::Set set = validatetest::NewZealandSet();
    set.lobbyIndex = true;
    unsigned long long dpid = 1;
    // The running number serves as both DPID and box number: 1 for MOUNT EDEN and 2 for SHORTLAND
    // STREET.
    for (auto [name, postcode] : {std::pair{"MOUNT EDEN", 1024}, std::pair{"SHORTLAND STREET", 1140}}) {
        arfset::Locality lobby = samplesets::Place("", "AUCKLAND", postcode);
        std::strcpy(lobby.rec.LobbyName, name);
        arfset::Group boxes = samplesets::PostalGroup("PO BOX");
        boxes.points = {samplesets::Box(dpid, dpid)};
        ++dpid;
        lobby.groups = {boxes};
        set.localities.push_back(lobby);
    }
    set.localities.push_back(Ponsonby());
    return set;
}

// A building named SHORTLAND STREET at points 1 and 2 (then 3 without a
// name) of the COUNTER DELIVERY group of AUCKLAND 1140, and at point 4 of
// that of WELLINGTON 6011; no lobby index.
arfset::Set CountersByBuilding() {
    arfset::Set set = validatetest::NewZealandSet();
    set.buildingIndex = true;
    set.postalTypes = {"COUNTER DELIVERY"};
    auto named = [](unsigned long long dpid) {
        PointRec p = samplesets::House(dpid, dpid);
        std::strcpy(p.BuildingName1, "SHORTLAND STREET");
        return p;
    };
    arfset::Locality auckland = samplesets::Place("", "AUCKLAND", 1140);
    arfset::Group counter = samplesets::PostalGroup("COUNTER DELIVERY");
    // The nameless third point shares the group but not the building, so it must not count as a
    // hit for the name.
    counter.points = {named(1), named(2), samplesets::House(3, 3)};
    auckland.groups = {counter};
    arfset::Locality wellington = samplesets::Place("", "WELLINGTON", 6011);
    // The same group variable is filled again for WELLINGTON; AUCKLAND already holds its own copy
    // with points 1 to 3.
    counter.points = {named(4)};
    wellington.groups = {counter};
    set.localities = {auckland, wellington, Ponsonby()};
    return set;
}

}  // namespace

// FindLobbies takes the lobby's name from the building or from the suburb of the input, and adds
// localities only in New Zealand mode and with a postal type given. City and postcode do not rule
// a lobby out; differences are recorded in its flags.
TEST(Buildings, LobbiesByTheInputsNamesNz) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_lobbies", Lobbies));
    FindPafOptions options;
    AnzValidate v(*db, options);
    struct Case {
        const char* what;
        bool nz;
        const char* postalType;
        const char* building;
        const char* suburb;
        const char* city;
        const char* lobby;  // the lobby found, nullptr for none
        uint64_t bits;
    };
    const Case cases[] = {
        {"abbreviated building name", true, "PO BOX", "MT EDEN", "", "AUCKLAND", "MOUNT EDEN", 0},
        {"lobby as suburb in another city", true, "PO BOX", "", "SHORTLAND STREET", "WELLINGTON", "SHORTLAND STREET",
         PEN_NZ_CITY_WRONG | PEN_POSTCODE_WRONG},
        {"no postal type", true, "", "MOUNT EDEN", "", "AUCKLAND", nullptr, 0},
        {"not New Zealand mode", false, "PO BOX", "MOUNT EDEN", "", "AUCKLAND", nullptr, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, v.BeginValidation());
        v.SetNzMode(c.nz);
        TestPafRec in;
        CopyField(in.PostalType, c.postalType);
        CopyField(in.BuildingName1, c.building);
        CopyField(in.LocalityName, c.suburb);
        CopyField(in.State, c.city);
        // This is MOUNT EDEN's postcode, so the first case has no bits. SHORTLAND STREET is
        // AUCKLAND 1140, so the input WELLINGTON 1024 differs in both city and postcode and sets
        // both bits.
        in.Postcode = 1024;
        ASSERT_EQ(0, v.FindLobbies(in)) << c.what;
        if (!c.lobby) {
            EXPECT_EQ(0, v.LocalityCount()) << c.what;
            // There is no entry 0 to look at when no lobby was found.
            continue;
        }
        ASSERT_EQ(1, v.LocalityCount()) << c.what;
        EXPECT_STREQ(c.lobby, v.Locality(0).locality.LobbyName) << c.what;
        EXPECT_EQ(c.bits, v.Locality(0).flags) << c.what;
    }
}

// Without a lobby index, FindByLobbyName goes by the building names of the points and keeps those
// in groups of the input's postal type.
TEST(Buildings, PostalGroupsByBuildingNameNz) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_counters_by_building", CountersByBuilding));
    FindPafOptions options;
    AnzValidate v(*db, options);
    TestPafRec in;
    CopyField(in.State, "AUCKLAND");
    in.Postcode = 1140;
    for (const char* postalType : {"COUNTER DELIVERY", "PO BOX"}) {
        ASSERT_EQ(0, v.BeginValidation());
        v.SetNzMode(true);
        CopyField(in.PostalType, postalType);
        ASSERT_EQ(0, v.FindByLobbyName(in, "SHORTLAND STREET"));
        if (std::strcmp(postalType, "PO BOX") == 0) {
            // The named points all lie in COUNTER DELIVERY groups, so asking for PO BOX gives
            // nothing.
            EXPECT_EQ(0, v.GroupCount());
            continue;
        }
        // Point 2 follows point 1 and is passed over; WELLINGTON's point
        // adds its own group with the city found wrong.
        ASSERT_EQ(2, v.GroupCount());
        // The locality is reached through the group's index, which also checks that each group
        // hangs on the right one.
        const AnzValidate::LocalityFound& auckland = v.Locality(v.Group(0).localityIndex);
        const AnzValidate::LocalityFound& wellington = v.Locality(v.Group(1).localityIndex);
        EXPECT_EQ(1140, auckland.locality.Postcode);
        EXPECT_EQ(0u, auckland.flags);
        EXPECT_EQ(6011, wellington.locality.Postcode);
        // The input says AUCKLAND 1140. A building of the same name elsewhere is still returned,
        // with its city and postcode marked as differing.
        EXPECT_EQ(PEN_NZ_CITY_WRONG | PEN_POSTCODE_WRONG, wellington.flags);
    }
    // With a lobby index the lobby finder answers instead.
    ASSERT_EQ(0, v.BeginValidation());
    v.SetNzMode(true);
    const auto lobbies = validatetest::OpenDb(anztest::WrittenSet("validate_lobbies", Lobbies));
    AnzValidate withLobbies(*lobbies, options);
    ASSERT_EQ(0, withLobbies.BeginValidation());
    withLobbies.SetNzMode(true);
    CopyField(in.PostalType, "PO BOX");
    ASSERT_EQ(0, withLobbies.FindByLobbyName(in, "SHORTLAND STREET"));
    // This set has a SHORTLAND STREET lobby with a PO BOX group, yet this call adds no group for
    // it.
    EXPECT_EQ(0, withLobbies.GroupCount());
}
