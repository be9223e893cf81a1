// rawintlgen: writes a sample raw international address source with its spec
// "Intl.ini", the same bytes for the same arguments.
//
//   rawintlgen -n RECORDS -s SEED [--synonyms] [--bad] DIR

#include <cstdio>
#include <string>

#include "builder/frame/FileHelpers.h"
#include "builder/gen/GeneratorArgs.h"
#include "builder/gen/RawIntlGenerator.h"
#include "common/HelpOption.h"

namespace {

// The usage: on standard error after a wrong command line, on standard
// output when asked for.
int Usage(FILE* out = stderr, int code = 2) {
    fprintf(out,
            "USAGE: rawintlgen -n RECORDS -s SEED [--synonyms] [--bad] DIR\n"
            " -n  number of address records\n"
            " -s  seed (the same seed gives the same files)\n"
            " --synonyms  write a synonym file of other locality names too\n"
            " --bad  add a 100,000-byte line, a cut line, an unbalanced quote, a duplicate point\n"
            "        and a last line without a line end\n");
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) return Usage(stdout, 0);
    if (AsksForVersion(argc, argv)) return PrintVersion();
    RawIntlGenOptions options;
    long long records = 0, seed = 0;
    GeneratorArgs args;
    args.Flag("--bad", &options.Bad);
    args.Flag("--synonyms", &options.Synonyms);
    args.Number("-n", 1, &records);
    args.Number("-s", 0, &seed);
    if (!args.Parse(argc, argv) || !args.Given("-n") || !args.Given("-s") || args.Path.empty()) return Usage();
    options.Records = static_cast<long>(records);
    options.Seed = static_cast<uint64_t>(seed);
    options.Directory = args.Path;
    if (!MakeDirectory(options.Directory.c_str())) return 1;
    RawIntlCounts counts;
    std::string error;
    if (GenerateRawIntl(options, &counts, &error) != 0) {
        fprintf(stderr, "rawintlgen: %s\n", error.c_str());
        return 1;
    }
    printf("%ld records of %ld localities, %ld synonyms written to %s\n", counts.Records, counts.Localities,
           counts.Synonyms, options.Directory.c_str());
    return 0;
}
