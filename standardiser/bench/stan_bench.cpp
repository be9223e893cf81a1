// Standardising calls per second of libmarrel on one thread, one stanStan call
// per line, beside a floor measured in the same run: the same lines only
// upper-cased and split into words, the least that any grammar does to a line.
//
//   stan_bench [--lib PATH] [--generated N] [--rounds N] [--out FILE] [GrammarFile] [InputFile]
//
// GrammarFile is the sample grammar (grammars/au_address.grm) and InputFile the
// sample addresses (data/sample/au_addresses.txt) unless given; --generated
// takes N generated address lines (those of tormic_bench) instead of a file.
// --lib binds another build's libmarrel.so (the build's lib/ otherwise);
// --out writes every line's code and output, once, so that two builds can be
// compared line by line; --rounds times the lines that many times (enough for
// about a second otherwise). The last line of the output is the summary.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bindings/stanlib/StanLibWrapper.h"
#include "common/HelpOption.h"
#include "console/bench/BenchAddresses.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The floor of one line: upper-cased and split into words.
size_t UpperAndSplit(const std::string& line, std::string& upper, std::vector<std::pair<size_t, size_t>>& words) {
    upper.assign(line);
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    words.clear();
    for (size_t i = 0; i < upper.size();) {
        while (i < upper.size() && !isalnum(static_cast<unsigned char>(upper[i]))) ++i;
        size_t s = i;
        while (i < upper.size() && isalnum(static_cast<unsigned char>(upper[i]))) ++i;
        if (i > s) words.emplace_back(s, i);
    }
    return words.size();
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "Usage: %s [--lib PATH] [--generated N] [--rounds N] [--out FILE] [GrammarFile] [InputFile]\n"
        "Standardising calls per second of libmarrel on one thread, one call per line, beside a\n"
        "floor that only upper-cases the same lines and splits them into words. GrammarFile: the\n"
        "sample grammar unless given; InputFile: the sample addresses unless given.\n"
        "--lib: another build's libmarrel.so; --generated: N generated address lines instead of a\n"
        "file; --rounds: how many times the lines are timed (about a second's worth otherwise);\n"
        "--out: every line's code and output, once, one line each.\n";
    AnswerStandardOptions(argc, argv, usage, {"--lib", "--generated", "--rounds", "--out"});
    std::string libPath, outPath;
    long generated = 0, rounds = 0;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lib") == 0 && i + 1 < argc)
            libPath = argv[++i];
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            outPath = argv[++i];
        else if (std::strcmp(argv[i], "--generated") == 0 && i + 1 < argc)
            generated = WholeNumberArgument(argv[0], "--generated", argv[++i], 1);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = WholeNumberArgument(argv[0], "--rounds", argv[++i], 1);
        else
            rest.push_back(argv[i]);
    }
    const std::string source = CORVANE_SOURCE_DIR;
    const std::string grammar = rest.size() > 0 ? rest[0] : source + "/grammars/au_address.grm";
    const std::string inputPath = rest.size() > 1 ? rest[1] : source + "/data/sample/au_addresses.txt";

    std::vector<std::string> lines;
    if (generated > 0) {
        benchaddresses::Random r;
        for (long i = 0; i < generated; ++i) lines.push_back(benchaddresses::AddressLine(r));
    } else {
        std::ifstream in(inputPath);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", inputPath.c_str());
            return 1;
        }
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    if (lines.empty()) {
        std::fprintf(stderr, "no lines to standardise\n");
        return 1;
    }

    std::unique_ptr<StanLibWrapper> bound =
        libPath.empty() ? std::make_unique<StanLibWrapper>() : std::make_unique<StanLibWrapper>(libPath.c_str());
    StanLibWrapper& lib = *bound;
    char error[256] = "";
    if (int code = lib.Load(error)) {
        std::fprintf(stderr, "cannot load libmarrel: %d %s\n", code, error);
        return 1;
    }
    int handle = 0;
    if (int code = lib.stanOpen(grammar.c_str(), 0, &handle)) {
        char message[256] = "";
        lib.stanGetErrorMessage(code, message);
        std::fprintf(stderr, "cannot open %s: %d %s\n", grammar.c_str(), code, message);
        return 1;
    }
    lib.stanPut_OutputFormatType(handle, StanLibWrapper::OutputFormatType_Delimiter);
    lib.stanPut_OutputDelimiter(handle, '\t');

    std::vector<char> output(16384);
    const int size = static_cast<int>(output.size());
    // Once, untimed: the outputs, and the failures.
    long failures = 0;
    {
        FILE* out = outPath.empty() ? nullptr : std::fopen(outPath.c_str(), "w");
        if (!outPath.empty() && !out) {
            std::perror(outPath.c_str());
            return 1;
        }
        for (const std::string& line : lines) {
            output[0] = 0;
            int code = lib.stanStan(handle, line.c_str(), output.data(), size);
            if (code) ++failures;
            if (out) std::fprintf(out, "%d\t%s\n", code, code ? "" : output.data());
        }
        if (out && std::fclose(out) != 0) {
            std::perror(outPath.c_str());
            return 1;
        }
    }

    auto timeCalls = [&](long n) {
        Clock::time_point start = Clock::now();
        for (long r = 0; r < n; ++r)
            for (const std::string& line : lines) lib.stanStan(handle, line.c_str(), output.data(), size);
        return Seconds(start);
    };
    if (rounds <= 0) {
        // About a second's worth, from one round's time.
        double one = std::max(timeCalls(1), 1e-6);
        rounds = std::clamp(static_cast<long>(1.0 / one), 1L, 100000L);
    }
    const double seconds = timeCalls(rounds);
    const double calls = static_cast<double>(rounds) * static_cast<double>(lines.size());
    const double rate = calls / std::max(seconds, 1e-9);

    // The floor over the same lines as many times.
    std::string upper;
    std::vector<std::pair<size_t, size_t>> words;
    size_t wordCount = 0;
    Clock::time_point start = Clock::now();
    for (long r = 0; r < rounds; ++r)
        for (const std::string& line : lines) wordCount += UpperAndSplit(line, upper, words);
    const double floorSeconds = Seconds(start);
    const double floorRate = calls / std::max(floorSeconds, 1e-9);

    lib.stanClose(handle);
    std::printf("%zu lines of %s, %ld round%s, %ld failed\n", lines.size(),
                generated > 0 ? "generated addresses" : inputPath.c_str(), rounds, rounds == 1 ? "" : "s", failures);
    std::printf("floor (upper-case, split into words): %.0f lines per second (%zu words)\n", floorRate, wordCount);
    std::printf("stan_bench: %.0f calls per second, %.2f us a call; floor %.0f lines per second (calls at %.2f%% of "
                "it)\n",
                rate, 1e6 / rate, floorRate, 100.0 * rate / floorRate);
    return 0;
}
