// Boundary counts over the test stand-in of libwendle (testlib/sarvowendle):
// loading and unloading, request checks, counts by locality and street, and
// a libwendle without a required export. Each test needs a process of its
// own (ctest runs them so): the stand-in it loads first answers every later
// load of "libwendle.so".

#include "utilities/sarvo/BoundaryCounts.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/LibraryWrapper.h"
#include "utilities/sarvo/SarvoExports.h"
#include "utilities/sarvo/SarvoTestSupport.h"

namespace {

const std::string kFake = std::string(CORVANE_BINARY_DIR) + "/testlib/sarvowendle/libwendle.so";
const std::string kNoGeo = std::string(CORVANE_BINARY_DIR) + "/testlib/sarvowendle_nogeo/libwendle.so";

SarvoAnswer Count(const std::string& request, int size = 2048) {
    return CallSarvo(qzuCountBoundaries, request, size);
}

// Loads a stand-in under the name libwendle.so for this process; false when
// another one was loaded first.
void* Preload(const std::string& path) {
    void* before = dlopen("libwendle.so", RTLD_NOW | RTLD_NOLOAD);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (before) dlclose(before);
    return before && before != handle ? nullptr : handle;
}

const std::string kAt = "ARF=TEST;GIF=MESH.Code;";
const std::string kGeorge = "LatLong=-33.8700,151.2070;";  // 1 GEORGE ST, SYDNEY: boundary M1
const std::string kSurry = "LatLong=-33.8850,151.2110;";   // 1 CROWN ST, SURRY HILLS: C01

TEST(BoundaryCounts, RequestsAreCheckedBeforeTheLibrary) {
    const struct {
        std::string request;
        const char* answer;
    } cases[] = {
        {"Initialize", "Missing ARF parameter"},  // spelled with a z: a count request
        {"GIF=MESH.Code;ARF=TEST;Level=L;" + kGeorge, "Missing ARF parameter"},
        {"ARF=TEST;Level=L;" + kGeorge, "Missing GIF parameter"},
        {kAt + kGeorge, "Missing Level parameter"},
        {kAt + "Level=s;" + kGeorge, "Level parameter must be S or L"},
        {kAt + "Level=;" + kGeorge, "Level parameter must be S or L"},
        {kAt + "Level=L;", "Missing latitude or longitude parameter"},
        {kAt + "Level=L;LatLong=-33.87;", "Missing latitude or longitude parameter"},
        {kAt + "Level=L;LatLong=,151;", "Missing latitude or longitude parameter"},
        {kAt + "Level=L;LatLong=-33.87,;", "Missing latitude or longitude parameter"},
        {kAt + "Level=L;Range=10;" + kGeorge, "Missing latitude or longitude parameter"},  // out of order
        {kAt + "Level=L;" + kGeorge + "Range=0;", "Invalid Range parameter"},
        {kAt + "Level=L;" + kGeorge + "Range=far;", "Invalid Range parameter"},
        {kAt + "Level=L;" + kGeorge + "Boundary=M1;All=TRUE;", "'All' option incompatible with input boundary"},
    };
    for (const auto& c : cases) {
        SarvoAnswer a = Count(c.request);
        EXPECT_EQ(a.code, -1) << c.request;
        EXPECT_EQ(a.text, c.answer) << c.request;
    }
    // Good parameters while libwendle is not loaded.
    SarvoAnswer a = Count(kAt + "Level=L;" + kGeorge);
    EXPECT_EQ(a.code, ERR_LIBWRAP_LIBRARYNOTLOADED);
    EXPECT_EQ(Count("Finalise;3").code, ERR_LIBWRAP_LIBRARYNOTLOADED);
    EXPECT_EQ(Count("Finalise").code, 0);
    EXPECT_EQ(PafLibUseCount(), 0);
}

TEST(BoundaryCounts, CountsByLocalityAndStreet) {
    void* fake = Preload(kFake);
    if (!fake) GTEST_SKIP() << "another libwendle.so is loaded in this process";
    auto lastRange = reinterpret_cast<const char* (*)()>(dlsym(fake, "FakeWendleLastRange"));
    auto openIds = reinterpret_cast<int (*)()>(dlsym(fake, "FakeWendleOpenIds"));

    SarvoAnswer init = Count("Initialise");
    ASSERT_EQ(init.code, 0) << init.text;
    EXPECT_EQ(init.text, "");
    EXPECT_EQ(PafLibUseCount(), 1);
    const struct {
        std::string request;
        int code;
        std::string answer;
    } cases[] = {
        // SYDNEY: M1 x3, M2 x1, one without a code.
        {kAt + "Level=L;" + kGeorge, 0, "M1\t3\t75.0000"},
        {kAt + "Level=Locality;" + kGeorge + "Boundary=M2;", 0, "M2\t1\t25.0000"},
        {kAt + "Level=Street;" + kGeorge, 0, "M1\t2\t66.6667"},  // GEORGE ST only
        {kAt + "Level=L;" + kGeorge + "All=true;", 0, "M1,M2\t3,1\t75.0000,25.0000"},
        // SURRY HILLS: 11 different codes, so the single form.
        {kAt + "Level=L;" + kSurry + "All=True;", 0, "C01\t2\t16.6667"},
        // No address with a code (another geocode field).
        {"ARF=TEST;GIF=SA1.Code;Level=L;" + kGeorge, 0, "\t0\t"},
        {"ARF=TEST;GIF=SA1.Code;Level=L;" + kGeorge + "All=True;", 0, "\t\t"},
        // Nothing within the range: no first answer, no list.
        {kAt + "Level=L;LatLong=-20,140;", 0, "\t0\t"},
        // libwendle's own failures and the two property checks.
        {"ARF=NONE;GIF=MESH.Code;Level=L;" + kGeorge, 6401, "ERR_ARF_NOT_FOUND. Reference file not found"},
        {"ARF=NODELIM;GIF=MESH.Code;Level=L;" + kGeorge, -1, "Blank Delimiter property"},
        {"ARF=NOGIF;GIF=MESH.Code;Level=L;" + kGeorge, -1, "No GIF with Latitude+Longitude"},
    };
    for (const auto& c : cases) {
        SarvoAnswer a = Count(c.request);
        EXPECT_EQ(a.code, c.code) << c.request;
        EXPECT_EQ(a.text, c.answer) << c.request;
    }
    EXPECT_EQ(openIds(), 0);  // every request closed its id
    EXPECT_STREQ(lastRange(), "2000");
    EXPECT_EQ(Count(kAt + "Level=L;" + kGeorge + "Range=150.5;").text, "M1\t3\t75.0000");
    EXPECT_STREQ(lastRange(), "150.5");
    // An answer that does not fit is refused, not cut.
    std::string mascot = kAt + "Level=L;LatLong=-33.93,151.19;All=True;";
    std::string four = "BOUNDARY-CODE-NUMBER-FOUR,BOUNDARY-CODE-NUMBER-ONE,BOUNDARY-CODE-NUMBER-THREE,"
                       "BOUNDARY-CODE-NUMBER-TWO\t1,1,1,1\t25.0000,25.0000,25.0000,25.0000";
    EXPECT_EQ(Count(mascot, (int)four.size() + 1).text, four);
    SarvoAnswer small = Count(mascot, (int)four.size());
    EXPECT_EQ(small.code, -1);
    EXPECT_EQ(small.text, "Buffer too small");

    // An initialisation naming a file keeps an id open until its finalisation.
    SarvoAnswer withArf = Count("INITIALISE;TEST");
    ASSERT_EQ(withArf.code, 0);
    EXPECT_EQ(openIds(), 1);
    EXPECT_EQ(Count("Initialise;NONE").text, "");  // a failed open: no id, still 0
    EXPECT_EQ(PafLibUseCount(), 3);
    EXPECT_EQ(Count("Finalise;" + withArf.text).code, 0);
    EXPECT_EQ(openIds(), 0);
    EXPECT_EQ(Count("Finalise").code, 0);
    EXPECT_EQ(Count("Finalise").code, 0);
    EXPECT_EQ(PafLibUseCount(), 0);
    EXPECT_EQ(Count(kAt + "Level=L;" + kGeorge).code, ERR_LIBWRAP_LIBRARYNOTLOADED);  // unloaded
    // Extra finalisations keep the count at 0: the next pair loads and unloads again.
    EXPECT_EQ(Count("Finalise").code, 0);
    EXPECT_EQ(PafLibUseCount(), 0);
    ASSERT_EQ(Count("Initialise").code, 0);
    EXPECT_EQ(Count(kAt + "Level=L;" + kGeorge).code, 0);
    EXPECT_EQ(Count("Finalise").code, 0);
    EXPECT_EQ(Count(kAt + "Level=L;" + kGeorge).code, ERR_LIBWRAP_LIBRARYNOTLOADED);
    dlclose(fake);
}

// Counts running while other callers load and unload libwendle: each one
// answers, or finds the library unloaded, never anything else
// (scripts/tsan.sh runs this under ThreadSanitizer).
TEST(BoundaryCounts, CountsWhileLoadingAndUnloading) {
    void* fake = Preload(kFake);
    if (!fake) GTEST_SKIP() << "another libwendle.so is loaded in this process";
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0}, wrong{0};
    std::vector<std::thread> counters;
    for (int t = 0; t < 2; ++t)
        counters.emplace_back([&] {
            while (!stop) {
                SarvoAnswer a = Count(kAt + "Level=L;" + kGeorge);
                if (a.code == 0 && a.text == "M1\t3\t75.0000")
                    ++answered;
                else if (a.code != ERR_LIBWRAP_LIBRARYNOTLOADED)
                    ++wrong;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(Count("Initialise").code, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(Count("Finalise").code, 0);
    }
    stop = true;
    for (auto& t : counters) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(answered, 0);
    EXPECT_EQ(PafLibUseCount(), 0);
    dlclose(fake);
}

TEST(BoundaryCounts, LibraryWithoutARequiredExport) {
    void* fake = Preload(kNoGeo);
    if (!fake) GTEST_SKIP() << "another libwendle.so is loaded in this process";
    SarvoAnswer a = Count("Initialise");
    EXPECT_EQ(a.code, ERR_LIBWRAP_LOADFUNCTIONS);
    EXPECT_EQ(a.text, "pafSetGeographicalCodesId function doesn't exist in libwendle.so");
    EXPECT_EQ(PafLibUseCount(), 0);
    dlclose(fake);
}

TEST(BoundaryCounts, RecordHelpers) {
    EXPECT_EQ(FindNthChar("a|b|c", '|', 2), 3u);
    EXPECT_EQ(FindNthChar("a|b|c", '|', 3), std::string::npos);
    EXPECT_EQ(FindNthChar("a|b|c", '|', 0), std::string::npos);
    EXPECT_TRUE(IsEndOfListRecord("", '|'));
    EXPECT_TRUE(IsEndOfListRecord("|||", '|'));
    EXPECT_TRUE(IsEndOfListRecord("||||||||x", '|'));
    EXPECT_FALSE(IsEndOfListRecord("|||||||x|", '|'));
}

}  // namespace
