// The US type-ahead hints: words, tokens, readings, addresses and scores.

#include "plugins/us/hints/UsHint.h"

#include "plugins/anz/search/NameTokens.h"
#include "plugins/anz/search/StreetWords.h"
#include "plugins/us/hints/UsWordTables.h"
#include "plugins/us/shared/ArfErrors.h"

#include "common/text/Fuzzy.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <tuple>

namespace {

// Turns a partly typed address into a ranked list of addresses from the US set. DoHint splits the
// two typed lines into words, looks up which runs of words could be a city, street, ZIP code,
// number and so on, and has these tokens combined into readings. Readings in an impossible order
// are dropped, and the others are looked up in the set. Differences from the typed text are
// collected as bits of one 64-bit number, which gives both the percent score and the order.
// DoNextHint then hands out the results one at a time.
constexpr int kLookupSize = 500;  // record numbers one index look-up gives at most
// Stands above every penalty bit used here, the highest being 53, so a refusal compares greater
// than any real set of penalties. It is tested for equality and must not be merged into the bits
// of a result.
constexpr uint64_t kReject = 1ULL << 54;
// The most words a reading can cover (twelve groups of at most five words):
// longer inputs have no reading, so the combiner does not run on them.
constexpr int kMostCoveredWords = 60;
// Limits the time spent on combining tokens. The readings found until then are still used, so the
// same input may give fewer hints on a busy machine.
constexpr std::chrono::milliseconds kMostCombiningTime(500);
// DoHint drops the kept group records only at the start of a hint, so one hint may go past this
// bound while it runs.
constexpr size_t kMostKeptGroups = 20000;

// n must lie within 0 to 63, as a shift by the full width or more is undefined.
constexpr uint64_t Bit(int n) {
    return 1ULL << n;
}

bool Has(uint64_t bits, int n) {
    return (bits & Bit(n)) != 0;
}

// Character classes of the split: 0 letters, 1 digits, 2 "&", 3 separators.
int CharClass(char c) {
    // Lower-case letters would fall into class 3, so the text has to be in upper case first, as
    // SplitLine does. Bytes outside ASCII count as separators too.
    if (c >= '0' && c <= '9') return 1;
    if (c >= 'A' && c <= 'Z') return 0;
    if (c == '&') return 2;
    return 3;
}

// Keeps one separator more than there are words: separators[k] stands before word k and the last
// one after the last word. A change of class inside a run of text leaves an empty separator. "12A
// MAIN" gives the words 12, A, MAIN and the separators "", "", " ", "". A null line counts as an
// empty one and gives a single empty separator.
void SplitLine(const char* line, std::vector<std::string>& words, std::vector<std::string>& separators) {
    std::string run;
    int current = 3;
    for (const char* p = line ? line : ""; *p; ++p) {
        const char c = *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p;
        const int cls = CharClass(c);
        if (cls != current) {
            if (current == 3) {
                separators.push_back(run);
            } else {
                words.push_back(run);
                // Two words meet without anything between them. The empty separator keeps the
                // numbering in step and lets SplitHintInput see that they touch.
                if (cls != 3) separators.emplace_back();
            }
            run.clear();
            current = cls;
        }
        run.push_back(c);
    }
    if (current != 3) {
        words.push_back(run);
        separators.emplace_back();
    } else {
        separators.push_back(run);
    }
}

// A comma, semicolon or tab ends a name, so the words on its two sides are not looked up as one
// city or street.
bool BreaksNames(const std::string& separator) {
    return separator.find_first_of(",;\t") != std::string::npos;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void SortUnique(std::vector<int>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Works on a sorted copy of the listed values, so the caller's list keeps its order, and so do the
// values that remain.
void RemoveListedValues(std::vector<int>& values, const std::vector<int>& listed) {
    if (values.empty() || listed.empty()) return;
    std::vector<int> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    values.erase(std::remove_if(values.begin(), values.end(),
                                [&](int v) { return std::binary_search(sorted.begin(), sorted.end(), v); }),
                 values.end());
}

// Penalty bits of a street name that differs from the typed one by a number of edits.
uint64_t StreetTypeDifferenceBits(int differences) {
    if (differences <= 0) return 0;
    if (differences == 1) return Bit(22);
    if (differences == 2) return Bit(30);
    return Bit(22) | Bit(30);
}

// Whether a typed city is a later whole word of a name.
bool LaterWordOf(const std::string& typed, const std::string& name) {
    if (typed.empty()) return false;
    // The search starts at position 1, so a match always has a character before it and the first
    // word is not considered. GROVE is found in LELAND GROVE at 7, between a blank and the end,
    // while ROVE is not, as G stands before it.
    for (size_t at = name.find(typed, 1); at != std::string::npos; at = name.find(typed, at + 1))
        if (name[at - 1] == ' ' && (at + typed.size() == name.size() || name[at + typed.size()] == ' ')) return true;
    return false;
}

// The factors of the penalty bits, in the order they are multiplied in.
struct Factor {
    int bit;
    double factor;
};
// Bits 37 and 53 have no factor: they leave the percent alone and count only when results are
// ordered. Floating-point products can depend on the order of the factors, and PercentText rounds
// up, so moving rows may change a percent.
const Factor kFactors[] = {{51, 0.7},  {48, 0.6},  {45, 0.7},  {44, 0.6},  {43, 0.65}, {42, 0.85}, {40, 0.9},
                           {39, 0.85}, {38, 0.9},  {36, 0.9},  {35, 0.95}, {34, 0.9},  {33, 0.9},  {32, 0.95},
                           {31, 0.95}, {30, 0.9},  {29, 0.7},  {28, 0.7},  {27, 0.7},  {26, 0.7},  {25, 0.7},
                           {24, 0.7},  {22, 0.9},  {21, 0.95}, {20, 0.95}, {19, 0.95}, {18, 0.95}, {16, 0.9},
                           {15, 0.95}};

bool LessLocality(const UsHint::ResultRec& a, const UsHint::ResultRec& b) {
    return a.rec.oLocality.iRecno < b.rec.oLocality.iRecno;
}

}  // namespace

// Maps token kinds to the groups of a reading. A whole name and the beginning of a name share a
// group, as kinds 6 and 7 do, so they compete for one place. The numbers have to agree with the
// enumerators in ScoreOrders; 0 means that the kind takes no part.
int HintTokenGroup(int kind) {
    switch (kind) {
        case 1: return 1;
        case 2: return 2;
        case 3: case 4: return 3;
        case 6: case 7: return 4;
        case 8: return 5;
        case 9: return 6;
        case 10: return 7;
        case 11: return 8;
        case 13: return 9;
        case 14: return 10;
        case 15: return 11;
        case 16: return 12;
        default: return 0;
    }
}

// Gives the number of edits allowed for a typed name of this length: none up to 2 characters, 1 up
// to 5, 2 up to 9 and 3 from 10 on.
int WordLengthClass(const std::string& text) {
    const size_t n = text.size();
    return n <= 2 ? 0 : n <= 5 ? 1 : n <= 9 ? 2 : 3;
}

bool WordsMatchWithin(const std::string& typed, const std::string& name, int allowed, int& differences) {
    // The counted comparison is used only when both names begin with the same character and the
    // allowance is not 1. Otherwise the near comparison decides, whatever the allowance, and
    // reports at most one difference. When that comparison fails, differences is left as it was.
    if (allowed == 1 || typed.empty() || name.empty() || typed[0] != name[0]) {
        bool exact = false;
        if (!StringsNearlyTheSame(typed.c_str(), name.c_str(), exact, false, false)) return false;
        differences = exact ? 0 : 1;
        return true;
    }
    differences = CompareStrings2(typed.c_str(), name.c_str(), allowed, false);
    return differences <= allowed;
}

uint64_t UsLocalityPrefixMatchFlags(const std::string& typed) {
    switch (typed.size()) {
        case 0: return 0;
        case 1: return Bit(32) | Bit(33);
        case 2: return Bit(33);
        case 3: return BeginsStopWord(typed) ? Bit(33) : Bit(32);
        default: return BeginsStopWord(typed) ? Bit(32) : 0;
    }
}

// The buffer holds twice the largest look-up, because FindStreets asks for 2 * iLookupSize numbers
// in one call.
UsHint::UsHint(UsArfDb* database, const UsSearcherOptions& options)
    : pDb(database), oOptions(options), vBuffer(2 * kLookupSize) {}

void UsHint::SetLookupSize(int size) {
    // The upper bound keeps the look-ups within vBuffer. The lower one serves the test found >
    // iLookupSize - 2, which marks a list as possibly cut short: with a size of 2 a single hit
    // would already count as too many.
    iLookupSize = std::clamp(size, 3, kLookupSize);
}

std::string UsHint::DoGetParsedAddress() const {
    // No parsed form of the typed text is kept, so this gives the delimited fields of an empty
    // record.
    return UsArfRec().GetDelimited(oOptions);
}

// The end of the list is told by an empty text, not by the return value, which is 0 either way.
// Reaching the end also drops the results, and further calls go on giving an empty text until the
// next DoHint.
int UsHint::DoNextHint(std::string& out) {
    if (iNextResult < vResults.size()) {
        out = vResults[iNextResult++].rec.GetDelimited(oOptions);
        return 0;
    }
    out.clear();
    vResults.clear();
    iNextResult = 0;
    return 0;
}

// Runs the steps in a fixed order, each using what the one before left in the members: words,
// tokens, readings, results. An input without any reading is no failure: it returns 0 and
// DoNextHint gives an empty text at once.
int UsHint::DoHint(const char* localityLine, const char* addressLine) {
    vResults.clear();
    iNextResult = 0;
    iFindStatus = 0;
    vTokens.clear();
    vCombinations.clear();
    if (!pDb || !pDb->IsOpen()) return ERR_ARF_NOT_OPEN;
    // The group records read are kept across hints (a user types on) while
    // the set stays open, up to a bound.
    if (iGroupsSerial != pDb->OpenSerial() || mGroups.size() > kMostKeptGroups) {
        // Record numbers belong to one opening of the set, so records kept from an earlier opening
        // would be wrong under the same numbers.
        mGroups.clear();
        iGroupsSerial = pDb->OpenSerial();
    }
    SplitHintInput(localityLine, addressLine);
    if (int rc = LookForTokens()) return rc;
    // A longer input leaves vCombinations empty, and the steps below then end without results.
    if (WordCount() <= kMostCoveredWords) {
        // Typed text that matches in very many ways stops the combiner in time.
        CombinationBounds bounds;
        const auto start = std::chrono::steady_clock::now();
        bounds.timeUp = [start] { return std::chrono::steady_clock::now() - start > kMostCombiningTime; };
        PutFoundTokensTogether(vWords, vTokens, HintTokenGroup, vCombinations, bounds);
    }
    ScoreOrders();
    SortTokenCombinations(vTokens, vCombinations, 12);
    if (int rc = FindAddresses()) return rc;
    // This has to come before OrderResults, as it adds bit 53, which the ordering compares.
    AssignPercentScores();
    OrderResults();
    iNextResult = 0;
    return 0;
}

// ---------------------------------------------------------------- words

void UsHint::SplitHintInput(const char* localityLine, const char* addressLine) {
    vWords.clear();
    vSeparators.clear();
    SplitLine(addressLine, vWords, vSeparators);
    iAddressLineWords = WordCount();
    std::vector<std::string> localityWords, localitySeparators;
    SplitLine(localityLine, localityWords, localitySeparators);
    // The lines meet as if a comma stood between them.
    vSeparators.back() += ", " + localitySeparators.front();
    // The first separator of the locality line is already merged into the join, so only the later
    // ones are appended. This keeps one separator more than words. "12 MAIN" and "DECATUR" give
    // the separators "", " ", ", ", "".
    vWords.insert(vWords.end(), localityWords.begin(), localityWords.end());
    vSeparators.insert(vSeparators.end(), localitySeparators.begin() + 1, localitySeparators.end());
    vGlued.assign(vSeparators.size(), false);
    // The outer separators are left out, since no word stands on their far side. An empty one in
    // between means that the words touch, as 12 and A do in 12A.
    for (size_t k = 1; k + 1 < vSeparators.size(); ++k) vGlued[k] = vSeparators[k].empty();
}

// Numbers are put together without blanks, so 12 and A become 12A again. Other tokens get one
// blank between words whatever was typed there: 62701-1234 becomes "62701 1234", which
// ExtractLocalityTokens relies on to split off the add-on.
std::string UsHint::ComposeTokenWord(const SearchToken& token) const {
    const bool joined = token.kind == UsHintKind::PoBoxNumber || token.kind == UsHintKind::HouseNumber ||
                        token.kind == UsHintKind::UnitNumber;
    std::string text;
    for (int w = token.firstWord; w < token.End() && w < WordCount(); ++w) {
        if (w > token.firstWord && !joined) text += ' ';
        text += Word(w);
    }
    return text;
}

// ---------------------------------------------------------------- tokens

int UsHint::LookForTokens() {
    vTokens.clear();
    if (vWords.empty()) return 0;
    LookForPostcodes();
    if (int rc = LookForLocalityNames()) return rc;
    if (int rc = LookForStreetNames()) return rc;
    LookForTypes(kUsStateRows, UsHintKind::State, 3, false);
    LookForTypes(kUsDirectionRows, UsHintKind::PreDirection, 2, true);
    LookForTypes(kUsSuffixRows, UsHintKind::Suffix, 2, true);
    LookForTypes(kUsPoBoxRows, UsHintKind::PoBox, 2, true);
    LookForTypes(kUsUnitRows, UsHintKind::UnitType, 2, true);
    // A direction word can stand on either side of the street name. It is offered in both roles,
    // and rules 3 and 4 of ScoreOrders drop the role that does not fit its position.
    DuplicateTokens(UsHintKind::PreDirection, UsHintKind::PostDirection);
    LookForNumbers();
    return 0;
}

void UsHint::LookForPostcodes() {
    for (int i = 0; i < WordCount(); ++i) {
        if (Word(i).size() != 5 || !AllDigits(Word(i))) continue;
        // The five digits alone stay a reading of their own even when four more follow, since
        // those four may be something else. 62701-1234 gives one token of one word and one of two.
        vTokens.emplace_back(i, 1, UsHintKind::Zip);
        if (i + 1 < WordCount() &&
            vSeparators[static_cast<size_t>(i) + 1].find_first_not_of(" -") == std::string::npos &&
            Word(i + 1).size() == 4 && AllDigits(Word(i + 1)))
            vTokens.emplace_back(i, 2, UsHintKind::Zip);
    }
}

// The city index gives locality numbers as they are and alias numbers negated. The pair keeps the
// number found first and the locality second, so that a negative first member later tells
// ReadCities that an alias matched.
int UsHint::LocRecnosFromSynRecnos(const int* values, int count, std::vector<TokenMatch>& pairs) {
    pairs.clear();
    for (int k = 0; k < count; ++k) {
        const int v = values[k];
        if (v >= 0) {
            pairs.emplace_back(v, v);
            continue;
        }
        UsArfRec synonym;
        if (int rc = pDb->ReadSynonymRec(-v, synonym)) return rc;
        pairs.emplace_back(v, synonym.oSynonym.iLocality);
    }
    return 0;
}

// Tries each run of one to five words as a city name, from each word of both lines. The candidates
// hold the typed spelling and its variants, and they grow by one word per round. Each candidate
// gets tokens of its own, one for whole names and one for names that only begin with it.
int UsHint::LookForLocalityNames() {
    std::vector<std::string> candidates, variants;
    std::vector<TokenMatch> pairs;
    std::vector<int> whole, beginning;
    for (int i = 0; i < WordCount(); ++i) {
        if (Word(i).empty()) continue;
        size_t exact = 0;
        for (int j = 1; j <= 5; ++j) {
            const int c = i + j - 1;
            if (c >= WordCount()) break;
            const std::string& word = Word(c);
            variants.assign(1, word);
            // Variants are looked for only when the word stands free. A word that touches its
            // neighbour is a piece of something longer.
            if (!TouchesPrevious(c) && !TouchesNext(c))
                for (const std::string& v : LocalityWordVariants(word)) variants.push_back(v);
            if (j == 1) {
                candidates = variants;
                exact = 1;
            } else {
                if (BreaksNames(vSeparators[static_cast<size_t>(c)]) || word.empty()) break;
                if (TouchesPrevious(c)) {
                    for (std::string& candidate : candidates) candidate += word;
                    exact = candidates.size();
                } else {
                    // The size is taken before the loop, because the loop appends to the list it
                    // walks through. The typed word is added to candidates[k] last, since the
                    // variants are built from its shorter text.
                    const size_t m = candidates.size();
                    for (size_t k = 0; k < m; ++k) {
                        for (size_t v = 1; v < variants.size(); ++v)
                            candidates.push_back(candidates[k] + " " + variants[v]);
                        candidates[k] += " " + word;
                    }
                    exact = m + 1;
                }
            }
            for (size_t k = 0; k < candidates.size(); ++k) {
                std::string candidate = candidates[k];
                // A text of up to 3 characters has to match exactly, since one edit would fit too
                // many names. Up to 8 characters one edit is allowed, beyond that two.
                int found = candidate.size() <= 3
                                ? pDb->CitySearch(candidate.c_str(), vBuffer.data(), iLookupSize)
                                : pDb->CitySearchTolerant(candidate.c_str(), vBuffer.data(), iLookupSize, true,
                                                          candidate.size() <= 8 ? 1 : 2);
                found = std::clamp(found, 0, iLookupSize);
                whole.assign(vBuffer.begin(), vBuffer.begin() + found);
                if (found > 0) {
                    if (int rc = LocRecnosFromSynRecnos(whole.data(), found, pairs)) return rc;
                    // The last argument marks a list that filled the look-up, or nearly did, and
                    // may lack records: 499 or more for a size of 500. FindAddresses then starts
                    // from the streets instead of this list.
                    vTokens.emplace_back(i, j, UsHintKind::City, pairs, found > iLookupSize - 2);
                }
                // The blank asks for a further word after the candidate. It is added for later
                // candidates and for a word that runs on into the next one, so these find only
                // names continued by a new word and not longer forms of the same word.
                if (k >= exact || TouchesNext(c)) candidate += ' ';
                int begun = std::clamp(pDb->CitySearchBeginWith(candidate.c_str(), vBuffer.data(), iLookupSize), 0,
                                       iLookupSize);
                beginning.assign(vBuffer.begin(), vBuffer.begin() + begun);
                // A city found as a whole name by this candidate must not come back as a mere
                // beginning, which would cost it penalties.
                RemoveListedValues(beginning, whole);
                if (!beginning.empty()) {
                    if (int rc = LocRecnosFromSynRecnos(beginning.data(), static_cast<int>(beginning.size()), pairs))
                        return rc;
                    vTokens.emplace_back(i, j, UsHintKind::CityBeginning, pairs, begun > iLookupSize - 2);
                }
            }
        }
    }
    return 0;
}

// Works like the city search, with three differences: names start only in the address line, more
// spellings are tried around punctuation, and the hits of all candidates are merged into one token
// per run and kind. Without the street index the whole hint fails.
int UsHint::LookForStreetNames() {
    if (!pDb->HaveStreetIndex()) return ERR_ARF_INDEX_MISSING;
    TstIndexFile::Tree::SearchRules rules(0x44, 1);
    std::vector<std::string> candidates, variants;
    std::vector<int> whole, beginning;
    for (int i = 0; i < iAddressLineWords; ++i) {
        if (Word(i).empty()) continue;
        // The flag is set below for a number that is also tried in words. It then stays for the
        // longer names from the same first word, so it has to be cleared for each new start.
        rules.iFlags &= ~0x200;
        size_t exact = 0;
        for (int j = 1; j <= 5; ++j) {
            const int c = i + j - 1;
            if (c >= WordCount() || Word(c).empty()) break;
            const std::string& word = Word(c);
            variants.assign(1, word);
            if (!TouchesPrevious(c) && !TouchesNext(c))
                for (const std::string& v : UsStreetWordVariants(word)) variants.push_back(v);
            // A number also tried in words: no letter may differ then.
            if (variants.size() >= 2 && word[0] >= '0' && word[0] <= '9') rules.iFlags |= 0x200;
            if (j == 1) {
                candidates = variants;
                exact = 1;
            } else {
                const std::string& separator = vSeparators[static_cast<size_t>(c)];
                if (BreaksNames(separator)) break;
                if (TouchesPrevious(c)) {
                    // Touching words are tried both joined and with a blank: 5 and TH give "5TH"
                    // and "5 TH". The joined form overwrites candidates[k] last, after the spaced
                    // one has been built from its old text.
                    const size_t m = candidates.size();
                    for (size_t k = 0; k < m; ++k) {
                        candidates.push_back(candidates[k] + " " + word);
                        candidates[k] += word;
                    }
                    exact = candidates.size();
                    AddSpelledOrdinalVariants(candidates, Word(c - 1), word);
                } else {
                    const std::string trimmed = Trimmed(separator);
                    // Only a single character between the words counts, apart from blanks and
                    // tabs. It leads to spellings such as O'BRIEN, which a name joined by blanks
                    // would miss.
                    const char ch = trimmed.size() == 1 ? trimmed[0] : 0;
                    const size_t m = candidates.size();
                    exact = m;
                    for (size_t k = 0; k < m; ++k) {
                        if (ch == '.') {
                            candidates.push_back(candidates[k] + "." + word);
                            candidates.push_back(candidates[k] + ". " + word);
                            exact += 2;
                        } else if (ch == '-') {
                            candidates.push_back(candidates[k] + "-" + word);
                            candidates.push_back(candidates[k] + " - " + word);
                            exact += 2;
                        } else if (ch == '\'') {
                            candidates.push_back(candidates[k] + "'" + word);
                            exact += 1;
                        }
                        for (size_t v = 1; v < variants.size(); ++v) {
                            candidates.push_back(candidates[k] + " " + variants[v]);
                            if (ch) candidates.push_back(candidates[k] + ch + variants[v]);
                        }
                        // This must stay the last step for a candidate, because the spellings
                        // above are all built from its text without the new word.
                        candidates[k] += " " + word;
                    }
                }
            }
            // A name cannot end inside a run such as 5TH, so nothing is looked up for the 5 alone.
            // The candidates are kept, and the next round adds the TH to them.
            if (TouchesNext(c)) continue;
            whole.clear();
            beginning.clear();
            bool wholeMore = false, beginningMore = false;
            for (size_t k = 0; k < candidates.size(); ++k) {
                std::string candidate = candidates[k];
                int found;
                if (candidate.size() <= 3) {
                    found = pDb->StreetSearch(candidate.c_str(), vBuffer.data(), iLookupSize);
                } else {
                    rules.iDiffs = candidate.size() <= 8 ? 1 : 2;
                    found = pDb->StreetSearchWithRules(candidate.c_str(), vBuffer.data(), iLookupSize, rules);
                }
                found = std::clamp(found, 0, iLookupSize);
                whole.insert(whole.end(), vBuffer.begin(), vBuffer.begin() + found);
                wholeMore = wholeMore || found > iLookupSize - 2;
                if (k >= exact) candidate += ' ';
                const int begun = std::clamp(pDb->StreetSearchBeginWith(candidate.c_str(), vBuffer.data(), iLookupSize),
                                             0, iLookupSize);
                beginning.insert(beginning.end(), vBuffer.begin(), vBuffer.begin() + begun);
                beginningMore = beginningMore || begun > iLookupSize - 2;
            }
            // Different spellings can find the same group, and each group should stand in the
            // token once. A single candidate is not sorted here.
            if (candidates.size() > 1) {
                SortUnique(whole);
                SortUnique(beginning);
            }
            std::vector<TokenMatch> pairs;
            if (!whole.empty()) {
                // A street needs no alias, so both members of the pair hold the group number.
                for (int g : whole) pairs.emplace_back(g, g);
                vTokens.emplace_back(i, j, UsHintKind::Street, pairs, wholeMore);
                RemoveListedValues(beginning, whole);
            }
            if (!beginning.empty()) {
                pairs.clear();
                for (int g : beginning) pairs.emplace_back(g, g);
                vTokens.emplace_back(i, j, UsHintKind::StreetBeginning, pairs, beginningMore);
            }
        }
    }
    return 0;
}

// Compares one to maxWords words with a table of fixed names. A token holds the row and a grade: 0
// for an equal name, 1 for a near one, 2 for the beginning of a name. The loop relies on the table
// being in strcmp order and ending with an empty name.
void UsHint::LookForTypes(const UsWordRow* table, int kind, int maxWords, bool addressLineOnly) {
    const int starts = addressLineOnly ? iAddressLineWords : WordCount();
    for (int i = 0; i < starts; ++i) {
        const std::string& first = Word(i);
        if (first.empty() || first[0] < 'A' || first[0] > 'Z') continue;
        std::string text;
        int cursor = 0;
        for (int j = 1; j <= maxWords; ++j) {
            const int c = i + j - 1;
            if (c >= WordCount()) break;
            text = j == 1 ? first : text + " " + Word(c);
            const bool last = c == WordCount() - 1;
            // The cursor is not set back for a longer text, since a text with a word added sorts
            // after the text without it. The first name that sorts after the text ends the round,
            // after being tested once as a beginning or a near match.
            for (; table[cursor].name[0]; ++cursor) {
                const char* name = table[cursor].name;
                const int cmp = std::strcmp(name, text.c_str());
                if (cmp == 0) {
                    vTokens.emplace_back(i, j, kind, cursor, 0);
                    break;
                }
                bool exactNear = false;
                // The last word of the input may still be in the making, so any beginning counts
                // there. Elsewhere a beginning needs at least 3 characters, and for states it is
                // not accepted at all, as short words would pass for states in the middle of an
                // address.
                if (cmp > 0 && (last || (text.size() > 2 && kind != UsHintKind::State)) &&
                    std::strncmp(name, text.c_str(), text.size()) == 0)
                    vTokens.emplace_back(i, j, kind, cursor, 2);
                else if (text.size() >= 6 && StringsNearlyTheSame(name, text.c_str(), exactNear, true, false))
                    vTokens.emplace_back(i, j, kind, cursor, 1);
                if (cmp > 0) break;
            }
        }
    }
}

void UsHint::DuplicateTokens(int from, int to) {
    // The count is fixed before the loop, so the copies added at the end are not visited
    // themselves.
    const size_t count = vTokens.size();
    for (size_t t = 0; t < count; ++t)
        if (vTokens[t].kind == from) {
            // A real copy is needed: push_back may move the whole vector, and a reference into it
            // would no longer hold.
            SearchToken copy = vTokens[t];
            copy.kind = to;
            vTokens.push_back(std::move(copy));
        }
}

// A number is offered in each role it can have, and the order rules choose between them. With one
// letter touching it, as in 12A, it is taken together with the letter as a house or unit number,
// but not as a box number.
void UsHint::LookForNumbers() {
    for (int i = 0; i < iAddressLineWords; ++i) {
        if (!AllDigits(Word(i))) continue;
        if (i + 1 < iAddressLineWords && TouchesPrevious(i + 1) && Word(i + 1).size() == 1 &&
            CharClass(Word(i + 1)[0]) == 0) {
            vTokens.emplace_back(i, 2, UsHintKind::HouseNumber);
            vTokens.emplace_back(i, 2, UsHintKind::UnitNumber);
        } else {
            vTokens.emplace_back(i, 1, UsHintKind::PoBoxNumber);
            vTokens.emplace_back(i, 1, UsHintKind::HouseNumber);
            vTokens.emplace_back(i, 1, UsHintKind::UnitNumber);
        }
    }
}

// ---------------------------------------------------------------- readings

void UsHint::ScoreOrders() {
    // These are the group numbers of HintTokenGroup, so both places have to change together.
    enum { State = 1, Zip, City, Street, Suffix, Pre, Post, PoBox, PoNumber, House, UnitType, Unit, Groups };
    std::vector<TokenCombination> kept;
    kept.reserve(vCombinations.size());
    for (TokenCombination& combination : vCombinations) {
        int F[Groups] = {}, E[Groups] = {};
        const SearchToken* unitToken = nullptr;
        const SearchToken* cityToken = nullptr;
        for (int32_t t : combination.tokens) {
            const SearchToken& token = vTokens[static_cast<size_t>(t)];
            const int g = HintTokenGroup(token.kind);
            if (g <= 0 || g >= Groups) continue;
            // F is the position of the first word counted from 1, so that 0 can mean absent, and E
            // is the position just after the last word. In "12 MAIN ST" the house has F 1 and E 2,
            // the street F 2 and E 3, and the suffix F 3, so each part directly follows the one
            // before.
            F[g] = token.firstWord + 1;
            E[g] = F[g] + token.wordCount;
            if (g == Unit) unitToken = &token;
            if (g == City) cityToken = &token;
        }
        auto present = [&](int g) { return F[g] != 0; };
        int firstLocality = 0, lastLocality = 0;
        for (int g : {State, Zip, City})
            if (present(g)) {
                firstLocality = firstLocality ? std::min(firstLocality, F[g]) : F[g];
                lastLocality = std::max(lastLocality, F[g]);
            }
        const bool cityShort =
            cityToken && cityToken->kind == UsHintKind::CityBeginning && ComposeTokenWord(*cityToken).size() <= 2;
        uint32_t flags = 0;
        if (present(City))
            for (int g : {Street, PoNumber, PoBox})
                if (present(g) && F[g] > F[City]) flags |= 1;
        if (present(House) && present(Street) && F[Street] < F[House]) flags |= 16;

        bool drop = false;
        if ((present(PoNumber) || present(PoBox)) &&
            (present(Street) || present(Suffix) || present(Pre) || present(Post) || present(House)))
            drop = true;                                                           // 1
        if (present(Suffix) && F[Suffix] != E[Street]) drop = true;                // 2
        if (present(Pre) && E[Pre] != F[Street]) drop = true;                      // 3
        if (present(Post) && F[Post] != E[Street] && F[Post] != E[Suffix]) drop = true;  // 4
        if (present(House) && !present(Street)) drop = true;                       // 5
        if (present(UnitType) && present(Unit) && F[Unit] != E[UnitType]) drop = true;  // 6
        if ((flags & 1) && cityShort) drop = true;                                 // 7
        if (present(UnitType) && !present(Unit)) drop = true;                      // 8
        if (present(PoBox) && present(PoNumber) && F[PoNumber] != E[PoBox]) drop = true;  // 9
        // A unit number without a unit word directly before it needs a # there: in "MAIN ST #5"
        // the separator before 5 is " #". An absent unit word has E 0, which no present part can
        // have as its F, so this test covers that case too.
        if (present(Unit) && F[Unit] != E[UnitType]) {                             // 10
            const std::string before = Trimmed(vSeparators[static_cast<size_t>(unitToken->firstWord)]);
            if (before.empty() || before.back() != '#') drop = true;
        }
        if (present(Unit) && !(E[Unit] == F[House] || E[Street] == F[Unit] || E[Street] == F[UnitType] ||
                               E[Suffix] == F[Unit] || E[Suffix] == F[UnitType]))
            drop = true;                                                           // 11
        if (present(PoNumber) && !present(PoBox)) drop = true;                     // 12
        // The place has to stand wholly before or wholly after the address. "IL MAIN 62701" is
        // dropped: the street at 2 comes after the state at 1 and before the ZIP code at 3.
        if (present(State) || present(Zip) || present(City)) {                     // 13
            bool after = false, before = false;
            for (int g : {Street, PoBox, House, PoNumber})
                if (present(g)) {
                    after = after || F[g] > firstLocality;
                    before = before || F[g] < lastLocality;
                }
            if (after && before) drop = true;
        }
        if (drop) continue;
        combination.orderFlags = flags;
        kept.push_back(std::move(combination));
    }
    vCombinations.swap(kept);
}

// ---------------------------------------------------------------- addresses

const SearchToken* UsHint::ExtractToken(std::vector<int32_t>& list, int kind, std::string* text) const {
    for (auto at = list.begin(); at != list.end(); ++at) {
        const SearchToken& token = vTokens[static_cast<size_t>(*at)];
        if (token.kind != kind) continue;
        if (text) *text = ComposeTokenWord(token);
        list.erase(at);
        return &token;
    }
    return nullptr;
}

// Fills the place part of the input and the penalties that come from the typed text alone. The
// city records are pointed to, not copied, so vTokens must not change while the input is in use.
void UsHint::ExtractLocalityTokens(std::vector<int32_t>& list, InputRec& in) const {
    in.localityBits = 0;
    if (ExtractToken(list, UsHintKind::Zip, &in.zipCode)) {
        const size_t blank = in.zipCode.find(' ');
        if (blank != std::string::npos) {
            in.zipExtension = in.zipCode.substr(blank + 1);
            in.zipCode.resize(blank);
        }
    }
    if (const SearchToken* state = ExtractToken(list, UsHintKind::State, nullptr)) {
        if (!state->matches.empty()) {
            const TokenMatch& m = state->matches.front();
            // The second member is the grade from LookForTypes: 1, a near match, costs 0.85 and 2,
            // a beginning, costs 0.9.
            if (m.second & 1) in.localityBits |= Bit(42);
            if (m.second & 2) in.localityBits |= Bit(36);
            if (m.first >= 0 && m.first < kUsStateRowCount) in.state = kUsStateRows[m.first].Abbr();
        }
    }
    // The beginning of a name is looked for only when the reading has no whole city name. Bit 35
    // then tells the later comparisons that the difference in names is already charged.
    const SearchToken* city = ExtractToken(list, UsHintKind::City, &in.city);
    if (!city && (city = ExtractToken(list, UsHintKind::CityBeginning, &in.city)) != nullptr)
        in.localityBits |= UsLocalityPrefixMatchFlags(in.city) | Bit(35);
    if (city) {
        in.cityMore = city->tooMany;
        in.cityRecords = &city->matches;
    }
}

void UsHint::ExtractStreetTokens(std::vector<int32_t>& list, InputRec& in) const {
    if (const SearchToken* suffix = ExtractToken(list, UsHintKind::Suffix, nullptr)) {
        in.suffixRecords = &suffix->matches;
        in.suffixGrade = suffix->matches.empty() ? 0 : suffix->matches.front().second;
        if (!suffix->matches.empty() && suffix->matches.front().first >= 0 &&
            suffix->matches.front().first < kUsSuffixRowCount)
            in.suffix = kUsSuffixRows[suffix->matches.front().first].Abbr();
    }
    auto direction = [](const SearchToken* token) -> std::string {
        if (!token || token->matches.empty()) return "";
        const int row = token->matches.front().first;
        return row >= 0 && row < kUsDirectionRowCount ? kUsDirectionRows[row].Abbr() : "";
    };
    in.preDirection = direction(ExtractToken(list, UsHintKind::PreDirection, nullptr));
    in.postDirection = direction(ExtractToken(list, UsHintKind::PostDirection, nullptr));
    const SearchToken* street = ExtractToken(list, UsHintKind::Street, &in.street);
    in.streetBits = 0;
    // Bit 21 can come only from StreetPrefixMatchFlags here. The street searches below use it to
    // tell a typed beginning from a whole name.
    if (!street && (street = ExtractToken(list, UsHintKind::StreetBeginning, &in.street)) != nullptr)
        in.streetBits = StreetPrefixMatchFlags(in.street) | Bit(31);
    if (street) {
        in.streetMore = street->tooMany;
        in.streetBits |= Bit(37);
        in.streetRecords = &street->matches;
    }
}

// Reads the records for each reading. Tokens are taken from a copy of its list in turn: first the
// place, which gives the localities, then the street or the box, which narrows them to groups. A
// reading counts only if all its tokens were used.
int UsHint::FindAddresses() {
    std::vector<ResultRec> results;
    InputRec in;
    for (const TokenCombination& combination : vCombinations) {
        std::vector<int32_t> list = combination.tokens;
        if (list.empty()) continue;
        results.clear();
        in.Clear();
        in.orderFlags = combination.orderFlags;

        ExtractLocalityTokens(list, in);
        const bool placeRead = !in.city.empty() || !in.zipCode.empty();
        // The city goes first: ReadByPostcode leaves out the localities that are already there and
        // charges the ones it adds for not matching the typed city.
        if (!in.city.empty())
            if (int rc = ReadCities(results, in)) return rc;
        if (!in.zipCode.empty())
            if (int rc = ReadByPostcode(results, in)) return rc;
        // A place was typed but nothing in the set fits it, so a street found elsewhere would not
        // answer this reading.
        if (placeRead && results.empty()) continue;

        ExtractStreetTokens(list, in);
        if (in.streetRecords) {
            int rc;
            // With a complete list of localities the search starts from them and keeps the streets
            // that lie in them. Without a place, or with a city list that may be cut short, it
            // starts from the streets and checks the place for each one.
            if (!results.empty() && !in.cityMore)
                rc = in.streetMore ? FindStreetsInLocalities(results, in) : IntersectLocalitiesAndStreets(results, in);
            else
                rc = in.streetMore ? FindStreets(results, in) : ReadStreets(results, in);
            if (rc) return rc;
            // The unit is taken only together with a house number. Without one its tokens stay in
            // the list and the reading is dropped below.
            if (ExtractToken(list, UsHintKind::HouseNumber, &in.houseNumber)) {
                ExtractToken(list, UsHintKind::UnitNumber, &in.unitNumber);
                ExtractToken(list, UsHintKind::UnitType, &in.unitType);
            }
        } else if (placeRead) {
            if (const SearchToken* box = ExtractToken(list, UsHintKind::PoBox, nullptr))
                if (!box->matches.empty() && box->matches.front().first >= 0 &&
                    box->matches.front().first < kUsPoBoxRowCount)
                    in.poBoxType = kUsPoBoxRows[box->matches.front().first].Abbr();
            std::string number;
            if (ExtractToken(list, UsHintKind::PoBoxNumber, &number)) {
                // Nine digits at most give 999999999, which fits even a long of 32 bits. A box
                // number of 0 leaves no results.
                in.poBoxNumber = std::strtol(number.substr(0, 9).c_str(), nullptr, 10);
                if (in.poBoxNumber == 0)
                    results.clear();
                else if (int rc = FindPoboxTypesInLocalities(results, in))
                    return rc;
            } else if (!in.poBoxType.empty()) {
                if (int rc = FindPoboxTypesInLocalities(results, in)) return rc;
            }
        }

        uint64_t bits = 0;
        if (combination.orderFlags & 1) bits |= Bit(51);
        if (combination.orderFlags & 16) bits |= Bit(48);
        // A token nobody took means that part of the typed text has no place in these results, so
        // they are not shown.
        if (!list.empty()) continue;
        std::string preAddress;
        // Without the point file the typed unit and house number cannot be checked, so they are
        // handed back as typed: unit 5 without a unit word at house 100 gives "# 5 100". Trimming
        // removes the blanks left by empty parts.
        if (!pDb->HavePointFile()) {
            const std::string unitType = in.unitType.empty() && !in.unitNumber.empty() ? "#" : in.unitType;
            preAddress = Trimmed(unitType + " " + in.unitNumber + " " + in.houseNumber);
        }
        for (ResultRec& result : results) {
            result.bits |= bits;
            result.rec.sPreAddress = preAddress;
            vResults.push_back(std::move(result));
        }
    }
    return 0;
}

// Reads a group once and then serves it from mGroups. The caller gets a pointer into that map,
// which DoHint empties only before a search starts. A failed read stores nothing and leaves group
// as it was.
int UsHint::ReadGroup(int n, const UsGroupRec*& group) {
    auto at = mGroups.find(n);
    if (at == mGroups.end()) {
        UsArfRec rec;
        if (int rc = pDb->ReadGroupRec(n, rec, false)) return rc;
        at = mGroups.emplace(n, std::move(rec.oGroup)).first;
    }
    group = &at->second;
    return 0;
}

// Turns the matches of the city token into localities with their penalties. A locality can match
// by its name and by several aliases; the first match that is accepted stays, and later ones for
// the same record are skipped.
int UsHint::ReadCities(std::vector<ResultRec>& results, const InputRec& in) {
    for (const TokenMatch& m : *in.cityRecords) {
        uint64_t bits = in.localityBits;
        const bool alias = m.first < 0;
        if (alias) bits |= Bit(40);
        if (std::any_of(results.begin(), results.end(),
                        [&](const ResultRec& r) { return r.rec.oLocality.iRecno == m.second; }))
            continue;
        UsArfRec rec;
        if (int rc = pDb->ReadLocalityRec(m.second, rec)) return rc;
        // The tolerant search also gives names a few edits away. They are recognized here by
        // comparing the text, unless the match was an alias or a beginning and has its own bit
        // already.
        if (!alias && !Has(bits, 35) && !Has(bits, 39) && in.city != rec.oLocality.City) bits |= Bit(38);
        if (!in.zipCode.empty() && in.zipCode != rec.oLocality.ZipCode) {
            if (rec.oLocality.ZipCode.empty()) {
                bits |= Bit(34);
            } else {
                // Another ZIP code is tolerated once, but not for a city typed with one or two
                // letters, where too little would be left that agrees. A wrong state on top of a
                // wrong ZIP code drops the locality as well.
                bits |= Bit(43);
                if ((Has(in.localityBits, 35) || Has(in.localityBits, 39)) && in.city.size() <= 2) continue;
            }
        }
        if (!in.state.empty() && in.state != rec.oLocality.State) {
            if (Has(bits, 43)) continue;
            bits |= Bit(45);
        }
        results.emplace_back(rec, bits);
    }
    return 0;
}

int UsHint::ReadByPostcode(std::vector<ResultRec>& results, const InputRec& in) {
    // Only the localities found by city are checked for repeats, so their number is fixed before
    // the loop adds more. The positions are taken anew in each round, because adding may move the
    // vector.
    const size_t n = results.size();
    HashIndexSearcher searcher;
    pDb->ZipcodeLookupBegin(in.zipCode.c_str(), searcher);
    for (;;) {
        int locality = 0;
        if (int rc = pDb->ZipcodeLookupNext(locality, searcher)) return rc;
        if (locality == 0) return 0;
        if (std::any_of(results.begin(), results.begin() + static_cast<long>(n),
                        [&](const ResultRec& r) { return r.rec.oLocality.iRecno == locality; }))
            continue;
        UsArfRec rec;
        if (int rc = pDb->ReadLocalityRec(locality, rec)) return rc;
        uint64_t bits = 0;
        if (!in.state.empty() && in.state != rec.oLocality.State) bits |= Bit(45);
        // These localities were not among those matching the typed city, so the city counts as
        // wrong, at a factor of 0.6.
        if (!in.city.empty()) bits |= Bit(44);
        results.emplace_back(rec, bits);
    }
}

// Walks the localities and the streets side by side, both sorted, so each list is passed once. The
// groups of a locality run from iFirstGroup up to but not including iEndGroup, and they have to
// rise with the record numbers. With localities of groups 10-19 and 20-34, street 12 falls into
// the first, and street 20 moves on to the second.
int UsHint::IntersectLocalitiesAndStreets(std::vector<ResultRec>& results, const InputRec& in) {
    std::vector<ResultRec> localities;
    localities.swap(results);
    std::sort(localities.begin(), localities.end(), LessLocality);
    std::vector<TokenMatch> streets = *in.streetRecords;
    std::sort(streets.begin(), streets.end(), [](const TokenMatch& a, const TokenMatch& b) { return a.second < b.second; });
    size_t l = 0;
    for (const TokenMatch& street : streets) {
        const int g = street.second;
        while (l < localities.size() && localities[l].rec.oLocality.iEndGroup <= g) ++l;
        if (l == localities.size()) break;
        if (localities[l].rec.oLocality.iFirstGroup > g || street.first < 0) continue;
        const UsGroupRec* group = nullptr;
        if (int rc = ReadGroup(g, group)) return rc;
        uint64_t bits = in.streetBits;
        if (Has(bits, 21)) {
            if (NameStartsWithNumberWords(in.street, group->StreetName.c_str())) continue;
        } else {
            if (NumberFollowedByNumberWord(in.street)) continue;
            if (in.street != group->StreetName) bits |= Bit(22);
        }
        const uint64_t type = CompareStreetTypeAndSuffix(in, group->Suffix, group->PreDirection, group->PostDirection);
        if (type == kReject) continue;
        // The locality is copied, not moved, since several streets may lie in it. Its own
        // penalties stay, and those of the street are added to them.
        results.push_back(localities[l]);
        results.back().rec.oGroup = *group;
        results.back().bits |= bits | type;
    }
    return 0;
}

// Used when the street look-up was cut short and its list cannot be relied on. It compares the
// groups of each locality themselves, and uses the index by first character, where there is one,
// to read fewer of them.
int UsHint::FindStreetsInLocalities(std::vector<ResultRec>& results, const InputRec& in) {
    std::vector<ResultRec> localities;
    localities.swap(results);
    auto consider = [&](const ResultRec& locality, int g) {
        const UsGroupRec* group = nullptr;
        if (int rc = ReadGroup(g, group)) return rc;
        const uint64_t bits = CompareStreets(*group, in);
        // A street typed as a beginning has to match as a beginning here too; equal or merely
        // similar names belong to other readings. Returning 0 means only that no read failed, not
        // that the street was taken.
        if (bits == kReject || (Has(in.streetBits, 21) && !Has(bits, 21))) return 0;
        results.push_back(locality);
        results.back().rec.oGroup = *group;
        results.back().bits |= bits;
        return 0;
    };
    // A street matches only when its name begins with the typed first
    // character or is one edit from the typed name at its first character:
    // with the first-character index only those groups are read.
    std::vector<int> otherFirst;
    // The cheap conditions stand first, and the check for an empty street comes before its first
    // character is used. If the other names cannot be listed completely, ranged is false and all
    // groups are read.
    const bool ranged = bFirstCharacterRanges && pDb->HaveStreetBeginIndex() && !in.street.empty() &&
                        StreetBeginIndex::Slot(in.street[0]) != 0 && OtherFirstCharacterGroups(in.street, otherFirst) == 0;
    for (const ResultRec& locality : localities) {
        const UsLocalityRec& l = locality.rec.oLocality;
        int first = l.iFirstGroup, end = l.iEndGroup;
        if (ranged && pDb->StreetRangeInCity(l, in.street[0], first, end) != 0) {
            // The call may have changed the limits before failing, so both are set back to the
            // whole locality.
            first = l.iFirstGroup;
            end = l.iEndGroup;
        }
        for (int g = first; g < end; ++g)
            if (int rc = consider(locality, g)) return rc;
        // Adds the groups outside the range whose names are one edit away at the first character.
        // With groups 100-199, a range of 140-149 and the others 120, 145 and 170, only 120 and
        // 170 are read here, as 145 has been seen already.
        if (!ranged || (first == l.iFirstGroup && end == l.iEndGroup)) continue;
        for (auto at = std::lower_bound(otherFirst.begin(), otherFirst.end(), l.iFirstGroup);
             at != otherFirst.end() && *at < l.iEndGroup; ++at)
            if (*at < first || *at >= end)
                if (int rc = consider(locality, *at)) return rc;
    }
    return 0;
}

// Lists the groups whose name differs from the typed one by one edit at the first character. For
// ELM it looks up names such as ALM and AELM, and also LM and LEM. The typed text must not be
// empty. A result of -1 is no database error but tells the caller to read all groups.
int UsHint::OtherFirstCharacterGroups(const std::string& typed, std::vector<int>& groups) {
    groups.clear();
    std::vector<std::string> names;
    const std::string rest = typed.substr(1);
    for (int c = 0x21; c < 0x7F; ++c) {
        if (c == static_cast<unsigned char>(typed[0])) continue;
        names.push_back(static_cast<char>(c) + rest);   // the first character changed
        names.push_back(static_cast<char>(c) + typed);  // one put before it
    }
    if (!rest.empty()) {
        names.push_back(rest);                         // the first character left out
        names.push_back(rest.substr(0, 1) + typed[0] + rest.substr(1));  // the first two swapped
    }
    std::vector<int> buffer(kLookupSize);
    for (const std::string& name : names) {
        for (;;) {
            const int found = pDb->StreetSearch(name.c_str(), buffer.data(), static_cast<int>(buffer.size()));
            // A full buffer may hide further groups, so the look-up is repeated with four times
            // the room: 500, 2000, 8000. If it is still full when larger than the number of
            // groups, the search gives up.
            if (found < static_cast<int>(buffer.size())) {
                groups.insert(groups.end(), buffer.begin(), buffer.begin() + std::max(found, 0));
                break;
            }
            if (buffer.size() > static_cast<size_t>(pDb->GroupRecCount())) return -1;
            buffer.resize(buffer.size() * 4);
        }
    }
    SortUnique(groups);
    return 0;
}

// Starts from the streets found and looks up the locality of each. This serves readings without a
// place and those whose city list may lack records, so the place is compared here by text and not
// by record number.
int UsHint::ReadStreets(std::vector<ResultRec>& results, const InputRec& in) {
    const bool localityTyped = !in.state.empty() || !in.city.empty() || !in.zipCode.empty();
    results.clear();
    for (const TokenMatch& street : *in.streetRecords) {
        const UsGroupRec* group = nullptr;
        if (int rc = ReadGroup(street.first, group)) return rc;
        // The street's own tests first: they need no locality.
        uint64_t streetBits = CompareStreetTypeAndSuffix(in, group->Suffix, group->PreDirection, group->PostDirection);
        if (streetBits == kReject) continue;
        streetBits |= in.streetBits;
        if (Has(streetBits, 21)) {
            if (NameStartsWithNumberWords(in.street, group->StreetName.c_str())) continue;
        } else {
            if (NumberFollowedByNumberWord(in.street)) continue;
            if (in.street != group->StreetName) streetBits |= Bit(22);
        }
        UsArfRec rec;
        int locality = 0;
        if (int rc = pDb->LocalityFromGroup(street.second, locality)) return rc;
        if (int rc = pDb->ReadLocalityRec(locality, rec)) return rc;
        uint64_t localityBits = 0;
        if (localityTyped) {
            if (int rc = CompareLocalitiesAndSynonyms(rec, in, localityBits)) return rc;
            if (localityBits == kReject) continue;
        }
        // Only the penalties for a state typed near or in part are taken over. CompareLocality
        // works out those of the city name again for each locality, where a typed beginning may
        // turn out to be the whole name.
        localityBits |= in.localityBits & (Bit(36) | Bit(42));
        rec.oGroup = *group;
        results.emplace_back(rec, localityBits | streetBits);
    }
    return 0;
}

// Used when the street matches too many groups for its token. It looks up the typed text again
// with twice the room and then is stricter than ReadStreets: state and ZIP code must agree, apart
// from a locality without a ZIP code, and the city must be equal or a beginning.
int UsHint::FindStreets(std::vector<ResultRec>& results, const InputRec& in) {
    const bool localityTyped = !in.state.empty() || !in.city.empty() || !in.zipCode.empty();
    results.clear();
    const bool byBeginning = Has(in.streetBits, 21);
    const int found = std::clamp(byBeginning ? pDb->StreetSearchBeginWith(in.street.c_str(), vBuffer.data(), 2 * iLookupSize)
                                             : pDb->StreetSearch(in.street.c_str(), vBuffer.data(), 2 * iLookupSize),
                                 0, 2 * iLookupSize);
    const std::vector<int> groups(vBuffer.begin(), vBuffer.begin() + found);
    for (int g : groups) {
        const UsGroupRec* group = nullptr;
        if (int rc = ReadGroup(g, group)) return rc;
        uint64_t bits = in.streetBits;
        // A name equal to the typed text is not a beginning but a whole match, which has a token
        // of its own.
        if (byBeginning && group->StreetName == in.street) continue;
        const uint64_t type = CompareStreetTypeAndSuffix(in, group->Suffix, group->PreDirection, group->PostDirection);
        if (type == kReject) continue;
        bits |= type;
        UsArfRec rec;
        int locality = 0;
        if (int rc = pDb->LocalityFromGroup(g, locality)) return rc;
        if (int rc = pDb->ReadLocalityRec(locality, rec)) return rc;
        if (localityTyped) {
            const UsLocalityRec& l = rec.oLocality;
            if (!in.city.empty() && in.city != l.City) {
                if (!StartsWith(l.City, in.city)) continue;
                bits |= UsLocalityPrefixMatchFlags(in.city) | Bit(35);
            }
            if (!in.state.empty() && in.state != l.State) continue;
            if (!in.zipCode.empty() && in.zipCode != l.ZipCode) {
                if (!l.ZipCode.empty()) continue;
                bits |= Bit(34);
            }
        }
        // Among so many streets, one with a suffix or direction that contradicts the typed one is
        // not worth showing. Parts that were not typed, bits 18 to 20, are accepted.
        if (bits & (Bit(24) | Bit(25) | Bit(26) | Bit(27) | Bit(28) | Bit(29))) continue;
        rec.oGroup = *group;
        results.emplace_back(rec, bits);
        // The test follows the insertion, so the list ends with at most one result more than the
        // look-up size.
        if (results.size() > static_cast<size_t>(iLookupSize)) break;
    }
    return 0;
}

// Replaces each locality by its groups of the wanted postal type, so a locality without such a
// group drops out. The box number itself is not compared here.
int UsHint::FindPoboxTypesInLocalities(std::vector<ResultRec>& results, const InputRec& in) {
    std::vector<ResultRec> localities;
    localities.swap(results);
    for (const ResultRec& locality : localities) {
        for (int g = locality.rec.oLocality.iFirstGroup; g < locality.rec.oLocality.iEndGroup; ++g) {
            const UsGroupRec* group = nullptr;
            if (int rc = ReadGroup(g, group)) return rc;
            if (group->PostalType == in.poBoxType) {
                results.push_back(locality);
                results.back().rec.oGroup = *group;
            } else if (!group->StreetName.empty()) {
                break;  // the postal groups stand before the streets
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------- comparisons

int UsHint::CompareLocalitiesAndSynonyms(UsArfRec& rec, const InputRec& in, uint64_t& bits) {
    // CompareLocality uses the alias whenever one is filled in, so it has to be empty for the
    // first comparison.
    rec.oSynonym.Clear();
    bits = CompareLocality(rec, in);
    const UsLocalityRec& l = rec.oLocality;
    if (l.iFirstSynonym == 0 || (l.City.empty() && l.ZipCode.empty())) return 0;
    UsArfRec alias = rec;
    for (int s = l.iFirstSynonym; s > 0 && s <= pDb->SynonymRecCount(); ++s) {
        if (int rc = pDb->ReadSynonymRec(s, alias)) return rc;
        // The aliases of a locality stand one after another, so the first one of another locality
        // ends the search.
        if (alias.oSynonym.iLocality != l.iRecno) break;
        const uint64_t b = CompareLocality(alias, in);
        if (static_cast<int64_t>(b) < static_cast<int64_t>(bits)) {
            bits = b;
            rec.oSynonym = alias.oSynonym;
        }
    }
    return 0;
}

// Charges each typed part that disagrees and demands that at least one agrees. The city is tried
// as equal, then as a beginning, then with a few edits, then as a later word of the name; the
// first test that fits decides the penalty.
uint64_t UsHint::CompareLocality(const UsArfRec& rec, const InputRec& in) const {
    const UsLocalityRec& l = rec.oLocality;
    const bool alias = !rec.oSynonym.AliasName.empty();
    uint64_t bits = alias ? Bit(40) : 0;
    const std::string& name = alias ? rec.oSynonym.AliasName : l.City;
    bool matched = false;
    if (!in.state.empty()) {
        if (in.state == l.State)
            matched = true;
        else
            bits |= Bit(45);
    }
    if (!in.zipCode.empty()) {
        if (in.zipCode == l.ZipCode) {
            matched = true;
        } else if (l.ZipCode.empty()) {
            bits |= Bit(34);
        } else {
            bits |= Bit(43);
            // With both the state and the ZIP code wrong, the city name alone is not enough.
            if (Has(bits, 45)) return kReject;
        }
    }
    if (!in.city.empty()) {
        int differences = 0;
        if (in.city == name) {
            matched = true;
        } else if (StartsWith(name, in.city)) {
            bits |= UsLocalityPrefixMatchFlags(in.city) | Bit(35);
            matched = true;
        } else if (WordsMatchWithin(in.city, name, WordLengthClass(in.city), differences)) {
            bits |= Bit(38);
            matched = true;
        } else if (LaterWordOf(in.city, name)) {
            bits |= Bit(39);
            matched = true;
        } else {
            // A wrong city is forgiven only if nothing else was charged, which also rules out
            // comparing by an alias. With neither a state nor a ZIP code that agrees, matched
            // stays false and the result is a refusal all the same.
            if (bits) return kReject;
            bits |= Bit(44);
        }
    }
    return matched ? bits : kReject;
}

uint64_t UsHint::CompareStreets(const UsGroupRec& group, const InputRec& in) const {
    const std::string& name = group.StreetName;
    // A group without a street name is a postal one and cannot match a typed street.
    if (name.empty()) return kReject;
    uint64_t bits = 0;
    if (in.street != name) {
        int differences = 0;
        if (StartsWith(name, in.street))
            bits |= StreetPrefixMatchFlags(in.street);
        else if (WordsMatchWithin(in.street, name, WordLengthClass(in.street), differences))
            bits |= StreetTypeDifferenceBits(differences);
        else
            return kReject;
    }
    const uint64_t type = CompareStreetTypeAndSuffix(in, group.Suffix, group.PreDirection, group.PostDirection);
    return type == kReject ? kReject : bits | type;
}

// Separates what was left out from what is wrong. A part that the street has but nobody typed
// costs 0.95, a typed part that is missing or different costs 0.7. "MAIN ST" against N MAIN ST
// sets only bit 19 and so gives 95%.
uint64_t UsHint::CompareStreetTypeAndSuffix(const InputRec& in, const std::string& suffix, const std::string& pre,
                                            const std::string& post) const {
    uint64_t bits = 0;
    bool mismatch = false;
    if (in.suffix.empty()) {
        if (!suffix.empty()) bits |= Bit(20);
    } else if (suffix.empty()) {
        bits |= Bit(28);
        mismatch = true;
    } else if (!SameStreetType(in, suffix)) {
        bits |= Bit(29);
        mismatch = true;
    }
    // A suffix typed in part or near, or a CENTER, that disagrees drops the street.
    if (mismatch && ((in.suffixGrade & 3) != 0 || in.suffix == "CTR")) return kReject;
    if (in.preDirection.empty()) {
        if (!pre.empty()) bits |= Bit(19);
    } else if (in.preDirection != pre) {
        bits |= pre.empty() ? Bit(25) : Bit(27);
    }
    if (in.postDirection.empty()) {
        if (!post.empty()) bits |= Bit(18);
    } else if (in.postDirection != post) {
        bits |= post.empty() ? Bit(24) : Bit(26);
    }
    return bits;
}

// One typed word can stand for several rows of the suffix table. The street fits if its suffix is
// the abbreviation of any row in the token, not only of the first.
bool UsHint::SameStreetType(const InputRec& in, const std::string& suffix) const {
    if (in.suffix == suffix) return true;
    if (!in.suffixRecords) return false;
    for (const TokenMatch& m : *in.suffixRecords)
        if (m.first >= 0 && m.first < kUsSuffixRowCount && suffix == kUsSuffixRows[m.first].Abbr()) return true;
    return false;
}

// ---------------------------------------------------------------- scores and order

float UsHint::AssignPercentScore(uint64_t bits) {
    double score = 1;
    for (const Factor& f : kFactors)
        if (Has(bits, f.bit)) score *= f.factor;
    return static_cast<float>(score);
}

std::string UsHint::PercentText(uint64_t bits) {
    const float hundredfold = 100.0f * AssignPercentScore(bits);
    // Rounds up: bits 22 and 20 give 0.9 x 0.95 = 0.855 and so 86%.
    const int percent = static_cast<int>(std::ceil(hundredfold));
    return percent ? std::to_string(percent) + "%" : "";
}

void UsHint::AssignPercentScores() {
    for (ResultRec& result : vResults) {
        // An uncertain city name together with a wrong ZIP code or state is weak evidence. Bit 53
        // is higher than all other bits of a result, so these sort behind every result without it,
        // while their percent stays as it is.
        if ((result.bits & (Bit(35) | Bit(38) | Bit(39))) && (result.bits & (Bit(43) | Bit(45))))
            result.bits |= Bit(53);
        result.score = AssignPercentScore(result.bits);
        const std::string text = PercentText(result.bits);
        if (!text.empty()) result.rec.sScore = text;
    }
}

bool UsHint::ResultRec::operator<(const ResultRec& other) const {
    // The bits are compared as one number, so the highest one that differs decides. Bit 45 alone,
    // at 70%, sorts after bits 44, 43 and 42 together, at about 33%: the order need not follow the
    // percents. The names only settle ties.
    if (bits != other.bits) return bits < other.bits;
    const UsGroupRec& a = rec.oGroup;
    const UsGroupRec& b = other.rec.oGroup;
    if (int c = a.StreetName.compare(b.StreetName)) return c < 0;
    if (int c = a.PreDirection.compare(b.PreDirection)) return c < 0;
    if (int c = a.PostDirection.compare(b.PostDirection)) return c < 0;
    if (int c = a.Suffix.compare(b.Suffix)) return c < 0;
    if (int c = a.PostalType.compare(b.PostalType)) return c < 0;
    if (int c = rec.oLocality.City.compare(other.rec.oLocality.City)) return c < 0;
    if (int c = rec.oLocality.State.compare(other.rec.oLocality.State)) return c < 0;
    return rec.oLocality.ZipCode < other.rec.oLocality.ZipCode;
}

// Different readings can lead to the same address. The first sort brings such results together
// with the lowest penalty in front, the next step keeps that one, and the last sort puts the list
// into the order in which it is shown.
void UsHint::OrderResults() {
    // The records are large: the sorts move indexes, the records move once at the end.
    std::vector<size_t> order(vResults.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    auto key = [this](size_t k) {
        const ResultRec& r = vResults[k];
        return std::make_tuple(r.rec.oLocality.iRecno, r.rec.oGroup.iRecno, r.rec.oPoint.iRecno, r.bits);
    };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    auto same = [this](size_t a, size_t b) {
        const UsArfRec& x = vResults[a].rec;
        const UsArfRec& y = vResults[b].rec;
        return x.oLocality.iRecno == y.oLocality.iRecno && x.oGroup.iRecno == y.oGroup.iRecno &&
               x.oPoint.iRecno == y.oPoint.iRecno;
    };
    // unique removes only neighbours, which is why the records were sorted by their numbers first.
    // It keeps the first of each run, the one with the fewest penalty bits by value.
    order.erase(std::unique(order.begin(), order.end(), same), order.end());
    // Being stable, this sort leaves results that are equal in bits and names in the order of
    // their record numbers, so the same input gives the same list.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return vResults[a] < vResults[b]; });
    std::vector<ResultRec> ordered;
    ordered.reserve(order.size());
    // Each index occurs once, so no record is moved twice. The results left behind as repeats go
    // away with the old vector.
    for (size_t k : order) ordered.push_back(std::move(vResults[k]));
    vResults.swap(ordered);
}
