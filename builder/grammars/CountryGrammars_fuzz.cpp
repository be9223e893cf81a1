// Fuzz target of the readers of the country tables: the bytes as a combined
// file and as a file of each single country, with the delimiter of the first
// byte and a heading line or none by the second.

#include <cstddef>
#include <cstdint>

#include "builder/grammars/CountryGrammars.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const char delimiter = static_cast<char>(in.Byte());
    const bool heading = in.Byte() & 1;
    const std::string rest = in.Rest();
    const std::string path = FuzzScratchPath("CountryGrammars_fuzz", ".txt");
    if (!FuzzWriteFile(path, reinterpret_cast<const uint8_t*>(rest.data()), rest.size())) return 0;
    for (bool combined : {true, false}) {
        for (Country country : {Country::Canada, Country::UnitedStates, Country::UnitedKingdom, Country::Australia}) {
            NameMap map;
            CreateCityToPcodeMap(path, heading, delimiter, country, map, combined);
        }
        NameMap suburbs, towns, zips;
        CreateNzSuburbMaps(path, heading, delimiter, suburbs, towns, combined);
        CreateZipToStateMap(path, heading, delimiter, zips);
    }
    std::remove(path.c_str());
    return 0;
}
