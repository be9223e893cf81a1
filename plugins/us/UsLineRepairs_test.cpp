// Typed US lines that people spoil in ways the shipped grammar mends: NO
// before a unit's number after the street, a type or a state glued to the
// word before it, the ZIP code before the city, a part typed twice. Each
// line with the record found in lenient and in strict mode, against a small
// set of the tests' own.

#include "plugins/us/gen/UsArfBuilder.h"
#include "plugins/us/testlib/UsRawRanges.h"
#include "plugins/us/testlib/UsTestSets.h"

#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The address of a line's record, "State|Zipcode|CityName|StreetName|
// StreetSuffix|StreetPostDirection|primaryNumber|secondaryAbbr|
// secondaryNumber", or "-" where the line is not validated.
std::string Record(int id, const std::string& line, bool lenient) {
    char out[4096], error[256] = "";
    EXPECT_EQ(0, ustest::Wendle().pafValidateFullAddressId(id, line.c_str(), out, sizeof out, lenient ? 2 : 0, error))
        << line << ": " << error;
    const std::vector<std::string> f = SplitNoTrim(std::string(out), '\t');
    if (f.size() != 42) {
        ADD_FAILURE() << line << ": " << out;
        return "";
    }
    if (f[25] != "F") return "-";
    return Join(std::vector<std::string>{f[0], f[1], f[2], f[3], f[4], f[5], f[8], f[12], f[13]}, '|');
}

// Streets with units, streets without a type, and names that end in the
// letters of a type (a glued type must split only where the set agrees).
class RepairSet {
  public:
    RepairSet() {
        const ustest::RawRange range{"40", "2000", "2049", "H"};
        const std::string raw = scratch_.Write(
            "raw.txt",
            range("DAYTON", "OH", "45402", "", "14TH", "CIR", "", "701", "799", "APT") +
                range("DAYTON", "OH", "45402", "", "CEDAR KNOLL", "", "", "201", "299", "APT") +
                range("DAYTON", "OH", "45402", "", "27TH", "", "", "901", "999", "APT") +
                range("DAYTON", "OH", "45402", "NW", "ELM HOLLOW", "TRL", "", "401", "499", "APT") +
                range("DAYTON", "OH", "45402", "", "HIGHWAY 35", "", "", "1001", "1099") +
                range("DAYTON", "OH", "45402", "", "LINDEN", "HWY", "", "501", "599", "APT") +
                range("TOLEDO", "OH", "43604", "", "MEADOW", "LN", "", "401", "499") +
                range("TOLEDO", "OH", "43604", "", "8TH", "CT", "", "401", "499") +
                range("TOLEDO", "OH", "43604", "", "ASH GROVE", "BLVD", "", "201", "299") +
                range("TOLEDO", "OH", "43604", "N", "43RD", "TER", "", "1001", "1099") +
                range("TOLEDO", "OH", "43604", "W", "BROOK", "LOOP", "", "1001", "1099") +
                range("TOLEDO", "OH", "43604", "", "MARKET CREEK", "TRL", "NE", "701", "799") +
                range("TOLEDO", "OH", "43604", "", "HARBORVIEW", "DR", "", "101", "199") +
                range("TOLEDO", "OH", "43604", "", "PINE FIELD", "", "", "701", "799") +
                range("TOLEDO", "OH", "43604", "", "PINE FIELD", "ST", "", "701", "799") +
                range("BAKERSFIELD", "CA", "93301", "", "ORANGE", "ST", "", "101", "199") +
                range("SPRINGFIELD", "IL", "62703", "E", "SPRING FIELD", "DR", "", "801", "899") +
                range("SPRING VALLEY", "IL", "61362", "", "LOCUST", "ST", "", "101", "199"));
        UsBuildResult built;
        EXPECT_EQ(0, BuildUsArf(raw, scratch_.Path("set"), UsBuildOptions(), built)) << built.Error;
    }
    std::string Config(const std::string& name) const { return "ARF/US/" + name + "=" + scratch_.Path("set") + "\n"; }

  private:
    TestScratch scratch_;
};

struct Row {
    const char* line;
    const char* lenient;
    const char* strict;
};

void ExpectRows(int id, const std::vector<Row>& rows) {
    for (const Row& row : rows)
        for (bool lenient : {true, false})
            EXPECT_EQ(lenient ? row.lenient : row.strict, Record(id, row.line, lenient))
                << row.line << (lenient ? " (lenient)" : " (strict)");
}

}  // namespace

// NO (No., NUMBER) before a number after the street is the unit's number,
// as # is: after the type, after a name without one, with commas or a line
// break around it. Before the house number, or after HIGHWAY, it is not.
TEST(UsLineRepairs, NoBeforeTheUnitsNumberAfterTheStreet) {
    RepairSet set;
    ustest::ShippedGrammar grammar(set.Config("RepairsNo"), "repairs");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.RepairsNo"));
    const char* const kCircle = "OH|45402|DAYTON|14TH|CIR||744|APT|6";
    const char* const kKnoll = "OH|45402|DAYTON|CEDAR KNOLL|||234|APT|16";
    const char* const kTwenty = "OH|45402|DAYTON|27TH|||948|APT|15";
    const char* const kHollow = "OH|45402|DAYTON|NW ELM HOLLOW|TRL||460|APT|2";
    const char* const kLinden = "OH|45402|DAYTON|LINDEN|HWY||520|APT|7";
    ExpectRows(id, {
                       {"744 14TH CIR NO 6 DAYTON, OH 45402", kCircle, kCircle},
                       {"744 14TH CIR, NO 6, DAYTON, OH 45402", kCircle, kCircle},
                       {"744 14th Cir No. 6\nDayton, Oh 45402", kCircle, kCircle},
                       {"234 CEDAR KNOLL NO. 16\nDAYTON OH 45402", kKnoll, kKnoll},
                       {"948 27TH, NO 15 DAYTON, OH 45402", kTwenty, kTwenty},
                       {"460 Nw Elm Hollow Trl No. 2\ndayton, Oh 45402", kHollow, kHollow},
                       {"460 NW ELM HOLLOW TRL NUMBER 2, DAYTON OH 45402", kHollow, kHollow},
                       {"460 NW ELM HOLLOW TRL NO2 DAYTON OH 45402", kHollow, kHollow},
                       // on the city's line: after the ZIP code, or between the city and the state
                       {"744 14TH CIR\nDAYTON OH 45402 NO. 6", kCircle, kCircle},
                       {"744 14th Cir, Dayton OH 45402, No 6", kCircle, kCircle},
                       {"744 14TH CIR, DAYTON, NO 6, OH 45402", kCircle, kCircle},
                       {"234 Cedar Knoll\nDayton, No. 16, Oh 45402", kKnoll, kKnoll},
                       {"744 14TH CIR, DAYTON, APT 6, OH 45402", kCircle, kCircle},
                       {"1020 HIGHWAY NO 35, DAYTON, OH 45402", "OH|45402|DAYTON|HIGHWAY 35|||1020||", "-"},
                       // HWY the type of a name
                       {"520 LINDEN HWY NO 7, DAYTON, OH 45402", kLinden, kLinden},
                       {"520 Linden Hwy No. 7\nDayton OH 45402", kLinden, kLinden},
                   });
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// A type glued to the name's last word (MEADOWLN, 8THCT) or to the
// post-direction (TRLNE), a pre-direction glued to the name, a state code
// glued to the city: split off where the set has the street or the city
// so, in both modes (only a blank was lost). A name that the set has
// whole stays whole; a code of another state is no split.
TEST(UsLineRepairs, TypeOrStateGluedToTheWordBefore) {
    RepairSet set;
    ustest::ShippedGrammar grammar(set.Config("RepairsGlued"), "repairs");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.RepairsGlued"));
    const char* const kMeadow = "OH|43604|TOLEDO|MEADOW|LN||411||";
    const char* const kEighth = "OH|43604|TOLEDO|8TH|CT||411||";
    const char* const kGrove = "OH|43604|TOLEDO|ASH GROVE|BLVD||224||";
    const char* const kTerrace = "OH|43604|TOLEDO|N 43RD|TER||1038||";
    const char* const kLoop = "OH|43604|TOLEDO|W BROOK|LOOP||1065||";
    const char* const kHarbor = "OH|43604|TOLEDO|HARBORVIEW|DR||150||";
    const char* const kOrange = "CA|93301|BAKERSFIELD|ORANGE|ST||120||";
    const char* const kPine = "OH|43604|TOLEDO|PINE FIELD|||745||";
    const char* const kPineSt = "OH|43604|TOLEDO|PINE FIELD|ST||745||";
    ExpectRows(id, {
                       {"411 MEADOWLN TOLEDO OH 43604", kMeadow, kMeadow},
                       {"411 8thct, Toledo, OH 43604", kEighth, kEighth},
                       {"224 ASH GROVEBLVD TOLEDO OH 43604", kGrove, kGrove},
                       {"1038 n 43rdter toledo oh 43604", kTerrace, kTerrace},
                       {"1065 W BROOKLOOP, TOLEDO, OH 43604", kLoop, kLoop},
                       {"1038 N43RD TER, TOLEDO OH 43604", kTerrace, kTerrace},
                       {"1065 WBROOK LOOP TOLEDO OH 43604", kLoop, kLoop},
                       {"460 nwelm hollow trl apt 2, dayton oh 45402", "OH|45402|DAYTON|NW ELM HOLLOW|TRL||460|APT|2",
                        "OH|45402|DAYTON|NW ELM HOLLOW|TRL||460|APT|2"},
                       {"224 ASH GROVEBOULEVARD TOLEDO OH 43604", kGrove, kGrove},
                       {"411 Meadowlane, Toledo OH 43604", kMeadow, kMeadow},
                       // a slip in the name beside the glue: lenient only
                       {"224 ASH GROVRBLVD TOLEDO OH 43604", kGrove, "-"},
                       {"411 meadpwln, toledo oh 43604", kMeadow, "-"},
                       {"745 PINE FIELFST TOLEDO OH 43604", kPineSt, "-"},
                       {"745 MARKET CREEK TRLNE TOLEDO OH 43604", "OH|43604|TOLEDO|MARKET CREEK|TRL|NE|745||",
                        "OH|43604|TOLEDO|MARKET CREEK|TRL|NE|745||"},
                       {"150 HARBORVIEW TOLEDO OH 43604", kHarbor, kHarbor},
                       // a street without a type beside the same name with one
                       {"745 PINE FIELDST TOLEDO OH 43604", kPineSt, kPineSt},
                       {"745 pine fieldst, toledo, oh 43604", kPineSt, kPineSt},
                       {"745 PINE FIELD TOLEDO OH 43604", kPine, kPine},
                       // the type glued to the city
                       {"745 PINE FIELD STTOLEDO OH 43604", kPineSt, kPineSt},
                       {"411 meadow lntoledo, oh 43604", kMeadow, kMeadow},
                       {"120 ORANGE ST, bakersfieldca, 93301", kOrange, kOrange},
                       {"120 Orange St Bakersfieldca 93301-2010", kOrange, kOrange},
                       {"120 ORANGE ST, BAKERSFIELDOH, 93301", kOrange, "-"},
                   });
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// The ZIP code before the city after a post-direction (a state's code too)
// with the state on a line of its own; the city line first with a mark of
// the number before the house number or the state before the city; the
// state or the city typed twice, once slipped or with a blank inside.
TEST(UsLineRepairs, PartsMovedOrTypedTwice) {
    RepairSet set;
    ustest::ShippedGrammar grammar(set.Config("RepairsMixed"), "repairs");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.RepairsMixed"));
    const char* const kCreek = "OH|43604|TOLEDO|MARKET CREEK|TRL|NE|745||";
    const char* const kMeadow = "OH|43604|TOLEDO|MEADOW|LN||411||";
    const char* const kHollow = "OH|45402|DAYTON|NW ELM HOLLOW|TRL||460|APT|12";
    const char* const kSpring = "IL|62703|SPRINGFIELD|E SPRING FIELD|DR||852||";
    const char* const kLocust = "IL|61362|SPRING VALLEY|LOCUST|ST||150||";
    ExpectRows(id, {
                       {"745 Market Creek Trl Ne, 43604 Toledo, Oh", kCreek, kCreek},
                       {"745 MARKET CREEK TRL NE, 43604 TOLEDO\nOHIO", kCreek, kCreek},
                       {"411 Meadow Ln, 43604 Toledo, Oh", kMeadow, kMeadow},
                       {"TOLEDO, OH 43604, NO. 411 MEADOW LN", kMeadow, kMeadow},
                       {"Toledo OH 43604 Number 411 Meadow Ln", kMeadow, kMeadow},
                       {"DAYTON, OH 45402 NO. 460 NW ELM HOLLOW TRL APT 12", kHollow, kHollow},
                       {"OH TOLEDO 43604 411 MEADOW LN", kMeadow, kMeadow},
                       {"411 MEADOW LN TOLEDO OH OH 43604", kMeadow, kMeadow},
                       {"411 Meadow Ln, Toledo, Toledo, Oh 43604", kMeadow, kMeadow},
                       {"411 MEADOW LN TOLEDP TOLEDO OH 43604", kMeadow, kMeadow},
                       {"411 Meadow Ln, Toledo, Tole do, Oh 43604", kMeadow, kMeadow},
                       {"460 NW ELM HOLLOW TRL NO 12 DAYTON, DAYTOM OH 45402", kHollow, kHollow},
                       {"411 MEADOW LN, OH TOLEDO 43604", kMeadow, kMeadow},
                       // the state's code glued to the city typed twice or on the line typed first
                       {"411 MEADOW LN, TOLEDO, TOLEDOOH 43604", kMeadow, kMeadow},
                       {"411 Meadow Ln Toledo Toledooh 43604", kMeadow, kMeadow},
                       {"TOLEDOOH 43604\n411 MEADOW LN", kMeadow, kMeadow},
                       {"toledooh 43604, 411 meadow ln", kMeadow, kMeadow},
                       {"TOLEDOOH 43604\n411 MEADOQ LN", kMeadow, "-"},
                       {"TOLEDOCA 43604\n411 MEADOW LN", "-", "-"},
                       // the place's line first with its ZIP code before the city, or without one
                       {"43604 TOLEDO, OH\n411 MEADOW LN", kMeadow, kMeadow},
                       {"45402 Dayton, Oh, 460 Nw Elm Hollow Trl Apt 12", kHollow, kHollow},
                       {"TOLEDO, OH\n411 MEADOW LN", kMeadow, kMeadow},
                       {"toledo oh\n411 meadow ln", kMeadow, kMeadow},
                       {"TOLEDO, OH\n411 MEADOQ LN", kMeadow, "-"},
                       {"411 MEADOW LN|TOLEDO|OH|OH|43604", kMeadow, kMeadow},
                       {"411 MEADOW LN;TOLEDP;TOLEDO;OH;43604", kMeadow, kMeadow},
                       // a street's name like its city's is no city typed twice
                       {"852 E SPRING FIELD DR SPRINGFIELD, IL 62703", kSpring, kSpring},
                       {"852 e spring field dr springfield, springfeld il 62703", kSpring, kSpring},
                       // a city whose last word is a type's
                       {"150 LOCUST ST, SPRING VALLEY, SPRING VALEY, IL 61362", kLocust, kLocust},
                       {"150 Locust St, Spring Valley, Sprign Valley, Il 61362", kLocust, kLocust},
                   });
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}
