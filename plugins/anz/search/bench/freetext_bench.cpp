// Free-text searches per second of the AU/NZ plug-in on a set that ambrec
// builds from a generated raw release: lines typed as people type them
// (complete, lower case, without state and postcode, locality first, one
// letter wrong, the last word cut short), on one worker and on all online
// processors (one engine per thread), with p50, p99 and the slowest search;
// beside them, in the same run, look-ups of the same points by DPID.
//
//   freetext_bench [Points] [Lines] [Workers]
//
// Workers (default every online processor) lets a shared machine measure with
// the processors that are actually free. FREETEXT_BENCH_SETS=<folder> keeps
// the built set there for later runs.

#include "common/HelpOption.h"
#include "bindings/stanlib/StanRtWrapper.h"
#include "plugins/anz/plugin/FindPaf2List.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/search/AnzSearch.h"
#include "plugins/anz/testlib/AnzTestSets.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Line {
    std::string text;
    long point = 0;
    unsigned long long dpid = 0;
};

void Progress(const char* what, size_t done, size_t total) {
    if (isatty(STDOUT_FILENO)) {
        std::printf("\r%s: %zu of %zu", what, done, total);
        if (done >= total)
            std::printf("\n");
    } else if (done == total || done % 1000 == 0) {
        std::printf("%s: %zu of %zu\n", what, done, total);
    }
    std::fflush(stdout);
}

std::vector<Line> MakeLines(PafDb& db, size_t count) {
    std::vector<Line> lines;
    const long points = db.PointRecCount();
    const long stride = std::max<long>(1, points / static_cast<long>(count / 6 + 1));
    // Points spread over the set; further passes start elsewhere until the
    // lines are made (points without a house or street give none).
    for (long start = 1; start <= stride && lines.size() < count; start += 7) {
        for (long point = start; point <= points && lines.size() < count; point += stride) {
            PafRec r;
            if (db.ReadFullRec(point, r) || !r.Point.StreetNumber1 || !r.Group.StreetName[0] || !r.Group.StreetType[0])
                continue;
            const std::string number = std::to_string(r.Point.StreetNumber1) +
                                       (r.Point.StreetNumber2 ? "-" + std::to_string(r.Point.StreetNumber2) : "") +
                                       r.Point.StreetNumberSuffix1;
            const std::string flat = r.Point.FlatNumber[0] ? std::string(r.Point.FlatNumber) + "/" : "";
            const std::string street = std::string(r.Group.StreetName) + " " + r.Group.StreetType +
                                       (r.Group.StreetSuffix[0] ? std::string(" ") + r.Group.StreetSuffix : "");
            const std::string locality = r.Locality.LocalityName;
            const std::string tail = std::string(r.Locality.State) + " " + std::to_string(r.Locality.Postcode);
            std::string lower = flat + number + " " + street + " " + locality + " " + tail;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string wrong = r.Group.StreetName;
            wrong[wrong.size() / 2] = wrong[wrong.size() / 2] == 'E' ? 'A' : 'E';
            const std::string texts[] = {
                flat + number + " " + street + " " + locality + " " + tail,
                lower,
                flat + number + " " + street + " " + locality,
                locality + " " + flat + number + " " + street,
                flat + number + " " + wrong + " " + r.Group.StreetType + " " + locality + " " + tail,
                flat + number + " " + street + " " + locality.substr(0, std::max<size_t>(4, locality.size() - 2)),
            };
            for (const std::string& text : texts)
                if (lines.size() < count)
                    lines.push_back({text, point, r.Point.Dpid});
        }
    }
    return lines;
}

struct Run {
    double seconds = 0;
    std::vector<double> latencies;  // milliseconds
    std::vector<double> ownLatencies;  // milliseconds, without waits for a processor
    long first = 0, topFive = 0, failed = 0;
    // From the kernel's scheduler statistics of the thread: seconds on a
    // processor, and seconds runnable but waiting for one (other programs of
    // a shared machine); -1 where the statistics are not available.
    double onCpu = -1, waited = -1;
};

// The calling thread's schedule statistics, opened once by the thread so that
// reading them around each search costs one read, not an open and a close.
class ThreadStats {
  public:
    ThreadStats() : fd(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~ThreadStats() {
        if (fd >= 0)
            close(fd);
    }
    ThreadStats(const ThreadStats&) = delete;
    ThreadStats& operator=(const ThreadStats&) = delete;
    // Seconds on a processor and waiting in a run queue.
    bool Read(double& onCpu, double& waited) const {
        char text[128];
        const ssize_t got = fd >= 0 ? pread(fd, text, sizeof text - 1, 0) : -1;
        if (got <= 0)
            return false;
        text[got] = 0;
        unsigned long long run = 0, wait = 0;
        if (std::sscanf(text, "%llu %llu", &run, &wait) != 2)
            return false;
        onCpu = static_cast<double>(run) / 1e9;
        waited = static_cast<double>(wait) / 1e9;
        return true;
    }

  private:
    int fd;
};

// Searches the lines from..to with one engine of its own.
void Work(PafDb& db, const std::vector<Line>& lines, size_t from, size_t to, Run& run, bool progress) {
    FindPafOptions options;
    StanRtWrapper client;
    void* list = NewListObject(db, options, client);
    AnzSearch search(db, options, list, client, false);
    std::string error;
    const ThreadStats stats;
    double cpu0 = 0, wait0 = 0;
    const bool schedule = stats.Read(cpu0, wait0);
    const auto begun = std::chrono::steady_clock::now();
    for (size_t k = from; k < to; ++k) {
        double cpuBefore = 0, waitBefore = 0, cpuAfter = 0, waitAfter = 0;
        const bool timed = schedule && stats.Read(cpuBefore, waitBefore);
        const auto start = std::chrono::steady_clock::now();
        const int rc = search.BeginAddressSearch_(lines[k].text.c_str(), error);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        run.latencies.push_back(ms);
        if (timed && stats.Read(cpuAfter, waitAfter))
            run.ownLatencies.push_back(std::max(0.0, ms - 1000 * (waitAfter - waitBefore)));
        if (rc) {
            ++run.failed;
        } else {
            const auto& results = search.Results();
            bool found = false;
            for (size_t p = 0; p < results.size() && p < 5 && !found; ++p)
                if (static_cast<long>(results[p].rec.Point.PointRecno) == lines[k].point) {
                    run.first += p == 0;
                    ++run.topFive;
                    found = true;
                }
            // FREETEXT_BENCH_MISSES=1 lists the lines whose point is not among the first five.
            if (!found && progress && std::getenv("FREETEXT_BENCH_MISSES"))
                std::printf("\nmissed: %s (%zu results)\n", lines[k].text.c_str(), results.size());
        }
        if (progress)
            Progress("one worker", k - from + 1, to - from);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    double cpu1 = 0, wait1 = 0;
    if (schedule && stats.Read(cpu1, wait1)) {
        run.onCpu = cpu1 - cpu0;
        run.waited = wait1 - wait0;
    }
    DeleteListObject(list);
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Points] [Lines] [Workers]\n"
        "Free-text searches per second on one worker and on every processor over typed lines\n"
        "of a generated Australian set, beside the bare point look-ups of the same run, with\n"
        "how often the typed point comes first. Points: the size of the set (1000000); Lines:\n"
        "typed lines (10000); Workers: threads of the second run (every online processor).\n"
        "FREETEXT_BENCH_LINE=\"...\" searches that one line; FREETEXT_BENCH_SETS=<folder> keeps the\n"
        "built set in that folder for later runs.\n");
    const long points = argc > 1 ? WholeNumberArgument(argv[0], "Points", argv[1]) : 1000000;
    const size_t count = argc > 2 ? static_cast<size_t>(WholeNumberArgument(argv[0], "Lines", argv[2])) : 10000;
    const unsigned cores = argc > 3 ? static_cast<unsigned>(WholeNumberArgument(argv[0], "Workers", argv[3], 1, 4096))
                                    : std::max(1u, std::thread::hardware_concurrency());
    std::printf("Building or taking the set of %ld points...\n", points);
    std::fflush(stdout);
    const char* keep = std::getenv("FREETEXT_BENCH_SETS");
    if (keep && keep[0]) MakeWorkFolderOrExit(argv[0], keep);
    const anztest::BuiltSet set =
        keep && keep[0] ? anztest::BuildAmbrecSet(points, 11, std::string(keep) + "/ambrec_" + std::to_string(points) + "_11")
                        : anztest::AmbrecAustralianSet(points, 11);
    // FREETEXT_BENCH_OPEN=disk|memory|mapped: how the set's files are opened (disk).
    const char* how = std::getenv("FREETEXT_BENCH_OPEN");
    const std::string openType = how && how[0] ? how : "disk";
    const int type = openType == "memory" ? OpenPafType_Memory : openType == "mapped" ? OpenPafType_Mapped : OpenPafType_Disk;
    PafDb db;
    if (int rc = db.Open(set.arf.c_str(), type, nullptr, 0)) {
        std::fprintf(stderr, "cannot open %s: %d\n", set.arf.c_str(), rc);
        return 1;
    }
    // FREETEXT_BENCH_LINE="..." searches that one line and lists its results.
    if (const char* one = std::getenv("FREETEXT_BENCH_LINE")) {
        FindPafOptions options;
        StanRtWrapper client;
        void* list = NewListObject(db, options, client);
        AnzSearch search(db, options, list, client, false);
        std::string error;
        std::printf("rc %d %s\n", search.BeginAddressSearch_(one, error), error.c_str());
        for (const SearchResult& r : search.Results())
            std::printf("%llx %u %s%s%llu-%llu %s %s %s\n", static_cast<unsigned long long>(r.penalty), r.rec.Point.PointRecno,
                        r.rec.Point.FlatNumber, r.rec.Point.FlatNumber[0] ? "/" : "", r.rec.Point.StreetNumber1,
                        r.rec.Point.StreetNumber2, r.rec.Group.StreetName, r.rec.Group.StreetType,
                        r.rec.Locality.LocalityName);
        DeleteListObject(list);
        return 0;
    }
    const std::vector<Line> lines = MakeLines(db, count);
    std::printf("%zu lines from %ld points\n", lines.size(), db.PointRecCount());

    // Baseline of the same run: the same points by DPID (or read whole).
    auto start = std::chrono::steady_clock::now();
    long looked = 0;
    for (int round = 0; round < 20; ++round)
        for (const Line& line : lines) {
            PafRec rec;
            if (db.HaveDpidIndex() ? db.SearchDpidIndex(static_cast<long>(line.dpid), rec) == 0
                                   : db.ReadFullRec(line.point, rec) == 0)
                ++looked;
        }
    const double baseline =
        static_cast<double>(looked) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Run one;
    Work(db, lines, 0, lines.size(), one, true);

    std::vector<Run> runs(cores);
    std::vector<std::thread> threads;
    start = std::chrono::steady_clock::now();
    for (unsigned t = 0; t < cores; ++t)
        threads.emplace_back([&, t] {
            Work(db, lines, lines.size() * t / cores, lines.size() * (t + 1) / cores, runs[t], false);
        });
    for (std::thread& t : threads)
        t.join();
    const double allSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const double perSecond = static_cast<double>(lines.size()) / one.seconds;
    const double allPerSecond = static_cast<double>(lines.size()) / allSeconds;
    std::printf("baseline: %.0f %s look-ups per second\n", baseline, db.HaveDpidIndex() ? "DPID" : "point");
    std::printf("one worker: %.1f searches per second, p50 %.1f ms, p99 %.1f ms, slowest %.1f ms\n", perSecond,
                Percentile(one.latencies, 0.5), Percentile(one.latencies, 0.99),
                one.latencies.empty() ? 0 : *std::max_element(one.latencies.begin(), one.latencies.end()));
    std::printf("%u workers: %.1f searches per second (%.2f x cores x one worker)\n", cores, allPerSecond,
                allPerSecond / (cores * perSecond));
    // On a shared machine the processors are not all ours: the time a thread
    // waited in a run queue for a processor is taken out of its time, which
    // leaves its own work and its waits for locks, files and memory.
    bool schedule = one.waited >= 0;
    double freeRate = 0, cpuAll = 0, waitedAll = 0;
    size_t searchedAll = 0;
    for (const Run& r : runs) {
        schedule = schedule && r.waited >= 0 && r.seconds - r.waited > 0;
        if (!schedule)
            break;
        freeRate += static_cast<double>(r.latencies.size()) / (r.seconds - r.waited);
        cpuAll += r.onCpu;
        waitedAll += r.waited;
        searchedAll += r.latencies.size();
    }
    if (schedule && one.seconds - one.waited > 0 && searchedAll) {
        const double oneFree = static_cast<double>(lines.size()) / (one.seconds - one.waited);
        std::printf("without run-queue waits: one worker %.1f, %u workers %.1f searches per second (%.2f x cores x one "
                    "worker); processor time per search %.2f ms and %.2f ms; waited for a processor %.0f%% and %.0f%%\n",
                    oneFree, cores, freeRate, freeRate / (cores * oneFree),
                    1000 * one.onCpu / static_cast<double>(lines.size()), 1000 * cpuAll / static_cast<double>(searchedAll),
                    100 * one.waited / one.seconds, 100 * waitedAll / (allSeconds * cores));
        if (!one.ownLatencies.empty())
            std::printf("one worker without run-queue waits: p50 %.1f ms, p99 %.1f ms, slowest %.1f ms\n",
                        Percentile(one.ownLatencies, 0.5), Percentile(one.ownLatencies, 0.99),
                        *std::max_element(one.ownLatencies.begin(), one.ownLatencies.end()));
    }
    std::printf("point first: %.1f%%, among the first five: %.1f%%, failed searches: %ld\n",
                100.0 * static_cast<double>(one.first) / static_cast<double>(lines.size()),
                100.0 * static_cast<double>(one.topFive) / static_cast<double>(lines.size()), one.failed);
    return 0;
}
