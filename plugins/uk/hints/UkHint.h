#pragma once

// The type-ahead hints and free-text address search of the UK plug-in.
//
// DoHint takes a locality line and an address line and finds the records of
// the set that they describe, best first; DoNextHint hands them out one a
// call as delimited records and an empty text after the last.
//
// Two roads: a whole postcode in the input gives the delivery points of that
// postcode, ranked by the other words. Otherwise the words are looked up in
// the name indexes as tokens (outward codes, post towns, dependent
// localities, streets, street descriptors, PO box numbers), the tokens are
// chained into readings of the input from its end towards its start, and
// each chain gives localities, streets or delivery points
// (UkHintResults.cpp). Every result carries a match penalty (UkMatchPenalty.h).

#include "plugins/uk/UkArfDb.h"
#include "plugins/uk/UkArfRec.h"

#include <string>
#include <string_view>
#include <vector>

class UkHint {
  public:
    struct FoundToken {
        int iFirstWord = 0;
        int iWordCount = 0;
        // 0 outward code, 1 post town, 2 dependent locality, 3 street, 4 street
        // descriptor before a place, 5 street descriptor before a street, 7 PO box number
        int iKind = 0;
        // What the record numbers are: 3 localities, 2 groups, 1 points, 0 none.
        int iLevel = 0;
        std::vector<int> vRecords;  // ascending
        bool bMore = false;         // the search stopped at its maximum
        int End() const { return iFirstWord + iWordCount; }
    };

    // Words to look up: the first position, the number of words, their text.
    struct WordGroup {
        int iFirst = 0;
        int iCount = 0;
        std::string sText;
    };

    enum TokenKind { OutwardCode = 0, PostTown = 1, DependentLocality = 2, Street = 3, DescriptorBeforePlace = 4,
                     DescriptorBeforeStreet = 5, PoBoxNumber = 7 };

    UkHint(UkArfDb* database, const UkSearcherOptions& options) : pDb(database), oOptions(options) {}

    // A new search: 0 or an error code (6508 when the set is not open); the
    // results found before an error stay.
    int DoHint(const char* localityLine, const char* addressLine);
    // The next result's delimited record, or an empty text after the last
    // (the results are then cleared). Always 0.
    int DoNextHint(std::string& out);
    // The delimited form of an empty record: the plug-in keeps no parsed address.
    std::string DoGetParsedAddress() const;
    int DoGetFindStatus() const { return iFindStatus; }

    // The steps of a search, open to the tests.
    void ParseInput(const std::string& localityLine, const std::string& addressLine);
    int LookupByPostcode();
    int LookForTokens();
    int LookFor2ndWordTokens(const std::vector<WordGroup>& groups, size_t startCount, UkArfDb::IndexEnum index,
                             int kind, int level);
    std::vector<WordGroup> GetInputWordsToLookUp(int kind) const;
    void RemoveRedundantTokens();

    // The token road (UkHintResults.cpp).
    int LookupByAddress();
    int PutFoundTokensTogether();
    int AddResults(const std::vector<int>& chain, int end);
    int AddLocalityResults(const std::vector<int>& localities, int end);
    int AddGroupResults(const std::vector<int>& streets, int end);
    int AddPointResults(const std::vector<int>& points, int end);
    // Set to 0 the numbers of the first list that lie in none of the localities.
    int IntersectListsGL(std::vector<int>& streets, const std::vector<int>& localities);
    int IntersectListsPL(std::vector<int>& points, const std::vector<int>& localities);
    int LookForPointsInGroup(UkArfRec record, int end);
    int LookForPointsInLocality(UkArfRec record, int end);
    int LookupByBuilding();
    void GroupResultsTogether();

    const std::vector<std::string>& Words() const { return vWords; }
    int MainWordCount() const { return iMainWordCount; }
    int PoBoxPosition() const { return iPoBoxPosition; }
    const std::string& Postcode() const { return sPostcode; }
    const std::vector<FoundToken>& Tokens() const { return vTokens; }
    const std::vector<UkArfRec>& Results() const { return vResults; }

  private:
    int Search(UkArfDb::IndexEnum index, const std::string& text, UkArfDb::SearchEnum kind, FoundToken& token);
    void AddToken(int first, int count, int kind, int level, std::vector<int> records, bool more);
    // Looks up every group in the index and adds a token for each that finds records.
    int LookUpGroups(const std::vector<WordGroup>& groups, UkArfDb::IndexEnum index, int kind, int level);
    void AddDescriptorTokens(int kind);
    int PointPenaltiesAgainstHead(const UkArfRec& record, int tail, bool tailOutOfLine, bool tailNotFromFirst,
                                  int wordsEnd);
    // The points of a street the words before end describe, with the words of the street and its locality.
    int LookForPointsInGroup(const UkArfRec& record, const std::vector<std::string>& recordWords, int end);
    void CutAboveFour();
    void RemoveDuplicates();
    void SortByPenaltyFrom(size_t base);

    UkArfDb* pDb;
    const UkSearcherOptions& oOptions;
    size_t iCursor = 0;
    std::vector<UkArfRec> vResults;
    int iFindStatus = 0;
    std::vector<std::string> vWords;  // an empty word is a separator
    int iMainWordCount = 0;           // words from the address line, with the separator after them
    int iPoBoxPosition = -1;
    std::string sPostcode;
    std::vector<FoundToken> vTokens;
    std::vector<std::string_view> vPointWords;  // room for the words of one point
};
