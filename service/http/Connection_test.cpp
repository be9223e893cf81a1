#include "service/http/Connection.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/TestScratch.h"
#include "service/http/ConnectionState.h"
#include "service/http/ServerSettings.h"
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
            // As the runtime starts a chunked request (it never reads one here).
            pipe.soap->chunksize = 0;
            pipe.soap->chunkbuflen = 0;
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
        {"grant_type=client_credentials&client_id=a&client_secret=s3&x=1",
         "grant_type=client_credentials&client_id=a&client_secret=***&x=1"},
        {"GET /rest/x?access_token=abc&f=json HTTP/1.1", "GET /rest/x?access_token=***&f=json HTTP/1.1"},
        {"{\"access_token\": \"abc\",\"token_type\":\"Bearer\"}", "{\"access_token\": \"***\",\"token_type\":\"Bearer\"}"},
        {"--b\r\nContent-Disposition: form-data; name=\"Password\"\r\n\r\nse cret\r\n--b\r\n"
         "content-disposition: form-data; name=userid\r\n\r\nann\r\n--b\r\n"
         "Content-Disposition: form-data; name=access_token\r\nContent-Type: text/plain\r\n\r\nt\r\n--b--\r\n",
         "--b\r\nContent-Disposition: form-data; name=\"Password\"\r\n\r\n***\r\n--b\r\n"
         "content-disposition: form-data; name=userid\r\n\r\nann\r\n--b\r\n"
         "Content-Disposition: form-data; name=access_token\r\nContent-Type: text/plain\r\n\r\n***\r\n--b--\r\n"},
        {"<Password xsi:type=\"xsd:string\">pw</Password><Token\n>tk</Token>",
         "<Password xsi:type=\"xsd:string\">***</Password><Token\n>***</Token>"},
        {"<Name xsi:type=\"xsd:string\">Password</Name><Value xsi:type=\"xsd:string\">pw</Value>",
         "<Name xsi:type=\"xsd:string\">Password</Name><Value xsi:type=\"xsd:string\">***</Value>"},
        {"<Password/><Other>keep</Other>", "<Password/><Other>keep</Other>"},
        // Names as the service decodes them: percent-encoded, JSON escapes.
        {"userid=a&%70assword=pw&%74oken=tk&%61ccess%5Ftoken=at&f=json",
         "userid=a&%70assword=***&%74oken=***&%61ccess%5Ftoken=***&f=json"},
        {"GET /rest/x?%50ASSWORD=pw&p%61ss=keep HTTP/1.1", "GET /rest/x?%50ASSWORD=***&p%61ss=keep HTTP/1.1"},
        {"{\"\\u0070assword\":\"pw\",\"user\":\"ann\"}", "{\"\\u0070assword\":\"***\",\"user\":\"ann\"}"},
        // A quote escaped inside a secret value is part of it.
        {"{\"password\":\"a\\\"b\",\"user\":\"ann\"}", "{\"password\":\"***\",\"user\":\"ann\"}"},
    };
    for (const auto& c : cases) EXPECT_EQ(RedactTrace(c.first), c.second) << c.first;
}

// A reply larger than the socket buffers of a client that reads nothing hold.
constexpr size_t kBigReply = 16 << 20;

// A client's connection on the loopback, served as the accept loop serves it
// (in a thread of the test, joined here) with the send and receive time-outs
// given. The client's receive buffer is small.
class ServedConnection {
  public:
    explicit ServedConnection(int seconds) {
        giMaxCPUs = 0;             // no concurrency bound to set up
        gbThreadingSingle = true;  // the serving thread is joined, not detached
        master = soap_new2(SOAP_IO_KEEPALIVE, SOAP_IO_KEEPALIVE);
        soap_set_namespaces(master, namespaces);
        master->send_timeout = master->recv_timeout = seconds;
        master->max_keep_alive = 100;
        soap_register_plugin_arg(master, RegisterHttpPostPlugin, nullptr);
        InstallHeaderWriter(master);
        EXPECT_TRUE(soap_valid_socket(soap_bind(master, "127.0.0.1", 0, 5)));
        sockaddr_in address{};
        socklen_t size = sizeof address;
        EXPECT_EQ(getsockname(master->master, reinterpret_cast<sockaddr*>(&address), &size), 0);
        client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int small = 4096;
        setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_TRUE(soap_valid_socket(soap_accept(master)));
        struct soap* copy = soap_copy(master);
        master->socket = SOAP_INVALID_SOCKET;  // the connection's own now
        AttachConnectionState(copy);
        SetTraceFiles(copy);
        served = std::thread([copy] { qz_process_request(copy); });
    }
    ~ServedConnection() {
        close(client);
        if (served.joinable()) served.join();
        soap_destroy(master);
        soap_end(master);
        soap_free(master);
        giMaxCPUs = 2;
        gbThreadingSingle = false;
        gSoapDispatcher = nullptr;
    }
    bool Send(const std::string& bytes) {
        return send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // What the client receives up to the end of the connection (or a wait of
    // the seconds for more); ended tells which.
    std::string ReceiveAll(int seconds, bool& ended) {
        std::string all;
        char block[65536];
        ended = false;
        pollfd p = {client, POLLIN, 0};
        while (poll(&p, 1, seconds * 1000) > 0) {
            ssize_t n = recv(client, block, sizeof block, 0);
            if (n <= 0) {
                ended = true;
                break;
            }
            all.append(block, static_cast<size_t>(n));
        }
        return all;
    }

    struct soap* master;
    int client;
    std::thread served;
};

// As the generated operations do: the request is read to its end, then the
// reply is written.
int BigSoapReply(struct soap* soap) {
    if (soap_body_end_in(soap) || soap_envelope_end_in(soap) || soap_end_recv(soap)) return soap->error;
    std::string body(kBigReply, 'x');
    soap->http_content = "text/xml";
    if (soap_response(soap, SOAP_OK) || soap_send_raw(soap, body.data(), body.size()) || soap_end_send(soap))
        return soap->error;
    return SOAP_OK;
}

// A client that stops reading holds its connection for one send time-out;
// then the connection ends and nothing more is written to it, after a SOAP
// reply larger than what is held as after a static file.
TEST(ConnectionTest, AClientThatStopsReadingIsLetGoAfterOneSendTimeOut) {
    using namespace std::chrono;
    const std::string envelope =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<SOAP-ENV:Body></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    const std::pair<const char*, std::string> requests[] = {
        {"soap", "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nContent-Length: " +
                     std::to_string(envelope.size()) + "\r\n\r\n" + envelope},
        {"file", "GET /big.zip HTTP/1.1\r\nHost: x\r\n\r\n"},
    };
    TestScratch scratch;
    scratch.Write("big.zip", std::string(kBigReply, 'x'));
    {
        QZScopedLock lock(gSettingsMutex, true);
        gSettings.httpGetDirectory = scratch.Dir();
    }
    const int timeout = 2;
    for (const auto& [name, request] : requests) {
        ServedConnection connection(timeout);
        gSoapDispatcher = BigSoapReply;
        auto start = steady_clock::now();
        ASSERT_TRUE(connection.Send(request)) << name;
        connection.served.join();
        // One time-out, not a second one for a further write or a next request.
        EXPECT_LT(steady_clock::now() - start, milliseconds(timeout * 1000 * 7 / 4)) << name;
        bool ended = false;
        std::string received = connection.ReceiveAll(5, ended);
        EXPECT_TRUE(ended) << name;
        EXPECT_EQ(received.compare(0, 15, "HTTP/1.1 200 OK"), 0) << name;
        EXPECT_LT(received.size(), kBigReply) << name;
        EXPECT_EQ(received.find("HTTP/1.1", 1), std::string::npos) << name;
    }
    QZScopedLock lock(gSettingsMutex, true);
    gSettings.httpGetDirectory.clear();
}

// A request that waits for a share of MaxCPUs is not lost when a signal
// whose handler does not restart the wait reaches its thread: it waits on
// and is answered once a share is free.
TEST(ConnectionTest, ARequestWaitingForAShareOutlastsASignal) {
    struct sigaction quiet {}, previous{};
    quiet.sa_handler = [](int) {};
    ASSERT_EQ(sigaction(SIGUSR1, &quiet, &previous), 0);
    gRequestSemaphore.Init(0);
    {
        ServedConnection connection(5);
        giMaxCPUs = 2;
        ASSERT_TRUE(connection.Send("GET /ostrel.wsdl HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        for (int i = 0; i < 20; ++i) {
            pthread_kill(connection.served.native_handle(), SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        gRequestSemaphore.Post();
        bool ended = false;
        std::string received = connection.ReceiveAll(5, ended);
        EXPECT_EQ(received.compare(0, 15, "HTTP/1.1 200 OK"), 0) << received.substr(0, 200);
        EXPECT_TRUE(ended);
    }
    gRequestSemaphore.Destroy();
    sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace

namespace {

// What the runtime wrote (the context's user pointer is the frame's).
std::string gSentBytes;

int KeepSentBytes(struct soap*, const char* data, size_t n) {
    gSentBytes.append(data, n);
    return SOAP_OK;
}

}  // namespace

// A plain reply's head written by the frame is the runtime's to the byte;
// a reply that takes more than the plain head is left to the runtime.
TEST(ConnectionTest, APlainReplyHeadIsTheRuntimesByteForByte) {
    static const std::string kLongType = "application/x-" + std::string(400, 't') + ";charset=utf-8";
    struct Case {
        const char* type;
        size_t length;
        int keepAlive, timeout;
        const char* frameOptions;  // "-": the runtime's own
        bool plain;
        soap_mode encoding = 0;
    } cases[] = {
        {"application/json", 370, 100, 60, "-", true},
        // Attachments may be sent in other replies; this one has none.
        {"application/json", 366, 98, 60, "-", true, SOAP_ENC_MTOM},
        {"application/xml", 0, 1, 60, "-", true},
        {"text/plain;charset=utf-8", 1234567, 57, 5, "DENY", true},
        {"text/html;charset=utf-8", 9, 3, 60, nullptr, true},
        {"application/json", 10, 0, 60, "-", false},  // the connection closes after it
        // A type longer than the head's usual room.
        {kLongType.c_str(), 12, 4, 60, "SAMEORIGIN", true},
    };
    for (const Case& c : cases) {
        struct soap* soap = soap_new2(SOAP_IO_KEEPALIVE, SOAP_IO_KEEPALIVE);
        InstallHeaderWriter(soap);
        soap->omode = ConnectionOutputMode(soap->omode) | c.encoding;
        soap->max_keep_alive = 100;
        soap->keep_alive = c.keepAlive;
        soap->recv_timeout = c.timeout;
        soap->cors_allow = nullptr;  // as a connection has it when no origin is allowed
        if (!c.frameOptions || strcmp(c.frameOptions, "-") != 0) soap->x_frame_options = c.frameOptions;
        std::string& runtime = gSentBytes;
        std::string head;
        runtime.clear();
        soap->fsend = KeepSentBytes;
        soap->sendfd = 3;  // written through the hook; anything but standard output
        std::string body(c.length, 'b');
        bool plain = WritePlainReplyHead(soap, c.type, body.size(), head);
        EXPECT_EQ(plain, c.plain) << c.type << " " << c.keepAlive;
        soap->http_content = c.type;
        soap->length = body.size();
        EXPECT_EQ(soap_response(soap, SOAP_FILE) || soap_send_raw(soap, body.data(), body.size()) || soap_end_send(soap),
                  0);
        if (plain) {
            EXPECT_EQ(head + body, runtime) << c.type << " " << c.keepAlive;
        }
        // The hooks that change the head leave it to the runtime.
        soap->http_extra_header = "X-A: b";
        EXPECT_FALSE(WritePlainReplyHead(soap, c.type, body.size(), head));
        soap->http_extra_header = nullptr;
        soap->cors_allow = "*";
        EXPECT_FALSE(WritePlainReplyHead(soap, c.type, body.size(), head));
        soap->cors_allow = nullptr;
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
}
