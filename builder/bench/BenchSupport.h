#pragma once

// Helpers of the builder's benchmark programs: clocks, a work folder, and a
// run of a job in a child process (its time, processor time and peak memory
// are its own).

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/ByteOrder.h"
#include "common/HelpOption.h"
#include "datafiles/Huffman.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

inline double CpuSeconds(const struct rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double CpuSeconds(int who) {
    struct rusage u {};
    getrusage(who, &u);
    return CpuSeconds(u);
}

// The folder given, or a new one under $TMPDIR (or /tmp) named after the program.
inline std::string WorkFolder(const char* given, const char* program) {
    if (given) {
        MakeWorkFolderOrExit(program, given);
        return given;
    }
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + program + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        perror("mkdtemp");
        exit(1);
    }
    return name.data();
}

struct ChildRun {
    double wall = 0, cpu = 0;
    long peakKb = 0;
    int exitCode = -1;
};

// Runs job in a child process with the folder as its working directory and
// standard error sent to /dev/null; the job's result is the exit code.
inline ChildRun RunInChild(const std::string& folder, const std::function<int()>& job) {
    ChildRun run;
    fflush(stdout);
    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0 || !freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout))
            _exit(2);
        _exit(job() & 0xFF);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    run.wall = Seconds(start);
    run.cpu = CpuSeconds(usage);
    run.peakKb = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The best of runs of a floor timed in this process (its processor time with
// it); count is what the last run counted. False when a run fails.
inline bool BestFloor(int runs, const std::function<int(long&)>& floor, ChildRun& best, long& count) {
    best.wall = 1e30;
    for (int run = 0; run < runs; ++run) {
        double cpuStart = CpuSeconds(RUSAGE_SELF);
        auto start = Clock::now();
        if (floor(count) != 0) return false;
        double wall = Seconds(start);
        if (wall < best.wall) {
            best.wall = wall;
            best.cpu = CpuSeconds(RUSAGE_SELF) - cpuStart;
        }
    }
    return true;
}

// The best of runs of a job in a child, each after prepare; the peak memory is
// the largest of the runs, and finished says whether every run succeeded.
inline ChildRun BestChildRun(int runs, const std::string& folder, const std::function<void()>& prepare,
                             const std::function<int()>& job, bool& finished) {
    ChildRun best;
    best.wall = 1e30;
    finished = true;
    for (int run = 0; run < runs; ++run) {
        prepare();
        ChildRun r = RunInChild(folder, job);
        finished = finished && r.exitCode == 0;
        long peak = std::max(best.peakKb, r.peakKb);
        if (r.wall < best.wall) best = r;
        best.peakKb = peak;
    }
    return best;
}

// A job run in a child process with its standard error appended to a log:
// whether it succeeded, its time and its peak memory.
struct LoggedRun {
    bool ok = false;
    double seconds = 0;
    long peakKb = 0;
};

inline LoggedRun RunLogged(const std::string& directory, const std::string& log, const std::function<int()>& job) {
    fflush(stdout);
    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0 || !freopen(log.c_str(), "a", stderr)) _exit(2);
        HuffmanInitialiseCompress();
        _exit(job() == 0 ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    LoggedRun run;
    run.seconds = Seconds(start);
    run.peakKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The number of points of a built set (0 when it has none).
inline long PointsOfSet(const std::string& arf) {
    FILE* f = fopen((arf + "/Point.cdb").c_str(), "rb");
    if (!f) return 0;
    unsigned char count[4] = {};
    const bool read = fread(count, 1, 4, f) == 4;
    fclose(f);
    return read ? static_cast<long>(ReadLittleEndian32(count)) : 0;
}

// The ratio of a build to its floor and the build's peak memory.
inline void PrintRatioAndMemory(const ChildRun& floor, const ChildRun& build) {
    printf("Ratio build / floor:         %.1f (processor time %.1f; goal: at most 4)\n",
           floor.wall > 0 ? build.wall / floor.wall : 0.0, floor.cpu > 0 ? build.cpu / floor.cpu : 0.0);
    printf("Peak memory of the build:    %ld MB\n", build.peakKb / 1024);
}

// What a formatter's benchmark prints about its figures.
struct FloorAndBuildText {
    const char* counted;     // "Points:                      "
    const char* floor;       // "Floor (read every line, sort the point keys)"
    const char* build;       // "Whole -a build:              "
    const char* unfinished;  // where to look when the build did not finish
    const char* result;      // "Reference-file set in "
};

// The common run of a formatter's benchmark in its work folder: the floor (best
// of 3) beside the whole build (best of 2, work files removed before each),
// the figures, the ratio and the peak memory. Returns the program's exit code.
inline int FloorAndBuild(const std::string& folder, long written, const std::function<int(long&)>& floorJob,
                         const std::function<void()>& prepare, const std::function<int()>& buildJob,
                         const FloorAndBuildText& text) {
    if (chdir(folder.c_str()) != 0) {
        perror(folder.c_str());
        return 1;
    }
    // Each figure is the best of a few runs: the machine may be busy.
    ChildRun floor;
    long counted = 0;
    if (!BestFloor(3, floorJob, floor, counted)) {
        fprintf(stderr, "The floor could not read %s\n", folder.c_str());
        return 1;
    }
    bool finished = true;
    ChildRun build = BestChildRun(2, folder, prepare, buildJob, finished);
    printf("%s%ld read of %ld written\n", text.counted, counted, written);
    printf("%s: %.2f s (processor %.2f s)\n", text.floor, floor.wall, floor.cpu);
    printf("%s%.2f s (processor %.2f s)%s%s%s\n", text.build, build.wall, build.cpu,
           finished ? "" : "  (did not finish: see ", finished ? "" : text.unfinished, finished ? "" : ")");
    PrintRatioAndMemory(floor, build);
    printf("%s%s\n", text.result, folder.c_str());
    return finished ? 0 : 1;
}

}  // namespace bench
