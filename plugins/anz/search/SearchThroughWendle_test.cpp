// The free-text search through libwendle with the plug-in, as a caller sees it.

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/testlib/TypedLines.h"
#include "plugins/anz/testlib/WendleHarness.h"

#include "datafiles/testlib/TinWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using anztest::Lib;
using anztest::TypedLine;
using anztest::TypedLines;
using anztest::Wendle;

// Every result of a search; the code of the first failing call into rc.
std::vector<std::string> Search(int id, const std::string& line, int& rc, size_t most = 50) {
    // When the begin call fails, the list stays empty and rc keeps that code. When a later call
    // fails, the results read so far are returned along with its code, so callers check rc first.
    std::vector<std::string> out;
    rc = Lib().pafBeginAddressSearch(id, line.c_str());
    char text[4096];
    while (rc == 0 && out.size() < most) {
        rc = Lib().pafGetNextAddressSearch(id, text, sizeof text);
        // An empty record with code 0 marks the end of the results, so a search that finds nothing
        // leaves rc at 0 and the list empty.
        if (rc || !text[0])
            break;
        out.emplace_back(text);
    }
    return out;
}

// Skips n - 1 TABs and cuts up to the next one. For "a\tb\tc" and n = 2 the start is 2 and the
// next TAB is at 3, which gives "b". The last field has no TAB after it, and substr then stops at
// the end of the record. A field past the last gives "".
std::string Field(const std::string& record, int n) {  // from 1, TAB-delimited
    size_t at = 0;
    for (int k = 1; k < n && at != std::string::npos; ++k)
        at = record.find('\t', at) == std::string::npos ? std::string::npos : record.find('\t', at) + 1;
    return at == std::string::npos ? "" : record.substr(at, record.find('\t', at) - at);
}

int ErrorFlagField() {
    // The added semicolons let the search match a whole name, even the first or last of the list.
    // In ";A;B;ErrorFlag;" the match is at 4 with two semicolons before it, so the field number is
    // 3, counted from 1 as Field expects.
    const std::string names = std::string(";") + sAddressFieldNames + ";";
    return static_cast<int>(std::count(names.begin(), names.begin() + static_cast<long>(names.find(";ErrorFlag;")), ';')) + 1;
}

TEST(SearchThroughWendle, CompleteLinesAndErrors) {
    Wendle w;
    const anztest::BuiltSet& set = anztest::AmbrecAustralianSet(5000, 7);
    const int id = w.Open("AU." + set.arf);
    PafDb db;
    ASSERT_EQ(0, db.Open(set.arf.c_str(), 1, nullptr, 0));
    PafRec rec;
    long point = 1;
    // Looks for the first plain house: one number without range, prefix or suffix, a street with a
    // type but no suffix, and no flat, level, lot or building. Number, street and place then spell
    // out the address, which the 100% below relies on.
    for (; point <= db.PointRecCount(); ++point) {
        ASSERT_EQ(0, db.ReadFullRec(point, rec));
        if (rec.Point.StreetNumber1 && !rec.Point.StreetNumber2 && rec.Group.StreetType[0] && !rec.Group.StreetSuffix[0] &&
            !rec.Point.FlatNumber[0] && !rec.Point.Level[0] && !rec.Point.LevelNumber[0] && !rec.Point.BuildingName1[0] &&
            !rec.Point.LotNumber[0] && !rec.Point.StreetNumberSuffix1[0] && !rec.Point.StreetNumberPrefix1[0])
            break;
    }
    // The loop ends one past the last record if no point fits, and rec would then hold an
    // unsuitable address.
    ASSERT_LE(point, db.PointRecCount());
    const std::string street = std::string(rec.Group.StreetName) + " " + rec.Group.StreetType;
    const std::string place = std::string(rec.Locality.LocalityName) + " " + rec.Locality.State + " " +
                              std::to_string(rec.Locality.Postcode);
    int rc = 0;
    // The line is put together from the record read directly through PafDb, so the library's
    // answer is compared with the data itself.
    std::vector<std::string> found = Search(id, std::to_string(rec.Point.StreetNumber1) + " " + street + " " + place, rc);
    ASSERT_EQ(0, rc);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(Field(found[0], ErrorFlagField()), "100%") << found[0];
    EXPECT_EQ(Field(found[0], 4), rec.Group.StreetName);

    // One street and "ListDeeperIfOnly1Found": its houses are listed.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "ListDeeperIfOnly1Found", "True"));
    // The same line without the house number matches the street alone. At least two results show
    // that its houses were listed, since the street by itself would be a single one.
    found = Search(id, street + " " + place, rc);
    ASSERT_EQ(0, rc);
    ASSERT_GE(found.size(), 2u) << (found.empty() ? "" : found[0]);
    for (const std::string& line : found)
        EXPECT_EQ(Field(line, 4), rec.Group.StreetName) << line;

    // A bad result priority: 690 with its detail.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "ResultPriority", "NoSuchField=1"));
    // Setting the property succeeds even with an unknown field name; the value is rejected only
    // when a search begins.
    EXPECT_EQ(ERR_PAF_INVALID_RESULT_PRIORITY, Lib().pafBeginAddressSearch(id, "1 MAIN ST"));
    char text[512] = "";
    Lib().pafGetErrorDescription(text, ERR_PAF_INVALID_RESULT_PRIORITY, sizeof text);
    EXPECT_NE(std::string(text), "");
    EXPECT_EQ(0, Lib().pafClosePafId(id));

    // A set without Street.tin.
    const int written = w.Open("AU." + anztest::WrittenSet("australian", samplesets::Australian));
    // The missing index is likewise reported by the begin call, as code 7001.
    EXPECT_EQ(7001, Lib().pafBeginAddressSearch(written, "12 SMITH ST"));
    EXPECT_EQ(0, Lib().pafClosePafId(written));
}

// The New Zealand sample set with the name indexes of the search: its
// localities (1 the lobby SHORTLAND STREET, 2 the rural locality, 3 PONSONBY
// of AUCKLAND), their towns and their streets (2 OLD WEST COAST RD, 3
// PONSONBY RD with 10 and 12).
std::string NewZealandSearchSet() {
    const std::string dir = anztest::ProcessFolder("search_nz");
    // Works on a copy, so the name indexes written below do not end up in the shared sample set.
    // More than one test calls this function, and overwrite_existing lets the copy succeed on a
    // folder that is already filled.
    std::filesystem::copy(anztest::WrittenSet("newzealand", samplesets::NewZealand), dir,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // The lists hold record numbers, counted from 1. Localities 1 and 2 have no entry here, so
    // this index finds neither by name; both are still listed under their towns in State.tin.
    arfset::WriteFile(arfset::Path(dir, "Locality.tin"), TinBuild({{"PONSONBY", {3}}}));
    arfset::WriteFile(arfset::Path(dir, "State.tin"), TinBuild({{"AUCKLAND", {1, 3}}, {"CHRISTCHURCH", {2}}}));
    // Streets are indexed by name without the type, so RD has to be recognised separately from the
    // typed words.
    arfset::WriteFile(arfset::Path(dir, "Street.tin"), TinBuild({{"OLD WEST COAST", {2}}, {"PONSONBY", {3}}}));
    return dir;
}

TEST(SearchThroughWendle, NewZealandThroughFenwa) {
    Wendle w;
    const int id = w.Open("NZ." + NewZealandSearchSet());
    int rc = 0;
    std::vector<std::string> found = Search(id, "12 PONSONBY RD PONSONBY AUCKLAND 1011", rc);
    ASSERT_EQ(0, rc);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(Field(found[0], ErrorFlagField()), "100%") << found[0];
    EXPECT_EQ(Field(found[0], 4), "PONSONBY");
    EXPECT_EQ(Field(found[0], 9), "12") << found[0];
    // Typed in another order, in lower case, the town cut short.
    found = Search(id, "ponsonby 12 ponsonby rd auck", rc);
    ASSERT_EQ(0, rc);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(Field(found[0], 9), "12") << found[0];
    // The right house still comes first, but a line with a shortened town must not count as a full
    // match.
    EXPECT_NE(Field(found[0], ErrorFlagField()), "100%");
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

// A line that ends in a region: the reading with the region keeps only the
// records whose town the region lists, with the score of the line without it.
TEST(SearchThroughWendle, NewZealandRegionAtTheEnd) {
    Wendle w;
    const int id = w.Open("NZ." + NewZealandSearchSet());
    // The first three lines name a region that fits the town, once with a postcode after it and
    // once with the region spelled like the town. The last three name a region that does not fit,
    // one of them made of several words.
    const struct {
        const char* line;
        const char* number;  // of the point that comes first at 100%, or "" for none
    } cases[] = {
        {"1450 OLD WEST COAST RD CHRISTCHURCH CANTERBURY", "1450"},
        {"1450 OLD WEST COAST RD CHRISTCHURCH CANTERBURY 7671", "1450"},
        {"12 PONSONBY RD PONSONBY AUCKLAND AUCKLAND", "12"},
        {"1450 OLD WEST COAST RD CHRISTCHURCH OTAGO", ""},
        {"12 PONSONBY RD PONSONBY AUCKLAND CANTERBURY", ""},
        {"12 PONSONBY RD PONSONBY AUCKLAND BAY OF PLENTY", ""},
    };
    for (const auto& c : cases) {
        int rc = 0;
        const std::vector<std::string> found = Search(id, c.line, rc);
        ASSERT_EQ(0, rc) << c.line;
        if (c.number[0]) {
            ASSERT_FALSE(found.empty()) << c.line;
            EXPECT_EQ(Field(found[0], 9), c.number) << c.line << "\n" << found[0];
            EXPECT_EQ(Field(found[0], ErrorFlagField()), "100%") << c.line << "\n" << found[0];
        } else {
            // A wrong region may still give results through other readings of the line, and an
            // empty list passes too. Only a score of 100% is ruled out.
            for (const std::string& f : found)
                EXPECT_NE(Field(f, ErrorFlagField()), "100%") << c.line << "\n" << f;
        }
    }
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

// A New Zealand set with its name indexes: suburbs of three cities, each
// with streets of its own, a few shared between suburbs, and houses 1 to 16
// on each.
arfset::Set GeneratedNewZealand() {
    using namespace samplesets;
    arfset::Set set;
    set.databaseName = "NZ PAF";
    set.arfFormat = ArfFormatNzLayout;
    set.dpidIndex = true;
    set.postcodeHin = true;
    set.nameIndexes = true;
    set.states = {{"AUCKLAND", "AUCKLAND"}, {"CHRISTCHURCH", "CHRISTCHURCH"}, {"WELLINGTON", "WELLINGTON"}};
    const struct {
        const char* name;
        const char* city;
        unsigned postcode;
    } suburbs[] = {  // sorted by name
        {"ADDINGTON", "CHRISTCHURCH", 8024}, {"BROOKLYN", "WELLINGTON", 6021},  {"EPSOM", "AUCKLAND", 1023},
        {"GREY LYNN", "AUCKLAND", 1021},     {"KARORI", "WELLINGTON", 6012},    {"MERIVALE", "CHRISTCHURCH", 8014},
        {"MOUNT EDEN", "AUCKLAND", 1024},    {"NEWTOWN", "WELLINGTON", 6021},   {"PONSONBY", "AUCKLAND", 1011},
        {"RICCARTON", "CHRISTCHURCH", 8041}, {"SYDENHAM", "CHRISTCHURCH", 8023}, {"TE ARO", "WELLINGTON", 6011},
    };
    const char* names[] = {"ALBERT",  "BEACH",    "CASHEL",  "DOMINION", "ELLIOTT", "FANSHAWE", "GLADSTONE",
                           "HOBSON",  "JERVOIS",  "KITCHENER", "LINCOLN", "MANUKAU", "NELSON",   "OXFORD",
                           "PARNELL", "QUEEN",    "RIDDIFORD", "SELWYN",  "TINAKORI", "VICTORIA", "WAKEFIELD"};
    const char* types[] = {"ST", "RD", "AVE", "TCE", "PL"};
    // Raised before each use, so the first house gets 3000001, and 12 suburbs with 5 streets of 16
    // houses end at 3000960. No number repeats, so a DPID alone identifies a house in the test
    // below.
    unsigned long long dpid = 3000000;
    for (size_t s = 0; s < std::size(suburbs); ++s) {
        arfset::Locality place = Place(suburbs[s].name, suburbs[s].city, suburbs[s].postcode);
        std::map<std::string, arfset::Group> streets;  // by name, the order of the set
        for (size_t k = 0; k < 5; ++k) {
            // Steps of 4 through 21 names give five different names within a suburb. For s = 0
            // they are 0, 4, 8, 12 and 16: ALBERT ST, ELLIOTT RD, JERVOIS AVE, NELSON TCE and
            // RIDDIFORD PL. Suburb 4 starts at 12 and so shares NELSON, but as a PL.
            const size_t n = (s * 3 + k * 4) % std::size(names);
            arfset::Group g = Street(names[n], types[(s + k) % std::size(types)]);
            for (unsigned long long number = 1; number <= 16; ++number)
                g.points.push_back(House(++dpid, number));
            // The map sorts the streets by name and type. DPIDs were given out before that, so
            // they need not rise in the order of the set.
            streets.emplace(std::string(names[n]) + " " + g.rec.StreetType, g);
        }
        for (auto& [name, g] : streets)
            place.groups.push_back(g);
        set.localities.push_back(place);
    }
    return set;
}

// Lines of each set through its country's library: every complete line
// gives its point first at 100%, and at least 95% of the others give it
// among the first five.
TEST(SearchThroughWendle, TwoThousandTypedLines) {
    const struct {
        const char* country;
        // A function rather than a path, so each set is built only when its turn in the loop
        // comes.
        std::function<std::string()> arf;
    } sets[] = {
        {"AU", [] { return anztest::AmbrecAustralianSet(20000, 11).arf; }},
        {"NZ", [] { return anztest::WrittenSet("search_nz_generated", GeneratedNewZealand); }},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.country);
        Wendle w;
        const std::string arf = set.arf();
        // Opened beside the library only to draw the typed lines and their expected DPIDs from the
        // same data.
        PafDb db;
        ASSERT_EQ(0, db.Open(arf.c_str(), 1, nullptr, 0));
        const std::vector<TypedLine> lines = TypedLines(db, 2000);
        ASSERT_EQ(lines.size(), 2000u);
        const int id = w.Open(std::string(set.country) + "." + arf);
        size_t others = 0, amongFive = 0;
        for (const TypedLine& line : lines) {
            int rc = 0;
            // Reading stops after five results, so searching the whole list below means searching
            // the first five.
            const std::vector<std::string> found = Search(id, line.text, rc, 5);
            ASSERT_EQ(0, rc) << line.text;
            if (line.complete) {
                ASSERT_FALSE(found.empty()) << line.text;
                // Field 8 is the DPID as text. Comparing it rather than the street tells apart
                // equal street names in different suburbs.
                EXPECT_EQ(Field(found[0], 8), line.dpid) << line.text << "\n" << found[0];
                EXPECT_EQ(Field(found[0], ErrorFlagField()), "100%") << line.text << "\n" << found[0];
                continue;
            }
            ++others;
            amongFive +=
                std::any_of(found.begin(), found.end(), [&](const std::string& f) { return Field(f, 8) == line.dpid; });
        }
        // A share, not a fixed count: of 1000 incomplete lines, 950 must find their point. Single
        // misses do not fail the test, unlike those of complete lines.
        EXPECT_GE(static_cast<double>(amongFive), 0.95 * static_cast<double>(others)) << amongFive << " of " << others;
        EXPECT_EQ(0, Lib().pafClosePafId(id));
    }
}

}  // namespace
