// Fuzz target of the generic specification reader: the input as a whole spec
// file, read beside a small all-in-one file whose first line names its fields.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "builder/generic/GnafSpec.h"
#include "common/testlib/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string folder = FuzzScratchPath("GnafSpec_fuzz");
    std::filesystem::create_directories(folder);
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(folder.c_str()) != 0) return 0;
    FILE* saved = stderr;
    stderr = fopen("/dev/null", "w");
    if (FILE* points = fopen("Points.txt", "w")) {
        fputs("Id|Postcode|Locality|State|Street\n1|3000|CARLTON|VIC|HIGH\n", points);
        fclose(points);
    }
    if (FuzzWriteFile("spec.ini", data, size)) {
        GnafSpec spec;
        spec.Read("spec.ini");
        spec.Clear();
    }
    fclose(stderr);
    stderr = saved;
    (void)!chdir(here);
    std::filesystem::remove_all(folder);
    return 0;
}
