// rawgnafgen: writes a sample G-NAF release (one directory per state) with
// its spec Gnaf.ini, the same bytes for the same arguments.
//
//   rawgnafgen -n ADDRESSES -s SEED [--states ACT,NSW,...] [--bad] DIR

#include <cstdio>
#include <string>

#include "builder/frame/FileHelpers.h"
#include "builder/gen/GeneratorArgs.h"
#include "builder/gen/RawGnafGenerator.h"
#include "common/HelpOption.h"

namespace {

// The usage: on standard error after a wrong command line, on standard
// output when asked for.
int Usage(FILE* out = stderr, int code = 2) {
    fprintf(
        out,
        "USAGE: rawgnafgen -n ADDRESSES -s SEED [--states ACT,NSW,...] [--bad] DIR\n"
        " -n  number of addresses\n"
        " -s  seed (the same seed gives the same files)\n"
        " --states  the state directories to write (ACT, NSW, VIC, QLD, SA, WA, TAS, NT; all by default)\n"
        " --bad  add a 100,000-byte line, a cut locality line, an unknown street PID, a duplicate\n"
        "        address PID and a state directory that the spec file names but the release lacks\n");
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) return Usage(stdout, 0);
    if (AsksForVersion(argc, argv)) return PrintVersion();
    RawGnafGenOptions options;
    long long addresses = 0, seed = 0;
    GeneratorArgs args;
    args.Flag("--bad", &options.Bad);
    args.Text("--states", [&](const char* text) {
        const std::string list = text;
        for (size_t start = 0; start <= list.size();) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            if (comma > start) options.States.push_back(list.substr(start, comma - start));
            start = comma + 1;
        }
        return true;
    });
    args.Number("-n", 1, &addresses);
    args.Number("-s", 0, &seed);
    if (!args.Parse(argc, argv) || !args.Given("-n") || !args.Given("-s") || args.Path.empty()) return Usage();
    options.Addresses = static_cast<long>(addresses);
    options.Seed = static_cast<uint64_t>(seed);
    options.Directory = args.Path;
    if (!MakeDirectory(options.Directory.c_str())) return 1;
    RawGnafCounts counts;
    std::string error;
    if (GenerateRawGnaf(options, &counts, &error) != 0) {
        fprintf(stderr, "rawgnafgen: %s\n", error.c_str());
        return 1;
    }
    printf("%ld addresses of %ld localities and %ld streets written to %s\n", counts.Addresses, counts.Localities,
           counts.Streets, options.Directory.c_str());
    return 0;
}
