#pragma once

// What the frame keeps for one accepted connection, reached through the
// context's user pointer: the record of the request being served, the allowed
// origin, and the trace of the data sent and received (written request by
// request, secrets masked).

#include <chrono>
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
    // The connection's socket, owned here: the runtime's close of it waits
    // for the end of the connection, so that an answer can still go out on a
    // plain connection after the runtime has let go of it (-1: none).
    int rawSocket = -1;
    // Accepted on the TLS port: the hand-shake runs on the connection's thread.
    bool secure = false;
    std::chrono::steady_clock::time_point acceptedAt = std::chrono::steady_clock::now();
    bool firstRequest = true;
    // The head of the request being served has been read whole; something of
    // its reply has been written.
    bool headRead = false, replyStarted = false;
    // A request-target longer than the runtime keeps: the whole of it (the
    // runtime reads it cut), and the cut text, for the trace.
    std::string longTarget, cutTarget;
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
    // A body of a declared length: its bytes not yet received; the runtime
    // reads no further than its end. What a request left of its body unread
    // is dropped before the next request.
    bool framed = false;
    unsigned long long bodyLeft = 0, unreadBody = 0;
    // A chunked body: where its reading is, so that the runtime reads no
    // further than its last chunk and trailer. A body left unread is followed
    // to its end and dropped before the next request.
    struct ChunkScan {
        // kBad: the body is not made of chunks; the runtime sees the input end.
        enum Phase { kSize, kExtension, kData, kDataEnd, kTrailer, kEnded, kBad } phase = kSize;
        unsigned digits = 0;          // of the chunk's size
        unsigned long long left = 0;  // of the chunk's size, then of its data
        size_t lineLength = 0;        // of the extension or trailer line being read
        static constexpr size_t kMaxLine = 8000;
        // The most digits of a size, leading zeros too: the runtime reads no
        // more of one, and would take a longer size for another.
        static constexpr unsigned kMaxSizeDigits = 16;
        // Follows the bytes: how many of them belong to the body (all of them
        // until it has ended). With data, the chunks' data is appended to it.
        size_t Scan(const char* bytes, size_t n, std::string* data = nullptr);
    };
    bool chunked = false, unreadChunks = false;
    ChunkScan chunks;
    // The chunked body went wrong: the request is refused, the connection ends.
    bool badBody = false;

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
    // next one, from where a request begins: what begins none (bytes a client
    // sent after a request without counting them) is dropped.
    void SetAside(const char* bytes, size_t n);
    // Traces bytes of a chunked body: the chunks' data joined (the sizes,
    // extensions and trailer left out, so that a secret that the chunks cut
    // is masked whole), then the n bytes beyond the body, as received.
    void TraceChunks(const std::string& data, const char* beyond, size_t n);
    void FlushTrace();
    // Waits for the head of the next request and reads it whole, without the
    // runtime, so that a connection holds no share of the concurrency bound
    // while it waits: true when it has arrived and is well formed (the
    // runtime then reads it from what is kept here). False when the
    // connection ends: nothing came within the keep-alive time-out, the head
    // did not arrive whole within the header time-out, the input ended, the
    // server stops, or the head was refused (its error has been answered).
    bool ReadHead(struct soap* soap);
    // The hand-shake of a connection of the TLS port, bounded by the header
    // time-out; false when it failed.
    bool AcceptTls(struct soap* soap);
    // Answers an error itself ("HTTP/1.1 <status> <text>", a short text body,
    // and the connection closes): through the runtime's TLS session while it
    // is open, else on the plain socket.
    void SendError(struct soap* soap, int status);
    // Every request whose head was read gets a status line: when the runtime
    // answered none (a fault it did not send, an input that ended inside the
    // request), the error its code stands for.
    void EnsureStatusLine(struct soap* soap);
    // Reads and drops what the previous request left of its body (the rest
    // of a declared length, or of chunks up to their trailer's end), also
    // when it comes after the reply: false when the connection ends first.
    bool DropUnreadBody(struct soap* soap);
    // Reads what has arrived into following, waiting up to the time (-1: no
    // bound) and, when stop is a listening socket, until it hangs up: the
    // bytes read, 0 when the time ran out or the server stops, -1 at the end
    // of the input.
    long ReadSome(struct soap* soap, int milliseconds, int stop);
    // Sends what was held of the reply and stops holding: SOAP_OK or the
    // runtime's error.
    int ReleaseReply(struct soap* soap);
};

// The connection's state is created by the accept loop, handed over with the
// context and freed when the connection ends; it takes over the context's socket.
ConnectionState* AttachConnectionState(struct soap* soap);
// Makes a plain connection's socket wait for input inside recv, with the
// context's time-outs set on the socket: a read is then one call instead of
// a wait for input and a read. Nothing changes when a setting fails.
void UseBlockingReceive(struct soap* soap);
// The header writer hook, installed once on each master context.
void InstallHeaderWriter(struct soap* soap);
