#pragma once

// A program started by a test: its standard output and error go to files of
// the test's scratch folder (never a pipe that could fill), standard input
// reads /dev/null. Header-only; used by test programs only.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"

extern char** environ;

// Waits up to the time for the condition; true when it came.
template <class F>
bool WaitUntil(F condition, int milliseconds = 20000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Kill(); }

    // Starts program with the arguments (argument 0 is name), its output in
    // dir/<tag>.out and dir/<tag>.err, in cwd when one is given, reading the
    // file input when one is given. False when it could not be started.
    bool Spawn(const std::string& program, const std::string& name, const std::vector<std::string>& args,
               const std::string& dir, const std::string& tag = "child", const std::string& cwd = "",
               const std::string& input = "") {
        out = dir + "/" + tag + ".out";
        err = dir + "/" + tag + ".err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        std::vector<std::string> all{name};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid = 0;
        return rc == 0;
    }

    bool Exited() {
        if (pid <= 0) return true;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            return true;
        }
        return false;
    }

    // The exit status of a program that ends by itself (-1 when a signal ended it).
    int Wait() {
        if (pid > 0) waitpid(pid, &status, 0);
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Signal(int signalNumber) {
        if (pid > 0) kill(pid, signalNumber);
    }

    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        pid = 0;
    }

    std::string Out() const { return TestScratch::ReadAll(out); }
    std::string Err() const { return TestScratch::ReadAll(err); }

    pid_t pid = 0;
    int status = 0;
    std::string out, err;
};
