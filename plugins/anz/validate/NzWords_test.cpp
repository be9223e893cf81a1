// The typed New Zealand line made ready for the NZ address grammar.

#include "plugins/anz/validate/NzWords.h"

#include <gtest/gtest.h>

TEST(NzReadableLine, LinesContactDetailsAndGluedPostcodes) {
    struct Case {
        const char* typed;
        const char* ready;
    };
    const Case cases[] = {
        // Lines one TAB apart, blanks one blank.
        {"62 DOMINION WAY\r\nISLAND BAY\nWELLINGTON 6023\r\n", "62 DOMINION WAY\tISLAND BAY\tWELLINGTON 6023"},
        {"  62  DOMINION WAY\t\tISLAND BAY ", "62 DOMINION WAY\tISLAND BAY"},
        // A town glued to its postcode; not other numbers, nor a short word.
        {"2318 MAUNGATAUTARI HWY, RD 6, ASHBURTON7771", "2318 MAUNGATAUTARI HWY, RD 6, ASHBURTON 7771"},
        {"wellington6023 NZ", "wellington 6023 NZ"},
        {"12 KOWHAI RD, RD 3, TIMARU-7971", "12 KOWHAI RD, RD 3, TIMARU 7971"},
        {"MANAWATU-WANGANUI 12-1234 AB-1234 TAUPO-12345", "MANAWATU-WANGANUI 12-1234 AB-1234 TAUPO-12345"},
        {"FLAT21 107 MACKAY AVE RD12345 SH16 AB1234", "FLAT21 107 MACKAY AVE RD12345 SH16 AB1234"},
        {"UNIT 3 BLOCK12345X", "UNIT 3 BLOCK12345X"},
        // Contact details gone, the house number after a phone kept.
        {"PH (04) 555 0134 62 DOMINION WAY", "62 DOMINION WAY"},
        {"62 DOMINION WAY ISLAND BAY WELLINGTON 6023 kim.ngata@example.co.nz",
         "62 DOMINION WAY ISLAND BAY WELLINGTON 6023"},
    };
    for (const Case& c : cases) {
        std::string ready = NzReadableLine(c.typed);
        while (!ready.empty() && ready.back() == ' ') ready.pop_back();
        while (!ready.empty() && ready.front() == ' ') ready.erase(0, 1);
        EXPECT_EQ(c.ready, ready) << c.typed;
    }
}

// Characters of other keyboards and word processors read as the plain ones,
// in UTF-8 and in Windows-1252; other bytes kept.
TEST(NzReadableLine, PlainCharacters) {
    const char* const cases[][2] = {
        {"FLAT 3 \xE2\x80\x93 54 ALBERT ST", "FLAT 3 - 54 ALBERT ST"},
        {"FLAT 3 \x96 54 ALBERT ST \x97 PARNELL", "FLAT 3 - 54 ALBERT ST ,  PARNELL"},
        {"86 O\xE2\x80\x99" "CONNELL CRES", "86 O'CONNELL CRES"},
        {"86 O\x92" "CONNELL CRES", "86 O'CONNELL CRES"},
        {"86 O`CONNELL CRES", "86 O'CONNELL CRES"},
        {"12\xC2\xA0K\xC5\x8CWHAI RD, T\xC4\x81KAPUNA", "12 KOWHAI RD, TaKAPUNA"},
        {"\xEF\xBC\x91\xEF\xBC\x92 Kowhai Rd\xE2\x80\x8B", "12 Kowhai Rd"},
        {"12 KOWHAI RD \xE2\x82\xAC \xF0\x9F\x98\x80", "12 KOWHAI RD \xE2\x82\xAC \xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[1], NzPlainCharacters(c[0])) << c[0];
    EXPECT_EQ("FLAT 3 - 54 ALBERT ST\tPARNELL", NzReadableLine("FLAT 3 \xE2\x80\x93 54 ALBERT ST\r\nPARNELL"));
}

// A place typed before the street: the part with the house first, the place
// after it; other lines give none.
TEST(NzReadableLine, PlaceFirstMoved) {
    const char* const cases[][2] = {
        {"PARNELL, AUCKLAND 1052, 54 ALBERT STREET", "54 ALBERT STREET, PARNELL, AUCKLAND 1052"},
        {"Parnell\tAuckland 1052\t54 Albert St, leave at door", "54 Albert St, Parnell, Auckland 1052, leave at door"},
        {"RD 2, PUKEKOHE 2678, 2799 MATAKANA VALLEY ROAD", "2799 MATAKANA VALLEY ROAD, RD 2, PUKEKOHE 2678"},
        {"O'NEILL BAY, 3 KOWHAI RD", "3 KOWHAI RD, O'NEILL BAY"},
        // Other marks between the parts, none after the postcode; the
        // postcode apart; a flat before the house.
        {"PARNELL AUCKLAND 1052 54 ALBERT ST", "54 ALBERT ST, PARNELL AUCKLAND 1052"},
        {"PARNELL; AUCKLAND 1052 - 54 ALBERT ST", "54 ALBERT ST, PARNELL, AUCKLAND 1052"},
        {"PARNELL, AUCKLAND, 1052, 54 ALBERT ST", "54 ALBERT ST, PARNELL, AUCKLAND, 1052"},
        {"PARNELL AUCKLAND 1052 | NO 54 ALBERT ST", "NO 54 ALBERT ST, PARNELL AUCKLAND 1052"},
        {"PARNELL AUCKLAND 1052. #3 54 ALBERT ST", "#3 54 ALBERT ST, PARNELL AUCKLAND 1052"},
        {"PARNELL AUCKLAND 1052 / FLAT 3 54 ALBERT ST", "FLAT 3 54 ALBERT ST, PARNELL AUCKLAND 1052"},
        {"PAYROLL DIVISION, 16 / 93 KING ST, AUCKLAND 1052", "16 / 93 KING ST, PAYROLL DIVISION, AUCKLAND 1052"},
        {"PARNELL, AUCKLAND 1052\tFLAT 3, 54 ALBERT ST", "FLAT 3, 54 ALBERT ST, PARNELL, AUCKLAND 1052"},
        // The house first, a number in the leading part, no house, a mark.
        {"54 ALBERT STREET, PARNELL, AUCKLAND 1052", ""},
        {"FLAT 3, 54 ALBERT STREET, PARNELL", ""},
        {"PO BOX 3, AUCKLAND 1140", ""},
        {"PARNELL, AUCKLAND", ""},
        {"A 1, B 2", ""},
        {"#3, 54 ALBERT ST", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[1], NzPlaceFirstMoved(c[0])) << c[0];
}

// The second reading's mended line: a glued house split, a word typed twice
// once, a postcode before the place moved to its end, the place moved after
// the street; other lines as they are.
TEST(NzReadableLine, MendedLine) {
    const char* const cases[][2] = {
        {"54ALBERT STREET, PARNELL, AUCKLAND 1052", "54 ALBERT STREET, PARNELL, AUCKLAND 1052"},
        {"54 ALBERT ALBERT STREET, PARNELL", "54 ALBERT STREET, PARNELL"},
        {"54 Albert albert St, Parnell", "54 Albert St, Parnell"},
        {"158A 158A O'CONNELL O'CONNELL RD", "158A O'CONNELL RD"},
        {"158AO'CONNELL RD", "158A O'CONNELL RD"},
        {"54 ALBERT STREET, 1052 PARNELL, AUCKLAND", "54 ALBERT STREET, PARNELL, AUCKLAND 1052"},
        {"54 ALBERT STREET\t1052 PARNELL AUCKLAND", "54 ALBERT STREET\tPARNELL AUCKLAND 1052"},
        {"54 ALBERT ST 1052 PARNELL AUCKLAND", "54 ALBERT ST PARNELL AUCKLAND 1052"},
        {"54 ALBERT ST PARNELL 1052 AUCKLAND", "54 ALBERT ST PARNELL AUCKLAND 1052"},
        {"54 ALBERT ST AUCKLAND 1052 | CALL FIRST", "54 ALBERT ST AUCKLAND 1052 | CALL FIRST"},
        {"PARNELL, AUCKLAND 1052, 54ALBERT ST", "54 ALBERT ST, PARNELL, AUCKLAND 1052"},
        {"2799 OLD NORTH RD, RD 2, 2678 PUKEKOHE", "2799 OLD NORTH RD, RD 2, PUKEKOHE 2678"},
        // An ordinal, a house letter, a flat, a postcode last, a name's
        // letters; words apart by a comma.
        {"21ST AVE, 54B KING ST, 3/54 KING ST, AUCKLAND 1052", "21ST AVE, 54B KING ST, 3/54 KING ST, AUCKLAND 1052"},
        {"FLAT21 54 KING ST, RD 2, PUKEKOHE 2678", "FLAT21 54 KING ST, RD 2, PUKEKOHE 2678"},
        {"54 KING ST, PARNELL, PARNELL 1052", "54 KING ST, PARNELL, PARNELL 1052"},
        {"1052 AUCKLAND", "1052 AUCKLAND"},
        {"140 TE RAPA RD, MT MAUNGANUI", "140 TE RAPA RD, MOUNT MAUNGANUI"},
        {"140 TE RAPA RD, MT. MAUNGANUI", "140 TE RAPA RD, MOUNT MAUNGANUI"},
        {"140 SMT RD, MT", "140 SMT RD, MT"},
        // A type glued to the street's last word, in full or short with its
        // full stop; the RD line first in any case; a tilde parts the place
        // from the address.
        {"76 RATACL. DUNEDIN MORNINGTON 9011", "76 RATA CL. DUNEDIN MORNINGTON 9011"},
        {"1662 OLD NORTHROAD, RD 2", "1662 OLD NORTH ROAD, RD 2"},
        {"24 Saint Andrewsdr., Hamilton", "24 Saint Andrews dr., Hamilton"},
        {"Rd 2, Pukekohe 2678, 2366 Matakana Rd", "2366 Matakana Rd, Rd 2, Pukekohe 2678"},
        {"rd 1, ashburton 7771~3076 kowhai rd", "3076 kowhai rd, rd 1, ashburton 7771"},
        {"RD6, WARKWORTH 0984, 1718 OLD NORTH RD", "1718 OLD NORTH RD, RD6, WARKWORTH 0984"},
        {"R.D. 6, Warkworth 0984, 1718 Old North Rd", "1718 Old North Rd, R.D. 6, Warkworth 0984"},
        {"RD 6, WARKWORTH 0984-1718 OLD NORTH RD", "1718 OLD NORTH RD, RD 6, WARKWORTH 0984"},
        {"RD 6, WARKWORTH 0984 -- 1718 OLD NORTH RD", "1718 OLD NORTH RD, RD 6, WARKWORTH 0984"},
        // Names that end in a type's letters stay: ST, RD and a type without
        // its stop, types that end names, and a place after the comma.
        {"12 FOREST. HAMILTON", "12 FOREST. HAMILTON"},
        {"12 HOWARD. HAMILTON", "12 HOWARD. HAMILTON"},
        {"12 BROADWAY, HARCOURT", "12 BROADWAY, HARCOURT"},
        {"12 RATACL HAMILTON", "12 RATACL HAMILTON"},
        {"12 KING ST, PARKLANE", "12 KING ST, PARKLANE"},
        // A word twice with one copy slipped: the first goes; across a
        // comma only where the place's part ends after it. A plural and its
        // word and short words stay.
        {"229 KIGN KING RD, KELBURN", "229 KING RD, KELBURN"},
        {"229 Wiilis Willis Rd, Kelburn", "229 Willis Rd, Kelburn"},
        {"1616 MAIN RD, RD 6, CAMBRIGDE, CAMBRIDGE 3496", "1616 MAIN RD, RD 6, CAMBRIDGE 3496"},
        {"\"RD 6\",\"CAMBRIDGE, CAMRBIDGE\",\"3496\"", "\"RD 6\",\"CAMRBIDGE\",\"3496\""},
        {"12 KOWHAI GR, PAPANUI, PAPANUU HEIGHTS", "12 KOWHAI GR, PAPANUI, PAPANUU HEIGHTS"},
        {"12 KING KINGS RD", "12 KING KINGS RD"},
        {"12 BAY BYA RD", "12 BAY BYA RD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[1], NzMendedLine(c[0])) << c[0];
}

TEST(NzReadableLine, ShortTypeApart) {
    const char* const cases[][4] = {
        // line, the line with the type apart, the name's word, the type
        {"79 SymondsSt, Merivale", "79 Symonds St, Merivale", "SYMONDS", "ST"},
        {"231 O'CONNELLRD. HOKOWHITU", "231 O'CONNELL RD. HOKOWHITU", "O'CONNELL", "RD"},
        {"3/12 ST ANDREWSDR", "3/12 ST ANDREWS DR", "ANDREWS", "DR"},
        // Only the street's words after the house number, three letters
        // before the type; none with a digit after it.
        {"FOREST LODGE, 12 KING ST", "", "", ""},
        {"12 KING ST, FOREST", "", "", ""},
        {"12 AST", "", "", ""},
        {"12 KINGST2", "", "", ""},
    };
    for (const auto& c : cases) {
        const NzTypeApart apart = NzShortTypeApart(c[0]);
        EXPECT_EQ(c[1], apart.line) << c[0];
        EXPECT_EQ(c[2], apart.word) << c[0];
        EXPECT_EQ(c[3], apart.type) << c[0];
    }
}
