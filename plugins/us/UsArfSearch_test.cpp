// The structured search: number ranges, and look-ups through libwendle on
// the generated set.

#include "plugins/us/UsArfSearch.h"

#include "plugins/us/UsErrors.h"
#include "plugins/us/gen/UsArfBuilder.h"
#include "plugins/us/testlib/UsTestSets.h"

#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Address {
    std::string number, pre, street, suffix, post, unitAbbr, unitNumber, postal, box, city, state, zip;

    // The 13 fields of the search.
    std::string Line() const {
        return Join(std::vector<std::string>{"", number, pre, street, suffix, post, unitAbbr, unitNumber, postal, box,
                                             city, state, zip},
                    '\t');
    }
};

Address Main150() {
    Address a;
    a.number = "150";
    a.pre = "N";
    a.street = "MAIN";
    a.suffix = "ST";
    a.city = "SPRINGFIELD";
    a.state = "IL";
    a.zip = "62701";
    return a;
}

int OpenSample() {
    int id = 0;
    EXPECT_EQ(0, ustest::Wendle().pafOpenArfId(&id, 0, "US.Sample"));
    return id;
}

std::vector<std::string> Lookup(int id, const Address& a) {
    char buffer[1024];
    std::strcpy(buffer, a.Line().c_str());
    const int rc = ustest::Wendle().pafGetDpidNonAmasId(id, buffer, sizeof buffer);
    EXPECT_EQ(0, rc) << a.Line();
    return SplitNoTrim(std::string(rc ? "" : buffer), '\t');
}

// The raw line of one street range of a small set: the place is the city and
// state, the numbers the low and high house numbers and their parity.
std::string Range(const char* place, const char* numbers, const char* zip, const char* pre, const char* name,
                  const char* suffix, const char* post) {
    return std::string("D\t") + place + "\t" + zip + "\t" + pre + "\t" + name + "\t" + suffix + "\t" + post +
           "\t\t" + numbers + "\t\t\t\t\t\t1000\t1049\tB\tS\n";
}

// Builds a set of those lines and opens it: "" or what failed.
std::string OpenRanges(TestScratch& scratch, const std::string& lines, UsArfDb& db) {
    const std::string raw = scratch.Write("raw.txt", lines);
    UsBuildResult built;
    if (BuildUsArf(raw, scratch.Path("set"), UsBuildOptions(), built) != 0) return "build: " + built.Error;
    if (db.Open(scratch.Path("set").c_str(), 1, nullptr, 0) != 0) return "the set does not open";
    return "";
}

}  // namespace

TEST(UsArfSearch, NumberInRange) {
    struct Case {
        const char *number, *low, *high;
        char oddEven;
        bool in, stop;
    } cases[] = {
        {"10", "11", "99", 'O', false, true},   {"13", "11", "99", 'O', true, false},
        {"12", "11", "99", 'O', false, false},  {"0", "11", "99", 'O', false, false},
        {"", "11", "99", 'B', false, false},    {"12A", "2", "98", 'E', true, false},
        {"12AB", "2", "98", 'E', false, false}, {"100", "2", "98", 'E', false, false},
        {"5", "", "9", 'B', false, false},      {"N150", "N100", "N198", 'E', true, false},
        {"N151", "N100", "N198", 'E', false, false}, {"N1500", "N100", "N198", 'E', false, false},
        {"N15", "N100", "N198", 'E', false, false}, {"N151", "N100", "N199", 'B', true, false},
        {"C", "B", "D", 'B', true, false},      {"A", "B", "D", 'B', false, true},
        {"E", "B", "D", 'B', false, false},     {"1A", "1A", "1A", 'B', true, false},
        {"1B", "1A", "1A", 'B', false, false},
    };
    for (const Case& c : cases) {
        bool stop = !c.stop;
        EXPECT_EQ(c.in, NumberInRange(c.number, c.low, c.high, c.oddEven, stop)) << c.number << " " << c.low;
        EXPECT_EQ(c.stop, stop) << c.number << " " << c.low;
    }
    EXPECT_EQ("N0000000150-0000000007", PadDigitRuns("N150-7"));
    EXPECT_EQ("12345678901", PadDigitRuns("12345678901"));
    // each ordinal's ending (11TH to 13TH, 21ST, 22ND), misspellings, and
    // names that end as an ordinal does but are none
    const char* const ordinals[][2] = {
        {"FIRST", "1ST"},        {"SECOND", "2ND"},         {"THIRD", "3RD"},         {"FORTH", "4TH"},
        {"ELEVENTH", "11TH"},    {"TWELFTH", "12TH"},       {"THIRTEENTH", "13TH"},   {"NINTEENTH", "19TH"},
        {"NINETEENTH", "19TH"},  {"THIRTIETH", "30TH"},     {"THIRIETH", "30TH"},     {"FORTY THIRD", "43RD"},
        {"TWENTYFIRST", "21ST"}, {"TWENTY SECOND", "22ND"}, {"NINETY-SECOND", "92ND"}, {"FIFTIETH", "50TH"},
        {"FORTY", ""},           {"FORTY THIRDS", ""},      {"SOUTH", ""},            {"FORTY NORTH", ""},
        {"TH", ""},              {"", ""},
    };
    for (const auto& o : ordinals) EXPECT_EQ(o[1], OrdinalForm(o[0])) << o[0];
    const char* const routes[][2] = {
        {"US HIGHWAY 66", "HIGHWAY 66"}, {"U S HWY 66", "HIGHWAY 66"},   {"U.S. HIGHWAY 66", "HIGHWAY 66"},
        {"US ROUTE 66", "HIGHWAY 66"},   {"ROUTE 66", "HIGHWAY 66"},     {"RTE 66", "HIGHWAY 66"},
        {"HIGHWAY NO 66", "HIGHWAY 66"}, {"HWY 66", "HIGHWAY 66"},       {"HIGHWAY 66", "US HIGHWAY 66"},
        {"STATE ROUTE 9", ""},           {"COUNTY ROAD 5", ""},          {"HIGHWAY", ""},
        {"HIGHWAY 66 BYPASS", ""},       {"ROUTE", ""},                  {"US", ""},
        {"HWY 66.", "HIGHWAY 66"},       {"", ""},                       {" . ", ""},
    };
    for (const auto& r : routes) EXPECT_EQ(r[1], RouteForm(r[0])) << r[0];
    EXPECT_EQ("0042", FormatZip4(42));
}

TEST(UsArfSearch, ResultLines) {
    const int id = OpenSample();
    auto with = [](auto change) {
        Address a = Main150();
        change(a);
        return a;
    };
    struct Case {
        Address input;
        std::string code, letters, zip4;
    } cases[] = {
        {Main150(), "0", "q", "1250"},
        {with([](Address& a) { a.zip = "62701-1251"; }), "0", "r", "1250"},
        {with([](Address& a) { a.zip = "627011250"; }), "0", "", "1250"},
        {with([](Address& a) { a.city = "SPRINGFEILD"; }), "4", "bq", "1250"},
        {with([](Address& a) { a.zip = "62799"; }), "4", "g", "1250"},
        {with([](Address& a) { a.zip = "62799", a.state = ""; }), "U", "gh", ""},
        {with([](Address& a) { a.suffix = ""; }), "4", "kq", "1250"},
        {with([](Address& a) { a.pre = "S"; }), "4", "oq", "1250"},
        {with([](Address& a) { a.city = ""; }), "4", "aq", "1250"},
        {with([](Address& a) { a.city = "SPFLD"; }), "4", "dq", "1250"},
        {with([](Address& a) { a.number = "151"; }), "0", "q", "1350"},
        {with([](Address& a) { a.number = "152", a.unitAbbr = "APT"; }), "0", "yq", "1252"},
        {with([](Address& a) { a.pre = "", a.street = "OAK", a.suffix = "AVE", a.number = "350"; }), "S", "", ""},
        {with([](Address& a) { a.pre = "", a.street = "ELM", a.number = "450"; }), "S", "q", "1600"},
        {with([](Address& a) { a.pre = "", a.street = "MAPLE", a.suffix = "DR", a.number = "10"; }), "L", "", ""},
        {with([](Address& a) { a.pre = "", a.street = "FIFTH", a.number = "20"; }), "0", "q", "2110"},
        {with([](Address& a) { a.pre = "W", a.street = "WASHINGTON", a.number = "500", a.unitAbbr = "APT",
                               a.unitNumber = "7"; }),
         "0", "q", "2007"},
        {with([](Address& a) { a.pre = "", a.street = "NOWHERE"; }), "F", "", ""},
        {with([](Address& a) { a.city = "GOTHAM", a.zip = "99999"; }), "B", "", ""},
        {with([](Address& a) { a.pre = a.street = a.suffix = a.number = "", a.postal = "PO BOX", a.box = "55"; }),
         "0", "q", "0055"},
        {with([](Address& a) { a.pre = a.street = a.suffix = a.number = "", a.postal = "GENERAL DELIVERY"; }), "0",
         "q", "9998"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> f = Lookup(id, c.input);
        ASSERT_EQ(11u, f.size()) << c.input.Line();
        EXPECT_EQ(c.code, f[0]) << c.input.Line();
        EXPECT_EQ(c.letters, f[1]) << c.input.Line();
        EXPECT_EQ(c.zip4, f[2]) << c.input.Line();
    }

    // The chosen street and city, the city's own name also when an alias found it.
    std::vector<std::string> f = Lookup(id, with([](Address& a) { a.city = "SPFLD"; }));
    EXPECT_EQ((std::vector<std::string>{"N", "MAIN", "ST", "", "SPRINGFIELD", "IL", "62701", ""}),
              std::vector<std::string>(f.begin() + 3, f.end()));
    // Too many differences beside the ZIP code: nothing is chosen.
    f = Lookup(id, with([](Address& a) { a.zip = "62799", a.state = ""; }));
    EXPECT_EQ(std::vector<std::string>(8, ""), std::vector<std::string>(f.begin() + 3, f.end()));
    ASSERT_EQ(0, ustest::Wendle().pafClosePafId(id));
}

TEST(UsArfSearch, SearchesStartAfresh) {
    UsArfDb db;
    ASSERT_EQ(0, db.Open(ustest::Sample().Dir().c_str(), 1, nullptr, 0));
    UsArfSearch search(&db);
    std::string line;
    ASSERT_EQ(0, search.DoSearch(Main150().Line().c_str(), line));
    EXPECT_FALSE(search.Points().empty());
    // A second search keeps nothing of the first.
    Address nowhere;
    nowhere.city = "GOTHAM";
    nowhere.state = "ZZ";
    ASSERT_EQ(0, search.DoSearch(nowhere.Line().c_str(), line));
    EXPECT_TRUE(search.Cities().empty() && search.Groups().empty() && search.Points().empty());
    EXPECT_EQ("B\t\t\t\t\t\t\t\t\t\t", line);
    // Odd input: no fields at all, more fields than 13, a ZIP code of 5 characters and a separator.
    ASSERT_EQ(0, search.DoSearch("", line));
    EXPECT_EQ('A', line[0]);
    ASSERT_EQ(0, search.DoSearch((Main150().Line() + "\tEXTRA\tFIELDS").c_str(), line));
    EXPECT_EQ("0", SplitNoTrim(line, '\t')[0]);

    UsArfDb closed;
    UsArfSearch none(&closed);
    EXPECT_EQ(ERR_ARF_NOT_OPEN, none.DoSearch("", line));
}

// A typed direction or type given otherwise by a street of the typed ZIP code
// while another ZIP code of the city has the street as typed.
TEST(UsArfSearch, StreetAsTypedOutranksTypedZip) {
    TestScratch scratch;
    auto range = [](const char* zip, const char* pre, const char* name, const char* suffix, const char* post) {
        return Range("SPRINGFIELD\tMA", "800\t898\tE", zip, pre, name, suffix, post);
    };
    const std::string lines =
        range("01111", "SE", "59TH", "TRL", "") + range("01112", "N", "59TH", "", "") +
        range("01111", "", "PINE", "LN", "") + range("01112", "", "PINE", "CT", "") +
        range("01111", "", "ASPEN WOOD", "ST", "SW") + range("01112", "NW", "ASPEN WOOD", "", "S");
    UsArfDb db;
    ASSERT_EQ("", OpenRanges(scratch, lines, db));
    UsArfSearch search(&db);
    struct Case {
        const char *pre, *name, *suffix, *post, *zip, *code, *letters, *answerPre, *answerZip;
    } cases[] = {
        // Two typed words given otherwise against another ZIP code: the street as typed.
        {"SE", "59TH", "TRL", "", "01112", "4", "g", "SE", "01111"},
        // The type left out weighs less than a direction given otherwise.
        {"", "ASPEN WOOD", "", "SW", "", "4", "fk", "", "01111"},
        // One typed word otherwise against another ZIP code: too many differences.
        {"", "PINE", "LN", "", "01112", "U", "g", "", ""},
        {"", "PINE", "CT", "", "01111", "U", "g", "", ""},
        // Nothing as typed: the closest street, as before.
        {"S", "59TH", "", "", "01112", "4", "o", "N", "01112"},
    };
    for (const Case& c : cases) {
        Address a;
        a.number = "820", a.pre = c.pre, a.street = c.name, a.suffix = c.suffix, a.post = c.post;
        a.city = "SPRINGFIELD", a.state = "MA", a.zip = c.zip;
        std::string line;
        ASSERT_EQ(0, search.DoSearch(a.Line().c_str(), line));
        const std::vector<std::string> f = SplitNoTrim(line, '\t');
        ASSERT_EQ(11u, f.size()) << line;
        EXPECT_EQ(c.code, f[0]) << a.Line() << " -> " << line;
        EXPECT_EQ(c.letters, f[1]) << a.Line() << " -> " << line;
        EXPECT_EQ(c.answerPre, f[3]) << a.Line() << " -> " << line;
        EXPECT_EQ(c.answerZip, f[9]) << a.Line() << " -> " << line;
    }
}

// A wrong ZIP code with another part spoilt. A city nearly typed whose ZIP
// code is one of the same city's: the ZIP code is the one correction beside
// the spelling. Where the typed ZIP code's places hold nothing the line could
// name, the city the line names (as typed, else one letter from it, the first
// letter too, in the typed state) is searched in all its ZIP codes as a line
// without one: a misspelt city, a type left out, read as the name's last
// word, or given otherwise, a misspelt street; the ZIP code amended (g).
// Where the typed ZIP code has the street too, or two cities are as near,
// or the street is in no city the line names: no address.
TEST(UsArfSearch, WrongZipCodeWithAnotherPartSpoilt) {
    TestScratch scratch;
    auto range = [](const char* place, const char* zip, const char* pre, const char* name, const char* suffix,
                    const char* post) { return Range(place, "400\t498\tE", zip, pre, name, suffix, post); };
    const char* const rockford = "ROCKFORD\tIL";
    const std::string lines = range("DENVER\tCO", "80211", "", "MAPLE HOLLOW", "PL", "") +
                              range("DENVER\tCO", "80210", "", "ELM", "ST", "") +
                              range("BOULDER\tCO", "80301", "", "OAK", "ST", "") +
                              range(rockford, "61104", "", "8TH", "AVE", "S") +
                              range(rockford, "61107", "", "HILLAND PARK", "PL", "") +
                              range(rockford, "61104", "", "MAPLE GROVE", "LN", "") +
                              range("CHAMPAIGN\tIL", "61820", "", "MAPLE GROVE", "LN", "") +
                              range(rockford, "61104", "", "ELM GROVE", "DR", "") +
                              range("CHICAGO\tIL", "60614", "", "ELM GROVE", "DR", "") +
                              range("CHICAGO\tIL", "60614", "", "CLARK", "ST", "") +
                              range("OAK LAWN\tIL", "60453", "SE", "CEDAR POINT", "LN", "") +
                              range("CARBONDALE\tIL", "62901", "", "MAIN", "ST", "") +
                              range("LAKE FOREST\tIL", "60045", "E", "WILLOW CREEK", "CIR", "") +
                              range("LAKE FOREST\tIL", "60044", "", "SHERIDAN", "RD", "") +
                              range("LAKE VILLA\tIL", "60046", "", "GRAND", "AVE", "") +
                              range("EVANSTON\tIL", "60201", "", "CHURCH", "ST", "") +
                              range("BENTON\tIL", "62812", "", "ASPEN RIDGE", "DR", "") +
                              range("HENTON\tIL", "62813", "", "ASPEN RIDGE", "DR", "") +
                              range("DALLAS\tTX", "75214", "", "BIRCH RIDGE", "RD", "") +
                              range("AUSTIN\tTX", "78701", "", "CONGRESS", "AVE", "") +
                              range(rockford, "61104", "N", "OAK BLUFF", "DR", "") +
                              range("CHICAGO\tIL", "60614", "", "NORTH OAK BLUFF", "", "") +
                              range(rockford, "61104", "", "PINE KNOLL", "CT", "") +
                              Range("DALLAS\tTX", "486\t486\tE", "75214", "", "CANYON OAK", "PL", "") +
                              range("DALLAS\tTX", "75215", "", "CANYON OAK", "", "SW") +
                              Range(rockford, "486\t486\tE", "61104", "", "GRANT ORCHARD", "LOOP", "") +
                              range(rockford, "61107", "", "GRANT ORCHARD", "LN", "N") +
                              range("MARION\tIL", "62959", "", "LINDEN HOLLOW", "DR", "") +
                              range("MARIAN\tIL", "62960", "", "LINDEN HOLLOW", "DR", "");
    UsArfDb db;
    ASSERT_EQ("", OpenRanges(scratch, lines, db));
    UsArfSearch search(&db);
    struct Case {
        const char *pre, *street, *suffix, *post, *city, *state, *zip, *code, *letters, *answerStreet,
            *answerZip;
    } cases[] = {
        // The city nearly typed: the typed ZIP code of the same city, another
        // city's, or its own; the street misspelt too.
        {"", "MAPLE HOLLOW", "PL", "", "DENVEER", "CO", "80210", "4", "bg", "MAPLE HOLLOW", "80211"},
        {"", "MAPLE HOLLOW", "PL", "", "DENVER", "CO", "80210", "4", "g", "MAPLE HOLLOW", "80211"},
        {"", "MAPLE HOLLOW", "PL", "", "DENVEER", "CO", "80211", "4", "b", "MAPLE HOLLOW", "80211"},
        {"", "MAPLE HOLLOW", "PL", "", "DENVEER", "CO", "80301", "4", "bg", "MAPLE HOLLOW", "80211"},
        {"", "MAPLE HOLOW", "PL", "", "DENVEER", "CO", "80210", "4", "bgj", "MAPLE HOLLOW", "80211"},
        {"", "8TH", "AVE", "S", "ROCKFROD", "IL", "60614", "4", "bg", "8TH", "61104"},
        {"", "8TH", "AVE", "S", "ROCKFORD", "IL", "60614", "4", "g", "8TH", "61104"},
        {"", "8TH", "AVE", "S", "ROCKFROD", "IL", "61104", "4", "b", "8TH", "61104"},
        {"", "HILAND PARK", "PL", "", "ROCKFORDD", "IL", "60201", "4", "bgj", "HILLAND PARK", "61107"},
        // Its first letter wrong.
        {"", "BIRCH RIDGE", "RD", "", "JALLAS", "TX", "78701", "4", "bg", "BIRCH RIDGE", "75214"},
        {"", "BIRCH RIDGE", "RD", "", "JALLAS", "TX", "75214", "4", "b", "BIRCH RIDGE", "75214"},
        {"", "BIRCH RIDGE", "RD", "", "DALLAS", "TX", "78701", "4", "g", "BIRCH RIDGE", "75214"},
        // The type given otherwise as well: with another ZIP code, too many
        // corrections; with the ZIP code right and the city misspelt, the street.
        {"", "JIRCH RIDGE", "LN", "", "DALLAS", "TX", "78701", "F", "", "", nullptr},
        {"", "JIRCH RIDGE", "LN", "", "JALLAS", "TX", "75214", "4", "bjl", "BIRCH RIDGE", "75214"},
        // The type left out (its word read as the type) or given otherwise,
        // with a ZIP code of another city or of another of the city's.
        {"SE", "CEDAR", "PT", "", "OAK LAWN", "IL", "62901", "4", "gk", "CEDAR POINT", "60453"},
        {"SE", "CEDAR", "PT", "", "OAK LAWN", "IL", "60453", "4", "k", "CEDAR POINT", "60453"},
        {"SE", "CEDAR POINT", "LN", "", "OAK LAWN", "IL", "62901", "4", "g", "CEDAR POINT", "60453"},
        {"E", "WILLOW CREEK", "CT", "", "LAKE FOREST", "IL", "60046", "4", "gl", "WILLOW CREEK", "60045"},
        {"E", "WILLOW CREEK", "CT", "", "LAKE FOREST", "IL", "60044", "4", "gl", "WILLOW CREEK", "60045"},
        {"E", "WILLOW CREEK", "CT", "", "LAKE FOREST", "IL", "60045", "4", "l", "WILLOW CREEK", "60045"},
        // A street of two cities: the line's city decides.
        {"", "MAPLE GROVE", "LN", "", "ROCKFROD", "IL", "60614", "4", "bg", "MAPLE GROVE", "61104"},
        {"", "MAPLE GROVE", "LN", "", "CHAMPAGN", "IL", "60614", "4", "bg", "MAPLE GROVE", "61820"},
        // No address: the street in no city the line names; the typed ZIP
        // code has it too; two cities one letter from the typed one have it;
        // no state typed.
        {"", "MAPLE GROVE", "LN", "", "EVANSTON", "IL", "60614", "F", "g", "", nullptr},
        {"", "ELM GROVE", "DR", "", "ROCKFROD", "IL", "60614", "U", "bg", "", ""},
        {"", "ASPEN RIDGE", "DR", "", "FENTON", "IL", "60614", "F", "c", "", nullptr},
        {"", "ASPEN RIDGE", "DR", "", "BENTOM", "IL", "60614", "4", "bg", "ASPEN RIDGE", "62812"},
        {"", "8TH", "AVE", "S", "ROCKFROD", "", "60614", "U", "bgh", "", ""},
        // The typed ZIP code has a street whose name holds the typed one and
        // the typed direction in full: another reading of the line.
        {"N", "OAK BLUFF", "DR", "", "ROCKFROD", "IL", "60614", "U", "bg", "", ""},
        // One typed word given otherwise beside the ZIP code, or two.
        {"", "PINE KNOLL", "LN", "", "ROCKFROD", "IL", "60614", "4", "bgl", "PINE KNOLL", "61104"},
        {"W", "PINE KNOLL", "LN", "", "ROCKFROD", "IL", "60614", "U", "bglp", "", ""},
        // Two streets of the city each lacking another word the line left
        // out (one range a single number, the other wide): neither.
        {"", "CANYON OAK", "", "", "DALLAS", "TX", "78701", "U", "gn", "", ""},
        {"", "CANYON OAK", "", "", "DALLAS", "TX", "", "S", "fn", "CANYON OAK", nullptr},
        // One street gives the typed type otherwise, the other lacks a
        // direction the line left out: with the ZIP code wrong, as likely.
        {"", "GRANT ORCHARD", "LN", "", "ROCKFORD", "IL", "60614", "U", "gn", "", ""},
        // No ZIP code, the city misspelt and the street's first letter wrong:
        // the single near city's street; one city typed as it is named, not
        // its neighbour a letter away; two near cities with it: neither.
        {"", "JIRCH RIDGE", "RD", "", "DALAS", "TX", "", "4", "bfj", "BIRCH RIDGE", "75214"},
        {"", "ZINDEN HOLLOW", "DR", "", "MARIONN", "IL", "", "4", "bfj", "LINDEN HOLLOW", "62959"},
        {"", "ZINDEN HOLLOW", "DR", "", "MARION", "IL", "", "4", "fj", "LINDEN HOLLOW", "62959"},
        {"", "ZINDEN HOLLOW", "DR", "", "MARIN", "IL", "", "S", "", "", nullptr},
    };
    for (const Case& c : cases) {
        Address a;
        a.number = "486", a.pre = c.pre, a.street = c.street, a.suffix = c.suffix, a.post = c.post;
        a.city = c.city, a.state = c.state, a.zip = c.zip;
        std::string line;
        ASSERT_EQ(0, search.DoSearch(a.Line().c_str(), line));
        const std::vector<std::string> f = SplitNoTrim(line, '\t');
        ASSERT_EQ(11u, f.size()) << line;
        EXPECT_EQ(c.code, f[0]) << a.Line() << " -> " << line;
        EXPECT_EQ(c.letters, f[1]) << a.Line() << " -> " << line;
        EXPECT_EQ(c.answerStreet, f[4]) << a.Line() << " -> " << line;
        if (c.answerZip) {
            EXPECT_EQ(c.answerZip, f[9]) << a.Line() << " -> " << line;
        }
    }
}

// A line whose street words two streets each miss otherwise (one lacks the
// type the line leaves out, the other the direction; one lacks the typed
// direction, the other has another type) names neither; a street that misses
// fewer of them is still chosen.
TEST(UsArfSearch, StreetsMissingOtherWordsAreAmbiguous) {
    TestScratch scratch;
    auto range = [](const char* zip, const char* pre, const char* name, const char* suffix, const char* post) {
        return Range("SPRINGFIELD\tMA", "800\t898\tE", zip, pre, name, suffix, post);
    };
    const std::string lines =
        range("01111", "", "DOGWOOD", "ALY", "") + range("01112", "", "DOGWOOD", "", "S") +
        range("01111", "", "MAPLE", "ST", "") + range("01112", "N", "MAPLE", "ST", "") +
        range("01111", "N", "ELM", "WAY", "") + range("01112", "", "ELM", "DR", "");
    UsArfDb db;
    ASSERT_EQ("", OpenRanges(scratch, lines, db));
    UsArfSearch search(&db);
    struct Case {
        const char *pre, *name, *suffix, *post, *code, *answerZip;
    } cases[] = {
        {"", "DOGWOOD", "", "", "S", nullptr},
        {"", "DOGWOOD", "ALY", "", "4", "01111"},
        {"", "DOGWOOD", "", "S", "4", "01112"},
        {"", "MAPLE", "", "", "4", "01111"},
        {"N", "ELM", "DR", "", "S", nullptr},
        {"", "ELM", "DR", "", "4", "01112"},
        {"N", "ELM", "WAY", "", "4", "01111"},
    };
    for (const Case& c : cases) {
        Address a;
        a.number = "820", a.pre = c.pre, a.street = c.name, a.suffix = c.suffix, a.post = c.post;
        a.city = "SPRINGFIELD", a.state = "MA";
        std::string line;
        ASSERT_EQ(0, search.DoSearch(a.Line().c_str(), line));
        const std::vector<std::string> f = SplitNoTrim(line, '\t');
        ASSERT_EQ(11u, f.size()) << line;
        EXPECT_EQ(c.code, f[0]) << a.Line() << " -> " << line;
        if (c.answerZip) {
            EXPECT_EQ(c.answerZip, f[9]) << a.Line() << " -> " << line;
        }
    }
}

// A typed type word that is the last word of a street's name (BROADWAY
// SHORE, no type; LAKE SHORE DR): where no street agrees with the typed
// words read with it as the type, the name with the word in full is looked
// up too, and a street that agrees with every typed word outranks one of
// the first word with another type in the typed ZIP code. A common type
// (CT) is only ever the type.
TEST(UsArfSearch, NameEndingInATypeWord) {
    TestScratch scratch;
    auto range = [](const char* zip, const char* pre, const char* name, const char* suffix) {
        return Range("NASHVILLE\tTN", "1101\t1199\tO", zip, pre, name, suffix, "");
    };
    const std::string lines =
        range("37207", "", "BROADWAY SHORE", "") + range("37208", "NW", "BROADWAY", "CT") +
        range("37207", "", "CHESTNUT VIEW", "") + range("37208", "", "CHESTNUT", "AVE") +
        range("37207", "", "LAKE SHORE", "DR") + range("37208", "", "LAKE", "ST") +
        range("37207", "", "MONROE HOLLOW", "") + range("37208", "", "MONROE", "HOLW") +
        range("37207", "", "OAK", "CT") + range("37208", "", "OAK COURT", "") +
        range("37207", "", "MEADOW HAVEN", "ALY") + range("37208", "", "MEADOW", "HWY");
    UsArfDb db;
    ASSERT_EQ("", OpenRanges(scratch, lines, db));
    UsArfSearch search(&db);
    struct Case {
        const char *name, *suffix, *zip, *code, *letters, *answerName, *answerZip;
    } cases[] = {
        // No type: the name as typed, in the typed ZIP code, another or none.
        {"BROADWAY", "SHR", "37207", "0", "", "BROADWAY SHORE", "37207"},
        {"BROADWAY", "SHR", "37208", "4", "g", "BROADWAY SHORE", "37207"},
        {"BROADWAY", "SHR", "", "4", "f", "BROADWAY SHORE", "37207"},
        // As close as a street of the first word with another type: neither.
        {"CHESTNUT", "VW", "37208", "U", "g", "", ""},
        // The type left out as well as the ZIP code, beside the first word
        // with another type in the typed ZIP code: neither.
        {"LAKE", "SHR", "37208", "U", "gk", "", ""},
        {"LAKE", "SHR", "", "4", "fk", "LAKE SHORE", "37207"},
        // A street with the word as its type agrees: no other look-up.
        {"MONROE", "HOLW", "37208", "0", "", "MONROE", "37208"},
        {"MONROE", "HOLW", "", "4", "f", "MONROE", "37208"},
        {"MONROE", "HOLW", "37207", "4", "g", "MONROE", "37208"},
        // The name with the word and a type, in another ZIP code, beside the
        // first word with another type in the typed one: neither.
        {"MEADOW", "HVN", "37208", "U", "gk", "", ""},
        {"MEADOW", "HVN", "37207", "4", "k", "MEADOW HAVEN", "37207"},
        {"MEADOW", "HVN", "", "4", "fk", "MEADOW HAVEN", "37207"},
        // A common type stays the type; nothing found stays nothing.
        {"OAK", "CT", "37208", "4", "g", "OAK", "37207"},
        {"ELM", "SHR", "37207", "F", "", "", "37207"},
    };
    for (const Case& c : cases) {
        Address a;
        a.number = "1107", a.street = c.name, a.suffix = c.suffix;
        a.city = "NASHVILLE", a.state = "TN", a.zip = c.zip;
        std::string line;
        ASSERT_EQ(0, search.DoSearch(a.Line().c_str(), line));
        const std::vector<std::string> f = SplitNoTrim(line, '\t');
        ASSERT_EQ(11u, f.size()) << line;
        EXPECT_EQ(c.code, f[0]) << a.Line() << " -> " << line;
        EXPECT_EQ(c.letters, f[1]) << a.Line() << " -> " << line;
        EXPECT_EQ(c.answerName, f[4]) << a.Line() << " -> " << line;
        EXPECT_EQ(c.answerZip, f[9]) << a.Line() << " -> " << line;
    }
}

// A misspelt street name (its first letter too, a letter doubled, dropped,
// changed, two swapped), in the typed ZIP code or in another of the typed
// city's: the single closest street with the number, its name amended (j);
// two as close name neither; a street's word of 3 letters or two edits in
// one word are not amended.
TEST(UsArfSearch, MisspeltStreetName) {
    TestScratch scratch;
    auto range = [](const char* place, const char* zip, const char* name, const char* suffix) {
        return Range(place, "800\t898\tE", zip, "", name, suffix, "");
    };
    const char* const ours = "SPRINGFIELD\tIL";
    const std::string lines =
        range(ours, "62705", "MADISON STONE", "LOOP") + range(ours, "62705", "CEDAR BROOK", "PL") +
        range(ours, "62705", "LAKE FIELD", "ST") + range(ours, "62705", "HOLLOW RIDGE", "RD") +
        range(ours, "62705", "HALLOW RIDGE", "RD") + range(ours, "62705", "OAK HILL", "DR") +
        range(ours, "62707", "SYCAMORE WOOD", "PKWY") + range(ours, "62707", "MAGNOLIA MEADOW", "PKWY") +
        range(ours, "62707", "MAPLE STONE", "TRL") + range(ours, "62707", "PINE HOLLOW", "CT") +
        range("DECATUR\tIL", "62521", "PINE HOLLOW", "CT") +
        Range(ours, "900\t998\tE", "62707", "", "HOLLOW RIDGE", "RD", "") +
        Range(ours, "800\t898\tE", "62705", "NE", "JEFFERSON", "ALY", "") + range(ours, "62707", "JEFFERSON", "PKWY") +
        range(ours, "62705", "WALNUT GLEN", "DR") + range(ours, "62705", "WALNUT GLEN", "CIR") +
        range(ours, "62705", "BIRCH HAVEN", "DR") + Range(ours, "900\t998\tE", "62705", "", "BIRCH HAVEN", "CT", "") +
        range(ours, "62705", "ASPEN VALE", "DR") + range(ours, "62705", "ASPEN DALES", "CT") +
        range(ours, "62705", "BIRCH", "TRL");
    UsArfDb db;
    ASSERT_EQ("", OpenRanges(scratch, lines, db));
    UsArfSearch search(&db);
    struct Case {
        const char *number, *name, *suffix, *zip, *code, *letters, *answerName, *answerZip;
    } cases[] = {
        // The typed ZIP code's street.
        {"820", "NADISON STONE", "LOOP", "62705", "4", "j", "MADISON STONE", "62705"},
        {"820", "TAKE FIELD", "ST", "62705", "4", "j", "LAKE FIELD", "62705"},
        {"820", "AKE FIELD", "ST", "62705", "4", "j", "LAKE FIELD", "62705"},
        {"820", "LEDAR BROOK", "PL", "62705", "4", "j", "CEDAR BROOK", "62705"},
        {"820", "CEDAR BROK", "PL", "62705", "4", "j", "CEDAR BROOK", "62705"},
        {"820", "LEDAR BRROK", "PL", "62705", "4", "j", "CEDAR BROOK", "62705"},
        {"820", "YYCAMORE WOOD", "PKWY", "62707", "4", "j", "SYCAMORE WOOD", "62707"},
        // Another ZIP code of the city, or none.
        {"820", "MAGNLOIA MEADOW", "PKWY", "62705", "4", "gj", "MAGNOLIA MEADOW", "62707"},
        {"820", "MAPLE SSTONE", "TRL", "62705", "4", "gj", "MAPLE STONE", "62707"},
        {"820", "NADISON STONE", "LOOP", "62707", "4", "gj", "MADISON STONE", "62705"},
        {"820", "NADISON STONE", "LOOP", "", "4", "fj", "MADISON STONE", "62705"},
        // A street that gives the typed type otherwise is not taken; one of
        // the typed ZIP code with a direction the line leaves out is as
        // likely as another ZIP code's as typed; with another ZIP code and
        // a word left out, too many differences.
        {"820", "JEFFRSON", "PKWY", "62705", "4", "gj", "JEFFERSON", "62707"},
        {"820", "JEFFRSON", "ALY", "62705", "4", "jn", "JEFFERSON", "62705"},
        {"820", "JEFFRSON", "ALY", "62707", "U", "gjn", "", ""},
        {"820", "JEFFRSON", "", "62705", "S", "", "", ""},
        // The name misspelt and the type given otherwise or left out: the
        // name alone decides where a single close street has the number;
        // two close ones of other types, a close one of the typed type
        // without it, or another a letter further with it: none.
        {"820", "LEDAR BROOK", "ST", "62705", "4", "jl", "CEDAR BROOK", "62705"},
        {"820", "CEDAR BROK", "ST", "62705", "4", "jl", "CEDAR BROOK", "62705"},
        {"820", "LEDAR BROOK", "ST", "", "4", "fjl", "CEDAR BROOK", "62705"},
        {"820", "LEDAR BROOK", "", "62705", "4", "jk", "CEDAR BROOK", "62705"},
        {"820", "XALNUT GLEN", "CT", "62705", "F", "", "", ""},
        {"820", "VIRCH HAVEN", "CT", "62705", "F", "", "", ""},
        {"820", "BSPEN VALE", "RD", "62705", "F", "", "", ""},
        // A type word that may end a name is no type given otherwise.
        {"820", "VIRCH", "HVN", "62705", "F", "", "", ""},
        // A ZIP code of another city: the city's street, unless the ZIP
        // code's own place has one as close.
        {"820", "LEDAR BROOK", "PL", "62521", "4", "gj", "CEDAR BROOK", "62705"},
        {"820", "WINE HOLLOW", "CT", "62521", "S", "", "", ""},
        // Two streets as close; a short word; two edits in a word beside
        // another slip; a number none of the close streets has. Two edits in
        // a word beside words as held: the one street of the place so near.
        {"820", "HULLOW RIDGE", "RD", "62705", "S", "", "", ""},
        {"820", "RAK HILL", "DR", "62705", "F", "", "", ""},
        {"820", "KEDRA BRROK", "PL", "62705", "F", "", "", ""},
        {"820", "KEDRA BROOK", "PL", "62705", "4", "j", "CEDAR BROOK", "62705"},
        {"920", "LEDAR BROOK", "PL", "62705", "F", "", "", ""},
        // The typed name exists (without the number): never another street for it.
        {"920", "HALLOW RIDGE", "RD", "62705", "L", "", "HALLOW RIDGE", "62705"},
        {"920", "HULLOW RIDGE", "RD", "62705", "4", "gj", "HOLLOW RIDGE", "62707"},
    };
    auto check = [&cases](UsArfSearch& s, const char* how) {
        for (const Case& c : cases) {
            Address a;
            a.number = c.number, a.street = c.name, a.suffix = c.suffix;
            a.city = "SPRINGFIELD", a.state = "IL", a.zip = c.zip;
            std::string line;
            ASSERT_EQ(0, s.DoSearch(a.Line().c_str(), line));
            const std::vector<std::string> f = SplitNoTrim(line, '\t');
            ASSERT_EQ(11u, f.size()) << line;
            EXPECT_EQ(c.code, f[0]) << how << a.Line() << " -> " << line;
            EXPECT_EQ(c.letters, f[1]) << how << a.Line() << " -> " << line;
            EXPECT_EQ(c.answerName, f[4]) << how << a.Line() << " -> " << line;
            if (*c.answerZip) {
                EXPECT_EQ(c.answerZip, f[9]) << how << a.Line() << " -> " << line;
            }
        }
    };
    // The same through the street name index and, in a set without it,
    // through the streets of each place.
    ASSERT_TRUE(db.HaveStreetIndex());
    check(search, "index: ");
    db.Close();
    std::filesystem::remove(scratch.Path("set") + "/Street.tin");
    UsArfDb noIndex;
    ASSERT_EQ(0, noIndex.Open(scratch.Path("set").c_str(), 1, nullptr, 0));
    ASSERT_FALSE(noIndex.HaveStreetIndex());
    UsArfSearch scan(&noIndex);
    check(scan, "scan: ");
    // Per word: one edit in a word of 4 or more letters, none in shorter ones.
    struct Edits {
        const char *typed, *held;
        int edits;
    } edits[] = {
        {"MADISON", "MADISON", 0},      {"NADISON", "MADISON", 1},    {"MADISSON", "MADISON", 1},
        {"MADSON", "MADISON", 1},       {"MDAISON", "MADISON", 1},    {"MADISNO", "MADISON", 1},
        {"LEDAR BRROK", "CEDAR BROOK", 2}, {"KEDRA", "CEDAR", -1},    {"OAT HILL", "OAK HILL", -1},
        {"CEDAR", "CEDAR BROOK", -1},   {"CEDARBROOK", "CEDAR BROOK", -1}, {"1ST AVEX", "2ST AVEX", -1},
        {"MAIN", "MAINS", 1},           {"AIN", "MAIN", 1},           {"MAINS", "MAN", -1},
    };
    for (const Edits& e : edits) EXPECT_EQ(e.edits, StreetNameEdits(e.typed, e.held)) << e.typed << " " << e.held;
}

// One searcher over a database closed and opened again on another set: the
// streets, ranges and close street names it read of the first set give
// nothing of the second's answers, which are those of a new searcher.
TEST(UsArfSearch, SearcherKeepsNothingOfAnotherOpen) {
    TestScratch first, second;
    auto range = [](const char* numbers, const char* zip, const char* name) {
        return Range("SPRINGFIELD\tIL", numbers, zip, "", name, "PL", "");
    };
    // The second set has the street with other numbers and another street
    // as close to the misspelt name.
    const std::string a = range("800\t898\tE", "62705", "CEDAR BROOK") + range("800\t898\tE", "62705", "OAK HILL");
    const std::string b = range("900\t998\tE", "62705", "CEDAR BROOK") + range("800\t898\tE", "62705", "OAK HILL") +
                          range("800\t898\tE", "62705", "CEDAR BROOKS");
    UsArfDb db;
    ASSERT_EQ("", OpenRanges(first, a, db));
    UsArfSearch kept(&db);
    auto lookup = [](UsArfSearch& search, const char* number, const char* name) {
        Address in;
        in.number = number, in.street = name, in.suffix = "PL", in.city = "SPRINGFIELD", in.state = "IL";
        in.zip = "62705";
        std::string line;
        EXPECT_EQ(0, search.DoSearch(in.Line().c_str(), line));
        const std::vector<std::string> f = SplitNoTrim(line, '\t');
        return f.size() == 11 ? f[0] + " " + f[1] + " " + f[4] : line;
    };
    struct Case {
        const char *number, *name, *inFirst, *inSecond;
    } cases[] = {
        {"820", "LEDAR BROOK", "4 j CEDAR BROOK", "4 j CEDAR BROOKS"},
        {"920", "LEDAR BROOK", "F  ", "4 j CEDAR BROOK"},
        {"820", "CEDAR BROOK", "0  CEDAR BROOK", "L  CEDAR BROOK"},
        {"920", "CEDAR BROOK", "L  CEDAR BROOK", "0  CEDAR BROOK"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.inFirst, lookup(kept, c.number, c.name)) << c.number << " " << c.name;
    db.Close();
    ASSERT_EQ("", OpenRanges(second, b, db));
    UsArfSearch fresh(&db);
    for (const Case& c : cases) {
        EXPECT_EQ(c.inSecond, lookup(kept, c.number, c.name)) << c.number << " " << c.name;
        EXPECT_EQ(lookup(fresh, c.number, c.name), lookup(kept, c.number, c.name)) << c.number << " " << c.name;
    }
    // Both sets open at once, searched in turn on one thread (whose searches
    // share what they read): each search answers from its own set.
    UsBuildResult built;
    ASSERT_EQ(0, BuildUsArf(second.Write("first.txt", a), second.Path("first"), UsBuildOptions(), built))
        << built.Error;
    UsArfDb other;
    ASSERT_EQ(0, other.Open(second.Path("first").c_str(), 1, nullptr, 0));
    UsArfSearch inOther(&other);
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            EXPECT_EQ(c.inFirst, lookup(inOther, c.number, c.name)) << c.number << " " << c.name;
            EXPECT_EQ(c.inSecond, lookup(fresh, c.number, c.name)) << c.number << " " << c.name;
        }
}
