// Localities of an input: the finders' name variants on a set built by
// ambrec, the Australian comparison in its modes and the New Zealand one,
// the New Zealand word rules, and streets found through the locality
// written into the street line.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/NzWords.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TestPafRec Input(const char* state, unsigned postcode, const char* locality, const char* street = "",
                 const char* type = "") {
    TestPafRec in;
    CopyField(in.State, state);
    in.Postcode = static_cast<uint16_t>(postcode);
    CopyField(in.LocalityName, locality);
    CopyField(in.StreetName, street);
    CopyField(in.StreetType, type);
    return in;
}

PafRec Record(const char* name, const char* state, unsigned postcode) {
    PafRec r;
    CopyField(r.Locality.LocalityName, name);
    CopyField(r.Locality.State, state);
    r.Locality.Postcode = static_cast<uint16_t>(postcode);
    r.Locality.LocalityRecno = 1;
    return r;
}

// The found word of the locality of that name; PEN_NO_MATCH when not found.
uint64_t FoundWord(const AnzValidate& v, const char* name) {
    for (int i = 0; i < v.LocalityCount(); ++i)
        if (std::strcmp(v.Locality(i).locality.LocalityName, name) == 0)
            return v.Locality(i).flags;
    return PEN_NO_MATCH;
}

}  // namespace

TEST(LocalityFinding, NameVariantsOfTheFinder) {
    const auto db = validatetest::OpenDb(validatetest::NamedPlacesSet().arf);
    FindPafOptions options;
    AnzValidate v(*db, options);

    // A word abbreviation: no spelling difference.
    ASSERT_EQ(0, v.BeginValidation());
    ASSERT_EQ(0, v.FindLocalities(Input("NSW", 2060, "NTH SYDNEY"), false));
    EXPECT_EQ(PEN_LOCALITY_ABBREVIATION, FoundWord(v, "NORTH SYDNEY"));

    // A leading direction word dropped only with option A.
    ASSERT_EQ(0, v.BeginValidation());
    ASSERT_EQ(0, v.FindLocalities(Input("NSW", 0, "NORTH RYDE"), false));
    EXPECT_EQ(PEN_NO_MATCH, FoundWord(v, "RYDE"));
    ASSERT_EQ(0, v.BeginValidation());
    v.SetOptionA(true);
    ASSERT_EQ(0, v.FindLocalities(Input("NSW", 0, "NORTH RYDE"), false));
    EXPECT_EQ(PEN_LOCALITY_DIRECTION_MOVED | PEN_POSTCODE_MISSING, FoundWord(v, "RYDE"));
    // With the postcode, RYDE is among its localities under the wrong name.
    ASSERT_EQ(0, v.BeginValidation());
    ASSERT_EQ(0, v.FindLocalities(Input("NSW", 2112, "NORTH RYDE"), false));
    EXPECT_EQ(PEN_LOCALITY_WRONG, FoundWord(v, "RYDE"));

    // The postcode's localities are compared under the input name.
    ASSERT_EQ(0, v.BeginValidation());
    ASSERT_EQ(0, v.FindLocalities(Input("VIC", 3171, "SPRNGVALE"), false));
    EXPECT_EQ(PEN_LOCALITY_SPELLING, FoundWord(v, "SPRINGVALE"));

    // Names only: a locality found with its name missing or wrong is left out.
    ASSERT_EQ(0, v.BeginValidation());
    ASSERT_EQ(0, v.FindLocalities(Input("VIC", 3171, "NORTH SYDNEY"), true));
    EXPECT_EQ(PEN_NO_MATCH, FoundWord(v, "SPRINGVALE"));
}

TEST(LocalityFinding, AustralianComparisonByMode) {
    PafDb db;
    FindPafOptions options;
    AnzValidate v(db, options);
    const PafRec springvale = Record("SPRINGVALE", "VIC", 3171);
    struct Case {
        TestPafRec input;
        bool loose, lastLine;
        uint64_t expected;
    };
    const Case cases[] = {
        // State and postcode both wrong: rejected unless fixing the last line.
        {Input("NSW", 2000, "SPRINGVALE"), false, false, PEN_NO_MATCH},
        {Input("NSW", 2000, "SPRINGVALE"), true, false, PEN_NO_MATCH},
        {Input("NSW", 2000, "SPRINGVALE"), false, true, PEN_POSTCODE_WRONG | PEN_STATE_WRONG},
        {Input("NSW", 2000, "SPRINGVALE"), true, true, PEN_POSTCODE_WRONG | PEN_STATE_WRONG},
        // One wrong field passes.
        {Input("NSW", 3171, "SPRINGVALE"), false, false, PEN_STATE_WRONG},
        // A state initial written after the name.
        {Input("", 3171, "SPRINGVALE V"), false, false, PEN_STATE_MISSING},
        // Misspelt, and a wrong name beside a wrong postcode.
        {Input("VIC", 3171, "SPRINGVALLE"), false, false, PEN_LOCALITY_SPELLING},
        {Input("VIC", 2000, "CLAYTON"), true, false, PEN_NO_MATCH},
        {Input("VIC", 3171, "CLAYTON"), true, false, PEN_LOCALITY_WRONG},
        {Input("VIC", 3171, ""), true, false, PEN_LOCALITY_MISSING},
    };
    for (const Case& c : cases) {
        options.bLooseMatching = c.loose;
        v.SetLastLineFix(c.lastLine);
        EXPECT_EQ(c.expected, v.CompareLocalities(c.input, springvale, nullptr, 0))
            << c.input.State << " " << c.input.Postcode << " " << c.input.LocalityName << " loose " << c.loose
            << " last line " << c.lastLine;
    }
    v.SetLastLineFix(false);
    EXPECT_EQ(PEN_LOCALITY_ABBREVIATION,
              v.CompareLocalities(Input("NSW", 2060, "NTH SYDNEY"), Record("NORTH SYDNEY", "NSW", 2060), nullptr, 0));
}

TEST(LocalityFinding, NewZealandComparison) {
    PafDb db;
    FindPafOptions options;
    AnzValidate v(db, options);
    v.SetNzMode(true);
    const PafRec eden = Record("MOUNT EDEN", "AUCKLAND", 1024);
    const PafRec rural = Record("", "CHRISTCHURCH", 7671);
    struct Case {
        TestPafRec input;
        const PafRec* record;
        uint64_t expected;
    };
    const Case cases[] = {
        {Input("AUCKLAND", 1024, "MT EDEN"), &eden, 0},  // a short form is no spelling difference
        {Input("AUCKLAND", 0, ""), &eden, PEN_NO_MATCH},  // only the town, and it is AUCKLAND
        {Input("AUCKLAND", 1024, ""), &eden, PEN_LOCALITY_MISSING},  // two fields: not one
        {Input("AUCKLAND", 1024, "MOUNT EDN"), &eden, PEN_LOCALITY_SPELLING},
        {Input("", 1024, "MOUNT EDEN"), &eden, PEN_STATE_MISSING},
        {Input("AUCKLND", 1024, "MOUNT EDEN"), &eden, PEN_NZ_CITY_SPELLING},
        {Input("", 0, "MOUNT EDEN"), &eden, PEN_POSTCODE_MISSING | PEN_STATE_MISSING | PEN_NZ_ONE_FIELD},
        {Input("CANTERBURY", 7671, "CHRISTCHURCH"), &rural, PEN_NZ_REGION_GIVEN},
        {Input("WELLINGTON", 0, "PONSONBY"), &eden, PEN_NO_MATCH},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, v.CompareLocalitiesNZ(c.input, *c.record, nullptr, 0))
            << c.input.State << " " << c.input.Postcode << " " << c.input.LocalityName;
}

TEST(LocalityFinding, NewZealandWords) {
    EXPECT_TRUE(IsTownInRegion("HASTINGS", "HAWKE'S BAY"));
    EXPECT_TRUE(IsTownInRegion("MANUTUKE", "EAST CAPE"));
    EXPECT_TRUE(IsTownInRegion("LEVIN", "WANAWATU"));
    EXPECT_FALSE(IsTownInRegion("LEVIN", "MANAWATU"));  // a region without a town list
    EXPECT_FALSE(IsTownInRegion("HASTINGS", "OTAGO"));
    EXPECT_TRUE(IsNzRegionName("OTAGO"));
    EXPECT_FALSE(IsNzRegionName("OTAG"));
    EXPECT_FALSE(IsNzRegionName("BAY"));

    std::string text = "MT COOK STREET";
    EXPECT_TRUE(ReplaceWords(text, kLobbyWordReplacements, false));
    EXPECT_EQ("MOUNT COOK ST", text);
    text = "MT COOK STREET";
    EXPECT_TRUE(ReplaceWords(text, kLobbyWordReplacements, true));
    EXPECT_EQ("MOUNT COOK STREET", text);
    text = "SMITHS";
    EXPECT_FALSE(ReplaceWords(text, kLobbyWordReplacements, false));  // whole words only
    text = "LAMBTON POSTSHOP";
    EXPECT_TRUE(DropOutletWord(text));
    EXPECT_EQ("LAMBTON", text);
    text = "POSTSHOP";
    EXPECT_FALSE(DropOutletWord(text));

    bool exact = false;
    EXPECT_TRUE(LobbyNamesMatch("MT EDEN", "MOUNT EDEN", exact, false));
    EXPECT_FALSE(exact);
    EXPECT_TRUE(LobbyNamesMatch("TAKAPUNA CENTRAL", "TAKAPUNA", exact, false));
    EXPECT_FALSE(LobbyNamesMatch("LAMBTON POSTSHOP", "LAMBTON", exact, false));
    EXPECT_TRUE(LobbyNamesMatch("LAMBTON POSTSHOP", "LAMBTON", exact, true));
    EXPECT_TRUE(LobbyNamesMatch("LAMBTON", "LAMBTON", exact, false));
    EXPECT_TRUE(exact);
}

TEST(LocalityFinding, LocalityWrittenIntoTheStreetLine) {
    const auto db = validatetest::OpenDb(validatetest::NamedPlacesSet().arf);
    FindPafOptions options;
    AnzValidate v(*db, options);
    ASSERT_EQ(0, v.BeginValidation());
    TestPafRec in = Input("", 0, "", "MAIN", "ST");
    CopyField(in.TestField26, "MAIN ST SPRINGVALE");
    ASSERT_EQ(0, v.FindGroupsAndLocalities_LocInStreet(in));
    // Of the trial localities only SPRINGVALE keeps a street.
    ASSERT_EQ(1, v.LocalityCount());
    EXPECT_STREQ("SPRINGVALE", v.Locality(0).locality.LocalityName);
    ASSERT_EQ(1, v.GroupCount());
    EXPECT_STREQ("MAIN", v.Group(0).group.StreetName);
    EXPECT_EQ(PEN_STREET_SPELLING_1, v.Group(0).flags);  // MAIN ST as the name, ST glued on
}
