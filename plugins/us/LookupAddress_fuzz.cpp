// The structured search of US addresses over any input line, on a small
// generated set made at the first call.

#include "plugins/us/UsArfDb.h"
#include "plugins/us/UsArfSearch.h"
#include "plugins/us/gen/UsSetGenerator.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The set goes at exit.
    static const std::string dir = FuzzScratchPath("lookup_fuzz");
    static UsArfDb* db = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        std::string error;
        auto* opened = new UsArfDb;
        if (GenerateUsSet(dir, 80, 3, false, error) != 0 || opened->Open(dir.c_str(), 2, nullptr, 0) != 0)
            __builtin_trap();
        return opened;
    }();
    UsArfSearch search(db);
    std::string line;
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (search.DoSearch(input.c_str(), line) != 0) __builtin_trap();
    return 0;
}
