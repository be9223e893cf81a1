// Polygon, concordance and free-text search entry points, with the version
// gate of the concordance and the free-text search.

#include <string>

#include "addressfile/WendleTestSupport.h"

using namespace wendletest;

namespace {

// Runs the search entry points on local ids, with fixture directories that make the test plug-in
// report a chosen country and version. SetUp writes the configuration before it loads the library,
// because the library reads the file named in the environment. The tests cover the version gate,
// the order of the size and id checks, and the way arguments and errors pass to and from the
// searcher.
class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteConfig(scratch, "");
        LoadLib();
    }
    // An id on a reference file of a country whose plug-in reports a version.
    int Open(const std::string& country, const std::string& version, const std::string& answers = "") {
        // Country and version form the folder name, so each case of a test has its own fixture.
        // The database name "Test" points to no country; the Country line decides it.
        std::string dir = MakeArf(scratch, country + version, "Test", answers,
                                  "Country=" + country + "\nVersion=" + version + "\n");
        int id = 0;
        EXPECT_EQ(Lib().pafOpenArfId(&id, 0, dir.c_str()), 0);
        return id;
    }

    TestScratch scratch;
};

TEST_F(SearchTest, ConcordanceAndAddressSearchNeedANewEnoughPlugin) {
    struct Case {
        const char* country;
        const char* version;
        bool concordance, search;
    };
    const Case cases[] = {
        {"AU", "5.7.270", false, false},     {"AU", "5.7.270.1", true, false}, {"NZ", "5.7.271", true, false},
        {"NZ", "5.10.303.4", true, true},    {"AU", "5.8.278", true, false},  {"AU", "5.8.278.1", true, true},
        {"UK", "5.10.0.14", true, false},    {"UK", "5.10.1.2", true, true},  {"UK", "5.7.0.11", false, false},
        {"US", "9.9", false, true},          {"US", "5.10.8", false, false},  {"INT", "0.1", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + " " + c.version);
        int id = Open(c.country, c.version);
        char out[128] = "", out2[128] = "";
        double share = 0;
        EXPECT_EQ(Lib().pafBeginGifConcordance(id, "a", "b", "c", "d", out, sizeof out), c.concordance ? 0 : 6408);
        // The Next call is gated on its own, so it answers 6408 as well and not an empty result.
        EXPECT_EQ(Lib().pafGetNextGifConcordance(id, out, sizeof out, out2, sizeof out2, &share),
                  c.concordance ? 0 : 6408);
        if (c.concordance) {
            EXPECT_STREQ(out2, "Value");
            EXPECT_EQ(share, 0.5);
        }
        EXPECT_EQ(Lib().pafBeginAddressSearch(id, "1 main st"), c.search ? 0 : 6408);
        EXPECT_EQ(Lib().pafGetNextAddressSearch(id, out, sizeof out), c.search ? 0 : 6408);
        if (c.search) {
            // The text was given to the Begin call, so this shows that both calls reached the same
            // searcher.
            EXPECT_STREQ(out, "Search:1 main st");
        }
        EXPECT_EQ(Lib().pafClosePafId(id), 0);
    }
}

TEST_F(SearchTest, LengthsAreCheckedBeforeTheId) {
    char out[16];
    double share;
    EXPECT_EQ(Lib().pafGetNextAddressInPolygon(0, out, 0), 6406);
    EXPECT_EQ(Lib().pafGetSearchStatistics(0, "", "", "", "", out, 0), 6406);
    // Only the second size is 0, which shows that it is checked too. Sharing one buffer does no
    // harm, as the call returns before it writes.
    EXPECT_EQ(Lib().pafGetNextGifConcordance(0, out, sizeof out, out, 0, &share), 6406);
    EXPECT_EQ(Lib().pafGetNextAddressSearch(0, out, 0), 6406);
    // With a usable size the call gets as far as the id, and 0 is not an open one.
    EXPECT_EQ(Lib().pafGetNextAddressInPolygon(0, out, sizeof out), 6405);
    EXPECT_EQ(Lib().pafBeginGifConcordance(0, "", "", "", "", out, sizeof out), 6405);
}

TEST_F(SearchTest, PolygonSearchAndStatisticsReachTheSearcher) {
    int id = Open("AU", "5.10", "GetSearchStatistics=7030\t\n");
    char out[128];
    ASSERT_EQ(Lib().pafBeginPolygonSearch(id, "-41,174;-42,175;-41,175", nullptr), 0);
    ASSERT_EQ(Lib().pafGetNextAddressInPolygon(id, out, sizeof out), 0);
    // A null point reaches a local searcher as null, which the plug-in shows as "(null)".
    EXPECT_STREQ(out, "Polygon:-41,174;-42,175;-41,175|(null)");
    EXPECT_EQ(Lib().pafGetSearchStatistics(id, "Polygon", "Count", "x", "", out, sizeof out), 7030);
    // The description comes from the searcher that failed, with the detail it kept from that call.
    EXPECT_EQ(ErrorText(7030), "Test searcher error 7030: GetSearchStatistics failed");
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
}

}  // namespace
