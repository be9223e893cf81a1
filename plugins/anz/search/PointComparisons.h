#pragma once

// Comparisons of a typed interpretation with the points (delivery points) of
// the reference file for the AU/NZ free-text search: house numbers and
// ranges, suffixes and prefixes, flats and levels, postal numbers, and which
// points make one house.

#include <cstdint>
#include <string>

#include "plugins/anz/search/Interpretation.h"

struct PointRec;

// L, LEVEL, FL or FLOOR.
bool IsFloorWord(const std::string& text);
// Bit 5 when a typed flat type and a point's differ (nz: as texts; else
// FLAT, UNIT, APT, F, U and none are one kind, RM and ROOM another).
uint64_t UnitTypeDifferenceBit(const std::string& typed, const char* point, bool nz);
// Whether the decimal text of a begins with that of b.
bool NumberStartsWith(long a, long b);

class PointComparisons {
public:
    PointComparisons(bool listSuffixesSeparate, bool nz) : separate(listSuffixesSeparate), nz(nz) {}

    // The parts of a house that count as secondary (flats, levels and, with
    // suffixes not listed separately, suffixes and prefixes).
    uint64_t SecondaryMask() const { return separate ? 0x370 : 0x1F70; }

    uint64_t ComparePoints(const PointRec& p, const InputRec& i, bool buildingTest) const;
    uint64_t CompareHouseNumbers(const PointRec& p, const InputRec& i) const;
    uint64_t CompareHouseSuffixes(const PointRec& p, const InputRec& i) const;
    uint64_t CompareUnitAndLevel(const PointRec& p, const InputRec& i) const;
    uint64_t ComparePoNumbers(const PointRec& p, const InputRec& i) const;
    // Whether p belongs to the house whose first point is q.
    bool SameHouseNumber(const PointRec& p, const PointRec& q) const;
    bool HasSecondaryInfo(const InputRec& i) const;
    bool HasSecondaryInfo(const PointRec& p) const;

private:
    bool separate;
    bool nz;
};
