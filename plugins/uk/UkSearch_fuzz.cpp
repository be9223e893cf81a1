// The name searches of a UK set over any index, kind, maximum and text, on a
// small generated set made at the first call.

#include "plugins/uk/UkArfDb.h"
#include "plugins/uk/gen/UkSetGenerator.h"

#include "plugins/us/testlib/FuzzSets.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UkArfDb& db = FuzzSet<UkArfDb>("uksearch_fuzz", [](const std::string& dir, std::string& error) {
        return GenerateUkSet(dir, 80, 3, false, error);
    });
    FuzzInput in{data, size};
    const auto index = static_cast<UkArfDb::IndexEnum>(static_cast<int8_t>(in.Byte()) % 12);
    const auto kind = static_cast<UkArfDb::SearchEnum>(in.Byte() % 5);
    const int maximum = in.Byte();
    const std::string text = in.Rest();
    std::vector<int> found;
    bool more = false;
    const int rc = db.Search(index, text.c_str(), maximum, found, more, kind);
    if ((rc == 0) != (index >= 0 && index < UkArfDb::IndexCount)) __builtin_trap();
    if (static_cast<int>(found.size()) > maximum) __builtin_trap();
    return 0;
}
