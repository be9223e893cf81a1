#pragma once

// Shared by the tests of carrowd: a server process started from a build of
// the program, and a client that speaks the line protocol to it. The server
// writes its standard output and error into files of the test's scratch
// folder (never a pipe that could fill), and names its port on standard error
// ("Listening on ...", with -D or -d).

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "common/testlib/ChildProcess.h"
#include "standardiser/net/Sockets.h"

namespace carrowdtest {

inline std::string ReadFile(const std::string& path) {
    return TestScratch::ReadAll(path);
}

// Waits up to the time for the condition; true when it came.
template <class F>
bool WaitFor(F condition, int milliseconds = 20000) {
    return WaitUntil(condition, milliseconds);
}

class ServerProcess : public ChildProcess {
  public:
    // Starts program with the arguments; argument 0 is name. Output goes to
    // dir/<tag>.out and dir/<tag>.err.
    // The program starts in cwd when one is given.
    void Spawn(const std::string& program, const std::string& name, const std::vector<std::string>& args,
               const std::string& dir, const std::string& tag = "server", const std::string& cwd = "") {
        ASSERT_TRUE(ChildProcess::Spawn(program, name, args, dir, tag, cwd)) << program;
    }

    // Starts the server and waits until it listens; port is then set.
    void Start(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
               const std::string& name = "carrowd") {
        Spawn(program, name, args, dir);
        const std::string mark = "Listening on ";
        bool listening = WaitFor([&] {
            std::string text = ReadFile(err);
            size_t at = text.find(mark);
            if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
                std::string where = text.substr(at + mark.size(), text.find('\n', at) - at - mark.size());
                host = where.substr(0, where.rfind(':'));
                port = where.substr(where.rfind(':') + 1);
                return true;
            }
            return Exited();
        });
        ASSERT_TRUE(listening && !port.empty()) << ReadFile(err);
    }

    std::string host, port;
};

class LineClient {
  public:
    LineClient() = default;
    explicit LineClient(const std::string& port) { Connect(port); }
    ~LineClient() { Close(); }
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    void Connect(const std::string& port, const char* host = "127.0.0.1") {
        char error[256] = "";
        ASSERT_EQ(tcp_client(&sock, host, port.c_str(), error), 0) << error;
    }
    void Close() {
        if (sock >= 0) close(sock);
        sock = -1;
    }
    bool Send(const std::string& bytes) { return SocketSendAll(sock, bytes.data(), bytes.size()) == 0; }
    // One reply line without its line feed; "<closed>" when the server closed,
    // "<error>" on a failure or after the time.
    std::string ReadLine(int seconds = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            size_t lf = pending.find('\n');
            if (lf != std::string::npos) {
                std::string line = pending.substr(0, lf);
                pending.erase(0, lf + 1);
                return line;
            }
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0) return "<error>";
            struct pollfd p = {sock, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char block[4096];
            ssize_t n = recv(sock, block, sizeof block, 0);
            if (n == 0 || (n < 0 && errno == ECONNRESET)) return "<closed>";
            if (n < 0) return "<error>";
            pending.append(block, static_cast<size_t>(n));
        }
    }
    // One request and its reply.
    std::string Call(const std::string& request) {
        if (!Send(request + "\n")) return "<error>";
        return ReadLine();
    }

    int sock = -1;
    std::string pending;
};

}  // namespace carrowdtest
