// Free text validated through libwendle by the plug-in's address grammars,
// installed with the tables of the release: premises that a line gives in
// two places (a flat before the house and a level after the street) and
// house letters typed apart from the number, each line checked for the DPID
// it must give in lenient and in strict mode, or for none.

#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/validate/testlib/TypedLineRows.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using validatetest::RawGroup;
using validatetest::RawLocality;
using validatetest::RawPoint;

RawPoint House(long dpid, long group, long number, char suffix = ' ', const char* flatType = "",
               const char* flat = "", const char* level = "", char primary = ' ') {
    RawPoint p;
    p.dpid = dpid;
    p.group = group;
    p.number1 = number;
    p.suffix1 = suffix;
    p.flatType = flatType;
    p.flatNumber = flat;
    p.level = level;
    p.primary = primary;
    return p;
}

RawPoint Range(long dpid, long group, long from, long to) {
    RawPoint p;
    p.dpid = dpid;
    p.group = group;
    p.number1 = from;
    p.number2 = to;
    return p;
}

// A generated release of 2,000 points with a locality whose road has the
// ranges 24-28 and 30-34 beside a flat 24 on the upper ground floor of
// house 28 (its primary point); a street named by a street type word
// (BRIDGE) whose house 12 is a primary point with a unit, house 14 has a
// basement, house 16 a point 16B beside its own; and a street whose name
// begins with B, with houses 3 and 7B and a basement at 9, and MC DONALD
// PL. And a locality of four words with a compass word first (EAST WIRRINA
// BRIDGE POINT), whose street has a suffix of two compass words, beside the
// name without EAST and a locality of the same postcode with the street
// without the suffix. And a lane with the range 30A-36 and a street whose
// house 18 has a shop on a mezzanine; on the road, house 40 has a second
// floor, a ground floor, a basement and a lower ground floor 5 beside its
// primary point; a lane whose house 10 has a unit 2 beside its primary
// point; a highway with a house 13. DPIDs from 87700001.
const anztest::BuiltSet& PremisesSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(97701, "KORUMBURRA", 3950, "VIC", 28997701),
                             RawLocality(97702, "EAST WIRRINA BRIDGE POINT", 5244, "SA", 28997702),
                             RawLocality(97703, "WIRRINA BRIDGE POINT", 5245, "SA", 28997703),
                             RawLocality(97704, "EAST WIRRINA HILLS", 5244, "SA", 28997704)};
    extra["GROUP.DAT"] = {RawGroup(9770001, 97701, "BILLABONG", "RD", "", "", 26997701),
                          RawGroup(9770002, 97701, "BRIDGE", "ST", "", "", 26997702),
                          RawGroup(9770003, 97701, "BLIGH", "DR", "", "", 26997703),
                          RawGroup(9770004, 97701, "MC DONALD", "PL", "", "", 26997704),
                          RawGroup(9770005, 97702, "BANKS", "VIEW", "NE", "", 26997705),
                          RawGroup(9770006, 97704, "BANKS", "VIEW", "", "", 26997706),
                          RawGroup(9770007, 97701, "KESTREL", "LANE", "", "", 26997707),
                          RawGroup(9770008, 97701, "KOALA", "ST", "", "", 26997708),
                          RawGroup(9770009, 97701, "MAIN", "LANE", "", "", 26997709),
                          RawGroup(9770010, 97701, "POST OFFICE", "HWY", "", "", 26997710)};
    RawPoint lettered = Range(87700040, 9770007, 30, 36);
    lettered.suffix1 = 'A';
    RawPoint shop = House(87700041, 9770008, 18, ' ', "SHOP", "25", "M");
    shop.levelNumber = "2";
    RawPoint floor = House(87700050, 9770001, 40, ' ', "", "", "FL");
    floor.levelNumber = "2";
    RawPoint lower = House(87700054, 9770001, 40, ' ', "", "", "LG");
    lower.levelNumber = "5";
    for (const RawPoint& p : {Range(87700001, 9770001, 24, 28),
                              House(87700002, 9770001, 28, ' ', "U", "24", "UG"),
                              House(87700003, 9770001, 28, ' ', "", "", "", 'P'),
                              Range(87700004, 9770001, 30, 34),
                              House(87700010, 9770002, 12, ' ', "", "", "", 'P'),
                              House(87700011, 9770002, 12, ' ', "U", "1"),
                              House(87700012, 9770002, 14, ' ', "", "", "B"),
                              House(87700013, 9770002, 16),
                              House(87700014, 9770002, 16, 'B'),
                              House(87700015, 9770002, 5),
                              House(87700020, 9770003, 3),
                              House(87700021, 9770003, 7, 'B'),
                              House(87700022, 9770003, 9, ' ', "", "", "B"),
                              House(87700023, 9770004, 9),
                              House(87700030, 9770005, 8),
                              House(87700031, 9770006, 8),
                              lettered,
                              House(87700042, 9770007, 30),
                              shop,
                              House(87700043, 9770008, 18, ' ', "", "", "", 'P'),
                              floor,
                              House(87700051, 9770001, 40, ' ', "", "", "G"),
                              House(87700052, 9770001, 40, ' ', "", "", "B"),
                              House(87700053, 9770001, 40, ' ', "", "", "", 'P'),
                              lower,
                              House(87700060, 9770009, 10, ' ', "U", "2"),
                              House(87700061, 9770009, 10, ' ', "", "", "", 'P'),
                              House(87700070, 9770010, 13)})
        extra["POINT.DAT"].push_back(p.Line());
    return anztest::AmbrecAustralianSet(2000, 37, "validate_typed_premises", extra);
}

// Each row's lenient and strict answers through the set: the DPID, "-" for
// none (an ambiguous line too).
void ExpectAnswers(const std::vector<validatetest::LenientStrictRow>& rows) {
    const validatetest::OpenAuSet set(PremisesSet().arf);
    validatetest::ExpectLenientStrict(set.id, rows, false);
}

}  // namespace

// A flat before the house (24/28, U 24 28) and a level after the street,
// in words, short or between commas: the flat on that level, never the
// range 24-28 that the slash also reads as. A level that no such flat has
// names no point, neither the flat nor a range; the slash alone still
// reads as the range.
TEST(TypedPremisesThroughWendle, FlatBeforeTheHouseAndLevelAfterTheStreet) {
    ExpectAnswers({
        {"24/28 BILLABONG RD UPPER GROUND, KORUMBURRA VIC 3950", "87700002", "87700002"},
        {"U 24 28 Billabong Rd Upper Ground Floor Korumburra VIC 3950", "87700002", "87700002"},
        {"24/28 BILLABONG RD, UG, KORUMBURRA VIC 3950", "87700002", "87700002"},
        {"24/28 BILLABONG RD GROUND FLOOR KORUMBURRA VIC 3950", "-", "-"},
        {"30/34 BILLABONG RD LEVEL 2 KORUMBURRA VIC 3950", "-", "-"},
        {"30/34 BILLABONG RD MEZZANINE, KORUMBURRA VIC 3950", "-", "-"},
        {"30/34 BILLABONG RD KORUMBURRA VIC 3950", "87700004", "87700004"},
    });
}

// A letter apart after the house number is the house's suffix, also before
// a street named by a type word (16 B BRIDGE ST); a suffix that the house
// lacks names none of its points, neither its primary point nor, read as
// the first letter of the street's name (B BLIGH), the bare house.
TEST(TypedPremisesThroughWendle, HouseLetterApartFromTheNumber) {
    ExpectAnswers({
        {"16 B BRIDGE ST, KORUMBURRA VIC 3950", "87700014", "87700014"},
        {"16 b Bridge St Korumburra VIC 3950", "87700014", "87700014"},
        {"16 BRIDGE ST, KORUMBURRA VIC 3950", "87700013", "87700013"},
        {"7 B BLIGH DR, KORUMBURRA VIC 3950", "87700021", "87700021"},
        {"12 B BRIDGE ST, KORUMBURRA VIC 3950", "-", "-"},
        {"12B BRIDGE ST, KORUMBURRA VIC 3950", "-", "-"},
        {"12 C BRIDGE ST KORUMBURRA VIC 3950", "-", "-"},
        {"5 B BRIDGE ST, KORUMBURRA VIC 3950", "-", "-"},
        {"3 B BLIGH DR, KORUMBURRA VIC 3950", "-", "-"},
        {"3 b bligh dr korumburra vic 3950", "-", "-"},
        {"9 M DONALD PL, KORUMBURRA VIC 3950", "87700023", "87700023"},
        {"9 M DOANLD PL, KORUMBURRA VIC 3950", "87700023", "-"},
    });
}

// A locality whose first word is joined by a hyphen to the next (EAST-
// WIRRINA BRIDGE POINT) after a street's compass suffix in words: that
// locality, never the postcode's other locality with the street without
// the suffix.
TEST(TypedPremisesThroughWendle, LocalityWithAHyphenAfterACompassSuffix) {
    ExpectAnswers({
        {"8 banks view north east east-wirrina bridge point sa 5244", "87700030", "87700030"},
        {"8 BANKS VIEW NE EAST-WIRRINA BRIDGE POINT SA 5244", "87700030", "87700030"},
        {"8 Banks View North East, East-Wirrina Bridge Point SA 5244", "87700030", "87700030"},
        {"8 BANKS VIEW EAST WIRRINA HILLS SA 5244", "87700031", "87700031"},
    });
}

// A range whose first number has a letter, the hyphen glued to it and a
// blank after (30A- 36), is the range 30A-36; a shop glued to its number
// (SHP25) before a level with its number is the shop on that level.
TEST(TypedPremisesThroughWendle, GluedRangeHyphenAndGluedShop) {
    ExpectAnswers({
        {"30A- 36 KESTREL LANE, KORUMBURRA VIC 3950", "87700040", "87700040"},
        {"30a -36 Kestrel Lane Korumburra VIC 3950", "87700040", "87700040"},
        {"30 KESTREL LANE, KORUMBURRA VIC 3950", "87700042", "87700042"},
        {"SHP25 Mezzanine 2 18 KOALA ST KORUMBURRA VIC 3950", "87700041", "87700041"},
        {"SHP25 M 2, 18 KOALA ST, KORUMBURRA VIC 3950", "87700041", "87700041"},
        {"SHP26 MEZZANINE 2 18 KOALA ST KORUMBURRA VIC 3950", "-", "-"},
    });
}

// A number before FLOOR ahead of the house is the floor's (2 FLOOR 40 ...),
// as it is after the postcode; a lone level letter after the postcode that
// takes no number (G, B, M) is the level. A floor or level the house lacks
// names none of its points.
TEST(TypedPremisesThroughWendle, FloorBeforeTheHouseAndLevelLetterAfterThePostcode) {
    ExpectAnswers({
        {"2 FLOOR 40 BILLABONG RD KORUMBURRA VIC 3950", "87700050", "87700050"},
        {"2 floor, 40 billabong rd, korumburra vic 3950", "87700050", "87700050"},
        {"3 FLOOR 40 BILLABONG RD KORUMBURRA VIC 3950", "-", "-"},
        {"40 BILLABONG RD KORUMBURRA VIC 3950 G", "87700051", "87700051"},
        {"40 Billabong Rd, Korumburra VIC 3950\tB", "87700052", "87700052"},
        {"40 BILLABONG RD KORUMBURRA VIC 3950 M", "-", "-"},
    });
}

// The house number written after the street's type, before a comma or a
// line end, with a flat before the street or without: the flat at that
// house; a level's number before a comma (LOWER GROUND 5, 40 ...) stays the
// level's.
TEST(TypedPremisesThroughWendle, HouseNumberAfterTheStreet) {
    ExpectAnswers({
        {"U 2, MAIN LANE 10, KORUMBURRA VIC 3950", "87700060", "87700060"},
        {"Unit 2\tMain Lane 10\tKorumburra VIC 3950", "87700060", "87700060"},
        {"U 3, MAIN LANE 10, KORUMBURRA VIC 3950", "-", "-"},
        {"U 2, MAIN LANE 12, KORUMBURRA VIC 3950", "-", "-"},
        {"LOWER GROUND 5, 40 BILLABONG RD, KORUMBURRA VIC 3950", "87700054", "87700054"},
        {"BILLABONG RD 40, LOWER GROUND 5, KORUMBURRA VIC 3950", "87700054", "87700054"},
    });
}

// A flat after the country that follows the postcode, or in brackets before
// the house or after the postcode, is the address's; a flat that the house
// lacks names none of its points.
TEST(TypedPremisesThroughWendle, FlatAfterTheCountryOrInBrackets) {
    ExpectAnswers({
        {"10 MAIN LANE KORUMBURRA VIC 3950 AUSTRALIA UNIT 2", "87700060", "87700060"},
        {"10 Main Lane\tKorumburra VIC 3950\tAustralia, Unit 2", "87700060", "87700060"},
        {"10 MAIN LANE, KORUMBURRA VIC 3950 (UNIT 2)", "87700060", "87700060"},
        {"(U 2) 10 MAIN LANE, KORUMBURRA VIC 3950", "87700060", "87700060"},
        {"10 MAIN LANE, KORUMBURRA VIC 3950 (UNIT 3)", "-", "-"},
    });
}

// Street types written in the other forms of the type table (HWAY, HIWAY
// for HWY) are the type, also beside a first letter wrong in the name.
TEST(TypedPremisesThroughWendle, StreetTypesInTheirOtherForms) {
    ExpectAnswers({
        {"13 POST OFFICE HWAY, KORUMBURRA VIC 3950", "87700070", "87700070"},
        {"13 Post Office Hiway Korumburra VIC 3950", "87700070", "87700070"},
        {"13 Kost Office Hway\tKorumburra VIC 3950", "87700070", "-"},
    });
}

// The locality line first, with its state, postcode or both, then the
// street line (a flat before the house or not): the address as written the
// other way round. A number right after the locality without a break after
// it stays the house's.
TEST(TypedPremisesThroughWendle, LocalityLineFirst) {
    ExpectAnswers({
        {"KORUMBURRA VIC 3950\tU 2 10 MAIN LANE", "87700060", "87700060"},
        {"Korumburra VIC 3950\n13 Post Office Hwy", "87700070", "87700070"},
        {"KORUMBURRA 3950, 13 POST OFFICE HWY", "87700070", "87700070"},
        {"KORUMBURRA VIC 3950 13 POST OFFICE HWY", "87700070", "87700070"},
        {"Korumburra, Vic 3950, 13 Post Office Hwy", "87700070", "87700070"},
        {"KORUMBURRA VIC 3950\tU 3 10 MAIN LANE", "-", "-"},
    });
}

// A word of the street's name typed twice in a row is read once where the
// name as typed names no street; a name that has the word twice stays.
TEST(TypedPremisesThroughWendle, StreetWordTypedTwice) {
    ExpectAnswers({
        {"13 POST POST OFFICE HWY KORUMBURRA VIC 3950", "87700070", "87700070"},
        {"U 2 10 MAIN MAIN LANE, KORUMBURRA VIC 3950", "87700060", "87700060"},
        {"13 POST OFFICE OFFICE HWY, KORUMBURRA VIC 3950", "87700070", "87700070"},
    });
}
