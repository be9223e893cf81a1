// The typed New Zealand line made ready for the NZ address grammar, over any
// bytes: the result never grows by more than a blank for each word it
// splits; its place moved after the street, over the same.

#include "plugins/anz/validate/NzWords.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    const std::string ready = NzReadableLine(typed);
    if (ready.size() > size + size / 4 + 1) __builtin_trap();
    // The place moved after the street: the same parts, ", " between them.
    const std::string moved = NzPlaceFirstMoved(ready);
    if (moved.size() > 2 * ready.size() + 2) __builtin_trap();
    return 0;
}
