#include "standardiser/net/SocketClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "standardiser/net/Sockets.h"

namespace {

// A scripted line server on 127.0.0.1: "echo<TAB>x" answers "0<TAB>x", "close"
// ends the connection without a reply, "half" sends part of a reply and ends
// it, "long" answers 100 characters, "nul" a reply with a NUL byte inside. Every line received is recorded.
class ScriptServer {
  public:
    ScriptServer() {
        char error[256];
        EXPECT_EQ(tcp_server(&listener, "127.0.0.1", "0", error), 0) << error;
        sockaddr_in addr;
        socklen_t len = sizeof addr;
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = std::to_string(ntohs(addr.sin_port));
        thread = std::thread([this] { Serve(); });
    }
    ~ScriptServer() {
        stop = true;
        shutdown(listener, SHUT_RDWR);
        close(listener);
        thread.join();
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    int Connections() const { return connections.load(); }

    std::string port;

  private:
    void Serve() {
        while (!stop) {
            int sock = accept(listener, nullptr, nullptr);
            if (sock < 0) return;
            ++connections;
            char line[2048];
            char error[256];
            for (;;) {
                int n = readline(sock, line, sizeof line, error);
                if (n <= 0) break;
                std::string text(line, static_cast<size_t>(n) - 1);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    lines.push_back(text);
                }
                std::string reply;
                if (text == "close") break;
                if (text == "half") {
                    SocketSendAll(sock, "0\tpa", 4);
                    break;
                }
                if (text == "long")
                    reply = "0\t" + std::string(100, 'x') + "\n";
                else if (text == "nul")
                    reply = std::string("0\tcut\0here\n", 11);
                else
                    reply = "0\t" + text.substr(text.find('\t') + 1) + "\r\n";
                SocketSendAll(sock, reply.data(), reply.size());
            }
            close(sock);
        }
    }

    int listener = -1;
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    std::mutex mutex;
    std::vector<std::string> lines;
    std::thread thread;
};

class SocketClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::strcpy(client.Host(), "127.0.0.1");
        std::strcpy(client.Port(), server.port.c_str());
    }
    ScriptServer server;
    SocketClient client;
    char reply[64] = "";
    char error[256] = "";
};

TEST_F(SocketClientTest, RequestWithLineFeedTravelsAsOneLine) {
    ASSERT_EQ(client.CallSocSvr("echo\tone\ntwo", reply, sizeof reply, error), 0) << error;
    EXPECT_STREQ(reply, "0\tone\ttwo");  // carriage return dropped as well
    EXPECT_EQ(server.Lines().back(), "echo\tone\ttwo");
}

// A link that ends before the whole reply is a failure that breaks the link,
// never an empty success.
TEST_F(SocketClientTest, ConnectionEndingBeforeTheReplyBreaksTheLink) {
    for (const char* request : {"close", "half"}) {
        SCOPED_TRACE(request);
        std::strcpy(reply, "unchanged");
        EXPECT_EQ(client.CallSocSvr(request, reply, sizeof reply, error), ERR_SOC_READLINE);
        EXPECT_NE(std::string(error).find("socket recv failed"), std::string::npos) << error;
        EXPECT_TRUE(client.IsBroken());
        EXPECT_EQ(client.CallSocSvr("echo\tx", reply, sizeof reply, error), ERR_SOC_BROKEN);
        client.AllowReConnect();
        ASSERT_EQ(client.CallSocSvr("echo\tagain", reply, sizeof reply, error), 0) << error;
        EXPECT_STREQ(reply, "0\tagain");
    }
    EXPECT_EQ(server.Connections(), 3);
}

// A reply holding a NUL byte is no reply of the protocol: a transport
// failure that breaks the link, never a reply cut short in silence.
TEST_F(SocketClientTest, ReplyHoldingANulBreaksTheLink) {
    EXPECT_EQ(client.CallSocSvr("nul", reply, sizeof reply, error), ERR_SOC_READLINE);
    EXPECT_NE(std::string(error).find("NUL"), std::string::npos) << error;
    EXPECT_TRUE(client.IsBroken());
    client.AllowReConnect();
    ASSERT_EQ(client.CallSocSvr("echo\tafter", reply, sizeof reply, error), 0) << error;
    EXPECT_STREQ(reply, "0\tafter");
}

// Too long a reply or request fails that call only; the connection stays in step.
TEST_F(SocketClientTest, OversizedReplyOrRequestFailsOnlyThatCall) {
    EXPECT_EQ(client.CallSocSvr("long", reply, sizeof reply, error), ERR_SOC_RESPONSE_TOO_LONG);
    EXPECT_NE(std::string(error).find("socket recv buffer too small"), std::string::npos) << error;
    EXPECT_FALSE(client.IsBroken());
    std::string big = "echo\t" + std::string(1100, 'y');
    EXPECT_EQ(client.CallSocSvr(big.c_str(), reply, sizeof reply, error), ERR_SOCSVR_INPUT_TOO_LONG);
    ASSERT_EQ(client.CallSocSvr("echo\tnext", reply, sizeof reply, error), 0) << error;
    EXPECT_STREQ(reply, "0\tnext");
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"long", "echo\tnext"}));
    // A reply of exactly size - 1 characters fits.
    char small[8];
    ASSERT_EQ(client.CallSocSvr("echo\t12345", small, sizeof small, error), 0);
    EXPECT_STREQ(small, "0\t12345");
    EXPECT_EQ(client.CallSocSvr("echo\t123456", small, sizeof small, error), ERR_SOC_RESPONSE_TOO_LONG);
}

TEST(SocketClientConnectTest, FailedConnectionIsRetriedAndDoesNotBreak) {
    SocketClient client;
    std::strcpy(client.Host(), "127.0.0.1");
    char reply[64];
    char error[256];
    EXPECT_EQ(client.CallSocSvr("echo\tx", reply, sizeof reply, error), ERR_SOCKET_CONNECT);  // empty port
    EXPECT_NE(std::string(error).find("socket connect error to 127.0.0.1"), std::string::npos) << error;
    EXPECT_FALSE(client.IsBroken());
    ScriptServer server;
    std::strcpy(client.Port(), server.port.c_str());
    client.Host()[0] = 0;  // this machine
    EXPECT_EQ(client.CallSocSvr("echo\tx", reply, sizeof reply, error), 0) << error;
    client.BreakConnection();  // the server ends only after its connection
}

// The code, and the number where one is expected, must each be a whole
// number in range; anything else breaks the link, whose replies would
// otherwise be read out of step.
TEST(SocketClientReplyTest, CodesAndNumbersMustBeWholeNumbersInRange) {
    const struct {
        const char* reply;
        bool number;  // read as "code TAB number"
        int code, value;
        const char* error;  // the text of a refused reply, else ""
    } cases[] = {
        {"0", false, 0, 0, ""},
        {"-6405\tsome text", false, -6405, 0, ""},
        {"2147483647", false, 2147483647, 0, ""},
        {"-2147483648\tx", false, -2147483647 - 1, 0, ""},
        {"2147483648", false, 4550, 0, "socket reply without a code: 2147483648"},
        {"99999999999999999999\t1", false, 4550, 0, "socket reply without a code: 99999999999999999999"},
        {"12abc", false, 4550, 0, "socket reply without a code: 12abc"},
        {"", false, 4550, 0, "socket reply without a code: "},
        {"-\t1", false, 4550, 0, "socket reply without a code: -"},
        {" 1", false, 4550, 0, "socket reply without a code:  1"},
        {"+1", false, 4550, 0, "socket reply without a code: +1"},
        {"he\x01lo", false, 4550, 0, "socket reply without a code: he?lo"},
        {"0\t5", true, 0, 5, ""},
        {"0\t-3\tmore", true, 0, -3, ""},
        {"6499\tx", true, 6499, 0, ""},
        {"0", true, 4550, -1, "socket reply without a number: "},
        {"0\tx", true, 4550, -1, "socket reply without a number: x"},
        {"0\t4294967296", true, 4550, -1, "socket reply without a number: 4294967296"},
    };
    for (const auto& c : cases) {
        SocketClient client;
        int code = -1, value = -1;
        char error[256] = "stale";
        bool ok = c.number ? client.TakeReplyNumber(c.reply, &code, &value, error)
                           : client.TakeReplyCode(c.reply, &code, error);
        EXPECT_EQ(ok, c.error[0] == 0) << c.reply;
        EXPECT_EQ(code, c.code) << c.reply;
        if (c.number) {
            EXPECT_EQ(value, c.value) << c.reply;
        }
        EXPECT_STREQ(error, c.error);
        EXPECT_EQ(client.IsBroken(), !ok) << c.reply;
    }
}

// The reply time-out of a client with a setting section is read from
// <section>/ReplyTimeout before its first exchange: a whole number of
// seconds, else the default.
TEST(SocketClientReplyTest, ReplyTimeoutComesFromTheSetting) {
    TestScratch scratch;
    const struct {
        const char* setting;
        unsigned long seconds;
    } cases[] = {
        {"", SocketClient::kDefaultReplyTimeout},
        {"Wire/ReplyTimeout=7\n", 7},
        {"Wire/ReplyTimeout=0\n", 0},
        {"Wire/ReplyTimeout=abc\n", SocketClient::kDefaultReplyTimeout},
        {"Wire/ReplyTimeout=-1\n", SocketClient::kDefaultReplyTimeout},
        {"Other/ReplyTimeout=7\n", SocketClient::kDefaultReplyTimeout},
    };
    char reply[64], error[256];
    for (const auto& c : cases) {
        setenv("CORVANE_CONFIG_FILE", scratch.Write("corvane.cfg", c.setting).c_str(), 1);
        SocketClient client("Wire");
        std::strcpy(client.Host(), "127.0.0.1");  // no port: the connection fails at once
        EXPECT_NE(client.CallSocSvr("x", reply, sizeof reply, error), 0);
        EXPECT_EQ(client.ReplyTimeout(), c.seconds) << c.setting;
        scratch.Write("corvane.cfg", "Wire/ReplyTimeout=9\n");  // read once only
        client.CallSocSvr("x", reply, sizeof reply, error);
        EXPECT_EQ(client.ReplyTimeout(), c.seconds) << c.setting;
    }
    // Set by the program, the time-out takes the setting's place.
    SocketClient client("Wire");
    client.SetReplyTimeout(3);
    client.CallSocSvr("x", reply, sizeof reply, error);
    EXPECT_EQ(client.ReplyTimeout(), 3u);
    unsetenv("CORVANE_CONFIG_FILE");
}

}  // namespace
