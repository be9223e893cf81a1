// Opens the input as a zip archive in memory and extracts every entry under
// a bound.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/zip/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZipMemoryReader reader;
    if (!reader.Open(data, size)) return 0;
    long long count = reader.EntryCount();
    std::string bytes;
    for (long long i = 0; i < count && i < 8; ++i) reader.Extract(i, bytes, 1 << 20);
    return 0;
}
