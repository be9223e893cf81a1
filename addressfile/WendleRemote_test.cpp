// libwendle in remote mode, against a line server that runs the calls on its
// own copy of the library (testlib/WendleLineServer.cpp) and that the tests
// stop, restart and make misbehave.

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "addressfile/WendleTestSupport.h"
#include "standardiser/net/testlib/LineServerProcess.h"

using namespace wendletest;

namespace {

const std::string kServer = std::string(CORVANE_BINARY_DIR) + "/testlib/wendle_line_server";

class RemoteTest : public ::testing::Test {
  protected:
    virtual std::string ExtraConfig() { return ""; }
    void SetUp() override {
        std::string answers = "ValidateFullAddress=0\t" + std::string(2047, 'v') + "\nGetNextAddress=7010\t\n";
        nz = MakeArf(scratch, "nz", "New Zealand PAF", answers);
        au = MakeArf(scratch, "au", "Australia");
        WriteConfig(scratch, "PafDir=" + au + "\nARF/NZ/default=" + nz + "\n" + ExtraConfig());
        log = scratch.Path("requests.log");
        server.Start(kServer, {"0", log});
        LoadLib();
        ASSERT_EQ(Lib().pafSetPropertiesId(0, "TcpHost", "127.0.0.1"), 0);
        ASSERT_EQ(Lib().pafSetPropertiesId(0, "TcpPort", server.port.c_str()), 0);
        ASSERT_EQ(Lib().pafSetPropertiesId(0, "UseSockets", "True"), 0);
    }
    // The request lines the server read since the last call.
    std::vector<std::string> Requests() {
        std::string text = TestScratch::ReadAll(log);
        std::vector<std::string> lines;
        size_t pos = seen;
        for (size_t end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1)
            lines.push_back(text.substr(pos, end - pos));
        seen = pos;
        return lines;
    }
    int Open(const char* name = "NZ.default") {
        int id = 0;
        EXPECT_EQ(Lib().pafOpenArfId(&id, 0, name), 0);
        return id;
    }
    std::string Property(int id, const char* name) {
        char value[256] = "";
        int rc = Lib().pafGetPropertiesId(id, name, value, sizeof value);
        return rc ? "<" + std::to_string(rc) + ">" : value;
    }

    TestScratch scratch;
    std::string nz, au, log;
    LineServerProcess server;
    size_t seen = 0;
};

// Ids open on the server and the calls answer as they would locally.
TEST_F(RemoteTest, CallsAnswerAsLocally) {
    int id = Open();
    EXPECT_EQ(Requests(), std::vector<std::string>({"pafOpenArfId\t0\tNZ.default"}));
    char text[4096] = "1 Main St";
    ASSERT_EQ(Lib().pafGetDpidId(id, text, sizeof text), 0);
    EXPECT_STREQ(text, "AMAS:1 Main St");
    ASSERT_EQ(Lib().pafGetAddressId(id, "req", text, sizeof text), 0);
    EXPECT_STREQ(text, "GetAddress[range=50]:req");
    ASSERT_EQ(Lib().pafGetPopupHintId(id, "a\tb", "street", 256, text, sizeof text), 0);
    EXPECT_STREQ(text, "GetPopupHint:a b|street|256");  // a TAB travels as a blank
    ASSERT_EQ(Lib().pafDpidToAddressId(id, 12345678L, text, sizeof text), 0);
    EXPECT_STREQ(text, "GetAddress[range=50]:\t\t\t\t\t\t\t12345678");
    ASSERT_EQ(Lib().pafFormatAddressId(id, "rec", text, 3L, sizeof text), 0);
    EXPECT_STREQ(text, "FormatAddress[3]:rec");
    EXPECT_EQ(Lib().pafGetFindStatusId(id), 0);
    // A validated address of 2047 characters arrives whole.
    char error[256] = "x";
    ASSERT_EQ(Lib().pafValidateFullAddressId(id, "in", text, sizeof text, 1, error), 0);
    EXPECT_EQ(std::string(text), std::string(2047, 'v'));
    EXPECT_STREQ(error, "");
    // Answers that do not fit fail that call only, with the local codes.
    std::strcpy(text, "1 Main St");
    EXPECT_EQ(Lib().pafGetDpidId(id, text, 10), 6406);
    EXPECT_STREQ(text, "1 Main St");
    EXPECT_EQ(Lib().pafValidateFullAddressId(id, "in", text, 2047, 1, error), 601);
    EXPECT_EQ(Lib().pafGetAddressId(id, "req", text, 10), 601);
    // A failure on the server is described by the server.
    EXPECT_EQ(Lib().pafGetNextAddressId(id, text, sizeof text), 7010);
    EXPECT_EQ(ErrorText(7010), "Test searcher error 7010: GetNextAddress failed");
    // Properties: set and read on the server; library properties come from it too.
    ASSERT_EQ(Lib().pafSetPropertiesId(id, "Delimiter", "|"), 0);
    EXPECT_EQ(Property(id, "Delimiter"), "|");
    EXPECT_EQ(Property(id, "OpenARF"), "NZ.default");
    EXPECT_EQ(Property(0, "ClientCount"), "1");
    EXPECT_EQ(Property(0, "UseSockets"), "True");
    // The polygon search sends the point as two numbers.
    Requests();
    ASSERT_EQ(Lib().pafBeginPolygonSearch(id, "poly", "-41.5,174.25"), 0);
    ASSERT_EQ(Lib().pafBeginPolygonSearch(id, "poly", nullptr), 0);
    ASSERT_EQ(Lib().pafGetNextAddressInPolygon(id, text, sizeof text), 0);
    EXPECT_STREQ(text, "Polygon:poly|");
    // Concordance and free-text search are not carried: nothing is sent.
    EXPECT_EQ(Lib().pafBeginAddressSearch(id, "x"), 6408);
    EXPECT_EQ(Lib().pafGetNextAddressSearch(id, text, sizeof text), 6408);
    EXPECT_EQ(Requests(), std::vector<std::string>({"pafBeginPolygonSearch\t1\t-41.5\t174.25\tpoly",
                                                    "pafBeginPolygonSearch\t1\t\t\tpoly",
                                                    "pafGetNextAddressInPolygon\t1"}));
    int bad = 0;
    EXPECT_EQ(Lib().pafOpenArfId(&bad, 0, "NZ.none"), 6499);
    EXPECT_EQ(Lib().pafUpdateArfs(nullptr, nullptr), 6408);
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
    EXPECT_EQ(Property(0, "ClientCount"), "0");
}

TEST_F(RemoteTest, IdlessCallsUseAnImplicitIdOnTheServer) {
    ASSERT_EQ(WENDLE(pafOpenPafMem)(2), 0);
    ASSERT_EQ(WENDLE(pafOpenPafMem)(5), 0);  // the thread keeps its id
    char text[64] = "1 Main St";
    ASSERT_EQ(WENDLE(pafGetDpid)(text, 63), 0);
    EXPECT_STREQ(text, "AMAS:1 Main St");
    // Formatted on the server's own implicit id, which this server has not made.
    char in[64] = "rec";
    ASSERT_EQ(WENDLE(pafFormatAddressS)(in, 63), 0);
    EXPECT_STREQ(in, "");
    EXPECT_EQ(WENDLE(pafClosePaf)(), 0);
    EXPECT_EQ(WENDLE(pafClosePaf)(), 6405);
    EXPECT_EQ(Requests(), std::vector<std::string>({"pafOpenPafMemId\t2", "pafGetDpidId\t1\t1 Main St",
                                                    "pafFormatAddressS\trec", "pafClosePafId\t1"}));
}

// After a restart of the server the call that meets the broken link fails
// with the transport code; the next reconnecting call on each id opens it
// again and re-sends its properties and geocode fields in order.
TEST_F(RemoteTest, IdsReconnectAfterTheServerRestarts) {
    int a = Open(), b = Open();
    ASSERT_EQ(Lib().pafSetPropertiesId(a, "LatLongSearchRange", "75"), 0);
    ASSERT_EQ(Lib().pafSetGeographicalCodesId(a, "Mesh.MB_CODE"), 0);
    ASSERT_EQ(Lib().pafSetPropertiesId(a, "Delimiter", "|"), 0);
    ASSERT_EQ(Lib().pafSetPropertiesId(a, "latlongsearchrange", "80"), 0);  // replaces the first
    std::string port = server.port;
    server.Stop();
    char text[256];
    EXPECT_EQ(Lib().pafGetNextAddressId(a, text, sizeof text), 4550);
    // While the server is away every reconnecting call returns the reopen's code.
    std::strcpy(text, "1 Main St");
    EXPECT_EQ(Lib().pafGetDpidId(a, text, sizeof text), 4204);
    EXPECT_STREQ(text, "");  // a transport failure empties the output
    std::strcpy(text, "1 Main St");
    EXPECT_EQ(Lib().pafGetDpidId(a, text, sizeof text), 4204);
    EXPECT_STREQ(text, "");
    server.Start(kServer, {port, log});
    Requests();
    std::strcpy(text, "1 Main St");
    ASSERT_EQ(Lib().pafGetDpidId(a, text, sizeof text), 0);
    EXPECT_STREQ(text, "AMAS:1 Main St");
    EXPECT_EQ(Requests(), std::vector<std::string>({"pafOpenArfId\t0\tNZ.default",
                                                    "pafSetPropertiesId\t1\tlatlongsearchrange\t80",
                                                    "pafSetPropertiesId\t1\tGeographicalCodes\tMesh.MB_CODE",
                                                    "pafSetPropertiesId\t1\tDelimiter\t|", "pafGetDpidId\t1\t1 Main St"}));
    EXPECT_EQ(Property(a, "LatLongSearchRange"), "80");
    // The other id reopens on its own next reconnecting call.
    ASSERT_EQ(Lib().pafGetAddressId(b, "req", text, sizeof text), 0);
    EXPECT_EQ(Requests(), std::vector<std::string>({"pafGetPropertiesId\t1\tLatLongSearchRange",
                                                    "pafOpenArfId\t0\tNZ.default", "pafGetAddressId\t2\treq"}));
    EXPECT_EQ(Lib().pafClosePafId(a), 0);
    EXPECT_EQ(Lib().pafClosePafId(b), 0);
}

// No call reports success without a whole reply; an over-long reply or a
// request longer than the server reads fails that call and keeps the link.
TEST_F(RemoteTest, BrokenRepliesAndOverlongLinesFail) {
    int id = Open();
    char text[256] = "old";
    EXPECT_EQ(Lib().pafGetAddressId(id, "#half", text, sizeof text), 4550);
    EXPECT_STREQ(text, "");  // emptied, as after every transport failure
    EXPECT_EQ(ErrorText(4550).rfind("ERR_SOC_READLINE. socket recv failed", 0), 0u);
    EXPECT_EQ(Lib().pafGetFindStatusId(id), 4556);  // the link stays broken until a reconnect
    ASSERT_EQ(Lib().pafGetAddressId(id, "req", text, sizeof text), 0);  // reconnects
    EXPECT_EQ(Lib().pafGetAddressId(id, "#close", text, sizeof text), 4550);
    ASSERT_EQ(Lib().pafGetAddressId(id, "req", text, sizeof text), 0);
    // An in-place call's buffer never hands its input back as the answer.
    std::strcpy(text, "#close");
    EXPECT_EQ(Lib().pafGetDpidId(id, text, sizeof text), 4550);
    EXPECT_STREQ(text, "");
    ASSERT_EQ(Lib().pafGetAddressId(id, "req", text, sizeof text), 0);
    Requests();
    EXPECT_EQ(Lib().pafGetAddressId(id, "#long", text, sizeof text), 4555);
    std::string request(1100, 'r');
    EXPECT_EQ(Lib().pafGetAddressId(id, request.c_str(), text, sizeof text), 4502);
    ASSERT_EQ(Lib().pafGetNextPopupHintId(id, text, sizeof text), 0);  // no reconnect needed
    EXPECT_EQ(Requests(), std::vector<std::string>({"pafGetAddressId\t1\t#long", "pafGetNextPopupHintId\t1"}));
    // Closing while the link is known to be down frees the id without the server.
    server.Stop();
    EXPECT_EQ(Lib().pafGetFindStatusId(id), 4550);
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
    EXPECT_EQ(Lib().pafClosePafId(id), 6405);
}

// A reply whose code is not a whole number in range, an id that is no
// number, or a line that arrives when no request waits for one puts every
// later reply out of step: the call fails with 4550, the link is broken, and
// the next reconnecting call opens the id again.
TEST_F(RemoteTest, RepliesOutOfStepBreakTheLink) {
    int id = Open();
    const struct {
        const char* input;
        const char* text;
    } cases[] = {
        {"#hello", "ERR_SOC_READLINE. socket reply without a code: hello"},
        {"#huge", "ERR_SOC_READLINE. socket reply without a code: 99999999999"},
        {"#extra", "ERR_SOC_READLINE. socket protocol error: data from the server before the request"},
    };
    char text[256];
    for (const auto& c : cases) {
        std::strcpy(text, "old");
        if (std::string(c.input) == "#extra") {
            // The first line answers; the second is found waiting by the next call.
            ASSERT_EQ(Lib().pafGetAddressId(id, c.input, text, sizeof text), 0);
            EXPECT_STREQ(text, "first");
            EXPECT_EQ(Lib().pafGetNextAddressId(id, text, sizeof text), 4550);
        } else {
            EXPECT_EQ(Lib().pafGetAddressId(id, c.input, text, sizeof text), 4550) << c.input;
            EXPECT_STREQ(text, "");  // a failed exchange empties the output
        }
        EXPECT_EQ(ErrorText(4550), c.text);
        EXPECT_EQ(Lib().pafGetFindStatusId(id), 4556) << c.input;
        ASSERT_EQ(Lib().pafGetAddressId(id, "req", text, sizeof text), 0) << c.input;
        EXPECT_STREQ(text, "GetAddress[range=50]:req");
    }
    int other = -1;
    EXPECT_EQ(Lib().pafOpenArfId(&other, 0, "#nonumber"), 4550);
    EXPECT_EQ(ErrorText(4550), "ERR_SOC_READLINE. socket reply without a number: x");
    EXPECT_EQ(Lib().pafGetFindStatusId(id), 4556);
    ASSERT_EQ(Lib().pafGetAddressId(id, "req", text, sizeof text), 0);
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
}

// A server that never answers holds the caller, and every thread waiting for
// the shared link, only as long as TavroSvr/ReplyTimeout says; then the call
// fails with 4550 and the link is broken.
class RemoteTimeoutTest : public RemoteTest {
  protected:
    std::string ExtraConfig() override { return "TavroSvr/ReplyTimeout=1\n"; }
};

TEST_F(RemoteTimeoutTest, SilentServerTimesOut) {
    int id = Open(), other = Open();
    int waited = -1;
    auto start = std::chrono::steady_clock::now();
    std::thread waiting([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        waited = Lib().pafGetFindStatusId(other);
    });
    char text[256] = "old";
    EXPECT_EQ(Lib().pafGetAddressId(id, "#silent", text, sizeof text), 4550);
    waiting.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(ErrorText(4550).rfind("ERR_SOC_READLINE. socket timed out", 0), 0u) << ErrorText(4550);
    EXPECT_EQ(waited, 4556);  // it waited its turn and found the link broken
    EXPECT_STREQ(text, "");
    ASSERT_EQ(Lib().pafGetAddressId(id, "req", text, sizeof text), 0);
    EXPECT_STREQ(text, "GetAddress[range=50]:req");
}

}  // namespace
