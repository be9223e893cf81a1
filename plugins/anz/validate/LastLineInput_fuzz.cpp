// The inputs of fix last line and partial address: the first byte picks the
// call, the delimiter and the matching mode; the rest is the input text,
// validated over a small set with name indexes, border localities and
// alternate street names.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/testlib/FuzzValidator.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Weak, so that the folder's targets link into one program.
extern "C" __attribute__((weak)) const unsigned char gbNz = 0;


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static validatefuzz::Validator v("lastline_fuzz", validatefuzz::NamedAustralianSet);
    FuzzInput in{data, size};
    const uint8_t choice = in.Byte();
    v.options.cDelimiter = (choice & 2) ? '|' : '\t';
    v.options.bLooseMatching = (choice & 4) == 0;
    v.options.iMaxAddressesReturned = (choice & 8) ? 2 : 200;
    const std::string input = in.Rest();
    char out[1024];
    if (choice & 1)
        DoValidatePartialAddress(&v.validator, input.c_str(), out, (choice & 16) ? 3 : sizeof(out));
    else
        DoFixLastLine(&v.validator, input.c_str(), out, (choice & 16) ? 3 : sizeof(out));
    return 0;
}
