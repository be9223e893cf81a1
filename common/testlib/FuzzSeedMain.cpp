// Runs a fuzz target once over each seed file, without libFuzzer: the test
// build links the targets of a folder into one program with this driver, so
// that the targets keep compiling and the seeds that once showed a fault run
// with every test run.
//
// The first argument names the target; the others are seed files or folders
// of them (read in name order). A folder that does not exist is skipped, and
// the target still runs once on empty input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <cstring>

#include "common/testlib/FuzzSeedTable.h"

static int (*gTestOneInput)(const uint8_t* data, size_t size);

static void RunOne(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of its own, so that a read past the end is seen by the sanitizers.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    gTestOneInput(data.empty() ? nullptr : data.data(), data.size());
}

int main(int argc, char** argv) {
    const FuzzSeedTarget* target = nullptr;
    for (const FuzzSeedTarget* t = gFuzzSeedTargets; argc > 1 && t->name; ++t)
        if (std::strcmp(t->name, argv[1]) == 0) target = t;
    if (!target) {
        std::fprintf(stderr, "usage: %s TARGET [SEED-FILE | SEED-FOLDER]...\ntargets:", argv[0]);
        for (const FuzzSeedTarget* t = gFuzzSeedTargets; t->name; ++t) std::fprintf(stderr, " %s", t->name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The target sees its own name as the program's, as under libFuzzer.
    --argc;
    ++argv;
    gTestOneInput = target->testOneInput;
    if (target->initialize) target->initialize(&argc, &argv);
    gTestOneInput(nullptr, 0);
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            std::vector<std::string> files;
            for (const auto& e : std::filesystem::directory_iterator(p, ec))
                if (e.is_regular_file()) files.push_back(e.path().string());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) {
                RunOne(f);
                ++count;
            }
        } else if (std::filesystem::is_regular_file(p, ec)) {
            RunOne(p.string());
            ++count;
        }
    }
    std::printf("%zu seed(s) run\n", count);
    return 0;
}
