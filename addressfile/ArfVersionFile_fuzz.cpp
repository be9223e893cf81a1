// The registry's reading of a reference file's PAF.ver over any bytes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "addressfile/ArfRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = std::string(CORVANE_TEST_TMP) + "/arfver_fuzz_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir + "/PAF.ver", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string country;
    char error[256];
    if (GetArfCountry(dir, country, error, sizeof error) != 0) __builtin_trap();
    if (country != "AU" && country != "NZ" && country != "UK" && country != "US") __builtin_trap();
    return 0;
}
