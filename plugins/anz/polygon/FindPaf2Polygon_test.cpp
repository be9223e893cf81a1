// The radius form of polygon texts, and a searcher of the plug-in's own
// objects for what a caller cannot reach: the statistics' clock.

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/polygon/FindPaf2Polygon.h"
#include "plugins/anz/polygon/PolygonRequest.h"
#include "plugins/anz/polygon/testlib/PolygonFixture.h"

#include "common/TestScratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Runs a table of texts through ReadRadiusRequest, then drives a statistics search into its time
// limit. The second test builds its searcher directly from GetDb and GetSearcher, and replaces the
// clock through a static member of FindPaf2Polygon. One radius request is repeated with the
// ordinary clock, with a limit of 1 and with a limit of 0, so that the clock and the limit alone
// decide the result.
struct RadiusCase {
    const char* polygon;
    const char* start;
    bool longLat;
    const char* request;  // null: not the radius form
};

TEST(PolygonRequestTest, RadiusFormOrPolygon) {
    // Rows two and three differ only in the start: a lone -33.9 is dropped and the request still
    // accepted, while the start 95 0 further down is out of range and refuses the whole text. The
    // polygon row fails at its third part, where -33 is read as the metres and .9 is left over.
    const RadiusCase cases[] = {
        {"-33.86, 151.2, 500", nullptr, false, "-33.86,151.2,500"},
        {"-33.86, 151.2, 500", "-33.9 151.1", false, "-33.86,151.2,500,-33.9,151.1"},
        {"-33.86, 151.2, 500", "-33.9", false, "-33.86,151.2,500"},
        {"151.2,-33.86,500", nullptr, true, "-33.86,151.2,500"},
        {"151.2,-33.86,500", "151.1;-33.9", true, "-33.86,151.2,500,-33.9,151.1"},
        {" -33.86\t151.2\n0 ", "", false, "-33.86,151.2,0"},
        {"89,180,10000000", nullptr, false, "89,180,10000000"},
        {"-33.86,151.2,10000001", nullptr, false, nullptr},
        {"89.5,151.2,500", nullptr, false, nullptr},
        {"-33.86,181,500", nullptr, false, nullptr},
        {"-33.86,151.2,500 m", nullptr, false, nullptr},
        {"-33.86,151.2,500.5", nullptr, false, nullptr},
        {"-33.86,151.2,-1", nullptr, false, nullptr},
        {"-33.86,151.2,500", "95 0", false, nullptr},
        {"-33.86x151.2,500", nullptr, false, nullptr},
        {"-33.8,151.1;-33.9,151.2;-33.9,151.1", nullptr, false, nullptr},
        {"", nullptr, false, nullptr},
    };
    for (const RadiusCase& c : cases) {
        std::string request = "unchanged";
        const bool radius = ReadRadiusRequest(c.polygon, c.start, c.longLat, request);
        EXPECT_EQ(c.request != nullptr, radius) << c.polygon;
        if (c.request) {
            EXPECT_EQ(c.request, request) << c.polygon;
        }
    }
}

time_t gNow = 0;
// The time depends on the number of readings and not on the machine's speed.
time_t LateClock() {
    return gNow += 5;  // every reading five seconds later
}

TEST(FindPaf2PolygonTest, StatisticsStopAtTheTimeLimit) {
    const polygonfixture::TestSet& set = polygonfixture::PolygonTestSet();
    TestScratch scratch;
    setenv("CORVANE_CONFIG_FILE", scratch.Write("corvane.cfg", "").c_str(), 1);
    FindPaf2::ForgetConfiguredDefaults();
    IArfDb* db = GetDb();
    char error[256] = "";
    ASSERT_EQ(0, db->Open(set.arf.c_str(), 1, error, 255)) << error;
    db->OpenCount() = 1;
    IArfSearcher* searcher = GetSearcher(db);
    char text[256] = "";
    ASSERT_EQ(0, searcher->SetGeographicalCodes("G.Latitude+Longitude+Reliability,G.MB_CODE", text, sizeof text))
        << text;
    // A point of the set is the centre, so the search has at least one address to count.
    const polygonfixture::PointValues& c = set.fixture.points[100];
    const std::string radius = c.latitudeText + "," + c.longitudeText + ",2000";
    char out[64] = "x";
    ASSERT_EQ(0, searcher->GetSearchStatistics("Polygon", "Count", radius.c_str(), "", out, sizeof out));
    EXPECT_NE("", std::string(out));
    // Two readings of LateClock differ by at least 5, more than this limit of 1, however fast the
    // search runs.
    ASSERT_EQ(0, searcher->PutProperties("GetSearchStatisticsTimeLimit", "1", text, sizeof text));
    FindPaf2Polygon::SetClock(LateClock);
    EXPECT_EQ(ERR_PAF_SEARCH_TIMED_OUT,
              searcher->GetSearchStatistics("Polygon", "Count", radius.c_str(), "", out, sizeof out));
    // out still held the count of the first call, so this shows that a timed-out search clears it.
    EXPECT_STREQ("", out);
    FindPaf2Polygon::SetClock(nullptr);
    // With no limit the same clock never stops it.
    ASSERT_EQ(0, searcher->PutProperties("GetSearchStatisticsTimeLimit", "0", text, sizeof text));
    FindPaf2Polygon::SetClock(LateClock);
    EXPECT_EQ(0, searcher->GetSearchStatistics("Polygon", "Count", radius.c_str(), "", out, sizeof out));
    FindPaf2Polygon::SetClock(nullptr);
    searcher->Release();
    db->Close();
    db->Release();
    VarleyUnload();
}

}  // namespace
