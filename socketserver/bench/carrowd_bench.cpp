// Requests per second of stanStan through carrowd, on 1, 4 and as many
// connections as online processors (each with a handle of its own), beside
// in-process stanStan on as many threads, over the bundled sample addresses.
//
//   carrowd_bench [--max-cpus N] GrammarFile SampleFile [Requests]
//
// The server is the carrowd beside this program; libmarrel.so is bound at run
// time (the build's lib/). A client sends a batch of request lines before it
// reads their replies, as the line protocol allows.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bindings/stanlib/StanLibWrapper.h"
#include "common/HelpOption.h"
#include "standardiser/net/Sockets.h"

// POSIX leaves this declaration to the program. Server::Start passes it to posix_spawn, so the
// child sees the setenv made just before.
extern char** environ;

namespace {

// Sending several lines at once spares a round trip per request. The worker reads nothing until
// its whole batch is sent, so the batch has to stay small enough for the socket buffers: with a
// very large one both ends could wait in send.
constexpr int kBatch = 32;  // request lines in flight per connection

// Loaded once in main before any worker starts, then shared by the local threads, each with its
// own handle.
StanLibWrapper gLib;
// Filled in main and only read once threads run, so it needs no lock. It must not be empty, as the
// workers take indexes modulo its size.
std::vector<std::string> gAddresses;

void Progress(const char* text) {
    // Asked once, at the first call. On a terminal the text is padded to 60 columns between
    // carriage returns, so the next text overwrites it and an empty one wipes it.
    static const bool terminal = isatty(2);
    if (terminal)
        std::fprintf(stderr, "\r%-60s\r", text);
    else
        std::fprintf(stderr, "%s\n", text);
}

// Owns the carrowd child and the read end of its stderr pipe. Start may be called once per object;
// the destructor ends the child.
class Server {
  public:
    bool Start(const std::string& config) {
        // Found through the running program's own link, so the current directory and PATH play no
        // part.
        std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "carrowd";
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // The child's stderr becomes the pipe, because the line that names the port is read from
        // there.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
        // Port 0 lets the system choose a free port, so the benchmark cannot collide with a server
        // already running; the real number comes from the child's output.
        char* argv[] = {const_cast<char*>("carrowd"), const_cast<char*>("-D"), const_cast<char*>("0"), nullptr};
        int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copy of the write end. With it open, read below would never see
        // the end of the pipe if the child died, and Start would hang.
        close(fds[1]);
        if (rc != 0) {
            std::fprintf(stderr, "cannot start %s\n", self.c_str());
            return false;
        }
        std::string text;
        char c;
        while (read(fds[0], &c, 1) == 1) {
            text.push_back(c);
            size_t at = text.find("Listening on ");
            // Waits for the newline too, since the text may be found before the port's digits have
            // arrived.
            if (at != std::string::npos && c == '\n') {
                std::string where = text.substr(at + 13);
                port = where.substr(where.rfind(':') + 1);
                port.pop_back();
                // Kept open for the server's lifetime: with no reader left, a later write to
                // stderr would raise SIGPIPE or fail in the child.
                errors = fds[0];
                return true;
            }
        }
        // The pipe ended without the line, so what the child did say is shown as the reason.
        std::fprintf(stderr, "carrowd did not start:\n%s", text.c_str());
        close(fds[0]);
        return false;
    }
    ~Server() {
        // The test matters: kill with pid 0 would signal this program's own process group. waitpid
        // then reaps the child, so that it is gone when the destructor returns.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (errors >= 0) close(errors);
    }
    pid_t pid = 0;
    int errors = -1;
    std::string port;
};

// One connection: opens a handle, then standardises count addresses in batches.
bool RemoteWorker(const std::string& port, const std::string& grammar, long count, long offset,
                  std::atomic<bool>& go, std::atomic<int>& ready) {
    int sock = -1;
    char error[256];
    if (tcp_client(&sock, "127.0.0.1", port.c_str(), error) != 0) {
        std::fprintf(stderr, "%s\n", error);
        return false;
    }
    std::string pending;
    // One recv may bring several replies or part of one. Whatever follows the first newline stays
    // in pending for the next call; false means the connection ended or failed.
    auto readLine = [&](std::string& line) {
        for (;;) {
            size_t lf = pending.find('\n');
            if (lf != std::string::npos) {
                line = pending.substr(0, lf);
                pending.erase(0, lf + 1);
                return true;
            }
            char block[65536];
            ssize_t n = recv(sock, block, sizeof block, 0);
            if (n <= 0) return false;
            pending.append(block, static_cast<size_t>(n));
        }
    };
    std::string open = "stanOpen\t0\t" + grammar + "\n", line;
    // Needs the request sent, a line back and status 0, in that order. A reply of "0\t1" then
    // gives handle "1" below.
    bool ok = SocketSendAll(sock, open.data(), open.size()) == 0 && readLine(line) && line.rfind("0\t", 0) == 0;
    std::string handle = ok ? line.substr(2) : "0";
    // A stanOpen that failed is counted as well, and its worker passes the gate with ok false and
    // sends no requests.
    ++ready;
    while (!go.load()) std::this_thread::yield();
    long done = 0;
    while (ok && done < count) {
        std::string batch;
        int n = 0;
        // The last batch may be short: a count of 100 goes out as 32, 32, 32 and 4.
        for (; n < kBatch && done + n < count; ++n) {
            // Each worker starts at its own offset and wraps round the list: with 3 addresses and
            // offset 25000 the first index is 1.
            const std::string& address = gAddresses[static_cast<size_t>(offset + done + n) % gAddresses.size()];
            batch += "stanStan\t" + handle + "\t" + address + "\n";
        }
        if (SocketSendAll(sock, batch.data(), batch.size()) != 0) ok = false;
        // Exactly one reply is read per line sent, so none is left over to be taken for an answer
        // to the next batch.
        for (int i = 0; ok && i < n; ++i)
            if (!readLine(line) || line.rfind("0\t", 0) != 0) ok = false;
        done += n;
    }
    // No stanClose is sent, because the server closes the handles a connection leaves open when it
    // ends.
    close(sock);
    return ok;
}

// The in-process counterpart of RemoteWorker, with the same gate, count and address order, so that
// the two rates differ by the route alone.
bool LocalWorker(const std::string& grammar, long count, long offset, std::atomic<bool>& go,
                 std::atomic<int>& ready) {
    int handle = 0;
    bool ok = gLib.stanOpen(grammar.c_str(), 0, &handle) == 0;
    ++ready;
    while (!go.load()) std::this_thread::yield();
    char out[2048];
    for (long i = 0; ok && i < count; ++i)
        if (gLib.stanStan(handle, gAddresses[static_cast<size_t>(offset + i) % gAddresses.size()].c_str(), out,
                          sizeof out) != 0)
            ok = false;
    gLib.stanClose(handle);
    return ok;
}

// Requests per second of `threads` workers sharing `requests`; 0 on a failure.
template <class W>
double Measure(int threads, long requests, W worker) {
    // The workers hold references to these three locals, which is sound because all threads are
    // joined before Measure returns.
    std::atomic<bool> go{false};
    std::atomic<int> ready{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> pool;
    // Rounds down: 100000 requests on 6 threads are 16666 each, 99996 in all. The rate below is
    // worked out from that product, not from requests.
    long each = requests / threads;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // t is captured by value, since the loop goes on changing it while the threads run.
            if (!worker(each, t * each, go, ready)) ok = false;
        });
    while (ready.load() < threads) std::this_thread::yield();
    // Taken after the workers have reported ready and before the gate opens, so connecting and
    // opening handles is not timed and no request escapes the clock.
    auto start = std::chrono::steady_clock::now();
    go = true;
    for (auto& t : pool) t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 0 marks a failure in any worker; main tests for it.
    return ok ? static_cast<double>(each * threads) / seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "Usage: %s [--max-cpus N] GrammarFile SampleFile [Requests]\n"
        "Requests per second of stanStan through carrowd on 1, 4 and all processors' connections,\n"
        "beside in-process stanStan on as many threads. --max-cpus: the server's Carrowd/MaxCPUs\n"
        "(0, no bound, unless given); Requests: a run's requests (at least 100000).\n";
    AnswerStandardOptions(argc, argv, usage, {"--max-cpus"});
    std::vector<const char*> args;
    long maxCpus = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--max-cpus") == 0 && i + 1 < argc) {
            maxCpus = WholeNumberArgument(argv[0], "--max-cpus", argv[++i], 0);
            continue;
        }
        args.push_back(argv[i]);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, usage, argv[0]);
        return 2;
    }
    // Made absolute so that parent_path below yields a real folder even for a bare file name.
    std::string grammar = std::filesystem::absolute(args[0]).string();
    long requests = args.size() > 2 ? WholeNumberArgument(argv[0], "Requests", args[2]) : 100000;
    // A smaller number is raised without a message; the heading printed later shows the number
    // used.
    if (requests < 100000) requests = 100000;
    std::ifstream sample(args[1]);
    for (std::string line; std::getline(sample, line);)
        if (!line.empty()) gAddresses.push_back(line);
    // Without this stop the workers would divide by zero when they take an index modulo the list's
    // size.
    if (gAddresses.empty()) {
        std::fprintf(stderr, "No addresses in %s\n", args[1]);
        return 1;
    }

    // The server serves the grammar's folder with the bound on the calls at
    // once that was asked for (none unless given).
    char dir[] = "/tmp/carrowd_bench_XXXXXX";
    // mkdtemp writes the unique name over the X's, so dir has to be a writable array and not a
    // pointer to a literal.
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string config = std::string(dir) + "/corvane.cfg";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the server reads it.
    std::ofstream(config) << "StanRt/LogFile=" << dir << "/marrel.log\nStanRt/GrammarPath="
                          << std::filesystem::path(grammar).parent_path().string() << "\nCarrowd/MaxCPUs=" << maxCpus
                          << "\n";
    char error[256] = "";
    if (int code = gLib.Load(error)) {
        std::fprintf(stderr, "Error %d: %s\n", code, error);
        return 1;
    }
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    // The local figure is to be the library's own speed, so this is set before a worker opens a
    // handle.
    gLib.stanPut_Properties("UseSockets", "False");
    int result = 0;
    {
        // The inner block ends the server's life before remove_all deletes the folder that holds
        // its configuration and log.
        Server server;
        if (!server.Start(config)) return 1;
        long cores = sysconf(_SC_NPROCESSORS_ONLN);
        // sysconf gives -1 when it cannot tell.
        if (cores < 1) cores = 1;
        std::printf("stanStan over %zu sample addresses, %ld requests a run, %d request lines in flight per "
                    "connection, server MaxCPUs=%ld%s\n",
                    gAddresses.size(), requests, kBatch, maxCpus, maxCpus == 0 ? " (no bound)" : "");
        std::vector<int> counts{1, 4};
        // Avoids measuring a count twice: 8 processors give 1, 4, 8, while 4 give just 1, 4.
        if (cores != 1 && cores != 4) counts.push_back(static_cast<int>(cores));
        for (int n : counts) {
            std::string what = "measuring " + std::to_string(n) + " connection(s)...";
            Progress(what.c_str());
            // The two measurements run one after the other, so they do not compete for processors.
            // The generic lambdas give both workers the signature Measure calls.
            double remote = Measure(n, requests, [&](long count, long offset, auto& go, auto& ready) {
                return RemoteWorker(server.port, grammar, count, offset, go, ready);
            });
            double local = Measure(n, requests, [&](long count, long offset, auto& go, auto& ready) {
                return LocalWorker(grammar, count, offset, go, ready);
            });
            Progress("");
            // Also keeps a zero local rate out of the division below. The remaining counts are
            // still measured, but the exit status becomes 1.
            if (remote == 0 || local == 0) {
                std::printf("%2d connection(s): a request failed\n", n);
                result = 1;
                continue;
            }
            std::printf("%2d connection(s): remote %9.0f requests/s, in-process %9.0f requests/s on %d thread(s), "
                        "remote %3.0f%% of in-process\n",
                        n, remote, local, n, 100 * remote / local);
            // Shows each row as soon as it is measured, even when stdout is a pipe or a file.
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(dir);
    return result;
}
