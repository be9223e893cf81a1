// New Zealand lines typed out of their order or with a blank or a word
// slipped: the suburb, town and postcode first; the postcode between the
// RD number and the town; the RD number after the town; a house number glued to its street; two place
// words glued; a word typed twice; STATE HIGHWAY or a name with a blank
// lost or put in. Each gives the one point it names in both modes, and
// none where the repair would guess.

#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/validate/testlib/NzValidation.h"

#include <gtest/gtest.h>

namespace {

using validatetest::OpenNzSet;
using Pt = validatetest::NzPoint;

const anztest::BuiltSet& OrderSet() {
    const Pt points[] = {
        {19300001, "6012", "KARORI", "WELLINGTON", "MATIPO", "CLOSE", 48},
        {19300002, "1021", "GREY LYNN", "AUCKLAND", "KERERU", "STREET", 17},
        {19300003, "1021", "GREY LYNN", "AUCKLAND", "KERERU", "STREET", 17, "", "UNIT", "3"},
        {19300004, "5889", "", "MASTERTON", "OKAUAWA", "ROAD", 1460, "", "", "", "", "", "P", "", 0, "4"},
        {19300005, "6021", "NEWTOWN", "WELLINGTON", "TOTARA", "LANE", 52},
        {19300006, "6021", "NEWTOWN", "WELLINGTON", "ST VINCENT", "AVENUE", 143},
        {19300007, "8053", "PAPANUI", "CHRISTCHURCH", "KOWHAI", "GROVE", 36},
        {19300008, "7700", "", "ASHBURTON", "WAKANUI", "ROAD", 2271, "", "", "", "", "", "P", "", 0, "2"},
        {19300009, "9012", "ST CLAIR", "DUNEDIN", "HUIA", "STREET", 61},
        {19300010, "6023", "ISLAND BAY", "WELLINGTON", "HAKEKE", "STREET", 29},
        {19300011, "8011", "RICCARTON", "CHRISTCHURCH", "STATE HIGHWAY 4", "", 517},
        {19300012, "8053", "PAPANUI", "CHRISTCHURCH", "PAPANUI", "GROVE", 388},
        {19300013, "8053", "PAPANUI", "CHRISTCHURCH", "MERIVALE", "LANE", 412},
        {19300014, "6021", "NEWTOWN", "WELLINGTON", "ST ANDREWS", "PLACE", 431},
        {19300015, "1024", "MOUNT EDEN", "AUCKLAND", "KAURI", "RISE", 533},
        {19300016, "", "GREY LYNN", "AUCKLAND", "ST ANDREWS", "PLACE", 457, "B"},
        // One house number of a road in two RDs.
        {19300017, "5889", "", "MASTERTON", "TUTAEKURI", "ROAD", 2218, "", "", "", "", "", "P", "", 0, "3"},
        {19300018, "5889", "", "MASTERTON", "TUTAEKURI", "ROAD", 2218, "", "", "", "", "", "P", "", 0, "5"},
    };
    return anztest::AmbrecNewZealandSet(3000, 1, "typed_line_order", validatetest::NzPointLines(points));
}

using Row = validatetest::DpidRow;

}  // namespace

TEST(NzTypedLineOrder, PlaceTypedFirstIsReadAfterTheAddress) {
    const OpenNzSet nz(OrderSet().arf);
    const Row rows[] = {
        // The place's line first, as lines, with commas, with a dash or
        // without a comma before the address.
        {"KARORI, WELLINGTON 6012\n48 MATIPO CLOSE", "19300001"},
        {"Karori, Wellington 6012, 48 Matipo Close", "19300001"},
        {"GREY LYNN AUCKLAND 1021 17 KERERU ST", "19300002"},
        {"KARORI WELLINGTON, 48 MATIPO CLOSE", "19300001"},
        // The place's words short or misspelt before the postcode.
        {"MT EDEN, AUCKLAND 1024\n533 KAURI RISE", "19300015"},
        {"KARORRI, WELLINGTON 6012, 48 MATIPO CLOSE", "19300001"},
        // A flat after the place: the flat's own point.
        {"GREY LYNN, AUCKLAND 1021 - U 3, 17 KERERU STREET", "19300003"},
        {"Grey Lynn, Auckland 1021\nunit 3, 17 Kereru Street", "19300003"},
        // The postcode between the RD number and the town.
        {"1460 OKAUAWA ROAD RD 4 5889 MASTERTON", "19300004"},
        {"1460 Okauawa Road, RD 4, 5889 Masterton", "19300004"},
        // The RD line first, its RD in any case; a dash or a tilde between
        // the postcode and the house parts them, as a comma does.
        {"Rd 4, Masterton 5889, 1460 Okauawa Road", "19300004"},
        {"RD 2, ASHBURTON 7700 - 2271 WAKANUI ROAD", "19300008"},
        {"rd 2, ashburton 7700~2271 wakanui road", "19300008"},
        {"NEWTOWN, WELLINGTON 6021 - 52 TOTARA LANE", "19300005"},
        {"KARORI, WELLINGTON 6012 - 50 MATIPO CLOSE", "-"},
        // A comma after the house number, the town before its suburb; also
        // after a flat's number and its comma.
        {"48, MATIPO CLOSE WELLINGTON KARORI 6012", "19300001"},
        {"UNIT 3, 17, KERERU STREET AUCKLAND GREY LYNN 1021", "19300003"},
        // No such house after the place; a box's number before the town is
        // no postcode.
        {"KARORI, WELLINGTON 6012, 50 MATIPO CLOSE", "-"},
        {"PO BOX 5889 MASTERTON", "-"},
        {"PO BOX 6012, 48 MATIPO CLOSE", "-"},
    };
    nz.ExpectDpidsInBothModes(rows);
}

TEST(NzTypedLineOrder, GluedAndDoubledWordsAreRepaired) {
    const OpenNzSet nz(OrderSet().arf);
    const Row rows[] = {
        // A house number glued to its street; to ST of a name when ST is
        // no ordinal of the number.
        {"52TOTARA LANE, NEWTOWN, WELLINGTON 6021", "19300005"},
        {"UNIT 3 17KERERU STREET GREY LYNN AUCKLAND 1021", "19300003"},
        {"143ST VINCENT AVENUE, NEWTOWN, WELLINGTON 6021", "19300006"},
        // A street's type glued to its name: in full, or short with its
        // full stop; the town before the suburb.
        {"36 KOWHAIGROVE, PAPANUI, CHRISTCHURCH 8053", "19300007"},
        {"48 MATIPOCL. WELLINGTON KARORI 6012", "19300001"},
        {"52 TOTARALN., NEWTOWN, WELLINGTON", "19300005"},
        {"54 TOTARALANE, NEWTOWN, WELLINGTON 6021", "-"},
        // Two place words glued: a suburb and its town, a suburb's words.
        {"17 KERERU STREET, GREY LYNNAUCKLAND 1021", "19300002"},
        {"48 MATIPO CLOSE KARORIWELLINGTON", "19300001"},
        {"17 KERERU STREET, GREYLYNN, AUCKLAND 1021", "19300002"},
        // A word typed twice: of the street, the suburb, the town.
        {"36 KOWHAI KOWHAI GROVE, PAPANUI, CHRISTCHURCH 8053", "19300007"},
        {"36 Kowhai Grove, Papanui Papanui, Christchurch", "19300007"},
        {"2271 WAKANUI ROAD, RD 2, ASHBURTON ASHBURTON 7700", "19300008"},
        // The town twice with a comma between, before its postcode or at
        // the end.
        {"1460 OKAUAWA ROAD, RD 4, MASTERTON, MASTERTON 5889", "19300004"},
        {"2271 Wakanui Rd, RD 2, Ashburton, Ashburton", "19300008"},
        {"36 KOWHAI GROVE, PAPANUI, CHRISTCHURCH, CHRISTCHURCH 8053", "19300007"},
        // The RD with its number twice; two RD numbers name none.
        {"1460 OKAUAWA ROAD, RD 4, RD 4, MASTERTON 5889", "19300004"},
        {"1460 Okauawa Road RD 4 RD 4 Masterton", "19300004"},
        {"1460 OKAUAWA ROAD, RD 4, RD 3, MASTERTON 5889", "-"},
        {"29 HAKEKE STREET ISLAND ISLAND BAY WELLINGTON", "19300010"},
        // A short word twice stays: a type before a place that begins with
        // it, a road's type before its RD.
        {"61 HUIA ST ST CLAIR DUNEDIN 9012", "19300009"},
        {"1460 OKAUAWA RD RD 4 MASTERTON 5889", "19300004"},
        // A street of a place's name, its type left out, before the place.
        {"388 PAPANUI PAPANUI, CHRISTCHURCH", "19300012"},
        {"388 PAPANUI PAPANUI CHRISTCHURCH 8053", "19300012"},
        {"388 PAPANUI GROVE, PAPANUI PAPANUI, CHRISTCHURCH", "19300012"},
        // The suburb after the comma: the street's name typed twice.
        {"412 MERIVALE MERIVALE, PAPANUI, CHRISTCHURCH", "19300013"},
        // STATE HIGHWAY with a blank lost or put in, its number after it;
        // without its number no highway is read.
        {"517 STATE HIG HWAY 4, RICCARTON, CHRISTCHURCH 8011", "19300011"},
        {"517 STATE HIGH WAY 4 RICCARTON CHRISTCHURCH", "19300011"},
        {"517 STA TE HWY 4, RICCARTON, CHRISTCHURCH 8011", "19300011"},
        {"517 STATEHIGHWAY 4, RICCARTON, CHRISTCHURCH 8011", "19300011"},
        {"517 STATE HIG HWAY, RICCARTON, CHRISTCHURCH 8011", "-"},
        // The town right after the highway's number, the suburb after it.
        {"517 STATE HIGHWAY 4 CHRISTCHURCH RICCARTON 8011", "19300011"},
        {"517, STATE HWY 4 CHRISTCHURCH RICCARTON", "19300011"},
        // A blank typed in a name where it makes the word AND.
        {"431 ST AND REWS PL, NEWTOWN, WELLINGTON 6021", "19300014"},
        {"457B ST AND REWS PL, GREY LYNN, AUCKLAND", "19300016"},
        {"457B ST AND REWS PLACE GREY LYNN AUCKLAND 1021", "19300016"},
        // A glued number of another house names none.
        {"54TOTARA LANE, NEWTOWN, WELLINGTON 6021", "-"},
    };
    nz.ExpectDpidsInBothModes(rows);
}

TEST(NzTypedLineOrder, SlippedCopyOfAWordTypedTwiceAndRdAfterTheTown) {
    const OpenNzSet nz(OrderSet().arf);
    const Row rows[] = {
        // The street's name twice, one copy slipped (the first, the
        // second, its first letter); with the RD line first.
        {"1460 OKAUWAA OKAUAWA ROAD, RD 4, MASTERTON 5889", "19300004"},
        {"36 KOWHAI KOWAHI GROVE, PAPANUI, CHRISTCHURCH 8053", "19300007"},
        {"48 NATIPO MATIPO CLOSE KARORI WELLINGTON", "19300001"},
        {"RD 4, MASTERTNO 5889, 1460 OKAUWAA OKAUAWA ROAD", "19300004"},
        // The town twice, slipped in one copy or the same in both, a comma
        // between or not; in a CSV export.
        {"1460 OKAUAWA ROAD, RD 4, MASTERTNO, MASTERTON 5889", "19300004"},
        {"2271 WAKANUI ROAD, RD 2, ASHBURTON, ASHBRUTON", "19300008"},
        {"2271 Wakanui Rd, RD 2, Ashbutron, Ashbutron 7700", "19300008"},
        {"1460 OKAUAWA ROAD RD 4 MASTERTNO MASTERTON 5889", "19300004"},
        {"\"1460 OKAUAWA ROAD\",\"RD 4\",\"MASTERTNO, MASTERTON\",\"5889\",\"NZ\"", "19300004"},
        // The RD after the town, dotted, glued or in words, the postcode
        // after it or none: it tells the road's two RDs apart.
        {"2218 TUTAEKURI RD., MASTERTON, R.D. 5 5889", "19300018"},
        {"No. 2218 TUTAEKURI RD. MASTERTON R.D. 3 5889", "19300017"},
        {"2218TUTAEKURI RD., MASTERTON, RD5 5889", "19300018"},
        {"2218 TUTAEKURI ROAD MASTERTON RURAL DELIVERY 3", "19300017"},
        {"2218 TUTAEKURI RD, MASTERTON, RD 3", "19300017"},
        // No RD, or an RD of neither: no point.
        {"2218 TUTAEKURI RD, MASTERTON 5889", "-"},
        {"2218 TUTAEKURI RD., MASTERTON, R.D. 4 5889", "-"},
    };
    nz.ExpectDpidsInBothModes(rows);
}

TEST(NzTypedLineOrder, ShortTypeGluedToTheName) {
    const OpenNzSet nz(OrderSet().arf);
    const Row rows[] = {
        // ST and RD, which end names too, and other short types, with a
        // full stop or none, before a comma or a place.
        {"17 KERERUST, GREY LYNN, AUCKLAND 1021", "19300002"},
        {"1460 OKAUAWARD, RD 4, MASTERTON 5889", "19300004"},
        {"48 MATIPOCL KARORI WELLINGTON 6012", "19300001"},
        {"61 HUIAST. ST CLAIR DUNEDIN 9012", "19300009"},
        {"431 ST ANDREWSPL, NEWTOWN, WELLINGTON 6021", "19300014"},
    };
    nz.ExpectDpidsInBothModes(rows);
    // Strict validation takes the split only where it names the street so
    // typed, not one a letter away.
    for (const char* line : {"17 KERERIST, GREY LYNN, AUCKLAND 1021", "48 MATIPACL KARORI WELLINGTON 6012"})
        EXPECT_EQ("-", validatetest::Dpid(nz.Validate(line, 0))) << line;
}
