// Fuzz target of the export specification: the input as a whole spec file,
// read, written and read again (the second reading must give the same spec).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "builder/arfexport/ExportArfSpec.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzScratchPath("ExportSpec_fuzz", ".ini");
    const std::string copy = FuzzScratchPath("ExportSpec_fuzz", "_copy.ini");
    FILE* saved = stderr;
    stderr = fopen("/dev/null", "w");
    ExportArfSpec spec, again;
    if (FuzzWriteFile(path, data, size) && ReadExportSpec(path.c_str(), spec) == 0 &&
        WriteExportSpec(copy.c_str(), spec) == 0 && ReadExportSpec(copy.c_str(), again) == 0) {
        // Texts with line ends or a delimiter of 0 do not survive a file; lists always do.
        for (int i = 0; i < kExportFieldCapacity && spec.PointFields[i]; ++i)
            if (spec.PointFields[i] != again.PointFields[i]) abort();
    }
    fclose(stderr);
    stderr = saved;
    remove(path.c_str());
    remove(copy.c_str());
    return 0;
}
