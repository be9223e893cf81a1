// A reference file's PAF.ver over any bytes, as far as it is read: the
// registry's country, then an open of the directory through the registry,
// which loads the country's plug-in from lib/ and has it read the whole file
// (its database name, version and counts), and the plug-in's "ArfVersion:"
// property of the directory. No configuration is read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "addressfile/ArfRegistry.h"
#include "addressfile/WendleApi.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("CORVANE_CONFIG_FILE", "/nonexistent/corvane.cfg", 1);
    setenv("HOME", "/nonexistent", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = FuzzScratchPath("arfver_fuzz");
    std::filesystem::create_directories(dir);
    if (!FuzzWriteFile(dir + "/PAF.ver", data, size)) return 0;
    std::string country;
    char error[256];
    if (GetArfCountry(dir, country, error, sizeof error) != 0) __builtin_trap();
    if (country != "AU" && country != "NZ" && country != "UK" && country != "US") __builtin_trap();
    // The set holds nothing but its version file: the open fails after the
    // plug-in has read it (or at once where no plug-in of the country is).
    int id = 0;
    if (pafOpenArfId(&id, 1, dir.c_str()) == 0) pafClosePafId(id);
    char text[512];
    pafGetPropertiesId(0, ("ArfVersion:" + dir).c_str(), text, sizeof text);
    return 0;
}
