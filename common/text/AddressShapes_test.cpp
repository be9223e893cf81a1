/*
 * Checks blank collapsing and the removal of phone numbers, e-mail addresses and web addresses,
 * using tables of typed lines with the text expected from each. The contact tables go through
 * Cleaned, so they test removal and collapsing together. The phone and web tables mix lines that
 * lose something with look-alikes that must come back unchanged, because a rule that takes too
 * much harms an address as surely as one that takes too little. A few direct calls then pin exact
 * lengths, which the cleaned text alone would not show.
 */
#include "common/text/AddressShapes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of a table: the typed text and the whole text expected back. Both are C strings, so a
// row cannot carry a NUL inside its text.
struct ShapeCase {
    const char* in;
    const char* out;
};

// The contact details gone, blanks collapsed to one line.
std::string Cleaned(const std::string& text) {
    // Removal leaves a blank where a detail stood, so collapsing has to come second to close the
    // gap and trim the ends. In the other order "3128 PH 5550 0101 X" would keep a run of blanks.
    return CollapseBlanks(WithoutContactDetails(text), ' ', true);
}

}  // namespace

TEST(AddressShapes, CollapseBlanksKeepsOneBreakBetweenParts) {
    // TAB is both a break in the input and the break written out here. In the third row the
    // blanks, the two CR LF pairs and the lone LF between ST and SURRY form one run and give one
    // TAB, while the break at the end vanishes.
    const ShapeCase toTab[] = {
        {"12 SMITH ST\nSURRY HILLS NSW 2010", "12 SMITH ST\tSURRY HILLS NSW 2010"},
        {"12 SMITH ST\r\nSURRY HILLS\rNSW  2010", "12 SMITH ST\tSURRY HILLS\tNSW 2010"},
        {"  12\t SMITH ST \r\n\r\n  \n SURRY HILLS \n", "12\tSMITH ST\tSURRY HILLS"},
        {"\r\n\t", ""},
        {"A\v\fB", "A B"},
        {"A\0B", "A"},  // a NUL ends the C text of the case
    };
    for (const ShapeCase& c : toTab)
        EXPECT_EQ(c.out, CollapseBlanks(c.in, '\t', true)) << c.in;
    // The explicit length 3 keeps the NUL inside the text, where it must count as a blank.
    EXPECT_EQ("A B", CollapseBlanks(std::string("A\0B", 3), '\t', true));
    // TAB a blank, the text one line.
    EXPECT_EQ("12 SMITH ST\tX", CollapseBlanks("12\tSMITH  ST\r\nX", '\t', false));
    // With a blank as the line break, a run that mixes CR LF, a blank and CR still gives a single
    // blank, not one for each break.
    EXPECT_EQ("12 SMITH ST X", CollapseBlanks("12\tSMITH ST\r\n \rX ", ' ', true));
}

TEST(AddressShapes, PhoneNumbersByTheirShape) {
    // Expected texts show which digits belong to the address. "3128 5550 0101" stays whole without
    // a phone word, yet "3128 ph: 5550 0101" loses its last eight digits. PH goes only together
    // with a number, so "PH 12 SMITH ST" is unchanged, and CALL and RING stay because they are not
    // removed as naming words. "02134-0123" stays as a postcode but goes when PH stands before it.
    const ShapeCase cases[] = {
        // Mobile and fixed numbers, in groups or not, before and after the address.
        {"12 SMITH ST BOX HILL VIC 3128 0412 345 678", "12 SMITH ST BOX HILL VIC 3128"},
        {"12 SMITH ST BOX HILL VIC 3128 0412345678", "12 SMITH ST BOX HILL VIC 3128"},
        {"12 SMITH ST BOX HILL VIC 3128 PH (03) 5550 0101", "12 SMITH ST BOX HILL VIC 3128"},
        {"12 SMITH ST BOX HILL VIC 3128 (03)5550-0101", "12 SMITH ST BOX HILL VIC 3128"},
        {"12 SMITH ST BOX HILL VIC 3128 +61 3 5550 0101", "12 SMITH ST BOX HILL VIC 3128"},
        {"12 SMITH ST BOX HILL VIC 3128, TEL: +61412345678", "12 SMITH ST BOX HILL VIC 3128,"},
        {"MOB 0412.345.678 12 SMITH ST BOX HILL VIC 3128", "12 SMITH ST BOX HILL VIC 3128"},
        {"12 SMITH ST BOX HILL VIC 3128 ph: 5550 0101", "12 SMITH ST BOX HILL VIC 3128"},
        {"12 SMITH ST BOX HILL VIC 3128 Phone No. 5550 0101", "12 SMITH ST BOX HILL VIC 3128"},
        {"12 SMITH ST BOX HILL VIC 3128 M: 0412 345 678", "12 SMITH ST BOX HILL VIC 3128"},
        {"12 SMITH ST BOX HILL VIC 3128 T 0502 2342", "12 SMITH ST BOX HILL VIC 3128"},
        {"T 5550-2342 12 SMITH ST BOX HILL VIC 3128", "12 SMITH ST BOX HILL VIC 3128"},
        {"12 SMITH ST BOX HILL VIC 3128 CALL 1300 123 456", "12 SMITH ST BOX HILL VIC 3128 CALL"},
        {"12 SMITH ST BOX HILL VIC 3128 RING 09 555 1234 AFTER 5", "12 SMITH ST BOX HILL VIC 3128 RING AFTER 5"},
        {"100 MAIN ST SPRINGFIELD IL 62701 (555) 123-4567", "100 MAIN ST SPRINGFIELD IL 62701"},
        {"100 MAIN ST SPRINGFIELD IL 62701 1-800-555-1234", "100 MAIN ST SPRINGFIELD IL 62701"},
        // A postcode before the number stays, also one that begins with 0;
        // so does a house number after it.
        {"DARWIN NT 0800 0412 345 678", "DARWIN NT 0800"},
        {"BOX HILL 3128 0412 345 678", "BOX HILL 3128"},
        {"0412 345 678 12 SMITH ST", "12 SMITH ST"},
        {"CELL 03 896 3091 50 TOTARA LANE", "50 TOTARA LANE"},
        {"(06) 100 3876 69 WILLIS CL", "69 WILLIS CL"},
        {"MOB +64 9 345 6950 41 LAMBTON ST", "41 LAMBTON ST"},
        {"+61 3 564 9832 7 NAPIER HWY", "7 NAPIER HWY"},
        {"+61 2 9564 9832 7 NAPIER HWY", "7 NAPIER HWY"},
        {"+61 (0)3 9564 9832 7 NAPIER HWY", "7 NAPIER HWY"},
        {"12 SMITH ST BOX HILL VIC 3128 +61 (0)412 345 678", "12 SMITH ST BOX HILL VIC 3128"},
        {"027 024 2064 244 ST ANDREWS TCE", "244 ST ANDREWS TCE"},
        {"PH 04-2482-8929 8 QUARRY SQ", "8 QUARRY SQ"},
        {"09 555 1234 8 QUARRY SQ", "8 QUARRY SQ"},
        {"PH: 0484994680 3 SMITH CIR", "3 SMITH CIR"},
        {"TEL (08) 9265 9375 34-38 WHARF PDE", "34-38 WHARF PDE"},
        // A free-phone number first in the line or after a phone word, then
        // a house number of four digits or three: no postcode there.
        {"0800 294 207 2011 LAMBTON PL", "2011 LAMBTON PL"},
        {"0508 048 252 122 RATA WAY WEST", "122 RATA WAY WEST"},
        {"PH 0800 294 207 2011 LAMBTON PL", "2011 LAMBTON PL"},
        // 13 numbers: three pairs, or 13 and four digits before a number,
        // a mark or an e-mail address; 1300 and 1800 numbers.
        {"13 74 27 12 SMITH ST", "12 SMITH ST"},
        {"13 74 27, J@X.COM.AU, 12 SMITH ST", ", , 12 SMITH ST"},
        {"13 1234 12 SMITH ST", "12 SMITH ST"},
        {"13 1234, 12 SMITH ST", ", 12 SMITH ST"},
        {"13 1234 J@X.COM.AU 12 SMITH ST", "12 SMITH ST"},
        {"1300 123 456 12 SMITH ST", "12 SMITH ST"},
        {"1800 123 456, 12 SMITH ST", ", 12 SMITH ST"},
        {"12 SMITH ST BOX HILL VIC 3128 13 74 27", "12 SMITH ST BOX HILL VIC 3128"},
        // Numbers of addresses are no phone numbers.
        {"13 1234 PRINCES HWY", "13 1234 PRINCES HWY"},
        {"14 1234 12 SMITH ST", "14 1234 12 SMITH ST"},
        {"13 74 SMITH ST", "13 74 SMITH ST"},
        {"SHOP 13 11-17 BRIDGE WALK", "SHOP 13 11-17 BRIDGE WALK"},
        {"U 13 12-16 BELLE LANE, ROCKINGHAM WA 6172", "U 13 12-16 BELLE LANE, ROCKINGHAM WA 6172"},
        {"U 3 45 SMITH ST BOX HILL VIC 3128", "U 3 45 SMITH ST BOX HILL VIC 3128"},
        {"12-14 SMITH ST BOX HILL VIC 3128", "12-14 SMITH ST BOX HILL VIC 3128"},
        {"PO BOX 1234 DARWIN NT 0800", "PO BOX 1234 DARWIN NT 0800"},
        {"301/13 ABBOTT ST 3128 5550 0101", "301/13 ABBOTT ST 3128 5550 0101"},
        {"M 27 CHURCH CH BAYVIEW VIC 3200", "M 27 CHURCH CH BAYVIEW VIC 3200"},
        {"100 MAIN ST SPRINGFIELD IL 62701-1250", "100 MAIN ST SPRINGFIELD IL 62701-1250"},
        {"9 ELM ST BOSTON MA 02134-0123", "9 ELM ST BOSTON MA 02134-0123"},
        {"9 ELM ST BOSTON MA 02134-0123 617-555-0134", "9 ELM ST BOSTON MA 02134-0123"},
        {"9 ELM ST BOSTON MA 02134-0123 PH 02134-0123", "9 ELM ST BOSTON MA 02134-0123"},
        {"LOT 12 0412A RD", "LOT 12 0412A RD"},
        {"PH 12 SMITH ST", "PH 12 SMITH ST"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed input tells which row
    // failed.
    for (const ShapeCase& c : cases)
        EXPECT_EQ(c.out, Cleaned(c.in)) << c.in;
    // The groups 4, 3 and 3 with two blanks make 12 characters; the blank and the house number 12
    // after them are not counted.
    EXPECT_EQ(12u, PhoneNumberLength("0412 345 678 12", 0, false));
    // Eight digits with no leading mark of a phone number are not enough alone. The next call
    // differs only in marked, and the same text then gives 4 + 1 + 4 = 9.
    EXPECT_EQ(0u, PhoneNumberLength("5550 0101", 0, false));
    EXPECT_EQ(9u, PhoneNumberLength("5550 0101", 0, true));
    // The mobile number begins at index 5, not at 0. The answer is for a number that begins
    // exactly at the given position, so the postcode must give 0.
    EXPECT_EQ(0u, PhoneNumberLength("3128 0412 345 678", 0, false));
    // Position 0 is also the end of an empty text, and asking there must be allowed.
    EXPECT_EQ(0u, PhoneNumberLength("", 0, true));
    // A plus sign needs digits after it, even when a phone word stands before it.
    EXPECT_EQ(0u, PhoneNumberLength("+", 0, true));
}

TEST(AddressShapes, EmailAndWebAddresses) {
    const ShapeCase cases[] = {
        {"12 SMITH ST BOX HILL VIC 3128 JOHN.SMITH@EXAMPLE.COM.AU", "12 SMITH ST BOX HILL VIC 3128"},
        {"12 SMITH ST BOX HILL VIC 3128 e-mail: j_smith+post@mail.example.net.", "12 SMITH ST BOX HILL VIC 3128"},
        {"j@x.io, 12 SMITH ST", ", 12 SMITH ST"},
        {"12 SMITH ST (MAILTO:A@B.CO)", "12 SMITH ST ( )"},
        {"12 SMITH ST WWW.EXAMPLE.COM.AU BOX HILL", "12 SMITH ST BOX HILL"},
        {"12 SMITH ST https://example.com/contact?x=1 BOX HILL", "12 SMITH ST BOX HILL"},
        {"12 SMITH ST web: shop-online.net.au BOX HILL", "12 SMITH ST BOX HILL"},
        // Dots and at signs of addresses.
        {"12 ST.KILDA RD ST.KILDA VIC", "12 ST.KILDA RD ST.KILDA VIC"},
        {"P.O. BOX 12 N.S.W. 2000", "P.O. BOX 12 N.S.W. 2000"},
        {"U.S. ROUTE 66", "U.S. ROUTE 66"},
        {"SHOP 3 @ THE MALL", "SHOP 3 @ THE MALL"},
        {"A@B", "A@B"},
        {"A@@B.COM", "A@@B.COM"},
        {"@B.COM", "@B.COM"},
        {"A@B.C0M", "A@B.C0M"},
        {"HTTP://", "HTTP://"},
        {"WWW.", "WWW."},
    };
    for (const ShapeCase& c : cases)
        EXPECT_EQ(c.out, Cleaned(c.in)) << c.in;
}
