// The count of live connection threads and the waking of idle ones at a stop.

#include "service/http/ConnectionThreads.h"

#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>

#include "service/http/ServerSettings.h"

struct LiveConnection {
    int socket = -1;  // the connection's socket (-1 once it is being closed)
    // No byte of the request awaited has arrived.
    std::atomic<bool> idle{true};
    // Its input has been shut down.
    bool woken = false;
    std::list<LiveConnection>::iterator at;
};

namespace {

std::mutex gMutex;
std::condition_variable gEnded;
std::list<LiveConnection> gConnections;
bool gbStopping = false;
// gbStopping as the connections read it without the mutex.
std::atomic<bool> gbStoppingSeen{false};

// Called with the mutex held. Bytes that have arrived but are not read yet
// begin a request that the client sent before the stop: such a connection is
// left to read and answer it.
void Wake(LiveConnection& connection) {
    if (connection.woken || connection.socket < 0) return;
    int pending = 0;
    if (ioctl(connection.socket, FIONREAD, &pending) == 0 && pending > 0) return;
    connection.woken = true;
    shutdown(connection.socket, SHUT_RD);
}

}  // namespace

LiveConnection* ConnectionThreadStarting(int socket, size_t bound) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gConnections.size() >= bound) return nullptr;
    LiveConnection& connection = gConnections.emplace_back();
    connection.socket = socket;
    connection.at = std::prev(gConnections.end());
    // A connection accepted while a stop is under way reads what it was sent.
    if (gbStopping) Wake(connection);
    return &connection;
}

void ConnectionSocketClosing(LiveConnection* connection) {
    if (!connection) return;
    std::lock_guard<std::mutex> lock(gMutex);
    connection->socket = -1;
}

void ConnectionThreadEnded(LiveConnection* connection) {
    if (!connection) return;
    std::lock_guard<std::mutex> lock(gMutex);
    gConnections.erase(connection->at);
    gEnded.notify_all();
}

void ConnectionRequestBegins(LiveConnection* connection) {
    if (connection) connection->idle.store(false);
}

void ConnectionAwaitsRequest(LiveConnection* connection, bool haveBytes) {
    if (!connection) return;
    // No lock while the server runs: the stop sets gbStoppingSeen before it
    // looks at the connections' idle flags, and both are sequentially
    // consistent, so either the stop sees this connection idle and wakes it,
    // or the connection sees the stop and wakes itself.
    connection->idle.store(!haveBytes);
    if (haveBytes || !gbStoppingSeen.load()) return;
    std::lock_guard<std::mutex> lock(gMutex);
    if (gbStopping) Wake(*connection);
}

bool ConnectionsStopping() {
    return gbStoppingSeen.load();
}

void ResetConnectionThreads() {
    std::lock_guard<std::mutex> lock(gMutex);
    gbStopping = false;
    gbStoppingSeen = false;
}

size_t StopConnectionThreads(unsigned seconds) {
    std::unique_lock<std::mutex> lock(gMutex);
    gbStopping = true;
    gbStoppingSeen = true;
    for (LiveConnection& connection : gConnections)
        if (connection.idle.load()) Wake(connection);
    gEnded.wait_for(lock, std::chrono::seconds(seconds), [] { return gConnections.empty(); });
    return gConnections.size();
}

size_t ConnectionBound() {
    static const size_t bound = [] {
        rlimit limit{};
        bool known = getrlimit(RLIMIT_NOFILE, &limit) == 0;
        if (known && limit.rlim_cur < limit.rlim_max) {
            rlimit raised = limit;
            raised.rlim_cur = limit.rlim_max;
            if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
        }
        if (giMaxConnections > 0) return static_cast<size_t>(giMaxConnections);
        // Room for the listening sockets, logs, reference files and libraries.
        const rlim_t reserve = 64;
        size_t n = 2048;
        if (known && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < n + reserve)
            n = limit.rlim_cur > reserve + 1 ? static_cast<size_t>(limit.rlim_cur - reserve) : 1;
        return n;
    }();
    return bound;
}
