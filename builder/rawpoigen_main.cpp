// rawpoigen: writes sample points-of-interest and street-intersection input
// for a reference-file set, with the specs "Poi.ini" and "Intersections.ini"
// beside the set; the same bytes for the same arguments.
//
//   rawpoigen -s SEED --arf DIR [--nzmg] [--bad] OUT

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "builder/gen/GeneratorArgs.h"
#include "builder/gen/RawPoiGenerator.h"
#include "common/HelpOption.h"
#include "datafiles/Huffman.h"

namespace {

// The usage: on standard error after a wrong command line, on standard
// output when asked for.
int Usage(FILE* out = stderr, int code = 2) {
    fprintf(out,
            "USAGE: rawpoigen -s SEED --arf DIR [--nzmg] [--bad] OUT\n"
            " -s      seed (the same seed and set give the same files)\n"
            " --arf   folder of a built reference-file set; Poi.ini and Intersections.ini are written there\n"
            "         (positions near its points when it has LatLong.qzg)\n"
            " --nzmg  New Zealand Map Grid northings and eastings instead of latitudes and longitudes\n"
            " --bad   add a 100,000-byte line, a cut line, an unbalanced quote and a coordinate out of range\n"
            " OUT     the folder of Pois.txt and Intersections.txt\n"
            "Then, in DIR: ambrec --poi Poi.ini; ambrec --street-intersections Intersections.ini\n");
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) return Usage(stdout, 0);
    if (AsksForVersion(argc, argv)) return PrintVersion();
    RawPoiGenOptions options;
    GeneratorArgs args;
    args.Flag("--bad", &options.Bad);
    args.Flag("--nzmg", &options.Nzmg);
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
    if (!args.Parse(argc, argv) || !args.Given("-s") || options.ArfDirectory.empty() || args.Path.empty())
        return Usage();
    options.Output = args.Path;
    HuffmanInitialiseCompress();
    RawPoiCounts counts;
    std::string error;
    if (GenerateRawPoi(options, &counts, &error) != 0) {
        fprintf(stderr, "rawpoigen: %s\n", error.c_str());
        return 1;
    }
    printf("%ld points of interest, %ld intersections\n", counts.Pois, counts.Intersections);
    return 0;
}
