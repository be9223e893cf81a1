// Fuzz target of the intersection file's reading pass: the bytes as a whole
// intersection file, matched against a small set written once into a
// scratch folder.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "builder/columndb/StreetIntersections.h"
#include "builder/columndb/TinIndexBuilders.h"
#include "builder/frame/ArfSet.h"
#include "common/testlib/FuzzSupport.h"
#include "datafiles/Huffman.h"
#include "datafiles/VBase.h"
#include "plugins/anz/testlib/SampleSets.h"

namespace {

// The set in the current (scratch) folder, made on the first call.
bool MakeSet() {
    std::error_code error;
    std::filesystem::create_directories("tmp", error);
    arfset::Set set;
    arfset::Locality sunnyvale = samplesets::Place("SUNNYVALE", "NSW", 2000);
    sunnyvale.groups = {samplesets::Street("SAINT JOHNS", "RD"), samplesets::Street("MAIN", "ST")};
    arfset::Locality waterloo = samplesets::Place("WATERLOO", "NSW", 2017);
    waterloo.groups = {samplesets::Street("MAIN", "ST"), samplesets::Street("KING", "ST")};
    set.localities = {sunnyvale, waterloo};
    HuffmanInitialiseCompress();
    arfset::Write(set, ".");
    // The set has no synonyms or alternate names: their databases are empty.
    for (const char* db : {"Synonym", "Altern"}) {
        VBase empty;
        if (empty.Open(db, VBase::create) == 0) empty.Close();
    }
    return LoadArfCodeRecs(nullptr, gCodeRecs) == 0 && CreateLocalityTinIndexes(2, false) == 0;
}

void Match() {
    IntersectionSpec spec;
    snprintf(spec.Path, sizeof spec.Path, "roads.csv");
    spec.Delimiter = ',';
    spec.QuoteChar = '"';
    spec.FieldCount = 7;
    spec.FieldNames = {"Road1", "Road2", "Suburb", "City", "Postcode", "Lat", "Long"};
    spec.RoadName1Field = 1;
    spec.RoadName2Field = 2;
    spec.SuburbField = 3;
    spec.CityField = 4;
    spec.PostcodeField = 5;
    spec.LatitudeField = 6;
    spec.LongitudeField = 7;
    ArfSet arf;
    if (arf.Open("") == 0 && MatchIntersections(spec, arf) == 0) SortIntersections();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = FuzzScratchPath("IntersectionFile_fuzz");
    std::error_code error;
    const std::filesystem::path home = std::filesystem::current_path(error);
    if (chdir(dir.c_str()) != 0) {
        std::filesystem::create_directories(dir, error);
        if (chdir(dir.c_str()) != 0) return 0;
    }
    static const bool ready = MakeSet();
    if (ready && FuzzWriteFile("roads.csv", data, size)) Match();
    (void)!chdir(home.c_str());
    return 0;
}
