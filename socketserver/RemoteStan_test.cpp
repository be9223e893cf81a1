// libmarrel in remote mode against carrowd: the standardiser's client and the
// server end to end, and the batch console tormic through the server.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "socketserver/CarrowdTestSupport.h"
#include "standardiser/api/MarrelTestSupport.h"

namespace {

using namespace carrowdtest;
using namespace marreltest;

const char kLine[] = "2/15 SMITH ST SURRY HILLS NSW 2010";

// The sample grammar and a copy whose fields are quoted with "'", in a
// grammar folder of the test's own; the server serves that folder.
class RemoteStanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string source = std::string(CORVANE_SOURCE_DIR) + "/grammars/";
        std::filesystem::create_directories(scratch.Path("g"));
        for (const char* f : {"au_address.grm", "au_address_tables.txt"})
            std::filesystem::copy_file(source + f, scratch.Path(std::string("g/") + f));
        std::string text = ReadFile(source + "au_address.grm");
        const std::string header = "\\OUTPUT_FIELDS DELIMITED \"\\t\"";
        ASSERT_NE(text.find(header), std::string::npos);
        text.replace(text.find(header), header.size(), header + " \"'\"");
        scratch.Write("g/quoted.grm", text);
        grammar = scratch.Path("g/au_address.grm");
        local = scratch.Write("local.cfg", "StanRt/LogFile=" + scratch.Path("marrel.log") +
                                               "\nStanRt/GrammarPath=" + scratch.Path("g") + "\n");
        setenv("CORVANE_CONFIG_FILE", local.c_str(), 1);
        server.Start(CARROWD_PATH, {"-d", "0"}, scratch.Dir());
    }
    void UseServer() {
        LoadLib();
        ASSERT_EQ(Lib().stanPut_Properties("TcpHost", "127.0.0.1"), 0);
        ASSERT_EQ(Lib().stanPut_Properties("TcpPort", server.port.c_str()), 0);
        ASSERT_EQ(Lib().stanPut_Properties("UseSockets", "True"), 0);
    }
    std::string Stan(int h, const char* input, int* code) {
        char out[2048] = "stale";
        *code = Lib().stanStan(h, input, out, sizeof out);
        if (*code) {
            EXPECT_STREQ(out, "") << "a failure with output";
        }
        return out;
    }
    void Restart() {
        std::string port = server.port;
        server.Kill();
        server.Start(CARROWD_PATH, {"-D", port}, scratch.Dir());
    }

    TestScratch scratch;
    ServerProcess server;
    std::string grammar, local;
};

// The sample cases standardise through the server as in-process; the server
// is killed and restarted half way, and every handle comes back with its
// settings (bytes above 127 and a NUL qualifier included). No call reports
// success without a reply.
TEST_F(RemoteStanTest, SampleCasesAcrossARestart) {
    UseServer();
    int handle = 0, quoted = 0;
    ASSERT_EQ(Lib().stanOpen(grammar.c_str(), 0, &handle), 0);
    ASSERT_EQ(Lib().stanOpen(scratch.Path("g/quoted.grm").c_str(), 0, &quoted), 0);
    std::vector<std::string> names = FieldNames(handle);
    ASSERT_EQ(names.size(), 19u);
    char text[256];
    ASSERT_EQ(Lib().stanGetProperty(handle, "Country", text, sizeof text), 0);
    EXPECT_STREQ(text, "AU");
    ASSERT_EQ(Lib().stanGet_Description(handle, text), 0);
    EXPECT_NE(std::strchr(text, '\n'), nullptr) << text;
    ASSERT_EQ(Lib().stanGetErrorMessage(1102, text), 0);
    EXPECT_STREQ(text, "ERR_STAN32_INVALID_ID");
    wchar_t wide[512];
    ASSERT_EQ(Lib().stanPut_OutputFormatType(quoted, 3), 0);
    ASSERT_EQ(Lib().stanStanW(quoted, L"2/15 SMITH ST SURRY HILLS NSW 2010", wide, 512), 0);
    EXPECT_EQ(wide[0], L'\0');
    EXPECT_EQ(wide[6], L'2');  // after FLAT_TYPE's 5 characters and its NUL
    ASSERT_EQ(Lib().stanPut_OutputFormatType(quoted, 1), 0);

    ASSERT_EQ(Lib().stanPut_OutputQualifier(quoted, '\0'), 0);
    ASSERT_EQ(Lib().stanPut_OutputDelimiter(quoted, ';'), 0);
    int code = 0;
    std::string before = Stan(quoted, kLine, &code);
    EXPECT_EQ(before.substr(0, 4), ";2;;");

    std::vector<Case> cases = ReadCases();
    ASSERT_GT(cases.size(), 10u);
    std::vector<Case> first(cases.begin(), cases.begin() + cases.size() / 2);
    std::vector<Case> second(cases.begin() + cases.size() / 2, cases.end());
    std::string difference;
    EXPECT_EQ(RunCases(handle, first, names, difference), 0) << difference;
    Restart();
    // The first call finds the old link gone: a failure, not an empty success.
    Stan(handle, kLine, &code);
    EXPECT_NE(code, 0);
    EXPECT_EQ(RunCases(handle, second, names, difference), 0) << difference;
    EXPECT_EQ(Stan(quoted, kLine, &code), before);
    EXPECT_EQ(code, 0);
    char c = 'x';
    ASSERT_EQ(Lib().stanGet_OutputQualifier(quoted, &c), 0);
    EXPECT_EQ(c, '\0');
    // A grammar outside the server's folder is not found there.
    int h = -2;
    EXPECT_EQ(Lib().stanOpen((std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address.grm").c_str(), 0, &h), 74);
    EXPECT_EQ(Lib().stanClose(quoted), 0);
    EXPECT_EQ(Lib().stanClose(handle), 0);
}

// tormic with TcpHost and TcpPort set writes the same bytes as in-process.
TEST_F(RemoteStanTest, TormicThroughTheServerIsByteIdentical) {
    const std::string input = std::string(CORVANE_SOURCE_DIR) + "/data/sample/au_addresses.txt";
    std::string remote = scratch.Write("remote.cfg", "StanRt/LogFile=" + scratch.Path("marrel.log") +
                                                         "\nStanRt/TcpHost=127.0.0.1\nStanRt/TcpPort=" + server.port +
                                                         "\n");
    std::string outputs[2];
    int n = 0;
    for (const std::string& config : {local, remote}) {
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
        std::string output = scratch.Path("out" + std::to_string(n) + ".txt");
        ServerProcess tormic;
        tormic.Spawn(TORMIC_PATH, "tormic", {"-m4", "-c100", grammar, input, output}, scratch.Dir(),
                     "tormic" + std::to_string(n));
        EXPECT_EQ(tormic.Wait(), 0) << ReadFile(tormic.err);
        outputs[n++] = ReadFile(output);
    }
    setenv("CORVANE_CONFIG_FILE", local.c_str(), 1);
    EXPECT_EQ(std::count(outputs[0].begin(), outputs[0].end(), '\n'), 200);
    EXPECT_TRUE(outputs[0] == outputs[1]);
    // The records went through the server: its debug output shows each.
    std::string shown = ReadFile(server.out);
    size_t count = 0;
    for (size_t at = shown.find(":stanStan\t"); at != std::string::npos; at = shown.find(":stanStan\t", at + 1)) ++count;
    EXPECT_EQ(count, 200u);
}

// A tormic run over the server while the server restarts: its input comes
// through a pipe, half before the restart and half after. The records that
// meet the broken link fail (one a worker at most), each with its error and
// an empty line in its place; the others come out as in-process, and the
// run goes on to its end.
TEST_F(RemoteStanTest, TormicRunAcrossARestart) {
    std::vector<std::string> lines;
    {
        std::istringstream in(ReadFile(std::string(CORVANE_SOURCE_DIR) + "/data/sample/au_addresses.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 200u);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    const std::string whole = scratch.Write("in.txt", all);
    // The output of the same records in-process.
    ServerProcess inProcess;
    inProcess.Spawn(TORMIC_PATH, "tormic", {"-m2", grammar, whole, scratch.Path("local.txt")}, scratch.Dir(), "local");
    ASSERT_EQ(inProcess.Wait(), 0) << ReadFile(inProcess.err);
    std::vector<std::string> expected;
    {
        std::istringstream out(ReadFile(scratch.Path("local.txt")));
        for (std::string line; std::getline(out, line);) expected.push_back(line);
    }
    ASSERT_EQ(expected.size(), 200u);

    setenv("CORVANE_CONFIG_FILE",
           scratch.Write("remote.cfg", "StanRt/LogFile=" + scratch.Path("marrel.log") +
                                           "\nStanRt/TcpHost=127.0.0.1\nStanRt/TcpPort=" + server.port + "\n")
               .c_str(),
           1);
    const std::string fifo = scratch.Path("in.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ServerProcess tormic;
    tormic.Spawn(TORMIC_PATH, "tormic", {"-m2", "-c1", grammar, fifo, scratch.Path("remote.txt")}, scratch.Dir(),
                 "remote");
    setenv("CORVANE_CONFIG_FILE", local.c_str(), 1);
    // The pipe opens once tormic reads it (never waited for when tormic ended);
    // the server started meanwhile must not hold its writing end.
    int writer = -1;
    ASSERT_TRUE(WaitFor([&] {
        writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0 || tormic.Exited();
    }));
    ASSERT_GE(writer, 0) << ReadFile(tormic.err);
    fcntl(writer, F_SETFL, fcntl(writer, F_GETFL) & ~O_NONBLOCK);
    auto feed = [&](size_t from, size_t to) {
        std::string text;
        for (size_t i = from; i < to; ++i) text += lines[i] + "\n";
        ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    feed(0, 100);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(tormic.err).find("Record #100\n") != std::string::npos; }))
        << ReadFile(tormic.err);
    Restart();
    feed(100, 200);
    close(writer);
    EXPECT_EQ(tormic.Wait(), 0) << ReadFile(tormic.err);

    std::vector<std::string> got;
    {
        std::istringstream out(ReadFile(scratch.Path("remote.txt")));
        for (std::string line; std::getline(out, line);) got.push_back(line);
    }
    ASSERT_EQ(got.size(), 200u);
    int failed = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] == expected[i]) continue;
        EXPECT_EQ(got[i], "") << "line " << i + 1;
        EXPECT_GE(i, 100u) << "a record before the restart failed";
        ++failed;
    }
    EXPECT_GE(failed, 1);
    EXPECT_LE(failed, 2);
    const std::string err = ReadFile(tormic.err);
    EXPECT_NE(err.find("Records 200\n"), std::string::npos) << err;
    // The last records went through the new server.
    EXPECT_EQ(got.back(), expected.back());
}

}  // namespace
