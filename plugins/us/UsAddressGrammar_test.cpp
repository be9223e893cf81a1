// The shipped US address grammar (grammars/us/_UsAddress.grm): typed lines
// validated through libwendle against the tests' generated US set, each
// with the record found in lenient and in strict mode.

#include "plugins/us/gen/UsArfBuilder.h"
#include "plugins/us/testlib/UsRawRanges.h"
#include "plugins/us/testlib/UsTestSets.h"

#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The record of a line, in the given mode, as the fields that a case
// names: FlagString, AmendFlag, then the address "State|Zipcode|CityName|
// StreetName|StreetSuffix|StreetPostDirection|primaryNumber|
// primaryNumberHigh|secondaryAbbr|secondaryNumber|PostalType|PostalNumber|
// Reserved37" when FinalAddressFlag is F, else "-".
struct Answer {
    std::string flag, letters, address, pre, post, synonym, read;
};

Answer Validate(int id, const std::string& line, bool lenient) {
    char out[4096], error[256] = "";
    EXPECT_EQ(0, ustest::Wendle().pafValidateFullAddressId(id, line.c_str(), out, sizeof out, lenient ? 2 : 0, error))
        << line << ": " << error;
    const std::vector<std::string> f = SplitNoTrim(std::string(out), '\t');
    if (f.size() != 42) {
        ADD_FAILURE() << line << ": " << out;
        return {};
    }
    // The parts as read or found: "State|Zipcode|CityName|StreetName|StreetSuffix".
    Answer a{f[38], f[34], "-", f[35], f[37], f[24], Join(std::vector<std::string>{f[0], f[1], f[2], f[3], f[4]}, '|')};
    if (f[25] == "F")
        a.address = Join(std::vector<std::string>{f[0], f[1], f[2], f[3], f[4], f[5], f[8], f[10], f[12], f[13], f[6],
                                                  f[19], f[36]},
                         '|');
    return a;
}

}  // namespace

TEST(UsAddressGrammar, ValidatesTypedLines) {
    ustest::ShippedGrammar grammar;
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Sample"));
    struct Case {
        const char* line;
        const char* lenient;  // FlagString and AmendFlag
        const char* strict;
        const char* address;  // of both modes where they validate
    };
    const Case cases[] = {
        // As typed, with and without commas, the parts in full or abbreviated.
        {"150 N MAIN ST, SPRINGFIELD, IL 62701", "0 q", "0 q", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        {"150 north main street springfield illinois 62701-1250", "0 ", "0 ",
         "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        {"150 N. Main St.\tSpringfield, Ill. 62701 1250", "0 ", "0 ", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        // Parts left out: strict validation takes them.
        {"150 N MAIN ST SPRINGFIELD IL", "4 f", "4 f", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        {"150 MAIN SPRINGFIELD IL 62701", "4 knq", "4 knq", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        // Parts wrong: only lenient validation corrects them.
        {"150 N MIAN ST SPRINGFIELD IL 62701", "4 jq", "U jq", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        {"150 N HAIN ST SPRINGFIELD IL 62701", "4 jq", "U jq", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        {"150 N MAIN ST SPRINGFEILD IL 62701", "4 bq", "U bq", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        {"150 N MAIN AVE SPRINGFIELD IL 62701", "4 lq", "U lq", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        {"150 N MAIN ST SPRINGFIELD IL 65801", "4 g", "U g", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        {"150 N HAIN ST SPRINGFELD IL", "4 bfj", "U bfj", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        // A ZIP code of another city with a second part spoilt: the typed
        // city's street, in lenient mode only; never a street of that ZIP
        // code that leaves typed words out (LINCOLN AVE of SPRING VALLEY,
        // MEADOW read as the city). A misspelt street that the typed city
        // alone has is its street.
        {"150 N MIAN ST SPRINGFIELD IL 61362", "4 gj", "U gj", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        {"150 N MAIN SPRINGFIELD IL 61362", "4 gk", "U gk", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        {"150 N MAIN AVE, SPRINGFEILD, IL 60081", "4 bgl", "U bgl", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        // No state, the ZIP code one of the city's state: it gives the state.
        {"150 N MAIN ST, SPRINGFIELD 61362", "4 gh", "U gh", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        {"150 LINCOLN MEADOW AVE SPRINGFIELD IL 61362", "U ck", "U ck", "-"},
        {"150 LINCOLN MEADOW SPRINGFIELD IL 61362", "S ", "S ", "-"},
        // Numbers: a range, a fraction; a number the street lacks.
        {"150-152 N MAIN ST SPRINGFIELD IL 62701", "0 q", "0 q", "IL|62701|SPRINGFIELD|N MAIN|ST||150|152|||||1250"},
        {"150 1/2 N MAIN ST SPRINGFIELD IL 62701", "0 q", "0 q",
         "IL|62701|SPRINGFIELD|N MAIN|ST||150 1/2||||||1250"},
        {"900 N MAIN ST SPRINGFIELD IL 62701", "L ", "L ", "-"},
        // Units.
        {"500 W WASHINGTON ST APT 5 SPRINGFIELD IL 62701", "0 q", "0 q",
         "IL|62701|SPRINGFIELD|W WASHINGTON|ST||500||APT|5|||2005"},
        {"500 W WASHINGTON ST APT NO 5 SPRINGFIELD IL 62701", "0 q", "0 q",
         "IL|62701|SPRINGFIELD|W WASHINGTON|ST||500||APT|5|||2005"},
        {"500 WEST WASHINGTON STREET # 5, SPRINGFIELD, IL 62701", "4 sq", "4 sq",
         "IL|62701|SPRINGFIELD|W WASHINGTON|ST||500||APT|5|||2005"},
        // Postal deliveries, rural and highway contract routes, highways.
        {"PO BOX 12 SPRINGFIELD IL 62701", "0 q", "0 q", "IL|62701|SPRINGFIELD||||||||PO BOX|12|0012"},
        {"P.O. Box 12, Springfield, IL 62701", "0 q", "0 q", "IL|62701|SPRINGFIELD||||||||PO BOX|12|0012"},
        {"GENERAL DELIVERY SPRINGFIELD IL 62701", "0 q", "0 q", "IL|62701|SPRINGFIELD||||||||GENERAL DELIVERY||9998"},
        {"RR 2 BOX 15 DECATUR IL 62521", "0 q", "0 q", "IL|62521|DECATUR|RR 2|||15||||||9615"},
        {"RURAL ROUTE 2 BOX 15, DECATUR, IL 62521", "0 q", "0 q", "IL|62521|DECATUR|RR 2|||15||||||9615"},
        {"HC 1 BOX 20 DECATUR IL 62521", "0 q", "0 q", "IL|62521|DECATUR|HC 1|||20||||||9720"},
        {"1010 HWY 66 DECATUR IL 62521", "0 ", "0 ", "IL|62521|DECATUR|HIGHWAY 66|||1010||||||"},
        // Streets whose names hold a direction or a suffix word; numbered streets.
        {"20 5TH ST SPRINGFIELD IL 62701", "0 q", "0 q", "IL|62701|SPRINGFIELD|5TH|ST||20||||||2110"},
        {"20 FIFTH ST SPRINGFIELD IL 62701", "0 q", "0 q", "IL|62701|SPRINGFIELD|5TH|ST||20||||||2110"},
        // A city of two words, a street named as a city; the city decides
        // between the places of one ZIP code.
        {"150 LINCOLN AVE LELAND GROVE IL 62704", "0 ", "0 ", "IL|62704|LELAND GROVE|LINCOLN|AVE||150||||||"},
        {"51 MADISON AVE NEW YORK NY 10001", "0 ", "0 ", "NY|10001|NEW YORK|MADISON|AVE||51||||||"},
        {"51 MADISON AVE, NEW YORK NEW YORK 10001", "0 ", "0 ", "NY|10001|NEW YORK|MADISON|AVE||51||||||"},
        // A city alias.
        {"150 N MAIN ST SPFLD IL 62701", "4 dq", "4 dq", "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        // Words before and after the address are kept apart.
        {"ATTN ACCOUNTS 150 N MAIN ST SPRINGFIELD IL 62701 USA", "0 q", "0 q",
         "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250"},
        // Ambiguous: two ranges of one street, two places of one ZIP code.
        {"350 OAK AVE SPRINGFIELD IL 62701", "S ", "S ", "-"},
        {"150 LINCOLN AVE IL 62704", "S ", "S ", "-"},
        // Nothing to find.
        {"", "A ", "A ", "-"},
        {"NOWHERE AT ALL", "A ", "A ", "-"},
    };
    for (const Case& c : cases) {
        for (bool lenient : {true, false}) {
            const Answer a = Validate(id, c.line, lenient);
            EXPECT_EQ(lenient ? c.lenient : c.strict, a.flag + " " + a.letters) << c.line;
            const bool validated = a.flag == "0" || a.flag == "4";
            EXPECT_EQ(validated ? c.address : "-", a.address) << c.line << (lenient ? " (lenient)" : " (strict)");
        }
    }
    const Answer words = Validate(id, "ATTN ACCOUNTS 150 N MAIN ST SPRINGFIELD IL 62701 USA", true);
    EXPECT_EQ("ATTN ACCOUNTS", words.pre);
    EXPECT_EQ("USA", words.post);
    EXPECT_EQ("SPFLD", Validate(id, "150 N MAIN ST SPFLD IL 62701", false).synonym);
    // A text far longer than any address is read as far as an address goes
    // (the rest kept with the words after it, as far as their field holds
    // it), not word by word to its end.
    std::string text;
    while (text.size() < 200000) text += "12 MAIN ";
    const Answer longText = Validate(id, text + "SPRINGFIELD IL 62701", true);
    EXPECT_EQ("-", longText.address);
    EXPECT_EQ(text.substr(600, 100), longText.post.substr(0, 100));
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}


// Lines as people type them around an address: notes after it, names
// before it, phone numbers and e-mail and web addresses, glued units and
// ZIP codes, parts on separate lines, marks, no ZIP code with the city's
// first letter changed, and the REST validation's join of its two lines.
// Each row records what lenient and strict mode give: R the row's address,
// - none (strict mode refuses a city spelt otherwise than typed), W another
// address, which no row may give.
TEST(UsAddressGrammar, WordsMarksAndLayoutsAroundTheAddress) {
    ustest::ShippedGrammar grammar;
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Sample"));
    const char* const kMain = "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250";
    const char* const kApt5 = "IL|62701|SPRINGFIELD|W WASHINGTON|ST||500||APT|5|||2005";
    struct Row {
        const char* line;
        const char* address;
        const char* today;  // lenient, strict: R, - or W
    };
    const Row rows[] = {
        {"150 N MAIN ST SPRINGFIELD IL 62701", kMain, "RR"},
        // Notes after the address.
        {"150 N MAIN ST SPRINGFIELD IL 62701 RING BELL TWICE", kMain, "RR"},
        {"150 N MAIN ST, SPRINGFIELD, IL 62701, LEAVE BEHIND THE BLUE BIN", kMain, "RR"},
        {"150 N Main St Springfield IL 62701 if not home knock at no 9", kMain, "RR"},
        {"150 N MAIN ST SPRINGFIELD IL 62701 DO NOT BEND", kMain, "RR"},
        {"150 N MAIN ST SPRINGFIELD IL 62701 US", kMain, "RR"},
        {"150 N MAIN ST SPRINGFIELD IL 62701 2ND DOOR ON LEFT", kMain, "RR"},
        // The country, or a note ending in a number, between the state and
        // the number that ends the line.
        {"150 N MAIN ST SPRINGFIELD IL USA 62701", kMain, "RR"},
        {"150 N MAIN ST, SPRINGFIELD, IL, GATE 4 61362", kMain, "RR"},
        // Names and companies before it.
        {"K & M BROS INC 150 N MAIN ST SPRINGFIELD IL 62701", kMain, "RR"},
        {"MRS D OKONKWO, 150 N MAIN ST, SPRINGFIELD, IL 62701", kMain, "RR"},
        {"RECEIVING DEPT 500 W WASHINGTON ST APT 5 SPRINGFIELD IL 62701", kApt5, "RR"},
        // Contact details.
        {"150 N MAIN ST SPRINGFIELD IL 62701 (217) 555-0134", kMain, "RR"},
        {"150 N MAIN ST SPRINGFIELD IL 62701 PH 217-555-0134", kMain, "RR"},
        {"150 N MAIN ST SPRINGFIELD IL 62701, +1 217 555 0134", kMain, "RR"},
        {"150 N MAIN ST SPRINGFIELD IL 62701 jo.bloggs@example.com", kMain, "RR"},
        {"www.example.com 150 N MAIN ST SPRINGFIELD IL 62701", kMain, "RR"},
        // Glued forms.
        {"150 N MAIN ST SPRINGFIELD IL62701", kMain, "RR"},
        {"500 W WASHINGTON ST APT5 SPRINGFIELD IL 62701", kApt5, "RR"},
        {"500 W WASHINGTON ST #5 SPRINGFIELD IL 62701", kApt5, "RR"},
        {"#5 500 W WASHINGTON ST SPRINGFIELD IL 62701", kApt5, "RR"},
        // Layout.
        {"150 N MAIN ST\nSPRINGFIELD IL 62701", kMain, "RR"},
        {"150 N MAIN ST\r\nSPRINGFIELD\r\nIL 62701\r\n", kMain, "RR"},
        {"150\tN   MAIN ST ,  SPRINGFIELD  IL   62701", kMain, "RR"},
        {"150 N MAIN ST SPRINGFIELD IL 62701 -", kMain, "RR"},
        {"150 N MAIN ST SPRINGFIELD IL 62701!", kMain, "RR"},
        // No ZIP code, the city's first letter changed.
        {"150 N MAIN ST WPRINGFIELD IL", kMain, "R-"},
        // Several in one line.
        {"ATTN ACCOUNTS, 500 W WASHINGTON ST APT5\nSPRINGFIELD IL62701 CELL 217 555 0134!", kApt5, "RR"},
        // The REST validation's join of addressLine and localityLine.
        {"c/o Mary Kowalski 150 N Main St\tSpringfield IL 62701", kMain, "RR"},
        {"ATTN ROB FENWICK 500 W WASHINGTON ST APT 5\tSPRINGFIELD IL 62701", kApt5, "RR"},
    };
    for (const Row& row : rows) {
        std::string got;
        for (bool lenient : {true, false}) {
            const Answer a = Validate(id, row.line, lenient);
            got += a.address == row.address ? 'R' : a.address == "-" ? '-' : 'W';
            if (got.back() == 'W') std::printf("  %s gives %s\n", row.line, a.address.c_str());
        }
        EXPECT_EQ(row.today, got) << "[" << row.line << "] lenient, strict";
    }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// The anchors of the reading where other words look like them: a state and
// a five-digit number in a note after the ZIP code, a note ending in a state
// code without a ZIP code, a unit before the house number, a route with a
// comma before its box, and a city with its first letter wrong that only
// the second reading (the set's cities one letter from the typed words)
// finds (lenient: its AmendFlag says so; strict mode refuses a corrected
// city).
TEST(UsAddressGrammar, AnchorsAmongWordsThatLookLikeThem) {
    ustest::ShippedGrammar grammar;
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Sample"));
    const std::string kMain = "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250";
    const std::string kApt5 = "IL|62701|SPRINGFIELD|W WASHINGTON|ST||500||APT|5|||2005";
    const std::string kRoute = "IL|62521|DECATUR|RR 2|||15||||||9615";
    struct Case {
        const char* line;
        std::string lenient, strict;  // the address, or "-"
    };
    const Case cases[] = {
        {"150 N MAIN ST SPRINGFIELD IL 62701 GATE OR 76922 BLUE", kMain, kMain},
        {"150 N MAIN ST SPRINGFIELD IL 62701 CALL ME 11222", kMain, kMain},
        {"150 N MAIN ST SPRINGFIELD IL LEAVE IN BOX OR", kMain, kMain},
        {"150 N MAIN ST, SPRINGFIELD, IL, KNOCK TWICE IN ME", kMain, kMain},
        {"APT 5 500 W WASHINGTON ST SPRINGFIELD IL 62701", kApt5, kApt5},
        {"# 5, 500 W WASHINGTON ST, SPRINGFIELD IL 62701", kApt5, kApt5},
        {"RR 2, BOX 15, DECATUR, IL 62521", kRoute, kRoute},
        {"150 N MAIN ST, XPRINGFIELD, IL", kMain, "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.lenient, Validate(id, c.line, true).address) << c.line << " (lenient)";
        EXPECT_EQ(c.strict, Validate(id, c.line, false).address) << c.line << " (strict)";
    }
    const Answer near = Validate(id, "150 N MAIN ST, XPRINGFIELD, IL", true);
    EXPECT_EQ("4", near.flag);
    EXPECT_NE(std::string::npos, near.letters.find('b')) << near.letters;
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// Street names whose last word is also a street type (BROADWAY SHORE,
// CHESTNUT VIEW, LAKE SHORE DR) beside streets of the name's first word
// with a type, in another ZIP code of the city: the line's words read as
// the name, never the other street.
TEST(UsAddressGrammar, NamesEndingInATypeWord) {
    TestScratch scratch;
    auto range = [](const char* city, const char* zip, const char* pre, const char* name, const char* suffix,
                    const char* low, const char* high) {
        return std::string("D\t") + city + "\tTN\t" + zip + "\t" + pre + "\t" + name + "\t" + suffix + "\t\t\t" +
               low + "\t" + high + "\tO\t\t\t\t\t\t1000\t1049\tB\tS\n";
    };
    const std::string raw = scratch.Write(
        "raw.txt", range("NASHVILLE", "37207", "", "BROADWAY SHORE", "", "1101", "1199") +
                       range("NASHVILLE", "37208", "NW", "BROADWAY", "CT", "1101", "1199") +
                       range("NASHVILLE", "37207", "", "CHESTNUT VIEW", "", "1", "99") +
                       range("NASHVILLE", "37208", "", "CHESTNUT", "AVE", "1", "99") +
                       range("NASHVILLE", "37207", "", "LAKE SHORE", "DR", "201", "299") +
                       range("NASHVILLE", "37208", "", "LAKE", "ST", "201", "299") +
                       range("NASHVILLE", "37207", "", "MEADOW HAVEN", "", "301", "399") +
                       range("NASHVILLE", "37208", "", "MEADOW", "LN", "301", "399") +
                       range("NASHVILLE", "37207", "", "MONROE HOLLOW", "", "401", "499") +
                       range("NASHVILLE", "37208", "", "MONROE", "HOLW", "401", "499") +
                       range("NASHVILLE", "37207", "", "OAK", "CT", "1", "99") +
                       range("NASHVILLE", "37208", "", "OAK COURT", "", "1", "99") +
                       range("MEMPHIS", "38103", "", "BROADWAY", "AVE", "1101", "1199") +
                       range("MEMPHIS", "38103", "", "CHESTNUT", "ST", "1", "99"));
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built)) << built.Error;
    ustest::ShippedGrammar grammar("ARF/US/Names=" + scratch.Path("set") + "\n");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Names"));
    const std::string kShore = "TN|37207|NASHVILLE|BROADWAY SHORE|||1107||||||";
    const std::string kView = "TN|37207|NASHVILLE|CHESTNUT VIEW|||11||||||";
    const std::string kHaven = "TN|37207|NASHVILLE|MEADOW HAVEN|||311||||||";
    const std::string kLake = "TN|37207|NASHVILLE|LAKE SHORE|DR||211||||||";
    const std::string kOak = "TN|37207|NASHVILLE|OAK|CT||11||||||";
    struct Case {
        const char* line;
        const char *lenient, *strict;  // FlagString and AmendFlag
        std::string address;           // of both modes where they validate
    };
    const Case cases[] = {
        // The name as typed, with no type.
        {"1107 BROADWAY SHORE NASHVILLE TN 37207", "0 ", "0 ", kShore},
        {"1107 BROADWAY SHORE NASHVILLE TN", "4 f", "4 f", kShore},
        {"11 CHESTNUT VIEW NASHVILLE TN", "4 f", "4 f", kView},
        // A ZIP code of the city where a street of the name's first word has
        // the number: the street as typed, never that one.
        {"1107 BROADWAY SHORE NASHVILLE TN 37208", "4 g", "U g", kShore},
        {"1107 BROADWAY SHR, NASHVILLE, TN 37208", "4 g", "U g", kShore},
        {"11 CHESTNUT VIEW NASHVILLE TN 37208", "4 g", "U g", kView},
        {"311 MEADOW HAVEN NASHVILLE TN 37208", "4 g", "U g", kHaven},
        // A ZIP code of another city.
        {"1107 BROADWAY SHORE NASHVILLE TN 38103", "4 g", "U g", kShore},
        {"1107 BROADWAY SHR NASHVILLE TN 38103", "4 g", "U g", kShore},
        // With its type after it, or without.
        {"211 LAKE SHORE DR NASHVILLE TN 37208", "4 g", "U g", kLake},
        {"211 LAKE SHORE NASHVILLE TN", "4 fk", "4 fk", kLake},
        {"211 LAKE SHORE NASHVILLE TN 38103", "4 gk", "U gk", kLake},
        // The type word as the type where a street has it so.
        {"411 MONROE HOLLOW NASHVILLE TN 37208", "0 ", "0 ", "TN|37208|NASHVILLE|MONROE|HOLW||411||||||"},
        {"411 MONROE HOLLOW NASHVILLE TN 37207", "0 ", "0 ", "TN|37207|NASHVILLE|MONROE HOLLOW|||411||||||"},
        // A common type stays the type.
        {"11 OAK CT NASHVILLE TN 37207", "0 ", "0 ", kOak},
        {"11 OAK CT NASHVILLE TN 37208", "4 g", "U g", kOak},
        {"11 OAK COURT NASHVILLE TN 37208", "0 ", "0 ", "TN|37208|NASHVILLE|OAK COURT|||11||||||"},
        // A misspelt name with another type, a common one or not: the
        // city's one street close to it; never a street of the name's first
        // word where the type word read into the name gives another street.
        {"51 CHESTNTU TRL MEMPHIS TN 38103", "4 jl", "U jl", "TN|38103|MEMPHIS|CHESTNUT|ST||51||||||"},
        {"51 SHESTNUT TERRACE MEMPHIS TN 38103", "4 jl", "U jl", "TN|38103|MEMPHIS|CHESTNUT|ST||51||||||"},
        {"51 CHESTNTU AVE MEMPHIS TN 38103", "4 jl", "U jl", "TN|38103|MEMPHIS|CHESTNUT|ST||51||||||"},
        {"311 NEADOW HAVEN NASHVILLE TN 37208", "4 gj", "U gj", kHaven},
        {"311 NEADOW HAVEN NASHVILLE TN", "4 fj", "U fj", kHaven},
    };
    for (const Case& c : cases)
        for (bool lenient : {true, false}) {
            const Answer a = Validate(id, c.line, lenient);
            EXPECT_EQ(lenient ? c.lenient : c.strict, a.flag + " " + a.letters) << c.line;
            const bool validated = a.flag == "0" || a.flag == "4";
            EXPECT_EQ(validated ? c.address : "-", a.address) << c.line << (lenient ? " (lenient)" : " (strict)");
        }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// A small set of streets whose directions people write with dots, streets
// ending in a type, a post-direction or a unit, and cities of two words
// that are also street words (SPRING GROVE, LAKE FOREST).
class TypedSet {
  public:
    TypedSet() {
        const ustest::RawRange range;
        const std::string raw = scratch_.Write(
            "raw.txt",
            range("SPRING GROVE", "IL", "60088", "SW", "MONROE LAKE", "CT", "", "101", "199") +
                range("SPRING GROVE", "IL", "60088", "", "OAK", "ST", "", "1", "99") +
                range("SEATTLE", "WA", "98102", "NE", "DOGWOOD", "PL", "", "201", "399") +
                range("SEATTLE", "WA", "98102", "", "ALDER", "ST", "SW", "1", "99") +
                range("SEATTLE", "WA", "98108", "", "9TH", "ALY", "", "901", "999") +
                range("AUSTIN", "TX", "78703", "NE", "54TH", "TER", "SE", "201", "299") +
                range("CHICAGO", "IL", "60607", "", "SYCAMORE SHORE", "TRL", "", "101", "199") +
                range("CHICAGO", "IL", "60607", "", "MAPLE", "AVE", "N", "1", "99") +
                range("CHICAGO", "IL", "60607", "", "PINE", "ST", "", "1", "99", "APT") +
                range("SPRINGFIELD", "IL", "62706", "", "HIGHLAND", "LN", "", "701", "799") +
                range("LOS ANGELES", "CA", "90028", "", "SUNSET GROVE", "DR", "", "401", "499") +
                range("LAKE FOREST", "IL", "60045", "", "DEERPATH", "RD", "", "1", "99") +
                range("LAKE FOREST", "IL", "60045", "", "FOREST", "AVE", "", "1", "99"));
        UsBuildResult built;
        EXPECT_EQ(0, BuildUsArf(raw, scratch_.Path("set"), UsBuildOptions(), built)) << built.Error;
    }
    // The configuration line of the set under the given name (a name is
    // read once by the library: each test gives its own).
    std::string Config(const std::string& name) const { return "ARF/US/" + name + "=" + scratch_.Path("set") + "\n"; }

  private:
    TestScratch scratch_;
};

// Compound directions written with dots, before the name and after it, in
// every spelling, read as the one direction; a person's initial before the
// address stays outside it.
TEST(UsAddressGrammar, DottedDirections) {
    TypedSet set;
    ustest::ShippedGrammar grammar(set.Config("Dotted"));
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Dotted"));
    const std::string kMonroe = "IL|60088|SPRING GROVE|SW MONROE LAKE|CT||120||||||";
    const std::string kDogwood = "WA|98102|SEATTLE|NE DOGWOOD|PL||294||||||";
    const std::string kAlder = "WA|98102|SEATTLE|ALDER|ST|SW|12||||||";
    const std::string kTerrace = "TX|78703|AUSTIN|NE 54TH|TER|SE|253||||||";
    struct Case {
        const char* line;
        std::string address;  // in both modes
    };
    const Case cases[] = {
        {"120 S.W. MONROE LAKE CT, SPRING GROVE IL 60088", kMonroe},
        {"120 S. W. MONROE LAKE CT SPRING GROVE IL 60088", kMonroe},
        {"120 S.W MONROE LAKE CT SPRING GROVE, IL 60088", kMonroe},
        {"120 s.w.   monroe lake ct spring grove il 60088", kMonroe},
        {"294 N.e. Dogwood Place Seattle, Wa 98102", kDogwood},
        {"294 n. e. dogwood pl\nseattle wa 98102", kDogwood},
        {"12 ALDER ST S.W., SEATTLE WA 98102", kAlder},
        {"12 ALDER ST S. W. SEATTLE WA 98102", kAlder},
        {"12 Alder St s.w\tSeattle WA 98102", kAlder},
        {"253 n.e. 54th terrace s.e. austin tx 78703", kTerrace},
        {"253 N.E. 54TH TER SOUTHEAST AUSTIN TX 78703", kTerrace},
    };
    for (const Case& c : cases)
        for (bool lenient : {true, false}) {
            const Answer a = Validate(id, c.line, lenient);
            EXPECT_EQ("0 ", a.flag + " " + a.letters) << c.line << (lenient ? " (lenient)" : " (strict)");
            EXPECT_EQ(c.address, a.address) << c.line << (lenient ? " (lenient)" : " (strict)");
        }
    const Answer initial = Validate(id, "C. SMITH, 12 OAK ST, SPRING GROVE IL 60088", false);
    EXPECT_EQ("IL|60088|SPRING GROVE|OAK|ST||12||||||", initial.address);
    EXPECT_EQ("C SMITH", initial.pre);
    const Answer initials = Validate(id, "S. W. JONES 12 OAK ST SPRING GROVE IL 60088", false);
    EXPECT_EQ("IL|60088|SPRING GROVE|OAK|ST||12||||||", initials.address);
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// A line with the street, then the state and ZIP code and no city: the
// words before the state that end the street (a type, a post-direction, a
// unit) are read with the street and the ZIP code names the place. A city
// typed before the state is still read as the city, and a misspelt one is
// never glued to the type.
TEST(UsAddressGrammar, StreetThenStateWithoutACity) {
    TypedSet set;
    ustest::ShippedGrammar grammar(set.Config("NoCity"));
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.NoCity"));
    struct Case {
        const char* line;
        std::string address;  // in both modes, "-" for none
        const char* strict;   // FlagString and AmendFlag in strict mode
    };
    const Case cases[] = {
        {"177 SYCAMORE SHORE TRL, IL 60607", "IL|60607|CHICAGO|SYCAMORE SHORE|TRL||177||||||", "4 a"},
        {"177 Sycamore Shore Trail IL 60607", "IL|60607|CHICAGO|SYCAMORE SHORE|TRL||177||||||", "4 a"},
        {"976 9TH ALLEY WA 98108", "WA|98108|SEATTLE|9TH|ALY||976||||||", "4 a"},
        {"772 Highland Lane\nIllinois 62706", "IL|62706|SPRINGFIELD|HIGHLAND|LN||772||||||", "4 a"},
        {"12 MAPLE AVE N, IL 60607", "IL|60607|CHICAGO|MAPLE|AVE|N|12||||||", "4 a"},
        {"12 MAPLE AVE NORTH IL 60607", "IL|60607|CHICAGO|MAPLE|AVE|N|12||||||", "4 a"},
        {"12 PINE ST APT 5 IL 60607", "IL|60607|CHICAGO|PINE|ST||12||APT|5|||", "4 a"},
        {"12 PINE ST # 5, ILLINOIS 60607", "IL|60607|CHICAGO|PINE|ST||12||APT|5|||", "4 as"},
        {"177 SYCAMORE SHORE TRL IL 60607 312-555-0134 GATE 12345", "IL|60607|CHICAGO|SYCAMORE SHORE|TRL||177||||||",
         "4 a"},
        // Cities still read as cities.
        {"177 SYCAMORE SHORE TRL CHICAGO IL 60607", "IL|60607|CHICAGO|SYCAMORE SHORE|TRL||177||||||", "0 "},
        {"120 SW MONROE LAKE CT SPRING GROVE IL 60088", "IL|60088|SPRING GROVE|SW MONROE LAKE|CT||120||||||", "0 "},
        {"12 DEERPATH RD LAKE FOREST IL 60045", "IL|60045|LAKE FOREST|DEERPATH|RD||12||||||", "0 "},
        {"12 FOREST AVE LAKE FOREST IL 60045", "IL|60045|LAKE FOREST|FOREST|AVE||12||||||", "0 "},
        {"177 SYCAMORE SHORE TRL CHCAGO IL 60607", "IL|60607|CHICAGO|SYCAMORE SHORE|TRL||177||||||", "U b"},
        // No city and a ZIP code where the street is not: nothing.
        {"177 SYCAMORE SHORE TRL IL 60608", "-", "B "},
        // A misspelt city after the type: lenient mode corrects it, strict
        // mode refuses it, neither reads it with the type.
        {"413 SUNSET GROVE DR, LOS ANGEELS, CA 90028", "CA|90028|LOS ANGELES|SUNSET GROVE|DR||413||||||", "U b"},
    };
    for (const Case& c : cases) {
        const Answer lenient = Validate(id, c.line, true);
        EXPECT_EQ(c.address, lenient.address) << c.line << " (lenient)";
        const Answer strict = Validate(id, c.line, false);
        EXPECT_EQ(c.strict, strict.flag + " " + strict.letters) << c.line << " (strict)";
        EXPECT_EQ(strict.flag == "U" ? "-" : c.address, strict.address) << c.line << " (strict)";
    }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// No city and a street whose last word ends no street (its type left out,
// another word for it, or the name misspelt): with no reading of a city
// that matches the line, the words before the state are read as the street
// of the ZIP code. What the line corrects stays refused in strict mode.
TEST(UsAddressGrammar, StreetWithoutItsTypeThenStateWithoutACity) {
    TypedSet set;
    ustest::ShippedGrammar grammar(set.Config("NoCityNoType"));
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.NoCityNoType"));
    const std::string kHighland = "IL|62706|SPRINGFIELD|HIGHLAND|LN||745||||||";
    const std::string kSycamore = "IL|60607|CHICAGO|SYCAMORE SHORE|TRL||133||||||";
    const std::string kSunset = "CA|90028|LOS ANGELES|SUNSET GROVE|DR||466||||||";
    struct Case {
        const char* line;
        std::string lenient;  // the address, "-" for none
        const char* strict;   // FlagString and AmendFlag in strict mode
    };
    const Case cases[] = {
        {"745 HIGHLAND, IL 62706", kHighland, "4 ak"},
        {"745 highland illinois 62706 ring twice", kHighland, "4 ak"},
        {"133 SYCAMORE SHORE IL 60607", kSycamore, "4 ak"},
        {"J ROSS\n466 Sunset Grove\nCA 90028", kSunset, "4 ak"},
        {"745 HIGHLNAD, IL 62706", kHighland, "U ajk"},
        {"133 SYCAMORE SHOER IL 60607", kSycamore, "U ajk"},
        // A type word that is no street's last word, read as the city with
        // the ZIP code (c), weighs more than a type left out.
        {"133 SYCAMORE SHORE CIRCLE IL 60607", kSycamore, "U al"},
        // The ZIP code of no such street: nothing.
        {"745 HIGHLAND IL 60607", "-", "I c"},
    };
    for (const Case& c : cases) {
        const Answer lenient = Validate(id, c.line, true);
        EXPECT_EQ(c.lenient, lenient.address) << c.line << " (lenient)";
        const Answer strict = Validate(id, c.line, false);
        EXPECT_EQ(c.strict, strict.flag + " " + strict.letters) << c.line << " (strict)";
        EXPECT_EQ(strict.flag == "4" ? c.lenient : "-", strict.address) << c.line << " (strict)";
    }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// No ZIP code and a city that the set does not know as typed (its first
// letter changed), with notes, a country or contact details after the
// state: the state after the street part ends the address, the words
// between the street's end and the state are the city, and the second
// reading finds the city the typed words are one letter from. Strict mode
// refuses the corrected city; no row names another address. A state word
// in a street or city name stays a name.
TEST(UsAddressGrammar, UnknownCityBeforeTheStateAndWordsAfterIt) {
    TestScratch scratch;
    auto range = [](const char* city, const char* state, const char* zip, const char* pre, const char* name,
                    const char* suffix, const char* low, const char* high, const char* unit = "",
                    const char* post = "") {
        return std::string("D\t") + city + "\t" + state + "\t" + zip + "\t" + pre + "\t" + name + "\t" + suffix +
               "\t" + post + "\t\t" + low + "\t" + high + "\tB\t\t" + unit + "\t" + (*unit ? "1\t9\tB" : "\t\t") +
               "\t1000\t1049\tB\tS\n";
    };
    const std::string raw = scratch.Write(
        "raw.txt", range("BRENTWOOD", "TN", "37027", "", "ORCHARD KNOLL", "AVE", "1", "99") +
                       range("GALENA", "IL", "61036", "S", "4TH", "ST", "1", "99") +
                       range("MERIDIAN", "ID", "83642", "", "ELM", "CT", "1", "99") +
                       range("KEENE", "NH", "03431", "N", "BIRCH WOOD", "DR", "1", "99") +
                       range("SALINAS", "CA", "93901", "W", "14TH", "ST", "300", "398") +
                       range("SALINAS", "CA", "93901", "N", "CAMINO DE ORO", "RD", "300", "398") +
                       range("TAMPA", "FL", "33602", "NE", "FERN VIEW", "LN", "1", "99") +
                       range("AKRON", "OH", "44308", "", "3RD", "ST", "1", "99", "", "NE") +
                       range("DULUTH", "MN", "55802", "", "HARBOR", "DR", "1", "99", "STE") +
                       range("LIMA", "OH", "45801", "N", "OLD INDIANA", "TRL", "1", "99") +
                       range("PORT WASHINGTON", "NY", "11050", "", "MAIN", "ST", "100", "198") +
                       range("KANSAS CITY", "MO", "64105", "", "OAK", "ST", "1", "99") +
                       range("LA PORTE", "IN", "46350", "", "PINE", "ST", "1", "99") +
                       range("PENDLETON", "OR", "97801", "", "WASHINGTON", "AVE", "1", "99") +
                       range("CEDAR FALLS", "IA", "50613", "", "ELM", "ST", "1", "99") +
                       range("OMAHA", "NE", "68102", "", "CEDAR", "LN", "1", "99") +
                       range("DETROIT", "MI", "48226", "", "CHESTNUT WOOD", "CT", "1", "99") +
                       range("PEORIA", "IL", "61602", "", "MAPLE", "LN", "1", "99") +
                       range("SAN JOSE", "CA", "95113", "", "4TH", "WAY", "1", "99"));
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built)) << built.Error;
    ustest::ShippedGrammar grammar("ARF/US/Unknown=" + scratch.Path("set") + "\n");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Unknown"));
    struct Row {
        const char* line;
        std::string address;  // lenient; strict gives none
        const char* post;     // the words after the address (lenient)
    };
    const Row rows[] = {
        // A note after the state, on the city's line or its own.
        {"41 ORCHARD KNOLL AVE\nTRENTWOOD, TN PLEASE RING TWICE 2", "TN|37027|BRENTWOOD|ORCHARD KNOLL|AVE||41||||||",
         "PLEASE RING TWICE 2"},
        {"41 ORCHARD KNOLL AVE TRENTWOOD TN LEAVE IN THE BOX", "TN|37027|BRENTWOOD|ORCHARD KNOLL|AVE||41||||||",
         "LEAVE IN THE BOX"},
        // The city after a comma on the street's line.
        {"41 ORCHARD KNOLL AVE, TRENTWOOD, TN, CALL ME", "TN|37027|BRENTWOOD|ORCHARD KNOLL|AVE||41||||||", "CALL ME"},
        // A person before it and a phone after; a full state name.
        {"Okafor, Jude, 12 S 4th Street, Kalena Illinois, +1 815 555 0183", "IL|61036|GALENA|S 4TH|ST||12||||||", ""},
        {"18 ELM ct PERIDIAN idaho\nBACK DOOR", "ID|83642|MERIDIAN|ELM|CT||18||||||", "BACK DOOR"},
        // The state, then the country and a note.
        {"9 ELM court,, PERIDIAN ID usa 77 fragile goods", "ID|83642|MERIDIAN|ELM|CT||9||||||", "USA 77 FRAGILE GOODS"},
        // No type where the street's end and the city meet.
        {"66 NORTH BIRCH WOOD REENE, NH\r\nUSA\r\nNO CALLS", "NH|03431|KEENE|N BIRCH WOOD|DR||66||||||",
         "USA NO CALLS"},
        // A numbered street, lower case and tabs.
        {"310 WEST 14TH\nTALINAS, CA 2 BOXES", "CA|93901|SALINAS|W 14TH|ST||310||||||", "2 BOXES"},
        {"5 ne fern view ln\nvampa fl, 3 parcels, TEL (813) 555-0142", "FL|33602|TAMPA|NE FERN VIEW|LN||5||||||",
         "3 PARCELS"},
        {"27 3RD ST NE BKRON OH\tSIGN REQUIRED\tCELL (330) 555-0110", "OH|44308|AKRON|3RD|ST|NE|27||||||",
         "SIGN REQUIRED"},
        // A unit before the city.
        {"7 HARBOR DR SUITE 5 FULUTH,\t mn\r\nusa", "MN|55802|DULUTH|HARBOR|DR||7||STE|5|||", "USA"},
        // State words in the street's name and the city's.
        {"310 N CAMINO DE ORO RD\nTALINAS CA 2 BOXES", "CA|93901|SALINAS|N CAMINO DE ORO|RD||310||||||", "2 BOXES"},
        {"12 N OLD INDIANA TRL XIMA OH RING BELL", "OH|45801|LIMA|N OLD INDIANA|TRL||12||||||", "RING BELL"},
        {"120 MAIN ST XORT WASHINGTON NY\nLEAVE AT DOOR", "NY|11050|PORT WASHINGTON|MAIN|ST||120||||||",
         "LEAVE AT DOOR"},
        {"14 ELM XEDAR FALLS, IA\nPUT BY DOOR", "IA|50613|CEDAR FALLS|ELM|ST||14||||||", "PUT BY DOOR"},
        {"49 cedar qmaha ne\nbin by the gate 3", "NE|68102|OMAHA|CEDAR|LN||49||||||", "BIN BY THE GATE 3"},
        {"36 CHESTNUT WOOD CT, XETROIT MI", "MI|48226|DETROIT|CHESTNUT WOOD|CT||36||||||", ""},
        {"23 MAPLE LN, GEORIA, IL", "IL|61602|PEORIA|MAPLE|LN||23||||||", ""},
        {"66 4TH WAY, KAN JOSE, CA", "CA|95113|SAN JOSE|4TH|WAY||66||||||", ""},
        // A number that ends a note after the state is no ZIP code.
        {"41 ORCHARD KNOLL AVE TRENTWOOD TN, GATE CODE 48213", "TN|37027|BRENTWOOD|ORCHARD KNOLL|AVE||41||||||",
         "GATE CODE 48213"},
        {"12 OAK ST KANSAS XITY MO SIGN FOR IT", "MO|64105|KANSAS CITY|OAK|ST||12||||||", "SIGN FOR IT"},
        {"12 PINE ST LA XORTE IN OK TO LEAVE", "IN|46350|LA PORTE|PINE|ST||12||||||", "OK TO LEAVE"},
        {"12 WASHINGTON AVE\nQENDLETON OR, GATE CODE 4", "OR|97801|PENDLETON|WASHINGTON|AVE||12||||||",
         "GATE CODE 4"},
    };
    for (const Row& row : rows) {
        const Answer lenient = Validate(id, row.line, true);
        EXPECT_EQ(row.address, lenient.address) << row.line << " (lenient)";
        EXPECT_NE(std::string::npos, lenient.letters.find('b')) << row.line << ": " << lenient.letters;
        EXPECT_EQ(row.post, lenient.post) << row.line;
        EXPECT_EQ("-", Validate(id, row.line, false).address) << row.line << " (strict)";
    }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// Readings that take a street's words for the city or the state lose to the
// reading of the whole street: the answer names the typed street, or the
// refusal that the whole street earns (U) keeps its parts as typed.
TEST(UsAddressGrammar, StreetWordsAreNotTheCityOrTheState) {
    TestScratch scratch;
    auto range = [](const char* city, const char* state, const char* zip, const char* pre, const char* name,
                    const char* suffix, const char* low, const char* high, const char* post = "") {
        return std::string("D\t") + city + "\t" + state + "\t" + zip + "\t" + pre + "\t" + name + "\t" + suffix +
               "\t" + post + "\t\t" + low + "\t" + high + "\tB\t\t\t\t\t\t1000\t1049\tB\tS\n";
    };
    const std::string raw = scratch.Write(
        "raw.txt",
        // Another ZIP code of the city has the typed street; the typed one
        // has the name without its type and a street of its first word.
        range("FAIRVIEW", "OR", "97024", "", "QUILL GLEN", "", "1", "99") +
            range("FAIRVIEW", "OR", "97024", "", "QUILL", "CIR", "100", "198") +
            range("FAIRVIEW", "OR", "97030", "", "QUILL GLEN", "WAY", "1", "99") +
            // A name word that is a type too after a direction; no such
            // state in the set as the type CT.
            range("FAIRVIEW", "OR", "97024", "W", "PINE POINT", "CT", "1", "99") +
            // A post-direction before the state's code.
            range("LYNCHBURG", "VA", "24501", "", "HOLLIS", "RD", "1", "99", "W") +
            range("BECKLEY", "WV", "25801", "", "HOLLIS", "RD", "1", "99"));
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built)) << built.Error;
    ustest::ShippedGrammar grammar("ARF/US/Misread=" + scratch.Path("set") + "\n");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Misread"));
    struct Row {
        const char* line;
        const char* lenient;  // FlagString and AmendFlag
        const char* strict;
        const char* read;     // the parts of the lenient record
    };
    const Row rows[] = {
        // The typed street in another ZIP code of the city, beside a name
        // without a type in the typed one: too many differences, never the
        // city read as GLEN WAY FAIRVIEW or WAY, FAIRVIEW.
        {"40 QUILL GLEN WAY, FAIRVIEW, OR 97024", "U g", "U g", "OR|97024|FAIRVIEW|QUILL GLEN|WAY"},
        // The city's first letter changed or two of its neighbours swapped
        // (the first too; the second reading, lenient only), the street
        // misspelt, no ZIP code: one slip in each; two in the city are too
        // many.
        {"30 W PINE POINT CT, AFIRVIEW OR", "4 fb", "B ", "OR|97024|FAIRVIEW|W PINE POINT|CT"},
        {"30 W PINE QOINT CT, XAIRVIEW OR", "4 fjb", "B ", "OR|97024|FAIRVIEW|W PINE POINT|CT"},
        {"30 W PINE QOINT CT, AFIRVIEW OR", "4 fjb", "B ", "OR|97024|FAIRVIEW|W PINE POINT|CT"},
        {"30 W PINE POINT CT, AFIRVEIW OR", "B ", "B ", "OR||AFIRVEIW|W PINE POINT|CT"},
        // W before VA: the street's where the ZIP code is Virginia's, with
        // or without a comma after it; West Virginia's where it is that
        // state's.
        {"12 HOLLIS RD W VA 24501", "4 a", "4 a", "VA|24501|LYNCHBURG|HOLLIS|RD"},
        {"12 HOLLIS RD W, VA 24501", "4 a", "4 a", "VA|24501|LYNCHBURG|HOLLIS|RD"},
        {"12 HOLLIS RD W VA 25801", "4 a", "4 a", "WV|25801|BECKLEY|HOLLIS|RD"},
    };
    for (const Row& row : rows) {
        const Answer lenient = Validate(id, row.line, true);
        EXPECT_EQ(row.lenient, lenient.flag + " " + lenient.letters) << row.line;
        EXPECT_EQ(row.read, lenient.read) << row.line;
        const Answer strict = Validate(id, row.line, false);
        EXPECT_EQ(row.strict, strict.flag + " " + strict.letters) << row.line;
    }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// A type word in full that ends the street (HAZEL LANE), with a ZIP code
// that holds the name only with another type: the word is the line's type,
// never a word of another street's name one letter from it (HAZEL LAKE WAY,
// HAZEL LAKE DR); the tolerant look-ups keep it as typed.
TEST(UsAddressGrammar, TypeWordNeverSpeltAsAnotherNameWord) {
    TestScratch scratch;
    auto range = [](const char* zip, const char* name, const char* suffix, const char* low, const char* high,
                    const char* pre = "", const char* post = "") {
        return std::string("D\tBRISTOL\tTN\t") + zip + "\t" + pre + "\t" + name + "\t" + suffix + "\t" + post + "\t\t" +
               low + "\t" + high + "\tB\t\t\t\t\t\t1000\t1049\tB\tS\n";
    };
    const std::string raw = scratch.Write(
        "raw.txt", range("37620", "HAZEL", "LN", "300", "398") + range("37621", "HAZEL", "PKWY", "300", "398") +
                       range("37622", "HAZEL LAKE", "WAY", "300", "398") +
                       range("37620", "ORCHARD VALLEY", "RD", "500", "598") +
                       range("37621", "ORCHARD", "ALY", "500", "598") + range("37621", "TULIP", "LN", "1", "99") +
                       range("37620", "FERN", "ST", "600", "698") + range("37622", "FERN GLEN", "", "600", "698") +
                       range("37620", "ASPEN", "ST", "1", "99") + range("37621", "ASPEN HILL", "", "1", "99") +
                       range("37620", "BIRCH", "CT", "101", "199") + range("37621", "NORTH BIRCH", "RD", "101", "199") +
                       range("37620", "NORTH BIRCH", "PKWY", "101", "199"));
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built)) << built.Error;
    ustest::ShippedGrammar grammar("ARF/US/TypeWord=" + scratch.Path("set") + "\n");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.TypeWord"));
    struct Case {
        const char* line;
        std::string lenient;  // the address, "-" for none
    };
    const Case cases[] = {
        // Another type of the name in the typed ZIP code: too many differences.
        {"377 HAZEL LANE BRISTOL TN 37621", "-"},
        {"377 HAZEL LANE BRISTOL TN", "TN|37620|BRISTOL|HAZEL|LN||377||||||"},
        {"377 Hazel Lane, Bristol, TN 37621", "-"},
        // The name as the set has it still reads; the name's own words may
        // be misspelt beside the type word.
        {"377 HAZEL LAKE WAY BRISTOL TN 37622", "TN|37622|BRISTOL|HAZEL LAKE|WAY||377||||||"},
        {"377 HAZEL LN BRISTOL TN 37620", "TN|37620|BRISTOL|HAZEL|LN||377||||||"},
        {"577 ORCHADR VALLEY RD BRISTOL TN 37620", "TN|37620|BRISTOL|ORCHARD VALLEY|RD||577||||||"},
        {"12 TULIP LANE BRISTOL TN 37621", "TN|37621|BRISTOL|TULIP|LN||12||||||"},
        // The street of the typed words' roles in another ZIP code of the
        // city, where the typed one has only a name one letter from them.
        {"577 ORCHARD ALLEY BRISTOL TN 37620", "TN|37621|BRISTOL|ORCHARD|ALY||577||||||"},
        // An uncommon type word (GLEN, MILL) with the name or the city
        // misspelt or no ZIP code: never the street of the name's first word
        // with another type where a street of the city is named with the word.
        {"611 FREN GLEN BRISTOL TN 37620", "TN|37622|BRISTOL|FERN GLEN|||611||||||"},
        {"611 FERN GLEN, BRISTL TN", "TN|37622|BRISTOL|FERN GLEN|||611||||||"},
        // With no street of the name of that type, the word is the name's
        // own misspelt (MILL for HILL), never the type given otherwise.
        {"21 ASPEN MILL, BRISTL TN", "TN|37621|BRISTOL|ASPEN HILL|||21||||||"},
        {"21 ASPEN MILL BRISTOL TN", "TN|37621|BRISTOL|ASPEN HILL|||21||||||"},
        // A direction in full before the name, where a street of the city
        // is named with it: never the street without it of another type.
        {"143 NORTH BIRCH RD BRISTOL TN 37620", "-"},
        {"143 NORTH BIRCH RD, BRISTOL, TN 37620 USA", "-"},
        {"143 NORTH BIRCH RD BRISTOL TN 37621", "TN|37621|BRISTOL|NORTH BIRCH|RD||143||||||"},
        // No street of the city named with the word: the type given otherwise.
        {"21 ASPEN HOLLOW BRISTOL TN 37620", "TN|37620|BRISTOL|ASPEN|ST||21||||||"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.lenient, Validate(id, c.line, true).address) << c.line << " (lenient)";
        const Answer strict = Validate(id, c.line, false);
        if (strict.address != "-") {
            EXPECT_EQ(c.lenient, strict.address) << c.line << " (strict)";
        }
    }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// Parts as people write them otherwise than the set: a suffix of a name in
// full, a house number with a hyphen and a letter, unit words and street
// types in short forms, states in older short forms, notes with numbers
// before the house number. Each row gives the address of lenient mode and
// whether strict mode gives it too (else none); no row names another.
TEST(UsAddressGrammar, PartsWrittenOtherwise) {
    TestScratch scratch;
    auto range = [](const char* city, const char* state, const char* zip, const char* pre, const char* name,
                    const char* suffix, const char* low, const char* high, const char* unit = "",
                    const char* unitLow = "", const char* unitHigh = "") {
        return std::string("D\t") + city + "\t" + state + "\t" + zip + "\t" + pre + "\t" + name + "\t" + suffix +
               "\t\t\t" + low + "\t" + high + "\tB\t\t" + unit + "\t" + unitLow + "\t" + unitHigh + "\t" +
               (*unit ? "B" : "") + "\t1000\t1049\tB\tS\n";
    };
    const std::string raw = scratch.Write(
        "raw.txt",
        range("MACON", "GA", "31201", "", "MARTIN LUTHER KING JR", "BLVD", "100", "998") +
            range("MACON", "GA", "31201", "", "HENRY FORD SR", "PKWY", "1", "99") +
            range("MACON", "GA", "31201", "", "MULBERRY", "ST", "1", "99", "STE", "1", "400") +
            range("NAMPA", "ID", "83651", "", "COTTONWOOD", "TRL", "1", "99") +
            range("NAMPA", "ID", "83651", "", "WARM SPRINGS", "LOOP", "200", "298") +
            range("FLINT", "MI", "48502", "", "SAGINAW", "ST", "500", "598") +
            range("FLINT", "MI", "48502", "", "COURT", "ST", "354", "354", "APT", "A", "F") +
            range("FLINT", "MI", "48502", "", "GARLAND", "ST", "1", "99", "FL", "1", "9") +
            range("FLINT", "MI", "48502", "", "4 H CAMP", "RD", "1", "99") +
            range("FRESNO", "CA", "93721", "", "TULARE", "ST", "1", "99", "RM", "1", "300") +
            range("FRESNO", "CA", "93721", "", "BLACKSTONE", "AVE", "1", "99") +
            range("ERIE", "PA", "16501", "", "PEACH", "ST", "1", "99", "UNIT", "1", "40") +
            range("ERIE", "PA", "16501", "", "STATE", "ST", "1", "99") +
            range("LOWELL", "MA", "01852", "", "MERRIMACK", "ST", "1", "99") +
            range("YAKIMA", "WA", "98901", "", "NACHES", "AVE", "1", "99") +
            range("CHATTANOOGA", "TN", "37402", "", "BROAD", "ST", "1", "99") +
            range("CHATTANOOGA", "TN", "37402", "", "BRECKENRIDGE", "DR", "1", "99") +
            range("CHATTANOOGA", "TN", "37402", "", "HARRINGTON", "RD", "1", "99") +
            range("CHATTANOOGA", "TN", "37402", "", "HERRINGTON", "RD", "1", "99"));
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built)) << built.Error;
    ustest::ShippedGrammar grammar("ARF/US/Otherwise=" + scratch.Path("set") + "\n");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Otherwise"));
    const std::string kKing = "GA|31201|MACON|MARTIN LUTHER KING JR|BLVD||";
    struct Row {
        const char* line;
        std::string address;  // lenient
        bool strict;          // strict mode gives it too
    };
    const Row rows[] = {
        // A name's suffix in full.
        {"412 Martin Luther King Junior Blvd, Macon, GA 31201", kKing + "412||||||", true},
        {"412 MARTIN LUTHER KING JUNIOR BOULEVARD MACON GA", kKing + "412||||||", true},
        {"7 henry ford senior pkwy macon ga 31201", "GA|31201|MACON|HENRY FORD SR|PKWY||7||||||", true},
        // A house number with a hyphen and a letter: the number with its
        // letter, or the number and the unit where the set has units.
        {"569-B SAGINAW ST FLINT MI 48502", "MI|48502|FLINT|SAGINAW|ST||569B||||||", true},
        {"354-B Court St, Flint, MI 48502", "MI|48502|FLINT|COURT|ST||354||APT|B|||", true},
        {"12 4-H CAMP RD FLINT MI 48502", "MI|48502|FLINT|4 H CAMP|RD||12||||||", true},
        // Unit words before their number after the street, # glued.
        {"12 GARLAND ST FLR 3 FLINT MI 48502", "MI|48502|FLINT|GARLAND|ST||12||FL|3|||", true},
        {"12 Garland St Fl 3, Flint, MI 48502", "MI|48502|FLINT|GARLAND|ST||12||FL|3|||", true},
        {"12 GARLAND ST FLR3\nFLINT MI 48502", "MI|48502|FLINT|GARLAND|ST||12||FL|3|||", true},
        {"40 PEACH ST U 7 ERIE PA 16501", "PA|16501|ERIE|PEACH|ST||40||UNIT|7|||", true},
        {"40 PEACH ST UNT 7 ERIE PA 16501", "PA|16501|ERIE|PEACH|ST||40||UNIT|7|||", true},
        {"40 Peach St Unt#7 Erie PA 16501", "PA|16501|ERIE|PEACH|ST||40||UNIT|7|||", true},
        {"22 MULBERRY ST STE#210 MACON GA 31201", "GA|31201|MACON|MULBERRY|ST||22||STE|210|||", true},
        {"9 TULARE ST RM 104 FRESNO CA 93721", "CA|93721|FRESNO|TULARE|ST||9||RM|104|||", true},
        // Street types and states in short forms.
        {"250 WARM SPRINGS LP NAMPA ID 83651", "ID|83651|NAMPA|WARM SPRINGS|LOOP||250||||||", true},
        {"31 Cottonwood Tr Nampa Ida 83651", "ID|83651|NAMPA|COTTONWOOD|TRL||31||||||", true},
        {"31 COTTONWOOD TRL NAMPA IDA", "ID|83651|NAMPA|COTTONWOOD|TRL||31||||||", true},
        {"577 Saginaw St, Flint, Mich.", "MI|48502|FLINT|SAGINAW|ST||577||||||", true},
        {"5 BLACKSTONE AVE FRESNO CALIF", "CA|93721|FRESNO|BLACKSTONE|AVE||5||||||", true},
        {"18 State St Erie Penn 16501", "PA|16501|ERIE|STATE|ST||18||||||", true},
        {"63 MERRIMACK ST LOWELL MASS", "MA|01852|LOWELL|MERRIMACK|ST||63||||||", true},
        {"8 Naches Ave, Yakima, Wash.", "WA|98901|YAKIMA|NACHES|AVE||8||||||", true},
        // Notes with numbers before the address never give the house number.
        {"DOCK 3 31 COTTONWOOD TRL NAMPA ID 83651", "ID|83651|NAMPA|COTTONWOOD|TRL||31||||||", true},
        {"Gate 12, 31 Cottonwood Trl, Nampa, ID 83651", "ID|83651|NAMPA|COTTONWOOD|TRL||31||||||", true},
        {"BAY FOUR 31 COTTONWOOD TRL NAMPA ID", "ID|83651|NAMPA|COTTONWOOD|TRL||31||||||", true},
        {"3RD FLOOR, 31 COTTONWOOD TRL, NAMPA ID 83651", "ID|83651|NAMPA|COTTONWOOD|TRL||31||||||", true},
        {"2nd door 31 Cottonwood Trl Nampa ID 83651", "ID|83651|NAMPA|COTTONWOOD|TRL||31||||||", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.address, Validate(id, row.line, true).address) << row.line << " (lenient)";
        EXPECT_EQ(row.strict ? row.address : "-", Validate(id, row.line, false).address) << row.line << " (strict)";
    }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// Hyphens, directions and states as people write them around a street
// whose parts the set holds otherwise: a hyphen before a one-letter
// direction or after a unit written before the house number, a
// post-direction in two words, a state code with dots. Each row gives the
// address of lenient mode and whether strict mode gives it too (else none);
// no row names another.
TEST(UsAddressGrammar, HyphensDirectionsAndDottedStates) {
    TestScratch scratch;
    auto range = [](const char* city, const char* state, const char* zip, const char* pre, const char* name,
                    const char* suffix, const char* post, const char* low, const char* high, const char* unit = "",
                    const char* unitLow = "", const char* unitHigh = "") {
        return std::string("D\t") + city + "\t" + state + "\t" + zip + "\t" + pre + "\t" + name + "\t" + suffix +
               "\t" + post + "\t\t" + low + "\t" + high + "\tB\t\t" + unit + "\t" + unitLow + "\t" + unitHigh +
               "\t" + (*unit ? "B" : "") + "\t1000\t1049\tB\tS\n";
    };
    const std::string raw = scratch.Write(
        "raw.txt",
        range("MODESTO", "CA", "95354", "S", "ALMOND GROVE", "AVE", "", "100", "198") +
            range("MODESTO", "CA", "95354", "", "CEDAR KNOLL", "DR", "", "140", "140", "STE", "1", "40") +
            range("MODESTO", "CA", "95354", "", "QUAIL", "RUN", "", "100", "198") +
            range("MODESTO", "CA", "95354", "", "HARBOR VIEW", "TER", "NE", "1", "99") +
            range("MODESTO", "CA", "95354", "", "OLD MILL", "HWY", "SW", "100", "198") +
            range("YAKIMA", "WA", "98901", "", "NACHES", "AVE", "", "1", "99") +
            range("LOWELL", "MA", "01852", "", "MERRIMACK", "ST", "", "1", "99") +
            range("MODESTO", "CA", "95354", "E", "12TH", "ALY", "", "100", "198") +
            range("MODESTO", "CA", "95354", "W", "12TH", "ALY", "", "100", "198") +
            range("MODESTO", "CA", "95354", "", "ORCHID", "TER", "SW", "1", "99") +
            range("MODESTO", "CA", "95354", "", "ORCHID", "TER", "NE", "1", "99") +
            range("JOPLIN", "MO", "64801", "NW", "HERON", "TER", "W", "200", "298") +
            range("JOPLIN", "MO", "64804", "", "HERON", "TER", "", "200", "298"));
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built)) << built.Error;
    ustest::ShippedGrammar grammar("ARF/US/Hyphens=" + scratch.Path("set") + "\n");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Hyphens"));
    const std::string kAlmond = "CA|95354|MODESTO|S ALMOND GROVE|AVE||124||||||";
    const std::string kKnoll = "CA|95354|MODESTO|CEDAR KNOLL|DR||140||STE|";
    const std::string kHarbor = "CA|95354|MODESTO|HARBOR VIEW|TER|NE|18||||||";
    struct Row {
        const char* line;
        std::string address;  // lenient
        bool strict;          // strict mode gives it too
    };
    const Row rows[] = {
        // A one-letter direction after a hyphen is the street's, not the
        // number's letter; a letter that is no direction stays the number's.
        {"124 - s almond grove avenue, Modesto, CA 95354", kAlmond, true},
        {"124-S ALMOND GROVE AVE MODESTO CA 95354", kAlmond, true},
        {"124-S, ALMOND GROVE AVE, MODESTO CA 95354", kAlmond, true},
        {"124-B QUAIL RUN MODESTO CA 95354", "CA|95354|MODESTO|QUAIL|RUN||124B||||||", true},
        // A unit before the house number with a hyphen between.
        {"STE. 12 - 140 Cedar Knoll Dr, Modesto, CA 95354", kKnoll + "12|||", true},
        {"# 7 - 140 CEDAR KNOLL DR MODESTO CA 95354", kKnoll + "7|||", true},
        {"SUITE 30-140 CEDAR KNOLL DRIVE MODESTO CA", kKnoll + "30|||", true},
        {"140-142 QUAIL RUN MODESTO CA 95354", "CA|95354|MODESTO|QUAIL|RUN||140|142|||||", true},
        // After the street, the unit's numbers stay together.
        {"140 CEDAR KNOLL DR STE 12-14 MODESTO CA 95354", kKnoll + "12-14|||", false},
        // A post-direction in two words.
        {"18 Harbor View Ter North East, Modesto CA 95354", kHarbor, true},
        {"18 HARBOR VIEW TERRACE NORTH EAST MODESTO CA", kHarbor, true},
        {"150 OLD MILL HIGHWAY SOUTH WEST MODESTO CA 95354", "CA|95354|MODESTO|OLD MILL|HWY|SW|150||||||", true},
        // A state code with dots.
        {"8 Naches Ave, Yakima, W.a. 98901", "WA|98901|YAKIMA|NACHES|AVE||8||||||", true},
        {"63 MERRIMACK ST LOWELL M.A.", "MA|01852|LOWELL|MERRIMACK|ST||63||||||", true},
        {"18 HARBOR VIEW TER NE, MODESTO, C.A. 95354", kHarbor, true},
        // A direction on the other side of the name than the street has it:
        // the street of that direction (lenient only), not one of another.
        {"150 12TH ALY WEST, MODESTO, CA 95354", "CA|95354|MODESTO|W 12TH|ALY||150||||||", false},
        {"150 12th Alley E Modesto CA", "CA|95354|MODESTO|E 12TH|ALY||150||||||", false},
        {"40 SW ORCHID TERRACE MODESTO CA 95354", "CA|95354|MODESTO|ORCHID|TER|SW|40||||||", false},
        {"40 S ORCHID TER MODESTO CA 95354", "-", false},
        // Two directions left out in the typed ZIP code, or the street as
        // typed in another of the city's: the line names either.
        {"240 HERON TER, JOPLIN, MO 64801", "-", false},
        {"240 HERON TER JOPLIN MO 64804", "MO|64804|JOPLIN|HERON|TER||240||||||", true},
        {"240 NW HERON TER W JOPLIN MO 64801", "MO|64801|JOPLIN|NW HERON|TER|W|240||||||", true},
        {"240 NW HERON TER JOPLIN MO 64801", "MO|64801|JOPLIN|NW HERON|TER|W|240||||||", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.address, Validate(id, row.line, true).address) << row.line << " (lenient)";
        EXPECT_EQ(row.strict ? row.address : "-", Validate(id, row.line, false).address) << row.line << " (strict)";
    }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// Names typed with two slips (letters changed, dropped or swapped): a long
// street word where the city has that street alone so near, and a city
// without a ZIP code where the state has that city alone so near (lenient
// only). Where two are as near, or the word is short, nothing.
TEST(UsAddressGrammar, NamesSlippedTwice) {
    TestScratch scratch;
    auto range = [](const char* city, const char* zip, const char* name, const char* suffix) {
        return std::string("D\t") + city + "\tTN\t" + zip + "\t\t" + name + "\t" + suffix +
               "\t\t\t1\t99\tB\t\t\t\t\t\t1000\t1049\tB\tS\n";
    };
    const std::string raw = scratch.Write(
        "raw.txt", range("CHATTANOOGA", "37402", "BROAD", "ST") + range("CHATTANOOGA", "37402", "BRECKENRIDGE", "DR") +
                       range("CHATTANOOGA", "37402", "HARRINGTON", "RD") +
                       range("CHATTANOOGA", "37402", "HERRINGTON", "RD") +
                       range("CHATTANOOGA", "37402", "HAMPTON", "ST") + range("CHATTANOOGA", "37402", "HAMLIN", "ST") +
                       range("CHATTANOOGA", "37402", "CHEROKEE", "BLVD") +
                       range("CHATTANOOGA", "37403", "WOODLAWN", "AVE") +
                       range("CHATTANOOGA", "37403", "BRECKENRIDGE", "CT") + range("MURFREESBORO", "37130", "MAPLE", "ST") +
                       range("HARTSVILLE", "37074", "GAY", "ST") + range("HARTSDALE", "37075", "GAY", "ST") +
                       range("MURFREESBORO", "37130", "OAK", "ST") + range("MURFREESBORO", "37130", "YAK", "ST") +
                       range("CLEVELAND", "37311", "OCOEE", "ST") + range("CLEVELAND", "37311", "TULIP BEND", "LN") +
                       range("CLEVELAND", "37311", "RAVEN HOLLOW", "RD") + range("CLEVELAND", "37311", "RAVEN WOOD", "CT") +
                       range("CLEVELAND", "37311", "OAK GATE", "WAY") +
                       range("CLEVELAND", "37311", "OAK GLEN", "WAY") +
                       range("CLEVELAND", "37311", "MADISON HOLLOW", "RD") + range("CLEVELAND", "37311", "GRANT", "AVE") +
                       range("CLEVELAND", "37311", "GRAND", "AVE") + range("CLEVELAND", "37312", "MADISON HOLLOW", "LN") +
                       range("CLEVELAND", "37311", "SAGE CREEK", "CIR") +
                       // names of the name's own direction, JR, or a type word last
                       range("CLEVELAND", "37311", "ROSA LEE JR GLEN", "AVE") +
                       range("CLEVELAND", "37311", "HENRY FORD JR", "") +
                       range("CLEVELAND", "37311", "SOUTH FORK POINT", "DR") +
                       range("CLEVELAND", "37311", "WEST ARBOR", "DR") +
                       "D\tCLEVELAND\tTN\t37311\tNE\tEAST BAYOU HOLLOW\tWAY\t\t\t1\t99\tB\t\t\t\t\t\t1000\t1049\tB\tS"
                       "\n" +
                       range("CLEVELAND", "37311", "CEDAR SPRINGS", "") + range("CLEVELAND", "37311", "BRISTOL", "LN") +
                       // a slip from a typed name in another ZIP code, without the number or with it
                       range("CLEVELAND", "37311", "MARKET POND", "RD") +
                       "D\tCLEVELAND\tTN\t37312\t\tMARE POND\tCT\t\t\t101\t199\tB\t\t\t\t\t\t1000\t1049\tB\tS\n" +
                       range("CLEVELAND", "37311", "BASKET KNOB", "RD") +
                       range("CLEVELAND", "37312", "LAKE KNOB", "CT"));
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built)) << built.Error;
    ustest::ShippedGrammar grammar("ARF/US/Twice=" + scratch.Path("set") + "\n");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Twice"));
    struct Row {
        const char* line;
        std::string lenient;  // strict gives none
    };
    const Row rows[] = {
        // A changed and a dropped letter, two swaps, in the typed ZIP code or
        // another of the city's.
        {"15 BRAKENRIDGE DR CHATTANOOGA TN 37402", "TN|37402|CHATTANOOGA|BRECKENRIDGE|DR||15||||||"},
        {"15 Brekcenrigde Dr, Chattanooga, TN", "TN|37402|CHATTANOOGA|BRECKENRIDGE|DR||15||||||"},
        {"40 WODLAWM AVE CHATTANOOGA TN 37402", "TN|37403|CHATTANOOGA|WOODLAWN|AVE||40||||||"},
        // Beside a type that no street of the name has: the one that gives
        // only the type otherwise, the closest to the place.
        {"15 BRAKENRIDGE RD CHATTANOOGA TN 37402", "TN|37402|CHATTANOOGA|BRECKENRIDGE|DR||15||||||"},
        {"15 BRAKENRIDGE LN CHATTANOOGA TN", "-"},
        {"20 MADISZ HOLLOW CT CLEVELAND TN 37311", "TN|37311|CLEVELAND|MADISON HOLLOW|RD||20||||||"},
        {"20 MADISZ HOLLOW LN CLEVELAND TN 37311", "TN|37312|CLEVELAND|MADISON HOLLOW|LN||20||||||"},
        // The city misspelt, the typed ZIP code its own.
        {"15 BRAKENRIDGE DR CHATANOOGA TN 37402", "TN|37402|CHATTANOOGA|BRECKENRIDGE|DR||15||||||"},
        {"20 Madisz Hollow Rd, Clevland, TN 37311", "TN|37311|CLEVELAND|MADISON HOLLOW|RD||20||||||"},
        // A short name of one word slipped twice (the first letter too),
        // where it alone of the place's names is so near.
        {"3 OKOE ST CLEVELAND TN 37311", "TN|37311|CLEVELAND|OCOEE|ST||3||||||"},
        {"3 Xcoe St, Cleveland, TN", "TN|37311|CLEVELAND|OCOEE|ST||3||||||"},
        {"3 GRXNX AVE CLEVELAND TN 37311", "-"},
        // A name of three letters with its first letter changed; two names
        // as near.
        {"8 DAY ST HARTSVILLE TN 37074", "TN|37074|HARTSVILLE|GAY|ST||8||||||"},
        {"8 BAK ST MURFREESBORO TN 37130", "-"},
        // A long word with two letters dropped, typed in five or six.
        {"15 HMPTN ST CHATTANOOGA TN 37402", "TN|37402|CHATTANOOGA|HAMPTON|ST||15||||||"},
        {"15 chroke blvd, chattanooga, tn", "TN|37402|CHATTANOOGA|CHEROKEE|BLVD||15||||||"},
        {"15 HAMTN ST CHATTANOOGA TN 37402", "-"},
        // Two streets as near; a name word too short.
        {"15 HIRINGTON RD CHATTANOOGA TN 37402", "-"},
        {"15 BRAOD SR CHATTANOOGA TN 37402", "-"},
        // A city slipped twice without a ZIP code.
        {"15 BROAD ST CHATANOGA TN", "TN|37402|CHATTANOOGA|BROAD|ST||15||||||"},
        {"6 maple st, murfresboor, tn", "TN|37130|MURFREESBORO|MAPLE|ST||6||||||"},
        // Two cities as near; a short city; a ZIP code typed.
        {"8 GAY ST HARTSWILE TN", "-"},
        {"3 OCOEE ST CLEVALNAD TN", "TN|37311|CLEVELAND|OCOEE|ST||3||||||"},
        {"3 OCOEE ST CLEVLAN TN 37999", "-"},
        // In a name of several words, a shorter word slipped twice (the first
        // letter too) beside the others as held; not beside another slip, nor
        // where two streets of the city are as near.
        {"20 TLIPP BEND LN CLEVELAND TN 37311", "TN|37311|CLEVELAND|TULIP BEND|LN||20||||||"},
        {"20 Avem Hollow Rd, Cleveland, TN", "TN|37311|CLEVELAND|RAVEN HOLLOW|RD||20||||||"},
        {"20 SGE CREEK CIR CLEVELAND TN 37311", "TN|37311|CLEVELAND|SAGE CREEK|CIR||20||||||"},
        {"20 TLIPP BAND LN CLEVELAND TN 37311", "-"},
        // A long word slipped twice beside others as held.
        {"20 MADISZ HOLLOW RD CLEVELAND TN 37311", "TN|37311|CLEVELAND|MADISON HOLLOW|RD||20||||||"},
        {"20 OAK GLTA WAY CLEVELAND TN 37311", "-"},
        // A type word in the name's place is the type, not a slip of a word.
        {"20 RAVEN LOOP CLEVELAND TN 37311", "-"},
        // A shorter word slipped twice beside JR, the name's own direction
        // (after a typed one, or in full before two words) or a type word
        // ending a name typed without a type.
        {"20 ROSA LEE JR GWEM AVE CLEVELAND TN 37311", "TN|37311|CLEVELAND|ROSA LEE JR GLEN|AVE||20||||||"},
        {"20 Hanri Ford Jr, Cleveland, TN 37311", "TN|37311|CLEVELAND|HENRY FORD JR|||20||||||"},
        {"20 SOUTH FORK SOINS DR CLEVELAND TN 37311", "TN|37311|CLEVELAND|SOUTH FORK POINT|DR||20||||||"},
        {"20 WEST ARBIT DR CLEVELAND TN 37311", "TN|37311|CLEVELAND|WEST ARBOR|DR||20||||||"},
        {"20 NE EAST BYOI HOLLOW WAY CLEVELAND TN 37311", "TN|37311|CLEVELAND|NE EAST BAYOU HOLLOW|WAY||20||||||"},
        {"20 KEDAX SPRINGS CLEVELAND TN 37311", "TN|37311|CLEVELAND|CEDAR SPRINGS|||20||||||"},
        {"20 CDR SPRINGS CLEVELAND TN 37311", "TN|37311|CLEVELAND|CEDAR SPRINGS|||20||||||"},
        {"20 EAST BYOI HOLLOW WAY CLEVELAND TN 37311", "TN|37311|CLEVELAND|NE EAST BAYOU HOLLOW|WAY||20||||||"},
        // Two neighbours swapped and a letter put between them, or a letter
        // dropped and the two beside it swapped.
        {"20 BIARSTOL LN CLEVELAND TN 37311", "TN|37311|CLEVELAND|BRISTOL|LN||20||||||"},
        {"20 BSRTOL LN CLEVELAND TN 37311", "TN|37311|CLEVELAND|BRISTOL|LN||20||||||"},
        // A street a slip from the name in another of the city's ZIP codes:
        // without the number it leaves the typed ZIP code's; with it, none.
        {"20 MAKE POND RD CLEVELAND TN 37311", "TN|37311|CLEVELAND|MARKET POND|RD||20||||||"},
        {"20 BAKE KNOB RD CLEVELAND TN 37311", "-"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.lenient, Validate(id, row.line, true).address) << row.line << " (lenient)";
        EXPECT_EQ("-", Validate(id, row.line, false).address) << row.line << " (strict)";
    }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// A typed direction that the street has otherwise (WEST for E, before the
// name or after it) is that street amended (lenient only), unless
// another street of the name in the place holds the typed direction: then
// the line names either ("S").
TEST(UsAddressGrammar, DirectionGivenOtherwise) {
    TestScratch scratch;
    auto range = [](const char* city, const char* zip, const char* pre, const char* name, const char* suffix,
                    const char* post) {
        return std::string("D\t") + city + "\tTN\t" + zip + "\t" + pre + "\t" + name + "\t" + suffix + "\t" + post +
               "\t\t1\t199\tB\t\t\t\t\t\t1000\t1049\tB\tS\n";
    };
    const std::string raw = scratch.Write(
        "raw.txt", range("KNOXVILLE", "37902", "E", "12TH", "ALY", "") + range("KNOXVILLE", "37909", "", "12TH", "CT", "") +
                       range("KNOXVILLE", "37902", "", "HOLSTON", "ST", "NE") +
                       range("KNOXVILLE", "37902", "W", "CUMBERLAND", "AVE", "") +
                       range("KNOXVILLE", "37902", "", "CUMBERLAND", "PL", "") +
                       range("KNOXVILLE", "37902", "E", "56TH", "WAY", "") +
                       range("KNOXVILLE", "37919", "W", "56TH", "WAY", "") +
                       range("MARYVILLE", "37801", "E", "56TH", "WAY", "") +
                       range("MARYVILLE", "37801", "N", "MAIN", "ST", "") +
                       range("MARYVILLE", "37803", "", "ELM", "ST", "") +
                       range("MARYVILLE", "37804", "S", "ELM", "ST", "") +
                       range("KNOXVILLE", "37917", "", "NORTH RIVER", "DR", "") +
                       range("KNOXVILLE", "37918", "", "NORTH RIVER", "HWY", "") +
                       range("KNOXVILLE", "37920", "SW", "RIVER", "PKWY", "") +
                       range("KNOXVILLE", "37921", "S", "RIVER", "PL", ""));
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built)) << built.Error;
    ustest::ShippedGrammar grammar("ARF/US/Sides=" + scratch.Path("set") + "\n");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Sides"));
    const std::string kAlley = "TN|37902|KNOXVILLE|E 12TH|ALY||150||||||";
    const std::string kHolston = "TN|37902|KNOXVILLE|HOLSTON|ST|NE|150||||||";
    const std::string kEast56 = "TN|37801|MARYVILLE|E 56TH|WAY||150||||||";
    const std::string kMain = "TN|37801|MARYVILLE|N MAIN|ST||150||||||";
    struct Row {
        const char* line;
        std::string lenient;  // FlagString, AmendFlag and the address
        std::string strict;
    };
    const Row rows[] = {
        {"150 12TH ALY EAST, KNOXVILLE, TN 37902", "4 o " + kAlley, "U o -"},
        {"150 E 12TH ALY KNOXVILLE TN", "4 f " + kAlley, "4 f " + kAlley},
        // Another direction, before or after the name: that street amended
        // ("o" on the street's side, else one left out and one extra).
        {"150 12TH ALY WEST, KNOXVILLE, TN 37902", "4 pn " + kAlley, "U pn -"},
        {"150 WEST 12TH ALY, KNOXVILLE, TN 37902", "4 o " + kAlley, "U o -"},
        {"150 HOLSTON ST SW KNOXVILLE TN 37902", "4 o " + kHolston, "U o -"},
        {"150 S HOLSTON ST KNOXVILLE TN 37902", "4 pn " + kHolston, "U pn -"},
        {"150 S MAIN ST MARYVILLE TN 37801", "4 o " + kMain, "U o -"},
        {"150 56TH WAY WEST MARYVILLE TN 37801", "4 pn " + kEast56, "U pn -"},
        // The typed direction agrees with one street of the name.
        {"150 CUMBERLAND AVE WEST KNOXVILLE TN 37902", "4 o TN|37902|KNOXVILLE|W CUMBERLAND|AVE||150||||||", "U o -"},
        {"150 S ELM ST MARYVILLE TN", "4 f TN|37804|MARYVILLE|S ELM|ST||150||||||", "4 f TN|37804|MARYVILLE|S ELM|ST||150||||||"},
        // The typed ZIP code's street has another direction (or none) where
        // another of the place has the typed one: either street, refused.
        {"150 56TH WAY WEST KNOXVILLE TN 37902", "S  -", "S  -"},
        {"150 W 56TH WAY KNOXVILLE TN 37902", "U g -", "U g -"},
        {"150 S ELM ST MARYVILLE TN 37803", "U g -", "U g -"},
        {"150 ELM ST SOUTH MARYVILLE TN 37803", "S  -", "S  -"},
        // The same beside another city typed: too many differences.
        {"150 56TH WAY WEST LENOIR TN 37902", "U cn -", "U cn -"},
        // NORTH read as a direction: streets of another direction, type and
        // ZIP code are each too far from the line, not a choice between them.
        {"156 NORTH RIVER DR KNOXVILLE TN 37918", "U g -", "U g -"},
    };
    for (const Row& row : rows) {
        for (bool lenient : {true, false}) {
            const Answer a = Validate(id, row.line, lenient);
            EXPECT_EQ(lenient ? row.lenient : row.strict, a.flag + " " + a.letters + " " + a.address)
                << row.line << (lenient ? " (lenient)" : " (strict)");
        }
    }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// Where two streets are as near to the line and both hold the number, with
// nothing typed to tell them apart, the line names either: a three-letter
// name slipped once (LAK: LAKE with a letter left out, OAK with the first
// changed), or one street name and type in two ZIP codes of the city (the
// one listing its units, the other a plain range). A ZIP code, a type or a
// unit typed tells them apart.
TEST(UsAddressGrammar, TwoStreetsAsNear) {
    TestScratch scratch;
    auto range = [](const char* city, const char* state, const char* zip, const char* name, const char* suffix,
                    const char* low, const char* high, const char* parity, const char* unit) {
        return std::string("D\t") + city + "\t" + state + "\t" + zip + "\t\t" + name + "\t" + suffix + "\t\t\t" +
               low + "\t" + high + "\t" + parity + "\t\t" + unit + (*unit ? "\t1\t40\tB" : "\t\t\t") +
               "\t1000\t1049\tB\t" + (*unit ? "H" : "S") + "\n";
    };
    const std::string raw = scratch.Write(
        "raw.txt", range("MIAMI", "FL", "33131", "LAKE", "CIR", "500", "598", "E", "") +
                       range("MIAMI", "FL", "33133", "OAK", "", "500", "598", "E", "") +
                       range("MIAMI", "FL", "33133", "OAK", "", "601", "699", "O", "") +
                       range("MIAMI", "FL", "33131", "LAKE", "CIR", "601", "699", "O", "") +
                       range("TAMPA", "FL", "33602", "LAKE", "CIR", "500", "598", "E", "") +
                       range("SALT LAKE CITY", "UT", "84104", "CEDAR VIEW", "WAY", "400", "498", "E", "") +
                       range("SALT LAKE CITY", "UT", "84106", "CEDAR VIEW", "WAY", "410", "410", "E", "STE") +
                       range("SALT LAKE CITY", "UT", "84106", "CEDAR VIEW", "WAY", "600", "698", "E", ""));
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built)) << built.Error;
    ustest::ShippedGrammar grammar("ARF/US/Near=" + scratch.Path("set") + "\n");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Near"));
    struct Row {
        const char* line;
        const char* lenient;  // FlagString and the address, "-" for none
    };
    const Row rows[] = {
        {"532 LAK, MIAMI", "S -"},
        {"532 LAK, MIAMI, FL", "S -"},
        {"532 LAKE, MIAMI", "4 FL|33131|MIAMI|LAKE|CIR||532||||||"},
        {"532 LAK CIR, MIAMI", "4 FL|33131|MIAMI|LAKE|CIR||532||||||"},
        {"532 LAK, MIAMI FL 33131", "4 FL|33131|MIAMI|LAKE|CIR||532||||||"},
        {"532 LAK, TAMPA FL", "4 FL|33602|TAMPA|LAKE|CIR||532||||||"},
        {"621 OAK, MIAMI", "4 FL|33133|MIAMI|OAK|||621||||||"},
        {"410 CEDAR VIEW WAY, SALT LAKE CITY, UT", "S -"},
        {"410 CEDAR VIEW WAY SALT LAKE CITY", "S -"},
        {"410 CEDAR VIEW WAY, SALT LAKE CITY, UT 84104", "0 UT|84104|SALT LAKE CITY|CEDAR VIEW|WAY||410||||||"},
        {"410 CEDAR VIEW WAY STE 5, SALT LAKE CITY, UT", "4 UT|84106|SALT LAKE CITY|CEDAR VIEW|WAY||410||STE|5|||"},
        {"620 CEDAR VIEW WAY, SALT LAKE CITY, UT", "4 UT|84106|SALT LAKE CITY|CEDAR VIEW|WAY||620||||||"},
    };
    for (const Row& row : rows) {
        const Answer a = Validate(id, row.line, true);
        EXPECT_EQ(row.lenient, a.flag + " " + a.address) << row.line;
        // Strict mode never answers a line that lenient mode refuses.
        if (a.address == "-") {
            EXPECT_EQ("-", Validate(id, row.line, false).address) << row.line << " (strict)";
        }
    }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// A unit typed alone after the ZIP code (SPRINGFIELD IL 62701, APT 4; #4;
// on a line of its own; a phone after it), or after the state without a
// ZIP code, is the address's unit, as if
// typed after the street (a floor too); other words there (GATE 4, APT 4 RING
// TWICE) stay a note, and a unit the street has not gives no unit of it.
TEST(UsAddressGrammar, UnitAfterTheZipCode) {
    ustest::ShippedGrammar grammar;
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Sample"));
    const char* const kApt4 = "IL|62701|SPRINGFIELD|W WASHINGTON|ST||500||APT|4|||2004";
    const char* const kNoUnit = "IL|62701|SPRINGFIELD|W WASHINGTON|ST||500||APT||||";
    const char* const kMain = "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250";
    struct Row {
        const char* line;
        const char* lenient;
        const char* strict;
    };
    const Row rows[] = {
        {"500 W WASHINGTON ST, SPRINGFIELD IL 62701, APT 4", kApt4, kApt4},
        {"500 w washington st springfield il 62701 apt 4", kApt4, kApt4},
        {"500 W WASHINGTON ST SPRINGFIELD, IL 62701 #4", kApt4, kApt4},
        {"500 W WASHINGTON ST SPRINGFIELD IL 62701-2004, # 4", kApt4, kApt4},
        {"500 W WASHINGTON ST SPRINGFIELD IL 62701 APT # 4", kApt4, kApt4},
        {"500 W Washington St\nSpringfield IL 62701\nApt 4", kApt4, kApt4},
        {"500 W WASHINGTON ST\r\nSPRINGFIELD, IL 62701\r\nAPT 4\r\n", kApt4, kApt4},
        {"500 W WASHINGTON ST, SPRINGFIELD IL 62701, APT 4, (217) 555-0186", kApt4, kApt4},
        {"ATTN R OKAFOR, 500 W WASHINGTON ST SPRINGFIELD IL 62701 APT 4", kApt4, kApt4},
        // or after the state where no ZIP code is typed
        {"500 W WASHINGTON ST, SPRINGFIELD IL, APT 4", kApt4, kApt4},
        {"500 W Washington St\nSpringfield, Illinois\nSte 4", kApt4, "-"},
        {"150 N MAIN ST SPRINGFIELD IL GATE 4", kMain, kMain},
        // another designator: lenient mode only, as after the street
        {"500 W WASHINGTON ST, SPRINGFIELD IL 62701, UNIT 4", kApt4, "-"},
        // a floor is a unit too: one the street lacks as after the street
        {"150 N MAIN ST SPRINGFIELD IL 62701 FLOOR 2", "IL|62701|SPRINGFIELD|N MAIN|ST||150||FL|2|||1250", "-"},
        {"150 N MAIN ST SPRINGFIELD IL 62701 LEVEL 2", "IL|62701|SPRINGFIELD|N MAIN|ST||150||FL|2|||1250", "-"},
        // after the street, its number first (2 FL, 2ND FLOOR)
        {"150 N MAIN ST 2ND FLOOR SPRINGFIELD IL 62701", "IL|62701|SPRINGFIELD|N MAIN|ST||150||FL|2|||1250", "-"},
        {"500 W WASHINGTON ST 4 APT, SPRINGFIELD IL 62701", kApt4, kApt4},
        // a note, or a unit with a note after it
        {"500 W WASHINGTON ST SPRINGFIELD IL 62701 APT 4 RING TWICE", kNoUnit, "-"},
        {"150 N MAIN ST SPRINGFIELD IL 62701 GATE 4", kMain, kMain},
        {"150 N MAIN ST SPRINGFIELD IL 62701 BOX 4", kMain, kMain},
        {"150 N MAIN ST, SPRINGFIELD IL 62701, DOCK 3", kMain, kMain},
        // no house number to put it before
        {"W WASHINGTON ST SPRINGFIELD IL 62701 APT 4", "-", "-"},
        // a note after the unit that a comma, a hyphen or a bracket parts from it
        {"500 W WASHINGTON ST, SPRINGFIELD, IL, 62701, APT 4 , (Leave at side door)", kApt4, kApt4},
        {"500 W Washington St, Springfield, IL 62701, apt. 4 - Note: gate code 3", kApt4, kApt4},
        {"500 W WASHINGTON ST SPRINGFIELD IL 62701 # 4 (ring twice)", kApt4, kApt4},
        {"500 W WASHINGTON ST, SPRINGFIELD IL, APT 4, leave at door", kApt4, kApt4},
        // no state: the ZIP code before a unit, or before a note after a
        // hyphen, ends the address
        {"500 W WASHINGTON ST, SPRINGFIELD, 62701, APT 4", kApt4, kApt4},
        {"500 W. Washington St, Springfield 62701 Apt 4", kApt4, kApt4},
        {"500 W WASHINGTON ST SPRINGFEILD 62701, APT 4", kApt4, "-"},
        {"500 W WASHINGTON AVE SPRINGFIELD. 62701, Apt 4, leave at door", kApt4, "-"},
        {"150 N MAIN ST SPRINGFIELD 62701 - (leave at door", kMain, kMain},
        // a word of letters after a designator is no unit's number (FL, a
        // state typed otherwise, before the city); a dash parts a unit from
        // what follows
        {"150 N MAIN ST FL SPRINGFIELD 62701", kMain, "-"},
        {"500 W WASHINGTON ST APT 4\u2014SPRINGFIELD IL 62701", kApt4, kApt4},
        {"500 W WASHINGTON ST, SPRINGFIELD IL 62701, APT 4 \u2014 2 KEYS", kApt4, kApt4},
    };
    for (const Row& row : rows) {
        for (bool lenient : {true, false})
            EXPECT_EQ(lenient ? row.lenient : row.strict, Validate(id, row.line, lenient).address)
                << row.line << (lenient ? " (lenient)" : " (strict)");
    }
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// Without a state, a type that is a state's code (CT) with a direction
// after it is the street's, and the ZIP code after the city ends the
// address (before a unit too): the city stays the ZIP code's place.
TEST(UsAddressGrammar, StateCodeTypeThenDirectionWithoutAState) {
    TestScratch scratch;
    const std::string raw = scratch.Write(
        "raw.txt", std::string("D\tCOLUMBUS\tOH\t43224\t\tPINE HOLLOW\tCT\tS\t\t1\t99\tB\t\t\t\t\t\t1000\t1049\tB\tS\n") +
                       "D\tCOLUMBUS\tOH\t43224\t\tPINE HOLLOW\tCT\tS\t\t120\t120\tE\t\tAPT\t1\t9\tB\t2000\t2000\tB\tH\n");
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built)) << built.Error;
    ustest::ShippedGrammar grammar("ARF/US/Court=" + scratch.Path("set") + "\n");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Court"));
    struct Row {
        const char* line;
        const char* lenient;
        const char* strict;
    };
    const std::string kPine = "OH|43224|COLUMBUS|PINE HOLLOW|CT|S|20||||||";
    const std::string kApt = "OH|43224|COLUMBUS|PINE HOLLOW|CT|S|120||APT|3|||2000";
    const Row rows[] = {
        {"20 PINE HOLLOW CT S, COLUMBUS 43224", kPine.c_str(), kPine.c_str()},
        {"20 PINE HOLOW CT S, COLUMBUS 43224", kPine.c_str(), "-"},
        {"20 Pine Holow Ct SW Columbus 43224", kPine.c_str(), "-"},
        {"120 PINE HOLOW CT SOUTH COLUMBUS, 43224 APT 3", kApt.c_str(), "-"},
    };
    for (const Row& row : rows)
        for (bool lenient : {true, false})
            EXPECT_EQ(lenient ? row.lenient : row.strict, Validate(id, row.line, lenient).address)
                << row.line << (lenient ? " (lenient)" : " (strict)");
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// The place's line typed first, the ZIP code or the state before the city,
// a word typed twice: the same address as in the usual order, in both modes.
TEST(UsAddressGrammar, PartsInAnotherOrderOrTypedTwice) {
    ustest::ShippedGrammar grammar;
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Sample"));
    const std::string kMain = "IL|62701|SPRINGFIELD|N MAIN|ST||150||||||1250";
    for (const char* line : {"SPRINGFIELD IL 62701, 150 N MAIN ST", "Springfield, IL 62701\t150 N Main St",
                             "SPRINGFIELD IL 62701 - 150 N MAIN ST", "SPRINGFIELD IL 62701 150 N MAIN ST",
                             "150 N MAIN ST, 62701 SPRINGFIELD IL", "150 N Main St 62701 Springfield, Illinois",
                             "150 N MAIN ST, 62701 SPRINGFIELD", "150 N MAIN ST, IL SPRINGFIELD 62701",
                             "150 N MAIN ST Illinois Springfield 62701", "150 N MAIN MAIN ST SPRINGFIELD IL 62701",
                             "150 N MAIN ST ST SPRINGFIELD IL 62701", "150 N MAIN ST, SPRINGFIELD, SPRINGFIELD IL 62701",
                             "150 N MAIN ST SPRINGFIELD IL IL 62701",
                             "150 N MAIN ST N MAIN ST SPRINGFIELD IL 62701",
                             "150 N MAIN ST SPRINGFIELD IL SPRINGFIELD IL 62701",
                             "150 N MAIN ST, 62701-1250 SPRINGFIELD IL"})
        for (bool lenient : {true, false})
            EXPECT_EQ(kMain, Validate(id, line, lenient).address) << line << (lenient ? " (lenient)" : " (strict)");
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// MARTIN LUTHER KING written short, without its JR or after his title: the
// name as the set writes it, in both modes.
TEST(UsAddressGrammar, KingWrittenShort) {
    TestScratch scratch;
    const std::string raw = scratch.Write(
        "raw.txt", "D\tATLANTA\tGA\t30310\t\tMARTIN LUTHER KING JR\tDR\t\t\t1\t99\tB\t\t\t\t\t\t1000\t1049\tB\tS\n");
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built)) << built.Error;
    ustest::ShippedGrammar grammar("ARF/US/King=" + scratch.Path("set") + "\n");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.King"));
    const std::string kKing = "GA|30310|ATLANTA|MARTIN LUTHER KING JR|DR||20||||||";
    for (const char* line : {"20 MLK DR ATLANTA GA 30310", "20 M.L.K. Jr. Dr, Atlanta, GA 30310",
                             "20 M L KING JR DR ATLANTA GA 30310", "20 MARTIN LUTHER KING DR ATLANTA GA 30310",
                             "20 Dr Martin Luther King Jr Dr, Atlanta GA 30310", "20 MARTIN L KING JUNIOR DR ATLANTA GA",
                             "20 M-L-K DR, ATLANTA GA 30310", "20 MLK\tATLANTA GA 30310"})
        for (bool lenient : {true, false})
            EXPECT_EQ(kKing, Validate(id, line, lenient).address) << line << (lenient ? " (lenient)" : " (strict)");
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

// A US route typed in another of its forms finds the street filed as
// HIGHWAY 66, in lenient mode only: strict mode takes no name changed.
TEST(UsAddressGrammar, RouteWrittenOtherwise) {
    TestScratch scratch;
    const std::string raw = scratch.Write(
        "raw.txt", "D\tDECATUR\tIL\t62521\t\tHIGHWAY 66\t\t\t\t1000\t1098\tE\t\t\t\t\t\t9800\t9849\tB\tS\n");
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built)) << built.Error;
    ustest::ShippedGrammar grammar("ARF/US/Route=" + scratch.Path("set") + "\n");
    int id = 0;
    ASSERT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Route"));
    const std::string kRoute = "IL|62521|DECATUR|HIGHWAY 66|||1020||||||";
    EXPECT_EQ(kRoute, Validate(id, "1020 HIGHWAY 66, DECATUR, IL 62521", false).address);
    for (const char* line : {"1020 US HIGHWAY 66 DECATUR, IL 62521", "1020 RTE 66, DECATUR, IL 62521",
                             "1020 HIGHWAY NO. 66\nDECATUR, IL 62521", "1020 Us Route 66, Decatur, Il 62521"}) {
        EXPECT_EQ(kRoute, Validate(id, line, true).address) << line;
        EXPECT_EQ("-", Validate(id, line, false).address) << line << " (strict)";
    }
    // A state's or a county's road of the number is another road.
    EXPECT_EQ("-", Validate(id, "1020 STATE ROUTE 66, DECATUR, IL 62521", true).address);
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}
