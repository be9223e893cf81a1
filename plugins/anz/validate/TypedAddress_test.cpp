// The pass over a typed address before the address grammar, with the
// built-in code tables.

#include "plugins/anz/validate/TypedAddress.h"

#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const CodeRecs& Codes() {
    static const CodeRecs& codes = [] () -> const CodeRecs& {
        static CodeRecs c;
        EXPECT_EQ(0, c.LoadWithDefault());
        return c;
    }();
    return codes;
}

}  // namespace

TEST(TypedAddress, LinesMarksAndGluedForms) {
    const struct {
        const char* typed;
        const char* read;
    } cases[] = {
        // Layout: line breaks of every kind, blanks, marks at the ends.
        {"12 SMITH ST\r\nBOX HILL  VIC\t3128", "12 SMITH ST\tBOX HILL VIC\t3128"},
        {"12 SMITH ST\rBOX HILL\n\nVIC 3128 -", "12 SMITH ST\tBOX HILL\tVIC 3128"},
        {"- 12 Smith St!!, Box Hill Vic 3128 ?", "12 Smith St , Box Hill Vic 3128"},
        {"12 SMITH ST, BOX HILL VIC3128, 0412 345 678", "12 SMITH ST , BOX HILL VIC 3128"},
        {"\"12 SMITH ST\" * BOX HILL = VIC 3128", "12 SMITH ST BOX HILL VIC 3128"},
        // Single quotes around the line or a part; an apostrophe inside a
        // name stays.
        {"'12 SMITH ST, BOX HILL VIC 3128'", "12 SMITH ST , BOX HILL VIC 3128"},
        {"'LOT 35' O'CONNELL ST, BOX HILL VIC 3128", "LOT 35 O'CONNELL ST , BOX HILL VIC 3128"},
        // Typographic quotes and no-break spaces, in UTF-8 and
        // Windows-1252; a letter of UTF-8 whose second byte is such a byte
        // (\xC3\x91, \xC3\xA0) stays.
        {"\xC2\xA0" "9 POST OFFICE TRACK\xC2\xA0", "9 POST OFFICE TRACK"},
        {"9\xA0" "SMITH ST", "9 SMITH ST"},
        {"12 VOIL\xC3\xA0" " ST", "12 VOIL\xC3\xA0 ST"},
        {"\xE2\x80\x9C" "33 O\xE2\x80\x99" "CONNELL ST\xE2\x80\x9D", "33 O'CONNELL ST"},
        {"\x93" "33 O\x92" "CONNELL ST\x94", "33 O'CONNELL ST"},
        {"12 PE\xC3\x91" "A ST", "12 PE\xC3\x91" "A ST"},
        // Glued types and numbers, of the code tables only.
        {"U3/45 SMITH ST", "U 3/45 SMITH ST"},
        {"u301 13 abbott st", "u 301 13 abbott st"},
        {"UNIT301 13 ABBOTT ST", "UNIT 301 13 ABBOTT ST"},
        {"#301 13 ABBOTT ST", "# 301 13 ABBOTT ST"},
        {"#3 UG 17 ABBOTT ST", "# 3 UG 17 ABBOTT ST"},
        {"UNIT #3, 45 SMITH ST", "UNIT 3 , 45 SMITH ST"},
        {"LEVEL #2 45 SMITH ST", "LEVEL 2 45 SMITH ST"},
        // A level that stands alone: the #n after it is a flat's.
        {"MEZZANINE #6 24 HILL ST", "MEZZANINE # 6 24 HILL ST"},
        {"GROUND FLOOR #3 31 HILL ST", "GROUND FLOOR # 3 31 HILL ST"},
        {"BASEMENT #1 39 HILL ST", "BASEMENT # 1 39 HILL ST"},
        {"SMITH # JONES", "SMITH JONES"},
        {"LOT12 SMITH RD", "LOT 12 SMITH RD"},
        {"L5 13 ABBOTT ST", "L 5 13 ABBOTT ST"},
        {"SHOP12A/3 MALL RD", "SHOP 12A/3 MALL RD"},
        {"SHP25 MEZZANINE 18 MALL RD", "SHP 25 MEZZANINE 18 MALL RD"},
        {"Whse4 12 Mall Rd", "Whse 4 12 Mall Rd"},
        {"SHOPPING CENTRE 3 MALL RD", "SHOPPING CENTRE 3 MALL RD"},
        {"UNITED 3 MALL RD", "UNITED 3 MALL RD"},
        {"M1 MOTORWAY", "M 1 MOTORWAY"},
        {"XY3 MALL RD", "XY3 MALL RD"},
        {"U3A MALL RD", "U 3A MALL RD"},
        {"U3AB MALL RD", "U3AB MALL RD"},
        // A box's letters after a postal delivery type stay glued.
        {"PO BOX B7 KEW VIC 3101", "PO BOX B7 KEW VIC 3101"},
        {"P.O. Box L12, Kew", "P.O. Box L12 , Kew"},
        {"CARE PO F29 KEW", "CARE PO F29 KEW"},
        {"C.M.B. U4 KEW", "C.M.B. U4 KEW"},
        {"LOCKED BAG G3 KEW", "LOCKED BAG G3 KEW"},
        {"GPOBOX B554 KEW", "GPOBOX B554 KEW"},
        {"c. m. b. f380 kew", "c. m. b. f380 kew"},
        {"COMMUNITY MAIL AGENT B74 KEW", "COMMUNITY MAIL AGENT B74 KEW"},
        {"CARE OF POST OFFICE B16 KEW", "CARE OF POST OFFICE B16 KEW"},
        {"HEAD OFFICE L2 12 SMITH ST", "HEAD OFFICE L 2 12 SMITH ST"},
        {"PO BOX7 KEW", "PO BOX 7 KEW"},
        {"pobox720, kew", "pobox 720 , kew"},
        {"RSD677F KEW", "RSD 677F KEW"},
        {"CARE P.O219 KEW", "CARE P.O 219 KEW"},
        {"G.P.O.BOX300AB, KEW", "G.P.O.BOX 300AB , KEW"},
        {"Mail Service92 Kew", "Mail Service 92 Kew"},
        {"12 HOSPITAL SERVICE92 KEW", "12 HOSPITAL SERVICE92 KEW"},
        {"BOXHILL3 KEW", "BOXHILL3 KEW"},
        {"RSD677FGH KEW", "RSD677FGH KEW"},
        {"BOXHILL U3 SMITH ST", "BOXHILL U 3 SMITH ST"},
        // Glued states and postcodes.
        {"12 SMITH ST BOX HILL NSW2000", "12 SMITH ST BOX HILL NSW 2000"},
        {"12 SMITH ST BOX HILL VIC3207 RING BELL", "12 SMITH ST BOX HILL VIC 3207 RING BELL"},
        {"12 SMITH ST SYDNEY2000", "12 SMITH ST SYDNEY 2000"},
        {"12 SMITH ST SYDNEY2000, -", "12 SMITH ST SYDNEY 2000"},
        {"12 SMITH ST NT800", "12 SMITH ST NT 800"},
        {"12 SMITH ST ABC12345", "12 SMITH ST ABC12345"},
        // Slashes between numbers.
        {"301 / 13 ABBOTT ST", "301/13 ABBOTT ST"},
        {"301/ 13 ABBOTT ST", "301/13 ABBOTT ST"},
        {"3A /13 ABBOTT ST", "3A/13 ABBOTT ST"},
        {"SMITH / JONES", "SMITH / JONES"},
        // Contact details.
        {"12 SMITH ST BOX HILL VIC 3128 0412 345 678 j@x.com.au", "12 SMITH ST BOX HILL VIC 3128"},
        {"12 SMITH ST, BOX HILL", "12 SMITH ST , BOX HILL"},
        {"", ""},
        {"\t - \r\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read, NormaliseTypedAddress(c.typed, Codes())) << c.typed;
}

// A long text is read up to the bound, cut between words.
TEST(TypedAddress, LongTextCutBetweenWords) {
    std::string typed = "12 SMITH ST BOX HILL VIC 3128";
    while (typed.size() < 4000)
        typed += " PLEASE";
    const std::string read = NormaliseTypedAddress(typed, Codes());
    EXPECT_LE(read.size(), kTypedAddressBytes);
    EXPECT_GT(read.size(), kTypedAddressBytes - 8);
    EXPECT_EQ(0u, read.rfind("12 SMITH ST BOX HILL VIC 3128 PLEASE", 0));
    EXPECT_EQ("PLEASE", read.substr(read.size() - 6));
}

// A candidate of the free-text search stands only where the typed text
// bears out its numbers and names.
TEST(TypedAddress, CandidateBorneOutByTheText) {
    PafRec c;
    c.Point.StreetNumber1 = 13;
    std::strcpy(c.Point.FlatType, "U");
    std::strcpy(c.Point.FlatNumber, "301");
    std::strcpy(c.Group.StreetName, "ABBOTT");
    std::strcpy(c.Group.StreetType, "ST");
    std::strcpy(c.Locality.LocalityName, "PARRAMATTA");
    std::strcpy(c.Locality.State, "NSW");
    c.Locality.Postcode = 2150;
    EXPECT_EQ("U 301 13 ABBOTT ST\tPARRAMATTA NSW 2150", CandidateLine(c));
    const struct {
        const char* typed;
        bool fits;
    } cases[] = {
        {"U 301 13 ABBOTT ST BARRAMATTA NSW", true},     // a letter of the locality wrong
        {"301/13 ABBOT STREET, 2150", true},            // the postcode in place of the locality
        {"u 301 13 abbott st parramatta", true},
        {"U 301 31 ABBOTT ST PARRAMATTA NSW 2150", false},  // another house
        {"13 ABBOTT ST PARRAMATTA NSW 2150", false},        // no flat
        {"U 301 13 RABBIT ST PARRAMATTA NSW 2150", false},  // another street
        {"U 301 13 ABBOTT ST GRANVILLE NSW 2142", false},   // another place
        {"U 301 11 TO 13 ABBOTT ST PARRAMATTA NSW 2150", false},  // a range's end
        {"U 301 13 to 15 ABBOTT ST PARRAMATTA NSW 2150", false},
        {"DELIVER TO U 301 13 ABBOTT ST PARRAMATTA", true},
    };
    for (const auto& t : cases)
        EXPECT_EQ(t.fits, CandidateFitsTyped(c, t.typed)) << t.typed;
    // A range: both its numbers.
    c.Point.StreetNumber2 = 15;
    EXPECT_TRUE(CandidateFitsTyped(c, "U 301 13 TO 15 ABBOTT ST PARRAMATTA NSW 2150"));
    EXPECT_FALSE(CandidateFitsTyped(c, "U 301 13 ABBOTT ST PARRAMATTA NSW 2150"));
    c.Point.StreetNumber2 = 0;
    // A postal delivery is no candidate.
    std::strcpy(c.Group.PostalType, "PO BOX");
    EXPECT_FALSE(CandidateFitsTyped(c, "U 301 13 ABBOTT ST PARRAMATTA NSW 2150"));
}
