#pragma once

// The free-text address search of the AU/NZ plug-in. A user types an address
// as one line, its parts in any order, with abbreviations, typing errors and a
// last word cut short; BeginAddressSearch_ finds every token of the line,
// every reading of the whole line as tokens that an address can have, the
// records of each reading, and keeps the addresses best first with their
// percent scores; GetNextAddressSearch_ returns them one per call.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/search/HouseFinders.h"
#include "plugins/anz/search/Interpretation.h"
#include "plugins/anz/search/NameTokens.h"
#include "plugins/anz/search/PlaceFinders.h"
#include "plugins/anz/search/SearchResult.h"
#include "plugins/anz/search/SearchTokens.h"
#include "plugins/anz/search/SearchWords.h"
#include "plugins/anz/search/TokenCombinations.h"

class PafDb;
class StanRtWrapper;

class AnzSearch {
public:
    // The most readings one search puts together, unless set otherwise.
    static constexpr size_t kDefaultMaxTokenCombinations = 100000;

    AnzSearch(PafDb& db, const FindPafOptions& options, void* listObject, StanRtWrapper& stanRt, bool nz);

    // One search: 0, or 633, 690 (with its text), 608 (too many readings or
    // the time limit, with the cause), 7001 or a read error.
    int BeginAddressSearch_(const char* input, std::string& error);
    // The next result into out; 0 with out empty after the last.
    int GetNextAddressSearch_(std::string& out, std::string& error);

    // Bounds of one search: the most readings, and the clock the time limit
    // ("TimeLimit" seconds, 0 none) is measured with (seconds).
    void SetMaxTokenCombinations(size_t most) { maxCombinations = most; }
    void SetClock(std::function<double()> seconds) { clock = std::move(seconds); }

    // The found results, best first (after a search).
    const std::vector<SearchResult>& Results() const { return results; }
    const std::vector<SearchToken>& FoundTokens() const { return foundTokens; }
    const std::vector<TokenCombination>& Combinations() const { return combinations; }

    static bool CompareRecnosAndScore(const SearchResult& a, const SearchResult& b);
    static bool SameRecnos(const SearchResult& a, const SearchResult& b);
    bool CompareResultsFunction(const SearchResult& a, const SearchResult& b) const;

private:
    bool TimeUp() const;
    int FindByUnitOrLevel();
    int FindByUnitOrLevel_(const std::vector<InputRec>& list);
    int FindAddresses();
    int FindStreetsAndHouses(std::vector<SearchResult>& r, const InputRec& rec, const std::vector<InputRec>& group);
    int FindByBuildingName(std::vector<SearchResult>& r, const InputRec& rec, const std::vector<InputRec>& group);
    int FindByPointOfInterest(std::vector<SearchResult>& r, const InputRec& rec);
    void AssignPercentScores();
    int PopulateGeocodes();
    int PopulateInfoForPriorities();

    PafDb& db;
    const FindPafOptions& options;
    void* listObject;
    StanRtWrapper& stanRt;
    bool nz;
    std::vector<GeocodeBuffer> geocodeBuffers;
    SearchWords words;
    int nextResult = 0;
    std::vector<SearchResult> results;
    bool listDeeper = false;
    bool geocodesFilled = false;
    std::vector<FindPafOptions::ResultPriority> priorities;
    std::vector<SearchToken> foundTokens;
    std::vector<TokenCombination> combinations;
    TypeWordLists typeLists;
    LocalityWordCache localityWords;
    size_t maxCombinations = kDefaultMaxTokenCombinations;
    std::function<double()> clock;
    double started = 0;
};
