#pragma once

// Type-ahead hints of the US plug-in: a free-text address typed so far (a
// locality line and an address line) becomes words, the words tokens (ZIP
// codes, states, cities, streets, suffixes, directions, PO BOX, house, unit
// and PO box numbers), the tokens readings that cover the whole input, and
// the readings scored, de-duplicated candidates (localities, streets in
// localities, PO box groups) with a percent score each. One object per
// searcher, one call at a time; the database is shared and only read.

#include "plugins/anz/search/TokenCombinations.h"
#include "plugins/us/UsArfDb.h"
#include "plugins/us/UsArfRec.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct UsWordRow;

// Token kinds of the hints (kinds 5 and 12 do not occur).
namespace UsHintKind {
constexpr int State = 1, Zip = 2, City = 3, CityBeginning = 4, Street = 6, StreetBeginning = 7, Suffix = 8,
              PreDirection = 9, PostDirection = 10, PoBox = 11, PoBoxNumber = 13, HouseNumber = 14, UnitType = 15,
              UnitNumber = 16;
}

// The group of a kind: a reading holds at most one token of a group.
int HintTokenGroup(int kind);

// Word comparisons of the hints (the UK hints use them too).
// 0 for up to 2 characters, 1 for 3 to 5, 2 for 6 to 9, 3 beyond.
int WordLengthClass(const std::string& text);
// Whether a typed word matches a name within the allowed number of edits;
// differences gets the edits found.
bool WordsMatchWithin(const std::string& typed, const std::string& name, int allowed, int& differences);
// Penalty bits of a city typed only as the beginning of a name.
uint64_t UsLocalityPrefixMatchFlags(const std::string& typed);

class UsHint {
  public:
    struct ResultRec {
        ResultRec() = default;
        ResultRec(const UsArfRec& record, uint64_t b) : rec(record), bits(b) {}
        bool operator<(const ResultRec& other) const;

        UsArfRec rec;
        uint64_t bits = 0;
        float score = 0;
    };

    // The reading of one combination.
    struct InputRec {
        void Clear() { *this = InputRec(); }

        std::string state, city, zipCode, zipExtension, street, suffix, preDirection, postDirection, poBoxType,
            houseNumber, unitType, unitNumber;
        long poBoxNumber = 0;
        uint32_t orderFlags = 0;
        int suffixGrade = 0;
        bool cityMore = false;
        bool streetMore = false;
        const std::vector<TokenMatch>* cityRecords = nullptr;
        const std::vector<TokenMatch>* streetRecords = nullptr;
        const std::vector<TokenMatch>* suffixRecords = nullptr;
        uint64_t localityBits = 0;
        uint64_t streetBits = 0;
    };

    UsHint(UsArfDb* database, const UsSearcherOptions& options);

    // The locality line, then the address line: 0 (also when nothing is
    // found), 6508 without an open set, 6516 without the street index, or a
    // read error.
    int DoHint(const char* localityLine, const char* addressLine);
    // The next result in delimited form; "" after the last one.
    int DoNextHint(std::string& out);
    std::string DoGetParsedAddress() const;
    int DoGetFindStatus() const { return iFindStatus; }

    // Tests: the most record numbers an index look-up gives (500; 3 to 500,
    // a look-up that fills it is cut) and whether streets of cities with very
    // many streets are read through the first-character index.
    void SetLookupSize(int size);
    void UseFirstCharacterRanges(bool use) { bFirstCharacterRanges = use; }

    // What the last DoHint found, for tests and the fuzz target.
    const std::vector<std::string>& Words() const { return vWords; }
    const std::vector<std::string>& Separators() const { return vSeparators; }
    const std::vector<SearchToken>& Tokens() const { return vTokens; }
    const std::vector<TokenCombination>& Combinations() const { return vCombinations; }
    const std::vector<ResultRec>& Results() const { return vResults; }
    std::string ComposeTokenWord(const SearchToken& token) const;

    // The score of a set of penalty bits (a product of the bits' factors).
    static float AssignPercentScore(uint64_t bits);
    // The percent text of the bits: "91%"; "" for a score of 0.
    static std::string PercentText(uint64_t bits);

  private:
    void SplitHintInput(const char* localityLine, const char* addressLine);
    bool TouchesPrevious(int i) const { return vGlued[static_cast<size_t>(i)]; }
    bool TouchesNext(int i) const { return vGlued[static_cast<size_t>(i) + 1]; }
    int WordCount() const { return static_cast<int>(vWords.size()); }
    const std::string& Word(int i) const { return vWords[static_cast<size_t>(i)]; }

    int LookForTokens();
    void LookForPostcodes();
    int LookForLocalityNames();
    int LookForStreetNames();
    void LookForTypes(const UsWordRow* table, int kind, int maxWords, bool addressLineOnly);
    void DuplicateTokens(int from, int to);
    void LookForNumbers();
    int LocRecnosFromSynRecnos(const int* values, int count, std::vector<TokenMatch>& pairs);

    void ScoreOrders();
    int FindAddresses();
    const SearchToken* ExtractToken(std::vector<int32_t>& list, int kind, std::string* text) const;
    void ExtractLocalityTokens(std::vector<int32_t>& list, InputRec& in) const;
    void ExtractStreetTokens(std::vector<int32_t>& list, InputRec& in) const;
    // A group record, read once (the readings of an input, and the next
    // keystrokes, share many).
    int ReadGroup(int n, const UsGroupRec*& group);
    int ReadCities(std::vector<ResultRec>& results, const InputRec& in);
    int ReadByPostcode(std::vector<ResultRec>& results, const InputRec& in);
    int IntersectLocalitiesAndStreets(std::vector<ResultRec>& results, const InputRec& in);
    int FindStreetsInLocalities(std::vector<ResultRec>& results, const InputRec& in);
    // The groups of the street names one edit from the typed name at its
    // first character (sorted); -1 when a look-up cannot be held.
    int OtherFirstCharacterGroups(const std::string& typed, std::vector<int>& groups);
    int ReadStreets(std::vector<ResultRec>& results, const InputRec& in);
    int FindStreets(std::vector<ResultRec>& results, const InputRec& in);
    int FindPoboxTypesInLocalities(std::vector<ResultRec>& results, const InputRec& in);

    int CompareLocalitiesAndSynonyms(UsArfRec& rec, const InputRec& in, uint64_t& bits);
    uint64_t CompareLocality(const UsArfRec& rec, const InputRec& in) const;
    uint64_t CompareStreets(const UsGroupRec& group, const InputRec& in) const;
    uint64_t CompareStreetTypeAndSuffix(const InputRec& in, const std::string& suffix, const std::string& pre,
                                        const std::string& post) const;
    bool SameStreetType(const InputRec& in, const std::string& suffix) const;

    void AssignPercentScores();
    void OrderResults();

    UsArfDb* pDb;
    const UsSearcherOptions& oOptions;
    std::vector<std::string> vWords;
    int iAddressLineWords = 0;
    std::vector<std::string> vSeparators;
    std::vector<bool> vGlued;
    size_t iNextResult = 0;
    std::vector<ResultRec> vResults;
    int iFindStatus = 0;
    std::vector<SearchToken> vTokens;
    std::vector<TokenCombination> vCombinations;
    std::vector<int> vBuffer;  // index look-ups
    int iLookupSize = 500;
    bool bFirstCharacterRanges = true;
    std::unordered_map<int, UsGroupRec> mGroups;  // group records read, by number
    uint64_t iGroupsSerial = 0;                   // the open they were read in
};
