// The connection layer of the running selvane under abuse: descriptors that
// run out, slow and idle clients, more connections than it takes, requests
// framed ambiguously or malformed, long request-targets, and clients that
// half-close or close after their request.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace {

using namespace std::chrono;
using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::Selvane;

const char kGet[] = "GET /ostrel.wsdl HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// The number of descriptors the process has open.
size_t OpenDescriptors(pid_t pid) {
    size_t n = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++n;
    return n;
}

// The soft limit of open descriptors of the process, as /proc shows it.
std::string SoftDescriptorLimit(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Max open files", 0) == 0) {
            std::string rest = line.substr(14);
            size_t at = rest.find_first_not_of(' ');
            return rest.substr(at, rest.find(' ', at) - at);
        }
    return "";
}

// Out of descriptors, accepting waits and goes on: once the connections
// that took them end, the port serves again. Each connection costs one
// descriptor, and the soft limit is raised to the hard one at start.
TEST(SelvaneConnectionTest, RunningOutOfDescriptorsDoesNotEndTheService) {
    TestScratch scratch;
    Selvane server(scratch.Dir());
    // The bound above the limit, so that accepts run out of descriptors.
    server.Config("Selvane/MaxConnections=1000\n");
    server.descriptorLimit = "40:40";
    ASSERT_TRUE(server.Start()) << server.Err();
    std::vector<int> sockets;
    for (int i = 0; i < 80; ++i) sockets.push_back(selvanetest::ConnectTcp(server.port));
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_FALSE(server.process.Exited()) << server.Err();
    for (int s : sockets)
        if (s >= 0) close(s);
    EXPECT_TRUE(WaitUntil([&] {
        HttpClient client(server.port);
        return client.Request("GET", "/ostrel.wsdl", "", "", {}, 2).status == 200;
    }, 20000)) << server.Err();
    EXPECT_FALSE(server.process.Exited()) << server.Err();

    Selvane raised(scratch.Dir());
    raised.Config("");
    raised.descriptorLimit = "64:4096";
    ASSERT_TRUE(raised.Start()) << raised.Err();
    EXPECT_EQ(SoftDescriptorLimit(raised.process.pid), "4096");
    // Twenty connections, each served once and kept alive.
    size_t before = OpenDescriptors(raised.process.pid);
    std::vector<std::unique_ptr<HttpClient>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<HttpClient>(raised.port));
        ASSERT_EQ(clients.back()->Get("/ostrel.wsdl").status, 200);
    }
    size_t after = OpenDescriptors(raised.process.pid);
    EXPECT_LE(after - before, 21u) << before << " " << after;
}

// A connection that waits for its next request, or for the rest of a head,
// holds no share of MaxCPUs: new clients are served beside any number of
// them. A head that does not arrive whole within HeaderTimeout ends its
// connection (408 when part of it came); a kept-alive connection waits for
// its next request as long as before.
TEST(SelvaneConnectionTest, SlowAndIdleClientsHoldNoWorker) {
    TestScratch scratch;
    Selvane server(scratch.Dir());
    server.Config("Selvane/MaxCPUs=2\nSelvane/HeaderTimeout=2\n");
    ASSERT_TRUE(server.Start()) << server.Err();
    std::vector<std::unique_ptr<HttpClient>> kept, silent, slow;
    for (int i = 0; i < 3; ++i) {
        kept.push_back(std::make_unique<HttpClient>(server.port));
        ASSERT_EQ(kept.back()->Get("/ostrel.wsdl").status, 200);
        silent.push_back(std::make_unique<HttpClient>(server.port));
        slow.push_back(std::make_unique<HttpClient>(server.port));
    }
    auto started = steady_clock::now();
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        const std::string head = "POST /soap HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'a');
        for (size_t at = 0; at < head.size() && !stop; ++at) {
            for (auto& c : slow) c->Send(head.substr(at, 1));
            std::this_thread::sleep_for(milliseconds(50));
        }
    });
    std::this_thread::sleep_for(milliseconds(300));
    for (int probe = 0; probe < 3; ++probe) {
        HttpClient client(server.port);
        auto sent = steady_clock::now();
        EXPECT_EQ(client.Request("GET", "/ostrel.wsdl", "", "", {}, 5).status, 200) << probe;
        EXPECT_LT(steady_clock::now() - sent, seconds(1)) << probe;
    }
    // Within the header time-out, and a little after it.
    for (auto& c : silent) EXPECT_TRUE(c->ClosedByServer(4000));
    for (auto& c : slow) {
        HttpReply r = c->ReadReply(4);
        EXPECT_EQ(r.status, 408);
        EXPECT_TRUE(c->ClosedByServer());
    }
    EXPECT_LT(steady_clock::now() - started, seconds(5));
    stop = true;
    trickle.join();
    for (auto& c : kept) EXPECT_EQ(c->Get("/ostrel.wsdl").status, 200);
}

// Connections beyond MaxConnections are refused at once with 503, not queued.
TEST(SelvaneConnectionTest, ExcessConnectionsAreRefusedAtOnce) {
    TestScratch scratch;
    Selvane server(scratch.Dir());
    server.Config("Selvane/MaxConnections=3\n");
    ASSERT_TRUE(server.Start()) << server.Err();
    // The start-up's own probe connection may still be counted for a moment.
    std::vector<std::unique_ptr<HttpClient>> open;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WaitUntil([&] {
            auto c = std::make_unique<HttpClient>(server.port);
            if (c->Request("GET", "/ostrel.wsdl", "", "", {}, 5).status != 200) return false;
            open.push_back(std::move(c));
            return true;
        }, 5000)) << i;
    }
    HttpClient excess(server.port);
    auto sent = steady_clock::now();
    HttpReply refused = excess.ReadReply(5);
    EXPECT_EQ(refused.status, 503);
    EXPECT_LT(steady_clock::now() - sent, seconds(2));
    EXPECT_TRUE(excess.ClosedByServer());
    open.pop_back();
    EXPECT_TRUE(WaitUntil([&] {
        HttpClient again(server.port);
        return again.Request("GET", "/ostrel.wsdl", "", "", {}, 5).status == 200;
    }, 5000));
}

// A secret of a chunked body is masked in the trace also when the chunks
// cut its field's name or value.
TEST(SelvaneConnectionTest, TracesMaskSecretsOfChunkedBodies) {
    TestScratch scratch;
    std::string traces = scratch.Path("traces");
    std::filesystem::create_directories(traces);
    Selvane server(scratch.Dir());
    ASSERT_TRUE(server.Start({"-w" + traces})) << server.Err();
    const std::string head = "POST /rest/generateToken HTTP/1.1\r\nHost: x\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n";
    const char* const bodies[] = {
        "10\r\nuserid=ann&passw\r\n10\r\nord=hunter2&f=js\r\n2\r\non\r\n0\r\n\r\n",
        "13\r\nuserid=ann&password\r\n8\r\n=hunter2\r\n0\r\n\r\n",
        "17\r\nuserid=ann&password=hun\r\n4\r\nter2\r\n0\r\n\r\n",
    };
    for (const char* body : bodies) {
        HttpClient client(server.port);
        ASSERT_TRUE(client.Send(head + body));
        EXPECT_EQ(client.ReadReply(5).status, 200) << body;
    }
    std::string received = traces + "/QZSoapReceived.txt";
    ASSERT_TRUE(WaitUntil([&] {
        std::string text = TestScratch::ReadAll(received);
        size_t n = 0;
        for (size_t at = text.find("userid=ann"); at != std::string::npos; at = text.find("userid=ann", at + 1)) ++n;
        return n == 3;
    })) << TestScratch::ReadAll(received);
    std::string text = TestScratch::ReadAll(received);
    for (const char* part : {"hunter2", "=hun", "ter2"}) EXPECT_EQ(text.find(part), std::string::npos) << part << text;
}

// Of a client's address header given on several lines, the lines together
// are the list, as one line with commas would be: a line of a proxy's own
// address after the client's does not make the client this machine.
TEST(SelvaneConnectionTest, AnAddressHeaderOnSeveralLinesIsOneList) {
    TestScratch scratch;
    Selvane server(scratch.Dir());
    server.Config("Selvane/IpHeaderName=X-Client\nSelvane/TrustedProxies/1=127.0.0.1\n");
    ASSERT_TRUE(server.Start()) << server.Err();
    const std::string refused = R"({"error":{"code":26000,"message":"Not allowed to refresh modules"}})";
    const std::string allowed = R"({"error":{"code":26003,"message":"Unknown module: xyz"}})";
    struct Case {
        std::vector<std::string> headers;
        std::string reply;
    };
    const Case cases[] = {
        {{}, allowed},
        {{"X-Client: 10.1.2.3"}, refused},
        {{"X-Client: 10.1.2.3, 127.0.0.1"}, refused},
        {{"X-Client: 10.1.2.3", "X-Client: 127.0.0.1"}, refused},
        {{"x-client: 10.1.2.3", "X-CLIENT: 127.0.0.1"}, refused},
        {{"X-Client: 127.0.0.1", "X-Client: 10.1.2.3"}, refused},
        {{"X-Client: 127.0.0.1"}, allowed},
    };
    for (const Case& c : cases) {
        HttpClient client(server.port);
        HttpReply r = client.Request("POST", "/rest/refresh", "module=xyz&f=json", "application/x-www-form-urlencoded",
                                     c.headers, 10);
        EXPECT_EQ(r.body, c.reply) << testing::PrintToString(c.headers);
    }
}

// The resident memory of a process, in bytes (0 when unknown).
size_t ResidentBytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return static_cast<size_t>(atol(line.c_str() + 6)) * 1024;
    return 0;
}

// A client that sends bytes of a body one at a time, apart, until stopped.
class Trickler {
  public:
    void Add(int port, const std::string& head) {
        clients.push_back(std::make_unique<HttpClient>(port));
        clients.back()->Send(head);
    }
    void Start(milliseconds pause) {
        thread = std::thread([this, pause] {
            while (!stop) {
                for (auto& c : clients) c->Send("a");
                std::this_thread::sleep_for(pause);
            }
        });
    }
    ~Trickler() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    std::vector<std::unique_ptr<HttpClient>> clients;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Clients that read their replies slowly or not at all, and clients that send
// their bodies a byte at a time, twice as many as MaxCPUs of each, hold no
// share of it: others are served beside them. A static file is sent from the
// file, never held whole in memory, however many download it.
TEST(SelvaneSlotTest, ClientsSlowToReadOrToSendHoldNoShare) {
    TestScratch scratch;
    std::filesystem::create_directories(scratch.Path("site"));
    const size_t fileSize = 32u << 20;
    scratch.Write("site/big.zip", std::string(fileSize, 'z'));
    Selvane server(scratch.Dir());
    server.Config("Selvane/MaxCPUs=2\nSelvane/HttpGetDirectory=" + scratch.Path("site") + "\n");
    ASSERT_TRUE(server.Start()) << server.Err();
    ASSERT_EQ(HttpClient(server.port).Get("/ostrel.wsdl").status, 200);
    size_t before = ResidentBytes(server.process.pid);
    std::vector<std::unique_ptr<HttpClient>> readers;
    for (int i = 0; i < 4; ++i) {
        readers.push_back(std::make_unique<HttpClient>(server.port));
        ASSERT_TRUE(readers.back()->Send("GET /big.zip HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    Trickler bodies;
    for (int i = 0; i < 4; ++i)
        bodies.Add(server.port, "POST /rest/stan/info HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                                "Content-Length: 100000\r\n\r\n");
    bodies.Start(milliseconds(200));
    std::this_thread::sleep_for(milliseconds(500));
    for (int probe = 0; probe < 6; ++probe) {
        HttpClient client(server.port);
        EXPECT_EQ(client.Request("GET", "/ostrel.wsdl", "", "", {}, 5).status, 200) << probe;
        EXPECT_EQ(client.Post("/rest/stan/info", "f=json", "application/x-www-form-urlencoded").status, 200) << probe;
    }
    size_t during = ResidentBytes(server.process.pid);
    EXPECT_LT(during, before + fileSize / 2) << before << " " << during;
    // A reader that takes its reply at last gets it whole.
    HttpReply whole = readers[0]->ReadReply(30);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body.size(), fileSize);
    EXPECT_EQ(readers[0]->Get("/ostrel.wsdl").status, 200);
}

// A body that does not come whole within BodyTimeout (and a second for each
// 64 KB it declares) ends its request with 408 and the connection; one that
// comes at a reasonable pace is taken, also when it is large.
TEST(SelvaneSlotTest, ABodyMustComeWithinItsTime) {
    TestScratch scratch;
    Selvane server(scratch.Dir());
    std::filesystem::create_directories(scratch.Path("ui"));
    server.Config("Selvane/BodyTimeout=2\nUIServer/UserBaseDirectory=" + scratch.Path("ui") + "\n");
    ASSERT_TRUE(server.Start()) << server.Err();
    const std::string head = "POST /rest/stan/info HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n";
    Trickler slow;
    slow.Add(server.port, head + "Content-Length: 1000\r\n\r\n");
    slow.Add(server.port, head + "Transfer-Encoding: chunked\r\n\r\n400\r\n");
    slow.Start(milliseconds(100));
    HttpClient silent(server.port);
    ASSERT_TRUE(silent.Send(head + "Content-Length: 10\r\n\r\n"));
    auto start = steady_clock::now();
    for (HttpClient* c : {slow.clients[0].get(), slow.clients[1].get(), &silent}) {
        HttpReply r = c->ReadReply(15);
        EXPECT_EQ(r.status, 408);
        EXPECT_TRUE(r.closed);
        EXPECT_TRUE(c->ClosedByServer(5000));
    }
    EXPECT_LT(steady_clock::now() - start, seconds(12));
    // An upload of 3 MB (4 MB as a data URL) in parts of 256 KB, a part
    // every 150 ms: longer than BodyTimeout in all, and taken.
    HttpClient upload(server.port);
    std::string data = "data:text/plain;base64,";
    for (size_t i = 0; i < (1u << 20); ++i) data += "YWJj";  // "abc"
    ASSERT_TRUE(upload.Send("POST /rest/ui/files/upload.txt HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                            "Content-Length: " + std::to_string(data.size()) + "\r\n\r\n"));
    const size_t part = 256u << 10;
    for (size_t sent = 0; sent < data.size(); sent += part) {
        ASSERT_TRUE(upload.Send(data.substr(sent, part)));
        std::this_thread::sleep_for(milliseconds(150));
    }
    HttpReply uploaded = upload.ReadReply(30);
    EXPECT_EQ(uploaded.status, 200) << uploaded.body;
    EXPECT_EQ(std::filesystem::file_size(scratch.Path("ui/upload.txt")), 3u << 20);
}

// A body declared longer than its route takes is refused with 413 at once,
// before any of it is read, and the connection ends; so is a body in chunks
// once it has grown past the bound, and a client that asks to be told before
// it sends its body is told so instead of "100 Continue".
TEST(SelvaneSlotTest, ABodyBeyondItsBoundIsRefusedAtOnce) {
    TestScratch scratch;
    Selvane server(scratch.Dir());
    server.Config("Selvane/MaxSoapBytes=100000\n");
    ASSERT_TRUE(server.Start()) << server.Err();
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    struct Case {
        const char* name;
        std::string head;
        std::string body;  // sent at once after the head; nothing more follows
    };
    const Case cases[] = {
        {"REST", "POST /rest/stan/info HTTP/1.1\r\nHost: x\r\n" + form + "Content-Length: 900000000\r\n\r\n", "f=js"},
        {"ArcGIS", "POST /arcgis/rest/info HTTP/1.1\r\nHost: x\r\n" + form + "Content-Length: 256001\r\n\r\n", ""},
        {"SOAP", "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nContent-Length: 100001\r\n\r\n", "<"},
        {"expecting", "POST /rest/stan/info HTTP/1.1\r\nHost: x\r\n" + form +
                          "Expect: 100-continue\r\nContent-Length: 900000000\r\n\r\n", ""},
        {"chunks", "POST /rest/stan/info HTTP/1.1\r\nHost: x\r\n" + form + "Transfer-Encoding: chunked\r\n\r\n",
         "40000\r\n" + std::string(0x40000, 'a') + "\r\n10000\r\n" + std::string(0x10000, 'a') + "\r\n"},
    };
    for (const Case& c : cases) {
        HttpClient client(server.port);
        ASSERT_TRUE(client.Send(c.head + c.body)) << c.name;
        HttpReply r = client.ReadReply(10);
        EXPECT_EQ(r.status, 413) << c.name << ": " << r.body;
        EXPECT_EQ(r.Header("connection"), "close") << c.name;
        EXPECT_TRUE(client.ClosedByServer(5000)) << c.name;
    }
    // Within the bound, a client that waits for leave gets it and is served.
    HttpClient client(server.port);
    const std::string body = "f=json";
    ASSERT_TRUE(client.Send("POST /rest/stan/info HTTP/1.1\r\nHost: x\r\n" + form +
                            "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    EXPECT_EQ(client.ReadReply(5, true).status, 100);
    ASSERT_TRUE(client.Send(body));
    HttpReply served = client.ReadReply(5);
    EXPECT_EQ(served.status, 200) << served.body;
    EXPECT_FALSE(served.closed);
}

// The framing the head check takes is the framing the body is read by: a
// list of codings with empty elements is chunked, as the check reads it, and
// the request pipelined behind the body is answered on its own.
TEST(SelvaneSlotTest, OneParserFramesTheBody) {
    TestScratch scratch;
    Selvane server(scratch.Dir());
    ASSERT_TRUE(server.Start()) << server.Err();
    const std::string body = "grammar=nosuchgrammar&input=1+MAIN+ST&f=json";
    for (const char* coding : {"chunked,", ", chunked", " chunked ,, ", "CHUNKED"}) {
        HttpClient client(server.port);
        ASSERT_TRUE(client.Send("POST /rest/stan/standardise HTTP/1.1\r\nHost: x\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: " +
                                std::string(coding) + "\r\n\r\n" + selvanetest::Chunked(body, 7) +
                                "GET /ostrel.wsdl HTTP/1.1\r\nHost: x\r\n\r\n"));
        HttpReply first = client.ReadReply(5);
        EXPECT_NE(first.body.find("nosuchgrammar"), std::string::npos) << coding << ": " << first.body;
        HttpReply second = client.ReadReply(5);
        EXPECT_EQ(second.status, 200) << coding;
        EXPECT_NE(second.body.find("definitions"), std::string::npos) << coding;
    }
}

class SelvaneRequestTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(scratch.Path("site"));
        std::filesystem::create_directories(scratch.Path("ui"));
        scratch.Write("site/index.html", "<html>home</html>");
        server.Config("Selvane/HttpGetDirectory=" + scratch.Path("site") +
                      "\nUIServer/UserBaseDirectory=" + scratch.Path("ui") + "\n");
        ASSERT_TRUE(server.Start()) << server.Err();
    }

    // The reply to the bytes sent on a new connection; with closing, closed
    // tells whether the server also closed the connection after it.
    HttpReply Exchange(const std::string& bytes, bool halfClose = false, bool closing = false) {
        HttpClient client(server.port);
        EXPECT_TRUE(client.Send(bytes));
        if (halfClose) shutdown(client.sock, SHUT_WR);
        HttpReply r = client.ReadReply(10);
        if (closing && !r.closed && r.status) r.closed = client.ClosedByServer(3000);
        return r;
    }

    TestScratch scratch;
    Selvane server{scratch.Dir()};
};

// A request the service could read one way and a proxy another way is
// refused with 400 and the connection ends; so is any request that is not
// HTTP. What is well framed is served.
TEST_F(SelvaneRequestTest, AmbiguousAndMalformedRequestsGet400) {
    const std::string post = "POST /rest/stan/info HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    const Case cases[] = {
        {"two lengths", post + "Content-Length: 3\r\nContent-Length: 5\r\n\r\nabcde", 400},
        {"a list of lengths", post + "Content-Length: 3, 5\r\n\r\nabcde", 400},
        {"the same length twice", post + "Content-Length: 5\r\nContent-Length: 5, 5\r\n\r\nabcde", 200},
        {"a length not a number", post + "Content-Length: abc\r\n\r\n", 400},
        {"a negative length", post + "Content-Length: -5\r\n\r\n", 400},
        {"an unknown coding", post + "Transfer-Encoding: gzip\r\n\r\nabc", 400},
        {"a coding after chunked", post + "Transfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n", 400},
        {"chunked twice", post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"length and chunks", post + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 400},
        {"chunked", post + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 200},
        {"chunks that are not", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n", 400},
        {"a chunk longer than its size", post + "Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", 400},
        {"a chunk size of 17 digits",
         post + "Transfer-Encoding: chunked\r\n\r\n00000000000000003\r\nabc\r\n0\r\n\r\n", 400},
        {"a soap body of bad chunks",
         "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n\r\n", 400},
        {"white space before a colon", "GET /rest/stan/info HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        {"a line without a colon", "GET /rest/stan/info HTTP/1.1\r\nHost x\r\n\r\n", 400},
        {"a folded line", "GET /rest/stan/info HTTP/1.1\r\nHost: x\r\nX-A: a\r\n b\r\n\r\n", 400},
        {"no version", "GET /rest/stan/info\r\n\r\n", 400},
        {"no request line", "\x01\x02 hello\r\n\r\n", 400},
        {"a target with a control", "GET /rest/\x7fstan HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"a header that ends early", "GET /rest/stan/info HTTP/1.1\r\nHost: x\r\n", 400},
        {"a header line too long", "GET / HTTP/1.1\r\nHost: x\r\nX-A: " + std::string(9000, 'a') + "\r\n\r\n", 431},
        {"bare line feeds", "GET /rest/stan/info HTTP/1.1\nHost: x\n\n", 200},
    };
    for (const Case& c : cases) {
        bool halfClose = std::string(c.name) == "a header that ends early";
        HttpReply r = Exchange(c.bytes, halfClose, c.status != 200);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        if (c.status != 200) {
            EXPECT_TRUE(r.closed) << c.name;
        }
    }
}

// A request is answered once its body has come whole (the rest of a body of
// a declared length, the trailer of its chunks): what the body brings is the
// body's, never a request, and the request that follows it is answered as sent.
TEST_F(SelvaneRequestTest, ARequestIsAnsweredOnceItsBodyHasCome) {
    const std::string smuggled = "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string envelope = selvanetest::SoapRequest("ns1", "HeartBeat", "");
    const std::string chunkedInfo =
        "POST /rest/stan/info HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        std::string first, later;  // later is sent once the server has had time to answer first
    };
    const Case cases[] = {
        {"the rest of a soap body",
         "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nContent-Length: " +
             std::to_string(envelope.size() + 2 + smuggled.size()) + "\r\n\r\n" + envelope,
         "\r\n" + smuggled},
        {"white space after an envelope",
         "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nContent-Length: " +
             std::to_string(envelope.size() + 3) + "\r\n\r\n" + envelope,
         "   "},
        {"a trailer after the last chunk", chunkedInfo + "0\r\n", "X-Trailer: 1\r\n\r\n"},
        {"a request as a trailer", chunkedInfo + "0\r\n", smuggled},
    };
    for (const Case& c : cases) {
        HttpClient client(server.port);
        ASSERT_TRUE(client.Send(c.first));
        pollfd wait = {client.sock, POLLIN, 0};
        EXPECT_EQ(poll(&wait, 1, 300), 0) << c.name << ": answered before its body came";
        ASSERT_TRUE(client.Send(c.later));
        EXPECT_EQ(client.ReadReply(5).status, 200) << c.name;
        HttpReply next = client.Get("/ostrel.wsdl");
        EXPECT_EQ(next.status, 200) << c.name << ": " << next.body;
        EXPECT_NE(next.body.find("definitions"), std::string::npos) << c.name << ": " << next.body;
        EXPECT_FALSE(next.closed) << c.name;
        EXPECT_EQ(client.Get("/index.html").body, "<html>home</html>") << c.name;
    }
}

// A chunked body reaches every POST route whole, as one with a length does.
TEST_F(SelvaneRequestTest, ChunkedBodiesReachEveryPostRoute) {
    struct Case {
        const char* path;
        std::string body;
        std::string expected;  // in the reply
    };
    const Case cases[] = {
        {"/rest/stan/standardise", "grammar=nosuchgrammar&input=1+MAIN+ST&f=json", "nosuchgrammar"},
        {"/rest/generateToken", "userid=ann&password=pw&f=json", "Token not required."},
        {"/arcgis/tokens/generateToken", "username=ann&password=pw&f=json", "Token not required."},
        {"/arcgis/rest/info", "f=json&callback=seen", "/**/seen("},
        {"/rest/ui/files/chunked.txt", "data:text/plain;base64,aGVsbG8gd29ybGQ=", "\"status\":\"OK\""},
    };
    for (const Case& c : cases) {
        const std::string head = "POST " + std::string(c.path) +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n";
        HttpReply sized = Exchange(head + "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body);
        EXPECT_NE(sized.body.find(c.expected), std::string::npos) << c.path << ": " << sized.body;
        for (size_t size : {3, 1000}) {
            HttpReply chunked =
                Exchange(head + "Transfer-Encoding: chunked\r\n\r\n" + selvanetest::Chunked(c.body, size));
            EXPECT_EQ(chunked.status, sized.status) << c.path;
            EXPECT_NE(chunked.body.find(c.expected), std::string::npos) << c.path << " " << size << ": " << chunked.body;
        }
    }
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("ui/chunked.txt")), "hello world");
}

// A body whose input ends before its declared length or inside its chunks
// is cut short: the request gets 400 and nothing of it is acted on.
TEST_F(SelvaneRequestTest, ABodyCutShortIsRefused) {
    const char* const paths[] = {"/arcgis/rest/info", "/rest/stan/standardise", "/rest/ui/files/cut.txt"};
    const std::string body = "data:text/plain;base64,aGVsbG8gd29ybGQ=&f=json&callback=seen";
    for (const char* path : paths) {
        const std::string head =
            "POST " + std::string(path) + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
        const std::string cut[] = {
            head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 20),
            head + "Transfer-Encoding: chunked\r\n\r\n" + selvanetest::Chunked(body, 20).substr(0, 30),
            head + "Transfer-Encoding: chunked\r\n\r\n" + selvanetest::Chunked(body, 20).substr(0, 26),
        };
        for (const std::string& bytes : cut) {
            HttpReply r = Exchange(bytes, true);
            EXPECT_EQ(r.status, 400) << bytes << "\n" << r.body;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("ui/cut.txt")));
}

// Request-targets of 8 KB and more are served as short ones are; only one
// beyond the request line's bound gets 414.
TEST_F(SelvaneRequestTest, LongRequestTargetsAreServed) {
    auto get = [](const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; };
    HttpReply shortOne = Exchange(get("/rest/stan/info?f=json"));
    ASSERT_EQ(shortOne.status, 200);
    for (size_t length : {1100, 8200, 15000}) {
        std::string pad(length, 'a');
        HttpReply r = Exchange(get("/rest/stan/info?f=json&pad=" + pad));
        EXPECT_EQ(r.status, 200) << length;
        EXPECT_EQ(r.body, shortOne.body) << length;
        // The static files and the WSDL by query see the whole target too.
        EXPECT_EQ(Exchange(get("/" + pad + ".html")).status, 404) << length;
        EXPECT_EQ(Exchange(get("/index.html?" + pad)).status, 404) << length;
        HttpReply wsdl = Exchange(get("/" + pad + "?wsdl"));
        EXPECT_EQ(wsdl.status, 200) << length;
        EXPECT_NE(wsdl.body.find("location=\"http://127.0.0.1/aaaa"), std::string::npos) << length;
    }
    HttpReply tooLong = Exchange(get("/rest/stan/info?pad=" + std::string(17000, 'a')), false, true);
    EXPECT_EQ(tooLong.status, 414);
    EXPECT_TRUE(tooLong.closed);
}

// Every request that is read gets its status line before the connection
// ends: also when the client has half-closed after it, or asked for the close.
TEST_F(SelvaneRequestTest, EveryRequestGetsItsStatusLine) {
    struct Case {
        const char* request;
        int status;
    };
    const Case cases[] = {
        {"GET /missing.html HTTP/1.1\r\nHost: x\r\n", 404},
        {"GET /rest/nothing HTTP/1.1\r\nHost: x\r\n", 404},
        {"GET /arcgis/nothing HTTP/1.1\r\nHost: x\r\n", 404},
        {"POST /rest/nothing HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n", 404},
        {"GET /index.html HTTP/1.1\r\nHost: x\r\n", 200},
        {"POST /soap HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 400},
        {"DELETE /index.html HTTP/1.1\r\nHost: x\r\n", 405},
    };
    for (const Case& c : cases) {
        std::string request = c.request;
        bool withBody = request.find("\r\n\r\n") != std::string::npos;
        std::string plain = withBody ? request : request + "\r\n";
        std::string closing = plain;
        closing.insert(closing.find("\r\n") + 2, "Connection: close\r\n");
        HttpReply halfClosed = Exchange(plain, true);
        EXPECT_EQ(halfClosed.status, c.status) << c.request << "(half-closed)";
        HttpReply closed = Exchange(closing, false, true);
        EXPECT_EQ(closed.status, c.status) << c.request << "(Connection: close)";
        EXPECT_TRUE(closed.closed) << c.request;
    }
}

}  // namespace
