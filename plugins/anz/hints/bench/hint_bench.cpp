// Keystroke latency of the type-ahead hints. A generated release of Points
// points is formatted once by ambrec into WorkDir (kept for later runs);
// Addresses of its street addresses are then typed keystroke by keystroke
// (the locality line, then the street line under it), each keystroke one
// GetAddressHint and up to 10 GetNextAddressHint, on one thread and on all
// online processors with a searcher each over the shared database. Beside
// each figure, the floor of the same run: per keystroke, the exact search
// of the typed street name in Street.tin and the reads of its groups.
//
//   hint_bench [Points] [Addresses] [WorkDir]

#include "common/HelpOption.h"
#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/HintHarness.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Keystroke {
    std::string locality, street, name;  // name: the street name, for the floor
};

std::vector<Keystroke> Keystrokes(PafDb& db, const std::vector<anztest::TypedAddress>& addresses) {
    std::vector<Keystroke> keys;
    for (const anztest::TypedAddress& a : addresses) {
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
    return keys;
}

struct Figures {
    std::vector<double> micros;  // per keystroke
    double seconds = 0;
};

// Keystrokes shared out over threads, each with its own searcher; floor
// does the bare index search and reads instead.
Figures Run(PafDb& db, const std::vector<Keystroke>& keys, unsigned threads, bool floor) {
    Figures f;
    f.micros.resize(keys.size());
    std::atomic<size_t> next{0};
    std::atomic<long> failures{0};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            FindPaf2 searcher(db);
            searcher.PutProperties("TimeLimit", "100000", nullptr, 0);
            char line[4096];
            int records[1000];
            PafRec rec;
            for (size_t i; (i = next.fetch_add(1)) < keys.size();) {
                const Keystroke& k = keys[i];
                const Clock::time_point begin = Clock::now();
                if (floor) {
                    const int n = db.StreetIndex().Search(k.name.c_str(), records, 1000);
                    for (int r = 0; r < n; ++r)
                        if (records[r] > 0 && db.ReadGroupRec(records[r], rec) != 0)
                            ++failures;
                } else {
                    int rc = searcher.GetAddressHint(k.locality.c_str(), k.street.c_str(), line, sizeof(line));
                    for (int n = 0; rc == 0 && n < 10 && line[0]; ++n)
                        rc = searcher.GetNextAddressHint(line, sizeof(line));
                    if (rc)
                        ++failures;
                }
                f.micros[i] = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
            }
        });
    for (std::thread& w : workers)
        w.join();
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (failures)
        std::printf("  (%ld keystrokes failed)\n", failures.load());
    return f;
}

void Print(const char* what, unsigned threads, Figures f) {
    std::sort(f.micros.begin(), f.micros.end());
    const size_t n = f.micros.size();
    auto at = [&](double q) { return f.micros[std::min(n - 1, static_cast<size_t>(q * static_cast<double>(n)))] / 1000; };
    std::printf("%-6s %3u thread%s: p50 %7.3f ms  p99 %7.3f ms  max %8.3f ms  %9.0f keystrokes/s\n", what, threads,
                threads == 1 ? " " : "s", at(0.5), at(0.99), f.micros[n - 1] / 1000,
                static_cast<double>(n) / f.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    AnswerHelp(argc, argv,
               "Usage: %s [Points] [Addresses] [WorkDir]\n"
               "Type-ahead hints per keystroke, typing addresses of a generated Australian set one\n"
               "key at a time, on one thread and on every processor, beside the bare look-up floor.\n"
               "Points: the size of the set (1000000); Addresses: addresses typed (10000); WorkDir:\n"
               "where the set is built once (hint_bench_<Points> in the current folder).\n");
    const long points = argc > 1 ? std::atol(argv[1]) : 1000000;
    const size_t count = argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 10000;
    const std::string work =
        argc > 3 ? argv[3] : (std::filesystem::current_path() / ("hint_bench_" + std::to_string(points))).string();
    try {
        std::printf("Release of %ld points in %s (built once)...\n", points, work.c_str());
        std::fflush(stdout);
        const Clock::time_point built = Clock::now();
        const anztest::BuiltSet set = anztest::BuildAmbrecSet(points, 5, work);
        std::printf("  ready after %.0f s\n", std::chrono::duration<double>(Clock::now() - built).count());
        anztest::UseAnzGrammars(work);
        PafDb db;
        char error[256] = "";
        if (db.Open(set.arf.c_str(), 1, error, sizeof(error)) != 0) {
            std::fprintf(stderr, "cannot open %s: %s\n", set.arf.c_str(), error);
            return 1;
        }
        const std::vector<anztest::TypedAddress> addresses = anztest::ChooseAddresses(db, count);
        const std::vector<Keystroke> keys = Keystrokes(db, addresses);
        std::printf("%zu addresses, %zu keystrokes\n", addresses.size(), keys.size());
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned threads : {1u, cores}) {
            Print("hints", threads, Run(db, keys, threads, false));
            Print("floor", threads, Run(db, keys, threads, true));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
