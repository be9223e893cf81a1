// Records per second of tormic's simple pipeline on 1, 2, 4 and all online
// processors, with the scaling of each against one worker, beside a floor
// measured in the same run: a program that only reads the lines, upper-cases
// them and splits them into words, the least that standardising any line costs.
//
//   tormic_bench GrammarFile [Lines | InputFile] [WorkDir]
//
// Without an input file it generates a mixed file of Australian address lines
// (short, typical and long; Lines of them, at least 100,000). libmarrel.so is
// bound at run time as in tormic (the build's lib/ first, or the folders of
// LD_LIBRARY_PATH). The last line of the output is the summary.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/HelpOption.h"
#include "console/bench/BenchAddresses.h"
#include "console/SimplePipeline.h"
#include "console/Tormic.h"

namespace {

using benchaddresses::AddressLine;
using benchaddresses::Random;

constexpr long kLeastLines = 100000;

bool WriteAddresses(const std::string& path, long count) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return false;
    Random r;
    for (long i = 0; i < count; ++i) fprintf(f, "%s\n", AddressLine(r).c_str());
    return fclose(f) == 0;
}

// The floor: read every line, upper-case it and split it into words, as the
// first steps of every grammar do. Returns the number of lines (0 on failure).
long ReadUpperAndSplit(const std::string& path, long& words, double& averageLength) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return 0;
    char* raw = nullptr;
    size_t capacity = 0;
    ssize_t length;
    long lines = 0, characters = 0;
    words = 0;
    std::string upper;
    std::vector<std::pair<size_t, size_t>> split;
    while ((length = getline(&raw, &capacity, f)) >= 0) {
        if (length > 0 && raw[length - 1] == '\n') --length;
        upper.assign(raw, static_cast<size_t>(length));
        for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        split.clear();
        for (size_t i = 0; i < upper.size();) {
            while (i < upper.size() && !isalnum(static_cast<unsigned char>(upper[i]))) ++i;
            size_t s = i;
            while (i < upper.size() && isalnum(static_cast<unsigned char>(upper[i]))) ++i;
            if (i > s) split.emplace_back(s, i);
        }
        words += static_cast<long>(split.size());
        characters += length;
        ++lines;
    }
    free(raw);
    fclose(f);
    averageLength = lines ? static_cast<double>(characters) / static_cast<double>(lines) : 0;
    return lines;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "Usage: %s GrammarFile [Lines | InputFile] [WorkDir]\n"
                        "Records per second of the simple pipeline on 1, 2, 4 and all processors, beside a\n"
                        "floor that only reads, upper-cases and splits the lines. Lines: the size of the\n"
                        "generated input (at least 100000); WorkDir: where its files go (the current folder).\n";
    AnswerStandardOptions(argc, argv, usage);
    if (argc < 2) {
        fprintf(stderr, usage, argv[0]);
        return 2;
    }
    std::string grammar = argv[1];
    std::string dir = argc > 3 ? argv[3] : ".";
    std::string input = dir + "/tormic_bench_input.txt";
    std::string output = dir + "/tormic_bench_output.txt";
    long lines = kLeastLines;
    bool generated = true;
    if (argc > 2) {
        char* end = nullptr;
        long n = strtol(argv[2], &end, 10);
        if (end && *end == '\0' && end != argv[2]) {
            lines = std::max(n, kLeastLines);
        } else {
            input = argv[2];
            generated = false;
        }
    }

    char error[256] = "";
    int code = gTormi_StanLib.Load(error);
    if (code) {
        fprintf(stderr, "Error %d: %s\n", code, error);
        return 1;
    }
    if (generated && !WriteAddresses(input, lines)) {
        perror(input.c_str());
        return 1;
    }

    long words = 0;
    double averageLength = 0;
    auto start = std::chrono::steady_clock::now();
    lines = ReadUpperAndSplit(input, words, averageLength);
    double floorSeconds = Seconds(start);
    if (lines <= 0) {
        fprintf(stderr, "%s: no lines to standardise\n", input.c_str());
        return 1;
    }
    double floorRate = lines / floorSeconds;
    printf("%ld lines of %s (%.1f characters and %.1f words a line on average)\n", lines,
           generated ? "generated addresses" : input.c_str(), averageLength, static_cast<double>(words) / lines);
    printf("floor (read, upper-case, split into words): %.0f records per second\n", floorRate);
    fflush(stdout);

    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores < 1) cores = 1;
    if (cores > 99) cores = 99;
    std::vector<long> counts;
    for (long n : {1L, 2L, 4L, cores})
        if (n <= cores && std::find(counts.begin(), counts.end(), n) == counts.end()) counts.push_back(n);

    std::string summary;
    double one = 0;
    for (long workers : counts) {
        // The pipeline reports its progress on standard error; the figures go to standard output.
        fflush(stderr);
        int savedStderr = dup(2);
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, 2);
        start = std::chrono::steady_clock::now();
        code = RunSimplePipeline(grammar, input, output, static_cast<int>(workers), 1000000000);
        double seconds = Seconds(start);
        fflush(stderr);
        if (savedStderr >= 0) dup2(savedStderr, 2);
        if (devNull >= 0) close(devNull);
        if (savedStderr >= 0) close(savedStderr);
        if (code) {
            printf("pipeline failed with %d\n", code);
            return 1;
        }
        double rate = lines / seconds;
        if (workers == 1) one = rate;
        double scaling = one > 0 ? rate / one : 0;
        printf("%2ld worker%s: %.3f s, %.0f records per second, x%.2f of one worker (%.2f a worker)\n", workers,
               workers == 1 ? " " : "s", seconds, rate, scaling, scaling / static_cast<double>(workers));
        fflush(stdout);
        char part[128];
        if (workers == 1)
            snprintf(part, sizeof part, "1 worker %.0f rec/s", rate);
        else
            snprintf(part, sizeof part, "; %ld workers %.0f rec/s (x%.2f, %.2f a worker)", workers, rate, scaling,
                     scaling / static_cast<double>(workers));
        summary += part;
    }
    printf("tormic_bench: %ld lines: %s; floor %.0f rec/s (one worker at %.1f%% of it)\n", lines, summary.c_str(),
           floorRate, floorRate > 0 ? 100.0 * one / floorRate : 0.0);
    if (generated) remove(input.c_str());
    remove(output.c_str());
    return 0;
}
