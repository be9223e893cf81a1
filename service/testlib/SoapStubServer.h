#pragma once

// A small HTTP server for the tests of the service's SOAP clients: on a free
// loopback port it records every request and answers with what the test's
// handler returns, either a reply of its own (scripted envelopes of the
// interface, faults, malformed bytes, silence) or the reply of a real selvane
// that it forwards the request to. One connection at a time, each closed after
// its reply. Header-only; used by test programs only.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/testlib/LoopbackPorts.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace selvanetest {

struct StubRequest {
    std::string head;  // request line and headers
    std::string body;
    // A header's value (name without regard to case), "" when absent.
    std::string Header(const std::string& name) const {
        size_t at = 0;
        while ((at = head.find("\r\n", at)) != std::string::npos) {
            at += 2;
            size_t colon = head.find(':', at);
            size_t end = head.find("\r\n", at);
            if (colon == std::string::npos || (end != std::string::npos && colon > end)) continue;
            if (strncasecmp(head.c_str() + at, name.c_str(), name.size()) == 0 && colon - at == name.size()) {
                size_t v = head.find_first_not_of(' ', colon + 1);
                return head.substr(v, (end == std::string::npos ? head.size() : end) - v);
            }
        }
        return "";
    }
    // Occurrences of a text in the body.
    int Count(const std::string& text) const {
        int n = 0;
        for (size_t at = body.find(text); at != std::string::npos; at = body.find(text, at + 1)) ++n;
        return n;
    }
};

// A whole HTTP reply with the body.
inline std::string HttpResponse(const std::string& body, int status = 200,
                                const std::string& contentType = "text/xml; charset=utf-8") {
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
           "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// A reply envelope of the first namespace: the result element (the result
// type's name, such as "BatchStanResult" or "StringResult") holding the fields
// given (XML text).
inline std::string Ns1Reply(const std::string& resultType, const std::string& resultFields) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:ns1=\"http://corvane.example/soap/\">"
           "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><ns1:" +
           resultType + ">" + resultFields + "</ns1:" + resultType + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// A reply envelope of the second namespace (document/literal).
inline std::string Ns2Reply(const std::string& resultType, const std::string& resultFields) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:ns2=\"http://corvane.example/soap2/\"><SOAP-ENV:Body><ns2:" +
           resultType + ">" + resultFields + "</ns2:" + resultType + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// n string items of an encoded array.
inline std::string Ns1Items(const std::string& name, const std::vector<std::string>& items) {
    std::string xml = "<" + name + " SOAP-ENC:arrayType=\"xsd:string[" + std::to_string(items.size()) + "]\">";
    for (const std::string& i : items) xml += "<item>" + i + "</item>";
    return xml + "</" + name + ">";
}

class SoapStubServer {
  public:
    // The reply bytes for a request; "" closes the connection without one;
    // a handler may also sleep (a silent server).
    using Handler = std::function<std::string(const StubRequest&)>;

    explicit SoapStubServer(Handler h) : handler(std::move(h)) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener, 64) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            port = ntohs(a.sin_port);
        thread = std::thread([this] { Serve(); });
    }
    ~SoapStubServer() {
        stop = true;
        thread.join();
        close(listener);
    }
    SoapStubServer(const SoapStubServer&) = delete;
    SoapStubServer& operator=(const SoapStubServer&) = delete;

    std::string Url(const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + std::to_string(port) + "/";
    }
    std::vector<StubRequest> Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }
    // The requests whose body names the operation's element.
    std::vector<StubRequest> Requests(const std::string& operation) {
        std::vector<StubRequest> found;
        for (const StubRequest& r : Requests())
            if (r.body.find(":" + operation + ">") != std::string::npos ||
                r.body.find(":" + operation + " ") != std::string::npos)
                found.push_back(r);
        return found;
    }

    // The reply of a real service on the port to the same request.
    static std::string Forward(int servicePort, const StubRequest& r) {
        HttpClient client(servicePort);
        if (!client.Send(r.head + "\r\n\r\n" + r.body)) return "";
        HttpReply reply = client.ReadReply(60);
        if (reply.status == 0) return "";
        return HttpResponse(reply.body, reply.status, reply.Header("content-type"));
    }

    int port = 0;

  private:
    void Serve() {
        while (!stop) {
            pollfd p = {listener, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int s = accept(listener, nullptr, nullptr);
            if (s < 0) continue;
            StubRequest r;
            if (Read(s, r)) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    requests.push_back(r);
                }
                std::string reply = handler(r);
                size_t done = 0;
                while (done < reply.size()) {
                    ssize_t n = send(s, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    done += static_cast<size_t>(n);
                }
            }
            shutdown(s, SHUT_RDWR);
            close(s);
        }
    }
    // The request head, and the body of its Content-Length (or chunks).
    bool Read(int s, StubRequest& r) {
        std::string data;
        auto fill = [&] {
            pollfd p = {s, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) return false;
            char block[65536];
            ssize_t n = recv(s, block, sizeof block, 0);
            if (n <= 0) return false;
            data.append(block, static_cast<size_t>(n));
            return true;
        };
        size_t end;
        while ((end = data.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return false;
        r.head = data.substr(0, end);
        data.erase(0, end + 4);
        if (r.Header("Transfer-Encoding").find("chunked") != std::string::npos) {
            for (;;) {
                size_t lf;
                while ((lf = data.find("\r\n")) == std::string::npos)
                    if (!fill()) return false;
                size_t size = strtoul(data.c_str(), nullptr, 16);
                data.erase(0, lf + 2);
                while (data.size() < size + 2)
                    if (!fill()) return false;
                r.body += data.substr(0, size);
                data.erase(0, size + 2);
                if (size == 0) break;
            }
            // Forwarded as one body of known length.
            std::string head;
            size_t at = 0, next;
            while ((next = r.head.find("\r\n", at)) != std::string::npos || at < r.head.size()) {
                std::string line = r.head.substr(at, next == std::string::npos ? std::string::npos : next - at);
                if (strncasecmp(line.c_str(), "Transfer-Encoding:", 18) != 0) head += (head.empty() ? "" : "\r\n") + line;
                if (next == std::string::npos) break;
                at = next + 2;
            }
            r.head = head + "\r\nContent-Length: " + std::to_string(r.body.size());
            return true;
        }
        size_t length = strtoul(r.Header("Content-Length").c_str(), nullptr, 10);
        while (data.size() < length)
            if (!fill()) return false;
        r.body = data.substr(0, length);
        return true;
    }

    Handler handler;
    int listener = -1;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::mutex mutex;
    std::vector<StubRequest> requests;
};

}  // namespace selvanetest
