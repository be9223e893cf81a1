#include "standardiser/net/SocketClient.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/config/Registry.h"
#include "standardiser/net/Sockets.h"

namespace {

void CopyError(char* error, const char* text) {
    if (!error) return;
    size_t n = std::strlen(text);
    if (n > 255) n = 255;
    std::memcpy(error, text, n);
    error[n] = 0;
}

}  // namespace

SocketClient::SocketClient(const char* timeoutSection)
    : iSocket(-1), bConnected(false), bSocketsReady(false), bBroken(false), iReplyTimeout(0),
      bTimeoutSettled(timeoutSection == nullptr) {
    sHost[0] = 0;
    sPort[0] = 0;
    sLastSocketError[0] = 0;
    sTimeoutSection[0] = 0;
    if (timeoutSection) {
        std::strncpy(sTimeoutSection, timeoutSection, sizeof sTimeoutSection - 1);
        sTimeoutSection[sizeof sTimeoutSection - 1] = 0;
    }
}

// Called under the lock: the setting is read once, unless SetReplyTimeout
// came first. A value that is not a whole number of seconds keeps the
// default (never "without limit" by mistake).
void SocketClient::SettleReplyTimeout() {
    if (bTimeoutSettled.load()) return;
    unsigned long seconds = kDefaultReplyTimeout;
    char text[32];
    int size = sizeof text;
    if (LookUpRegistry_(sTimeoutSection, "ReplyTimeout", text, size) == 0 && size < static_cast<int>(sizeof text) &&
        text[0] && std::strspn(text, "0123456789") == std::strlen(text))
        seconds = std::strtoul(text, nullptr, 10);
    if (!bTimeoutSettled.exchange(true)) iReplyTimeout.store(seconds);
}

SocketClient::~SocketClient() {
    CloseSocket();
}

void SocketClient::CloseSocket() {
    if (iSocket >= 0) close(iSocket);
    iSocket = -1;
    bConnected = false;
}

void SocketClient::BreakConnection() {
    CloseSocket();
    bBroken.store(true);
}

int SocketClient::CallSocSvr(const char* request, char* reply, int replySize, char* error) {
    if (error) error[0] = 0;
    // Nothing is tried, so there is no socket text: the code says it all.
    if (bBroken.load()) return ERR_SOC_BROKEN;
    if (!request) request = "";
    if (std::strlen(request) > static_cast<size_t>(kMaxRequest)) {
        CopyError(error, "request line longer than 1023 characters");
        return ERR_SOCSVR_INPUT_TOO_LONG;
    }
    if (!reply || replySize < 1) {
        CopyError(error, "no reply buffer");
        return ERR_SOC_RESPONSE_TOO_LONG;
    }
    QZScopedLock lock(oClientLock, true);
    // A thread that waited its turn while the link broke must not open a
    // new connection of its own: its request belongs to the old one.
    if (bBroken.load()) return ERR_SOC_BROKEN;
    SettleReplyTimeout();
    sLastSocketError[0] = 0;
    int rc = 0;
    if (!bSocketsReady) {
        rc = InitSockets();
        if (rc) return rc;
        bSocketsReady = true;
    }
    if (!bConnected) {
        int sock = -1;
        rc = tcp_client(&sock, sHost[0] ? sHost : nullptr, sPort, sLastSocketError);
        if (rc) {
            if (sock >= 0) close(sock);
            CopyError(error, sLastSocketError);
            return rc;
        }
        iSocket = sock;
        bConnected = true;
    }
    if (!NothingWaiting()) {
        BreakConnection();
        CopyError(error, sLastSocketError);
        return ERR_SOC_READLINE;
    }
    std::string line(request);
    for (char& c : line)
        if (c == '\n') c = '\t';
    line.push_back('\n');
    if (SocketSendAll(iSocket, line.data(), line.size()) != 0) {
        FormatSocketError(sLastSocketError, ERR_SOC_SEND, "socket send error", nullptr, nullptr);
        BreakConnection();
        CopyError(error, sLastSocketError);
        return ERR_SOC_SEND;
    }
    rc = ReadReply(reply, replySize);
    CopyError(error, sLastSocketError);
    return rc;
}

// True when nothing has arrived since the last reply. Bytes waiting before a
// request is sent answer no request of ours (a server that sent one line too
// many, or a line of its own), and a connection the server has closed cannot
// carry the request: either way the link is out of step.
bool SocketClient::NothingWaiting() {
    char byte;
    for (;;) {
        ssize_t n = recv(iSocket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n > 0) {
            errno = 0;
            FormatSocketError(sLastSocketError, ERR_SOC_READLINE,
                              "socket protocol error: data from the server before the request", nullptr, nullptr);
        } else if (n == 0) {
            errno = 0;
            FormatSocketError(sLastSocketError, ERR_SOC_READLINE, "socket recv failed: connection closed by the server",
                              nullptr, nullptr);
        } else {
            FormatSocketError(sLastSocketError, ERR_SOC_READLINE, "socket recv failed", nullptr, nullptr);
        }
        return false;
    }
}

// Reads one reply line under the lock. The whole line is always taken off the
// connection, so a reply that is too long leaves the link in step. Each block
// of the reply is awaited at most the reply time-out.
int SocketClient::ReadReply(char* reply, int replySize) {
    const size_t wait = iReplyTimeout.load();
    // Room for the longest accepted text, a carriage return, the line feed and a NUL.
    std::vector<char> buffer(static_cast<size_t>(replySize) + 2);
    int n = readline_wait(iSocket, buffer.data(), buffer.size(), sLastSocketError, wait);
    bool tooLong = false;
    if (n < 0 && errno == EMSGSIZE) {
        tooLong = true;
        char rest[256];
        for (;;) {
            n = readline_wait(iSocket, rest, sizeof rest, sLastSocketError, wait);
            if (n > 0 && rest[n - 1] == '\n') break;
            if (n < 0 && errno == EMSGSIZE) continue;
            break;
        }
    }
    if (n < 0) {
        if (errno == ETIMEDOUT)
            FormatSocketError(sLastSocketError, ERR_SOC_READLINE, "socket timed out", nullptr, nullptr);
        else
            FormatSocketError(sLastSocketError, ERR_SOC_READLINE, "socket recv failed", nullptr, nullptr);
        BreakConnection();
        return ERR_SOC_READLINE;
    }
    if (n == 0) {
        errno = 0;
        FormatSocketError(sLastSocketError, ERR_SOC_READLINE,
                          "socket recv failed: connection closed before the whole reply", nullptr, nullptr);
        BreakConnection();
        return ERR_SOC_READLINE;
    }
    if (tooLong) {
        errno = EMSGSIZE;
        FormatSocketError(sLastSocketError, ERR_SOC_RESPONSE_TOO_LONG, "socket recv buffer too small",
                          nullptr, nullptr);
        return ERR_SOC_RESPONSE_TOO_LONG;
    }
    size_t length = static_cast<size_t>(n) - 1;  // without the line feed
    if (length > 0 && buffer[length - 1] == '\r') --length;
    if (length > static_cast<size_t>(replySize) - 1) {
        errno = EMSGSIZE;
        FormatSocketError(sLastSocketError, ERR_SOC_RESPONSE_TOO_LONG, "socket recv buffer too small",
                          nullptr, nullptr);
        return ERR_SOC_RESPONSE_TOO_LONG;
    }
    // A NUL byte would cut the reply short without a word: no reply of the
    // protocol holds one, so the line answers no request of ours.
    if (std::memchr(buffer.data(), 0, length)) {
        errno = 0;
        FormatSocketError(sLastSocketError, ERR_SOC_READLINE, "socket reply holding a NUL byte", nullptr, nullptr);
        BreakConnection();
        return ERR_SOC_READLINE;
    }
    std::memcpy(reply, buffer.data(), length);
    reply[length] = 0;
    return 0;
}

bool ParseReplyCode(const char* line, int* code) {
    if (!line) return false;
    const char* p = line;
    bool negative = *p == '-';
    if (negative) ++p;
    if (*p < '0' || *p > '9') return false;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 2147483648LL) return false;
    }
    if (*p && *p != '\t') return false;
    if (negative) value = -value;
    if (value > 2147483647LL || value < -2147483647LL - 1) return false;
    if (code) *code = static_cast<int>(value);
    return true;
}

bool SocketClient::Refuse(const char* what, const char* reply, int* code, char* error) {
    BreakConnection();
    std::string text = std::string("socket reply without ") + what + ": ";
    for (const char* p = reply; p && *p && *p != '\t' && text.size() < 80; ++p)
        text.push_back(static_cast<unsigned char>(*p) < 32 ? '?' : *p);
    CopyError(error, text.c_str());
    *code = ERR_SOC_READLINE;
    return false;
}

bool SocketClient::TakeReplyCode(const char* reply, int* code, char* error) {
    if (error) error[0] = 0;
    if (ParseReplyCode(reply, code)) return true;
    return Refuse("a code", reply, code, error);
}

bool SocketClient::TakeReplyNumber(const char* reply, int* code, int* number, char* error) {
    if (!TakeReplyCode(reply, code, error)) return false;
    if (*code != 0) {
        *number = 0;
        return true;
    }
    const char* tab = std::strchr(reply, '\t');
    if (tab && ParseReplyCode(tab + 1, number)) return true;
    return Refuse("a number", tab ? tab + 1 : "", code, error);
}
