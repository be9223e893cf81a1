// Fuzz target of the fixed-width line splitter: the first byte is the number
// of widths (up to 15), each width one signed byte, the rest the line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "console/FieldSplit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    std::vector<int> widths(in.Byte() & 15);
    for (int& w : widths) w = static_cast<int8_t>(in.Byte());
    std::string line = in.Rest();
    std::vector<std::string> fields = {"old"};
    SplitFixedWidth(line.c_str(), widths, fields);
    if (fields.size() != widths.size()) std::abort();
    for (size_t i = 0; i < fields.size(); ++i)
        if ((int)fields[i].size() > (widths[i] > 0 ? widths[i] : 0)) std::abort();
    return 0;
}
