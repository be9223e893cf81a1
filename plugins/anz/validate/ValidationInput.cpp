// Small text helpers of the validator's finders.

#include "plugins/anz/validate/ValidationInput.h"

#include "common/text/Fuzzy.h"

#include <cstring>

namespace validation {

// Reduces address text to letters and digits parted by single blanks, and compares, finds and
// edits words in such text. The three blanking routines apply one rule in place, to a string and
// to a bounded buffer, so a change to one belongs in all. The word search takes only a blank or an
// end of the text as a boundary, so "MT," does not match "MT" until its comma is blanked.
void BlankPunctuation(char* text) {
    char* out = text;
    // Working in place is possible because each character read writes at most one, so out never
    // passes in.
    for (const char* in = text; *in; ++in) {
        if (IsAlphaNumeric(*in))
            *out++ = *in;
        else if (out == text || out[-1] != ' ')
            *out++ = ' ';
    }
    *out = 0;
}

std::string BlankedCopy(const char* text) {
    std::string out;
    BlankedCopyInto(text, out);
    return out;
}

void BlankedCopyInto(const char* text, std::string& out) {
    // The copy is never longer than the text.
    out.resize(std::strlen(text));
    char* const o = out.data();
    size_t n = 0;
    for (const char* in = text; *in; ++in) {
        if (IsAlphaNumeric(*in))
            o[n++] = *in;
        else if (n == 0 || o[n - 1] != ' ')
            o[n++] = ' ';
    }
    out.resize(n);
}

void BlankedCopyInto(const char* text, char* out, size_t size) {
    if (size == 0)
        return;
    size_t n = 0;
    // One byte stays free for the NUL: with size 5, "ST KILDA" becomes "ST K".
    for (const char* in = text; *in && n + 1 < size; ++in) {
        if (IsAlphaNumeric(*in))
            out[n++] = *in;
        else if (n == 0 || out[n - 1] != ' ')
            out[n++] = ' ';
    }
    out[n] = 0;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool EndsWith(const std::string& text, const char* ending) {
    const size_t n = std::strlen(ending);
    // The length test comes first, as text.size() - n would wrap round for a longer ending.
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

size_t WholeWordOnce(std::string_view text, const char* word) {
    const size_t n = std::strlen(word);
    // find would report an empty word at 0, which could then pass as a match.
    if (!n)
        return std::string_view::npos;
    // Only the first occurrence counts.
    const size_t at = text.find(word);
    if (at == std::string_view::npos)
        return at;
    const bool startOk = at == 0 || text[at - 1] == ' ';
    const bool endOk = at + n == text.size() || text[at + n] == ' ';
    return startOk && endOk ? at : std::string_view::npos;
}

bool ReplaceWholeWordOnce(std::string& text, const char* word, const char* replacement) {
    const size_t at = WholeWordOnce(text, word);
    if (at == std::string_view::npos)
        return false;
    text.replace(at, std::strlen(word), replacement);
    return true;
}

void DropFirstAnd(std::string& name) {
    const size_t at = name.find(" AND ");
    // The blank before AND stays: "SMITH AND JONES" has at 5, loses four characters from 6 and
    // becomes "SMITH JONES".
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
