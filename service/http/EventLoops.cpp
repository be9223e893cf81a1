// The event loops of the plain port.

#include "service/http/EventLoops.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <openssl/crypto.h>

#include "service/http/Connection.h"
#include "service/http/ConnectionState.h"
#include "service/http/ConnectionThreads.h"
#include "service/http/ServerSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

class EventLoop {
  public:
    ~EventLoop() {
        if (epoll >= 0) close(epoll);
        if (wake >= 0) close(wake);
    }

    bool Start(struct soap* master) {
        epoll = epoll_create1(EPOLL_CLOEXEC);
        wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (epoll < 0 || wake < 0) return false;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = nullptr;
        if (epoll_ctl(epoll, EPOLL_CTL_ADD, wake, &event) != 0) return false;
        soap = soap_copy(master);
        if (!soap) return false;
        // The hooks every connection's context has, recorded once.
        soap->user = &hooks;
        SetTraceFiles(soap);
        soap->user = nullptr;
        soap->socket = SOAP_INVALID_SOCKET;
        soap->fget = qz_http_get;
        outputMode = ConnectionOutputMode(soap->omode);
        // The keep-alive wait of the runtime, as a thread waits it: its receive
        // time-out (below 0 in microseconds; 0 waits as long as the client).
        int timeout = soap->recv_timeout;
        idleMilliseconds = timeout > 0 ? (timeout > INT_MAX / 1000 ? INT_MAX : timeout * 1000)
                           : timeout < 0 ? std::max(1, -(timeout / 1000))
                                         : -1;
        thread = std::thread([this] { Run(); });
        return true;
    }

    void Adopt(ConnectionState* state) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            arriving.push_back(state);
        }
        Wake();
    }

    void AskToEnd() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = true;
        }
        Wake();
    }

    bool Finished() const { return finished.load(); }

    std::thread thread;

  private:
    void Wake() {
        uint64_t one = 1;
        ssize_t ignored = write(wake, &one, sizeof one);
        (void)ignored;
    }

    void Run() {
        epoll_event events[128];
        Clock::time_point nextSweep = Clock::now() + std::chrono::seconds(1);
        bool end = false;
        while (!end) {
            int n = epoll_wait(epoll, events, 128, 1000);
            for (int i = 0; i < n; ++i) {
                auto* state = static_cast<ConnectionState*>(events[i].data.ptr);
                // With many connections each one's record is out of the cache
                // when its turn comes: the next ready one's is fetched while
                // this one is served.
                if (i + 1 < n && events[i + 1].data.ptr) Prefetch(static_cast<ConnectionState*>(events[i + 1].data.ptr));
                if (state)
                    Readable(state);
                else
                    end = Take();
            }
            Clock::time_point now = Clock::now();
            if (now >= nextSweep) {
                Sweep(now);
                nextSweep = now + std::chrono::seconds(1);
            }
        }
        while (!connections.empty()) Drop(connections.back());
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
        soap = nullptr;
        OPENSSL_thread_stop();
        finished = true;
    }

    // The connections handed over: true once the loop is to end.
    bool Take() {
        uint64_t count;
        ssize_t ignored = read(wake, &count, sizeof count);
        (void)ignored;
        std::vector<ConnectionState*> taken;
        bool end;
        {
            std::lock_guard<std::mutex> lock(mutex);
            taken.swap(arriving);
            end = ending;
        }
        for (ConnectionState* state : taken) {
            state->InheritHooks(hooks);
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.ptr = state;
            if (epoll_ctl(epoll, EPOLL_CTL_ADD, state->rawSocket, &event) != 0) {
                End(state);
                continue;
            }
            state->loopSlot = connections.size();
            connections.push_back(state);
        }
        return end;
    }

    // The parts of a connection's record that the loop reads first.
    static void Prefetch(const ConnectionState* state) {
        __builtin_prefetch(&state->rawSocket);
        __builtin_prefetch(&state->following);
        __builtin_prefetch(&state->idleUntil);
    }

    void Readable(ConnectionState* state) {
        ssize_t got;
        while ((got = recv(state->rawSocket, block, sizeof block, 0)) < 0 && errno == EINTR) {
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got <= 0) {
            // The input ended (or broke): what came before it is still
            // served, by a thread, which then finds the end.
            if (state->following.empty())
                Drop(state);
            else
                HandOff(state);
            return;
        }
        state->following.append(block, static_cast<size_t>(got));
        do {
            if (!RequestWhole(*state)) {
                // The rest of it is waited for on a thread, within the
                // header and body time-outs.
                HandOff(state);
                return;
            }
            state->LendTo(soap);
            LoopStep step = ServeLoopRequest(soap, state, outputMode);
            soap->user = nullptr;
            soap->socket = SOAP_INVALID_SOCKET;
            if (step == LoopStep::kClose) {
                Drop(state);
                return;
            }
            if (step == LoopStep::kThread) {
                HandOff(state);
                return;
            }
        } while (!state->following.empty());
        state->idleUntil = idleMilliseconds < 0 ? Clock::time_point::max()
                                                : Clock::now() + std::chrono::milliseconds(idleMilliseconds);
        // A stopping server ends an idle connection here.
        ConnectionAwaitsRequest(state->live, false);
    }

    // Ends the connections that waited too long for their first request
    // (the header time-out) or their next (the keep-alive time-out).
    void Sweep(Clock::time_point now) {
        for (size_t i = connections.size(); i-- > 0;) {
            ConnectionState* state = connections[i];
            Clock::time_point until =
                state->firstRequest ? state->acceptedAt + std::chrono::seconds(giHeaderTimeout) : state->idleUntil;
            if (now >= until) Drop(state);
        }
    }

    void Forget(ConnectionState* state) {
        epoll_ctl(epoll, EPOLL_CTL_DEL, state->rawSocket, nullptr);
        ConnectionState* last = connections.back();
        connections[state->loopSlot] = last;
        last->loopSlot = state->loopSlot;
        connections.pop_back();
    }

    static void End(ConnectionState* state) {
        LiveConnection* live = state->live;
        delete state;  // closes the socket
        ConnectionThreadEnded(live);
    }

    void Drop(ConnectionState* state) {
        Forget(state);
        End(state);
    }

    void HandOff(ConnectionState* state) {
        Forget(state);
        if (!ServeOnThread(soap, state)) End(state);
    }

    int epoll = -1, wake = -1;
    struct soap* soap = nullptr;
    ConnectionState hooks;
    soap_mode outputMode = 0;
    int idleMilliseconds = 60000;
    std::mutex mutex;
    std::vector<ConnectionState*> arriving;
    bool ending = false;
    std::atomic<bool> finished{false};
    std::vector<ConnectionState*> connections;
    char block[65536];
};

std::vector<EventLoop*> gLoops;
std::atomic<bool> gbLoopsRunning{false};
std::atomic<unsigned> giNextLoop{0};

}  // namespace

int EventLoopCount() {
    if (gbThreadingSingle || gbDebugTime || giMaxCPUs == 1) return 0;
    int processors = std::max(1, giCpuCount);
    return giMaxCPUs >= 2 ? std::min(giMaxCPUs, processors) : processors;
}

bool StartEventLoops(struct soap* master, int count) {
    gbLoopsRunning = false;
    gLoops.clear();
    for (int i = 0; i < count; ++i) {
        auto loop = std::make_unique<EventLoop>();
        if (!loop->Start(master)) {
            // Those started end again; connections get threads.
            StopEventLoops(5);
            return false;
        }
        gLoops.push_back(loop.release());
    }
    gbLoopsRunning = !gLoops.empty();
    return gbLoopsRunning;
}

bool EventLoopsRunning() {
    return gbLoopsRunning.load();
}

bool AdoptConnection(ConnectionState* state) {
    if (!gbLoopsRunning || gLoops.empty()) return false;
    gLoops[giNextLoop.fetch_add(1) % gLoops.size()]->Adopt(state);
    return true;
}

void StopEventLoops(unsigned seconds) {
    gbLoopsRunning = false;
    for (EventLoop* loop : gLoops) loop->AskToEnd();
    Clock::time_point until = Clock::now() + std::chrono::seconds(seconds);
    for (EventLoop* loop : gLoops) {
        while (!loop->Finished() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (loop->Finished()) {
            loop->thread.join();
            delete loop;
        } else {
            // Still inside a request: it is left to end by itself.
            loop->thread.detach();
        }
    }
    gLoops.clear();
}
