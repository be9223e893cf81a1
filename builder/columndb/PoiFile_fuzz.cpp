// Fuzz target of the points-of-interest file's reading pass: the bytes as a
// whole POI file, located in a small set written once into a scratch folder
// (by locality name, state and postcode; positions read but not searched),
// then sorted.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "builder/columndb/PointsOfInterest.h"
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
    sunnyvale.groups = {samplesets::Street("MAIN", "ST")};
    arfset::Locality waterloo = samplesets::Place("WATERLOO", "NSW", 2017);
    waterloo.groups = {samplesets::Street("KING", "ST")};
    set.localities = {sunnyvale, waterloo};
    HuffmanInitialiseCompress();
    arfset::Write(set, ".");
    for (const char* db : {"Synonym", "Altern"}) {
        VBase empty;
        if (empty.Open(db, VBase::create) == 0) empty.Close();
    }
    return LoadArfCodeRecs(nullptr, gCodeRecs) == 0 && CreateLocalityTinIndexes(2, false) == 0;
}

void Locate(bool nzmg) {
    PoiSpec spec;
    snprintf(spec.Path, sizeof spec.Path, "pois.csv");
    spec.Delimiter = ',';
    spec.QuoteChar = '"';
    spec.FieldCount = 7;
    spec.FieldNames = {"Name", "Kind", "Locality", "State", "Postcode", "North", "East"};
    spec.NameField = 1;
    spec.LocalityField = 3;
    spec.StateField = 4;
    spec.PostcodeField = 5;
    spec.OtherFields = {2};
    spec.OtherFieldsNames = {"Kind"};
    if (nzmg) {
        // Positions without the search for the nearest point.
        spec.NzmgNField = 6;
        spec.NzmgEField = 7;
        spec.PoiIn = PoiSpec::InState | PoiSpec::InCountry;
    }
    ArfSet arf;
    int stateOnly = 0, countryOnly = 0;
    if (arf.Open("") == 0 && LocatePois(spec, arf, "tmp/PoiTmp.txt", stateOnly, countryOnly) == 0)
        SortPoiFile("tmp/PoiTmp.txt", "tmp/PoiTmpSorted.txt", arf.StateCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = FuzzScratchPath("PoiFile_fuzz");
    std::error_code error;
    const std::filesystem::path home = std::filesystem::current_path(error);
    if (chdir(dir.c_str()) != 0) {
        std::filesystem::create_directories(dir, error);
        if (chdir(dir.c_str()) != 0) return 0;
    }
    static const bool ready = MakeSet();
    if (ready && FuzzWriteFile("pois.csv", data, size)) {
        Locate(false);
        Locate(true);
    }
    (void)!chdir(home.c_str());
    return 0;
}
