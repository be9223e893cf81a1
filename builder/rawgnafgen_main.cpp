// rawgnafgen: writes a sample G-NAF release (one directory per state) with
// its spec Gnaf.ini, the same bytes for the same arguments.
//
//   rawgnafgen -n ADDRESSES -s SEED [--states ACT,NSW,...] [--bad] DIR

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "builder/frame/FileHelpers.h"
#include "builder/gen/RawGnafGenerator.h"

namespace {

int Usage() {
    fprintf(stderr,
            "USAGE: rawgnafgen -n ADDRESSES -s SEED [--states ACT,NSW,...] [--bad] DIR\n"
            " -n  number of addresses\n"
            " -s  seed (the same seed gives the same files)\n"
            " --states  the state directories to write (ACT, NSW, VIC, QLD, SA, WA, TAS, NT; all by default)\n"
            " --bad  add a 100,000-byte line, a cut locality line, an unknown street PID, a duplicate\n"
            "        address PID and a state directory that the spec names but the release lacks\n");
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
    RawGnafGenOptions options;
    bool haveAddresses = false, haveSeed = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long long v = 0;
        if (a == "--bad") {
            options.Bad = true;
        } else if (a == "--states" && i + 1 < argc) {
            std::string list = argv[++i];
            for (size_t start = 0; start <= list.size();) {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos) comma = list.size();
                if (comma > start) options.States.push_back(list.substr(start, comma - start));
                start = comma + 1;
            }
        } else if ((a == "-n" || a == "-s") && i + 1 < argc) {
            if (!ParseNumber(argv[++i], a == "-n" ? 1 : 0, v)) return Usage();
            if (a == "-n") {
                options.Addresses = static_cast<long>(v);
                haveAddresses = true;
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
    if (!haveAddresses || !haveSeed || options.Directory.empty()) return Usage();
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
