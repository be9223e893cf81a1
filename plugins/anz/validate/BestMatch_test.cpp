// The rejection test, the choice of a point or locality among candidates set
// up by hand, and the merge of a user's building name.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/testlib/CandidateLists.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint64_t Bit(int n) {
    return penalty::Bit(n);
}

using validatetest::Candidates;

}  // namespace

TEST(BestMatch, TooManyErrors) {
    struct Case {
        const char* what;
        bool amas;  // AMAS mode: loose matching off
        uint64_t flags;
        bool refused;
    };
    const Case cases[] = {
        {"dropped-lot and slash marks only", true, Bit(2) | Bit(3), false},
        {"two heavy and one light: 5", false, Bit(18) | Bit(20) | Bit(19), false},
        {"three heavy: 6", false, Bit(18) | Bit(20) | Bit(21), true},
        {"unit bits 7 to 10 are not counted", false, 0x780 | Bit(18) | Bit(20), false},
        {"no locality with a synonym, strict", true, Bit(45) | Bit(33), false},
        {"no locality and a street type, strict", true, Bit(45) | Bit(22), true},
        {"no locality and a street type, loose", false, Bit(45) | Bit(22), false},
        {"no postcode alone, strict", true, Bit(32), false},
        {"no postcode and another type, strict", true, Bit(32) | Bit(24), true},
        {"alternate street and a misspelling", false, Bit(16) | Bit(27), false},
        {"alternate street and a type", false, Bit(16) | Bit(22), true},
        {"border locality with a missing postcode, AMAS", true, Bit(47) | Bit(32), true},
        {"border locality with a missing postcode", false, Bit(47) | Bit(32), false},
    };
    for (const Case& c : cases) {
        Candidates k;
        k.options.AmasCompliant(c.amas);
        TestPafRec input;
        EXPECT_EQ(c.refused, k.v.CheckForTooManyErrors(c.flags, input)) << c.what;
    }
}

// A point refused by its total alone: in lenient mode it still answers up to
// a second limit when the typed house is its own and no other point comes
// close; never in strict mode, past the rules that refuse by kind, or when
// the number, the unit or the way it was found is unsure.
TEST(BestMatch, AnswerPastTheCountInLenientMode) {
    const uint64_t seven = Bit(28) | Bit(24) | Bit(44);  // street slipped twice, another type and postcode
    struct Case {
        const char* what;
        bool amas;
        uint64_t flags;
        uint64_t rival;  // another point's bits, 0 for none
        bool sameDpid;   // the rival is the same delivery point
        unsigned house;  // 0: a lot number typed instead
        bool answers;
    };
    const Case cases[] = {
        {"seven, alone", false, seven, 0, false, 12, true},
        {"seven, strict", true, seven, 0, false, 12, false},
        {"eight: past the second limit", false, seven | Bit(37), 0, false, 12, false},
        {"a lot number typed", false, seven, 0, false, 0, true},
        {"another lot at the house", false, seven | Bit(3), 0, false, 12, false},
        {"another flat number", false, seven | Bit(10), 0, false, 12, false},
        {"a number against a range", false, seven | Bit(11), 0, false, 12, false},
        {"a building match", false, seven | Bit(53), 0, false, 12, false},
        {"the postcode's locality instead of the typed one", false, Bit(28) | Bit(22) | Bit(46), 0, false, 12, false},
        {"no locality typed", false, Bit(28) | Bit(24) | Bit(45), 0, false, 12, false},
        {"refused by kind: alternate street", false, Bit(16) | Bit(24) | Bit(22) | Bit(44), 0, false, 12, false},
        {"another point as close", false, seven, Bit(28) | Bit(24) | Bit(46), false, 12, false},
        {"another point a heavy difference behind", false, seven, seven | Bit(46), false, 12, false},
        {"another point far behind", false, seven, seven | Bit(46) | Bit(20), false, 12, true},
        {"the same point through another name", false, seven, Bit(28) | Bit(24) | Bit(46), true, 12, true},
    };
    for (const Case& c : cases) {
        Candidates k;
        k.options.AmasCompliant(c.amas);
        const int l = k.Locality(1, "CLAYTON", "VIC", 3168, 0);
        // The streets carry their own spelling bits: a street of the right
        // name among the candidates would count against the misspelt one.
        const uint64_t spelling = Bit(27) | Bit(28);
        const int chosen = k.Point(k.Street(1, l, "WARATAH", c.flags & spelling), 41000001, c.flags);
        if (c.rival)
            k.Point(k.Street(2, k.Locality(2, "OAKLEIGH", "VIC", 3166, 0), "WARATAH", c.rival & spelling),
                    c.sameDpid ? 41000001 : 41000002, c.rival);
        TestPafRec input;
        input.StreetNumber1 = c.house;
        if (!c.house)
            CopyField(input.LotNumber, "1173");
        EXPECT_TRUE(k.v.CheckForTooManyErrors(c.flags, input)) << c.what;
        EXPECT_EQ(c.answers, k.v.AnswersPastTheCount(chosen, c.flags, input)) << c.what;
    }
}

TEST(BestMatch, PointTiesAndFilteredRivals) {
    {
        // Two equal points: none chosen, the flags of the first.
        Candidates k;
        const int l = k.Locality(1, "CLAYTON", "VIC", 0, Bit(32));
        k.Point(k.Street(1, l, "MAIN", Bit(22)), 1, 0);
        k.Point(k.Street(2, l, "MAIN", Bit(22)), 2, 0);
        int chosen = 0, error = ' ';
        uint64_t flags = 0;
        EXPECT_EQ(0, k.v.FindBestMatch(chosen, flags, error));
        EXPECT_EQ(-1, chosen);
        EXPECT_EQ(Bit(32) | Bit(22), flags);
        EXPECT_EQ(' ', error);
    }
    {
        // The better point is filtered out by the state filter: T.
        Candidates k;
        k.options.sStateFilter = "NSW";
        k.Point(k.Street(1, k.Locality(1, "CLAYTON", "VIC", 0, 0), "MAIN", 0), 1, 0);
        int chosen = 0, error = ' ';
        uint64_t flags = 0;
        EXPECT_EQ(0, k.v.FindBestMatch(chosen, flags, error));
        EXPECT_EQ(-1, chosen);
        EXPECT_EQ('T', error);
    }
    {
        // A worse point is chosen over a filtered better one, marked "-".
        Candidates k;
        k.options.sStateFilter = "NSW";
        k.Point(k.Street(1, k.Locality(1, "CLAYTON", "VIC", 0, 0), "MAIN", 0), 1, 0);
        const int chosenPoint = k.Point(k.Street(2, k.Locality(2, "RYDE", "NSW", 0, Bit(32)), "MAIN", 0), 2, 0);
        int chosen = -1, error = ' ';
        uint64_t flags = 0;
        EXPECT_EQ(0, k.v.FindBestMatch(chosen, flags, error));
        EXPECT_EQ(chosenPoint, chosen);
        EXPECT_EQ(Bit(32), flags);
        char amend[64];
        TestPafRec input;
        k.v.WriteAmendFlag(amend, flags, input, nullptr);
        EXPECT_STREQ("f-", amend);
    }
    {
        // Under the ranking a border locality counts as bit 34 and an old
        // postcode not at all.
        Candidates k;
        const int border = k.Point(k.Street(1, k.Locality(1, "A", "VIC", 0, Bit(47)), "MAIN", 0), 1, 0);
        k.Point(k.Street(2, k.Locality(2, "B", "VIC", 0, Bit(36)), "MAIN", 0), 2, 0);
        int chosen = -1, error = ' ';
        uint64_t flags = 0;
        EXPECT_EQ(0, k.v.FindBestMatch(chosen, flags, error));
        EXPECT_EQ(border, chosen);
        EXPECT_EQ(Bit(47), flags);
    }
}

TEST(BestMatch, HouseOfAnotherLocalityForAWrongUnit) {
    // In AMAS mode a point with a wrong flat or level gives way to the one
    // point exact but for its locality, unless the point's own locality is
    // the typed one.
    struct Case {
        const char* what;
        uint64_t localityBits;  // of the point with the wrong flat
        bool swapped;
    };
    const Case cases[] = {
        {"the typed locality", 0, false},
        {"the typed locality without its postcode", Bit(32), false},
        {"a misspelt locality", Bit(41), true},
    };
    for (const Case& c : cases) {
        Candidates k;
        k.options.AmasCompliant(true);
        const int unit = k.Point(k.Street(1, k.Locality(1, "ARANDA", "ACT", 2614, c.localityBits), "MAIN", 0), 1,
                                 Bit(0) | Bit(10) | Bit(14));
        const int house = k.Point(k.Street(2, k.Locality(2, "COOK", "ACT", 2614, Bit(46)), "MAIN", 0), 2, Bit(0));
        int chosen = -1, error = ' ';
        uint64_t flags = 0;
        EXPECT_EQ(0, k.v.FindBestMatch(chosen, flags, error));
        EXPECT_EQ(c.swapped ? house : unit, chosen) << c.what;
        EXPECT_EQ(c.swapped ? Bit(46) : Bit(0) | Bit(10) | Bit(14) | c.localityBits, flags) << c.what;
    }
}

TEST(BestMatch, BestLocalityRule) {
    struct Case {
        const char* what;
        uint64_t first, second;  // second 0: only one locality
        bool found;
    };
    const Case cases[] = {
        {"one locality with two heavy groups", Bit(32) | Bit(37), 0, true},
        {"one locality scoring 4", Bit(32) | Bit(38), 0, false},
        {"a border locality is never taken", Bit(34), 0, false},
        {"exact", 0, Bit(41), true},
        {"one light bit", Bit(41), Bit(41) | Bit(32), true},
        {"clearly better than the second", Bit(32), Bit(44) | Bit(46), true},
        {"not clearly better", Bit(32) | Bit(33), Bit(44), false},
    };
    for (const Case& c : cases) {
        Candidates k;
        k.Locality(1, "A", "VIC", 0, c.first);
        if (c.second)
            k.Locality(2, "B", "VIC", 0, c.second);
        int chosen = -1, error = ' ';
        uint64_t flags = 0;
        bool found = false;
        EXPECT_EQ(0, k.v.GetBestLocality(chosen, flags, found, error));
        EXPECT_EQ(c.found, found) << c.what;
        EXPECT_EQ(c.found ? 0 : -1, c.found ? chosen : -1) << c.what;
    }
}

TEST(BestMatch, MergesBuildingNames) {
    struct Case {
        const char* what;
        const char* building1;
        const char* building2;
        const char* user;
        const char* expected1;
        const char* expected2;
    };
    const Case cases[] = {
        {"contained in the record's name", "ST JOHNS HOSPITAL", "", "ST JOHNS HOSP", "ST JOHNS HOSPITAL", ""},
        {"record name empty: replaced", "", "", "RIVERSIDE PLAZA", "RIVERSIDE PLAZA", ""},
        {"the user's name holds the record's", "PLAZA", "", "RIVERSIDE PLAZA", "RIVERSIDE PLAZA", ""},
        {"word by word", "RIVERSIDE CTR", "", "RIVERSIDE CENTRE TOWER", "RIVERSIDE CTR TOWER", ""},
        {"nothing alike: moved to the second name", "HARBOUR VIEW", "", "GOLDEN ARCADE", "GOLDEN ARCADE",
         "HARBOUR VIEW"},
        {"too long without a blank: cut at 45", "", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRS", "TUVWXYZ"},
    };
    for (const Case& c : cases) {
        Candidates k;
        char b1[46], b2[46];
        std::strcpy(b1, c.building1);
        std::strcpy(b2, c.building2);
        k.v.MergeBuildingNames(b1, b2, c.user);
        EXPECT_STREQ(c.expected1, b1) << c.what;
        EXPECT_STREQ(c.expected2, b2) << c.what;
    }
}

TEST(BestMatch, NewZealandUserLocalityKeptUnlessARegion) {
    struct Case {
        const char* user;
        bool kept;
    };
    const Case cases[] = {{"WESTMERE", true}, {"OTAGO", false}, {"PONSONBY", false}};
    for (const Case& c : cases) {
        Candidates k;
        k.v.SetNzMode(true);
        const int l = k.Locality(1, "PONSONBY", "AUCKLAND", 0, Bit(46));
        const int g = k.Street(1, l, "JERVOIS", 0);
        TestPafRec input;
        input.InputFlags = 0x200;
        PafRec result;
        result.Locality = k.v.Locality(l).locality;
        uint64_t match = Bit(46) | Bit(32), kept = 0;
        int validity = 0;
        EXPECT_EQ(0, k.v.KeepUsersInfo(&k.v.Locality(l), &k.v.Group(g), input, c.user, "JERVOIS", -1, false, match,
                                       result, kept, validity));
        EXPECT_EQ(c.kept ? c.user : "PONSONBY", std::string(result.Locality.LocalityName)) << c.user;
        EXPECT_EQ(c.kept ? Bit(46) : 0u, kept) << c.user;
        EXPECT_EQ(c.kept ? Bit(32) : Bit(46) | Bit(32), match) << c.user;
        EXPECT_EQ(c.kept ? 2 : 0, validity) << c.user;
    }
}
