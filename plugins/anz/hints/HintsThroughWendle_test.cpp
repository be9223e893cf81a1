// Type-ahead hints through libwendle with the plug-ins: the calls, the find
// status property, the parsed input after a hint, and the New Zealand road
// of regions and postal deliveries.

#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/HintHarness.h"
#include "plugins/anz/testlib/SampleSets.h"
#include "plugins/anz/testlib/WendleHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using anztest::Field;

namespace {

using anztest::Lib;

struct Wendle : anztest::Wendle {
    int Open(const std::string& set) {
        const int id = anztest::Wendle::Open(set);
        EXPECT_EQ(0, Lib().pafSetPropertiesId(id, "UseFindStatus", "False"));
        EXPECT_EQ(0, Lib().pafSetPropertiesId(id, "ListDeeperIfOnly1Found", "False"));
        return id;
    }
    // The hint lines up to the end of the listing.
    std::vector<std::string> Hints(int id, const char* locality, const char* street) {
        std::vector<std::string> lines;
        char line[4096];
        int rc = Lib().pafGetAddressHintId(id, locality, street, line, sizeof(line));
        while (rc == 0 && !anztest::IsEndRecord(line) && lines.size() < 100) {
            lines.emplace_back(line);
            rc = Lib().pafGetNextAddressHintId(id, line, sizeof(line));
        }
        EXPECT_EQ(0, rc) << locality << " | " << street;
        return lines;
    }
};

}  // namespace

TEST(HintsThroughWendle, HintsParsedInputAndFindStatus) {
    Wendle w;
    const int id = w.Open("AU." + anztest::WrittenSet("australian", samplesets::Australian));
    const std::vector<std::string> lines = w.Hints(id, "SUNNYVALE NSW 2000", "12 SMITH ST");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("30000012", Field(lines[0], anztest::kDpid));
    EXPECT_EQ("100%", Field(lines[0], anztest::kErrorFlag));
    char parsed[4096];
    ASSERT_EQ(0, Lib().pafGetParsedInputId(id, parsed, sizeof(parsed)));
    EXPECT_EQ("SUNNYVALE", Field(parsed, anztest::kLocalityName));
    EXPECT_EQ("SMITH", Field(parsed, anztest::kStreetName));
    EXPECT_EQ("12", Field(parsed, anztest::kStreetNumber1));
    EXPECT_EQ(0, Lib().pafGetFindStatusId(id));
    ASSERT_EQ(0, Lib().pafSetPropertiesId(id, "FindStatus", "2"));
    EXPECT_EQ(2, Lib().pafGetFindStatusId(id));
    char value[64];
    ASSERT_EQ(0, Lib().pafGetPropertiesId(id, "FindStatus", value, sizeof(value)));
    EXPECT_STREQ("2", value);
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}

TEST(HintsThroughWendle, NewZealandRegionsAndPostalDeliveries) {
    Wendle w;
    const int id = w.Open("NZ." + anztest::WrittenSet("newzealand", samplesets::NewZealand));
    auto shown = [&](const char* locality, const char* street) {
        std::vector<std::string> out;
        for (const std::string& l : w.Hints(id, locality, street))
            out.push_back(Field(l, anztest::kState) + " " + Field(l, anztest::kPostcode) + " " +
                          Field(l, anztest::kPostalType) + " " + Field(l, anztest::kPostalNumber) + " " +
                          Field(l, anztest::kErrorFlag));
        return out;
    };
    using V = std::vector<std::string>;
    // A region alone and a postal type: the box groups of the region.
    EXPECT_EQ((V{"AUCKLAND 1140 PO BOX  100%"}), shown("AUCKLAND", "PO BOX"));
    EXPECT_EQ((V{}), shown("CHRISTCHURCH", "PO BOX"));
    // A number: that box; with no locality line every box whose number
    // begins with the typed digits.
    EXPECT_EQ((V{"AUCKLAND 1140 PO BOX 55 100%"}), shown("AUCKLAND", "PO BOX 55"));
    EXPECT_EQ((V{"AUCKLAND 1140 PO BOX 55 85%"}), shown("", "PO BOX 5"));
    EXPECT_EQ(0, Lib().pafClosePafId(id));
}
