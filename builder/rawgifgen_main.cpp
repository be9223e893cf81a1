// rawgifgen: writes sample raw geocode input for a reference-file set and the
// GIF spec "Spec.ini" beside the set; the same bytes for the same arguments.
//
//   rawgifgen -s SEED --arf DIR [--level point|street|locality] [--bad] OUT

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builder/gen/RawGifGenerator.h"
#include "common/HelpOption.h"
#include "datafiles/Huffman.h"

namespace {

// The usage: on standard error after a wrong command line, on standard
// output when asked for.
int Usage(FILE* out = stderr, int code = 2) {
    fprintf(out,
            "USAGE: rawgifgen -s SEED --arf DIR [--level point|street|locality] [--bad] OUT\n"
            " -s       seed (the same seed and set give the same file)\n"
            " --arf    folder of a reference-file set built by the PAF formatter; Spec.ini is written there\n"
            " --level  the records the values belong to (default point)\n"
            " --bad    add a 100,000-byte line, a cut line, an unbalanced quote, a key not in the set and\n"
            "          a last line without a line end\n"
            " OUT      the raw file\n"
            "Then, in DIR: ambrec -g Spec.ini\n");
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) return Usage(stdout, 0);
    RawGifGenOptions options;
    bool haveSeed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--bad") {
            options.Bad = true;
        } else if (a == "-s" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            options.Seed = strtoull(argv[++i], &end, 10);
            if (!*argv[i] || *end || errno) return Usage();
            haveSeed = true;
        } else if (a == "--arf" && i + 1 < argc) {
            options.ArfDirectory = argv[++i];
        } else if (a == "--level" && i + 1 < argc) {
            const std::string level = argv[++i];
            options.Level = level == "point" ? 1 : level == "street" ? 2 : level == "locality" ? 3 : 0;
            if (!options.Level) return Usage();
        } else if (a[0] != '-' && options.Output.empty()) {
            options.Output = a;
        } else {
            return Usage();
        }
    }
    if (!haveSeed || options.ArfDirectory.empty() || options.Output.empty()) return Usage();
    HuffmanInitialiseCompress();
    RawGifValues counts;
    std::string error;
    if (GenerateRawGif(options, &counts, &error) != 0) {
        fprintf(stderr, "rawgifgen: %s\n", error.c_str());
        return 1;
    }
    printf("%ld records, %ld lines (%ld records without a line, %ld duplicated)\n", counts.Records, counts.Lines,
           counts.Missing, counts.Duplicated);
    return 0;
}
