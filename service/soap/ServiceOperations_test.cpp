// HeartBeat, GenerateToken and RefreshModules of the running selvane with an
// authentication plug-in and a scripted address library.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace {

using selvanetest::Field;
using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::Properties;
using selvanetest::Selvane;
using selvanetest::SoapRequest;
using selvanetest::XmlValue;

// Runs a real selvane process over a scripted address library and checks it from outside, through
// its replies and the files it leaves behind. Start writes the library's script and the
// configuration, starts the program and connects the client; Call then sends one SOAP request and
// returns the reply body. Start must come first, since the port is known only once the server
// runs. Script, configuration and logs share one scratch directory, which is how a test reads back
// what the server wrote.
class ServiceOperationsTest : public testing::Test {
  protected:
    void Start(const std::string& extra) {
        std::string testlib = std::string(CORVANE_BINARY_DIR) + "/testlib";
        std::string program = selvanetest::PortableSelvane(
            scratch.Path("bin"), {{"libwendle.so", testlib + "/scriptedpaf/libwendle.so"},
                                  {"libmarrel.so", std::string(CORVANE_LIB_DIR) + "/libmarrel.so"}});
        // The HeartBeat test expects this 42 as its Result.
        scratch.Write("scripted_paf.txt", "Statistics=42\n");
        server.Config("Selvane/LogFile=" + scratch.Path("requests.log") + "\nSelvane/LogItems=8191\n" + extra);
        // A failed ASSERT_TRUE returns from Start alone; the calling test goes on without a
        // connection.
        ASSERT_TRUE(server.Start({}, false, program)) << server.Err();
        client.Connect(server.port);
    }
    std::string Call(const std::string& ns, const std::string& operation, const std::string& fields,
                     const std::vector<std::string>& headers = {}) {
        HttpReply r = client.Request("POST", "/soap", SoapRequest(ns, operation, fields), "text/xml; charset=utf-8",
                                     headers);
        // The next Call needs an open connection, so one that the server closed is replaced here.
        if (r.closed) client.Connect(server.port);
        return r.body;
    }
    // The two parts are joined by a blank, so success with an empty text reads "0 " and not "0".
    static std::string Code(const std::string& xml) {
        return XmlValue(xml, "ErrorCode") + " " + XmlValue(xml, "ErrorString");
    }

    // Must stay above server, whose initialiser calls scratch.Dir(); in reverse order of
    // construction, the directory also outlives the server.
    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
};

// Ends with a newline so that a test can append further settings directly.
const std::string kPlugin = "Selvane/AuthenticationDLL=" + std::string(CORVANE_LIB_DIR) +
                            "/libauthplugin.so\nSelvane/AuthenticationFunction3=AuthenticateUser3\n";

TEST_F(ServiceOperationsTest, HeartBeatRunsItsTestWithoutCredentials) {
    // The function name is in lower case here, yet the call must still arrive as
    // GetSearchStatistics.
    Start(kPlugin + "Selvane/HeartBeat/Function=getsearchstatistics\nSelvane/HeartBeat/ARF=AU\n"
                    "Selvane/HeartBeat/Statistic=Persons\nSelvane/HeartBeat/Polygon=1 2,3 4\n"
                    "Selvane/ARFs/1=AU\n");
    for (const char* ns : {"ns1", "ns2"}) {
        std::string beat = Call(ns, "HeartBeat", "");
        EXPECT_EQ(Code(beat), "0 ") << beat;
        EXPECT_EQ(XmlValue(beat, "Result"), "42");
    }
    EXPECT_NE(server.File("scripted_calls.txt").find("GetSearchStatistics|Polygon|Persons|1 2,3 4|"),
              std::string::npos)
        << server.File("scripted_calls.txt");
    EXPECT_EQ(server.File("requests.log").find("HeartBeat"), std::string::npos);
}

TEST_F(ServiceOperationsTest, HeartBeatOnAReferenceFileNotAllowed) {
    // The heartbeat asks for NZ while the allowed list holds AU alone, so the answer is 26010 with
    // an empty Result.
    Start("Selvane/HeartBeat/Function=GetSearchStatistics\nSelvane/HeartBeat/ARF=NZ\nSelvane/ARFs/1=AU\n");
    std::string beat = Call("ns2", "HeartBeat", "");
    EXPECT_EQ(Code(beat), "26010 ARF not available");
    EXPECT_EQ(XmlValue(beat, "Result"), "");
}

// Without a plug-in only this machine may refresh; a forwarded address counts
// only from a trusted proxy, only as far as the trusted proxies added it, and
// as an address, never as text.
TEST_F(ServiceOperationsTest, ForwardedAddressesAndTheRefreshGate) {
    struct Case {
        const char* trusted;  // Selvane/TrustedProxies/1, "" for none
        const char* header;   // X-Forwarded-For, "" for none
        const char* code;
        const char* logged;   // the client address of the request-log line
    } cases[] = {
        {"", "", "0", "127.0.0.1"},
        {"", "10.1.2.3", "0", "127.0.0.1"},  // no trusted proxy: the header is ignored
        {"127.0.0.1", "10.1.2.3", "26000", "10.1.2.3"},
        {"127.0.0.1", "127.0.0.1, 10.1.2.3", "26000", "10.1.2.3"},
        {"127.0.0.1", "127.evil", "26000", "127.evil"},
        {"127.0.0.1", "127.0.0.1 ", "0", "127.0.0.1"},
        {"127.0.0.1", "10.9.9.9, 127.0.0.1", "26000", "10.9.9.9"},  // the proxy's own hop is passed over
        {"::ffff:127.0.0.1", "[::1]:8080", "0", "::1"},
        {"10.0.0.1", "127.0.0.1", "0", "127.0.0.1"},  // the peer is no trusted proxy
    };
    // With this umask a file created as 0666 would come out as 0644, so the 0600 expected at the
    // end must come from the mode the service itself sets.
    umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trusted) + " | " + c.header);
        server.Stop();
        // Without this, an address logged by an earlier case could satisfy the search below.
        unlink(scratch.Path("requests.log").c_str());
        Start("Selvane/LogErrorFile=" + scratch.Path("errors.log") + "\nSelvane/IpHeaderName=X-Forwarded-For\n" +
              (*c.trusted ? std::string("Selvane/TrustedProxies/1=") + c.trusted + "\n" : ""));
        std::vector<std::string> headers;
        if (*c.header) headers.push_back(std::string("X-Forwarded-For: ") + c.header);
        std::string reply = Call("ns2", "RefreshModules", Field("ns2", "Module", "Settings"), headers);
        EXPECT_EQ(XmlValue(reply, "ErrorCode"), c.code) << reply;
        std::string log = server.File("requests.log");
        EXPECT_NE(log.find(std::string("\t") + c.logged + "\t"), std::string::npos) << log;
    }
    // The logs hold customers' requests: readable by the service's user alone, whatever the umask.
    for (const char* name : {"requests.log", "errors.log"}) {
        struct stat st;
        ASSERT_EQ(stat(scratch.Path(name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(ServiceOperationsTest, TokensAndRefreshWithAPlugIn) {
    // The administrator is configured as Alice but signs in as alice, so the names have to match
    // regardless of case.
    Start(kPlugin + "Selvane/IpHeaderName=X-Client\nSelvane/TrustedProxies/1=127.0.0.1\nSelvane/Admins/1=Alice\n");
    for (const char* ns : {"ns1", "ns2"}) {
        auto token = [&](const std::string& user, const std::string& password) {
            return Call(ns, "GenerateToken",
                        Field(ns, "UserId", user) + Field(ns, "Password", password) + Field(ns, "Expiration", "5") +
                            Field(ns, "IP", "") + Field(ns, "QueryLimit", ""));
        };
        // A password of blanks counts as none and gets its own code, unlike a wrong one.
        EXPECT_EQ(Code(token("alice", "   ")), "26026 Password required");
        EXPECT_EQ(Code(token("bob", "x")), "26000 Wrong password for bob");
        std::string issued = token("alice", "wonderland");
        EXPECT_EQ(Code(issued), "0 ") << issued;
        std::string text = XmlValue(issued, "Token");
        EXPECT_FALSE(text.empty());

        // From elsewhere, only the administrators may refresh; a token stands for its user.
        std::vector<std::string> remote = {"X-Client: 10.1.2.3"};
        auto refresh = [&](const std::vector<std::pair<std::string, std::string>>& credentials) {
            return Code(Call(ns, "RefreshModules", Field(ns, "Module", "Settings") + Properties(ns, credentials),
                             remote));
        };
        // carol passes authentication and fails on the administrator list; the code is 26000 as
        // for a wrong password, so the text tells the two apart.
        EXPECT_EQ(refresh({{"UserId", "carol"}, {"Password", "secret"}}), "26000 Not allowed to refresh modules");
        EXPECT_EQ(refresh({{"UserId", "alice"}, {"Password", "nope"}}), "26000 Wrong password for alice");
        EXPECT_EQ(XmlValue(Call(ns, "RefreshModules",
                                Field(ns, "Module", "Settings") + Properties(ns, {{"Token", text}}), remote),
                           "ErrorCode"),
                  "0");
    }
    std::string log = server.File("requests.log");
    EXPECT_NE(log.find("GenerateToken"), std::string::npos);
    // The password was sent in both namespaces, and the log is read after both.
    EXPECT_EQ(log.find("wonderland"), std::string::npos);
}

}  // namespace
