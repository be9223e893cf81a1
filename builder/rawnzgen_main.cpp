// rawnzgen: writes a sample generic release (New Zealand, or Australia with
// --au) with its spec, the same bytes for the same arguments.
//
//   rawnzgen -n POINTS -s SEED [--au] [--bad] DIR

#include <cstdio>
#include <string>

#include "builder/frame/FileHelpers.h"
#include "builder/gen/GeneratorArgs.h"
#include "builder/gen/RawNzGenerator.h"
#include "common/HelpOption.h"

namespace {

// The usage: on standard error after a wrong command line, on standard
// output when asked for.
int Usage(FILE* out = stderr, int code = 2) {
    fprintf(out,
            "USAGE: rawnzgen -n POINTS -s SEED [--au] [--bad] DIR\n"
            " -n  number of address points\n"
            " -s  seed (the same seed gives the same files)\n"
            " --au   an Australian release instead of a New Zealand one\n"
            " --bad  add a 100,000-byte line, a cut line, an unbalanced quote, a duplicate point\n"
            "        and a last line without a line end\n");
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) return Usage(stdout, 0);
    if (AsksForVersion(argc, argv)) return PrintVersion();
    RawNzGenOptions options;
    long long points = 0, seed = 0;
    GeneratorArgs args;
    args.Flag("--bad", &options.Bad);
    args.Flag("--au", &options.Australian);
    args.Number("-n", 1, &points);
    args.Number("-s", 0, &seed);
    if (!args.Parse(argc, argv) || !args.Given("-n") || !args.Given("-s") || args.Path.empty()) return Usage();
    options.Points = static_cast<long>(points);
    options.Seed = static_cast<uint64_t>(seed);
    options.Directory = args.Path;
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
