// Two instances behind HAProxy, set up as the README's example says (its
// HAProxy block is the one run here, with ports of its own): a token that one
// instance issues is taken by the other. Skipped where HAProxy is not
// installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "common/testlib/ChildProcess.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace {

using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::Selvane;

// The haproxy program on the PATH (or in the system folders): "" when none.
std::string FindHaproxy() {
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    std::stringstream folders(path + ":/usr/sbin:/usr/local/sbin:/sbin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/haproxy").c_str(), X_OK) == 0) return folder + "/haproxy";
    return "";
}

// The README's HAProxy block.
std::string ReadmeBalancerConfig() {
    std::string readme = TestScratch::ReadAll(std::string(CORVANE_SOURCE_DIR) + "/README.md");
    size_t start = readme.find("```haproxy\n");
    if (start == std::string::npos) return "";
    start += 11;
    size_t end = readme.find("```", start);
    return end == std::string::npos ? "" : readme.substr(start, end - start);
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
}

// The lines of a request log that name the user and the function.
int LoggedLines(const Selvane& s, const std::string& userAndFunction) {
    std::string log = s.File("requests.log");
    int n = 0;
    for (size_t at = log.find("\t" + userAndFunction + "\n"); at != std::string::npos;
         at = log.find("\t" + userAndFunction + "\n", at + 1))
        ++n;
    return n;
}

TEST(SelvaneBalancerTest, ATokenOneInstanceIssuedIsTakenByTheOther) {
    std::string haproxy = FindHaproxy();
    if (haproxy.empty()) GTEST_SKIP() << "haproxy is not installed";
    std::string config = ReadmeBalancerConfig();
    ASSERT_NE(config.find("bind :8080"), std::string::npos) << config;

    TestScratch scratch;
    const std::string grammars = std::string(CORVANE_SOURCE_DIR) + "/grammars";
    for (const char* name : {"au_address.grm", "au_address_tables.txt"})
        scratch.Write(std::string("grammars/") + name, TestScratch::ReadAll(grammars + "/" + name));
    std::vector<std::unique_ptr<Selvane>> instances;
    for (const char* name : {"one", "two"}) {
        auto& s = *instances.emplace_back(std::make_unique<Selvane>(scratch.Path(name)));
        scratch.Write(std::string(name) + "/tmp/.keep", "");
        // The README's settings, each instance with its own TempDir.
        s.Config("StanRt/GrammarPath=" + scratch.Path("grammars") + "\nStanRt/LogFile=" + scratch.Path("marrel.log") +
                 "\nSelvane/TokenKey=00112233445566778899aabbccddeeff\nSelvane/ServerId=addresses\n"
                 "Selvane/TempDir=" + s.dir + "/tmp\nSelvane/IpHeaderName=X-Forwarded-For\n"
                 "Selvane/TrustedProxies/1=127.0.0.1\nSelvane/AuthenticationDLL=" + std::string(CORVANE_LIB_DIR) +
                 "/libauthplugin.so\nSelvane/AuthenticationFunction=AuthenticateUser\n"
                 "Selvane/LogFile=" + s.dir + "/requests.log\nSelvane/LogItems=15\n");
        ASSERT_TRUE(s.Start()) << s.Err();
    }
    Replace(config, "127.0.0.1:8081", "127.0.0.1:" + std::to_string(instances[0]->port));
    Replace(config, "127.0.0.1:8082", "127.0.0.1:" + std::to_string(instances[1]->port));
    // A free port may be taken by another program before HAProxy binds it:
    // then another port.
    int port = 0;
    std::unique_ptr<ChildProcess> started;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        port = selvanetest::FreePort();
        std::string bound = config;
        Replace(bound, "bind :8080", "bind 127.0.0.1:" + std::to_string(port));
        scratch.Write("haproxy.cfg", bound);
        auto balancer = std::make_unique<ChildProcess>();
        ASSERT_TRUE(
            balancer->Spawn(haproxy, "haproxy", {"-db", "-f", scratch.Path("haproxy.cfg")}, scratch.Dir(), "haproxy"));
        ASSERT_TRUE(WaitUntil([&] { return balancer->Exited() || selvanetest::Accepts(port); }))
            << TestScratch::ReadAll(scratch.Path("haproxy.err"));
        const std::string err = TestScratch::ReadAll(scratch.Path("haproxy.err"));
        if (!balancer->Exited())
            started = std::move(balancer);
        else
            ASSERT_NE(err.find("Address already in use"), std::string::npos) << err;
    }
    ASSERT_TRUE(started) << TestScratch::ReadAll(scratch.Path("haproxy.err"));

    // A token from whichever instance HAProxy picks.
    HttpClient client(port);
    HttpReply issued = client.Get("/rest/generateToken?userid=alice&password=wonderland");
    ASSERT_EQ(issued.status, 200) << issued.body;
    std::string token = issued.body;
    ASSERT_FALSE(token.empty());
    int issuer = LoggedLines(*instances[0], "alice\tGenerateToken") == 1 ? 0 : 1;
    ASSERT_EQ(LoggedLines(*instances[issuer], "alice\tGenerateToken"), 1);
    Selvane& other = *instances[1 - issuer];
    EXPECT_EQ(LoggedLines(other, "alice\tGenerateToken"), 0);

    // Requests with it go to both in turn: the other instance takes it too.
    ASSERT_TRUE(WaitUntil([&] {
        HttpClient fresh(port);
        HttpReply r = fresh.Get("/rest/stan/standardise?grammar=au_address&input=1+MAIN+ST&token=" + token);
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.body.find("\"error\""), std::string::npos) << r.body;
        return r.status != 200 || LoggedLines(other, "alice\tStandardise") > 0;
    })) << other.File("requests.log");
    // A token it did not issue, asked of it directly.
    HttpClient direct(other.port);
    HttpReply taken = direct.Get("/rest/stan/info?token=" + token);
    EXPECT_EQ(taken.status, 200) << taken.body;
    EXPECT_NE(taken.body.find("Grammars"), std::string::npos) << taken.body;
}

}  // namespace
