// shapegif_bench: the time of a whole shapes-to-GIF run ("ambrec
// --shapefiles-to-gif Shapes.ini") against the floor that any such run pays
// (every point coordinate and every shape read once, the point keys sorted
// once), on a generated set and generated polygons; with the ratio and the
// run's peak memory.
//
//   shapegif_bench [POINTS] [SHAPES] [DIR]
//
// POINTS defaults to 1000000 and SHAPES to 10000; DIR (default: a new folder
// under $TMPDIR or /tmp) receives the raw PAF release, the set ("arf", kept
// for later runs with the same number of points) and the shape files.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builder/bench/BenchSupport.h"
#include "builder/bench/PafBenchSet.h"
#include "builder/frame/Console.h"
#include "builder/gen/RawGifGenerator.h"
#include "builder/gen/RawPafGenerator.h"
#include "builder/gen/RawShapeGenerator.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/paf/FormatPafDriver.h"
#include "builder/shapes/ShapeFileToGifSpec.h"
#include "builder/shapes/ShapesToGif.h"
#include "common/ByteOrder.h"
#include "common/HelpOption.h"
#include "datafiles/DbIndex.h"
#include "datafiles/Huffman.h"
#include "datafiles/geocode/GifFile.h"
#include "utilities/shapes/ShapeFile.h"

namespace {

using Child = bench::LoggedRun;

void Step(const char* text) {
    printf("%s\n", text);
    fflush(stdout);
}

// The floor: every point's latitude and longitude read from the set's
// LatLong file, every shape of every file decoded once, and the points'
// square keys sorted once by the external sort of the builder.
int Floor(const std::vector<std::string>& shapeFiles, const std::string& work) {
    GifFile gif;
    if (gif.Open("LatLong", nullptr, 0, OpenPafType_Mapped, false) != 0) return 1;
    const GifField& lat = gif.GetField("Latitude");
    const GifField& lon = gif.GetField("Longitude");
    DbIndex sort((work + "/FloorSort").c_str(), 9, 8, 8, DbIndex::duplicates_allowed, 100);
    if (sort.OpenCreate(0x2000000, 0) != 0) return 1;
    char a[64], b[64];
    for (unsigned r = 1; r <= gif.RecordCount(); ++r) {
        if (gif.GetFieldValue(r, lat, a, sizeof a) != 0 || gif.GetFieldValue(r, lon, b, sizeof b) != 0) return 1;
        unsigned char key[8], value[8];
        WriteBigEndian32(key, static_cast<uint32_t>(static_cast<int32_t>(std::floor(atof(a) * 1000))));
        WriteBigEndian32(key + 4, static_cast<uint32_t>(static_cast<int32_t>(std::floor(atof(b) * 1000))));
        WriteBigEndian64(value, r);
        if (sort.AddRec(key, value) != 0) return 1;
    }
    if (sort.EndCreate(DbIndex::create_sorted_file, nullptr) != 0) return 1;
    std::filesystem::remove(work + "/FloorSort.in9");
    long shapes = 0;
    for (const std::string& path : shapeFiles) {
        ShapeFileReader reader;
        std::string error;
        if (reader.Open(path, error, OpenPafType_Mapped) != 0) return 1;
        ShapeFileShape shape;
        for (int i = 0; i < reader.RecordCount(); ++i, ++shapes)
            if (reader.ReadShape(i, shape, false) != 0) return 1;
    }
    return shapes > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Points] [Shapes] [WorkDir]\n"
        "The time of a whole shapes-to-GIF run (ambrec --shapefiles-to-gif) beside the floor any\n"
        "such run pays: every point coordinate and every shape read once, the point keys sorted once.\n"
        "Points: the size of the generated set (1000000); Shapes: polygons over it (10000);\n"
        "WorkDir: where the release, the set and the shape files go (a new folder under $TMPDIR or /tmp).\n");
    const long points = argc > 1 ? WholeNumberArgument(argv[0], "Points", argv[1]) : 1000000;
    const int shapes = argc > 2 ? static_cast<int>(WholeNumberArgument(argv[0], "Shapes", argv[2], 1, INT_MAX)) : 10000;
    std::string dir = bench::WorkFolder(argc > 3 ? argv[3] : nullptr, "shapegif_bench");
    dir = std::filesystem::absolute(dir).string();
    const std::string arf = dir + "/arf";
    if (bench::PointsOfSet(arf) != points || !std::filesystem::exists(arf + "/LatLong.qzg")) {
        double seconds = 0;
        if (!bench::BuildPafSet(dir, points, seconds)) return 1;
        printf("Set built in %.1f s; generating its coordinates ...\n", seconds);
        fflush(stdout);
        RawGifGenOptions gen;
        gen.Seed = 1;
        gen.ArfDirectory = arf;
        gen.Output = arf + "/raw.txt";
        HuffmanInitialiseCompress();
        std::string error;
        if (GenerateRawGif(gen, nullptr, &error) != 0) {
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        Child latLong = bench::RunLogged(arf, dir + "/latlong.log", [] {
            char spec[] = "Spec.ini";
            char* specs[] = {spec};
            return BuildGifBatch(1, specs);
        });
        std::filesystem::remove(arf + "/raw.txt");
        if (!latLong.ok) {
            fprintf(stderr, "The coordinates were not built: see %s/latlong.log\n", dir.c_str());
            return 1;
        }
    }
    printf("Generating %d polygons over the set ...\n", shapes);
    fflush(stdout);
    RawShapeGenOptions gen;
    gen.Seed = 1;
    gen.ArfDirectory = arf;
    gen.Shapes = shapes;
    gen.Output = dir + "/shp";
    RawShapeCounts counts;
    std::string error;
    if (GenerateRawShapes(gen, &counts, &error) != 0) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Squares of a tenth of a degree for the grid: the generated polygons are
    // about a degree across.
    std::string spec;
    {
        std::ifstream in(arf + "/Shapes.ini");
        std::stringstream text;
        text << in.rdbuf();
        spec = text.str();
    }
    const size_t section = spec.find("[ShapeFile]\n");
    if (section == std::string::npos) return 1;
    spec.insert(section + 12, "IndexCreationPrecision=1\nReindex=True\n");
    std::ofstream(arf + "/Shapes.ini", std::ios::binary) << spec;
    std::vector<std::string> paths;
    {
        ShapeFileToGifSpec read;
        if (read.Read((arf + "/Shapes.ini").c_str()) != 0 || read.ShapeFiles.empty()) return 1;
        paths = read.ShapeFiles[0].Paths;
    }

    double floor = 1e30, whole = 1e30;
    long peak = 0;
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        printf("Floor run %d (read every coordinate and shape, sort the point keys) ...\n", run + 1);
        Child f = bench::RunLogged(arf, dir + "/floor.log", [&] { return Floor(paths, dir); });
        if (!f.ok) {
            fprintf(stdout, "The floor run failed\n");
            return 1;
        }
        floor = std::min(floor, f.seconds);
        printf("Whole run %d (ambrec --shapefiles-to-gif Shapes.ini; its messages in %s/shapes.log) ...\n", run + 1,
               dir.c_str());
        std::filesystem::remove(arf + "/ExtractedLatLong6.bin");
        Child w = bench::RunLogged(arf, dir + "/shapes.log", [] { return ShapeFilesToGif("Shapes.ini", 0); });
        ok = ok && w.ok;
        whole = std::min(whole, w.seconds);
        peak = std::max(peak, w.peakKb);
    }
    Step("");
    printf("Points:                      %ld; polygons %ld in %ld files\n", points, counts.Shapes, counts.States);
    printf("Floor (read points and shapes, sort the keys): %.2f s\n", floor);
    printf("Whole run (--shapefiles-to-gif): %.2f s%s\n", whole, ok ? "" : "  (failed: see shapes.log)");
    printf("Ratio run / floor:           %.1f (goal: at most 4)\n", floor > 0 ? whole / floor : 0.0);
    printf("Peak memory of the run:      %ld MB\n", peak / 1024);
    return ok ? 0 : 1;
}
