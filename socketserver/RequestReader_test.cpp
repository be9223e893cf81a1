#include "socketserver/RequestReader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the reader hands out, one entry a call: the line, "<long>",
// "<closed>" or "<error:text>".
std::vector<std::string> ReadAll(const std::vector<std::string>& pieces, size_t idle, bool keepOpen) {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::string all;
    for (const std::string& p : pieces) all += p;
    // Small pieces arrive as they are; the whole fits the socket buffer.
    for (const std::string& p : pieces) EXPECT_EQ(send(fds[1], p.data(), p.size(), 0), static_cast<ssize_t>(p.size()));
    if (!keepOpen) close(fds[1]);
    RequestReader reader(fds[0], idle);
    std::vector<std::string> got;
    for (;;) {
        char* line;
        size_t length;
        RequestReader::Result r = reader.Next(line, length);
        if (r == RequestReader::kLine) {
            EXPECT_EQ(std::strlen(line), length);
            got.push_back(std::string(line, length));
        } else if (r == RequestReader::kTooLong) {
            got.push_back("<long>");
        } else {
            got.push_back(r == RequestReader::kClosed ? "<closed>" : std::string("<error:") + reader.ErrorText() + ">");
            break;
        }
    }
    close(fds[0]);
    if (keepOpen) close(fds[1]);
    return got;
}

TEST(RequestReaderTest, LinesAsTheyCome) {
    std::string max(1023, 'x');
    std::string over(1024, 'y');
    struct Case {
        const char* label;
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    } cases[] = {
        {"two in one piece", {"version\nquit\r\n"}, {"version", "quit", "<closed>"}},
        {"one in pieces", {"ver", "si", "on\n"}, {"version", "<closed>"}},
        {"empty lines", {"\n\r\n"}, {"", "", "<closed>"}},
        {"longest", {max + "\n"}, {max, "<closed>"}},
        {"longest with CR", {max.substr(1) + "\r\n"}, {max.substr(1), "<closed>"}},
        {"CR counts", {max + "\r\n"}, {"<long>", "<closed>"}},
        {"too long, then normal", {over + "\nversion\n"}, {"<long>", "version", "<closed>"}},
        {"too long in pieces", {over, over, over, "\nok\n"}, {"<long>", "ok", "<closed>"}},
        {"partial line at the end", {"version\nqu"}, {"version", "<closed>"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadAll(c.pieces, 0, false), c.lines) << c.label;
}

TEST(RequestReaderTest, IdleTimeOut) {
    std::vector<std::string> got = ReadAll({"version\n"}, 1, true);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "version");
    EXPECT_EQ(got[1].rfind("<error:socket timed out", 0), 0u) << got[1];
}

}  // namespace
