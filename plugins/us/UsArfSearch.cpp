// The structured search of a US address: candidates, scores and the choice
// of the best match (the result line is written in UsSearchResult.cpp).

#include "plugins/us/UsArfSearch.h"

#include "plugins/us/UsErrors.h"

#include "common/text/Fuzzy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The ordinals of one to nine and of ten to nineteen in words; one of 20 to
// 99 is written with the tens (TWENTIETH, FORTY THIRD).
const char* const kUnitOrdinals[] = {"FIRST", "SECOND", "THIRD", "FOURTH", "FIFTH",
                                     "SIXTH", "SEVENTH", "EIGHTH", "NINTH"};
const char* const kTeenOrdinals[] = {"TENTH",      "ELEVENTH",  "TWELFTH",    "THIRTEENTH",  "FOURTEENTH",
                                     "FIFTEENTH",  "SIXTEENTH", "SEVENTEENTH", "EIGHTEENTH", "NINETEENTH"};
const char* const kTens[] = {"TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
const char* const kTensOrdinals[] = {"TWENTIETH", "THIRTIETH",  "FORTIETH",  "FIFTIETH",
                                     "SIXTIETH",  "SEVENTIETH", "EIGHTIETH", "NINETIETH"};

// Ordinals as they are often misspelt (the set's own table spells the 19th
// NINTEENTH).
struct Ordinal {
    const char* word;
    int number;
};
const Ordinal kMisspeltOrdinals[] = {{"FORTH", 4}, {"NINTEENTH", 19}, {"THIRIETH", 30}};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

bool AllCapitals(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

// The value of a run of digits, held below the largest long long.
long long DigitsValue(const char* p, const char** end = nullptr) {
    long long value = 0;
    for (; IsDigit(*p); ++p) value = value < LLONG_MAX / 10 - 10 ? value * 10 + (*p - '0') : LLONG_MAX / 10;
    if (end) *end = p;
    return value;
}

// The next field up to a TAB (removed with it); the last field takes the rest.
std::string TakeField(const char*& p) {
    const char* tab = std::strchr(p, '\t');
    std::string field = tab ? std::string(p, tab) : std::string(p);
    p = tab ? tab + 1 : p + field.size();
    return field;
}

std::string ReduceBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// Every character not kept becomes a blank; runs of blanks become one.
template <class Keep>
std::string Clean(const std::string& text, Keep keep) {
    std::string out = text;
    for (char& c : out)
        if (!keep(c)) c = ' ';
    return ReduceBlanks(out);
}

// Whether two words differ by one changed, added or dropped letter or by two
// neighbours swapped (a and b differ).
bool OneEditApart(const char* a, size_t m, const char* b, size_t n) {
    return CompareStrings2(std::string(a, m).c_str(), std::string(b, n).c_str(), 1, true) == 1;
}

bool AllLetters(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!IsAsciiLetter(p[i])) return false;
    return true;
}

// A direction abbreviation in full (N as NORTH); another text as it is.
std::string DirectionWord(const std::string& direction) {
    static const char* const kWords[][2] = {{"N", "NORTH"},      {"S", "SOUTH"},      {"E", "EAST"},
                                            {"W", "WEST"},       {"NE", "NORTHEAST"}, {"NW", "NORTHWEST"},
                                            {"SE", "SOUTHEAST"}, {"SW", "SOUTHWEST"}};
    for (const auto& w : kWords)
        if (direction == w[0]) return w[1];
    return direction;
}

// A street type word, in full or abbreviated (LANE, LN).
bool IsTypeWord(const std::string& word) {
    return ExpandSuffix(word) != word || AbbreviateSuffix(word) != word;
}

// Whether a typed word may be a shorter word of a name slipped twice: three
// letters or more, and no type word (MONROE LOOP is a type, not a slip of
// MONROE WOOD).
bool ShortWordMaySlipTwice(const std::string& typed) {
    return typed.size() >= 3 && !IsSuffixWord(typed);
}

// Whether a word is a direction, abbreviated or in full (NW, NORTHWEST).
bool IsDirectionWord(const std::string& word) {
    for (const char* d : {"N", "S", "E", "W", "NE", "NW", "SE", "SW"})
        if (word == d || word == DirectionWord(d)) return true;
    return false;
}

// Whether a word of a name is JR or SR, as the grammar writes JUNIOR and
// SENIOR in a name (MARTIN LUTHER KING JR): a name's word, no short form of
// a type.
bool IsNameSuffixWord(const std::string& word) {
    return word == "JR" || word == "SR";
}

// Whether the last word of a name typed without a type may be the name's:
// a type word in full that is no common type (SPRINGS, CREEK, not STREET or
// ST), which names end in (HILL SPRINGS).
bool TailMayEndName(const std::string& tail) {
    return tail.size() > 2 && ExpandSuffix(tail) == tail && !IsCommonSuffix(AbbreviateSuffix(tail));
}

// Whether a name of several words begins with a direction in full (NORTH
// RIVER POINT): the direction is the name's where the typed ZIP code's
// streets are read, a reading with it as the pre-direction looks up the rest.
bool DirectionInFullBegins(const std::string& typed) {
    const size_t first = typed.find(' ');
    return first != std::string::npos && first > 2;
}

// What a name of several words may hold beside a shorter word slipped
// twice, besides plain name words: the name's own direction and JR or SR
// (NameWords), a type word in full ending it with no type typed (TypeTail).
namespace ShortTwice {
constexpr int NameWords = 1;
constexpr int TypeTail = 2;
constexpr int All = NameWords | TypeTail;
}  // namespace ShortTwice

// Whether a typed name of several words may hold a shorter word slipped
// twice: not a reading that took a direction or, with no type after it, a
// type word or a short form of one into the name (NORTHWEST WALNUT,
// MAGNOLIA TER, OAK LAKE WY), which the reading apart looks up. With
// NameWords in reach a direction that begins the name beside a typed
// pre-direction (NW NORTH RIVER) or in full (NORTH RIVER) is the name's,
// and so is a JR ending it; with TypeTail so is a type word in full that may
// end a name (HILL SPRINGS).
bool NameMayHoldShortTwiceSlip(const std::string& typed, const std::string& suffix, bool preTyped, int reach) {
    const size_t first = typed.find(' ');
    if (first == std::string::npos) return false;
    const std::string tail = typed.substr(typed.rfind(' ') + 1);
    const bool nameWords = reach & ShortTwice::NameWords;
    const bool directionOfName = nameWords && (preTyped || DirectionInFullBegins(typed));
    const bool tailOfName = (reach & ShortTwice::TypeTail) && TailMayEndName(tail);
    const bool shortTailOfName = nameWords && IsNameSuffixWord(tail);
    if ((IsDirectionWord(typed.substr(0, first)) && !directionOfName) ||
        (suffix.empty() && ((tail.size() <= 2 && !shortTailOfName) || (IsSuffixWord(tail) && !tailOfName))))
        return false;
    // Nor one that took the street's type or direction and the city after
    // it into the name (WILLOW STONE TRL MIAMI): a later word that is a
    // direction, a short form of a type or a number (JR and SR are names').
    for (size_t a = first + 1; a < typed.size();) {
        size_t e = typed.find(' ', a);
        if (e == std::string::npos) e = typed.size();
        const std::string word = typed.substr(a, e - a);
        if (!(nameWords && IsNameSuffixWord(word)) &&
            (IsDirectionWord(word) || word.size() <= 2 || ExpandSuffix(word) != word || AllDigits(word)))
            return false;
        a = e + 1;
    }
    return true;
}

// Whether a name typed as one word may be a short name slipped twice (IVEN,
// WASNU): four letters or more, no type or direction word.
bool WordMayHoldShortTwiceSlip(const std::string& typed) {
    return typed.size() >= 4 && typed.find(' ') == std::string::npos && AllLetters(typed.data(), typed.size()) &&
           !IsSuffixWord(typed) && !IsDirectionWord(typed);
}

// Whether a name typed as one word may be a name of three letters slipped
// once (TAK for OAK): three letters, no type or direction word.
bool MayBeThreeLettersSlipped(const std::string& typed) {
    return typed.size() == 3 && AllLetters(typed.data(), 3) && !IsSuffixWord(typed) && !IsDirectionWord(typed);
}

// Whether a typed name may hold a shorter word slipped twice: of several
// words, or one short word (of three letters, slipped once).
bool MayHoldShortTwiceSlip(const std::string& typed, const std::string& suffix, bool preTyped) {
    return NameMayHoldShortTwiceSlip(typed, suffix, preTyped, ShortTwice::All) || WordMayHoldShortTwiceSlip(typed) ||
           MayBeThreeLettersSlipped(typed);
}

// Whether a street's word of n letters, typed as the word typed, may hold
// two slips: a long word, or in a name of several words one of four
// letters or more.
bool TwiceSlippedWordMayBe(size_t n, const std::string& typed, bool severalWords) {
    const size_t m = typed.size();
    if (m + 2 < n || n + 2 < m) return false;
    return n >= kTwiceSlippedWord || (severalWords && n >= 4 && ShortWordMaySlipTwice(typed));
}

// Whether a typed word may be a long word slipped twice: of that length or
// two letters shorter (MADON, FRNKLN: two letters dropped).
bool MayBeLongWordSlippedTwice(const std::string& typed) {
    return typed.size() + 2 >= kTwiceSlippedWord;
}

// Whether a word with two neighbours swapped is one slip from the other
// word (or is it).
bool SwappedIsOneSlipFrom(const std::string& word, const std::string& other) {
    for (size_t i = 0; i + 1 < word.size(); ++i) {
        if (word[i] == word[i + 1]) continue;
        std::string swapped = word;
        std::swap(swapped[i], swapped[i + 1]);
        if (swapped == other || OneEditApart(other.data(), other.size(), swapped.data(), swapped.size())) return true;
    }
    return false;
}

// Whether two words differ by two neighbours swapped and one more slip,
// however they fall (SRIPING for SPRING: PR swapped, an I put between;
// NLCOLN for LINCOLN: I dropped, LN swapped), which a count of edits that
// never edits a swapped pair again puts at three.
bool SwapAndSlipApart(const std::string& typed, const std::string& held) {
    // A swap keeps the letters; a slip changes the count of two at most.
    const size_t m = typed.size(), n = held.size();
    if (m > n + 1 || n > m + 1 || n < 2 || m < 2) return false;
    std::array<int, 27> counts{};
    const auto bucket = [](char c) { return static_cast<size_t>(c >= 'A' && c <= 'Z' ? c - 'A' : 26); };
    for (char c : typed) ++counts[bucket(c)];
    for (char c : held) --counts[bucket(c)];
    int apart = 0;
    for (int v : counts) apart += v < 0 ? -v : v;
    if (apart > 2) return false;
    return SwappedIsOneSlipFrom(held, typed) || SwappedIsOneSlipFrom(typed, held);
}

// Whether a typed word is two slips from a street's word: two edits, or a
// swap and a slip.
bool TwoSlipsApart(const std::string& typed, const std::string& held) {
    return CompareStrings2(typed.c_str(), held.c_str(), 2, true) == 2 || SwapAndSlipApart(typed, held);
}

char DigitClass(char c) {
    if (!IsDigit(c)) return 'B';
    return (c - '0') % 2 ? 'O' : 'E';
}

}  // namespace

int StreetNameEdits(const std::string& typed, const std::string& held, int longWordEdits, bool shortWordTwice) {
    // A quick test first: each word may gain or lose one letter at most (two
    // in a long word).
    const size_t words = static_cast<size_t>(std::count(typed.begin(), typed.end(), ' ')) + 1;
    const size_t most = words * static_cast<size_t>(longWordEdits);
    if (typed.size() > held.size() + most || held.size() > typed.size() + most) return -1;
    // A name of three letters, typed as one word of three: one letter
    // changed or two swapped, where short names may hold slips.
    if (shortWordTwice && MayBeThreeLettersSlipped(typed) && held.size() == 3 && AllLetters(held.data(), 3))
        return typed == held ? 0 : OneEditApart(typed.data(), 3, held.data(), 3) ? 1 : -1;
    int edits = 0;
    // (A name of one word, typed as one word, may hold them too.)
    const bool severalWords =
        shortWordTwice && (held.find(' ') != std::string::npos || typed.find(' ') == std::string::npos);
    bool shortTwice = false;
    size_t a = 0, b = 0;
    for (;;) {
        size_t aEnd = typed.find(' ', a), bEnd = held.find(' ', b);
        if (aEnd == std::string::npos) aEnd = typed.size();
        if (bEnd == std::string::npos) bEnd = held.size();
        const size_t m = aEnd - a, n = bEnd - b;
        if (m != n || std::memcmp(typed.data() + a, held.data() + b, m) != 0) {
            if (n < 4 || !AllLetters(typed.data() + a, m) || !AllLetters(held.data() + b, n)) return -1;
            if (OneEditApart(typed.data() + a, m, held.data() + b, n)) {
                ++edits;
            } else if (longWordEdits >= 2 && TwiceSlippedWordMayBe(n, std::string(typed, a, m), severalWords) &&
                       TwoSlipsApart(std::string(typed, a, m), std::string(held, b, n))) {
                shortTwice = shortTwice || n < kTwiceSlippedWord;
                edits += 2;
            } else {
                return -1;
            }
        }
        const bool typedEnds = aEnd == typed.size(), heldEnds = bEnd == held.size();
        // A shorter word slipped twice only beside words typed as held.
        if (typedEnds || heldEnds) return typedEnds && heldEnds && (!shortTwice || edits == 2) ? edits : -1;
        a = aEnd + 1;
        b = bEnd + 1;
    }
}


// A US route typed in one of its many forms (US HIGHWAY 66, U S HWY 66,
// US ROUTE 66, ROUTE 66, RTE 66, HIGHWAY NO 66) as HIGHWAY 66, and
// HIGHWAY 66 as US HIGHWAY 66, the two forms the street is filed under;
// "" for any other name. State and county roads are other roads: left.
std::string RouteForm(const std::string& streetName) {
    // Every form ends in the route's number: other names are left at once.
    const size_t lastEnd = streetName.find_last_not_of(" .");
    if (lastEnd == std::string::npos) return "";
    const size_t lastBlank = streetName.find_last_of(" .", lastEnd);
    if (!IsDigit(streetName[lastBlank == std::string::npos ? 0 : lastBlank + 1])) return "";
    std::vector<std::string> words;
    for (size_t i = 0; i < streetName.size();) {
        while (i < streetName.size() && (streetName[i] == ' ' || streetName[i] == '.')) ++i;
        size_t end = i;
        while (end < streetName.size() && streetName[end] != ' ' && streetName[end] != '.') ++end;
        if (end > i) words.push_back(streetName.substr(i, end - i));
        i = end;
    }
    size_t at = 0;
    bool us = false;
    if (at < words.size() && words[at] == "US") {
        us = true;
        ++at;
    } else if (at + 1 < words.size() && words[at] == "U" && words[at + 1] == "S") {
        us = true;
        at += 2;
    }
    if (at >= words.size()) return "";
    const std::string& kind = words[at++];
    const bool highway = kind == "HIGHWAY" || kind == "HWY";
    if (!highway && kind != "ROUTE" && kind != "RTE" && kind != "RT") return "";
    if (at < words.size() && (words[at] == "NO" || words[at] == "NUMBER")) ++at;
    if (at + 1 != words.size() || !IsDigit(words[at][0])) return "";
    const std::string& number = words[at];
    if (!us && kind == "HIGHWAY" && at == 1) return "US HIGHWAY " + number;
    return "HIGHWAY " + number;
}

std::string OrdinalForm(const std::string& streetName) {
    // Every ordinal ends in ST, ND, RD or TH: other names are left at once.
    const size_t size = streetName.size();
    if (size < 5) return "";
    const char last = streetName[size - 1], before = streetName[size - 2];
    if (!((before == 'S' && last == 'T') || (before == 'N' && last == 'D') || (before == 'R' && last == 'D') ||
          (before == 'T' && last == 'H')))
        return "";
    auto written = [](int number) {
        const int unit = number % 10;
        const bool teen = number % 100 >= 11 && number % 100 <= 13;
        const char* ending = teen ? "TH" : unit == 1 ? "ST" : unit == 2 ? "ND" : unit == 3 ? "RD" : "TH";
        return std::to_string(number) + ending;
    };
    for (int u = 0; u < 9; ++u)
        if (streetName == kUnitOrdinals[u]) return written(u + 1);
    for (int t = 0; t < 10; ++t)
        if (streetName == kTeenOrdinals[t]) return written(t + 10);
    for (const Ordinal& o : kMisspeltOrdinals)
        if (streetName == o.word) return written(o.number);
    // 20 to 99: the tens alone (FORTIETH), or the tens and a unit, joined,
    // with a blank or with a hyphen (FORTYTHIRD, FORTY THIRD, FORTY-THIRD)
    for (int t = 0; t < 8; ++t) {
        const int tens = 20 + 10 * t;
        if (streetName == kTensOrdinals[t]) return written(tens);
        const size_t head = std::strlen(kTens[t]);
        if (streetName.compare(0, head, kTens[t]) != 0) continue;
        size_t at = head;
        if (at < size && (streetName[at] == ' ' || streetName[at] == '-')) ++at;
        for (int u = 0; u < 9; ++u)
            if (streetName.compare(at, std::string::npos, kUnitOrdinals[u]) == 0) return written(tens + u + 1);
    }
    return "";
}

std::string PadDigitRuns(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (!IsDigit(text[i])) {
            out += text[i++];
            continue;
        }
        size_t j = i;
        while (j < text.size() && IsDigit(text[j])) ++j;
        if (j - i <= 9) out.append(10 - (j - i), '0');
        out.append(text, i, j - i);
        i = j;
    }
    return out;
}

bool NumberInRange(const std::string& number, const std::string& low, const std::string& high, char oddEven,
                   bool& stop) {
    stop = false;
    if (low.empty() || high.empty()) return false;
    if (AllDigits(low)) {
        const char* afterDigits = nullptr;
        const long long n = DigitsValue(number.c_str(), &afterDigits);
        const long long l = DigitsValue(low.c_str());
        if (n < l) {
            stop = n != 0;
            return false;
        }
        if (!AllDigits(high) || n > DigitsValue(high.c_str()) || std::strlen(afterDigits) > 1) return false;
        return oddEven == 'B' || (oddEven == 'O' && n % 2 == 1) || (oddEven == 'E' && n % 2 == 0);
    }
    if (AllCapitals(low)) {
        if (number < low) {
            stop = true;
            return false;
        }
        return !(number > high);
    }
    if (low == high) return number == low;
    const std::string l = PadDigitRuns(low), h = PadDigitRuns(high), n = PadDigitRuns(number);
    if (n.size() != l.size() || n < l || n > h) return false;
    if (oddEven == 'B') return true;
    size_t p = 0;
    while (p < l.size() && p < h.size() && l[p] == h[p]) ++p;
    while (p < l.size() && IsDigit(l[p])) ++p;
    if (p == 0) return false;
    --p;
    if (!IsDigit(l[p]) || p >= n.size()) return false;
    return DigitClass(n[p]) == oddEven;
}

int UsArfSearch::DoSearch(const char* input, std::string& result) {
    int rc = InitialiseSearch(input);
    if (rc == 0) rc = FindCities();
    if (rc == 0) rc = FindStreets();
    if (rc) return rc;
    Choose();
    if (CityZipCodesWanted()) {
        if (int rc2 = SearchCityZipCodes()) return rc2;
    } else if (TypedZipAnswerAddsWords()) {
        bool asTyped = false;
        if (int rc2 = OtherZipNamesStreetAsTyped(asTyped)) return rc2;
        if (asTyped) {
            // The typed ZIP code with words the line left out, or the street
            // as typed one ZIP code off: the line names either.
            iChosenPoint = iChosenGroup = -1;
            sCommonZip4.clear();
            cLetter = 'S';
        }
    }
    ReturnMatch(result);
    return 0;
}

int UsArfSearch::FindStreets() {
    int rc = FindGroupsInCities();
    if (rc == 0) rc = FindPointsInGroups();
    if (rc == 0) rc = FindStreetsNamedWithTypeWord();
    if (rc == 0) rc = FindStreetsNearlyNamed();
    return rc;
}

bool UsArfSearch::OtherStreetOfNameInCity(const std::string& name, const std::function<bool(UsArfRec&)>& holds) {
    const UsGroupFound& chosen = vGroups[static_cast<size_t>(iChosenGroup)];
    const UsCityFound& city = vCities[static_cast<size_t>(iChosenCity)];
    HashIndexSearcher searcher;
    pDb->CityStreetLookupBegin(city.oLocality.City.c_str(), name.c_str(), searcher);
    for (;;) {
        UsArfRec rec;
        // A record that cannot be read leaves the doubt standing.
        if (pDb->CityStreetLookupNext(rec, searcher, false, &oScratch)) return true;
        if (rec.oGroup.iRecno == 0) return false;
        if (rec.oGroup.iRecno != chosen.oGroup.iRecno && rec.oGroup.StreetName == name &&
            rec.oLocality.State == city.oLocality.State && holds(rec))
            return true;
    }
}

bool UsArfSearch::NamedInCity(const std::string& name, const std::string& suffix) {
    return OtherStreetOfNameInCity(name, [&](UsArfRec& rec) {
        if (!suffix.empty() && rec.oGroup.Suffix != suffix) return false;
        std::vector<UsPointFound> points;
        return StreetPoints(rec.oGroup, points) || !points.empty();
    });
}

bool UsArfSearch::TypedDirectionHeldOtherwise() {
    if (iChosenPoint < 0 || iChosenGroup < 0 || iChosenCity < 0 || !pDb->HaveCityStreetIndex()) return false;
    const UsGroupFound& chosen = vGroups[static_cast<size_t>(iChosenGroup)];
    if (chosen.oGroup.StreetName.empty() || !TypedDirectionMissed(chosen.oGroup)) return false;
    return OtherStreetOfNameInCity(chosen.oGroup.StreetName,
                                   [&](UsArfRec& rec) { return !TypedDirectionMissed(rec.oGroup); });
}

bool UsArfSearch::ShortNameAsNearOtherwise() {
    // A name of three letters typed with a slip (LAK) and a street chosen
    // only nearly so named (LAKE CIR): a street of the chosen city one letter
    // changed or two swapped from the typed name (OAK, the first letter too),
    // that gives the typed words no more otherwise and holds the number, is
    // as near; the line names either. In the typed ZIP code's place only
    // where it confirmed the chosen street.
    if (iChosenPoint < 0 || iChosenGroup < 0 || iChosenCity < 0 || oInput.PrimaryNumber.empty() ||
        !pDb->HaveCityStreetIndex())
        return false;
    const std::string& typed = oInput.StreetName;
    if (!MayBeThreeLettersSlipped(typed)) return false;
    const UsGroupFound& chosen = vGroups[static_cast<size_t>(iChosenGroup)];
    const std::string& name = chosen.oGroup.StreetName;
    if (name.empty() || name == typed) return false;
    const UsCityFound& city = vCities[static_cast<size_t>(iChosenCity)];
    const uint32_t score = vPoints[static_cast<size_t>(iChosenPoint)].iScore | chosen.iScore | city.iScore;
    const bool zipHeld = !oInput.ZipCode.empty() && !(score & (UsScore::ZipDiffers | UsScore::NoZip));
    const uint32_t words = ScoreStreetWords(chosen.oGroup);
    std::vector<std::string> names;
    for (size_t i = 0; i < typed.size(); ++i) {
        for (char c = 'A'; c <= 'Z'; ++c) {
            if (c == typed[i]) continue;
            std::string other = typed;
            other[i] = c;
            names.push_back(other);
        }
        if (i + 1 < typed.size() && typed[i] != typed[i + 1]) {
            std::string other = typed;
            std::swap(other[i], other[i + 1]);
            names.push_back(other);
        }
    }
    for (const std::string& other : names) {
        if (other == name) continue;
        HashIndexSearcher searcher;
        pDb->CityStreetLookupBegin(city.oLocality.City.c_str(), other.c_str(), searcher);
        for (;;) {
            UsArfRec rec;
            // A record that cannot be read leaves the doubt standing.
            if (pDb->CityStreetLookupNext(rec, searcher, false, &oScratch)) return true;
            if (rec.oGroup.iRecno == 0) break;
            if (rec.oGroup.StreetName != other || rec.oLocality.State != city.oLocality.State ||
                (zipHeld && rec.oLocality.ZipCode != city.oLocality.ZipCode) ||
                (ScoreStreetWords(rec.oGroup) & ~words))
                continue;
            std::vector<UsPointFound> points;
            if (StreetPoints(rec.oGroup, points) || !points.empty()) return true;
        }
    }
    return false;
}

bool UsArfSearch::TypeWordNamesAnotherStreet() {
    // A typed type word that is no common type (GLEN, HAVEN, MILL) may be
    // the last word of the street's name, and a typed direction the first
    // (NORTH RIVER RD). Where the chosen street gives such a type otherwise
    // or lacks it, or lacks the typed direction beside another difference,
    // and nothing else of the line confirms that street (its name, city or
    // ZIP code amended or left out), a street of the chosen city named as
    // the chosen one with that word in it, that has the number, leaves the
    // line naming either. The look-up is the city and street index's.
    if (iChosenPoint < 0 || iChosenGroup < 0 || iChosenCity < 0 || oInput.StreetName.empty() ||
        oInput.PrimaryNumber.empty() || !pDb->HaveCityStreetIndex())
        return false;
    const UsGroupFound& chosen = vGroups[static_cast<size_t>(iChosenGroup)];
    const UsCityFound& city = vCities[static_cast<size_t>(iChosenCity)];
    if (chosen.oGroup.StreetName.empty()) return false;
    const uint32_t score = vPoints[static_cast<size_t>(iChosenPoint)].iScore | chosen.iScore | city.iScore;
    constexpr uint32_t unconfirmed = UsScore::StreetApproximate | UsScore::CityApproximate | UsScore::NoZip |
                                     UsScore::ZipDiffers | UsScore::NoCity | UsScore::CityDiffers;
    // The typed type word read into the name (WALNUT LANE, no type typed)
    // and the chosen name one letter from it there (WALNUT LAKE): a street
    // of the city named with the words before it, of that type (WALNUT LN)
    // or, the type a common one that ends no name, of any, keeps the typed
    // words' roles.
    const size_t blank = oInput.StreetName.rfind(' ');
    if (oInput.Suffix.empty() && (score & UsScore::StreetApproximate) && blank != std::string::npos) {
        const std::string last = oInput.StreetName.substr(blank + 1);
        const std::string& held = chosen.oGroup.StreetName;
        const bool kept = held.size() > last.size() && held.compare(held.size() - last.size(), last.size(), last) == 0 &&
                          held[held.size() - last.size() - 1] == ' ';
        const std::string type = ExpandSuffix(last) != last ? last : AbbreviateSuffix(last);
        if (IsTypeWord(last) && !kept &&
            NamedInCity(oInput.StreetName.substr(0, blank), IsCommonSuffix(type) ? "" : type))
            return true;
    }
    std::string names[2];
    if (!oInput.Suffix.empty() && !IsCommonSuffix(oInput.Suffix) &&
        (score & (UsScore::SuffixDiffers | UsScore::SuffixExtra)) && (score & unconfirmed))
        names[0] = chosen.oGroup.StreetName + " " + ExpandSuffix(oInput.Suffix);
    if (!oInput.PreDirection.empty() && (score & UsScore::PreDirExtra) &&
        (score & ((UsScore::Disagrees & ~UsScore::PreDirExtra) | unconfirmed)))
        names[1] = DirectionWord(oInput.PreDirection) + " " + chosen.oGroup.StreetName;
    // The type word may itself be a letter from the name's last word
    // (LAUREL MILL for LAUREL HILL): the streets of the set that begin with
    // the chosen name, of the city, whose one more word is the typed word or
    // one letter from it.
    if (!names[0].empty() && pDb->HaveStreetIndex()) {
        const std::string word = ExpandSuffix(oInput.Suffix);
        const std::string head = chosen.oGroup.StreetName + " ";
        std::vector<int> some;
        for (some.resize(64);; some.resize(some.size() * 4)) {
            const int n = pDb->StreetSearchBeginWith(head.c_str(), some.data(), static_cast<int>(some.size()));
            if (n < static_cast<int>(some.size()) || some.size() > static_cast<size_t>(pDb->GroupRecCount())) {
                some.resize(static_cast<size_t>(std::max(n, 0)));
                break;
            }
        }
        for (int n : some) {
            if (n == chosen.oGroup.iRecno) continue;
            // The place first: it is in memory, the group is read only then.
            int owner = 0;
            if (pDb->LocalityFromGroup(n, owner)) return true;
            const UsLocalityRec* locality = pDb->Locality(owner);
            if (!locality || locality->City != city.oLocality.City || locality->State != city.oLocality.State)
                continue;
            const UsGroupRec* group = nullptr;
            if (ScannedGroup(n, group)) return true;
            const std::string& held = group->StreetName;
            if (held.size() <= head.size() || held.compare(0, head.size(), head) != 0) continue;
            const char* rest = held.c_str() + head.size();
            const size_t length = held.size() - head.size();
            if (std::memchr(rest, ' ', length) || length < 4 || !AllLetters(rest, length) ||
                (word != rest && !OneEditApart(rest, length, word.c_str(), word.size())))
                continue;
            UsGroupRec copy = *group;
            std::vector<UsPointFound> points;
            if (StreetPoints(copy, points) || !points.empty()) return true;
        }
        names[0].clear();
    }
    for (const std::string& name : names)
        if (!name.empty() && NamedInCity(name, "")) return true;
    return false;
}

void UsArfSearch::Choose() {
    ChooseBestMatch();
    if (TypeWordNamesAnotherStreet()) {
        // Too many differences for the one street: refused with them, so
        // that a reading of the line that differs less from it outranks this.
        const UsGroupFound& g = vGroups[static_cast<size_t>(iChosenGroup)];
        iSavedScore = vPoints[static_cast<size_t>(iChosenPoint)].iScore | g.iScore |
                      vCities[static_cast<size_t>(g.iCity)].iScore;
        cLetter = 'U';
        iChosenPoint = iChosenGroup = iChosenCity = -1;
        sCommonZip4.clear();
    }
    if (bNearlyNamedTie) {
        // Several streets as close to a misspelt name: the line names none.
        iChosenPoint = iChosenGroup = -1;
        sCommonZip4.clear();
        cLetter = 'S';
    }
    CheckTooManyErrors();
    // A street kept with no more differences than allowed, where another as
    // near holds the number too: the line names either.
    if (TypedDirectionHeldOtherwise()) {
        // 56TH WAY WEST where the city has E 56TH WAY: no street of the line.
        // Beside a place given otherwise, too many differences for either.
        const uint32_t score = vPoints[static_cast<size_t>(iChosenPoint)].iScore |
                               vGroups[static_cast<size_t>(iChosenGroup)].iScore |
                               vCities[static_cast<size_t>(iChosenCity)].iScore;
        if (score & (UsScore::CityDiffers | UsScore::ZipDiffers)) {
            cLetter = 'U';
            iSavedScore = score;
            iChosenCity = -1;
        } else {
            cLetter = 'S';
        }
        iChosenPoint = iChosenGroup = -1;
        sCommonZip4.clear();
    }
    if (ShortNameAsNearOtherwise()) {
        // LAK for LAKE CIR where the city's OAK holds the number as well.
        iChosenPoint = iChosenGroup = -1;
        sCommonZip4.clear();
        cLetter = 'S';
    }
}

bool UsArfSearch::CityZipCodesWanted() const {
    if (oInput.ZipCode.empty() || oInput.City.empty() || oInput.State.empty() || oInput.StreetName.empty() ||
        oInput.PrimaryNumber.empty() || !oInput.PostalType.empty() || !pDb->HavePointFile())
        return false;
    if (iChosenPoint >= 0 || bNearlyNamedTie || bTypedZipNear) return false;
    // A range with the number of a place of the typed ZIP code: the line
    // may mean it, and the city's other ZIP codes are no surer. (A street
    // of the name there without the number is no address of the line.)
    for (const UsPointFound& p : vPoints)
        if (!(vCities[static_cast<size_t>(vGroups[static_cast<size_t>(p.iGroup)].iCity)].iScore &
              UsScore::ZipDiffers))
            return false;
    return true;
}

int UsArfSearch::TypedZipNamesLineOtherwise(bool& names) {
    // A street of the typed ZIP code's places with the number named with a
    // typed direction or type word in full besides the typed name (NORTH
    // RIVER BLUFF for N RIVER BLUFF, CEDAR POINT for CEDAR PT): another
    // reading of the line's words names it.
    names = false;
    std::vector<std::string> readings;
    const std::string& typed = oInput.StreetName;
    if (!oInput.PreDirection.empty()) readings.push_back(DirectionWord(oInput.PreDirection) + " " + typed);
    if (!oInput.Suffix.empty()) readings.push_back(typed + " " + ExpandSuffix(oInput.Suffix));
    if (!oInput.PostDirection.empty()) readings.push_back(typed + " " + DirectionWord(oInput.PostDirection));
    if (readings.empty()) return 0;
    // Where the set has its street begin index, only the streets that begin
    // with a reading's first letter are read, else every street of the place.
    auto namesIn = [&](int first, int end, const std::string* reading) -> int {
        for (int n = first; n < end; ++n) {
            const UsGroupRec* group = nullptr;
            if (int rc = ScannedGroup(n, group)) return rc;
            if (reading ? group->StreetName != *reading
                        : std::find(readings.begin(), readings.end(), group->StreetName) == readings.end())
                continue;
            UsGroupRec copy = *group;
            std::vector<UsPointFound> points;
            if (int rc = StreetPoints(copy, points)) return rc;
            if (!points.empty()) {
                names = true;
                return 0;
            }
        }
        return 0;
    };
    const bool byFirstLetter = pDb->HaveStreetBeginIndex();
    for (const UsCityFound& city : vCities) {
        if (city.iScore & UsScore::ZipDiffers) continue;
        const UsLocalityRec& locality = city.oLocality;
        if (!byFirstLetter) {
            if (int rc = namesIn(locality.iFirstGroup, locality.iEndGroup, nullptr)) return rc;
        } else {
            for (const std::string& reading : readings) {
                int first = locality.iFirstGroup, end = locality.iEndGroup;
                if (int rc = pDb->StreetRangeInCity(locality, reading[0], first, end)) return rc;
                if (int rc = namesIn(first, end, &reading)) return rc;
                if (names) return 0;
            }
        }
        if (names) return 0;
    }
    return 0;
}

void UsArfSearch::SwapPass(PassState& o) {
    std::swap(cLetter, o.cLetter);
    std::swap(vCities, o.vCities);
    std::swap(mCityIndex, o.mCityIndex);
    std::swap(vGroups, o.vGroups);
    std::swap(vDeferredCities, o.vDeferredCities);
    std::swap(vPoints, o.vPoints);
    std::swap(vNearlyNamed, o.vNearlyNamed);
    std::swap(bNearlyNamedTie, o.bNearlyNamedTie);
    std::swap(iTypeWordGroupsBegin, o.iTypeWordGroupsBegin);
    std::swap(iTypeWordGroupsEnd, o.iTypeWordGroupsEnd);
    std::swap(iChosenPoint, o.iChosenPoint);
    std::swap(iChosenGroup, o.iChosenGroup);
    std::swap(iChosenCity, o.iChosenCity);
    std::swap(sCommonZip4, o.sCommonZip4);
    std::swap(iSavedScore, o.iSavedScore);
}

bool UsArfSearch::TypedZipAnswerAddsWords() const {
    if (iChosenPoint < 0 || oInput.ZipCode.empty() || oInput.City.empty() || !oInput.PostalType.empty()) return false;
    const UsGroupFound& g = vGroups[static_cast<size_t>(vPoints[static_cast<size_t>(iChosenPoint)].iGroup)];
    if (vCities[static_cast<size_t>(g.iCity)].iScore & UsScore::ZipDiffers) return false;
    constexpr uint32_t directions = UsScore::PreDirMissing | UsScore::PostDirMissing;
    return !(g.iScore & UsScore::Disagrees) && (g.iScore & directions) == directions;
}

// The named cities' streets searched as a line without a ZIP code would be,
// with every street pass and its rules for ties; the typed ZIP code put back.
int UsArfSearch::SearchCitiesWithoutZip(const std::vector<NamedCity>& named) {
    const std::string zip = oInput.ZipCode;
    oInput.ZipCode.clear();
    bCityZipCodes = true;
    for (const NamedCity& c : named) {
        const uint32_t score = ScoreCity(c.oLocality, c.oAlias);
        if (score != UsScore::Reject) AddCity(c.oLocality, c.oAlias, score);
    }
    int rc = 0;
    if (!vCities.empty()) {
        rc = FindStreets();
        if (rc == 0) Choose();
    }
    bCityZipCodes = false;
    oInput.ZipCode = zip;
    return rc;
}

int UsArfSearch::OtherZipNamesStreetAsTyped(bool& asTyped) {
    asTyped = false;
    std::vector<NamedCity> named;
    if (int rc = FindCitiesNamedInState(named)) return rc;
    if (named.empty()) return 0;
    // The city's ZIP codes searched as a line without one, the first
    // search's candidates and choice kept aside and put back.
    PassState first;
    SwapPass(first);
    const std::string zip = oInput.ZipCode;
    int rc = SearchCitiesWithoutZip(named);
    if (rc == 0 && iChosenPoint >= 0) {
        const UsGroupFound& g = vGroups[static_cast<size_t>(vPoints[static_cast<size_t>(iChosenPoint)].iGroup)];
        asTyped = !(g.iScore & UsScore::StreetDifferences) &&
                  vCities[static_cast<size_t>(g.iCity)].oLocality.ZipCode != zip;
    }
    SwapPass(first);
    return rc;
}

int UsArfSearch::SearchCityZipCodes() {
    // The cities the line names; none, or a street of the typed ZIP code
    // that another reading of the line names: nothing more is looked up.
    std::vector<NamedCity> named;
    if (int rc = FindCitiesNamedInState(named)) return rc;
    if (named.empty()) return 0;
    bool names = false;
    if (int rc = TypedZipNamesLineOtherwise(names)) return rc;
    if (names) return 0;
    // The first search's candidates and choice are kept aside; the city's
    // ZIP codes are searched as a line without one would be, with every
    // street pass and its rules for ties.
    PassState first;
    SwapPass(first);
    int rc = SearchCitiesWithoutZip(named);
    // Without the ZIP code to confirm it, a street that gives more than one
    // typed word otherwise is no answer.
    if (rc == 0 && iChosenPoint >= 0) {
        const UsPointFound& p = vPoints[static_cast<size_t>(iChosenPoint)];
        const UsGroupFound& g = vGroups[static_cast<size_t>(p.iGroup)];
        if (std::popcount(g.iScore & UsScore::Disagrees) > 1) iChosenPoint = -1;
    }
    if (rc || iChosenPoint < 0) {
        SwapPass(first);
        return rc;
    }
    // The ZIP code typed is another's: it counts as corrected, not as left out.
    for (UsCityFound& city : vCities)
        if (city.iScore & UsScore::NoZip) city.iScore = (city.iScore & ~UsScore::NoZip) | UsScore::ZipDiffers;
    return 0;
}

template <class Visit>
int UsArfSearch::EachCityNamed(bool firstLetterKept, Visit visit) {
    int found[100];
    const int count = pDb->CitySearchTolerant(oInput.City.c_str(), found, 100, firstLetterKept, 1);
    for (int i = 0; i < count; ++i) {
        UsArfRec rec;
        int n = found[i];
        if (n < 0) {
            // An alias: its locality is the place it names.
            if (n == INT_MIN) continue;
            if (int rc = pDb->ReadSynonymRec(-n, rec)) return rc;
            n = rec.oSynonym.iLocality;
        }
        const UsLocalityRec* locality = pDb->Locality(n);
        if (!locality) return ERR_DB3_RECORD_RANGE;
        if (int rc = visit(*locality, rec.oSynonym)) return rc;
    }
    return 0;
}

int UsArfSearch::FindCitiesNamedInState(std::vector<NamedCity>& named) {
    named.clear();
    bool anyExact = false;
    // The places the first search found by the typed name (exactly or one
    // letter from it, the first letter kept), with another ZIP code.
    for (const UsCityFound& city : vCities) {
        if ((city.iScore & (UsScore::ZipDiffers | UsScore::CityDiffers | UsScore::StateDiffers | UsScore::NoState)) !=
            UsScore::ZipDiffers)
            continue;
        const bool exact = !(city.iScore & UsScore::CityApproximate);
        anyExact = anyExact || exact;
        named.push_back({city.oLocality, city.oAlias, exact});
    }
    if (named.empty()) {
        // None: the places of the state one letter from it, the first letter
        // too. The readings of one typed line ask for the same city again,
        // so the answer is kept per city and state while the set stays open.
        std::string key = oInput.City + '\t' + oInput.State;
        auto at = pMem->mNearCities.find(key);
        if (at == pMem->mNearCities.end()) {
            std::vector<NamedCity> near;
            const int rc = EachCityNamed(false, [&](const UsLocalityRec& locality, const UsSynonymRec& alias) {
                if (locality.State != oInput.State) return 0;
                const bool exact = (alias.AliasName.empty() ? locality.City : alias.AliasName) == oInput.City;
                near.push_back({locality, alias, exact});
                return 0;
            });
            if (rc) return rc;
            if (pMem->mNearCities.size() >= kMostNearCityNames) pMem->mNearCities.clear();
            at = pMem->mNearCities.emplace(std::move(key), std::move(near)).first;
        }
        named = at->second;
        for (const NamedCity& c : named) anyExact = anyExact || c.bExact;
    }
    // A city typed as it is named: only its places, not others one letter from it.
    if (anyExact)
        named.erase(std::remove_if(named.begin(), named.end(), [](const NamedCity& c) { return !c.bExact; }),
                    named.end());
    return 0;
}

UsArfSearch::ScanMemory& UsArfSearch::ThreadScanMemory() {
    static thread_local ScanMemory memory;
    return memory;
}

int UsArfSearch::InitialiseSearch(const char* input) {
    cLetter = 0;
    vCities.clear();
    mCityIndex.clear();
    vGroups.clear();
    vDeferredCities.clear();
    vPoints.clear();
    vNearlyNamed.clear();
    bNearlyNamedTie = false;
    bTypedZipNear = bCityZipCodes = false;
    iTypeWordGroupsBegin = iTypeWordGroupsEnd = 0;
    iChosenPoint = iChosenGroup = iChosenCity = -1;
    sCommonZip4.clear();
    sZip4.clear();
    iSavedScore = 0;
    oInput = UsTestRec();
    if (!pDb || !pDb->IsOpen()) return ERR_ARF_NOT_OPEN;
    // The records read are kept from search to search (the readings of one
    // typed line, and the lines of a file, read the same streets again) on
    // this thread while the set stays open, each kind up to a bound.
    pMem = &ThreadScanMemory();
    ScanMemory& m = *pMem;
    if (m.iScannedSerial != pDb->OpenSerial()) {
        m = ScanMemory();
        m.iScannedSerial = pDb->OpenSerial();
    }
    if (m.mScannedGroups.size() > kMostScannedGroups) m.mScannedGroups.clear();
    if (m.mScannedPoints.size() > kMostScannedGroups) m.mScannedPoints.clear();
    if (m.mCloseStreets.size() > kMostNearCityNames) m.mCloseStreets.clear();

    const char* p = input ? input : "";
    std::string f[13];
    for (std::string& field : f) field = TakeField(p);
    UsTestRec& in = oInput;
    in.Field1 = ReduceBlanks(f[0]);
    in.PrimaryNumber = f[1];
    in.PreDirection = f[2];
    in.OrdinalStreet = OrdinalForm(f[3]);
    in.RouteStreet = RouteForm(f[3]);
    in.StreetName = Clean(f[3], [](char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '.' || c == '/'; });
    in.Suffix = f[4];
    in.PostDirection = f[5];
    in.SecondaryAbbr = f[6];
    in.SecondaryNumber = f[7];
    in.PostalType = f[8];
    in.BoxNumber = f[9];
    in.City = Clean(f[10], [](char c) { return IsAsciiLetter(c) || IsDigit(c); });
    in.State = f[11];
    in.ZipCode = f[12];
    if (in.ZipCode.size() >= 6) {
        in.Zip4 = in.ZipCode.substr(IsDigit(in.ZipCode[5]) ? 5 : 6);
        in.ZipCode.resize(5);
    }
    return 0;
}

int UsArfSearch::FindCities() {
    int rc = FindCitiesByName();
    if (rc == 0) rc = FindCitiesByZipcode();
    if (rc) return rc;
    if (vCities.empty()) {
        const int given = !oInput.City.empty() + !oInput.State.empty() + !oInput.ZipCode.empty();
        SetLetter(given >= 2 ? 'B' : 'A');
    }
    return 0;
}

int UsArfSearch::FindCitiesByName() {
    if (oInput.City.empty()) return 0;
    return EachCityNamed(true, [this](const UsLocalityRec& locality, const UsSynonymRec& alias) {
        const uint32_t score = ScoreCity(locality, alias);
        if (score != UsScore::Reject) AddCity(locality, alias, score);
        return 0;
    });
}

int UsArfSearch::FindCitiesByZipcode() {
    if (oInput.ZipCode.empty()) return 0;
    HashIndexSearcher searcher;
    pDb->ZipcodeLookupBegin(oInput.ZipCode.c_str(), searcher);
    for (;;) {
        int locality = 0;
        if (int rc = pDb->ZipcodeLookupNext(locality, searcher)) return rc;
        if (locality == 0) return 0;
        UsArfRec rec;
        if (int rc = pDb->ReadLocalityRec(locality, rec)) return rc;
        const uint32_t score = ScoreCity(rec);
        if (score != UsScore::Reject) AddCity(rec, score);
        if (rec.oLocality.iFirstSynonym <= 0 || !(score & (UsScore::CityDiffers | UsScore::CityApproximate)))
            continue;
        for (int s = rec.oLocality.iFirstSynonym; s <= pDb->SynonymRecCount(); ++s) {
            if (int rc = pDb->ReadSynonymRec(s, rec)) return rc;
            if (rec.oSynonym.iLocality != locality) break;
            const uint32_t aliasScore = ScoreCity(rec);
            if (aliasScore != UsScore::Reject) AddCity(rec, aliasScore);
        }
    }
}

uint32_t UsArfSearch::ScoreCity(const UsLocalityRec& locality, const UsSynonymRec& synonym) const {
    const bool alias = !synonym.AliasName.empty();
    const std::string& name = alias ? synonym.AliasName : locality.City;
    uint32_t score = alias ? UsScore::CityAlias : 0;
    bool zipMatches = false, cityMatches = false;
    if (oInput.ZipCode.empty())
        score |= UsScore::NoZip;
    else if (oInput.ZipCode != locality.ZipCode)
        score |= UsScore::ZipDiffers;
    else
        zipMatches = true;
    if (oInput.State.empty())
        score |= UsScore::NoState;
    else if (oInput.State != locality.State)
        score |= UsScore::StateDiffers;
    bool exact = false;
    if (oInput.City.empty()) {
        score |= UsScore::NoCity;
    } else if (!StringsNearlyTheSame(oInput.City.c_str(), name.c_str(), exact, false, true)) {
        score |= UsScore::CityDiffers;
    } else {
        cityMatches = true;
        if (!exact) score |= UsScore::CityApproximate;
    }
    if (!zipMatches && !cityMatches) return UsScore::Reject;
    if ((score & UsScore::StateDiffers) && !(zipMatches && cityMatches)) return UsScore::Reject;
    return score;
}

void UsArfSearch::AddCity(const UsLocalityRec& locality, const UsSynonymRec& alias, uint32_t score) {
    const auto [at, added] = mCityIndex.emplace(locality.iRecno, vCities.size());
    if (added) {
        vCities.push_back({locality, alias, score});
    } else if (score < vCities[at->second].iScore) {
        vCities[at->second].iScore = score;
        vCities[at->second].oAlias = alias;
    }
}

int UsArfSearch::CityIndexOf(int locality) const {
    const auto at = mCityIndex.find(locality);
    return at == mCityIndex.end() ? -1 : static_cast<int>(at->second);
}

bool UsArfSearch::IsFuzzyStreetName(const std::string& name) {
    if (name.size() < 3 || name[name.size() - 2] == ' ') return false;
    for (char c : name)
        if (IsDigit(c)) return false;
    return true;
}

int UsArfSearch::FindGroupsInCities() {
    bool useIndex = !oInput.StreetName.empty() && pDb->HaveCityStreetIndex();
    if (useIndex)
        if (int rc = FindGroupsInCitiesViaIndex()) return rc;
    if (!useIndex || (vGroups.empty() && IsFuzzyStreetName(oInput.StreetName))) {
        // The cities that a range of another city outranks (kOutranked) are
        // scanned last; where the others give a street, only when those
        // streets give no range (FindPointsInGroups), for no street of theirs
        // could then change the choice.
        for (bool outranked : {false, true}) {
            if (outranked && !vGroups.empty()) {
                for (size_t i = 0; i < vCities.size(); ++i)
                    if (IsOutranked(vCities[i])) vDeferredCities.push_back(static_cast<int>(i));
                break;
            }
            for (size_t i = 0; i < vCities.size(); ++i)
                if (IsOutranked(vCities[i]) == outranked)
                    if (int rc = FindGroupsInCity(static_cast<int>(i))) return rc;
        }
    }
    if (vGroups.empty()) {
        if (!oInput.StreetName.empty())
            SetLetter('F');
        else
            SetLetter(oInput.PostalType.empty() ? 'I' : 'G');
    }
    return 0;
}

bool UsArfSearch::NameMayEndInTypeWord() const {
    // The common types (ST, AVE, CT, DR...) do not end a street's name; and
    // where the typed city names none of the cities found, the line's words
    // are read otherwise than it was written (a type read into the city).
    if (oInput.StreetName.empty() || oInput.Suffix.empty() || !oInput.PostalType.empty() ||
        IsCommonSuffix(oInput.Suffix))
        return false;
    for (const UsCityFound& city : vCities)
        if (!(city.iScore & UsScore::CityDiffers)) return true;
    return false;
}

int UsArfSearch::FindStreetsNamedWithTypeWord() {
    // A typed type word may be the last word of the street's name (BROADWAY
    // SHORE, CHESTNUT VIEW, LAKE SHORE DR): where no range found is of a
    // street that agrees with every typed word, the streets named with the
    // word in full and no type are looked up too and scored as typed so;
    // ChooseBestMatch then ranks both readings' streets together.
    if (!NameMayEndInTypeWord() || AnyPointAgrees()) return 0;
    const UsTestRec typed = oInput;
    oInput.StreetName += ' ';
    oInput.StreetName += ExpandSuffix(oInput.Suffix);
    oInput.Suffix.clear();
    oInput.OrdinalStreet.clear();
    oInput.RouteStreet.clear();
    const size_t groupsBefore = vGroups.size();
    const size_t citiesBefore = vCities.size();
    int rc = 0;
    const bool useIndex = pDb->HaveCityStreetIndex();
    if (useIndex) rc = FindGroupsInCitiesViaIndex();
    if (rc == 0 && (!useIndex || (vGroups.size() == groupsBefore && IsFuzzyStreetName(oInput.StreetName))))
        for (size_t i = 0; i < citiesBefore && rc == 0; ++i) rc = FindGroupsInCity(static_cast<int>(i));
    for (size_t i = groupsBefore; i < vGroups.size() && rc == 0; ++i)
        if (!vGroups[i].oGroup.StreetName.empty()) rc = FindPointsInStreet(static_cast<int>(i));
    iTypeWordGroupsBegin = groupsBefore;
    iTypeWordGroupsEnd = vGroups.size();
    oInput = typed;
    if (rc) return rc;
    // The letter of what the first reading did not find is the whole
    // search's only when this one found nothing either.
    if (vGroups.size() > groupsBefore && cLetter == 'F') cLetter = 0;
    if (!vPoints.empty() && (cLetter == 'L' || cLetter == 'M' || cLetter == 'O' || cLetter == 'P')) cLetter = 0;
    if (vPoints.empty() && !cLetter)
        SetLetter(!oInput.PrimaryNumber.empty() ? 'L' : !oInput.BoxNumber.empty() ? 'M' : 'P');
    return 0;
}

int UsArfSearch::FindGroupsInCitiesViaIndex() {
    std::vector<std::string> names;
    for (const UsCityFound& city : vCities) {
        bool seen = false;
        for (const std::string& name : names) seen = seen || name == city.oLocality.City;
        if (!seen) names.push_back(city.oLocality.City);
    }
    for (const std::string& name : names) {
        if (int rc = FindGroupsInCityViaIndex(name, oInput.StreetName)) return rc;
        if (!oInput.OrdinalStreet.empty())
            if (int rc = FindGroupsInCityViaIndex(name, oInput.OrdinalStreet)) return rc;
        if (!oInput.RouteStreet.empty())
            if (int rc = FindGroupsInCityViaIndex(name, oInput.RouteStreet)) return rc;
    }
    return 0;
}

int UsArfSearch::FindGroupsInCityViaIndex(const std::string& city, const std::string& street) {
    HashIndexSearcher searcher;
    pDb->CityStreetLookupBegin(city.c_str(), street.c_str(), searcher);
    // The groups through those a search keeps: the readings of a line, and
    // the lines of a file, look up the same streets again.
    const auto name = [this](int n, const std::string*& held) {
        const UsGroupRec* group = nullptr;
        if (int rc = ScannedGroup(n, group)) return rc;
        held = &group->StreetName;
        return 0;
    };
    for (;;) {
        int locality = 0, n = 0;
        if (int rc = pDb->CityStreetLookupNextNumbers(searcher, locality, n, name)) return rc;
        if (n == 0) return 0;
        const UsGroupRec* group = nullptr;
        if (int rc = ScannedGroup(n, group)) return rc;
        UsArfRec rec;
        rec.oLocality = *pDb->Locality(locality);
        rec.oGroup = *group;
        int index = CityIndexOf(rec.oLocality.iRecno);
        if (index < 0) {
            const uint32_t score = ScoreCity(rec);
            if (score == UsScore::Reject) continue;
            AddCity(rec, score);
            index = static_cast<int>(vCities.size()) - 1;
        }
        const uint32_t score = ScoreGroup(rec);
        if (score != UsScore::Reject) AddGroup(index, rec, score);
    }
}

int UsArfSearch::FindGroupsInCity(int city) {
    if (oInput.StreetName.empty() && oInput.PostalType.empty()) return 0;
    const UsLocalityRec& locality = vCities[static_cast<size_t>(city)].oLocality;
    int first = locality.iFirstGroup, end = locality.iEndGroup;
    if (!oInput.StreetName.empty() && pDb->HaveStreetBeginIndex())
        if (int rc = pDb->StreetRangeInCity(locality, oInput.StreetName[0], first, end)) return rc;
    for (int g = first; g < end; ++g) {
        const UsGroupRec* group = nullptr;
        if (int rc = ScannedGroup(g, group)) return rc;
        if (oInput.StreetName.empty() && !group->StreetName.empty()) break;
        const uint32_t score = ScoreGroup(*group);
        if (score != UsScore::Reject) AddGroup(city, *group, score);
    }
    return 0;
}

int UsArfSearch::LocalityStreetNames(const UsLocalityRec& locality,
                                     const std::vector<std::pair<int, std::string>>*& names) {
    auto at = pMem->mLocalityNames.find(locality.iFirstGroup);
    if (at == pMem->mLocalityNames.end()) {
        const size_t count = static_cast<size_t>(std::max(0, locality.iEndGroup - locality.iFirstGroup));
        if (pMem->iLocalityNameCount + count > kMostLocalityNames) {
            pMem->mLocalityNames.clear();
            pMem->iLocalityNameCount = 0;
        }
        std::vector<std::pair<int, std::string>> read;
        read.reserve(count);
        for (int n = locality.iFirstGroup; n < locality.iEndGroup; ++n) {
            UsArfRec rec;
            if (int rc = pDb->ReadGroupRec(n, rec, false, &oScratch)) return rc;
            read.emplace_back(n, std::move(rec.oGroup.StreetName));
        }
        pMem->iLocalityNameCount += count;
        at = pMem->mLocalityNames.emplace(locality.iFirstGroup, std::move(read)).first;
    }
    names = &at->second;
    return 0;
}

int UsArfSearch::ScannedGroup(int n, const UsGroupRec*& group) {
    auto at = pMem->mScannedGroups.find(n);
    if (at == pMem->mScannedGroups.end()) {
        UsArfRec rec;
        if (int rc = pDb->ReadGroupRec(n, rec, false, &oScratch)) return rc;
        at = pMem->mScannedGroups.emplace(n, std::move(rec.oGroup)).first;
    }
    group = &at->second;
    return 0;
}

int UsArfSearch::ScannedPoint(int n, const UsPointRec*& point) {
    auto at = pMem->mScannedPoints.find(n);
    if (at == pMem->mScannedPoints.end()) {
        UsArfRec rec;
        if (int rc = pDb->ReadPointRec(n, rec, &oScratch)) return rc;
        at = pMem->mScannedPoints.emplace(n, std::move(rec.oPoint)).first;
    }
    point = &at->second;
    return 0;
}

int UsArfSearch::EndOfPoints(UsGroupRec& group) {
    if (group.iEndPoint >= 0) return 0;
    const auto at = pMem->mScannedGroups.find(group.iRecno);
    if (at != pMem->mScannedGroups.end() && at->second.iEndPoint >= 0) {
        group.iEndPoint = at->second.iEndPoint;
        return 0;
    }
    if (int rc = pDb->ReadEndOfPoints(group, &oScratch)) return rc;
    if (at != pMem->mScannedGroups.end()) at->second.iEndPoint = group.iEndPoint;
    return 0;
}

int UsArfSearch::CloseStreets(const std::string& key, const std::string& text,
                              const TstIndexFile::Tree::SearchRules& rules, std::vector<int>& groups) {
    auto at = pMem->mCloseStreets.find(key);
    if (at == pMem->mCloseStreets.end()) {
        std::vector<int> found;
        for (found.resize(256);; found.resize(found.size() * 4)) {
            const int n = pDb->StreetSearchWithRules(text.c_str(), found.data(), static_cast<int>(found.size()), rules);
            if (n < static_cast<int>(found.size()) || found.size() > static_cast<size_t>(pDb->GroupRecCount())) {
                found.resize(static_cast<size_t>(std::max(n, 0)));
                break;
            }
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        at = pMem->mCloseStreets.emplace(key, std::move(found)).first;
    }
    groups = at->second;
    return 0;
}

uint32_t UsArfSearch::ScoreGroup(const UsGroupRec& g) const {
    if (oInput.StreetName.empty() || g.StreetName.empty()) {
        if (!oInput.PostalType.empty() && oInput.PostalType == g.PostalType) return 0;
        return UsScore::Reject;
    }
    uint32_t score = 0;
    bool matches;
    if (IsFuzzyStreetName(oInput.StreetName)) {
        bool exact = false;
        matches = StringsNearlyTheSame(oInput.StreetName.c_str(), g.StreetName.c_str(), exact, false, true);
        if (matches && !exact) score |= UsScore::StreetApproximate;
    } else {
        matches = oInput.StreetName == g.StreetName;
    }
    if (!matches && !(oInput.OrdinalStreet.empty() || oInput.OrdinalStreet != g.StreetName)) matches = true;
    // A route filed under its other form is the street with its name
    // changed: lenient mode only.
    if (!matches && !oInput.RouteStreet.empty() && oInput.RouteStreet == g.StreetName) {
        matches = true;
        score |= UsScore::StreetApproximate;
    }
    if (!matches) return UsScore::Reject;
    return score | ScoreStreetWords(g);
}

bool UsArfSearch::TypedDirectionMissed(const UsGroupRec& g) const {
    // WEST typed before or after the name of a street that has E on either
    // side, or none: the street holds no typed direction.
    const std::string& typedPre = oInput.PreDirection;
    const std::string& typedPost = oInput.PostDirection;
    if (typedPre.empty() && typedPost.empty()) return false;
    for (const std::string* typed : {&typedPre, &typedPost})
        if (!typed->empty() && (*typed == g.PreDirection || *typed == g.PostDirection)) return false;
    return true;
}

uint32_t UsArfSearch::DirectionOnOtherSide(const UsGroupRec& g) const {
    if (oInput.PreDirection.empty() && g.PostDirection.empty() && !oInput.PostDirection.empty() &&
        oInput.PostDirection == g.PreDirection)
        return UsScore::PostDirDiffers;
    if (oInput.PostDirection.empty() && g.PreDirection.empty() && !oInput.PreDirection.empty() &&
        oInput.PreDirection == g.PostDirection)
        return UsScore::PostDirDiffers;
    return 0;
}

uint32_t UsArfSearch::ScoreStreetWords(const UsGroupRec& g) const {
    uint32_t score = 0;
    if (const uint32_t side = DirectionOnOtherSide(g)) {
        // One direction given otherwise (whichever side), not one left out and
        // one extra: the street of the typed direction outranks one of another.
        score |= side;
        if (oInput.Suffix != g.Suffix)
            score |= oInput.Suffix.empty() ? UsScore::SuffixMissing
                     : g.Suffix.empty()    ? UsScore::SuffixExtra
                                           : UsScore::SuffixDiffers;
        return score;
    }
    auto difference = [&score](const std::string& given, const std::string& held, uint32_t missing, uint32_t extra,
                               uint32_t differs) {
        if (given == held) return;
        score |= given.empty() ? missing : held.empty() ? extra : differs;
    };
    difference(oInput.PreDirection, g.PreDirection, UsScore::PreDirMissing, UsScore::PreDirExtra,
               UsScore::PreDirDiffers);
    difference(oInput.Suffix, g.Suffix, UsScore::SuffixMissing, UsScore::SuffixExtra, UsScore::SuffixDiffers);
    difference(oInput.PostDirection, g.PostDirection, UsScore::PostDirMissing, UsScore::PostDirExtra,
               UsScore::PostDirDiffers);
    return score;
}

void UsArfSearch::AddGroup(int city, const UsGroupRec& group, uint32_t score) {
    for (const UsGroupFound& g : vGroups)
        if (g.iCity == city && g.oGroup.iRecno == group.iRecno) return;
    vGroups.push_back({city, group, score});
}

void UsArfSearch::AddPoint(int group, const UsPointRec& point, uint32_t score) {
    for (const UsPointFound& p : vPoints)
        if (p.iGroup == group && p.oPoint.iRecno == point.iRecno) return;
    vPoints.push_back({group, point, score});
}

int UsArfSearch::FindPointsInGroups() {
    if (!pDb->HavePointFile()) return 0;
    // A range in a city whose score has none of the outranked bits scores
    // below every range in a city that has one: when the first kind gives a
    // range, the ranges of the second kind cannot change the choice and are
    // not read (nor the streets of such cities whose scan was put off).
    // Ranges of a street that disagrees with a typed word do not end the
    // search: the typed street of another ZIP code of the city outranks them
    // (ChooseBestMatch).
    for (bool outranked : {false, true}) {
        if (outranked && AnyPointAgrees()) break;
        if (outranked) {
            for (int city : vDeferredCities)
                if (int rc = FindGroupsInCity(city)) return rc;
            vDeferredCities.clear();
        }
        for (size_t i = 0; i < vGroups.size(); ++i) {
            if (IsOutranked(vCities[static_cast<size_t>(vGroups[i].iCity)]) != outranked) continue;
            const UsGroupRec& g = vGroups[i].oGroup;
            int rc = 0;
            if (!g.StreetName.empty())
                rc = FindPointsInStreet(static_cast<int>(i));
            else if (g.PostalType == "GENERAL DELIVERY")
                rc = FindPointsInGenDeliv(static_cast<int>(i));
            else if (!g.PostalType.empty())
                rc = FindPointsInPobox(static_cast<int>(i));
            if (rc) return rc;
        }
    }
    if (vPoints.empty()) {
        if (!oInput.PrimaryNumber.empty())
            SetLetter('L');
        else if (!oInput.BoxNumber.empty())
            SetLetter('M');
        else
            SetLetter(oInput.PostalType.empty() ? 'P' : 'O');
    }
    return 0;
}

int UsArfSearch::FindPointsInStreet(int group) {
    std::vector<UsPointFound> found;
    if (int rc = StreetPoints(vGroups[static_cast<size_t>(group)].oGroup, found)) return rc;
    for (const UsPointFound& p : found) AddPoint(group, p.oPoint, p.iScore);
    return 0;
}

int UsArfSearch::StreetPoints(UsGroupRec& g, std::vector<UsPointFound>& points) {
    if (oInput.PrimaryNumber.empty() || g.StreetName.empty()) return 0;
    // The readings of one typed line walk the same streets again: their
    // ranges and ends are kept from search to search.
    if (int rc = EndOfPoints(g)) return rc;
    bool accepted = false;
    for (int p = g.iFirstPoint; p < g.iEndPoint; ++p) {
        const UsPointRec* point = nullptr;
        if (int rc = ScannedPoint(p, point)) return rc;
        bool stop = false;
        const uint32_t score = ScorePoint(*point, stop);
        if (score == UsScore::Reject) {
            if (stop) break;
            continue;
        }
        if (!(score & UsScore::SecondaryOutsideRange) || !accepted) points.push_back({-1, *point, score});
        accepted = true;
    }
    return 0;
}

bool UsArfSearch::NearlyNamedWanted() const {
    if (oInput.StreetName.empty() || oInput.PrimaryNumber.empty() || !oInput.PostalType.empty() ||
        !pDb->HavePointFile())
        return false;
    // A common type word (ST, DR, BLVD...) ends no street's name: the line
    // read with its type in the name is read again with it as the type.
    const size_t blank = oInput.StreetName.rfind(' ');
    if (oInput.Suffix.empty() && blank != std::string::npos) {
        const std::string last = oInput.StreetName.substr(blank + 1);
        if (IsCommonSuffix(last) || IsCommonSuffix(AbbreviateSuffix(last))) return false;
    }
    // A street of the typed name (or its ordinal) was found: the number or
    // the other parts are what the line gives otherwise, not the name.
    for (const UsGroupFound& g : vGroups)
        if (!g.oGroup.StreetName.empty() && !(g.iScore & UsScore::StreetApproximate)) return false;
    // A range that the choice could take, of a street that agrees with every
    // other typed street word.
    constexpr uint32_t words = UsScore::StreetDifferences & ~UsScore::StreetApproximate;
    for (const UsPointFound& p : vPoints) {
        const UsGroupFound& g = vGroups[static_cast<size_t>(p.iGroup)];
        const uint32_t score = p.iScore | g.iScore | vCities[static_cast<size_t>(g.iCity)].iScore;
        if ((!(score & UsScore::ZipDiffers) || !(score & UsScore::TooManyWithZip)) && !(score & words)) return false;
    }
    return true;
}

int UsArfSearch::FindStreetsNearlyNamed() {
    // A misspelt street name (a wrong first letter, a letter doubled,
    // dropped, changed, or two swapped, in each of its longer words): where
    // the first look-ups find no street of the name, the streets of the typed
    // ZIP code are compared with it, then, unless one of them close has the
    // number and agrees with every other typed street word, the streets of
    // the typed city's other ZIP codes too. The cost is bounded by the
    // streets of those ZIP codes, and only lines whose street was not found
    // pay it.
    if (!NearlyNamedWanted()) return 0;
    // The typed ZIP code's places of the typed city (or of any, with no city
    // typed); its places of other cities; the typed city's other ZIP codes.
    // With no ZIP code typed and no place of the typed name, the places of
    // the typed state one letter from it are all the line names (as in the
    // search of the city's ZIP codes): their streets are compared too.
    bool nearCities = false;
    if (oInput.ZipCode.empty() && !oInput.State.empty()) {
        nearCities = true;
        for (const UsCityFound& city : vCities)
            if (!(city.iScore & (UsScore::CityApproximate | UsScore::CityDiffers | UsScore::NoCity)))
                nearCities = false;
    }
    std::vector<int> typedZip, otherCities, otherZips;
    for (size_t i = 0; i < vCities.size(); ++i) {
        const uint32_t s = vCities[i].iScore;
        if (!(s & (UsScore::ZipDiffers | UsScore::NoZip)))
            (s & UsScore::CityDiffers ? otherCities : typedZip).push_back(static_cast<int>(i));
        else if (!(s & (UsScore::NoCity | UsScore::CityDiffers | UsScore::StateDiffers |
                        (bCityZipCodes || nearCities ? 0 : UsScore::CityApproximate))))
            otherZips.push_back(static_cast<int>(i));
    }
    // The groups of the set's street names close to the typed one, where
    // the set has its street name index (else each place's streets are read).
    std::vector<int> close;
    if (pDb->HaveStreetIndex()) {
        TstIndexFile::Tree::SearchRules rules(TstIndexFile::Tree::SearchRules::PerWordDiffs);
        const int perWord[] = {0, 0, 0, 1};  // a typed word of 3 letters may lack one of 4
        rules.SetDiffsPerWord(perWord, 4);
        if (int rc = CloseStreets("w\t" + oInput.StreetName, oInput.StreetName, rules, close)) return rc;
    }
    const std::vector<int>* groups = pDb->HaveStreetIndex() ? &close : nullptr;
    std::vector<NearStreet> near;
    bool named = false;
    if (int rc = NearStreetsIn(typedZip, groups, near, named)) return rc;
    bTypedZipNear = named || std::any_of(near.begin(), near.end(),
                                         [](const NearStreet& c) { return !c.vPoints.empty(); });
    if (named) return 0;
    const bool asTyped = std::any_of(near.begin(), near.end(), [this](const NearStreet& c) {
        return !c.vPoints.empty() && NearDifferences(c) == 0;
    });
    // A ZIP code of another city: a close street of its own with the number
    // makes the line name either, so none is taken from the city's (nor
    // from its ZIP codes by the later search in them).
    bool zipNamesOther = false;
    if (!asTyped && typedZip.empty() && !otherCities.empty()) {
        std::vector<NearStreet> others;
        if (int rc = NearStreetsIn(otherCities, groups, others, named)) return rc;
        bTypedZipNear = bTypedZipNear || named;
        if (named) return 0;
        zipNamesOther =
            std::any_of(others.begin(), others.end(), [](const NearStreet& c) { return !c.vPoints.empty(); });
        bTypedZipNear = bTypedZipNear || zipNamesOther;
    }
    if (!asTyped && !otherZips.empty()) {
        if (int rc = NearStreetsIn(otherZips, groups, near, named)) return rc;
        if (named) return 0;
    }
    // Of the close streets that have the number, the closest; of those, the
    // one that differs least from the other typed words and the place (as
    // ChooseBestMatch weighs them); as close and as different, several.
    int fewest = INT_MAX, least = INT_MAX;
    const NearStreet* best = nullptr;
    bool tie = false;
    // Of the near streets with points, the fewest edits from the name, then
    // the fewest other differences; two as near are a tie.
    const auto pickBest = [&] {
        for (const NearStreet& c : near)
            if (!c.vPoints.empty()) fewest = std::min(fewest, c.iEdits);
        for (const NearStreet& c : near) {
            if (c.iEdits != fewest || c.vPoints.empty()) continue;
            const int n = NearDifferences(c);
            if (n < least) {
                best = &c;
                least = n;
                tie = false;
            } else if (n == least) {
                tie = true;
            }
        }
    };
    pickBest();
    // No street of the city within a slip a word: one two slips from the
    // name in a long word, where it alone of the city's streets is so near.
    // Only where the line names its place as typed (a reading that took
    // other words for the city is no line of a twice-slipped street).
    const bool placeAsTyped = std::any_of(vCities.begin(), vCities.end(), [this](const UsCityFound& city) {
        return !(city.iScore & (UsScore::CityApproximate | UsScore::CityDiffers | UsScore::StateDiffers)) ||
               CityConfirmedByZip(city);
    });
    if (!best && near.empty() && !zipNamesOther && placeAsTyped) {
        std::vector<int> cities = typedZip;
        cities.insert(cities.end(), otherZips.begin(), otherZips.end());
        cities.insert(cities.end(), otherCities.begin(), otherCities.end());
        // A street of the cities a slip a word from the name, of any type
        // or range, is what the line names (or refuses), not one further.
        bool slipNear = false, slipNearElsewhere = false;
        if (int rc = StreetSlipNear(cities, close, typedZip.size(), slipNear, slipNearElsewhere)) return rc;
        if (!slipNear)
            if (int rc = TwiceSlippedStreets(cities, typedZip.size(), near)) return rc;
        if (slipNearElsewhere) KeepTypedZipStreets(typedZip, near);
        pickBest();
    }
    if (!best) {
        // A type given otherwise beside the misspelt name: only in the typed
        // ZIP code's places of the city or, with no ZIP code typed, in the
        // city's, where the name alone decides.
        const std::vector<int>& cities = !typedZip.empty() ? typedZip : oInput.ZipCode.empty() ? otherZips : typedZip;
        bool found = false;
        // Not in a city only nearly typed: the name and the type would be
        // two parts amended beside the city, with no ZIP code to confirm them.
        if (cities.empty() || oInput.Suffix.empty() || (nearCities && !bCityZipCodes)) return 0;
        if (int rc = FindStreetOfOtherType(cities, groups, found)) return rc;
        if (found && (cLetter == 'F' || cLetter == 'L')) cLetter = 0;
        return 0;
    }
    if (cLetter == 'F' || cLetter == 'L') cLetter = 0;
    if (tie || zipNamesOther) {
        bNearlyNamedTie = true;
        return 0;
    }
    AddGroup(best->iCity, *best->pGroup, best->iScore);
    int index = -1;
    for (size_t i = 0; i < vGroups.size() && index < 0; ++i)
        if (vGroups[i].iCity == best->iCity && vGroups[i].oGroup.iRecno == best->pGroup->iRecno)
            index = static_cast<int>(i);
    if (int rc = pDb->ReadEndOfPoints(vGroups[static_cast<size_t>(index)].oGroup, &oScratch)) return rc;
    for (const UsPointFound& p : best->vPoints) AddPoint(index, p.oPoint, p.iScore);
    vNearlyNamed.push_back(index);
    return 0;
}

int UsArfSearch::FindStreetOfOtherType(const std::vector<int>& cities, const std::vector<int>* groups,
                                       bool& found) {
    found = false;
    // A type word that may end a name (HAVEN, BLUFF, TRAIL) may be the
    // name's, not a type given otherwise: with the set's street name index,
    // a street anywhere close to the name read with the word in it (another
    // ZIP code's MEADOW HAVEN for NEADOW HAVEN) refuses the line.
    const bool common = IsCommonSuffix(oInput.Suffix);
    if (!common && !groups) return 0;
    const std::string& typed = oInput.StreetName;
    constexpr uint32_t otherType = UsScore::SuffixDiffers | UsScore::SuffixExtra;
    // Calls visit for each street of the cities, of the given groups (sorted)
    // or, with none, of all of theirs, until it clears more or returns a code.
    auto each = [this, &cities](const std::vector<int>* among, auto visit) -> int {
        for (int city : cities) {
            const UsLocalityRec& locality = vCities[static_cast<size_t>(city)].oLocality;
            std::vector<int>::const_iterator from;
            if (among) from = std::lower_bound(among->begin(), among->end(), locality.iFirstGroup);
            for (int n = locality.iFirstGroup; n < locality.iEndGroup; ++n) {
                if (among) {
                    if (from == among->end() || *from >= locality.iEndGroup) break;
                    n = *from++;
                }
                const UsGroupRec* group = nullptr;
                if (int rc = ScannedGroup(n, group)) return rc;
                if (group->StreetName.empty()) continue;
                UsGroupRec copy = *group;
                std::vector<UsPointFound> points;
                bool more = true;
                if (int rc = visit(city, group, copy, points, more)) return rc;
                if (!more) return 0;
            }
        }
        return 0;
    };
    // The close streets with the number: a single one, of another type and
    // no direction given otherwise; none of the typed type close without it
    // (the number may be the slip as well as the type).
    int chosenCity = -1;
    const UsGroupRec* chosen = nullptr;
    std::vector<UsPointFound> chosenPoints;
    bool refused = false;
    int rc = each(groups, [&](int city, const UsGroupRec* group, UsGroupRec& copy, std::vector<UsPointFound>& points,
                              bool& more) {
        if (StreetNameEdits(typed, group->StreetName) <= 0) return 0;
        const uint32_t words = ScoreStreetWords(*group);
        if (int rc2 = StreetPoints(copy, points)) return rc2;
        if (points.empty()) {
            if (!(words & UsScore::Disagrees)) refused = true;
        } else if (chosen || (words & UsScore::Disagrees & ~otherType) || !(words & otherType)) {
            refused = true;
        } else {
            chosenCity = city;
            chosen = group;
            chosenPoints = std::move(points);
        }
        more = !refused;
        return 0;
    });
    if (rc || refused || !chosen) return rc;
    // Every word of the name may hold one edit; another street with the
    // number one edit further than that, or as close to the name read with
    // the typed type word in it, leaves the line naming either.
    const std::string joined = typed + " " + ExpandSuffix(oInput.Suffix);
    const int further = static_cast<int>(std::count(typed.begin(), typed.end(), ' ')) + 2;
    auto within = [further](const std::string& a, const std::string& b) {
        const size_t m = a.size(), n = b.size();
        if ((m > n ? m - n : n - m) > static_cast<size_t>(further)) return false;
        return CompareStrings2(a.c_str(), b.c_str(), further, true) <= further;
    };
    std::vector<int> wider;
    const std::string rulesKey = std::to_string(further) + "\t";
    if (!common) {
        const TstIndexFile::Tree::SearchRules rules(0, further);
        std::vector<int> some;
        if (int rc2 = CloseStreets(rulesKey + joined, joined, rules, some)) return rc2;
        for (int n : some) {
            const UsGroupRec* group = nullptr;
            if (int rc2 = ScannedGroup(n, group)) return rc2;
            if (within(joined, group->StreetName)) return 0;
        }
    }
    if (groups && common) {
        const TstIndexFile::Tree::SearchRules rules(0, further);
        for (const std::string* text : {&typed, &joined}) {
            std::vector<int> some;
            if (int rc2 = CloseStreets(rulesKey + *text, *text, rules, some)) return rc2;
            wider.insert(wider.end(), some.begin(), some.end());
        }
        std::sort(wider.begin(), wider.end());
        wider.erase(std::unique(wider.begin(), wider.end()), wider.end());
    }
    rc = each(groups && common ? &wider : nullptr, [&](int city, const UsGroupRec* group, UsGroupRec& copy,
                                              std::vector<UsPointFound>& points, bool& more) {
        if (city == chosenCity && group->iRecno == chosen->iRecno) return 0;
        if (!within(typed, group->StreetName) && !within(joined, group->StreetName)) return 0;
        if (int rc2 = StreetPoints(copy, points)) return rc2;
        refused = !points.empty();
        more = !refused;
        return 0;
    });
    if (rc || refused) return rc;
    AddGroup(chosenCity, *chosen, UsScore::StreetApproximate | ScoreStreetWords(*chosen));
    int at = -1;
    for (size_t i = 0; i < vGroups.size() && at < 0; ++i)
        if (vGroups[i].iCity == chosenCity && vGroups[i].oGroup.iRecno == chosen->iRecno) at = static_cast<int>(i);
    if (int rc2 = pDb->ReadEndOfPoints(vGroups[static_cast<size_t>(at)].oGroup, &oScratch)) return rc2;
    for (const UsPointFound& p : chosenPoints) AddPoint(at, p.oPoint, p.iScore);
    vNearlyNamed.push_back(at);
    found = true;
    return 0;
}

int UsArfSearch::NearDifferences(const NearStreet& c) const {
    // With its name amended, a street of another ZIP code is as likely as
    // one of the typed ZIP code that has a word the line leaves out.
    const uint32_t score = c.iScore | vCities[static_cast<size_t>(c.iCity)].iScore;
    const uint32_t whole = (UsScore::Disagrees & ~UsScore::StreetApproximate) | UsScore::CityDiffers |
                           UsScore::StateDiffers;
    const uint32_t half = (UsScore::StreetDifferences & ~UsScore::Disagrees) | UsScore::CityApproximate |
                          UsScore::ZipDiffers;
    return 2 * std::popcount(score & whole) + std::popcount(score & half);
}

int UsArfSearch::NearStreetsIn(const std::vector<int>& cities, const std::vector<int>* groups,
                               std::vector<NearStreet>& near, bool& named, int longWordEdits) {
    named = false;
    const bool shortWordTwice = longWordEdits >= 2 && !oInput.City.empty() &&
                                MayHoldShortTwiceSlip(oInput.StreetName, oInput.Suffix, !oInput.PreDirection.empty());
    for (int city : cities) {
        const UsLocalityRec& locality = vCities[static_cast<size_t>(city)].oLocality;
        std::vector<int>::const_iterator from;
        if (groups) from = std::lower_bound(groups->begin(), groups->end(), locality.iFirstGroup);
        for (int n = locality.iFirstGroup; n < locality.iEndGroup; ++n) {
            if (groups) {
                if (from == groups->end() || *from >= locality.iEndGroup) break;
                n = *from++;
            }
            const UsGroupRec* group = nullptr;
            if (int rc = ScannedGroup(n, group)) return rc;
            const std::string& name = group->StreetName;
            if (name.empty()) continue;
            if (name == oInput.StreetName || name == oInput.OrdinalStreet || name == oInput.RouteStreet) {
                named = true;
                return 0;
            }
            const int edits = StreetNameEdits(oInput.StreetName, name, longWordEdits, shortWordTwice);
            if (edits <= 0) continue;
            // A street that gives a typed direction or type otherwise (or
            // lacks it) is another part spoilt besides the name: not taken.
            const uint32_t words = ScoreStreetWords(*group);
            if (words & UsScore::Disagrees) continue;
            NearStreet c{city, group, UsScore::StreetApproximate | words, edits, {}};
            UsGroupRec copy = *group;
            if (int rc = StreetPoints(copy, c.vPoints)) return rc;
            near.push_back(std::move(c));
        }
    }
    return 0;
}

int UsArfSearch::StreetSlipNear(const std::vector<int>& cities, const std::vector<int>& close, size_t typedZipCities,
                                bool& slipNear, bool& slipNearElsewhere) {
    // The index's close streets include some further than a slip a word
    // (MADISON HOLLOW for MADISZ HOLLOW): each is compared. Beside a typed
    // ZIP code, one of the city's other ZIP codes without the number names
    // nothing the line gives: it leaves only the typed ZIP code's streets
    // (slipNearElsewhere).
    slipNear = slipNearElsewhere = false;
    for (size_t c = 0; c < cities.size(); ++c) {
        const UsLocalityRec& locality = vCities[static_cast<size_t>(cities[c])].oLocality;
        for (auto at = std::lower_bound(close.begin(), close.end(), locality.iFirstGroup);
             at != close.end() && *at < locality.iEndGroup; ++at) {
            const UsGroupRec* group = nullptr;
            if (int rc = ScannedGroup(*at, group)) return rc;
            if (StreetNameEdits(oInput.StreetName, group->StreetName) <= 0) continue;
            if (c < typedZipCities || typedZipCities == 0) {
                slipNear = true;
                return 0;
            }
            UsGroupRec copy = *group;
            std::vector<UsPointFound> points;
            if (int rc = StreetPoints(copy, points)) return rc;
            if (!points.empty()) {
                slipNear = true;
                return 0;
            }
            slipNearElsewhere = true;
        }
    }
    return 0;
}

void UsArfSearch::KeepTypedZipStreets(const std::vector<int>& typedZip, std::vector<NearStreet>& near) const {
    near.erase(std::remove_if(near.begin(), near.end(),
                              [&typedZip](const NearStreet& c) {
                                  return std::find(typedZip.begin(), typedZip.end(), c.iCity) == typedZip.end();
                              }),
               near.end());
}

int UsArfSearch::TwiceSlippedStreets(const std::vector<int>& cities, size_t typedZipCities,
                                     std::vector<NearStreet>& near) {
    near.clear();
    const std::string& typed = oInput.StreetName;
    // A typed word of kTwiceSlippedWord letters or two fewer; no common type word
    // (a reading that took the type, or the city after it, into the name).
    // In a name of several words, a word of three letters or more may hold
    // the two slips beside the others typed as held.
    bool longWord = false;
    // The streets read beside the name's own words (NORTH, JR) or a type
    // word ending it only where the typed ZIP code's places bound them; else
    // the index alone looks them up, which finds two slips in a word of five
    // letters or more.
    const bool preTyped = !oInput.PreDirection.empty();
    const int reach = typedZipCities > 0 ? ShortTwice::All : 0;
    // Only with the city typed: a reading that took the city's words into
    // the name leaves none.
    const bool severalWords = !oInput.City.empty() && NameMayHoldShortTwiceSlip(typed, oInput.Suffix, preTyped, reach);
    const bool severalTaken =
        !oInput.City.empty() && NameMayHoldShortTwiceSlip(typed, oInput.Suffix, preTyped, ShortTwice::All);
    // A short name of one word slipped twice, the city typed too.
    const bool shortWord =
        !oInput.City.empty() && (WordMayHoldShortTwiceSlip(typed) || MayBeThreeLettersSlipped(typed));
    for (size_t a = 0; a < typed.size();) {
        size_t e = typed.find(' ', a);
        if (e == std::string::npos) e = typed.size();
        const std::string word = typed.substr(a, e - a);
        if (IsCommonSuffix(word) || IsCommonSuffix(AbbreviateSuffix(word))) return 0;
        longWord = longWord || MayBeLongWordSlippedTwice(word) || (severalWords && ShortWordMaySlipTwice(word)) ||
                   shortWord;
        a = e + 1;
    }
    if (!longWord) return 0;
    // The set's street names two slips from the typed one in a word of five
    // or more letters (a long word may have lost two), one in a word of
    // four, by the street name index. A name of several words may hold the
    // two slips in a shorter word, which the index would search slowly: the
    // cities' streets are compared instead (as they are without the index).
    TstIndexFile::Tree::SearchRules rules(TstIndexFile::Tree::SearchRules::PerWordDiffs);
    const int perWord[] = {0, 0, 0, 1, 2, 2, 2};
    rules.SetDiffsPerWord(perWord, 7);
    // Every street of the cities that near, whatever its other words or
    // ranges: one name among them, else the line names none. (A name two
    // slips from the typed one is at most two letters longer or shorter.)
    std::string name;
    std::vector<int> nearly;
    bool two = false;
    // A name within two edits a word of the typed one differs from it by at
    // most four letters' counts a word: a quick test before the comparisons.
    const auto bucket = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' : 26; };
    std::array<int, 27> counts{};
    for (char c : typed) ++counts[static_cast<size_t>(bucket(c))];
    const int words = static_cast<int>(std::count(typed.begin(), typed.end(), ' ')) + 1;
    const auto fewLettersApart = [&](const std::string& held) {
        std::array<int, 27> d = counts;
        for (char c : held) --d[static_cast<size_t>(bucket(c))];
        int apart = 0;
        for (int v : d) apart += v < 0 ? -v : v;
        return apart <= 4 * words;
    };
    const auto consider = [&](int n, const std::string& held) {
        if (held.empty() || held.size() + 2 < typed.size() || typed.size() + 2 < held.size()) return;
        if (!fewLettersApart(held)) return;
        if (StreetNameEdits(typed, held, 2, severalTaken || shortWord) <= 0 &&
            CompareStrings2(typed.c_str(), held.c_str(), 2, true) > 2)
            return;
        two = two || (!name.empty() && name != held);
        name = held;
        nearly.push_back(n);
    };
    // A short name too: the index finds no name a swap and a slip from it
    // (MARKET for MRAKT), which would leave another (GRANT) alone so near.
    if (pDb->HaveStreetIndex() && !severalWords && !shortWord) {
        std::vector<int> close;
        if (int rc = CloseStreets("w2\t" + typed, typed, rules, close)) return rc;
        for (int city : cities) {
            const UsLocalityRec& locality = vCities[static_cast<size_t>(city)].oLocality;
            for (auto at = std::lower_bound(close.begin(), close.end(), locality.iFirstGroup);
                 at != close.end() && *at < locality.iEndGroup && !two; ++at) {
                const UsGroupRec* group = nullptr;
                if (int rc = ScannedGroup(*at, group)) return rc;
                consider(*at, group->StreetName);
            }
        }
    } else {
        // Those of the typed ZIP code's places where there are any: the
        // typed ZIP code decides among the city's streets, and reading every
        // place's names for each line would cost too much.
        const size_t places = typedZipCities > 0 ? typedZipCities : cities.size();
        for (size_t c = 0; c < places && c < cities.size(); ++c) {
            const int city = cities[c];
            const std::vector<std::pair<int, std::string>>* names = nullptr;
            if (int rc = LocalityStreetNames(vCities[static_cast<size_t>(city)].oLocality, names)) return rc;
            for (size_t i = 0; i < names->size() && !two; ++i) consider((*names)[i].first, (*names)[i].second);
        }
    }
    if (name.empty() || two) return 0;
    std::sort(nearly.begin(), nearly.end());
    bool named = false;
    if (int rc = NearStreetsIn(cities, &nearly, near, named, 2)) return rc;
    if (named) near.clear();
    if (!named && near.empty() && !oInput.Suffix.empty())
        if (int rc = TwiceSlippedOfOtherType(cities, nearly, near)) return rc;
    return 0;
}

int UsArfSearch::TwiceSlippedOfOtherType(const std::vector<int>& cities, const std::vector<int>& nearly,
                                         std::vector<NearStreet>& near) {
    // The one name so near has no street of the typed type: its streets
    // that give only the type otherwise (MRKED FIELD RD for MARKET FIELD
    // TRL), of which the closest with the number, as for a typed type.
    const bool shortWordTwice = !oInput.City.empty() &&
                                MayHoldShortTwiceSlip(oInput.StreetName, oInput.Suffix, !oInput.PreDirection.empty());
    const size_t before = near.size();
    for (int city : cities) {
        const UsLocalityRec& locality = vCities[static_cast<size_t>(city)].oLocality;
        for (auto at = std::lower_bound(nearly.begin(), nearly.end(), locality.iFirstGroup);
             at != nearly.end() && *at < locality.iEndGroup; ++at) {
            const UsGroupRec* group = nullptr;
            if (int rc = ScannedGroup(*at, group)) return rc;
            const int edits = StreetNameEdits(oInput.StreetName, group->StreetName, 2, shortWordTwice);
            // A name a slip a word from the typed one is the look-up of a type
            // given otherwise beside a slip, with its own refusals.
            if (edits < 2 || StreetNameEdits(oInput.StreetName, group->StreetName) > 0 ||
                (ScoreStreetWords(*group) & UsScore::Disagrees) != UsScore::SuffixDiffers)
                continue;
            NearStreet c{city, group, UsScore::StreetApproximate | ScoreStreetWords(*group), edits, {}};
            UsGroupRec copy = *group;
            if (int rc = StreetPoints(copy, c.vPoints)) return rc;
            near.push_back(std::move(c));
        }
    }
    // A street of the name and the typed type in another ZIP code of the
    // city (one the look-up did not read) is the line's as likely.
    for (size_t i = before; i < near.size(); ++i) {
        const UsLocalityRec& locality = vCities[static_cast<size_t>(near[i].iCity)].oLocality;
        HashIndexSearcher searcher;
        pDb->CityStreetLookupBegin(locality.City.c_str(), near[i].pGroup->StreetName.c_str(), searcher);
        for (;;) {
            UsArfRec rec;
            const bool failed = pDb->CityStreetLookupNext(rec, searcher, false, &oScratch) != 0;
            if (!failed && rec.oGroup.iRecno == 0) break;
            if (failed || (rec.oGroup.StreetName == near[i].pGroup->StreetName &&
                           rec.oLocality.State == locality.State && rec.oGroup.Suffix == oInput.Suffix)) {
                near.resize(before);
                return 0;
            }
        }
    }
    return 0;
}

int UsArfSearch::FindPointsInPobox(int group) {
    UsGroupRec& g = vGroups[static_cast<size_t>(group)].oGroup;
    if (oInput.BoxNumber.empty() || g.PostalType.empty()) return 0;
    if (int rc = pDb->ReadEndOfPoints(g, &oScratch)) return rc;
    for (int p = g.iFirstPoint; p < g.iEndPoint; ++p) {
        UsArfRec rec;
        if (int rc = pDb->ReadPointRec(p, rec, &oScratch)) return rc;
        bool stop = false;
        const uint32_t score = ScorePoboxPoint(rec.oPoint, stop);
        if (score != UsScore::Reject)
            AddPoint(group, rec, score);
        else if (stop)
            break;
    }
    return 0;
}

int UsArfSearch::FindPointsInGenDeliv(int group) {
    UsGroupRec& g = vGroups[static_cast<size_t>(group)].oGroup;
    if (g.PostalType != "GENERAL DELIVERY") return 0;
    if (int rc = pDb->ReadEndOfPoints(g, &oScratch)) return rc;
    if (g.iFirstPoint >= g.iEndPoint) return 0;
    UsArfRec rec;
    if (int rc = pDb->ReadPointRec(g.iFirstPoint, rec, &oScratch)) return rc;
    AddPoint(group, rec, 0);
    return 0;
}

uint32_t UsArfSearch::ScorePoint(const UsPointRec& range, bool& stop) const {
    stop = false;
    if (range.PrimaryLow.empty()) return UsScore::NoPrimaryInRange;
    if (!NumberInRange(oInput.PrimaryNumber, range.PrimaryLow, range.PrimaryHigh, range.cPrimaryOddEven, stop))
        return UsScore::Reject;
    uint32_t score = range.PrimaryLow != range.PrimaryHigh ? UsScore::PrimaryInWideRange : 0;
    bool ignored = false;
    if (range.SecondaryLow.empty())
        score |= UsScore::NoSecondaryInRange;
    else if (!NumberInRange(oInput.SecondaryNumber, range.SecondaryLow, range.SecondaryHigh, range.cSecondaryOddEven,
                            ignored))
        score |= UsScore::SecondaryOutsideRange;
    else if (range.SecondaryLow != range.SecondaryHigh)
        score |= UsScore::SecondaryInWideRange;
    if (oInput.SecondaryAbbr != range.SecondaryAbbr) score |= UsScore::SecondaryAbbrDiffers;
    return score;
}

uint32_t UsArfSearch::ScorePoboxPoint(const UsPointRec& range, bool& stop) const {
    stop = false;
    if (range.PrimaryLow.empty()) return 0;
    if (!NumberInRange(oInput.BoxNumber, range.PrimaryLow, range.PrimaryHigh, range.cPrimaryOddEven, stop))
        return UsScore::Reject;
    return range.PrimaryLow != range.PrimaryHigh ? UsScore::PrimaryInWideRange : 0;
}

bool UsArfSearch::AnyPointAgrees() const {
    for (const UsPointFound& p : vPoints)
        if (!(vGroups[static_cast<size_t>(p.iGroup)].iScore & UsScore::Disagrees)) return true;
    return false;
}

void UsArfSearch::ChooseBestMatch() {
    uint32_t best = UsScore::Reject;
    iChosenPoint = iChosenGroup = iChosenCity = -1;
    sCommonZip4.clear();
    // A range of a street that agrees with every typed word of the street,
    // in whatever city or ZIP code found, is chosen before one that gives a
    // typed direction or type otherwise, when it differs less from the line
    // (a word the line leaves out weighs half a word it gives otherwise; its
    // ZIP code then counts as corrected, or as too many differences); with
    // as much, the line names either: no range is chosen.
    int agreeing = INT_MAX, disagreeing = INT_MAX;
    uint32_t agreeingScore = 0;
    // Where the reading with the typed type word as the name's last word
    // found a street agreeing with every typed word, a street of the first
    // reading with another type gives that name word otherwise as well as
    // the type: one word left out more on the other street leaves the line
    // naming either (MONROE PKWY in the typed ZIP code for MONROE HOLLOW,
    // where MONROE HOLLOW PL is in another of the city's).
    bool typeWordNameAgrees = false;
    for (size_t i = iTypeWordGroupsBegin; i < iTypeWordGroupsEnd; ++i)
        typeWordNameAgrees = typeWordNameAgrees || !(vGroups[i].iScore & UsScore::Disagrees);
    auto differences = [this](const UsPointFound& p, uint32_t& score) {
        const UsGroupFound& g = vGroups[static_cast<size_t>(p.iGroup)];
        score = p.iScore | g.iScore | vCities[static_cast<size_t>(g.iCity)].iScore;
        // In the search of the city's ZIP codes, with no ZIP code to tell
        // them apart, a typed word given otherwise is as likely as one left
        // out (GRANT ORCHARD LANE: GRANT ORCHARD LN N or GRANT ORCHARD LOOP).
        const uint32_t otherwise = bCityZipCodes ? 0 : UsScore::Disagrees;
        const uint32_t whole = otherwise | UsScore::ZipDiffers | UsScore::CityDiffers | UsScore::StateDiffers;
        const uint32_t half = (UsScore::StreetDifferences & ~otherwise) | UsScore::CityApproximate;
        return 2 * std::popcount(score & whole) + std::popcount(score & half);
    };
    bool typeWordGivenOtherwise = false;
    for (const UsPointFound& p : vPoints) {
        uint32_t score = 0;
        const int n = differences(p, score);
        if (vGroups[static_cast<size_t>(p.iGroup)].iScore & UsScore::Disagrees) {
            const size_t group = static_cast<size_t>(p.iGroup);
            const bool otherwise = typeWordNameAgrees && (score & UsScore::SuffixDiffers) &&
                                   (group < iTypeWordGroupsBegin || group >= iTypeWordGroupsEnd);
            if (n < disagreeing)
                typeWordGivenOtherwise = otherwise;
            else if (n == disagreeing)
                typeWordGivenOtherwise = typeWordGivenOtherwise || otherwise;
            disagreeing = std::min(disagreeing, n);
        } else if (n < agreeing) {
            agreeing = n;
            agreeingScore = score;
        }
    }
    if (agreeing != INT_MAX &&
        (agreeing == disagreeing || (typeWordGivenOtherwise && disagreeing != INT_MAX && agreeing == disagreeing + 1))) {
        // Another ZIP code or a typed word given otherwise: too many differences.
        if (agreeingScore & UsScore::ZipDiffers) {
            cLetter = 'U';
            iSavedScore = agreeingScore;
        } else {
            SetLetter('S');
        }
        return;
    }
    const bool onlyAgreeing = agreeing < disagreeing && disagreeing != INT_MAX;
    if (!vPoints.empty()) {
        for (size_t i = 0; i < vPoints.size(); ++i) {
            const UsPointFound& p = vPoints[i];
            const UsGroupFound& g = vGroups[static_cast<size_t>(p.iGroup)];
            if (onlyAgreeing && (g.iScore & UsScore::Disagrees)) continue;
            // The tolerant look-up's street, where it took one, outranks the
            // streets only nearly named that the first look-ups found.
            if (!vNearlyNamed.empty() && !IsNearlyNamed(p.iGroup)) continue;
            const uint32_t score = p.iScore | g.iScore | vCities[static_cast<size_t>(g.iCity)].iScore;
            const bool single = p.oPoint.Plus4Low == p.oPoint.Plus4High;
            if (score < best) {
                best = score;
                iChosenPoint = static_cast<int>(i);
                iChosenGroup = p.iGroup;
                iChosenCity = g.iCity;
                sCommonZip4 = single ? p.oPoint.Plus4Low : "";
            } else if (score == best) {
                iChosenPoint = -1;
                if (iChosenGroup != p.iGroup) iChosenGroup = -1;
                if (iChosenCity != g.iCity) iChosenCity = -1;
                if (!single || p.oPoint.Plus4Low != sCommonZip4) sCommonZip4.clear();
            }
        }
        if (iChosenPoint >= 0 && (SameStreetOfAnotherZip(best, onlyAgreeing) || OtherStreetAsLikely(best, onlyAgreeing))) {
            iChosenPoint = iChosenGroup = iChosenCity = -1;
            sCommonZip4.clear();
        }
        if (iChosenPoint < 0) {
            // Streets as near that each give a typed direction otherwise and
            // lie in another ZIP code: each alone is too many differences.
            constexpr uint32_t direction = UsScore::PreDirDiffers | UsScore::PostDirDiffers;
            if (!cLetter && best != UsScore::Reject && (best & UsScore::ZipDiffers) && (best & direction)) {
                cLetter = 'U';
                iSavedScore = best;
            }
            SetLetter('S');
        }
    }
    if (iChosenGroup < 0 && !vGroups.empty()) {
        for (size_t i = 0; i < vGroups.size(); ++i) {
            const UsGroupFound& g = vGroups[i];
            const uint32_t score = g.iScore | vCities[static_cast<size_t>(g.iCity)].iScore;
            if (score < best) {
                best = score;
                iChosenGroup = static_cast<int>(i);
                iChosenCity = g.iCity;
            } else if (score == best) {
                iChosenGroup = -1;
                if (iChosenCity != g.iCity) iChosenCity = -1;
            }
        }
        if (iChosenGroup < 0) SetLetter('S');
    }
    if (iChosenCity < 0 && !vCities.empty()) {
        for (size_t i = 0; i < vCities.size(); ++i) {
            if (vCities[i].iScore < best) {
                best = vCities[i].iScore;
                iChosenCity = static_cast<int>(i);
            } else if (vCities[i].iScore == best) {
                iChosenCity = -1;
            }
        }
    }
}

bool UsArfSearch::SameStreetOfAnotherZip(uint32_t best, bool onlyAgreeing) const {
    // A street of the chosen one's name, type and directions in another ZIP
    // code of its city, whose range holds the number as well and differs from
    // the chosen one's only in what the line does not give (how wide the
    // range is; with no unit typed, whether its units are listed): nothing
    // typed tells the two apart, so the line names either.
    uint32_t untold = UsScore::PrimaryInWideRange | UsScore::SecondaryInWideRange;
    if (oInput.SecondaryAbbr.empty() && oInput.SecondaryNumber.empty())
        untold |= UsScore::SecondaryAbbrDiffers | UsScore::NoSecondaryInRange | UsScore::SecondaryOutsideRange;
    const UsPointFound& chosen = vPoints[static_cast<size_t>(iChosenPoint)];
    const UsGroupRec& street = vGroups[static_cast<size_t>(chosen.iGroup)].oGroup;
    const UsLocalityRec& place = vCities[static_cast<size_t>(vGroups[static_cast<size_t>(chosen.iGroup)].iCity)].oLocality;
    if (street.StreetName.empty()) return false;
    for (const UsPointFound& p : vPoints) {
        if (p.iGroup == chosen.iGroup) continue;
        if (!vNearlyNamed.empty() && !IsNearlyNamed(p.iGroup)) continue;
        const UsGroupFound& g = vGroups[static_cast<size_t>(p.iGroup)];
        if (onlyAgreeing && (g.iScore & UsScore::Disagrees)) continue;
        const UsLocalityRec& other = vCities[static_cast<size_t>(g.iCity)].oLocality;
        if (g.oGroup.StreetName != street.StreetName || g.oGroup.Suffix != street.Suffix ||
            g.oGroup.PreDirection != street.PreDirection || g.oGroup.PostDirection != street.PostDirection ||
            other.City != place.City || other.State != place.State || other.ZipCode == place.ZipCode)
            continue;
        const uint32_t score = p.iScore | g.iScore | vCities[static_cast<size_t>(g.iCity)].iScore;
        if ((score & ~untold) == (best & ~untold) && !(score & UsScore::NoPrimaryInRange)) return true;
    }
    return false;
}

bool UsArfSearch::OtherStreetAsLikely(uint32_t best, bool onlyAgreeing) const {
    // A street that misses another of the line's street words (lacks the
    // direction where the chosen one lacks the type, has another type where
    // the chosen one lacks the typed direction) and differs otherwise no
    // more is as likely: the line names either.
    constexpr uint32_t words = UsScore::StreetDifferences & ~UsScore::StreetApproximate;
    // How wide a range is says nothing of which street the line means.
    constexpr uint32_t widths = UsScore::PrimaryInWideRange | UsScore::SecondaryInWideRange;
    const UsPointFound& chosen = vPoints[static_cast<size_t>(iChosenPoint)];
    // The street of the direction typed on the other side of its name: one
    // with another direction than typed is not as likely.
    const bool otherSide = DirectionOnOtherSide(vGroups[static_cast<size_t>(chosen.iGroup)].oGroup) != 0;
    constexpr uint32_t otherDirection =
        UsScore::PreDirExtra | UsScore::PostDirExtra | UsScore::PreDirDiffers | UsScore::PostDirDiffers;
    for (const UsPointFound& p : vPoints) {
        if (p.iGroup == chosen.iGroup) continue;
        if (!vNearlyNamed.empty() && !IsNearlyNamed(p.iGroup)) continue;
        const UsGroupFound& g = vGroups[static_cast<size_t>(p.iGroup)];
        if (onlyAgreeing && (g.iScore & UsScore::Disagrees)) continue;
        const uint32_t score = p.iScore | g.iScore | vCities[static_cast<size_t>(g.iCity)].iScore;
        if (otherSide && !DirectionOnOtherSide(g.oGroup) && (score & otherDirection)) continue;
        if ((score & ~words & ~widths) == (best & ~words & ~widths) && (score & words & ~best) &&
            (best & words & ~score))
            return true;
    }
    return false;
}

bool UsArfSearch::TypedZipIsOfCity(const UsCityFound& chosen) const {
    if (oInput.ZipCode.empty()) return false;
    for (const UsCityFound& city : vCities)
        if (city.oLocality.ZipCode == oInput.ZipCode && city.oLocality.City == chosen.oLocality.City &&
            city.oLocality.State == chosen.oLocality.State)
            return true;
    return false;
}

bool UsArfSearch::CityConfirmedByZip(const UsCityFound& city) const {
    // SPRINKFIELD IL 62709: the typed ZIP code is the place's own.
    return !oInput.ZipCode.empty() && city.oLocality.ZipCode == oInput.ZipCode &&
           !(city.iScore & (UsScore::CityDiffers | UsScore::StateDiffers | UsScore::ZipDiffers | UsScore::NoZip));
}

bool UsArfSearch::TypedZipIsOfState(const UsCityFound& chosen) const {
    if (oInput.ZipCode.empty()) return false;
    for (const UsCityFound& city : vCities)
        if (city.oLocality.ZipCode == oInput.ZipCode && city.oLocality.State == chosen.oLocality.State) return true;
    return false;
}

void UsArfSearch::CheckTooManyErrors() {
    uint32_t score = 0;
    if (iChosenPoint >= 0) score |= vPoints[static_cast<size_t>(iChosenPoint)].iScore;
    if (iChosenGroup >= 0) score |= vGroups[static_cast<size_t>(iChosenGroup)].iScore;
    if (iChosenCity >= 0)
        score |= vCities[static_cast<size_t>(iChosenCity)].iScore;
    else
        return;
    // A street the tolerant look-up took, the single closest to the typed
    // name among the city's streets, counts its name as corrected, as the
    // ZIP code is: only other differences beside those are too many.
    uint32_t tooMany = UsScore::TooManyWithZip;
    if (iChosenGroup >= 0 && IsNearlyNamed(iChosenGroup)) {
        tooMany &= ~UsScore::StreetApproximate;
    } else if ((score & UsScore::CityApproximate) && TypedZipIsOfCity(vCities[static_cast<size_t>(iChosenCity)])) {
        // The city's name nearly typed, where the typed ZIP code is one of the
        // same city's: the ZIP code confirms the city, and another ZIP code of
        // it is then the one correction beside the name's spelling.
        tooMany &= ~UsScore::CityApproximate;
    }
    // No state typed, where the typed ZIP code is one of the chosen city's
    // state: the ZIP code gives the state, and is the one correction.
    if ((score & UsScore::NoState) && TypedZipIsOfState(vCities[static_cast<size_t>(iChosenCity)]))
        tooMany &= ~UsScore::NoState;
    if ((score & UsScore::ZipDiffers) && (score & tooMany)) {
        cLetter = 'U';
        iChosenPoint = iChosenGroup = iChosenCity = -1;
        iSavedScore = score;
    }
}
