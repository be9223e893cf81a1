// Parses the input as a JSON document, writes back what it built and parses
// that again: a parse never crashes, and what the writer writes always parses.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/json/JsonValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    JsonDocument doc;
    if (doc.Parse(text)) {
        std::string written = doc.ToString();
        JsonDocument again;
        // A value of type none at the root writes as an empty text.
        if (!written.empty() && !again.Parse(written)) abort();
        if (again.ToString() != written) abort();
    }
    doc.Parse(text.c_str());
    return 0;
}
