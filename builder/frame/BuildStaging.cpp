#include "builder/frame/BuildStaging.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "common/Portability.h"
#include "common/files/ReplacingFile.h"
#include "common/files/SetCommit.h"

namespace fs = std::filesystem;

namespace {

// The characters from..to as a number, 0 when they are not all digits (or too many).
long Digits(const std::string& text, size_t from, size_t to) {
    if (from >= to || to - from > 9) return 0;
    long value = 0;
    for (size_t i = from; i < to; ++i) {
        if (!isdigit(static_cast<unsigned char>(text[i]))) return 0;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool Running(long pid) { return pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// Removes the staging in the set's folder whose process the test picks.
void RemoveStaging(const fs::path& folder, const std::function<bool(long)>& whose) {
    std::error_code ec;
    std::vector<fs::path> gone;
    for (const fs::directory_entry& e : fs::directory_iterator(folder / "tmp", ec))
        if (e.is_directory(ec) && !e.is_symlink(ec) && whose(StagingNameProcess(e.path().filename().string(), true)))
            gone.push_back(e.path());
    // Beside the set: its folder and the folder of its grammar tables.
    const std::vector<fs::path> folders{folder, folder / "Grammars"};
    for (const fs::path& f : folders)
        for (const fs::directory_entry& e : fs::directory_iterator(f, ec))
            if (e.is_regular_file(ec) && whose(StagingNameProcess(e.path().filename().string(), false)))
                gone.push_back(e.path());
    for (const fs::path& p : gone) fs::remove_all(p, ec);
}

struct StopState {
    std::mutex lock;
    std::string folder;
    std::vector<std::string> staging, sets;
    int pipe[2] = {-1, -1};
    bool exiting = false;  // the process is ending by itself: a stop does nothing
};

// Never destroyed: the stop's thread may read it while the process ends.
StopState& Stop() {
    static StopState* state = new StopState;
    return *state;
}

// A stop under way finishes before the process ends by itself (its own
// _exit ends it); one that comes later does nothing.
void OnExit() {
    std::lock_guard<std::mutex> guard(Stop().lock);
    Stop().exiting = true;
}

void OnStopSignal(int signal) {
    const unsigned char code = static_cast<unsigned char>(signal);
    const int saved = errno;
    (void)!write(Stop().pipe[1], &code, 1);
    errno = saved;
}

// "d/m/yyyy hh:mm:ss - message", as WriteLog writes it.
void AppendLogLine(const std::string& path, const std::string& message) {
    time_t now = time(nullptr);
    struct tm t {};
    Localtime(&now, t);
    if (FILE* log = fopen(path.c_str(), "a")) {
        fprintf(log, "%d/%d/%d %02d:%02d:%02d - %s\n", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min,
                t.tm_sec, message.c_str());
        fclose(log);
    }
}

void* WatchProc(void*) {
    unsigned char code = 0;
    for (;;) {
        const ssize_t n = read(Stop().pipe[0], &code, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        return nullptr;
    }
    const int signal = code;
    // A commit being made is finished first (with its clean-up), and none
    // begins after it.
    SetCommitProcessMutex().lock();
    StopState& state = Stop();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.exiting) {
        SetCommitProcessMutex().unlock();
        return nullptr;
    }
    const std::string message =
        std::string("Stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + ": the build's staging is removed";
    fprintf(stderr, "\n%s\n", message.c_str());
    std::error_code ec;
    for (const std::string& folder : state.staging) fs::remove_all(folder, ec);
    ReplacingFile::RemoveAllTemporary();
    const long self = getpid();
    std::vector<std::string> sets = state.sets;
    sets.push_back(state.folder);
    for (const std::string& folder : sets) RemoveStaging(folder, [self](long pid) { return pid == self; });
    AppendLogLine(state.folder + "/" + kBuilderLogPath, message);
    _exit(128 + signal);
}

}  // namespace

long StagingNameProcess(const std::string& name, bool inTmp) {
    if (inTmp) {
        for (const char* prefix : {"batch.", "FictitiousStage."}) {
            const std::string p = prefix;
            if (name.size() > p.size() && name.compare(0, p.size(), p) == 0) return Digits(name, p.size(), name.size());
        }
        return 0;
    }
    const size_t stage = name.rfind(".stage-");
    if (stage != std::string::npos && stage > 0) {
        const size_t from = stage + 7;
        size_t to = name.find('.', from);
        if (to == std::string::npos) to = name.size();
        return Digits(name, from, to);
    }
    // "<name>.<pid>.<n>.tmp"
    if (name.size() < 8 || name.compare(name.size() - 4, 4, ".tmp") != 0) return 0;
    const size_t end = name.size() - 4;
    const size_t counter = name.rfind('.', end - 1);
    if (counter == std::string::npos || counter == 0 || counter + 1 == end || end - counter > 10) return 0;
    for (size_t i = counter + 1; i < end; ++i)
        if (!isdigit(static_cast<unsigned char>(name[i]))) return 0;
    const size_t pid = name.rfind('.', counter - 1);
    if (pid == std::string::npos || pid == 0) return 0;
    return Digits(name, pid + 1, counter);
}

int PrepareBuildFolder(const std::string& folder) {
    std::string error;
    if (int rc = FinishSetCommit(folder, error)) {
        fprintf(stderr, "\nERROR: %s\n", error.c_str());
        return rc;
    }
    RemoveStaging(folder.empty() ? fs::path(".") : fs::path(folder), [](long pid) { return pid > 0 && !Running(pid); });
    return 0;
}

void WatchForStopSignals(const std::string& folder) {
    StopState& state = Stop();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        std::error_code ec;
        const fs::path absolute = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec);
        state.folder = absolute.lexically_normal().string();
    }
    if (state.pipe[0] >= 0 || pipe2(state.pipe, O_CLOEXEC) != 0) return;
    // What the stop uses is made before the exit hook is registered, so that
    // it is destroyed after the hook has run (none is open yet: nothing goes).
    ReplacingFile::RemoveAllTemporary();
    atexit(OnExit);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, WatchProc, nullptr) != 0) return;
    pthread_setname_np(thread, kStopWatchThreadName);
    pthread_detach(thread);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void RegisterStaging(const std::string& folder) {
    std::lock_guard<std::mutex> guard(Stop().lock);
    Stop().staging.push_back(folder);
}

void UnregisterStaging(const std::string& folder) {
    std::lock_guard<std::mutex> guard(Stop().lock);
    std::vector<std::string>& list = Stop().staging;
    list.erase(std::remove(list.begin(), list.end(), folder), list.end());
}

void RegisterSetFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(Stop().lock);
    Stop().sets.push_back(folder);
}
