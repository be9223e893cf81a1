// Polygon and radius searches through libwendle against a brute-force scan.
// Builds (or finds, from an earlier run) a set of generated points with
// ambrec and writes its seeded geocode files, then times radius searches of
// 500 m, 5 km and 50 km, a polygon and a "Count" statistic, each beside a
// scan of the same run: every DPID of the set read through
// pafDpidToAddressId with the same geocode fields, the points then tested
// against the same circle or polygon. Both must list the same DPIDs (points
// within a metre of the edge left out of the comparison).
//
//   polygon_bench [Points] [WorkDir]

#include "common/HelpOption.h"
#include "plugins/anz/polygon/testlib/PolygonFixture.h"
#include "plugins/anz/testlib/AnzTestSets.h"

#include "bindings/paflib/PafLibWrapper.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kCodes = "G.Latitude+Longitude+Reliability,G.MB_CODE,G.LIST";
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void Progress(const char* what, long done, long total) {
    if (isatty(STDOUT_FILENO)) {
        std::printf("\r%s: %ld of %ld", what, done, total);
        if (done >= total)
            std::printf("\n");
    } else if (done == total || done % (total / 10 ? total / 10 : 1) == 0) {
        std::printf("%s: %ld of %ld\n", what, done, total);
    }
    std::fflush(stdout);
}

std::string Field(const char* line, int n) {  // from 1, TAB-delimited
    const char* at = line;
    for (int i = 1; i < n; ++i) {
        at = std::strchr(at, '\t');
        if (!at)
            return "";
        ++at;
    }
    const char* end = std::strchr(at, '\t');
    return end ? std::string(at, end) : std::string(at);
}

struct Scanned {
    std::string dpid;
    double latitude = 0, longitude = 0;
};

// 1 inside, 0 outside, -1 within a metre of the edge.
using Region = std::function<int(double, double)>;

Region Circle(double lat, double lon, double metres) {
    return [=](double a, double b) { return polygonfixture::InsideCircle(lat, lon, metres, a, b); };
}

Region Polygon(const std::vector<std::pair<double, double>>& corners) {
    return [=](double lat, double lon) { return polygonfixture::InsidePolygon(corners, lat, lon); };
}

struct Run {
    double seconds = 0;  // the median of the runs
    std::set<std::string> dpids;
    long lines = 0;
    int rc = 0;
};

// Runs one search a few times (at least three, or until a second has passed,
// at most 50); the median time and the DPIDs of the last run.
Run TimeSearch(PafLibWrapper& lib, int id, const std::string& polygon) {
    Run run;
    std::vector<double> times;
    std::vector<char> line(65536);
    const auto started = Clock::now();
    while (times.size() < 3 || (Seconds(started) < 1 && times.size() < 50)) {
        run.dpids.clear();
        run.lines = 0;
        const auto at = Clock::now();
        run.rc = lib.pafBeginPolygonSearch(id, polygon.c_str(), "");
        while (run.rc == 0) {
            run.rc = lib.pafGetNextAddressInPolygon(id, line.data(), static_cast<int>(line.size()));
            if (run.rc || !line[0])
                break;
            ++run.lines;
            run.dpids.insert(Field(line.data(), 8));
        }
        times.push_back(Seconds(at));
        if (run.rc)
            break;
    }
    std::sort(times.begin(), times.end());
    run.seconds = times[times.size() / 2];
    return run;
}

std::set<std::string> ScanInside(const std::vector<Scanned>& scan, const Region& region,
                                 std::set<std::string>& nearEdge) {
    std::set<std::string> inside;
    for (const Scanned& s : scan) {
        const int in = region(s.latitude, s.longitude);
        if (in < 0)
            nearEdge.insert(s.dpid);
        else if (in)
            inside.insert(s.dpid);
    }
    return inside;
}

bool SameDpids(const std::set<std::string>& search, const std::set<std::string>& scan,
               const std::set<std::string>& nearEdge) {
    std::set<std::string> a;
    for (const std::string& d : search)
        if (!nearEdge.count(d))
            a.insert(d);
    return a == scan;
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(argc, argv,
                          "Usage: %s [Points] [WorkDir]\n"
                          "Times radius searches of 500 m, 5 km and 50 km, a polygon and a Count statistic\n"
                          "through libwendle over a generated set (1000000 points by default, kept in\n"
                          "WorkDir, default ./polygon_bench), each beside a brute-force scan of every\n"
                          "DPID with the same geocode fields.\n");
    const long points = argc > 1 ? WholeNumberArgument(argv[0], "Points", argv[1]) : 1000000;
    const std::string work = std::filesystem::absolute(argc > 2 ? argv[2] : "polygon_bench").string();
    if (points < 1000) {
        std::fprintf(stderr, "polygon_bench: at least 1000 points\n");
        return 2;
    }
    MakeWorkFolderOrExit(argv[0], work);
    std::printf("Building the set of %ld points in %s (kept for the next run)...\n", points, work.c_str());
    std::fflush(stdout);
    anztest::BuiltSet set;
    polygonfixture::Fixture fixture;
    try {
        set = anztest::BuildAmbrecSet(points, 32, work);
        std::printf("Writing its geocode files...\n");
        std::fflush(stdout);
        fixture = polygonfixture::WritePolygonFixture(set.arf, 32, false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "polygon_bench: %s\n", e.what());
        return 1;
    }
    anztest::UseAnzGrammars(work);
    PafLibWrapper lib;
    char error[256] = "";
    if (lib.Load(error) != 0) {
        std::fprintf(stderr, "polygon_bench: cannot load libwendle: %s\n", error);
        return 1;
    }
    int id = 0;
    int rc = lib.pafOpenArfId(&id, 1, ("AU." + set.arf).c_str());
    if (rc == 0)
        rc = lib.pafSetGeographicalCodesId(id, kCodes);
    if (rc) {
        lib.pafGetErrorDescription(error, rc, sizeof error);
        std::fprintf(stderr, "polygon_bench: open: %d %s\n", rc, error);
        return 1;
    }

    // The scan: every DPID with its geocode fields.
    std::vector<Scanned> scan;
    scan.reserve(fixture.points.size());
    std::vector<char> line(65536);
    const auto scanStart = Clock::now();
    long done = 0;
    const long total = static_cast<long>(fixture.points.size());
    for (const polygonfixture::PointValues& p : fixture.points) {
        if ((rc = lib.pafDpidToAddressId(id, static_cast<long>(p.dpid), line.data(), static_cast<int>(line.size()))) != 0) {
            std::fprintf(stderr, "polygon_bench: DPID %llu: %d\n", p.dpid, rc);
            return 1;
        }
        Scanned s;
        s.dpid = Field(line.data(), 8);
        s.latitude = std::strtod(Field(line.data(), 43).c_str(), nullptr);
        s.longitude = std::strtod(Field(line.data(), 44).c_str(), nullptr);
        scan.push_back(s);
        if (++done % 50000 == 0 || done == total)
            Progress("Scan", done, total);
    }
    const double scanSeconds = Seconds(scanStart);
    std::printf("Scan (baseline): %ld addresses in %.2f s, %.0f lines/s\n\n", total, scanSeconds,
                static_cast<double>(total) / scanSeconds);

    const polygonfixture::PointValues& c = fixture.points[fixture.points.size() / 2];
    bool allSame = true;
    double ratio500 = 0;
    std::printf("%-22s %10s %14s %14s %10s %s\n", "search", "lines", "lines/s", "s/search", "x scan", "same DPIDs");
    auto report = [&](const std::string& name, const Run& run, const std::set<std::string>& expected,
                      const std::set<std::string>& nearEdge) {
        const bool same = run.rc == 0 && SameDpids(run.dpids, expected, nearEdge);
        allSame = allSame && same;
        const double ratio = run.seconds > 0 ? scanSeconds / run.seconds : 0;
        std::printf("%-22s %10ld %14.0f %14.6f %10.1f %s\n", name.c_str(), run.lines,
                    run.seconds > 0 ? static_cast<double>(run.lines) / run.seconds : 0, run.seconds, ratio,
                    run.rc ? ("code " + std::to_string(run.rc)).c_str() : same ? "yes" : "NO");
        std::fflush(stdout);
        return ratio;
    };
    for (int metres : {500, 5000, 50000}) {
        const std::string polygon = c.latitudeText + "," + c.longitudeText + "," + std::to_string(metres);
        std::set<std::string> nearEdge;
        const std::set<std::string> expected = ScanInside(scan, Circle(c.latitude, c.longitude, metres), nearEdge);
        const Run run = TimeSearch(lib, id, polygon);
        const double ratio = report("radius " + std::to_string(metres) + " m", run, expected, nearEdge);
        if (metres == 500)
            ratio500 = ratio;
    }
    {
        const double lat = c.latitude, lon = c.longitude;
        const std::vector<std::pair<double, double>> corners = {
            {lat - 0.02, lon - 0.01}, {lat - 0.005, lon + 0.02}, {lat + 0.02, lon + 0.015}, {lat + 0.01, lon - 0.02}};
        std::string polygon;
        for (const auto& [a, b] : corners)
            polygon += (polygon.empty() ? "" : ";") + anztest::Coordinate(a) + "," + anztest::Coordinate(b);
        std::set<std::string> nearEdge;
        const std::set<std::string> expected = ScanInside(scan, Polygon(corners), nearEdge);
        report("polygon", TimeSearch(lib, id, polygon), expected, nearEdge);
    }
    {
        const std::string polygon = c.latitudeText + "," + c.longitudeText + ",5000";
        std::set<std::string> nearEdge;
        const std::set<std::string> expected = ScanInside(scan, Circle(c.latitude, c.longitude, 5000), nearEdge);
        std::vector<double> times;
        char out[64] = "";
        int code = 0;
        const auto started = Clock::now();
        while (times.size() < 3 || (Seconds(started) < 1 && times.size() < 50)) {
            const auto at = Clock::now();
            code = lib.pafGetSearchStatistics(id, "Polygon", "Count", polygon.c_str(), "", out, sizeof out);
            times.push_back(Seconds(at));
            if (code)
                break;
        }
        std::sort(times.begin(), times.end());
        const double seconds = times[times.size() / 2];
        const long count = std::atol(out);
        // Near the edge the count may hold or leave a point: compare within them.
        const bool same = code == 0 && count >= static_cast<long>(expected.size()) &&
                          count <= static_cast<long>(expected.size() + nearEdge.size());
        allSame = allSame && same;
        std::printf("%-22s %10ld %14.0f %14.6f %10.1f %s\n", "Count statistic 5 km", count,
                    seconds > 0 ? static_cast<double>(count) / seconds : 0, seconds, seconds > 0 ? scanSeconds / seconds : 0,
                    code ? ("code " + std::to_string(code)).c_str() : same ? "yes" : "NO");
    }
    lib.pafClosePafId(id);
    std::printf("\nThe 500 m search is %.1f times faster than the scan (goal: 50); the searches %s the scan's DPIDs.\n",
                ratio500, allSame ? "list" : "DO NOT list");
    return allSame ? 0 : 1;
}
