// The typed US line made ready for the address grammar.

#include "plugins/us/UsTypedLine.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
    const char* typed;
    const char* ready;
};

}  // namespace

TEST(UsTypedLine, GluedFormsSplitOnlyWhereTheLettersNameAPart) {
    const LineCase cases[] = {
        // A state code glued to a ZIP code or ZIP+4, not to other numbers.
        {"150 N MAIN ST SPRINGFIELD IL62701", "150 N MAIN ST SPRINGFIELD IL 62701"},
        {"150 N MAIN ST SPRINGFIELD il62701-1250", "150 N MAIN ST SPRINGFIELD il 62701-1250"},
        {"SPRINGFIELD IL627011250", "SPRINGFIELD IL 627011250"},
        {"ROUTE IL1234 ZZ62701", "ROUTE IL1234 ZZ62701"},
        // A unit designator, a route glued to its number; a name that only
        // begins with such letters stays.
        {"500 W WASHINGTON ST APT5", "500 W WASHINGTON ST APT 5"},
        {"500 W WASHINGTON ST Ste200B", "500 W WASHINGTON ST Ste 200B"},
        {"UNIT3, 12 OAK AVE", "UNIT 3, 12 OAK AVE"},
        {"7 ELM ST Flr2 Unt14B, 9 FLRA RD", "7 ELM ST Flr 2 Unt 14B, 9 FLRA RD"},
        {"RR2 BOX 15 DECATUR IL", "RR 2 BOX 15 DECATUR IL"},
        {"1010 HWY66, 8 Route9A, 4 SR12 RD, 3 HWYS66", "1010 HWY 66, 8 Route 9A, 4 SR 12 RD, 3 HWYS66"},
        {"12 OAK ST No6, 4 NOVA12 RD", "12 OAK ST No 6, 4 NOVA12 RD"},
        // A house number glued to the name; an ordinal, a number's letter stay.
        {"151HILL SPRINGS RD, 21ST ST, 12B OAK AVE, 100TH AVE", "151 HILL SPRINGS RD, 21ST ST, 12B OAK AVE, 100TH AVE"},
        {"12 APTOS ST, 4 STEWART AVE, FL12 APT12AB", "12 APTOS ST, 4 STEWART AVE, FL 12 APT12AB"},
        {"FL33101", "FL 33101"},
        // #5 is left for the grammar; letters after digits stay a word.
        {"#5 500 W WASHINGTON ST 5TH", "#5 500 W WASHINGTON ST 5TH"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(c.ready, ReadableUsLine(c.typed)) << c.typed;
}

TEST(UsTypedLine, LinesBlanksAndContactDetails) {
    const LineCase cases[] = {
        {"150 N MAIN ST\r\nSPRINGFIELD\nIL 62701\r", "150 N MAIN ST\tSPRINGFIELD\tIL 62701\t"},
        {"150 N MAIN ST\n\r\r\nSPRINGFIELD", "150 N MAIN ST\t\t\tSPRINGFIELD"},
        // Fields of a record stay where they are.
        {"\t150\tN\tMAIN\tST\t\tSPRINGFIELD", "\t150\tN\tMAIN\tST\t\tSPRINGFIELD"},
        {"150 N MAIN ST SPRINGFIELD IL 62701 (217) 555-0134", "150 N MAIN ST SPRINGFIELD IL 62701,"},
        {"PH 217-555-0134 150 N MAIN ST", "150 N MAIN ST"},
        {"150 N MAIN ST SPRINGFIELD IL 62701 jo.bloggs@example.com", "150 N MAIN ST SPRINGFIELD IL 62701"},
        // A phone number right after the ZIP code leaves the ZIP code out of
        // its digit groups; other numbers after a ZIP code stay as they are.
        {"150 N MAIN ST SPRINGFIELD IL 62701 217-555-0134", "150 N MAIN ST SPRINGFIELD IL 62701,"},
        {"150 N MAIN ST MASSACHUSETTS 01106  413 555 0134", "150 N MAIN ST MASSACHUSETTS 01106,"},
        {"150 N MAIN ST IL 62701-1250 217.555.0134", "150 N MAIN ST IL 62701-1250,"},
        {"150 N MAIN ST MA 01106 (413) 555-0134", "150 N MAIN ST MA 01106,"},
        {"150 N MAIN ST MA 01106 +1 413 555 0134", "150 N MAIN ST MA 01106,"},
        {"150 N MAIN ST IL 62701 1250, ATTN 12345 100 MAIN ST", "150 N MAIN ST IL 62701 1250, ATTN 12345 100 MAIN ST"},
        // Without a ZIP code: the phone after the state and a note goes, the
        // note and the fields stay.
        {"27 3RD ST NE BKRON OH\tSIGN REQUIRED\tCELL (330) 555-0110", "27 3RD ST NE BKRON OH\tSIGN REQUIRED\t"},
        {"Okafor, Jude, 12 S 4th Street, Kalena Illinois, +1 815 555 0183",
         "Okafor, Jude, 12 S 4th Street, Kalena Illinois,"},
        {"5 ne fern view ln\nvampa fl, 3 parcels, TEL (813) 555-0142", "5 ne fern view ln\tvampa fl, 3 parcels,"},
    };
    for (const LineCase& c : cases) {
        // Blanks left where a contact detail was are the grammar's to drop.
        std::string ready = ReadableUsLine(c.typed);
        while (!ready.empty() && ready.back() == ' ') ready.pop_back();
        while (!ready.empty() && ready.front() == ' ') ready.erase(0, 1);
        EXPECT_EQ(c.ready, ready) << c.typed;
    }
    EXPECT_EQ("", ReadableUsLine(""));
}

TEST(UsTypedLine, DottedCompoundDirectionsJoined) {
    const LineCase cases[] = {
        // Every spelling, before the name and after it, in any case.
        {"120 S.W. MONROE LAKE CT", "120 SW. MONROE LAKE CT"},
        {"120 S. W. MONROE LAKE CT", "120 SW. MONROE LAKE CT"},
        {"120 S.W MONROE LAKE CT", "120 SW MONROE LAKE CT"},
        {"253 n.e. 54th terrace", "253 ne. 54th terrace"},
        {"294 N.e. Dogwood", "294 Ne. Dogwood"},
        {"12 ALDER ST S.W., SEATTLE", "12 ALDER ST SW., SEATTLE"},
        {"12 ALDER ST S.W\tSEATTLE", "12 ALDER ST SW\tSEATTLE"},
        {"12 ALDER ST N. E.", "12 ALDER ST NE."},
        {"(N.W.)", "(NW.)"},
        // Not a compound direction: a lone initial, a name after a one-letter
        // direction, letters inside a word, other letters.
        {"C. SMITH, 12 OAK ST", "C. SMITH, 12 OAK ST"},
        {"100 N. E ST", "100 N. E ST"},
        {"100 N. Elm St, 5 S.Wacker Dr", "100 N. Elm St, 5 S.Wacker Dr"},
        {"12 E.N. ST, 3 W.S. RD, J.W. SMITH, SN.E.", "12 E.N. ST, 3 W.S. RD, J.W. SMITH, SN.E."},
        {"N.E2, S.", "N.E2, S."},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(c.ready, ReadableUsLine(c.typed)) << c.typed;
}

TEST(UsTypedLine, DottedStateCodesJoined) {
    const LineCase cases[] = {
        {"12 OAK ST, LOWELL, M.A. 01852", "12 OAK ST, LOWELL, MA. 01852"},
        {"8 Naches Ave Yakima w.a.", "8 Naches Ave Yakima wa."},
        {"5 ELM AVE FRESNO C.A, 93721", "5 ELM AVE FRESNO CA, 93721"},
        // Not a state code: letters of no state, a blank inside, letters
        // or digits after, the military codes.
        {"J.W. SMITH, 9 E.Q. ST", "J.W. SMITH, 9 E.Q. ST"},
        {"M. A. KOWALSKI", "M. A. KOWALSKI"},
        {"M.Ax, C.A2, A.E. 09001", "M.Ax, C.A2, A.E. 09001"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(c.ready, ReadableUsLine(c.typed)) << c.typed;
}
