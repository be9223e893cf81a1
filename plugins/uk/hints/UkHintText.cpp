// Words and codes of the UK type-ahead hints.

#include "plugins/uk/hints/UkHintText.h"

#include "common/text/Fuzzy.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsUpperLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

// Letters and digits in upper case only: codes are compared after the line
// was upper-cased.
bool IsAlnum(char c) {
    return IsDigit(c) || IsUpperLetter(c);
}

}  // namespace

namespace ukhint {

// "12-14 High St, Leeds" gives 12, 14, HIGH, ST, an empty word and LEEDS.
std::vector<std::string> WordsOfLine(const std::string& line) {
    std::vector<std::string> words;
    size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos) return words;
    const size_t end = line.find_last_not_of(" \t") + 1;
    std::string word;
    // Empty text is not pushed, so repeated blanks add nothing and an empty word in the list
    // stands for a separator only.
    auto flush = [&words, &word] {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (size_t i = begin; i < end; ++i) {
        const char c = line[i];
        if (c == ' ' || c == '-') {
            flush();
        } else if (c == ',' || c == '\t') {
            // The word before the separator has to go in first. Two commas in a row leave two
            // empty words.
            flush();
            words.emplace_back();
        } else {
            // Only a to z are changed; all other bytes pass through as they are.
            word += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    flush();
    // Takes separators off both ends, so a line of commas alone gives no words.
    size_t first = 0;
    while (first < words.size() && words[first].empty()) ++first;
    size_t last = words.size();
    while (last > first && words[last - 1].empty()) --last;
    return std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(first),
                                    words.begin() + static_cast<std::ptrdiff_t>(last));
}

bool HasDigit(const std::string& text) {
    for (char c : text)
        if (IsDigit(c)) return true;
    return false;
}

bool IsOutwardCode(const std::string& t) {
    if (t.empty() || !IsUpperLetter(t[0])) return false;
    switch (t.size()) {
        case 2: return IsDigit(t[1]);
        // Three characters cover M60, W1A and LS1; GIR is the one code accepted without a digit.
        case 3: return (IsDigit(t[1]) && IsAlnum(t[2])) || (IsUpperLetter(t[1]) && IsDigit(t[2])) || t == "GIR";
        case 4: return IsUpperLetter(t[1]) && IsDigit(t[2]) && IsAlnum(t[3]);
        default: return false;
    }
}

bool IsInwardCode(const std::string& t) {
    return t.size() == 3 && IsDigit(t[0]) && IsUpperLetter(t[1]) && IsUpperLetter(t[2]);
}

bool IsPostcodeWithoutSpace(const std::string& t) {
    // The shortest whole code is 2 + 3 characters: M11AA splits into M1 and 1AA. The length test
    // comes first so that the subtraction cannot wrap around.
    return t.size() >= 5 && IsInwardCode(t.substr(t.size() - 3)) && IsOutwardCode(t.substr(0, t.size() - 3));
}

int WordLengthClass(const std::string& word) {
    const size_t n = word.size();
    return n <= 2 ? 0 : n <= 5 ? 1 : n <= 9 ? 2 : 3;
}

bool WordsMatchWithin(const std::string& typed, const char* name, int allowed, int& differences) {
    differences = 0;
    // These cases use the plain near-equality test, which tells only exact (0) from near (1). On a
    // refusal differences stays 0, so the return value must be read first.
    if (allowed == 1 || typed.empty() || !name[0] || typed[0] != name[0]) {
        bool exact = false;
        if (!StringsNearlyTheSame(typed.c_str(), name, exact, false, false)) return false;
        differences = exact ? 0 : 1;
        return true;
    }
    // With equal first letters the differences are counted, and the count is set even when it is
    // above the allowed number.
    differences = CompareStrings2(typed.c_str(), name, allowed, false);
    return differences <= allowed;
}

}  // namespace ukhint
