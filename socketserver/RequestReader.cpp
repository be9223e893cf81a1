#include "socketserver/RequestReader.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "standardiser/net/Sockets.h"

RequestReader::RequestReader(int socket, size_t idleSeconds)
    : iSocket(socket), iIdleSeconds(idleSeconds), iBegin(0), iEnd(0), iScanned(0), bDropping(false) {
    sError[0] = 0;
    sBuffer[0] = 0;
}

bool RequestReader::HasWholeLine() const {
    return std::memchr(sBuffer + iBegin + iScanned, '\n', iEnd - iBegin - iScanned) != nullptr;
}

RequestReader::Result RequestReader::Fail(const char* text) {
    FormatSocketError(sError, -1, text, nullptr, nullptr);
    return kError;
}

int RequestReader::WaitForData() {
    return SocketWaitForInput(iSocket, iIdleSeconds) == 0 ? 0 : -1;
}

ssize_t RequestReader::Receive(char* buffer, size_t size) {
    return recv(iSocket, buffer, size, 0);
}

RequestReader::Result RequestReader::Next(char*& line, size_t& length) {
    for (;;) {
        char* start = sBuffer + iBegin;
        size_t have = iEnd - iBegin;
        char* lf = static_cast<char*>(std::memchr(start + iScanned, '\n', have - iScanned));
        if (lf) {
            size_t n = static_cast<size_t>(lf - start);
            iBegin += n + 1;
            iScanned = 0;
            if (bDropping || n > kMaxLine) {
                bDropping = false;
                return kTooLong;
            }
            if (n > 0 && start[n - 1] == '\r') --n;
            start[n] = 0;
            line = start;
            length = n;
            return kLine;
        }
        iScanned = have;
        // A line that already holds more than kMaxLine bytes is dropped as
        // it arrives, up to its line feed.
        if (have > kMaxLine) {
            bDropping = true;
            iBegin = iEnd = iScanned = 0;
            have = 0;
        }
        if (iBegin > 0) {
            std::memmove(sBuffer, sBuffer + iBegin, have);
            iBegin = 0;
            iEnd = have;
        }
        if (WaitForData() != 0)
            return Fail(errno == ETIMEDOUT ? "socket timed out" : "socket select failed");
        ssize_t r = Receive(sBuffer + iEnd, kBufferSize - iEnd);
        if (r < 0) {
            if (errno == EINTR) continue;
            if (errno == ECONNRESET) return kClosed;
            return Fail("socket recv failed");
        }
        if (r == 0) return kClosed;
        iEnd += static_cast<size_t>(r);
    }
}
