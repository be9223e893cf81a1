// Free text validated through libwendle with parts typed in a form the
// plain reading misses: the house's number after a street whose locality
// has a street of its own name, flats named by a letter alone, the house's
// number after the street with NO, postal deliveries with a slip, and a
// flat with its level in brackets after everything; each line checked for
// its point's DPID in lenient and strict mode.

#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/validate/testlib/TypedLineRows.h"
#include "plugins/anz/validate/testlib/ValidationSets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using validatetest::Box;
using validatetest::LenientStrictRow;
using validatetest::Point;
using validatetest::RawGroup;
using validatetest::RawLocality;

// A locality with a street of its own name (TALLAROOK RD in TALLAROOK);
// a house whose flats are letters (12 QUANDONG ST: U A, U B, U D) beside
// one without flats (19); a street with a compass suffix (KARRI MEWS W);
// a street in a locality of three words; a flat on a level (25 QUANDONG
// ST: APT 303 on L 3; 7 QUANDONG ST: U 1); PO boxes and a GPO box; a
// locality whose name is another's with a state's letters after it
// (KOORA NSW, KOORAWA WA).
const anztest::BuiltSet& LettersSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(98831, "TALLAROOK", 2617, "ACT", 28998831),
                             RawLocality(98832, "MERRIVALE", 4380, "QLD", 28998832),
                             RawLocality(98833, "LOWER WOMBAT BAY", 4207, "QLD", 28998833),
                             RawLocality(98834, "COOMBARRA", 2279, "NSW", 28998834),
                             RawLocality(98835, "LIMERICK", 6246, "WA", 28998835),
                             RawLocality(98836, "KOORA", 2580, "NSW", 28998836),
                             RawLocality(98837, "KOORAWA", 6450, "WA", 28998837)};
    extra["GROUP.DAT"] = {RawGroup(9883001, 98831, "TALLAROOK", "RD", "", "", 26998831),
                          RawGroup(9883002, 98831, "BANKSIA", "SQ", "", "", 26998832),
                          RawGroup(9883003, 98832, "QUANDONG", "ST", "", "", 26998833),
                          RawGroup(9883004, 98832, "KARRI", "MEWS", "W", "", 26998834),
                          RawGroup(9883005, 98833, "BELLBIRD", "GLEN", "", "", 26998835),
                          RawGroup(9883006, 98834, "", "", "", "PO BOX", 26998836),
                          RawGroup(9883007, 98835, "", "", "", "GPO BOX", 26998837),
                          RawGroup(9883008, 98833, "", "", "", "PO BOX", 26998838),
                          RawGroup(9883009, 98836, "", "", "", "PO BOX", 26998839),
                          RawGroup(9883010, 98837, "", "", "", "PO BOX", 26998840)};
    extra["POINT.DAT"] = {Point(88830001, 9883001, 1),
                          Point(88830002, 9883002, 1),
                          Point(88830003, 9883002, 7),
                          Point(88830010, 9883003, 12, "", "", "", "", "", 'P'),
                          Point(88830011, 9883003, 12, "U", "A"),
                          Point(88830012, 9883003, 12, "U", "B"),
                          Point(88830013, 9883003, 12, "U", "D"),
                          Point(88830014, 9883003, 19),
                          Point(88830015, 9883003, 25, "APT", "303", "L", "3"),
                          Point(88830016, 9883003, 25, "", "", "", "", "", 'P'),
                          Point(88830017, 9883003, 7, "U", "1"),
                          Point(88830020, 9883004, 62),
                          Point(88830030, 9883005, 14),
                          Box(88830040, 9883006, 379),
                          Box(88830050, 9883007, 724),
                          Box(88830060, 9883008, 109),
                          Box(88830070, 9883009, 55),
                          Box(88830071, 9883010, 55)};
    return anztest::AmbrecAustralianSet(2000, 53, "validate_typed_letters", extra);
}

// Opens the set's reference file for the rows.
void CheckRows(const std::vector<LenientStrictRow>& rows) {
    const validatetest::OpenAuSet set(LettersSet().arf);
    validatetest::ExpectLenientStrict(set.id, rows);
}

}  // namespace

// The house's number after a street of the locality, before the locality's
// name: that street's house, never the street named like the locality.
TEST(TypedLineLetters, HouseAfterStreetBeforeLocalityOfAStreetsName) {
    CheckRows({
        {"BANKSIA SQ 1  TALLAROOK ACT 2617", "88830002", "88830002"},
        {"BANKSIA SQ 1 TALLAROOK ACT 2617", "88830002", "88830002"},
        {"Banksia Sq 7 Tallarook ACT 2617", "88830003", "88830003"},
        {"BANKSIA SQ 1, TALLAROOK ACT 2617", "88830002", "88830002"},
        // The street named like the locality still reads.
        {"1 TALLAROOK RD TALLAROOK ACT 2617", "88830001", "88830001"},
        {"TALLAROOK RD 1 TALLAROOK ACT 2617", "88830001", "88830001"},
        // A house the street lacks is none.
        {"BANKSIA SQ 5 TALLAROOK ACT 2617", "-", "-"},
    });
}

// A flat named by a letter alone, typed with its type or none, glued to
// its type, spaced around the slash or parted by a comma: that flat; a
// letter the house has no flat of, or a house without flats, names none.
// A person's initial or a compass letter is never a flat.
TEST(TypedLineLetters, FlatOfALetter) {
    CheckRows({
        {"UNIT D/12 QUANDONG ST, MERRIVALE QLD 4380", "88830013", "88830013"},
        {"U D/12 QUANDONG ST, MERRIVALE QLD 4380", "88830013", "88830013"},
        {"UB/12 QUANDONG ST MERRIVALE QLD 4380", "88830012", "88830012"},
        {"A / 12 QUANDONG ST, MERRIVALE QLD 4380", "88830011", "88830011"},
        {"unit b, 12 quandong st merrivale qld 4380", "88830012", "88830012"},
        {"\"\",\"U B, 12 QUANDONG ST\",\"MERRIVALE\",\"QLD\",\"4380\",\"AUSTRALIA\"", "88830012", "88830012"},
        {"C/- B DOYLE\nUNIT D, 12 QUANDONG ST, MERRIVALE QLD 4380", "88830013", "88830013"},
        {"unit d 12 quandong st merrivale qld 4380", "88830013", "88830013"},
        {"UNITA/12 QUANDONG ST, MERRIVALE QLD 4380", "88830011", "88830011"},
        // No such flat: none, never the house's primary point.
        {"UNIT A, 19 QUANDONG ST MERRIVALE QLD 4380", "-", "-"},
        {"UNIT C, 12 QUANDONG ST, MERRIVALE QLD 4380", "-", "-"},
        {"U C/12 QUANDONG ST, MERRIVALE QLD 4380", "-", "-"},
        // An initial is a person's.
        {"C/- B DOYLE\n19 QUANDONG ST, MERRIVALE QLD 4380", "88830014", "88830014"},
        {"B DOYLE, 19 QUANDONG ST, MERRIVALE QLD 4380", "88830014", "88830014"},
        {"B / DOYLE, 19 QUANDONG ST, MERRIVALE QLD 4380", "88830014", "88830014"},
        // A letter that is a flat type with its own number after it.
        {"WAREHOUSE U 1 7 QUANDONG ST, MERRIVALE QLD 4380", "88830017", "88830017"},
    });
}

// The house's number after the street, with NO before it.
TEST(TypedLineLetters, HouseNumberWordAfterTheStreet) {
    CheckRows({
        {"KARRI MEWS W NO. 62, MERRIVALE QLD 4380", "88830020", "88830020"},
        {"Bellbird Glen NO. 14 Lower Wombat BAY QLD 4207", "88830030", "88830030"},
        {"BELLBIRD GLEN No 14  LOWER WOMBAT BAY QLD 4207", "88830030", "88830030"},
        {"KARRI MEWS W NO. 63, MERRIVALE QLD 4380", "-", "-"},
        {"KARI MEWS W No 62  MERIVALE QLD 4380", "88830020", "88830020"},
        {"BELLBIRD GLEN NO 14 LOWER WOMBATT BAY QLD 4207", "88830030", "88830030"},
        {"KARRI MEWS W 62, MERRIVALE QLD 4380", "88830020", "88830020"},
        {"KARRI MEWS 62, MERRIVALE QLD 4380", "88830020", "88830020"},
    });
}

// A postal delivery with its number glued, its state glued to the
// locality, the locality misspelt, or the locality line first.
TEST(TypedLineLetters, PostalDeliveryWithASlip) {
    CheckRows({
        {"P.O. Box379, Coombarransw 2279", "88830040", "88830040"},
        {"PO BOX 379 COOMBARRANSW 2279", "88830040", "88830040"},
        {"G.P.O. BOX 724, Limreick WA 6246", "88830050", "88830050"},
        {"COOMBARRA NSW 2279, POBOX 379", "88830040", "88830040"},
        {"COOMBARRA NSW 2279, PO BOX 379", "88830040", "88830040"},
        {"Coombarra 2279, P.O. Box 379", "88830040", "88830040"},
        {"PO BOX 379, COOMBARRANSW", "88830040", "88830040"},
        {"G.P.O. BOX 724, LIMERICKWA 6246", "88830050", "88830050"},
        {"PO BOX 109 LOWER WOMBAT BAYQLD 4207", "88830060", "88830060"},
        {"LOWER WOMBAT BAY QLD 4207, POBOX 109", "88830060", "88830060"},
        {"COOMBARRA NSW 2279 POBOX 379", "88830040", "88830040"},
        {"Coombarra NSW 2279 - PO Box 379", "88830040", "88830040"},
        {"COOMBARRA 2279 NSW PO BOX 379", "88830040", "88830040"},
        // A locality whose name ends in a state's letters is its own.
        {"PO BOX 55, KOORAWA 6450", "88830071", "88830071"},
        {"PO BOX 55, KOORAWA", "88830071", "-"},
        {"PO BOX 55, KOORANSW 2580", "88830070", "88830070"},
        // A box the release lacks is none, however typed.
        {"PO BOX 378, COOMBARRA NSW 2279", "-", "-"},
        {"COOMBARRA NSW 2279, PO BOX 378", "-", "-"},
        {"PO BOX 378 COOMBARRANSW 2279", "-", "-"},
    });
}

// A flat and its level in brackets after the postcode: that flat.
TEST(TypedLineLetters, FlatAndLevelInBracketsAfterEverything) {
    CheckRows({
        {"25 Quandong St, Merrivale QLD 4380 (apartment 303, Level 3)", "88830015", "88830015"},
        {"25 QUANDONG ST, MERRIVALE QLD 4380 (APT 303, L 3)", "88830015", "88830015"},
        {"25 QUANDONG ST, MERRIVALE QLD 4380 (APT 304, LEVEL 3)", "-", "-"},
    });
}
