// Feeds request texts to the checks of match-specification names and of the
// item overrides a request asks for.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "service/http/MatchSearch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    IsMatchSpecNameValid(in.Take(in.Byte()));
    std::string item = in.Take(in.Byte());
    std::vector<std::string> restricted;
    while (in.n > 0 && restricted.size() < 50) restricted.push_back(in.Take(in.Byte()));
    IsRestrictedItem(item, restricted);
    return 0;
}
