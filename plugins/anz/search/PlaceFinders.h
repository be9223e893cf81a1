#pragma once

// Locality and street finders of the AU/NZ free-text search: the localities
// of an interpretation (by its locality, town, lobby tokens or postcode),
// their neighbours, and the streets in them or, without localities, the
// streets of the street token with their localities checked. Each result
// carries penalty bits saying how well the record fits; the reject bit drops it.

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/anz/search/Interpretation.h"
#include "plugins/anz/search/SearchResult.h"
#include "plugins/anz/search/StreetWords.h"

class CodeRecs;
class PafDb;

constexpr uint64_t kRejectMask = PenaltyBit(54);

// How a typed name fits a record's name.
enum NameFit { NameEqual, NameBeginning, NameSimilar, NameLaterWord, NameNoMatch };
NameFit CompareNames(const std::string& typed, const char* name, const int* allowedDifferences);


class PlaceFinders {
public:
    // allowedDifferences: 30 entries by word length (the searcher's table).
    PlaceFinders(PafDb& db, const int* allowedDifferences, bool nz) : db(db), allowed(allowedDifferences), nz(nz) {}

    int ReadByPostcode(std::vector<SearchResult>& results, const InputRec& rec);
    int ReadLocalities(std::vector<SearchResult>& results, const InputRec& rec);
    int ReadCities(std::vector<SearchResult>& results, const InputRec& rec);
    int ReadLobbies(std::vector<SearchResult>& results, const InputRec& rec);
    int AddBorderLocalities(std::vector<SearchResult>& results, const InputRec& rec);
    int IntersectLocalitiesAndStreets(std::vector<SearchResult>& results, const InputRec& rec);
    int FindStreetsInLocalities(std::vector<SearchResult>& results, const InputRec& rec);
    int ReadStreets(std::vector<SearchResult>& results, const InputRec& rec);

    uint64_t CompareLocality(const PafRec& record, const InputRec& rec) const;
    int CompareLocalitiesAndSynonyms(PafRec& record, const InputRec& rec, uint64_t& bits);
    uint64_t CompareStreets(const PafRec& record, const InputRec& rec) const;
    uint64_t CompareStreetTypeAndSuffix(const InputRec& rec, const char* type, const char* suffix) const;
    bool SameStreetType(const InputRec& rec, const char* type) const;

private:
    // The penalty of a typed town against a record's town (the state field).
    uint64_t CityBits(const InputRec& rec, const char* town) const;
    // The street name, type and suffix a record is compared by: its
    // alternate name when it has one.
    static const char* StreetNameOf(const PafRec& r);
    static const char* StreetTypeOf(const PafRec& r);
    static const char* StreetSuffixOf(const PafRec& r);
    // Applies the number-word and spelling tests of a typed street name to a
    // record; false drops it.
    bool StreetNameFits(const InputRec& rec, const PafRec& record, uint64_t& flags) const;

    PafDb& db;
    const int* allowed;
    bool nz;
};
