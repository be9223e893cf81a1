// Free text validated through libwendle with a typing fault that the
// reading repairs before it looks the address up: a word typed twice, a
// blank lost or put inside a word, the postcode or state before the
// locality, a flat or range after everything; each line checked for its
// point's DPID in lenient and strict mode.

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

// Localities of three or four words, one ending in a compass word, each
// with streets whose names end in letters that begin a street type, one
// named like a type (VALLEY CIR), and a range.
const anztest::BuiltSet& RepairSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98901, "EAST KARALTA", 872, "NT", 28998901),
                             RawLocality(98902, "NORTH PENROSE POINT", 2763, "NSW", 28998902),
                             RawLocality(98903, "SOUTH KINGSFORD BEACH", 7150, "TAS", 28998903),
                             RawLocality(98904, "WEST BURNLEY EAST", 5066, "SA", 28998904),
                             RawLocality(98905, "MOUNT TALLARA", 2906, "ACT", 28998905),
                             RawLocality(98906, "WARRNOOKA WEST", 3281, "VIC", 28998906),
                             RawLocality(98907, "WEST O'BRIEN DOWNS", 2795, "NSW", 28998907)};
    extra["GROUP.DAT"] = {RawGroup(9890001, 98901, "BANKSIA", "WALK", "", "", 26998901),
                          RawGroup(9890002, 98902, "RACECOURSE", "LOOP", "", "", 26998902),
                          RawGroup(9890003, 98902, "COLLINS", "CRES", "", "", 26998903),
                          RawGroup(9890004, 98903, "ORCHID", "CRES", "", "", 26998904),
                          RawGroup(9890005, 98903, "FEDERATION", "WAY", "", "", 26998905),
                          RawGroup(9890006, 98903, "VALLEY", "CIR", "", "", 26998906),
                          RawGroup(9890007, 98904, "ST JOHNS", "AVE", "", "", 26998907),
                          RawGroup(9890008, 98905, "GUM TREE", "VIEW", "", "", 26998908),
                          RawGroup(9890009, 98905, "WATERLOO", "MALL", "", "", 26998909),
                          RawGroup(9890010, 98906, "VINEYARD", "AVE", "", "", 26998910),
                          RawGroup(9890011, 98907, "MARLIN", "CT", "", "", 26998911)};
    extra["POINT.DAT"] = {Point(88900001, 9890001, 30),          Point(88900002, 9890002, 1),
                          Point(88900003, 9890003, 13),          Point(88900004, 9890004, 4),
                          Point(88900005, 9890005, 9),           Point(88900006, 9890006, 38),
                          validatetest::RawRange(88900007, 9890007, 22, 28), Point(88900008, 9890008, 17),
                          Point(88900009, 9890009, 17),          Point(88900010, 9890010, 39),
                          Point(88900011, 9890001, 30, "RM", "4"),   Point(88900012, 9890011, 7)};
    return anztest::AmbrecAustralianSet(2000, 37, "validate_line_repairs", extra);
}

}  // namespace

// The locality's words typed twice (a comma between them or not, the
// locality line first too), the state twice, a street's word twice beside
// its type glued to it: read once in either mode.
TEST(TypedLineRepairs, WordTypedTwice) {
    const validatetest::OpenAuSet set(RepairSet().arf);
    ExpectLenientStrict(set.id, {
        {"30 BANKSIA WALK, EAST KARALTA, EAST KARALTA NT 0872", "88900001", "88900001"},
        {"30 BANKSIA WALK EAST KARALTA EAST KARALTA NT 0872", "88900001", "88900001"},
        {"EAST KARALTA, EAST KARALTA NT 0872 30 BANKSIA WALK", "88900001", "88900001"},
        {"NORTH PENROSE POINT NORTH PENROSE POINT NSW 2763, 1 RACECOURSE LOOP", "88900002", "88900002"},
        {"30 BANKSIA WALK, EAST KARALTA NT NT 0872", "88900001", "88900001"},
        {"17 WATERLOO WATERLOOMALL MOUNT TALLARA ACT 2906", "88900009", "88900009"},
        {"38 VALLEY VALLEY CIR SOUTH KINGSFORD BEACH TAS 7150", "88900006", "88900006"},
        // A house the street lacks is none, once or twice.
        {"31 BANKSIA WALK, EAST KARALTA, EAST KARALTA NT 0872", "-", "-"},
    });
}

// The street's type glued to its name, the house's number to the street,
// the state to the locality: read apart in either mode; a glued type whose
// street lacks the house names none.
TEST(TypedLineRepairs, BlankLost) {
    const validatetest::OpenAuSet set(RepairSet().arf);
    ExpectLenientStrict(set.id, {
        {"1 RACECOURSELOOP NORTH PENROSE POINT NSW 2763", "88900002", "88900002"},
        {"13 COLLINSCRES, NORTH PENROSE POINT NSW 2763", "88900003", "88900003"},
        {"39 VINEYARDAVENUE WARRNOOKA WEST VIC 3281", "88900010", "88900010"},
        {"30BANKSIA WALK EAST KARALTA NT 0872", "88900001", "88900001"},
        {"17GUM TREE VIEW MOUNT TALLARA ACT 2906", "88900008", "88900008"},
        {"1 RACECOURSE LOOP NORTH PENROSE POINTNSW 2763", "88900002", "88900002"},
        {"39 VINEYARD AVE WARRNOOKA WESTVIC 3281", "88900010", "88900010"},
        {"17 WATERLOO MALL MOUNT TALLARAACT 2906", "88900009", "88900009"},
        {"14 COLLINSCRES, NORTH PENROSE POINT NSW 2763", "-", "-"},
    });
}

// A word of the locality typed in two pieces, also with a letter wrong;
// a street's word so: joined in either mode.
TEST(TypedLineRepairs, BlankInAWord) {
    const validatetest::OpenAuSet set(RepairSet().arf);
    ExpectLenientStrict(set.id, {
        {"4 ORCHID CRES SOUTH KINGS FORD BEACH TAS 7150", "88900004", "88900004"},
        {"4 ORCHID CRES, SOUTH KINGSF ORD BEACH, TAS 7150", "88900004", "88900004"},
        {"39 VINEYARD AVE WARRN OKOA WEST VIC 3281", "88900010", "88900010"},
        {"17 WATERLOO MALL MOUNT TALL ARA ACT 2906", "88900009", "88900009"},
        {"9 FED ERATION WAY SOUTH KINGSFORD BEACH TAS 7150", "88900005", "88900005"},
        {"5 ORCHID CRES SOUTH KINGS FORD BEACH TAS 7150", "-", "-"},
    });
}

// The postcode or the state before the locality at the line's end (a
// comma between them or not, with a range): read as if typed after it. A
// line with no house before them moves nothing.
TEST(TypedLineRepairs, PostcodeOrStateBeforeTheLocality) {
    const validatetest::OpenAuSet set(RepairSet().arf);
    ExpectLenientStrict(set.id, {
        {"22-28 ST JOHNS AVE, 5066 WEST BURNLEY EAST SA", "88900007", "88900007"},
        {"22-28 ST JOHNS AVE 5066 WEST BURNLEY EAST, SA", "88900007", "88900007"},
        {"13 COLLINS CRES, 2763 NORTH PENROSE POINT NSW", "88900003", "88900003"},
        {"30 BANKSIA WALK 0872 EAST KARALTA", "88900001", "88900001"},
        {"39 Vineyard Ave, 3281 Warrnooka West Vic", "88900010", "88900010"},
        {"13 COLLINS CRES NSW NORTH PENROSE POINT 2763", "88900003", "88900003"},
        {"13 COLLINS CRES, NSW, NORTH PENROSE POINT 2763", "88900003", "88900003"},
        {"13 COLLINS CRES NSW NORTH PENROSE POINT", "88900003", "88900003"},
        {"13 COLLINS CRES NSW 2763 NORTH PENROSE POINT", "88900003", "88900003"},
        {"13 COLLINS CRES NSW, 2763 NORTH PENROSE POINT", "88900003", "88900003"},
        {"7 MARLIN CT, 2795 WEST O'BRIEN DOWNS NSW", "88900012", "88900012"},
        {"31 BANKSIA WALK, 0872 EAST KARALTA NT", "-", "-"},
        // Words after a locality typed in order are a note's, even where
        // they are near a locality's name.
        {"39 VINEYARD AVE, WARRNOOKA WEST VIC 3281 KARALTA", "88900010", "88900010"},
        {"39 VINEYARD AVE, WARRNOOKA WEST VIC 3281 EAST KARALTO", "88900010", "88900010"},
        {"COLLINS CRES 2763 NORTH PENROSE POINT NSW", "-", "-"},
    });
}

// A range of houses typed after the street's type before a comma: the
// range of the street in either mode; a house after the comma leaves it
// as typed.
TEST(TypedLineRepairs, RangeAfterTheStreet) {
    const validatetest::OpenAuSet set(RepairSet().arf);
    ExpectLenientStrict(set.id, {
        {"ST JOHNS AVE 22-28, WEST BURNLEY EAST SA 5066", "88900007", "88900007"},
        {"St Johns Ave 22-28, West Burnley East SA 5066", "88900007", "88900007"},
        {"BANKSIA WALK 30, EAST KARALTA NT 0872", "88900001", "88900001"},
        {"ST JOHNS AVE 22-28, 5 MARLIN CT, WEST BURNLEY EAST SA 5066", "-", "-"},
    });
}
