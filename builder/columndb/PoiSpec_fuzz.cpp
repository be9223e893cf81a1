// Fuzz target of the points-of-interest spec-file reader: the bytes as a whole
// spec file, read and checked, and written back when it reads.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "builder/columndb/PointsOfInterest.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzScratchPath("PoiSpec_fuzz", ".ini");
    if (!FuzzWriteFile(path, data, size)) return 0;
    PoiSpec spec;
    if (spec.Read(path.c_str()) == 0) spec.Write((path + ".out").c_str(), true);
    std::remove(path.c_str());
    std::remove((path + ".out").c_str());
    return 0;
}
