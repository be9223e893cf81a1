// E-mail validation over the loopback DNS server and a loopback listener on
// the mail port, with and without the result cache.

#include "utilities/sarvo/EmailValidation.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/TestScratch.h"
#include "utilities/sarvo/Dns.h"
#include "utilities/sarvo/EmailCache.h"
#include "utilities/sarvo/SarvoExports.h"
#include "utilities/sarvo/testlib/DnsTestServer.h"

using namespace dnstest;

namespace {

// A listening socket on 127.0.0.1 and its port.
struct Listener {
    // Binds to port 0, so the system picks a free port, and getsockname then reads back which one
    // it was. Tests can thus run side by side without agreeing on a number.
    Listener() {
        sock = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(sock, (sockaddr*)&a, sizeof a);
        listen(sock, 16);
        socklen_t n = sizeof a;
        getsockname(sock, (sockaddr*)&a, &n);
        port = std::to_string(ntohs(a.sin_port));
    }
    ~Listener() { close(sock); }
    int sock;
    std::string port;
};

std::string Check(const std::string& request, int size = 256) {
    std::string buffer = request;
    // The buffer serves for both request and answer, so it must hold the whole request and its
    // null even when size is smaller. The call is still told the caller's size, which is how
    // truncation is tested.
    buffer.resize((size_t)std::max<int>(size, (int)request.size() + 1), '\0');
    EXPECT_EQ(qzuValidateEmail(buffer.data(), size), 0);
    return buffer.c_str();
}

// Gives each test its own DNS server, scratch folder and cache file. The settings, DNS address,
// mail port and clock it changes are global to the process, so TearDown has to put them back for
// the next test.
class EmailValidation : public testing::Test {
  protected:
    void SetUp() override {
        SetDnsServerForTests("127.0.0.1", server.Port());
        server.Mx("two.test", {{10, "localhost"}, {20, "localhost"}});
        server.NxDomain("gone.test");
        server.Mx("mixed.case.test", {{10, "localhost"}});
        server.Mx("three.test", {{10, "127.0.0.2"}, {20, "localhost"}});
        cachePath = scratch.Path("cache.txt");
        Configure("EmailCacheFile=" + cachePath + "\n");
    }
    void TearDown() override {
        SetDnsServerForTests("", 0);
        SetMailPortForTests(nullptr);
        SetMinutesSince2010ForTests(0);
        // The variable must go before the reload, or the settings would be read from this test's
        // file again.
        unsetenv("CORVANE_CONFIG_FILE");
        ReloadEmailSettingsForTests();
    }
    // Settings are read once per process, so writing the file and pointing the variable at it has
    // no effect until the reload.
    void Configure(const std::string& settings) {
        std::string config = scratch.Write("corvane.cfg", settings);
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
        ReloadEmailSettingsForTests();
    }
    TestScratch scratch;
    Server server;
    std::string cachePath;
};

TEST_F(EmailValidation, StatusByLevelAndDomain) {
    Listener listener;
    SetMailPortForTests(listener.port.c_str());
    const struct {
        const char* request;
        const char* answer;
    } cases[] = {
        {"nobody", "1\t"},
        {"a@two.test", "4\t"},
        {"Level=3;a@three.test", "6\t"},   // the first exchanger refuses, the second accepts
        {"level=2;a@mixed.case.test", "4\t"},
        {"Mode=x;b@x.test", "3\t"},         // another pair is consumed and ignored
        {"Level=abc;c@y.test", "3\t"},      // no digits: level 0
        {"a@gone.test", "3\t"},             // NXDOMAIN
        {"a@nothing.test", "3\t"},          // no handler: NXDOMAIN too
        {"a@b@two.test", "3\tInvalid domain"},
        {"a@two..test", "3\tInvalid domain"},
        {"a@", "3\tInvalid domain"},
        {"a@two.test;rm", "3\tInvalid domain"},
        {"a@x.Mixed.Case.test", "3\t"},
    };
    for (const auto& c : cases) EXPECT_EQ(Check(c.request), c.answer) << c.request;
    // One query shows that the leading pair was stripped and the domain after it was really looked
    // up.
    EXPECT_EQ(server.Queries("x.test"), 1);
    EXPECT_EQ(server.Queries("y.test"), 1);
    // A domain that fails the syntax check must never reach the DNS server.
    EXPECT_EQ(server.Queries("two..test"), 0);
    // Nothing listens: "5".
    Listener closed;
    std::string port = closed.port;
    close(closed.sock);
    // A new socket takes the place of the closed one, so that the destructor closes a descriptor
    // this object owns. It is neither bound nor listening, which leaves the remembered port
    // refusing connections.
    closed.sock = socket(AF_INET, SOCK_STREAM, 0);
    SetMailPortForTests(port.c_str());
    EXPECT_EQ(Check("Level=3;a@Mixed.Case.test"), "5\t");  // the domain as written: not yet cached
    // A small buffer cuts the answer.
    EXPECT_EQ(Check("a@two..test", 12), "3\tInvalid d");
    // No line for what was never looked up.
    std::string cache = TestScratch::ReadAll(cachePath);
    EXPECT_EQ(cache.find("b@two.test"), std::string::npos);
    EXPECT_EQ(cache.find("Invalid"), std::string::npos);
    // Negative results are cached too. The leading line break and the TAB pin the match to a whole
    // domain field.
    EXPECT_NE(cache.find("\ngone.test\t3"), std::string::npos) << cache;
    // The two spellings have separate lines, each with the status of its own check: "5" from level
    // 3 and "4" from level 2.
    EXPECT_NE(cache.find("\nMixed.Case.test\t5"), std::string::npos) << cache;
    EXPECT_NE(cache.find("\nmixed.case.test\t4"), std::string::npos) << cache;
}

TEST_F(EmailValidation, CacheLinesAreUsedUntilTheyExpire) {
    SetMinutesSince2010ForTests(100000);
    EXPECT_EQ(Check("a@two.test"), "4\t");
    EXPECT_EQ(Check("a@gone.test"), "3\t");
    EXPECT_EQ(server.Queries("two.test"), 1);
    EXPECT_EQ(Check("b@two.test"), "4\t");  // within the expiry: no query
    EXPECT_EQ(server.Queries("two.test"), 1);

    // One minute before the default expiry of 1440: age 1439 is still answered from the file.
    SetMinutesSince2010ForTests(100000 + 1439);
    EXPECT_EQ(Check("a@two.test"), "4\t");
    EXPECT_EQ(server.Queries("two.test"), 1);
    SetMinutesSince2010ForTests(100000 + 1440);
    EXPECT_EQ(Check("a@two.test"), "4\t");
    EXPECT_EQ(server.Queries("two.test"), 2);  // queried again, the line rewritten
    // The line was rewritten at minute 101440, so its age is now 1 and no third query is made.
    SetMinutesSince2010ForTests(100000 + 1441);
    EXPECT_EQ(Check("a@two.test"), "4\t");
    EXPECT_EQ(server.Queries("two.test"), 2);

    // The clock goes back to test the shorter expiry of negative results: the line for gone.test
    // dates from minute 100000, so its age is 29, below 30.
    SetMinutesSince2010ForTests(100000 + 29);
    EXPECT_EQ(Check("a@gone.test"), "3\t");
    EXPECT_EQ(server.Queries("gone.test"), 1);
    SetMinutesSince2010ForTests(100000 + 30);
    EXPECT_EQ(Check("a@gone.test"), "3\t");
    EXPECT_EQ(server.Queries("gone.test"), 2);

    // A line holding "8" is honoured while fresh; the file keeps one line a domain.
    {
        // The inner scope ends the test's own use of the cache before the next check opens the
        // same file. The validation code never works out "8" itself, so the line has to be
        // planted.
        EmailServerCache cache;
        ASSERT_EQ(cache.Open(cachePath.c_str()), 0);
        ASSERT_EQ(cache.Add("eight.test", '8'), 0);
    }
    EXPECT_EQ(Check("x@eight.test"), "8\t");
    EXPECT_EQ(server.Queries("eight.test"), 0);
    std::string text = TestScratch::ReadAll(cachePath);
    // Searching from the front and from the back gives the same position only if the domain is not
    // repeated.
    EXPECT_EQ(text.find("\ntwo.test\t"), text.rfind("\ntwo.test\t"));
}

TEST_F(EmailValidation, SettingsAndNoCache) {
    // Shorter expiries from the configuration.
    Configure("EmailCacheFile=" + cachePath + "\nEmailCacheExpiryValid=5\nEmailCacheExpiryInvalid=x\n");
    SetMinutesSince2010ForTests(5000);
    EXPECT_EQ(Check("a@two.test"), "4\t");
    // Age 5 is not below the configured expiry of 5, so this check makes the second query.
    SetMinutesSince2010ForTests(5005);
    EXPECT_EQ(Check("a@two.test"), "4\t");
    EXPECT_EQ(server.Queries("two.test"), 2);
    EXPECT_EQ(Check("a@gone.test"), "3\t");
    SetMinutesSince2010ForTests(5005 + 29);  // not a number: the default of 30
    EXPECT_EQ(Check("a@gone.test"), "3\t");
    EXPECT_EQ(server.Queries("gone.test"), 1);

    // No cache file: every check asks.
    Configure("Other=1\n");
    EXPECT_EQ(Check("a@two.test"), "4\t");
    EXPECT_EQ(Check("a@two.test"), "4\t");
    // Two queries from before plus one for each check without a cache.
    EXPECT_EQ(server.Queries("two.test"), 4);
    // A cache file that cannot be created is no error.
    Configure("EmailCacheFile=" + scratch.Path("none/cache.txt") + "\n");
    // The failed open is passed over: the domain is looked up and answered, and nothing is stored.
    EXPECT_EQ(Check("a@two.test"), "4\t");
}

// Replies that the resolver passes on but that do not decode, and replies it
// drops, answer "3".
TEST_F(EmailValidation, MalformedRepliesAnswerThree) {
    // The data is a preference of 5 and a compression pointer to offset 255, past the end of so
    // short a message. The explicit length of 4 is needed because the first byte is null.
    server.On("pointer.test", [](const std::string& q, size_t end) {
        return Reply(q, end, 0, 1, Record(15, std::string("\x00\x05\xC0\xFF", 4)));
    });
    // The header announces three answers, but only one record follows.
    server.On("count.test", [](const std::string& q, size_t end) {
        return Reply(q, end, 0, 3, Record(15, MxData(5, "localhost")));
    });
    server.On("length.test", [](const std::string& q, size_t end) {
        std::string r = Record(15, MxData(5, "localhost"));
        // With a two-byte owner name, this is the low byte of the record's data length, which now
        // claims far more bytes than the reply holds.
        r[11] = (char)0xF0;
        return Reply(q, end, 0, 1, r);
    });
    // Seven bytes are less than the 12 of a DNS header.
    server.On("short.test", [](const std::string& q, size_t) { return q.substr(0, 7); });
    server.On("noanswer.test", [](const std::string& q, size_t end) { return Reply(q, end, 0, 0, ""); });
    for (const char* domain : {"pointer.test", "count.test", "length.test", "short.test", "noanswer.test"})
        EXPECT_EQ(Check(std::string("a@") + domain), "3\t") << domain;
}

}  // namespace
