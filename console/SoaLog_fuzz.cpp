// Fuzz target of the reader of the log of statements: the bytes are the log.
// Every serial read is a two-digit base-36 number, and the serial chosen from
// them is free (or -1 only when all are used).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "console/SoaIssuer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = FuzzScratchPath("SoaLog", ".txt");
    if (!FuzzWriteFile(path, data, size)) return 0;
    std::vector<int> serials;
    ReadSoaSerials(path, "INT18_", serials);
    for (int s : serials)
        if (s < 0 || s >= 1296) std::abort();
    int chosen = ChooseSoaSerial(serials);
    if (chosen >= 1296 || chosen < -1) std::abort();
    bool used = std::find(serials.begin(), serials.end(), chosen) != serials.end();
    if (chosen >= 0 && used) std::abort();
    std::sort(serials.begin(), serials.end());
    serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
    if (chosen == -1 && serials.size() != 1296) std::abort();
    std::remove(path.c_str());
    return 0;
}
