// rawnzgen: writes a sample generic release (New Zealand, or Australia with
// --au) with its spec, the same bytes for the same arguments.
//
//   rawnzgen -n POINTS -s SEED [--au] [--bad] DIR

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "builder/frame/FileHelpers.h"
#include "builder/gen/RawNzGenerator.h"

namespace {

int Usage() {
    fprintf(stderr,
            "USAGE: rawnzgen -n POINTS -s SEED [--au] [--bad] DIR\n"
            " -n  number of address points\n"
            " -s  seed (the same seed gives the same files)\n"
            " --au   an Australian release instead of a New Zealand one\n"
            " --bad  add a 100,000-byte line, a cut line, an unbalanced quote, a duplicate point\n"
            "        and a last line without a line end\n");
    return 2;
}

bool ParseNumber(const char* text, long long minimum, long long& value) {
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (end == text || *end || errno || v < minimum) return false;
    value = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    RawNzGenOptions options;
    bool havePoints = false, haveSeed = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long long v = 0;
        if (a == "--bad") {
            options.Bad = true;
        } else if (a == "--au") {
            options.Australian = true;
        } else if ((a == "-n" || a == "-s") && i + 1 < argc) {
            if (!ParseNumber(argv[++i], a == "-n" ? 1 : 0, v)) return Usage();
            if (a == "-n") {
                options.Points = static_cast<long>(v);
                havePoints = true;
            } else {
                options.Seed = static_cast<uint64_t>(v);
                haveSeed = true;
            }
        } else if (a[0] != '-' && options.Directory.empty()) {
            options.Directory = a;
        } else {
            return Usage();
        }
    }
    if (!havePoints || !haveSeed || options.Directory.empty()) return Usage();
    if (!MakeDirectory(options.Directory.c_str())) return 1;
    RawNzCounts counts;
    std::string error;
    if (GenerateRawNz(options, &counts, &error) != 0) {
        fprintf(stderr, "rawnzgen: %s\n", error.c_str());
        return 1;
    }
    printf("%ld points of %ld localities and %ld streets written to %s\n", counts.Points, counts.Localities,
           counts.Streets, options.Directory.c_str());
    return 0;
}
