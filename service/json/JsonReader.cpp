// JsonReader: records where the top-level members or elements of an object or
// array begin, without building a tree.

#include "service/json/JsonReader.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "common/strings/NumberText.h"

namespace {

bool Space(char c) {
    return isspace(static_cast<unsigned char>(c)) != 0;
}

const char* SkipSpace(const char* p) {
    while (*p && Space(*p)) ++p;
    return p;
}


// Reads the string whose opening quote is at p (out may be null); answers the
// position after its closing quote, or the end of the text.
const char* ReadString(const char* p, std::string* out) {
    ++p;
    for (;;) {
        char c = *p;
        if (c == '\0') return p;
        if (c == '"') return p + 1;
        if (c != '\\') {
            if (out) *out += c;
            ++p;
            continue;
        }
        char e = p[1];
        if (e == '\0') return p + 1;
        p += 2;
        char byte;
        switch (e) {
            case 'b':
                byte = '\b';
                break;
            case 'f':
                byte = '\f';
                break;
            case 'n':
                byte = '\n';
                break;
            case 'r':
                byte = '\r';
                break;
            case 't':
                byte = '\t';
                break;
            case 'u': {
                int code = 0;
                bool hex = true;
                for (int i = 0; i < 4 && hex; ++i) {
                    int h = HexDigitValue(p[i]);
                    if (h < 0)
                        hex = false;
                    else
                        code = code * 16 + h;
                }
                if (hex) {
                    p += 4;
                    byte = code <= 0xFF ? static_cast<char>(code) : '\x81';
                } else {
                    // The bytes after the "u" are read on as ordinary bytes.
                    byte = '\x81';
                }
                break;
            }
            default:
                byte = e;
        }
        if (out) *out += byte;
    }
}

// The position after the bracket that matches the opener at p.
const char* MatchingBracket(const char* p) {
    char opener = *p;
    char closer = opener == '{' ? '}' : opener == '[' ? ']' : ')';
    int depth = 1;
    ++p;
    while (*p) {
        char c = *p;
        if (c == '"') {
            p = ReadString(p, nullptr);
            continue;
        }
        if (c == closer) {
            if (depth == 1) return p + 1;
            --depth;
        } else if (c == opener) {
            ++depth;
        }
        ++p;
    }
    return p;
}

const char* EndOfValue(const char* p) {
    p = SkipSpace(p);
    if (*p == '"') return ReadString(p, nullptr);
    if (*p == '{' || *p == '[') return MatchingBracket(p);
    const char* q = p;
    while (*q && !strchr(",{}[]\\\":", *q)) ++q;
    if (*q == ',' || *q == '}' || *q == ']') return q;
    return q + strlen(q);
}

bool StartsNoCase(const char* p, const char* word) {
    return strncasecmp(p, word, strlen(word)) == 0;
}

// The digits after an optional "-"; null when there is none.
const char* AfterDigits(const char* p) {
    if (*p == '-') ++p;
    const char* d = p;
    while (*p >= '0' && *p <= '9') ++p;
    return p == d ? nullptr : p;
}

bool SameName(const std::string& a, const std::string& b, bool exact) {
    if (exact) return a == b;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The position of a member's value: after the ":" that follows its name.
const char* MemberValue(const char* nameAt, std::string* name) {
    const char* p = SkipSpace(ReadString(nameAt, name));
    return *p == ':' ? p + 1 : p;
}

}  // namespace

JsonReader& JsonReader::Parse(const char* json) {
    offsets.clear();
    text = json;
    if (!text) return *this;
    text = SkipSpace(text);
    const char* p = text;
    if (*p == '[') {
        p = SkipSpace(p + 1);
        if (*p == ']') return *this;
        for (;;) {
            offsets.push_back(static_cast<int>(p - text));
            p = SkipSpace(EndOfValue(p));
            if (*p != ',') break;
            p = SkipSpace(p + 1);
        }
    } else if (*p == '{') {
        p = SkipSpace(p + 1);
        if (*p == '}') return *this;
        for (;;) {
            const char* at = p;
            if (*p != '"') break;
            p = SkipSpace(ReadString(p, nullptr));
            if (*p != ':') break;
            offsets.push_back(static_cast<int>(at - text));
            p = SkipSpace(EndOfValue(p + 1));
            if (*p != ',') break;
            p = SkipSpace(p + 1);
        }
    }
    return *this;
}

bool JsonReader::IsNumber() const {
    return text && (*text == '-' || (*text >= '0' && *text <= '9'));
}

bool JsonReader::IsBool() const {
    return text && (StartsNoCase(text, "true") || StartsNoCase(text, "false"));
}

bool JsonReader::IsNull() const {
    return text && StartsNoCase(text, "null");
}

bool JsonReader::IsInteger() const {
    if (!text) return false;
    const char* p = AfterDigits(text);
    return p && *p != '.' && *p != 'e' && *p != 'E';
}

bool JsonReader::IsReal() const {
    if (!text) return false;
    const char* p = AfterDigits(text);
    return p && (*p == '.' || *p == 'e' || *p == 'E');
}

int JsonReader::Type() const {
    if (!text) return 0;
    if (*text == '"') return 1;
    if (IsNumber()) return 2;
    if (*text == '{') return 3;
    if (*text == '[') return 4;
    if (IsBool()) return 5;
    if (IsNull()) return 6;
    return 0;
}

std::string JsonReader::GetString() const {
    std::string out;
    if (!text) return out;
    if (*text == '"') {
        ReadString(text, &out);
        return out;
    }
    if (*text == ',' || *text == '[' || *text == '{') return out;
    const char* p = text;
    while (*p && !strchr("]},\"\\", *p)) ++p;
    return std::string(text, static_cast<size_t>(p - text));
}

long JsonReader::GetLong() const {
    return text ? strtol(text, nullptr, 10) : 0;
}

double JsonReader::GetDouble() const {
    return text ? strtod(text, nullptr) : 0;
}

bool JsonReader::GetBool() const {
    return text && StartsNoCase(text, "true");
}

JsonReader JsonReader::FindMember(const std::string& name, bool exact) const {
    if (!IsObject()) return JsonReader();
    for (int offset : offsets) {
        std::string n;
        const char* value = MemberValue(text + offset, &n);
        if (SameName(n, name, exact)) return JsonReader(value);
    }
    return JsonReader();
}

JsonReader JsonReader::MemberAt(int index, std::string& name) const {
    name.clear();
    if (!IsObject() || index < 0 || index >= static_cast<int>(offsets.size())) return JsonReader();
    const char* value = MemberValue(text + offsets[static_cast<size_t>(index)], &name);
    return JsonReader(value);
}

JsonReader JsonReader::operator[](int index) const {
    if (!IsArray() || index < 0 || index >= static_cast<int>(offsets.size())) return JsonReader();
    return JsonReader(text + offsets[static_cast<size_t>(index)]);
}
