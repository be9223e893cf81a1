// List requests with geocode values: the first byte picks output and list
// options, the rest is the request (fields and geocode values). The listing
// is followed to its end, over a small set with geocode files, points of
// interest and street intersections.

#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// Weak: the fuzz targets of a folder may be linked into one seed runner.
extern "C" __attribute__((weak)) const unsigned char gbNz = 0;

namespace {

arfset::Set FuzzSet() {
    arfset::Set set = samplesets::Australian();
    arfset::PoiSet sights;
    sights.name = "Sights";
    sights.extraFields = {"Suburb"};
    sights.hashedFields = {"Suburb"};
    sights.metaData = {"CorrespondingGifField/Suburb=Census.SUBURB"};
    sights.records = {{"PARK", 3, "-33.040500", "151.000000", 0, {"SUNNYVALE"}},
                      {"TOWER", 0, "-12.000000", "130.000000", 1, {"DARWIN"}}};
    set.poiSets = {sights};
    set.intersections = {{2, 3, "-33.041000", "151.000100"}};
    return set;
}

struct Searcher {
    PafDb db;
    std::unique_ptr<FindPaf2> searcher;
    Searcher() {
        const std::string& dir = anztest::WrittenSet("listrequest_fuzz", FuzzSet);
        anztest::WriteSetGifs(dir, "Census");
        db.Open(dir.c_str(), 1, nullptr, 0);
        searcher = std::make_unique<FindPaf2>(db);
        searcher->PutProperties("GeographicalCodes", "Census.Latitude+Longitude+Reliability,Census.SA1,Census.SUBURB",
                                nullptr, 0);
        searcher->PutProperties("PointsOfInterest", "Sights", nullptr, 0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Searcher s;
    FuzzInput in{data, size};
    const uint8_t options = in.Byte();
    FindPaf2& f = *s.searcher;
    f.PutProperties("OutputType", (options & 1) ? "XML" : "Delimited", nullptr, 0);
    f.PutProperties("Delimiter", (options & 2) ? "|" : "\t", nullptr, 0);
    f.PutProperties("ListAllPoints", (options & 4) ? "True" : "False", nullptr, 0);
    f.PutProperties("ListDeeperIfOnly1Found", (options & 8) ? "False" : "True", nullptr, 0);
    static const char* const kFilters[] = {"", "Streets", "Postal", "PointsOfInterest"};
    f.PutProperties("AddressFilter", kFilters[(options >> 4) & 3], nullptr, 0);
    f.PutProperties("GeographicalCodesFilter", (options & 0x40) ? "SA1=S3-0" : "", nullptr, 0);
    f.PutProperties("LatLongSearchRange", (options & 0x80) ? "100000" : "500", nullptr, 0);
    const std::string request = in.Rest();
    char out[2048];
    if (f.GetAddress(request.c_str(), out, sizeof(out)) != 0)
        return 0;
    for (int i = 0; i < 64; ++i)
        if (f.GetNextAddress(out, sizeof(out)) != 0)
            break;
    return 0;
}
