#pragma once

// Free ports and plain TCP connections for programs that start selvane on a
// loopback port: its tests and selvane_bench. Header-only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace selvanetest {

// A TCP port of the loopback interface that nobody listens on right now.
inline int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// A connected socket to the port of the host (an IPv4 address), without
// Nagle's delay; -1 when nothing accepts there.
inline int ConnectTcp(int port, const char* host = "127.0.0.1") {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host, &a.sin_addr);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

// True when something accepts connections on the port of the host.
inline bool Accepts(int port, const char* host = "127.0.0.1") {
    int s = ConnectTcp(port, host);
    if (s < 0) return false;
    close(s);
    return true;
}

}  // namespace selvanetest
