// The passes that weigh candidates against each other, and the last line
// reported when no single address was chosen, over found lists set up by
// hand.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/testlib/CandidateLists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Marked reads PEN_AMBIGUOUS from the group's own flags, so a street created with that bit counts
// as marked before a pass has run. Some tests below rely on this.
struct Candidates : validatetest::Candidates {
    bool Marked(int g) const { return (v.Group(g).flags & PEN_AMBIGUOUS) != 0; }
};

}  // namespace

// Both streets have no bits of their own, so the localities alone decide. A street falls when its
// locality has the other's faults and more besides. With one different fault each neither falls,
// so the pass can't simply compare the two flag values as numbers.
TEST(AmbiguityPasses, WorseGroupsByTheirLocalities) {
    struct Case {
        const char* what;
        uint64_t first, second;
        bool firstMarked, secondMarked;
    };
    // The first two rows hold the same pair in both orders, which shows that the mark follows the
    // faults and not the position in the list.
    const Case cases[] = {
        {"more faults", PEN_POSTCODE_WRONG, PEN_POSTCODE_WRONG | PEN_LOCALITY_WRONG, false, true},
        {"more faults first", PEN_POSTCODE_WRONG | PEN_LOCALITY_WRONG, PEN_POSTCODE_WRONG, true, false},
        {"unrelated faults", PEN_POSTCODE_WRONG, PEN_LOCALITY_WRONG, false, false},
        {"equal faults", PEN_POSTCODE_WRONG, PEN_POSTCODE_WRONG, false, false},
    };
    for (const Case& c : cases) {
        Candidates k;
        const int a = k.Street(1, k.Locality(1, "CLAYTON", "VIC", 3168, c.first), "MAIN", 0);
        const int b = k.Street(2, k.Locality(2, "SPRINGVALE", "VIC", 3171, c.second), "MAIN", 0);
        k.v.MarkWorseGroups();
        EXPECT_EQ(c.firstMarked, k.Marked(a)) << c.what;
        EXPECT_EQ(c.secondMarked, k.Marked(b)) << c.what;
    }
}

// A misspelt street is marked beside another street of the same locality only if that other one is
// a fair match itself. The 0 expected from MarkAmbiguousGroups is its return code; the outcome is
// read from the marks.
TEST(AmbiguityPasses, MisspeltStreetBesideAnExactOne) {
    {
        Candidates k;
        const int l = k.Locality(1, "CLAYTON", "VIC", 3168, 0);
        const int misspelt = k.Street(1, l, "MAIM", PEN_STREET_SPELLING_1);
        const int exact = k.Street(2, l, "MAIN", 0);
        EXPECT_EQ(0, k.v.MarkAmbiguousGroups(0));
        EXPECT_TRUE(k.Marked(misspelt));
        EXPECT_FALSE(k.Marked(exact));
    }
    {
        // The other street only carries a type word in its name and the wrong type.
        Candidates k;
        const int l = k.Locality(1, "CLAYTON", "VIC", 3168, 0);
        const int misspelt = k.Street(1, l, "MAIM", PEN_STREET_SPELLING_1);
        // This street has no spelling fault, but the two type bits keep it from counting as the
        // exact one, so MAIM stays unmarked.
        k.Street(2, l, "MAIN ST", PEN_TYPE_IN_STREET_NAME | PEN_TYPE_WRONG);
        EXPECT_EQ(0, k.v.MarkAmbiguousGroups(0));
        EXPECT_FALSE(k.Marked(misspelt));
    }
}

TEST(AmbiguityPasses, BestLastLine) {
    // The blocks share one record. A call with two or more candidates clears it first, so nothing
    // carries over from the block before; a call with none leaves it alone, which the last block
    // checks.
    LocalityRec out;
    {
        // Two perfect streets of one locality.
        Candidates k;
        const int l = k.Locality(1, "CLAYTON", "VIC", 3168, 0);
        k.Street(1, l, "MAIN", 0);
        k.Street(2, l, "HIGH", 0);
        // No street hangs on this locality, so the loop over the groups never sees it. It is
        // needed to bring the count to two, because a single locality is copied out at once
        // without a look at the streets.
        k.Locality(2, "SPRINGVALE", "VIC", 3171, PEN_POSTCODE_WRONG);
        k.v.FindBestLastLine(out, false);
        EXPECT_STREQ("CLAYTON", out.LocalityName);
        EXPECT_EQ(3168, out.Postcode);
    }
    {
        // Perfect streets in two localities of one state: the state alone,
        // also when asked to pick among equally good localities.
        Candidates k;
        k.Street(1, k.Locality(1, "CLAYTON", "VIC", 3168, 0), "MAIN", 0);
        k.Street(2, k.Locality(2, "SPRINGVALE", "VIC", 3171, 0), "MAIN", 0);
        // The two perfect streets disagree, so the record is cleared and only the shared VIC is
        // filled in. The search for the lowest then finds 0 twice, and a tie chooses nothing,
        // which leaves the state alone.
        k.v.FindBestLastLine(out, true);
        EXPECT_STREQ("", out.LocalityName);
        EXPECT_STREQ("VIC", out.State);
        EXPECT_EQ(0, out.Postcode);
        // Another state among the candidates: nothing in common.
        k.Locality(3, "SPRINGVALE", "NSW", 2650, PEN_STATE_WRONG);
        // The added locality has no street, yet the state must be shared by every locality in the
        // list and not just by those with perfect streets. NSW against VIC empties it.
        k.v.FindBestLastLine(out, false);
        EXPECT_STREQ("", out.State);
    }
    {
        // No perfect street: the lowest locality when asked for it.
        Candidates k;
        k.Locality(1, "CLAYTON", "VIC", 3168, PEN_POSTCODE_WRONG | PEN_LOCALITY_WRONG);
        k.Locality(2, "SPRINGVALE", "VIC", 3171, PEN_POSTCODE_WRONG);
        // The second locality has one of the first one's two bits, so its flags are the smaller
        // number whatever the values of the bits. Its whole record then replaces the state that
        // was filled in before.
        k.v.FindBestLastLine(out, true);
        EXPECT_STREQ("SPRINGVALE", out.LocalityName);
    }
    {
        // No candidates: the last line stays as it was.
        Candidates k;
        CopyField(out.LocalityName, "KEPT");
        // With an empty list the method returns before it clears the record, so a caller's earlier
        // last line survives.
        k.v.FindBestLastLine(out, true);
        EXPECT_STREQ("KEPT", out.LocalityName);
    }
}

// Both streets start out marked, and the pass may only take a mark away. When one point has the
// building name of the input, its street is cleared and the other stays marked; when both have it,
// the name settles nothing and both marks stay.
TEST(AmbiguityPasses, BuildingNameResolvesOnlyASingleMatch) {
    for (int matching : {1, 2}) {
        Candidates k;
        const int a = k.Street(1, k.Locality(1, "CLAYTON", "VIC", 3168, 0), "MAIN", PEN_AMBIGUOUS);
        const int b = k.Street(2, k.Locality(2, "SPRINGVALE", "VIC", 3171, 0), "MAIN", PEN_AMBIGUOUS);
        for (int g : {a, b}) {
            AnzValidate::PointFound p;
            p.groupIndex = g;
            // Both points get the same house number, so the building name is the only thing that
            // tells them apart.
            p.point.StreetNumber1 = 5;
            // The first street's point has the wanted name in both rounds, the second one's only
            // in the round with two matches.
            CopyField(p.point.BuildingName1, g == a || matching == 2 ? "CENTRAL PLAZA" : "RIVER HOUSE");
            ASSERT_EQ(0, k.v.AddFoundPoint(p));
        }
        TestPafRec in;
        CopyField(in.BuildingName1, "CENTRAL PLAZA");
        k.v.ResolveAmbiguityUsingBuildingName(in);
        // With one match the first street is expected to be unmarked (1 == 2 is false), with two
        // it is expected to keep its mark.
        EXPECT_EQ(matching == 2, k.Marked(a)) << matching;
        EXPECT_TRUE(k.Marked(b)) << matching;
    }
}

namespace {

// The locality bits of a candidate that was found although neither its suburb nor its postcode
// agrees with the input.
constexpr uint64_t kSuburbAndPostcodeWrong = PEN_POSTCODE_WRONG | PEN_LOCALITY_WRONG;

// Builds a New Zealand input line. The city goes into State, the field in which the candidates'
// localities hold their city too. No street type or postcode is set here.
TestPafRec NzStreet(const char* suburb, const char* city) {
    TestPafRec in;
    CopyField(in.LocalityName, suburb);
    CopyField(in.State, city);
    CopyField(in.StreetName, "QUEEN");
    return in;
}

}  // namespace

// This pass removes the inexact street from the list instead of marking it, so the group count is
// what is checked. The alternate name bit on the first street doesn't stop it from counting as
// exact, while the wrong type makes the second inexact.
TEST(AmbiguityPasses, ExactStreetOverLocalityNz) {
    struct Case {
        const char* what;
        uint64_t exactLocality, inexactLocality;
        bool removed;
    };
    // The inexact street survives only where its locality is clearly better. With three bits
    // against one it is two ahead and stays; with three against two it is one ahead and goes; with
    // one bit each it goes as well.
    const Case cases[] = {
        {"inexact locality better by two bits", PEN_POSTCODE_WRONG | PEN_LOCALITY_WRONG | PEN_STATE_MISSING,
         PEN_POSTCODE_WRONG, false},
        {"inexact locality with two bits", PEN_POSTCODE_WRONG | PEN_LOCALITY_WRONG | PEN_STATE_MISSING,
         PEN_POSTCODE_WRONG | PEN_LOCALITY_WRONG, true},
        {"localities alike", PEN_POSTCODE_WRONG, PEN_LOCALITY_WRONG, true},
    };
    for (bool nz : {true, false}) {
        for (const Case& c : cases) {
            Candidates k;
            k.v.SetNzMode(nz);
            const int exact =
                k.Street(1, k.Locality(1, "PONSONBY", "AUCKLAND", 1011, c.exactLocality), "QUEEN", PEN_ALTERNATE_STREET);
            k.Street(2, k.Locality(2, "GREY LYNN", "AUCKLAND", 1021, c.inexactLocality), "QUEEN", PEN_TYPE_WRONG);
            k.v.PreferExactStreetOverLocality();
            // Outside New Zealand mode the pass must leave the list alone, so both groups are
            // expected in every row.
            const bool removed = nz && c.removed;
            ASSERT_EQ(removed ? 1 : 2, k.v.GroupCount()) << c.what << " nz " << nz;
            // The record number is the one given to Street, so it proves that the exact street is
            // the one left, which the count alone would not.
            EXPECT_EQ(1u, k.v.Group(exact).group.GroupRecno) << c.what;
        }
    }
}

// The best streets decide which postcodes are kept. If they lie in one postcode there is nothing
// to mark, not even the worse street; if they lie in two, the one in the wrong suburb falls.
TEST(AmbiguityPasses, StreetAmbiguityAcrossPostcodesNz) {
    struct Case {
        const char* what;
        const char* otherSuburb;
        unsigned otherPostcode;
        uint64_t otherBits;
        bool otherMarked;
    };
    const Case cases[] = {
        {"best streets in one postcode", "PONSONBY", 1011, kSuburbAndPostcodeWrong, false},
        {"other postcode with the wrong suburb", "GREY LYNN", 1021, kSuburbAndPostcodeWrong, true},
        {"other postcode, a town without suburbs named as suburb and city", "", 1021, PEN_POSTCODE_WRONG, false},
    };
    for (const Case& c : cases) {
        Candidates k;
        k.v.SetNzMode(true);
        const int kept = k.Street(1, k.Locality(1, "PONSONBY", "AUCKLAND", 1011, 0), "QUEEN", 0);
        const int other =
            k.Street(2, k.Locality(2, c.otherSuburb, "AUCKLAND", c.otherPostcode, c.otherBits), "QUEEN", 0);
        // A worse street elsewhere falls with every postcode not kept.
        const int worse = k.Street(3, k.Locality(3, "KARORI", "WELLINGTON", 6012, 0), "QUEEN", PEN_TYPE_WRONG);
        // In the row without a suburb the input names AUCKLAND as both suburb and city, as the row
        // describes; the other rows ask for PONSONBY.
        k.v.MarkStreetAmbiguity(NzStreet(c.otherSuburb[0] ? "PONSONBY" : "AUCKLAND", "AUCKLAND"));
        EXPECT_FALSE(k.Marked(kept)) << c.what;
        EXPECT_EQ(c.otherMarked, k.Marked(other)) << c.what;
        // This compares addresses, so it is true for every row but the first. That row must stay
        // first in the table, and the loop must take its rows by reference, since a copy would
        // never have the address of cases[0].
        EXPECT_EQ(&c != &cases[0], k.Marked(worse)) << c.what;
    }
}

// The town alone: a street of another type than the line's in the central
// suburb, matched as the town, falls beside a street that fits better
// elsewhere and is marked where none does; its own type's street stays.
TEST(AmbiguityPasses, TownOnlyCentralStreetOfAnotherTypeNz) {
    // The central suburb was reached by an abbreviation of its name, and the input gave no
    // postcode.
    const uint64_t central = PEN_LOCALITY_ABBREVIATION | PEN_POSTCODE_MISSING;
    struct Case {
        const char* what;
        uint64_t centralStreet;
        bool otherSuburb;
        // Removal and marking are separate outcomes here: groupsLeft counts the streets that
        // remain, and centralMarked tells whether group 0 is marked after the pass.
        int groupsLeft;
        bool centralMarked;
    };
    // A wrong type costs the central street its place when HOWICK fits better, but only earns a
    // mark when it stands alone. An extra type is treated like a wrong one in that case, while a
    // type that the input left out is no reason for a mark.
    const Case cases[] = {
        {"another type, a better street elsewhere", PEN_TYPE_WRONG, true, 1, false},
        {"another type, none elsewhere", PEN_TYPE_WRONG, false, 1, true},
        {"a type the street has not, none elsewhere", PEN_TYPE_EXTRA, false, 1, true},
        {"the line's type", 0, true, 2, false},
        {"no type given", PEN_TYPE_MISSING, false, 1, false},
    };
    for (const Case& c : cases) {
        Candidates k;
        k.v.SetNzMode(true);
        k.Street(1, k.Locality(1, "AUCKLAND CENTRAL", "AUCKLAND", 1010, central), "QUEEN", c.centralStreet);
        if (c.otherSuburb)
            k.Street(2, k.Locality(2, "HOWICK", "AUCKLAND", 2014, PEN_LOCALITY_MISSING | PEN_POSTCODE_MISSING),
                     "QUEEN", 0);
        k.v.MarkStreetAmbiguity(NzStreet("", "AUCKLAND"));
        ASSERT_EQ(c.groupsLeft, k.v.GroupCount()) << c.what;
        // Once the central street has been removed, as in the first row, index 0 is the HOWICK
        // street, and that one must not be marked.
        EXPECT_EQ(c.centralMarked, k.Marked(0)) << c.what;
        if (c.otherSuburb) {
            // The last group must be the HOWICK street in both rows that have one: index 0 when
            // one group is left, index 1 when two are left.
            EXPECT_EQ(2u, k.v.Group(k.v.GroupCount() - 1).group.GroupRecno) << c.what;
        }
    }
}

// Each street has a point, and each locality is wrong in suburb and postcode, so the streets' own
// bits and the points' bits make the difference between the rows.
TEST(AmbiguityPasses, StateMatchesAndRegionNz) {
    // Points of streets in suburbs that are wrong along with the postcode.
    struct Case {
        const char* what;
        std::vector<uint64_t> streetBits;
        uint64_t pointBits;
        std::vector<bool> marked;
    };
    // Two clean streets can't be told apart and both are marked. A clean one beside a single
    // faulty one leaves both unmarked, but beside two faulty ones it stays and they are marked.
    const Case cases[] = {
        {"two clean", {0, 0}, 0, {true, true}},
        {"one clean, one faulty", {0, PEN_TYPE_WRONG}, 0, {false, false}},
        {"one clean, two faulty", {0, PEN_TYPE_WRONG, PEN_TYPE_MISSING}, 0, {false, true, true}},
        {"slash read as dash", {0, 0}, PEN_DASH_TO_SLASH, {false, false}},
    };
    for (const Case& c : cases) {
        Candidates k;
        k.v.SetNzMode(true);
        std::vector<int> streets;
        for (size_t i = 0; i < c.streetBits.size(); ++i) {
            // The first street gets a suburb name of its own and the later ones share GREY LYNN.
            // The postcodes rise from 1021, so no two localities are the same.
            const int l = k.Locality(static_cast<uint32_t>(i + 1), i ? "GREY LYNN" : "PONSONBY", "AUCKLAND",
                                     1021 + static_cast<unsigned>(i), kSuburbAndPostcodeWrong);
            streets.push_back(k.Street(static_cast<uint32_t>(i + 1), l, "QUEEN", c.streetBits[i]));
            AnzValidate::PointFound p;
            p.groupIndex = streets.back();
            // These bits sit on the point and not on the street. The last row differs from the
            // first in them alone, and that turns two marks into none.
            p.flags = c.pointBits;
            ASSERT_EQ(0, k.v.AddFoundPoint(p));
        }
        k.v.MarkAmbiguousStateMatches();
        for (size_t i = 0; i < streets.size(); ++i)
            EXPECT_EQ(c.marked[i], k.Marked(streets[i])) << c.what << " " << i;
    }
    {
        // The region given as city keeps its street.
        Candidates k;
        k.v.SetNzMode(true);
        for (uint32_t i = 1; i <= 2; ++i) {
            AnzValidate::PointFound p;
            // Both localities have the same name, postcode and faults, so the region bit on the
            // first is the only thing that can save its street.
            p.groupIndex = k.Street(
                i, k.Locality(i, "PONSONBY", "AUCKLAND", 1011, kSuburbAndPostcodeWrong | (i == 1 ? PEN_NZ_REGION_GIVEN : 0)),
                "QUEEN", 0);
            ASSERT_EQ(0, k.v.AddFoundPoint(p));
        }
        k.v.MarkAmbiguousStateMatches();
        // The list was empty before the loop, so indexes 0 and 1 are the two streets in the order
        // in which they were added.
        EXPECT_FALSE(k.Marked(0));
        EXPECT_TRUE(k.Marked(1));
    }
}

// The street whose region was given is itself faulty in its type. The other street is marked only
// if its suburb and its postcode are both wrong, it has no region bit, and its own bits are no
// better than the region street's.
TEST(AmbiguityPasses, RegionCheckNz) {
    struct Case {
        const char* what;
        uint64_t otherLocality, otherStreet;
        bool marked;
    };
    // The first row meets every condition, and each later row breaks exactly one of them.
    const Case cases[] = {
        {"as faulty as the region's street", kSuburbAndPostcodeWrong, PEN_TYPE_WRONG, true},
        {"better than the region's street", kSuburbAndPostcodeWrong, 0, false},
        {"postcode right", PEN_LOCALITY_WRONG, PEN_TYPE_WRONG, false},
        {"suburb right", PEN_POSTCODE_WRONG, PEN_TYPE_WRONG, false},
        {"region given for both", kSuburbAndPostcodeWrong | PEN_NZ_REGION_GIVEN, PEN_TYPE_WRONG, false},
    };
    for (const Case& c : cases) {
        Candidates k;
        k.v.SetNzMode(true);
        const int region =
            k.Street(1, k.Locality(1, "PONSONBY", "AUCKLAND", 1011, PEN_NZ_REGION_GIVEN), "QUEEN", PEN_TYPE_WRONG);
        const int other = k.Street(2, k.Locality(2, "KARORI", "WELLINGTON", 6012, c.otherLocality), "QUEEN",
                                   c.otherStreet);
        k.v.DoNzRegionCheck2();
        EXPECT_FALSE(k.Marked(region)) << c.what;
        EXPECT_EQ(c.marked, k.Marked(other)) << c.what;
    }
}

// The type word bit is left out of the comparison: with it set aside, the street falls if the
// plain one is at least as good. In the second row both then have the wrong type, so it falls; in
// the third the plain street is worse, so it stays.
TEST(AmbiguityPasses, DoubleStreetType) {
    // A street whose name carries a type word against a plain street.
    struct Case {
        const char* what;
        uint64_t withType, plain;
        bool sameLocality, marked;
    };
    const Case cases[] = {
        {"plain street as good", PEN_TYPE_IN_STREET_NAME, 0, true, true},
        {"plain street as faulty otherwise", PEN_TYPE_IN_STREET_NAME | PEN_TYPE_WRONG, PEN_TYPE_WRONG, true, true},
        {"plain street worse", PEN_TYPE_IN_STREET_NAME, PEN_TYPE_WRONG, true, false},
        {"both carry the type word", PEN_TYPE_IN_STREET_NAME, PEN_TYPE_IN_STREET_NAME, true, false},
        {"plain street elsewhere", PEN_TYPE_IN_STREET_NAME, 0, false, false},
    };
    // The table must give the same marks in both modes, as this check doesn't depend on the
    // country.
    for (bool nz : {false, true}) {
        for (const Case& c : cases) {
            Candidates k;
            k.v.SetNzMode(nz);
            const int l = k.Locality(1, "CLAYTON", "VIC", 3168, 0);
            const int withType = k.Street(1, l, "MAIN ST", c.withType);
            // Unless the row asks for the same locality, a second one is added here. The two
            // streets are then not weighed against each other, however good the plain one is.
            const int plain =
                k.Street(2, c.sameLocality ? l : k.Locality(2, "SPRINGVALE", "VIC", 3171, 0), "MAIN ST", c.plain);
            k.v.DoDoubleStreetTypeCheck();
            EXPECT_EQ(c.marked, k.Marked(withType)) << c.what << " nz " << nz;
            // The two sets of bits are equal only in the row where both carry the type word, and
            // that row expects no mark. The plain street is thus expected to stay unmarked
            // throughout.
            EXPECT_EQ(c.plain == c.withType && c.marked, k.Marked(plain)) << c.what << " nz " << nz;
        }
    }
}

TEST(AmbiguityPasses, CityOverSynonymSuburbNz) {
    // A street in a suburb of the city given against one reached through a
    // synonym of the city, in a locality whose city and postcode are wrong.
    constexpr uint64_t kSynonymLocality = PEN_SYNONYM_LOCALITY | PEN_NZ_CITY_WRONG | PEN_POSTCODE_WRONG;
    struct Case {
        const char* what;
        uint64_t exactStreet, synonymStreet, synonymLocality;
        const char* synonym;
        bool nz, marked;
    };
    // The first row has all three locality bits and a synonym that equals the city given. Three
    // later rows each take one of the bits away, and each time the mark goes with it. The synonym
    // may be a letter off (AUKLAND) but not another city.
    const Case cases[] = {
        {"synonym street as good", 0, 0, kSynonymLocality, "AUCKLAND", true, true},
        {"synonym street worse", 0, PEN_TYPE_WRONG, kSynonymLocality, "AUCKLAND", true, true},
        {"synonym street better", PEN_TYPE_WRONG, 0, kSynonymLocality, "AUCKLAND", true, false},
        {"synonym one letter off the city", 0, 0, kSynonymLocality, "AUKLAND", true, true},
        {"synonym not the city given", 0, 0, kSynonymLocality, "HAMILTON", true, false},
        {"postcode right", 0, 0, PEN_SYNONYM_LOCALITY | PEN_NZ_CITY_WRONG, "AUCKLAND", true, false},
        {"city right", 0, 0, PEN_SYNONYM_LOCALITY | PEN_POSTCODE_WRONG, "AUCKLAND", true, false},
        {"not through a synonym", 0, 0, PEN_NZ_CITY_WRONG | PEN_POSTCODE_WRONG, "AUCKLAND", true, false},
        {"outside New Zealand", 0, 0, kSynonymLocality, "AUCKLAND", false, false},
    };
    for (const Case& c : cases) {
        Candidates k;
        k.v.SetNzMode(c.nz);
        const int exact = k.Street(1, k.Locality(1, "PONSONBY", "AUCKLAND", 1011, 0), "QUEEN", c.exactStreet);
        // New Zealand postcodes have four digits, so 624 stands for 0624. It must be written
        // without the zero, which would turn the literal into octal, 404.
        const int l = k.Locality(2, "DEVONPORT", "NORTH SHORE", 624, c.synonymLocality);
        // The helper takes no synonym, so it is written into the stored locality afterwards. This
        // must come before the pass, which compares it with the city of the input.
        CopyField(k.v.Locality(l).synonym.Synonym, c.synonym);
        const int synonym = k.Street(2, l, "QUEEN", c.synonymStreet);
        k.v.PreferCityToSynonymSuburb(NzStreet("PONSONBY", "AUCKLAND"));
        EXPECT_FALSE(k.Marked(exact)) << c.what;
        EXPECT_EQ(c.marked, k.Marked(synonym)) << c.what;
    }
    {
        // Without a city in the input nothing is weighed.
        Candidates k;
        k.v.SetNzMode(true);
        k.Street(1, k.Locality(1, "PONSONBY", "AUCKLAND", 1011, 0), "QUEEN", 0);
        const int l = k.Locality(2, "DEVONPORT", "NORTH SHORE", 624, kSynonymLocality);
        CopyField(k.v.Locality(l).synonym.Synonym, "");
        const int synonym = k.Street(2, l, "QUEEN", 0);
        k.v.PreferCityToSynonymSuburb(NzStreet("PONSONBY", ""));
        EXPECT_FALSE(k.Marked(synonym));
    }
}

TEST(AmbiguityPasses, CityOverSynonymCityNz) {
    // A street in a locality of the city given against one whose city only
    // matched as a synonym.
    struct Case {
        const char* what;
        uint64_t plainLocality, plainStreet, synonymLocality, synonymStreet;
        const char* suburb;
        bool marked;
    };
    // The city matched only as a synonym and the postcode is wrong; the rows add the state of the
    // suburb to this.
    constexpr uint64_t kSynonymCity = PEN_STATE_SYNONYM | PEN_POSTCODE_WRONG;
    // The synonym's street falls if its suburb is wrong or missing, or if the input gave none: the
    // fourth and fifth rows have the same bits and differ only in the suburb of the input. A right
    // postcode or a wrong city bit on either side prevents the mark.
    const Case cases[] = {
        {"as good, suburb wrong", 0, 0, kSynonymCity | PEN_LOCALITY_WRONG, 0, "PONSONBY", true},
        {"worse, suburb missing", 0, 0, kSynonymCity | PEN_LOCALITY_MISSING, PEN_TYPE_WRONG, "PONSONBY", true},
        {"better", 0, PEN_TYPE_WRONG, kSynonymCity | PEN_LOCALITY_WRONG, 0, "PONSONBY", false},
        {"suburb right", 0, 0, kSynonymCity, 0, "PONSONBY", false},
        {"suburb right, none given", 0, 0, kSynonymCity, 0, "", true},
        {"postcode right", 0, 0, PEN_STATE_SYNONYM | PEN_LOCALITY_WRONG, 0, "PONSONBY", false},
        {"a city bit besides", 0, 0, kSynonymCity | PEN_LOCALITY_WRONG | PEN_NZ_CITY_WRONG, 0, "PONSONBY", false},
        {"no street with the city right", PEN_NZ_CITY_WRONG, 0, kSynonymCity | PEN_LOCALITY_WRONG, 0, "PONSONBY",
         false},
    };
    for (const Case& c : cases) {
        Candidates k;
        k.v.SetNzMode(true);
        const int plain = k.Street(1, k.Locality(1, "PONSONBY", "AUCKLAND", 1011, c.plainLocality), "QUEEN", c.plainStreet);
        const int synonym =
            k.Street(2, k.Locality(2, "DEVONPORT", "NORTH SHORE", 624, c.synonymLocality), "QUEEN", c.synonymStreet);
        k.v.PreferCityToSynonymCity(NzStreet(c.suburb, "AUCKLAND"));
        EXPECT_FALSE(k.Marked(plain)) << c.what;
        EXPECT_EQ(c.marked, k.Marked(synonym)) << c.what;
    }
}

// Of the streets that have a point and lie in the right city, the inexact ones are marked as soon
// as one of them is exact. If all are exact or all inexact, nothing changes.
TEST(AmbiguityPasses, ExactStreetOverSuburbNz) {
    // Points of two streets; the second street's own bits and its locality's vary.
    constexpr uint64_t kExactBits = PEN_ALTERNATE_STREET | PEN_SUFFIX_IN_STREET_NAME | PEN_SUFFIX_WRONG;
    struct Case {
        const char* what;
        uint64_t first, second, secondLocality;
        bool nz, firstMarked, secondMarked;
    };
    // The third row starts with its first street marked, so that mark is not the pass's work. It
    // shows that a marked street still counts as exact and still pushes out the misspelt one.
    const Case cases[] = {
        {"exact and inexact", 0, PEN_TYPE_WRONG, 0, true, false, true},
        {"suffix and alternate count as exact", kExactBits, PEN_TYPE_WRONG, 0, true, false, true},
        {"already marked counts as exact", PEN_AMBIGUOUS, PEN_STREET_SPELLING_1, 0, true, true, true},
        {"both exact", 0, kExactBits, 0, true, false, false},
        {"both inexact", PEN_TYPE_MISSING, PEN_TYPE_WRONG, 0, true, false, false},
        {"inexact in a wrong city", 0, PEN_TYPE_WRONG, PEN_NZ_CITY_WRONG, true, false, false},
        {"exact only in a wrong city", PEN_TYPE_WRONG, 0, PEN_NZ_CITY_WRONG, true, false, false},
        {"outside New Zealand", 0, PEN_TYPE_WRONG, 0, false, false, false},
    };
    for (const Case& c : cases) {
        Candidates k;
        k.v.SetNzMode(c.nz);
        const int first = k.Street(1, k.Locality(1, "PONSONBY", "AUCKLAND", 1011, 0), "QUEEN", c.first);
        const int second = k.Street(2, k.Locality(2, "GREY LYNN", "AUCKLAND", 1021, c.secondLocality), "QUEEN", c.second);
        // Both streets get a point, because the pass leaves out those that have none, as the block
        // after the loop shows.
        for (int g : {first, second}) {
            AnzValidate::PointFound p;
            p.groupIndex = g;
            ASSERT_EQ(0, k.v.AddFoundPoint(p));
        }
        k.v.PreferExactStreetOverSuburb();
        EXPECT_EQ(c.firstMarked, k.Marked(first)) << c.what;
        EXPECT_EQ(c.secondMarked, k.Marked(second)) << c.what;
    }
    {
        // A street without a point is not weighed.
        Candidates k;
        k.v.SetNzMode(true);
        const int exact = k.Street(1, k.Locality(1, "PONSONBY", "AUCKLAND", 1011, 0), "QUEEN", 0);
        const int inexact = k.Street(2, k.Locality(2, "GREY LYNN", "AUCKLAND", 1021, 0), "QUEEN", PEN_TYPE_WRONG);
        AnzValidate::PointFound p;
        p.groupIndex = exact;
        ASSERT_EQ(0, k.v.AddFoundPoint(p));
        k.v.PreferExactStreetOverSuburb();
        // Only the exact street has a point. With two points the same pair would end with this one
        // marked, as in the first row.
        EXPECT_FALSE(k.Marked(inexact));
    }
}
