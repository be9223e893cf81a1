// Fuzz target of the delimited line splitter: the first byte is the delimiter,
// the second the qualifier, the rest the line. Values of a complete split,
// quoted again and joined, must split back to the same values (for a
// qualifier that is neither the delimiter nor a blank).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "console/FieldSplit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    char delimiter = static_cast<char>(in.Byte());
    char qualifier = static_cast<char>(in.Byte());
    std::string line = in.Rest();
    std::vector<std::string> fields = {"old", "old"};
    bool open = false;
    int result = SplitDelimited(line.c_str(), delimiter, qualifier, fields, open);
    if (result != 1 || delimiter == 0 || qualifier == 0 || delimiter == qualifier ||
        qualifier == ' ')  // a blank qualifier is skipped as a blank
        return 0;
    std::string joined;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) joined += delimiter;
        joined += QuoteValue(fields[i], qualifier, true);
    }
    std::vector<std::string> again;
    if (SplitDelimited(joined.c_str(), delimiter, qualifier, again, open) != 1 || again != fields)
        std::abort();
    return 0;
}
