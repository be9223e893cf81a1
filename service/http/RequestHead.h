#pragma once

// The head of an HTTP request as the connection reads it before the runtime
// does: where it ends, and whether it is well formed and framed without
// ambiguity (request line, header lines, Content-Length and
// Transfer-Encoding), so that a request the runtime would misread, or read
// differently from a proxy in front of the service, is refused first.

#include <cstddef>
#include <string>

// The largest head taken (request line and header lines), and the longest
// request line.
constexpr size_t kMaxRequestHead = 65536;
constexpr size_t kMaxRequestLine = 16384;
// The longest header line the runtime reads whole.
constexpr size_t kMaxHeaderLine = 8000;
// The longest request-target the runtime keeps (its path buffer less room):
// a longer one reaches the runtime cut, the whole one is kept by the connection.
constexpr size_t kRuntimeTargetLimit = 1000;

struct RequestHead {
    size_t length = 0;       // bytes of the head, its empty last line included
    size_t lineStart = 0;    // of the request line (after empty lines before it)
    size_t targetStart = 0;  // of the request-target
    size_t targetLength = 0;
    bool hasLength = false;  // a Content-Length was given
    unsigned long long contentLength = 0;
    bool chunked = false;    // Transfer-Encoding: chunked
};

// Where the head of the request at the start of the bytes ends: its length
// (through the empty line that ends it), or 0 while it has not arrived whole.
// Empty lines before the request line belong to it; a line ends with LF or CRLF.
size_t RequestHeadLength(const char* bytes, size_t n);

// Checks a whole head (n bytes, as RequestHeadLength measured it): 0 and the
// facts of the head, or the HTTP status that refuses it: 400 for a malformed
// request line or header line, conflicting or invalid Content-Length values, a
// Transfer-Encoding other than chunked, or both Content-Length and
// Transfer-Encoding; 414 for a request line longer than kMaxRequestLine; 431
// for a header line longer than kMaxHeaderLine.
int CheckRequestHead(const char* bytes, size_t n, RequestHead& head);

// The reason phrase of the statuses the connection answers itself.
const char* StatusText(int status);
