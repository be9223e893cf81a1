#include "service/core/Daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/config/CorvaneConfig.h"
#include "common/strings/NumberText.h"

namespace {

const char* const kTempDirs[] = {"/tmp/", "/var/tmp/", "/usr/tmp/"};
const char kNotRunning[] = "Perhaps daemon currently not running.\n";

// State that the signal handler needs; set before the handler is installed.
char gsProgramName[256] = "";
char gsLockPath[PATH_MAX] = "";
// The descriptor that holds the lock, kept open for the life of the process.
int giLockFd = -1;
DaemonShutdownCallback gCallback = nullptr;
DaemonErrorLog gErrorLog = nullptr;
DaemonStopRequest gStopRequest = nullptr;
unsigned giStopGraceSeconds = 5;
volatile sig_atomic_t gbStopAsked = 0;
// Set by whichever of the orderly end and the signal path ends the process first.
std::atomic<bool> gbEnding{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used inside a signal handler");
// The parent waits for the daemon's word (SetDaemonWaitsUntilReady); the
// daemon's end of the line to it until it has spoken.
bool gbWaitUntilReady = false;
int giReadyFd = -1;
const char kReady = 'R';
// The standard streams point at /dev/null.
bool gbDetached = false;
// Daemonize is logging a failure it has already shown on standard error.
bool gbShownAlready = false;

// The end on SIGHUP: the log line, the callback, the lock file, status 0.
[[noreturn]] void EndOnShutdown() {
    syslog(LOG_INFO, "daemon shutdown");
    if (gCallback) gCallback("shutdown");
    RemoveDaemonLockFile();
    _exit(0);
}

void LogError(const char* message, int error) {
    if (gErrorLog) {
        gErrorLog(message, error);
    } else if (error) {
        syslog(LOG_ERR, "%s: (%d) %s", message, error, strerror(error));
    } else {
        syslog(LOG_ERR, "%s", message);
    }
}

// A failure that Daemonize has written on standard error itself: to the log only.
void LogShownError(const char* message, int error) {
    gbShownAlready = true;
    LogError(message, error);
    gbShownAlready = false;
}

void Progress(bool verbose, const char* format) {
    if (verbose) std::fprintf(stderr, format, gsProgramName);
}

// Opens one candidate: a regular file of the running user, never through a
// symbolic link. -1 otherwise, with errno telling why.
int OpenOwned(const char* path, int flags, mode_t mode) {
    int fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// The pid of the process holding a lock on the file, 0 when none, -1 on error.
pid_t LockHolder(int fd) {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &lock) != 0) return -1;
    return lock.l_type == F_UNLCK ? 0 : lock.l_pid;
}

// True when the process was started under the program name (the base name
// of its first argument), as the lock-file name was derived from it.
bool RunsProgram(pid_t pid, const char* programName) {
    std::string path = "/proc/" + QZ_to_string(static_cast<long>(pid)) + "/cmdline";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char first[4096];
    size_t n = std::fread(first, 1, sizeof first - 1, f);
    std::fclose(f);
    first[n] = 0;
    const char* slash = std::strrchr(first, '/');
    const char* base = slash ? slash + 1 : first;
    return std::strcmp(base, programName) == 0;
}

// The standard descriptors point at /dev/null rather than staying closed, so
// that no socket opened later takes their numbers and receives output.
void DetachStandardStreams() {
    std::fflush(nullptr);
    int null = open("/dev/null", O_RDWR);
    for (int standard = 0; standard < 3; ++standard) {
        if (null >= 0)
            dup2(null, standard);
        else
            close(standard);
    }
    if (null > 2) close(null);
    gbDetached = true;
}

// The parent of a waiting daemon: exits with 0 once the daemon is ready, else
// with the status the daemon ended with (never 0).
[[noreturn]] void WaitForDaemon(pid_t pid, int fd, bool verbose) {
    char word = 0;
    ssize_t n;
    do n = read(fd, &word, 1);
    while (n < 0 && errno == EINTR);
    close(fd);
    if (n == 1 && word == kReady) {
        Progress(verbose, "%s: exiting parent process.\n");
        std::exit(0);
    }
    int status = 0;
    pid_t ended;
    do ended = waitpid(pid, &status, 0);
    while (ended < 0 && errno == EINTR);
    int code = 1;
    if (ended == pid && WIFEXITED(status) && WEXITSTATUS(status) != 0) code = WEXITSTATUS(status);
    if (ended == pid && WIFSIGNALED(status))
        std::fprintf(stderr, "%s: daemon ended by signal %d while starting\n", gsProgramName, WTERMSIG(status));
    std::exit(code);
}

}  // namespace

void RemoveDaemonLockFile() {
    if (!gsLockPath[0] || giLockFd < 0) return;
    // The name may have been removed and taken by another instance meanwhile:
    // only the file this process holds goes.
    struct stat named, held;
    if (stat(gsLockPath, &named) == 0 && fstat(giLockFd, &held) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        unlink(gsLockPath);
    gsLockPath[0] = 0;
}

void SetDaemonErrorLog(DaemonErrorLog log) {
    gErrorLog = log;
}

void SetDaemonWaitsUntilReady(bool wait) {
    gbWaitUntilReady = wait;
}

void DaemonReady() {
    if (giReadyFd < 0) return;
    // The caller's streams are let go before the parent ends, so that whoever
    // reads them sees their end with the parent's.
    DetachStandardStreams();
    ssize_t n;
    do n = send(giReadyFd, &kReady, 1, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    close(giReadyFd);
    giReadyFd = -1;
}

bool DaemonStillAttached() {
    return !gbDetached && !gbShownAlready;
}

void MakePathAbsolute(std::string& path) {
    if (path.empty() || path[0] == '/') return;
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (!ec) path = (cwd / path).string();
}

int OpenInTempDirs(const char* path, int flags, mode_t mode, char* opened) {
    if (opened) opened[0] = 0;
    if (!path) return -1;
    const char* base = path;
    if (path[0] == '/') {
        const char* slash = std::strrchr(path, '/');
        base = slash + 1;
        if (!*base) return -1;
        int fd = std::strlen(path) < PATH_MAX ? OpenOwned(path, flags, mode) : -1;
        if (fd >= 0) {
            if (opened) QZ_strcpy(opened, path, PATH_MAX);
            return fd;
        }
    }
    for (const char* dir : kTempDirs) {
        std::string candidate = std::string(dir) + base;
        if (candidate.size() >= PATH_MAX) continue;
        int fd = OpenOwned(candidate.c_str(), flags, mode);
        if (fd >= 0) {
            if (opened) QZ_strcpy(opened, candidate.c_str(), PATH_MAX);
            return fd;
        }
    }
    return -1;
}

void Daemonize(const char* programName, const char* lockFile, bool verbose, DaemonShutdownCallback callback) {
    QZ_strcpy(gsProgramName, programName ? programName : "", sizeof gsProgramName);
    std::string failure = std::string(gsProgramName) + ": ";
    // The daemon changes to a temporary directory, where any user may place a
    // ".corvane": it and the libraries it loads keep reading the file found here.
    PinConfigFile();

    int ready[2] = {-1, -1};
    // A socket pair rather than a pipe: the daemon's word to a parent that is
    // gone already must not raise SIGPIPE.
    if (gbWaitUntilReady && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ready) != 0) {
        LogError("socketpair failed", errno);
        ready[0] = ready[1] = -1;
    }
    Progress(verbose, "%s: forking.\n");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        int error = errno;
        std::perror((failure + "fork").c_str());
        LogShownError("fork failed", error);
        std::exit(1);
    }
    if (pid > 0) {
        if (ready[0] >= 0) {
            close(ready[1]);
            WaitForDaemon(pid, ready[0], verbose);
        }
        Progress(verbose, "%s: exiting parent process.\n");
        std::exit(0);
    }
    if (ready[0] >= 0) {
        close(ready[0]);
        giReadyFd = ready[1];
    }

    // Files the daemon creates are never writable by the group or readable by others.
    Progress(verbose, "%s: changing file mode mask.\n");
    umask(027);

    Progress(verbose, "%s: creating new SID for child.\n");
    if (setsid() < 0) {
        int error = errno;
        std::perror((failure + "setsid").c_str());
        LogShownError("setsid failed", error);
        std::exit(1);
    }

    Progress(verbose, "%s: changing current directory.\n");
    for (const char* dir : kTempDirs) {
        if (chdir(dir) == 0) {
            if (verbose) std::fprintf(stderr, "%s: current directory is now %s.\n", gsProgramName, dir);
            break;
        }
    }

    Progress(verbose, "%s: ensure only one process running.\n");
    char opened[PATH_MAX];
    int fd = OpenInTempDirs(lockFile, O_RDWR | O_CREAT, 0600, opened);
    if (fd < 0) {
        LogError("open lock file failed", errno);
    } else {
        if (lockf(fd, F_TLOCK, 0) != 0) {
            std::fprintf(stderr, "%s: daemon already running\n", gsProgramName);
            LogShownError("daemon already running", 0);
            std::exit(1);
        }
        // The descriptor stays open: closing it would release the lock.
        giLockFd = fd;
        QZ_strcpy(gsLockPath, opened, sizeof gsLockPath);
        char text[32];
        int length = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
        if (pwrite(fd, text, static_cast<size_t>(length), 0) != length) LogError("write lock file failed", errno);
    }

    Progress(verbose, "%s: setting signal handler.\n");
    gCallback = callback;
    if (signal(SIGHUP, SignalHandler) == SIG_ERR) {
        std::perror((failure + "signal").c_str());
        LogShownError("error setting signal handler", 0);
    }
    // The bound on an orderly stop.
    if (gStopRequest) signal(SIGALRM, SignalHandler);
    if (callback) {
        signal(SIGABRT, SignalHandler);
        signal(SIGSEGV, SignalHandler);
    }

    Progress(verbose, "%s: logging start.\n");
    openlog(gsProgramName, LOG_PID, LOG_DAEMON);
    syslog(LOG_INFO, "daemon started");

    // A waiting daemon keeps them until DaemonReady.
    if (giReadyFd >= 0) return;
    Progress(verbose, "%s: closing stdout.\n");
    DetachStandardStreams();
}

int StopDaemon(const char* programName, const char* lockFile) {
    char opened[PATH_MAX];
    int fd = OpenInTempDirs(lockFile, O_RDONLY, 0, opened);
    if (fd < 0) {
        std::fprintf(stderr, "Cannot open temp file '%s'. %s", lockFile ? lockFile : "", kNotRunning);
        return -2;
    }
    if (lockf(fd, F_TEST, 0) == 0) {
        close(fd);
        std::fprintf(stderr, "'%s' not locked. %s", opened, kNotRunning);
        return -3;
    }
    if (errno != EACCES && errno != EAGAIN) {
        std::perror("lockf");
        close(fd);
        std::fprintf(stderr, "'%s' not locked. %s", opened, kNotRunning);
        return -4;
    }
    pid_t holder = LockHolder(fd);
    char text[256];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n < 0) {
        std::perror("reading lock file");
        return -5;
    }
    text[n] = 0;
    long pid = std::strtol(text, nullptr, 10);
    // Only the process that holds the lock, started as this program, is signalled.
    if (pid <= 0 || pid != holder) {
        std::fprintf(stderr, "No PID in lock file\n");
        return -6;
    }
    if (!RunsProgram(static_cast<pid_t>(pid), programName ? programName : "")) {
        std::fprintf(stderr, "Process %ld holding '%s' is not %s\n", pid, opened, programName ? programName : "");
        return -7;
    }
    if (kill(static_cast<pid_t>(pid), SIGHUP) != 0) {
        std::perror((std::string("killing ") + (programName ? programName : "")).c_str());
        return -7;
    }
    std::fprintf(stderr, "Shutdown signal sent to %s\n", programName ? programName : "");
    return 0;
}

void SignalHandler(int signalNumber) {
    // _exit rather than exit: other threads may be inside library calls, and
    // the destructors that exit runs would pull the libraries' state from under them.
    switch (signalNumber) {
        case SIGHUP:
            // The first SIGHUP asks the program to stop in order; the alarm
            // (or a second SIGHUP) ends it at once if that takes too long.
            if (gStopRequest && !gbStopAsked) {
                gbStopAsked = 1;
                alarm(giStopGraceSeconds ? giStopGraceSeconds : 1);
                gStopRequest();
                return;
            }
            if (gbEnding.exchange(true)) return;
            EndOnShutdown();
        case SIGALRM:
            if (!gbStopAsked || gbEnding.exchange(true)) return;
            EndOnShutdown();
        case SIGABRT:
        case SIGSEGV:
            if (gCallback) gCallback("error - shutdown");
            _exit(signalNumber);
        default:
            return;
    }
}

void SetDaemonStopRequest(DaemonStopRequest request, unsigned graceSeconds) {
    gStopRequest = request;
    giStopGraceSeconds = graceSeconds;
}

bool DaemonStopRequested() {
    return gbStopAsked != 0;
}

void EndDaemon() {
    alarm(0);
    // The signal path got there first and is ending the process.
    if (gbEnding.exchange(true))
        for (;;) pause();
    std::fflush(nullptr);
    EndOnShutdown();
}
