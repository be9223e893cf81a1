// The structured search of US addresses over any input line, on a small
// generated set made at the first call.

#include "plugins/us/UsArfDb.h"
#include "plugins/us/UsArfSearch.h"
#include "plugins/us/gen/UsSetGenerator.h"
#include "plugins/us/testlib/FuzzSets.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UsArfDb& db = FuzzSet<UsArfDb>("lookup_fuzz", [](const std::string& dir, std::string& error) {
        return GenerateUsSet(dir, 80, 3, false, error);
    });
    UsArfSearch search(&db);
    std::string line;
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (search.DoSearch(input.c_str(), line) != 0) __builtin_trap();
    return 0;
}
