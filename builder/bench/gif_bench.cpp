// gif_bench: the time of a whole geocode-file build ("ambrec -g") against
// the floor that any such build pays (every raw line read with the builder's
// reader and the keys sorted once), on a generated set and input; then, on
// the file built, the derivation of its street and locality files and two
// field indexes, each against the floor of one read of every value it uses.
//
//   gif_bench [POINTS] [DIR]
//
// POINTS defaults to 1000000; DIR (default: a new folder under $TMPDIR or
// /tmp) receives the raw PAF release, the set ("arf", kept for later runs
// with the same number of points) and the raw geocode input.

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/bench/BenchSupport.h"
#include "builder/bench/PafBenchSet.h"
#include "builder/frame/Console.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/gen/RawGifGenerator.h"
#include "builder/gen/RawPafGenerator.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/gif/GifDerive.h"
#include "builder/gif/GifIndexer.h"
#include "builder/gif/GifSpec.h"
#include "builder/paf/FormatPafDriver.h"
#include "common/ByteOrder.h"
#include "common/HelpOption.h"
#include "datafiles/DbIndex.h"
#include "datafiles/Huffman.h"
#include "datafiles/geocode/GifFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

using ChildRun = bench::LoggedRun;

// The floor: every line through the builder's reader, the primary keys
// sorted once by the external sort the build uses (32 MiB of memory).
double Floor(const std::string& arf, const std::string& work, long& lines) {
    auto start = Clock::now();
    char here[4096];
    const std::string old = getcwd(here, sizeof here) ? here : ".";
    if (chdir(arf.c_str()) != 0) return -1;
    GifSpec spec;
    freopen("/dev/null", "w", stderr);
    const int read = spec.Read("Spec.ini");
    if (chdir(old.c_str()) != 0 || read != 0) return -1;
    DataSourceReader reader(spec);
    if (reader.Open() != 0) return -1;
    DbIndex sort((work + "/FloorSort").c_str(), 9, 8, 8, DbIndex::duplicates_allowed, 100);
    if (sort.OpenCreate(0x2000000, 0) != 0) return -1;
    lines = 0;
    for (;;) {
        if (reader.ReadRecord() != 0) return -1;
        if (reader.AtEnd()) break;
        ++lines;
        unsigned char key[8], value[8];
        WriteBigEndian64(key, strtoull(reader.GetField(0), nullptr, 10));
        WriteBigEndian64(value, reader.LineOffset());
        if (sort.AddRec(key, value) != 0) return -1;
    }
    if (sort.EndCreate(DbIndex::create_sorted_file, nullptr) != 0) return -1;
    std::filesystem::remove(work + "/FloorSort.in9");
    return Seconds(start);
}

// One read of every value of the fields (all fields when none is named) of
// the file: the floor of any tool that reads them.
double ReadFloor(const std::string& gif, const std::vector<std::string>& names) {
    auto start = Clock::now();
    GifFile file;
    if (file.Open(gif.c_str(), nullptr, 0, OpenPafType_Mapped, false) != 0) return -1;
    std::vector<GifField> fields;
    for (unsigned f = 1; f <= file.FieldCount(); ++f)
        if (names.empty() || std::find(names.begin(), names.end(), file.GetField(f).Name) != names.end())
            fields.push_back(file.GetField(f));
    std::vector<char> value(1 << 16);
    for (unsigned r = 1; r <= file.RecordCount(); ++r)
        for (const GifField& f : fields)
            if (file.GetFieldValue(r, f, value.data(), static_cast<int>(value.size())) != 0) return -1;
    return Seconds(start);
}

// The best of two runs of a job in a child, and its floor.
struct Figure {
    double seconds = 1e30, floor = 1e30;
    long peakKb = 0;
    bool ok = true;
};

template <class Job>
Figure Measure(const std::string& arf, const std::string& log, const std::vector<std::string>& fields, Job job) {
    Figure figure;
    for (int run = 0; run < 2; ++run) {
        ChildRun f = bench::RunLogged(arf, log, [&] { return ReadFloor("LatLong", fields) < 0 ? 1 : 0; });
        figure.ok = figure.ok && f.ok;
        figure.floor = std::min(figure.floor, f.seconds);
        ChildRun j = bench::RunLogged(arf, log, job);
        figure.ok = figure.ok && j.ok;
        figure.seconds = std::min(figure.seconds, j.seconds);
        figure.peakKb = std::max(figure.peakKb, j.peakKb);
    }
    return figure;
}

void Report(const char* what, const Figure& f) {
    printf("%-29s%.2f s against a read of its values in %.2f s: ratio %.1f (goal: at most 4)%s; peak %ld MB\n", what,
           f.seconds, f.floor, f.floor > 0 ? f.seconds / f.floor : 0.0, f.ok ? "" : "  (failed: see tools.log)",
           f.peakKb / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Points] [WorkDir]\n"
        "The time of a whole geocode-file build (ambrec -g) beside the floor any such build pays:\n"
        "every raw line read with the builder's reader and the keys sorted once.\n"
        "Points: the size of the generated set (1000000); WorkDir: where the release, the set and\n"
        "the raw geocode input go (a new folder under $TMPDIR or /tmp).\n");
    const long points = argc > 1 ? WholeNumberArgument(argv[0], "Points", argv[1]) : 1000000;
    std::string dir = bench::WorkFolder(argc > 2 ? argv[2] : nullptr, "gif_bench");
    dir = std::filesystem::absolute(dir).string();
    const std::string arf = dir + "/arf";
    if (bench::PointsOfSet(arf) != points) {
        double seconds = 0;
        if (!bench::BuildPafSet(dir, points, seconds)) return 1;
        printf("Set built in %.1f s\n", seconds);
    }
    printf("Generating the raw geocode input ...\n");
    fflush(stdout);
    RawGifGenOptions gen;
    gen.Seed = 1;
    gen.ArfDirectory = arf;
    gen.Output = dir + "/latlong.txt";
    RawGifValues counts;
    std::string error;
    HuffmanInitialiseCompress();
    if (GenerateRawGif(gen, &counts, &error) != 0) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The runs are children of this process: what the generation freed is
    // given back first, or each child would start with it and count it.
    malloc_trim(0);

    // Each figure is the best of two runs: the machine may be busy.
    long lines = 0;
    double floor = 1e30;
    for (int run = 0; run < 2; ++run) {
        printf("Floor run %d ...\n", run + 1);
        fflush(stdout);
        ChildRun f = bench::RunLogged(arf, dir + "/floor.log", [&] {
            double seconds = Floor(arf, dir, lines);
            return seconds < 0 ? 1 : 0;
        });
        if (!f.ok) {
            fprintf(stderr, "The floor run failed\n");
            return 1;
        }
        floor = std::min(floor, f.seconds);
    }
    double build = 1e30;
    long peak = 0;
    bool ok = true;
    for (int run = 0; run < 2; ++run) {
        printf("Build run %d (ambrec -g Spec.ini; its messages in %s/gif.log) ...\n", run + 1, dir.c_str());
        ChildRun b = bench::RunLogged(arf, dir + "/gif.log", [&] {
            char spec[] = "Spec.ini";
            char* specs[] = {spec};
            return BuildGifBatch(1, specs);
        });
        ok = ok && b.ok;
        build = std::min(build, b.seconds);
        peak = std::max(peak, b.peakKb);
    }
    printf("Points:                      %ld (%ld raw lines)\n", points, counts.Lines);
    printf("Floor (read every raw line, sort the keys): %.2f s\n", floor);
    printf("Whole build (ambrec -g):     %.2f s%s\n", build, ok ? "" : "  (failed: see gif.log)");
    printf("Ratio build / floor:         %.1f (goal: at most 4)\n", floor > 0 ? build / floor : 0.0);
    printf("Peak memory of the build:    %ld MB\n", peak / 1024);
    fflush(stdout);
    if (!ok) return 1;

    // The tools over the file built (their messages in tools.log).
    const std::string tools = dir + "/tools.log";
    printf("Deriving the street and locality files, indexing two fields ...\n");
    fflush(stdout);
    const Figure derive = Measure(arf, tools, {}, [] {
        int rc = DeriveGif(false, "", GifDerive_StreetFromPoint, "LatLong", nullptr, 0);
        return rc ? rc : DeriveGif(false, "", GifDerive_LocalityFromStreet, "LatLong", nullptr, 0);
    });
    const Figure latLong = Measure(arf, tools, {"Latitude", "Longitude"}, [] {
        GifIndexSpec spec;
        spec.File = "LatLong";
        spec.Field = "Latitude+Longitude";
        spec.Precision = 3;
        return CreateGifFieldIndex(spec, "");
    });
    const Figure boundary = Measure(arf, tools, {"Boundary"}, [] {
        GifIndexSpec spec;
        spec.File = "LatLong";
        spec.Field = "Boundary";
        return CreateGifFieldIndex(spec, "");
    });
    Report("Street and locality files:", derive);
    Report("Index on Latitude+Longitude:", latLong);
    Report("Index on Boundary:", boundary);
    return derive.ok && latLong.ok && boundary.ok ? 0 : 1;
}
