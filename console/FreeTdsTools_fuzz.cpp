// Fuzz target: the argument vector of tormic --freetds (arguments separated
// by NUL bytes). A connection never leaves the machine: the server argument
// is replaced by a closed loopback port, and a password is never read from
// standard input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/Tormic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The tool writes its results and errors to standard output: not wanted here.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    std::vector<std::string> args = {"tormic", "--freetds"};
    std::string current;
    for (size_t i = 0; i < size && args.size() < 20; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += (char)data[i];
        }
    }
    if (!current.empty() && args.size() < 20) args.push_back(current);
    if (args.size() > 3) args[3] = "127.0.0.1:1";
    if (args.size() > 5 && args[5] == "-") args[5] = "x";
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunFreeTdsTool((int)args.size(), argv.data());
    return 0;
}
