// hints_bench [Points] [Addresses] [WorkDir] [Seconds] [Countries]: type-ahead hints
// through libwendle on generated US and UK sets of Points delivery points
// (1,000,000 by default). Addresses taken from each set's raw source (10,000)
// are typed keystroke by keystroke into the address line; each keystroke asks
// for the hints and reads the first ten. Prints the median and 99th
// percentile time per keystroke and the keystrokes (hint lists) per second on
// one thread and on every processor, beside the bare prefix look-up of the
// typed words in the set's name indexes in the same run. Seconds, when given,
// caps each measurement (the addresses typed so far count); Countries (US,UK)
// picks the sets measured.

#include "common/HelpOption.h"
#include "common/files/MTFile.h"
#include "plugins/uk/gen/UkSetGenerator.h"
#include "plugins/us/bench/BenchSupport.h"
#include "plugins/us/gen/UsSetGenerator.h"

#include "bindings/paflib/PafLibWrapper.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/TstIndexFile.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using bench::Clock;

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts)
        if (!p.empty()) text += (text.empty() ? "" : " ") + p;
    return text;
}

// US addresses of the raw source: number, directions, street, suffix, city, state, ZIP code.
std::vector<std::string> UsAddresses(const std::string& source, size_t wanted) {
    std::vector<std::string> all;
    std::ifstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> c = SplitNoTrim(line, '\t');
        if (c.size() < 12 || c[0] != "D" || c[5].empty() || c[9].empty()) continue;
        all.push_back(Joined({c[9], c[4], c[5], c[6], c[7], c[1], c[2], c[3]}));
    }
    return bench::Spread(all, wanted);
}

// UK addresses of the raw source: number or building, street, locality, town, postcode.
std::vector<std::string> UkAddresses(const std::string& source, size_t wanted) {
    std::vector<std::string> all;
    std::ifstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> c = SplitNoTrim(line, '\t');
        if (c.size() < 12 || c[4].empty()) continue;
        all.push_back(Joined({c[10].empty() ? c[11] : c[10], c[4], c[5], c[1], c[0], c[3]}));
    }
    return bench::Spread(all, wanted);
}

// The typed words of a text as the index keys hold them: upper-case runs of letters and digits.
std::vector<std::string> TypedWords(const std::string& text) {
    std::vector<std::string> words(1);
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            words.back().push_back(c);
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

struct Figures {
    double median = 0, p99 = 0, perSecond = 0;
    long keystrokes = 0, failures = 0;
    double slowest = 0;
    std::string slowestText;  // the text typed at the slowest keystroke
};

// Types the addresses on the threads, each address a keystroke at a time;
// keystroke(thread, typed) does the work of one keystroke and returns false on a failure.
template <class Setup, class Keystroke>
Figures Type(const char* what, const std::vector<std::string>& addresses, int threads, double seconds, Setup setup,
             Keystroke keystroke) {
    std::vector<std::vector<double>> times(static_cast<size_t>(threads));
    std::vector<std::pair<double, std::string>> slowest(static_cast<size_t>(threads));
    std::atomic<long> failures{0}, done{0};
    const Clock::time_point start = Clock::now();
    const bool terminal = isatty(fileno(stderr));
    std::mutex progress;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            auto state = setup();
            for (size_t a = static_cast<size_t>(t); a < addresses.size(); a += static_cast<size_t>(threads)) {
                const std::string& address = addresses[a];
                for (size_t n = 1; n <= address.size(); ++n) {
                    const Clock::time_point before = Clock::now();
                    if (!keystroke(state, address.substr(0, n))) ++failures;
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
                    times[static_cast<size_t>(t)].push_back(ms);
                    if (ms > slowest[static_cast<size_t>(t)].first)
                        slowest[static_cast<size_t>(t)] = {ms, address.substr(0, n)};
                }
                const long typed = ++done;
                if (typed % 500 == 0) {
                    std::lock_guard<std::mutex> lock(progress);
                    std::fprintf(stderr, terminal ? "\r  %s: %ld of %zu addresses typed   " : "  %s: %ld of %zu addresses typed\n",
                                 what, typed, addresses.size());
                }
                if (seconds > 0 && std::chrono::duration<double>(Clock::now() - start).count() > seconds) break;
            }
        });
    for (std::thread& thread : pool) thread.join();
    if (terminal) std::fprintf(stderr, "\r%60s\r", "");
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& v : times) all.insert(all.end(), v.begin(), v.end());
    Figures f;
    f.keystrokes = static_cast<long>(all.size());
    f.failures = failures;
    if (all.empty()) return f;
    std::sort(all.begin(), all.end());
    f.median = all[all.size() / 2];
    f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    f.perSecond = static_cast<double>(all.size()) / elapsed;
    for (const auto& s : slowest)
        if (s.first > f.slowest) std::tie(f.slowest, f.slowestText) = s;
    return f;
}

struct Country {
    const char* name;     // US or UK
    const char* setName;  // the name libwendle opens
    std::string dir;
    std::vector<std::string> indexes;  // name index files of the bare look-up
    std::vector<std::string> addresses;
};

// One country: the hints through libwendle and the bare prefix look-ups, on 1 and all threads.
// Returns the one-thread median of the hints.
Figures Run(PafLibWrapper& lib, Country& country, int cores, double seconds) {
    std::vector<std::unique_ptr<TstIndexFile>> indexes;
    for (const std::string& file : country.indexes) {
        auto index = std::make_unique<TstIndexFile>();
        char error[256] = "";
        if (index->Read((country.dir + "/" + file).c_str(), error, sizeof error) == 0)
            indexes.push_back(std::move(index));
        else
            std::fprintf(stderr, "hints_bench: %s: %s\n", file.c_str(), error);
    }
    struct Typist {
        int id = 0;
        std::vector<int> buffer = std::vector<int>(500);
        char out[4096] = "";
    };
    auto hints = [&]() {
        auto typist = std::make_shared<Typist>();
        if (lib.pafOpenArfId(&typist->id, OpenPafType_Mapped, country.setName) != 0) typist->id = 0;
        return typist;
    };
    auto hint = [&](std::shared_ptr<Typist>& t, const std::string& typed) {
        if (t->id == 0) return false;
        int rc = lib.pafGetAddressHintId(t->id, "", typed.c_str(), t->out, sizeof t->out);
        for (int n = 1; rc == 0 && t->out[0] && n < 10; ++n) rc = lib.pafGetNextAddressHintId(t->id, t->out, sizeof t->out);
        return rc == 0;
    };
    auto bare = [&](std::shared_ptr<Typist>& t, const std::string& typed) {
        long found = 0;
        for (const std::string& word : TypedWords(typed))
            for (auto& index : indexes) found += index->SearchBeginWith(word.c_str(), t->buffer.data(), 500);
        return found >= 0;
    };
    auto bareSetup = [] { return std::make_shared<Typist>(); };
    Figures one;
    for (int threads : {1, cores}) {
        const Figures b = Type("bare look-up", country.addresses, threads, seconds, bareSetup, bare);
        const Figures h = Type("hints", country.addresses, threads, seconds, hints, hint);
        if (threads == 1) one = h;
        std::printf("%s %2d thread%s: hints per keystroke median %7.3f ms, p99 %7.3f ms, %8.0f keystrokes/s "
                    "(%ld keystrokes, %ld failed); bare prefix look-up median %7.3f ms, p99 %7.3f ms, %9.0f /s; "
                    "median ratio %.1f\n",
                    country.name, threads, threads == 1 ? " " : "s", h.median, h.p99, h.perSecond, h.keystrokes,
                    h.failures, b.median, b.p99, b.perSecond, b.median > 0 ? h.median / b.median : 0.0);
        std::printf("   slowest keystroke %.1f ms at \"%s\"\n", h.slowest, h.slowestText.c_str());
        std::fflush(stdout);
        if (cores == 1) break;
    }
    return one;
}

// A set made once in its folder: kept for the next run while its point count is the same.
template <class Generate>
bool ReadySet(const std::string& dir, int points, Generate generate) {
    const std::string stamp = dir + "/bench_points.txt";
    std::ifstream in(stamp);
    int made = 0;
    if (in >> made && made == points) return true;
    std::filesystem::remove_all(dir);
    const Clock::time_point start = Clock::now();
    std::string error;
    if (generate(dir, error) != 0) {
        std::fprintf(stderr, "hints_bench: %s\n", error.c_str());
        return false;
    }
    std::ofstream(stamp) << points << "\n";
    std::printf("Generated %s in %.1f s\n", dir.c_str(), std::chrono::duration<double>(Clock::now() - start).count());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Points] [Addresses] [WorkDir] [Seconds] [Countries]\n"
        "Type-ahead hints through libwendle on generated US and UK sets, typed a keystroke at a time:\n"
        "median and 99th percentile time per keystroke and keystrokes per second on one thread and on\n"
        "every processor, beside the bare prefix look-up of the typed words in the name indexes.\n"
        "Points: delivery points of each set (1000000); Addresses: typed addresses (10000);\n"
        "WorkDir: where the sets go and stay for the next run (build/hints_bench); Seconds: the most\n"
        "time of each measurement (0: type every address); Countries: US, UK or US,UK (both).\n");
    const int points = argc > 1 ? static_cast<int>(WholeNumberArgument(argv[0], "Points", argv[1], 1, INT_MAX)) : 1000000;
    const size_t wanted = argc > 2 ? static_cast<size_t>(WholeNumberArgument(argv[0], "Addresses", argv[2])) : 10000;
    const std::string work = std::filesystem::absolute(argc > 3 ? argv[3] : "build/hints_bench").string();
    MakeWorkFolderOrExit(argv[0], work);
    const double seconds = argc > 4 ? std::atof(argv[4]) : 0;
    const std::string countries = argc > 5 ? argv[5] : "US,UK";
    const int cores = bench::Processors();

    Country us{"US", "US.Bench", work + "/us", {"City.tin", "Street.tin"}, {}};
    Country uk{"UK", "UK.Bench", work + "/uk", {"PostTown.tin", "DepLoc.tin", "Street.tin", "DepStreet.tin"}, {}};
    std::printf("Sets of %d delivery points in %s; %zu addresses each\n", points, work.c_str(), wanted);
    std::fflush(stdout);
    if (!ReadySet(us.dir, points,
                  [&](const std::string& d, std::string& e) { return GenerateUsSet(d, points, 1, false, e); }) ||
        !ReadySet(uk.dir, points,
                  [&](const std::string& d, std::string& e) { return GenerateUkSet(d, points, 1, false, e); }))
        return 1;
    us.addresses = UsAddresses(us.dir + "/us_source.txt", wanted);
    uk.addresses = UkAddresses(uk.dir + "/uk_source.txt", wanted);

    const std::string config = work + "/bench.cfg";
    std::ofstream(config, std::ios::trunc) << "ARF/US/Bench=" << us.dir << "\nARF/UK/Bench=" << uk.dir << "\n";
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    PafLibWrapper lib;
    char text[256] = "";
    if (lib.Load(text) != 0) {
        std::fprintf(stderr, "hints_bench: %s\n", text);
        return 1;
    }
    for (Country* country : {&us, &uk}) {
        if (countries.find(country->name) == std::string::npos) continue;
        if (country->addresses.empty()) {
            std::fprintf(stderr, "hints_bench: no %s addresses\n", country->name);
            return 1;
        }
        const Figures one = Run(lib, *country, cores, seconds);
        std::printf("%s hints on one thread: median %.3f ms (goal under 2), 99th percentile %.3f ms (goal under 20)\n",
                    country->name, one.median, one.p99);
    }
    return 0;
}
