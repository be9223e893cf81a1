// rawgifgen: writes sample raw geocode input for a reference-file set and the
// GIF spec "Spec.ini" beside the set; the same bytes for the same arguments.
//
//   rawgifgen -s SEED --arf DIR [--level point|street|locality] [--bad] OUT

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "builder/gen/GeneratorArgs.h"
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
    if (AsksForVersion(argc, argv)) return PrintVersion();
    RawGifGenOptions options;
    GeneratorArgs args;
    args.Flag("--bad", &options.Bad);
    args.Text("-s", [&](const char* text) {
        char* end = nullptr;
        errno = 0;
        options.Seed = strtoull(text, &end, 10);
        return *text && !*end && !errno;
    });
    args.Text("--arf", [&](const char* text) {
        options.ArfDirectory = text;
        return true;
    });
    args.Text("--level", [&](const char* text) {
        const std::string level = text;
        options.Level = level == "point" ? 1 : level == "street" ? 2 : level == "locality" ? 3 : 0;
        return options.Level != 0;
    });
    if (!args.Parse(argc, argv) || !args.Given("-s") || options.ArfDirectory.empty() || args.Path.empty())
        return Usage();
    options.Output = args.Path;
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
