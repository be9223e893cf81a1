// The US hints' word and token split, readings and scores over any typed
// text, on a small generated set made at the first call. The input up to the
// first newline is the locality line, the rest the address line.

#include "plugins/us/UsArfDb.h"
#include "plugins/us/gen/UsSetGenerator.h"
#include "plugins/us/hints/UsHint.h"
#include "plugins/us/testlib/FuzzSets.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UsArfDb& db = FuzzSet<UsArfDb>("ushint_fuzz", [](const std::string& dir, std::string& error) {
        return GenerateUsSet(dir, 120, 5, false, error);
    });
    static const UsSearcherOptions options;
    UsHint hint(&db, options);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string locality = newline == std::string::npos ? "" : input.substr(0, newline);
    const std::string address = newline == std::string::npos ? input : input.substr(newline + 1);
    if (hint.DoHint(locality.c_str(), address.c_str()) != 0) __builtin_trap();
    if (hint.Separators().size() != hint.Words().size() + 1) __builtin_trap();
    for (const SearchToken& t : hint.Tokens())
        if (t.firstWord < 0 || t.wordCount < 1 || t.End() > static_cast<int>(hint.Words().size())) __builtin_trap();
    std::string out;
    for (size_t n = 0; n <= hint.Results().size() + 1; ++n)
        if (hint.DoNextHint(out) != 0) __builtin_trap();
    if (!out.empty()) __builtin_trap();
    return 0;
}
