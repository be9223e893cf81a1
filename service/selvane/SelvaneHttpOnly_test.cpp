// The requests that the GET hook and the form handler answer are read by the
// runtime's HTTP parser alone, without the rest of its reading of a SOAP
// message; a request with a Content-Encoding still takes the runtime's whole
// reading. Both ways give the same reply to the same request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace {

using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::Selvane;

const std::string kGrammars = std::string(CORVANE_SOURCE_DIR) + "/grammars";

// One request on a connection of its own: the head's first line, the header
// lines (each ending with CRLF) and the body.
HttpReply Send(int port, const std::string& line, const std::string& headers, const std::string& body) {
    HttpClient client(port);
    std::string request = line + "\r\nHost: 127.0.0.1\r\n" + headers;
    if (!body.empty()) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (!client.Send(request + "\r\n" + body)) return HttpReply();
    return client.ReadReply(30);
}

TEST(SelvaneHttpOnlyTest, FormAndGetRequestsAnswerAsTheRuntimesWholeReadingDoes) {
    TestScratch scratch;
    for (const char* name : {"au_address.grm", "au_address_tables.txt"})
        scratch.Write(std::string("grammars/") + name, TestScratch::ReadAll(kGrammars + "/" + name));
    Selvane server(scratch.Dir());
    server.Config("StanRt/GrammarPath=" + scratch.Path("grammars") + "\nStanRt/LogFile=" + scratch.Path("marrel.log") +
                  "\nSelvane/CorsAllowOrigin=https://a.example\n");
    ASSERT_TRUE(server.Start()) << server.Err();
    const std::string form = "application/x-www-form-urlencoded";
    struct Case {
        std::string line, headers, body;
    };
    const Case cases[] = {
        {"GET /rest/stan/standardise?grammar=au_address&input=1+MAIN+ST+TOWN HTTP/1.1", "", ""},
        {"GET /rest/stan/standardise?grammar=au_address&input=1+MAIN+ST+TOWN HTTP/1.0", "", ""},
        {"GET /rest/stan/info HTTP/1.0", "Connection: keep-alive\r\n", ""},
        {"GET /rest/stan/info HTTP/1.1", "Connection: close\r\n", ""},
        // The HTTP Basic user, and a Bearer token, as the runtime read them.
        {"GET /rest/stan/info?token=t HTTP/1.1", "Authorization: Basic dTpw\r\n", ""},
        {"GET /rest/stan/info?token=t HTTP/1.1", "Authorization: Bearer b\r\n", ""},
        {"GET /rest/stan/info HTTP/1.1", "Origin: https://a.example\r\n", ""},
        {"GET /rest/nothing HTTP/1.1", "", ""},
        {"GET /arcgis/nothing HTTP/1.1", "", ""},
        {"GET /ostrel2.wsdl HTTP/1.1", "", ""},
        {"GET /no/static/folder.html HTTP/1.1", "", ""},
        {"POST /rest/stan/standardise HTTP/1.1", "Content-Type: " + form + "\r\n",
         "grammar=au_address&input=2+HIGH+ST"},
        {"POST /rest/nothing HTTP/1.1", "Content-Type: " + form + "\r\n", "a=b"},
        {"POST /rest/generateToken HTTP/1.1", "Content-Type: " + form + "\r\n", "userid=u&password=p"},
    };
    for (const Case& c : cases) {
        HttpReply alone = Send(server.port, c.line, c.headers, c.body);
        HttpReply whole = Send(server.port, c.line, c.headers + "Content-Encoding: identity\r\n", c.body);
        ASSERT_NE(alone.status, 0) << c.line << "\n" << server.Err();
        EXPECT_EQ(alone.status, whole.status) << c.line << c.headers;
        EXPECT_EQ(alone.headers, whole.headers) << c.line << c.headers;
        EXPECT_EQ(alone.body, whole.body) << c.line << c.headers;
        EXPECT_EQ(alone.closed, whole.closed) << c.line << c.headers;
    }
}

}  // namespace
