#pragma once

// Shared by the tests of the service: a real selvane started on a free
// loopback port in a scratch folder that holds its own .corvane, an HTTP
// client that keeps its connection alive, SOAP envelopes of both namespaces
// and of NAMF execute batches, and readers of reply elements. Header-only;
// used by test programs only.
//
// Test programs that use it define SELVANE_PATH (the program) and, to run it
// over other libraries, SELVANE_PORTABLE_PATH (the same program with the run
// path $ORIGIN/lib).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/TestScratch.h"
#include "common/testlib/ChildProcess.h"
#include "service/testlib/LoopbackPorts.h"

namespace selvanetest {

// A selvane run in a folder of its own.
class Selvane {
  public:
    explicit Selvane(const std::string& folder) : dir(folder) {}

    // The configuration the service reads (the .corvane of its folder).
    void Config(const std::string& text) const { WriteBytes(dir + "/.corvane", text); }

    // Runs the program with the arguments and waits until it ends (command
    // lines that never serve): its exit status.
    int Run(const std::vector<std::string>& args, const std::string& program = SELVANE_PATH) {
        if (!process.Spawn(program, "selvane", args, dir, "selvane", dir)) return -1000;
        return process.Wait();
    }

    // Starts the service on free ports (plain, and TLS when tls is set) with
    // the extra arguments, and waits until it accepts connections. False when
    // it ended first.
    bool Start(const std::vector<std::string>& extra = {}, bool tls = false,
               const std::string& program = SELVANE_PATH) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = FreePort();
            tlsPort = tls ? FreePort() : 0;
            std::vector<std::string> args = extra;
            args.push_back(std::to_string(port));
            if (tls) {
                args.push_back("-e");
                args.push_back(std::to_string(tlsPort));
            }
            if (!descriptorLimit.empty()) {
                // Under prlimit, which runs the program in its own place.
                args.insert(args.begin(), {"--nofile=" + descriptorLimit, program});
                if (!process.Spawn("/usr/bin/prlimit", "prlimit", args, dir, "selvane", dir)) return false;
            } else if (!process.Spawn(program, "selvane", args, dir, "selvane", dir)) {
                return false;
            }
            bool up = WaitUntil([&] { return process.Exited() || (Accepts(port) && (!tls || Accepts(tlsPort))); });
            if (up && process.pid > 0) return true;
            // A port taken in the meantime: try others.
            if (process.Err().find("bind") == std::string::npos &&
                process.Err().find("Address already in use") == std::string::npos)
                return false;
        }
        return false;
    }

    std::string Err() const { return process.Err(); }
    std::string Out() const { return process.Out(); }
    std::string File(const std::string& name) const { return TestScratch::ReadAll(dir + "/" + name); }
    void Stop() { process.Kill(); }

    // The open descriptors it may have, "soft:hard" (prlimit's form); empty: as this process.
    std::string descriptorLimit;
    std::string dir;
    int port = 0;
    int tlsPort = 0;
    ChildProcess process;
};

// A program folder with the portable selvane and links to the libraries it
// should find (file names in lib/ as the loader looks them up): the program path.
inline std::string PortableSelvane(const std::string& folder,
                                   const std::vector<std::pair<std::string, std::string>>& libraries) {
#ifdef SELVANE_PORTABLE_PATH
    namespace fs = std::filesystem;
    fs::create_directories(folder + "/lib");
    std::string program = folder + "/selvane";
    std::error_code ec;
    fs::remove(program, ec);
    fs::create_hard_link(SELVANE_PORTABLE_PATH, program, ec);
    if (ec) fs::copy_file(SELVANE_PORTABLE_PATH, program, fs::copy_options::overwrite_existing);
    for (const auto& [name, target] : libraries) {
        fs::remove(folder + "/lib/" + name, ec);
        fs::create_symlink(target, folder + "/lib/" + name);
    }
    return program;
#else
    (void)folder;
    (void)libraries;
    return "";
#endif
}

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    bool closed = false;  // the server closed the connection after the reply
    std::string Header(const std::string& name) const {
        auto h = headers.find(name);
        return h == headers.end() ? "" : h->second;
    }
};

// A client of one connection, kept alive between requests.
class HttpClient {
  public:
    HttpClient() = default;
    explicit HttpClient(int port) { Connect(port); }
    ~HttpClient() { Close(); }
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    bool Connect(int port, const char* host = "127.0.0.1") {
        Close();
        sock = ConnectTcp(port, host);
        if (sock < 0) return false;
        this->port = port;
        return true;
    }
    void Close() {
        if (sock >= 0) close(sock);
        sock = -1;
        pending.clear();
    }
    bool Send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = send(sock, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // One request; the reply is read whole (Content-Length, chunked, or up to
    // the close). Status 0 when no reply came within the time.
    HttpReply Request(const std::string& method, const std::string& path, const std::string& body = "",
                      const std::string& contentType = "text/xml; charset=utf-8",
                      const std::vector<std::string>& headers = {}, int seconds = 30) {
        std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: keep-alive\r\n";
        if (method == "POST") {
            request += "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
            if (!soapAction.empty()) request += "SOAPAction: " + soapAction + "\r\n";
        }
        for (const std::string& h : headers) request += h + "\r\n";
        request += "\r\n" + body;
        if (!Send(request)) return HttpReply();
        return ReadReply(seconds, method == "HEAD");
    }
    HttpReply Get(const std::string& path, const std::vector<std::string>& headers = {}) {
        return Request("GET", path, "", "", headers);
    }
    HttpReply Post(const std::string& path, const std::string& body,
                   const std::string& contentType = "text/xml; charset=utf-8") {
        return Request("POST", path, body, contentType);
    }

    HttpReply ReadReply(int seconds = 30, bool noBody = false) {
        HttpReply reply;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        size_t headerEnd;
        while ((headerEnd = pending.find("\r\n\r\n")) == std::string::npos)
            if (!Fill(end)) return reply;
        std::string head = pending.substr(0, headerEnd);
        pending.erase(0, headerEnd + 4);
        size_t lineEnd = head.find("\r\n");
        std::string statusLine = head.substr(0, lineEnd);
        size_t space = statusLine.find(' ');
        reply.status = space == std::string::npos ? 0 : atoi(statusLine.c_str() + space + 1);
        size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (at < head.size()) {
            size_t next = head.find("\r\n", at);
            if (next == std::string::npos) next = head.size();
            std::string line = head.substr(at, next - at);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
                size_t v = line.find_first_not_of(' ', colon + 1);
                reply.headers[name] = v == std::string::npos ? "" : line.substr(v);
            }
            at = next + 2;
        }
        if (noBody) return reply;
        std::string length = reply.Header("content-length");
        if (reply.Header("transfer-encoding").find("chunked") != std::string::npos) {
            for (;;) {
                size_t lf;
                while ((lf = pending.find("\r\n")) == std::string::npos)
                    if (!Fill(end)) return reply;
                size_t size = strtoul(pending.c_str(), nullptr, 16);
                pending.erase(0, lf + 2);
                while (pending.size() < size + 2)
                    if (!Fill(end)) return reply;
                reply.body += pending.substr(0, size);
                pending.erase(0, size + 2);
                if (size == 0) break;
            }
        } else if (!length.empty()) {
            size_t size = strtoul(length.c_str(), nullptr, 10);
            while (pending.size() < size)
                if (!Fill(end)) return reply;
            reply.body = pending.substr(0, size);
            pending.erase(0, size);
        } else {
            while (Fill(end)) {
            }
            reply.body = pending;
            pending.clear();
            reply.closed = true;
        }
        std::string connection = reply.Header("connection");
        for (char& c : connection) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (connection == "close") reply.closed = true;
        return reply;
    }

    // True when the server has closed the connection (within the time).
    bool ClosedByServer(int milliseconds = 2000) {
        pollfd p = {sock, POLLIN, 0};
        if (poll(&p, 1, milliseconds) <= 0) return false;
        char c;
        return recv(sock, &c, 1, MSG_PEEK) <= 0;
    }

    int sock = -1;
    int port = 0;
    std::string pending;
    std::string soapAction;

  private:
    bool Fill(std::chrono::steady_clock::time_point end) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0 || sock < 0) return false;
        pollfd p = {sock, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return false;
        char block[65536];
        ssize_t n = recv(sock, block, sizeof block, 0);
        if (n <= 0) return false;
        pending.append(block, static_cast<size_t>(n));
        return true;
    }
};

inline const char* NamespaceUri(const std::string& ns) {
    return ns == "ns1" ? "http://corvane.example/soap/" : "http://corvane.example/soap2/";
}

// An element of a request: unqualified in the first namespace, qualified in the second.
inline std::string Field(const std::string& ns, const std::string& name, const std::string& value) {
    std::string tag = ns == "ns1" ? name : ns + ":" + name;
    return "<" + tag + ">" + value + "</" + tag + ">";
}

// The Properties element of a request.
inline std::string Properties(const std::string& ns, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string items;
    for (const auto& p : pairs) items += Field(ns, "item", Field(ns, "Name", p.first) + Field(ns, "Value", p.second));
    if (ns == "ns1")
        return "<Properties SOAP-ENC:arrayType=\"ns1:NameValuePair[" + std::to_string(pairs.size()) + "]\">" + items +
               "</Properties>";
    return Field(ns, "Properties", items);
}

// A whole SOAP envelope calling the operation with the fields given.
inline std::string SoapRequest(const std::string& ns, const std::string& operation, const std::string& fields) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:ns1=\"http://corvane.example/soap/\" xmlns:ns2=\"http://corvane.example/soap2/\">"
           "<SOAP-ENV:Body><" +
           ns + ":" + operation + ">" + fields + "</" + ns + ":" + operation +
           "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The text of the index-th element of the local name (any prefix) in a reply,
// XML entities decoded; found is false when there is none.
inline std::string XmlValue(const std::string& xml, const std::string& name, int index = 0, bool* found = nullptr) {
    if (found) *found = false;
    int seen = 0;
    for (size_t open = xml.find('<'); open != std::string::npos; open = xml.find('<', open + 1)) {
        if (open + 1 >= xml.size() || xml[open + 1] == '/' || xml[open + 1] == '?' || xml[open + 1] == '!') continue;
        size_t nameEnd = xml.find_first_of(" \t\r\n/>", open + 1);
        if (nameEnd == std::string::npos) break;
        std::string tag = xml.substr(open + 1, nameEnd - open - 1);
        size_t colon = tag.find(':');
        if ((colon == std::string::npos ? tag : tag.substr(colon + 1)) != name) continue;
        if (seen++ < index) continue;
        size_t close = xml.find('>', nameEnd);
        if (close == std::string::npos) break;
        if (found) *found = true;
        if (xml[close - 1] == '/') return "";
        size_t end = xml.find('<', close + 1);
        std::string text = xml.substr(close + 1, end == std::string::npos ? std::string::npos : end - close - 1);
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '&') {
                out += text[i];
                continue;
            }
            size_t semi = text.find(';', i);
            if (semi == std::string::npos) {
                out += text.substr(i);
                break;
            }
            std::string entity = text.substr(i + 1, semi - i - 1);
            if (entity == "amp")
                out += '&';
            else if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (!entity.empty() && entity[0] == '#')
                out += static_cast<char>(entity.size() > 1 && entity[1] == 'x' ? strtol(entity.c_str() + 2, nullptr, 16)
                                                                            : strtol(entity.c_str() + 1, nullptr, 10));
            i = semi;
        }
        return out;
    }
    return "";
}

// Every element of the local name, in order.
inline std::vector<std::string> XmlValues(const std::string& xml, const std::string& name) {
    std::vector<std::string> values;
    for (int i = 0;; ++i) {
        bool found = false;
        std::string v = XmlValue(xml, name, i, &found);
        if (!found) break;
        values.push_back(v);
    }
    return values;
}

// --- NAMF ------------------------------------------------------------------------------

inline constexpr char kNamfService[] = "http://corvane.example/namf/2009/service";
inline constexpr char kNamfSchema[] = "http://corvane.example/namf/2009/schema";

inline std::string NamfEnvelope(const std::string& requests) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:ns3=\"") + kNamfService + "\" xmlns:ns4=\"" + kNamfSchema +
           "\"><SOAP-ENV:Body><ns3:execute>" + requests + "</ns3:execute></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

inline std::string Features(const std::vector<std::pair<std::string, std::string>>& features) {
    std::string text = "<ns4:features>";
    for (const auto& [name, value] : features)
        text += "<ns4:feature name=\"" + name + "\"><ns4:featureValue>" + value + "</ns4:featureValue></ns4:feature>";
    return text + "</ns4:features>";
}

// A request element: its name, features, address elements and attributes.
inline std::string NamfRequest(const std::string& id, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& features = {},
                        const std::vector<std::pair<std::string, std::string>>& address = {},
                        const std::vector<std::pair<std::string, std::string>>& attributes = {}, bool withAddress = true) {
    std::string text = "<ns4:request" + (id.empty() ? "" : " id=\"" + id + "\"") +
                       (name.empty() ? "" : " name=\"" + name + "\"") + ">";
    if (!features.empty()) text += Features(features);
    if (withAddress) {
        text += "<ns4:address>";
        for (const auto& [element, value] : address) text += "<ns4:" + element + ">" + value + "</ns4:" + element + ">";
        text += "</ns4:address>";
    }
    if (!attributes.empty()) {
        text += "<ns4:attributes>";
        for (const auto& [n, v] : attributes)
            text += "<ns4:attribute name=\"" + n + "\"><ns4:attributeValue>" + v + "</ns4:attributeValue></ns4:attribute>";
        text += "</ns4:attributes>";
    }
    return text + "</ns4:request>";
}

inline std::string NamfBatch(const std::string& requests, const std::vector<std::pair<std::string, std::string>>& features = {}) {
    return "<ns4:requests id=\"batch1\"><ns4:authentication><ns4:username>ann</ns4:username><ns4:password>pw"
           "</ns4:password></ns4:authentication>" +
           Features(features) + requests + "</ns4:requests>";
}

// The text of the first element of the local name with the attribute given.
inline std::string AttributeOf(const std::string& xml, const std::string& element, const std::string& attribute) {
    size_t at = xml.find(":" + element + " ");
    if (at == std::string::npos) return "";
    size_t end = xml.find('>', at);
    std::string tag = xml.substr(at, end - at);
    size_t a = tag.find(" " + attribute + "=\"");
    if (a == std::string::npos) return "";
    a += attribute.size() + 3;
    return tag.substr(a, tag.find('"', a) - a);
}

// A body sent chunked: chunks of at most size bytes, the last chunk, the
// trailer's lines (each ended by CRLF) and the empty line.
inline std::string Chunked(const std::string& body, size_t size, const std::string& trailer = "") {
    std::string out;
    for (size_t at = 0; at < body.size(); at += size) {
        std::string part = body.substr(at, size);
        char length[24];
        snprintf(length, sizeof length, "%zx", part.size());
        out += std::string(length) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n" + trailer + "\r\n";
}

}  // namespace selvanetest
