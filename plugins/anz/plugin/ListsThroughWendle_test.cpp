// Address lists through libwendle with the real plug-ins: on a set that
// ambrec formatted from a generated release each list equals what the
// listing rules give over a scan of the set's records, in reference-file
// order; the output forms; New Zealand walks with libfenwa.

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/testlib/WendleHarness.h"

#include "bindings/paflib/PafLibWrapper.h"
#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kNames = SplitNoTrim(std::string(sAddressFieldNames), ';');

using anztest::Lib;

std::string Request(const std::map<std::string, std::string>& fields) {
    std::vector<std::string> values(42);
    for (const auto& [name, value] : fields)
        for (size_t i = 0; i < kNames.size(); ++i)
            if (kNames[i] == name)
                values[i] = value;
    return Join(values, '\t');
}

std::string Postcode(unsigned p) {
    char text[8];
    std::snprintf(text, sizeof(text), "%04u", p);
    return text;
}

// The fields that say which address a line is.
std::string Identity(const std::vector<std::string>& f) {
    static const int shown[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 24, 28};
    std::string text;
    for (int i : shown)
        text += (i < static_cast<int>(f.size()) ? f[static_cast<size_t>(i)] : std::string("?")) + "|";
    return text;
}

std::string Identity(const PafRec& r) {
    std::string line;
    CodeRecs codes;
    codes.LoadWithDefault();
    r.WriteDelimited(line, '\t', true, codes, 0, false);
    return Identity(SplitNoTrim(line, '\t'));
}

bool IsEnd(const char* line) {
    return std::string(line).find_first_not_of('\t') == std::string::npos;
}

// The library loaded over a configuration whose grammar folder holds the plug-in's grammars.
struct Wendle : anztest::Wendle {
    int Open(const std::string& arf) { return anztest::Wendle::Open(arf); }
    // What show makes of the fields of each line of a listing up to its end
    // (at most most lines); the end must repeat.
    static std::vector<std::string> Shown(int id, const std::string& request,
                                          const std::function<std::string(const std::vector<std::string>&)>& show,
                                          size_t most = 20) {
        std::vector<std::string> lines;
        static char out[1 << 16];
        int rc = Lib().pafGetAddressId(id, request.c_str(), out, sizeof(out));
        while (rc == 0 && !IsEnd(out) && lines.size() < most) {
            lines.push_back(show(SplitNoTrim(std::string(out), '\t')));
            rc = Lib().pafGetNextAddressId(id, out, sizeof(out));
        }
        EXPECT_EQ(0, rc) << request;
        if (lines.size() < most) {
            EXPECT_EQ(0, Lib().pafGetNextAddressId(id, out, sizeof(out)));
            EXPECT_TRUE(IsEnd(out)) << request;
        }
        return lines;
    }
    // The identities of a listing up to its end.
    static std::vector<std::string> List(int id, const std::string& request, size_t most = 100000) {
        return Shown(id, request, [](const std::vector<std::string>& f) { return Identity(f); }, most);
    }
};

// The records of the set, read once, for the expected lists.
struct Scan {
    PafDb db;
    explicit Scan(const std::string& arf) { EXPECT_EQ(0, db.Open(arf.c_str(), 1, nullptr, 0)); }
    PafRec Locality(long l) {
        PafRec r;
        EXPECT_EQ(0, db.ReadLocalityRec(l, r));
        return r;
    }
    PafRec Group(long g) {
        PafRec r;
        EXPECT_EQ(0, db.ReadLocalityAndGroupRec(g, r));
        return r;
    }
};

}  // namespace

TEST(ListsThroughWendle, AmbrecSetListsAsTheRulesSay) {
    Wendle w;
    const anztest::BuiltSet& set = anztest::AmbrecAustralianSet(5000, 7);
    Scan scan(set.arf);
    const int id = w.Open("AU." + set.arf);
    using V = std::vector<std::string>;

    // Every locality.
    V localities;
    for (long l = 1; l <= scan.db.LocalityRecCount(); ++l)
        localities.push_back(Identity(scan.Locality(l)));
    EXPECT_EQ(localities, Wendle::List(id, Request({})));

    // A locality with a delivery identifier, a postal group, an alternate
    // street name and more than one group; a street of several houses with
    // units; a house of several points.
    long chosen = 0, street = 0, house = 0;
    for (long l = 1; l <= scan.db.LocalityRecCount() && !chosen; ++l) {
        const PafRec loc = scan.Locality(l);
        bool postal = false, alternate = false;
        long unitStreet = 0;
        for (uint32_t g = loc.Locality.FirstGroupRecno; g < loc.Locality.EndGroupRecno; ++g) {
            const PafRec grp = scan.Group(g);
            postal = postal || grp.Group.PostalType[0];
            alternate = alternate || grp.Group.FirstAlternRecno;
            std::set<unsigned long long> numbers;
            long units = 0;
            for (uint32_t p = grp.Group.FirstPointRecno; p < grp.Group.EndPointRecno; ++p) {
                PafRec point;
                EXPECT_EQ(0, scan.db.ReadPointRec(p, point));
                numbers.insert(point.Point.StreetNumber1);
                if (point.Point.FlatNumber[0] && point.Point.StreetNumber1 && !point.Point.StreetNumberSuffix1[0])
                    units = p;
            }
            if (grp.Group.StreetName[0] && numbers.size() > 2 && units && !unitStreet) {
                unitStreet = g;
                house = units;
            }
        }
        if (loc.Locality.LocalityDID[0] && postal && alternate && unitStreet &&
            loc.Locality.EndGroupRecno - loc.Locality.FirstGroupRecno > 2) {
            chosen = l;
            street = unitStreet;
        }
    }
    ASSERT_NE(0, chosen) << "no locality fits";
    const PafRec loc = scan.Locality(chosen);
    const LocalityRec& L = loc.Locality;
    std::map<std::string, std::string> request = {
        {"State", L.State}, {"Postcode", Postcode(L.Postcode)}, {"LocalityName", L.LocalityName}};

    // Postcode, locality and state: the parent, its groups, alternate names after their street.
    V groups = {Identity(loc)};
    for (uint32_t g = L.FirstGroupRecno; g < L.EndGroupRecno; ++g) {
        PafRec grp = scan.Group(g);
        groups.push_back(Identity(grp));
        for (uint32_t a = grp.Group.FirstAlternRecno; a && a <= scan.db.AlternRecCount(); ++a) {
            PafRec alt = grp;
            EXPECT_EQ(0, scan.db.ReadAlternRec(a, alt, false));
            if (alt.AlternStreet.GroupRecno != g)
                break;
            groups.push_back(Identity(alt));
        }
    }
    EXPECT_EQ(groups, Wendle::List(id, Request(request)));

    // The streets of the postcode ("*"): every street of each of its localities.
    V streets;
    PafDbPostcodeSearcher lister;
    ASSERT_EQ(0, lister.BeginLookup(scan.db, L.Postcode));
    for (int entry = 0; lister.GetNext(entry) == 0 && entry;) {
        if (entry < 0)
            continue;
        const PafRec other = scan.Locality(entry);
        for (uint32_t g = other.Locality.FirstGroupRecno; g < other.Locality.EndGroupRecno; ++g)
            if (PafRec grp = scan.Group(g); grp.Group.StreetName[0])
                streets.push_back(Identity(grp));
    }
    EXPECT_EQ(streets, Wendle::List(id, Request({{"Postcode", Postcode(L.Postcode)}, {"StreetName", "*"}})));

    // A state alone.
    V state;
    for (long l = 1; l <= scan.db.LocalityRecCount(); ++l)
        if (PafRec r = scan.Locality(l); std::strcmp(r.Locality.State, L.State) == 0)
            state.push_back(Identity(r));
    EXPECT_EQ(state, Wendle::List(id, Request({{"State", L.State}})));

    // The street: one line per house (a unit reduced to its house), or every point.
    const PafRec grp = scan.Group(street);
    request["StreetName"] = grp.Group.StreetName;
    request["StreetType"] = grp.Group.StreetType;
    request["StreetSuffix"] = grp.Group.StreetSuffix;
    V houses, points;
    if (grp.Group.GroupDID[0]) {
        houses.push_back(Identity(grp));
        points.push_back(Identity(grp));
    }
    PointRec last;
    last.StreetNumber1 = ~0ull;
    for (uint32_t p = grp.Group.FirstPointRecno; p < grp.Group.EndPointRecno; ++p) {
        PafRec point = grp;
        ASSERT_EQ(0, scan.db.ReadPointRec(p, point));
        points.push_back(Identity(point));
        const PointRec& q = point.Point;
        const bool same = q.StreetNumber1 == last.StreetNumber1 && q.StreetNumber2 == last.StreetNumber2 &&
                          std::strcmp(q.StreetNumberSuffix1, last.StreetNumberSuffix1) == 0 &&
                          std::strcmp(q.StreetNumberSuffix2, last.StreetNumberSuffix2) == 0 &&
                          std::strcmp(q.StreetNumberPrefix1, last.StreetNumberPrefix1) == 0 &&
                          (q.StreetNumber1 || std::strcmp(q.LotNumber, last.LotNumber) == 0);
        if (same && (q.StreetNumber1 || q.LotNumber[0]) && q.HasFlatOrLevel())
            continue;
        last = q;
        point.Point.ClearSecondaryInfo(false);
        houses.push_back(Identity(point));
    }
    EXPECT_EQ(houses, Wendle::List(id, Request(request)));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "ListAllPoints", "True"));
    EXPECT_EQ(points, Wendle::List(id, Request(request)));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "ListAllPoints", "False"));

    // A house number: the points of that house; with a flat the one point,
    // with a flat it lacks its first point.
    PafRec unit = grp;
    ASSERT_EQ(0, scan.db.ReadPointRec(house, unit));
    request["StreetNumber1"] = std::to_string(unit.Point.StreetNumber1);
    if (unit.Point.StreetNumber2)
        request["StreetNumber2"] = std::to_string(unit.Point.StreetNumber2);
    V ofHouse;
    for (uint32_t p = grp.Group.FirstPointRecno; p < grp.Group.EndPointRecno; ++p) {
        PafRec point = grp;
        ASSERT_EQ(0, scan.db.ReadPointRec(p, point));
        const PointRec& q = point.Point;
        if (q.StreetNumber1 == unit.Point.StreetNumber1 && q.StreetNumber2 == unit.Point.StreetNumber2 &&
            !q.StreetNumberSuffix1[0] && !q.StreetNumberSuffix2[0] && !q.StreetNumberPrefix1[0])
            ofHouse.push_back(Identity(point));
    }
    ASSERT_FALSE(ofHouse.empty());
    EXPECT_EQ(ofHouse, Wendle::List(id, Request(request)));
    request["FlatNumber"] = unit.Point.FlatNumber;
    request["FlatType"] = unit.Point.FlatType;
    EXPECT_EQ(V{Identity(unit)}, Wendle::List(id, Request(request)));
    request["FlatNumber"] = "ZZ9";
    EXPECT_EQ(V{ofHouse.front()}, Wendle::List(id, Request(request)));

    // Localities by the start of their name; street names by prefix; streets by a 9-letter name.
    V byName;
    std::set<std::string> names;
    std::string nineLetters;
    for (long l = 1; l <= scan.db.LocalityRecCount(); ++l) {
        const PafRec r = scan.Locality(l);
        if (std::strncmp(r.Locality.LocalityName, "ABB", 3) == 0)
            byName.push_back(Identity(r));
        for (uint32_t g = r.Locality.FirstGroupRecno; g < r.Locality.EndGroupRecno; ++g) {
            const PafRec s = scan.Group(g);
            const std::string name = s.Group.StreetName;
            if (name.compare(0, 3, "SMI") == 0)
                names.insert(name.substr(0, 32));
            if (name.size() == 9 && nineLetters.empty())
                nineLetters = name;
            for (uint32_t a = s.Group.FirstAlternRecno; a && a <= scan.db.AlternRecCount(); ++a) {
                PafRec alt;
                EXPECT_EQ(0, scan.db.ReadAlternRec(a, alt, false));
                if (alt.AlternStreet.GroupRecno != g)
                    break;
                if (std::strncmp(alt.AlternStreet.AlternateStreetName, "SMI", 3) == 0)
                    names.insert(std::string(alt.AlternStreet.AlternateStreetName).substr(0, 32));
            }
        }
    }
    EXPECT_EQ(byName, Wendle::List(id, Request({{"LocalityName", "ABB"}})));
    V prefixed;
    for (const std::string& name : names) {
        PafRec r;
        std::strcpy(r.Group.StreetName, name.c_str());
        prefixed.push_back(Identity(r));
    }
    EXPECT_EQ(prefixed, Wendle::List(id, Request({{"StreetName", "SMI*"}})));
    ASSERT_FALSE(nineLetters.empty());
    V named;
    for (long g = 1; g <= scan.db.GroupRecCount(); ++g)
        if (PafRec r = scan.Group(g); nineLetters == r.Group.StreetName)
            named.push_back(Identity(r));
    V listed = Wendle::List(id, Request({{"StreetName", nineLetters}}));
    std::sort(named.begin(), named.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(named, listed);

    // One byte short: 601, the line in LastResult, and the listing goes on.
    char out[4096];
    ASSERT_EQ(0, Lib().pafGetAddressId(id, Request({}).c_str(), out, sizeof(out)));
    const std::string second = [&] {
        char next[4096];
        EXPECT_EQ(0, Lib().pafGetNextAddressId(id, next, sizeof(next)));
        return std::string(next);
    }();
    ASSERT_EQ(0, Lib().pafGetAddressId(id, Request({}).c_str(), out, sizeof(out)));
    EXPECT_EQ(ERR_PAF_BUFFER_TOO_SMALL, Lib().pafGetNextAddressId(id, out, static_cast<int>(second.size())));
    char kept[4096];
    ASSERT_EQ(0, Lib().pafGetPropertiesId(id, "LastResult", kept, sizeof(kept)));
    EXPECT_EQ(second, kept);
    ASSERT_EQ(0, Lib().pafGetNextAddressId(id, out, sizeof(out)));
    EXPECT_EQ(Wendle::List(id, Request({}))[2], Identity(SplitNoTrim(std::string(out), '\t')));
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

namespace {

// BELLA VISTA NSW 2153 (locality 1): KING ST 5 "TOM & JERRY HOUSE" (point 1),
// 7 (point 2), U 1/9 (point 3); fictitious points 4 and 5. Points of
// interest "Sights": PARK (near point 1), TOWER (far away, state 1 only).
arfset::Set Forms() {
    arfset::Set set;
    set.fictitiousPoints = 2;
    set.streetList = true;
    arfset::Locality bella = samplesets::Place("BELLA VISTA", "NSW", 2153);
    arfset::Group king = samplesets::Street("KING", "ST");
    PointRec five = samplesets::House(1, 5);
    std::strcpy(five.BuildingName1, "TOM & JERRY HOUSE");
    king.points = {five, samplesets::House(2, 7), samplesets::Unit(3, 9, "1")};
    bella.groups = {king};
    set.localities = {bella};
    arfset::PoiSet sights;
    sights.name = "Sights";
    sights.latLongDecimals = 2;
    sights.records = {{"PARK", 1, "-33.000500", "151.000000", 0, {}}, {"TOWER", 0, "-12.000000", "130.000000", 1, {}}};
    set.poiSets = {sights};
    return set;
}

struct FormsSet {
    std::string dir;
    FormsSet() {
        dir = anztest::WrittenSet("forms", Forms);
        // Point 1 at the locality's place, each further one 0.001 degrees east;
        // the fictitious points on top of point 1.
        const std::vector<std::string> props = anztest::GifPropertiesOf(dir, 5);
        std::vector<anztest::GifRecord> points;
        for (int p = 1; p <= 5; ++p)
            points.push_back({p, {"-33.000000", anztest::Coordinate(151.0 + (p <= 3 ? 0.001 * (p - 1) : 0)), "1",
                                  p == 2 ? "A|B" : "SUB" + std::to_string(p)}});
        anztest::WriteGif(dir, "G", "Latitude+Longitude+Reliability;SUBURB", 3, props, points);
    }
};

std::vector<std::string> Fields(const char* line, char d = '\t') {
    return SplitNoTrim(std::string(line), d);
}

}  // namespace

TEST(ListsThroughWendle, OutputForms) {
    Wendle w;
    FormsSet s;
    const int id = w.Open("AU." + s.dir);
    char out[4096];
    std::map<std::string, std::string> king = {
        {"State", "NSW"}, {"Postcode", "2153"}, {"LocalityName", "BELLA VISTA"}, {"StreetName", "KING"}, {"StreetType", "ST"}};

    // Another delimiter, names in title case, abbreviations expanded.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "Delimiter", "|"));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "TitleCaseFields", "True"));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "ExpandAbbreviations", "True"));
    std::string request = Request(king);
    std::replace(request.begin(), request.end(), '\t', '|');
    ASSERT_EQ(0, Lib().pafGetAddressId(id, request.c_str(), out, sizeof(out)));
    std::vector<std::string> f = Fields(out, '|');
    ASSERT_EQ(42u, f.size()) << out;
    EXPECT_EQ("Bella Vista", f[2]);
    EXPECT_EQ("King", f[3]);
    EXPECT_EQ("Street", f[4]);
    EXPECT_EQ("Tom & Jerry House", f[16]);

    // Geocodes: two GifFlags characters, then 3 + 1 fields; a value with the
    // delimiter in it is written with a blank.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "GeographicalCodes", "G.Latitude+Longitude+Reliability,G.SUBURB"));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "TitleCaseFields", "False"));
    ASSERT_EQ(0, Lib().pafGetAddressId(id, request.c_str(), out, sizeof(out)));
    ASSERT_EQ(0, Lib().pafGetNextAddressId(id, out, sizeof(out)));
    f = Fields(out, '|');
    ASSERT_EQ(46u, f.size()) << out;
    EXPECT_EQ("11", f[41]);
    EXPECT_EQ((std::vector<std::string>{"-33.000000", "151.001000", "1", "A B"}), std::vector<std::string>(f.begin() + 42, f.end()));

    // XML: an element per non-empty field and single geocode field, well formed; the empty text at the end.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "Delimiter", "\t"));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "OutputType", "XML"));
    ASSERT_EQ(0, Lib().pafGetAddressId(id, Request(king).c_str(), out, sizeof(out)));
    EXPECT_EQ("<Address><State>NSW</State><Postcode>2153</Postcode><LocalityName>BELLA VISTA</LocalityName>"
              "<StreetName>KING</StreetName><StreetType>STREET</StreetType><Dpid>1</Dpid><StreetNumber1>5</StreetNumber1>"
              "<BuildingName1>TOM &amp; JERRY HOUSE</BuildingName1><PrimaryPointFlag>P</PrimaryPointFlag>"
              "<FinalAddressFlag>F</FinalAddressFlag><GifFlags>11</GifFlags><Latitude>-33.000000</Latitude>"
              "<Longitude>151.000000</Longitude><Reliability>1</Reliability><SUBURB>SUB1</SUBURB></Address>",
              std::string(out));
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(0, Lib().pafGetNextAddressId(id, out, sizeof(out)));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(0, Lib().pafGetNextAddressId(id, out, sizeof(out)));
        EXPECT_STREQ("", out);
    }
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "OutputType", "Delimited"));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "GeographicalCodes", ""));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "ExpandAbbreviations", "False"));

    // The address lines of the format grammar.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "ReturnFormattedAddress", "True"));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "ReturnFormattedAddressOptions", "2048"));
    ASSERT_EQ(0, Lib().pafGetAddressId(id, Request(king).c_str(), out, sizeof(out)));
    f = Fields(out);
    EXPECT_EQ("Tom & Jerry House", f[39]);
    EXPECT_EQ("5 King St", f[40]);
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "ReturnFormattedAddress", "False"));

    // Formatting by the grammar: lines joined by ", ", CR LF or LF.
    const std::string record = std::string(out);
    struct Join {
        long options;
        const char* text;
    };
    const Join joins[] = {{0x801, "Tom & Jerry House, 5 King St, BELLA VISTA  NSW  2153"},
                          {0x4800, "Tom & Jerry House\r\n5 King St\r\nBELLA VISTA  NSW  2153"},
                          {0x800, "Tom & Jerry House\n5 King St\nBELLA VISTA  NSW  2153"},
                          {0x900, "5 King St\nBELLA VISTA  NSW  2153"}};
    for (const Join& j : joins) {
        char lines[512];
        ASSERT_EQ(0, Lib().pafFormatAddressId(id, record.c_str(), lines, j.options, sizeof(lines))) << j.options;
        EXPECT_STREQ(j.text, lines) << j.options;
    }
    char small[10];
    EXPECT_NE(0, Lib().pafFormatAddressId(id, record.c_str(), small, 0x801, sizeof(small)));
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(ListsThroughWendle, NearAPositionAndByValue) {
    Wendle w;
    FormsSet s;
    const int id = w.Open("AU." + s.dir);
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "GeographicalCodes", "G.Latitude+Longitude,G.SUBURB"));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PointsOfInterest", "Sights"));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "LatLongSearchRange", "500"));
    const std::string near = Request({}) + "\t-33.000000\t151.000000";
    auto list = [&](const std::string& request) {
        return Wendle::Shown(id, request, [](const std::vector<std::string>& f) { return f[3] + " " + f[8] + " " + f[33]; });
    };
    using V = std::vector<std::string>;
    // Nearest first, points of interest (their name quoted) among the
    // addresses; no fictitious points.
    EXPECT_EQ((V{"KING 5 ", "\"PARK\"  55m", "KING 7 93m", "KING 9 187m"}), list(near));
    // Points of interest only: no address, no reverse look-up.
    char open[32] = "", after[32] = "";
    ASSERT_EQ(0, Lib().pafGetPropertiesId(id, "GIFProperty:G:Library:OpenLookups", open, sizeof(open)));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "AddressFilter", "PointsOfInterest"));
    EXPECT_EQ((V{"\"PARK\"  55m"}), list(near));
    ASSERT_EQ(0, Lib().pafGetPropertiesId(id, "GIFProperty:G:Library:OpenLookups", after, sizeof(after)));
    EXPECT_STREQ(open, after);
    // A range of 30,000 km reads every point of interest.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ((V{"\"PARK\"  55m", "\"TOWER\"  3165362m"}), list(Request({}) + "\t-33.000000\t151.000000,30000000"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "AddressFilter", ""));
    // By the value of another field: the addresses that carry it.
    EXPECT_EQ((V{"KING 9 "}), list(Request({}) + "\t\t\tSUB3"));
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

namespace {

// Tauranga: a lobby (1), a rural delivery area (2), two suburbs (3, 4).
arfset::Set Tauranga() {
    arfset::Set set;
    set.databaseName = "NZ PAF";
    set.arfFormat = ArfFormatNzLayout;
    set.lobbyIndex = true;
    set.postcodeHin = true;
    set.states = {{"AUCKLAND", "AUCKLAND"}, {"TAURANGA", "TAURANGA"}};
    arfset::Locality lobby = samplesets::Place("", "TAURANGA", 3140);
    std::strcpy(lobby.rec.LobbyName, "TAURANGA CENTRAL");
    arfset::Group boxes = samplesets::PostalGroup("PO BOX");
    boxes.points = {samplesets::Box(1, 1), samplesets::Box(2, 2)};
    lobby.groups = {boxes};
    arfset::Locality rural = samplesets::Place("", "TAURANGA", 3172);
    std::strcpy(rural.rec.RdNumber, "2");
    arfset::Group oropi = samplesets::Street("OROPI", "RD");
    oropi.points = {samplesets::House(3, 100)};
    rural.groups = {oropi};
    arfset::Locality gate = samplesets::Place("GATE PA", "TAURANGA", 3112);
    arfset::Group cameron = samplesets::Street("CAMERON", "RD");
    cameron.points = {samplesets::House(4, 10)};
    arfset::Group cmb = samplesets::PostalGroup("CMB");
    cmb.points = {samplesets::Box(5, 5)};
    gate.groups = {cameron, cmb};
    arfset::Locality south = samplesets::Place("TAURANGA SOUTH", "TAURANGA", 3112);
    arfset::Group devonport = samplesets::Street("DEVONPORT", "RD");
    devonport.points = {samplesets::House(6, 5)};
    south.groups = {devonport};
    set.localities = {lobby, rural, gate, south};
    return set;
}

}  // namespace

TEST(ListsThroughWendle, NewZealandWalks) {
    Wendle w;
    const int id = w.Open("NZ." + anztest::WrittenSet("tauranga", Tauranga));
    auto list = [&](const std::string& request) {
        return Wendle::Shown(id, request, [](const std::vector<std::string>& f) {
            return f[2] + (f[6].empty() ? "" : " " + f[6]) + (f[19].empty() ? "" : " " + f[19]);
        });
    };
    using V = std::vector<std::string>;
    // Suburbs, then lobbies, then the other localities of the towns.
    EXPECT_EQ((V{"TAURANGA SOUTH", "TAURANGA CENTRAL", "RD 2", "GATE PA"}), list(Request({{"LocalityName", "TAU"}})));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "AddressFilter", "Postal"));
    EXPECT_EQ((V{"TAURANGA CENTRAL"}), list(Request({{"LocalityName", "TAU"}})));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "AddressFilter", ""));
    // A lobby lists its one group and never goes deeper.
    EXPECT_EQ((V{"TAURANGA CENTRAL PO BOX"}),
              list(Request({{"State", "TAURANGA"}, {"Postcode", "3140"}, {"LocalityName", "TAURANGA CENTRAL"}})));
    // A community mail bag with no lobby of that name: the street locality.
    EXPECT_EQ((V{"GATE PA CMB 5"}),
              list(Request({{"State", "TAURANGA"}, {"Postcode", "3112"}, {"LocalityName", "GATE PA"}, {"PostalType", "CMB"}})));
    EXPECT_EQ((V{}), list(Request({{"State", "TAURANGA"}, {"Postcode", "3112"}, {"LocalityName", "GATE PA"},
                                  {"PostalType", "PO BOX"}})));
    // A rural delivery number alone lists nothing; with its postcode and town the area's streets.
    EXPECT_EQ((V{}), list(Request({{"LocalityName", "RD 2"}})));
    EXPECT_EQ((V{"RD 2"}), list(Request({{"State", "TAURANGA"}, {"Postcode", "3172"}, {"LocalityName", "RD 2"}})));
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}
