#include "service/http/Connection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "service/http/ConnectionState.h"
#include "service/http/Startup.h"

namespace {

// A context that reads the given bytes as its input.
class PipeContext {
  public:
    explicit PipeContext(const std::string& input) {
        soap = soap_new();
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        close(fds[1]);
        readEnd = fds[0];
        soap->socket = SOAP_INVALID_SOCKET;
        soap->recvfd = readEnd;
        AttachConnectionState(soap);
    }
    ~PipeContext() {
        delete static_cast<ConnectionState*>(soap->user);
        soap->user = nullptr;
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
        close(readEnd);
    }
    struct soap* soap;
    int readEnd;
};

TEST(ConnectionTest, RequestBodiesAreBounded) {
    struct Case {
        size_t declared;  // the Content-Length (0 also when none is given)
        bool chunked;     // sent chunked: read to its last chunk
        size_t sent;
        size_t limit;
        bool tooBig;
        size_t kept;
    };
    const Case cases[] = {
        {10, false, 10, 10, false, 10}, {11, false, 11, 10, true, 0}, {5, false, 8, 10, false, 5},
        // No length, or 0: the body is empty and what follows stays unread
        // (the connection's next request), so that a reader never waits for it.
        {0, false, 0, 10, false, 0},    {0, false, 4, 10, false, 0},
        {0, true, 10, 10, false, 10},   {0, true, 11, 10, true, 10},
    };
    for (const Case& c : cases) {
        char size[16];
        snprintf(size, sizeof size, "%zx", c.sent);
        std::string input = c.chunked ? std::string(size) + "\r\n" + std::string(c.sent, 'x') + "\r\n0\r\n\r\n"
                                      : std::string(c.sent, 'x');
        PipeContext pipe(input);
        pipe.soap->length = c.declared;
        if (c.chunked) {
            pipe.soap->imode |= SOAP_IO_CHUNK;
            pipe.soap->mode = (pipe.soap->mode & ~SOAP_IO) | SOAP_IO_CHUNK;
        }
        bool tooBig = false;
        std::string body = ReadRequestBody(pipe.soap, c.limit, tooBig);
        EXPECT_EQ(tooBig, c.tooBig) << c.declared << " " << c.sent;
        EXPECT_EQ(body.size(), c.kept) << c.declared << " " << c.sent;
        // What was refused is read and dropped: nothing of it is left.
        if (c.tooBig) {
            EXPECT_EQ(static_cast<int>(soap_getchar(pipe.soap)), EOF);
        } else if (!c.chunked && c.sent > c.kept) {
            EXPECT_EQ(static_cast<int>(soap_getchar(pipe.soap)), 'x');
        }
    }
}

TEST(ConnectionTest, RepliesAndRecordsAreCleaned) {
    PipeContext pipe("");
    EXPECT_STREQ(SoapStrDup(pipe.soap, "a\fb\x1b" "c\td\ne\r"), "a b c\td\ne\r");
    EXPECT_STREQ(SoapStrDup(pipe.soap, L"x\x01y\u00e9"), L"x y\u00e9");
    EXPECT_EQ(SoapStrDup(pipe.soap, static_cast<const char*>(nullptr)), nullptr);
    AddHttpHeader(pipe.soap, "X-First", "one\x07");
    AddHttpHeader(pipe.soap, "x-first", "two");
    EXPECT_STREQ(FindHttpHeader(pipe.soap, "X-FIRST"), "two");  // the newest first
    SetBearerToken(pipe.soap, "abc");
    EXPECT_STREQ(GetBearerToken(pipe.soap), "abc");
    static_cast<ConnectionState*>(pipe.soap->user)->NewRequest();
    EXPECT_EQ(GetBearerToken(pipe.soap), nullptr);  // nothing survives into the next request
    EXPECT_EQ(FindHttpHeader(pipe.soap, "X-First"), nullptr);
}

TEST(ConnectionTest, StaticPathsAndTlsVersions) {
    for (const char* bad : {"/a/../b.html", "/x?y", "/a\\b", "/$x", "/a:b", "/a*b", "/a<b", "/a>b", "/a|b", "/a\"b"})
        EXPECT_FALSE(IsSafeStaticPath(bad)) << bad;
    EXPECT_TRUE(IsSafeStaticPath("/docs/manual.pdf"));

    int flags = 0;
    std::string message;
    EXPECT_TRUE(TlsFlagsOf("", flags, message));
    EXPECT_EQ(flags, SOAP_TLSv1_2 | SOAP_TLSv1_3);
    EXPECT_TRUE(TlsFlagsOf("1.3", flags, message));
    EXPECT_EQ(flags, SOAP_TLSv1_3);
    EXPECT_FALSE(TlsFlagsOf("1.0", flags, message));
    EXPECT_EQ(message, "selvane doesn't yet support TLS version 1.0");
    EXPECT_FALSE(TlsFlagsOf("TLSv1.2", flags, message));
    EXPECT_EQ(message, "Unknown MinTLS: 'TLSv1.2'");
}

TEST(ConnectionTest, TracesMaskSecrets) {
    const std::pair<std::string, std::string> cases[] = {
        {"GET / HTTP/1.1\r\nAuthorization: Bearer abc.def\r\nHost: x\r\n",
         "GET / HTTP/1.1\r\nAuthorization: ***\r\nHost: x\r\n"},
        {"username=a&password=p%26w&f=json", "username=a&password=***&f=json"},
        {"<Name>Password</Name><Value>secret</Value><Name>UserId</Name><Value>ann</Value>",
         "<Name>Password</Name><Value>***</Value><Name>UserId</Name><Value>ann</Value>"},
        {"<ns2:Name>token</ns2:Name><ns2:Value>T0K3N</ns2:Value>", "<ns2:Name>token</ns2:Name><ns2:Value>***</ns2:Value>"},
        {"<Password>pw</Password><ns1:Token>tk</ns1:Token><Other>keep</Other>",
         "<Password>***</Password><ns1:Token>***</ns1:Token><Other>keep</Other>"},
        {"{\"token\":\"abc\",\"expires\":1}", "{\"token\":\"***\",\"expires\":1}"},
    };
    for (const auto& c : cases) EXPECT_EQ(RedactTrace(c.first), c.second) << c.first;
}

}  // namespace
