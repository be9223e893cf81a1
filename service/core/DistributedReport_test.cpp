// The first difference of a newcomer's server report from the master's.

#include "service/core/DistributedReport.h"

#include <gtest/gtest.h>

namespace {

TEST(DistributedReportTest, FirstDifferenceIsNamed) {
    const std::string own = "Selvane version=1.0\nStanLib version=7\nARFs=AU.b;AU.d\nAU.b checksum=9";
    struct Case {
        std::string theirs, expected;
    };
    const Case cases[] = {
        {own, ""},
        // Empty lines and blanks around reference-file names do not count.
        {"\nSelvane version=1.0\n\nStanLib version=7\nARFs= AU.b ;; AU.d \nAU.b checksum=9\n", ""},
        {"Selvane version=1.0\nStanLib version=8", "'StanLib version' doesn't match. '8' vs. '7'"},
        {"Selvane version=1.0", "Missing 'StanLib version'"},
        {"Selvane version=1.0\nStanLib=7", "'StanLib' instead of 'StanLib version'"},
        {own + "\nAU.d checksum=1", "Extra 'AU.d checksum'"},
        {"Selvane version=1.0\nStanLib version=7\nARFs=AU.b;AU.c;AU.d", "Extra ARF 'AU.c'"},
        {"Selvane version=1.0\nStanLib version=7\nARFs=AU.b;AU.d;AU.e", "Extra ARF 'AU.e'"},
        {"Selvane version=1.0\nStanLib version=7\nARFs=AU.a;AU.b;AU.d", "Extra ARF 'AU.a'"},
        {"Selvane version=1.0\nStanLib version=7\nARFs=AU.d", "Missing ARF 'AU.b'"},
        {"Selvane version=1.0\nStanLib version=7\nARFs=AU.b", "Missing ARF 'AU.d'"},
        // The comparison ends at a reference-file line written otherwise (the
        // caller still refuses a report that is not the same text).
        {"Selvane version=1.0\nStanLib version=7\nARFs=AU.b;AU.d;\nX=1", ""},
        {"", "Missing 'Selvane version'"},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareServerReports(own, c.theirs), c.expected) << c.theirs;
}

}  // namespace
