#include "plugins/anz/validate/TypedAddress.h"

#include "common/text/AddressShapes.h"
#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include <vector>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Marks that belong to an address word: the rest of ASCII's marks do not.
bool Belongs(char c) {
    return static_cast<unsigned char>(c) >= 0x80 || IsDigit(c) || IsLetter(c) || c == ' ' || c == '\t' ||
           c == '/' || c == '-' || c == '&' || c == '\'' || c == ',' || c == '.' || c == '#' || c == '(' ||
           c == ')';
}

// Typographic quotes as their plain marks: double ones (UTF-8 E2 80 9C and
// 9D, Windows-1252 93 and 94) as '"', which no address has, single ones
// (E2 80 98 and 99, 91 and 92) as an apostrophe (O’CONNELL); a no-break
// space (C2 A0, A0) as a blank. A Windows-1252 byte counts only between
// plain characters: in UTF-8 it continues a letter.
std::string PlainMarks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto plain = [&](size_t i) { return i >= text.size() || static_cast<unsigned char>(text[i]) < 0x80; };
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
            const unsigned char d = static_cast<unsigned char>(text[i + 2]);
            if (d >= 0x98 && d <= 0x9D && d != 0x9A && d != 0x9B) {
                out += d >= 0x9C ? '"' : '\'';
                i += 2;
                continue;
            }
        }
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
            out += ' ';
            ++i;
            continue;
        }
        if (((c >= 0x91 && c <= 0x94) || c == 0xA0) && (i == 0 || plain(i - 1)) && plain(i + 1)) {
            out += c == 0xA0 ? ' ' : c >= 0x93 ? '"' : '\'';
            continue;
        }
        out += text[i];
    }
    return out;
}

// Quotes around a word or a part ('12 SMITH ST, KEW VIC 3101'): an
// apostrophe at a word's start or end is no letter of it (O'CONNELL keeps
// its own, between letters).
void BlankQuotesAroundWordsMe(std::string& text) {
    auto apart = [&](size_t i) { return i >= text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == ','; };
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\'' && ((i == 0 || apart(i - 1)) || apart(i + 1)))
            text[i] = ' ';
}

bool SameNoCase(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return i == a.size() && !b[i];
}

// Whether letters name an entry of a code section, abbreviated or in full.
// Only glued words and words after "#" ask, so the few entries are gone
// through.
bool InSection(const CodeRecs& codes, int section, std::string_view letters) {
    const int count = codes.Count(section);
    for (int i = 1; i <= count; ++i)
        if (SameNoCase(letters, codes.Abbreviated(section, static_cast<unsigned>(i))) ||
            SameNoCase(letters, codes.Expanded(section, static_cast<unsigned>(i))))
            return true;
    return false;
}

// Flat, level and lot types as a number's glued letters: those of the code
// tables, LOT, and the short flat and level words that the grammar reads
// (SHP25, WHSE4, LVL3).
bool IsPremisesType(const CodeRecs& codes, std::string_view letters) {
    if (letters.empty() || !IsLetter(letters[0]))
        return false;
    for (const char* w : {"LOT", "LVL", "LEV", "FLR", "STE", "SHP", "FLT", "WHSE", "APMT", "OFFC", "STDO"})
        if (SameNoCase(letters, w))
            return true;
    return InSection(codes, CodeRecs::FlatTypes, letters) || InSection(codes, CodeRecs::LevelTypes, letters);
}

// Whether the words so far end in a type whose number "#n" gives (UNIT #3,
// LEVEL #2, LOT #5). A level that stands without a number (MEZZANINE,
// BASEMENT, GROUND FLOOR) takes none: the #n after it is a flat's.
bool TakesHashNumber(const CodeRecs& codes, const std::vector<std::string_view>& words) {
    if (words.empty())
        return false;
    const std::string_view w = words.back();
    for (const char* numbered : {"L", "LEVEL", "LEV", "LVL", "FL", "FLOOR", "FLR"})
        if (SameNoCase(w, numbered)) {
            if (words.size() < 2)
                return true;
            const std::string_view before = words[words.size() - 2];
            return !SameNoCase(before, "GROUND") && !SameNoCase(before, "LOWER") && !SameNoCase(before, "UPPER");
        }
    if (InSection(codes, CodeRecs::LevelTypes, w))
        return false;
    return IsPremisesType(codes, w);
}

// Whether the words so far end in a postal delivery type (PO BOX, LOCKED
// BAG, CMB, R.S.D., C. M. B., POBOX, MAIL SERVICE, CARE OF POST OFFICE):
// the letters glued to the number after it are the box's own (PO BOX B7,
// CARE PO F29), never a flat's or a level's.
bool AfterPostalType(const CodeRecs& codes, const std::vector<std::string_view>& words) {
    if (words.empty())
        return false;
    // The last word without its dots, joined to the letters alone before it
    // (C. M. B.: CMB).
    auto letterAlone = [](std::string_view w) {
        size_t letters = 0;
        for (char c : w) {
            if (c == '.')
                continue;
            if (!IsLetter(c))
                return false;
            ++letters;
        }
        return letters == 1;
    };
    size_t first = words.size() - 1;
    if (letterAlone(words[first]))
        while (first > 0 && words.size() - first < 4 && letterAlone(words[first - 1]))
            --first;
    std::array<char, 32> joined{};
    size_t n = 0;
    for (size_t k = first; k < words.size(); ++k)
        for (char c : words[k])
            if (c != '.' && n < joined.size())
                joined[n++] = c;
    const std::string_view last(joined.data(), n);
    // Glued to its box or bag (POBOX, GPOBOX, P.O.BOX).
    if (n >= 3 && (SameNoCase(last.substr(n - 3), "BOX") || SameNoCase(last.substr(n - 3), "BAG")))
        return true;
    for (const char* w : {"PO", "PMB", "LMB"})
        if (SameNoCase(last, w))
            return true;
    // A postal type in full (CARE OF POST OFFICE, COMMUNITY MAIL AGENT, MAIL
    // SERVICE, ROADSIDE DELIVERY): its last two words.
    if (first > 0) {
        const std::string_view before = words[first - 1];
        static const char* const kEndings[][2] = {{"POST", "OFFICE"},  {"MAIL", "AGENT"},        {"POSTAL", "AGENT"},
                                                  {"MAIL", "SERVICE"}, {"ROADSIDE", "DELIVERY"}};
        for (const auto& e : kEndings)
            if (SameNoCase(before, e[0]) && SameNoCase(last, e[1]))
                return true;
    }
    // A postal type of the code tables, or the last word of one in full.
    const int count = codes.Count(CodeRecs::PostalTypes);
    for (int i = 1; i <= count; ++i)
        for (const char* entry : {codes.Abbreviated(CodeRecs::PostalTypes, static_cast<unsigned>(i)),
                                  codes.Expanded(CodeRecs::PostalTypes, static_cast<unsigned>(i))}) {
            if (!entry)
                continue;
            const char* space = std::strrchr(entry, ' ');
            if (SameNoCase(last, space ? space + 1 : entry))
                return true;
        }
    return false;
}

// A number as a flat, level or lot has it: digits, perhaps one letter,
// then perhaps "/" or "-" and more (3, 3A, 3/45, 12-14).
bool IsNumberWord(std::string_view w) {
    size_t i = 0;
    while (i < w.size() && IsDigit(w[i]))
        ++i;
    if (i == 0)
        return false;
    if (i < w.size() && IsLetter(w[i]))
        ++i;
    return i == w.size() || w[i] == '/' || w[i] == '-';
}

// A word of marks only, which stands for nothing at a line's ends.
bool MarksOnly(std::string_view w) {
    if (w == "#")
        return false;
    for (char c : w)
        if (c != '-' && c != '.' && c != '/' && c != '&' && c != '\'' && c != ',')
            return false;
    return true;
}

bool EndsInNumber(std::string_view s) {
    return !s.empty() && (IsDigit(s.back()) || (s.size() >= 2 && IsLetter(s.back()) && IsDigit(s[s.size() - 2])));
}

// The words of one line (views of the text), glued forms split: a comma is
// a word of its own (NSW2000, is NSW 2000 ,).
void LineWords(std::string_view line, const CodeRecs& codes, std::vector<std::string_view>& words) {
    static constexpr std::string_view kComma = ",", kHash = "#";
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        if (line[i] == ',') {
            words.push_back(kComma);
            ++i;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != ',')
            ++end;
        std::string_view w = line.substr(i, end - i);
        i = end;
        // # before a number: the number of a flat whose type is not given
        // ("#" and the number), or of the type just before it (UNIT #3).
        if (w[0] == '#') {
            while (!w.empty() && w[0] == '#')
                w.remove_prefix(1);
            if (w.empty() || !IsDigit(w[0]))
                continue;
            if (!TakesHashNumber(codes, words))
                words.push_back(kHash);
        }
        // A box glued to its postal type (PO BOX7, P.O219, G.P.O.BOX300,
        // MAIL SERVICE92, RSD677F): digits and at most two letters after it.
        size_t lead = 0;
        while (lead < w.size() && (IsLetter(w[lead]) || (lead > 0 && w[lead] == '.')))
            ++lead;
        if (lead > 0 && lead < w.size() && IsDigit(w[lead])) {
            const std::string_view rest = w.substr(lead);
            size_t k = 0;
            while (k < rest.size() && IsDigit(rest[k]))
                ++k;
            const size_t digits = k;
            while (k < rest.size() && IsLetter(rest[k]))
                ++k;
            if (k == rest.size() && k - digits <= 2) {
                std::vector<std::string_view> before(words);
                before.push_back(w.substr(0, lead));
                if (AfterPostalType(codes, before)) {
                    words.push_back(w.substr(0, lead));
                    words.push_back(rest);
                    continue;
                }
            }
        }
        size_t letters = 0;
        while (letters < w.size() && IsLetter(w[letters]))
            ++letters;
        if (letters > 0 && letters < w.size() && IsDigit(w[letters])) {
            const std::string_view head = w.substr(0, letters), rest = w.substr(letters);
            size_t digits = 0;
            while (digits < rest.size() && IsDigit(rest[digits]))
                ++digits;
            const bool postcode = digits == rest.size() && (digits == 3 || digits == 4);
            if ((IsNumberWord(rest) && IsPremisesType(codes, head) && !AfterPostalType(codes, words)) ||
                (postcode && InSection(codes, CodeRecs::States, head))) {
                words.push_back(head);
                words.push_back(rest);
                continue;
            }
        }
        words.push_back(w);
    }
    // A word glued to the postcode that ends the line (SYDNEY2000).
    size_t lastWord = words.size();
    while (lastWord > 0 && MarksOnly(words[lastWord - 1]))
        --lastWord;
    if (lastWord > 0) {
        const std::string_view last = words[lastWord - 1];
        size_t letters = 0;
        while (letters < last.size() && IsLetter(last[letters]))
            ++letters;
        if (letters >= 3 && last.size() == letters + 4 && IsDigit(last[letters]) && IsDigit(last[letters + 1]) &&
            IsDigit(last[letters + 2]) && IsDigit(last[letters + 3])) {
            words[lastWord - 1] = last.substr(0, letters);
            words.insert(words.begin() + static_cast<long>(lastWord), last.substr(letters));
        }
    }
}

// The words of one line appended to out, one blank between them: a slash
// between numbers closes up (301 / 13, 301/ 13, 301 /13), and marks alone
// at the line's ends go. starts: where each word begins in out.
void AppendLine(const std::vector<std::string_view>& words, std::string& out, std::vector<size_t>& starts) {
    const size_t lineStart = out.size();
    starts.clear();
    auto back = [&]() { return std::string_view(out).substr(starts.back()); };
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string_view w = words[i];
        if (!starts.empty() && EndsInNumber(back()) && w == "/" && i + 1 < words.size() && IsDigit(words[i + 1][0])) {
            out += '/';
            out += words[++i];
            continue;
        }
        if (!starts.empty() && EndsInNumber(back()) && w.size() > 1 && w[0] == '/' && IsDigit(w[1])) {
            out += w;
            continue;
        }
        if (!starts.empty() && back().size() > 1 && out.back() == '/' && EndsInNumber(back().substr(0, back().size() - 1)) &&
            IsDigit(w[0])) {
            out += w;
            continue;
        }
        if (!starts.empty())
            out += ' ';
        starts.push_back(out.size());
        out += w;
    }
    // Marks alone at the line's ends.
    auto word = [&](size_t k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] - 1 : out.size();
        return std::string_view(out).substr(starts[k], end - starts[k]);
    };
    while (!starts.empty() && MarksOnly(word(starts.size() - 1))) {
        out.resize(starts.size() > 1 ? starts.back() - 1 : lineStart);
        starts.pop_back();
    }
    size_t first = 0;
    while (first < starts.size() && MarksOnly(word(first)))
        ++first;
    if (first > 0)
        out.erase(lineStart, starts[first] - lineStart);
}

// Where commas follow nearly every word of a line (LOT, 35, MURRAY, ST,
// ...) they cannot mark the address's parts: they go, read as blanks. Four
// commas or more, in three quarters of the gaps between the words or more.
void DropCommasAfterEveryWord(std::vector<std::string_view>& words) {
    size_t commas = 0;
    for (const std::string_view w : words)
        commas += w == ",";
    if (commas < 4)
        return;
    const size_t others = words.size() - commas;
    if (others < 2 || 4 * commas < 3 * (others - 1))
        return;
    std::erase_if(words, [](std::string_view w) { return w == ","; });
}

}  // namespace

std::string NormaliseTypedAddress(std::string_view typed, const CodeRecs& codes) {
    std::string text = CollapseBlanks(PlainMarks(typed), '\t', true);
    BlankContactDetailsMe(text);
    BlankQuotesAroundWordsMe(text);
    for (char& c : text)
        if (!Belongs(c))
            c = ' ';
    std::string out;
    out.reserve(std::min(text.size(), kTypedAddressBytes) + 16);
    std::vector<std::string_view> words;
    words.reserve(text.size() / 2 + 4);
    std::vector<size_t> starts;
    starts.reserve(text.size() / 2 + 4);
    const std::string_view all(text);
    size_t from = 0;
    while (from <= all.size() && out.size() < kTypedAddressBytes) {
        size_t at = all.find('\t', from);
        if (at == std::string_view::npos)
            at = all.size();
        LineWords(all.substr(from, at - from), codes, words);
        DropCommasAfterEveryWord(words);
        from = at + 1;
        if (words.empty())
            continue;
        const size_t before = out.size();
        if (before)
            out += '\t';
        AppendLine(words, out, starts);
        if (out.size() == before + (before ? 1 : 0))
            out.resize(before);
    }
    if (out.size() > kTypedAddressBytes) {
        // Cut at the last blank or break within the bound.
        size_t cut = out.find_last_of(" \t", kTypedAddressBytes);
        out.resize(cut == std::string::npos ? kTypedAddressBytes : cut);
    }
    return out;
}

namespace {

// The words of a text in upper case: runs of letters and digits; a "#" is
// a word of its own (# 4: a flat's number).
std::vector<std::string> UpperWords(std::string_view text) {
    std::vector<std::string> words;
    std::string w;
    for (char c : text) {
        if (IsDigit(c) || IsLetter(c) || static_cast<unsigned char>(c) >= 0x80) {
            w += Upper(c);
            continue;
        }
        if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
        if (c == '#')
            words.emplace_back("#");
    }
    if (!w.empty())
        words.push_back(w);
    return words;
}

// Edit distance of two short words, stopping once it passes most.
size_t Distance(const std::string& a, const std::string& b, size_t most) {
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > most)
        return most + 1;
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

bool HasWord(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Flat and level words that stand before their number (UNIT 3, L 2, # 4).
bool IsPremisesWord(const std::string& w) {
    static constexpr std::array<std::string_view, 33> kWords = {
        "#",   "U",     "UNIT",  "UNT",   "F",         "FLAT",  "FLT",   "APT",   "APARTMENT", "SHOP",  "SHP",
        "SE",  "STE",   "SUITE", "KSK",   "KIOSK",     "OFF",   "OFFICE", "L",    "LEVEL",     "LEV",   "LVL",
        "FL",  "FLR",   "FLOOR", "WE",    "WAREHOUSE", "WHSE",  "TNHS",  "TOWNHOUSE", "STU", "STUDIO", "VILLA"};
    return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}

// Whether the typed words name a flat or level by its number.
bool NamesPremises(const std::vector<std::string>& words) {
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (IsPremisesWord(words[i]) && IsDigit(words[i + 1][0]))
            return true;
    return false;
}

// Whether a typed word is the number of a house alone: not an end of a range
// written with TO (19 TO 21), whose house is neither of its numbers, nor the
// number of a flat or level (U 3).
bool HasHouseWord(const std::vector<std::string>& words, const std::string& number) {
    auto isNumber = [&words](size_t i) { return i < words.size() && IsDigit(words[i][0]); };
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] != number || (i > 0 && IsPremisesWord(words[i - 1])))
            continue;
        const bool rangeEnd = (i >= 2 && words[i - 1] == "TO" && isNumber(i - 2)) ||
                              (i + 2 < words.size() && words[i + 1] == "TO" && isNumber(i + 2));
        if (!rangeEnd)
            return true;
    }
    return false;
}

// Each word of a name (of three letters or more) is a typed word, with a
// letter wrong (two in a word of eight or more).
bool NameFits(const std::vector<std::string>& typed, std::string_view name) {
    for (const std::string& w : UpperWords(name)) {
        if (w.size() < 3)
            continue;
        const size_t most = w.size() >= 8 ? 2 : 1;
        bool found = false;
        for (const std::string& t : typed)
            if (Distance(w, t, most) <= most) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

}  // namespace

bool CandidateFitsTyped(const PafRec& candidate, std::string_view typed) {
    const PointRec& p = candidate.Point;
    const std::vector<std::string> words = UpperWords(typed);
    if (!candidate.Group.StreetName[0] || candidate.Group.PostalType[0])
        return false;
    if (p.StreetNumber1) {
        std::string number = std::to_string(p.StreetNumber1);
        for (const char* c = p.StreetNumberSuffix1; *c; ++c)
            number += Upper(*c);
        if (p.StreetNumber2) {
            std::string last = std::to_string(p.StreetNumber2);
            for (const char* c = p.StreetNumberSuffix2; *c; ++c)
                last += Upper(*c);
            if (!HasWord(words, number) || !HasWord(words, last))
                return false;
        } else if (!HasHouseWord(words, number)) {
            return false;
        }
    } else if (!p.LotNumber[0] || !HasWord(words, UpperWords(p.LotNumber).empty() ? "" : UpperWords(p.LotNumber)[0])) {
        return false;
    }
    // A flat or level that the point lacks: the text names another point.
    if (!p.FlatNumber[0] && !p.LevelNumber[0] && NamesPremises(words))
        return false;
    for (const char* part : {static_cast<const char*>(p.FlatNumber), static_cast<const char*>(p.LevelNumber)})
        for (const std::string& w : UpperWords(part))
            if (!HasWord(words, w))
                return false;
    if (!NameFits(words, candidate.Group.StreetName))
        return false;
    char postcode[8];
    std::snprintf(postcode, sizeof postcode, "%04u", static_cast<unsigned>(candidate.Locality.Postcode));
    return HasWord(words, postcode) || NameFits(words, candidate.Locality.LocalityName);
}

std::string CandidateLine(const PafRec& candidate) {
    const PointRec& p = candidate.Point;
    std::string line;
    auto add = [&line](const std::string& part) {
        if (!part.empty())
            line += (line.empty() ? "" : " ") + part;
    };
    if (p.FlatType[0] || p.FlatNumber[0])
        add(std::string(p.FlatType[0] ? p.FlatType : "U") + " " + p.FlatNumber);
    if (p.Level[0])
        add(std::string(p.Level) + (p.LevelNumber[0] ? std::string(" ") + p.LevelNumber : std::string()));
    if (p.LotNumber[0])
        add(std::string("LOT ") + p.LotNumber);
    if (p.StreetNumber1) {
        std::string number = std::to_string(p.StreetNumber1) + p.StreetNumberSuffix1;
        if (p.StreetNumber2) {
            number += '-';
            number += std::to_string(p.StreetNumber2);
            number += p.StreetNumberSuffix2;
        }
        add(number);
    }
    add(candidate.Group.StreetName);
    add(candidate.Group.StreetType);
    add(candidate.Group.StreetSuffix);
    char postcode[8];
    std::snprintf(postcode, sizeof postcode, "%04u", static_cast<unsigned>(candidate.Locality.Postcode));
    return line + "\t" + candidate.Locality.LocalityName + " " + candidate.Locality.State + " " + postcode;
}
