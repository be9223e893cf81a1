#pragma once

// The selvane program of a benchmark: started on a free loopback port in a
// folder of its own (its .corvane there), silent, its standard error kept in
// selvane.err; stopped by SIGTERM, and killed when it does not end within 30
// seconds.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "service/testlib/LoopbackPorts.h"

extern char** environ;

namespace benchserver {

class Server {
  public:
    // Starts the program in dir and waits until it accepts a connection (up
    // to 10 seconds; a port taken meanwhile is tried again, 5 times).
    bool Start(const std::string& program, const std::string& dir) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = selvanetest::FreePort();
            std::vector<std::string> args = {program, "-s", std::to_string(port)};
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            std::string err = dir + "/selvane.err";
            posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
            int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (rc) return false;
            for (int i = 0; i < 500; ++i) {
                if (selvanetest::Accepts(port)) return true;
                int status;
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    pid = 0;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            Stop();
        }
        return false;
    }
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            for (int i = 0; i < 3000 && waitpid(pid, nullptr, WNOHANG) != pid; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (kill(pid, 0) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        pid = 0;
    }
    ~Server() { Stop(); }
    int port = 0;
    pid_t pid = 0;
};

}  // namespace benchserver
