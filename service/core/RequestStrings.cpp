// String, number and URL helpers of the request handlers.

#include "service/core/RequestStrings.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/strings/NumberText.h"

void Replace(std::wstring& text, char from, char to) {
    wchar_t f = static_cast<wchar_t>(from);
    // Going through unsigned char keeps a byte above 127 positive: "\xE9" is written as wide
    // character 0xE9.
    wchar_t t = static_cast<wchar_t>(static_cast<unsigned char>(to));
    for (wchar_t& c : text)
        if (c == f) c = t;
}

void ReplaceCharInPlace(std::string& text, char from, char to) {
    if (from == to) return;
    for (char& c : text)
        if (c == from) c = to;
}

void ReplaceText(std::string& text, const char* from, const char* to) {
    // An empty from would match at every position, and the loop below would never end.
    if (!from || !to || !*from || !*to) return;
    size_t fromLength = strlen(from), toLength = strlen(to);
    size_t at = 0;
    while ((at = text.find(from, at, fromLength)) != std::string::npos) {
        text.replace(at, fromLength, to, toLength);
        // Stepping over the inserted text keeps the loop finite when to contains from: replacing
        // "X" by "XX" in "aXb" finds the match at 1 and resumes at 3.
        at += toLength;
    }
}

std::string ReplaceChar(const std::string& text, char from, char to) {
    std::string out = text;
    for (char& c : out)
        if (c == from) c = to;
    return out;
}

std::string DoubleChar(const std::string& text, char c) {
    std::string out;
    for (char x : text) {
        out += x;
        if (x == c) out += x;
    }
    return out;
}

std::string QuoteIfNeeded(const std::string& text, char delimiter, char quote) {
    if (text.find(delimiter) == std::string::npos && text.find(quote) == std::string::npos) return text;
    // Only the quote is doubled inside; a delimiter stays single because the outer quotes already
    // protect it.
    return quote + DoubleChar(text, quote) + quote;
}

std::string IntToString(int value) {
    return std::to_string(value);
}

std::string SizeToString(size_t value) {
    char buffer[32];
    // The value is printed as signed, so the largest size_t gives "-1".
    snprintf(buffer, sizeof buffer, "%zd", static_cast<ssize_t>(value));
    return buffer;
}

std::string HexToString(int value) {
    char buffer[16];
    snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned int>(value));
    return buffer;
}

std::string FormatDecimal(int decimals, double value) {
    char buffer[512];
    // snprintf cuts the text to the buffer, which matters only for hundreds of digits. A negative
    // decimals counts as not given, which means six places.
    snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string out = buffer;
    // Without a point the zeros belong to the number: 20 with no decimals must stay "20". With
    // five decimals, 1.5 goes from "1.50000" to "1.5", and 2 goes from "2.00000" through "2." to
    // "2".
    if (out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0') out.pop_back();
        if (!out.empty() && out.back() == '.') out.pop_back();
    }
    return out;
}

std::string ToBase(int64_t value, int base) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+/";
    if (value < 0 || base < 2 || base > 64) return "";
    if (value == 0) return "0";
    std::string out;
    while (value > 0) {
        // Remainders come lowest digit first, so each goes in at the front: 36 in base 36 yields
        // 0, then 1, and reads "10".
        out.insert(out.begin(), kDigits[value % base]);
        value /= base;
    }
    return out;
}

std::string IpToString(uint32_t ip) {
    char buffer[20];
    snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", (ip >> 24) & 0xFF, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return buffer;
}

const char* StrStrNoCase(const char* text, const char* find) {
    size_t n = strlen(find);
    for (const char* p = text; *p; ++p)
        if (strncasecmp(p, find, n) == 0) return p;
    // Reached with an empty find only when the text is empty too, since otherwise the loop matches
    // at the first character.
    return n == 0 ? text : nullptr;
}

bool IsAlphaNumeric(const char* text) {
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // isascii comes first so that bytes above 127 are refused whatever the locale says of
        // them.
        if (!(isascii(c) && (isalnum(c) || c == '_'))) return false;
    }
    return true;
}

std::string GetField(const char* text, int n, char delimiter) {
    const char* p = text;
    // Each round moves p just past one delimiter: for field 2 of "a|b|c" it goes from "a" to "b"
    // to "c". The last field has no delimiter after it and runs to the end of the text.
    for (int i = 0; i < n; ++i) {
        p = strchr(p, delimiter);
        if (!p) return "";
        ++p;
    }
    const char* end = strchr(p, delimiter);
    return end ? std::string(p, static_cast<size_t>(end - p)) : std::string(p);
}

bool EndsWithNoCase(const char* text, const char* end) {
    size_t a = strlen(text), b = strlen(end);
    // The length test must come first, or text + a - b would point before the start of a shorter
    // text.
    return a >= b && strcasecmp(text + a - b, end) == 0;
}

int FindStringNoCase(const std::vector<std::string>& list, const char* text) {
    for (size_t i = 0; i < list.size(); ++i)
        if (strcasecmp(list[i].c_str(), text) == 0) return static_cast<int>(i);
    return -1;
}

int CopyFile(const char* source, const char* target) {
    // The source is opened before the target, so a missing source leaves an existing target
    // untruncated.
    FILE* in = fopen(source, "rb");
    if (!in) return -1;
    // A new target is readable by the service's user alone.
    int fd = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!out) {
        // After a successful fdopen the stream owns the descriptor and fclose closes it; only when
        // fdopen fails must it be closed here.
        if (fd >= 0) close(fd);
        fclose(in);
        return -1;
    }
    char block[1024];
    size_t n;
    while ((n = fread(block, 1, sizeof block, in)) > 0) fwrite(block, 1, n, out);
    fclose(in);
    fclose(out);
    return 0;
}

std::string NameFilesOnly(const std::string& text) {
    // A path begins with "/" at the start or after a blank or punctuation, and
    // runs to a blank, a quote or a bracket; its last "/" keeps what follows.
    auto boundary = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\'' || c == '"' || c == '(' || c == ')' ||
               c == '[' || c == ']' || c == '<' || c == '>';
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // A slash inside a word starts no path, so "1/2" and "N/A" pass through. A colon, an
        // equals sign or a comma may precede a path but does not end one.
        bool starts = text[i] == '/' && (i == 0 || boundary(text[i - 1]) || text[i - 1] == ':' || text[i - 1] == '=' ||
                                         text[i - 1] == ',');
        if (!starts) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && !boundary(text[end])) ++end;
        std::string path = text.substr(i, end - i);
        size_t named = path.find_last_not_of('/');  // a folder's own name, before its final "/"
        // For "/a/grammars/" the name ends at index 10 and the slash before it is at 2, so
        // "grammars/" is kept. For "/root" the slash found is at 0, and the path stays whole.
        size_t last = named == std::string::npos ? 0 : path.find_last_of('/', named);
        // A lone "/" or a path of one part ("/x") names no folder.
        out += last == 0 ? path : path.substr(last + 1);
        i = end;
    }
    return out;
}

std::string UrlBase(const std::string& url) {
    size_t scheme = url.find("://");
    size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? url : url.substr(0, slash);
}

std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Each input character is looked at once, so the "&" of an entity just written is not escaped
    // again. Text that already holds "&amp;" becomes "&amp;amp;".
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void UrlDecodeAppend(std::string& out, const char* text, size_t length) {
    // Decoding never lengthens: written in place into room made for all of it.
    const size_t start = out.size();
    // Growing may move the storage, so the write pointer is taken only afterwards.
    out.resize(start + length);
    char* w = out.data() + start;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && length - i >= 3) {
            // At least three bytes are left here, so both reads stay within length. If either is
            // no hex digit, the "%" is copied and the next bytes are treated on their own.
            int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                c = static_cast<char>(high * 16 + low);
                i += 2;
            }
        }
        *w++ = c;
    }
    // Drops the room that escapes left over: "a%2Bc" reserves five bytes and fills three.
    out.resize(static_cast<size_t>(w - out.data()));
}

std::string UrlDecode(std::string text) {
    // One pass, written in place: a decoded byte is never decoded again.
    size_t w = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && n - i >= 3) {
            int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                c = static_cast<char>(high * 16 + low);
                i += 2;
            }
        }
        // w never passes i, so a write can't overwrite a byte still to be read.
        text[w++] = c;
    }
    text.resize(w);
    return text;
}
