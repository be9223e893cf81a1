// Polygon and radius searches and their statistics through libwendle with the
// plug-in, against brute-force scans of the seeded geocode files.

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/polygon/testlib/PolygonFixture.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/WendleHarness.h"

#include "addressfile/WendleTestSupport.h"
#include "common/testlib/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using anztest::Lib;
using anztest::Wendle;
using polygonfixture::PointValues;

// Runs searches through the library and works out the same answers from the fixture's points with
// separate geometry. Search collects the raw lines, Read cuts the compared fields out of them,
// Expect makes the same fields for a point, and CompareWithScan sorts both sides and compares
// them. The order of the codes here fixes the last five columns of a line, on which the column
// numbers in Read depend. Properties are set on an open id and carry over from one search to the
// next within a test, which is why filters and list expansion are reset between steps.
const char* const kCodes = "G.Latitude+Longitude+Reliability,G.MB_CODE,G.LIST";

const polygonfixture::TestSet& Set() {
    return polygonfixture::PolygonTestSet();
}

// Empty parts are kept, as the field counts need: an empty text gives one empty part, and "a;;b"
// gives three.
std::vector<std::string> Split(const std::string& text, char delimiter) {
    std::vector<std::string> out;
    size_t at = 0;
    while (true) {
        const size_t next = text.find(delimiter, at);
        out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            return out;
        at = next + 1;
    }
}

// Every line of a search; the first failing code into rc.
std::vector<std::string> Search(int id, const std::string& polygon, const char* start, int& rc) {
    std::vector<std::string> lines;
    rc = Lib().pafBeginPolygonSearch(id, polygon.c_str(), start);
    char text[8192];
    // An empty text with code 0 is the normal end. On a failure the lines read so far are still
    // returned, so a caller has to check rc as well as the lines.
    while (rc == 0) {
        rc = Lib().pafGetNextAddressInPolygon(id, text, sizeof text);
        if (rc || !text[0])
            break;
        lines.emplace_back(text);
    }
    return lines;
}

// What a line says of its point: the DPID (empty with only geocodes) and the
// five geocode fields.
struct Seen {
    std::string dpid, latitude, longitude, reliability, mb, list;
    bool operator<(const Seen& o) const {
        return std::tie(dpid, latitude, longitude, mb, list) < std::tie(o.dpid, o.latitude, o.longitude, o.mb, o.list);
    }
    // Reliability is compared here though the order above leaves it out, so a wrong reliability
    // still makes two lines differ.
    bool operator==(const Seen& o) const {
        return dpid == o.dpid && latitude == o.latitude && longitude == o.longitude && reliability == o.reliability &&
               mb == o.mb && list == o.list;
    }
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.dpid << "|" << s.latitude << "," << s.longitude << "|" << s.reliability << "|" << s.mb << "|"
               << s.list;
}

std::vector<Seen> Read(const std::vector<std::string>& lines) {
    std::vector<Seen> out;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = Split(line, '\t');
        EXPECT_EQ(47u, f.size()) << line;
        // A line has 42 address fields and 5 geocode fields. One with another count is reported
        // and skipped, so the fixed indexes below cannot run past the end.
        if (f.size() != 47u)
            continue;
        out.push_back({f[7], f[42], f[43], f[44], f[45], f[46]});
    }
    // The lines come in the search's own order; sorting lets them be compared with a scan in
    // fixture order.
    std::sort(out.begin(), out.end());
    return out;
}

// The lines a point should give: one, or one per list item when lists are expanded.
void Expect(const PointValues& p, bool expand, bool onlyGeocodes, std::vector<Seen>& out) {
    const std::string dpid = onlyGeocodes ? "" : std::to_string(p.dpid);
    // A point without a list still gives one line when lists are expanded. With the list "L1;L2"
    // it gives two, alike in everything but the last field.
    if (!expand || p.list.empty()) {
        out.push_back({dpid, p.latitudeText, p.longitudeText, p.reliability, p.mb, p.list});
        return;
    }
    for (const std::string& item : Split(p.list, ';'))
        out.push_back({dpid, p.latitudeText, p.longitudeText, p.reliability, p.mb, item});
}

// A region test: 1 inside, 0 outside, -1 too near the edge to compare.
using Region = std::function<int(const PointValues&)>;

struct Options {
    bool expand = false;
    bool onlyGeocodes = false;
    std::function<bool(const PointValues&)> filter;
};

// Points too near the edge are taken out of both sides: they never enter the expected lines, and
// seen lines at their position are dropped. The position is matched by its text and not by DPID,
// because lines with only geocodes carry no DPID. The filter judges a whole point, so a condition
// on single list items cannot be given through Options.
void CompareWithScan(const std::vector<std::string>& lines, const Region& region, const Options& o) {
    std::vector<Seen> expected;
    std::map<std::string, bool> nearEdge;  // by latitude and longitude text
    for (const PointValues& p : Set().fixture.points) {
        const int in = region(p);
        // The test for a negative value has to come first, since -1 would also count as true in
        // the branch below.
        if (in < 0)
            nearEdge[p.latitudeText + "," + p.longitudeText] = true;
        else if (in && (!o.filter || o.filter(p)))
            Expect(p, o.expand, o.onlyGeocodes, expected);
    }
    std::vector<Seen> seen;
    for (const Seen& s : Read(lines))
        if (!nearEdge.count(s.latitude + "," + s.longitude))
            seen.push_back(s);
    std::sort(expected.begin(), expected.end());
    // Keeps a comparison of nothing with nothing from passing, and makes the call of front() below
    // valid. It leaves only this helper; the calling test goes on.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.size(), seen.size());
    EXPECT_TRUE(expected == seen) << "first expected " << expected.front() << ", first seen "
                                  << (seen.empty() ? Seen{} : seen.front());
}

Region Circle(double lat, double lon, double metres) {
    return [=](const PointValues& p) { return polygonfixture::InsideCircle(lat, lon, metres, p.latitude, p.longitude); };
}

Region Polygon(const std::vector<std::pair<double, double>>& corners) {
    // The corners are captured by value, because the returned function outlives the argument.
    return [=](const PointValues& p) { return polygonfixture::InsidePolygon(corners, p.latitude, p.longitude); };
}

std::string PolygonText(const std::vector<std::pair<double, double>>& corners, bool longLat) {
    std::string text;
    for (const auto& [lat, lon] : corners)
        text += (text.empty() ? "" : ";") + anztest::Coordinate(longLat ? lon : lat) + "," +
                anztest::Coordinate(longLat ? lat : lon);
    return text;
}

int OpenWithCodes(Wendle& w) {
    const int id = w.Open("AU." + Set().arf);
    EXPECT_EQ(0, Lib().pafSetGeographicalCodesId(id, kCodes));
    return id;
}

// The centre is itself a point of the set, so it lies at distance 0 in its own circle and an
// unfiltered radius search has something to find.
const PointValues& Centre() {
    return Set().fixture.points[Set().fixture.points.size() / 3];
}

TEST(PolygonThroughWendle, RadiusSearchesReturnExactlyThePointsOfAScan) {
    Wendle w;
    const int id = OpenWithCodes(w);
    const PointValues& c = Centre();
    for (int metres : {100, 2000, 50000}) {
        int rc = 0;
        const std::vector<std::string> lines =
            Search(id, c.latitudeText + ", " + c.longitudeText + ", " + std::to_string(metres), nullptr, rc);
        ASSERT_EQ(0, rc) << metres;
        // Failures inside CompareWithScan then name the radius they belong to.
        SCOPED_TRACE(metres);
        CompareWithScan(lines, Circle(c.latitude, c.longitude, metres), {});
    }
    // Longitude first.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PolygonLongLatOrder", "True"));
    int rc = 0;
    // Only the text is turned round, with spaces as separators; the scan's circle stays latitude
    // first because the region is the same one.
    const std::vector<std::string> lines = Search(id, c.longitudeText + " " + c.latitudeText + " 2000", nullptr, rc);
    ASSERT_EQ(0, rc);
    CompareWithScan(lines, Circle(c.latitude, c.longitude, 2000), {});
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(PolygonThroughWendle, ConvexAndConcavePolygons) {
    Wendle w;
    const int id = OpenWithCodes(w);
    const double lat = Centre().latitude, lon = Centre().longitude;
    const std::vector<std::pair<double, double>> convex = {
        {lat - 0.03, lon - 0.02}, {lat - 0.01, lon + 0.03}, {lat + 0.03, lon + 0.02}, {lat + 0.02, lon - 0.03}};
    // An L: the square with its north-east quarter cut out.
    const std::vector<std::pair<double, double>> concave = {{lat - 0.03, lon - 0.03}, {lat - 0.03, lon + 0.03},
                                                            {lat, lon + 0.03},        {lat, lon},
                                                            {lat + 0.03, lon},        {lat + 0.03, lon - 0.03}};
    for (const auto* corners : {&convex, &concave}) {
        int rc = 0;
        const std::vector<std::string> lines = Search(id, PolygonText(*corners, false), "", rc);
        ASSERT_EQ(0, rc);
        CompareWithScan(lines, Polygon(*corners), {});
    }
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PolygonLongLatOrder", "True"));
    int rc = 0;
    // Writing the corners longitude first must select the same region, so the expected scan is
    // unchanged.
    const std::vector<std::string> lines = Search(id, PolygonText(concave, true), "", rc);
    ASSERT_EQ(0, rc);
    CompareWithScan(lines, Polygon(concave), {});
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(PolygonThroughWendle, FilterListExpansionAndOnlyGeocodes) {
    Wendle w;
    const int id = OpenWithCodes(w);
    const PointValues& c = Centre();
    const std::string radius = c.latitudeText + "," + c.longitudeText + ",2000";
    const Region circle = Circle(c.latitude, c.longitude, 2000);
    int rc = 0;

    // A filter on the mesh block of the centre or on a list.
    const std::string mb = c.mb;
    // Names one field bare and the other with its file. The pattern has a small l while the scan
    // below looks for "L2", so LIKE is expected to ignore case. Lists are not expanded yet, so the
    // condition sees the whole list text, such as "L1;L2".
    ASSERT_EQ(0, Lib().pafSetPropertiesId(
                     id, "PolygonSearchFilter", ("(MB_CODE = '" + mb + "') OR (G.LIST LIKE '%l2%')").c_str()));
    Options filtered;
    filtered.filter = [mb](const PointValues& p) { return p.mb == mb || p.list.find("L2") != std::string::npos; };
    CompareWithScan(Search(id, radius, nullptr, rc), circle, filtered);
    ASSERT_EQ(0, rc);

    // Lists expanded: one line per item, the filter over each line.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "ExpandGifLists", "True"));
    // With expansion on, the condition decides line by line: a point with the list "L1;L3" keeps
    // its L1 line and loses the other. Options has no way to say this, so the expected lines are
    // built by hand below.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PolygonSearchFilter", "LIST <> 'L3'"));
    std::vector<std::string> lines = Search(id, radius, nullptr, rc);
    ASSERT_EQ(0, rc);
    std::vector<std::string> kept;  // compare the expected lines less those of L3
    Options expanded;
    expanded.expand = true;
    {
        std::vector<Seen> expected;
        for (const PointValues& p : Set().fixture.points)
            if (circle(p) == 1)
                Expect(p, true, false, expected);
        // All items are expanded first and those of L3 taken out after, which mirrors a filter
        // applied to finished lines. A point without a list keeps its single line, as an empty
        // item is not L3.
        expected.erase(std::remove_if(expected.begin(), expected.end(), [](const Seen& s) { return s.list == "L3"; }),
                       expected.end());
        std::sort(expected.begin(), expected.end());
        std::vector<Seen> seen = Read(lines);
        std::vector<Seen> compared;
        // Each seen line is traced back to its point by DPID, and only lines of points clearly
        // inside the circle are compared, the same choice as for the expected lines. The first
        // match ends the inner loop, so a line is taken once at most.
        for (const Seen& s : seen)
            for (const PointValues& p : Set().fixture.points)
                if (std::to_string(p.dpid) == s.dpid) {
                    if (circle(p) == 1)
                        compared.push_back(s);
                    break;
                }
        EXPECT_EQ(expected.size(), compared.size());
        EXPECT_TRUE(expected == compared);
    }
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PolygonSearchFilter", ""));
    // Expansion is still on while the filter is gone, so here the items of L3 have to appear
    // again.
    CompareWithScan(Search(id, radius, nullptr, rc), circle, expanded);

    // Only geocodes: 42 empty address fields.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "ExpandGifLists", "False"));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "OnlyReturnGeocodes", "True"));
    Options only;
    only.onlyGeocodes = true;
    lines = Search(id, radius, nullptr, rc);
    ASSERT_EQ(0, rc);
    ASSERT_FALSE(lines.empty());
    // The 42 empty fields have 41 tabs between them; one more tab then leads to the first geocode
    // field.
    EXPECT_EQ(std::string(41, '\t'), lines[0].substr(0, 41));
    CompareWithScan(lines, circle, only);
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(PolygonThroughWendle, CodesOfTheSearch) {
    Wendle w;
    const int id = OpenWithCodes(w);
    const PointValues& c = Centre();
    const std::string radius = c.latitudeText + "," + c.longitudeText + ",100";

    // A line that does not fit: 601, kept as the last result, and the search moves on.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "OnlyReturnGeocodes", "True"));
    ASSERT_EQ(0, Lib().pafBeginPolygonSearch(id, radius.c_str(), nullptr));
    // Even a line of empty fields has 46 tabs, so no line fits in 41 bytes and each one is
    // refused.
    char small[41];
    int refused = 0;
    int rc = 0;
    // Ends only because a refused line is passed over and not offered again; the last call then
    // gives code 0 and the empty text.
    while ((rc = Lib().pafGetNextAddressInPolygon(id, small, sizeof small)) == ERR_PAF_BUFFER_TOO_SMALL)
        ++refused;
    EXPECT_EQ(0, rc);
    EXPECT_STREQ("", small);
    std::vector<Seen> expected;
    for (const PointValues& p : Set().fixture.points)
        if (Circle(c.latitude, c.longitude, 100)(p) == 1)
            expected.push_back({});
    // Not an equality: points near the edge are not in the expected count, but the search may
    // return them.
    EXPECT_GE(refused, static_cast<int>(expected.size()));
    // The loop above used the search up, so it is begun again to look at the first refused line.
    ASSERT_EQ(0, Lib().pafBeginPolygonSearch(id, radius.c_str(), nullptr));
    ASSERT_EQ(ERR_PAF_BUFFER_TOO_SMALL, Lib().pafGetNextAddressInPolygon(id, small, sizeof small));
    char last[1024] = "";
    ASSERT_EQ(0, Lib().pafGetPropertiesId(id, "LastResult", last, sizeof last));
    EXPECT_EQ(std::string(41, '\t'), std::string(last).substr(0, 41));
    EXPECT_EQ(47u, Split(last, '\t').size());

    // A filter that does not read: its code at the begin, no filter left behind.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PolygonSearchFilter", "MB_CODE AND LIST"));
    // Setting the property succeeded with the same text; the filter is read, and its error
    // reported, only when a search begins. Here AND is given two text fields where it needs
    // conditions.
    EXPECT_EQ(4904, Lib().pafBeginPolygonSearch(id, radius.c_str(), nullptr));
    char text[256] = "";
    Lib().pafGetErrorDescription(text, 4904, sizeof text);
    EXPECT_STREQ("ERR_EXPRESSION_INCOMPATIBLE_OPERAND", text);
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PolygonSearchFilter", "NoSuch = 1"));
    EXPECT_EQ(4905, Lib().pafBeginPolygonSearch(id, radius.c_str(), nullptr));
    // A filter read against other geocode fields is read again.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PolygonSearchFilter", "LIST = 'L1'"));
    ASSERT_EQ(0, Lib().pafBeginPolygonSearch(id, radius.c_str(), nullptr));
    // The filter text is not touched, only the fields it is read against. LIST is no longer among
    // them, so the next begin has to fail like the unknown name above and not use the filter read
    // before.
    ASSERT_EQ(0, Lib().pafSetGeographicalCodesId(id, "G.Latitude+Longitude+Reliability,G.MB_CODE"));
    EXPECT_EQ(4905, Lib().pafBeginPolygonSearch(id, radius.c_str(), nullptr));

    // No latitude among the fields.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PolygonSearchFilter", ""));
    ASSERT_EQ(0, Lib().pafSetGeographicalCodesId(id, "G.MB_CODE"));
    EXPECT_EQ(ERR_PAF_NO_GEOCODE_WITH_LATLONG, Lib().pafBeginPolygonSearch(id, radius.c_str(), nullptr));
    char out[64] = "x";
    EXPECT_EQ(ERR_PAF_NO_GEOCODE_WITH_LATLONG,
              Lib().pafGetSearchStatistics(id, "Polygon", "Count", radius.c_str(), "", out, sizeof out));
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(PolygonThroughWendle, StatisticsEqualScanCounts) {
    Wendle w;
    const int id = OpenWithCodes(w);
    const PointValues& c = Centre();
    const std::string radius = c.latitudeText + "," + c.longitudeText + ",2000";
    const Region circle = Circle(c.latitude, c.longitude, 2000);
    // An empty list has no items; otherwise there is one more than the delimiters, so "L1;L2"
    // gives 1 + 1 = 2.
    auto items = [](const std::string& list) {
        return list.empty() ? 0 : static_cast<int>(std::count(list.begin(), list.end(), ';')) + 1;
    };
    auto statistics = [&](std::string& result) {
        char out[256] = "x";
        // The item text is untidy on purpose of the check: a leading and a doubled space, an
        // unknown word and a field that was not requested, with the kind in small letters. The
        // call has to succeed all the same.
        const int rc = Lib().pafGetSearchStatistics(id, "polygon", " Count  Count(G.MB_CODE) CountList(G.LIST) Foo Count(X.Y)",
                                                    radius.c_str(), "", out, sizeof out);
        result = out;
        return rc;
    };
    // Brute force, leaving out the run when a point lies on the edge.
    for (const PointValues& p : Set().fixture.points)
        ASSERT_NE(-1, circle(p)) << "a point lies on the circle; move the centre";
    // Gives the three counts as text. Take a point with the list "L1;L2" and a filter on L1:
    // unexpanded, the whole list passes and the point adds 1, 1 and 2; expanded, only the L1 line
    // passes and it adds 1, 1 and 1. The second number follows the first because each point is
    // taken to have a mesh block.
    auto expect = [&](const std::function<bool(const std::string&)>& keepItem, bool expand) {
        int count = 0, mbs = 0, listItems = 0;
        for (const PointValues& p : Set().fixture.points) {
            if (circle(p) != 1)
                continue;
            if (!expand) {
                if (!keepItem(p.list))
                    continue;
                ++count;
                ++mbs;
                listItems += items(p.list);
                continue;
            }
            int lines = 0, withList = 0;
            for (const std::string& item : Split(p.list, ';'))
                if (keepItem(item)) {
                    ++lines;
                    withList += item.empty() ? 0 : 1;
                }
            // However many of its lines are kept, an address counts once.
            if (lines) {
                ++count;
                ++mbs;
            }
            listItems += withList;
        }
        // The closing space belongs to this item text, whose last two items give no number; the
        // three plain counts further down split into exactly three parts.
        return std::to_string(count) + " " + std::to_string(mbs) + " " + std::to_string(listItems) + " ";
    };
    std::string result;
    ASSERT_EQ(0, statistics(result));
    EXPECT_EQ(expect([](const std::string&) { return true; }, false), result);

    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PolygonSearchFilter", "LIST LIKE '%L1%'"));
    ASSERT_EQ(0, statistics(result));
    EXPECT_EQ(expect([](const std::string& l) { return l.find("L1") != std::string::npos; }, false), result);

    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "ExpandGifLists", "True"));
    ASSERT_EQ(0, statistics(result));
    EXPECT_EQ(expect([](const std::string& l) { return l.find("L1") != std::string::npos; }, true), result);

    char out[8] = "x";
    // An unknown kind is not an error: the code is 0 and the text is emptied.
    EXPECT_EQ(0, Lib().pafGetSearchStatistics(id, "Area", "Count", radius.c_str(), "", out, sizeof out));
    EXPECT_STREQ("", out);
    // Counts that do not fit: 601, the text kept as the last result.
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "PolygonSearchFilter", ""));
    // Three counts with two spaces between them need at least five characters, so the stated size
    // of 2 is too small whatever the numbers are.
    EXPECT_EQ(ERR_PAF_BUFFER_TOO_SMALL,
              Lib().pafGetSearchStatistics(id, "Polygon", "Count Count Count", radius.c_str(), "", out, 2));
    char last[256] = "";
    ASSERT_EQ(0, Lib().pafGetPropertiesId(id, "LastResult", last, sizeof last));
    EXPECT_EQ(3u, Split(last, ' ').size());
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(PolygonThroughWendle, RemoteSearchesThroughCarrowd) {
    Wendle w;
    const std::string config = w.scratch.Path("corvane.cfg");
    ChildProcess server;
    ASSERT_TRUE(server.Spawn(CARROWD_PATH, "carrowd", {"-d", "0"}, w.scratch.Dir(), "carrowd"));
    std::string port;
    ASSERT_TRUE(WaitUntil([&] {
        const std::string text = server.Err();
        const size_t at = text.find("Listening on ");
        // Waits for the line's end as well, so that a port written only in part is not taken. If
        // the server has exited the wait also ends, port stays empty, and the assertion below
        // shows the server's error output.
        if (at == std::string::npos || text.find('\n', at) == std::string::npos)
            return server.Exited();
        const std::string where = text.substr(at, text.find('\n', at) - at);
        // The port is what follows the last colon of the line.
        port = where.substr(where.rfind(':') + 1);
        return true;
    }));
    ASSERT_FALSE(port.empty()) << server.Err();
    // The client finds the server in its configuration.
    const std::string text = TestScratch::ReadAll(config);
    // The existing settings are kept and the server's address added, before the library is loaded
    // and the file set opened.
    w.scratch.Write("corvane.cfg", text + "TavroSvr/TcpHost=127.0.0.1\nTavroSvr/TcpPort=" + port + "\n");
    wendletest::LoadLib();
    int id = 0;
    ASSERT_EQ(0, Lib().pafOpenArfId(&id, 0, ("AU." + Set().arf).c_str()));
    ASSERT_EQ(0, Lib().pafSetGeographicalCodesId(id, kCodes));
    const PointValues& c = Centre();
    int rc = 0;
    const std::vector<std::string> lines =
        Search(id, c.latitudeText + "," + c.longitudeText + ",2000", nullptr, rc);
    ASSERT_EQ(0, rc);
    CompareWithScan(lines, Circle(c.latitude, c.longitude, 2000), {});
    char out[64] = "";
    ASSERT_EQ(0, Lib().pafGetSearchStatistics(id, "Polygon", "Count",
                                              (c.latitudeText + "," + c.longitudeText + ",2000").c_str(), "", out,
                                              sizeof out));
    // Lists are not expanded and no filter is set, so each address gave one line and the count
    // must equal the number of lines.
    EXPECT_EQ(std::to_string(lines.size()), out);
    EXPECT_EQ(0, Lib().pafClosePafId(id));
    // The calls reached the server: its debug output shows them.
    EXPECT_NE(std::string::npos, server.Out().find("pafGetNextAddressInPolygon")) << server.Out().substr(0, 2000);
    server.Kill();
}

}  // namespace
