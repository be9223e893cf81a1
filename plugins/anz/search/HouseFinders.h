#pragma once

// House and postal finders of the AU/NZ free-text search: the points of the
// found streets that hold the typed house (with its flat, level and suffix),
// keeping the best points of each house, and the postal deliveries (PO box
// style) of the found localities.

#include <cstdint>
#include <vector>

#include "plugins/anz/search/Interpretation.h"
#include "plugins/anz/search/PointComparisons.h"
#include "plugins/anz/search/SearchResult.h"

class PafDb;

class HouseFinders {
public:
    HouseFinders(PafDb& db, bool listSuffixesSeparate, bool nz)
        : db(db), compare(listSuffixesSeparate, nz), separate(listSuffixesSeparate), nz(nz) {}

    // Replaces the streets in results by their houses that fit one of the
    // interpretations; a best street without the typed number stays with bit 50.
    int FindHousesInStreets(std::vector<SearchResult>& results, const std::vector<InputRec>& group);
    // The houses of one street result.
    int FindHousesInStreet(const SearchResult& street, uint64_t streetBits, const std::vector<InputRec>& group,
                           long highest, bool lotTyped, std::vector<SearchResult>& out);
    // The best points of one house.
    void AddHouseResults(const std::vector<SearchResult>& pending, std::vector<SearchResult>& out) const;

    // Postal deliveries of the typed number in the postal groups of the localities.
    int FindPoboxesInLocalities(std::vector<SearchResult>& results, const InputRec& rec);
    // The postal groups of the typed type in the localities.
    int FindPoboxTypesInLocalities(std::vector<SearchResult>& results, const InputRec& rec);
    // New Zealand: the typed postal type and number in every locality.
    int FindPoboxesWithoutLocality(std::vector<SearchResult>& results, const InputRec& rec);

    const PointComparisons& Comparisons() const { return compare; }

private:
    // The smallest comparison over the interpretations, bits 1-3 left out
    // of the choice; the reject mask when none fits.
    uint64_t BestComparison(const PointRec& p, const std::vector<InputRec>& group) const;

    PafDb& db;
    PointComparisons compare;
    bool separate;
    bool nz;
};
