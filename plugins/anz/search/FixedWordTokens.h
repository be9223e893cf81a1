#pragma once

// Finders of the AU/NZ free-text search for the parts whose words are fixed:
// street types and suffixes, flat and level types (from the built-in tables
// and the reference file's code table), states or regions, postal delivery
// types, the word LOT and postcodes.

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/anz/search/SearchWords.h"
#include "plugins/anz/search/TokenCombinations.h"
#include "plugins/anz/search/WordTables.h"

// One entry of a type word list: a word and the index of its entry in the
// code table of that type (0: the code table has none).
struct StringInt {
    std::string word;
    int32_t value = 0;
    StringInt() = default;
    StringInt(std::string w, int32_t v) : word(std::move(w)), value(v) {}
    bool operator<(const StringInt& other) const { return word < other.word; }
};
using TypeWordList = std::vector<StringInt>;

class CodeRecs;

// The four type word lists, built once from the built-in tables and the
// reference file's code table.
struct TypeWordLists {
    TypeWordList streetTypes, streetSuffixes, flatTypes, levelTypes;
    bool Empty() const { return streetTypes.empty(); }
    void Build(const CodeRecs& codes);
};

// Whether the reference file's code table holds postal delivery types.
bool HasPostalTypes(const CodeRecs& codes);

// Builds a type word list from a built-in table and the code table's
// abbreviations and full forms of the type (entries from 1, ended by an empty
// entry; either may be null), sorted by word.
void SetAbbreviations(const char* const* abbreviations, const char* const* expanded, const WordAbbr2* table,
                      TypeWordList& list);
// The code-table index of an abbreviation (0 when none); the cursor only moves
// forward.
int FindAbbreviationIndex(const std::string& abbreviation, const std::string& full, const char* const* abbreviations,
                          const char* const* expanded, size_t& cursor);
// Whether the list holds the word (any case) with the value, looked for from
// the cursor on; the cursor only moves forward.
bool WordExists(const TypeWordList& list, const std::string& word, int value, size_t& cursor);

// Type tokens of one kind: phrases of up to longest words equal to a type
// word (quality 0), one edit from one (1) or the beginning of one (2).
void LookForTypes(const SearchWords& words, const TypeWordList& list, int kind, int longest,
                  std::vector<SearchToken>& tokens);
// States (or, nz, regions), postal delivery types (when the reference file
// has them) and the word LOT.
void LookForHardCodedTokens(const SearchWords& words, std::vector<SearchToken>& tokens, bool nz, bool hasPostalTypes);
// Every word of three or four digits.
void LookForPostcodes(const SearchWords& words, std::vector<SearchToken>& tokens);
