#pragma once

// What the frame keeps for one accepted connection, reached through the
// context's user pointer: the record of the request being served, the allowed
// origin, and the trace of the data sent and received (written request by
// request, secrets masked).

#include <string>

#include "service/http/Connection.h"

struct LiveConnection;

struct ConnectionState {
    HttpRequestInfo request;
    std::string corsAllowOrigin;
    std::string sentPath, receivedPath;  // empty: no trace files
    std::string sent, received;
    bool tracing = false;
    int (*previousSend)(struct soap*, const char*, size_t) = nullptr;
    size_t (*previousRecv)(struct soap*, char*, size_t) = nullptr;
    int (*previousShutdown)(struct soap*, SOAP_SOCKET, int) = nullptr;
    int (*previousClose)(struct soap*, SOAP_SOCKET) = nullptr;
    int (*previousFinalRecv)(struct soap*) = nullptr;
    int (*previousParse)(struct soap*) = nullptr;
    // Once a SOAP request has been read whole, the writes of its reply are
    // held (up to a bound) and leave together, so that the client is woken
    // once; what the bound does not hold streams as it comes.
    bool holdingReply = false;
    std::string heldReply;
    // A write has failed (the client took nothing within the send time-out,
    // or the connection broke): nothing more is written and the connection
    // ends after the request.
    bool sendFailed = false;
    // A plain socket made blocking, with the context's time-outs as its own:
    // a read waits inside recv.
    bool blockingReceive = false;
    // Bytes received for the request being served.
    size_t requestBytes = 0;
    // A copy of a plain connection's socket, for an answer after the runtime
    // has closed its own (-1: none).
    int rawSocket = -1;
    // The connection in the count of live threads (null: not counted).
    LiveConnection* live = nullptr;
    // Served in the accepting thread (one connection at a time): the
    // listening socket, whose shutdown at a stop ends the wait for the next
    // request (-1: none).
    int stopSocket = -1;
    // Bytes received beyond the request being served: requests the client
    // sent ahead (pipelined). The runtime writes a reply into the buffer it
    // reads from, so they are kept here, and the receive hook hands them to
    // the runtime before reading the socket again.
    std::string following;
    size_t followingAt = 0;
    bool tookFollowing = false;  // the last read was of them
    // A body of a declared length: its bytes not yet received; the runtime
    // reads no further than its end. What a request left of its body unread
    // is dropped before the next request.
    bool framed = false;
    unsigned long long bodyLeft = 0, unreadBody = 0;
    // A chunked body: where its reading is, so that the runtime reads no
    // further than its last chunk and trailer. A body left unread is followed
    // to its end and dropped before the next request.
    struct ChunkScan {
        enum Phase { kSize, kExtension, kData, kTrailer, kEnded } phase = kSize;
        bool digits = false;
        unsigned long long left = 0;  // of the chunk's size, then of its data
        size_t lineLength = 0;        // of the trailer line being read
        // Follows the bytes: how many of them belong to the body (all of them
        // until it has ended).
        size_t Scan(const char* bytes, size_t n);
    };
    bool chunked = false, unreadChunks = false;
    ChunkScan chunks;

    ~ConnectionState();

    // Starts the next request of the connection: the trace of the previous
    // one is written and its record emptied.
    void NewRequest();
    // The request's header has been read (the runtime's buffer is at its
    // body, as sent): a body of a declared length, or a chunked one, ends the
    // request where it ends, and what was received beyond it is kept for the
    // next request. noBody: a request whose body, without a length, is empty.
    void FrameBody(struct soap* soap, bool noBody);
    // Keeps bytes read beyond the request (the tail of the last read) for the
    // next one. Those from the socket are kept from where a request begins;
    // what begins none is dropped, as the runtime's next reply overwrites it.
    void SetAside(const char* bytes, size_t n);
    void FlushTrace();
    // Waits for the next request when it is served in the accepting thread:
    // false when none comes within the receive time-out, or the server stops
    // first (what has arrived is served first).
    bool AwaitRequest(struct soap* soap);
    // "HTTP/1.1 <status> <text>" with no body, through the copy of the socket.
    void SendRawError(int status, const char* text);
    // Sends what was held of the reply and stops holding: SOAP_OK or the
    // runtime's error.
    int ReleaseReply(struct soap* soap);
};

// The connection's state is created by the accept loop, handed over with the
// context and freed when the connection ends.
ConnectionState* AttachConnectionState(struct soap* soap);
// Makes a plain connection's socket wait for input inside recv, with the
// context's time-outs set on the socket: a read is then one call instead of
// a wait for input and a read. Nothing changes when a setting fails.
void UseBlockingReceive(struct soap* soap);
// The header writer hook, installed once on each master context.
void InstallHeaderWriter(struct soap* soap);
