// Small text helpers of the validator's finders.

#include "plugins/anz/validate/ValidationInput.h"

#include "common/text/Fuzzy.h"

#include <cstring>

namespace validation {

namespace {

bool IsAlphaNumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

void BlankPunctuation(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (IsAlphaNumeric(*in))
            *out++ = *in;
        else if (out == text || out[-1] != ' ')
            *out++ = ' ';
    }
    *out = 0;
}

std::string BlankedCopy(const char* text) {
    // BlankPunctuation of a copy, in one pass.
    std::string out;
    out.reserve(std::strlen(text));
    for (const char* in = text; *in; ++in) {
        if (IsAlphaNumeric(*in))
            out += *in;
        else if (out.empty() || out.back() != ' ')
            out += ' ';
    }
    return out;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool EndsWith(const std::string& text, const char* ending) {
    const size_t n = std::strlen(ending);
    return text.size() >= n && text.compare(text.size() - n, n, ending) == 0;
}

bool Nearly(const char* a, const char* b, bool& exact) {
    exact = false;
    return StringsNearlyTheSame(a, b, exact, true, true);
}

bool NearlyNoDigits(const char* a, const char* b, bool& exact) {
    exact = false;
    return StringsNearlyTheSame(a, b, exact, true, false);
}

bool ReplaceWholeWordOnce(std::string& text, const char* word, const char* replacement) {
    const size_t n = std::strlen(word);
    if (!n)
        return false;
    // Only the first occurrence counts.
    const size_t at = text.find(word);
    if (at == std::string::npos)
        return false;
    const bool startOk = at == 0 || text[at - 1] == ' ';
    const bool endOk = at + n == text.size() || text[at + n] == ' ';
    if (!startOk || !endOk)
        return false;
    text.replace(at, n, replacement);
    return true;
}

void DropFirstAnd(std::string& name) {
    const size_t at = name.find(" AND ");
    if (at != std::string::npos)
        name.erase(at + 1, 4);
}

std::string WithoutBlanks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

}  // namespace validation
