/*
 * Exercises the lock-file lookup, the stop command, the SIGHUP handling and the start handshake
 * with real files, pipes and child processes. A test that needs a process to signal or to turn
 * into a daemon forks one, learns through a pipe how far it has come, and judges it by its wait
 * status. The children leave by _exit, by EndDaemon or by a signal and never return into the test
 * framework, which would otherwise run the remaining tests a second time.
 */
#include "service/core/Daemon.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/TestScratch.h"
#include "common/config/CorvaneConfig.h"

namespace {

// The temporary directories are shared, so the process id keeps two test runs at the same time
// from using one name.
std::string UniqueName(const char* what) {
    return std::string("corvane_daemon_test_") + what + "_" + std::to_string(getpid()) + ".lock";
}

TEST(DaemonTest, OpenInTempDirsFallsBackAndRefusesLinks) {
    TestScratch scratch;
    char opened[PATH_MAX];
    std::string name = UniqueName("fallback");
    std::string tmp = "/tmp/" + name;
    // An absolute path in a missing folder falls back to the name in /tmp/.
    int fd = OpenInTempDirs((scratch.Dir() + "/missing/" + name).c_str(), O_RDWR | O_CREAT, 0600, opened);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(opened, tmp);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    close(fd);
    unlink(tmp.c_str());

    // The path is a directory and its base name is empty, so neither the path nor a temporary
    // directory offers a regular file. The buffer still holds the /tmp/ path of the call before,
    // which shows that it is emptied on failure too.
    EXPECT_EQ(OpenInTempDirs((scratch.Dir() + "/").c_str(), O_RDONLY, 0, opened), -1);
    EXPECT_STREQ(opened, "");

    // A lock file under a folder longer than 255 characters is opened there, its path whole.
    const std::string deep = scratch.Path(std::string(150, 'f') + "/" + std::string(150, 'g'));
    // Each folder name has 150 characters, within the usual limit of 255 for a single name, while
    // the two together with their slash pass 300.
    std::filesystem::create_directories(deep);
    fd = OpenInTempDirs((deep + "/" + name).c_str(), O_RDWR | O_CREAT, 0600, opened);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(std::string(opened), deep + "/" + name);

    // A symbolic link under the name is never followed.
    std::string target = scratch.Write("target", "data");
    std::string link = scratch.Path(name);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The link stands in both places, so the direct attempt and the /tmp/ fallback each meet one.
    ASSERT_EQ(symlink(target.c_str(), tmp.c_str()), 0);
    fd = OpenInTempDirs(link.c_str(), O_RDONLY, 0, opened);
    EXPECT_NE(std::string(opened), link);
    EXPECT_NE(std::string(opened), tmp);
    // Without O_CREAT a descriptor can only come from a file already present under this name in a
    // later temporary directory. The test therefore rules out the two links and does not insist on
    // -1.
    if (fd >= 0) {
        close(fd);
        unlink(opened);
    }
    unlink(tmp.c_str());
}

// A child holds the lock; the parent tries to stop it.
class LockHolder {
  public:
    // The lock must belong to another process, because a process's own lockf locks never conflict
    // with its own lock tests. The constructor returns only after the child has reported its
    // attempt, so the lock is in place when StopDaemon looks. The file must exist already, as it
    // is opened without O_CREAT.
    explicit LockHolder(const std::string& path) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(release), 0);
        pid = fork();
        if (pid == 0) {
            // A test run started with SIGHUP ignored (nohup) would leave the
            // holder deaf to the stop signal.
            signal(SIGHUP, SIG_DFL);
            // The child must drop its copy of the write end. Otherwise its read below would never
            // see end of file when the parent closes the other copy, and the destructor would wait
            // forever.
            close(release[1]);
            int fd = open(path.c_str(), O_RDWR);
            char c = lockf(fd, F_TLOCK, 0) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &c, 1);
            (void)!read(release[0], &c, 1);
            _exit(0);
        }
        // Starting from 0 makes a child that died before reporting fail the check for 'y'.
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        close(ready[0]);
        close(ready[1]);
        close(release[0]);
    }
    ~LockHolder() {
        close(release[1]);
        // When the test has already collected the child, this call fails at once and leaves status
        // as it was.
        waitpid(pid, &status, 0);
    }
    pid_t pid = 0;
    int status = 0;
    // Carries no data: closing the write end is what lets the child go.
    int release[2];
};

TEST(DaemonTest, StopDaemonSignalsOnlyTheHolderRunningTheProgram) {
    TestScratch scratch;
    std::string lock = scratch.Path("server.lock");
    // The holder is forked without an exec, so it runs this same executable, and its file name is
    // the program name StopDaemon has to find.
    std::string self = std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe")).filename();
    EXPECT_EQ(StopDaemon("server", (scratch.Dir() + "/nothere/" + UniqueName("none")).c_str()), -2);
    // The file exists but nobody locks it, so the result is -3 and the number in it is not used.
    scratch.Write("server.lock", "123\n");
    EXPECT_EQ(StopDaemon("server", lock.c_str()), -3);
    struct Case {
        const char* label;
        bool pidInFile;
        std::string program;
        int result;
    } cases[] = {
        {"no pid", false, self, -6},
        {"another program", true, "carrowd_elsewhere", -7},
        {"the holder", true, self, 0},
    };
    for (const Case& c : cases) {
        LockHolder holder(lock);
        // The process id is known only after the fork, so the file is filled while the lock is
        // already held. A "0" stands for a file without a usable process id.
        scratch.Write("server.lock", c.pidInFile ? std::to_string(holder.pid) + "\n" : "0\n");
        EXPECT_EQ(StopDaemon(c.program.c_str(), lock.c_str()), c.result) << c.label;
        if (c.result == 0) {
            // Waiting here, before the destructor closes the pipe, leaves the signal as what ends
            // the holder. Once the pipe is closed it would exit with 0 instead.
            waitpid(holder.pid, &holder.status, 0);
            EXPECT_TRUE(WIFSIGNALED(holder.status) && WTERMSIG(holder.status) == SIGHUP) << c.label;
        }
    }
}

// With a stop request, SIGHUP asks for an orderly stop and the program ends
// by EndDaemon; a program that does not get there within the bound, or a
// second SIGHUP, ends the process as before.
int gStopPipe = -1;

TEST(DaemonTest, StopRequestIsBoundedAndASecondSighupEndsAtOnce) {
    struct Case {
        const char* label;
        bool finishes;
        unsigned grace;
        bool secondSighup;
        // The stuck case with a grace of 1 second must last at least 900 ms, a little slack below
        // the bound. The upper limit of 10000 ms shows that the cases with a grace of 30 seconds
        // ended without using it up.
        int minimumMs, maximumMs;
    } cases[] = {
        {"orderly", true, 30, false, 0, 10000},
        {"stuck, bound reached", false, 1, false, 900, 10000},
        {"stuck, second SIGHUP", false, 30, true, 0, 10000},
    };
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            gStopPipe = fds[1];
            SetDaemonStopRequest([] { (void)!write(gStopPipe, "s", 1); }, c.grace);
            // Daemonize does not run here, so the handlers are set by hand. They must be in place
            // before the "r" is written, since the parent sends SIGHUP on reading it and the
            // default action would kill the child.
            signal(SIGHUP, SignalHandler);
            signal(SIGALRM, SignalHandler);
            (void)!write(fds[1], "r", 1);
            while (!DaemonStopRequested()) usleep(1000);
            if (c.finishes) EndDaemon();
            // A program that never finishes its shutdown: only the alarm or the second SIGHUP ends
            // it.
            for (;;) pause();
        }
        close(fds[1]);
        char byte = 0;
        ASSERT_EQ(read(fds[0], &byte, 1), 1) << c.label;
        auto asked = std::chrono::steady_clock::now();
        kill(pid, SIGHUP);
        // Reading the 's' proves that the first SIGHUP has reached the request. Sent earlier, the
        // second could merge with a first one still pending, as such signals do not queue.
        EXPECT_EQ(read(fds[0], &byte, 1), 1) << c.label;
        EXPECT_EQ(byte, 's') << c.label;
        if (c.secondSighup) kill(pid, SIGHUP);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fds[0]);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.label << " " << status;
        EXPECT_GE(ms, c.minimumMs) << c.label;
        EXPECT_LT(ms, c.maximumMs) << c.label;
    }
}

// A waiting daemon: the starting process ends with 0 only once the daemon is
// ready, else with the daemon's status and what it wrote on standard error.
// The daemon runs in a temporary directory, yet reads the configuration file
// of the folder it was started in.
TEST(DaemonTest, StarterWaitsForTheDaemonAndItKeepsItsConfiguration) {
    enum Ending { kReady, kFails, kEndsWithZero };
    struct Case {
        const char* label;
        Ending ending;
        int starterStatus;
    } cases[] = {
        {"ready", kReady, 0},
        {"fails", kFails, 3},
        {"ends with 0 before ready", kEndsWithZero, 1},
    };
    TestScratch scratch;
    scratch.Write("start/.corvane", "Daemon/Where=start\n");
    std::string lock = scratch.Path("daemon.lock");
    for (const Case& c : cases) {
        std::string err = scratch.Path("starter.err");
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        // Output still buffered at the fork would be copied into the child and could be written
        // twice.
        std::fflush(nullptr);
        pid_t starter = fork();
        ASSERT_GE(starter, 0);
        if (starter == 0) {
            close(report[0]);
            int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            close(fd);
            // Settings inherited from the test run must not reach the child, which is to find the
            // file in its start folder.
            unsetenv("CORVANE_CONFIG_PINNED");
            unsetenv("CORVANE_CONFIG_FILE");
            if (chdir(scratch.Path("start").c_str()) != 0) _exit(100);
            SetDaemonWaitsUntilReady(true);
            // The starter ends inside this call, so the lines after it run in the daemon. The test
            // cannot wait for that process and gets its findings through the report pipe.
            Daemonize("daemon_test", lock.c_str(), false, nullptr);
            // The daemon: standard error is still the starter's.
            std::string seen = DaemonStillAttached() ? "attached" : "detached";
            if (c.ending == kFails) {
                std::fprintf(stderr, "no luck\n");
                std::fflush(stderr);
                _exit(3);
            }
            if (c.ending == kEndsWithZero) _exit(0);
            DaemonReady();
            seen += DaemonStillAttached() ? " attached" : " detached";
            CorvaneConfig config;
            std::string where = "none";
            if (config.OpenKey("Daemon")) config.ReadValue(std::string("Where"), where);
            char* cwd = getcwd(nullptr, 0);
            seen += " " + where + " " + (cwd ? cwd : "");
            free(cwd);
            (void)!write(report[1], seen.data(), seen.size());
            _exit(0);
        }
        // The read loop below ends only when every write end is closed, so the test gives up its
        // own and then reads until the daemon is gone.
        close(report[1]);
        int status = 0;
        ASSERT_EQ(waitpid(starter, &status, 0), starter) << c.label;
        EXPECT_TRUE(WIFEXITED(status)) << c.label;
        EXPECT_EQ(WEXITSTATUS(status), c.starterStatus) << c.label << " " << TestScratch::ReadAll(err);
        std::string seen;
        char block[512];
        ssize_t n;
        while ((n = read(report[0], block, sizeof block)) > 0) seen.append(block, static_cast<size_t>(n));
        close(report[0]);
        if (c.ending == kReady) {
            // Attached before DaemonReady and detached after it, the value from the start folder's
            // file, and the working directory Daemonize chose.
            EXPECT_EQ(seen, "attached detached start /tmp") << c.label;
        } else if (c.ending == kFails) {
            EXPECT_EQ(TestScratch::ReadAll(err), "no luck\n") << c.label;
        }
    }
    // The daemons leave by _exit, which does not remove the lock file.
    unlink(lock.c_str());
}

}  // namespace
