// The count of live connection threads and the waking of idle ones at a stop.

#include "service/http/ConnectionThreads.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>

struct LiveConnection {
    int socket = -1;  // a copy of the connection's socket, owned here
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

// Called with the mutex held. Bytes that have arrived but are not read yet
// begin a request that the client sent before the stop: such a connection is
// left to read and answer it.
void Wake(LiveConnection& connection) {
    if (connection.woken) return;
    int pending = 0;
    if (ioctl(connection.socket, FIONREAD, &pending) == 0 && pending > 0) return;
    connection.woken = true;
    shutdown(connection.socket, SHUT_RD);
}

}  // namespace

LiveConnection* ConnectionThreadStarting(int socket) {
    // The copy stays open until the thread ends, so that the number never
    // names another connection's socket.
    int copy = dup(socket);
    if (copy < 0) return nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    LiveConnection& connection = gConnections.emplace_back();
    connection.socket = copy;
    connection.at = std::prev(gConnections.end());
    // A connection accepted while a stop is under way reads what it was sent.
    if (gbStopping) Wake(connection);
    return &connection;
}

void ConnectionThreadEnded(LiveConnection* connection) {
    if (!connection) return;
    std::lock_guard<std::mutex> lock(gMutex);
    close(connection->socket);
    gConnections.erase(connection->at);
    gEnded.notify_all();
}

void ConnectionRequestBegins(LiveConnection* connection) {
    if (connection) connection->idle.store(false);
}

void ConnectionAwaitsRequest(LiveConnection* connection, bool haveBytes) {
    if (!connection) return;
    std::lock_guard<std::mutex> lock(gMutex);
    connection->idle.store(!haveBytes);
    if (gbStopping && !haveBytes) Wake(*connection);
}

void ResetConnectionThreads() {
    std::lock_guard<std::mutex> lock(gMutex);
    gbStopping = false;
}

size_t StopConnectionThreads(unsigned seconds) {
    std::unique_lock<std::mutex> lock(gMutex);
    gbStopping = true;
    for (LiveConnection& connection : gConnections)
        if (connection.idle.load()) Wake(connection);
    gEnded.wait_for(lock, std::chrono::seconds(seconds), [] { return gConnections.empty(); });
    return gConnections.size();
}
