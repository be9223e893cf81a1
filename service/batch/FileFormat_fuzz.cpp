// Discovers the layout of the input as an uploaded file, and splits its
// lines with the delimiter and qualifier that discovery chose (or the first
// bytes' choice), as wide text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "service/batch/FileFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    int maxLines = 1 + in.Byte() % 64;
    wchar_t delimiter = static_cast<wchar_t>(in.Byte());
    wchar_t qualifier = static_cast<wchar_t>(in.Byte() % 2 ? '"' : 0);
    std::string rest = in.Rest();
    std::string path = FuzzScratchPath("FileFormat_fuzz", ".txt");
    if (!FuzzWriteFile(path, reinterpret_cast<const uint8_t*>(rest.data()), rest.size())) return 0;
    DiscoveredFileFormat format;
    std::string error;
    if (DiscoverFormat(format, path.c_str(), maxLines, error) == 0 && format.Delimiter()) {
        delimiter = static_cast<unsigned char>(format.Delimiter());
        qualifier = static_cast<unsigned char>(format.Qualifier());
    }
    std::remove(path.c_str());
    std::wstring line;
    std::vector<std::wstring> fields;
    bool unclosed = false;
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == '\n') {
            SplitDelimitedW(line.c_str(), delimiter ? delimiter : L',', qualifier, fields, unclosed);
            SplitFixedWidthW(line.c_str(), {3, 0, 5}, fields);
            line.clear();
        } else if (rest[i] != '\0') {
            line += static_cast<wchar_t>(static_cast<unsigned char>(rest[i]));
        }
    }
    return 0;
}
