#pragma once

// What the frame keeps for one accepted connection, reached through the
// context's user pointer: the record of the request being served, the allowed
// origin, and the trace of the data sent and received (written request by
// request, secrets masked).

#include <string>

#include "service/http/Connection.h"

struct ConnectionState {
    HttpRequestInfo request;
    std::string corsAllowOrigin;
    std::string sentPath, receivedPath;  // empty: no trace files
    std::string sent, received;
    bool tracing = false;
    int (*previousSend)(struct soap*, const char*, size_t) = nullptr;
    size_t (*previousRecv)(struct soap*, char*, size_t) = nullptr;
    // Bytes received for the request being served.
    size_t requestBytes = 0;
    // A copy of a plain connection's socket, for an answer after the runtime
    // has closed its own (-1: none).
    int rawSocket = -1;

    ~ConnectionState();

    // Starts the next request of the connection: the trace of the previous
    // one is written and its record emptied.
    void NewRequest();
    void FlushTrace();
    // "HTTP/1.1 <status> <text>" with no body, through the copy of the socket.
    void SendRawError(int status, const char* text);
};

// The connection's state is created by the accept loop, handed over with the
// context and freed when the connection ends.
ConnectionState* AttachConnectionState(struct soap* soap);
// The header writer hook, installed once on each master context.
void InstallHeaderWriter(struct soap* soap);
