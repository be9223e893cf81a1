// The passes that weigh candidates against each other, and the last line
// reported when no single address was chosen, over found lists set up by
// hand.

#include "plugins/anz/validate/AnzValidate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Candidates {
    PafDb db;
    FindPafOptions options;
    AnzValidate v{db, options};

    Candidates() { v.SetMaxFound(20); }

    // A locality with its bits; returns its index.
    int Locality(uint32_t recno, const char* name, const char* state, unsigned postcode, uint64_t bits) {
        PafRec r;
        r.Locality.LocalityRecno = recno;
        CopyField(r.Locality.LocalityName, name);
        CopyField(r.Locality.State, state);
        r.Locality.Postcode = static_cast<uint16_t>(postcode);
        EXPECT_EQ(0, v.AddToFoundLocalities(r, bits, -1));
        return v.LocalityCount() - 1;
    }
    // A street of a found locality with its bits; returns its index.
    int Street(uint32_t recno, int locality, const char* name, uint64_t bits) {
        GroupRec g;
        g.GroupRecno = recno;
        CopyField(g.StreetName, name);
        const LocalityRec& l = v.Locality(locality).locality;
        EXPECT_EQ(0, v.AddToFoundGroups(g, AlternStreetRec(), static_cast<int>(l.LocalityRecno), 0, &l, nullptr, bits));
        return v.GroupCount() - 1;
    }
    bool Marked(int g) const { return (v.Group(g).flags & PEN_AMBIGUOUS) != 0; }
};

}  // namespace

TEST(AmbiguityPasses, WorseGroupsByTheirLocalities) {
    struct Case {
        const char* what;
        uint64_t first, second;
        bool firstMarked, secondMarked;
    };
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
        k.Street(2, l, "MAIN ST", PEN_TYPE_IN_STREET_NAME | PEN_TYPE_WRONG);
        EXPECT_EQ(0, k.v.MarkAmbiguousGroups(0));
        EXPECT_FALSE(k.Marked(misspelt));
    }
}

TEST(AmbiguityPasses, BestLastLine) {
    LocalityRec out;
    {
        // Two perfect streets of one locality.
        Candidates k;
        const int l = k.Locality(1, "CLAYTON", "VIC", 3168, 0);
        k.Street(1, l, "MAIN", 0);
        k.Street(2, l, "HIGH", 0);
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
        k.v.FindBestLastLine(out, true);
        EXPECT_STREQ("", out.LocalityName);
        EXPECT_STREQ("VIC", out.State);
        EXPECT_EQ(0, out.Postcode);
        // Another state among the candidates: nothing in common.
        k.Locality(3, "SPRINGVALE", "NSW", 2650, PEN_STATE_WRONG);
        k.v.FindBestLastLine(out, false);
        EXPECT_STREQ("", out.State);
    }
    {
        // No perfect street: the lowest locality when asked for it.
        Candidates k;
        k.Locality(1, "CLAYTON", "VIC", 3168, PEN_POSTCODE_WRONG | PEN_LOCALITY_WRONG);
        k.Locality(2, "SPRINGVALE", "VIC", 3171, PEN_POSTCODE_WRONG);
        k.v.FindBestLastLine(out, true);
        EXPECT_STREQ("SPRINGVALE", out.LocalityName);
    }
    {
        // No candidates: the last line stays as it was.
        Candidates k;
        CopyField(out.LocalityName, "KEPT");
        k.v.FindBestLastLine(out, true);
        EXPECT_STREQ("KEPT", out.LocalityName);
    }
}

TEST(AmbiguityPasses, BuildingNameResolvesOnlyASingleMatch) {
    for (int matching : {1, 2}) {
        Candidates k;
        const int a = k.Street(1, k.Locality(1, "CLAYTON", "VIC", 3168, 0), "MAIN", PEN_AMBIGUOUS);
        const int b = k.Street(2, k.Locality(2, "SPRINGVALE", "VIC", 3171, 0), "MAIN", PEN_AMBIGUOUS);
        for (int g : {a, b}) {
            AnzValidate::PointFound p;
            p.groupIndex = g;
            p.point.StreetNumber1 = 5;
            CopyField(p.point.BuildingName1, g == a || matching == 2 ? "CENTRAL PLAZA" : "RIVER HOUSE");
            ASSERT_EQ(0, k.v.AddFoundPoint(p));
        }
        TestPafRec in;
        CopyField(in.BuildingName1, "CENTRAL PLAZA");
        k.v.ResolveAmbiguityUsingBuildingName(in);
        EXPECT_EQ(matching == 2, k.Marked(a)) << matching;
        EXPECT_TRUE(k.Marked(b)) << matching;
    }
}
