// The hint engine over any typed input: the word split, postcode extraction,
// PO box numbers, token look-up, chains and results, on a small generated set
// made at the first call. The first byte chooses the lines: a locality line
// and an address line split at the first line feed, or one address line.

#include "plugins/uk/hints/UkHint.h"

#include "plugins/uk/gen/UkSetGenerator.h"

#include "plugins/us/testlib/FuzzSets.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UkArfDb& db = FuzzSet<UkArfDb>("ukhint_fuzz", [](const std::string& dir, std::string& error) {
        return GenerateUkSet(dir, 80, 3, false, error);
    });
    static const UkSearcherOptions options;
    FuzzInput in{data, size};
    const bool twoLines = in.Byte() & 1;
    std::string address = in.Rest(), locality;
    if (twoLines) {
        const size_t feed = address.find('\n');
        if (feed != std::string::npos) {
            locality = address.substr(0, feed);
            address.erase(0, feed + 1);
        }
    }
    UkHint hint(&db, options);
    if (hint.DoHint(locality.c_str(), address.c_str()) != 0) return 0;
    if (hint.PoBoxPosition() >= static_cast<int>(hint.Words().size())) __builtin_trap();
    if (!hint.Postcode().empty() && hint.Postcode().size() < 6) __builtin_trap();
    std::string out;
    size_t results = 0;
    do {
        hint.DoNextHint(out);
    } while (!out.empty() && ++results <= 100000);
    if (results > 100000) __builtin_trap();
    return 0;
}
