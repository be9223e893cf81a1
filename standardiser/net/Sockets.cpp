/*
 * Resolves IPv4 addresses, opens listening and connecting TCP sockets, and sends and receives
 * exact counts or terminated lines on them. Both connection functions go through set_address first
 * and pass its code on when it fails. The block line readers wait, peek at the queued bytes,
 * search them for the terminator and then take just the bytes up to it, so the system's receive
 * queue is the sole store of unread data. Error texts are built by FormatSocketError from the
 * current errno, so errno must hold the right value, or 0, when it is called.
 */
#include "standardiser/net/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {

// A const at namespace scope is private to its source file unless an extern declaration came
// first, so these definitions are visible to other files only because the header is included
// above.
const int ERR_SOCKET_SOCKET = 4200;
const int ERR_SOCKET_SETSOCKOPT = 4201;
const int ERR_SOCKET_BIND = 4202;
const int ERR_SOCKET_LISTEN = 4203;
const int ERR_SOCKET_CONNECT = 4204;
const int ERR_SOCKET_GETHOSTNAME = 4205;
const int ERR_SOCKET_GETSERVBYNAME = 4206;
const int ERR_SOCKET_TIMEDOUT = 4207;
const int ERR_SOCKET_SELECT = 4208;

}  // extern "C"

namespace {

// The size FormatSocketError assumes for the caller's buffer, as it takes no length parameter. A
// smaller buffer would be overrun.
const size_t kErrorRoom = 256;

// The GNU and the POSIX strerror_r give their text in different places.
[[maybe_unused]] const char* ErrorText(int result, const char* buffer)
{
    // Chosen when strerror_r returns int: the text is in the caller's buffer, and a nonzero result
    // means there is none to use.
    return result == 0 ? buffer : "";
}
[[maybe_unused]] const char* ErrorText(const char* result, const char*)
{
    // Chosen when strerror_r returns a pointer: the text may lie outside the caller's buffer, so
    // only the returned pointer counts.
    return result ? result : "";
}

// Takes n bytes that a peek has shown to be waiting off the socket.
bool Consume(int sock, char* dest, size_t n)
{
    // One recv may hand over fewer bytes than asked, so the loop goes on until n are taken. It
    // relies on no other thread reading the same socket between the peek and this call.
    while (n > 0) {
        ssize_t r = recv(sock, dest, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        dest += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Drops the rest of an overlong line, up to and including its terminator;
// the bytes after the terminator stay for the next read.
void DiscardLine(int sock, unsigned char terminator, size_t seconds)
{
    char block[256];
    int saved = errno;
    for (;;) {
        if (SocketWaitForInput(sock, seconds) != 0)
            break;
        // Peeking first lets the terminator be found before anything leaves the queue. A plain
        // recv could swallow the start of the next line.
        ssize_t n = recv(sock, block, sizeof(block), MSG_PEEK);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const void* hit = std::memchr(block, terminator, static_cast<size_t>(n));
        // With "cd\nxy" queued the hit is at index 2, so 3 bytes are taken and "xy" stays. Without
        // a hit the whole block belongs to the overlong line.
        size_t take = hit ? static_cast<size_t>(static_cast<const char*>(hit) - block) + 1 : static_cast<size_t>(n);
        // Consume writes over block, so take was worked out beforehand, and hit is only tested for
        // null here.
        if (!Consume(sock, block, take) || hit)
            break;
    }
    errno = saved;
}

// Ends the text at len, or at the last byte when the buffer is full, which then loses its last
// character: size 4 and len 4 put the zero at index 3. A size of 0 writes nothing.
void Terminate(char* buffer, size_t size, size_t len)
{
    if (size > 0)
        buffer[len < size ? len : size - 1] = 0;
}

}  // namespace

extern "C" {

int InitSockets()
{
    return 0;
}

void FiniSockets() {}

bool SocketsInitialised()
{
    return true;
}

int SocketWaitForInput(int sock, size_t seconds)
{
    // Without a limit the blocking is left to the caller's next recv.
    if (seconds == 0)
        return 0;
    // poll takes milliseconds as an int. Up to 2147483 seconds the product fits (2147483000);
    // above that the wait is capped at INT_MAX milliseconds, about 24 days, instead of
    // overflowing.
    int timeout = seconds > static_cast<size_t>(INT_MAX / 1000) ? INT_MAX : static_cast<int>(seconds * 1000);
    for (;;) {
        struct pollfd p;
        p.fd = sock;
        p.events = POLLIN | POLLPRI;
        p.revents = 0;
        int r = poll(&p, 1, timeout);
        // poll also returns a positive count for a hang-up or a socket error, though neither was
        // asked for. That counts as ready, and the caller's recv then finds out which it is.
        if (r > 0)
            return 0;
        if (r == 0) {
            errno = ETIMEDOUT;
            return ERR_SOCKET_TIMEDOUT;
        }
        // A signal that interrupts the wait is no failure, so poll is called again.
        if (errno != EINTR)
            return ERR_SOCKET_SELECT;
    }
}

int FormatSocketError(char* buffer, int code, const char* text, const char* name, const char* detail)
{
    // Saved before any library call below can change it. A value of 0 means no system error is to
    // be added.
    int err = errno;
    if (!buffer)
        return code;
    if (!text)
        text = "";
    size_t used = std::strlen(text);
    // A text that does not fit with its final zero leaves the buffer as it was, so the caller
    // still sees the earlier contents. 255 characters is the longest that fits.
    if (used >= kErrorRoom)
        return code;
    std::memcpy(buffer, text, used + 1);
    // Adds a string whole or not at all and keeps the buffer terminated. With used at 250 there
    // are 6 bytes left, so at most 5 characters fit beside the zero.
    auto append = [&](const char* s) {
        size_t n = std::strlen(s);
        if (n >= kErrorRoom - used)
            return false;
        std::memcpy(buffer + used, s, n + 1);
        used += n;
        return true;
    };
    if (name)
        append(name);
    // The room for the blank and the detail is checked together, so that no blank is left behind
    // without its detail.
    if (detail && std::strlen(detail) + 1 < kErrorRoom - used) {
        append(" ");
        append(detail);
    }
    if (err != 0) {
        char number[32];
        std::snprintf(number, sizeof(number), ": (%d) ", err);
        append(number);
        char sys[256];
        sys[0] = 0;
        // Overload resolution on the return type of strerror_r picks the matching ErrorText, so
        // this line builds with either form.
        const char* t = ErrorText(strerror_r(err, sys, sizeof(sys)), sys);
        if (*t)
            append(t);
    }
    return code;
}

int set_address(const char* host, const char* port, struct sockaddr_in* address, const char* protocol,
                char* error)
{
    std::memset(address, 0, sizeof(*address));
    address->sin_family = AF_INET;
    if (!host) {
        address->sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (!inet_aton(host, &address->sin_addr)) {
        struct addrinfo hints;
        std::memset(&hints, 0, sizeof(hints));
        // Asking for AF_INET only is what makes the cast of ai_addr to sockaddr_in below valid.
        // The first address found is used.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        struct addrinfo* found = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
            // getaddrinfo reports through its return value, so errno may be left over from an
            // earlier call. Clearing it keeps an unrelated system error out of the text.
            errno = 0;
            return FormatSocketError(error, ERR_SOCKET_GETHOSTNAME, "unknown socket host: ", host, nullptr);
        }
        address->sin_addr = reinterpret_cast<struct sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    // A null port becomes an empty string, which strtoul turns into 0 with nothing left over.
    // Binding to port 0 lets the system choose a port.
    if (!port)
        port = "";
    char* end = nullptr;
    // Base 0 accepts decimal, 0x and leading-zero octal: "0x1F90" gives 8080 and "017" gives 15.
    // The end pointer tells a complete number from a service name.
    unsigned long number = std::strtoul(port, &end, 0);
    // A number beyond the last port (or a negative one, which strtoul wraps)
    // would otherwise be cut down to another port.
    if (end && !*end && (number > 65535 || std::strchr(port, '-'))) {
        errno = 0;
        return FormatSocketError(error, ERR_SOCKET_GETSERVBYNAME, "socket port out of range: ", port, nullptr);
    }
    // Characters are left over, as in "http" or "80x", so the whole string is looked up as a
    // service name.
    if (end && *end) {
        struct servent entry;
        struct servent* result = nullptr;
        char work[1024];
        // The reentrant lookup keeps its strings in work rather than in static storage shared by
        // threads. An unknown name can return 0 with a null result, so both are tested.
        if (getservbyname_r(port, protocol, &entry, work, sizeof(work), &result) != 0 || !result) {
            errno = 0;
            return FormatSocketError(error, ERR_SOCKET_GETSERVBYNAME, "unknown socket service: ", port, nullptr);
        }
        // s_port is already in network byte order, unlike the parsed number below, which needs
        // htons.
        address->sin_port = static_cast<in_port_t>(result->s_port);
    } else {
        address->sin_port = htons(static_cast<uint16_t>(number));
    }
    return 0;
}

int tcp_server(int* sock, const char* host, const char* port, char* error)
{
    struct sockaddr_in address;
    int rc = set_address(host, port, &address, "tcp", error);
    if (rc)
        return rc;
    // When resolution fails above, *sock is not written, so callers that close it later should set
    // it to -1 beforehand.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    *sock = s;
    if (s < 0)
        return FormatSocketError(error, ERR_SOCKET_SOCKET, "socket call error", nullptr, nullptr);
    // Must be set before bind to have an effect. It lets a restarted server bind while old
    // connections on the port are still in TIME_WAIT.
    int on = 1;
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0)
        return FormatSocketError(error, ERR_SOCKET_SETSOCKOPT, "set socket option error", nullptr, nullptr);
    if (bind(s, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0)
        return FormatSocketError(error, ERR_SOCKET_BIND, "socket bind error", nullptr, nullptr);
    if (listen(s, 128) != 0)
        return FormatSocketError(error, ERR_SOCKET_LISTEN, "socket listen error", nullptr, nullptr);
    // Success leaves an empty text, so the buffer need not be prepared by the caller.
    if (error)
        error[0] = 0;
    return 0;
}

int tcp_client(int* sock, const char* host, const char* port, char* error)
{
    struct sockaddr_in address;
    int rc = set_address(host, port, &address, "tcp", error);
    if (rc)
        return rc;
    int s = socket(AF_INET, SOCK_STREAM, 0);
    *sock = s;
    if (s < 0)
        return FormatSocketError(error, ERR_SOCKET_SOCKET, "socket call error", nullptr, nullptr);
    int r;
    do {
        r = connect(s, reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
    } while (r != 0 && errno == EINTR);
    // Unlike tcp_server, a failure here closes the socket and stores -1, so the caller has nothing
    // to close.
    if (r != 0) {
        FormatSocketError(error, ERR_SOCKET_CONNECT, "socket connect error to ", host, port);
        // close may change errno, and the caller should still find the reason for the failed
        // connect.
        int saved = errno;
        close(s);
        *sock = -1;
        errno = saved;
        return ERR_SOCKET_CONNECT;
    }
    return 0;
}

int SocketSendAll(int sock, const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE,
        // whose default action ends the process.
        ssize_t n = send(sock, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        // send may accept only part of the data, so the rest goes out in the next round.
        p += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}

// Owns the socket from the call on: it is closed after a failure too, so the caller must not close
// it again. errno is that of the send, not of the close.
int SocketSendOnce(int sock, const void* data, size_t length)
{
    int rc = SocketSendAll(sock, data, length);
    int saved = errno;
    close(sock);
    errno = saved;
    return rc;
}

int readn(int sock, char* buffer, unsigned n, char* error)
{
    unsigned got = 0;
    // Stream data arrives in pieces of any size, so the loop asks only for what is missing and can
    // never take bytes beyond n.
    while (got < n) {
        ssize_t r = recv(sock, buffer + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            FormatSocketError(error, -1, "socket recv failed", nullptr, nullptr);
            return -1;
        }
        // The peer has closed. The short count is the only sign of it, as error is not written.
        if (r == 0)
            return static_cast<int>(got);
        got += static_cast<unsigned>(r);
    }
    return static_cast<int>(n);
}

// Takes one byte per recv, so nothing past the terminator is ever read and no peek is needed, at
// the cost of a system call for each byte.
int readcrlf1(int sock, char* buffer, size_t size, char* error, int terminator, size_t seconds)
{
    const unsigned char term = static_cast<unsigned char>(terminator);
    size_t len = 0;
    for (;;) {
        if (SocketWaitForInput(sock, seconds) != 0) {
            Terminate(buffer, size, len);
            FormatSocketError(error, -1, "socket timed out", nullptr, nullptr);
            return -1;
        }
        char c;
        ssize_t n = recv(sock, &c, 1, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Terminate(buffer, size, len);
            // A reset by the peer is treated like an orderly close. The bytes received so far stay
            // in the buffer, terminated.
            if (errno == ECONNRESET)
                return 0;
            FormatSocketError(error, -1, "socket recv failed", nullptr, nullptr);
            return -1;
        }
        if (n == 0) {
            Terminate(buffer, size, len);
            return 0;
        }
        if (static_cast<unsigned char>(c) == term) {
            // The carriage return was stored like any other byte and is dropped only now, so one
            // inside a line is kept.
            if (len > 0 && buffer[len - 1] == '\r')
                --len;
            buffer[len] = 0;
            return static_cast<int>(len);
        }
        // The byte and the terminator still to come must both fit.
        if (len + 2 > size) {
            DiscardLine(sock, term, seconds);
            Terminate(buffer, size, len);
            // Set after the discarding, whose calls may touch errno, and before the formatting,
            // which adds its number and text.
            errno = EMSGSIZE;
            FormatSocketError(error, -1, "socket recv failed", nullptr, nullptr);
            return -1;
        }
        buffer[len++] = c;
    }
}

int readcrlf(int sock, char* buffer, int size, char* error, int terminator, size_t seconds)
{
    const unsigned char term = static_cast<unsigned char>(terminator);
    // A zero or negative size gives no room, so the loop is skipped and the line is dropped as an
    // overflow.
    const size_t cap = size > 0 ? static_cast<size_t>(size) : 0;
    size_t len = 0;
    while (len < cap) {
        if (SocketWaitForInput(sock, seconds) != 0) {
            Terminate(buffer, cap, len);
            FormatSocketError(error, -1, "socket timed out", nullptr, nullptr);
            return -1;
        }
        // Look at what has arrived without taking it: only the bytes up to
        // and including a terminator are taken, the rest stays queued.
        ssize_t n = recv(sock, buffer + len, cap - len, MSG_PEEK);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Terminate(buffer, cap, len);
            if (errno == ECONNRESET)
                return 0;
            FormatSocketError(error, -1, "socket recv failed", nullptr, nullptr);
            return -1;
        }
        if (n == 0) {
            Terminate(buffer, cap, len);
            return 0;
        }
        // Only the new bytes are searched, since the earlier blocks held no terminator.
        const void* hit = std::memchr(buffer + len, term, static_cast<size_t>(n));
        size_t take = hit ? static_cast<size_t>(static_cast<const char*>(hit) - (buffer + len)) + 1
                          : static_cast<size_t>(n);
        if (!Consume(sock, buffer + len, take)) {
            Terminate(buffer, cap, len);
            FormatSocketError(error, -1, "socket recv failed", nullptr, nullptr);
            return -1;
        }
        len += take;
        if (hit) {
            // The terminator was stored too, and its place takes the final zero, so a line of cap
            // - 1 bytes fits. The carriage return is looked up in the joined buffer, so it is
            // found even when it came in an earlier block.
            size_t line = len - 1;
            if (line > 0 && buffer[line - 1] == '\r')
                --line;
            buffer[line] = 0;
            return static_cast<int>(line);
        }
    }
    // The buffer filled up without a terminator. The rest of the line is dropped so that the next
    // call starts at a new line.
    DiscardLine(sock, term, seconds);
    Terminate(buffer, cap, len);
    errno = EMSGSIZE;
    FormatSocketError(error, -1, "socket recv buffer too small", nullptr, nullptr);
    return -1;
}

int readline(int sock, char* buffer, size_t size, char* error)
{
    return readline_wait(sock, buffer, size, error, 0);
}

int readline_wait(int sock, char* buffer, size_t size, char* error, size_t seconds)
{
    size_t len = 0;
    for (;;) {
        // One byte is kept for the final zero. Unlike readcrlf, nothing is discarded here: with
        // size 7, "abcdef\n" stores 6 bytes and leaves the line feed queued.
        if (size == 0 || len + 1 >= size) {
            Terminate(buffer, size, len);
            errno = EMSGSIZE;
            FormatSocketError(error, -1, "socket recv failed", nullptr, nullptr);
            return -1;
        }
        if (SocketWaitForInput(sock, seconds) != 0) {
            Terminate(buffer, size, len);
            // The wait reports a timeout through errno, which separates it from a failed poll.
            FormatSocketError(error, -1, errno == ETIMEDOUT ? "socket timed out" : "socket select", nullptr, nullptr);
            return -1;
        }
        // A reset of the connection is an error here and gives -1, whereas readcrlf and readcrlf1
        // answer it with 0.
        ssize_t n = recv(sock, buffer + len, size - 1 - len, MSG_PEEK);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Terminate(buffer, size, len);
            FormatSocketError(error, -1, "socket recv failed", nullptr, nullptr);
            return -1;
        }
        if (n == 0) {
            Terminate(buffer, size, len);
            return 0;
        }
        const void* hit = std::memchr(buffer + len, '\n', static_cast<size_t>(n));
        size_t take = hit ? static_cast<size_t>(static_cast<const char*>(hit) - (buffer + len)) + 1
                          : static_cast<size_t>(n);
        if (!Consume(sock, buffer + len, take)) {
            Terminate(buffer, size, len);
            FormatSocketError(error, -1, "socket recv failed", nullptr, nullptr);
            return -1;
        }
        len += take;
        if (hit) {
            // The line feed stays in the text and in the count, so an empty line gives 1 and
            // cannot be confused with the 0 of a closed peer.
            buffer[len] = 0;
            return static_cast<int>(len);
        }
    }
}

}  // extern "C"
