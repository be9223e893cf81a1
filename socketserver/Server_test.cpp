// carrowd as a process: command line, listener, client threads, limits, logs
// and daemon mode.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "socketserver/CarrowdTestSupport.h"

namespace {

using namespace carrowdtest;

const std::string kGrammars = std::string(CORVANE_SOURCE_DIR) + "/grammars";

class ServerTest : public ::testing::Test {
  protected:
    // The configuration of the server (and of the libraries it loads).
    void Configure(const std::string& carrowd) {
        std::string text = "StanRt/LogFile=" + scratch.Path("marrel.log") + "\nStanRt/GrammarPath=" + kGrammars +
                           "\n" + carrowd;
        setenv("CORVANE_CONFIG_FILE", scratch.Write("corvane.cfg", text).c_str(), 1);
    }
    void Start(const std::vector<std::string>& args = {"-D", "0"}, const std::string& program = CARROWD_PATH) {
        server.Start(program, args, scratch.Dir());
    }
    // Runs the program to its end: its exit status; stdout in out.
    int RunToEnd(const std::vector<std::string>& args, std::string& out, const std::string& tag) {
        ServerProcess p;
        p.Spawn(CARROWD_PATH, "carrowd", args, scratch.Dir(), tag);
        int status = p.Wait();
        out = ReadFile(p.out);
        return status;
    }
    static double Seconds(std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }

    TestScratch scratch;
    ServerProcess server;
};

TEST_F(ServerTest, CommandLineAndListenAddress) {
    Configure("");
    const std::string usage = "carrowd [-a] [-d | -s] [-lFile] [hostname] port\ncarrowd [-h | -v | -x]\n\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"a", "b", "c"}, 255, usage},
        {{"-"}, 255, usage},
        {{"-h"}, 0, usage},
        {{"5000", "-v"}, 0, "5.10.23.2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(RunToEnd(c.args, out, "run" + std::to_string(n++)), c.status) << c.args[0];
        EXPECT_EQ(out.substr(0, c.out.size()), c.out) << c.args[0];
        if (c.out == "5.10.23.2") {
            EXPECT_EQ(out, c.out);
        }
    }
    // With the port alone only 127.0.0.1 is served; another address is named.
    Start({"-D", "0"});
    EXPECT_EQ(server.host, "127.0.0.1");
    EXPECT_EQ(LineClient(server.port).Call("version"), "0\t5.10.23.2");
    server.Kill();
    Start({"-D", "0.0.0.0", "0"});
    EXPECT_EQ(server.host, "0.0.0.0");
    server.Kill();
    Configure("Carrowd/ListenHost=0.0.0.0\n");
    Start({"-D", "0"});
    EXPECT_EQ(server.host, "0.0.0.0");
}

TEST_F(ServerTest, OneReplyPerLineAndCleanUpAtTheEnd) {
    Configure("Carrowd/AuditFile=" + scratch.Path("audit.log") + "\n");
    Start();
    LineClient a(server.port);
    // Two lines in one piece: two replies, in order.
    ASSERT_TRUE(a.Send("version\nfoo\tbar\r\n"));
    EXPECT_EQ(a.ReadLine(), "0\t5.10.23.2");
    EXPECT_EQ(a.ReadLine(), "4500\tCall not recognised");
    EXPECT_EQ(a.Call(std::string(1023, 'x')), "4500\tCall not recognised");
    EXPECT_EQ(a.Call(std::string(1024, 'x')), "4502\tInput too long");
    EXPECT_EQ(a.Call("version"), "0\t5.10.23.2");

    // What a connection leaves open is closed when it ends: by quit, an empty line or a drop.
    // The server closes what a connection left open before it writes the
    // connection's last audit line: the test waits for that line.
    int ended = 0;
    auto closedLines = [&] {
        std::string text = ReadFile(scratch.Path("audit.log"));
        int n = 0;
        for (size_t at = text.find("closed on socket"); at != std::string::npos; at = text.find("closed on socket", at + 1))
            ++n;
        return n;
    };
    for (const char* end : {"quit\n", "\n", ""}) {
        LineClient b(server.port);
        ASSERT_EQ(b.Call("stanOpen\t0\tau_address.grm").rfind("0\t", 0), 0u) << end;
        EXPECT_EQ(b.Call("qzmGetMatchId"), "0\t1") << end;
        EXPECT_EQ(a.Call("stanGetProperties\tLocalActiveClientCount"), "0\t1");
        ASSERT_TRUE(b.Send(end));
        if (*end) {
            EXPECT_EQ(b.ReadLine(), "<closed>");
        }
        b.Close();
        ++ended;
        EXPECT_TRUE(WaitFor([&] { return closedLines() == ended; })) << end;
        EXPECT_EQ(a.Call("stanGetProperties\tLocalActiveClientCount"), "0\t0") << end;
        LineClient c(server.port);
        EXPECT_EQ(c.Call("qzmGetMatchId"), "0\t1") << "the id was freed";
        c.Close();
        ++ended;
        EXPECT_TRUE(WaitFor([&] { return closedLines() == ended; })) << end;
    }
    a.Close();
    std::string audit;
    EXPECT_TRUE(WaitFor([&] {
        audit = ReadFile(scratch.Path("audit.log"));
        return audit.find("(Count:0)") != std::string::npos && audit.find("Count:4)") == std::string::npos &&
               audit.find("closed on socket") != std::string::npos &&
               std::count(audit.begin(), audit.end(), '\n') == 14;
    })) << audit;
    EXPECT_EQ(audit.rfind("Client connected from IP 127.0.0.1 at port ", 0), 0u) << audit;
    EXPECT_NE(audit.find("; Count:1). 20"), std::string::npos) << audit;
}

TEST_F(ServerTest, ThreadLimitMakesTheThirdClientWait) {
    Configure("Carrowd/ThreadLimit=2\n");
    Start();
    LineClient a(server.port), b(server.port);
    EXPECT_EQ(a.Call("version"), "0\t5.10.23.2");
    EXPECT_EQ(b.Call("version"), "0\t5.10.23.2");
    auto start = std::chrono::steady_clock::now();
    LineClient c(server.port);
    EXPECT_EQ(c.ReadLine(30), "4504\tToo many connections");
    EXPECT_GE(Seconds(start), 9.0);
    EXPECT_EQ(c.ReadLine(), "<closed>");
    // A client that comes while the two are there is served once one leaves.
    LineClient d(server.port);
    ASSERT_TRUE(d.Send("version\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    a.Close();
    EXPECT_EQ(d.ReadLine(), "0\t5.10.23.2");
}

// With MaxCPUs=1 a line waits while another connection's long call runs.
TEST_F(ServerTest, MaxCpusBoundsTheCallsAtOnce) {
    Configure("Carrowd/MaxCPUs=1\n");
    Start();
    LineClient a(server.port), b(server.port);
    ASSERT_EQ(a.Call("qzmGetMatchId"), "0\t1");
    const std::string started = scratch.Path("started"), release = scratch.Path("release");
    ASSERT_EQ(a.Call("qzmReadMatchSpec\t1\tStarted=" + started + ";Hold=" + release), "0");
    ASSERT_TRUE(a.Send("qzmRunFullMatch\t1\n"));
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(started); }));
    // While the long call runs the other connection's line waits.
    ASSERT_TRUE(b.Send("version\n"));
    EXPECT_EQ(b.ReadLine(1), "<error>");
    scratch.Write("release", "");
    EXPECT_EQ(a.ReadLine(), "0");
    EXPECT_EQ(b.ReadLine(), "0\t5.10.23.2");
    EXPECT_NE(ReadFile(server.err).find("Max CPUs: 1\n"), std::string::npos);
}

TEST_F(ServerTest, SilentClientIsDropped) {
    Configure("Carrowd/IdleClientTimeOut=1\n");
    Start({"-D", "-l" + scratch.Path("errors.log"), "0"});
    LineClient a(server.port);
    EXPECT_EQ(a.Call("version"), "0\t5.10.23.2");
    EXPECT_EQ(a.ReadLine(10), "<closed>");
    EXPECT_EQ(ReadFile(scratch.Path("errors.log")).rfind("carrowd: socket timed out", 0), 0u);
}

// A client that sends requests and never reads the replies: once the socket
// buffers are full the server's send waits at most the idle time-out, then
// the client is dropped and its place is free for the next.
TEST_F(ServerTest, ClientThatNeverReadsIsDropped) {
    Configure("Carrowd/IdleClientTimeOut=1\nCarrowd/ThreadLimit=1\n");
    Start({"-D", "-l" + scratch.Path("errors.log"), "0"});
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    int small = 1024;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(server.port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    LineClient flood;
    flood.sock = s;
    // Requests until the server stops taking them (it waits in send).
    std::string requests;
    for (int i = 0; i < 4096; ++i) requests += "pafGetErrorDescription\t6405\n";
    auto quiet = std::chrono::steady_clock::now();
    while (Seconds(quiet) < 0.5) {
        ssize_t n = send(s, requests.data(), requests.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) quiet = std::chrono::steady_clock::now();
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto start = std::chrono::steady_clock::now();
    LineClient next(server.port);
    EXPECT_EQ(next.Call("version"), "0\t5.10.23.2");
    EXPECT_LT(Seconds(start), 8.0);
    EXPECT_TRUE(WaitFor([&] {
        return ReadFile(scratch.Path("errors.log")).find("carrowd: send timed out") != std::string::npos;
    })) << ReadFile(scratch.Path("errors.log"));
}

TEST_F(ServerTest, WithoutTheMatchLibrary) {
    Configure("");
    Start({"-D", "0"}, CARROWD_NORAZU_PATH);
    EXPECT_NE(ReadFile(server.err).find("Info (990): Match Library not loaded: "), std::string::npos);
    LineClient a(server.port);
    EXPECT_EQ(a.Call("qzmGetMatchId"), "992\tMatch library not loaded");
    EXPECT_EQ(a.Call("qzmFoo\t1"), "992\tMatch library not loaded");
    EXPECT_EQ(a.Call("version"), "0\t5.10.23.2");
}

// The daemon runs once per lock file, reads the configuration of its start
// directory, and is stopped by -x. Its program name (argument 0) is unique
// to the test, and so is its lock file.
TEST_F(ServerTest, DaemonRunsOnceAndStops) {
    const std::string name = "carrowd_t" + std::to_string(getpid());
    const std::string lock = "/tmp/" + name + ".lock";
    unlink(lock.c_str());
    // Whatever happens below, no daemon of this test outlives it.
    struct Reaper {
        std::string lock, name;
        ~Reaper() {
            long pid = std::atol(ReadFile(lock).c_str());
            if (pid > 0 && ReadFile("/proc/" + std::to_string(pid) + "/cmdline").find(name) != std::string::npos)
                kill(static_cast<pid_t>(pid), SIGKILL);
            unlink(lock.c_str());
        }
    } reaper{lock, name};
    scratch.Write("start/.corvane", "StanRt/LogFile=" + scratch.Path("marrel.log") + "\nStanRt/GrammarPath=" +
                                        kGrammars + "\nCarrowd/AuditFile=audit.log\n");
    unsetenv("CORVANE_CONFIG_FILE");
    // A free port: taken and given back (the daemon cannot name its own).
    int probe = -1;
    char error[256];
    ASSERT_EQ(tcp_server(&probe, "127.0.0.1", "0", error), 0);
    sockaddr_in address;
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    const std::string port = std::to_string(ntohs(address.sin_port));

    ServerProcess first, second, stop;
    // The daemon sets its own file mode mask, whatever it inherits.
    mode_t mask = umask(0);
    first.Spawn(CARROWD_PATH, name, {"-a", port}, scratch.Dir(), "first", scratch.Path("start"));
    umask(mask);
    EXPECT_EQ(first.Wait(), 0);
    LineClient a;
    ASSERT_TRUE(WaitFor([&] {
        char e[256];
        int s = -1;
        if (tcp_client(&s, "127.0.0.1", port.c_str(), e) != 0) return false;
        a.sock = s;
        return true;
    }));
    EXPECT_EQ(a.Call("version"), "0\t5.10.23.2");
    struct stat st;
    ASSERT_EQ(stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());

    // A second daemon fails its start with a status, before it forks.
    second.Spawn(CARROWD_PATH, name, {"-a", "0"}, scratch.Dir(), "second", scratch.Path("start"));
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_EQ(ReadFile(second.err), name + ": daemon already running\n");

    ServerProcess busy;
    busy.Spawn(CARROWD_PATH, name + "b", {"-a", port}, scratch.Dir(), "busy", scratch.Path("start"));
    EXPECT_EQ(busy.Wait(), 106);  // the socket code 4202 of the bind, in eight bits
    EXPECT_NE(ReadFile(busy.err).find(name + "b: socket bind error: (98) Address already in use"), std::string::npos)
        << ReadFile(busy.err);
    EXPECT_NE(access(("/tmp/" + name + "b.lock").c_str(), F_OK), 0);

    stop.Spawn(CARROWD_PATH, name, {"-x"}, scratch.Dir(), "stop");
    EXPECT_EQ(stop.Wait(), 0);
    EXPECT_EQ(ReadFile(stop.err), "Shutdown signal sent to " + name + "\n");
    EXPECT_EQ(a.ReadLine(), "<closed>");
    EXPECT_TRUE(WaitFor([&] { return access(lock.c_str(), F_OK) != 0; }));
    // The audit file named relative to the start directory is there, made
    // under the mask 027.
    EXPECT_NE(ReadFile(scratch.Path("start/audit.log")).find("Client connected from IP 127.0.0.1"), std::string::npos);
    ASSERT_EQ(stat(scratch.Path("start/audit.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
