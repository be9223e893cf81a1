// The per-connection state: reading a request whole before the runtime, the
// reply that waits to be sent, and the trace files of data sent and received.

#include "service/http/ConnectionState.h"
#include "service/http/ConnectionThreads.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "service/http/ErrorLog.h"
#include "service/http/RequestHead.h"
#include "service/http/ServerSettings.h"

// --- the spool ---------------------------------------------------------------------

namespace {

// An unlinked file of the temporary directory, or -1.
int TemporaryFile() {
    std::string dir = gsTempDir.empty() ? "/tmp/" : gsTempDir;
#ifdef O_TMPFILE
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string name = dir + "selvane_spool_XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

bool WriteAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, data, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        data += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

}  // namespace

bool Spool::Append(const char* data, size_t n) {
    if (n == 0) return true;
    if (fd < 0 && memory.size() + n > kMemoryBound) fd = TemporaryFile();
    if (fd < 0) {
        memory.append(data, n);
        return true;
    }
    // Up to the bound in memory, the rest in the file.
    if (fileSize == 0 && memory.size() < kMemoryBound) {
        size_t part = std::min(n, kMemoryBound - memory.size());
        memory.append(data, part);
        data += part;
        n -= part;
    }
    if (!WriteAll(fd, data, n)) return false;
    fileSize += n;
    return true;
}

size_t Spool::Read(size_t at, char* out, size_t n) const {
    if (at < memory.size()) {
        size_t part = std::min(n, memory.size() - at);
        memcpy(out, memory.data() + at, part);
        return part;
    }
    at -= memory.size();
    if (fd < 0 || at >= fileSize) return 0;
    ssize_t k;
    while ((k = pread(fd, out, std::min(n, fileSize - at), static_cast<off_t>(at))) < 0 && errno == EINTR) {
    }
    return k > 0 ? static_cast<size_t>(k) : 0;
}

void Spool::Clear() {
    // A large buffer is given back; a small one is kept for the next request.
    if (memory.capacity() > 65536)
        std::string().swap(memory);
    else
        memory.clear();
    if (fd >= 0) close(fd);
    fd = -1;
    fileSize = 0;
}

// --- the hooks of the runtime -------------------------------------------------------

namespace {

// Every write of the runtime and the handlers is kept for the reply, which
// leaves once the request has let go of the concurrency bound.
int TraceSend(struct soap* soap, const char* data, size_t n) {
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state) return SOAP_OK;
    if (state->sendFailed) return SOAP_EOF;
    // An interim "100 Continue" is no answer to the request.
    if (n > 0 && !(n >= 12 && memcmp(data, "HTTP/1.1 100", 12) == 0)) state->replyStarted = true;
    return state->Queue(data, n) ? SOAP_OK : SOAP_EOF;
}

// The connection's own socket is not shut down by the runtime: the reply
// waits to be sent, and the end of the connection ends it.
int ShutdownAfterReply(struct soap* soap, SOAP_SOCKET socket, int how) {
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state) return SOAP_OK;
    if (static_cast<int>(socket) == state->rawSocket) return SOAP_OK;
    return state->previousShutdown ? state->previousShutdown(soap, socket, how) : SOAP_OK;
}

// The connection's own socket stays open until the connection ends (the
// state closes it); any other goes as the runtime would have it go.
int CloseAfterReply(struct soap* soap, SOAP_SOCKET socket) {
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state) return close(socket) == 0 ? SOAP_OK : SOAP_EOF;
    if (static_cast<int>(socket) == state->rawSocket) return SOAP_OK;
    return state->previousClose ? state->previousClose(soap, socket) : SOAP_OK;
}

// The runtime's disconnect (the TLS close among it) waits until the reply
// has been sent: the connection runs it as it ends.
int DeferDisconnect(struct soap* soap) {
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state) return SOAP_OK;
    state->disconnectAsked = true;
    soap->keep_alive = 0;
    return SOAP_OK;
}

// A reply is always attempted: a client that has half-closed its side after
// its request still reads the answer (the runtime would send none to it).
int PeerAlwaysThere(struct soap*) {
    return SOAP_OK;
}

// The runtime reads the request as the connection has read it.
size_t TraceRecv(struct soap* soap, char* data, size_t n) {
    auto* state = static_cast<ConnectionState*>(soap->user);
    size_t got = state ? state->TakeInput(data, n) : 0;
    if (got == 0) soap->errnum = 0;
    return got;
}

// Appends to a trace file, created owner-only.
void Append(const std::string& path, const std::string& text) {
    if (path.empty() || text.empty()) return;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    WriteAll(fd, text.data(), text.size());
    close(fd);
}

}  // namespace

ConnectionState::~ConnectionState() {
    DiscardAttachmentFile(request);
    if (outputFile >= 0) close(outputFile);
    if (rawSocket >= 0) {
        ConnectionSocketClosing(live);
        close(rawSocket);
    }
}

void ConnectionState::NewRequest() {
    FlushTrace();
    DiscardAttachmentFile(request);
    // The record starts afresh; its list of headers keeps its room for the
    // next request's, instead of being allocated again at every request.
    std::vector<std::pair<std::string, std::string>> headers = std::move(request.headers);
    headers.clear();
    request = HttpRequestInfo();
    request.headers = std::move(headers);
    headRead = replyStarted = false;
    longTarget.clear();
    inputHead.clear();
    inputBody.Clear();
    inputAt = 0;
    output.Clear();
    if (outputFile >= 0) close(outputFile);
    outputFile = -1;
    outputFileAt = outputFileEnd = 0;
    staticLength = -1;
}

size_t ConnectionState::TakeInput(char* data, size_t n) {
    if (inputAt < inputHead.size()) {
        size_t part = std::min(n, inputHead.size() - inputAt);
        memcpy(data, inputHead.data() + inputAt, part);
        inputAt += part;
        return part;
    }
    size_t got = inputBody.Read(inputAt - inputHead.size(), data, n);
    inputAt += got;
    return got;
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

namespace {

using Clock = std::chrono::steady_clock;

// Seconds a body still on its way is given once the server stops.
constexpr int kStopBodySeconds = 5;

int MillisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// A time-out of the runtime in milliseconds (seconds, or microseconds when
// negative; 0 has none: -1).
int TimeoutMilliseconds(int timeout) {
    if (timeout > 0) return timeout > INT_MAX / 1000 ? INT_MAX : timeout * 1000;
    if (timeout < 0) return std::max(1, -(timeout / 1000));
    return -1;
}

// The keep-alive wait of the runtime: its receive time-out.
int IdleMilliseconds(struct soap* soap) {
    return TimeoutMilliseconds(soap->recv_timeout);
}

// The shorter of two waits (-1: no bound).
int Shorter(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

// Waits until the socket can be read (or written): 1 ready, 0 the time ran
// out, -1 the server stops (the listening socket of a single-threaded server
// hung up).
int WaitFor(int socket, short events, int stopSocket, int milliseconds) {
    pollfd waits[2] = {{socket, events, 0}, {stopSocket, 0, 0}};
    int ready;
    while ((ready = poll(waits, stopSocket >= 0 ? 2 : 1, milliseconds)) < 0 && errno == EINTR) {
    }
    if (ready < 0) return 1;  // the read or write that follows tells what is wrong
    if (ready == 0) return 0;
    return waits[0].revents ? 1 : -1;
}

// Where the next request begins in bytes received beyond a request: at its
// method, after any empty lines; n when they begin none.
size_t RequestStart(const char* bytes, size_t n) {
    size_t i = 0;
    while (i < n && (bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    size_t start = i;
    while (i < n && bytes[i] >= 'A' && bytes[i] <= 'Z') ++i;
    return i > start && (i == n || bytes[i] == ' ') ? start : n;
}

bool EqualsNoCase(const std::string& a, size_t at, size_t n, const char* b) {
    return strlen(b) == n && strncasecmp(a.data() + at, b, n) == 0;
}

// Whether the head asks for "100 Continue" before its body is sent.
bool ExpectsContinue(const std::string& head) {
    for (size_t at = head.find('\n'); at != std::string::npos && at + 1 < head.size(); at = head.find('\n', at + 1)) {
        size_t line = at + 1, colon = head.find(':', line), end = head.find('\n', line);
        if (colon == std::string::npos || (end != std::string::npos && colon > end)) continue;
        if (!EqualsNoCase(head, line, colon - line, "Expect")) continue;
        size_t value = head.find_first_not_of(" \t", colon + 1);
        return value != std::string::npos && strncasecmp(head.c_str() + value, "100-continue", 12) == 0;
    }
    return false;
}

// The head as the runtime should read it: a request-target it cannot hold
// cut, the lines of the given names left out, and a Content-Length of the
// length given (when not negative) before its empty last line.
std::string RewriteHead(const std::string& head, const RequestHead& facts, const std::vector<const char*>& dropped,
                        long long length) {
    std::string out;
    size_t lineEnd = head.find('\n', facts.lineStart);
    if (lineEnd == std::string::npos) return head;
    std::string requestLine = head.substr(facts.lineStart, lineEnd + 1 - facts.lineStart);
    if (facts.targetLength > kRuntimeTargetLimit)
        requestLine.erase(facts.targetStart - facts.lineStart + kRuntimeTargetLimit,
                          facts.targetLength - kRuntimeTargetLimit);
    out = requestLine;
    for (size_t at = lineEnd + 1; at < head.size();) {
        size_t end = head.find('\n', at);
        end = end == std::string::npos ? head.size() : end + 1;
        size_t colon = head.find(':', at);
        bool empty = head[at] == '\r' || head[at] == '\n';
        if (empty) {
            if (length >= 0) out += "Content-Length: " + std::to_string(length) + "\r\n";
            out.append(head, at, end - at);
            break;
        }
        bool drop = false;
        if (colon != std::string::npos && colon < end)
            for (const char* name : dropped) drop = drop || EqualsNoCase(head, at, colon - at, name);
        if (!drop) out.append(head, at, end - at);
        at = end;
    }
    return out;
}

}  // namespace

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

bool ConnectionState::ReadHead(struct soap* soap, RequestHead& head, size_t& length) {
    bool first = firstRequest;
    firstRequest = false;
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
    // A head that an event loop found whole and checked is not checked again.
    const size_t checked = checkedLength;
    checkedLength = 0;
    int status;
    if (checked && checked <= following.size()) {
        length = checked;
        status = checkedStatus;
        head = checkedHead;
    } else {
        status = -1;
    }
    while (status < 0 && (length = RequestHeadLength(following.data(), following.size())) == 0) {
        size_t lineEnd = following.find('\n');
        int refused = following.size() > kMaxRequestHead ? 431
                      : (lineEnd == std::string::npos ? following.size() : lineEnd) > kMaxRequestLine ? 414
                                                                                                     : 0;
        if (refused) {
            Refuse(soap, refused);
            return false;
        }
        long got = ReadSome(soap, MillisecondsUntil(deadline), -1);
        if (got > 0) continue;
        // Empty lines alone are no request.
        bool begun = following.find_first_not_of("\r\n") != std::string::npos;
        if (begun) Refuse(soap, got == 0 ? 408 : 400);
        return false;
    }
    if (status < 0) status = CheckRequestHead(following.data(), length, head);
    if (status) {
        if (tracing) received.append(following, 0, length);
        Refuse(soap, status);
        return false;
    }
    return true;
}

bool ConnectionState::ReadBody(struct soap* soap, const RequestHead& head, size_t length) {
    // The head is what the runtime reads first (as it came, unless it must
    // be written anew below).
    if (following.size() == length) {
        inputHead.swap(following);
        following.clear();
    } else {
        inputHead.assign(following, 0, length);
        following.erase(0, length);
    }
    if (head.targetLength > kRuntimeTargetLimit) longTarget = inputHead.substr(head.targetStart, head.targetLength);
    BodyRoute route = BodyRouteOf(inputHead.c_str() + head.lineStart);
    enum { kNone, kLength, kChunked, kToEnd } kind = head.chunked     ? kChunked
                                                    : head.hasLength ? kLength
                                                    : route.toEnd    ? kToEnd
                                                                     : kNone;
    if (tracing) received += inputHead;
    headRead = true;
    // A body declared beyond what the route takes is refused at once.
    if (kind == kLength && head.contentLength > route.bound) {
        Refuse(soap, 413);
        return false;
    }
    bool expect = kind != kNone && ExpectsContinue(inputHead);
    bool continued = false;
    unsigned long long got = 0, declared = kind == kLength ? head.contentLength : 0;
    ChunkScan chunks;
    const Clock::time_point start = Clock::now();
    auto deadline = [&] {
        // The body time-out, and a second for every kMinTransferRate bytes:
        // those declared, or those that came.
        unsigned long long bytes = std::max(declared, got);
        return start + std::chrono::seconds(giBodyTimeout) + std::chrono::milliseconds(bytes * 1000 / kMinTransferRate);
    };
    auto keep = [&](const char* data, size_t n) {
        got += n;
        if (tracing) received.append(data, n);
        return inputBody.Append(data, n);
    };
    bool ended = kind == kNone;
    // Milliseconds without a byte, and the end a stop sets.
    int silent = 0;
    Clock::time_point stopBy = Clock::time_point::max();
    while (!ended) {
        int status = 0;
        if (kind == kLength) {
            size_t part = static_cast<size_t>(std::min<unsigned long long>(following.size(), declared - got));
            if (!keep(following.data(), part)) status = 500;
            following.erase(0, part);
            ended = got == declared;
        } else if (kind == kChunked) {
            std::string data;
            size_t used = chunks.Scan(following.data(), following.size(), &data);
            following.erase(0, used);
            if (!keep(data.data(), data.size())) status = 500;
            if (chunks.phase == ChunkScan::kBad) status = 400;
            if (got > route.bound) status = 413;
            ended = chunks.phase == ChunkScan::kEnded;
        } else {
            if (!keep(following.data(), following.size())) status = 500;
            following.clear();
            if (got > route.bound) status = 413;
        }
        if (status) {
            Refuse(soap, status);
            return false;
        }
        if (ended) break;
        if (expect && !continued) {
            // The client waits for leave to send its body.
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            continued = true;
            if (!Queue(kContinue, sizeof kContinue - 1) || !SendOutput(soap)) return false;
        }
        // Waits of a second at most, so that a stop is seen.
        int idle = IdleMilliseconds(soap);
        int wait = Shorter(MillisecondsUntil(std::min(deadline(), stopBy)), idle < 0 ? -1 : idle - silent);
        long read = ReadSome(soap, Shorter(wait, 1000), -1);
        if (read > 0) {
            silent = 0;
            continue;
        }
        if (read < 0 && kind == kToEnd) break;
        if (read == 0) {
            silent += Shorter(wait, 1000);
            // A stopping server gives a body on its way a few seconds more.
            if (stopBy == Clock::time_point::max() && ConnectionsStopping())
                stopBy = Clock::now() + std::chrono::seconds(kStopBodySeconds);
            if (Clock::now() < std::min(deadline(), stopBy) && (idle < 0 || silent < idle)) continue;
        }
        // The input ended inside the body (cut short), or the body did not
        // come within its time.
        Refuse(soap, read < 0 ? 400 : Clock::now() >= stopBy ? 503 : 408);
        return false;
    }
    std::vector<const char*> dropped;
    if (kind == kChunked) dropped.push_back("Transfer-Encoding");
    if (expect) dropped.push_back("Expect");
    long long framedLength = kind == kChunked || kind == kToEnd ? static_cast<long long>(got) : -1;
    if (!dropped.empty() || framedLength >= 0 || head.targetLength > kRuntimeTargetLimit || head.lineStart > 0)
        inputHead = RewriteHead(inputHead, head, dropped, framedLength);
    inputAt = 0;
    // What follows begins the next request; bytes that begin none (sent after
    // a body without being counted in it) are dropped.
    following.erase(0, RequestStart(following.data(), following.size()));
    return true;
}

bool ConnectionState::ReadRequest(struct soap* soap) {
    if (rawSocket < 0 || !soap_valid_socket(soap->socket)) return false;
    RequestHead head;
    size_t length = 0;
    if (!ReadHead(soap, head, length)) return false;
    return ReadBody(soap, head, length);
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
    // The reply is written in parts as the socket takes them.
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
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

void ConnectionState::Refuse(struct soap* soap, int status) {
    lingerOnClose = true;
    SendError(soap, status);
}

void ConnectionState::SendError(struct soap* soap, int status) {
    replyStarted = true;
    soap->keep_alive = 0;
    if (sendFailed) return;
    std::string text = StatusText(status);
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + text +
                        "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size() + 1) +
                        "\r\nConnection: close\r\n\r\n" + text + "\n";
    Queue(reply.data(), reply.size());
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

bool ConnectionState::Queue(const char* data, size_t n) {
    if (tracing) sent.append(data, n);
    if (output.Append(data, n)) return true;
    sendFailed = true;
    return false;
}

bool ConnectionState::KeepsWritesOf(const struct soap* soap) const {
    return soap->user == this && soap->fsend == TraceSend;
}

void ConnectionState::QueueFile(int fd, off_t length) {
    if (outputFile >= 0) close(outputFile);
    outputFile = fd;
    outputFileAt = 0;
    outputFileEnd = length;
}

bool ConnectionState::WaitToSend(struct soap* soap, short events, Clock::time_point deadline) {
    int wait = Shorter(MillisecondsUntil(deadline), TimeoutMilliseconds(soap->send_timeout));
    return wait != 0 && WaitFor(rawSocket, events, -1, wait) > 0;
}

bool ConnectionState::SendBytes(struct soap* soap, const char* data, size_t n, Clock::time_point deadline) {
    if (secure && !soap->ssl) return false;
    while (n > 0) {
        if (soap->ssl) {
            int k = SSL_write(soap->ssl, data, static_cast<int>(std::min<size_t>(n, INT_MAX)));
            if (k > 0) {
                data += k;
                n -= static_cast<size_t>(k);
                continue;
            }
            int error = SSL_get_error(soap->ssl, k);
            short events = error == SSL_ERROR_WANT_WRITE ? POLLOUT : error == SSL_ERROR_WANT_READ ? POLLIN : 0;
            if (!events || !WaitToSend(soap, events, deadline)) {
                ERR_clear_error();
                return false;
            }
            continue;
        }
        ssize_t k = send(rawSocket, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k > 0) {
            data += k;
            n -= static_cast<size_t>(k);
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitToSend(soap, POLLOUT, deadline)) return false;
            continue;
        }
        return false;
    }
    return true;
}

bool ConnectionState::SendFile(struct soap* soap, int fd, off_t& at, off_t end, Clock::time_point deadline) {
    // On a plain connection the kernel copies the file to the socket; over
    // TLS, or traced, it goes through a small buffer.
    bool direct = !soap->ssl && !secure && !tracing;
    std::unique_ptr<char[]> block;
    while (at < end) {
        if (direct) {
            ssize_t k = sendfile(rawSocket, fd, &at, static_cast<size_t>(std::min<off_t>(end - at, 1 << 20)));
            if (k > 0) continue;
            if (k == 0) return false;  // the file is shorter than the reply said
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!WaitToSend(soap, POLLOUT, deadline)) return false;
                continue;
            }
            if (errno != EINVAL && errno != ENOSYS) return false;
            direct = false;
            continue;
        }
        // On the heap: a connection thread's stack stays small.
        constexpr size_t kBlock = 65536;
        if (!block) block = std::make_unique<char[]>(kBlock);
        ssize_t k = pread(fd, block.get(), static_cast<size_t>(std::min<off_t>(end - at, kBlock)), at);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        if (tracing) sent.append(block.get(), static_cast<size_t>(k));
        if (!SendBytes(soap, block.get(), static_cast<size_t>(k), deadline)) return false;
        at += k;
    }
    return true;
}

bool ConnectionState::SendOutput(struct soap* soap) {
    bool file = outputFile >= 0;
    if (output.Empty() && !file) return !sendFailed;
    bool ok = !sendFailed;
    if (ok) {
        unsigned long long total = output.Size() + (file ? static_cast<unsigned long long>(outputFileEnd - outputFileAt) : 0);
        int base = TimeoutMilliseconds(soap->send_timeout);
        Clock::time_point deadline =
            base < 0 ? Clock::time_point::max()
                     : Clock::now() + std::chrono::milliseconds(base) +
                           std::chrono::milliseconds(total * 1000 / kMinTransferRate);
        ok = SendBytes(soap, output.memory.data(), output.memory.size(), deadline);
        if (ok && output.fd >= 0) {
            off_t at = 0;
            ok = SendFile(soap, output.fd, at, static_cast<off_t>(output.fileSize), deadline);
        }
        if (ok && file) ok = SendFile(soap, outputFile, outputFileAt, outputFileEnd, deadline);
    }
    output.Clear();
    if (file) close(outputFile);
    outputFile = -1;
    if (!ok) {
        // The client did not take its reply: nothing more is written to it.
        sendFailed = true;
        soap->keep_alive = 0;
    }
    return ok;
}

void ConnectionState::Close(struct soap* soap) {
    // The runtime's disconnect runs as the context is released (a TLS
    // close_notify after the reply).
    if (previousDisconnect) soap->fclose = previousDisconnect;
    if (!lingerOnClose || rawSocket < 0 || soap->ssl || secure || sendFailed) return;
    // A close with input unread resets the connection and drops what was not
    // sent yet: the refusal is let reach the client first (its bytes taken,
    // up to a moment), whatever the client still sends of its request.
    shutdown(rawSocket, SHUT_WR);
    Clock::time_point until = Clock::now() + std::chrono::seconds(2);
    for (;;) {
        // Done once all has been taken, or the client closed or reset its side.
        int unsent = 0;
        if (ioctl(rawSocket, SIOCOUTQ, &unsent) != 0 || unsent <= 0 || Clock::now() >= until) break;
        pollfd wait = {rawSocket, POLLRDHUP, 0};
        if (poll(&wait, 1, 5) > 0 && (wait.revents & (POLLRDHUP | POLLHUP | POLLERR))) break;
    }
}

void ConnectionState::FlushTrace() {
    if (sent.empty() && received.empty()) return;
    std::string in = RedactTrace(received), out = RedactTrace(sent);
    // A token endpoint's reply is the token itself.
    if (received.find("generateToken") != std::string::npos || received.find("/tokens") != std::string::npos) {
        size_t body = out.find("\r\n\r\n");
        if (body != std::string::npos) out = out.substr(0, body + 4) + "***";
    }
    received.clear();
    sent.clear();
    QZScopedLock lock(gLogMutex, true);
    Append(receivedPath, in);
    Append(sentPath, out);
}

void UseNonBlockingSocket(struct soap* soap) {
    if (!soap_valid_socket(soap->socket)) return;
    int flags = fcntl(soap->socket, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(soap->socket, F_SETFL, flags | O_NONBLOCK);
}

ConnectionState* AttachConnectionState(struct soap* soap) {
    auto* state = new ConnectionState;
    soap->user = state;
    state->rawSocket = soap_valid_socket(soap->socket) ? static_cast<int>(soap->socket) : -1;
    return state;
}

ConnectionSettings CurrentConnectionSettings() {
    ConnectionSettings settings;
    bool set;
    {
        QZScopedLock lock(gSettingsMutex, true);
        settings.traceDirectory = gSettings.sentRecvDir;
        settings.corsAllowOrigin = gSettings.corsAllowOrigin;
        set = gSettings.sentRecvDirSet;
    }
    if (!set) settings.traceDirectory = gsTraceDirectory;
    return settings;
}

void SetTraceFiles(struct soap* soap) {
    ConnectionSettings settings = CurrentConnectionSettings();
    std::string& directory = settings.traceDirectory;
    auto* state = static_cast<ConnectionState*>(soap->user);
    if (!state) return;
    state->corsAllowOrigin = settings.corsAllowOrigin;
    soap->cors_allow = state->corsAllowOrigin.empty() ? nullptr : state->corsAllowOrigin.c_str();
    state->previousSend = soap->fsend;
    state->previousRecv = soap->frecv;
    state->previousShutdown = soap->fshutdownsocket;
    state->previousClose = soap->fclosesocket;
    state->previousDisconnect = soap->fclose;
    soap->fsend = TraceSend;
    soap->frecv = TraceRecv;
    soap->fshutdownsocket = ShutdownAfterReply;
    soap->fclosesocket = CloseAfterReply;
    soap->fclose = DeferDisconnect;
    soap->fpoll = PeerAlwaysThere;
    if (directory.empty()) return;
    if (directory.back() != '/') directory += '/';
    state->sentPath = directory + "QZSoapSent.txt";
    state->receivedPath = directory + "QZSoapReceived.txt";
    state->tracing = true;
}

void ConnectionState::KeepPeer(const struct soap* soap) {
    peer.address = soap->peer;
    peer.length = soap->peerlen;
    peer.ip = soap->ip;
    memcpy(peer.ip6, soap->ip6, sizeof peer.ip6);
    peer.port = soap->port;
    snprintf(peer.host, sizeof peer.host, "%s", soap->host);
}

void ConnectionState::LendTo(struct soap* soap) {
    soap->user = this;
    soap->socket = rawSocket;
    soap->peer = peer.address;
    soap->peerlen = peer.length;
    soap->ip = peer.ip;
    memcpy(soap->ip6, peer.ip6, sizeof peer.ip6);
    soap->port = peer.port;
    // The peer's name, which always fits the context's larger field.
    static_assert(sizeof soap->host > sizeof peer.host);
    size_t hostLength = strnlen(peer.host, sizeof peer.host - 1);
    memcpy(soap->host, peer.host, hostLength);
    soap->host[hostLength] = '\0';
    soap->cors_allow = corsAllowOrigin.empty() ? nullptr : corsAllowOrigin.c_str();
}

void ConnectionState::InheritHooks(const ConnectionState& from) {
    previousSend = from.previousSend;
    previousRecv = from.previousRecv;
    previousShutdown = from.previousShutdown;
    previousClose = from.previousClose;
    previousDisconnect = from.previousDisconnect;
}

ConnectionState::SendResult ConnectionState::SendNow(struct soap* soap) {
    if (sendFailed) return kFailed;
    // A file part, or a TLS session, goes out on a thread of its own.
    if (output.fd >= 0 || outputFile >= 0 || secure || soap->ssl)
        return output.Empty() && outputFile < 0 ? kSent : kPending;
    std::string& bytes = output.memory;
    size_t at = 0;
    while (at < bytes.size()) {
        ssize_t k = send(rawSocket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k > 0) {
            at += static_cast<size_t>(k);
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        sendFailed = true;
        soap->keep_alive = 0;
        output.Clear();
        return kFailed;
    }
    if (at == bytes.size()) {
        output.Clear();
        return kSent;
    }
    bytes.erase(0, at);
    return kPending;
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

// The longest field name looked at.
constexpr size_t kMaxFieldName = 64;

bool IsSecretFieldName(const std::string& name) {
    for (const char* secret : kSecretFields)
        if (strcasecmp(name.c_str(), secret) == 0) return true;
    return false;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The name of a form field or query parameter at position i, decoded as the
// service decodes it ("%70assword" is "password"), and where its "=" is; ""
// when no "=" ends it within a field name's length.
std::string FieldNameAt(const std::string& text, size_t i, size_t& equals) {
    std::string name;
    for (size_t j = i; j < text.size() && name.size() <= kMaxFieldName; ++j) {
        char c = text[j];
        if (c == '=') {
            equals = j;
            return name;
        }
        if (c == '&' || c == '\r' || c == '\n' || c == ' ' || c == '?') break;
        int high = c == '%' && j + 2 < text.size() ? HexValue(text[j + 1]) : -1;
        int low = high >= 0 ? HexValue(text[j + 2]) : -1;
        if (low >= 0) {
            name += static_cast<char>(high * 16 + low);
            j += 2;
        } else {
            name += c == '+' ? ' ' : c;
        }
    }
    return "";
}

// The JSON string that opens with the quote at position i, its escapes
// decoded ("\u0070assword" is "password"), and the position of its closing
// quote; "" with end npos when it does not close within a field name's length
// (limit) or at all.
std::string JsonStringAt(const std::string& text, size_t i, size_t& end, size_t limit) {
    std::string out;
    end = std::string::npos;
    for (size_t j = i + 1; j < text.size() && out.size() <= limit; ++j) {
        char c = text[j];
        if (c == '"') {
            end = j;
            return out;
        }
        if (c != '\\' || j + 1 >= text.size()) {
            out += c;
            continue;
        }
        char e = text[++j];
        int code = 0;
        if (e == 'u' && j + 4 < text.size()) {
            for (int k = 1; k <= 4 && code >= 0; ++k) {
                int v = HexValue(text[j + k]);
                code = v < 0 ? -1 : code * 16 + v;
            }
            if (code >= 0) {
                out += code < 0x80 ? static_cast<char>(code) : '?';
                j += 4;
                continue;
            }
        }
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
    }
    return "";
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
    return IsSecretFieldName(name);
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
        // Form fields and query parameters: password=..., access_token=...,
        // also with their names percent-encoded.
        bool fieldStart = i == 0 || text[i - 1] == '&' || text[i - 1] == '?' || text[i - 1] == '\n';
        size_t equals = 0;
        if (fieldStart && IsSecretFieldName(FieldNameAt(text, i, equals))) {
            i = Mask(text, equals + 1, "&\r\n ");
            continue;
        }
        // JSON members "password": "...", "access_token": "..." and the like,
        // also with escapes in their names; the value up to its closing quote.
        size_t nameEnd = 0;
        if (text[i] == '"' && IsSecretFieldName(JsonStringAt(text, i, nameEnd, kMaxFieldName))) {
            size_t colon = text.find_first_not_of(" \t", nameEnd + 1);
            if (colon < text.size() && text[colon] == ':') {
                size_t quote = text.find_first_not_of(" \t", colon + 1), valueEnd = 0;
                if (quote < text.size() && text[quote] == '"') {
                    JsonStringAt(text, quote, valueEnd, text.size());
                    if (valueEnd == std::string::npos) valueEnd = text.size();
                    text.replace(quote + 1, valueEnd - quote - 1, "***");
                    i = quote + 3;
                }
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
