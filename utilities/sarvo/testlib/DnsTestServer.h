#pragma once

// A tiny DNS server on 127.0.0.1 (UDP, a port chosen by the system) for the
// tests of the DNS query and the e-mail checks: it answers MX queries from a
// table of names, with NXDOMAIN, or with malformed replies, and counts the
// queries it receives. Header-only; tests only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dnstest {

// The wire form of a name.
inline std::string EncodeName(const std::string& name) {
    std::string out;
    size_t start = 0;
    while (start < name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string::npos) dot = name.size();
        out += (char)(dot - start);
        out += name.substr(start, dot - start);
        start = dot + 1;
    }
    out += '\0';
    return out;
}

inline void Put16(std::string& s, unsigned v) {
    s += (char)(v >> 8);
    s += (char)v;
}
inline void Put32(std::string& s, unsigned v) {
    Put16(s, v >> 16);
    Put16(s, v & 0xFFFF);
}

// One resource record with the owner name given as a pointer to the question.
inline std::string Record(unsigned type, const std::string& data, unsigned cls = 1, unsigned ttl = 3600) {
    std::string r = "\xC0\x0C";
    Put16(r, type);
    Put16(r, cls);
    Put32(r, ttl);
    Put16(r, (unsigned)data.size());
    return r + data;
}

inline std::string MxData(unsigned preference, const std::string& exchange) {
    std::string d;
    Put16(d, preference);
    return d + EncodeName(exchange);
}

// A reply to a query (whose bytes are given): header with the query's id and
// question, the response code and the records (their count in the header
// given separately so that it can lie).
inline std::string Reply(const std::string& query, size_t questionEnd, int rcode, int answerCount,
                         const std::string& records) {
    std::string r = query.substr(0, 2);
    r += (char)(0x84 | (query[2] & 1));  // QR, AA, RD as asked
    r += (char)(0x80 | rcode);           // RA
    Put16(r, 1);
    Put16(r, (unsigned)answerCount);
    Put16(r, 0);
    Put16(r, 0);
    r += query.substr(12, questionEnd - 12);
    return r + records;
}

class Server {
  public:
    // query bytes and the end of its question -> reply bytes (empty: no reply).
    using Handler = std::function<std::string(const std::string&, size_t)>;

    Server() {
        iSocket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(iSocket, (sockaddr*)&a, sizeof a);
        socklen_t n = sizeof a;
        getsockname(iSocket, (sockaddr*)&a, &n);
        iPort = ntohs(a.sin_port);
        oThread = std::thread([this] { Run(); });
    }
    ~Server() {
        bStop = true;
        oThread.join();
        close(iSocket);
    }
    int Port() const { return iPort; }

    // Answers for a name (lower case, no trailing dot).
    void On(const std::string& name, Handler handler) {
        std::lock_guard<std::mutex> lock(oMutex);
        oHandlers[name] = std::move(handler);
    }
    void Mx(const std::string& name, const std::vector<std::pair<unsigned, std::string>>& exchanges) {
        On(name, [exchanges](const std::string& q, size_t end) {
            std::string records;
            for (const auto& [preference, host] : exchanges) records += Record(15, MxData(preference, host));
            return Reply(q, end, 0, (int)exchanges.size(), records);
        });
    }
    void NxDomain(const std::string& name) {
        On(name, [](const std::string& q, size_t end) { return Reply(q, end, 3, 0, ""); });
    }
    int Queries(const std::string& name) {
        std::lock_guard<std::mutex> lock(oMutex);
        return oCounts[name];
    }

  private:
    void Run() {
        while (!bStop) {
            pollfd p{iSocket, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buffer[2048];
            sockaddr_in from{};
            socklen_t n = sizeof from;
            ssize_t got = recvfrom(iSocket, buffer, sizeof buffer, 0, (sockaddr*)&from, &n);
            if (got < 12) continue;
            std::string query(buffer, (size_t)got);
            std::string name;
            size_t pos = 12;
            while (pos < query.size() && query[pos]) {
                size_t len = (unsigned char)query[pos];
                if (!name.empty()) name += '.';
                name += query.substr(pos + 1, len);
                pos += len + 1;
            }
            size_t questionEnd = pos + 5;
            for (char& c : name) c = (char)tolower((unsigned char)c);
            Handler h;
            {
                std::lock_guard<std::mutex> lock(oMutex);
                ++oCounts[name];
                auto it = oHandlers.find(name);
                if (it != oHandlers.end()) h = it->second;
            }
            std::string reply = h ? h(query, questionEnd) : Reply(query, questionEnd, 3, 0, "");
            if (!reply.empty()) sendto(iSocket, reply.data(), reply.size(), 0, (sockaddr*)&from, n);
        }
    }

    int iSocket = -1;
    int iPort = 0;
    std::atomic<bool> bStop{false};
    std::mutex oMutex;
    std::map<std::string, Handler> oHandlers;
    std::map<std::string, int> oCounts;
    std::thread oThread;
};

}  // namespace dnstest
