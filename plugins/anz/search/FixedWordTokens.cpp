// Type, state, region, postal type, LOT and postcode tokens.

#include "plugins/anz/search/FixedWordTokens.h"

#include <algorithm>
#include <cstring>

#include "common/text/Fuzzy.h"
#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/search/TokenKinds.h"

namespace {

// Only A to Z counts, so words must be in capitals by now. A word such as 21ST is refused, as are
// lower-case and accented beginnings.
bool BeginsWithLetter(const std::string& w) {
    return !w.empty() && w[0] >= 'A' && w[0] <= 'Z';
}

// Makes code entries comparable with the capital, blank-separated phrases of the search:
// "Cul-de-Sac" becomes "CUL DE SAC". Only ASCII letters change.
std::string UpperNoDashes(const char* text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '-')
            c = ' ';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Ignores the case of ASCII letters only. A dash and a blank still differ here, unlike after
// UpperNoDashes.
bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// Unsigned, so that bytes above 127 sort after the letters and agree with the other first-letter
// comparisons, whatever the sign of char.
unsigned char First(const char* text) {
    return static_cast<unsigned char>(text[0]);
}

// Equal strings count as well; a caller that wants a longer text must compare the sizes itself.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The phrases of one to four words that start at a word, each next only while
// its words begin with letters.
struct TokenSearchInfo {
    // Slots above made stay empty, so made has to be checked before a slot is read.
    std::string phrases[5];  // by word count; [0] unused
    int made = 0;
};

// The word at i must exist and is taken unchecked; callers test its first letter. For NEW SOUTH
// WALES 2000 the phrases are NEW, NEW SOUTH and NEW SOUTH WALES, and made is 3 because 2000 ends
// the run.
TokenSearchInfo PhrasesAt(const SearchWords& words, size_t i) {
    TokenSearchInfo info;
    info.phrases[1] = words.words[i];
    info.made = 1;
    for (size_t n = 2; n <= 4 && i + n - 1 < words.words.size(); ++n) {
        const std::string& next = words.words[i + n - 1];
        if (!BeginsWithLetter(next))
            break;
        info.phrases[n] = info.phrases[n - 1] + " " + next;
        info.made = static_cast<int>(n);
    }
    return info;
}

// The two overloads let MatchRows work on both row types, which name their full form differently.
const char* FullForm(const WordAbbr2& row) {
    return row.full;
}
const char* FullForm(const WordAbbr1& row) {
    return row.name;
}

// Adds a token for every row whose full form is the phrase of its word count.
template <class Row>
bool MatchRows(const Row* table, const TokenSearchInfo& info, int i, int kind, std::vector<SearchToken>& tokens) {
    bool matched = false;
    // A row with word count 0 ends the table. Matching goes on after a hit, so two rows with the
    // same full form give two tokens. Row numbers are stored from 1.
    for (int r = 0; table[r].wordCount != 0; ++r) {
        const int n = table[r].wordCount;
        if (n >= 1 && n <= info.made && info.phrases[n] == FullForm(table[r])) {
            tokens.emplace_back(i, n, kind, r + 1, 0);
            matched = true;
        }
    }
    return matched;
}

// A state or region typed in part at the very end of the line: the first row
// whose full form begins with the longest phrase (with a blank after it when
// the line ends in blanks).
void MatchPartialLastPhrase(const WordAbbr2* table, const SearchWords& words, const TokenSearchInfo& info, int i,
                            int kind, std::vector<SearchToken>& tokens) {
    // What follows the last word decides: nothing means the word may be cut short, blanks mean
    // that it is complete but the name may go on, and anything else, such as a comma, closes the
    // phrase.
    const std::string& tail = words.separators.back();
    const bool blanksOnly = !tail.empty() && tail.find_first_not_of(' ') == std::string::npos;
    if (!tail.empty() && !blanksOnly)
        return;
    const int n = info.made;
    // The phrase must reach the end of the line. It does not when a word with a leading digit
    // stopped PhrasesAt or when more than four words are left.
    if (i + n != static_cast<int>(words.words.size()))
        return;
    std::string phrase = info.phrases[n];
    if (blanksOnly)
        phrase += ' ';
    // "NEW S" has two words and fits a row NEW SOUTH WALES of three. With a blank typed after it
    // the phrase is "NEW S ", which no longer fits.
    for (int r = 0; table[r].wordCount != 0; ++r)
        if (table[r].wordCount >= n && StartsWith(table[r].full, phrase)) {
            tokens.emplace_back(i, n, kind, r + 1, 0);
            return;
        }
}

}  // namespace

// Returns the place of the entry that matches by abbreviation or expansion, or 0 for none. The
// array must be grouped by ascending first letter and end with an empty string. As cursor only
// moves forward, calls sharing it must ask in ascending first-letter order too.
int FindAbbreviationIndex(const std::string& abbreviation, const std::string& full, const char* const* abbreviations,
                          const char* const* expanded, size_t& cursor) {
    if (abbreviation.empty() || !abbreviations)
        return 0;
    const unsigned char c = static_cast<unsigned char>(abbreviation[0]);
    while (abbreviations[cursor][0] && First(abbreviations[cursor]) < c)
        ++cursor;
    // Walks the letter's entries with k and leaves cursor at their start, so the next abbreviation
    // with that letter sees all of them again.
    for (size_t k = cursor; abbreviations[k][0] && First(abbreviations[k]) == c; ++k) {
        const std::string a = UpperNoDashes(abbreviations[k]);
        const std::string e = expanded ? UpperNoDashes(expanded[k]) : std::string();
        if (abbreviation == a || abbreviation == e || full == a || full == e)
            return static_cast<int>(k);
    }
    return 0;
}

// Uses the same forward-only cursor as FindAbbreviationIndex. Word and value must both match: a
// word known under another value counts as missing, so the caller adds it with its own value too.
bool WordExists(const TypeWordList& list, const std::string& word, int value, size_t& cursor) {
    if (word.empty())
        return false;
    const unsigned char c = static_cast<unsigned char>(word[0]);
    while (cursor < list.size() && !list[cursor].word.empty() &&
           static_cast<unsigned char>(list[cursor].word[0]) < c)
        ++cursor;
    for (size_t k = cursor; k < list.size() && !list[k].word.empty() &&
                            static_cast<unsigned char>(list[k].word[0]) == c;
         ++k)
        if (list[k].value == value && SameNoCase(list[k].word, word))
            return true;
    return false;
}

// Joins two sources into one list of words with code indexes: the full forms of the search table,
// then abbreviations and expansions of the codes that are not found there. Rows without a matching
// code stay in the list with value 0.
void SetAbbreviations(const char* const* abbreviations, const char* const* expanded, const WordAbbr2* table,
                      TypeWordList& list) {
    list.clear();
    // Entry 0 of the code arrays is not used, which leaves 0 free to mean no match.
    size_t cursor = 1;
    int index = 0;
    std::string previous;
    for (int r = 0; table[r].wordCount != 0; ++r) {
        const std::string abbr = table[r].Abbr();
        // Neighbouring rows with the same abbreviation share one lookup, made with the full form
        // of the first of them.
        if (abbr != previous) {
            previous = abbr;
            index = FindAbbreviationIndex(abbr, table[r].full, abbreviations, expanded, cursor);
        }
        list.emplace_back(table[r].full, index);
    }
    size_t seen = 0;
    for (int k = 1; abbreviations && abbreviations[k][0]; ++k) {
        const std::string a = abbreviations[k];
        if (!WordExists(list, a, k, seen))
            list.emplace_back(a, k);
        const std::string e = expanded ? expanded[k] : "";
        if (!e.empty() && !SameNoCase(e, a) && !WordExists(list, e, k, seen))
            list.emplace_back(e, k);
    }
    // LookForTypes does not go back in the list as its phrase grows, so it needs the words in
    // order.
    std::sort(list.begin(), list.end());
}

// Tries the phrases of up to longest words from each word that begins with a letter. The last
// number of a token tells how it matched: 0 exactly, 1 nearly the same, 2 as the beginning of an
// entry.
void LookForTypes(const SearchWords& words, const TypeWordList& list, int kind, int longest,
                  std::vector<SearchToken>& tokens) {
    const int count = static_cast<int>(words.words.size());
    for (int i = 0; i < count; ++i) {
        if (!BeginsWithLetter(words.words[static_cast<size_t>(i)]))
            continue;
        std::string phrase;
        // Set once per starting word and kept while the phrase grows: a longer phrase sorts after
        // its own beginning, so after an exact match the walk goes on from that entry.
        size_t k = 0;
        for (int j = 1; j <= longest && i + j - 1 < count; ++j) {
            if (j > 1)
                phrase += ' ';
            phrase += words.words[static_cast<size_t>(i + j - 1)];
            const bool last = i + j == count;
            for (; k < list.size(); ++k) {
                const std::string& entry = list[k].word;
                if (entry == phrase) {
                    tokens.emplace_back(i, j, kind, list[k].value, 0);
                    break;
                }
                bool exact = false;
                // With an entry TERRACE, TERR counts anywhere in the line, but TE only at its end,
                // where a word may be cut short. Near spellings need at least five characters.
                if (entry.size() > phrase.size() && StartsWith(entry, phrase) && (last || phrase.size() > 2))
                    tokens.emplace_back(i, j, kind, list[k].value, 2);
                else if (phrase.size() >= 5 &&
                         StringsNearlyTheSame(entry.c_str(), phrase.c_str(), exact, true, false))
                    tokens.emplace_back(i, j, kind, list[k].value, 1);
            }
        }
    }
}

// States or regions are matched before the test for glued words, so they count even when attached
// to the word before; postal types and LOT do not.
void LookForHardCodedTokens(const SearchWords& words, std::vector<SearchToken>& tokens, bool nz, bool hasPostalTypes) {
    const int count = static_cast<int>(words.words.size());
    for (int i = 0; i < count; ++i) {
        if (!BeginsWithLetter(words.words[static_cast<size_t>(i)]))
            continue;
        const TokenSearchInfo info = PhrasesAt(words, static_cast<size_t>(i));
        const WordAbbr2* places = nz ? kSearchRegions : kSearchStates;
        const int placeKind = nz ? KindRegion : KindState;
        // Partial matching is only tried when no row matched in full, so a complete name does not
        // also count as the start of a longer one.
        if (!MatchRows(places, info, i, placeKind, tokens))
            MatchPartialLastPhrase(places, words, info, i, placeKind, tokens);
        if (words.GluedToPrevious(static_cast<size_t>(i)))
            continue;
        if (hasPostalTypes)
            MatchRows(kSearchPostalTypes, info, i, KindPostalType, tokens);
        if (words.words[static_cast<size_t>(i)] == "LOT")
            tokens.emplace_back(i, 1, KindLotWord);
    }
}

// Marks words of three or four digits, so 800 passes as well as 0800. Only the form is tested: a
// house number such as 3182 gets the token too.
void LookForPostcodes(const SearchWords& words, std::vector<SearchToken>& tokens) {
    for (size_t i = 0; i < words.words.size(); ++i) {
        const std::string& w = words.words[i];
        if ((w.size() == 3 || w.size() == 4) && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; }))
            tokens.emplace_back(static_cast<int>(i), 1, KindPostcode);
    }
}

// The values in the lists are indexes into the arrays of these codes, so other codes need a new
// Build. Each list is cleared first, so building again adds no duplicates.
void TypeWordLists::Build(const CodeRecs& codes) {
    SetAbbreviations(codes.GetAbbreviatedArray(CodeRecs::AbbrStreetType),
                     codes.GetExpandedArray(CodeRecs::AbbrStreetType), kSearchStreetTypes, streetTypes);
    SetAbbreviations(codes.GetAbbreviatedArray(CodeRecs::AbbrStreetSuffix),
                     codes.GetExpandedArray(CodeRecs::AbbrStreetSuffix), kSearchStreetSuffixes, streetSuffixes);
    SetAbbreviations(codes.GetAbbreviatedArray(CodeRecs::AbbrFlatType), codes.GetExpandedArray(CodeRecs::AbbrFlatType),
                     kSearchFlatTypes, flatTypes);
    SetAbbreviations(codes.GetAbbreviatedArray(CodeRecs::AbbrLevelType),
                     codes.GetExpandedArray(CodeRecs::AbbrLevelType), kSearchLevelTypes, levelTypes);
}

// Codes count from 1, so an absent or empty first entry means there are none.
bool HasPostalTypes(const CodeRecs& codes) {
    const char* first = codes.Abbreviated(CodeRecs::PostalTypes, 1);
    return first && first[0];
}
