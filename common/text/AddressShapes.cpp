#include "common/text/AddressShapes.h"

#include <array>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAlnum(char c) { return IsDigit(c) || IsLetter(c); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\0'; }
bool IsBreak(char c) { return c == '\n' || c == '\r'; }

// What ends a word of a contact detail: a blank, a line break or a mark
// that separates words.
constexpr std::array<bool, 256> kEndsWord = [] {
    std::array<bool, 256> ends{};
    for (const char c : {' ', '\t', '\v', '\f', '\0', '\n', '\r', ',', ';', '<', '>', '"', '(', ')', '[', ']'})
        ends[static_cast<unsigned char>(c)] = true;
    return ends;
}();
bool EndsWord(char c) { return kEndsWord[static_cast<unsigned char>(c)]; }

bool SameWord(std::string_view text, size_t at, size_t length, const char* word) {
    size_t i = 0;
    for (; i < length && word[i]; ++i)
        if (Upper(text[at + i]) != word[i])
            return false;
    return i == length && !word[i];
}

bool StartsWithNoCase(std::string_view text, size_t at, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (at + i >= text.size() || Upper(text[at + i]) != prefix[i])
            return false;
    return true;
}

// One digit group of a phone number.
struct Group {
    size_t end = 0;         // just after its last digit (or its closing bracket)
    int digits = 0;
    bool bracketed = false;
    char lead = 0;          // its first digit
    char separator = 0;     // what joined it to the group before: ' ', '-', '.' or 0
};

// The digit groups of a phone number: at most 8, on the stack.
struct Groups {
    std::array<Group, 8> at;
    size_t n = 0;
    size_t size() const { return n; }
    bool empty() const { return n == 0; }
    const Group& operator[](size_t i) const { return at[i]; }
    const Group& back() const { return at[n - 1]; }
};

// The digit groups from at (after a "+", when plus).
Groups DigitGroups(std::string_view text, size_t at) {
    Groups groups;
    size_t pos = at;
    char separator = 0;
    while (pos < text.size() && groups.n < groups.at.size()) {
        Group g;
        g.separator = separator;
        size_t p = pos;
        if (text[p] == '(' && groups.n < 2) {
            g.bracketed = true;
            ++p;
        }
        const size_t first = p;
        while (p < text.size() && IsDigit(text[p]))
            ++p;
        g.digits = static_cast<int>(p - first);
        if (g.digits == 0)
            break;
        g.lead = text[first];
        if (g.bracketed) {
            if (p >= text.size() || text[p] != ')')
                break;
            ++p;
        }
        // A group glued to letters is a word of its own (12A, 5PM).
        if (p < text.size() && IsLetter(text[p]))
            break;
        g.end = p;
        groups.at[groups.n++] = g;
        // What joins the next group: one blank, hyphen or dot; nothing
        // after a bracket.
        // Once groups are joined by hyphens or dots, a blank ends the
        // number (04-2482-8929 8: the 8 is a house number).
        const bool joined = groups.n >= 2 && (groups.back().separator == '-' || groups.back().separator == '.');
        if (p < text.size() && (text[p] == ' ' || text[p] == '-' || text[p] == '.') && p + 1 < text.size() &&
            (IsDigit(text[p + 1]) || text[p + 1] == '(') && !(joined && text[p] == ' ')) {
            separator = text[p];
            pos = p + 1;
        } else if (g.bracketed && p < text.size() && IsDigit(text[p])) {
            separator = 0;
            pos = p;
        } else {
            break;
        }
    }
    // The last group must end a word.
    while (!groups.empty() && groups.back().end < text.size() && !EndsWord(text[groups.back().end]) &&
           text[groups.back().end] != '.')
        --groups.n;
    return groups;
}

// Whether groups [from, to) make a phone number; plus: a "+" stands before
// the first group (from is 0); the country code is then its first digits.
bool Fits(std::string_view text, size_t start, const Groups& groups, size_t from, size_t to, bool plus,
          bool marked) {
    int digits = 0;
    for (size_t i = from; i < to; ++i)
        digits += groups[i].digits;
    const Group& first = groups[from];
    if (plus) {
        // The trunk 0 in brackets after the country code (+61 (0)3 9123
        // 4567) is no digit of the number.
        for (size_t i = from + 1; i < to; ++i)
            if (groups[i].bracketed && groups[i].digits == 1 && groups[i].lead == '0')
                --digits;
        // The country codes of the readers that run this, else any.
        const size_t d = start + 1 + (first.bracketed ? 1 : 0);
        auto code = [&](const char* c) { return StartsWithNoCase(text, d, c); };
        // Australian numbers also as people shorten them, a digit short.
        if (code("61"))
            return digits == 10 || digits == 11;
        if (code("64"))
            return digits >= 10 && digits <= 12;
        if (code("1"))
            return digits == 11;
        return digits >= 9 && digits <= 15;
    }
    if (marked && digits >= 6 && digits <= 15)
        return true;
    // Five digits, a hyphen and four is a ZIP+4 code (02134-0123), also
    // where it begins with 0.
    if (to - from == 2 && first.digits == 5 && groups[from + 1].digits == 4 && groups[from + 1].separator == '-')
        return false;
    if (first.bracketed)
        return digits >= 8 && digits <= 12;
    if (first.lead == '0')
        return digits >= 9 && digits <= 11;
    // Three, three and four digits (555-123-4567), also after a 1.
    const size_t n = to - from;
    auto us = [&](size_t i) {
        return groups[i].digits == 3 && groups[i + 1].digits == 3 && groups[i + 2].digits == 4;
    };
    if (n == 3 && us(from))
        return true;
    if (n == 4 && groups[from].digits == 1 && first.lead == '1' && us(from + 1))
        return true;
    // 13 numbers: six digits beginning with 13, in three pairs (13 74 27),
    // or 13 and four digits (13 1234) where no word follows that could be
    // the street of a flat 13 at house 1234: a number, a mark, the line's
    // end or an e-mail address.
    if (digits == 6 && first.digits == 2 && StartsWithNoCase(text, start, "13")) {
        // The pairs joined alike: SHOP 13 11-17 is a flat at a range.
        if (n == 3 && groups[from + 1].digits == 2 && groups[from + 2].digits == 2 &&
            groups[from + 1].separator == groups[from + 2].separator)
            return true;
        if (n == 2 && groups[from + 1].digits == 4) {
            if (to < groups.size())
                return true;
            size_t p = groups[to - 1].end;
            while (p < text.size() && text[p] == ' ')
                ++p;
            if (p >= text.size() || !IsLetter(text[p]) || EmailAddressLength(text, p) > 0)
                return true;
        }
    }
    // 1300 and 1800 numbers.
    if (digits == 10 && first.lead == '1' &&
        (StartsWithNoCase(text, start, "1300") || StartsWithNoCase(text, start, "1800")))
        return true;
    return false;
}

// Words that name a phone number, an e-mail address, a web address.
using namespace std::string_view_literals;
constexpr std::array kPhoneWords = {"PH"sv,   "PHN"sv,     "PHONE"sv, "TEL"sv,  "TELE"sv, "TELEPHONE"sv,
                                    "MOB"sv,  "MOBILE"sv,  "CELL"sv,  "FAX"sv,  "CONTACT"sv, "HOME"sv,
                                    "WORK"sv, "MB"sv,      "TELL"sv,  "PHNE"sv};
constexpr std::array kLetterWords = {"M"sv, "T"sv, "P"sv, "F"sv, "H"sv, "W"sv, "C"sv};
constexpr std::array kNumberWords = {"NO"sv, "NUM"sv, "NUMBER"sv, "NBR"sv};
constexpr std::array kEmailWords = {"EMAIL"sv, "E"sv, "MAIL"sv, "EM"sv};
constexpr std::array kWebWords = {"WEB"sv, "WEBSITE"sv, "URL"sv, "W"sv, "SITE"sv, "WWW"sv};

// Whether the length letters at `at` are a word of the list (compared in
// upper case, lengths first).
template <size_t N>
bool InList(std::string_view text, size_t at, size_t length, const std::array<std::string_view, N>& list) {
    for (const std::string_view w : list)
        if (w.size() == length && SameWord(text, at, length, w.data()))
            return true;
    return false;
}

size_t LettersAt(std::string_view text, size_t at) {
    size_t p = at;
    while (p < text.size() && IsLetter(text[p]))
        ++p;
    return p - at;
}

// After a naming word at `at` of `length` letters: past one ".", ":", "#"
// or "-" and the blanks after it; also past "NO" and the like.
size_t AfterName(std::string_view text, size_t at, size_t length, bool numberWords) {
    size_t p = at + length;
    if (p < text.size() && (text[p] == '.' || text[p] == ':' || text[p] == '#' || text[p] == '-'))
        ++p;
    while (p < text.size() && text[p] == ' ')
        ++p;
    if (numberWords) {
        const size_t n = LettersAt(text, p);
        if (n && InList(text, p, n, kNumberWords)) {
            size_t q = p + n;
            if (q < text.size() && (text[q] == '.' || text[q] == ':' || text[q] == '#'))
                ++q;
            while (q < text.size() && text[q] == ' ')
                ++q;
            p = q;
        }
    }
    return p;
}

// A number of two groups of four digits after a naming word (T 5550 2342,
// a fixed number without its area code); a house number after it stays.
size_t LocalNumberLength(std::string_view text, size_t at) {
    const Groups groups = DigitGroups(text, at);
    if (groups.size() >= 2 && !groups[0].bracketed && groups[0].digits == 4 && groups[1].digits == 4 &&
        (groups.size() == 2 || groups[2].separator == ' '))
        return groups[1].end - at;
    return 0;
}

// Whether a letter or digit stands before text[at].
bool WordBefore(std::string_view text, size_t at) {
    for (size_t i = at; i > 0; --i)
        if (IsAlnum(text[i - 1]))
            return true;
    return false;
}

}  // namespace

std::string CollapseBlanks(std::string_view text, char lineBreak, bool tabIsBreak) {
    std::string out(text.size(), '\0');
    size_t n = 0;
    bool blank = false, brk = false;
    for (const char c : text) {
        if (IsBreak(c) || (tabIsBreak && c == '\t')) {
            brk = true;
        } else if (IsBlank(c)) {
            blank = true;
        } else {
            if (n > 0 && (brk || blank))
                out[n++] = brk ? lineBreak : ' ';
            brk = blank = false;
            out[n++] = c;
        }
    }
    out.resize(n);
    return out;
}

size_t PhoneNumberLength(std::string_view text, size_t at, bool marked) {
    if (at >= text.size())
        return 0;
    const bool plus = text[at] == '+';
    const Groups groups = DigitGroups(text, at + (plus ? 1 : 0));
    const size_t n = groups.size();
    if (n == 0)
        return 0;
    // Groups [0, to) when they make the number; a short last group that the
    // number does without is a house number after it (09 555 1234 8).
    auto upTo = [&](size_t to, bool byLength) -> size_t {
        while (to >= 2 && groups[to - 1].digits <= 3 && groups[to - 1].separator == ' ' &&
               Fits(text, at, groups, 0, to - 1, plus, byLength))
            --to;
        return groups[to - 1].end - at;
    };
    // By its shape first, then (marked) by its length alone.
    for (const bool byLength : {false, true}) {
        if (byLength && !marked)
            break;
        if (Fits(text, at, groups, 0, n, plus, byLength))
            return upTo(n, byLength);
        // The number begins at the second group: a postcode before it stays.
        // A postcode follows its locality or state, so not where nothing but
        // marks stands before the groups, nor after a phone word.
        if (!byLength && !plus && !marked && n >= 2 && !groups[0].bracketed && groups[0].digits == 4 &&
            WordBefore(text, at)) {
            const size_t second = groups[0].end + 1;
            if (Fits(text, second, groups, 1, n, false, false))
                return 0;
        }
        // The number is its first groups: a house number after it stays.
        for (size_t to = n - 1; to >= 1; --to)
            if (Fits(text, at, groups, 0, to, plus, byLength))
                return upTo(to, byLength);
    }
    return 0;
}

size_t EmailAddressLength(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && !EndsWord(text[end]))
        ++end;
    // Not its full stop or colon at the end of a sentence.
    while (end > at && (text[end - 1] == '.' || text[end - 1] == ':'))
        --end;
    size_t start = at;
    if (StartsWithNoCase(text, at, "MAILTO:"))
        start += 7;
    size_t atSign = std::string_view::npos;
    for (size_t i = start; i < end; ++i) {
        const char c = text[i];
        if (c == '@') {
            if (atSign != std::string_view::npos)
                return 0;
            atSign = i;
        } else if (!(IsAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-' || c == '\'' ||
                     static_cast<unsigned char>(c) >= 0x80)) {
            return 0;
        }
    }
    if (atSign == std::string_view::npos || atSign == start)
        return 0;
    // The domain: names joined by dots, the last of two letters or more.
    size_t dots = 0, label = 0, letters = 0;
    for (size_t i = atSign + 1; i < end; ++i) {
        const char c = text[i];
        if (c == '.') {
            if (label == 0)
                return 0;
            ++dots;
            label = letters = 0;
        } else if (IsAlnum(c) || c == '-' || static_cast<unsigned char>(c) >= 0x80) {
            ++label;
            letters += IsLetter(c);
        } else {
            return 0;
        }
    }
    if (dots == 0 || label < 2 || letters != label)
        return 0;
    return end - at;
}

size_t WebAddressLength(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && !EndsWord(text[end]))
        ++end;
    while (end > at && (text[end - 1] == '.' || text[end - 1] == ':'))
        --end;
    if (end == at)
        return 0;
    for (const char* scheme : {"HTTP://", "HTTPS://"})
        if (StartsWithNoCase(text, at, scheme)) {
            const size_t length = std::char_traits<char>::length(scheme);
            return end - at > length ? end - at : 0;
        }
    if (StartsWithNoCase(text, at, "WWW.") && end - at > 4 && IsAlnum(text[at + 4]))
        return end - at;
    // Names of letters and digits joined by dots, up to a "/" that begins a path.
    size_t host = at;
    while (host < end && text[host] != '/')
        ++host;
    static const char* const kTopNames[] = {"COM", "NET", "ORG", "EDU", "GOV", "BIZ", "INFO",
                                            "IO",  "AU",  "NZ",  "US",  "UK",  "CA"};
    size_t labels = 0, label = 0, firstLabel = 0, letters = 0, lastStart = at;
    for (size_t i = at; i <= host; ++i) {
        if (i == host || text[i] == '.') {
            if (label == 0)
                return 0;
            if (labels == 0)
                firstLabel = label;
            ++labels;
            if (i < host)
                lastStart = i + 1;
            label = 0;
        } else if (IsAlnum(text[i]) || text[i] == '-') {
            ++label;
            letters += IsLetter(text[i]);
        } else {
            return 0;
        }
    }
    if (labels < 2 || firstLabel < 2 || letters == 0)
        return 0;
    for (const char* top : kTopNames)
        if (SameWord(text, lastStart, host - lastStart, top))
            return end - at;
    return 0;
}

void BlankContactDetailsMe(std::string& text) {
    // Bytes are blanked only behind the scan, which looks back one byte (the
    // start of a word): that byte is read as it was.
    size_t blankedTo = 0;
    char beforeBlanked = 0;
    auto startsWord = [&](size_t at) {
        if (at == 0)
            return true;
        const char before = at == blankedTo ? beforeBlanked : text[at - 1];
        return EndsWord(before) || before == ':' || before == '/';
    };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsBlank(c) || IsBreak(c) || c == ',' || c == ';' || !startsWord(i)) {
            ++i;
            continue;
        }
        size_t to = 0;
        // A naming word first (PH:, E-MAIL, WEB), then the detail it names;
        // only where the next word can begin a detail.
        size_t letters = LettersAt(text, i);
        bool phoneWord = false, emailWord = false, webWord = false, letterWord = false;
        if (letters) {
            phoneWord = InList(text, i, letters, kPhoneWords);
            letterWord = InList(text, i, letters, kLetterWords);
            emailWord = InList(text, i, letters, kEmailWords);
            webWord = InList(text, i, letters, kWebWords);
            if (phoneWord || letterWord || emailWord || webWord) {
                size_t next = i + letters;
                while (next < text.size() && (text[next] == '.' || text[next] == ':' || text[next] == '#' ||
                                              text[next] == '-' || text[next] == ' '))
                    ++next;
                while (next < text.size() && IsLetter(text[next]) && letters < 8)
                    ++next;  // past NO of PHONE NO, MAIL of E-MAIL
                if (next >= text.size() ||
                    !(IsDigit(text[next]) || text[next] == '+' || text[next] == '(' ||
                      std::string_view(text).substr(next, 64).find_first_of("@./") != std::string_view::npos))
                    phoneWord = letterWord = emailWord = webWord = false;
            }
        }
        size_t named = i;
        if (phoneWord || letterWord || emailWord || webWord) {
            // E-MAIL written with its hyphen.
            if (letters == 1 && Upper(text[i]) == 'E' && i + 1 < text.size() && text[i + 1] == '-' &&
                SameWord(text, i + 2, LettersAt(text, i + 2), "MAIL")) {
                emailWord = true;
                letters += 1 + 4;
            }
            named = AfterName(text, i, letters, phoneWord || letterWord);
        }
        if (named > i && named < text.size()) {
            size_t length = 0;
            if (phoneWord || letterWord) {
                // A single letter names a number only with its colon, or one
                // that is a phone number by its shape alone.
                const bool colon = text[i + letters] == ':';
                length = PhoneNumberLength(text, named, phoneWord || colon);
                if (!length)
                    length = LocalNumberLength(text, named);
            }
            if (!length && emailWord)
                length = EmailAddressLength(text, named);
            if (!length && webWord)
                length = WebAddressLength(text, named);
            if (length)
                to = named + length;
        }
        if (!to) {
            // Only a word that can begin one is read as a detail.
            size_t end = i;
            bool at = false, dot = false;
            while (end < text.size() && !EndsWord(text[end])) {
                at |= text[end] == '@';
                dot |= text[end] == '.' || text[end] == '/';
                ++end;
            }
            size_t length = 0;
            if (IsDigit(c) || c == '+' || c == '(')
                length = PhoneNumberLength(text, i, false);
            if (!length && at)
                length = EmailAddressLength(text, i);
            if (!length && dot)
                length = WebAddressLength(text, i);
            if (length)
                to = i + length;
        }
        if (to) {
            // With the full stop of a sentence that it ends.
            while (to < text.size() && text[to] == '.')
                ++to;
            beforeBlanked = text[to - 1];
            blankedTo = to;
            for (size_t k = i; k < to; ++k)
                text[k] = ' ';
            i = to;
        } else if (EndsWord(c)) {
            ++i;
        } else {
            // On to the next word.
            while (i < text.size() && !EndsWord(text[i]))
                ++i;
        }
    }
}

std::string WithoutContactDetails(std::string_view text) {
    std::string out(text);
    BlankContactDetailsMe(out);
    return out;
}
