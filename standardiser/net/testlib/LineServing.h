#pragma once
// Serving the socket line protocol in the test servers of the libraries'
// remote modes: request fields, reply lines, the request loop of one
// connection, and the listening loop. Header-only; test programs only.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "standardiser/net/Sockets.h"

namespace lineserving {

// The fields of a request: the first count - 1 end at a TAB, the last one
// runs to the end of the line; missing fields are empty.
inline std::vector<std::string> SplitFields(const std::string& line, size_t count) {
    std::vector<std::string> fields;
    size_t pos = 0;
    while (fields.size() + 1 < count) {
        size_t tab = line.find('\t', pos);
        if (tab == std::string::npos) break;
        fields.push_back(line.substr(pos, tab - pos));
        pos = tab + 1;
    }
    fields.push_back(line.substr(pos));
    while (fields.size() < count) fields.push_back("");
    return fields;
}

// One reply line: line feeds in it travel as TABs.
inline bool SendLine(int sock, std::string reply) {
    for (char& c : reply)
        if (c == '\n') c = '\t';
    reply.push_back('\n');
    return SocketSendAll(sock, reply.data(), reply.size()) == 0;
}

// The test servers' faults, asked for by a request field: "#close" closes at
// once, "#half" sends half a reply and closes, "#long" sends a reply of
// longReply characters, "#hello" a line without a code, "#huge" a code out of
// range, "#nonumber" a code without its number, "#extra" two lines for one
// request, "#silent" never answers. Returns -1 when field asks for none of
// them, else whether the connection goes on (the reply, if any, is sent).
inline int Misbehave(int sock, const std::string& field, size_t longReply) {
    if (field == "#close") return 0;
    if (field == "#half") {
        SocketSendAll(sock, "0\tpart", 6);
        return 0;
    }
    if (field == "#long") return SendLine(sock, "0\t" + std::string(longReply, 'x'));
    if (field == "#hello") return SendLine(sock, "hello");
    if (field == "#huge") return SendLine(sock, "99999999999\tx");
    if (field == "#nonumber") return SendLine(sock, "0\tx");
    if (field == "#extra") return SocketSendAll(sock, "0\tfirst\n0\tsecond\n", 16) == 0;
    if (field == "#silent") {
        char rest[256], error[256];
        while (readline(sock, rest, sizeof rest, error) > 0) {
        }
        return 0;
    }
    return -1;
}

// Reads request lines until the peer ends the connection, "quit" comes, or
// answer returns false. A line of more than 1023 characters is answered
// "4502" TAB "Input too long" without reaching answer.
inline void ServeLines(int sock, const std::function<bool(const std::string&)>& answer) {
    char line[1100];
    char error[256];
    for (;;) {
        int n = readline(sock, line, 1026, error);
        if (n < 0 && errno == EMSGSIZE) {
            char rest[256];
            int m;
            while ((m = readline(sock, rest, sizeof rest, error)) < 0 && errno == EMSGSIZE) {
            }
            if (m <= 0 || !SendLine(sock, "4502\tInput too long")) return;
            continue;
        }
        if (n <= 0) return;
        std::string request(line, static_cast<size_t>(n) - 1);
        if (!request.empty() && request.back() == '\r') request.pop_back();
        if (request.size() > 1023) {
            if (!SendLine(sock, "4502\tInput too long")) return;
            continue;
        }
        if (request == "quit" || !answer(request)) return;
    }
}

// Listens on 127.0.0.1 and the port ("0": any), writes "PORT <n>" on standard
// output and serves each connection on a thread of its own; serve closes it.
// Returns only on failure.
inline int RunLineServer(const char* port, const std::function<void(int)>& serve) {
    char error[256] = "";
    int listener = -1;
    if (tcp_server(&listener, "127.0.0.1", port, error) != 0) {
        std::fprintf(stderr, "%s\n", error);
        return 1;
    }
    sockaddr_in address;
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("PORT %d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    for (;;) {
        int sock = accept(listener, nullptr, nullptr);
        if (sock < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        std::thread([sock, serve] { serve(sock); }).detach();
    }
}

}  // namespace lineserving
