// ambrec_bench: the time of a whole Australian PAF build against the floor
// that any builder pays (one pass that reads every raw line with its reader
// and one sort of the point keys), on a generated release.
//
//   ambrec_bench [POINTS] [DIR]
//
// POINTS defaults to 1000000; DIR (default: a new folder under $TMPDIR or
// /tmp) receives the raw release and the ARF.

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/bench/BenchSupport.h"
#include "builder/bench/PafBenchSet.h"
#include "builder/frame/Console.h"
#include "builder/gen/RawPafGenerator.h"
#include "builder/paf/FormatPafDriver.h"
#include "builder/paf/RawPafRecords.h"
#include "common/HelpOption.h"
#include "datafiles/DbIndex.h"
#include "common/Portability.h"
#include "datafiles/Huffman.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Adds user and system time, so time spent in the kernel on file reads counts too. With
// RUSAGE_SELF, as Floor calls it, child processes are left out.
double CpuSeconds(int who) {
    struct rusage u {};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reads one raw file through its record reader and returns how many lines the reader accepted, or
// -1 when the file can't be opened. Only the RawPointRec instance touches keys, so the other calls
// may pass nullptr but that one needs a real vector.
template <class Record>
long ReadAll(const std::string& path, std::vector<std::array<unsigned char, 15>>* keys) {
    FILE* in = fopen(path.c_str(), "r");
    if (!in) return -1;
    char line[1024];
    long n = 0;
    while (fgets_(line, sizeof line, in)) {
        Record r;
        if (r.ReadRaw(line) == 0) ++n;
        if constexpr (std::is_same_v<Record, RawPointRec>) {
            // Eleven bytes of sort key, then four of data. Numbers go in with the high byte first,
            // so comparing bytes from the left orders them by value: group 74565 (0x012345)
            // becomes 1, 35, 69.
            std::array<unsigned char, 15> key{};
            uint32_t group = static_cast<uint32_t>(r.GroupId);
            key[0] = static_cast<unsigned char>(group >> 16);
            key[1] = static_cast<unsigned char>(group >> 8);
            key[2] = static_cast<unsigned char>(group);
            // A street number of 0 counts as absent, and the postal number takes its place in the
            // key.
            unsigned long long number = r.StreetNumber1 ? r.StreetNumber1 : r.PostalNumber;
            key[3] = static_cast<unsigned char>(number >> 16);
            key[4] = static_cast<unsigned char>(number >> 8);
            key[5] = static_cast<unsigned char>(number);
            key[6] = static_cast<unsigned char>(r.StreetNumberSuffix1[0]);
            // atol gives 0 for text that doesn't start with a number, so an empty flat sorts as
            // flat 0. Two bytes are kept: flat 300 becomes 1, 44.
            long flat = atol(r.FlatNumber);
            key[7] = static_cast<unsigned char>(flat >> 8);
            key[8] = static_cast<unsigned char>(flat);
            key[9] = static_cast<unsigned char>(r.Level[0]);
            key[10] = static_cast<unsigned char>(atol(r.LevelNumber));
            // The running line count fills the last four bytes as the record's data and takes no
            // part in the key.
            memcpy(key.data() + 11, &n, 4);
            keys->push_back(key);
        }
    }
    fclose(in);
    return n;
}

// The floor: every raw line through its reader, the point keys sorted once
// by the external sort every builder step uses (DbIndex, 32 MiB of memory).
double Floor(const std::string& prefix, const std::string& work, long& lines, double& cpu) {
    // Both clocks start before the first file is opened, so the floor covers reading, building the
    // keys in memory and sorting.
    double cpuStart = CpuSeconds(RUSAGE_SELF);
    auto start = Clock::now();
    std::vector<std::array<unsigned char, 15>> keys;
    lines = ReadAll<RawCodeRec>(prefix + "CODE.DAT", nullptr) + ReadAll<RawLocalityRec>(prefix + "LOCALITY.DAT", nullptr) +
            ReadAll<RawSynonymRec>(prefix + "SYNONYM.DAT", nullptr) +
            ReadAll<RawBorderRec>(prefix + "BORDERING_LOCALITY.DAT", nullptr) +
            ReadAll<RawGroupRec>(prefix + "GROUP.DAT", nullptr) +
            ReadAll<RawAlternStreetRec>(prefix + "STREET_ALTERNATE.DAT", nullptr) +
            ReadAll<RawPointRec>(prefix + "POINT.DAT", &keys) +
            ReadAll<RawBuildingRec>(prefix + "BLDG_PROP_NAME.DAT", nullptr);
    // The 11 and 4 must match the split of the 15-byte arrays, since AddRec below gets its data
    // from offset 11. Duplicates are allowed because several points can share the same key bytes.
    DbIndex sort((work + "/FloorSort").c_str(), 9, 11, 4, DbIndex::duplicates_allowed, 100);
    if (sort.OpenCreate(33554432, 0) != 0) return -1;
    for (const auto& key : keys) sort.AddRec(key.data(), key.data() + 11);
    if (sort.EndCreate(DbIndex::create_sorted_file, nullptr) != 0) return -1;
    cpu = CpuSeconds(RUSAGE_SELF) - cpuStart;
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [Points] [WorkDir]\n"
        "The time of a whole Australian PAF build (ambrec) beside the floor any builder pays: one\n"
        "pass reading every raw line and one sort of the point keys, on a generated release.\n"
        "Points: the size of the release (1000000); WorkDir: where the release and the set go\n"
        "(a new folder under $TMPDIR or /tmp).\n");
    long points = argc > 1 ? WholeNumberArgument(argv[0], "Points", argv[1]) : 1000000;
    std::string dir = bench::WorkFolder(argc > 2 ? argv[2] : nullptr, "ambrec_bench");
    const std::string raw = dir + "/raw", arf = dir + "/arf";
    std::filesystem::create_directories(raw);
    std::filesystem::remove_all(arf);
    std::filesystem::create_directories(arf);

    printf("Generating a release of %ld points in %s ...\n", points, raw.c_str());
    fflush(stdout);
    if (!bench::GenerateRawPafRelease(raw, points)) return 1;

    // Each figure is the best of a few runs: the machine may be busy.
    long lines = 0;
    double floor = 1e30, floorCpu = 1e30;
    for (int run = 0; run < 3; ++run) {
        double cpu = 0;
        double wall = Floor(raw + "/PAF_V2010-1_", dir, lines, cpu);
        // The smallest wall and processor times are kept separately, so the two figures may come
        // from different runs.
        floor = std::min(floor, wall);
        floorCpu = std::min(floorCpu, cpu);
        // The sort's output goes before the next run, so that each one starts without it.
        std::filesystem::remove(dir + "/FloorSort.in9");
    }

    // The batch in a child process, so that its peak memory is its own.
    double batch = 1e30, batchCpu = 1e30;
    long peak = 0;
    bool finished = true;
    for (int run = 0; run < 2; ++run) {
        // The old set is cleared before the clock starts, so the removal isn't part of the
        // measured time.
        std::filesystem::remove_all(arf);
        std::filesystem::create_directories(arf);
        fflush(stdout);
        auto start = Clock::now();
        pid_t child = fork();
        if (child == 0) {
            // The working directory becomes the set's folder, where the parent later looks for
            // tmp/FormatArf.log.
            if (chdir(arf.c_str()) != 0 || !freopen("/dev/null", "w", stderr)) _exit(2);
            HuffmanInitialiseCompress();
            // The stream reads straight from this string, which must outlive the batch; it does,
            // as the child leaves through _exit inside this block.
            std::string answers = "2010\n1\nn\ny\ny\n";
            FILE* in = fmemopen(answers.data(), answers.size(), "r");
            SetConsoleInput(in);
            FormatPafBatch(raw.c_str());
            _exit(0);
        }
        int status = 0;
        struct rusage usage {};
        // wait4 reports the usage of this one child, so the generator and the floor runs don't add
        // to its peak memory.
        wait4(child, &status, 0, &usage);
        batch = std::min(batch, Seconds(start));
        batchCpu = std::min(batchCpu, static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
        peak = std::max(peak, static_cast<long>(usage.ru_maxrss));
        std::string log;
        if (FILE* f = fopen((arf + "/tmp/FormatArf.log").c_str(), "r")) {
            char line[1024];
            while (fgets(line, sizeof line, f)) log += line;
            fclose(f);
        }
        // The child exits with 0 whatever the batch returns, so the closing log message is needed
        // as well. A missing log leaves the string empty and counts as unfinished, and one failed
        // run marks the whole benchmark.
        finished = finished && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                   log.find("Format PAF files Batch - finished.") != std::string::npos;
    }

    printf("Points:                      %ld (%ld raw lines)\n", points, lines);
    printf("Floor (read every line, sort the point keys): %.2f s (processor %.2f s)\n", floor, floorCpu);
    printf("Whole batch:                 %.2f s (processor %.2f s)%s\n", batch, batchCpu,
           finished ? "" : "  (did not finish: see the log)");
    printf("Ratio batch / floor:         %.1f (processor time %.1f; goal: at most 10)\n", floor > 0 ? batch / floor : 0.0,
           floorCpu > 0 ? batchCpu / floorCpu : 0.0);
    printf("Peak memory of the batch:    %ld MB\n", peak / 1024);
    printf("ARF in %s\n", arf.c_str());
    // The exit code tells only whether the batches finished: a ratio of 12, above the goal, still
    // gives 0.
    return finished ? 0 : 1;
}
