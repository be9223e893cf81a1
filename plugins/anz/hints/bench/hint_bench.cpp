// Keystroke latency of the type-ahead hints through libwendle. A generated
// release of Points points is formatted once by ambrec into WorkDir (kept for
// later runs); Addresses of its street addresses are then typed keystroke by
// keystroke (the locality line, then the street line under it), each
// keystroke one pafGetAddressHintId and up to 10 pafGetNextAddressHintId, on
// one thread and on all processors it may run on (taskset), each thread one
// user typing whole addresses with an id of its own over the set (mapped),
// as people type. Beside each figure, the floor of the same run: per keystroke, the
// exact search of the typed street name in Street.tin and the reads of its
// groups.
//
//   hint_bench [Points] [Addresses] [WorkDir]

#include "bindings/paflib/PafLibWrapper.h"
#include "common/HelpOption.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/HintHarness.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Keystroke {
    std::string locality, street, name;  // name: the street name, for the floor
};

// The keystrokes of all addresses in turn; starts: where each address's
// keystrokes begin, and their end last.
std::vector<Keystroke> Keystrokes(PafDb& db, const std::vector<anztest::TypedAddress>& addresses,
                                  std::vector<size_t>& starts) {
    std::vector<Keystroke> keys;
    starts.clear();
    for (const anztest::TypedAddress& a : addresses) {
        starts.push_back(keys.size());
        // The street name: the words between the house number and the type.
        const size_t blank = a.street.find(' ');
        std::string name = a.street.substr(blank + 1);
        const size_t last = name.rfind(' ');
        if (last != std::string::npos && db.Codes().StreetTypeExpanded(name.substr(last + 1).c_str())[0])
            name.resize(last);
        for (size_t n = 1; n <= a.locality.size(); ++n)
            keys.push_back({a.locality.substr(0, n), "", name});
        for (size_t n = 1; n <= a.street.size(); ++n)
            keys.push_back({a.locality, a.street.substr(0, n), name});
    }
    starts.push_back(keys.size());
    return keys;
}

// Progress of a run: a line rewritten in place on a terminal, a plain line
// every few seconds otherwise.
class Progress {
public:
    explicit Progress(std::string what) : what_(std::move(what)), tty_(isatty(STDOUT_FILENO) != 0) {}
    void Show(size_t done, size_t total) {
        const Clock::time_point now = Clock::now();
        if (done < total && now - last_ < (tty_ ? std::chrono::milliseconds(200) : std::chrono::seconds(10)))
            return;
        last_ = now;
        if (tty_)
            std::printf("\r%s: %zu of %zu keystrokes%s", what_.c_str(), done, total, done >= total ? "\r" : "");
        else if (done < total)
            std::printf("%s: %zu of %zu keystrokes\n", what_.c_str(), done, total);
        std::fflush(stdout);
    }
    ~Progress() {
        if (tty_)  // clear the line for the figures
            std::printf("\r%*s\r", static_cast<int>(what_.size()) + 40, "");
        std::fflush(stdout);
    }

private:
    std::string what_;
    bool tty_;
    Clock::time_point last_ = Clock::now();
};

struct Figures {
    std::vector<double> micros;  // per keystroke
    std::vector<double> cpuMicros;  // the same in processor time of its thread
    double seconds = 0;
};

// Processor time of the calling thread: on a loaded machine the wall time
// of a keystroke also counts the time its thread waited to run.
double ThreadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Addresses shared out over threads, each thread one user with an id of its
// own typing whole addresses key by key (the engine keeps what a keystroke
// searched for the next one on the same id); floor does the bare index
// search and reads instead.
Figures Run(PafLibWrapper& lib, const std::string& set, PafDb& db, const std::vector<Keystroke>& keys,
            const std::vector<size_t>& starts, unsigned threads, bool floor) {
    Figures f;
    f.micros.resize(keys.size());
    f.cpuMicros.resize(keys.size());
    std::atomic<size_t> next{0}, done{0};
    std::atomic<long> failures{0};
    std::atomic<unsigned> running{threads};
    Progress progress(std::string(floor ? "floor" : "hints") + ", " + std::to_string(threads) + " thread" +
                      (threads == 1 ? "" : "s"));
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            int id = 0;
            if (!floor && (lib.pafOpenArfId(&id, OpenPafType_Mapped, set.c_str()) != 0 ||
                           lib.pafSetPropertiesId(id, "TimeLimit", "100000") != 0)) {
                ++failures;
                next = starts.size();
            }
            char line[4096];
            int records[1000];
            PafRec rec;
            for (size_t a; (a = next.fetch_add(1)) + 1 < starts.size();) {
                for (size_t i = starts[a]; i < starts[a + 1]; ++i) {
                    const Keystroke& k = keys[i];
                    const Clock::time_point begin = Clock::now();
                    const double cpu = ThreadCpuMicros();
                    if (floor) {
                        const int n = db.StreetIndex().Search(k.name.c_str(), records, 1000);
                        for (int r = 0; r < n; ++r)
                            if (records[r] > 0 && db.ReadGroupRec(records[r], rec) != 0)
                                ++failures;
                    } else {
                        int rc = lib.pafGetAddressHintId(id, k.locality.c_str(), k.street.c_str(), line,
                                                         sizeof(line));
                        for (int n = 0; rc == 0 && n < 10 && !anztest::IsEndRecord(line); ++n)
                            rc = lib.pafGetNextAddressHintId(id, line, sizeof(line));
                        if (rc)
                            ++failures;
                    }
                    f.micros[i] = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
                    f.cpuMicros[i] = ThreadCpuMicros() - cpu;
                    ++done;
                }
            }
            if (id)
                lib.pafClosePafId(id);
            --running;
        });
    while (running) {
        progress.Show(done, keys.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (std::thread& w : workers)
        w.join();
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (failures)
        std::printf("  (%ld keystrokes failed)\n", failures.load());
    return f;
}

void Print(const char* what, unsigned threads, Figures f) {
    std::sort(f.micros.begin(), f.micros.end());
    std::sort(f.cpuMicros.begin(), f.cpuMicros.end());
    const size_t n = f.micros.size();
    auto at = [&](const std::vector<double>& v, double q) {
        return v[std::min(n - 1, static_cast<size_t>(q * static_cast<double>(n)))] / 1000;
    };
    std::printf("%-6s %3u thread%s: p50 %7.3f ms  p99 %7.3f ms  max %8.3f ms  %9.0f keystrokes/s"
                "  (processor time p50 %6.3f ms, p99 %6.3f ms)\n",
                what, threads, threads == 1 ? " " : "s", at(f.micros, 0.5), at(f.micros, 0.99), f.micros[n - 1] / 1000,
                static_cast<double>(n) / f.seconds, at(f.cpuMicros, 0.5), at(f.cpuMicros, 0.99));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Points] [Addresses] [WorkDir]\n"
        "Type-ahead hints per keystroke through libwendle, typing addresses of a generated\n"
        "Australian set one key at a time, on one thread and on every processor, beside the\n"
        "bare look-up floor. Points: the size of the set (1000000); Addresses: addresses typed\n"
        "(10000); WorkDir: where the set is built once (hint_bench_<Points> in the current folder).\n");
    const long points = argc > 1 ? WholeNumberArgument(argv[0], "Points", argv[1]) : 1000000;
    const size_t count = argc > 2 ? static_cast<size_t>(WholeNumberArgument(argv[0], "Addresses", argv[2])) : 10000;
    // Absolute: ambrec runs in the set's folder.
    const std::string work = std::filesystem::absolute(
        argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::path("hint_bench_" + std::to_string(points)));
    if (points < 1 || count < 1) {
        std::fprintf(stderr, "Points and Addresses are positive numbers\n");
        return 1;
    }
    MakeWorkFolderOrExit(argv[0], work);
    try {
        std::printf("Release of %ld points in %s (built once)...\n", points, work.c_str());
        std::fflush(stdout);
        const Clock::time_point built = Clock::now();
        const anztest::BuiltSet set = anztest::BuildAmbrecSet(points, 5, work);
        std::printf("  ready after %.0f s\n", std::chrono::duration<double>(Clock::now() - built).count());
        anztest::UseAnzGrammars(work);
        PafDb db;
        char error[256] = "";
        if (db.Open(set.arf.c_str(), OpenPafType_Mapped, error, sizeof(error)) != 0) {
            std::fprintf(stderr, "cannot open %s: %s\n", set.arf.c_str(), error);
            return 1;
        }
        PafLibWrapper lib;
        if (lib.Load(error) != 0) {
            std::fprintf(stderr, "cannot load libwendle: %s\n", error);
            return 1;
        }
        const std::vector<anztest::TypedAddress> addresses = anztest::ChooseAddresses(db, count);
        std::vector<size_t> starts;
        const std::vector<Keystroke> keys = Keystrokes(db, addresses, starts);
        std::printf("%zu addresses, %zu keystrokes\n", addresses.size(), keys.size());
        if (keys.empty())
            return 1;
        // The processors this process may run on (taskset), else all online.
        unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
            cores = static_cast<unsigned>(CPU_COUNT(&allowed));
        const std::string name = "AU." + set.arf;
        for (unsigned threads : {1u, cores}) {
            Print("hints", threads, Run(lib, name, db, keys, starts, threads, false));
            Print("floor", threads, Run(lib, name, db, keys, starts, threads, true));
            if (cores == 1)
                break;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
