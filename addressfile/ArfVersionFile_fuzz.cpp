// The registry's reading of a reference file's PAF.ver over any bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "addressfile/ArfRegistry.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = FuzzScratchPath("arfver_fuzz");
    std::filesystem::create_directories(dir);
    if (!FuzzWriteFile(dir + "/PAF.ver", data, size)) return 0;
    std::string country;
    char error[256];
    if (GetArfCountry(dir, country, error, sizeof error) != 0) __builtin_trap();
    if (country != "AU" && country != "NZ" && country != "UK" && country != "US") __builtin_trap();
    return 0;
}
