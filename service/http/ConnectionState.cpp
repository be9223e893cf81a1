// The per-connection state and the trace files of data sent and received.

#include "service/http/ConnectionState.h"
#include "service/http/ConnectionThreads.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "service/http/ErrorLog.h"
#include "service/http/RequestHead.h"
#include "service/http/ServerSettings.h"

namespace {

// A plain socket that takes the whole write at once needs no wait for room
// first; the runtime's own send (with its wait and time-out) takes what is left.
int SendAtOnce(struct soap* soap, const char* data, size_t n, int (*runtimeSend)(struct soap*, const char*, size_t)) {
    if (n > 0 && !soap->ssl && !soap->os && soap_valid_socket(soap->socket) && !(soap->omode & SOAP_IO_UDP)) {
        ssize_t sent = send(soap->socket, data, n, soap->socket_flags | MSG_DONTWAIT);
        if (sent == static_cast<ssize_t>(n)) return SOAP_OK;
        if (sent > 0) {
            data += sent;
            n -= static_cast<size_t>(sent);
        }
    }
    return runtimeSend(soap, data, n);
}

// The most of a reply that is held before it is sent.
constexpr size_t kHeldReplyLimit = 65536;

int TraceSend(struct soap* soap, const char* data, size_t n) {
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state) return SOAP_OK;
    if (state->sendFailed) return SOAP_EOF;
    // An interim "100 Continue" is no answer to the request.
    if (n > 0 && !(n >= 12 && memcmp(data, "HTTP/1.1 100", 12) == 0)) state->replyStarted = true;
    if (state->tracing) state->sent.append(data, n);
    if (state->holdingReply) {
        if (state->heldReply.size() + n <= kHeldReplyLimit) {
            state->heldReply.append(data, n);
            return SOAP_OK;
        }
        if (int rc = state->ReleaseReply(soap)) return rc;
    }
    int rc = state->previousSend ? SendAtOnce(soap, data, n, state->previousSend) : SOAP_OK;
    if (rc != SOAP_OK) state->sendFailed = true;
    return rc;
}

// The request has been read whole: the reply's writes are held from here.
// Not over TLS, whose shutdown the runtime writes before the socket's.
int HoldReply(struct soap* soap) {
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state) return SOAP_OK;
    state->holdingReply = !soap->ssl;
    return state->previousFinalRecv ? state->previousFinalRecv(soap) : SOAP_OK;
}

// What is held leaves before the connection is shut down or closed.
// The connection's own socket is not shut down by the runtime: the answer to
// a request it gave up on may still follow, and the close at the end of the
// connection ends it.
int ShutdownAfterReply(struct soap* soap, SOAP_SOCKET socket, int how) {
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state) return SOAP_OK;
    state->ReleaseReply(soap);
    if (static_cast<int>(socket) == state->rawSocket) return SOAP_OK;
    return state->previousShutdown ? state->previousShutdown(soap, socket, how) : SOAP_OK;
}

// The connection's own socket stays open until the connection ends (the
// state closes it); any other goes as the runtime would have it go.
int CloseAfterReply(struct soap* soap, SOAP_SOCKET socket) {
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state) return close(socket) == 0 ? SOAP_OK : SOAP_EOF;
    state->ReleaseReply(soap);
    if (static_cast<int>(socket) == state->rawSocket) return SOAP_OK;
    return state->previousClose ? state->previousClose(soap, socket) : SOAP_OK;
}

// A reply is always attempted: a client that has half-closed its side after
// its request still reads the answer (the runtime would send none to it).
int PeerAlwaysThere(struct soap*) {
    return SOAP_OK;
}

// A read of a blocking plain socket; a time-out reads as the end of input,
// as the runtime's own read has it.
size_t ReceiveBlocking(struct soap* soap, char* data, size_t n) {
    for (;;) {
        ssize_t got = recv(soap->socket, data, n, soap->socket_flags);
        if (got >= 0) return static_cast<size_t>(got);
        int error = errno;
        if (error == EINTR) continue;
        soap->errnum = error == EAGAIN || error == EWOULDBLOCK ? 0 : error;
        return 0;
    }
}

// Up to n bytes of the connection in their order: those set aside from an
// earlier read first, then the socket's.
size_t Take(struct soap* soap, ConnectionState& state, char* data, size_t n) {
    if (state.followingAt < state.following.size()) {
        size_t got = std::min(n, state.following.size() - state.followingAt);
        memcpy(data, state.following.data() + state.followingAt, got);
        state.followingAt += got;
        if (state.followingAt == state.following.size()) {
            state.following.clear();
            state.followingAt = 0;
        }
        return got;
    }
    if (state.blockingReceive && !soap->ssl && soap_valid_socket(soap->socket)) return ReceiveBlocking(soap, data, n);
    return state.previousRecv ? state.previousRecv(soap, data, n) : 0;
}

size_t TraceRecv(struct soap* soap, char* data, size_t n) {
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state) return 0;
    // What the previous request left of its body has been dropped before
    // its head was read (ReadHead).
    if (state->badBody) {
        soap->errnum = 0;
        return 0;
    }
    // The body has ended: the runtime reads nothing of the next request.
    bool chunksEnded = state->chunked && state->chunks.phase == ConnectionState::ChunkScan::kEnded;
    if ((state->framed && state->bodyLeft == 0) || chunksEnded) {
        soap->errnum = 0;
        return 0;
    }
    size_t got = Take(soap, *state, data, n);
    if (got > 0 && state->requestBytes == 0) ConnectionRequestBegins(state->live);
    state->requestBytes += got;
    if (state->tracing && !state->chunked) state->received.append(data, got);
    if (state->framed) {
        if (got > state->bodyLeft) {
            size_t body = static_cast<size_t>(state->bodyLeft);
            state->SetAside(data + body, got - body);
            got = body;
        }
        state->bodyLeft -= got;
    } else if (state->chunked) {
        std::string traced;
        size_t body = state->chunks.Scan(data, got, state->tracing ? &traced : nullptr);
        if (state->tracing) state->TraceChunks(traced, data + body, got - body);
        if (state->chunks.phase == ConnectionState::ChunkScan::kBad) {
            // The runtime reads the input's end where the chunks went wrong.
            state->badBody = true;
            got = body;
        } else if (body < got) {
            state->SetAside(data + body, got - body);
            got = body;
        }
    }
    return got;
}

// The request's header has been read: its body is framed before the runtime
// reads any of it.
int ParseThenFrame(struct soap* soap) {
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state || !state->previousParse) return SOAP_OK;
    int rc = state->previousParse(soap);
    // Without a length only a SOAP POST has a body (up to the end of the
    // input); a request for the POST handler, or of any other method, has none.
    state->FrameBody(soap, soap->status != SOAP_POST || rc == SOAP_FORM);
    return rc;
}

// Where the next request begins in bytes received beyond a request: at its
// method, after any empty lines; n when they begin none (bytes a client sent
// after a request without counting them), which are dropped.
size_t RequestStart(const char* bytes, size_t n) {
    size_t i = 0;
    while (i < n && (bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    size_t start = i;
    while (i < n && bytes[i] >= 'A' && bytes[i] <= 'Z') ++i;
    return i > start && (i == n || bytes[i] == ' ') ? start : n;
}

// Appends to a trace file, created owner-only.
void Append(const std::string& path, const std::string& text) {
    if (path.empty() || text.empty()) return;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
}

}  // namespace

ConnectionState::~ConnectionState() {
    DiscardAttachmentFile(request);
    if (rawSocket >= 0) {
        ConnectionSocketClosing(live);
        close(rawSocket);
    }
}

void ConnectionState::NewRequest() {
    FlushTrace();
    DiscardAttachmentFile(request);
    request = HttpRequestInfo();
    requestBytes = 0;
    headRead = replyStarted = false;
    longTarget.clear();
    cutTarget.clear();
    unreadBody = framed ? bodyLeft : 0;
    unreadChunks = chunked && chunks.phase != ChunkScan::kEnded;
    framed = chunked = false;
    bodyLeft = 0;
}

size_t ConnectionState::ChunkScan::Scan(const char* bytes, size_t n, std::string* data) {
    // As the runtime reads a chunk's size: the line end before its digits
    // (of the chunk before) is passed over. Anything else that is not a
    // chunk makes the body bad, and it ends there.
    size_t i = 0;
    while (i < n && phase != kEnded && phase != kBad) {
        char c = bytes[i];
        switch (phase) {
            case kSize:
                if (isxdigit(static_cast<unsigned char>(c))) {
                    if (++digits > kMaxSizeDigits) {
                        phase = kBad;
                        continue;
                    }
                    unsigned value = isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10;
                    // A size beyond any body stays beyond it.
                    if (left < (1ULL << 56)) left = left * 16 + value;
                } else if (digits && (c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
                    // The same byte ends the line or begins an extension.
                    phase = kExtension;
                    lineLength = 0;
                    continue;
                } else if (digits || (c != '\r' && c != '\n')) {
                    phase = kBad;
                    continue;
                }
                ++i;
                break;
            case kExtension:
                if (c == '\n') {
                    phase = left ? kData : kTrailer;
                    lineLength = 0;
                } else if (++lineLength > kMaxLine) {
                    phase = kBad;
                    continue;
                }
                ++i;
                break;
            case kData: {
                size_t part = static_cast<size_t>(std::min<unsigned long long>(left, n - i));
                if (data) data->append(bytes + i, part);
                i += part;
                left -= part;
                if (left == 0) {
                    phase = kDataEnd;
                    lineLength = 0;
                }
                break;
            }
            case kDataEnd:
                // The data's line end: CRLF or LF.
                if (c == '\n') {
                    phase = kSize;
                    digits = 0;
                } else if (c != '\r' || lineLength++ > 0) {
                    phase = kBad;
                    continue;
                }
                ++i;
                break;
            case kTrailer:
                // Header lines up to an empty one.
                if (c == '\n') {
                    if (lineLength == 0) phase = kEnded;
                    lineLength = 0;
                } else if (c != '\r' && ++lineLength > kMaxLine) {
                    phase = kBad;
                    continue;
                }
                ++i;
                break;
            case kEnded:
            case kBad:
                break;
        }
    }
    return i;
}

void ConnectionState::FrameBody(struct soap* soap, bool noBody) {
    framed = chunked = false;
    bodyLeft = 0;
    if (soap->bufidx > soap->buflen) return;
    size_t buffered = soap->buflen - soap->bufidx;
    if ((soap->imode & SOAP_IO) == SOAP_IO_CHUNK) {
        chunked = true;
        chunks = ChunkScan();
        std::string traced;
        size_t body = chunks.Scan(soap->buf + soap->bufidx, buffered, tracing ? &traced : nullptr);
        if (tracing) {
            // What is buffered is the end of what was traced.
            received.resize(received.size() - std::min(received.size(), buffered));
            TraceChunks(traced, soap->buf + soap->bufidx + body, buffered - body);
        }
        if (chunks.phase == ChunkScan::kBad) {
            badBody = true;
            soap->buflen = soap->bufidx + body;
        } else if (body < buffered) {
            SetAside(soap->buf + soap->bufidx + body, buffered - body);
            soap->buflen = soap->bufidx + body;
        }
        return;
    }
    // The length as sent, also of a compressed body or one of attachments.
    // A SOAP body without a length is read up to the end of the input.
    if (!noBody && !FindHttpHeader(soap, "Content-Length")) return;
    framed = true;
    if (soap->length >= buffered) {
        bodyLeft = soap->length - buffered;
        return;
    }
    size_t end = soap->bufidx + static_cast<size_t>(soap->length);
    SetAside(soap->buf + end, soap->buflen - end);
    soap->buflen = end;
}

void ConnectionState::TraceChunks(const std::string& data, const char* beyond, size_t n) {
    received += data;
    received.append(beyond, n);
}

void ConnectionState::SetAside(const char* bytes, size_t n) {
    size_t start = RequestStart(bytes, n), kept = n - start;
    if (kept == 0) return;
    // Ahead of what is left of earlier ones: these came first.
    following.replace(0, followingAt, bytes + start, kept);
    followingAt = 0;
    // They count, and are traced, with the request they begin.
    requestBytes -= std::min(requestBytes, kept);
    if (tracing) received.resize(received.size() - std::min(received.size(), kept));
}

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// The keep-alive wait of the runtime: its receive time-out (seconds, or
// microseconds when negative; 0 has none).
int IdleMilliseconds(struct soap* soap) {
    if (soap->recv_timeout > 0) return soap->recv_timeout * 1000;
    if (soap->recv_timeout < 0) return std::max(1, -soap->recv_timeout / 1000);
    return -1;
}

// Waits until the socket can be read (or written, for a TLS session that
// needs to write first): 1 ready, 0 the time ran out, -1 the server stops
// (the listening socket of a single-threaded server hung up).
int WaitFor(int socket, short events, int stopSocket, int milliseconds) {
    pollfd waits[2] = {{socket, events, 0}, {stopSocket, 0, 0}};
    int ready;
    while ((ready = poll(waits, stopSocket >= 0 ? 2 : 1, milliseconds)) < 0 && errno == EINTR) {
    }
    if (ready < 0) return 1;  // the read that follows tells what is wrong
    if (ready == 0) return 0;
    return waits[0].revents ? 1 : -1;
}

}  // namespace

// Reads what has arrived, waiting up to the time: the bytes read (kept in
// following), 0 when the time ran out or the server stops, -1 at the end of
// the input.
long ConnectionState::ReadSome(struct soap* soap, int milliseconds, int stop) {
    char block[16384];
    for (;;) {
        if (soap->ssl) {
            int got = SSL_read(soap->ssl, block, sizeof block);
            if (got > 0) {
                following.append(block, static_cast<size_t>(got));
                return got;
            }
            int error = SSL_get_error(soap->ssl, got);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return -1;
            int ready = WaitFor(rawSocket, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, stop, milliseconds);
            if (ready <= 0) return 0;
            continue;
        }
        ssize_t got = recv(rawSocket, block, sizeof block, MSG_DONTWAIT);
        if (got > 0) {
            following.append(block, static_cast<size_t>(got));
            return got;
        }
        if (got == 0) return -1;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        int ready = WaitFor(rawSocket, POLLIN, stop, milliseconds);
        if (ready <= 0) return 0;
    }
}

bool ConnectionState::DropUnreadBody(struct soap* soap) {
    if (unreadBody == 0 && !unreadChunks) return true;
    while (unreadBody > 0) {
        // Bytes of the body that come late are waited for as the next request would be.
        if (following.empty() && ReadSome(soap, IdleMilliseconds(soap), stopSocket) <= 0) return false;
        size_t dropped = static_cast<size_t>(std::min<unsigned long long>(following.size(), unreadBody));
        following.erase(0, dropped);
        unreadBody -= dropped;
    }
    while (unreadChunks) {
        if (following.empty() && ReadSome(soap, IdleMilliseconds(soap), stopSocket) <= 0) return false;
        size_t body = chunks.Scan(following.data(), following.size());
        // Nothing after a body that is not chunks can be told apart.
        if (chunks.phase == ChunkScan::kBad) return false;
        following.erase(0, body);
        unreadChunks = chunks.phase != ChunkScan::kEnded;
    }
    // What follows begins the next request; bytes that begin none are dropped.
    following.erase(0, RequestStart(following.data(), following.size()));
    return true;
}

bool ConnectionState::ReadHead(struct soap* soap) {
    if (rawSocket < 0 || !soap_valid_socket(soap->socket)) return false;
    bool first = firstRequest;
    firstRequest = false;
    // What came after the previous request begins this one.
    if (followingAt > 0) {
        following.erase(0, followingAt);
        followingAt = 0;
    }
    if (!DropUnreadBody(soap)) return false;
    Clock::time_point deadline;
    if (first) {
        deadline = acceptedAt + std::chrono::seconds(giHeaderTimeout);
        if (following.empty() && ReadSome(soap, MillisecondsUntil(deadline), stopSocket) <= 0) return false;
    } else if (following.empty()) {
        // Waiting for the next request costs nothing but the thread; the
        // stop of a single-threaded server ends the wait.
        if (ReadSome(soap, IdleMilliseconds(soap), stopSocket) <= 0) return false;
        deadline = Clock::now() + std::chrono::seconds(giHeaderTimeout);
    } else {
        deadline = Clock::now() + std::chrono::seconds(giHeaderTimeout);
    }
    ConnectionRequestBegins(live);
    size_t length;
    while ((length = RequestHeadLength(following.data(), following.size())) == 0) {
        size_t lineEnd = following.find('\n');
        int refused = following.size() > kMaxRequestHead ? 431
                      : (lineEnd == std::string::npos ? following.size() : lineEnd) > kMaxRequestLine ? 414
                                                                                                     : 0;
        if (refused) {
            SendError(soap, refused);
            return false;
        }
        long got = ReadSome(soap, MillisecondsUntil(deadline), -1);
        if (got > 0) continue;
        // Empty lines alone are no request.
        bool begun = following.find_first_not_of("\r\n") != std::string::npos;
        if (begun) SendError(soap, got == 0 ? 408 : 400);
        return false;
    }
    RequestHead head;
    if (int status = CheckRequestHead(following.data(), length, head)) {
        if (tracing) received.append(following, 0, length);
        SendError(soap, status);
        return false;
    }
    if (head.targetLength > kRuntimeTargetLimit) {
        longTarget = following.substr(head.targetStart, head.targetLength);
        cutTarget = longTarget.substr(0, kRuntimeTargetLimit);
        following.replace(head.targetStart, head.targetLength, cutTarget);
    }
    headRead = true;
    return true;
}

bool ConnectionState::AcceptTls(struct soap* soap) {
    // The runtime's own hand-shake waits as long as a client keeps it going:
    // this one ends at the header time-out. The session is the runtime's
    // from here, as its hand-shake would have left it.
    if (!soap->ctx || rawSocket < 0) return false;
    Clock::time_point deadline = acceptedAt + std::chrono::seconds(giHeaderTimeout);
    int flags = fcntl(rawSocket, F_GETFL);
    if (flags < 0 || (!(flags & O_NONBLOCK) && fcntl(rawSocket, F_SETFL, flags | O_NONBLOCK) != 0)) return false;
    SSL* ssl = SSL_new(soap->ctx);
    BIO* bio = ssl ? BIO_new_socket(rawSocket, BIO_NOCLOSE) : nullptr;
    if (!bio) {
        if (ssl) SSL_free(ssl);
        return false;
    }
    SSL_set_bio(ssl, bio, bio);
    for (;;) {
        int rc = SSL_accept(ssl);
        if (rc == 1) break;
        int error = SSL_get_error(ssl, rc);
        short events = error == SSL_ERROR_WANT_READ ? POLLIN : error == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        if (!events || WaitFor(rawSocket, events, -1, MillisecondsUntil(deadline)) <= 0) {
            SSL_free(ssl);
            ERR_clear_error();
            return false;
        }
    }
    soap->ssl = ssl;
    soap->bio = bio;
    soap->imode |= SOAP_ENC_SSL;
    soap->omode |= SOAP_ENC_SSL;
    return true;
}

void ConnectionState::SendError(struct soap* soap, int status) {
    replyStarted = true;
    if (sendFailed) return;
    std::string text = StatusText(status);
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + text +
                        "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size() + 1) +
                        "\r\nConnection: close\r\n\r\n" + text + "\n";
    if (tracing) sent += reply;
    if (soap->ssl) {
        // Blocking or not, a reply this short goes in one write.
        SSL_write(soap->ssl, reply.data(), static_cast<int>(reply.size()));
    } else if (!soap->ssl && rawSocket >= 0 && !secure) {
        ssize_t ignored = send(rawSocket, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        (void)ignored;
    }
    soap->keep_alive = 0;
}

void ConnectionState::EnsureStatusLine(struct soap* soap) {
    if (!headRead || replyStarted || sendFailed) return;
    int error = soap->error;
    // Beyond SOAP_FORM: the runtime could not take the request whole.
    int status = error >= 400 && error < 600                                   ? error
                 : error == SOAP_GET_METHOD || error == SOAP_HTTP_METHOD ? 405
                 : error == SOAP_EOM                                      ? 500
                 : error == SOAP_STOP || error == SOAP_FORM               ? 500
                                                                          : 400;
    SendError(soap, status);
}

int ConnectionState::ReleaseReply(struct soap* soap) {
    holdingReply = false;
    if (heldReply.empty()) return SOAP_OK;
    int rc = sendFailed ? SOAP_EOF
             : previousSend ? SendAtOnce(soap, heldReply.data(), heldReply.size(), previousSend)
                            : SOAP_OK;
    heldReply.clear();
    if (rc != SOAP_OK) sendFailed = true;
    return rc;
}

void ConnectionState::FlushTrace() {
    if (sent.empty() && received.empty()) return;
    std::string in = RedactTrace(received), out = RedactTrace(sent);
    // A token endpoint's reply is the token itself.
    if (received.find("generateToken") != std::string::npos || received.find("/tokens") != std::string::npos) {
        size_t body = out.find("\r\n\r\n");
        if (body != std::string::npos) out = out.substr(0, body + 4) + "***";
    }
    // A request-target the runtime read cut is traced whole.
    if (!cutTarget.empty()) {
        size_t at = in.find(cutTarget + " HTTP/");
        if (at != std::string::npos) in.replace(at, cutTarget.size(), RedactTrace(longTarget));
    }
    received.clear();
    sent.clear();
    QZScopedLock lock(gLogMutex, true);
    Append(receivedPath, in);
    Append(sentPath, out);
}

namespace {

// A time-out of the runtime (seconds, or microseconds when negative).
timeval TimeoutOf(int timeout) {
    timeval t{};
    if (timeout > 0) {
        t.tv_sec = timeout;
    } else {
        t.tv_sec = -timeout / 1000000;
        t.tv_usec = -timeout % 1000000;
    }
    return t;
}

}  // namespace

void UseBlockingReceive(struct soap* soap) {
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state || soap->ssl || !soap_valid_socket(soap->socket) || soap->recv_timeout == 0) return;
    int flags = fcntl(soap->socket, F_GETFL);
    if (flags < 0) return;
    timeval receive = TimeoutOf(soap->recv_timeout);
    if (setsockopt(soap->socket, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) != 0) return;
    if (soap->send_timeout != 0) {
        timeval send = TimeoutOf(soap->send_timeout);
        if (setsockopt(soap->socket, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) != 0) return;
    }
    if ((flags & O_NONBLOCK) && fcntl(soap->socket, F_SETFL, flags & ~O_NONBLOCK) != 0) return;
    state->blockingReceive = true;
}

ConnectionState* AttachConnectionState(struct soap* soap) {
    auto* state = new ConnectionState;
    soap->user = state;
    state->rawSocket = soap_valid_socket(soap->socket) ? static_cast<int>(soap->socket) : -1;
    return state;
}

void SetTraceFiles(struct soap* soap) {
    std::string directory, origin;
    bool set;
    {
        QZScopedLock lock(gSettingsMutex, true);
        directory = gSettings.sentRecvDir;
        origin = gSettings.corsAllowOrigin;
        set = gSettings.sentRecvDirSet;
    }
    if (!set) directory = gsTraceDirectory;
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state) return;
    state->corsAllowOrigin = origin;
    soap->cors_allow = origin.empty() ? nullptr : state->corsAllowOrigin.c_str();
    state->previousSend = soap->fsend;
    state->previousRecv = soap->frecv;
    state->previousShutdown = soap->fshutdownsocket;
    state->previousClose = soap->fclosesocket;
    state->previousFinalRecv = soap->fpreparefinalrecv;
    state->previousParse = soap->fparse;
    soap->fsend = TraceSend;
    soap->frecv = TraceRecv;
    soap->fshutdownsocket = ShutdownAfterReply;
    soap->fclosesocket = CloseAfterReply;
    soap->fpreparefinalrecv = HoldReply;
    soap->fparse = ParseThenFrame;
    soap->fpoll = PeerAlwaysThere;
    if (directory.empty()) return;
    if (directory.back() != '/') directory += '/';
    state->sentPath = directory + "QZSoapSent.txt";
    state->receivedPath = directory + "QZSoapReceived.txt";
    state->tracing = true;
}

namespace {

bool At(const std::string& text, size_t at, const char* word) {
    return strncasecmp(text.c_str() + at, word, strlen(word)) == 0;
}

// Masks from position from up to (not including) the first of the stop characters.
size_t Mask(std::string& text, size_t from, const char* stops) {
    size_t end = text.find_first_of(stops, from);
    if (end == std::string::npos) end = text.size();
    text.replace(from, end - from, "***");
    return from + 2;
}

constexpr const char* kSecretFields[] = {"password", "token", "access_token", "client_secret"};

// The secret field name at position i followed by the character after ("=" or
// "\""), or null.
const char* SecretFieldAt(const std::string& text, size_t i, char after) {
    for (const char* secret : kSecretFields) {
        size_t n = strlen(secret);
        if (At(text, i, secret) && i + n < text.size() && text[i + n] == after) return secret;
    }
    return nullptr;
}

// The local name of the opening tag at position i ("<ns2:Token>" and
// "<Password xsi:type=\"xsd:string\">" give "Token" and "Password"), or ""
// when there is none or the element is empty.
std::string OpeningTag(const std::string& text, size_t i, size_t& contentStart) {
    if (text[i] != '<' || i + 1 >= text.size() || text[i + 1] == '/') return "";
    size_t close = text.find('>', i);
    if (close == std::string::npos || text[close - 1] == '/') return "";
    std::string tag = text.substr(i + 1, close - i - 1);
    tag = tag.substr(0, tag.find_first_of(" \t\r\n"));
    size_t colon = tag.find(':');
    contentStart = close + 1;
    return colon == std::string::npos ? tag : tag.substr(colon + 1);
}

bool IsSecretName(const std::string& name) {
    return strcasecmp(name.c_str(), "Password") == 0 || strcasecmp(name.c_str(), "Token") == 0;
}

// The value of the name parameter of a Content-Disposition line that begins
// at position i ("" when there is none).
std::string DispositionName(const std::string& text, size_t i) {
    size_t lineEnd = text.find('\n', i);
    std::string line = text.substr(i, lineEnd == std::string::npos ? std::string::npos : lineEnd - i);
    for (size_t at = line.find(';'); at != std::string::npos; at = line.find(';', at + 1)) {
        size_t name = line.find_first_not_of(" \t", at + 1);
        if (name == std::string::npos || !At(line, name, "name=")) continue;
        size_t value = name + 5;
        if (value < line.size() && line[value] == '"') {
            size_t close = line.find('"', value + 1);
            return line.substr(value + 1, close == std::string::npos ? std::string::npos : close - value - 1);
        }
        return line.substr(value, line.find_first_of("; \t\r", value) - value);
    }
    return "";
}

}  // namespace

bool IsSecretField(const std::string& name) {
    for (const char* secret : kSecretFields)
        if (strcasecmp(name.c_str(), secret) == 0) return true;
    return false;
}

std::string RedactTrace(const std::string& message) {
    std::string text = message;
    bool secretPair = false;  // the last Name element named a secret
    for (size_t i = 0; i < text.size(); ++i) {
        bool lineStart = i == 0 || text[i - 1] == '\n';
        if (lineStart && At(text, i, "Authorization:")) {
            size_t v = i + 14;
            while (v < text.size() && text[v] == ' ') ++v;
            i = Mask(text, v, "\r\n");
            continue;
        }
        // A multipart part of a secret field: its content, up to the next boundary line.
        if (lineStart && At(text, i, "Content-Disposition:") && IsSecretField(DispositionName(text, i))) {
            size_t blank = text.find("\r\n\r\n", i);
            if (blank == std::string::npos) continue;
            size_t content = blank + 4, end = text.find("\r\n--", content);
            if (end == std::string::npos) end = text.size();
            text.replace(content, end - content, "***");
            i = content + 2;
            continue;
        }
        // Form fields and query parameters: password=..., access_token=...
        bool fieldStart = i == 0 || text[i - 1] == '&' || text[i - 1] == '?' || text[i - 1] == '\n';
        if (fieldStart && SecretFieldAt(text, i, '=')) {
            i = Mask(text, text.find('=', i) + 1, "&\r\n ");
            continue;
        }
        // JSON members "password": "...", "access_token": "..." and the like.
        if (text[i] == '"' && SecretFieldAt(text, i + 1, '"')) {
            size_t colon = text.find_first_not_of(" \t", text.find('"', i + 1) + 1);
            if (colon < text.size() && text[colon] == ':') {
                size_t quote = text.find_first_not_of(" \t", colon + 1);
                if (quote < text.size() && text[quote] == '"') i = Mask(text, quote + 1, "\"");
            }
            continue;
        }
        size_t content = 0;
        std::string tag = OpeningTag(text, i, content);
        if (tag.empty()) continue;
        if (IsSecretName(tag) || (secretPair && tag == "Value")) {
            secretPair = false;
            i = Mask(text, content, "<");
            continue;
        }
        if (tag == "Name") {
            size_t end = text.find('<', content);
            secretPair = end != std::string::npos && IsSecretName(text.substr(content, end - content));
        }
    }
    return text;
}
