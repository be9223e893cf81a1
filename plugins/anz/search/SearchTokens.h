#pragma once

// All tokens of a typed line for the AU/NZ free-text search: the finders run
// in a fixed order, since the number finder reads the type, postal and LOT
// tokens and the building and POI finders read all earlier ones.

#include <string>
#include <vector>

#include "plugins/anz/search/FixedWordTokens.h"
#include "plugins/anz/search/SearchWords.h"
#include "plugins/anz/search/TokenCombinations.h"

class LocalityWordCache;
class PafDb;

// Fills tokens (emptied first) with every token of the words: 0, 7001 when
// Locality.tin, Street.tin or (nz) State.tin is missing, or a read error.
// The engine's cache of locality words, when given, is used and filled.
int LookForTokens(PafDb& db, const SearchWords& words, const TypeWordLists& lists,
                  const std::vector<std::string>& poiFiles, bool nz, std::vector<SearchToken>& tokens,
                  LocalityWordCache* cache = nullptr);
