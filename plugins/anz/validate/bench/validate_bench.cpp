// Validations per second of the AU/NZ plug-in through libwendle loaded by
// name: a generated release of Points points is built once by ambrec into
// WorkDir (with the DPID index), Addresses of its street addresses are
// written as exact, misspelt, incomplete and ambiguous inputs in fixed
// shares, and each is validated through pafGetDpidId (the 33-field record)
// and through pafValidateFullAddressId (free text through the address
// grammar), on one thread and on every processor with an id each, with the
// reference file mapped and on disk. Beside them, the same run's baseline:
// pafDpidToAddressId of the same points. Latency is given as wall time and
// as the calling thread's CPU time, which leaves out what a loaded machine
// gives to other work. The grammars are installed with the tables of the
// release (its reference file's "Grammars" folder).
//
//   validate_bench [Points] [Addresses] [WorkDir]

#include "bindings/paflib/PafLibWrapper.h"
#include "builder/frame/ArfRecords.h"
#include "builder/paf/ArfIndexes.h"
#include "common/HelpOption.h"
#include "datafiles/Huffman.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/HintHarness.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One case: the validation record, the free text and the point it was made from.
struct Case {
    std::string record;
    std::string text;
    unsigned long long dpid = 0;
};

// The parts of a typed address: number, street words, locality words, state, postcode.
struct Parts {
    std::string number, street, type, locality, state, postcode;
};

Parts Split(const anztest::TypedAddress& a) {
    Parts p;
    const size_t blank = a.street.find(' ');
    p.number = a.street.substr(0, blank);
    std::string rest = a.street.substr(blank + 1);
    const size_t last = rest.rfind(' ');
    p.street = last == std::string::npos ? rest : rest.substr(0, last);
    p.type = last == std::string::npos ? "" : rest.substr(last + 1);
    const size_t pc = a.locality.rfind(' ');
    p.postcode = a.locality.substr(pc + 1);
    const size_t st = a.locality.rfind(' ', pc - 1);
    p.state = a.locality.substr(st + 1, pc - st - 1);
    p.locality = a.locality.substr(0, st);
    return p;
}

std::string Record(const Parts& p) {
    std::vector<std::string> f(33);
    f[0] = p.state;
    f[1] = p.postcode;
    f[2] = p.locality;
    f[3] = p.street;
    f[4] = p.type;
    f[8] = p.number;
    std::string out;
    for (size_t i = 0; i < f.size(); ++i)
        out += (i ? "\t" : "") + f[i];
    return out;
}

std::string Text(const Parts& p) {
    std::string line1 = p.number + " " + p.street + (p.type.empty() ? "" : " " + p.type);
    std::string line2 = p.locality;
    for (const std::string& s : {p.state, p.postcode})
        if (!s.empty())
            line2 += (line2.empty() ? "" : " ") + s;
    return line1 + "\t" + line2;
}

// Shares of ten: 4 exact, 2 misspelt street, 2 incomplete (no postcode or
// no street type), 2 ambiguous (no locality, state or postcode).
std::vector<Case> MakeCases(const std::vector<anztest::TypedAddress>& addresses) {
    std::vector<Case> cases;
    for (size_t i = 0; i < addresses.size(); ++i) {
        Parts p = Split(addresses[i]);
        switch (i % 10) {
        case 4:
        case 5:
            if (p.street.size() > 3)
                p.street.erase(p.street.size() / 2, 1);
            break;
        case 6:
            p.postcode.clear();
            break;
        case 7:
            p.type.clear();
            break;
        case 8:
        case 9:
            p.locality.clear();
            p.state.clear();
            p.postcode.clear();
            break;
        default:
            break;
        }
        cases.push_back({Record(p), Text(p), addresses[i].dpid});
    }
    return cases;
}

enum class Kind { Dpid, FreeText, DpidToAddress };

// The CPU time of the calling thread, in microseconds: a call's latency
// without the time the scheduler gave to other work on a loaded machine.
double ThreadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Figures {
    std::vector<double> micros;
    std::vector<double> cpuMicros;
    double seconds = 0;
    long found = 0;
    long failures = 0;
    std::vector<char> foundCase;  // per case: the point was found
};

Figures Run(PafLibWrapper& lib, const std::string& name, const std::vector<Case>& cases, unsigned threads, Kind kind,
            int openType) {
    Figures f;
    f.micros.resize(cases.size());
    f.cpuMicros.resize(cases.size());
    f.foundCase.assign(cases.size(), 0);
    std::atomic<size_t> next{0};
    std::atomic<long> found{0}, failures{0};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            int id = 0;
            if (lib.pafOpenArfId(&id, openType, name.c_str()) != 0) {
                ++failures;
                return;
            }
            std::vector<char> buffer(4096);
            char error[256];
            for (size_t i; (i = next.fetch_add(1)) < cases.size();) {
                const Case& c = cases[i];
                const Clock::time_point begin = Clock::now();
                const double cpuBegin = ThreadCpuMicros();
                int rc = 0;
                if (kind == Kind::Dpid) {
                    std::memcpy(buffer.data(), c.record.c_str(), c.record.size() + 1);
                    rc = lib.pafGetDpidId(id, buffer.data(), static_cast<int>(buffer.size()));
                } else if (kind == Kind::FreeText) {
                    rc = lib.pafValidateFullAddressId(id, c.text.c_str(), buffer.data(),
                                                      static_cast<int>(buffer.size()), 1, error);
                } else {
                    rc = lib.pafDpidToAddressId(id, static_cast<long>(c.dpid), buffer.data(),
                                                static_cast<int>(buffer.size()));
                }
                f.cpuMicros[i] = ThreadCpuMicros() - cpuBegin;
                f.micros[i] = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
                if (rc) {
                    ++failures;
                } else {
                    const std::string dpid = anztest::Field(buffer.data(), 7);
                    if (!dpid.empty() && std::strtoull(dpid.c_str(), nullptr, 10) == c.dpid) {
                        ++found;
                        f.foundCase[i] = 1;
                    }
                }
            }
            lib.pafClosePafId(id);
        });
    for (std::thread& w : workers)
        w.join();
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.found = found;
    f.failures = failures;
    return f;
}

// The share of a case by its position (MakeCases).
int Share(size_t i) {
    const size_t k = i % 10;
    return k < 4 ? 0 : k < 6 ? 1 : k < 8 ? 2 : 3;
}

void Print(const char* what, unsigned threads, Figures f) {
    // p99 of each share, then of all.
    const char* const shares[] = {"exact", "misspelt", "incomplete", "no locality"};
    std::string byShare;
    for (int share = 0; share < 4; ++share) {
        std::vector<double> part;
        long hits = 0;
        for (size_t i = 0; i < f.micros.size(); ++i)
            if (Share(i) == share) {
                part.push_back(f.micros[i]);
                hits += f.foundCase[i];
            }
        if (part.empty())
            continue;
        std::sort(part.begin(), part.end());
        char text[64];
        std::snprintf(text, sizeof(text), "%s%s %.3f (found %ld%%)", byShare.empty() ? "" : ", ", shares[share],
                      part[std::min(part.size() - 1, part.size() * 99 / 100)] / 1000,
                      hits * 100 / static_cast<long>(part.size()));
        byShare += text;
    }
    std::sort(f.micros.begin(), f.micros.end());
    std::sort(f.cpuMicros.begin(), f.cpuMicros.end());
    const size_t n = f.micros.size();
    auto at = [&](double q) { return f.micros[std::min(n - 1, static_cast<size_t>(q * static_cast<double>(n)))] / 1000; };
    std::printf("%-16s %3u thread%s: %9.0f /s  p50 %7.3f ms  p99 %7.3f ms  max %8.3f ms  (point found %ld of %zu",
                what, threads, threads == 1 ? " " : "s", static_cast<double>(n) / f.seconds, at(0.5), at(0.99),
                f.micros[n - 1] / 1000, f.found, n);
    if (f.failures)
        std::printf(", %ld failed", f.failures);
    std::printf(")\n%-16s p99 ms by input: %s; CPU time p50 %.3f ms, p99 %.3f ms\n", "", byShare.c_str(),
                f.cpuMicros[n / 2] / 1000, f.cpuMicros[std::min(n - 1, n * 99 / 100)] / 1000);
    std::fflush(stdout);
}

// The DPID index (Dpid.in1) of the set, which the batch build leaves out.
int AddDpidIndex(const std::string& arf, int width) {
    if (std::filesystem::exists(arf + "/Dpid.in1"))
        return 0;
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(arf);
    HuffmanInitialiseCompress();
    int rc = gCodeRecs.Load("Code.cpr", nullptr, 0);
    if (rc == 0)
        rc = CreateDpidIndex(width, false);
    std::filesystem::current_path(back);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Points] [Addresses] [WorkDir]\n"
        "Validations per second and their p50/p99 latency through libwendle: exact, misspelt,\n"
        "incomplete and ambiguous addresses of a generated Australian set, through pafGetDpidId\n"
        "and pafValidateFullAddressId, on one thread and on every processor, beside\n"
        "pafDpidToAddressId of the same points. Points: the size of the set (1000000);\n"
        "Addresses: inputs validated (20000); WorkDir: where the set is built once\n"
        "(validate_bench_<Points> in the current folder).\n");
    const long points = argc > 1 ? std::atol(argv[1]) : 1000000;
    const size_t count = argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 20000;
    const std::string work =
        argc > 3 ? argv[3] : (std::filesystem::current_path() / ("validate_bench_" + std::to_string(points))).string();
    try {
        std::printf("Release of %ld points in %s (built once)...\n", points, work.c_str());
        std::fflush(stdout);
        const Clock::time_point built = Clock::now();
        const anztest::BuiltSet set = anztest::BuildAmbrecSet(points, 7, work);
        PafDb db;
        char error[256] = "";
        if (db.Open(set.arf.c_str(), 1, error, sizeof(error)) != 0) {
            std::fprintf(stderr, "cannot open %s: %s\n", set.arf.c_str(), error);
            return 1;
        }
        if (int rc = AddDpidIndex(set.arf, db.LocRecnoBytes())) {
            std::fprintf(stderr, "cannot build the DPID index of %s: %d\n", set.arf.c_str(), rc);
            return 1;
        }
        std::printf("  ready after %.0f s\n", std::chrono::duration<double>(Clock::now() - built).count());
        // The plug-in's grammars with the tables of this release.
        anztest::InstallAnzGrammars(work, set.arf);
        const std::vector<Case> cases = MakeCases(anztest::ChooseAddresses(db, count));
        std::printf("%zu inputs: 40%% exact, 20%% misspelt street, 20%% incomplete, 20%% without locality\n",
                    cases.size());
        PafLibWrapper lib;
        if (lib.Load(error) != 0) {
            std::fprintf(stderr, "cannot load libwendle: %s\n", error);
            return 1;
        }
        const std::string name = "AU." + set.arf;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (int openType : {3, 1}) {
            std::printf("Reference file %s:\n", openType == 3 ? "mapped (open type 3)" : "on disk (open type 1)");
            for (unsigned threads : {1u, cores}) {
                Print("pafGetDpidId", threads, Run(lib, name, cases, threads, Kind::Dpid, openType));
                Print("free text", threads, Run(lib, name, cases, threads, Kind::FreeText, openType));
                Print("DPID to address", threads, Run(lib, name, cases, threads, Kind::DpidToAddress, openType));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
