// The typed US address made ready for the address grammar.

#include "plugins/us/UsTypedLine.h"

#include "common/text/AddressShapes.h"

#include <array>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The postal service's state and territory codes.
constexpr std::array kStates = {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "HI", "ID", "IL",
                                "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE",
                                "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI", "SC", "SD",
                                "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "AS", "GU", "MP", "PR", "VI",
                                "AA", "AE", "AP", "FM", "MH", "PW"};
// Secondary unit designators that take a number, in full and abbreviated,
// the routes and highways written with their number, and NO before a
// number (NO6).
constexpr std::array kNumbered = {"APT",  "APARTMENT", "BLDG",  "BUILDING", "DEPT", "DEPARTMENT", "FL",
                                  "FLOOR", "FLR", "HNGR",     "HANGAR", "LOT",     "PIER", "RM",         "ROOM",
                                  "SLIP", "SPC",       "SPACE", "STE",      "SUITE", "TRLR",      "TRAILER",
                                  "UNIT", "UNT", "RR",        "RFD",   "HC",       "HCR",  "HWY",        "HIGHWAY",
                                  "RTE",  "ROUTE",     "SR",    "CR",    "NO"};

template <size_t N>
bool Listed(std::string_view letters, const std::array<const char*, N>& list) {
    for (const char* word : list)
        if (letters.size() == std::strlen(word)) {
            size_t i = 0;
            while (i < letters.size() && Upper(letters[i]) == word[i]) ++i;
            if (i == letters.size()) return true;
        }
    return false;
}

// Where the word of letters, then digits (then perhaps one letter) that
// begins at text[at] and ends at end splits: just after its letters; 0
// when it is no glued pair.
size_t GluedSplit(std::string_view text, size_t at, size_t end) {
    size_t p = at;
    while (p < end && IsLetter(text[p])) ++p;
    const size_t letters = p - at;
    if (letters == 0 || p == end || !IsDigit(text[p])) return 0;
    const size_t digitsFrom = p;
    while (p < end && IsDigit(text[p])) ++p;
    const size_t digits = p - digitsFrom;
    const size_t after = end - p;
    if (after > 1 || (after == 1 && !IsLetter(text[p]))) return 0;
    const std::string_view head = text.substr(at, letters);
    if (letters == 2 && after == 0 && (digits == 5 || digits == 9) && Listed(head, kStates)) return digitsFrom;
    if (digits <= 5 && Listed(head, kNumbered)) return digitsFrom;
    return 0;
}

// Where a house number glued to the name after it (151HILL) splits: after
// its digits, where three letters or more follow (an ordinal's ending, 151ST,
// and a number's letter, 12B, stay); 0 when it is none.
size_t NumberGluedToName(std::string_view text, size_t at, size_t end) {
    size_t p = at;
    while (p < end && IsDigit(text[p])) ++p;
    const size_t digits = p - at;
    if (digits == 0 || digits > 6 || end - p < 3) return 0;
    for (size_t q = p; q < end; ++q)
        if (!IsLetter(text[q])) return 0;
    return p;
}

// The length of the compound direction written with a dot between its
// letters that begins at text[at] (N.E., N. E., N.E, s.w.): the end of its
// second letter, 0 for none. The grammar drops dots as blanks, which would
// leave two one-letter words; a lone initial (C. SMITH) is no direction,
// nor is a one-letter name after a direction (N. E ST: with a blank, the
// second letter needs its own dot).
size_t DottedDirectionEnd(std::string_view text, size_t at) {
    const char first = Upper(text[at]);
    if (first != 'N' && first != 'S') return 0;
    size_t p = at + 1;
    if (p >= text.size() || text[p] != '.') return 0;
    ++p;
    const size_t blanksFrom = p;
    while (p < text.size() && text[p] == ' ') ++p;
    if (p >= text.size()) return 0;
    const char second = Upper(text[p]);
    if (second != 'E' && second != 'W') return 0;
    ++p;
    if (p < text.size() && (IsLetter(text[p]) || IsDigit(text[p]))) return 0;
    if (p > blanksFrom + 1 && (p >= text.size() || text[p] != '.')) return 0;
    return p;
}

// The length of a state code written with a dot after each letter that
// begins at text[at] (M.A., w.a., C.A): the end of its second letter, 0
// for none. Dropped as blanks, the dots would leave two one-letter words.
// No blank may stand inside it, so that initials (J. A. SMITH) stay; the
// military codes, which are no state written so, are left out.
size_t DottedStateEnd(std::string_view text, size_t at) {
    if (at + 3 > text.size() || text[at + 1] != '.' || !IsLetter(text[at + 2])) return 0;
    const size_t end = at + 3;
    if (end < text.size() && text[end] != '.' && (IsLetter(text[end]) || IsDigit(text[end]))) return 0;
    const char code[3] = {Upper(text[at]), Upper(text[at + 2]), 0};
    if (code[0] == 'A' && (code[1] == 'A' || code[1] == 'E' || code[1] == 'P')) return 0;
    return Listed(std::string_view(code, 2), kStates) ? end : 0;
}

// Line breaks (LF, CR LF, CR) as TABs; TABs and blanks as they are, for
// the grammar reads a TAB as the end of a line and drops blanks itself.
std::string LinesAsTabs(std::string_view typed) {
    std::string out;
    out.reserve(typed.size());
    for (size_t i = 0; i < typed.size(); ++i) {
        if (typed[i] == '\r') {
            out += '\t';
            if (i + 1 < typed.size() && typed[i + 1] == '\n') ++i;
        } else {
            out += typed[i] == '\n' ? '\t' : typed[i];
        }
    }
    return out;
}

// A comma after each ZIP code (62701, 62701-1250) that follows a word and
// that a phone number follows (IL 62701 217-555-0134): the phone's digit
// groups would else take the ZIP code in as their first group.
std::string ZipCodesApartFromPhones(std::string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsDigit(text[i]) || (i > 0 && text[i - 1] != ' ')) continue;
        size_t end = i;
        while (end < text.size() && IsDigit(text[end])) ++end;
        if (end - i != 5) {
            i = end;
            continue;
        }
        if (end + 5 <= text.size() && text[end] == '-' && IsDigit(text[end + 1])) {
            size_t four = end + 1;
            while (four < text.size() && IsDigit(text[four])) ++four;
            if (four - end - 1 == 4) end = four;
        }
        size_t word = i;
        while (word > 0 && text[word - 1] == ' ') --word;
        size_t next = end;
        while (next < text.size() && text[next] == ' ') ++next;
        if (word > 0 && IsLetter(text[word - 1]) && next > end && next < text.size() &&
            (IsDigit(text[next]) || text[next] == '(' || text[next] == '+') &&
            PhoneNumberLength(text, next, false) > 0)
            text.insert(end, 1, ',');
        i = end;
    }
    return text;
}

}  // namespace

std::string ReadableUsLine(std::string_view typed) {
    const std::string lines = WithoutContactDetails(ZipCodesApartFromPhones(LinesAsTabs(typed)));
    std::string out;
    out.reserve(lines.size() + 8);
    size_t i = 0;
    while (i < lines.size()) {
        const bool wordStarts = i == 0 || !(IsLetter(lines[i - 1]) || IsDigit(lines[i - 1]));
        if (wordStarts && IsDigit(lines[i])) {
            size_t end = i;
            while (end < lines.size() && (IsLetter(lines[end]) || IsDigit(lines[end]))) ++end;
            if (const size_t split = NumberGluedToName(lines, i, end)) {
                out.append(lines, i, split - i);
                out += ' ';
                out.append(lines, split, end - split);
                i = end;
                continue;
            }
        }
        if (!IsLetter(lines[i]) || !wordStarts) {
            out += lines[i++];
            continue;
        }
        if (const size_t dotted = DottedDirectionEnd(lines, i)) {
            out += lines[i];
            out += lines[dotted - 1];
            i = dotted;
            continue;
        }
        if (const size_t dotted = DottedStateEnd(lines, i)) {
            out += lines[i];
            out += lines[dotted - 1];
            i = dotted;
            continue;
        }
        size_t end = i;
        while (end < lines.size() && (IsLetter(lines[end]) || IsDigit(lines[end]))) ++end;
        size_t split = GluedSplit(lines, i, end);
        if (!split) split = NumberGluedToName(lines, i, end);
        if (split) {
            out.append(lines, i, split - i);
            out += ' ';
            out.append(lines, split, end - split);
        } else {
            out.append(lines, i, end - i);
        }
        i = end;
    }
    return out;
}
