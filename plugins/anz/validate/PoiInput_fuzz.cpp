// The input of point-of-interest validation: the first byte picks the
// output size and the matching mode; the rest is the name and its location,
// validated over a small set with a points-of-interest file organised by
// state.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/testlib/FuzzValidator.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Weak, so that the folder's targets link into one program.
extern "C" __attribute__((weak)) const unsigned char gbNz = 0;

namespace {

arfset::Set FuzzSet() {
    arfset::Set set = validatefuzz::NamedAustralianSet();
    arfset::PoiSet sights;
    sights.name = "Sights";
    sights.metaData = {"ByStateCount=1"};
    sights.records = {{"TOWN HALL", 1, "-35.200000", "149.060000", 0, {}},
                      {"TOWN HALL", 2, "-34.000000", "151.000000", 0, {}},
                      {"HARBOUR", 0, "-33.850000", "151.200000", 1, {}}};
    set.poiSets = {sights};
    return set;
}

// The validator, its options asking for the points-of-interest file.
validatefuzz::Validator& PoiValidator() {
    static validatefuzz::Validator v("poi_fuzz", FuzzSet);
    v.options.vPointsOfInterest = {"Sights"};
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static validatefuzz::Validator& v = PoiValidator();
    FuzzInput in{data, size};
    const uint8_t choice = in.Byte();
    v.options.bLooseMatching = (choice & 1) == 0;
    v.options.iMaxAddressesReturned = (choice & 2) ? 1 : 200;
    const std::string input = in.Rest();
    char out[2048];
    DoValidatePOI(&v.validator, input.c_str(), out, (choice & 4) ? 7 : sizeof(out));
    return 0;
}
