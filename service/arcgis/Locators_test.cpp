// The locator list over a scripted address library: which reference files
// become locators, in which order, and when the list is (re)built.

#include "service/arcgis/Locators.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "service/auth/Authenticate.h"

namespace {

// A library whose "ARFs" property and geocode fields the test sets.
struct FakeLibrary {
    int arfsCode = 0;
    std::string arfs;
    std::map<std::string, std::string> gifFields;  // absent: the file cannot be opened
    // Counts failed reads as well as good ones; atomic because the concurrency test may reach it
    // from several threads.
    std::atomic<int> arfsReads{0};

    LocatorSource Source() {
        // Both callbacks hold a pointer to this object, so it must outlive the source made from
        // it.
        return LocatorSource{[this](std::string& value) {
                                 ++arfsReads;
                                 value = arfs;
                                 return arfsCode;
                             },
                             [this](const std::string& arf, std::string& fields) {
                                 auto it = gifFields.find(arf);
                                 // Any non-zero code makes the builder skip this file and go on.
                                 if (it == gifFields.end()) return 6408;
                                 fields = it->second;
                                 return 0;
                             }};
    }
};

class Locators : public ::testing::Test {
  protected:
    void SetUp() override {
        // The list and the allowed names are process-wide, so without this a list built by an
        // earlier test would be returned unchanged.
        ResetLocatorList();
        gAllowedArfs.clear();
        // Splits into NZ, AU, US and Gone: the blanks around AU are trimmed and the empty entry is
        // dropped. Gone has no fields below, so it acts as a file that cannot be opened.
        library.arfs = "NZ; AU ;;US;Gone";
        // NZ matches in the middle of its text and US despite its mixed case and extra field; AU
        // lacks the three fields.
        library.gifFields = {{"NZ", "LatLong.Latitude+Longitude+Reliability"},
                             {"AU", "GNAF.Address_Detail_Pid"},
                             {"US", "latitude+LONGITUDE+reliability+Zip"}};
    }
    void TearDown() override {
        ResetLocatorList();
        gAllowedArfs.clear();
    }
    FakeLibrary library;
};

TEST_F(Locators, FilesWithLatitudeLongitudeAndReliabilityInLibraryOrder) {
    ASSERT_TRUE(BuildLocatorList(library.Source()));
    EXPECT_EQ(ArcGisLocators(), (std::vector<std::string>{"NZ", "US"}));
}

TEST_F(Locators, FailedReadLeavesTheListUnbuiltUntilARetrySucceeds) {
    library.arfsCode = 601;
    EXPECT_FALSE(BuildLocatorList(library.Source()));
    EXPECT_TRUE(ArcGisLocators().empty());
    library.arfsCode = 0;
    ASSERT_TRUE(BuildLocatorList(library.Source()));
    EXPECT_EQ(ArcGisLocators().size(), 2u);
    // Built once: later changes to the library are not seen.
    library.arfs = "AU";
    ASSERT_TRUE(BuildLocatorList(library.Source()));
    // One failed read and one good one; the third call returned on the flag without reading.
    EXPECT_EQ(library.arfsReads, 2);
    EXPECT_EQ(ArcGisLocators().size(), 2u);
}

TEST_F(Locators, WithoutTheAddressLibraryNothingIsBuilt) {
    EXPECT_FALSE(BuildLocatorList());
    EXPECT_TRUE(ArcGisLocators().empty());
    ASSERT_TRUE(BuildLocatorList(library.Source()));  // a later read still builds
    // The overload without a source now succeeds because the flag is set, not because it can read
    // the library.
    EXPECT_TRUE(BuildLocatorList());
}

TEST_F(Locators, AllowedListIgnoresCaseButPathsDoNot) {
    // Set before building, since the filter is applied while the list is made.
    gAllowedArfs = {"nz"};
    ASSERT_TRUE(BuildLocatorList(library.Source()));
    EXPECT_EQ(ArcGisLocators(), (std::vector<std::string>{"NZ"}));
    EXPECT_TRUE(IsArfAllowedForArcGis("Nz"));
    EXPECT_FALSE(IsArfAllowedForArcGis("US"));
    EXPECT_TRUE(ContainsString(ArcGisLocators(), "NZ"));
    EXPECT_FALSE(ContainsString(ArcGisLocators(), "nz"));
    // An empty allowed list admits every name; the list already built is not affected.
    gAllowedArfs.clear();
    EXPECT_TRUE(IsArfAllowedForArcGis("US"));
}

TEST_F(Locators, ConcurrentFirstUsesBuildOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> built{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (BuildLocatorList(library.Source())) ++built;
            EXPECT_EQ(ArcGisLocators().size(), 2u);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(built, 8);
    // The other threads either see the flag at once or wait for the mutex and find it set, so they
    // never read.
    EXPECT_EQ(library.arfsReads, 1);
}

}  // namespace
