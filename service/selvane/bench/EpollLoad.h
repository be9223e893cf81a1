#pragma once

// The load of a benchmark over many kept-alive HTTP connections, and the
// bare responder it is measured beside. Header-only; used by the benchmark
// programs of the service.
//
// LoadClient drives N connections from a few threads, each thread an epoll
// loop over its share: every connection sends one request, waits for the whole
// reply (its Content-Length), checks it and sends the next, as wrk does. Its
// rate is counted over a fixed time once every connection has been answered.
//
// RunBareResponder is the transport's floor: an epoll loop on each of a few
// threads that answers every request head with one fixed reply, with nothing
// parsed beyond the blank line that ends the head.

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "service/testlib/LoopbackPorts.h"

namespace epollload {

using Clock = std::chrono::steady_clock;

// The processors this process may run on (taskset), at least 1.
inline int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1u, std::thread::hardware_concurrency());
    return std::max(1, CPU_COUNT(&set));
}

// Raises the soft limit of open descriptors to the hard limit: its value.
inline long RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? 1L << 20 : static_cast<long>(limit.rlim_cur);
}

// Where a reply's head ends and how long its body is; false while the head is
// not whole or has no Content-Length.
inline bool ReplyFrame(std::string_view bytes, size_t& headEnd, size_t& length, bool& closing) {
    size_t end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos) return false;
    std::string_view head = bytes.substr(0, end);
    size_t at = head.find("Content-Length: ");
    if (at == std::string_view::npos) at = head.find("content-length: ");
    if (at == std::string_view::npos) return false;
    if (std::from_chars(head.data() + at + 16, head.data() + head.size(), length).ec != std::errc()) return false;
    closing = head.find("Connection: close") != std::string_view::npos;
    headEnd = end + 4;
    return true;
}

struct LoadResult {
    double perSecond = 0;
    long replies = 0;
    long failures = 0;              // replies the check refused, and broken connections
    std::vector<double> latencies;  // milliseconds, of the measured replies
    bool ready = false;             // every connection was answered before the clock started
};

inline double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

// Drives connections to the port with the requests in turn (each connection
// starts at its own place in the list); check tells a good reply body.
class LoadClient {
  public:
    using Check = std::function<bool(std::string_view body)>;

    LoadClient(int port, const std::vector<std::string>& requests, Check check)
        : port(port), requests(requests), check(std::move(check)) {}

    // Connects, waits until every connection has had a reply (at most
    // readySeconds), then counts the replies of the next seconds; measured is
    // called as that time begins and as it ends.
    LoadResult Run(int connections, int threads, double seconds, const std::function<void()>& measured = nullptr,
                   double readySeconds = 60) {
        threads = std::max(1, std::min(threads, connections));
        stop = false;
        measuring = false;
        answered = 0;
        std::vector<Worker> workers(static_cast<size_t>(threads));
        std::vector<std::thread> running;
        for (int t = 0; t < threads; ++t) {
            Worker& w = workers[static_cast<size_t>(t)];
            // Room for the latencies of a long run, so that the count costs no
            // reallocation while the clock runs.
            w.latencies.reserve(1 << 20);
            for (int c = t; c < connections; c += threads) w.connections.push_back(std::make_unique<Connection>(c));
            running.emplace_back([this, &w] { Loop(w); });
        }
        LoadResult result;
        auto deadline = Clock::now() + std::chrono::duration<double>(readySeconds);
        while (answered.load() < connections && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        result.ready = answered.load() >= connections;
        // A little longer, so that every connection is in its stride.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (measured) measured();
        auto start = Clock::now();
        measuring = true;
        if (result.ready) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        measuring = false;
        if (measured) measured();
        double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        stop = true;
        for (std::thread& t : running) t.join();
        for (Worker& w : workers) {
            result.replies += w.replies;
            result.failures += w.failures;
            result.latencies.insert(result.latencies.end(), w.latencies.begin(), w.latencies.end());
        }
        result.perSecond = elapsed > 0 ? static_cast<double>(result.replies) / elapsed : 0;
        return result;
    }

  private:
    struct Connection {
        explicit Connection(int index) : next(static_cast<size_t>(index)) {}
        ~Connection() {
            if (fd >= 0) close(fd);
        }
        int fd = -1;
        size_t next;          // the request to send next
        size_t sentBytes = 0; // of the request being sent
        std::vector<char> in = std::vector<char>(65536);
        size_t have = 0;
        bool answeredOnce = false;
        Clock::time_point sentAt;
    };
    struct Worker {
        std::vector<std::unique_ptr<Connection>> connections;
        long replies = 0, failures = 0;
        std::vector<double> latencies;
    };

    bool Open(int epoll, Connection& c) {
        if (c.fd >= 0) close(c.fd);
        c.fd = selvanetest::ConnectTcp(port);
        c.have = 0;
        c.sentBytes = 0;
        if (c.fd < 0) return false;
        fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.ptr = &c;
        epoll_ctl(epoll, EPOLL_CTL_ADD, c.fd, &e);
        return true;
    }

    // Sends (the rest of) the connection's request; false when the connection broke.
    bool Send(int epoll, Connection& c) {
        const std::string& r = requests[c.next % requests.size()];
        if (c.sentBytes == 0) c.sentAt = Clock::now();
        while (c.sentBytes < r.size()) {
            ssize_t n = send(c.fd, r.data() + c.sentBytes, r.size() - c.sentBytes, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                epoll_event e{};
                e.events = EPOLLIN | EPOLLOUT;
                e.data.ptr = &c;
                epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &e);
                return true;
            }
            if (n <= 0) return false;
            c.sentBytes += static_cast<size_t>(n);
        }
        return true;
    }

    void Renew(int epoll, Worker& w, Connection& c) {
        if (measuring) ++w.failures;
        if (Open(epoll, c)) Send(epoll, c);
    }

    // Takes every whole reply the connection holds; false when it broke.
    bool Receive(int epoll, Worker& w, Connection& c) {
        for (;;) {
            if (c.have == c.in.size()) c.in.resize(c.in.size() * 2);
            ssize_t n = recv(c.fd, c.in.data() + c.have, c.in.size() - c.have, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return true;
            if (n <= 0) return false;
            c.have += static_cast<size_t>(n);
            size_t headEnd = 0, length = 0;
            bool closing = false;
            std::string_view bytes(c.in.data(), c.have);
            if (!ReplyFrame(bytes, headEnd, length, closing) || c.have < headEnd + length) continue;
            auto now = Clock::now();
            bool good = check(bytes.substr(headEnd, length));
            if (measuring) {
                ++w.replies;
                if (!good) ++w.failures;
                w.latencies.push_back(std::chrono::duration<double, std::milli>(now - c.sentAt).count());
            }
            if (!c.answeredOnce) {
                c.answeredOnce = true;
                answered.fetch_add(1);
            }
            // One request at a time: nothing follows the reply.
            c.have = 0;
            c.sentBytes = 0;
            ++c.next;
            if (closing) {
                if (!Open(epoll, c)) return false;
            }
            return Send(epoll, c);
        }
    }

    void Loop(Worker& w) {
        int epoll = epoll_create1(EPOLL_CLOEXEC);
        for (auto& c : w.connections)
            if (Open(epoll, *c)) Send(epoll, *c);
        std::vector<epoll_event> events(256);
        while (!stop.load(std::memory_order_relaxed)) {
            int n = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 100);
            for (int i = 0; i < n; ++i) {
                Connection& c = *static_cast<Connection*>(events[static_cast<size_t>(i)].data.ptr);
                if (events[static_cast<size_t>(i)].events & EPOLLOUT) {
                    epoll_event e{};
                    e.events = EPOLLIN;
                    e.data.ptr = &c;
                    epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &e);
                    if (!Send(epoll, c)) {
                        Renew(epoll, w, c);
                        continue;
                    }
                }
                if ((events[static_cast<size_t>(i)].events & (EPOLLIN | EPOLLERR | EPOLLHUP)) && !Receive(epoll, w, c))
                    Renew(epoll, w, c);
            }
        }
        close(epoll);
    }

    int port;
    const std::vector<std::string>& requests;
    Check check;
    std::atomic<bool> stop{false}, measuring{false};
    std::atomic<int> answered{0};
};

// The bare responder: accepts on the listening socket and answers every
// request head ("\r\n\r\n") of every connection with the reply, on as many
// worker threads as given (connections dealt to them in turn). Runs until
// the process ends.
[[noreturn]] inline void RunBareResponder(int listener, int threads, const std::string& reply) {
    struct Peer {
        int fd;
        std::vector<char> in = std::vector<char>(16384);
        size_t have = 0;
        size_t scanned = 0;
    };
    std::vector<int> epolls;
    for (int t = 0; t < std::max(1, threads); ++t) epolls.push_back(epoll_create1(EPOLL_CLOEXEC));
    for (int ep : epolls) {
        std::thread([ep, &reply] {
            std::vector<epoll_event> events(256);
            std::string out;
            for (;;) {
                int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), -1);
                for (int i = 0; i < n; ++i) {
                    auto* p = static_cast<Peer*>(events[static_cast<size_t>(i)].data.ptr);
                    bool broken = false;
                    for (;;) {
                        if (p->have == p->in.size()) p->in.resize(p->in.size() * 2);
                        ssize_t got = recv(p->fd, p->in.data() + p->have, p->in.size() - p->have, 0);
                        if (got < 0 && errno == EINTR) continue;
                        if (got < 0 && errno == EAGAIN) break;
                        if (got <= 0) {
                            broken = true;
                            break;
                        }
                        p->have += static_cast<size_t>(got);
                    }
                    // One reply for each whole head; what follows the last one is kept.
                    out.clear();
                    std::string_view bytes(p->in.data(), p->have);
                    size_t taken = 0;
                    for (size_t at; (at = bytes.find("\r\n\r\n", p->scanned)) != std::string_view::npos;) {
                        out += reply;
                        taken = p->scanned = at + 4;
                    }
                    if (taken) {
                        memmove(p->in.data(), p->in.data() + taken, p->have - taken);
                        p->have -= taken;
                    }
                    p->scanned = p->have > 3 ? p->have - 3 : 0;
                    for (size_t done = 0; !broken && done < out.size();) {
                        ssize_t sent = send(p->fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
                        if (sent < 0 && errno == EAGAIN) {
                            // Rare with small replies: wait until the socket takes more.
                            std::this_thread::sleep_for(std::chrono::microseconds(100));
                            continue;
                        }
                        if (sent < 0 && errno == EINTR) continue;
                        if (sent <= 0) broken = true;
                        else done += static_cast<size_t>(sent);
                    }
                    if (broken) {
                        close(p->fd);
                        delete p;
                    }
                }
            }
        }).detach();
    }
    for (size_t next = 0;; ++next) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.ptr = new Peer{fd};
        epoll_ctl(epolls[next % epolls.size()], EPOLL_CTL_ADD, fd, &e);
    }
}

// A listening socket on a free loopback port: its descriptor, the port in port.
inline int ListenLoopback(int& port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4096) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        if (s >= 0) close(s);
        return -1;
    }
    port = ntohs(a.sin_port);
    return s;
}

}  // namespace epollload
