#include "plugins/anz/validate/TypedAddress.h"

#include "common/text/AddressShapes.h"
#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"

#include <algorithm>
#include <cstdio>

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

// A word of marks only, which stands for nothing at a line's ends.
bool MarksOnly(const std::string& w) {
    if (w == "#")
        return false;
    for (char c : w)
        if (c != '-' && c != '.' && c != '/' && c != '&' && c != '\'' && c != ',')
            return false;
    return true;
}

bool SameNoCase(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return i == a.size() && !b[i];
}

// Whether letters name an entry of a code section, abbreviated or in full.
bool InSection(const CodeRecs& codes, int section, std::string_view letters) {
    const int count = codes.Count(section);
    for (int i = 1; i <= count; ++i)
        if (SameNoCase(letters, codes.Abbreviated(section, static_cast<unsigned>(i))) ||
            SameNoCase(letters, codes.Expanded(section, static_cast<unsigned>(i))))
            return true;
    return false;
}

// Flat, level and lot types as a number's glued letters: those of the code
// tables, LOT, and the level words that the grammar reads.
bool IsPremisesType(const CodeRecs& codes, std::string_view letters) {
    for (const char* w : {"LOT", "LVL", "LEV", "FLR", "STE"})
        if (SameNoCase(letters, w))
            return true;
    return InSection(codes, CodeRecs::FlatTypes, letters) || InSection(codes, CodeRecs::LevelTypes, letters);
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

std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// The words of one line, glued forms split.
std::vector<std::string> LineWords(const std::string& line, const CodeRecs& codes) {
    std::vector<std::string> words;
    // A comma is a word of its own: NSW2000, is NSW 2000 ,
    std::string spaced;
    spaced.reserve(line.size() + 8);
    for (char c : line) {
        if (c == ',')
            spaced += " , ";
        else
            spaced += c;
    }
    for (std::string& w : SplitOn(spaced, ' ')) {
        if (w.empty())
            continue;
        // # before a number: the number of a flat whose type is not given
        // ("#" and the number), or of the type just before it (UNIT #3).
        if (w[0] == '#') {
            while (!w.empty() && w[0] == '#')
                w.erase(0, 1);
            if (w.empty() || !IsDigit(w[0]))
                continue;
            if (words.empty() || !IsPremisesType(codes, words.back()))
                words.emplace_back("#");
        }
        size_t letters = 0;
        while (letters < w.size() && IsLetter(w[letters]))
            ++letters;
        if (letters > 0 && letters < w.size() && IsDigit(w[letters])) {
            const std::string_view head(w.data(), letters), rest(w.data() + letters, w.size() - letters);
            size_t digits = 0;
            while (digits < rest.size() && IsDigit(rest[digits]))
                ++digits;
            const bool postcode = digits == rest.size() && (digits == 3 || digits == 4);
            if ((IsNumberWord(rest) && IsPremisesType(codes, head)) ||
                (postcode && InSection(codes, CodeRecs::States, head))) {
                words.emplace_back(head);
                words.emplace_back(rest);
                continue;
            }
        }
        words.push_back(std::move(w));
    }
    // A word glued to the postcode that ends the line (SYDNEY2000).
    size_t lastWord = words.size();
    while (lastWord > 0 && MarksOnly(words[lastWord - 1]))
        --lastWord;
    if (lastWord > 0) {
        std::string& last = words[lastWord - 1];
        size_t letters = 0;
        while (letters < last.size() && IsLetter(last[letters]))
            ++letters;
        if (letters >= 3 && last.size() == letters + 4 && IsDigit(last[letters]) && IsDigit(last[letters + 1]) &&
            IsDigit(last[letters + 2]) && IsDigit(last[letters + 3])) {
            std::string rest = last.substr(letters);
            last.resize(letters);
            words.insert(words.begin() + static_cast<long>(lastWord), std::move(rest));
        }
    }
    // A slash between numbers closes up: 301 / 13, 301/ 13, 301 /13.
    std::vector<std::string> joined;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string w = words[i];
        auto endsInNumber = [](const std::string& s) {
            return !s.empty() && (IsDigit(s.back()) || (s.size() >= 2 && IsLetter(s.back()) && IsDigit(s[s.size() - 2])));
        };
        if (!joined.empty() && endsInNumber(joined.back()) && w == "/" && i + 1 < words.size() &&
            IsDigit(words[i + 1][0])) {
            joined.back() += "/" + words[++i];
            continue;
        }
        if (!joined.empty() && endsInNumber(joined.back()) && w.size() > 1 && w[0] == '/' && IsDigit(w[1])) {
            joined.back() += w;
            continue;
        }
        if (!joined.empty() && joined.back().size() > 1 && joined.back().back() == '/' &&
            endsInNumber(joined.back().substr(0, joined.back().size() - 1)) && IsDigit(w[0])) {
            joined.back() += w;
            continue;
        }
        joined.push_back(std::move(w));
    }
    // Marks alone at the line's ends.
    while (!joined.empty() && MarksOnly(joined.back()))
        joined.pop_back();
    size_t first = 0;
    while (first < joined.size() && MarksOnly(joined[first]))
        ++first;
    joined.erase(joined.begin(), joined.begin() + static_cast<long>(first));
    return joined;
}

}  // namespace

std::string NormaliseTypedAddress(std::string_view typed, const CodeRecs& codes) {
    std::string text = WithoutContactDetails(CollapseBlanks(typed, '\t', true));
    for (char& c : text)
        if (!Belongs(c))
            c = ' ';
    std::string out;
    for (const std::string& line : SplitOn(text, '\t')) {
        const std::vector<std::string> words = LineWords(line, codes);
        if (words.empty())
            continue;
        if (!out.empty())
            out += '\t';
        for (size_t i = 0; i < words.size(); ++i) {
            if (i)
                out += ' ';
            out += words[i];
        }
        if (out.size() >= kTypedAddressBytes)
            break;
    }
    if (out.size() > kTypedAddressBytes) {
        // Cut at the last blank or break within the bound.
        size_t cut = out.find_last_of(" \t", kTypedAddressBytes);
        out.resize(cut == std::string::npos ? kTypedAddressBytes : cut);
    }
    return out;
}

namespace {

// The words of a text in upper case: runs of letters and digits.
std::vector<std::string> UpperWords(std::string_view text) {
    std::vector<std::string> words;
    std::string w;
    for (char c : text) {
        if (IsDigit(c) || IsLetter(c) || static_cast<unsigned char>(c) >= 0x80) {
            w += Upper(c);
        } else if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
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
        if (!HasWord(words, number))
            return false;
    } else if (!p.LotNumber[0] || !HasWord(words, UpperWords(p.LotNumber).empty() ? "" : UpperWords(p.LotNumber)[0])) {
        return false;
    }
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
        if (p.StreetNumber2)
            number += "-" + std::to_string(p.StreetNumber2) + p.StreetNumberSuffix2;
        add(number);
    }
    add(candidate.Group.StreetName);
    add(candidate.Group.StreetType);
    add(candidate.Group.StreetSuffix);
    char postcode[8];
    std::snprintf(postcode, sizeof postcode, "%04u", static_cast<unsigned>(candidate.Locality.Postcode));
    return line + "\t" + candidate.Locality.LocalityName + " " + candidate.Locality.State + " " + postcode;
}
