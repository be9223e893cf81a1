// A set changed as one step: the commit record of a killed build completed
// from wherever the kill left it, and refused clearly where it cannot be.

#include "common/files/SetCommit.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "common/TestScratch.h"

namespace {

namespace fs = std::filesystem;

// Every file below the folder with its bytes (the record too).
std::map<std::string, std::string> Contents(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), dir).string()] = TestScratch::ReadAll(entry.path().string());
    return files;
}

// The old set with a staged build beside it: a and sub/b replaced, gone removed.
void WriteStagedSet(TestScratch& scratch) {
    scratch.Write("set/a", "old a");
    scratch.Write("set/gone", "old gone");
    scratch.Write("set/kept", "kept");
    scratch.Write("set/tmp/batch.9/a", "new a");
    scratch.Write("set/tmp/batch.9/sub/b", "new b");
}

const std::map<std::string, std::string> kNewSet = {{"a", "new a"}, {"kept", "kept"}, {"sub/b", "new b"}};

const char kRecord[] =
    "Corvane set commit 1\nM\ttmp/batch.9/a\ta\nM\ttmp/batch.9/sub/b\tsub/b\nD\tgone\nF\ttmp/batch.9\nend\n";

// FinishSetCommit in a child process without the right to change the folder
// (a root process gives up its capabilities): the code, and the text in text.
int FinishWithoutRight(const std::string& dir, std::string& text) {
    chmod(dir.c_str(), 0555);
    int out[2];
    EXPECT_EQ(0, pipe(out));
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        if (geteuid() == 0) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct none[2] = {};
            if (syscall(SYS_capset, &header, none) != 0) _exit(2);
        }
        std::string error;
        const int rc = FinishSetCommit(dir, error);
        const std::string reply = std::to_string(rc) + " " + error;
        (void)!write(out[1], reply.data(), reply.size());
        _exit(0);
    }
    close(out[1]);
    std::string reply;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    chmod(dir.c_str(), 0755);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const size_t blank = reply.find(' ');
    text = blank == std::string::npos ? std::string() : reply.substr(blank + 1);
    return atoi(reply.c_str());
}

TEST(SetCommit, MovesRemovesAndLeavesNoRecord) {
    TestScratch scratch;
    WriteStagedSet(scratch);
    SetCommit commit(scratch.Path("set"));
    commit.Move("tmp/batch.9/a", "a");
    commit.Move("tmp/batch.9/sub/b", "sub/b");
    commit.Remove("gone");
    commit.RemoveFolder("tmp/batch.9");
    std::string error;
    ASSERT_EQ(0, commit.Run(error)) << error;
    EXPECT_TRUE(commit.Recorded());
    EXPECT_EQ(kNewSet, Contents(scratch.Path("set")));

    // A staged file that is not there fails the commit before the set changes.
    scratch.Write("set/tmp/x/c", "new c");
    SetCommit missing(scratch.Path("set"));
    missing.Move("tmp/x/c", "a");
    missing.Move("tmp/x/none", "kept");
    EXPECT_EQ(ERR_SETCOMMIT_MISSING, missing.Run(error));
    EXPECT_FALSE(missing.Recorded());
    EXPECT_NE(std::string::npos, error.find("tmp/x/none")) << error;
    EXPECT_EQ("new a", TestScratch::ReadAll(scratch.Path("set/a")));
    // Nor does a path that leaves the folder go into a record.
    SetCommit outside(scratch.Path("set"));
    outside.Move("../elsewhere", "a");
    EXPECT_EQ(ERR_SETCOMMIT_PATH, outside.Run(error));
    EXPECT_FALSE(fs::exists(scratch.Path("set/Commit.journal")));
}

// A kill after the record was written and after any number of its steps:
// whoever opens the set next completes it into the new set.
TEST(SetCommit, LeftRecordIsCompletedFromEveryStep) {
    for (int done = 0; done <= 4; ++done) {
        TestScratch scratch;
        WriteStagedSet(scratch);
        scratch.Write("set/Commit.journal", kRecord);
        const fs::path set = scratch.Path("set");
        if (done >= 1) fs::rename(set / "tmp/batch.9/a", set / "a");
        if (done >= 2) {
            fs::create_directories(set / "sub");
            fs::rename(set / "tmp/batch.9/sub/b", set / "sub/b");
        }
        if (done >= 3) fs::remove(set / "gone");
        if (done >= 4) fs::remove(set / "Commit.journal");  // the folder was still to go
        std::string error;
        char text[256] = "";
        SetReadLock lock;
        const int rc = done % 2 ? FinishSetCommit(set.string(), error) : lock.Acquire(set.c_str(), text, sizeof text);
        ASSERT_EQ(0, rc) << done << error << text;
        EXPECT_EQ(kNewSet, Contents(set.string())) << done;
        // The emptied staging folder goes with the record's last step; once
        // the record is gone, only the builder's clean-up of stale staging takes it.
        EXPECT_EQ(done == 4, fs::exists(set / "tmp/batch.9")) << done;
    }
}

TEST(SetCommit, RefusesWhatItCannotComplete) {
    TestScratch scratch;
    WriteStagedSet(scratch);
    scratch.Write("set/Commit.journal", kRecord);
    const std::map<std::string, std::string> before = Contents(scratch.Path("set"));
    // Without the right to change the folder: a clear refusal, the set as it was.
    std::string text;
    EXPECT_EQ(ERR_SETCOMMIT_UNFINISHED, FinishWithoutRight(scratch.Path("set"), text));
    EXPECT_NE(std::string::npos, text.find("Commit.journal")) << text;
    EXPECT_NE(std::string::npos, text.find("may not complete")) << text;
    EXPECT_EQ(before, Contents(scratch.Path("set")));

    // A staged file and its target both gone.
    fs::remove(scratch.Path("set/tmp/batch.9/sub/b"));
    std::string error;
    EXPECT_EQ(ERR_SETCOMMIT_MISSING, FinishSetCommit(scratch.Path("set"), error));
    EXPECT_NE(std::string::npos, error.find("tmp/batch.9/sub/b")) << error;
    EXPECT_TRUE(fs::exists(scratch.Path("set/Commit.journal")));

    // Records that do not read as whole ones change nothing.
    const struct {
        const char* text;
    } bad[] = {
        {"Corvane set commit 1\nM\ttmp/batch.9/a\ta\n"},        // cut before its end
        {"Corvane set commit 1\nM\ttmp/batch.9/a\ta\nend"},     // the end line cut
        {"Corvane set commit 2\nM\ttmp/batch.9/a\ta\nend\n"},   // another format
        {"Corvane set commit 1\nM\t../a\ta\nend\n"},            // out of the folder
        {"Corvane set commit 1\nD\t/etc/passwd\nend\n"},        // an absolute path
        {"Corvane set commit 1\nM\ttmp/batch.9/a\nend\n"},      // a move without its target
        {"Corvane set commit 1\nX\ta\nend\n"},                  // an unknown step
        {"Corvane set commit 1\nD\ta\nend\nD\tkept\n"},         // lines after the end
    };
    for (const auto& b : bad) {
        scratch.Write("set/Commit.journal", b.text);
        const std::map<std::string, std::string> was = Contents(scratch.Path("set"));
        char message[300] = "";
        EXPECT_EQ(ERR_SETCOMMIT_BAD_RECORD, FinishSetCommit(scratch.Path("set").c_str(), message, sizeof message))
            << b.text;
        EXPECT_NE(std::string::npos, std::string(message).find("does not read")) << message;
        EXPECT_EQ(was, Contents(scratch.Path("set"))) << b.text;
    }
}

// An open holds the folder's lock shared: a commit waits until it is released.
TEST(SetCommit, OpenKeepsCommitsOut) {
    TestScratch scratch;
    scratch.Write("set/a", "a");
    SetReadLock lock;
    char error[128] = "";
    ASSERT_EQ(0, lock.Acquire(scratch.Path("set").c_str(), error, sizeof error));
    const int fd = open(scratch.Path("set").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_NE(0, flock(fd, LOCK_EX | LOCK_NB));
    EXPECT_EQ(EWOULDBLOCK, errno);
    EXPECT_EQ(0, flock(fd, LOCK_SH | LOCK_NB));  // other opens go on
    flock(fd, LOCK_UN);
    lock.Release();
    EXPECT_EQ(0, flock(fd, LOCK_EX | LOCK_NB));
    close(fd);
    // A folder that is not there is the opener's to report.
    EXPECT_EQ(0, lock.Acquire(scratch.Path("none").c_str(), error, sizeof error));
}

}  // namespace
