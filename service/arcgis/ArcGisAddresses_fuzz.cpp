// Reads the input as the "addresses" table of geocodeAddresses: the count is
// never negative and no more records than the limit are read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "service/arcgis/ArcGisOperations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ArcGisAddressRecord> records;
    int n = ReadArcGisAddresses(text, 3, records);
    if (n < 0 || records.size() > 3 || records.size() > static_cast<size_t>(n)) abort();
    return 0;
}
