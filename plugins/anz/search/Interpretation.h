#pragma once

// Interpretation records of the AU/NZ free-text search: one reading of the
// line as address parts (state, locality, street, numbers, flat, level ...),
// filled from the tokens of a token combination, and the grouping of the
// readings that differ only in their house, flat, level, lot and building
// parts.

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/anz/search/SearchWords.h"
#include "plugins/anz/search/TokenCombinations.h"

class CodeRecs;

struct InputRec {
    std::string state, city, locality, lobby;
    // New Zealand: the region typed (a key of the region town lists), whose
    // towns the records of the reading must be in.
    std::string region;
    std::string streetName, streetType, streetSuffix, postalType;
    std::string lotNumber, postalNumberPrefix, postalNumberSuffix;
    std::string poiName, buildingName, levelType, levelNumber, flatType, flatNumber;
    int32_t postcode = 0;
    int32_t streetNumber1 = 0;
    int32_t streetNumber2 = 0;
    int32_t postalNumber = 0;
    std::string streetNumberSuffix1, streetNumberSuffix2, streetNumberPrefix;
    bool hasLotWord = false;
    uint32_t orderFlags = 0;
    uint32_t streetTypeMatch = 0;
    bool localityTooMany = false, cityTooMany = false, lobbyTooMany = false, streetTooMany = false,
         buildingTooMany = false;
    // The matches of the tokens taken (not owned: valid while the tokens live).
    const std::vector<TokenMatch>* localityMatches = nullptr;
    const std::vector<TokenMatch>* cityMatches = nullptr;
    const std::vector<TokenMatch>* lobbyMatches = nullptr;
    const std::vector<TokenMatch>* streetMatches = nullptr;
    const std::vector<TokenMatch>* buildingMatches = nullptr;
    const std::vector<TokenMatch>* poiMatches = nullptr;
    const std::vector<TokenMatch>* streetTypeMatches = nullptr;
    uint64_t localityPenalty = 0;
    uint64_t streetPenalty = 0;
    int32_t lastToken = -1;

    void Clear() { *this = InputRec(); }
};

// The region town-list key of a row of the search's region table (1 the
// first row): HAWKE'S BAY for either spelling of it, MANAWATU-WANGANUI for the
// two words; empty for no row.
std::string RegionKeyOfRow(int row);

// A house number as prefix, number and suffix (A12B: A, 12, B).
void SplitHouseNumber(const std::string& text, std::string& prefix, int32_t& number, std::string& suffix);
// A postal delivery number as prefix, number and suffix, blanks trimmed
// around the number; number 0 and both texts empty without a digit.
void SplitPostalNumber(const std::string& text, std::string& prefix, int32_t& number, std::string& suffix);

// Fills interpretation records from the tokens of a reading; every extractor
// takes the tokens it uses out of the list.
class Extractors {
public:
    Extractors(const SearchWords& words, const std::vector<SearchToken>& tokens, const CodeRecs& codes, bool nz)
        : words(words), tokens(tokens), codes(codes), nz(nz) {}

    // The first token of the list with the kind, its text into text when given.
    const SearchToken* ExtractToken(std::vector<int32_t>& list, int kind, std::string* text, bool erase) const;
    void ExtractLocalityTokens(std::vector<int32_t>& list, InputRec& rec) const;
    void ExtractStreetTokens(std::vector<int32_t>& list, InputRec& rec) const;
    void ExtractBuildingTokens(std::vector<int32_t>& list, InputRec& rec) const;
    void ExtractHouseLevelUnitTokens(std::vector<int32_t>& list, InputRec& rec) const;

    // One record per reading of the run of readings that share the address
    // part of the reading at index (copies of base with the house, flat,
    // level, lot and building parts of each); index moves to the run's last
    // reading. Without buildings only readings with a house or lot number.
    void GroupSimilarCombinations(std::vector<InputRec>& out, const InputRec& base,
                                  const std::vector<TokenCombination>& combinations, size_t& index,
                                  bool buildings) const;

private:
    const SearchWords& words;
    const std::vector<SearchToken>& tokens;
    const CodeRecs& codes;
    bool nz;
};
