// Number words, ordinals and street word variants.

#include "plugins/anz/search/StreetWords.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const kUnits[] = {"", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};
const char* const kTenToTwenty[] = {"TEN",     "ELEVEN",    "TWELVE",   "THIRTEEN", "FOURTEEN", "FIFTEEN",
                                    "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN", "TWENTY"};
const char* const kTens[] = {"", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
const char* const kOrdinals[] = {"",           "FIRST",      "SECOND",     "THIRD",       "FOURTH",
                                 "FIFTH",      "SIXTH",      "SEVENTH",    "EIGHTH",      "NINTH",
                                 "TENTH",      "ELEVENTH",   "TWELFTH",    "THIRTEENTH",  "FOURTEENTH",
                                 "FIFTEENTH",  "SIXTEENTH",  "SEVENTEENTH", "EIGHTEENTH", "NINETEENTH",
                                 "TWENTIETH"};
const char* const kTensOrdinals[] = {"",         "",           "TWENTIETH", "THIRTIETH", "FORTIETH", "FIFTIETH",
                                     "SIXTIETH", "SEVENTIETH", "EIGHTIETH", "NINETIETH", "HUNDREDTH"};

// Rows of the street word variants: a word gets every variant of its rows, in
// this order.
const char* const kStreetWordVariants[][2] = {
    {"MT", "MOUNT"},   {"PT", "POINT"},       {"MT", "MOUNTAIN"},     {"ST", "SAINT"},  {"PK", "PARK"},
    {"PT", "PORT"},    {"LT", "LIEUTENANT"},  {"LT", "LITTLE"},       {"CK", "CREEK"},  {"ESP", "ESPLANADE"},
    {"NTH", "NORTH"},  {"STH", "SOUTH"},      {"SH", "STATE HIGHWAY"}, {"SAINT", "ST"},  {"MOUNT", "MT"},
    {"POINT", "PT"},   {"STATE HIGHWAY", "SH"}, {"NO", "NUMBER"},     {"NUMBER", "NO"}, {"&", "AND"},
    {"AND", "&"},      {"ONE", "1"},          {"TWO", "2"},           {"THREE", "3"},   {"FOUR", "4"},
    {"FIVE", "5"},     {"SIX", "6"},          {"SEVEN", "7"},         {"EIGHT", "8"},   {"NINE", "9"},
    {"TEN", "10"},
};

bool AllDigits(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The first word of a text after leading blanks (and hyphens when asked).
std::string FirstWordAfter(const char* text, bool hyphens) {
    while (*text == ' ' || (hyphens && *text == '-'))
        ++text;
    const char* end = std::strchr(text, ' ');
    return end ? std::string(text, end) : std::string(text);
}

}  // namespace

std::string UnitsWord(int n) {
    return n >= 1 && n <= 9 ? kUnits[n] : "";
}

std::string TwoDigitWords(int n) {
    if (n == 0)
        return "HUNDRED";
    if (n >= 1 && n <= 9)
        return std::string("O ") + kUnits[n];
    if (n >= 10 && n <= 20)
        return kTenToTwenty[n - 10];
    if (n >= 21 && n <= 99)
        return n % 10 ? std::string(kTens[n / 10]) + " " + kUnits[n % 10] : std::string(kTens[n / 10]);
    return "";
}

std::string NumberInWords(int n) {
    if (n <= 0 || n >= 1000)
        return "";
    if (n <= 9)
        return UnitsWord(n);
    if (n <= 99)
        return TwoDigitWords(n);
    if (n == 100)
        return "HUNDRED";
    return UnitsWord(n / 100) + " " + TwoDigitWords(n % 100);
}

std::string OrdinalInWords(int n) {
    if (n <= 0 || n > 100)
        return "";
    if (n <= 20)
        return kOrdinals[n];
    if (n % 10)
        return std::string(kTens[n / 10]) + " " + kOrdinals[n % 10];
    return kTensOrdinals[n / 10];
}

int OrdinalWordValue(const std::string& word) {
    for (int n = 1; n <= 20; ++n)
        if (word == kOrdinals[n])
            return n;
    return word == "NINTEENTH" ? 19 : 0;
}

int OrdinalSuffixValue(const std::string& number, const std::string& suffix) {
    if (!AllDigits(number) || number.size() > 9)
        return 0;
    const int n = std::atoi(number.c_str());
    if (n < 1 || n > 100)
        return 0;
    const char* expected = "TH";
    const int tens = n % 100;
    if (tens < 11 || tens > 13) {
        switch (n % 10) {
            case 1: expected = "ST"; break;
            case 2: expected = "ND"; break;
            case 3: expected = "RD"; break;
            default: break;
        }
    }
    return suffix == expected ? n : 0;
}

std::vector<std::string> StreetWordVariants(const std::string& word) {
    return StreetWordVariants(word, kStreetWordVariants, sizeof kStreetWordVariants / sizeof kStreetWordVariants[0]);
}

std::vector<std::string> StreetWordVariants(const std::string& word, const char* const (*rows)[2], size_t count) {
    std::vector<std::string> variants;
    const long n = AllDigits(word) && word.size() <= 9 ? std::strtol(word.c_str(), nullptr, 10) : 0;
    if (n > 0) {
        const std::string words = NumberInWords(static_cast<int>(n));
        if (!words.empty())
            variants.push_back(words);
        return variants;
    }
    for (size_t r = 0; r < count; ++r)
        if (word == rows[r][0])
            variants.emplace_back(rows[r][1]);
    return variants;
}

void AddSpelledOrdinalVariants(std::vector<std::string>& list, const std::string& number, const std::string& suffix) {
    const int n = OrdinalSuffixValue(number, suffix);
    if (n == 0)
        return;
    const std::string ending = number + suffix, spelled = OrdinalInWords(n);
    const size_t count = list.size();
    for (size_t k = 0; k < count; ++k) {
        const std::string& entry = list[k];
        if (entry.size() >= ending.size() && entry.compare(entry.size() - ending.size(), ending.size(), ending) == 0)
            list.push_back(entry.substr(0, entry.size() - ending.size()) + spelled);
    }
}

bool IsNumberWord(const std::string& word) {
    if (word.empty())
        return false;
    if (word == "HUNDRED" || word == "O")
        return true;
    for (int n = 1; n <= 9; ++n)
        if (word == kUnits[n] || word == kOrdinals[n])
            return true;
    for (int n = 2; n <= 9; ++n)
        if (word == kTens[n])
            return true;
    for (int n = 1; n <= 9; ++n)
        if (word == kTenToTwenty[n])
            return true;
    return false;
}

bool NameStartsWithNumberWords(const std::string& typed, const char* name) {
    const long n = std::strtol(typed.c_str(), nullptr, 10);
    if (n <= 0 || n >= 1000)
        return false;
    const std::string words = NumberInWords(static_cast<int>(n));
    if (words.empty() || std::strncmp(name, words.c_str(), words.size()) != 0)
        return false;
    return IsNumberWord(FirstWordAfter(name + words.size(), true));
}

bool NumberFollowedByNumberWord(const std::string& typed) {
    char* end = nullptr;
    const long n = std::strtol(typed.c_str(), &end, 10);
    if (n == 0)
        return false;
    return IsNumberWord(FirstWordAfter(end, false));
}
