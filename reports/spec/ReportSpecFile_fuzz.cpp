// Fuzz target: a report specification file read from any bytes, then written
// and read back.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "reports/spec/RaziVarozuSpec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // A data file named by the input is opened to read its first line; keep to plain files.
    if (text.find("/dev") != std::string::npos || text.find("/proc") != std::string::npos) return 0;
    std::istringstream in(text);
    RaziVarozuSpec spec;
    char error[256];
    std::ostringstream messages;
    if (spec.Read(in, error, &messages) == 0) {
        std::string path = FuzzScratchPath("reportspec", ".isr");
        spec.Write(path.c_str());
        RaziVarozuSpec back;
        back.Read(path.c_str(), error);
        std::remove(path.c_str());
    }
    return 0;
}
