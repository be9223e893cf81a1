// rawintlgen: writes a sample raw international address source with its spec
// "Intl.ini", the same bytes for the same arguments.
//
//   rawintlgen -n RECORDS -s SEED [--synonyms] [--bad] DIR

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builder/frame/FileHelpers.h"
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
    RawIntlGenOptions options;
    bool haveRecords = false, haveSeed = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long long v = 0;
        if (a == "--bad") {
            options.Bad = true;
        } else if (a == "--synonyms") {
            options.Synonyms = true;
        } else if ((a == "-n" || a == "-s") && i + 1 < argc) {
            if (!ParseNumber(argv[++i], a == "-n" ? 1 : 0, v)) return Usage();
            if (a == "-n") {
                options.Records = static_cast<long>(v);
                haveRecords = true;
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
    if (!haveRecords || !haveSeed || options.Directory.empty()) return Usage();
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
