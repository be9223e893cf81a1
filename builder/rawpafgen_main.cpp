// rawpafgen: writes a sample raw Australian PAF release, the same bytes for
// the same arguments.
//
//   rawpafgen -n POINTS -s SEED [-l LOCALITIES] [-c CYCLE] [-r RELEASE] [--sort-plans MON-YYYY] [--bad] DIR

#include <cstdio>
#include <string>

#include "builder/frame/FileHelpers.h"
#include "builder/gen/GeneratorArgs.h"
#include "builder/gen/RawPafGenerator.h"
#include "common/HelpOption.h"

namespace {

// The usage: on standard error after a wrong command line, on standard
// output when asked for.
int Usage(FILE* out = stderr, int code = 2) {
    fprintf(out,
            "USAGE: rawpafgen -n POINTS -s SEED [-l LOCALITIES] [-c CYCLE] [-r RELEASE] [--sort-plans MON-YYYY] "
            "[--bad] DIR\n"
            " -n  number of delivery points\n"
            " -s  seed of the release (the same seed gives the same files)\n"
            " -l  number of localities (default: one for every 60 points, at least 40)\n"
            " -c  version cycle, the year (default 2010)\n"
            " -r  version release (default 1)\n"
            " --sort-plans  also write \"BSP MON YYYY.txt\" and \"NSP MON YYYY.txt\" (MON: JAN to DEC)\n"
            " --bad  add an orphan group, an orphan point and a GROUP.DAT line cut short (and sort codes out of range)\n");
    // Handing the code back lets main end with it in one statement: 2 after a wrong command line,
    // 0 when help was asked for.
    return code;
}

}  // namespace

// The exit status is 0 on success, 1 when the folder or the release cannot be made, and 2 for a
// wrong command line.
int main(int argc, char** argv) {
    // Help and version come before the parsing, so they work without the required arguments.
    if (AsksForHelp(argc, argv)) return Usage(stdout, 0);
    if (AsksForVersion(argc, argv)) return PrintVersion();
    RawPafGenOptions options;
    // The optional numbers start from the defaults in the options, so one that is not given is
    // copied back unchanged below.
    long long points = 0, seed = 0, localities = options.Localities, cycle = options.Cycle,
              release = options.Release;
    GeneratorArgs args;
    args.Flag("--bad", &options.Bad);
    args.Text("--sort-plans", [&](const char* text) {
        options.SortPlans = text;
        // The result of the month check is the verdict on the argument.
        return IsSortPlanMonth(options.SortPlans);
    });
    args.Number("-n", 1, &points);
    args.Number("-s", 0, &seed);
    args.Number("-l", 1, &localities);
    args.Number("-c", 0, &cycle);
    args.Number("-r", 0, &release);
    // The values cannot show whether an argument was typed, since a seed of 0 looks the same as
    // none, so Given is asked.
    if (!args.Parse(argc, argv) || !args.Given("-n") || !args.Given("-s") || args.Path.empty()) return Usage();
    options.Points = static_cast<long>(points);
    options.Seed = static_cast<uint64_t>(seed);
    options.Localities = static_cast<long>(localities);
    options.Cycle = static_cast<int>(cycle);
    options.Release = static_cast<int>(release);
    options.Directory = args.Path;
    // The folder must exist before the generator writes its files into it.
    if (!MakeDirectory(options.Directory.c_str())) return 1;
    RawPafCounts counts;
    std::string error;
    // The counts are printed only after success; on failure the error text goes to standard error
    // instead.
    if (GenerateRawPaf(options, &counts, &error) != 0) {
        fprintf(stderr, "rawpafgen: %s\n", error.c_str());
        return 1;
    }
    printf("%ld localities, %ld synonyms, %ld borders, %ld groups, %ld alternate streets, %ld points, "
           "%ld building names, %ld codes written to %s\n",
           counts.Localities, counts.Synonyms, counts.Borders, counts.Groups, counts.Alternates, counts.Points,
           counts.Buildings, counts.Codes, options.Directory.c_str());
    return 0;
}
