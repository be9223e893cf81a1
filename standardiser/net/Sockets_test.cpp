/*
 * Runs the socket functions over real connections on the loopback interface, with no mocks.
 * Loopback owns a listening socket, and Pair adds one connected client and server end, so a test
 * writes at one end and reads at the other. The line tests cover split and merged receives,
 * overflow, timeouts, closing peers and several connections read at once. The remaining tests
 * check address parsing, connection failures and the exact layout of error texts.
 */
#include "standardiser/net/Sockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A listening socket on 127.0.0.1 with a port the system chose.
class Loopback {
public:
    Loopback()
    {
        char error[256];
        // Port "0" lets the system pick a free port, so that test runs side by side do not
        // collide.
        EXPECT_EQ(tcp_server(&listener, "127.0.0.1", "0", error), 0) << error;
        sockaddr_in addr;
        socklen_t len = sizeof(addr);
        // The chosen port is known only after the bind and is read back here for the clients.
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = std::to_string(ntohs(addr.sin_port));
    }
    ~Loopback()
    {
        if (listener >= 0)
            close(listener);
    }

    // A connected pair: the client end and the accepted end.
    void Connect(int& client, int& server)
    {
        // The system completes the connection from the listen backlog before accept is called, so
        // one thread can do both steps in this order.
        char error[256];
        // ASSERT macros return from the function, which a constructor does not permit, so they sit
        // in this void method that Pair's constructor calls.
        ASSERT_EQ(tcp_client(&client, "127.0.0.1", port.c_str(), error), 0) << error;
        server = accept(listener, nullptr, nullptr);
        ASSERT_GE(server, 0);
    }

    int listener = -1;
    std::string port;
};

struct Pair {
    Pair()
    {
        loop.Connect(client, server);
    }
    ~Pair()
    {
        // A test that has closed an end itself sets it to -1, so that a descriptor number perhaps
        // reused by then is not closed here.
        if (client >= 0)
            close(client);
        if (server >= 0)
            close(server);
    }
    // Sends pieces with a pause between them, so that they arrive apart.
    void Send(const std::vector<std::string>& pieces)
    {
        for (size_t i = 0; i < pieces.size(); ++i) {
            // The pause makes separate receives likely. Sent back to back, the pieces could be
            // merged by the system.
            if (i)
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ASSERT_EQ(SocketSendAll(client, pieces[i].data(), pieces[i].size()), 0);
        }
    }
    // Declared first, so the listener exists before the constructor body connects to it and is
    // closed only after both ends.
    Loopback loop;
    int client = -1;
    int server = -1;
};

}  // namespace

TEST(SocketLines, FramingOfSplitAndMergedReceives)
{
    // The pieces are what goes out in separate sends, and the lines are what the reader must
    // return whatever the cuts.
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    } cases[] = {
        {{"abc\r\n"}, {"abc"}},
        {{"abc\r", "\n"}, {"abc"}},              // CR and LF in separate receives
        {{"a\nb\n"}, {"a", "b"}},                // two lines in one receive
        {{"ab", "c\nde", "f\r\ng\n"}, {"abc", "def", "g"}},
        {{"\n\r\n"}, {"", ""}},
    };
    for (const Case& c : cases) {
        // Both readers must frame the same input alike: 0 runs the block reader and 1 the byte
        // reader.
        for (int bytewise = 0; bytewise < 2; ++bytewise) {
            Pair p;
            // Writing on a second thread lets the reader start while later pieces are still to
            // come, so it has to join lines from several receives.
            std::thread writer([&] { p.Send(c.pieces); });
            for (const std::string& expected : c.lines) {
                char buffer[64];
                char error[256] = "";
                int n = bytewise ? readcrlf1(p.server, buffer, sizeof(buffer), error, 10, 5)
                                 : readcrlf(p.server, buffer, sizeof(buffer), error, 10, 5);
                EXPECT_EQ(n, static_cast<int>(expected.size())) << error;
                EXPECT_EQ(std::string(buffer), expected) << "bytewise=" << bytewise;
            }
            // The writer uses c and p by reference, so it must end before they go out of scope.
            writer.join();
        }
    }
}

TEST(SocketLines, OtherTerminator)
{
    Pair p;
    p.Send({"x;y;"});
    char buffer[16];
    char error[256];
    EXPECT_EQ(readcrlf(p.server, buffer, sizeof(buffer), error, ';', 0), 1);
    EXPECT_STREQ(buffer, "x");
    // The byte reader carries on where the block reader stopped: "x;y;" arrived together, yet "y;"
    // was still in the socket.
    EXPECT_EQ(readcrlf1(p.server, buffer, sizeof(buffer), error, ';', 0), 1);
    EXPECT_STREQ(buffer, "y");
}

TEST(SocketLines, TooSmallBufferDropsTheLineOnly)
{
    for (int bytewise = 0; bytewise < 2; ++bytewise) {
        Pair p;
        // "abcd" is one byte too long for the 4-byte buffer, while "abc" fits it exactly with the
        // final zero. Both lines come in one send, so dropping too much would lose the second.
        p.Send({"abcd\nabc\n", "xy\n"});
        char buffer[4];
        char error[256] = "";
        // Cleared so that EMSGSIZE below can only come from the reader.
        errno = 0;
        int n = bytewise ? readcrlf1(p.server, buffer, sizeof(buffer), error, 10, 5)
                         : readcrlf(p.server, buffer, sizeof(buffer), error, 10, 5);
        EXPECT_EQ(n, -1);
        EXPECT_EQ(errno, EMSGSIZE);
        // Only the start is compared, because the system error number and text follow it.
        EXPECT_EQ(std::string(error).rfind(bytewise ? "socket recv failed" : "socket recv buffer too small", 0), 0u)
            << error;
        EXPECT_LT(std::strlen(buffer), sizeof(buffer));
        // The line that fits exactly, and the one after it.
        n = bytewise ? readcrlf1(p.server, buffer, sizeof(buffer), error, 10, 5)
                     : readcrlf(p.server, buffer, sizeof(buffer), error, 10, 5);
        EXPECT_EQ(n, 3);
        EXPECT_STREQ(buffer, "abc");
        // The last line goes through the block reader in both rounds, which shows that either one
        // leaves the stream at a line start.
        n = readcrlf(p.server, buffer, sizeof(buffer), error, 10, 5);
        EXPECT_EQ(n, 2);
        EXPECT_STREQ(buffer, "xy");
    }
}

TEST(SocketLines, TimeOutAndClose)
{
    Pair p;
    char buffer[16];
    char error[256] = "";
    auto start = std::chrono::steady_clock::now();
    // Nothing has been sent, so the read must end by itself after one second. The bounds below
    // leave slack for timer rounding and a busy machine.
    EXPECT_EQ(readcrlf(p.server, buffer, sizeof(buffer), error, 10, 1), -1);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(std::string(error).rfind("socket timed out", 0), 0u) << error;
    EXPECT_EQ(readcrlf1(p.server, buffer, sizeof(buffer), error, 10, 1), -1);
    EXPECT_EQ(std::string(error).rfind("socket timed out", 0), 0u) << error;

    // The peer closes after a line without its end.
    p.Send({"ab"});
    close(p.client);
    p.client = -1;
    // The block is taken on the first round, and the next recv reports the close. The result is 0,
    // but the unfinished line remains readable in the buffer.
    EXPECT_EQ(readcrlf(p.server, buffer, sizeof(buffer), error, 10, 5), 0);
    EXPECT_STREQ(buffer, "ab");
}

TEST(SocketLines, EachConnectionKeepsItsOwnBytes)
{
    Loopback loop;
    const int kConnections = 6;
    const int kLines = 200;
    std::vector<int> clients(kConnections), servers(kConnections);
    for (int i = 0; i < kConnections; ++i)
        loop.Connect(clients[i], servers[i]);

    // Interleaved on one thread: lines of A arrive together, B in between.
    {
        const char a[] = "a1\na2\n";
        const char b[] = "b1\n";
        // sizeof counts the final zero of the array, which must not go over the wire.
        SocketSendAll(clients[0], a, sizeof(a) - 1);
        SocketSendAll(clients[1], b, sizeof(b) - 1);
        char buffer[16];
        char error[256];
        EXPECT_EQ(readcrlf(servers[0], buffer, sizeof(buffer), error, 10, 5), 2);
        EXPECT_STREQ(buffer, "a1");
        EXPECT_EQ(readline(servers[1], buffer, sizeof(buffer), error), 3);
        EXPECT_STREQ(buffer, "b1\n");
        // "a2" arrived together with "a1" and must survive a read on another connection in
        // between. A buffer shared by the connections would fail here.
        EXPECT_EQ(readcrlf(servers[0], buffer, sizeof(buffer), error, 10, 5), 2);
        EXPECT_STREQ(buffer, "a2");
    }

    // Many threads, each reading its own connection at once.
    std::vector<std::thread> threads;
    // Each thread writes only its own element, and the main thread reads them after the joins, so
    // no lock is needed.
    std::vector<int> failures(kConnections, 0);
    for (int i = 0; i < kConnections; ++i) {
        // i is captured by value because the loop variable changes while the threads run. The
        // other variables outlive the threads.
        threads.emplace_back([&, i] {
            std::string all;
            // Every third line ends in a bare line feed and the others in CR LF, so both endings
            // reach both readers.
            for (int k = 0; k < kLines; ++k)
                all += "conn" + std::to_string(i) + " line " + std::to_string(k) + (k % 3 ? "\r\n" : "\n");
            std::thread writer([&] {
                // The lines are 13 to 16 bytes long, so blocks of 37 bytes hold more than one line
                // and often cut one in the middle.
                for (size_t pos = 0; pos < all.size(); pos += 37)
                    SocketSendAll(clients[i], all.data() + pos, std::min<size_t>(37, all.size() - pos));
            });
            for (int k = 0; k < kLines; ++k) {
                char buffer[64];
                char error[256];
                // Odd lines use readcrlf and even ones readline, so the two must leave the queue
                // in a state the other can continue from.
                int n = (k % 2) ? readcrlf(servers[i], buffer, sizeof(buffer), error, 10, 5)
                                : readline(servers[i], buffer, sizeof(buffer), error);
                std::string expected = "conn" + std::to_string(i) + " line " + std::to_string(k);
                std::string got(buffer);
                // readline keeps the line ending, so it is removed before the comparison.
                if (!(k % 2)) {
                    while (!got.empty() && (got.back() == '\n' || got.back() == '\r'))
                        got.pop_back();
                }
                if (n < 0 || got != expected)
                    ++failures[i];
            }
            writer.join();
        });
    }
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kConnections; ++i) {
        EXPECT_EQ(failures[i], 0) << i;
        close(clients[i]);
        close(servers[i]);
    }
}

TEST(SocketReads, ReadnAndReadline)
{
    Pair p;
    // The cuts fall inside the ten digits and inside "world", so readn and readline both have to
    // join pieces, and readn must stop before "hello".
    std::thread writer([&] { p.Send({"01234", "56789hello\nwor", "ld\nabcdef\n"}); });
    char buffer[16];
    char error[256];
    EXPECT_EQ(readn(p.server, buffer, 10, error), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(readline(p.server, buffer, sizeof(buffer), error), 6);
    EXPECT_STREQ(buffer, "hello\n");
    EXPECT_EQ(readline(p.server, buffer, sizeof(buffer), error), 6);
    EXPECT_STREQ(buffer, "world\n");
    writer.join();
    // abcdef and its line feed need 8 bytes: with 7 the rest stays for later.
    errno = 0;
    // The buffer takes "abcdef" and its final zero. The line feed does not fit, and the next call
    // returns it as a line of its own.
    EXPECT_EQ(readline(p.server, buffer, 7, error), -1);
    EXPECT_EQ(errno, EMSGSIZE);
    EXPECT_EQ(readline(p.server, buffer, sizeof(buffer), error), 1);
    EXPECT_STREQ(buffer, "\n");

    // The peer closes early: readn gives what came.
    const char three[] = "xyz";
    EXPECT_EQ(SocketSendOnce(p.client, three, 3), 0);
    // SocketSendOnce has closed the descriptor, so Pair must not close it a second time.
    p.client = -1;
    EXPECT_EQ(readn(p.server, buffer, 10, error), 3);
    // The three bytes were already taken by readn, so the close is all that is left to report.
    EXPECT_EQ(readline(p.server, buffer, sizeof(buffer), error), 0);
}

TEST(SocketAddresses, PortsHostsAndServices)
{
    sockaddr_in addr;
    char error[256];
    // A port, the code set_address must return and, when that is 0, the port number in host byte
    // order.
    struct Case {
        const char* port;
        int code;
        int expected;
    } cases[] = {{"8080", 0, 8080}, {"0x1F90", 0, 8080}, {"017", 0, 15}, {"http", 0, 80}, {"80x", 4206, 0},
                 {"65535", 0, 65535}, {"65536", 4206, 0}, {"99999", 4206, 0}, {"-1", 4206, 0}};
    for (const Case& c : cases) {
        error[0] = 0;
        EXPECT_EQ(set_address("127.0.0.1", c.port, &addr, "tcp", error), c.code) << c.port;
        if (c.code == 0) {
            EXPECT_EQ(ntohs(addr.sin_port), c.expected) << c.port;
            EXPECT_EQ(addr.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
        } else {
            // The last character tells which text to expect: "-1" and "65536" end in a digit and
            // were parsed as numbers, while "80x" does not and was looked up as a service.
            const bool number = std::isdigit(static_cast<unsigned char>(c.port[strlen(c.port) - 1]));
            EXPECT_EQ(std::string(error),
                      std::string(number ? "socket port out of range: " : "unknown socket service: ") + c.port);
        }
    }
    EXPECT_EQ(set_address(nullptr, "1", &addr, "tcp", error), 0);
    EXPECT_EQ(addr.sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(set_address("", "1", &addr, "tcp", error), ERR_SOCKET_GETHOSTNAME);
    EXPECT_EQ(std::string(error), "unknown socket host: ");
}

TEST(SocketAddresses, ServerOnAPortInUseAndRefusedClient)
{
    Loopback loop;
    int second = -1;
    char error[256];
    // The first listener still holds the port, and address reuse does not let a second socket bind
    // to a port that is being listened on.
    EXPECT_EQ(tcp_server(&second, "127.0.0.1", loop.port.c_str(), error), ERR_SOCKET_BIND);
    EXPECT_EQ(std::string(error).rfind("socket bind error: (", 0), 0u) << error;
    EXPECT_NE(std::string(error).find(std::strerror(EADDRINUSE)), std::string::npos) << error;
    // The socket existed before the bind failed, so tcp_server has stored it and the caller closes
    // it.
    EXPECT_GE(second, 0);
    close(second);

    // A port that is bound but not listening refuses connections.
    int bound = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr;
    // Zeroing also sets the port to 0, so the system picks one.
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    socklen_t len = sizeof(addr);
    getsockname(bound, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string port = std::to_string(ntohs(addr.sin_port));
    // Starts at 0, so the -1 checked below must have been stored by tcp_client.
    int client = 0;
    EXPECT_EQ(tcp_client(&client, "127.0.0.1", port.c_str(), error), ERR_SOCKET_CONNECT);
    EXPECT_EQ(client, -1);
    EXPECT_EQ(std::string(error).rfind("socket connect error to 127.0.0.1 " + port + ": (", 0), 0u) << error;
    // Kept open until here so that no other process can take the port and accept the connection.
    close(bound);
}

TEST(SocketErrors, FormatSocketError)
{
    char buffer[256];
    std::strcpy(buffer, "unchanged");
    std::string longText(300, 'x');
    // A nonzero errno left from earlier would add a system error to the text, so it is cleared
    // before the cases that expect none.
    errno = 0;
    EXPECT_EQ(FormatSocketError(buffer, 7, longText.c_str(), nullptr, nullptr), 7);
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_EQ(FormatSocketError(nullptr, 8, "x", nullptr, nullptr), 8);

    errno = 0;
    FormatSocketError(buffer, 1, "text", "name", "detail");
    // The name follows the text directly, so a text must bring its own blank, while the detail
    // gets one put before it.
    EXPECT_STREQ(buffer, "textname detail");
    errno = ECONNREFUSED;
    FormatSocketError(buffer, 1, "socket connect error to ", "host", "99");
    EXPECT_EQ(std::string(buffer), std::string("socket connect error to host 99: (") + std::to_string(ECONNREFUSED) +
                                        ") " + std::strerror(ECONNREFUSED));
    // A name that does not fit is left out; the buffer never overflows.
    std::string text(250, 't');
    errno = 0;
    FormatSocketError(buffer, 1, text.c_str(), "0123456789", "d");
    EXPECT_EQ(std::string(buffer), text + " d");
    EXPECT_TRUE(SocketsInitialised());
    EXPECT_EQ(InitSockets(), 0);
    FiniSockets();
}
