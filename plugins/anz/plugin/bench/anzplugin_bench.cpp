// Look-ups per second of the AU/NZ plug-in: addresses by delivery point
// identifier (Australian set, DPID index) and by address identifier (G-NAF
// set, AddrId.hin), through the searcher's GetAddress, on one thread and on
// all online processors, with the files on disk (open type 1) and mapped (3).
// Beside each figure: the bare database look-up of the same keys, measured in
// the same run. Figures count found addresses; look-ups that find none are
// counted apart as misses.
//
//   anzplugin_bench [Points] [WorkDir]

#include "common/HelpOption.h"
#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/testlib/ArfSetWriter.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// MakeSet picks from these three tables with the fixed divisors 8, 4 and 6, which must follow any
// change in the number of entries.
const char* const kStreets[] = {"HIGH", "MAIN", "STATION", "CHURCH", "VICTORIA", "QUEEN", "KING", "GEORGE"};
const char* const kTypes[] = {"ST", "RD", "AVE", "PDE"};
const char* const kStates[] = {"NSW", "VIC", "QLD", "SA", "WA", "TAS"};

// On a terminal one line is overwritten until done reaches total; in a redirected output each call
// adds a line. The flush is needed because text without a line end may otherwise stay in the
// buffer.
void Progress(const char* what, long done, long total) {
    if (isatty(STDOUT_FILENO)) {
        std::printf("\r%s: %ld of %ld", what, done, total);
        if (done >= total)
            std::printf("\n");
    } else {
        std::printf("%s: %ld of %ld\n", what, done, total);
    }
    std::fflush(stdout);
}

// points / 100 groups of 100 points, 10 groups a locality.
arfset::Set MakeSet(long points, bool gnaf) {
    arfset::Set set;
    set.gnaf = gnaf;
    set.databaseName = gnaf ? "GNAF" : "";
    set.arfFormat = ArfFormatWideLocalityNumbers;
    set.groupWidth = 4;
    // Each kind of set gets the index for the identifier that Request builds for it.
    set.dpidIndex = !gnaf;
    set.addrIdIndex = gnaf;
    // Both divisions round up, so a remainder gets a group and a locality of its own: 1001 points
    // give 11 groups in 2 localities, the second holding one group with one point.
    const long groups = (points + 99) / 100;
    const long localities = (groups + 9) / 10;
    long point = 0;
    for (long l = 0; l < localities; ++l) {
        arfset::Locality loc;
        // Run recognises a found address by the prefix TOWN, so a change of this name must be made
        // there too.
        std::snprintf(loc.rec.LocalityName, sizeof(loc.rec.LocalityName), "TOWN%07ld", l);
        std::strcpy(loc.rec.State, kStates[l % 6]);
        loc.rec.Postcode = static_cast<uint16_t>(2000 + l % 7000);
        for (long g = 0; g < 10 && point < points; ++g) {
            arfset::Group grp;
            std::strcpy(grp.rec.StreetName, kStreets[(l + g) % 8]);
            std::strcpy(grp.rec.StreetType, kTypes[g % 4]);
            for (long p = 0; p < 100 && point < points; ++p, ++point) {
                PointRec pt;
                pt.StreetNumber1 = static_cast<unsigned long long>(p + 1);
                // The identifier follows from the running point number alone, which lets Request
                // name an existing point without a list of keys. Prefix, width and the base
                // 30000000 must stay equal in both places.
                if (gnaf)
                    std::snprintf(pt.AddressId, sizeof(pt.AddressId), "GANSW%09ld", point % 1000000000);
                else
                    pt.Dpid = 30000000 + static_cast<unsigned long long>(point);
                // Every tenth point is a flat and the others carry the primary flag: p = 10 gives
                // house number 11 with flat 10 % 7 + 1 = 4.
                if (p % 10 == 0) {
                    std::strcpy(pt.FlatType, "U");
                    std::snprintf(pt.FlatNumber, sizeof(pt.FlatNumber), "%ld", p % 7 + 1);
                } else {
                    pt.PrimaryPointFlag = 'P';
                }
                grp.points.push_back(pt);
            }
            loc.groups.push_back(grp);
        }
        set.localities.push_back(loc);
    }
    // The writer's own total is ignored in favour of points. The captures are copies because the
    // callback is used after this function has returned.
    set.progress = [points, gnaf](long done, long) { Progress(gnaf ? "G-NAF points written" : "PAF points written", done, points); };
    return set;
}

std::string Request(bool gnaf, long point) {
    char id[32];
    if (gnaf)
        std::snprintf(id, sizeof(id), "GANSW%09ld", point);
    else
        std::snprintf(id, sizeof(id), "%ld", 30000000 + point);
    // Seven tabs leave seven empty fields before the identifier. The bare look-up in Run skips
    // exactly these seven characters.
    return std::string(7, '\t') + id;
}

// Look-ups per second over `threads` threads, each with a searcher of its
// own, for about a second and a half. A look-up that answers no address (the
// end record of an unknown identifier) is a miss, counted apart.
struct Figure {
    double perSecond = 0;
    long misses = 0;
};

Figure Run(PafDb& db, bool gnaf, long points, unsigned threads, bool bare) {
    std::atomic<long> failures{0}, done{0}, misses{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // The searchers are separate, but all of them, and the bare look-ups too, work on the
            // one db at the same time.
            FindPaf2 searcher(db);
            PafRec rec;
            char out[2048];
            // The thread number gives each thread its own sequence of keys. The start values are
            // fixed, so the bare run and the run through GetAddress draw the same sequences. The
            // shifts below would keep a seed of zero at zero for ever.
            unsigned long long seed = 88172645463325252ull + t;
            long count = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                // The stop flag is read once in 256 look-ups to keep its cost out of the figure; a
                // batch already begun is finished and counted.
                for (int i = 0; i < 256; ++i, ++count) {
                    seed ^= seed << 13;
                    seed ^= seed >> 7;
                    seed ^= seed << 17;
                    // The remainder keeps the point number between 0 and points - 1, the numbers
                    // MakeSet has given out; points must be above zero. The request is built in
                    // both modes, so its cost weighs on both figures.
                    const std::string request = Request(gnaf, static_cast<long>(seed % static_cast<unsigned long long>(points)));
                    // The results of the look-up before are wiped, since an old TOWN left in them
                    // would make a miss look like a hit.
                    out[0] = 0;
                    rec.Locality.LocalityName[0] = 0;
                    const int rc = bare ? db.FindByAddressId(request.c_str() + 7, rec)
                                        : searcher.GetAddress(request.c_str(), out, sizeof(out));
                    if (rc)
                        ++failures;
                    else if (bare ? std::strncmp(rec.Locality.LocalityName, "TOWN", 4) != 0
                                  : std::strstr(out, "TOWN") == nullptr)
                        ++misses;
                }
            }
            // Added once at the end of the thread, so that the threads do not compete for the
            // counter during the look-ups.
            done += count;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stop = true;
    for (std::thread& w : workers)
        w.join();
    // The time is taken after the joins, so it covers the batches that ran on after the stop, as
    // well as the start of the threads.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failures)
        std::printf("  %ld look-ups failed\n", failures.load());
    // done counts every look-up, so both failures and misses are taken off: 1000 done with 10
    // failed and 40 missed count as 950 found.
    return {static_cast<double>(done.load() - failures.load() - misses.load()) / seconds, misses.load()};
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Points] [WorkDir]\n"
        "Look-ups per second of the AU/NZ plug-in by DPID and by address identifier, on one\n"
        "thread and on every processor, on disk and mapped, beside the bare database look-up.\n"
        "Points: the size of the generated sets (1000000); WorkDir: where they are written.\n");
    const long points = argc > 1 ? WholeNumberArgument(argv[0], "Points", argv[1]) : 1000000;
    // The process number in the default name keeps runs at the same time in separate folders.
    const std::string work = argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / ("anzbench." + std::to_string(getpid()))).string();
    MakeWorkFolderOrExit(argv[0], work);
    // hardware_concurrency may answer 0 when the number is unknown; at least one thread is then
    // used.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("%ld points, %u processors\n", points, cores);
    for (bool gnaf : {false, true}) {
        const std::string dir = work + (gnaf ? "/gnaf" : "/paf");
        arfset::Write(MakeSet(points, gnaf), dir);
        Progress(gnaf ? "G-NAF points written" : "PAF points written", points, points);
        for (int type : {OpenPafType_Disk, OpenPafType_Mapped}) {
            PafDb db;
            char error[256] = "";
            if (int rc = db.Open(dir.c_str(), type, error, sizeof(error) - 1)) {
                std::printf("cannot open %s: %d %s\n", dir.c_str(), rc, error);
                return 1;
            }
            // On a single processor both rounds use one thread, and two lines of the same kind are
            // printed.
            for (unsigned threads : {1u, cores}) {
                const Figure baseline = Run(db, gnaf, points, threads, true);
                const Figure figure = Run(db, gnaf, points, threads, false);
                std::printf("%-21s open type %d, %2u thread%s: %9.0f look-ups/s through GetAddress "
                            "(%7.0f a thread); bare database look-up %9.0f/s; misses %ld and %ld\n",
                            gnaf ? "identifier (G-NAF):" : "DPID (PAF):", type, threads, threads == 1 ? " " : "s",
                            figure.perSecond, figure.perSecond / threads, baseline.perSecond, figure.misses,
                            baseline.misses);
            }
        }
    }
    // This deletes the folder with everything in it, also when it was named by the WorkDir
    // argument.
    std::filesystem::remove_all(work);
    return 0;
}
