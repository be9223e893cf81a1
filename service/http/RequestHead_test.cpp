/*
 * Checks how an incoming request is delimited, from measuring its head, through validating the
 * head's form and framing, to finding the end of a chunked body. The tests are mostly tables of
 * literal bytes with the expected status or byte count, so a new rule usually needs just a new
 * row. The head tests call stateless functions on a complete buffer, while the chunk test also
 * feeds its scanner one byte at a time, since that one keeps its place between calls.
 */
#include "service/http/RequestHead.h"

#include <gtest/gtest.h>

#include <string>

#include "service/http/ConnectionState.h"

namespace {

TEST(RequestHeadTest, TheHeadEndsAtItsFirstEmptyLine) {
    const std::pair<std::string, size_t> cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\nbody", 27},
        {"GET / HTTP/1.1\n\n", 16},
        {"\r\n\r\nGET / HTTP/1.1\r\n\r\n", 22},       // empty lines before the request line
        {"GET / HTTP/1.1\r\nHost: x\r\n\r", 0},      // not yet whole
        {"GET / HTTP/1.1\r\nHost: x\r\n", 0},
        {"GET / HTTP/1.1\r\nHost: x\n\r\nrest", 26},
        {"\r\n\r\n", 0},
        {"", 0},
    };
    for (const auto& [bytes, length] : cases) EXPECT_EQ(RequestHeadLength(bytes.data(), bytes.size()), length) << bytes;
}

TEST(RequestHeadTest, FramingAndFormAreChecked) {
    const std::string get = "GET /a HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        std::string head;
        int status;
        bool hasLength = false;
        unsigned long long length = 0;
        bool chunked = false;
    };
    // Repeated lengths pass only when equal, so "7,7" after 7 is accepted and "7, 8" is not. The
    // 19-digit length is refused by its digit count, before the sum could overflow. The row with a
    // NUL gives its size of 19 explicitly, as the string would otherwise stop at that byte.
    const Case cases[] = {
        {get + "\r\n", 0},
        {get + "Content-Length: 12\r\n\r\n", 0, true, 12},
        {get + "content-length:  7 \r\nContent-Length: 7,7\r\n\r\n", 0, true, 7},
        {get + "Content-Length: 7\r\nContent-Length: 8\r\n\r\n", 400},
        {get + "Content-Length: 7, 8\r\n\r\n", 400},
        {get + "Content-Length: \r\n\r\n", 400},
        {get + "Content-Length: +7\r\n\r\n", 400},
        {get + "Content-Length: 0x10\r\n\r\n", 400},
        {get + "Content-Length: 1234567890123456789\r\n\r\n", 400},
        {get + "Transfer-Encoding: chunked\r\n\r\n", 0, false, 0, true},
        {get + "Transfer-Encoding: Chunked \r\n\r\n", 0, false, 0, true},
        {get + "Transfer-Encoding: gzip, chunked\r\n\r\n", 400},
        {get + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {get + "Transfer-Encoding: identity\r\n\r\n", 400},
        {get + "Transfer-Encoding:\r\n\r\n", 400},
        {get + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", 400},
        {get + "Host : y\r\n\r\n", 400},
        {get + "NoColon\r\n\r\n", 400},
        {get + "X-A: a\r\n\tb\r\n\r\n", 400},
        {get + "X-A: a\rb\r\n\r\n", 400},
        {get + ": empty name\r\n\r\n", 400},
        {get + "X-A: " + std::string(kMaxHeaderLine, 'a') + "\r\n\r\n", 431},
        {"GET /a\r\n\r\n", 400},
        {"GET  /a HTTP/1.1\r\n\r\n", 400},
        {"GET /a HTTP/1.1 \r\n\r\n", 400},
        {"GET /a b HTTP/1.1\r\n\r\n", 400},
        {"GET /a HTTP/11\r\n\r\n", 400},
        {"G(T /a HTTP/1.1\r\n\r\n", 400},
        {std::string("GET /\0 HTTP/1.1\r\n\r\n", 19), 400},
        {"GET /" + std::string(kMaxRequestLine, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"GET /" + std::string(8192, 'a') + " HTTP/1.1\r\n\r\n", 0},
        {"\r\nPOST /soap HTTP/1.0\r\n\r\n", 0},
    };
    for (const Case& c : cases) {
        RequestHead head;
        EXPECT_EQ(CheckRequestHead(c.head.data(), c.head.size(), head), c.status) << c.head.substr(0, 80);
        // A refused head may be half filled: with lengths 7 and then 8, hasLength and 7 are
        // already stored when the 400 comes back. The fields mean something only after status 0.
        if (c.status) continue;
        EXPECT_EQ(head.hasLength, c.hasLength) << c.head;
        EXPECT_EQ(head.contentLength, c.length) << c.head;
        EXPECT_EQ(head.chunked, c.chunked) << c.head;
    }
    RequestHead head;
    std::string text = "\r\nGET /path?q=1 HTTP/1.1\r\n\r\n";
    ASSERT_EQ(CheckRequestHead(text.data(), text.size(), head), 0);
    // Offsets count from the start of the buffer, leading empty lines included: 2 bytes of CR LF
    // and 4 of "GET " put the target at 6.
    EXPECT_EQ(text.substr(head.targetStart, head.targetLength), "/path?q=1");
}

// Every byte value in a long target, at each place of a word and in the
// tail: controls, the blank and DEL refuse the head, any other byte passes.
TEST(RequestHeadTest, TargetBytesAreCheckedAtEveryPlace) {
    const std::string base = "/rest/stan/standardise?input=" + std::string(21, 'x');  // 50 bytes
    for (int byte = 0; byte < 256; ++byte) {
        bool bad = byte <= 0x20 || byte == 0x7F;
        // The target is scanned in words of eight bytes: 50 bytes make six words, positions 0 to
        // 47, and leave 48 and 49 to the loop for the tail. The places chosen include first, last
        // and inner bytes of words.
        for (size_t at : {1u, 7u, 8u, 13u, 15u, 16u, 39u, 47u, 48u, 49u}) {
            std::string target = base;
            target[at] = static_cast<char>(byte);
            // CR and LF are refused before the target scan: LF ends the request line with no
            // version on it, and CR inside a line marks it bad.
            std::string text = "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
            RequestHead head;
            int status = CheckRequestHead(text.data(), text.size(), head);
            // A blank ends the target early: the version is then wrong.
            EXPECT_EQ(status, bad ? 400 : 0) << byte << " at " << at;
        }
    }
}

// The scan of a chunked body finds its end, and its first byte that is not
// of chunks.
TEST(RequestHeadTest, ChunkedBodiesEndWhereTheyEndOrGoWrong) {
    struct Case {
        std::string body;
        ConnectionState::ChunkScan::Phase phase;
        size_t taken;  // bytes that belong to the body
    };
    using Scan = ConnectionState::ChunkScan;
    // For kBad, taken is also the index of the first refused byte: with "abcd" under size 3, the
    // size line takes 3 bytes and the data 3, so the d at 6 is refused where a line end was due. A
    // body that stops between chunks stays in kSize, waiting for the next size.
    const Case cases[] = {
        {"3\r\nabc\r\n0\r\n\r\nnext", Scan::kEnded, 13},
        {"3;ext=1\r\nabc\r\n0\r\nX-T: 1\r\n\r\n", Scan::kEnded, 27},
        {"3\nabc\n0\n\n", Scan::kEnded, 9},
        {"\r\n3\r\nabc\r\n0\r\n\r\n", Scan::kEnded, 15},
        {"3\r\nabc\r\n", Scan::kSize, 8},
        {"zz\r\n", Scan::kBad, 0},
        {"3\r\nabcd\r\n", Scan::kBad, 6},
        {"3x\r\nabc", Scan::kBad, 1},
        {"3\r\nabc\r\r\n", Scan::kBad, 7},
        // More digits than the runtime reads of a size, be they zeros.
        {"00000000000000003\r\nabc\r\n0\r\n\r\n", Scan::kBad, 16},
        {"0000000000000003\r\nabc\r\n0\r\n\r\n", Scan::kEnded, 28},
        {"3;" + std::string(Scan::kMaxLine + 1, 'e'), Scan::kBad, Scan::kMaxLine + 1},
    };
    for (const Case& c : cases) {
        Scan scan;
        EXPECT_EQ(scan.Scan(c.body.data(), c.body.size()), c.taken) << c.body.substr(0, 40);
        EXPECT_EQ(scan.phase, c.phase) << c.body.substr(0, 40);
        // Byte by byte, the same.
        Scan bytes;
        size_t taken = 0;
        // The sum matches only if the scanner carries its state across calls and takes 0 bytes
        // once ended or bad; otherwise the letters of "next" would be added to the 13.
        for (char ch : c.body) taken += bytes.Scan(&ch, 1);
        EXPECT_EQ(taken, c.taken) << c.body.substr(0, 40);
        EXPECT_EQ(bytes.phase, c.phase) << c.body.substr(0, 40);
    }
}

}  // namespace
