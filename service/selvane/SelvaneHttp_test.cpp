// HTTP routing of the running selvane: WSDL documents, static files, the
// routes of the faces, body bounds, SOAP dispatch and the concurrency bound.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace {

using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::Selvane;

std::string StoredWsdl(const std::string& name) {
    return TestScratch::ReadAll(std::string(CORVANE_SOURCE_DIR) + "/service/interface/" + name);
}

const char kTail[] = "\"/>\n </port>\n</service>\n</definitions>\n";

class SelvaneHttpTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string site = scratch.Path("site");
        std::filesystem::create_directories(site + "/docs");
        scratch.Write("site/index.html", "<html>home</html>");
        scratch.Write("site/docs/manual.PDF", "%PDF");
        scratch.Write("site/readme", "no extension");
        scratch.Write("secret.html", "outside");
        std::filesystem::create_symlink(scratch.Path("secret.html"), site + "/link.html");
        server.Config("Selvane/HttpGetDirectory=" + site + "\nSelvane/MaxSoapBytes=100000\n");
        ASSERT_TRUE(server.Start()) << server.Err();
        client.Connect(server.port);
    }

    std::string Address(const std::string& path) { return "http://127.0.0.1:" + std::to_string(server.port) + path; }

    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
};

TEST_F(SelvaneHttpTest, ServesTheStoredWsdlWithItsAddress) {
    const std::pair<const char*, const char*> documents[] = {
        {"/ostrel.wsdl", "ostrel.wsdl"}, {"/ostrel2.wsdl", "ostrel2.wsdl"}, {"/ostrel2a.wsdl", "ostrel2a.wsdl"}};
    for (const auto& d : documents) {
        HttpReply r = client.Get(d.first);
        ASSERT_EQ(r.status, 200) << d.first;
        EXPECT_EQ(r.Header("content-type").substr(0, 8), "text/xml");
        EXPECT_EQ(r.body, StoredWsdl(d.second) + Address("/") + kTail) << d.first;
        // Each namespace is imported from its own URI (WSDL clients that load
        // the schemas refuse a location that differs from it).
        size_t imports = 0;
        for (size_t at = r.body.find("<import namespace=\""); at != std::string::npos;
             at = r.body.find("<import namespace=\"", at + 1), ++imports) {
            size_t uri = at + 19, end = r.body.find('"', uri);
            std::string ns = r.body.substr(uri, end - uri);
            EXPECT_EQ(r.body.compare(end, 18 + ns.size() + 1, "\" schemaLocation=\"" + ns + "\""), 0)
                << d.first << ": " << r.body.substr(at, 160);
        }
        EXPECT_GE(imports, 1u) << d.first;
    }
    std::string first = client.Get("/ostrel.wsdl").body;
    EXPECT_NE(first.find("targetNamespace=\"http://corvane.example/soap/\""), std::string::npos);
    std::string second = client.Get("/docs/OSTREL2.WSDL").body;
    EXPECT_NE(second.find("targetNamespace=\"http://corvane.example/soap2/\""), std::string::npos);
    EXPECT_NE(second.find("PolygonSearch"), std::string::npos);
    std::string withoutPolygons = client.Get("/ostrel2a.wsdl").body;
    EXPECT_EQ(withoutPolygons.find("PolygonSearch"), std::string::npos);
    EXPECT_EQ(withoutPolygons.find("xop"), std::string::npos);

    // By query: the document the Binding setting names, addressed at the path.
    HttpReply byQuery = client.Get("/soap?wsdl");
    EXPECT_EQ(byQuery.body, StoredWsdl("ostrel.wsdl") + Address("/soap") + kTail);
    EXPECT_EQ(client.Get("/a?wsdl&x").status, 404);  // a static path that is not safe

    // A Host header that is no host and port is not put into the document.
    HttpReply spoofed = client.Get("/ostrel.wsdl");
    HttpClient other(server.port);
    std::string raw = "GET /ostrel.wsdl HTTP/1.1\r\nHost: \"><evil x=\"\r\n\r\n";
    ASSERT_TRUE(other.Send(raw));
    HttpReply r = other.ReadReply();
    EXPECT_EQ(r.body, StoredWsdl("ostrel.wsdl") + Address("/") + kTail);
}

TEST_F(SelvaneHttpTest, StaticFilesStayInTheirFolder) {
    struct Case {
        const char* path;
        int status;
        const char* type;
        const char* body;
    };
    const Case cases[] = {
        {"/", 200, "text/html", "<html>home</html>"},
        {"/docs/manual.PDF", 200, "unknown", "%PDF"},
        {"/readme", 404, "", ""},
        {"/docs/../index.html", 404, "", ""},
        {"/index.html?x=1", 404, "", ""},
        {"/link.html", 404, "", ""},
        {"/missing.html", 404, "", ""},
        {"/arcgis/services/x", 404, "", ""},
        {"/rest/anything", 404, "", ""},
    };
    for (const Case& c : cases) {
        HttpReply r = client.Get(c.path);
        if (r.closed) client.Connect(server.port);
        EXPECT_EQ(r.status, c.status) << c.path;
        if (c.status == 200) {
            EXPECT_EQ(r.Header("content-type"), c.type) << c.path;
            EXPECT_EQ(r.body, c.body) << c.path;
        }
    }
}

TEST_F(SelvaneHttpTest, RequestsOfTheFacesAreBounded) {
    // A body one byte above the bound is refused before any handler.
    HttpReply tooBig = client.Post("/rest/x", std::string(256001, 'a'), "application/json");
    EXPECT_EQ(tooBig.status, 413);
    client.Connect(server.port);
    // At the bound it reaches the REST face, which does not know the path.
    HttpReply atBound = client.Post("/rest/x", std::string(256000, 'a'), "application/json");
    EXPECT_EQ(atBound.status, 404);
    client.Connect(server.port);
    // Whole, also beyond the bound of SOAP bodies.
    std::string form = "pad=" + std::string(255000, 'a') + "&f=json&callback=seen";
    HttpReply whole = client.Post("/arcgis/rest/info", form, "application/x-www-form-urlencoded");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body.rfind("/**/seen(", 0), 0u) << whole.body.substr(0, 200);
    EXPECT_EQ(client.Post("/arcgis/rest/x", std::string(256001, 'a'), "text/plain").status, 413);
    // A SOAP body above MaxSoapBytes, and the connection ends.
    client.Connect(server.port);
    HttpReply soap = client.Post("/soap", std::string(100001, ' '));
    EXPECT_EQ(soap.status, 413);
    EXPECT_TRUE(soap.closed);
}

TEST_F(SelvaneHttpTest, SoapBodiesThatNameNoOperationGetAFault) {
    HttpReply r = client.Post("/soap", selvanetest::SoapRequest("ns1", "NoSuchOperation", ""));
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(r.body.find("Fault"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("NoSuchOperation"), std::string::npos) << r.body;

    // An operation with every element absent answers a reply, not a fault.
    client.Connect(server.port);
    HttpReply empty = client.Post("/soap", selvanetest::SoapRequest("ns2", "GetServerList", ""));
    EXPECT_EQ(empty.status, 200) << empty.body;
    EXPECT_EQ(selvanetest::XmlValues(empty.body, "item").size(), 1u) << empty.body;

    // A body that ends inside the envelope gets an HTTP error, not a hang.
    client.Connect(server.port);
    std::string request = selvanetest::SoapRequest("ns1", "Standardise", "<Grammar>x</Grammar>");
    std::string half = request.substr(0, request.size() / 2);
    ASSERT_TRUE(client.Send("POST /soap HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nContent-Length: " +
                            std::to_string(request.size()) + "\r\n\r\n" + half));
    shutdown(client.sock, SHUT_WR);
    HttpReply truncated = client.ReadReply(70);
    EXPECT_GE(truncated.status, 400);
}

// A kept-alive connection: a request that arrives in pieces, SOAP and GET
// requests in turn and the last request the connection takes are each
// answered whole, and the connection ends after the last.
TEST_F(SelvaneHttpTest, KeptAliveRepliesArriveWholeAndInOrder) {
    std::string body = selvanetest::SoapRequest("ns2", "GetServerList", "");
    std::string request = "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    auto answered = [](const HttpReply& r) {
        return r.status == 200 && selvanetest::XmlValues(r.body, "item").size() == 1 &&
               r.body.find("</SOAP-ENV:Envelope>") != std::string::npos;
    };
    ASSERT_TRUE(client.Send(request.substr(0, 40)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(client.Send(request.substr(40, 100)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(client.Send(request.substr(140)));
    HttpReply split = client.ReadReply();
    EXPECT_TRUE(answered(split)) << split.body;
    EXPECT_FALSE(split.closed);
    // A GET between SOAP requests.
    EXPECT_TRUE(answered(client.Post("/soap", body)));
    EXPECT_NE(client.Get("/ostrel.wsdl").body.find("</definitions>"), std::string::npos);
    EXPECT_TRUE(answered(client.Post("/soap", body)));
    // A connection takes 100 requests; the last reply says it ends and
    // arrives whole before the close.
    for (int i = 4; i < 100; ++i) ASSERT_TRUE(answered(client.Post("/soap", body))) << i;
    HttpReply last = client.Post("/soap", body);
    EXPECT_TRUE(answered(last)) << last.body;
    EXPECT_TRUE(last.closed);
    EXPECT_TRUE(client.ClosedByServer());
}

// Requests sent together (pipelined) are each answered, in order, as they
// are answered when sent one at a time on a connection: SOAP, REST and file
// requests, bodies larger than the runtime's buffer, a pipeline that arrives
// in two writes split inside a body. A request cut short at the end still
// gets its 400, a SOAP body without a length still ends with the input, and
// no request after a "Connection: close" is answered.
TEST_F(SelvaneHttpTest, PipelinedRequestsAreAnsweredInOrder) {
    auto post = [](const std::string& path, const std::string& body, const std::string& type) {
        return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    auto get = [](const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; };
    const std::string envelope = selvanetest::SoapRequest("ns2", "GetServerList", "");
    const std::string soap = post("/soap", envelope, "text/xml");
    const std::string restGet = get("/rest/stan/info");
    const std::string restPost = post("/rest/stan/standardise?grammar=none&f=xml",
                                      "grammar=au_address&input=1+MAIN+ST", "application/x-www-form-urlencoded");
    const std::string bigPost = post("/rest/stan/standardise?f=xml", "grammar=x&input=" + std::string(100000, 'A'),
                                     "application/x-www-form-urlencoded");
    const std::string page = get("/index.html");
    auto same = [](const HttpReply& piped, const HttpReply& alone) {
        auto headers = [](HttpReply r) {
            r.headers.erase("date");
            return r.headers;
        };
        return piped.status == alone.status && piped.body == alone.body && headers(piped) == headers(alone);
    };
    const std::vector<std::string> pipelines[] = {
        {soap, soap, soap}, {restGet, restGet, restGet}, {restPost, restPost, restPost},
        {soap, restGet, restPost, page, soap}, {bigPost, soap, bigPost, restGet}};
    for (const auto& requests : pipelines) {
        std::vector<HttpReply> alone;
        HttpClient one(server.port);
        for (const std::string& r : requests) {
            ASSERT_TRUE(one.Send(r));
            alone.push_back(one.ReadReply());
            ASSERT_EQ(alone.back().status, 200) << r.substr(0, 60);
        }
        std::string all;
        for (const std::string& r : requests) all += r;
        // In one write, and in two split inside the second request's body.
        size_t split = requests[0].size() + requests[1].size() - 3;
        for (bool twoWrites : {false, true}) {
            HttpClient piped(server.port);
            if (twoWrites) {
                ASSERT_TRUE(piped.Send(all.substr(0, split)));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ASSERT_TRUE(piped.Send(all.substr(split)));
            } else {
                ASSERT_TRUE(piped.Send(all));
            }
            for (size_t i = 0; i < requests.size(); ++i) {
                HttpReply r = piped.ReadReply(20);
                EXPECT_TRUE(same(r, alone[i])) << i << " " << twoWrites << " " << requests[i].substr(0, 60) << "\n"
                                               << r.status << " " << r.body.substr(0, 200);
            }
        }
    }

    HttpClient cut(server.port);
    ASSERT_TRUE(cut.Send(soap + soap.substr(0, soap.size() - 100)));
    shutdown(cut.sock, SHUT_WR);
    EXPECT_EQ(cut.ReadReply().status, 200);
    EXPECT_EQ(cut.ReadReply().status, 400);

    // A SOAP body without a length is read to the end of the input.
    HttpClient unsized(server.port);
    ASSERT_TRUE(unsized.Send("POST /soap HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n\r\n" + envelope));
    shutdown(unsized.sock, SHUT_WR);
    EXPECT_EQ(unsized.ReadReply().status, 200);

    std::string closing = restGet;
    closing.insert(closing.size() - 2, "Connection: close\r\n");
    HttpClient closed(server.port);
    ASSERT_TRUE(closed.Send(restGet + closing + soap));
    EXPECT_EQ(closed.ReadReply().status, 200);
    HttpReply last = closed.ReadReply();
    EXPECT_EQ(last.status, 200);
    EXPECT_TRUE(last.closed);
    EXPECT_TRUE(closed.ClosedByServer());
    EXPECT_TRUE(closed.pending.empty());
}

// Many kept-alive connections at once, each with requests of its own sent
// together: every reply reaches the connection of its request, in order,
// whichever thread serves the connections, while one connection that stalls
// inside a head holds up none of the others.
TEST_F(SelvaneHttpTest, RepliesOfManyConnectionsReachTheirOwnClients) {
    auto name = [](int connection, int request) {
        return "c" + std::to_string(connection) + "r" + std::to_string(request);
    };
    auto get = [&](int connection, int request) {
        return "GET /rest/stan/standardise?input=x&grammar=" + name(connection, request) +
               " HTTP/1.1\r\nHost: x\r\n\r\n";
    };
    HttpClient stalled(server.port);
    ASSERT_TRUE(stalled.Send("GET /index.html HTTP/1.1\r\nHo"));
    std::vector<std::unique_ptr<HttpClient>> clients;
    for (int c = 0; c < 40; ++c) clients.push_back(std::make_unique<HttpClient>(server.port));
    for (int round = 0; round < 2; ++round) {
        for (int c = 0; c < 40; ++c) ASSERT_TRUE(clients[c]->Send(get(c, 2 * round) + get(c, 2 * round + 1)));
        for (int c = 0; c < 40; ++c)
            for (int r = 2 * round; r < 2 * round + 2; ++r) {
                HttpReply reply = clients[c]->ReadReply(20);
                ASSERT_EQ(reply.status, 200) << c << " " << r;
                // The grammar that could not be opened is the request's own.
                EXPECT_NE(reply.body.find(name(c, r) + ".grm"), std::string::npos)
                    << c << " " << r << " " << reply.body.substr(0, 200);
            }
    }
    ASSERT_TRUE(stalled.Send("st: x\r\n\r\n"));
    EXPECT_EQ(stalled.ReadReply(20).body, "<html>home</html>");
}

// A body compressed as the header names it: gzip, or zlib's format for "deflate".
std::string Compressed(const std::string& text, bool gzip) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// One DIME record (type given as a URI when uri, else as a media type).
std::string DimeRecord(bool first, bool last, bool uri, const std::string& type, const std::string& data) {
    auto padded = [](std::string s) { return s + std::string((4 - s.size() % 4) % 4, '\0'); };
    std::string header(12, '\0');
    header[0] = static_cast<char>(0x08 | (first ? 0x04 : 0) | (last ? 0x02 : 0));
    header[1] = static_cast<char>(uri ? 0x20 : 0x10);
    header[6] = static_cast<char>(type.size() >> 8);
    header[7] = static_cast<char>(type.size() & 0xFF);
    for (int i = 0; i < 4; ++i) header[8 + i] = static_cast<char>((data.size() >> (8 * (3 - i))) & 0xFF);
    return header + padded(type) + padded(data);
}

// A request sent right behind one whose body has no declared length (chunked,
// compressed, or a message of MIME parts or DIME records) is answered as it is
// alone, or the first reply ends the connection so that the client sends it
// again; it is never left unanswered.
TEST_F(SelvaneHttpTest, PipelinedRequestsBehindBodiesOfOtherFramesAreAnswered) {
    const std::string envelope = selvanetest::SoapRequest("ns2", "GetServerList", "");
    const std::string form = "grammar=au_address&input=1+MAIN+ST";
    const std::string soapHead = "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n";
    const std::string restHead =
        "POST /rest/stan/standardise?f=xml HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    auto sized = [](const std::string& head, const std::string& body) {
        return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    auto chunked = [](const std::string& head, const std::string& body, size_t size) {
        return head + "Transfer-Encoding: chunked\r\n\r\n" + selvanetest::Chunked(body, size, "X-Trailer: 1\r\n");
    };
    const std::string boundary = "==part-boundary==";
    const std::string mime = "--" + boundary + "\r\nContent-Type: text/xml\r\nContent-ID: <envelope>\r\n\r\n" + envelope +
                             "\r\n--" + boundary +
                             "\r\nContent-Type: application/octet-stream\r\nContent-ID: <data>\r\n\r\nattached bytes\r\n--" +
                             boundary + "--\r\n";
    const std::string mimeHead = "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/related; type=\"text/xml\"; "
                                 "start=\"<envelope>\"; boundary=\"" + boundary + "\"\r\n";
    const std::string dime = DimeRecord(true, false, true, "http://schemas.xmlsoap.org/soap/envelope/", envelope) +
                             DimeRecord(false, true, false, "application/octet-stream", "attached bytes");
    const std::string dimeHead = "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Type: application/dime\r\n";
    const std::string gzip = "Content-Encoding: gzip\r\n", deflate = "Content-Encoding: deflate\r\n";
    const std::pair<const char*, std::string> firsts[] = {
        {"soap chunked", chunked(soapHead, envelope, 100)},
        {"rest chunked", chunked(restHead, form, 7)},
        {"soap gzip", sized(soapHead + gzip, Compressed(envelope, true))},
        {"soap deflate", sized(soapHead + deflate, Compressed(envelope, false))},
        {"rest gzip", sized(restHead + gzip, Compressed(form, true))},
        {"soap gzip chunked", chunked(soapHead + gzip, Compressed(envelope, true), 50)},
        {"mime", sized(mimeHead, mime)},
        {"mime chunked", chunked(mimeHead, mime, 64)},
        {"dime", sized(dimeHead, dime)},
        // A body that the route does not read is passed over.
        {"get chunked", chunked("GET /rest/stan/info HTTP/1.1\r\nHost: x\r\n", "not read", 3)},
        // Without a length a request of another method has no body.
        {"options", "OPTIONS /rest/stan/info HTTP/1.1\r\nHost: x\r\n\r\n"},
    };
    const std::string second = "GET /rest/stan/info HTTP/1.1\r\nHost: x\r\n\r\n";
    for (const auto& [name, first] : firsts) {
        HttpClient alone(server.port);
        ASSERT_TRUE(alone.Send(first));
        HttpReply firstAlone = alone.ReadReply(10);
        ASSERT_EQ(firstAlone.status, 200) << name << " " << firstAlone.body;
        alone.Connect(server.port);
        ASSERT_TRUE(alone.Send(second));
        HttpReply secondAlone = alone.ReadReply(10);
        ASSERT_EQ(secondAlone.status, 200) << name;

        // In one write, and in two split inside the end of the body.
        for (bool split : {false, true}) {
            HttpClient piped(server.port);
            std::string all = first + second;
            size_t at = split ? first.size() - 20 : all.size();
            ASSERT_TRUE(piped.Send(all.substr(0, at)));
            if (split) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ASSERT_TRUE(piped.Send(all.substr(at)));
            }
            HttpReply one = piped.ReadReply(10);
            EXPECT_EQ(one.status, 200) << name << " " << split;
            EXPECT_EQ(one.body, firstAlone.body) << name << " " << split;
            if (one.closed) {
                EXPECT_TRUE(piped.ClosedByServer()) << name << " " << split;
                continue;
            }
            HttpReply two = piped.ReadReply(10);
            EXPECT_EQ(two.status, 200) << name << " " << split;
            EXPECT_EQ(two.body, secondAlone.body) << name << " " << split;
        }
    }
}

TEST(SelvaneTraceTest, TraceFilesAreOwnerOnlyAndMasked) {
    TestScratch scratch;
    std::string traces = scratch.Path("traces");
    std::filesystem::create_directories(traces);
    Selvane server(scratch.Dir());
    ASSERT_TRUE(server.Start({"-w" + traces})) << server.Err();
    {
        HttpClient client(server.port);
        std::string body = selvanetest::SoapRequest(
            "ns2", "Standardise", selvanetest::Properties("ns2", {{"Password", "hunter2"}, {"UserId", "ann"}}));
        ASSERT_TRUE(client.Send("POST /soap HTTP/1.1\r\nHost: x\r\nAuthorization: Basic YW5uOmh1bnRlcjI=\r\n"
                                "Content-Type: text/xml\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body));
        EXPECT_EQ(client.ReadReply().status, 200);
        // A token request's client secret, and a password field of a form upload.
        client.Post("/rest/auth/token", "grant_type=client_credentials&client_id=ann&client_secret=s3cr3t",
                    "application/x-www-form-urlencoded");
        client.Connect(server.port);
        client.Post("/rest/varnel",
                    "--B\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\nmulti-pass\r\n--B--\r\n",
                    "multipart/form-data; boundary=B");
    }
    std::string received = traces + "/QZSoapReceived.txt";
    ASSERT_TRUE(WaitUntil([&] { return TestScratch::ReadAll(received).find("</SOAP-ENV:Envelope>") != std::string::npos; }));
    std::string text = TestScratch::ReadAll(received);
    ASSERT_TRUE(WaitUntil([&] { return TestScratch::ReadAll(received).find("--B--") != std::string::npos; }));
    text = TestScratch::ReadAll(received);
    for (const char* secret : {"hunter2", "s3cr3t", "multi-pass"}) EXPECT_EQ(text.find(secret), std::string::npos) << text;
    EXPECT_EQ(text.find("YW5uOmh1bnRlcjI="), std::string::npos);
    EXPECT_NE(text.find("Authorization: ***"), std::string::npos);
    EXPECT_NE(text.find("<ns2:Value>ann</ns2:Value>"), std::string::npos);
    // The sent trace is written just after the received one.
    EXPECT_TRUE(WaitUntil(
        [&] { return TestScratch::ReadAll(traces + "/QZSoapSent.txt").find("HTTP/1.1 200") != std::string::npos; }));
    struct stat st;
    ASSERT_EQ(stat(received.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The bound holds for a request while it is served, not for a connection
// or a client's pace: a kept-alive connection that waits for its next
// request, or a request whose body is still arriving, holds nothing, and
// the other connection's request is answered meanwhile.
TEST(SelvaneBoundTest, ARequestHoldsTheBoundOnlyWhileItIsServed) {
    const std::string body = selvanetest::SoapRequest("ns2", "GetServerList", "");
    const std::string head = "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    const std::string get = "GET /ostrel.wsdl HTTP/1.1\r\nHost: x\r\n\r\n";
    for (int bound : {1, 2, 0}) {
        TestScratch scratch;
        Selvane server(scratch.Dir());
        server.Config("Selvane/MaxCPUs=" + std::to_string(bound) + "\n");
        ASSERT_TRUE(server.Start()) << server.Err();
        HttpClient first(server.port), second(server.port);
        ASSERT_EQ(first.Get("/ostrel.wsdl").status, 200);
        ASSERT_TRUE(second.Send(get));
        EXPECT_EQ(second.ReadReply(5).status, 200) << bound;
        ASSERT_TRUE(first.Send(head + body.substr(0, body.size() / 2)));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(second.Send(get));
            EXPECT_EQ(second.ReadReply(5).status, 200) << bound;
        }
        ASSERT_TRUE(first.Send(body.substr(body.size() / 2)));
        EXPECT_EQ(first.ReadReply(20).status, 200) << bound;
    }
}

}  // namespace
