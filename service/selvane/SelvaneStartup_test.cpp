// The command line of selvane and its start-up failures, on the real program.

#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/opensslv.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace {

using selvanetest::Selvane;

const char kUsageFirstLine[] = "selvane [-a] [-d | -s] [-w[directory]] [-llogfile] [port] [-e sslport]\n";

TEST(SelvaneCommandLineTest, ArgumentsAndExitValues) {
    struct Case {
        std::vector<std::string> args;
        int status;  // the exit value as the shell sees it
        std::string out;  // the start of standard output
        std::string err = "";  // a text standard error holds
    };
    const Case cases[] = {
        {{}, 255, kUsageFirstLine},
        {{"-e"}, 252, std::string("No SSL port specified\n") + kUsageFirstLine},
        {{"-e", "0"}, 250, "No SSL port specified\n"},
        {{"0"}, 249, kUsageFirstLine, "selvane: '0' is no port (1 to 65535)\n"},
        {{"99999"}, 255, kUsageFirstLine, "selvane: '99999' is no port (1 to 65535)\n"},
        {{"abc"}, 255, kUsageFirstLine, "selvane: 'abc' is no port"},
        {{"8080", "8081"}, 255, kUsageFirstLine},
        {{"-q", "8080"}, 255, kUsageFirstLine, "selvane: unknown option '-q'"},
        {{"--participate"}, 255, kUsageFirstLine},
        {{"-h", "8080"}, 0, kUsageFirstLine},
        {{"-v"}, 0, "5.10.89.4"},
        {{"--version-ssl-build"}, 0, std::string("OpenSSL ") + OPENSSL_VERSION_STR},
    };
    TestScratch scratch;
    for (const Case& c : cases) {
        Selvane s(scratch.Dir());
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(s.Run(c.args), c.status) << joined;
        EXPECT_EQ(s.Out().substr(0, c.out.size()), c.out) << joined;
        EXPECT_NE(s.Err().find(c.err), std::string::npos) << joined << ": " << s.Err();
        if (c.args == std::vector<std::string>{"-v"}) {
            EXPECT_EQ(s.Out(), "5.10.89.4");
        }
        if (c.args == std::vector<std::string>{"-h", "8080"}) {
            EXPECT_NE(s.Out().find("   --debug-time   Show time taken for each request\n"), std::string::npos);
        }
    }
    Selvane s(scratch.Dir());
    EXPECT_EQ(s.Run({"--version-ssl"}), 0);
    EXPECT_NE(s.Out(), "1.0.2q");
    EXPECT_EQ(s.Out().find('\n'), std::string::npos);
}

TEST(SelvaneStartupTest, SettingsThatStopStartUp) {
    struct Case {
        std::string config;
        std::string message;
    };
    std::string plugin = std::string(CORVANE_LIB_DIR) + "/libauthplugin.so";
    const Case cases[] = {
        {"Selvane/AuthenticationDLL=" + plugin + "\n",
         "AuthenticationDLL defined, but AuthenticationFunction or AuthenticationFunction2/3 not defined\n"},
        {"Selvane/AuthenticationDLL=" + plugin + "\nSelvane/LogFunction=LogRequest\n",
         "AuthenticationDLL defined, but AuthenticationFunction or AuthenticationFunction2/3 not defined\n"},
        {"Selvane/LogFunction=LogRequest\n", "LogFunction defined, but AuthenticationDLL not defined\n"},
        {"Selvane/AuthenticationDLL=" + plugin + "\nSelvane/AuthenticationFunction=NoSuchFunction\n",
         "Cannot find AuthenticationFunction 'NoSuchFunction'\n"},
        {"Selvane/AuthenticationDLL=/no/such/plugin.so\n", "Error in opening AuthenticationDLL '/no/such/plugin.so': "},
        {"Selvane/LogErrorStream=errors.txt\n", "Invalid value for LogErrorStream\n"},
        {"Selvane/TokenKey=1234\n", "Invalid value for TokenKey"},
    };
    TestScratch scratch;
    for (const Case& c : cases) {
        Selvane s(scratch.Dir());
        s.Config(c.config);
        EXPECT_EQ(s.Run({std::to_string(selvanetest::FreePort())}), 255) << c.config;
        EXPECT_NE(s.Err().find(c.message), std::string::npos) << s.Err();
    }
}

TEST(SelvaneStartupTest, LibrariesItNeedsAndOnesItCanDoWithout) {
    TestScratch scratch;
    std::string lib = CORVANE_LIB_DIR;
    // Without the address-file library the service does not start.
    std::string noWendle = selvanetest::PortableSelvane(scratch.Path("nowendle"), {{"libmarrel.so", lib + "/libmarrel.so"}});
    Selvane s(scratch.Dir());
    EXPECT_EQ(s.Run({std::to_string(selvanetest::FreePort())}, noWendle), 990 & 255);
    EXPECT_NE(s.Err().find(". Error 990 in loading Paf library\n"), std::string::npos) << s.Err();

    // Without the matching library it starts and serves.
    std::string noRazu = selvanetest::PortableSelvane(
        scratch.Path("norazu"), {{"libmarrel.so", lib + "/libmarrel.so"}, {"libwendle.so", lib + "/libwendle.so"}});
    Selvane served(scratch.Dir());
    ASSERT_TRUE(served.Start({}, false, noRazu)) << served.Err();
    EXPECT_NE(served.Err().find("Error 990 in loading Match library\n"), std::string::npos) << served.Err();
    selvanetest::HttpClient client(served.port);
    EXPECT_EQ(client.Get("/ostrel.wsdl").status, 200);
}

TEST(SelvaneStartupTest, ListensOnLoopbackUnlessToldOtherwise) {
    TestScratch scratch;
    Selvane s(scratch.Dir());
    ASSERT_TRUE(s.Start()) << s.Err();
    EXPECT_TRUE(selvanetest::Accepts(s.port, "127.0.0.1"));
    EXPECT_FALSE(selvanetest::Accepts(s.port, "127.0.0.2"));
    s.Stop();

    Selvane all(scratch.Dir());
    all.Config("Selvane/ListenHost=0.0.0.0\n");
    ASSERT_TRUE(all.Start()) << all.Err();
    EXPECT_TRUE(selvanetest::Accepts(all.port, "127.0.0.2"));
}

// A stop lets a request in progress finish with its whole reply, while a
// kept-alive connection that waits for its next request ends at once.
TEST(SelvaneStopTest, RequestInProgressFinishesAndIdleConnectionsDoNotHoldTheStop) {
    using namespace std::chrono;
    TestScratch scratch;
    Selvane s(scratch.Dir());
    ASSERT_TRUE(s.Start()) << s.Err();
    const std::string body = selvanetest::SoapRequest("ns2", "GetServerList", "");
    selvanetest::HttpClient idle(s.port), busy(s.port);
    // Both connections have been served once and wait for their next request.
    ASSERT_EQ(idle.Post("/soap", body).status, 200);
    selvanetest::HttpReply first = busy.Post("/soap", body);
    ASSERT_EQ(first.status, 200);
    // The next request arrives in two parts with the stop between them; its
    // first part may still wait to be read when the stop comes, but it has
    // arrived: bytes that come with the stop itself may find the connection
    // shut already.
    std::string head = "POST /soap HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
                       "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    ASSERT_TRUE(busy.Send(head + body.substr(0, body.size() / 2)));
    std::this_thread::sleep_for(milliseconds(300));
    auto stopped = steady_clock::now();
    s.process.Signal(SIGTERM);
    EXPECT_TRUE(idle.ClosedByServer(5000));
    EXPECT_LT(steady_clock::now() - stopped, seconds(2));
    // The program waits for the request in progress.
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_FALSE(s.process.Exited()) << s.Err();
    ASSERT_TRUE(busy.Send(body.substr(body.size() / 2)));
    selvanetest::HttpReply second = busy.ReadReply(20);
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, first.body);
    EXPECT_EQ(s.process.Wait(), 0) << s.Err();
    EXPECT_TRUE(busy.ClosedByServer());
}

// With one connection served at a time (Threading=Single) a stop ends as it
// does with a thread per connection: a kept-alive connection waiting for its
// next request ends at once, a request in progress gets its whole reply, and
// the program ends with status 0.
TEST(SelvaneStopTest, SingleThreadedStopsAsThreadedDoes) {
    using namespace std::chrono;
    const std::string body = selvanetest::SoapRequest("ns2", "GetServerList", "");
    const std::string head = "POST /soap HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
                             "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    for (const char* threading : {"", "Single"}) {
        for (bool inProgress : {false, true}) {
            TestScratch scratch;
            Selvane s(scratch.Dir());
            if (*threading) s.Config(std::string("Selvane/Threading=") + threading + "\n");
            ASSERT_TRUE(s.Start()) << s.Err();
            selvanetest::HttpClient client(s.port);
            selvanetest::HttpReply first = client.Post("/soap", body);
            ASSERT_EQ(first.status, 200) << threading;
            if (inProgress) {
                ASSERT_TRUE(client.Send(head + body.substr(0, body.size() / 2)));
                // The first part is read before the stop: bytes that arrive
                // with the stop itself may find the connection shut already.
                std::this_thread::sleep_for(milliseconds(300));
            }
            auto stopped = steady_clock::now();
            s.process.Signal(SIGTERM);
            if (inProgress) {
                std::this_thread::sleep_for(milliseconds(200));
                EXPECT_FALSE(s.process.Exited()) << threading;
                ASSERT_TRUE(client.Send(body.substr(body.size() / 2)));
                selvanetest::HttpReply second = client.ReadReply(20);
                EXPECT_EQ(second.status, 200) << threading;
                EXPECT_EQ(second.body, first.body) << threading;
            }
            EXPECT_TRUE(client.ClosedByServer(5000)) << threading << " " << inProgress;
            EXPECT_TRUE(WaitUntil([&] { return s.process.Exited(); }, 5000)) << threading << " " << inProgress;
            EXPECT_LT(steady_clock::now() - stopped, seconds(5)) << threading << " " << inProgress;
            EXPECT_EQ(s.process.Wait(), 0) << threading << " " << s.Err();
            EXPECT_EQ(s.Err().find("still running"), std::string::npos) << s.Err();
        }
    }
}

// selvane -a in a folder of its own, its lock file there too (TempDir). The
// daemons, orphaned by the program that started them, become children of
// this process, so that their ends can be seen and any left over is ended.
class SelvaneDaemonTest : public testing::Test {
  protected:
    void SetUp() override {
        const char* config = getenv("CORVANE_CONFIG_FILE");
        hadConfig = config != nullptr;
        if (config) oldConfig = config;
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        std::filesystem::create_directories(scratch.Path("locks"));
        std::filesystem::create_directories(scratch.Path("start/grammars"));
        scratch.Write("start/grammars/echo.grm",
                      "\\OUTPUT_FIELDS DELIMITED \"\\t\"\n4000 ALL everything\n\\POST_PARSE {\n  ALL = INPUT\n}\n");
    }
    void TearDown() override {
        pid_t pid = Daemon();
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        if (hadConfig)
            setenv("CORVANE_CONFIG_FILE", oldConfig.c_str(), 1);
        else
            unsetenv("CORVANE_CONFIG_FILE");
    }

    std::string Settings() const {
        return "StanRt/GrammarPath=" + scratch.Path("start/grammars") + "\nSelvane/TempDir=" + scratch.Path("locks") +
               "\n";
    }
    std::string LockFile() const { return scratch.Path("locks/selvane.lock"); }
    // The daemon named in the lock file, 0 when none.
    pid_t Daemon() const { return static_cast<pid_t>(std::atol(TestScratch::ReadAll(LockFile()).c_str())); }

    // selvane -a on a free port (another one when a port was taken
    // meanwhile): the status of the starting program.
    int StartDaemon(Selvane& s, const std::vector<std::string>& extra = {}) {
        int status = -1;
        for (int attempt = 0; attempt < 5; ++attempt) {
            s.port = selvanetest::FreePort();
            std::vector<std::string> args{"-a"};
            args.insert(args.end(), extra.begin(), extra.end());
            args.push_back(std::to_string(s.port));
            status = s.Run(args);
            if (s.Err().find("Address already in use") == std::string::npos) break;
        }
        return status;
    }

    // Stops the daemon by selvane -x: its exit status.
    int StopDaemon(Selvane& s) {
        pid_t pid = Daemon();
        EXPECT_GT(pid, 0);
        EXPECT_EQ(s.Run({"-x"}), 0) << s.Err();
        int status = -1;
        EXPECT_TRUE(WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
        return status;
    }

    TestScratch scratch;
    bool hadConfig = false;
    std::string oldConfig;
};

// A daemon runs in a temporary directory, yet it and the libraries it loads
// read the configuration file of the folder it was started in, found there
// or named relative to it by CORVANE_CONFIG_FILE. The starting program ends
// once the daemon listens.
TEST_F(SelvaneDaemonTest, ServesWithTheSettingsOfItsStartFolder) {
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "CORVANE_CONFIG_FILE" : ".corvane");
        Selvane s(scratch.Path("start"));
        std::filesystem::remove(scratch.Path("start/.corvane"));
        if (named) {
            scratch.Write("start/conf/corvane.cfg", Settings());
            setenv("CORVANE_CONFIG_FILE", "conf/corvane.cfg", 1);
        } else {
            s.Config(Settings());
            unsetenv("CORVANE_CONFIG_FILE");
        }
        ASSERT_EQ(StartDaemon(s), 0) << s.Err();
        EXPECT_TRUE(selvanetest::Accepts(s.port));
        ASSERT_GT(Daemon(), 0);
        selvanetest::HttpClient client(s.port);
        selvanetest::HttpReply r = client.Get("/rest/stan/standardise?grammar=echo.grm&input=abc&f=json");
        EXPECT_EQ(r.body, "{\"OutputFields\":{\"ALL\":\"abc\"}}");
        client.Close();
        int end = StopDaemon(s);
        EXPECT_TRUE(WIFEXITED(end) && WEXITSTATUS(end) == 0) << end;
        EXPECT_NE(s.Err().find("Shutdown signal sent to selvane"), std::string::npos) << s.Err();
        EXPECT_FALSE(std::filesystem::exists(LockFile()));
    }
}

// A start that fails, before the fork or in the daemon after it, ends the
// starting program with a non-zero status and says why; no daemon stays,
// and no lock file.
TEST_F(SelvaneDaemonTest, FailedStartsReachTheStartingProgram) {
    // A port that something else listens on.
    int busy = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(busy, 1), 0);
    ASSERT_EQ(getsockname(busy, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const std::string busyPort = std::to_string(ntohs(a.sin_port));
    struct Case {
        const char* label;
        std::string settings;
        std::vector<std::string> args;  // before the port
        std::string message;
    };
    const Case cases[] = {
        {"port taken", "", {"-a", busyPort}, "Address already in use"},
        {"TLS key file missing", "Selvane/SSL/KeyFile=" + scratch.Path("missing.pem") + "\n",
         {"-a", "-e", std::to_string(selvanetest::FreePort()), std::to_string(selvanetest::FreePort())},
         "Can't find or read certificate in private key PEM file"},
        {"MinTLS refused", "Selvane/SSL/MinTLS=1.0\n",
         {"-a", "-e", std::to_string(selvanetest::FreePort()), std::to_string(selvanetest::FreePort())},
         "selvane doesn't yet support TLS version 1.0"},
    };
    for (const Case& c : cases) {
        Selvane s(scratch.Path("start"));
        s.Config(Settings() + c.settings);
        EXPECT_NE(s.Run(c.args), 0) << c.label;
        EXPECT_NE(s.Err().find(c.message), std::string::npos) << c.label << ": " << s.Err();
        EXPECT_EQ(s.Err().find("server started"), std::string::npos) << c.label << ": " << s.Err();
        EXPECT_FALSE(std::filesystem::exists(LockFile())) << c.label;
    }
    close(busy);

    // A second daemon on the same lock file.
    Selvane first(scratch.Path("start")), second(scratch.Path("start"));
    first.Config(Settings());
    ASSERT_EQ(StartDaemon(first), 0) << first.Err();
    pid_t running = Daemon();
    EXPECT_EQ(StartDaemon(second), 1) << second.Err();
    EXPECT_NE(second.Err().find("selvane: daemon already running\n"), std::string::npos) << second.Err();
    EXPECT_FALSE(selvanetest::Accepts(second.port));
    EXPECT_EQ(Daemon(), running);
    EXPECT_TRUE(selvanetest::Accepts(first.port));
    int end = StopDaemon(first);
    EXPECT_TRUE(WIFEXITED(end) && WEXITSTATUS(end) == 0) << end;
}

// The start line comes once the port is bound, with the address it serves;
// a start that cannot bind does not claim to have started.
TEST(SelvaneStartLineTest, NamesTheAddressOnceBound) {
    TestScratch scratch;
    Selvane s(scratch.Dir());
    ASSERT_TRUE(s.Start()) << s.Err();
    ASSERT_TRUE(WaitUntil([&] { return s.Err().find("server started") != std::string::npos; })) << s.Err();
    EXPECT_NE(s.Err().find("selvane: Ostrel SOAP server started (v 5.10.89.4) on 127.0.0.1:" + std::to_string(s.port) +
                           "\n"),
              std::string::npos)
        << s.Err();
    Selvane again(scratch.Path("again"));
    std::filesystem::create_directories(again.dir);
    EXPECT_EQ(again.Run({std::to_string(s.port)}), 255);
    EXPECT_NE(again.Err().find("Address already in use"), std::string::npos) << again.Err();
    EXPECT_EQ(again.Err().find("server started"), std::string::npos) << again.Err();
}

// The backlog of the TCP socket listening on the loopback port, as the
// kernel keeps it (-1 when none is found).
int ListenBacklog(int port) {
    int s = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (s < 0) return -1;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    query.request.sdiag_family = AF_INET;
    query.request.sdiag_protocol = IPPROTO_TCP;
    query.request.idiag_states = 1u << TCP_LISTEN;
    int backlog = -1;
    if (send(s, &query, sizeof query, 0) == static_cast<ssize_t>(sizeof query)) {
        char buffer[65536];
        for (bool done = false; !done;) {
            ssize_t n = recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, static_cast<unsigned>(n));
                 h = NLMSG_NEXT(h, n)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                auto* m = static_cast<inet_diag_msg*>(NLMSG_DATA(h));
                if (ntohs(m->id.idiag_sport) == port) backlog = static_cast<int>(m->idiag_wqueue);
            }
        }
    }
    close(s);
    return backlog;
}

// The system's bound of a listen backlog.
int Somaxconn() {
    int n = 0;
    std::ifstream("/proc/sys/net/core/somaxconn") >> n;
    return n > 0 ? n : SOMAXCONN;
}

// The ports listen with the system's backlog unless Backlog sets another.
TEST(SelvaneStartupTest, ListensWithTheSystemsBacklog) {
    TestScratch scratch;
    Selvane byDefault(scratch.Dir());
    ASSERT_TRUE(byDefault.Start()) << byDefault.Err();
    EXPECT_EQ(ListenBacklog(byDefault.port), Somaxconn());
    byDefault.Stop();
    Selvane set(scratch.Dir());
    set.Config("Selvane/Backlog=37\n");
    ASSERT_TRUE(set.Start()) << set.Err();
    EXPECT_EQ(ListenBacklog(set.port), 37);
}

// The default MaxCPUs counts the processors the service may run on, not all
// those the machine has: on one processor it suggests one connection.
TEST(SelvaneStartupTest, CountsTheProcessorsItMayRunOn) {
    cpu_set_t mine;
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    int first = 0;
    while (!CPU_ISSET(first, &mine)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    TestScratch scratch;
    Selvane server(scratch.Dir());
    // The service inherits the affinity of the thread that starts it.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    bool started = server.Start({"-d"});
    sched_setaffinity(0, sizeof mine, &mine);
    ASSERT_TRUE(started) << server.Err();
    selvanetest::HttpClient client(server.port);
    std::string reply =
        client.Post("/soap", selvanetest::SoapRequest("ns1", "GetProperties",
                                                      "<Database></Database><Name>SuggestedMaximumConnections</Name>"))
            .body;
    EXPECT_EQ(selvanetest::XmlValue(reply, "Result"), "1") << reply;
    EXPECT_NE(server.Err().find("Max CPUs: 2\n"), std::string::npos) << server.Err();
}

// The start tells what the service will serve: its grammar folder and
// whether it is there, the reference sets named, and each setting it will
// not read (a key it does not know, one written outside its section).
TEST(SelvaneStartupTest, TellsWhatItWillServe) {
    TestScratch scratch;
    std::filesystem::create_directories(scratch.Path("grammars"));
    std::filesystem::create_directories(scratch.Path("set"));
    struct Case {
        std::string config;
        std::vector<std::string> said, unsaid;
    };
    const Case cases[] = {
        {"StanRt/GrammarPath=" + scratch.Path("grammars") + "\nARF/AU/sample=" + scratch.Path("set") +
             "\nARF/NZ/other=" + scratch.Path("set") + "\nSelvane/MaxCPUs=4\nSelvane/SSL/ServerId=x\n",
         {"selvane: grammar folder " + scratch.Path("grammars") + "\n", "AU.sample", "NZ.other"},
         {"no such folder", "warning"}},
        {"StanRt/GrammarPath=" + scratch.Path("nothing") + "\nPafDir=" + scratch.Path("gone") +
             "\nSelvane/MaxCPU=4\nSelvane/maxcpus=3\nTempDir=/tmp\nSelvane/Sssl/KeyFile=k\n",
         {"selvane: grammar folder " + scratch.Path("nothing") + " (no such folder)\n",
          "the default (PafDir) " + scratch.Path("gone") + " (no such folder)",
          "selvane: warning: Selvane/MaxCPU is no setting of selvane and is not read\n",
          "selvane: warning: TempDir is outside section Selvane and is not read (Selvane/TempDir?)\n",
          "selvane: warning: Selvane/Sssl/... is no section of selvane and is not read\n"},
         {"maxcpus is no"}},
        {"", {"grammar folder not set", "no reference sets named"}, {"warning"}},
    };
    for (const Case& c : cases) {
        Selvane server(scratch.Dir());
        server.Config(c.config);
        ASSERT_TRUE(server.Start()) << server.Err();
        ASSERT_TRUE(WaitUntil([&] { return server.Err().find("server started") != std::string::npos; }));
        std::string err = server.Err();
        for (const std::string& text : c.said) EXPECT_NE(err.find(text), std::string::npos) << text << "\n" << err;
        for (const std::string& text : c.unsaid) EXPECT_EQ(err.find(text), std::string::npos) << text << "\n" << err;
        server.Stop();
    }
}

}  // namespace
