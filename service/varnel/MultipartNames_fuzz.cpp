// Reads the part names of the input as a multipart body whose boundary is
// the input's first line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "service/varnel/MultipartNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t line = text.find('\n');
    std::string first = line == std::string::npos ? text : text.substr(0, line);
    std::string body = line == std::string::npos ? "" : text.substr(line + 1);
    ReadMultipartNames(body, MultipartBoundary(first));
    ReadMultipartNames(body, first);
    return 0;
}
