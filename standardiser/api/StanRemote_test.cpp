// The standardiser library in remote mode, against a line server that runs
// the calls on its own copy of the library (testlib/LineServer.cpp).

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "standardiser/api/MarrelTestSupport.h"
#include "standardiser/net/Sockets.h"
#include "standardiser/net/testlib/LineServerProcess.h"

using namespace marreltest;

namespace {

const std::string kServer = std::string(CORVANE_BINARY_DIR) + "/testlib/marrel_line_server";

class StanRemoteTest : public ::testing::Test {
  protected:
    virtual std::string ExtraConfig() { return ""; }
    void SetUp() override {
        dir = ScratchDir();
        WriteConfig(dir, ExtraConfig());
        server.Start(kServer, {"0"});
        LoadLib();
        char value[16];
        ASSERT_EQ(Lib().stanGet_Properties("UseSockets", value, sizeof value), 0);
        EXPECT_STREQ(value, "False");  // undecided until asked
        ASSERT_EQ(Lib().stanPut_Properties("TcpHost", "127.0.0.1"), 0);
        ASSERT_EQ(Lib().stanPut_Properties("TcpPort", server.port.c_str()), 0);
        ASSERT_EQ(Lib().stanPut_Properties("UseSockets", "True"), 0);
        ASSERT_EQ(Lib().stanOpen(kGrammar.c_str(), 0, &handle), 0);
    }
    void TearDown() override {
        Lib().stanClose(handle);
        std::filesystem::remove_all(dir);
    }
    std::string Stan(int h, const char* input, int* code) {
        char out[2048] = "";
        *code = Lib().stanStan(h, input, out, sizeof out);
        return out;
    }

    std::string dir;
    LineServerProcess server;
    int handle = 0;
};

const char kLine[] = "2/15 SMITH ST SURRY HILLS NSW 2010";

TEST_F(StanRemoteTest, CallsTravelToTheServer) {
    std::vector<Case> cases = ReadCases();
    std::vector<std::string> names = FieldNames(handle);
    ASSERT_EQ(names.size(), 19u);
    std::string first;
    EXPECT_EQ(RunCases(handle, cases, names, first), 0) << first;

    char text[256];
    ASSERT_EQ(Lib().stanGet_Description(handle, text), 0);
    EXPECT_NE(std::strchr(text, '\n'), nullptr) << text;  // line breaks restored
    EXPECT_EQ(std::strchr(text, '\t'), nullptr);
    ASSERT_EQ(Lib().stanGet_GrammarName(handle, text), 0);
    EXPECT_EQ(text, kGrammar);
    ASSERT_EQ(Lib().stanGetProperty(handle, "Country", text, sizeof text), 0);
    EXPECT_STREQ(text, "AU");
    EXPECT_EQ(Lib().stanGetProperty(handle, "Country", text, 2), 1115);
    ASSERT_EQ(Lib().stanGet_Properties("UseSockets", text, sizeof text), 0);
    EXPECT_STREQ(text, "True");
    ASSERT_EQ(Lib().stanGet_Properties("StanVersion", text, sizeof text), 0);
    EXPECT_STREQ(text, "5.10.113.1");
    ASSERT_EQ(Lib().stanGetErrorMessage(1102, text), 0);
    EXPECT_STREQ(text, "ERR_STAN32_INVALID_ID");

    // Wide records travel as UTF-8; format 3 keeps its NULs.
    wchar_t wide[512];
    ASSERT_EQ(Lib().stanStanW(handle, L"2/15 SMITH ST SURRY HILLS NSW 2010", wide, 512), 0);
    EXPECT_EQ(std::wstring(wide).substr(0, 3), L"\t2\t");
    ASSERT_EQ(Lib().stanPut_OutputFormatType(handle, 3), 0);
    ASSERT_EQ(Lib().stanStanW(handle, L"2/15 SMITH ST SURRY HILLS NSW 2010", wide, 512), 0);
    EXPECT_EQ(wide[0], L'\0');
    EXPECT_EQ(wide[6], L'2');  // after FLAT_TYPE's 5 characters and its NUL
    int code = -1;
    EXPECT_EQ(Stan(handle, kLine, &code), "");  // narrow replies end at the first NUL
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Lib().stanPut_OutputFormatType(handle, 1), 0);

    // An output that does not fit is 61, as locally: never a cut success.
    char small[8] = "abc";
    EXPECT_EQ(Lib().stanStan(handle, kLine, small, sizeof small), 61);
    EXPECT_STREQ(small, "abc");

    int h = -3;
    EXPECT_EQ(Lib().stanDebugOpen(kGrammar.c_str(), 0, 0, 0x10, &h), 1108);
    EXPECT_EQ(h, -3);
    ASSERT_EQ(Lib().stanGet_Properties("LocalActiveClientCount", text, sizeof text), 0);
    EXPECT_STREQ(text, "1");
    int read = 5, switched = 5;
    EXPECT_EQ(Lib().stanUpdateGrammars(nullptr, &read, &switched), 1108);
    EXPECT_EQ(read + switched, 0);
}

// A link that fails mid-call is never reported as success; the next call
// reconnects and reopens. Oversized requests and replies fail only their call.
TEST_F(StanRemoteTest, NoSuccessWithoutAReply) {
    int code = 0;
    for (const char* input : {"#close", "#half"}) {
        char out[64] = "stale";
        EXPECT_EQ(Lib().stanStan(handle, input, out, sizeof out), 4550) << input;
        EXPECT_STREQ(out, "");
        char message[256];
        Lib().stanGetErrorMessage(4550, message);
        EXPECT_EQ(std::string(message).rfind("ERR_SOC_READLINE. socket recv failed", 0), 0u) << message;
        // Library-level calls fail at once until a handle call clears the mark.
        EXPECT_EQ(Lib().stanGet_Properties("StanVersion", message, sizeof message), 4556);
        Lib().stanGetErrorMessage(4556, message);
        EXPECT_STREQ(message, "ERR_SOC_BROKEN");
        EXPECT_EQ(Stan(handle, kLine, &code).substr(0, 3), "\t2\t");
        EXPECT_EQ(code, 0);
    }
    Stan(handle, "#long", &code);
    EXPECT_EQ(code, 4555);
    std::string big(2000, 'A');
    Stan(handle, big.c_str(), &code);
    EXPECT_EQ(code, 4502);
    EXPECT_EQ(Stan(handle, kLine, &code).substr(0, 3), "\t2\t");
    EXPECT_EQ(code, 0);
}

// A reply that does not begin with a code, or a line that arrives when no
// request is waiting for one, puts every later reply out of step: the call
// fails with 4550, the link is broken, and the next call reconnects.
TEST_F(StanRemoteTest, RepliesOutOfStepBreakTheLink) {
    struct Case {
        const char* input;
        const char* text;
    } cases[] = {
        {"#hello", "ERR_SOC_READLINE. socket reply without a code: hello"},
        {"#huge", "ERR_SOC_READLINE. socket reply without a code: 99999999999"},
    };
    int code = 0;
    char message[256];
    for (const Case& c : cases) {
        EXPECT_EQ(Stan(handle, c.input, &code), "") << c.input;
        EXPECT_EQ(code, 4550) << c.input;
        Lib().stanGetErrorMessage(4550, message);
        EXPECT_STREQ(message, c.text);
        EXPECT_EQ(Stan(handle, kLine, &code).substr(0, 3), "\t2\t") << c.input;
        EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(Stan(handle, "#extra", &code), "first");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Stan(handle, kLine, &code), "");
    EXPECT_EQ(code, 4550);
    Lib().stanGetErrorMessage(4550, message);
    EXPECT_STREQ(message, "ERR_SOC_READLINE. socket protocol error: data from the server before the request");
    EXPECT_EQ(Stan(handle, kLine, &code).substr(0, 3), "\t2\t");
    EXPECT_EQ(code, 0);
}

// Values that do not fit the caller's buffer come back as the local call gives
// them: the same code and the same bytes in the buffer.
class StanRemoteValuesTest : public StanRemoteTest {
  protected:
    std::string ExtraConfig() override {
        return "StanRt/GrammarPath=" + std::string(CORVANE_SOURCE_DIR) + "/grammars\n";
    }
};

TEST_F(StanRemoteValuesTest, CutValuesAsLocally) {
    struct Result {
        int code;
        std::string text;
        bool operator==(const Result&) const = default;
    };
    auto call = [](int which, int size) {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        buffer[63] = 0;
        int code = which == 0   ? Lib().stanGet_Properties("StanVersion", buffer, size)
                   : which == 1 ? Lib().stanGet_DefaultDirectory(buffer, size)
                                : Lib().stanGet_DefaultProcesses(1, buffer, size);
        return Result{code, buffer};
    };
    for (int which = 0; which < 3; ++which) {
        for (int size : {1, 4, 14, 15, 63}) {
            ASSERT_EQ(Lib().stanPut_Properties("UseSockets", "False"), 0);
            Result local = call(which, size);
            ASSERT_EQ(Lib().stanPut_Properties("UseSockets", "True"), 0);
            Result remote = call(which, size);
            EXPECT_EQ(remote.code, local.code) << which << " " << size;
            EXPECT_EQ(remote.text, local.text) << which << " " << size;
        }
    }
    int code = 0;
    EXPECT_EQ(Stan(handle, kLine, &code).substr(0, 3), "\t2\t");
}

// A server that never answers holds the caller (and every thread waiting for
// the shared link) only as long as StanRt/ReplyTimeout says; then the call
// fails with 4550 and the link is broken.
class StanRemoteTimeoutTest : public StanRemoteTest {
  protected:
    std::string ExtraConfig() override { return "StanRt/ReplyTimeout=1\n"; }
};

TEST_F(StanRemoteTimeoutTest, SilentServerTimesOut) {
    int code = 0;
    int other = -1;
    auto start = std::chrono::steady_clock::now();
    std::thread waiting([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        char value[64];
        other = Lib().stanGet_Properties("StanVersion", value, sizeof value);
    });
    EXPECT_EQ(Stan(handle, "#silent", &code), "");
    EXPECT_EQ(code, 4550);
    waiting.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(other, 4556);  // it waited its turn and found the link broken
    char message[256];
    Lib().stanGetErrorMessage(4550, message);
    EXPECT_EQ(std::string(message).rfind("ERR_SOC_READLINE. socket timed out", 0), 0u) << message;
    EXPECT_EQ(Stan(handle, kLine, &code).substr(0, 3), "\t2\t");
    EXPECT_EQ(code, 0);
}

// After the server restarts, every handle comes back with its settings: bytes
// above 127 and a NUL qualifier included.
TEST_F(StanRemoteTest, ServerRestartReopensHandlesWithTheirSettings) {
    // The second handle's grammar quotes its fields with "'": only a restored
    // NUL qualifier keeps them unquoted after the restart.
    const std::string source = std::string(CORVANE_SOURCE_DIR) + "/grammars/";
    std::ifstream in(source + "au_address.grm");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = "\\OUTPUT_FIELDS DELIMITED \"\\t\"";
    ASSERT_NE(text.find(header), std::string::npos);
    text.replace(text.find(header), header.size(), header + " \"'\"");
    std::ofstream(dir + "/quoted.grm") << text;
    std::filesystem::copy_file(source + "au_address_tables.txt", dir + "/au_address_tables.txt");
    const std::string quoted = dir + "/quoted.grm";
    int second = 0;
    ASSERT_EQ(Lib().stanOpen(quoted.c_str(), 0, &second), 0);
    int code = 0;
    EXPECT_EQ(Stan(second, kLine, &code).substr(0, 5), "\t'2'\t");  // empty fields stay bare
    ASSERT_EQ(Lib().stanPut_OutputFormatType(handle, 1), 0);
    ASSERT_EQ(Lib().stanPut_OutputDelimiter(handle, '\xA6'), 0);
    ASSERT_EQ(Lib().stanPut_OutputQualifier(handle, '\xB4'), 0);
    ASSERT_EQ(Lib().stanPut_OutputQualifier(second, '"'), 0);
    ASSERT_EQ(Lib().stanPut_OutputQualifier(second, '\0'), 0);
    ASSERT_EQ(Lib().stanPut_OutputDelimiter(second, ';'), 0);
    std::string before = Stan(handle, kLine, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(before.substr(0, 5),
              "\xA6\xB4"
              "2\xB4\xA6");
    std::string beforeSecond = Stan(second, kLine, &code);
    EXPECT_EQ(beforeSecond.substr(0, 4), ";2;;");

    std::string port = server.port;
    server.Stop();
    server.Start(kServer, {port});
    // The first call finds the old link gone: a failure, not an empty success.
    Stan(handle, kLine, &code);
    EXPECT_NE(code, 0);
    EXPECT_EQ(Stan(handle, kLine, &code), before);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Stan(second, kLine, &code), beforeSecond);
    EXPECT_EQ(code, 0);
    char c = 0;
    ASSERT_EQ(Lib().stanGet_OutputQualifier(second, &c), 0);
    EXPECT_EQ(c, '\0');
    ASSERT_EQ(Lib().stanGet_OutputDelimiter(handle, &c), 0);
    EXPECT_EQ(c, '\xA6');

    // A close while the link is broken sends nothing and frees the handle.
    // Calls that fail on the transport leave the caller's buffers empty.
    server.Stop();
    char out[256] = "old";
    EXPECT_NE(Lib().stanStan(second, kLine, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "old");
    EXPECT_NE(Lib().stanStan(second, kLine, out, sizeof out), 0);  // the reopen fails too
    EXPECT_STREQ(out, "");
    std::strcpy(out, "old");
    EXPECT_NE(Lib().stanGet_Description(second, out), 0);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "old");
    EXPECT_NE(Lib().stanGet_Properties("StanVersion", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Lib().stanClose(second), 0);
    EXPECT_EQ(Stan(second, kLine, &code), "");
    EXPECT_EQ(code, 1102);
}

// A server named in the configuration turns remote mode on at the first open,
// not before; a refused connection keeps its own text, also in remote mode.
TEST(StanRemoteModeTest, ConfiguredServerDecidesAtTheFirstOpen) {
    char error[256];
    int listener = -1;
    ASSERT_EQ(tcp_server(&listener, "127.0.0.1", "0", error), 0) << error;
    sockaddr_in address;
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    close(listener);  // nothing listens there any more
    std::string port = std::to_string(ntohs(address.sin_port));

    std::string dir = ScratchDir();
    WriteConfig(dir, "StanRt/TcpHost=127.0.0.1\nStanRt/TcpPort=" + port + "\n");
    LoadLib();
    char value[256];
    ASSERT_EQ(Lib().stanGet_Properties("UseSockets", value, sizeof value), 0);
    EXPECT_STREQ(value, "False");
    int h = -2;
    EXPECT_EQ(Lib().stanOpen(kGrammar.c_str(), 0, &h), 4204);
    EXPECT_EQ(h, -2);
    ASSERT_EQ(Lib().stanGet_Properties("UseSockets", value, sizeof value), 0);
    EXPECT_STREQ(value, "True");
    ASSERT_EQ(Lib().stanGet_Properties("TcpPort", value, sizeof value), 0);
    EXPECT_EQ(value, port);
    EXPECT_EQ(Lib().stanGetErrorMessage(4204, value), 0);
    EXPECT_EQ(std::string(value).rfind("socket connect. socket connect error to 127.0.0.1 " + port, 0), 0u)
        << value;
    ASSERT_EQ(Lib().stanGet_Properties("LocalActiveClientCount", value, sizeof value), 0);
    EXPECT_STREQ(value, "0");
    std::filesystem::remove_all(dir);
}

}  // namespace
