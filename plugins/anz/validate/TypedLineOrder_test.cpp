// Free text validated through libwendle whose parts are typed in another
// order than street, locality, state and postcode: the house's number after
// the street with a flat before it, the locality line first; each line
// checked for its point's DPID in lenient and strict mode.

#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/validate/testlib/InstalledGrammars.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using validatetest::Lib;
using validatetest::RawGroup;
using validatetest::RawLocality;

std::string Point(long dpid, long group, long number, const char* flatType = "", const char* flat = "") {
    validatetest::RawPoint p;
    p.dpid = dpid;
    p.group = group;
    p.number1 = number;
    p.flatType = flatType;
    p.flatNumber = flat;
    return p.Line();
}

struct Installed : validatetest::InstalledGrammars {
    explicit Installed(const std::string& tables)
        : InstalledGrammars(tables, {"_ArfGeocode.grm", "_GnafAddress.grm", "_ArfAddress.grm"}) {}
};

// What a line gives in lenient (flags 2) and strict (flags 0) mode: its
// DPID, ":S" for an ambiguous line, "-" for none.
std::string DpidOrFlag(int id, const char* text, int flags) {
    char out[4096] = "";
    char error[256] = "";
    const int rc = Lib().pafValidateFullAddressId(id, text, out, sizeof out, flags, error);
    const std::vector<std::string> fields = SplitNoTrim(std::string(rc ? "" : out), '\t');
    return rc                  ? "!" + std::to_string(rc)
           : fields.size() <= 33 ? "?"
           : !fields[7].empty()  ? fields[7]
           : fields[33] == "S"   ? ":S"
                                 : "-";
}

struct Row {
    const char* text;
    const char* lenient;
    const char* strict;
};

void ExpectRows(int id, const std::vector<Row>& rows) {
    for (const Row& row : rows)
        EXPECT_EQ(std::string(row.lenient) + " " + row.strict,
                  DpidOrFlag(id, row.text, 2) + " " + DpidOrFlag(id, row.text, 0))
            << "[" << row.text << "]";
}

// Localities with a street each whose houses have flats, and a house whose
// number is that of a flat of another (8 and 11 MARLOO MALL); a locality
// whose name begins with a street type (ST ALBANS PARK), one whose name
// ends in SOUTH in South Australia.
const anztest::BuiltSet& OrderSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98801, "WIRRAWAY HEIGHTS", 3787, "VIC", 28998801),
                             RawLocality(98802, "NORTH TALLONG", 2579, "NSW", 28998802),
                             RawLocality(98803, "ST ALBANS PARK", 3219, "VIC", 28998803),
                             RawLocality(98804, "KOORINGA SOUTH", 5417, "SA", 28998804)};
    extra["GROUP.DAT"] = {RawGroup(9880001, 98801, "MARLOO", "MALL", "", "", 26998801),
                          RawGroup(9880002, 98802, "BRUSHBOX", "CL", "", "", 26998802),
                          RawGroup(9880003, 98801, "GUMNUT", "RISE", "E", "", 26998803),
                          RawGroup(9880004, 98803, "MERINO", "ST", "", "", 26998804),
                          RawGroup(9880005, 98804, "PIPER", "ST", "", "", 26998805)};
    extra["POINT.DAT"] = {Point(88800001, 9880001, 8),          Point(88800002, 9880001, 11),
                          Point(88800003, 9880001, 11, "SE", "8"), Point(88800004, 9880001, 11, "U", "2"),
                          Point(88800005, 9880002, 30),         Point(88800006, 9880002, 30, "U", "3"),
                          Point(88800007, 9880002, 3),          Point(88800008, 9880003, 15, "APT", "7"),
                          Point(88800009, 9880003, 7),          Point(88800010, 9880004, 5),
                          Point(88800011, 9880005, 3)};
    return anztest::AmbrecAustralianSet(2000, 31, "validate_line_order", extra);
}

}  // namespace

// The house's number after the street, with a flat and its number before
// the street: the flat of that house in either mode, never the point at the
// flat's number. A flat that the house lacks names no point.
TEST(TypedLineOrder, HouseNumberAfterTheStreet) {
    const anztest::BuiltSet& set = OrderSet();
    Installed installed(set.arf);
    int id = 0;
    ASSERT_EQ(0, Lib().pafOpenArfId(&id, 1, ("AU." + set.arf).c_str()));
    ExpectRows(id, {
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
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

// The locality line first, with its postcode and the state before or after
// it (a comma before the state, the country after them), on a line of its
// own or not: the address as if typed last. A postcode
// right before the house is never a flat's number; a locality that the
// release lacks, or a postcode with no premises after it, moves nothing.
TEST(TypedLineOrder, LocalityLineFirst) {
    const anztest::BuiltSet& set = OrderSet();
    Installed installed(set.arf);
    int id = 0;
    ASSERT_EQ(0, Lib().pafOpenArfId(&id, 1, ("AU." + set.arf).c_str()));
    ExpectRows(id, {
        {"WIRRAWAY HEIGHTS 3787 11 MARLOO MALL", "88800002", "88800002"},
        {"Wirraway Heights VIC 3787\nSuite 8 11 Marloo Mall", "88800003", "88800003"},
        {"NORTH TALLONG NSW 2579, 30 BRUSHBOX CL", "88800005", "88800005"},
        {"NORTH TALLONG 2579 NSW\tU 3 30 BRUSHBOX CL", "88800006", "88800006"},
        {"north tallong nsw\n3 brushbox cl", "88800007", "88800007"},
        {"NORTH TALLONG 2579\t30 BRUSHBOX CL", "88800005", "88800005"},
        {"WIRRAWAY HEIGHTS VIC\n3787 11 MARLOO MALL", "88800002", "88800002"},
        {"wirraway heights\t11 marloo mall", "88800002", "-"},
        {"WIRRAWAY HEIGHTS, VIC 3787 AUSTRALIA\n8 MARLOO MALL", "88800001", "88800001"},
        {"North Tallong NSW 2579 AU\nUnit 3 30 Brushbox Cl", "88800006", "88800006"},
        {"WIRRAWAY HEIGHTS VIC 3787\nATTN J BLOGGS, SUITE 8 11 MARLOO MALL", "88800003", "88800003"},
        {"WIRRAWAY HIEGHTS VIC 3787 7 GUMNUT RISE E", "88800009", "88800009"},
        // Nothing to move: no premises after the postcode, or no locality.
        {"WIRRAWAY HEIGHTS 3787 MARLOO MALL", "-", "-"},
        {"KOALA PARK 3787 11 MARLOO MALL", "-", "-"},
    });
    EXPECT_EQ(0, Lib().pafClosePafId(id));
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
    const anztest::BuiltSet& set = PostOfficeSet();
    Installed installed(set.arf);
    int id = 0;
    ASSERT_EQ(0, Lib().pafOpenArfId(&id, 1, ("AU." + set.arf).c_str()));
    ExpectRows(id, {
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
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

// A flat in brackets after the postcode is the address's flat, as on a
// line of its own there; one that the house lacks names no point.
TEST(TypedLineOrder, FlatInBracketsAfterEverything) {
    const anztest::BuiltSet& set = OrderSet();
    Installed installed(set.arf);
    int id = 0;
    ASSERT_EQ(0, Lib().pafOpenArfId(&id, 1, ("AU." + set.arf).c_str()));
    ExpectRows(id, {
        {"11 MARLOO MALL, WIRRAWAY HEIGHTS VIC 3787 (suite 8)", "88800003", "88800003"},
        {"30 Brushbox Cl, North Tallong NSW 2579 (Unit 3)", "88800006", "88800006"},
        {"30 BRUSHBOX CL, NORTH TALLONG NSW 2579\nUNIT 3", "88800006", "88800006"},
        {"30 BRUSHBOX CL, NORTH TALLONG NSW 2579 (UNIT 4)", "-", "-"},
    });
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

// A state typed twice in a row counts once, and so does a word of the
// street's name or its type where the name as typed names none; a compass
// word too in lenient mode; a type before a locality that begins with the
// same word (MERINO ST ST ALBANS PARK) stays, and so does a locality's last
// word before a state that begins with it (SOUTH SOUTH AUSTRALIA).
TEST(TypedLineOrder, WordTypedTwice) {
    const anztest::BuiltSet& set = OrderSet();
    Installed installed(set.arf);
    int id = 0;
    ASSERT_EQ(0, Lib().pafOpenArfId(&id, 1, ("AU." + set.arf).c_str()));
    ExpectRows(id, {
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
    });
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}
