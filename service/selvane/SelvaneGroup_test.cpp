// A group of real selvane servers on loopback ports: a master, participants
// that join it at start-up and leave it at shutdown, and the server list by
// grammar checksums that any member answers.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "common/sealing/Tea.h"
#include "service/testlib/SelvaneTestSupport.h"
#include "service/testlib/SoapStubServer.h"
#include "service/testlib/TestCertificates.h"

namespace {

using selvanetest::Field;
using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::Properties;
using selvanetest::Selvane;
using selvanetest::SoapRequest;
using selvanetest::XmlValue;
using selvanetest::XmlValues;

const std::string kGrammars = std::string(CORVANE_SOURCE_DIR) + "/grammars";

class GroupTest : public testing::Test {
  protected:
    // A member in folder name on a port chosen here, so that its URL can
    // stand in the settings; extra settings appended.
    Selvane& Member(const std::string& name, const std::string& extra, int port = 0,
                    const std::string& program = SELVANE_PATH, int tlsPort = 0) {
        std::string dir = scratch.Path(name);
        std::filesystem::create_directories(dir);
        servers.push_back(std::make_unique<Selvane>(dir));
        Selvane& s = *servers.back();
        s.port = port ? port : selvanetest::FreePort();
        s.Config("StanRt/GrammarPath=" + scratch.Path(grammarFolder) +
                 "\nSelvane/Grammars/1=au_address.grm\n"
                 "Selvane/Grammars/2=echo.grm\nSelvane/Distributed/MyUrl=" +
                 Url(s) + "\n" + extra);
        s.tlsPort = tlsPort;
        std::vector<std::string> args{std::to_string(s.port)};
        if (tlsPort) args.insert(args.end(), {"-e", std::to_string(tlsPort)});
        EXPECT_TRUE(s.process.Spawn(program, "selvane", args, dir, "selvane", dir));
        EXPECT_TRUE(WaitUntil([&] {
            return s.process.Exited() ||
                   (selvanetest::Accepts(s.port) && (!tlsPort || selvanetest::Accepts(tlsPort)));
        })) << s.Err();
        return s;
    }
    static std::string Url(const Selvane& s) { return "http://127.0.0.1:" + std::to_string(s.port); }

    void SetUp() override {
        scratch.Write("grammars/au_address.grm", TestScratch::ReadAll(kGrammars + "/au_address.grm"));
        scratch.Write("grammars/au_address_tables.txt",
                      TestScratch::ReadAll(kGrammars + "/au_address_tables.txt"));
        scratch.Write(
            "grammars/echo.grm",
            "\\OUTPUT_FIELDS DELIMITED \"\\t\"\n4000 ALL everything\n\\POST_PARSE {\n  ALL = INPUT\n}\n");
    }

    static std::string Call(const Selvane& s, const std::string& operation, const std::string& fields) {
        HttpClient client(s.port);
        return client.Post("/soap", SoapRequest("ns2", operation, fields)).body;
    }
    static std::string ServerList(const Selvane& s, const std::vector<std::string>& grammars) {
        std::string items;
        for (const std::string& g : grammars) items += Field("ns2", "item", g);
        return Call(s, "GetServerList", Field("ns2", "GrammarList", items));
    }
    static std::vector<std::string> Urls(const Selvane& s, const std::vector<std::string>& grammars = {}) {
        return XmlValues(ServerList(s, grammars), "item");
    }

    TestScratch scratch;
    std::string grammarFolder = "grammars";
    std::vector<std::unique_ptr<Selvane>> servers;
};

using List = std::vector<std::string>;

// A SOAP request of the second namespace over TLS (the server not verified): the reply.
std::string TlsCall(int port, const std::string& operation, const std::string& fields) {
    std::string body = SoapRequest("ns2", operation, fields);
    std::string request =
        "POST /soap HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
        "Content-Type: text/xml\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    int s = selvanetest::ConnectTcp(port);
    std::string reply;
    if (s >= 0) {
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, s);
        if (SSL_connect(ssl) == 1 && SSL_write(ssl, request.data(), static_cast<int>(request.size())) > 0) {
            char block[4096];
            int n;
            while ((n = SSL_read(ssl, block, sizeof block)) > 0) reply.append(block, static_cast<size_t>(n));
        }
        SSL_free(ssl);
        close(s);
    }
    SSL_CTX_free(ctx);
    return reply;
}

TEST_F(GroupTest, OneServerListsItselfAndChecksGrammars) {
    Selvane& s = Member("alone", "Selvane/Distributed/MyExternalUrl=http://public.example/\n");
    EXPECT_EQ(Urls(s), List{"http://public.example/"});
    EXPECT_EQ(Urls(s, {"au_address.grm", "echo.grm"}), List{"http://public.example/"});
    std::string refused = ServerList(s, {"au_address.grm", "other.grm"});
    EXPECT_EQ(XmlValue(refused, "ErrorString"), "Grammar not available: other.grm") << refused;
    EXPECT_TRUE(XmlValues(refused, "item").empty());
    std::string missing = ServerList(s, {"../au_address.grm"});
    EXPECT_EQ(XmlValue(missing, "ErrorString"), "Grammar not available: ../au_address.grm") << missing;
}

TEST_F(GroupTest, MembersJoinAreForwardedListedByChecksumAndLeave) {
    // The members' ports are taken before the master starts, so that it can list them.
    int p1 = selvanetest::FreePort(), p2 = selvanetest::FreePort(), unlisted = selvanetest::FreePort();
    Selvane& master =
        Member("master", "Selvane/Distributed/Members/1=http://127.0.0.1:" + std::to_string(p1) +
                             "\nSelvane/Distributed/Members/2=HTTP://127.0.0.1:" + std::to_string(p2) + "\n");
    std::string join = "Selvane/Distributed/MasterServer=" + Url(master) + "\n";
    Selvane& one = Member("one", join, p1);
    // The master lists the member before the member has read the master's answer.
    ASSERT_TRUE(WaitUntil([&] { return Urls(master).size() == 2 && Urls(one).size() == 2; }))
        << master.Err() << one.Err();
    EXPECT_EQ(Urls(master), (List{Url(master), Url(one)}));
    EXPECT_EQ(Urls(one), (List{Url(one), Url(master)}));
    EXPECT_EQ(Urls(master, {"au_address.grm", "echo.grm"}), (List{Url(master), Url(one)})) << master.Err();
    EXPECT_EQ(Urls(one, {"au_address.grm"}), (List{Url(one), Url(master)})) << one.Err();

    // A server the master does not list is refused and told why.
    Selvane& other = Member("other", join, unlisted);
    std::string refusal =
        "Server rejected participation request: Server '" + Url(other) + "' is not a listed member";
    EXPECT_TRUE(WaitUntil([&] { return other.Err().find(refusal) != std::string::npos; })) << other.Err();
    EXPECT_EQ(Urls(master), (List{Url(master), Url(one)}));

    // A second member is forwarded to the first.
    Selvane& two = Member("two", join, p2);
    EXPECT_TRUE(WaitUntil([&] { return Urls(one).size() == 3 && Urls(two).size() == 3; }))
        << one.Err() << master.Err() << two.Err();
    EXPECT_EQ(Urls(one), (List{Url(one), Url(master), Url(two)}));
    EXPECT_EQ(Urls(two), (List{Url(two), Url(master), Url(one)}));

    // At shutdown a member leaves the lists of the others.
    one.process.Signal(SIGTERM);
    EXPECT_EQ(one.process.Wait(), 0) << one.Err();
    EXPECT_TRUE(WaitUntil([&] { return Urls(master).size() == 2 && Urls(two).size() == 2; }))
        << master.Err() << two.Err();
    EXPECT_EQ(Urls(master), (List{Url(master), Url(two)}));
    EXPECT_EQ(Urls(two), (List{Url(two), Url(master)}));
}

// A listening socket on the loopback port whose queue of connections is full,
// so that the kernel drops further connection requests: a peer that never
// answers a connect. Closed with the object.
class SilentPort {
  public:
    explicit SilentPort(int port) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok = bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener, 0) == 0;
        for (int i = 0; ok && i < 3; ++i) {
            int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(c);
        }
    }
    ~SilentPort() {
        for (int c : fillers) close(c);
        close(listener);
    }
    bool ok = false;

  private:
    int listener = -1;
    std::vector<int> fillers;
};

// A member gone silent (connections to it never answered) holds the others'
// calls to it for their time-out only: the master's shutdown, which tells
// every member it leaves, ends within seconds instead of the system's
// minutes-long connect time-out.
TEST_F(GroupTest, SilentMemberDelaysShutdownByTheTimeOutOnly) {
    int port = selvanetest::FreePort();
    Selvane& master = Member("master", "Selvane/Distributed/Members/1=http://127.0.0.1:" + std::to_string(port) + "\n");
    Selvane& one = Member("one", "Selvane/Distributed/MasterServer=" + Url(master) + "\n", port);
    ASSERT_TRUE(WaitUntil([&] { return Urls(master).size() == 2; })) << master.Err() << one.Err();
    one.process.Kill();
    SilentPort silent(port);
    ASSERT_TRUE(silent.ok);
    const auto start = std::chrono::steady_clock::now();
    master.process.Signal(SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return master.process.Exited(); }, 40000)) << master.Err();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
}

// A member stopped before its master's answer to its joining came (it holds
// no list yet) still tells the master it leaves: the master may list it.
TEST_F(GroupTest, MemberWithoutAListStillLeavesItsMaster) {
    // A master that takes the member in and answers with no list.
    selvanetest::SoapStubServer master([](const selvanetest::StubRequest&) {
        return selvanetest::HttpResponse(selvanetest::Ns2Reply("ServerParticipateResult", ""));
    });
    Selvane& one = Member("one", "Selvane/Distributed/MasterServer=" + master.Url() + "\n");
    ASSERT_TRUE(WaitUntil([&] { return master.Requests("ServerParticipateRequest").size() == 1; })) << one.Err();
    one.process.Signal(SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return one.process.Exited(); }, 20000)) << one.Err();
    const std::vector<selvanetest::StubRequest> requests = master.Requests("ServerParticipateRequest");
    ASSERT_EQ(requests.size(), 2u) << one.Err();
    EXPECT_EQ(requests[0].Count("Remove>false<"), 1) << requests[0].body;
    EXPECT_EQ(requests[1].Count("Remove>true<"), 1) << requests[1].body;
    EXPECT_EQ(requests[1].Count(Url(one)), 1) << requests[1].body;
}

// A member whose grammar differs is left out of the list for that grammar only.
TEST_F(GroupTest, MembersWithAnotherChecksumAreLeftOut) {
    int port = selvanetest::FreePort();
    Selvane& master =
        Member("master", "Selvane/Distributed/Members/1=http://127.0.0.1:" + std::to_string(port) + "\n");
    scratch.Write("other/au_address.grm", TestScratch::ReadAll(scratch.Path("grammars/au_address.grm")));
    scratch.Write("other/au_address_tables.txt",
                  TestScratch::ReadAll(scratch.Path("grammars/au_address_tables.txt")));
    scratch.Write("other/echo.grm",
                  "\\OUTPUT_FIELDS DELIMITED \"\\t\"\n2000 ALL everything\n100 EXTRA extra\n"
                  "\\POST_PARSE {\n  ALL = INPUT\n}\n");
    grammarFolder = "other";
    Selvane& one = Member("one", "Selvane/Distributed/MasterServer=" + Url(master) + "\n", port);
    ASSERT_TRUE(WaitUntil([&] { return Urls(master).size() == 2; })) << master.Err() << one.Err();
    EXPECT_EQ(Urls(master, {"au_address.grm"}), (List{Url(master), Url(one)}));
    EXPECT_EQ(Urls(master, {"au_address.grm", "echo.grm"}), List{Url(master)});
    EXPECT_NE(master.Err().find("Checksum for grammar echo.grm different on server " + Url(one)),
              std::string::npos)
        << master.Err();
}

TEST_F(GroupTest, ForgedRequestsChangeNothing) {
    Selvane& master = Member("master", "Selvane/Distributed/Members/1=http://192.0.2.1:5\n");
    auto participate = [&](const std::string& url, bool thirdParty, bool remove) {
        return Call(master, "ServerParticipateRequest",
                    Field("ns2", "Urls", Field("ns2", "Url", url)) + Field("ns2", "VersionInformation", "x") +
                        Field("ns2", "ThirdParty", thirdParty ? "true" : "false") +
                        Field("ns2", "Remove", remove ? "true" : "false"));
    };
    struct Case {
        std::string url;
        bool thirdParty, remove;
        std::string error;
    };
    const Case cases[] = {
        {"http://127.0.0.1:9", false, false, "Server 'http://127.0.0.1:9' is not a listed member"},
        {"http://127.0.0.1:9", true, false, "Forwarded participation request not from the master"},
        {"http://192.0.2.1:5", true, false, "Forwarded participation request not from the master"},
        {"http://192.0.2.1:5", false, true, "Leaving request not from the server itself"},
        {"", false, false, "No server URL given"},
        // Listed, but its report is not the master's.
        {"http://192.0.2.1:5", false, false, "'x' instead of 'Selvane version'"},
    };
    for (const Case& c : cases) {
        std::string reply = participate(c.url, c.thirdParty, c.remove);
        EXPECT_EQ(XmlValue(reply, "ErrorString"), c.error) << c.url << reply;
        EXPECT_TRUE(XmlValues(reply, "Url").empty()) << reply;
    }
    EXPECT_EQ(Urls(master), List{Url(master)});
}

// A group over TLS: the member reaches a master named "HTTPS:" over verified
// TLS with the group's credentials, and the list over TLS gives the TLS URLs.
TEST_F(GroupTest, MembersMeetOverVerifiedTls) {
    std::string certs = scratch.Path("certs");
    ASSERT_TRUE(selvanetest::MakeTestCertificates(certs, "localhost"));
    std::string tls = "Selvane/SSL/KeyFile=" + certs + "/server.pem\nSelvane/SSL/CACertFile=" + certs +
                      "/cacerts.pem\nSelvane/Distributed/UserId=group\nSelvane/Distributed/Password=secret\n";
    int port = selvanetest::FreePort(), tlsPort = selvanetest::FreePort();
    int masterTls = selvanetest::FreePort();
    auto https = [](int p) { return "https://localhost:" + std::to_string(p); };
    Selvane& master = Member("master",
                             tls + "Selvane/Distributed/MyUrlSSL=" + https(masterTls) +
                                 "\nSelvane/Distributed/Members/1=http://127.0.0.1:" + std::to_string(port) +
                                 "\nSelvane/Distributed/Members/2=" + https(tlsPort) + "\n",
                             0, SELVANE_PATH, masterTls);
    std::string join =
        tls + "Selvane/Distributed/MasterServer=HTTPS://localhost:" + std::to_string(masterTls) + "\n";
    Selvane& one = Member("one", join + "Selvane/Distributed/MyUrlSSL=" + https(tlsPort) + "\n", port,
                          SELVANE_PATH, tlsPort);
    ASSERT_TRUE(WaitUntil([&] { return Urls(master).size() == 2; })) << master.Err() << one.Err();
    std::string reply = TlsCall(masterTls, "GetServerList",
                                Field("ns2", "GrammarList", Field("ns2", "item", "au_address.grm")));
    EXPECT_EQ(XmlValues(reply, "item"), (List{https(masterTls), https(tlsPort)})) << reply << master.Err();

    // Credentials never go where the certificate's host is not checked.
    Selvane& unchecked = Member("unchecked", join + "Selvane/Distributed/SSLAuthentication=3\n");
    EXPECT_TRUE(WaitUntil([&] {
        return unchecked.Err().find("Credentials go only over verified TLS") != std::string::npos;
    })) << unchecked.Err();
}

// A master that authenticates: the group's password opens only under the
// configured key, and goes over plain HTTP only when allowed.
TEST_F(GroupTest, GroupCredentialsAreUnsealedWithTheConfiguredKey) {
    const unsigned int key[4] = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};
    std::string sealed = TeaEncryptText(key, "secret");
    std::string credentials = "Selvane/Distributed/UserId=carol\nSelvane/Distributed/Pwd=" + sealed + "\n";
    const std::string rightKey = "Selvane/Distributed/PwdKey=0123456789ABCDEFfedcba9876543210\n";
    const std::string plain = "Selvane/Distributed/AllowPlainCredentials=True\n";
    struct Case {
        std::string settings, logged;
    };
    const Case cases[] = {
        {credentials + rightKey + plain, ""},
        {credentials + "Selvane/Distributed/PwdKey=00000000000000000000000000000000\n" + plain,
         "Server rejected participation request: "},
        {credentials + plain, "Pwd needs PwdKey"},
        {credentials + rightKey, "Credentials go only over verified TLS"},
    };
    std::vector<int> ports;
    std::string members;
    for (size_t i = 0; i < std::size(cases); ++i) {
        ports.push_back(selvanetest::FreePort());
        members += "Selvane/Distributed/Members/" + std::to_string(i) +
                   "=http://127.0.0.1:" + std::to_string(ports.back()) + "\n";
    }
    Selvane& master =
        Member("master", members + "Selvane/AuthenticationDLL=" + std::string(CORVANE_LIB_DIR) +
                             "/libauthplugin.so\nSelvane/AuthenticationFunction=AuthenticateUser\n");
    auto listed = [&] {
        return XmlValues(
            Call(master, "GetServerList", Properties("ns2", {{"UserId", "carol"}, {"Password", "secret"}})),
            "item");
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Selvane& member =
            Member("member" + std::to_string(i),
                   "Selvane/Distributed/MasterServer=" + Url(master) + "\n" + cases[i].settings, ports[i]);
        if (cases[i].logged.empty()) {
            EXPECT_TRUE(WaitUntil([&] { return listed().size() == 2; })) << member.Err() << master.Err();
            EXPECT_EQ(listed(), (List{Url(master), Url(member)}));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return member.Err().find(cases[i].logged) != std::string::npos; }))
                << i << member.Err();
        }
    }
    EXPECT_EQ(listed().size(), 2u);
}

// Members whose reference files differ: the master offers one, the newcomer two.
TEST_F(GroupTest, ParticipantWithAnExtraReferenceFileIsRefused) {
    std::string testlib = std::string(CORVANE_BINARY_DIR) + "/testlib";
    std::string program = selvanetest::PortableSelvane(
        scratch.Path("bin"), {{"libwendle.so", testlib + "/wendle/libwendle.so"},
                              {"libnorrow.so", testlib + "/wendleplugins/libnorrow.so"},
                              {"libmarrel.so", std::string(CORVANE_LIB_DIR) + "/libmarrel.so"}});
    std::string arf = scratch.Path("arf");
    scratch.Write("arf/PAF.ver", "DatabaseName=AU.test\n");
    std::string files = "PafDir=" + arf + "\nARF/AU/test=" + arf + "\n";
    int port = selvanetest::FreePort();
    Selvane& master = Member(
        "master", files + "Selvane/Distributed/Members/1=http://127.0.0.1:" + std::to_string(port) + "\n", 0,
        program);
    Selvane& extra = Member(
        "extra", files + "ARF/AU/other=" + arf + "\nSelvane/Distributed/MasterServer=" + Url(master) + "\n",
        port, program);
    std::string refusal = "Server rejected participation request: Extra ARF 'AU.other'";
    EXPECT_TRUE(WaitUntil([&] { return extra.Err().find(refusal) != std::string::npos; })) << extra.Err();
    EXPECT_EQ(Urls(master), List{Url(master)});
}

// A member running as a daemon, stopped by "selvane -x" or by SIGTERM, leaves
// the group on its way out and removes its lock file (never a file that took
// the lock file's name meanwhile); "-x" also calls the plug-in's final function.
TEST_F(GroupTest, DaemonStoppedInOrderLeavesTheGroupAndItsLockFile) {
    // The daemon, orphaned by its parent, becomes a child of this process, so
    // that its exit status can be read.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string pluginLog = scratch.Path("plugin.log");
    setenv("CORVANE_AUTHPLUGIN_LOG", pluginLog.c_str(), 1);
    int port = selvanetest::FreePort();
    Selvane& master =
        Member("master", "Selvane/Distributed/Members/1=http://127.0.0.1:" + std::to_string(port) + "\n");
    std::string locks = scratch.Path("locks");
    std::filesystem::create_directories(locks);
    std::string lockFile = locks + "/selvane.lock";
    Selvane& one = *servers.emplace_back(std::make_unique<Selvane>(scratch.Path("one")));
    std::filesystem::create_directories(one.dir);
    one.port = port;
    one.Config("StanRt/GrammarPath=" + scratch.Path(grammarFolder) + "\nSelvane/Grammars/1=echo.grm\n" +
               "Selvane/Distributed/MyUrl=" + Url(one) + "\nSelvane/Distributed/MasterServer=" + Url(master) +
               "\nSelvane/TempDir=" + locks + "\nSelvane/AuthenticationDLL=" + std::string(CORVANE_LIB_DIR) +
               "/libauthplugin.so\nSelvane/AuthenticationFunction=AuthenticateUser\n"
               "Selvane/DllFinalFunction=PluginFinal\n");
    pid_t daemon = 0;
    // A daemon left running by a failed check is ended here.
    std::unique_ptr<pid_t, void (*)(pid_t*)> reap(&daemon, [](pid_t* pid) {
        if (*pid > 0 && kill(*pid, SIGKILL) == 0) waitpid(*pid, nullptr, 0);
        unsetenv("CORVANE_AUTHPLUGIN_LOG");
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    });
    enum Stop { kCommandLine, kSigterm, kSigtermNameTaken };
    for (Stop stop : {kCommandLine, kSigterm, kSigtermNameTaken}) {
        SCOPED_TRACE(stop);
        std::filesystem::remove(pluginLog);
        // The parent ends at once; the daemon goes on in the background.
        ASSERT_EQ(one.Run({"-a", std::to_string(port)}), 0) << one.Err();
        ASSERT_TRUE(WaitUntil([&] {
            daemon = std::atoi(TestScratch::ReadAll(lockFile).c_str());
            return daemon > 0 && selvanetest::Accepts(port);
        })) << one.Err();
        EXPECT_TRUE(WaitUntil([&] { return Urls(master).size() == 2; })) << master.Err();

        if (stop == kCommandLine) {
            EXPECT_EQ(one.Run({"-x"}), 0) << one.Err();
            EXPECT_NE(one.Err().find("Shutdown signal sent to selvane"), std::string::npos) << one.Err();
        } else {
            if (stop == kSigtermNameTaken) {
                std::filesystem::rename(lockFile, lockFile + ".moved");
                scratch.Write("locks/selvane.lock", "another\n");
            }
            ASSERT_EQ(kill(daemon, SIGTERM), 0);
        }
        int status = 0;
        auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitUntil([&] { return waitpid(daemon, &status, WNOHANG) == daemon; }));
        daemon = 0;
        // Well within the bound after which it would end without leaving.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(4));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(Urls(master), List{Url(master)}) << master.Err();
        if (stop == kSigtermNameTaken) {
            EXPECT_EQ(TestScratch::ReadAll(lockFile), "another\n");
            std::filesystem::remove(lockFile);
            std::filesystem::remove(lockFile + ".moved");
        }
        EXPECT_FALSE(std::filesystem::exists(lockFile));
        if (stop == kCommandLine) {
            EXPECT_NE(TestScratch::ReadAll(pluginLog).find("final|shutdown"), std::string::npos)
                << TestScratch::ReadAll(pluginLog);
        }
        // Stopping it again finds no daemon.
        EXPECT_NE(one.Run({"-x"}), 0);
    }
}

}  // namespace
