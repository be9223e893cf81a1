// dovick_bench [Points] [WorkDir]: LookupAddress calls per second through
// libwendle on a generated US set of Points delivery ranges (1,000,000 by
// default), on 1 thread and on every online processor, beside two bare
// look-ups of the same addresses in the same run: the records of the ZIP
// code (its localities from Zipcode.hin, then every Group and Point record of
// them), and the street alone (ZipStreet.hin, then the Group and Point
// records up to the range of the number).

#include "common/HelpOption.h"
#include "plugins/us/UsArfDb.h"
#include "plugins/us/UsArfSearch.h"
#include "plugins/us/bench/BenchSupport.h"
#include "plugins/us/gen/UsSetGenerator.h"

#include "bindings/paflib/PafLibWrapper.h"
#include "common/strings/StringTemplates.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::Clock;

// Measures how many address look-ups per second libwendle answers and compares that with two
// direct reads of the same set through UsArfDb. A US set is generated and its raw source turned
// into queries, which all three measurements share. Each Query holds the tab-joined line for the
// library and the separate parts that the direct reads need. main writes the configuration naming
// the set before it loads the library, then times the three kinds of work in turn, first on one
// thread and then on one per processor. The lowest ratios found are printed at the end.
struct Query {
    std::string line;  // the 13 fields of the search
    std::string zip, street, number;
};

// Street ranges of the raw source as queries: a number inside each range.
std::vector<Query> Queries(const std::string& source, size_t wanted) {
    std::vector<Query> all;
    std::ifstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> c = SplitNoTrim(line, '\t');
        // Skips rows without a street name or a low number, since neither look-up could be formed
        // from them.
        if (c.size() < 12 || c[0] != "D" || c[5].empty() || c[9].empty()) continue;
        const long low = std::atol(c[9].c_str());
        // An empty high field means a range of one number, so low stands for both ends.
        const long high = std::atol((c[10].empty() ? c[9] : c[10]).c_str());
        // Halving twice and doubling keeps the step even, so the number has the parity of low and
        // fits an odd-only or even-only range: 101 to 199 gives 101 + 24 * 2 = 149.
        const std::string number = std::to_string(low + ((high - low) / 4) * 2);
        Query q;
        q.line = Join(std::vector<std::string>{"", number, c[4], c[5], c[6], c[7], "", "", "", "", c[1], c[2], c[3]},
                      '\t');
        q.zip = c[3];
        q.street = c[5];
        q.number = number;
        all.push_back(q);
    }
    return bench::Spread(all, wanted);
}

// The Group and Point records of the query's ZIP code; false on a failed read.
bool ZipRecords(UsArfDb& db, const Query& q) {
    HashIndexSearcher zips;
    db.ZipcodeLookupBegin(q.zip.c_str(), zips);
    UsArfRec rec;
    for (int locality = 0;;) {
        if (db.ZipcodeLookupNext(locality, zips) != 0) return false;
        // Locality 0 marks the end of the matches, not a failure.
        if (locality == 0) return true;
        if (db.ReadLocalityRec(locality, rec) != 0) return false;
        // A copy, because the reads below reuse rec while the loop still needs the group bounds.
        const UsLocalityRec l = rec.oLocality;
        for (int g = l.iFirstGroup; g < l.iEndGroup; ++g) {
            if (db.ReadGroupRec(g, rec) != 0) return false;
            // The end is one past the last point and is read from rec.oGroup on every turn, so the
            // loop relies on ReadPointRec leaving that part of rec alone.
            for (int p = rec.oGroup.iFirstPoint; p < rec.oGroup.iEndPoint; ++p)
                if (db.ReadPointRec(p, rec) != 0) return false;
        }
    }
}

// The street of the query alone, through ZipStreet.hin; false on a failed read.
bool StreetRecords(UsArfDb& db, const Query& q) {
    UsArfRec rec;
    HashIndexSearcher streets;
    db.ZipStreetLookupBegin(q.zip.c_str(), q.street.c_str(), streets);
    for (;;) {
        if (db.ZipStreetLookupNext(rec, streets) != 0) return false;
        // Record number 0 marks the end of the street's groups.
        if (rec.oGroup.iRecno == 0) return true;
        for (int p = rec.oGroup.iFirstPoint; p < rec.oGroup.iEndPoint; ++p) {
            if (db.ReadPointRec(p, rec) != 0) return false;
            bool stop = false;
            // A match, or stop set by NumberInRange, ends only this group's points; the outer loop
            // goes on to the next group of the street.
            if (NumberInRange(q.number, rec.oPoint.PrimaryLow, rec.oPoint.PrimaryHigh, rec.oPoint.cPrimaryOddEven,
                              stop) ||
                stop)
                break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Points] [WorkDir]\n"
        "LookupAddress calls per second through libwendle on a generated US set, on one thread and\n"
        "on every processor, beside the bare look-ups of the same addresses in the same run.\n"
        "Points: delivery ranges of the set (1000000); WorkDir: where the set goes\n"
        "(build/dovick_bench).\n");
    const int points = argc > 1 ? static_cast<int>(WholeNumberArgument(argv[0], "Points", argv[1], 1, INT_MAX)) : 1000000;
    const std::string work = argc > 2 ? argv[2] : "build/dovick_bench";
    // Absolute, as the path also goes into the configuration file that the library uses.
    const std::string dir = std::filesystem::absolute(work + "/set").string();
    const int cores = bench::Processors();

    std::printf("Generating a US set of %d delivery ranges in %s\n", points, dir.c_str());
    std::fflush(stdout);
    const Clock::time_point generating = Clock::now();
    std::string error;
    UsSetSummary summary;
    if (GenerateUsSet(dir, points, 1, false, error, &summary) != 0) {
        std::fprintf(stderr, "dovick_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d localities, %d groups, %d ranges in %.1f s\n", summary.Localities, summary.Groups, summary.Points,
                std::chrono::duration<double>(Clock::now() - generating).count());
    const std::vector<Query> queries = Queries(dir + "/us_source.txt", 20000);
    // The workers take an index modulo the number of queries, so an empty list must not reach
    // them.
    if (queries.empty()) return 1;

    UsArfDb db;
    char text[256] = "";
    if (db.Open(dir.c_str(), OpenPafType_Mapped, text, sizeof text) != 0) {
        std::fprintf(stderr, "dovick_bench: %s\n", text);
        return 1;
    }
    const std::string config = std::filesystem::absolute(work + "/bench.cfg").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the library loads. The key ARF/US/Bench matches the name US.Bench opened below.
    std::ofstream(config, std::ios::trunc) << "ARF/US/Bench=" << dir << "\n";
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    PafLibWrapper lib;
    if (lib.Load(text) != 0) {
        std::fprintf(stderr, "dovick_bench: %s\n", text);
        return 1;
    }

    auto bare = [&](bool (*lookup)(UsArfDb&, const Query&)) {
        // lookup is captured by value because the parameter is gone once bare returns; db and
        // queries outlive the threads and are shared by them.
        return [&db, &queries, lookup](int t, long& n, Clock::time_point end) {
            // Threads start 997 queries apart, so thread 2 begins at query 1994 (modulo the list).
            // The time is checked before each call, so the last one may end a little after the
            // deadline.
            for (size_t i = static_cast<size_t>(t) * 997; Clock::now() < end; ++i, ++n)
                if (!lookup(db, queries[i % queries.size()])) return false;
            return true;
        };
    };
    auto wendle = [&](int t, long& n, Clock::time_point end) {
        int id = 0;
        // Each thread opens its own id, within the measured time.
        if (lib.pafOpenArfId(&id, OpenPafType_Mapped, "US.Bench") != 0) return false;
        bool ok = true;
        char buffer[1024];
        for (size_t i = static_cast<size_t>(t) * 997; Clock::now() < end && ok; ++i, ++n) {
            const Query& q = queries[i % queries.size()];
            // The call works in a writable buffer, so the query is copied in afresh each time; the
            // + 1 takes the terminating NUL.
            std::memcpy(buffer, q.line.c_str(), q.line.size() + 1);
            ok = lib.pafGetDpidNonAmasId(id, buffer, sizeof buffer) == 0;
        }
        lib.pafClosePafId(id);
        return ok;
    };
    double worst = 1e9, worstStreet = 1e9;
    for (int threads : {1, cores}) {
        const double zip = bench::Rate(threads, 3.0, bare(ZipRecords));
        const double street = bench::Rate(threads, 3.0, bare(StreetRecords));
        const double rate = bench::Rate(threads, 3.0, wendle);
        // A ratio is library rate over bare rate: 40,000 /s against 100,000 /s gives 0.40. A bare
        // rate of zero counts as ratio 0 instead of dividing by it.
        worst = std::min(worst, zip > 0 ? rate / zip : 0);
        worstStreet = std::min(worstStreet, street > 0 ? rate / street : 0);
        std::printf("%2d thread%s: LookupAddress %8.0f /s; bare: records of the ZIP code %8.0f /s (ratio %.2f), "
                    "street alone %8.0f /s (ratio %.2f)\n",
                    threads, threads == 1 ? " " : "s", rate, zip, zip > 0 ? rate / zip : 0, street,
                    street > 0 ? rate / street : 0);
        // With one processor the second round would repeat the first.
        if (cores == 1) break;
    }
    // The goal is only printed; the exit status does not depend on it.
    std::printf("LookupAddress through libwendle runs at %.2f of the bare look-up of the ZIP code's records (goal "
                "0.33), %.2f of the street alone\n",
                worst, worstStreet);
    return 0;
}
