// The libvarley stand-in, loaded by name as the deliverables load it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "datafiles/geocode/testlib/GifTestWriter.h"
#include "outside/varley/Varley.h"

namespace {

// Loads the library at run time and holds a pointer to each of its functions, under the function's
// own name, so that a test calls v.qzgSearchGeocodeFile as it would the function itself. The
// library stays loaded as long as the object lives.
struct Varley {
    Varley() {
        handle = dlopen("libvarley.so", RTLD_LAZY);
        // EXPECT rather than ASSERT, because ASSERT returns from the function, which a constructor
        // does not allow. The fixture's SetUp does the stopping.
        EXPECT_NE(handle, nullptr) << dlerror();
// With "::" the type comes from the declaration in Varley.h and not from the member of the same
// name. Inside decltype the function is not used, so the test need not link to the library. The
// plain name suffices for dlsym because the functions are extern "C".
#define BIND(name) name = reinterpret_cast<decltype(::name)*>(dlsym(handle, #name))
        BIND(qzgSearchGeocodeFile);
        BIND(qzgGetGeocodeFileProperties);
        BIND(qzgGetLastError);
        BIND(qzgReverseLookupBegin);
        BIND(qzgReverseLookupGetNext);
        BIND(qzgReverseLookupEnd);
        BIND(qzgCalculateStreetIntersection);
        BIND(qzgPolygonLookupBegin);
        BIND(qzgPolygonLookupBeginR);
        BIND(qzgUnloadGeocodeFiles);
#undef BIND
    }
    ~Varley() {
        if (handle) dlclose(handle);
    }
    void* handle = nullptr;
    QzgSearchGeocodeFileProc* qzgSearchGeocodeFile;
    QzgGetGeocodeFilePropertiesProc* qzgGetGeocodeFileProperties;
    QzgGetLastErrorProc* qzgGetLastError;
    QzgReverseLookupBeginProc* qzgReverseLookupBegin;
    QzgReverseLookupGetNextProc* qzgReverseLookupGetNext;
    QzgReverseLookupEndProc* qzgReverseLookupEnd;
    QzgCalculateStreetIntersectionProc* qzgCalculateStreetIntersection;
    QzgPolygonLookupBeginProc* qzgPolygonLookupBegin;
    QzgPolygonLookupBeginRProc* qzgPolygonLookupBeginR;
    QzgUnloadGeocodeFilesProc* qzgUnloadGeocodeFiles;
};

// Four points of Wellington and one of Auckland: SA1 a Common field (with its
// virtual "SA1%" field), names in the field's own code.
GifTestSpec PointsGif() {
    GifTestSpec spec;
    // The second byte of the flags holds the list delimiter, which the property "ListDelimiter"
    // gives back.
    spec.flags = '|' << 8;
    spec.metaData = {"_CrcGroupDb_=1A2B3C4D"};
    spec.Field({.name = "Latitude", .type = GifFieldType_SignedFixedFloat, .precision = 6});
    spec.Field({.name = "Longitude", .type = GifFieldType_SignedFixedFloat, .precision = 6});
    spec.Field({.name = "SA1", .grouping = 2, .aggregate = AggregateFunction_Common, .parameter = 0.5, .dumpLevel = 8});
    spec.Field({.name = "Name", .type = GifFieldType_VarChar, .grouping = 3, .ownCode = true});
    // Records are numbered from 1 in this order, and the tests rely on it: SA1 is 7001 for records
    // 1, 2 and 4, 7002 for record 3 and 8001 for record 5.
    spec.Record({"-41.286500", "174.776200", "7001", "Lambton"});
    spec.Record({"-41.287000", "174.777000", "7001", "Willis"});
    spec.Record({"-41.290000", "174.780000", "7002", "Cuba"});
    spec.Record({"-41.300000", "174.790000", "7001", "Newtown Park"});
    spec.Record({"-36.848461", "174.763336", "8001", "Queen"});
    return spec;
}

// Gives each test the loaded library and its own copy of the points file. The helpers work on the
// current value of "file", so a test can point them at another file by assigning it.
class VarleyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Stops the test here if the functions were not bound, before a call goes through a null
        // pointer.
        ASSERT_NE(v.qzgUnloadGeocodeFiles, nullptr);
        file = scratch.Path("pts");
        WriteGifTestFile(file, PointsGif());
    }
    // A failure comes back as its code in angle brackets, such as "<2>", so that one table of
    // expected strings can cover answers and errors alike.
    std::string Property(const char* name, int* code = nullptr) {
        char out[256] = "";
        int rc = v.qzgGetGeocodeFileProperties(file.c_str(), name, out, sizeof out);
        if (code) *code = rc;
        return rc == 0 ? out : "<" + std::to_string(rc) + ">";
    }
    // Adds the 0 that ends a record list, so callers pass just the records; an empty list becomes
    // {0}.
    std::string Search(const char* field, std::vector<int> records, int* code = nullptr) {
        records.push_back(0);
        char out[256];
        // The fill makes an answer without its own NUL visible: the string would run on into "#"
        // and the comparison would fail.
        std::memset(out, '#', sizeof out);
        int rc = v.qzgSearchGeocodeFile(file.c_str(), field, records.data(), out);
        if (code) *code = rc;
        return rc == 0 ? out : "<" + std::to_string(rc) + ">";
    }
    // Reads a look-up to its end and closes it, so the handle must not be used again. An error
    // ends the loop just as record 0 does. The second number of each pair is the packed result,
    // with kind and distance still together.
    std::vector<std::pair<int, int>> Drain(int handle) {
        std::vector<std::pair<int, int>> found;
        // Starts at -1, so that a fetch which sets nothing is not taken for the end.
        int record = -1, result = 0;
        while (v.qzgReverseLookupGetNext(handle, &record, &result) == 0 && record != 0)
            found.emplace_back(record, result);
        EXPECT_EQ(v.qzgReverseLookupEnd(handle), 0);
        return found;
    }

    Varley v;
    TestScratch scratch;
    std::string file;
};

TEST_F(VarleyTest, PropertiesOfAFile) {
    // Code 2 stands for a property the file does not have, code 3 for an unknown field or group.
    // The mixed case in some names checks that case is ignored.
    const std::pair<const char*, std::string> cases[] = {
        {"FileExists", "True"},
        {"RecordCount", "5"},
        {"GroupCount", "4"},  // with the twin group SA1 of SA1+SA1%
        {"Group1/Name", "Latitude+Longitude"},
        {"group3/name", "Name"},
        {"Group:Latitude+Longitude/MaxSize", "22"},  // 10 + TAB + 10 + NUL
        {"Group:Latitude+Longitude/FieldCount", "2"},
        {"Group:SA1+SA1%/MaxSize", "9"},  // 4 + TAB + "100" + NUL
        {"Group:SA1/AllowDumpLevel", "8"},
        {"MetaData:_CrcGroupDb_", "1A2B3C4D"},
        {"field:sa1/aggregatefunction", "Common"},
        {"ListDelimiter", "|"},
        {"Group4/Name", "SA1"},
        {"Group5/Name", "<2>"},
        {"Group:Nothing/MaxSize", "<3>"},
        {"NoSuchProperty", "<2>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Property(c.first), c.second) << c.first;
    char text[64];
    // The text belongs to the last error of that code, so "NoSuchProperty" must stay the last case
    // that fails with 2.
    ASSERT_EQ(v.qzgGetLastError(2, text, sizeof text), 0);
    EXPECT_STREQ(text, "property not available: NoSuchProperty");
    // A short buffer cuts the text: 9 bytes hold the 8 letters of "property" and the NUL.
    ASSERT_EQ(v.qzgGetLastError(2, text, 9), 0);
    EXPECT_STREQ(text, "property");
    // A file that is not there exists as "False"; other properties fail.
    file = scratch.Path("none");
    EXPECT_EQ(Property("FileExists"), "False");
    EXPECT_EQ(Property("RecordCount"), "<1>");
    // An answer that does not fit fails.
    char small[4];
    // The value has 8 characters and needs 9 bytes. The path is written out because "file" now
    // names a file that does not exist.
    EXPECT_EQ(v.qzgGetGeocodeFileProperties(scratch.Path("pts").c_str(), "MetaData:_CrcGroupDb_", small, 4), 5);
}

TEST_F(VarleyTest, SearchCombinesRecordsAndStaysWithinMaxSize) {
    EXPECT_EQ(Search("Latitude+Longitude", {3}), "-41.290000\t174.780000");
    EXPECT_EQ(Search("SA1", {1, 3, 4}), "7001");        // the most common value
    // Two of the three records hold 7001, which is 66.67 percent; the share is cut to 66, not
    // rounded.
    EXPECT_EQ(Search("SA1+SA1%", {1, 3, 4}), "7001\t66");  // with its share
    EXPECT_EQ(Search("SA1+SA1%", {3}), "7002\t100");
    // The lone TAB separates two empty values.
    EXPECT_EQ(Search("Name+SA1", {99}), "\t");  // no record: empty fields
    EXPECT_EQ(Search("SA1+SA1%", {}), "\t0");
    int code = 0;
    EXPECT_EQ(Search("Elevation", {1}, &code), "<3>");
    // Every answer fits the size the file announces for the request.
    for (const char* field : {"Latitude+Longitude", "Name", "SA1+SA1%", "Name+SA1"}) {
        // The announced size includes the NUL, so the length of an answer must be strictly less.
        size_t max = std::stoul(Property((std::string("Group:") + field + "/MaxSize").c_str()));
        for (std::vector<int> list : {std::vector<int>{1}, {4}, {1, 2, 3, 4, 5}, {}}) {
            std::string value = Search(field, list);
            EXPECT_LT(value.size(), max) << field;
        }
    }
}

TEST_F(VarleyTest, MalformedFilesAreRefused) {
    std::string bytes = GifTestBytes(PointsGif());
    bytes[9] ^= 1;  // the record count, guarded by the header's check word
    // The text form of a geocode file is refused as well, since the library expects the binary
    // one.
    scratch.Write("bad.qzg", bytes);
    scratch.Write("text.qzg", "Groups=A\nRecords\n1\t2\n");
    const std::pair<const char*, const char*> cases[] = {{"bad", "GIF file invalid (14)"},
                                                         {"text", "File not a GIF: "}};
    for (const auto& c : cases) {
        file = scratch.Path(c.first);
        int code = 0;
        Property("RecordCount", &code);
        EXPECT_EQ(code, 6) << c.first;
        // The file is opened before the field is looked up, so the code is 6 and not the 3 of an
        // unknown field.
        EXPECT_EQ(Search("A", {1}), "<6>");
        char text[512];
        ASSERT_EQ(v.qzgGetLastError(6, text, sizeof text), 0);
        // The text must begin with the full path, extension included; the reader's reason may
        // stand anywhere after it.
        EXPECT_EQ(std::string(text).find("malformed geocode file " + file + ".qzg, "), 0u) << text;
        EXPECT_NE(std::string(text).find(c.second), std::string::npos) << text;
    }
}

// Value look-ups of a point file with its street and locality files: six
// points in three streets of two localities; code R is "A" for the points
// 1-4 (the streets 1 and 2, locality 1) and 6.
TEST_F(VarleyTest, ValueLookupsYieldLocalitiesStreetsAndPoints) {
    const std::string base = scratch.Path("lv");
    GifTestSpec points;
    points.Field({.name = "R", .type = GifFieldType_VarChar, .ownCode = true});
    for (const char* r : {"A", "A", "A", "A", "B", "A"}) points.Record({r});
    WriteGifTestFile(base, points);
    GifTestSpec streets;
    streets.Field({.name = "R", .type = GifFieldType_VarChar, .ownCode = true});
    streets.Field({.name = "FirstPoint", .type = GifFieldType_VarChar, .grouping = 2, .ownCode = true});
    streets.Field({.name = "EndPoint", .type = GifFieldType_VarChar, .grouping = 3, .ownCode = true});
    // The end number is one past the last: "1" and "3" name the points 1 and 2. Street 3 holds the
    // points 5 and 6 but has no value of its own, because its points differ.
    streets.Record({"A", "1", "3"}).Record({"A", "3", "5"}).Record({"", "5", "7"});
    WriteGifTestFile(base + "_G", streets);
    GifTestSpec localities;
    localities.Field({.name = "R", .type = GifFieldType_VarChar, .ownCode = true});
    localities.Field({.name = "FirstGroup", .type = GifFieldType_VarChar, .grouping = 2, .ownCode = true});
    localities.Field({.name = "EndGroup", .type = GifFieldType_VarChar, .grouping = 3, .ownCode = true});
    // Here the numbers are streets: locality 1 has the streets 1 and 2, locality 2 has street 3.
    localities.Record({"A", "1", "3"}).Record({"", "3", "4"});
    WriteGifTestFile(base + "_L", localities);
    int handle = 0;
    ASSERT_EQ(v.qzgReverseLookupBegin(base.c_str(), "R", "a", &handle), 0);
    // Locality 1 stands for the points 1 to 4, so neither they nor their streets appear again.
    // Point 6 comes by itself, as its street and locality do not hold the value. The lower-case
    // query shows that case is ignored.
    const std::vector<std::pair<int, int>> expected = {{1, 1}, {6, 3}};
    EXPECT_EQ(Drain(handle), expected);
    ASSERT_EQ(v.qzgReverseLookupBegin(base.c_str(), "R", "B", &handle), 0);
    EXPECT_EQ(Drain(handle), (std::vector<std::pair<int, int>>{{5, 3}}));
    // Without the locality file: the streets, then the point outside them.
    std::filesystem::remove(base + "_L.qzg");
    // The library keeps files open, so it must let go of them before it can notice that the
    // locality file is gone.
    v.qzgUnloadGeocodeFiles(0);
    ASSERT_EQ(v.qzgReverseLookupBegin(base.c_str(), "R", "A", &handle), 0);
    EXPECT_EQ(Drain(handle), (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {6, 3}}));
}

TEST_F(VarleyTest, ReverseAndPolygonLookups) {
    int handle = 0;
    // Within 200 m of record 1: itself, then record 2 (about 80 m away); kind 3.
    ASSERT_EQ(v.qzgReverseLookupBegin(file.c_str(), "Latitude+Longitude", "-41.2865,174.7762,200", &handle), 0);
    auto near = Drain(handle);
    ASSERT_EQ(near.size(), 2u);
    // Distance 0 and kind 3 pack into the plain number 3.
    EXPECT_EQ(near[0], std::make_pair(1, 3));
    EXPECT_EQ(near[1].first, 2);
    EXPECT_EQ(near[1].second & 15, 3);
    // Record 2 lies about 56 m south and 67 m east of record 1. The shift drops the four bits of
    // the kind and leaves the metres.
    EXPECT_NEAR(near[1].second >> 4, 83, 5);
    // By the value of a field.
    ASSERT_EQ(v.qzgReverseLookupBegin(file.c_str(), "SA1", "7001", &handle), 0);
    EXPECT_EQ(Drain(handle).size(), 3u);
    // A position query without a radius is refused.
    EXPECT_EQ(v.qzgReverseLookupBegin(file.c_str(), "Latitude+Longitude", "-41,174", &handle), 4);
    // A polygon around Wellington's centre, in both point orders.
    ASSERT_EQ(v.qzgPolygonLookupBegin(file.c_str(), "-41.28,174.77;-41.28,174.785;-41.295,174.785;-41.295,174.77",
                                      "", &handle),
              0);
    auto inside = Drain(handle);
    // Records 1 to 3 lie inside; record 4, at latitude -41.30, is south of the edge at -41.295,
    // and record 5 is in Auckland.
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_EQ(inside[2].first, 3);
    ASSERT_EQ(v.qzgPolygonLookupBeginR(file.c_str(), "174.77,-41.28;174.785,-41.28;174.785,-41.295", "", &handle),
              0);
    EXPECT_FALSE(Drain(handle).empty());
    // Two points enclose no area.
    EXPECT_EQ(v.qzgPolygonLookupBegin(file.c_str(), "-41,174;-42,175", "", &handle), 4);
    int record = 0, result = 0;
    EXPECT_EQ(v.qzgReverseLookupGetNext(12345, &record, &result), 4);
    EXPECT_EQ(v.qzgReverseLookupEnd(12345), 4);

    // A file that fails its fetches after one record; the look-up stays open until ended.
    GifTestSpec failingSpec = PointsGif();
    failingSpec.metaData.push_back("ReverseLookupFailAfter=1");
    WriteGifTestFile(scratch.Path("failing"), failingSpec);
    const std::string failing = scratch.Path("failing");
    // Taken before the look-up begins, so that the test compares with this count and does not
    // assume it to be 0.
    const std::string open = Property("Library:OpenLookups");
    ASSERT_EQ(v.qzgReverseLookupBegin(failing.c_str(), "SA1", "7001", &handle), 0);
    EXPECT_EQ(std::to_string(std::stoi(open) + 1), Property("Library:OpenLookups"));
    ASSERT_EQ(v.qzgReverseLookupGetNext(handle, &record, &result), 0);
    EXPECT_EQ(record, 1);
    // Three records hold 7001, so this fetch would give record 2; the setting turns it into an
    // error instead.
    EXPECT_EQ(v.qzgReverseLookupGetNext(handle, &record, &result), 6);
    // Ending must work after a failed fetch too, or the look-up would stay counted as open.
    EXPECT_EQ(v.qzgReverseLookupEnd(handle), 0);
    EXPECT_EQ(open, Property("Library:OpenLookups"));
}

TEST_F(VarleyTest, StreetIntersectionIsBetweenTheNearestPoints) {
    // Each street is given as two lists, for its odd and its even side, and either may be empty.
    // Record 5, far off in Auckland, is on the second street to show that it does not shift the
    // result.
    int odd1[] = {1, 0}, even1[] = {0}, odd2[] = {2, 0}, even2[] = {5, 0}, none[] = {0};
    char out[256];
    ASSERT_EQ(v.qzgCalculateStreetIntersection(file.c_str(), odd1, even1, odd2, even2, out, sizeof out), 0);
    // The midpoint of records 1 and 2: latitude (-41.286500 - 41.287000) / 2 and longitude
    // (174.776200 + 174.777000) / 2.
    EXPECT_STREQ(out, "0\t-41.286750\t174.776600");
    EXPECT_EQ(v.qzgCalculateStreetIntersection(file.c_str(), none, none, odd2, even2, out, sizeof out), 4);
    // The output is filled on failure as well, with the code in place of the leading "0".
    EXPECT_STREQ(out, "4\tno points for a street");
}

// Files are kept until unloaded; many threads search while others unload.
TEST_F(VarleyTest, UnloadRereadsFilesAndThreadsShareThem) {
    int before = std::stoi(Property("Library:UnloadCount"));
    EXPECT_EQ(Search("Name", {1}), "Lambton");
    GifTestSpec changed;
    changed.Field({.name = "Name", .type = GifFieldType_VarChar, .ownCode = true});
    changed.Record({"Changed"});
    WriteGifTestFile(file, changed);
    // The file on disk has changed already, but the library still answers from the one it holds.
    EXPECT_EQ(Search("Name", {1}), "Lambton");
    ASSERT_EQ(v.qzgUnloadGeocodeFiles(0), 0);
    EXPECT_EQ(Search("Name", {1}), "Changed");
    EXPECT_EQ(std::stoi(Property("Library:UnloadCount")), before + 1);

    // Atomic because the threads may add to it at the same time; they count mismatches, and the
    // check is made once after they end.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Only the first thread unloads, ten times in its 200 rounds, while the others are
                // searching.
                if (t == 0 && i % 20 == 0) v.qzgUnloadGeocodeFiles(0);
                int list[] = {1, 0};
                char out[64];
                // The comparison runs only after a successful search, so "out" is not read before
                // it is filled.
                if (v.qzgSearchGeocodeFile(file.c_str(), "Name", list, out) != 0 || std::strcmp(out, "Changed"))
                    ++wrong;
            }
        });
    // Joined before the count is read and before the fixture closes the library that the threads
    // call.
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
