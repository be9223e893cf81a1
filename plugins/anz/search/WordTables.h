#pragma once

// The built-in word tables of the AU/NZ free-text search: states, regions,
// street types and suffixes, flat and level types, and postal delivery types.

#include <cstdint>

// A full form and its abbreviation (empty when the full form is itself the
// abbreviation); a row of word count 0 ends a table.
struct WordAbbr2 {
    int32_t wordCount;
    char full[31];
    char abbr[5];
    const char* Abbr() const { return abbr[0] ? abbr : full; }
};

// A postal delivery type: its name, its code (empty when the name is the code)
// and whether it takes a number (0 no, 1 yes, 2 the community mail bags).
struct WordAbbr1 {
    int32_t wordCount;
    int32_t numberUsage;
    char name[25];
    char code[19];
    const char* Abbr() const { return code[0] ? code : name; }
};

extern const WordAbbr2 kSearchStates[];
extern const WordAbbr2 kSearchRegions[];
extern const WordAbbr2 kSearchStreetSuffixes[];
extern const WordAbbr2 kSearchLevelTypes[];
extern const WordAbbr2 kSearchFlatTypes[];
extern const WordAbbr2 kSearchStreetTypes[];
extern const WordAbbr1 kSearchPostalTypes[];

// The number of rows of a table (before its end row).
int TableRows(const WordAbbr2* table);
int TableRows(const WordAbbr1* table);
