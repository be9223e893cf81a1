#pragma once

// The number tokens of the AU/NZ free-text search: every part of an address
// that the numbers of a line and the short words beside them could be (house
// number, end of a range, lot, level, flat and postal delivery numbers), and
// ordinal level numbers (FIRST, 3RD). They run after the type, postal and LOT
// finders, whose tokens they consult.

#include <vector>

#include "plugins/anz/search/SearchWords.h"
#include "plugins/anz/search/TokenCombinations.h"

// Whether a token of one of the kinds ends right before word q (q > 0).
bool PrecededByKinds(const std::vector<SearchToken>& tokens, int q, std::initializer_list<int> kinds);
// Whether a one-word flat type or level type token starts at word q.
bool IsLevelOrUnitType(const std::vector<SearchToken>& tokens, int q);

// Appends the house, second house, lot, level, flat and (when the reference
// file has postal delivery types) postal delivery number tokens. nz: the New
// Zealand rules (CA12 house numbers, BA/BB three-letter suffixes, 12 34 postal
// numbers).
void LookForNumbers(const SearchWords& words, std::vector<SearchToken>& tokens, bool nz, bool hasPostalTypes);
// Appends the ordinal level numbers: FIRST to TWENTIETH, and a number 1-100
// with its own suffix glued to it (1ST, 22ND, 13TH).
void LookForOrdinals(const SearchWords& words, std::vector<SearchToken>& tokens);
