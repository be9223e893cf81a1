// New Zealand addresses typed as people type them, validated through
// libwendle by the NZ address grammar installed with the tables of the
// release: a release of the NZ release generator built by ambrec, each line
// checked for the address it names in lenient and in strict mode.

#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/validate/testlib/NzValidation.h"

#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using validatetest::Answer;
using validatetest::Lib;
using validatetest::OpenNzSet;

// The address of a record: town, postcode, suburb (or RD), street name,
// type and suffix and house number (and the flat and the level, when it
// has them), when ErrorFlag names a delivery point
// (a validity number without the street and locality bits); else "-".
std::string Found(const std::vector<std::string>& f) {
    if (!validatetest::NamesPoint(f))
        return "-";
    return Join(std::vector<std::string>{f[0], f[1], f[2], f[3], f[4], f[5], f[8]}, '|') +
           (f[13].empty() ? "" : "|flat " + f[13]) + (f[15].empty() ? "" : "|level " + f[15]);
}

// The line's address in lenient and in strict mode, each as Found gives it.
void ExpectFoundInBothModes(const OpenNzSet& nz, const std::string& line, const std::string& address) {
    for (int flags : {2, 0}) {
        const Answer a = nz.Validate(line.c_str(), flags);
        EXPECT_EQ(address, Found(a.fields)) << line << (flags ? " (lenient)" : " (strict)") << ": " << a.record;
    }
}

}  // namespace

TEST(NzTypedLines, ValidateThroughTheReleaseTables) {
    const OpenNzSet nz(anztest::AmbrecNewZealandSet(3000, 1).arf);
    struct Case {
        const char* line;
        const char* address;  // in both modes
    };
    const char* const kIslandBay = "WELLINGTON|6023|ISLAND BAY|DOMINION|WAY||62";
    const char* const kWarkworth = "WARKWORTH|0984|RD 4|OLD NORTH|HWY||413";
    const char* const kStClair = "DUNEDIN|9012|ST CLAIR|STATE HIGHWAY 28|||102";
    const Case cases[] = {
        // Lines, one line with commas, one line without; the town's line
        // with its postcode.
        {"62 Dominion Way\tIsland Bay\tWellington 6023", kIslandBay},
        {"62 DOMINION WAY, ISLAND BAY, WELLINGTON 6023", kIslandBay},
        {"62 dominion way island bay wellington 6023", kIslandBay},
        // A letter wrong, a part left out or wrong.
        {"62 DOMINOIN WAY ISLAND BAY WELLINGTON 6023", kIslandBay},
        {"62 DOMINION WAY ISLAND BYA WELLINGTON 6023", kIslandBay},
        {"62 DOMINION WAY ISLAND BAY WELLIGNTON 6023", kIslandBay},
        {"62 DOMINION WAY ISLAND BAY WELLINGTON", kIslandBay},
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 1011", kIslandBay},
        {"62 DOMINION ISLAND BAY WELLINGTON 6023", kIslandBay},
        {"62 DOMINION ROAD ISLAND BAY WELLINGTON 6023", kIslandBay},
        // Words before and after the address.
        {"ATTN ACCOUNTS 62 DOMINION WAY ISLAND BAY WELLINGTON 6023 NEW ZEALAND", kIslandBay},
        // Rural delivery, with and without the RD number.
        {"413 OLD NORTH HIGHWAY, RD 4, WARKWORTH 0984", kWarkworth},
        {"413 OLD NORTH HWY RD 4 WARKWORTH", kWarkworth},
        {"413 OLD NORTH HIGHWAY WARKWORTH 0984", kWarkworth},
        // The RD number tells apart one house number of a road in two RDs.
        {"2744 KAIPARA COAST HIGHWAY, RD 1, CAMBRIDGE 3496", "CAMBRIDGE|3496|RD 1|KAIPARA COAST|HWY||2744"},
        {"2744 KAIPARA COAST HIGHWAY RD 5 CAMBRIDGE 3496", "CAMBRIDGE|3496|RD 5|KAIPARA COAST|HWY||2744"},
        // State highways, a suburb that begins with ST, a street suffix.
        {"102 STATE HIGHWAY 28, ST CLAIR, DUNEDIN 9012", kStClair},
        {"102 SH 28 ST CLAIR DUNEDIN 9012", kStClair},
        {"69 PUKEKO STREET EAST, HOWICK, AUCKLAND 2014", "AUCKLAND|2014|HOWICK|PUKEKO|ST|E|69"},
        {"275 CUBA ST UPPER HILLCREST HAMILTON 3216", "HAMILTON|3216|HILLCREST|CUBA|ST|UPR|275"},
        // No such house.
        {"9999 DOMINION WAY ISLAND BAY WELLINGTON 6023", "-"},
    };
    for (const Case& c : cases)
        ExpectFoundInBothModes(nz, c.line, c.address);
    // What stands before and after the address is kept apart.
    const std::vector<std::string> f = nz.Validate(cases[10].line, 2).fields;
    ASSERT_GE(f.size(), 42u);
    EXPECT_EQ("ATTN ACCOUNTS", f[35]);
    EXPECT_EQ("NEW ZEALAND", f[36]);
    // A text far longer than any address is read as far as an address goes,
    // the rest kept with the words after it (as far as their field holds it).
    std::string text;
    while (text.size() < 200000)
        text += "62 DOMINION ";
    std::vector<char> big(8192);
    char error[256] = "";
    ASSERT_EQ(0, Lib().pafValidateFullAddressId(nz.id, (text + "WELLINGTON 6023").c_str(), big.data(),
                                                static_cast<int>(big.size()), 2, error))
        << error;
    EXPECT_EQ(text.substr(600, 100), SplitNoTrim(std::string(big.data()), '\t')[36].substr(0, 100));
    // The town's line with its postcode is the town: the address is as typed.
    const Answer town = nz.Validate(cases[0].line, 2);
    ASSERT_GE(town.fields.size(), 42u);
    EXPECT_EQ("0", town.fields[33]) << town.record;
}

// Lines as people type them around an address: notes after it, names
// before it, phone numbers and e-mail and web addresses, a glued flat or
// postcode, parts on separate lines, marks, no postcode with the suburb's
// first letter changed or the town's compass word as its letter, and the
// REST validation's join of its two lines. Each row records what lenient
// and strict mode give: R the row's address, - none, W another address,
// which no row may give.
TEST(NzTypedLines, WordsMarksAndLayoutsAroundTheAddress) {
    const OpenNzSet nz(anztest::AmbrecNewZealandSet(3000, 1).arf);
    const char* const kIslandBay = "WELLINGTON|6023|ISLAND BAY|DOMINION|WAY||62";
    const char* const kFlat = "AUCKLAND|0612|HENDERSON|MACKAY|AVE||107|flat 21";
    const char* const kHokowhitu = "PALMERSTON NORTH|4410|HOKOWHITU|JERVOIS|AVE||300";
    struct Row {
        const char* line;
        const char* address;
        const char* today;  // lenient, strict: R, - or W
    };
    const Row rows[] = {
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023", kIslandBay, "RR"},
        {"FLAT 21 107 MACKAY AVENUE HENDERSON AUCKLAND 0612", kFlat, "RR"},
        // Notes after the address.
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023 RING BELL TWICE", kIslandBay, "RR"},
        {"62 DOMINION WAY, ISLAND BAY, WELLINGTON 6023, LEAVE BEHIND THE BLUE BIN", kIslandBay, "RR"},
        {"62 Dominion Way Island Bay Wellington 6023 if not home knock at no 9", kIslandBay, "RR"},
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023 DO NOT BEND", kIslandBay, "RR"},
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023 NZ", kIslandBay, "RR"},
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023 2ND GATE ON LEFT", kIslandBay, "RR"},
        // Names and companies before it.
        {"K & M BROS LTD 62 DOMINION WAY ISLAND BAY WELLINGTON 6023", kIslandBay, "RR"},
        {"MRS A TAMIHANA, 62 DOMINION WAY, ISLAND BAY, WELLINGTON 6023", kIslandBay, "RR"},
        // Contact details.
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023 021 555 0134", kIslandBay, "RR"},
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023 PH (04) 555 0134", kIslandBay, "RR"},
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023, +64 21 555 0134", kIslandBay, "RR"},
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023 kim.ngata@example.co.nz", kIslandBay, "RR"},
        {"www.example.co.nz 62 DOMINION WAY ISLAND BAY WELLINGTON 6023", kIslandBay, "RR"},
        // Glued forms.
        {"62 DOMINION WAY ISLAND BAY WELLINGTON6023", kIslandBay, "RR"},
        {"FLAT21 107 MACKAY AVENUE HENDERSON AUCKLAND 0612", kFlat, "RR"},
        {"21/107 MACKAY AVENUE HENDERSON AUCKLAND 0612", kFlat, "RR"},
        {"#21 107 MACKAY AVE, HENDERSON, AUCKLAND 0612", kFlat, "RR"},
        // Layout.
        {"62 DOMINION WAY\nISLAND BAY\nWELLINGTON 6023", kIslandBay, "RR"},
        {"62 DOMINION WAY\r\nISLAND BAY\r\nWELLINGTON 6023\r\n", kIslandBay, "RR"},
        {"62\tDOMINION   WAY ,  ISLAND BAY   WELLINGTON  6023", kIslandBay, "RR"},
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023 -", kIslandBay, "RR"},
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023!", kIslandBay, "RR"},
        // No postcode: the suburb's first letter changed, a compass letter.
        {"62 DOMINION WAY ESLAND BAY WELLINGTON", kIslandBay, "RR"},
        {"300 JERVOIS AVENUE HOKOWHITU PALMERSTON N", kHokowhitu, "RR"},
        // Several in one line.
        {"ATTN ACCOUNTS, FLAT21 107 MACKAY AVE\nHENDERSON AUCKLAND0612 MOB 021 555 0134!", kFlat, "RR"},
        // The REST validation's join of addressLine and localityLine.
        {"c/o Aroha Ngata 62 Dominion Way\tIsland Bay Wellington 6023", kIslandBay, "RR"},
        {"ATTN ROB FENWICK 107 MACKAY AVENUE FLAT 21\tHENDERSON AUCKLAND 0612", kFlat, "RR"},
    };
    for (const Row& row : rows) {
        std::string got;
        for (int flags : {2, 0}) {
            const std::string found = Found(nz.Validate(row.line, flags).fields);
            // The house of a flat without the flat asks for it: no answer.
            const std::string address = row.address;
            const bool flatLeftOut = address.find("|flat ") != std::string::npos &&
                                     found == address.substr(0, address.find("|flat "));
            got += found == row.address ? 'R' : found == "-" || flatLeftOut ? '-' : 'W';
            if (got.back() == 'W') std::printf("  %s gives %s (flags %d)\n", row.line, found.c_str(), flags);
        }
        EXPECT_EQ(row.today, got) << "[" << row.line << "] lenient, strict";
    }
}

// The anchors of the reading where other words look like them: a number of
// four digits ending a note where no postcode is typed, lone letters of a
// name that are flat or level words, the rural delivery number however it
// is written, a flat written after the street or with # or blanks, a
// suburb or town with its first letter wrong, and the street's line after
// a name on its own line where only the town follows.
TEST(NzTypedLines, AnchorsAmongWordsThatLookLikeThem) {
    const OpenNzSet nz(anztest::AmbrecNewZealandSet(3000, 1).arf);
    const char* const kIslandBay = "WELLINGTON|6023|ISLAND BAY|DOMINION|WAY||62";
    const char* const kWarkworth = "WARKWORTH|0984|RD 4|OLD NORTH|HWY||413";
    const char* const kFlat = "AUCKLAND|0612|HENDERSON|MACKAY|AVE||107|flat 21";
    const char* const kHokowhitu = "PALMERSTON NORTH|4410|HOKOWHITU|JERVOIS|AVE||300";
    const char* const kLevel = "HAMILTON|3204|FRANKTON|KING|ST||233|level 4";
    const char* const rows[][2] = {
        {"62 DOMINION WAY ISLAND BAY WELLINGTON GATE CODE 4821", kIslandBay},
        {"62 DOMINION WAY, ISLAND BAY, WELLINGTON, PARCEL 7 OF 9 BOX 2211", kIslandBay},
        {"F & L TRADING LTD 62 DOMINION WAY ISLAND BAY WELLINGTON 6023", kIslandBay},
        {"P L NGATA, 62 DOMINION WAY, ISLAND BAY, WELLINGTON 6023", kIslandBay},
        {"413 OLD NORTH HWY R.D. 4 WARKWORTH 0984", kWarkworth},
        {"413 OLD NORTH HWY, RD4, WARKWORTH 0984", kWarkworth},
        {"413 OLD NORTH HWY RURAL DELIVERY 4 WARKWORTH", kWarkworth},
        {"21 / 107 MACKAY AVENUE, HENDERSON, AUCKLAND 0612", kFlat},
        {"107 MACKAY AVENUE FLAT 21, HENDERSON, AUCKLAND 0612", kFlat},
        {"#21 107 MACKAY AVENUE HENDERSON AUCKLAND 0612", kFlat},
        {"#21, 107 MACKAY AVENUE, HENDERSON, AUCKLAND 0612", kFlat},
        {"#21\t107 MACKAY AVE\tHENDERSON\tAUCKLAND 0612", kFlat},
        {"ATTN KIM NGATA\r\n#21\r\n107 mackay ave, henderson, auckland 0612", kFlat},
        {"62 DOMINION WAY JSLAND BAY WELLINGTON", kIslandBay},
        // A town misspelt, its first letter too, before the postcode and
        // words after it; glued to the postcode; after an RD number; alone
        // on its line.
        {"PROF A NGATA 62 DOMINION WAY\nXELLINGTON 6023 PLEASE KNOCK LOUDLY", kIslandBay},
        {"62 dominion way\tellington6023\r\nback entrance", kIslandBay},
        {"62 DOMINION WAY ISLAND BAY WWELLINGTON 6023 SEE SIGN", kIslandBay},
        {"413 OLD NORTH HWY RD 4 QARKWORTH 0984 SEE SIGN", kWarkworth},
        {"62 DOMINION WAY, ISLAND BAY, WELLINGTPN", kIslandBay},
        {"62 Dominion Way\r\nIsland Bay\r\nWelington\tLEFT SIDE", kIslandBay},
        {"62 DOMINION WAY, XELLINGTON, IF NO ANSWER SEND", kIslandBay},
        {"62 Dominion Way\r\nEllington\r\nback gate", kIslandBay},
        // A town or suburb with a compass or mount word written short; a
        // suburb in full before a misspelt town and a note.
        {"300 JERVOIS AVENUE PALMERSTON N 4410", kHokowhitu},
        {"300 JERVOIS RD HOKOWHITU PALMERSTON N 4410", kHokowhitu},
        {"300 JERVOIS HOKOWHITU PALMERSTON N", kHokowhitu},
        {"62 DOMINION WAY\tISLAND BAY\tWELINGTON, CALL FIRST", kIslandBay},
        {"62 DOMINION\tISLAND BAY\tWELINGTON, CALL FIRST", kIslandBay},
        // A person, a firm or a note on its own line (a comma or a line
        // break after it), then the flat or level in any form, the house,
        // the street and the town alone: the name's line is no suburb.
        {"MR T WALKER, FLAT 21 107 MACKAY AVENUE AUCKLAND", kFlat},
        {"Harlow Ltd\nUNIT21 107 Mackay Ave Auckland 0612", kFlat},
        {"Mrs J Brown\r\n#21 107 MACKAY AVE AUCKLAND", kFlat},
        {"HARLOW LTD, 21/107 MACKAY AVENUE, AUCKLAND 0612", kFlat},
        {"ATTN ACCOUNTS, APT 21 107 MACKAY AVE AUCKLAND 0612", kFlat},
        {"c/o R Ngata\nF21 107 mackay ave\nauckland", kFlat},
        {"Harlow Ltd\nlevel4 233 King St Hamilton", kLevel},
        {"MRS J BROWN, LEVEL 4 233 KING STREET HAMILTON 3204", kLevel},
        {"Mrs J Brown\nL4 233 King Street Hamilton 3204", kLevel},
        {"KAURI TRADING LTD, FL 4 233 KING ST, HAMILTON", kLevel},
        {"P WALKER, LEVEL 4 233 KING ST HAMILTN", kLevel},
        // The same with a comma after the level, with the suburb, or alone.
        {"Harlow Ltd, level 4, 233 King St Hamilton 3204", kLevel},
        {"Harlow Ltd, level 4 233 King St, Frankton, Hamilton 3204", kLevel},
        {"LEVEL 4 233 KING STREET HAMILTON", kLevel},
    };
    for (const auto& row : rows)
        ExpectFoundInBothModes(nz, row[0], row[1]);
}

// The town alone, no suburb and no postcode: the street of the line's type
// lies in one suburb of the town, a same-named street of another type with
// the house (one or two of them) in the town's central suburb, which alone
// the line is matched to. That one is never the answer: the row's address
// or none.
TEST(NzTypedLines, TownOnlyStreetOfAnotherTypeInTheCentralSuburb) {
    const OpenNzSet nz(anztest::AmbrecNewZealandSet(3000, 1).arf);
    const char* const rows[][2] = {
        {"147 PARK PARADE, AUCKLAND", "AUCKLAND|2014|HOWICK|PARK|PDE||147"},
        {"130 PARK LANE AUCKLAND", "AUCKLAND|1061|ONEHUNGA|PARK|LANE||130"},
        {"222 ST ANDREWS PL, AUCKLAND", "AUCKLAND|1021|GREY LYNN|ST ANDREWS|PL||222"},
        {"226 DOMINION ROAD AUCKLAND", "AUCKLAND|1050|REMUERA|DOMINION|RD||226"},
    };
    for (const auto& row : rows)
        for (int flags : {2, 0}) {
            const Answer a = nz.Validate(row[0], flags);
            const std::string found = Found(a.fields);
            EXPECT_TRUE(found == row[1] || found == "-")
                << row[0] << (flags ? " (lenient)" : " (strict)") << ": " << a.record;
        }
    // The central suburb's street of the type the line names is answered.
    for (int flags : {2, 0}) {
        const Answer a = nz.Validate("147 PARK PLACE, AUCKLAND", flags);
        EXPECT_EQ("AUCKLAND|1010|AUCKLAND CENTRAL|PARK|PL||147", Found(a.fields)) << a.record;
    }
}

// Flats, levels and house numbers written as people shorten them: flat and
// level words cut short or glued to their number, a word for "number"
// before the house, a level between a # flat and its house, a flat typed
// after the street, a house letter apart before a street that begins with
// ST or a state highway, and a firm's name with a number in it before the
// address. Each gives its own point (its house letter kept), never the
// plain house's, in both modes.
TEST(NzTypedLines, ShortFlatLevelAndNumberWords) {
    const OpenNzSet nz(anztest::AmbrecNewZealandSet(3000, 1).arf);
    struct Row {
        const char* line;
        const char* address;
        const char* letter;  // the house letter of the record
    };
    const char* const kTotara = "AUCKLAND|0612|HENDERSON|TOTARA|PL||75|level 2";
    const char* const kGeorge = "CHRISTCHURCH|8011|CHRISTCHURCH CENTRAL|GEORGE|DR||192|flat 28|level 10";
    const char* const kMackay = "AUCKLAND|0612|HENDERSON|MACKAY|AVE||107|flat 21";
    const char* const kPark = "AUCKLAND|2014|HOWICK|PARK|PDE||93|level 12";
    const Row rows[] = {
        // A word for "number" before the house, after a flat or a level.
        {"Floor 2, No. 75B Totara Place, Henderson, Auckland 0612", kTotara, "B"},
        {"FLOOR 2 NUMBER 75B TOTARA PL HENDERSON AUCKLAND 0612", kTotara, "B"},
        {"Unit 25, Nr 114A Lambton Place, Mount Eden, Auckland 1024", "AUCKLAND|1024|MOUNT EDEN|LAMBTON|PL||114|flat 25",
         "A"},
        {"4/No.86A O'Connell Crescent, Auckland Central, Auckland 1010",
         "AUCKLAND|1010|AUCKLAND CENTRAL|O'CONNELL|CRES||86|flat 4", "A"},
        {"lev 7 number 35a o'connell grove grey lynn auckland 1021",
         "AUCKLAND|1021|GREY LYNN|O'CONNELL|GR||35|level 7", "A"},
        // ... after a glued flat or level, glued to the house, or the
        // letter apart.
        {"U25 NO 114A LAMBTON PL MT EDEN AUCKLAND 1024", "AUCKLAND|1024|MOUNT EDEN|LAMBTON|PL||114|flat 25", "A"},
        {"L2, NR75B TOTARA PL HENDERSON AUCKLAND 0612", kTotara, "B"},
        {"Floor 2 No 75 B Totara Place Henderson Auckland 0612", kTotara, "B"},
        // Flat and level words cut short, spaced, dotted or glued.
        {"Appt 28 Flr. 10 192 George Dr Christchurch Central Christchurch 8011", kGeorge, ""},
        {"APMT 28, FLR10, 192 GEORGE DRIVE, CHRISTCHURCH CENTRAL, CHRISTCHURCH 8011", kGeorge, ""},
        {"Unt 29, Lvl 2, 137 Kowhai Gr, Frankton, Hamilton 3204", "HAMILTON|3204|FRANKTON|KOWHAI|GR||137|flat 29|level 2",
         ""},
        {"Flt. 11 Lev. 8 180 O'Connell Tce Stoke Nelson 7011", "NELSON|7011|STOKE|O'CONNELL|TCE||180|flat 11|level 8", ""},
        {"LV 12, 93B PARK PDE, HOWICK, AUCKLAND 2014", kPark, "B"},
        {"FLT21 107 MACKAY AVE HENDERSON AUCKLAND 0612", kMackay, ""},
        // A level between a # flat and its house; a level before a flat
        // whose type is glued to it.
        {"#17, Level 9, 177 Pukeko Crescent, Papanui, Christchurch",
         "CHRISTCHURCH|8053|PAPANUI|PUKEKO|CRES||177|flat 17|level 9", ""},
        {"#28 FLR 10 192 GEORGE DR CHRISTCHURCH CENTRAL CHRISTCHURCH 8011", kGeorge, ""},
        {"L1 #27 252 Victoria Rd West, Kelburn, Wellington 6012", "WELLINGTON|6012|KELBURN|VICTORIA|RD|W|252|flat 27|level 1",
         ""},
        {"Floor1, F16A/252 King Drive, Sumner, Christchurch 8081", "CHRISTCHURCH|8081|SUMNER|KING|DR||252|flat 16A|level 1",
         ""},
        {"Level 12 F29/40 O'Connell Grove Island Bay Wellington 6023",
         "WELLINGTON|6023|ISLAND BAY|O'CONNELL|GR||40|flat 29|level 12", ""},
        // A flat after the street, its word a letter.
        {"107 mackay avenue, u 21, henderson, auckland 0612", kMackay, ""},
        // A house letter apart before ST or a state highway.
        {"167 B St Andrews Ave, Auckland Central, Auckland 1010", "AUCKLAND|1010|AUCKLAND CENTRAL|ST ANDREWS|AVE||167", "B"},
        {"97 A ST ANDREWS RD LOWER SUMNER CHRISTCHURCH 8081", "CHRISTCHURCH|8081|SUMNER|ST ANDREWS|RD|LWR|97", "A"},
        {"Level 6, 152 B State Highway 4, Christchurch Central, Christchurch 8011",
         "CHRISTCHURCH|8011|CHRISTCHURCH CENTRAL|STATE HIGHWAY 4|||152|level 6", "B"},
        // A firm's name with a number in it before the address.
        {"Cafe 21 Ltd, Level 12, 93B Park Parade, Howick, Auckland 2014", kPark, "B"},
        {"Team 7 Print, 3B St Andrews Pl, Grey Lynn, Auckland", "AUCKLAND|1021|GREY LYNN|ST ANDREWS|PL||3", "B"},
    };
    for (const Row& row : rows)
        for (int flags : {2, 0}) {
            const Answer a = nz.Validate(row.line, flags);
            const std::vector<std::string>& f = a.fields;
            EXPECT_EQ(row.address, Found(f)) << row.line << (flags ? " (lenient)" : " (strict)") << ": " << a.record;
            EXPECT_EQ(row.letter, f.size() > 9 ? f[9] : "?") << row.line << ": " << a.record;
        }
    // A word for "number" in a note after the address stays in the note.
    const std::vector<std::string> f = nz.Validate("62 DOMINION WAY ISLAND BAY WELLINGTON 6023 OPPOSITE NO 12", 2).fields;
    ASSERT_GE(f.size(), 42u);
    EXPECT_EQ("WELLINGTON|6023|ISLAND BAY|DOMINION|WAY||62", Found(f));
    EXPECT_EQ("OPPOSITE NO 12", f[36]);
}

// A flat and a level both written after the street, between the suburb (or
// RD number) and the town or after the town: in either order, with a
// slash, a comma, a hyphen or a blank between them, in full, short or glued
// to their numbers.
// Each names the point of both, in both modes; a flat or level that the
// house lacks names no other point of it.
TEST(NzTypedLines, FlatAndLevelTogetherAfterTheStreet) {
    const OpenNzSet nz(anztest::AmbrecNewZealandSet(3000, 1).arf);
    struct House {
        const char *street, *suburb, *town, *flat, *level, *address;
    };
    const House houses[] = {
        {"192 George Drive", "Christchurch Central", "Christchurch 8011", "28", "10",
         "CHRISTCHURCH|8011|CHRISTCHURCH CENTRAL|GEORGE|DR||192|flat 28|level 10"},
        {"137 KOWHAI GR", "FRANKTON", "HAMILTON 3204", "29", "2", "HAMILTON|3204|FRANKTON|KOWHAI|GR||137|flat 29|level 2"},
        // a flat with a letter; a rural house, its RD number in the suburb's place
        {"252 King Dr", "Sumner", "Christchurch 8081", "16A", "1",
         "CHRISTCHURCH|8081|SUMNER|KING|DR||252|flat 16A|level 1"},
        {"1306 KAIPARA COAST ROAD", "RD 4", "ASHBURTON", "30", "2",
         "ASHBURTON|7771|RD 4|KAIPARA COAST|RD||1306|flat 30|level 2"},
    };
    // The words of the pair, before their numbers.
    const char* const forms[][2] = {{"UNIT ", "LEVEL "}, {"Flat ", "L"}, {"APT ", "Floor "},
                                    {"U", "L"},         {"FLAT", "LVL"}, {"FLAT NO ", "FL "}};
    const char* const marks[] = {"/", ", ", " - ", " ", "-"};
    // Where the pair stands: after the street (with the suburb, or the town
    // alone), between the suburb and the town, after the town.
    const char* const places[] = {"S P, U, T", "S P U T", "S, P, T", "S, U, P, T", "S U T P", "S, U, T, P"};
    auto line = [](const std::string& shape, const House& h, const std::string& pair) {
        std::string text;
        for (char c : shape)
            text += c == 'S' ? h.street : c == 'U' ? h.suburb : c == 'T' ? h.town : c == 'P' ? pair : std::string(1, c);
        return text;
    };
    int n = 0;
    for (const House& h : houses)
        for (const auto& form : forms)
            for (const char* mark : marks)
                for (bool levelFirst : {false, true}) {
                    const std::string flat = std::string(form[0]) + h.flat, level = std::string(form[1]) + h.level;
                    const std::string pair = levelFirst ? level + mark + flat : flat + mark + level;
                    const std::string shape = places[n++ % std::size(places)];
                    for (const std::string& text : {line(shape, h, pair), line(places[(n + 2) % std::size(places)], h, pair)})
                        ExpectFoundInBothModes(nz, text, h.address);
                }
    // The flat as #n after the level, the pair after the country, a flat
    // after the street's type and a slash.
    const char* const others[][2] = {
        {"252 VICTORIA ROAD WEST LEVEL 1 #27 KELBURN WELLINGTON 6012",
         "WELLINGTON|6012|KELBURN|VICTORIA|RD|W|252|flat 27|level 1"},
        {"252 Victoria Road West, Kelburn, Wellington 6012, New Zealand, Level 1 Unit 27",
         "WELLINGTON|6012|KELBURN|VICTORIA|RD|W|252|flat 27|level 1"},
        {"107 MACKAY AVE/FLAT 21 HENDERSON AUCKLAND 0612", "AUCKLAND|0612|HENDERSON|MACKAY|AVE||107|flat 21"},
    };
    for (const auto& row : others)
        ExpectFoundInBothModes(nz, row[0], row[1]);
    // A flat or a level the house lacks beside one it has: no DPID, or the
    // house's own without them, never another point's.
    auto dpid = [&](const std::string& text, int flags) {
        const std::vector<std::string> f = nz.Validate(text.c_str(), flags).fields;
        return f.size() > 7 ? f[7] : std::string("?");
    };
    const char* const lacking[][2] = {
        {"192 GEORGE DR FLAT 35/LEVEL 10, CHRISTCHURCH CENTRAL, CHRISTCHURCH 8011", "192 GEORGE DR CHRISTCHURCH 8011"},
        {"192 GEORGE DR, LEVEL 14 FLAT 28, CHRISTCHURCH 8011", "192 GEORGE DR CHRISTCHURCH 8011"},
        {"137 KOWHAI GR FRANKTON HAMILTON 3204 UNIT 29 LEVEL 14", "137 KOWHAI GR HAMILTON 3204"},
        {"137 KOWHAI GR, FRANKTON, L2/U35, HAMILTON 3204", "137 KOWHAI GR HAMILTON 3204"},
        {"137 KOWHAI GR U35-L2 FRANKTON HAMILTON 3204", "137 KOWHAI GR HAMILTON 3204"},
    };
    for (const auto& row : lacking)
        for (int flags : {2, 0}) {
            const std::string got = dpid(row[0], flags);
            EXPECT_TRUE(got.empty() || got == dpid(row[1], flags)) << row[0] << (flags ? " (lenient)" : " (strict)") << ": " << got;
        }
    // The pair that the house has gives its DPID, not the house's.
    EXPECT_NE(dpid("137 KOWHAI GR U29-L2 FRANKTON HAMILTON 3204", 0), dpid("137 KOWHAI GR HAMILTON 3204", 0));
}

// A PO Box typed in each of its common forms (glued, its number glued too,
// in full, dotted, with a slash, short) names the box that PO BOX names,
// with and without the lobby and postcode, with words around it and on
// lines of its own; POB and P B that no number follows are a name's. A
// private bag in its forms is read as PRIVATE BAG with its number.
TEST(NzTypedLines, PostalTypesInTheFormsPeopleType) {
    const OpenNzSet nz(anztest::AmbrecNewZealandSet(3000, 1).arf);
    auto fields = [&](const std::string& text, int flags) {
        std::vector<std::string> f = nz.Validate(text.c_str(), flags).fields;
        f.resize(42);
        return f;
    };
    const std::string box = "PO BOX 3, SHORTLAND STREET POSTSHOP, AUCKLAND 1140";
    const char* const forms[] = {
        "POBOX 3, SHORTLAND STREET POSTSHOP, AUCKLAND 1140",
        "POBOX3 SHORTLAND STREET POSTSHOP AUCKLAND",
        "Post Office Box 3, Auckland 1140",
        "P.O.BOX 3, SHORTLAND STREET POSTSHOP, AUCKLAND",
        "P.O. Box3, Shortland Street Postshop, Auckland 1140",
        "P/O BOX 3 AUCKLAND 1140",
        "PO BX 3, SHORTLAND STREET POSTSHOP, AUCKLAND 1140",
        "POB 3 SHORTLAND STREET POSTSHOP AUCKLAND 1140",
        "ATTN ACCOUNTS, POBOX 3, SHORTLAND STREET POSTSHOP, AUCKLAND 1140, PH 09 555 0134",
        "K MORRIS\nPOST OFFICE BOX 3\nSHORTLAND STREET POSTSHOP\nAUCKLAND 1140",
    };
    for (int flags : {2, 0}) {
        const std::string dpid = fields(box, flags)[7];
        ASSERT_FALSE(dpid.empty()) << box;
        for (const char* form : forms)
            EXPECT_EQ(dpid, fields(form, flags)[7]) << form << (flags ? " (lenient)" : " (strict)");
        // the letters of a name before a street address
        for (const char* name : {"POB HOLDINGS LTD, 62 DOMINION WAY, ISLAND BAY, WELLINGTON 6023",
                                 "P B NGATA 62 DOMINION WAY ISLAND BAY WELLINGTON 6023"})
            EXPECT_EQ("WELLINGTON|6023|ISLAND BAY|DOMINION|WAY||62", Found(fields(name, flags)))
                << name << (flags ? " (lenient)" : " (strict)");
    }
    // The release has no private bags: each form is refused as the bag
    // written in full is, not as a line that names no address.
    const std::string bagRefused = fields("PRIVATE BAG 92001, AUCKLAND 1140", 2)[33];
    EXPECT_NE("I", bagRefused);
    for (const char* bag : {"PRIVATEBAG 92001 AUCKLAND 1140", "PRIVATEBAG92001, AUCKLAND 1140",
                            "P/BAG 92001, AUCKLAND 1140", "PB 92001 AUCKLAND 1140", "P.B. 92001, AUCKLAND 1140"})
        EXPECT_EQ(bagRefused, fields(bag, 2)[33]) << bag;
}

// A comma after every word (or nearly every) splits the words of one name
// and marks no parts: the line is read as if they were blanks, in both
// modes.
TEST(NzTypedLines, CommaAfterEveryWord) {
    const OpenNzSet nz(anztest::AmbrecNewZealandSet(3000, 1).arf);
    const char* const rows[][2] = {
        {"62, DOMINION, WAY, ISLAND, BAY, WELLINGTON, 6023", "WELLINGTON|6023|ISLAND BAY|DOMINION|WAY||62"},
        {"413, OLD, NORTH, HWY, RD, 4, WARKWORTH, 0984", "WARKWORTH|0984|RD 4|OLD NORTH|HWY||413"},
        {"2744,KAIPARA,COAST,HIGHWAY,RD,5,CAMBRIDGE,3496", "CAMBRIDGE|3496|RD 5|KAIPARA COAST|HWY||2744"},
        {"FLAT, 21, 107, MACKAY, AVE, HENDERSON AUCKLAND, 0612", "AUCKLAND|0612|HENDERSON|MACKAY|AVE||107|flat 21"},
        {"102, STATE, HIGHWAY, 28, ST, CLAIR, DUNEDIN, 9012", "DUNEDIN|9012|ST CLAIR|STATE HIGHWAY 28|||102"},
        {"275, Cuba, St, Upper, Hillcrest, Hamilton, 3216", "HAMILTON|3216|HILLCREST|CUBA|ST|UPR|275"},
    };
    for (const auto& row : rows)
        ExpectFoundInBothModes(nz, row[0], row[1]);
}

// Lines typed on other keyboards (dashes, curly quotes, other blanks,
// macrons) and lines that the reading mends when they name nothing as
// typed: the place before the street, a house glued to its street, a word
// typed twice, a postcode before the place. Each names its address in both
// modes.
TEST(NzTypedLines, OtherKeyboardsAndMendedLines) {
    const OpenNzSet nz(anztest::AmbrecNewZealandSet(3000, 1).arf);
    const char* const kIslandBay = "WELLINGTON|6023|ISLAND BAY|DOMINION|WAY||62";
    const char* const kFlat = "AUCKLAND|0612|HENDERSON|MACKAY|AVE||107|flat 21";
    const char* const rows[][2] = {
        {"FLAT 21 \xE2\x80\x94 107 MACKAY AVENUE, HENDERSON, AUCKLAND 0612", kFlat},
        {"62 D\xC5\x8CMINION WAY, ISLAND\xC2\xA0" "BAY, WELLINGTON 6023", kIslandBay},
        {"86 O\xE2\x80\x99" "CONNELL CRESCENT, AUCKLAND CENTRAL, AUCKLAND 1010",
         "AUCKLAND|1010|AUCKLAND CENTRAL|O'CONNELL|CRES||86"},
        {"ISLAND BAY, WELLINGTON 6023, 62 DOMINION WAY", kIslandBay},
        {"Island Bay\nWellington 6023\n62 Dominion Way", kIslandBay},
        {"62DOMINION WAY, ISLAND BAY, WELLINGTON 6023", kIslandBay},
        {"62 DOMINION DOMINION WAY, ISLAND BAY, WELLINGTON 6023", kIslandBay},
        {"62 DOMINION WAY, 6023 ISLAND BAY, WELLINGTON", kIslandBay},
    };
    for (const auto& row : rows)
        ExpectFoundInBothModes(nz, row[0], row[1]);
}
