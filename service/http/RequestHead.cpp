// The head of an HTTP request: its end, its form and its framing.

#include "service/http/RequestHead.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// A character of a token (a method or a header name).
bool IsTokenChar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return c && strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsTokenChar(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool EqualsNoCase(std::string_view a, const char* b) {
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

// The lines of the head, each without its line end.
class Lines {
  public:
    Lines(const char* bytes, size_t n, size_t at) : bytes(bytes), n(n), at(at) {}
    // False at the end; a line that holds a CR other than before its LF is bad.
    bool Next(std::string_view& line, bool& bad) {
        if (at >= n) return false;
        const char* lf = static_cast<const char*>(memchr(bytes + at, '\n', n - at));
        size_t end = lf ? static_cast<size_t>(lf - bytes) : n;
        line = std::string_view(bytes + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        bad = line.find('\r') != std::string_view::npos;
        return true;
    }
    size_t Offset() const { return at; }

  private:
    const char* bytes;
    size_t n, at;
};

// True when a byte of the request target is a control, a blank or DEL;
// looked at eight bytes at a time, since a REST query can be long.
bool TargetHasBadByte(const char* p, size_t n) {
    constexpr uint64_t kOnes = ~uint64_t{0} / 255, kHigh = kOnes * 0x80;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        memcpy(&word, p + i, sizeof word);
        uint64_t del = word ^ (kOnes * 0x7F);
        // A byte below 0x21, or a byte equal to 0x7F, sets its high bit here.
        if ((((word - kOnes * 0x21) & ~word) | ((del - kOnes) & ~del)) & kHigh) return true;
    }
    for (; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c <= ' ' || c == 0x7F) return true;
    }
    return false;
}

bool IsVersion(std::string_view v) {
    return v.size() == 8 && v.substr(0, 5) == "HTTP/" && v[5] >= '0' && v[5] <= '9' && v[6] == '.' && v[7] >= '0' &&
           v[7] <= '9';
}

// Adds the elements of one Content-Length value: false when one is not a
// number or differs from those before.
bool AddLengths(std::string_view value, RequestHead& head) {
    bool any = false;
    while (true) {
        size_t comma = value.find(',');
        std::string_view item = Trim(value.substr(0, comma));
        if (item.empty() || item.size() > 18) return false;
        unsigned long long n = 0;
        for (char c : item) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        if (head.hasLength && n != head.contentLength) return false;
        head.hasLength = true;
        head.contentLength = n;
        any = true;
        if (comma == std::string_view::npos) return any;
        value.remove_prefix(comma + 1);
    }
}

// Adds the codings of one Transfer-Encoding value to the count of codings:
// false for a coding other than chunked, or chunked given twice.
bool AddCodings(std::string_view value, int& codings) {
    bool any = false;
    while (true) {
        size_t comma = value.find(',');
        std::string_view item = Trim(value.substr(0, comma));
        if (!item.empty()) {
            if (!EqualsNoCase(item, "chunked") || codings > 0) return false;
            ++codings;
            any = true;
        }
        if (comma == std::string_view::npos) return any;
        value.remove_prefix(comma + 1);
    }
}

}  // namespace

size_t RequestHeadLength(const char* bytes, size_t n) {
    size_t i = 0;
    while (i < n && (bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    for (;;) {
        // Nothing left (also no bytes at all, where bytes may be null): no head yet.
        if (i >= n) return 0;
        const char* lf = static_cast<const char*>(memchr(bytes + i, '\n', n - i));
        if (!lf) return 0;
        size_t next = static_cast<size_t>(lf - bytes) + 1;
        if (next < n && bytes[next] == '\n') return next + 1;
        if (next + 1 < n && bytes[next] == '\r' && bytes[next + 1] == '\n') return next + 2;
        if (next + 1 >= n) return 0;
        i = next;
    }
}

int CheckRequestHead(const char* bytes, size_t n, RequestHead& head) {
    head = RequestHead();
    head.length = n;
    size_t start = 0;
    while (start < n && (bytes[start] == '\r' || bytes[start] == '\n')) ++start;
    head.lineStart = start;
    Lines lines(bytes, n, start);
    std::string_view line;
    bool bad = false;
    if (!lines.Next(line, bad)) return 400;
    if (line.size() > kMaxRequestLine) return 414;
    if (bad) return 400;
    // method SP request-target SP HTTP-version
    size_t space1 = line.find(' ');
    size_t space2 = space1 == std::string_view::npos ? space1 : line.find(' ', space1 + 1);
    if (space2 == std::string_view::npos || !IsToken(line.substr(0, space1)) || space2 == space1 + 1 ||
        !IsVersion(line.substr(space2 + 1)))
        return 400;
    if (TargetHasBadByte(line.data() + space1 + 1, space2 - space1 - 1)) return 400;
    head.targetStart = start + space1 + 1;
    head.targetLength = space2 - space1 - 1;
    int codings = 0;
    bool transferEncoding = false;
    while (lines.Next(line, bad)) {
        if (line.empty()) break;
        if (line.size() > kMaxHeaderLine) return 431;
        // A folded line, a line without a name, a name with white space
        // before its colon (read one way here and another way by a proxy).
        if (bad || line.front() == ' ' || line.front() == '\t') return 400;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return 400;
        std::string_view name = line.substr(0, colon), value = Trim(line.substr(colon + 1));
        if (value.find('\0') != std::string_view::npos) return 400;
        if (EqualsNoCase(name, "Content-Length")) {
            if (!AddLengths(value, head)) return 400;
        } else if (EqualsNoCase(name, "Transfer-Encoding")) {
            transferEncoding = true;
            if (!AddCodings(value, codings)) return 400;
        }
    }
    if (transferEncoding && (codings != 1 || head.hasLength)) return 400;
    head.chunked = transferEncoding;
    return 0;
}

const char* StatusText(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Error";
    }
}
