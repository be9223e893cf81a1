// The reader of the stand-in's geocode files over any bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "outside/varley/VarleyFile.h"

// Traps when a file that parses has a record whose value count differs from the field count.
// Malformed text is a normal outcome; the last two calls only have to run without crashing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    VarleyFile file;
    std::string error;
    if (ParseVarleyFile(text, file, error)) {
        for (const auto& r : file.records)
            if (r.second.size() != file.fields.size()) __builtin_trap();
        file.Column("Latitude");
        std::string value;
        file.Property("ListDelimiter", value);
    }
    return 0;
}
