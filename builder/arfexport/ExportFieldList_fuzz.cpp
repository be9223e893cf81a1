// Fuzz target of the export field lists: the input as a list text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "builder/arfexport/ExportArfSpec.h"

// Parses one input with messages discarded and aborts when a stored field number lies outside 1 to
// 42 or no ending 0 comes within the capacity.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    FILE* saved = stderr;
    stderr = fopen("/dev/null", "w");
    int list[kExportFieldCapacity + 1];
    // Guard behind the capacity given to the parser: a write there replaces the -1.
    list[kExportFieldCapacity] = -1;
    ParseExportFieldList(list, kExportFieldCapacity, text.c_str());
    int n = 0;
    while (n < kExportFieldCapacity && list[n]) {
        if (list[n] < 1 || list[n] > kExportFieldCount) abort();
        ++n;
    }
    if (n >= kExportFieldCapacity || list[kExportFieldCapacity] != -1) abort();
    fclose(stderr);
    stderr = saved;
    return 0;
}
