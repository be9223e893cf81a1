#pragma once

// What the frame keeps for one accepted connection, reached through the
// context's user pointer: the record of the request being served, the allowed
// origin, the trace of the data sent and received (written request by
// request, secrets masked), the request as it was read before the runtime
// sees it, and the reply that waits to be sent.
//
// A request is read whole, head and body, before it takes a share of the
// concurrency bound, and its reply is sent after it gave that share back: a
// client that is slow to send or to read holds a thread and a descriptor,
// never a share, and within deadlines.

#include <sys/types.h>

#include <chrono>
#include <string>

#include "service/http/Connection.h"
#include "service/http/RequestHead.h"

struct LiveConnection;

// Bytes kept in their order: the first in memory, those beyond a bound in an
// unlinked temporary file of the service's temporary directory (in memory
// still when no such file can be made), so that a large body or reply costs
// the service little memory.
class Spool {
  public:
    static constexpr size_t kMemoryBound = 1 << 20;
    Spool() = default;
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
    ~Spool() { Clear(); }
    // False when the file could not take them.
    bool Append(const char* data, size_t n);
    size_t Size() const { return memory.size() + fileSize; }
    bool Empty() const { return Size() == 0; }
    // Up to n bytes from the position: the number copied.
    size_t Read(size_t at, char* out, size_t n) const;
    void Clear();

    std::string memory;
    int fd = -1;
    size_t fileSize = 0;
};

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
    int (*previousDisconnect)(struct soap*) = nullptr;
    // The runtime asked to end the connection (after a reply that closes it,
    // or an error): its own disconnect runs once the reply has gone, so that
    // over TLS the close comes after the reply, not before it.
    bool disconnectAsked = false;
    // What the runtime reads of the request being served: its head (as the
    // runtime should read it: a body given in chunks is framed by its length,
    // a request-target it cannot hold is cut) and its whole body; then the
    // input ends for it.
    std::string inputHead;
    Spool inputBody;
    size_t inputAt = 0;
    // The reply of the request: what the runtime and the handlers wrote, and
    // a file whose bytes follow it (a static file); sent once the request has
    // let go of the concurrency bound.
    Spool output;
    int outputFile = -1;
    off_t outputFileAt = 0, outputFileEnd = 0;
    // The length of the static file the runtime's reply head announces.
    long long staticLength = -1;
    // A send has failed (the client took nothing within the send time-out,
    // did not take the reply within its deadline, or the connection broke):
    // nothing more is written and the connection ends.
    bool sendFailed = false;
    // The request was refused before its body was read whole: what the
    // client still sends is read and dropped for a moment before the
    // connection closes, so that the refusal reaches it instead of a reset.
    bool lingerOnClose = false;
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
    // runtime reads it cut).
    std::string longTarget;
    // The connection in the count of live threads (null: not counted).
    LiveConnection* live = nullptr;
    // Served in the accepting thread (one connection at a time): the
    // listening socket, whose shutdown at a stop ends the wait for the next
    // request (-1: none).
    int stopSocket = -1;
    // Bytes received beyond the request being read: requests the client sent
    // ahead (pipelined), read with it.
    std::string following;
    // The scan of a body that comes in chunks.
    struct ChunkScan {
        // kBad: the body is not made of chunks.
        enum Phase { kSize, kExtension, kData, kDataEnd, kTrailer, kEnded, kBad } phase = kSize;
        unsigned digits = 0;          // of the chunk's size
        unsigned long long left = 0;  // of the chunk's size, then of its data
        size_t lineLength = 0;        // of the extension or trailer line being read
        static constexpr size_t kMaxLine = 8000;
        // The most digits of a size, leading zeros too.
        static constexpr unsigned kMaxSizeDigits = 16;
        // Follows the bytes: how many of them belong to the body (all of them
        // until it has ended). With data, the chunks' data is appended to it.
        size_t Scan(const char* bytes, size_t n, std::string* data = nullptr);
    };
    // The head at the start of following as an event loop checked it when
    // the request had come whole (RequestWhole): its length (0: none), the
    // check's status and facts, taken by the read of that request instead of
    // checking the head again.
    size_t checkedLength = 0;
    int checkedStatus = 0;
    RequestHead checkedHead;
    // A body was cut short (ReadRequestBody): the request is refused.
    bool badBody = false;
    // Requests the connection may still carry (the runtime's keep-alive
    // count), kept while no context serves it (-1: a new connection).
    int keepAliveLeft = -1;
    // Served on an event loop until a thread took the connection over: the
    // reply that waits in output goes first, then, unless endAfterSend, the
    // connection's next requests.
    bool resumeSend = false, endAfterSend = false;
    // The peer as the accept found it, for the context that serves the
    // connection's requests (an event loop's serves many connections).
    struct Peer {
        decltype(soap::peer) address{};
        size_t length = 0;
        unsigned int ip = 0;
        unsigned int ip6[4] = {0, 0, 0, 0};
        int port = 0;
        char host[64] = "";
    } peer;
    void KeepPeer(const struct soap* soap);
    // The context takes on this connection: its socket, peer, hooks' record
    // and allowed origin.
    void LendTo(struct soap* soap);
    // The runtime's own callbacks, as SetTraceFiles found them on another
    // context of the same master.
    void InheritHooks(const ConnectionState& from);
    // On an event loop: where the loop lists it, and when it ends if no
    // request comes.
    size_t loopSlot = 0;
    std::chrono::steady_clock::time_point idleUntil{};

    ~ConnectionState();

    // Starts the next request of the connection: the trace of the previous
    // one is written and its record emptied.
    void NewRequest();
    void FlushTrace();
    // Waits for the next request and reads it whole, head and body, without
    // the runtime and without a share of the concurrency bound: true when it
    // has arrived and is well formed (the runtime then reads it from input).
    // False when the connection ends: nothing came within the keep-alive
    // time-out, the head did not arrive whole within the header time-out or
    // the body within the body time-out, the input ended, the server stops,
    // or the request was refused (its answer waits in output).
    bool ReadRequest(struct soap* soap);
    // Up to n bytes of input for the runtime: 0 at its end.
    size_t TakeInput(char* data, size_t n);
    // The hand-shake of a connection of the TLS port, bounded by the header
    // time-out; false when it failed.
    bool AcceptTls(struct soap* soap);
    // Answers an error itself ("HTTP/1.1 <status> <text>", a short text body,
    // and the connection closes): it waits in output with the rest of the reply.
    void SendError(struct soap* soap, int status);
    // Every request whose head was read gets a status line: when the runtime
    // answered none (a fault it did not send, an input that ended inside the
    // request), the error its code stands for.
    void EnsureStatusLine(struct soap* soap);
    // Reads what has arrived into following, waiting up to the time (-1: no
    // bound) and, when stop is a listening socket, until it hangs up: the
    // bytes read, 0 when the time ran out or the server stops, -1 at the end
    // of the input.
    long ReadSome(struct soap* soap, int milliseconds, int stop);
    // Bytes of the reply, kept in output until SendOutput; false when they
    // cannot be kept (the reply is then lost and the connection ends).
    bool Queue(const char* data, size_t n);
    // Whether the context's writes are kept as this connection's reply.
    bool KeepsWritesOf(const struct soap* soap) const;
    // The bytes of a file follow the reply (it owns the descriptor from here).
    void QueueFile(int fd, off_t length);
    // Sends what waits in output: each part must be taken within the send
    // time-out, the whole within the send time-out and a second for every
    // kMinTransferRate bytes. False (and the connection ends) when the client
    // did not take it or the connection broke.
    bool SendOutput(struct soap* soap);
    // Sends what waits in output as far as the socket takes it at once,
    // without waiting: kSent when all has gone (or nothing waited), kPending
    // when the rest waits in output (or a file follows), kFailed when the
    // connection broke.
    enum SendResult { kSent, kPending, kFailed };
    SendResult SendNow(struct soap* soap);
    // Ends the connection: the runtime's own disconnect when it asked for it,
    // and, after a refusal, the linger that lets the refusal reach the client.
    void Close(struct soap* soap);

  private:
    bool ReadHead(struct soap* soap, RequestHead& head, size_t& length);
    bool ReadBody(struct soap* soap, const RequestHead& head, size_t length);
    // Refuses the request before its body has been read.
    void Refuse(struct soap* soap, int status);
    bool SendBytes(struct soap* soap, const char* data, size_t n, std::chrono::steady_clock::time_point deadline);
    bool SendFile(struct soap* soap, int fd, off_t& at, off_t end, std::chrono::steady_clock::time_point deadline);
    // Waits until the socket takes more: false when the part's time-out or
    // the deadline passed first.
    bool WaitToSend(struct soap* soap, short events, std::chrono::steady_clock::time_point deadline);
};

// Bytes a second that a client must at least send its body at, or take its
// reply at, beyond the first BodyTimeout or SendTimeout seconds.
constexpr unsigned long long kMinTransferRate = 65536;

// The connection's state is created by the accept loop, handed over with the
// context and freed when the connection ends; it takes over the context's socket.
ConnectionState* AttachConnectionState(struct soap* soap);
// Makes the connection's socket non-blocking: every wait for it is the
// connection's own, bounded by its time-outs and deadlines.
void UseNonBlockingSocket(struct soap* soap);
// The header writer hook, installed once on each master context.
void InstallHeaderWriter(struct soap* soap);

// The settings a new connection takes: whether the data it sends and
// receives is traced to files, and the allowed origin.
struct ConnectionSettings {
    std::string traceDirectory;  // empty: no trace files
    std::string corsAllowOrigin;
};
ConnectionSettings CurrentConnectionSettings();

// The output mode of a connection's replies from its context's: a buffered
// reply is kept whole and sent with its length.
soap_mode ConnectionOutputMode(soap_mode mode);

// What became of a request that an event loop served (ServeLoopRequest).
enum class LoopStep {
    kKeep,    // answered and sent: the connection waits for its next request
    kClose,   // answered (or nothing to answer): the connection ends
    kThread,  // a thread takes the connection over (resumeSend: its reply waits)
};
// Serves the request that waits whole in the connection's input (following)
// on the context of an event loop, to which the connection is lent
// (ConnectionState::LendTo): its reply is sent as far as the socket takes it
// at once, so that the loop never waits for a client.
LoopStep ServeLoopRequest(struct soap* soap, ConnectionState* state, soap_mode outputMode);
// Whether the bytes begin with a request that needs no more input to be
// served: a whole head (or one that is refused as it stands) and, when it
// declares a length, that many bytes of body. A body in chunks or one that
// runs to the end of the input is never taken as whole.
bool RequestWhole(const std::string& bytes);
// The same of the connection's input (following), keeping the check of the
// head for the read of the request when it is whole.
bool RequestWhole(ConnectionState& state);
// A thread of its own takes over a connection of an event loop: a copy of
// the loop's context serves it from where it is. False when no thread could
// be started (the connection is then still the caller's).
bool ServeOnThread(struct soap* loopContext, ConnectionState* state);
