/*
 * Splits a text line into fields, either at a delimiter with optional quoting or by fixed widths,
 * and quotes values for output. Both splitters refill the caller's list, so entries from an
 * earlier line are cleared or cut off. Quote doubles each qualifier inside a value, which
 * SplitDelimited undoes.
 */
#include "console/FieldSplit.h"

#include <cstring>

namespace {

// The list entry of field n, made present and emptied.
std::string& FieldAt(std::vector<std::string>& fields, size_t n) {
    // Growing the list may move its strings, so a reference from an earlier call must not be used
    // after this.
    if (fields.size() <= n) fields.resize(n + 1);
    fields[n].clear();
    return fields[n];
}

const char* SkipBlanks(const char* p, char delimiter) {
    // When the delimiter is itself a blank, skipping blanks would swallow field boundaries.
    if (delimiter == ' ') return p;
    while (*p == ' ') ++p;
    return p;
}

template <class String, class Char>
String Quote(const String& value, Char qualifier, bool quoteEmpty) {
    // An empty value stays bare unless `quoteEmpty` is set. Otherwise a"b becomes "a""b".
    if (value.empty() && !quoteEmpty) return value;
    String out;
    out.reserve(value.size() + 2);
    out += qualifier;
    for (Char c : value) {
        out += c;
        if (c == qualifier) out += c;
    }
    out += qualifier;
    return out;
}

}  // namespace

// Returns 1 on success. On 0, `fields` keeps only the fields completed before the bad one, and
// `openQualifier` tells a missing closing qualifier from other errors.
int SplitDelimited(const char* line, char delimiter, char qualifier,
                   std::vector<std::string>& fields, bool& openQualifier) {
    openQualifier = false;
    const char* p = line ? line : "";
    size_t n = 0;
    for (;; ++n) {
        std::string& value = FieldAt(fields, n);
        const char* start = p;
        const char* q = SkipBlanks(p, delimiter);
        if (qualifier != 0 && *q == qualifier) {
            ++q;
            for (;;) {
                const char* close = std::strchr(q, qualifier);
                if (close == nullptr) {
                    fields.resize(n);
                    openQualifier = true;
                    return 0;
                }
                value.append(q, close);
                // Two qualifiers in a row stand for one in the value, so "x""y" gives x"y and the
                // search goes on behind the pair.
                if (close[1] == qualifier) {
                    value += qualifier;
                    q = close + 2;
                } else {
                    q = close + 1;
                    break;
                }
            }
            q = SkipBlanks(q, delimiter);
            if (*q == '\0') break;
            // After the closing qualifier only blanks may precede the delimiter: "b" ,c is
            // accepted, "b"x is not.
            if (*q != delimiter) {
                fields.resize(n);
                return 0;
            }
            p = q + 1;
            continue;
        }
        // Unquoted: from the field's start, blanks included, to the delimiter.
        const char* end = start;
        while (*end != '\0' && *end != delimiter) ++end;
        value.assign(start, end);
        if (qualifier != 0 && value.find(qualifier) != std::string::npos) {
            fields.resize(n);
            return 0;
        }
        if (*end == '\0') break;
        // For "a," this leaves an empty rest, which the next pass stores as a second, empty field.
        p = end + 1;
    }
    fields.resize(n + 1);
    return 1;
}

void SplitFixedWidth(const char* line, const std::vector<int>& widths,
                     std::vector<std::string>& fields) {
    fields.resize(widths.size());
    const char* p = line ? line : "";
    size_t remaining = std::strlen(p);
    for (size_t i = 0; i < widths.size(); ++i) {
        std::string& value = fields[i];
        value.clear();
        // A width of 0 or less consumes nothing. Fields past the end of a short line stay empty.
        if (widths[i] <= 0 || remaining == 0) continue;
        size_t take = static_cast<size_t>(widths[i]);
        // Widths count bytes. With widths 3 and 4, "ab cdef" gives "ab" and "cdef": trailing
        // blanks are cut, but the full width is still consumed.
        if (take > remaining) take = remaining;
        size_t kept = take;
        while (kept > 0 && p[kept - 1] == ' ') --kept;
        value.assign(p, kept);
        p += take;
        remaining -= take;
    }
}

std::string QuoteValue(const std::string& value, char qualifier, bool quoteEmpty) {
    return Quote(value, qualifier, quoteEmpty);
}

std::wstring QuoteValue(const std::wstring& value, wchar_t qualifier, bool quoteEmpty) {
    return Quote(value, qualifier, quoteEmpty);
}
