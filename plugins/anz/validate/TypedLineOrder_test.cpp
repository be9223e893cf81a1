// Free text validated through libwendle whose parts are typed in another
// order than street, locality, state and postcode: the house's number after
// the street with a flat before it, the locality line first; each line
// checked for its point's DPID in lenient and strict mode.

#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/validate/testlib/TypedLineRows.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using validatetest::ExpectLenientStrict;
using validatetest::Point;
using validatetest::RawGroup;
using validatetest::RawLocality;

// Localities with a street each whose houses have flats, and a house whose
// number is that of a flat of another (8 and 11 MARLOO MALL); a locality
// whose name begins with a street type (ST ALBANS PARK), one whose name
// ends in SOUTH in South Australia; one of the Northern Territory whose
// postcode is written in three digits too, with a house of three; PO boxes
// of NORTH TALLONG.
const anztest::BuiltSet& OrderSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98801, "WIRRAWAY HEIGHTS", 3787, "VIC", 28998801),
                             RawLocality(98802, "NORTH TALLONG", 2579, "NSW", 28998802),
                             RawLocality(98803, "ST ALBANS PARK", 3219, "VIC", 28998803),
                             RawLocality(98804, "KOORINGA SOUTH", 5417, "SA", 28998804),
                             RawLocality(98805, "KOOLPINYAH BEND", 838, "NT", 28998805)};
    extra["GROUP.DAT"] = {RawGroup(9880001, 98801, "MARLOO", "MALL", "", "", 26998801),
                          RawGroup(9880002, 98802, "BRUSHBOX", "CL", "", "", 26998802),
                          RawGroup(9880003, 98801, "GUMNUT", "RISE", "E", "", 26998803),
                          RawGroup(9880004, 98803, "MERINO", "ST", "", "", 26998804),
                          RawGroup(9880005, 98804, "PIPER", "ST", "", "", 26998805),
                          RawGroup(9880006, 98805, "BILBY", "LOOP", "", "", 26998806),
                          RawGroup(9880007, 98802, "", "", "", "PO BOX", 26998807)};
    extra["POINT.DAT"] = {Point(88800001, 9880001, 8),          Point(88800002, 9880001, 11),
                          Point(88800003, 9880001, 11, "SE", "8"), Point(88800004, 9880001, 11, "U", "2"),
                          Point(88800005, 9880002, 30),         Point(88800006, 9880002, 30, "U", "3"),
                          Point(88800007, 9880002, 3),          Point(88800008, 9880003, 15, "APT", "7"),
                          Point(88800009, 9880003, 7),          Point(88800010, 9880004, 5),
                          Point(88800011, 9880005, 3),          Point(88800012, 9880006, 6),
                          Point(88800013, 9880006, 120),        validatetest::Box(88800014, 9880007, 353)};
    return anztest::AmbrecAustralianSet(2000, 31, "validate_line_order", extra);
}

}  // namespace

// The house's number after the street, with a flat and its number before
// the street: the flat of that house in either mode, never the point at the
// flat's number. A flat that the house lacks names no point.
TEST(TypedLineOrder, HouseNumberAfterTheStreet) {
    const validatetest::OpenAuSet set(OrderSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"SUITE 8, MARLOO MALL 11, WIRRAWAY HEIGHTS VIC 3787", "88800003", "88800003"},
        {"U 2, MARLOO MALL 11 WIRRAWAY HEIGHTS VIC 3787", "88800004", "88800004"},
        {"u 3, brushbox cl 30 north tallong", "88800006", "-"},
        {"U 3 BRUSHBOX CL 30, NSW 2579", "88800006", "88800006"},
        {"Apartment 7, Gumnut Rise E 15, Wirraway Heights VIC 3787", "88800008", "88800008"},
        // A flat that the house lacks: none, not the house at its number.
        {"UNIT 9, MARLOO MALL 11, WIRRAWAY HEIGHTS VIC 3787", "-", "-"},
        {"STALL 3, BRUSHBOX CL 7, NORTH TALLONG NSW 2579", "-", "-"},
        // The typed order reads as before.
        {"SUITE 8, 11 MARLOO MALL, WIRRAWAY HEIGHTS VIC 3787", "88800003", "88800003"},
        {"8 MARLOO MALL, WIRRAWAY HEIGHTS VIC 3787", "88800001", "88800001"},
    });
}

// The locality line first, with its postcode and the state before or after
// it (a comma before the state, the country after them), on a line of its
// own or not, a flat and its number after it: the address as if typed last. A postcode
// right before the house is never a flat's number; a locality that the
// release lacks, or a postcode with no premises after it, moves nothing.
TEST(TypedLineOrder, LocalityLineFirst) {
    const validatetest::OpenAuSet set(OrderSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"WIRRAWAY HEIGHTS 3787 11 MARLOO MALL", "88800002", "88800002"},
        {"Wirraway Heights VIC 3787\nSuite 8 11 Marloo Mall", "88800003", "88800003"},
        {"NORTH TALLONG NSW 2579, 30 BRUSHBOX CL", "88800005", "88800005"},
        {"NORTH TALLONG 2579 NSW\tU 3 30 BRUSHBOX CL", "88800006", "88800006"},
        {"north tallong nsw\n3 brushbox cl", "88800007", "88800007"},
        {"NORTH TALLONG NSW 3 BRUSHBOX CL", "88800007", "88800007"},
        {"Wirraway Heights VIC 11 Marloo Mall", "88800002", "88800002"},
        {"WIRRAWAY HEIGHTS 3787, SUITE 8 11 MARLOO MALL", "88800003", "88800003"},
        // Three digits after the state: the postcode before a house or a
        // break, else the house.
        {"KOOLPINYAH BEND NT 838 6 BILBY LOOP", "88800012", "88800012"},
        {"KOOLPINYAH BEND NT 838, 6 BILBY LOOP", "88800012", "88800012"},
        {"KOOLPINYAH BEND NT 120 BILBY LOOP", "88800013", "88800013"},
        {"NORTH TALLONG 2579\t30 BRUSHBOX CL", "88800005", "88800005"},
        {"WIRRAWAY HEIGHTS VIC\n3787 11 MARLOO MALL", "88800002", "88800002"},
        {"wirraway heights\t11 marloo mall", "88800002", "-"},
        {"WIRRAWAY HEIGHTS, VIC 3787 AUSTRALIA\n8 MARLOO MALL", "88800001", "88800001"},
        {"North Tallong NSW 2579 AU\nUnit 3 30 Brushbox Cl", "88800006", "88800006"},
        {"WIRRAWAY HEIGHTS VIC 3787\nATTN J BLOGGS, SUITE 8 11 MARLOO MALL", "88800003", "88800003"},
        {"WIRRAWAY HIEGHTS VIC 3787 7 GUMNUT RISE E", "88800009", "88800009"},
        // A flat type and its number right after the postcode, on one line.
        {"WIRRAWAY HEIGHTS 3787 SUITE 8 11 MARLOO MALL", "88800003", "88800003"},
        {"North Tallong 2579 Unit 3 30 Brushbox Cl", "88800006", "88800006"},
        {"WIRRAWAY HEIGHTS 3787 UNIT 9 11 MARLOO MALL", "-", "-"},
        // A postal delivery after the locality line, its number last.
        {"NORTH TALLONG NSW 2579, PO BOX 353", "88800014", "88800014"},
        {"North Tallong NSW 2579 - PO Box 353", "88800014", "88800014"},
        {"NORTH TALLONG NSW 2579 PO BOX 353", "88800014", "88800014"},
        {"NORTH TALLONG NSW 2579, PO BOX 354", "-", "-"},
        // Nothing to move: no premises after the postcode, or no locality.
        {"WIRRAWAY HEIGHTS 3787 MARLOO MALL", "-", "-"},
        {"KOALA PARK 3787 11 MARLOO MALL", "-", "-"},
    });
}

namespace {

// Two localities of one postcode: one with a street named POST OFFICE, the
// other with a building named POST OFFICE APARTMENTS on another street.
const anztest::BuiltSet& PostOfficeSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98811, "KOOKYNIE FLAT", 2794, "NSW", 28998811),
                             RawLocality(98812, "EAST KOOKYNIE", 2794, "NSW", 28998812)};
    extra["GROUP.DAT"] = {RawGroup(9881101, 98811, "POST OFFICE", "TRK", "", "", 26998811),
                          RawGroup(9881102, 98812, "CROWN", "CRES", "", "", 26998812)};
    extra["POINT.DAT"] = {Point(88811001, 9881101, 9), Point(88811002, 9881101, 33), Point(88811003, 9881102, 4),
                          Point(88811004, 9881102, 4, "U", "5")};
    extra["BLDG_PROP_NAME.DAT"] = {"N88811003POST OFFICE APARTMENTS" + std::string(38, ' '),
                                   "N88811004POST OFFICE APARTMENTS" + std::string(38, ' ')};
    return anztest::AmbrecAustralianSet(2000, 43, "validate_post_office_street", extra);
}

}  // namespace

// A street named like a building, typed with a house number and its own
// locality (or one that names none): never a building of the name in
// another locality of the postcode; the building itself is still found in
// its locality.
TEST(TypedLineOrder, StreetNamedLikeABuildingOfAnotherLocality) {
    const validatetest::OpenAuSet set(PostOfficeSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"9 POST OFFICE TRACK, KOOKYNIE FLAT NSW 2794", "88811001", "88811001"},
        {"33 POST OFF ICE TRK\t\tKOOKYNIE FLAT\tN.S.W.\t2794\tAU", "88811002", "88811002"},
        {"5 POST OFF ICE TRK\t\tKOOKYNIE FLAT\tN.S.W.\t2794\tAU", "-", "-"},
        {"5 POST OFFICE, KOOKYNIE FLAT NSW 2794", "-", "-"},
        {"33 POST OFFICE APARTMENTS, 2794 KOOKYNIE FLATNSW", "-", "-"},
        {"5 POST OFFICE CRES, 2794 KOOKYNIE FLATNSW", "-", "-"},
        {"33 POST OFFICE CRES, 2794 KOOKYNIE FLATNSW", "88811002", "88811002"},
        {"5 POST OFFICE APARTMENTS, KOOKYNIE FLAT NSW 2794", "-", "-"},
        {"POST OFFICE APARTMENTS, 4 CROWN CRES, EAST KOOKYNIE NSW 2794", "88811003", "88811003"},
        {"5 POST OFFICE APARTMENTS, EAST KOOKYNIE NSW 2794", "88811004", "-"},
    });
}

// A flat in brackets after the postcode is the address's flat, as on a
// line of its own there; one that the house lacks names no point.
TEST(TypedLineOrder, FlatInBracketsAfterEverything) {
    const validatetest::OpenAuSet set(OrderSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"11 MARLOO MALL, WIRRAWAY HEIGHTS VIC 3787 (suite 8)", "88800003", "88800003"},
        {"30 Brushbox Cl, North Tallong NSW 2579 (Unit 3)", "88800006", "88800006"},
        {"30 BRUSHBOX CL, NORTH TALLONG NSW 2579\nUNIT 3", "88800006", "88800006"},
        {"30 BRUSHBOX CL, NORTH TALLONG NSW 2579 (UNIT 4)", "-", "-"},
    });
}

// A state typed twice in a row counts once, and so does a word of the
// street's name or its type where the name as typed names none; a compass
// word too in lenient mode; a type before a locality that begins with the
// same word (MERINO ST ST ALBANS PARK) stays, and so does a locality's last
// word before a state that begins with it (SOUTH SOUTH AUSTRALIA).
TEST(TypedLineOrder, WordTypedTwice) {
    const validatetest::OpenAuSet set(OrderSet().arf);
    const int id = set.id;
    ExpectLenientStrict(id, {
        {"11 MARLOO MARLOO MALL, WIRRAWAY HEIGHTS VIC 3787", "88800002", "88800002"},
        {"U 3 30 BRUSHBOX BRUSHBOX CL NORTH TALLONG NSW 2579", "88800006", "88800006"},
        {"30 BRUSHBOX CL NORTH TALLONG NSW NSW 2579", "88800005", "88800005"},
        {"30 brushbox cl cl, north tallong nsw 2579", "88800005", "88800005"},
        {"7 GUMNUT RISE E E WIRRAWAY HEIGHTS VIC 3787", "88800009", "-"},
        {"5 MERINO ST ST ALBANS PARK VIC 3219", "88800010", "88800010"},
        {"5 MERINO ST, ST ALBANS PARK VIC 3219", "88800010", "88800010"},
        {"3 PIPER ST KOORINGA SOUTH SOUTH AUSTRALIA 5417", "88800011", "88800011"},
        {"3 PIPER ST KOORINGA SOUTH SOUTH SA 5417", "88800011", "88800011"},
        // Once or twice, a house the street lacks is none.
        {"9 MARLOO MARLOO MALL, WIRRAWAY HEIGHTS VIC 3787", "-", "-"},
        // With the house after its street, a word twice before it or after.
        {"U 3, BRUSHBOX CL 30, NORTH TALLONG NSW NSW 2579", "88800006", "88800006"},
        {"ATTN ATTN, SUITE 8, MARLOO MALL 11, WIRRAWAY HEIGHTS VIC 3787", "88800003", "88800003"},
    });
}
