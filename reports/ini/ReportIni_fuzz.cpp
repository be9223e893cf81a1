// Fuzz target: the report code's INI reader over any bytes.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "reports/ini/ReportIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    reportini::IniFile ini;
    char detail[256];
    if (ini.Read(in, detail) == 0) {
        std::ostringstream out;
        ini.ShowUnaccessedEntries(out, "heading");
    }
    return 0;
}
