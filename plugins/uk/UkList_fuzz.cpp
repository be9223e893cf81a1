// The address lists of a UK set over any request of either layout, on a
// small generated set made at the first call.

#include "plugins/uk/UkArfDb.h"
#include "plugins/uk/UkList.h"
#include "plugins/uk/gen/UkSetGenerator.h"

#include "plugins/us/testlib/FuzzSets.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UkArfDb& db = FuzzSet<UkArfDb>("uklist_fuzz", [](const std::string& dir, std::string& error) {
        return GenerateUkSet(dir, 80, 3, false, error);
    });
    FuzzInput in{data, size};
    UkSearcherOptions options;
    const uint8_t flags = in.Byte();
    options.bAuRecordFormat = flags & 1;
    options.bSuburbOverCity = flags & 2;
    UkList list(&db, options);
    std::string out;
    if (list.DoList(in.Rest().c_str(), out) != 0) __builtin_trap();
    const std::string empty = UkArfRec().GetDelimited(options);
    for (int n = 0; n < 2000 && out != empty; ++n)
        if (list.DoNextList(out) != 0) __builtin_trap();
    return 0;
}
