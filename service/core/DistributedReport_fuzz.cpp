// Compares a report from the input with a fixed one, both ways: any text
// gives a result without reading past it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "service/core/DistributedReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string theirs(reinterpret_cast<const char*>(data), size);
    const std::string own = "Selvane version=1.2.3.4\nStanLib version=5\nARFs=AU.a;AU.b\nAU.a checksum=1";
    CompareServerReports(own, theirs);
    CompareServerReports(theirs, own);
    CompareServerReports(theirs, theirs);
    return 0;
}
