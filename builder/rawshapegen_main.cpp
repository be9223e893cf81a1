// rawshapegen: writes sample polygon shape files (one per state) covering the
// points of a reference-file set, their attributes, a correlation file and the
// spec "Shapes.ini" beside the set; the same bytes for the same arguments.
//
//   rawshapegen -s SEED --arf DIR [--shapes N] [--bad] OUT

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "builder/gen/GeneratorArgs.h"
#include "builder/gen/RawShapeGenerator.h"
#include "common/HelpOption.h"
#include "datafiles/Huffman.h"

namespace {

// Turns the command line into options for GenerateRawShapes and reports its counts. The argument
// handlers store straight into the options, and the numeric ones refuse malformed text through
// Number. The exit status is 0 on success, 1 when generation fails and 2, from Usage, for a wrong
// command line.
int Usage(FILE* out = stderr, int code = 2) {
    fprintf(out,
            "USAGE: rawshapegen -s SEED --arf DIR [--shapes N] [--bad] OUT\n"
            " -s       seed (the same seed and set give the same files)\n"
            " --arf    folder of a built reference-file set with LatLong.qzg; Shapes.ini is written there\n"
            " --shapes about this many polygons over all states (default 200)\n"
            " --bad    also write BadCut, BadBox, BadLine and BadPipe shape files\n"
            " OUT      the folder of the shape files and Correlation.csv\n"
            "Then, in DIR: ambrec --shapefiles-to-gif Shapes.ini\n");
    return code;
}

// The whole text must be a number: "12x" stops at the x and is refused, and so is an empty text.
// errno is cleared first because strtoull sets it on overflow but never resets it.
bool Number(const char* text, unsigned long long& value) {
    char* end = nullptr;
    errno = 0;
    value = strtoull(text, &end, 10);
    return *text && !*end && !errno;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) return Usage(stdout, 0);
    if (AsksForVersion(argc, argv)) return PrintVersion();
    RawShapeGenOptions options;
    GeneratorArgs args;
    args.Flag("--bad", &options.Bad);
    args.Text("-s", [&](const char* text) {
        unsigned long long v = 0;
        if (!Number(text, v)) return false;
        options.Seed = v;
        return true;
    });
    args.Text("--shapes", [&](const char* text) {
        unsigned long long v = 0;
        // The upper bound also keeps the value within an int for the cast below.
        if (!Number(text, v) || v < 1 || v > 10000000) return false;
        options.Shapes = static_cast<int>(v);
        return true;
    });
    args.Text("--arf", [&](const char* text) {
        options.ArfDirectory = text;
        return true;
    });
    // The seed is checked by Given because 0 is a valid seed; an empty folder name is refused like
    // a missing one. Without --shapes the default in the options stays.
    if (!args.Parse(argc, argv) || !args.Given("-s") || options.ArfDirectory.empty() || args.Path.empty())
        return Usage();
    options.Output = args.Path;
    HuffmanInitialiseCompress();
    RawShapeCounts counts;
    std::string error;
    if (GenerateRawShapes(options, &counts, &error) != 0) {
        fprintf(stderr, "rawshapegen: %s\n", error.c_str());
        return 1;
    }
    printf("%ld states, %ld shapes over %ld points\n", counts.States, counts.Shapes, counts.Points);
    return 0;
}
