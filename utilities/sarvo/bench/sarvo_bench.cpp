// Point-in-shape look-ups per second of libsarvo's qzuPointInShape over
// 20,000 generated polygons, with the shape files read from disk and mapped,
// on 1 and 4 threads; beside them, the look-ups per second of a plain scan of
// every polygon (bounding box, then the polygon test) in the same run.
//
//   sarvo_bench [WorkDir] [Seconds]

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/HelpOption.h"
#include "utilities/sarvo/SarvoExports.h"
#include "utilities/shapes/ShapeFile.h"
#include "utilities/shapes/testlib/ShapeWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Latitude comes first, as in the LatLong value of a request, while the generator below thinks in
// x and y.
struct Point {
    double lat, lon;
};

// Spreads the points evenly over the bounding box of the whole file, with x as longitude and y as
// latitude. The fixed seed repeats the same points for the same box, so the measures can be
// compared.
std::vector<Point> Points(const ShapeFileReader& reader, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> x(reader.MinX(), reader.MaxX()), y(reader.MinY(), reader.MaxY());
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) points.push_back({y(rng), x(rng)});
    return points;
}

// The exports read the request from the buffer and write the answer over it, so the request is
// copied into a buffer of at least 2048 bytes. The size passed leaves out the last byte, which
// holds a terminator: a request of 100 characters gets 2048 bytes and passes 2047.
int Call(const std::string& request, std::string& answer) {
    std::vector<char> buffer(request.begin(), request.end());
    buffer.resize(std::max<size_t>(request.size() + 1, 2048), '\0');
    int rc = qzuPointInShape(buffer.data(), (int)buffer.size() - 1);
    answer = buffer.data();
    return rc;
}

// Look-ups per second on the given threads for the given time.
double Rate(int threads, double seconds, const std::vector<Point>& points,
            const std::function<bool(const Point&)>& lookup) {
    std::atomic<long> done{0};
    std::atomic<bool> failed{false};
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto start = Clock::now();
    std::vector<std::thread> workers;
    // Each worker takes t by value, because the loop changes it while the threads are starting;
    // the rest is shared by reference and outlives them, as they are joined below.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            long n = 0;
            // The threads start 997 points apart, at 0, 997, 1994 and 2991, so that they do not
            // ask for the same points in step.
            size_t i = (size_t)t * 997;
            while (Clock::now() < end) {
                // The clock is read once in 64 look-ups to keep its cost out of the rate. A worker
                // may therefore run past the end by up to one batch.
                for (int k = 0; k < 64; ++k, ++n)
                    if (!lookup(points[i++ % points.size()])) failed = true;
            }
            // The count is kept in a local variable and added once, so the threads do not contend
            // for the shared counter while they are measured.
            done += n;
        });
    for (auto& w : workers) w.join();
    // The time is taken after the last join, not from the seconds asked for, because the last
    // batches overrun and their look-ups are counted.
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (failed) fprintf(stderr, "some look-ups failed\n");
    return done / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [WorkDir] [Seconds]\n"
        "Point-in-shape look-ups per second over 20000 generated polygons, on disk and mapped,\n"
        "on 1 and 4 threads, beside a plain scan of every polygon. WorkDir: where the shape\n"
        "files go (the current folder); Seconds: the time of each measure (2).\n");
    std::string dir = argc > 1 ? argv[1] : ".";
    double seconds = argc > 2 ? atof(argv[2]) : 2;
    // Written as a negation so that it catches NaN as well as zero and negative values. A word
    // that is no number gives 0 from atof and so also falls back to 2.
    if (!(seconds > 0)) seconds = 2;
    std::string base = dir + "/sarvo_bench_polygons";
    const int kPolygons = 20000;
    printf("Writing %d generated polygons to %s.shp ...\n", kPolygons, base.c_str());
    fflush(stdout);
    if (!shapewriter::WriteGenerated(base, kPolygons, 140, -40, 10, 8)) {
        fprintf(stderr, "Cannot write %s\n", base.c_str());
        return 1;
    }
    // An index left by an earlier run would spoil the build time printed below.
    unlink((base + ".gos").c_str());
    ShapeFileReader reader;
    std::string error;
    // The shapes are loaded into memory, so the baseline measures the scan and not the reading of
    // the disk.
    if (reader.Open(base, error, OpenPafType_Disk) != 0 || reader.LoadShapesIntoMemory() != 0) {
        fprintf(stderr, "Cannot read %s: %s\n", base.c_str(), error.c_str());
        return 1;
    }
    std::vector<Point> points = Points(reader, 100000, 5);

    // Baseline: every polygon's box, then the polygon test.
    auto scan = [&](const Point& p) {
        for (int r = 0; r < reader.RecordCount(); ++r)
            if (reader.ReadShape(r).IsPointInShape(p.lat, p.lon)) return true;
        // A point outside every polygon is a valid result of a full scan, so it is not reported as
        // a failed look-up.
        return true;
    };
    double baseline = Rate(1, seconds, points, scan);

    std::string config = dir + "/sarvo_bench.cfg";
    // Set before the first call of the library, which is to find its settings in the file that
    // each pass rewrites.
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    std::string shp = base + ".shp", answer;
    for (const char* mode : {"No", "Yes"}) {
        FILE* f = fopen(config.c_str(), "w");
        if (!f) return 1;
        fprintf(f, "Sarvo/FileMapShapeFiles=%s\n", mode);
        // Closed before the shape file is opened, so that the setting has left the stdio buffer by
        // then.
        fclose(f);
        auto t0 = Clock::now();
        if (Call("OpenShapeFile=" + shp + ";", answer) != 0) {
            fprintf(stderr, "Cannot open %s: %s\n", shp.c_str(), answer.c_str());
            return 1;
        }
        // Only the first pass prints the time, because the index file is removed before the loop
        // and not between the passes.
        if (mode[0] == 'N')
            printf("Grid index built and opened in %.2f s\n",
                   std::chrono::duration<double>(Clock::now() - t0).count());
        // Request and answer are local to each call, so several threads can run this at once. The
        // coordinates are rounded to six decimals, -35.1234567 to -35.123457.
        auto lookup = [&](const Point& p) {
            char request[512];
            snprintf(request, sizeof request, "ShapeFile=%s;LatLong=%.6f,%.6f;Fields=NAME;", shp.c_str(), p.lat, p.lon);
            std::string a;
            return Call(request, a) == 0;
        };
        for (int threads : {1, 4}) {
            double rate = Rate(threads, seconds, points, lookup);
            printf("point in shape, %s, %d thread%s: %10.0f look-ups/s   (baseline, plain scan on 1 thread: %.0f/s)\n",
                   mode[0] == 'N' ? "disk  " : "mapped", threads, threads == 1 ? " " : "s", rate, baseline);
        }
        // Closed at the end of each pass, so that the next one opens the file anew under the other
        // setting.
        Call("CloseShapeFile=" + shp + ";", answer);
    }
    for (const char* ext : {".shp", ".shx", ".dbf", ".gos"}) unlink((base + ext).c_str());
    unlink(config.c_str());
    return 0;
}
