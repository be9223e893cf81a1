// The typed US line made ready for the address grammar, over any bytes: the
// result never grows by more than a blank for each word it splits.

#include "plugins/us/UsTypedLine.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    const std::string ready = ReadableUsLine(typed);
    if (ready.size() > size + size / 2 + 1) __builtin_trap();
    return 0;
}
