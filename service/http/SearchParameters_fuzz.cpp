// Feeds the point, range and result lines of the input to the check of a
// circle search's parameters and to the reordering of result lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "service/http/ResultFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    std::string point = in.Take(in.Byte());
    std::string range = in.Take(in.Byte());
    IsValidPointAndRange(point.c_str(), range.c_str());
    int runLimit = in.Byte() % 5;
    std::vector<std::string> lines;
    while (in.n > 0 && lines.size() < 200) lines.push_back(in.Take(in.Byte()));
    std::vector<std::string> copy = lines;
    if (runLimit == 0) {
        ShuffleList(lines);
        InsertEvenly(lines, copy);
    } else {
        DistributeResults(lines, '\t', runLimit);
    }
    return 0;
}
