// selvane_conn_bench: how selvane's connection layer holds up with many
// connections and with slow clients.
//
//   selvane_conn_bench [-c CLIENTS] [-r REQUESTS] [-t THINK_MS] [-s SLOW] [-p PROBES] [-m MAXCPUS]
//                      [-f FAST] [-w HOLDERS] [-d SECONDS] [-b BURST] [--file-mb MB] [--read-every S]
//                      [--only-slots] [--selvane PROGRAM] [WorkDir]
//
// It starts selvane (this build's, or PROGRAM) on a free loopback port in
// WorkDir with MaxCPUs set, then runs these phases:
//  - CLIENTS kept-alive connections (1000), each served once first, each send
//    REQUESTS (20) REST GETs of /rest/stan/info, one at a time with a pause
//    of up to THINK_MS (200) between them: the 50th and 99th percentile and
//    the slowest latency;
//  - the same with SOAP GetServerList requests;
//  - SLOW clients (200) that trickle a request header one byte a second, a
//    quarter of them sending nothing at all, each connecting again when the
//    server closes it; meanwhile PROBES (12) new connections, one a second,
//    each send one REST GET and wait up to 10 seconds: how many are served
//    and their latency;
//  - the slot phases (alone with --only-slots): FAST (8) kept-alive clients
//    each send a REST GET every 10 ms for SECONDS (20), alone (the baseline),
//    then beside HOLDERS (14, and 2 x MaxCPUs when that differs) clients of
//    one kind: slow readers that fetch a static file of MB (200) megabytes
//    and read 256 KB of it every S (20) seconds; slow bodies that send a
//    REST body a byte a second; over-bound bodies that declare 900,000,000
//    bytes against the REST bound of 256,000 and send as fast as they can.
//    Each line gives the fast clients' answered and failed requests (a
//    failure: no answer within 5 s), their 50th and 99th percentile and
//    slowest latency, and the server's largest resident memory;
//  - BURST (2148) connections opened at once, each sending one request: how
//    many are answered within 20 s and the slowest, with Backlog=100 (the
//    former default) beside the default (the system's limit).
// Every request loop is bounded in count and time and talks to loopback only.

#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/HelpOption.h"
#include "service/selvane/bench/BenchServer.h"
#include "service/testlib/LoopbackPorts.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

class Server : public benchserver::Server {
  public:
    bool Start(const std::string& program, const std::string& dir, int maxCpus, const std::string& more = "") {
        std::ofstream(dir + "/.corvane") << "Selvane/MaxCPUs=" << maxCpus << "\n" << more;
        return benchserver::Server::Start(program, dir);
    }
};

// The resident memory of a process in bytes (0 when unknown).
size_t ResidentBytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return static_cast<size_t>(atol(line.c_str() + 6)) * 1024;
    return 0;
}

// The length of a whole reply at the start of the bytes, or 0 while it is
// not all there yet; status gets its code.
size_t WholeReply(const std::string& bytes, int& status) {
    size_t headerEnd = bytes.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return 0;
    status = atoi(bytes.c_str() + bytes.find(' ') + 1);
    std::string head = bytes.substr(0, headerEnd);
    for (char& c : head) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    size_t at = head.find("\r\ncontent-length:");
    if (at != std::string::npos) {
        size_t length = strtoul(head.c_str() + at + 17, nullptr, 10);
        return bytes.size() >= headerEnd + 4 + length ? headerEnd + 4 + length : 0;
    }
    if (head.find("chunked") != std::string::npos) {
        size_t end = bytes.find("\r\n0\r\n\r\n", headerEnd);
        return end == std::string::npos ? 0 : end + 7;
    }
    // Neither: the reply ends with the connection (not counted here).
    return 0;
}

struct PhaseResult {
    std::vector<double> latencies;
    long failures = 0, unanswered = 0;
    double seconds = 0;
};

// One kept-alive client of a phase.
struct KeptClient {
    int sock = -1;
    int done = 0;
    bool waiting = false;
    Clock::time_point due, sent;
    std::string in;
};

int Connect(int port) {
    int s = selvanetest::ConnectTcp(port);
    if (s >= 0) fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    return s;
}

// Drives the clients of one thread until each has had its requests answered
// or the phase's end: their latencies and failures.
void DriveKept(int port, const std::string& request, std::vector<KeptClient>& clients, int requestsEach, int thinkMs,
               Clock::time_point end, PhaseResult& result, std::mutex& resultMutex, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> think(0, thinkMs);
    int ep = epoll_create1(EPOLL_CLOEXEC);
    std::vector<double> latencies;
    long failures = 0;
    auto watch = [&](size_t i) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, clients[i].sock, &e);
    };
    auto renew = [&](size_t i) {
        KeptClient& c = clients[i];
        if (c.sock >= 0) close(c.sock);
        c.sock = Connect(port);
        c.waiting = false;
        c.in.clear();
        c.due = Clock::now() + std::chrono::milliseconds(think(random));
        if (c.sock >= 0) watch(i);
    };
    for (size_t i = 0; i < clients.size(); ++i) {
        clients[i].due = Clock::now() + std::chrono::milliseconds(think(random));
        if (clients[i].sock >= 0) watch(i);
    }
    size_t finished = 0;
    while (finished < clients.size() && Clock::now() < end) {
        auto now = Clock::now();
        auto next = end;
        for (size_t i = 0; i < clients.size(); ++i) {
            KeptClient& c = clients[i];
            if (c.done >= requestsEach || c.waiting) continue;
            if (c.sock < 0) {
                renew(i);
                if (c.sock < 0) {
                    // Not even connected: the request fails.
                    ++failures;
                    if (++c.done >= requestsEach) ++finished;
                    continue;
                }
            }
            if (c.due <= now) {
                c.sent = Clock::now();
                c.waiting = true;
                if (send(c.sock, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
                    ++failures;
                    if (++c.done >= requestsEach) ++finished;
                    renew(i);
                }
            } else {
                next = std::min(next, c.due);
            }
        }
        int wait = static_cast<int>(std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count()));
        epoll_event events[256];
        int n = epoll_wait(ep, events, 256, std::min(wait, 100));
        for (int k = 0; k < n; ++k) {
            size_t i = events[k].data.u64;
            KeptClient& c = clients[i];
            char block[65536];
            ssize_t got = recv(c.sock, block, sizeof block, 0);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (got <= 0) {
                if (c.waiting) {
                    ++failures;
                    if (++c.done >= requestsEach) ++finished;
                }
                renew(i);
                continue;
            }
            c.in.append(block, static_cast<size_t>(got));
            int status = 0;
            size_t whole = WholeReply(c.in, status);
            if (whole == 0 || !c.waiting) continue;
            if (status == 200)
                latencies.push_back(Ms(Clock::now() - c.sent));
            else
                ++failures;
            c.in.erase(0, whole);
            c.waiting = false;
            c.due = Clock::now() + std::chrono::milliseconds(think(random));
            if (++c.done >= requestsEach) ++finished;
        }
    }
    long unanswered = 0;
    for (KeptClient& c : clients) unanswered += requestsEach - c.done;
    close(ep);
    std::lock_guard<std::mutex> lock(resultMutex);
    result.latencies.insert(result.latencies.end(), latencies.begin(), latencies.end());
    result.failures += failures;
    result.unanswered += unanswered;
}

PhaseResult KeptAlive(int port, const std::string& request, int clientCount, int requestsEach, int thinkMs) {
    PhaseResult result;
    const int threads = 4;
    std::vector<std::vector<KeptClient>> groups(threads);
    // Every connection is open, and has been served once, before the first
    // request that counts: the phase measures kept-alive connections, not
    // how fast the server takes a thousand new ones.
    for (int i = 0; i < clientCount; ++i) {
        KeptClient c;
        c.sock = Connect(port);
        if (c.sock >= 0) send(c.sock, request.data(), request.size(), MSG_NOSIGNAL);
        groups[i % threads].push_back(std::move(c));
    }
    auto warmEnd = Clock::now() + std::chrono::seconds(30);
    for (auto& g : groups)
        for (KeptClient& c : g) {
            int status = 0;
            while (c.sock >= 0 && !WholeReply(c.in, status) && Clock::now() < warmEnd) {
                pollfd w{c.sock, POLLIN, 0};
                if (poll(&w, 1, 100) <= 0) continue;
                char block[65536];
                ssize_t got = recv(c.sock, block, sizeof block, 0);
                if (got <= 0 && errno != EAGAIN) break;
                if (got > 0) c.in.append(block, static_cast<size_t>(got));
            }
            c.in.clear();
        }
    std::mutex resultMutex;
    auto start = Clock::now();
    auto end = start + std::chrono::seconds(180);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(DriveKept, port, std::cref(request), std::ref(groups[t]), requestsEach, thinkMs, end,
                             std::ref(result), std::ref(resultMutex), 17u + t);
    for (std::thread& w : workers) w.join();
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& g : groups)
        for (KeptClient& c : g)
            if (c.sock >= 0) close(c.sock);
    return result;
}

void PrintPhase(const char* name, int clients, const PhaseResult& r) {
    printf("%-22s %7d %9zu %9ld %11ld %9.1f %9.1f %10.1f %8.1f\n", name, clients, r.latencies.size(), r.failures,
           r.unanswered, Percentile(r.latencies, 0.5), Percentile(r.latencies, 0.99),
           r.latencies.empty() ? 0.0 : *std::max_element(r.latencies.begin(), r.latencies.end()), r.seconds);
    fflush(stdout);
}

struct SlowResult {
    int served = 0;
    std::vector<double> latencies;
    long reconnects = 0;
};

SlowResult SlowClients(int port, int slowCount, int probes, const std::string& probe) {
    SlowResult result;
    // A header that never ends within the phase.
    std::string header = "POST /soap HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nX-Slow: " +
                         std::string(400, 'a') + "\r\n\r\n";
    struct Slow {
        int sock = -1;
        size_t at = 0;
        bool silent = false;
    };
    std::vector<Slow> slow(slowCount);
    for (int i = 0; i < slowCount; ++i) {
        slow[i].silent = i % 4 == 3;
        slow[i].sock = Connect(port);
    }
    std::atomic<bool> stop{false};
    std::atomic<long> reconnects{0};
    std::thread trickle([&] {
        auto end = Clock::now() + std::chrono::seconds(60);
        while (!stop && Clock::now() < end) {
            for (Slow& s : slow) {
                if (s.sock >= 0) {
                    // A closed connection reads as its end.
                    char c;
                    ssize_t got = recv(s.sock, &c, 1, MSG_DONTWAIT);
                    bool closed = got == 0 || (got < 0 && errno != EAGAIN);
                    if (!closed && !s.silent && s.at < header.size())
                        closed = send(s.sock, header.data() + s.at++, 1, MSG_NOSIGNAL) != 1;
                    if (!closed) continue;
                    close(s.sock);
                    ++reconnects;
                }
                s.sock = Connect(port);
                s.at = 0;
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    // The tricklers are all under way before the first probe.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::mutex resultMutex;
    std::vector<std::thread> probing;
    for (int p = 0; p < probes; ++p) {
        probing.emplace_back([&] {
            auto start = Clock::now();
            int s = selvanetest::ConnectTcp(port);
            if (s < 0) return;
            std::string in;
            bool sent = send(s, probe.data(), probe.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(probe.size());
            auto end = start + std::chrono::seconds(10);
            int status = 0;
            while (sent && Clock::now() < end) {
                pollfd w{s, POLLIN, 0};
                int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
                if (poll(&w, 1, std::max(left, 0)) <= 0) break;
                char block[65536];
                ssize_t got = recv(s, block, sizeof block, 0);
                if (got <= 0) break;
                in.append(block, static_cast<size_t>(got));
                if (WholeReply(in, status)) {
                    std::lock_guard<std::mutex> lock(resultMutex);
                    if (status == 200) {
                        ++result.served;
                        result.latencies.push_back(Ms(Clock::now() - start));
                    }
                    break;
                }
            }
            close(s);
        });
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    for (std::thread& t : probing) t.join();
    stop = true;
    trickle.join();
    for (Slow& s : slow)
        if (s.sock >= 0) close(s.sock);
    result.reconnects = reconnects;
    return result;
}

// --- the slot phases ------------------------------------------------------------

// A blocking connection with a receive buffer of the size given (0: the
// system's), or -1.
int ConnectWithBuffer(int port, int receiveBuffer) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    if (receiveBuffer > 0) setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Reads until a whole reply is there or the time has passed: its status, 0
// when none came (the connection is then of no more use); closing tells
// whether the server ends the connection after it (a kept-alive connection
// serves a bounded number of requests).
int AwaitReply(int s, std::string& in, Clock::time_point end, bool& closing) {
    int status = 0;
    for (;;) {
        size_t whole = WholeReply(in, status);
        if (whole) {
            std::string head = in.substr(0, in.find("\r\n\r\n"));
            for (char& c : head) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            closing = head.find("\r\nconnection: close") != std::string::npos;
            in.erase(0, whole);
            return status;
        }
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        pollfd w{s, POLLIN, 0};
        if (left <= 0 || poll(&w, 1, left) <= 0) return 0;
        char block[65536];
        ssize_t got = recv(s, block, sizeof block, 0);
        if (got <= 0) return 0;
        in.append(block, static_cast<size_t>(got));
    }
}

struct FastResult {
    std::vector<double> latencies;
    long failures = 0;
    size_t maxResident = 0;
};

// FAST kept-alive clients each send the request every 10 ms for the time
// given; the server's resident memory is sampled meanwhile.
FastResult FastLoad(int port, pid_t server, const std::string& request, int clients, int seconds) {
    FastResult result;
    std::mutex resultMutex;
    std::atomic<bool> stop{false};
    std::thread sampler([&] {
        while (!stop) {
            size_t rss = ResidentBytes(server);
            {
                std::lock_guard<std::mutex> lock(resultMutex);
                result.maxResident = std::max(result.maxResident, rss);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    auto end = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> workers;
    for (int i = 0; i < clients; ++i)
        workers.emplace_back([&] {
            std::vector<double> mine;
            long failed = 0;
            int s = -1;
            std::string in;
            while (Clock::now() < end) {
                if (s < 0) {
                    s = ConnectWithBuffer(port, 0);
                    in.clear();
                    if (s < 0) {
                        ++failed;
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        continue;
                    }
                }
                auto sent = Clock::now();
                int status = 0;
                bool closing = false;
                if (send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
                    status = AwaitReply(s, in, sent + std::chrono::seconds(5), closing);
                if (status == 200)
                    mine.push_back(Ms(Clock::now() - sent));
                else
                    ++failed;
                if (status != 200 || closing) {
                    close(s);
                    s = -1;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (s >= 0) close(s);
            std::lock_guard<std::mutex> lock(resultMutex);
            result.latencies.insert(result.latencies.end(), mine.begin(), mine.end());
            result.failures += failed;
        });
    for (std::thread& w : workers) w.join();
    stop = true;
    sampler.join();
    return result;
}

enum class HolderKind { kReader, kSlowBody, kOverBound };

// HOLDERS clients of one kind, kept going (connecting again when the server
// closes them) until stopped: the number of times the server ended one.
class Holders {
  public:
    Holders(int port, HolderKind kind, int count, int readEverySeconds) : kind(kind), port(port) {
        for (int i = 0; i < count; ++i) threads.emplace_back([this, readEverySeconds] { Run(readEverySeconds); });
    }
    long Stop() {
        stop = true;
        for (std::thread& t : threads) t.join();
        return ended;
    }

  private:
    void Run(int readEverySeconds) {
        static const std::string kReader = "GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        static const std::string kSlowBody =
            "POST /rest/stan/info HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
            "Content-Length: 100000\r\n\r\n";
        static const std::string kOverBound =
            "POST /rest/stan/info HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
            "Content-Length: 900000000\r\n\r\n";
        std::vector<char> block(256 << 10, 'a');
        while (!stop) {
            int s = ConnectWithBuffer(port, kind == HolderKind::kReader ? 65536 : 0);
            if (s < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            const std::string& head = kind == HolderKind::kReader ? kReader
                                      : kind == HolderKind::kSlowBody ? kSlowBody
                                                                      : kOverBound;
            bool open = send(s, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
            auto next = Clock::now();
            while (open && !stop) {
                pollfd w{s, POLLIN, 0};
                if (kind == HolderKind::kOverBound) {
                    // The body as fast as the server takes it, until it answers.
                    w.events = POLLIN | POLLOUT;
                    if (poll(&w, 1, 100) <= 0) continue;
                    if (w.revents & POLLIN) break;
                    open = send(s, block.data(), 65536, MSG_NOSIGNAL | MSG_DONTWAIT) > 0 || errno == EAGAIN;
                    continue;
                }
                if (Clock::now() < next) {
                    // An answer to a slow body (or its connection's end)
                    // shows as readable; a reader finds its end as it reads.
                    if (kind == HolderKind::kSlowBody && poll(&w, 1, 100) > 0) break;
                    if (kind == HolderKind::kReader) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    continue;
                }
                if (kind == HolderKind::kSlowBody) {
                    open = send(s, "a", 1, MSG_NOSIGNAL) == 1;
                    next = Clock::now() + std::chrono::seconds(1);
                } else {
                    // 256 KB of the reply, then a pause.
                    size_t taken = 0;
                    while (open && taken < block.size()) {
                        ssize_t got = recv(s, block.data(), block.size() - taken, MSG_DONTWAIT);
                        if (got == 0 || (got < 0 && errno != EAGAIN)) open = false;
                        if (got <= 0) break;
                        taken += static_cast<size_t>(got);
                    }
                    next = Clock::now() + std::chrono::seconds(readEverySeconds);
                }
            }
            close(s);
            if (!stop) ++ended;
        }
    }

    HolderKind kind;
    int port;
    std::atomic<bool> stop{false};
    std::atomic<long> ended{0};
    std::vector<std::thread> threads;
};

void PrintSlotLine(const char* name, int holders, const FastResult& r, long ended) {
    printf("%-20s %7d %9zu %7ld %8.2f %8.2f %10.1f %9.0f %7ld\n", name, holders, r.latencies.size(), r.failures,
           Percentile(r.latencies, 0.5), Percentile(r.latencies, 0.99),
           r.latencies.empty() ? 0.0 : *std::max_element(r.latencies.begin(), r.latencies.end()),
           static_cast<double>(r.maxResident) / (1 << 20), ended);
    fflush(stdout);
}

void SlotPhases(const std::string& program, const std::string& dir, int maxCpus, int fast, int holders, int seconds,
                int fileMb, int readEvery) {
    fs::create_directories(dir + "/site");
    std::string file = dir + "/site/big.bin";
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(fileMb) << 20) != 0) {
        fprintf(stderr, "selvane_conn_bench: cannot write %s\n", file.c_str());
        if (fd >= 0) close(fd);
        return;
    }
    close(fd);
    Server server;
    if (!server.Start(program, dir, maxCpus,
                      "Selvane/HttpGetDirectory=" + dir + "/site\nSelvane/MaxConnections=4096\n")) {
        fprintf(stderr, "selvane_conn_bench: %s did not start\n", program.c_str());
        return;
    }
    const std::string rest = "GET /rest/stan/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    printf("\nslot phases: %d fast clients, a request each every 10 ms, %d s a phase; static file %d MB, read "
           "256 KB every %d s\n", fast, seconds, fileMb, readEvery);
    printf("%-20s %7s %9s %7s %8s %8s %10s %9s %7s\n", "beside", "holders", "answered", "failed", "p50 ms", "p99 ms",
           "slowest ms", "RSS MB", "ended");
    PrintSlotLine("nothing (baseline)", 0, FastLoad(server.port, server.pid, rest, fast, seconds), 0);
    std::vector<int> counts = {holders};
    if (2 * maxCpus != holders && maxCpus > 0) counts.push_back(2 * maxCpus);
    const std::pair<const char*, HolderKind> kinds[] = {{"slow readers", HolderKind::kReader},
                                                        {"slow bodies", HolderKind::kSlowBody},
                                                        {"over-bound bodies", HolderKind::kOverBound}};
    for (const auto& [name, kind] : kinds)
        for (int count : counts) {
            Holders held(server.port, kind, count, readEvery);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            FastResult r = FastLoad(server.port, server.pid, rest, fast, seconds);
            long ended = held.Stop();
            PrintSlotLine(name, count, r, ended);
        }
}

struct BurstResult {
    int answered = 0, refused = 0;
    double slowest = 0;
};

// BURST connections opened at once, each sending one request as soon as it
// is connected: how many are answered within 20 s, and the slowest.
BurstResult Burst(int port, int count) {
    BurstResult result;
    const std::string request = "GET /ostrel.wsdl HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    struct Conn {
        int s = -1;
        bool sent = false, done = false;
        std::string in;
    };
    std::vector<Conn> conns(count);
    int ep = epoll_create1(EPOLL_CLOEXEC);
    auto start = Clock::now();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int open = 0;
    for (int i = 0; i < count; ++i) {
        Conn& c = conns[i];
        c.s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (c.s < 0) break;
        connect(c.s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        epoll_event e{};
        e.events = EPOLLOUT | EPOLLIN;
        e.data.u32 = static_cast<uint32_t>(i);
        epoll_ctl(ep, EPOLL_CTL_ADD, c.s, &e);
        ++open;
    }
    auto end = start + std::chrono::seconds(20);
    int finished = 0;
    while (finished < open && Clock::now() < end) {
        epoll_event events[512];
        int n = epoll_wait(ep, events, 512, 100);
        for (int k = 0; k < n; ++k) {
            Conn& c = conns[events[k].data.u32];
            if (c.done) continue;
            if (!c.sent && (events[k].events & EPOLLOUT)) {
                c.sent = send(c.s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
                epoll_event e{};
                e.events = EPOLLIN;
                e.data.u32 = events[k].data.u32;
                epoll_ctl(ep, EPOLL_CTL_MOD, c.s, &e);
                continue;
            }
            char block[65536];
            ssize_t got = recv(c.s, block, sizeof block, 0);
            if (got > 0) c.in.append(block, static_cast<size_t>(got));
            int status = 0;
            if (WholeReply(c.in, status) || got == 0 || (got < 0 && errno != EAGAIN)) {
                c.done = true;
                ++finished;
                if (status == 200) {
                    ++result.answered;
                    result.slowest = std::max(result.slowest, Ms(Clock::now() - start));
                } else if (status) {
                    ++result.refused;
                }
                epoll_ctl(ep, EPOLL_CTL_DEL, c.s, nullptr);
                close(c.s);
                c.s = -1;
            }
        }
    }
    for (Conn& c : conns)
        if (c.s >= 0) close(c.s);
    close(ep);
    return result;
}

void BurstPhases(const std::string& program, const std::string& dir, int maxCpus, int count) {
    printf("\nconnect burst: %d connections opened at once, one request each\n", count);
    printf("%-22s %9s %8s %11s\n", "backlog", "answered", "refused", "slowest ms");
    for (const char* backlog : {"100", ""}) {
        Server server;
        std::string more = "Selvane/MaxConnections=8192\n";
        if (*backlog) more += std::string("Selvane/Backlog=") + backlog + "\n";
        if (!server.Start(program, dir, maxCpus, more)) {
            fprintf(stderr, "selvane_conn_bench: %s did not start\n", program.c_str());
            return;
        }
        BurstResult r = Burst(server.port, count);
        printf("%-22s %9d %8d %11.1f\n", *backlog ? "100 (the former default)" : "default", r.answered, r.refused,
               r.slowest);
        fflush(stdout);
    }
}

int PositiveOption(const char* value, const char* name) {
    char* end = nullptr;
    long n = strtol(value, &end, 10);
    if (end == value || *end || n < 0 || n > 100000) {
        fprintf(stderr, "selvane_conn_bench: bad value \"%s\" of %s\n", value, name);
        exit(2);
    }
    return static_cast<int>(n);
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [-c Clients] [-r Requests] [-t ThinkMs] [-s Slow] [-p Probes] [-m MaxCPUs] [-f Fast]\n"
        "          [-w Holders] [-d Seconds] [-b Burst] [--file-mb MB] [--read-every S] [--only-slots]\n"
        "          [--selvane Program] [WorkDir]\n"
        "Latency through selvane with many kept-alive connections, whether new clients are\n"
        "served while slow clients trickle request headers, hold replies or bodies or send\n"
        "bodies beyond their bound, and how a burst of connects is taken.\n"
        "Clients: kept-alive connections (1000); Requests: requests of each (20); ThinkMs: the\n"
        "longest pause between a client's requests (200); Slow: trickling clients (200); Probes:\n"
        "new connections sent while they trickle (12); MaxCPUs: the server's setting (7);\n"
        "Fast: clients of the slot phases (8); Holders: slow clients of each kind (14, and\n"
        "2 x MaxCPUs); Seconds: length of a slot phase (20); Burst: connects at once (2148);\n"
        "MB: the static file (200); S: a slow reader's pause (20); --only-slots: the slot and\n"
        "burst phases only; Program: the selvane to measure (this build's); WorkDir: where its\n"
        "files go.\n",
        {"-c", "-r", "-t", "-s", "-p", "-m", "-f", "-w", "-d", "-b", "--file-mb", "--read-every", "--only-slots",
         "--selvane"});
    int clients = 1000, requests = 20, thinkMs = 200, slow = 200, probes = 12, maxCpus = 7;
    int fast = 8, holders = 14, seconds = 20, burst = 2148, fileMb = 200, readEvery = 20;
    bool onlySlots = false;
    std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
    std::string program = bin + "/selvane";
    std::string dir = bin + "/../selvane_conn_bench";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--selvane" && i + 1 < argc) {
            program = fs::absolute(argv[++i]).string();
        } else if (a == "--only-slots") {
            onlySlots = true;
        } else if ((a == "--file-mb" || a == "--read-every") && i + 1 < argc) {
            (a == "--file-mb" ? fileMb : readEvery) = PositiveOption(argv[++i], a.c_str());
        } else if (a.size() == 2 && a[0] == '-' && strchr("crtspmfwdb", a[1]) && i + 1 < argc) {
            int v = PositiveOption(argv[++i], a.c_str());
            switch (a[1]) {
                case 'c': clients = v; break;
                case 'r': requests = v; break;
                case 't': thinkMs = v; break;
                case 's': slow = v; break;
                case 'p': probes = v; break;
                case 'm': maxCpus = v; break;
                case 'f': fast = v; break;
                case 'w': holders = v; break;
                case 'd': seconds = v; break;
                default: burst = v; break;
            }
        } else if (!a.empty() && a[0] == '-') {
            fprintf(stderr, "selvane_conn_bench: unknown option %s (--help gives the usage)\n", a.c_str());
            return 2;
        } else {
            dir = a;
        }
    }
    std::error_code error;
    fs::create_directories(dir, error);
    dir = fs::absolute(dir).string();
    signal(SIGPIPE, SIG_IGN);
    RaiseDescriptorLimit();
    printf("processors: %u, MaxCPUs %d\n", std::thread::hardware_concurrency(), maxCpus);

    if (!onlySlots) {
        Server server;
        if (!server.Start(program, dir, maxCpus)) {
            fprintf(stderr, "selvane_conn_bench: %s did not start\n", program.c_str());
            return 1;
        }
        const std::string rest = "GET /rest/stan/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const std::string envelope =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns2=\"http://corvane.example/soap2/\">"
            "<SOAP-ENV:Body><ns2:GetServerList></ns2:GetServerList></SOAP-ENV:Body></SOAP-ENV:Envelope>";
        const std::string soap = "POST /soap HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nContent-Length: " +
                                 std::to_string(envelope.size()) + "\r\n\r\n" + envelope;
        printf("think time 0-%d ms\n", thinkMs);
        printf("%-22s %7s %9s %9s %11s %9s %9s %10s %8s\n", "phase", "clients", "answered", "failed", "unanswered",
               "p50 ms", "p99 ms", "slowest ms", "seconds");
        PrintPhase("kept-alive REST", clients, KeptAlive(server.port, rest, clients, requests, thinkMs));
        PrintPhase("kept-alive SOAP", clients, KeptAlive(server.port, soap, clients, requests, thinkMs));
        SlowResult s = SlowClients(server.port, slow, probes, rest);
        printf("slow clients: %d trickling (%d silent), %d of %d probes served, latency p50 %.1f ms, slowest %.1f ms, "
               "%ld slow connections closed by the server\n",
               slow, slow / 4, s.served, probes, Percentile(s.latencies, 0.5),
               s.latencies.empty() ? 0.0 : *std::max_element(s.latencies.begin(), s.latencies.end()), s.reconnects);
    }
    SlotPhases(program, dir, maxCpus, fast, holders, seconds, fileMb, readEvery);
    BurstPhases(program, dir, maxCpus, burst);
    return 0;
}
