// DNS query and records: decoding of crafted replies, and queries to the
// loopback test server.

#include "utilities/sarvo/Dns.h"

#include <gtest/gtest.h>

#include <string>

#include "utilities/sarvo/testlib/DnsTestServer.h"

using namespace dnstest;

namespace {

// A query for name (type MX, class any) and the end of its question.
std::string Query(const std::string& name, size_t& end) {
    std::string q = std::string("\x12\x34\x01\x00", 4);
    Put16(q, 1);
    Put16(q, 0);
    Put16(q, 0);
    Put16(q, 0);
    q += EncodeName(name);
    Put16(q, 15);
    Put16(q, 255);
    end = q.size();
    return q;
}

int Decode(const std::string& message, DnsResultRec& r) {
    r.Clear();
    return r.Decode(reinterpret_cast<const unsigned char*>(message.data()), (int)message.size());
}

std::string ReplyWith(int count, const std::string& records) {
    size_t end;
    std::string q = Query("example.com", end);
    return Reply(q, end, 0, count, records);
}

TEST(DnsRecords, DecodesTheCommonTypes) {
    std::string a7 = std::string("\x0A\x00\x00\x01\x06\x00\x19", 7);
    std::string soa = EncodeName("ns.example.com") + EncodeName("admin.example.com");
    for (unsigned v : {7u, 3600u, 600u, 86400u, 60u}) Put32(soa, v);
    std::string hinfo = std::string("\x03") + "x86" + "\x05" + "Linux";
    std::string txt = std::string("\x00\x03", 2) + "abc";
    std::string records = Record(15, MxData(10, "mx1.example.com")) + Record(1, a7) + Record(6, soa) +
                          Record(13, hinfo) + Record(16, txt) + Record(5, EncodeName("alias.example.com")) +
                          Record(14, EncodeName("r.example.com") + EncodeName("e.example.com")) +
                          Record(11, std::string("\x0A\x00\x00\x02\x06\xFF\x01", 7)) + Record(99, "opaque");
    DnsResultRec r;
    ASSERT_EQ(Decode(ReplyWith(9, records), r), 0);
    EXPECT_EQ(r.iQueryId, 0x1234);
    EXPECT_EQ(r.bQR, 1);
    EXPECT_EQ(r.bAA, 1);
    EXPECT_EQ(r.bRD, 1);
    EXPECT_EQ(r.bRA, 1);
    EXPECT_EQ(r.iQuestionCount, 1);
    ASSERT_EQ(r.vQuestions.size(), 1u);
    EXPECT_EQ(r.vQuestions[0].sName, "example.com");
    EXPECT_EQ(r.vQuestions[0].iType, 15);
    EXPECT_EQ(r.vQuestions[0].iClass, 255);
    ASSERT_EQ(r.vAnswers.size(), 9u);
    EXPECT_EQ(r.vAnswers[0].sName, "example.com");
    EXPECT_EQ(r.vAnswers[0].iPreference, 10u);
    EXPECT_EQ(r.vAnswers[0].sExchange, "mx1.example.com");
    EXPECT_EQ(r.vAnswers[1].aAddress[0], 10);
    EXPECT_EQ(r.vAnswers[1].aAddress[3], 1);
    EXPECT_EQ(r.vAnswers[1].iProtocol, 6);
    EXPECT_EQ(r.vAnswers[1].iPort, 25);
    EXPECT_EQ(r.vAnswers[2].sZoneMailbox, "admin.example.com");
    EXPECT_EQ(r.vAnswers[2].iMinimum, 60u);
    EXPECT_EQ(r.vAnswers[3].sCpu, "x86");
    EXPECT_EQ(r.vAnswers[3].sOs, "Linux");
    EXPECT_EQ(r.vAnswers[4].vTexts, std::vector<std::string>{"abc"});  // the empty string is skipped
    EXPECT_EQ(r.vAnswers[5].sTarget, "alias.example.com");
    EXPECT_EQ(r.vAnswers[6].sErrorMailbox, "e.example.com");
    EXPECT_EQ(r.vAnswers[7].vBitmap, (std::vector<unsigned char>{0xFF, 0x01}));
    EXPECT_EQ(r.vAnswers[8].iDataLength, 6);

    testing::internal::CaptureStdout();
    r.DebugOut();
    std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_NE(dump.find("\tOpcode: (0) QUERY\n\tQuery Id: 4660\n\tResponse code: (0) NOERROR\n\tFlags: QR AA RD RA\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("QUESTIONS (1):\n\nexample.com  MX  ANY\nANSWERS (9):\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\texample.com  MX  IN  1 hour  (len=19)\n\t10\tmx1.example.com\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\tIP:10.0.0.1; Protocol:6; Port:25;\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\tRefresh:1 hour; Retry:10 mins; Expire:1 day; Min:1 min;\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\tIP:10.0.0.2;\nff 1 \n"), std::string::npos) << dump;
}

TEST(DnsRecords, MalformedRecordsAreRefused) {
    std::string pastEnd = Record(15, MxData(5, "mx.example.com"));
    pastEnd[11] = (char)200;  // data length beyond the message
    std::string badPointer = Record(15, std::string("\x00\x05\xC0\xFF", 4));
    std::string loop = Record(15, std::string("\x00\x05\xC0\x0C", 4));  // a pointer to the question: fine
    const struct {
        const char* what;
        int count;
        std::string records;
        int code;
    } cases[] = {
        {"data past the message", 1, pastEnd, 4},
        {"a name pointer past the message", 1, badPointer, 3},
        {"more answers counted than present", 2, Record(15, MxData(5, "a.b")), 3},
        {"MX data longer than its fields", 1, Record(15, MxData(5, "a.b") + "xx"), 4},
        {"WKS of four bytes", 1, Record(11, std::string(4, '\x01')), 4},
        {"WKS of no bytes", 1, Record(11, ""), 0},
        {"A of two bytes", 1, Record(1, "ab"), 4},
        {"HINFO running out", 1, Record(13, "\x09x86"), 4},
        {"pointer back to the question", 1, loop, 0},
        {"TXT whose string runs past its data", 1, Record(16, "\x09" "ab"), 0},
    };
    for (const auto& c : cases) {
        DnsResultRec r;
        EXPECT_EQ(Decode(ReplyWith(c.count, c.records), r), c.code) << c.what;
    }
    DnsResultRec r;
    EXPECT_EQ(Decode(std::string(11, '\0'), r), 4);  // shorter than a header
}

TEST(DnsRecords, NamesAndDurations) {
    EXPECT_EQ(DnsTypeFromName("mx"), 15);
    EXPECT_EQ(DnsTypeFromName("AXFR"), 252);
    EXPECT_EQ(DnsTypeFromName("AAAA"), 0);  // named in the dumps, not accepted
    EXPECT_EQ(DnsTypeName(28), "AAAA");
    EXPECT_EQ(DnsTypeName(36), "");
    EXPECT_EQ(DnsClassName(3), "CHAOS");
    EXPECT_EQ(DnsResultRec::sOpcode(1), "IQUERY");
    EXPECT_EQ(DnsResultRec::sResultcode(15), "NOCHANGE");
    const struct {
        unsigned long seconds;
        const char* text;
    } cases[] = {{0, "0 secs"},          {1, "1 sec"},   {60, "1 min"},
                 {7200, "2 hours"},      {86400, "1 day"}, {3661, "1 hour 1 min 1 sec"},
                 {90061, "1 day 1 hour 1 min 1 sec"}, {172800 + 120, "2 days 2 mins"}};
    for (const auto& c : cases) EXPECT_EQ(TimeToString(c.seconds), c.text) << c.seconds;
    DnsResultRec r;
    std::string error;
    EXPECT_EQ(DnsResolveQuery("example.com", "AAAA", r, error), 1);
    EXPECT_EQ(error, "Invalid Type: AAAA");
}

class DnsQuery : public testing::Test {
  protected:
    void SetUp() override { SetDnsServerForTests("127.0.0.1", server.Port()); }
    void TearDown() override { SetDnsServerForTests("", 0); }
    Server server;
};

TEST_F(DnsQuery, AnswersFromTheLoopbackServer) {
    server.Mx("two.test", {{20, "mx2.two.test"}, {10, "mx1.two.test"}});
    server.NxDomain("gone.test");
    DnsResultRec r;
    std::string error;
    ASSERT_EQ(DnsResolveQuery("two.test", "MX", r, error), 0) << error;
    ASSERT_EQ(r.vAnswers.size(), 2u);
    EXPECT_EQ(r.vAnswers[0].iPreference, 20u);  // reply order, not preference order
    EXPECT_EQ(r.vAnswers[0].sExchange, "mx2.two.test");
    EXPECT_EQ(r.vAnswers[1].sExchange, "mx1.two.test");
    EXPECT_EQ(server.Queries("two.test"), 1);

    error.clear();
    EXPECT_EQ(DnsResolveQuery("gone.test", "MX", r, error), 0);
    EXPECT_TRUE(r.vAnswers.empty());
}

}  // namespace
