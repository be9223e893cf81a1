// The validation input record with DPID allocation: the first byte picks the
// delimiter, the matching mode, the list size, the output size and the build
// switch; the rest is the record, validated over a small set with name
// indexes, border localities, synonyms and alternate street names.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/testlib/FuzzValidator.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Weak, so that the folder's targets link into one program.
extern "C" __attribute__((weak)) const unsigned char gbNz = 0;


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static validatefuzz::Validator v("allocate_fuzz", validatefuzz::NamedAustralianSet);
    FuzzInput in{data, size};
    const uint8_t choice = in.Byte();
    v.options.cDelimiter = (choice & 2) ? '|' : '\t';
    v.options.AmasCompliant((choice & 4) != 0);
    v.options.iMaxAddressesReturned = (choice & 8) ? 2 : 200;
    v.options.bNzSearchByStreetName = (choice & 32) != 0;
    const std::string input = in.Rest();
    char out[2048];
    DoAllocateDpid(&v.validator, input.c_str(), out, (choice & 16) ? 40 : sizeof(out));
    return 0;
}
