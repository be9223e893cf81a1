// The grammar callback's command language over any bytes, with no
// configuration and no plug-in installed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string.h>
#include <vector>

#include "addressfile/WendleApi.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("CORVANE_CONFIG_FILE", "/nonexistent/corvane.cfg", 1);
    setenv("HOME", "/nonexistent", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Plug-ins are named only by the commands' own texts: no "DLL:" loads here.
    if (size >= 4 && memmem(data, size, "DLL:", 4)) return 0;
    for (int len : {static_cast<int>(size) + 8, 2047}) {
        if (len < static_cast<int>(size)) continue;
        std::vector<char> buffer(static_cast<size_t>(len) + 2, '#');
        if (size) std::memcpy(buffer.data(), data, size);
        buffer[size] = 0;
        pafCallPafFromStan(buffer.data(), len);
        if (std::memchr(buffer.data(), 0, static_cast<size_t>(len) + 1) == nullptr) __builtin_trap();
        if (buffer[static_cast<size_t>(len) + 1] != '#') __builtin_trap();
    }
    // Let go of whatever the commands opened.
    for (int id = 1; id <= 4; ++id) pafClosePafId(id);
    return 0;
}
