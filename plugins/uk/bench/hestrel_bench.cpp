// hestrel_bench [Points] [WorkDir]: postcode list requests per second through
// libwendle (all points of a postcode through GetAddress and GetNextAddress)
// on a generated UK set of Points delivery points (1,000,000 by default), on
// 1 thread and on every online processor, beside the bare look-up of the same
// postcodes in the same run: Postcode.hin, then the Point records.

#include "common/HelpOption.h"
#include "plugins/uk/UkArfDb.h"
#include "plugins/uk/gen/UkSetGenerator.h"
#include "plugins/us/bench/BenchSupport.h"

#include "bindings/paflib/PafLibWrapper.h"
#include "common/strings/StringTemplates.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using bench::Clock;

// Postcodes of the raw source, spread over it.
std::vector<std::string> Postcodes(const std::string& source, size_t wanted) {
    std::set<std::string> seen;
    std::vector<std::string> all;
    std::ifstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> c = SplitNoTrim(line, '\t');
        // Column 3 is the postcode; insert reports true at its first sight, so the list holds
        // distinct postcodes in source order.
        if (c.size() > 3 && seen.insert(c[3]).second) all.push_back(c[3]);
    }
    return bench::Spread(all, wanted);
}

// The records a postcode list needs at least: its points from the index,
// each Point record read. False on a failed read.
bool BareLookup(UkArfDb& db, const std::string& postcode) {
    HashIndexSearcher searcher;
    db.PostcodeLookupBegin(postcode.c_str(), searcher);
    UkArfRec rec;
    // Point 0 marks the end of the postcode's points, so it is tested before the record is read.
    for (int point = 0;;) {
        if (db.PostcodeLookupNext(point, searcher) != 0) return false;
        if (point == 0) return true;
        if (db.ReadPointRec(point, rec) != 0) return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Points] [WorkDir]\n"
        "Postcode list requests per second through libwendle on a generated UK set, on one thread\n"
        "and on every processor, beside the bare look-up of the same postcodes in the same run.\n"
        "Points: delivery points of the set (1000000); WorkDir: where the set goes\n"
        "(build/hestrel_bench).\n");
    const int points = argc > 1 ? static_cast<int>(WholeNumberArgument(argv[0], "Points", argv[1], 1, INT_MAX)) : 1000000;
    const std::string work = argc > 2 ? argv[2] : "build/hestrel_bench";
    const std::string dir = std::filesystem::absolute(work + "/set").string();
    const int cores = bench::Processors();

    std::printf("Generating a UK set of %d delivery points in %s\n", points, dir.c_str());
    std::fflush(stdout);
    const Clock::time_point generating = Clock::now();
    std::string error;
    UkSetSummary summary;
    if (GenerateUkSet(dir, points, 1, false, error, &summary) != 0) {
        std::fprintf(stderr, "hestrel_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d localities, %d groups, %d points in %.1f s\n", summary.Localities, summary.Groups, summary.Points,
                std::chrono::duration<double>(Clock::now() - generating).count());
    const std::vector<std::string> postcodes = Postcodes(dir + "/uk_source.txt", 20000);
    if (postcodes.empty()) return 1;

    // This one database serves the bare look-ups of all threads, while each library worker opens
    // an id of its own.
    UkArfDb db;
    char text[256] = "";
    if (db.Open(dir.c_str(), OpenPafType_Mapped, text, sizeof text) != 0) {
        std::fprintf(stderr, "hestrel_bench: %s\n", text);
        return 1;
    }
    const std::string config = std::filesystem::absolute(work + "/bench.cfg").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // library is loaded. Its entry belongs to the name UK.Bench that the workers open.
    std::ofstream(config, std::ios::trunc) << "ARF/UK/Bench=" << dir << "\n";
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    PafLibWrapper lib;
    if (lib.Load(text) != 0) {
        std::fprintf(stderr, "hestrel_bench: %s\n", text);
        return 1;
    }

    auto bare = [&](int t, long& n, Clock::time_point end) {
        // Thread t starts 997 * t postcodes into the list and wraps round at its end, so threads
        // do not walk the same postcodes in step. A failed look-up ends the worker with false.
        for (size_t i = static_cast<size_t>(t) * 997; Clock::now() < end; ++i, ++n)
            if (!BareLookup(db, postcodes[i % postcodes.size()])) return false;
        return true;
    };
    auto wendle = [&](int t, long& n, Clock::time_point end) {
        int id = 0;
        if (lib.pafOpenArfId(&id, OpenPafType_Mapped, "UK.Bench") != 0) return false;
        // An answer that begins with 26 TABs is taken as the empty record that ends a list.
        const std::string empty(26, '\t');
        bool ok = true;
        char out[2048];
        for (size_t i = static_cast<size_t>(t) * 997; Clock::now() < end && ok; ++i, ++n) {
            const std::string request = postcodes[i % postcodes.size()];
            // The first call already returns an entry, so a postcode without points ends the loop
            // below before any further call.
            ok = lib.pafGetAddressId(id, request.c_str(), out, sizeof out) == 0;
            // The whole list is read, since the bare look-up also reads each point of the
            // postcode; stopping early would make the ratio meaningless.
            while (ok && std::strncmp(out, empty.c_str(), empty.size()) != 0)
                ok = lib.pafGetNextAddressId(id, out, sizeof out) == 0;
        }
        // Reached after a failed request too, because the loop leaves through ok and not by a
        // return; an id that was opened is thus closed.
        lib.pafClosePafId(id);
        return ok;
    };
    // Starts far above any real ratio, so the first measured one replaces it.
    double worst = 1e9;
    for (int threads : {1, cores}) {
        // Both rates are taken with the same thread count, one after the other, so that the ratio
        // compares like with like.
        const double floor = bench::Rate(threads, 3.0, bare);
        const double rate = bench::Rate(threads, 3.0, wendle);
        // A bare rate of 0 gives ratio 0 instead of a division by zero.
        const double ratio = floor > 0 ? rate / floor : 0;
        worst = std::min(worst, ratio);
        std::printf("%2d thread%s: postcode lists %9.0f /s, bare look-up %9.0f /s, ratio %.2f\n", threads,
                    threads == 1 ? " " : "s", rate, floor, ratio);
        // With one processor the second round would repeat the first.
        if (cores == 1) break;
    }
    // The lower ratio of the rounds is reported; the goal is printed for the reader and does not
    // change the exit code.
    std::printf("Postcode lists through libwendle run at %.2f of the bare look-up (goal 0.33)\n", worst);
    return 0;
}
