// rawpafgen: writes a sample raw Australian PAF release, the same bytes for
// the same arguments.
//
//   rawpafgen -n POINTS -s SEED [-l LOCALITIES] [-c CYCLE] [-r RELEASE] [--sort-plans MON-YYYY] [--bad] DIR

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builder/frame/FileHelpers.h"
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
    return code;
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
    if (AsksForHelp(argc, argv)) return Usage(stdout, 0);
    RawPafGenOptions options;
    bool havePoints = false, haveSeed = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long long v = 0;
        if (a == "--bad") {
            options.Bad = true;
        } else if (a == "--sort-plans" && i + 1 < argc) {
            options.SortPlans = argv[++i];
            if (!IsSortPlanMonth(options.SortPlans)) return Usage();
        } else if (a.size() == 2 && a[0] == '-' && i + 1 < argc && strchr("nslcr", a[1])) {
            if (!ParseNumber(argv[++i], a[1] == 'n' || a[1] == 'l' ? 1 : 0, v)) return Usage();
            switch (a[1]) {
                case 'n': options.Points = static_cast<long>(v); havePoints = true; break;
                case 's': options.Seed = static_cast<uint64_t>(v); haveSeed = true; break;
                case 'l': options.Localities = static_cast<long>(v); break;
                case 'c': options.Cycle = static_cast<int>(v); break;
                case 'r': options.Release = static_cast<int>(v); break;
            }
        } else if (a[0] != '-' && options.Directory.empty()) {
            options.Directory = a;
        } else {
            return Usage();
        }
    }
    if (!havePoints || !haveSeed || options.Directory.empty()) return Usage();
    if (!MakeDirectory(options.Directory.c_str())) return 1;
    RawPafCounts counts;
    std::string error;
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
