// selvane_conn_bench: how selvane's connection layer holds up with many
// connections and with slow clients.
//
//   selvane_conn_bench [-c CLIENTS] [-r REQUESTS] [-t THINK_MS] [-s SLOW] [-p PROBES] [-m MAXCPUS]
//                      [--selvane PROGRAM] [WorkDir]
//
// It starts selvane (this build's, or PROGRAM) on a free loopback port in
// WorkDir with MaxCPUs set, then runs three phases:
//  - CLIENTS kept-alive connections (1000) each send REQUESTS (20) REST GETs
//    of /rest/stan/info, one at a time with a pause of up to THINK_MS (200)
//    between them: the 50th and 99th percentile and the slowest latency;
//  - the same with SOAP GetServerList requests;
//  - SLOW clients (200) that trickle a request header one byte a second, a
//    quarter of them sending nothing at all, each connecting again when the
//    server closes it; meanwhile PROBES (12) new connections, one a second,
//    each send one REST GET and wait up to 10 seconds: how many are served
//    and their latency.
// Every request loop is bounded in count and time and talks to loopback only.

#include <fcntl.h>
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
    bool Start(const std::string& program, const std::string& dir, int maxCpus) {
        std::ofstream(dir + "/.corvane") << "Selvane/MaxCPUs=" << maxCpus << "\n";
        return benchserver::Server::Start(program, dir);
    }
};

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
    // Every connection is open before the first request.
    for (int i = 0; i < clientCount; ++i) {
        KeptClient c;
        c.sock = Connect(port);
        groups[i % threads].push_back(std::move(c));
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
        "Usage: %s [-c Clients] [-r Requests] [-t ThinkMs] [-s Slow] [-p Probes] [-m MaxCPUs] "
        "[--selvane Program] [WorkDir]\n"
        "Latency through selvane with many kept-alive connections, and whether new clients are\n"
        "served while slow clients trickle request headers.\n"
        "Clients: kept-alive connections (1000); Requests: requests of each (20); ThinkMs: the\n"
        "longest pause between a client's requests (200); Slow: trickling clients (200); Probes:\n"
        "new connections sent while they trickle (12); MaxCPUs: the server's setting (7);\n"
        "Program: the selvane to measure (this build's); WorkDir: where its files go.\n",
        {"-c", "-r", "-t", "-s", "-p", "-m", "--selvane"});
    int clients = 1000, requests = 20, thinkMs = 200, slow = 200, probes = 12, maxCpus = 7;
    std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
    std::string program = bin + "/selvane";
    std::string dir = bin + "/../selvane_conn_bench";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--selvane" && i + 1 < argc) {
            program = fs::absolute(argv[++i]).string();
        } else if (a.size() == 2 && a[0] == '-' && strchr("crtspm", a[1]) && i + 1 < argc) {
            int v = PositiveOption(argv[++i], a.c_str());
            (a == "-c" ? clients : a == "-r" ? requests : a == "-t" ? thinkMs : a == "-s" ? slow : a == "-p" ? probes : maxCpus) = v;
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
    printf("processors: %u, MaxCPUs %d, think time 0-%d ms\n", std::thread::hardware_concurrency(), maxCpus, thinkMs);
    printf("%-22s %7s %9s %9s %11s %9s %9s %10s %8s\n", "phase", "clients", "answered", "failed", "unanswered",
           "p50 ms", "p99 ms", "slowest ms", "seconds");
    PrintPhase("kept-alive REST", clients, KeptAlive(server.port, rest, clients, requests, thinkMs));
    PrintPhase("kept-alive SOAP", clients, KeptAlive(server.port, soap, clients, requests, thinkMs));
    SlowResult s = SlowClients(server.port, slow, probes, rest);
    printf("slow clients: %d trickling (%d silent), %d of %d probes served, latency p50 %.1f ms, slowest %.1f ms, "
           "%ld slow connections closed by the server\n",
           slow, slow / 4, s.served, probes, Percentile(s.latencies, 0.5),
           s.latencies.empty() ? 0.0 : *std::max_element(s.latencies.begin(), s.latencies.end()), s.reconnects);
    return 0;
}
