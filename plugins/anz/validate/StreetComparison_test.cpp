// One street record against the input: the readings of the street name and
// the closing type and suffix bits, as a table; and the street finders:
// the error letter of a refused street, the New Zealand search from the
// street name and the second street of a corner.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/testlib/ValidationSets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

PafRec StreetRecord(const char* name, const char* type, const char* suffix = "", const char* postal = "") {
    PafRec r;
    CopyField(r.Group.StreetName, name);
    CopyField(r.Group.StreetType, type);
    CopyField(r.Group.StreetSuffix, suffix);
    CopyField(r.Group.PostalType, postal);
    r.Group.GroupRecno = 1;
    return r;
}

TestPafRec StreetInput(const char* name, const char* type, const char* suffix, const char* whole,
                       const char* postal = "") {
    TestPafRec in;
    CopyField(in.LocalityName, "CLAYTON");
    CopyField(in.StreetName, name);
    CopyField(in.StreetType, type);
    CopyField(in.StreetSuffix, suffix);
    CopyField(in.PostalType, postal);
    CopyField(in.TestField26, whole);
    return in;
}

// CLAYTON VIC 3168: SMITH ST (alternate OLD SMITH RD), OLD SMITH ST, JONES AVE;
// NOTTING HILL VIC 3168: SMITH ST (alternate OLD SMITH RD).
arfset::Set StreetSet() {
    arfset::Set set;
    set.nameIndexes = true;
    arfset::Group smith = samplesets::Street("SMITH", "ST");
    AlternStreetRec old;
    std::strcpy(old.AlternateStreetName, "OLD SMITH");
    std::strcpy(old.AlternateStreetType, "RD");
    smith.alternates = {old};
    smith.points = {samplesets::House(1, 1)};
    arfset::Group oldSmith = samplesets::Street("OLD SMITH", "ST");
    oldSmith.points = {samplesets::House(2, 2)};
    arfset::Locality clayton = samplesets::Place("CLAYTON", "VIC", 3168);
    clayton.groups = {smith, oldSmith, samplesets::Street("JONES", "AVE")};
    arfset::Locality notting = samplesets::Place("NOTTING HILL", "VIC", 3168);
    smith.points = {samplesets::House(3, 5)};
    notting.groups = {smith};
    set.localities = {clayton, notting};
    return set;
}

// New Zealand, Auckland: MOUNT EDEN 1024 (MOUNT EDEN RD, EDEN ST, EDEN TCE),
// PONSONBY 1011 (PONSONBY RD).
arfset::Set NzStreetSet() {
    arfset::Set set;
    set.databaseName = "NZ PAF";
    set.arfFormat = ArfFormatNzLayout;
    set.nameIndexes = true;
    set.states = {{"AUCKLAND", "AUCKLAND"}, {"WELLINGTON", "WELLINGTON"}};
    arfset::Locality eden = samplesets::Place("MOUNT EDEN", "AUCKLAND", 1024);
    arfset::Group road = samplesets::Street("MOUNT EDEN", "RD");
    road.points = {samplesets::House(1, 10), samplesets::House(2, 12)};
    eden.groups = {road, samplesets::Street("EDEN", "ST"), samplesets::Street("EDEN", "TCE")};
    arfset::Locality ponsonby = samplesets::Place("PONSONBY", "AUCKLAND", 1011);
    ponsonby.groups = {samplesets::Street("PONSONBY", "RD")};
    set.localities = {eden, ponsonby};
    return set;
}

}  // namespace

TEST(StreetComparison, ReadingsAndClosingBits) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_streets", StreetSet));
    FindPafOptions options;
    AnzValidate v(*db, options);
    AnzValidate::LocalityFound plain, postcodeWrong;
    CopyField(plain.locality.LocalityName, "CLAYTON");
    postcodeWrong = plain;
    postcodeWrong.flags = PEN_POSTCODE_WRONG;
    struct Case {
        const char* what;
        PafRec record;
        TestPafRec input;
        const AnzValidate::LocalityFound* locality;
        bool strict;
        uint64_t expected;
    };
    const Case cases[] = {
        {"type glued to the name", StreetRecord("SMITH", "ST"), StreetInput("SMITHST", "", "", "SMITHST"), &plain,
         false, PEN_STREET_SPELLING_1},
        {"type as part of the record name", StreetRecord("THE AVENUE", ""), StreetInput("THE", "AVE", "", "THE AVE"),
         &plain, false, PEN_STREET_WORDING},
        {"suffix written in full", StreetRecord("SMITH", "", "N"), StreetInput("SMITH NORTH", "", "", "SMITH NORTH"),
         &plain, false, 0},
        {"one difference", StreetRecord("SMITH", "ST"), StreetInput("SMYTH", "ST", "", "SMYTH ST"), &plain, false,
         PEN_STREET_SPELLING_1},
        {"type missing, suffix extra", StreetRecord("SMITH", "ST"), StreetInput("SMITH", "", "N", "SMITH N"), &plain,
         false, PEN_TYPE_MISSING | PEN_SUFFIX_EXTRA},
        {"type wrong, suffix missing", StreetRecord("SMITH", "ST", "E"), StreetInput("SMITH", "RD", "", "SMITH RD"),
         &plain, false, PEN_TYPE_WRONG | PEN_SUFFIX_MISSING},
        {"three letters misspelt, no type", StreetRecord("ABC", "ST"), StreetInput("ABD", "", "", "ABD"), &plain, false,
         PEN_NO_MATCH | PEN_STREET_SPELLING_1 | PEN_TYPE_MISSING},
        {"extra type, not strict", StreetRecord("SMITH", ""), StreetInput("SMITH", "ST", "", "SMITH ST"), &plain, false,
         PEN_TYPE_EXTRA},
        {"extra type, strict", StreetRecord("SMITH", ""), StreetInput("SMITH", "ST", "", "SMITH ST"), &plain, true, 0},
        {"no reading", StreetRecord("SMITH", "ST"), StreetInput("BROWN", "ST", "", "BROWN ST"), &plain, false,
         PEN_NO_MATCH},
        {"box for box", StreetRecord("", "", "", "PO BOX"), StreetInput("", "", "", "", "GPO BOX"), &plain, false, 0},
        {"box for box, postcode wrong", StreetRecord("", "", "", "PO BOX"), StreetInput("", "", "", "", "GPO BOX"),
         &postcodeWrong, false, PEN_NO_MATCH},
        {"another postal type", StreetRecord("", "", "", "LOCKED BAG"), StreetInput("", "", "", "", "PO BOX"), &plain,
         false, PEN_NO_MATCH},
    };
    for (const Case& c : cases) {
        v.SetErrorLetter(' ');
        const uint64_t word = v.CompareGroups(c.input, c.record, *c.locality, nullptr, c.strict);
        if (c.expected == PEN_NO_MATCH) {
            EXPECT_TRUE(IsRejected(word)) << c.what;
        } else {
            EXPECT_EQ(c.expected, word) << c.what;
        }
    }
    // The error letter tells why a box was refused.
    v.SetErrorLetter(' ');
    v.CompareGroups(StreetInput("", "", "", "", "GPO BOX"), StreetRecord("", "", "", "PO BOX"), postcodeWrong, nullptr,
                    false);
    EXPECT_EQ('V', v.ErrorLetter());
}

// New Zealand: a short last word that is no type, after a name that two
// streets share: a type misspelt (CRS, WY, GRV) costs a slip on the street of that type, a
// slip and the wrong type on the other, so the street it nearly names
// ranks first; any other short word is the wrong type on both.
TEST(StreetComparison, AMisspeltTypeRanksItsOwnStreetFirst) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_nzstreets", NzStreetSet));
    FindPafOptions options;
    AnzValidate v(*db, options);
    ASSERT_EQ(0, v.BeginValidation());
    v.SetNzMode(true);
    AnzValidate::LocalityFound plain;
    CopyField(plain.locality.LocalityName, "MOUNT EDEN");
    struct Case {
        const char* typed;
        const char* ownType;    // the type the word nearly is ("" for none)
        const char* otherType;  // another street of the name
    };
    const Case cases[] = {
        {"HARLOW CRS", "CRES", "GR"},
        {"HARLOW WY", "WAY", "TCE"},
        {"HARLOW GRV", "GR", "CRES"},
        {"HARLOW DRV", "DR", "PL"},
        {"HARLOW ZQ", "", "GR"},
    };
    for (const Case& c : cases) {
        const TestPafRec in = StreetInput(c.typed, "", "", c.typed);
        const uint64_t other = v.CompareGroups(in, StreetRecord("HARLOW", c.otherType), plain, nullptr, false);
        if (!c.ownType[0]) {
            EXPECT_EQ(PEN_TYPE_WRONG, other) << c.typed;
            continue;
        }
        const uint64_t own = v.CompareGroups(in, StreetRecord("HARLOW", c.ownType), plain, nullptr, false);
        EXPECT_FALSE(IsRejected(own)) << c.typed;
        EXPECT_EQ(PEN_TYPE_WRONG | PEN_STREET_SPELLING_1, other) << c.typed;
        EXPECT_LT(own, other) << c.typed;
    }
}

TEST(StreetComparison, ARefusedAlternateSetsUUntilAnotherStreetIsTaken) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_streets", StreetSet));
    FindPafOptions options;
    options.bLooseMatching = false;
    AnzValidate v(*db, options);
    for (int locality : {1, 2}) {
        ASSERT_EQ(0, v.BeginValidation());
        PafRec record;
        ASSERT_EQ(0, db->ReadLocalityRec(locality, record));
        ASSERT_EQ(0, v.AddToFoundLocalities(record, 0, -1));
        ASSERT_EQ(0, v.FindGroups(StreetInput("OLD SMITH", "ST", "", "OLD SMITH ST"), 0));
        if (locality == 1) {
            // OLD SMITH ST of CLAYTON is taken: the letter is blank again.
            EXPECT_EQ(' ', v.ErrorLetter());
            ASSERT_EQ(1, v.GroupCount());
            EXPECT_STREQ("OLD SMITH", v.Group(0).group.StreetName);
        } else {
            // Only the alternate OLD SMITH RD, another type: refused.
            EXPECT_EQ('U', v.ErrorLetter());
            EXPECT_EQ(0, v.GroupCount());
            EXPECT_EQ(PEN_ALTERNATE_STREET | PEN_TYPE_WRONG, v.RejectedFlags());
        }
    }
}

TEST(StreetComparison, NewZealandStreetsByName) {
    const auto db = validatetest::OpenDb(anztest::WrittenSet("validate_nzstreets", NzStreetSet));
    FindPafOptions options;
    AnzValidate v(*db, options);
    ASSERT_EQ(0, v.BeginValidation());
    v.SetNzMode(true);
    TestPafRec in = StreetInput("MT EDEN", "RD", "", "MT EDEN RD");
    CopyField(in.LocalityName, "MT EDEN");
    CopyField(in.State, "AUCKLAND");
    in.Postcode = 1024;
    // MT EDEN gives MOUNT EDEN through the word substitutions.
    ASSERT_EQ(0, v.FindByStreetName(in, in.StreetName, 0, false));
    ASSERT_EQ(1, v.GroupCount());
    EXPECT_STREQ("MOUNT EDEN", v.Group(0).group.StreetName);
    EXPECT_EQ(PEN_STREET_WORDING, v.Group(0).flags);
    ASSERT_EQ(1, v.LocalityCount());
    EXPECT_EQ(0u, v.Locality(0).flags);

    // The second street of a corner: one street, or none for a tie.
    GroupRec second;
    CopyField(in.TestField28, "MOUNT EDEN");
    CopyField(in.TestField29, "RD");
    ASSERT_EQ(0, v.FindSecondStreet(in, 0, second));
    EXPECT_STREQ("MOUNT EDEN", second.StreetName);
    CopyField(in.TestField28, "EDEN");
    CopyField(in.TestField29, "");
    ASSERT_EQ(0, v.FindSecondStreet(in, 0, second));
    EXPECT_STREQ("", second.StreetName);
}

// The edits between a typed street name and a street's: each change, added
// or dropped letter and swap of neighbours is one, also at the first
// letter; a run of one letter typed longer or shorter is one however many
// letters it gains, but a run of a new letter counts each; two slips side
// by side are two; more than the bound gives bound + 1, and so does a
// length difference beyond it.
TEST(StreetComparison, StreetEditsCountEachKindOfSlip) {
    const struct {
        const char* typed;
        const char* own;
        int bound;
        int edits;
    } cases[] = {
        {"CLARKE", "CLARKE", 2, 0},     {"LARKE", "CLARKE", 2, 1},      {"XLARKE", "CLARKE", 2, 1},
        {"CLARRKE", "CLARKE", 2, 1},    {"CALRKE", "CLARKE", 2, 1},     {"FXFFORD", "OXFORD", 2, 2},
        {"SUSNNET", "SUNSET", 2, 2},    {"MACKNITOHS", "MACKINTOSH", 2, 2}, {"MXCKXNTXSH", "MACKINTOSH", 2, 3},
        {"KUNR", "DUNE", 1, 2},         {"OXFORDXXX", "OXFORD", 2, 3},  {"ST KILDA", "ST KILDA", 0, 0},
        {"ABCD", "ABDC", 1, 1},         {"BA", "AB", 1, 1},             {"", "AB", 2, 2},
        {"BRIDGGGGE", "BRIDGE", 2, 1},  {"BEECHHH", "BEECH", 1, 1},     {"MMAINN", "MAIN", 3, 2},
        {"PKRAK", "PARK", 3, 2},        {"QUIENN", "QUEEN", 3, 2},      {"BRIDGGGGEE", "BRIDGE", 3, 2},
        {"BRRIDGGGE", "BRIDGE", 1, 2},  {"HIL", "HILL", 2, 1},          {"OLIVR", "OLIVER", 2, 1},
        {"XXXOXFORD", "OXFORD", 3, 3},  {"JETTXXX", "JETTY", 3, 2},     {"JMMMAES", "JAMES", 3, 2},
        {"NAPRI", "NAPIER", 3, 2},      {"COLNLS", "COLLINS", 3, 2},    {"NAPRI", "NAPIER", 2, 2},
        {"NRAPI", "NAPIER", 3, 3},
        // A run typed longer or shorter beside a swap or a changed letter,
        // also one inside a doubled letter: two; a run of a new letter
        // still counts each of its letters.
        {"BIRDGGGE", "BRIDGE", 3, 2},   {"CCCOLILNS", "COLLINS", 3, 2}, {"WATLTEBIRRRD", "WATTLEBIRD", 2, 2},
        {"KOZKABURRRRA", "KOOKABURRA", 3, 2}, {"JETTTYX", "JETY", 3, 2}, {"NAPPPRI", "NAPIER", 3, 3},
        {"KOZKABURRRRA", "KOOKABURRA", 1, 2}, {"MIANQQQ", "MAIN", 3, 4}, {"QQMIAN", "MAIN", 3, 3},
        // Names far apart, with letters that only one holds, beside names
        // whose few letters of their own leave a slip count below the others.
        {"CORONATION", "SMITH", 3, 4},  {"WATTLEBIRD", "JUBILEE", 3, 4}, {"KOOKABURRA", "KOOKABURRAH", 3, 1},
        {"BRIDGGGGEX", "BRIDGE", 3, 2}, {"QQQAIN", "MAIN", 3, 2},
        // Bounds of half a locality's name: the same counts, and far names
        // past the bound.
        {"SURFERS PARADISE JUNCTION", "SURFERS PARADISE", 12, 9},
        {"FORTITUDE VALLEY JUNCTION", "FORTITUDE VALEY", 12, 10},
        {"SOUTH MELBOURNE VALEY", "VALE", 10, 11}, {"NORTH GOULBURN", "GOULBURN", 7, 6},
        {"MOUNT GRAVATT", "MOUNT GARVATT", 6, 1}, {"BRDGEWATER", "BRIDGEWATER", 5, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.edits, AnzValidate::StreetEdits(c.typed, c.own, c.bound)) << c.typed << " " << c.own;
        EXPECT_EQ(c.edits, AnzValidate::StreetEdits(c.own, c.typed, c.bound)) << c.own << " " << c.typed;
    }
    // A count below the bound does not depend on the bound.
    const char* names[] = {"CLARKE", "CALRKE", "MACKINTOSH", "MACKNITOHS", "BRIDGGGGE", "NAPIER",
                           "NRAPI", "WATTLEBIRD", "WATLTEBIRRRD", "SUSNNET", "SUNSET", "OXFORDXXX"};
    for (const char* a : names)
        for (const char* b : names)
            for (int bound = 0; bound <= 3; ++bound) {
                const int narrow = AnzValidate::StreetEdits(a, b, bound);
                if (narrow <= bound) {
                    EXPECT_EQ(narrow, AnzValidate::StreetEdits(a, b, 9)) << a << " " << b << " " << bound;
                }
            }
    EXPECT_EQ(0, AnzValidate::AllowedStreetEdits(3));
    EXPECT_EQ(1, AnzValidate::AllowedStreetEdits(5));
    EXPECT_EQ(2, AnzValidate::AllowedStreetEdits(6));
}
