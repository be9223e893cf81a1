#pragma once

// Helpers of the builder's benchmark programs: clocks, a work folder, and a
// run of a job in a child process (its time, processor time and peak memory
// are its own).

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
        std::filesystem::create_directories(given);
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

}  // namespace bench
