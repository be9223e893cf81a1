// Houses in streets and postal deliveries in localities.

#include "plugins/anz/search/HouseFinders.h"

#include <algorithm>
#include <cstring>

#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/search/PlaceFinders.h"

namespace {

constexpr uint64_t kMarkers = 0xE;  // bits 1-3: good unit or level matches

bool Has(uint64_t bits, int n) {
    return (bits & PenaltyBit(n)) != 0;
}

}  // namespace

// Smaller values are better, but bits 1-3 mark good matches and must not count against a point.
// With 0x44 first and 0x42 second both weigh 0x40, so the earlier one stays. The returned value
// still carries its marker bits, which the callers need to choose between units and levels. An
// empty group gives the reject mask.
uint64_t HouseFinders::BestComparison(const PointRec& p, const std::vector<InputRec>& group) const {
    uint64_t best = kRejectMask;
    for (const InputRec& i : group) {
        const uint64_t c = compare.ComparePoints(p, i, true);
        if (c != kRejectMask && (best == kRejectMask || (c & ~kMarkers) < (best & ~kMarkers)))
            best = c;
    }
    return best;
}

// Takes the streets out of results by a swap and fills it again with houses. A non-zero return
// code from a read ends the work at once, leaving in results only the houses gathered so far.
int HouseFinders::FindHousesInStreets(std::vector<SearchResult>& results, const std::vector<InputRec>& group) {
    std::vector<SearchResult> streets;
    streets.swap(results);
    // The largest number typed in any interpretation lets the scan of a street stop early; it
    // stays 0 when no interpretation has a number, which switches that limit off.
    long highest = 0;
    bool lotTyped = false, everyFlagged = !group.empty();
    for (const InputRec& i : group) {
        highest = std::max<long>(highest, std::max(i.streetNumber1, i.streetNumber2));
        lotTyped = lotTyped || i.hasLotWord;
        everyFlagged = everyFlagged && (i.orderFlags & 0x30) != 0;
    }
    uint64_t bestStreet = kRejectMask;
    for (const SearchResult& s : streets)
        bestStreet = std::min(bestStreet, s.penalty);
    bool bestHadHouses = false;
    std::vector<SearchResult> side;
    for (const SearchResult& s : streets) {
        std::vector<SearchResult> houses;
        if (int rc = FindHousesInStreet(s, s.penalty, group, highest, lotTyped, houses))
            return rc;
        if (!houses.empty()) {
            results.insert(results.end(), houses.begin(), houses.end());
            if (s.penalty == bestStreet)
                bestHadHouses = true;
        } else if (!bestHadHouses && s.penalty == bestStreet && !everyFlagged) {
            // A best street without houses is held back, not added, because a later street of
            // equal penalty may still have the number. If streets A and B tie and only B holds 12,
            // A is dropped at the end. No street is held back when every interpretation has one of
            // the order flags in 0x30.
            side.push_back(s);
            side.back().penalty |= PenaltyBit(50);
        }
    }
    if (!bestHadHouses)
        results.insert(results.end(), side.begin(), side.end());
    return 0;
}

// Walks the points in record order and collects those of one house in pending until the house
// number changes, then lets AddHouseResults choose among them. This relies on points of one house
// lying next to each other and on first numbers rising through the group.
int HouseFinders::FindHousesInStreet(const SearchResult& street, uint64_t streetBits,
                                     const std::vector<InputRec>& group, long highest, bool lotTyped,
                                     std::vector<SearchResult>& out) {
    out.clear();
    std::vector<SearchResult> pending;
    PointRec current;
    bool haveCurrent = false, houseMatched = false;
    for (uint32_t n = street.rec.Group.FirstPointRecno; n < street.rec.Group.EndPointRecno; ++n) {
        SearchResult r = street;
        if (int rc = db.ReadPointRec(n, r.rec))
            return rc;
        PointRec& p = r.rec.Point;
        // With 12 typed in a street of 10, 12 and 14-16, the scan ends at 14. With 16 typed the
        // range is still reached, since only its first number, 14, is compared. The break leaves
        // the loop and not the method, so the last house is still handed on below.
        if (highest != 0 && p.StreetNumber1 > static_cast<unsigned long long>(highest))
            break;
        const bool starts = !haveCurrent || !compare.SameHouseNumber(p, current);
        if (starts) {
            current = p;
            haveCurrent = true;
            AddHouseResults(pending, out);
            pending.clear();
            houseMatched = false;
        }
        uint64_t best = kRejectMask;
        // The first point decides for its house: when it is rejected, the later ones are skipped
        // without a comparison. The exception is a typed LOT, where a point with both a street
        // number and a lot number is compared on its own.
        if (starts || houseMatched || (lotTyped && p.StreetNumber1 && p.LotNumber[0])) {
            best = BestComparison(p, group);
            if (starts && best != kRejectMask)
                houseMatched = true;
        }
        if (best == kRejectMask)
            continue;
        p.FinalAddressFlag = true;
        // A second fitting point means the house alone no longer names a single address, so the
        // first point loses its final mark even if the second is not kept.
        if (!starts && pending.size() == 1)
            pending[0].rec.Point.FinalAddressFlag = false;
        r.penalty = streetBits | best;
        if (p.StreetNumber1 && p.LotNumber[0] && !Has(best, 14)) {
            pending.push_back(r);
        } else if (starts) {
            // The first point stands for the whole house when its flat or level does not fit what
            // was typed. For 5 typed against 1/5, the flat is cleared and the result is plain 5,
            // not final, instead of a unit nobody asked for.
            if ((best & compare.SecondaryMask()) && compare.HasSecondaryInfo(p)) {
                p.FinalAddressFlag = false;
                p.ClearSecondaryInfo(!separate);
            }
            pending.push_back(r);
        } else if (Has(best, 4) || (best & kMarkers) ||
                   (!separate && p.StreetNumberSuffix1[0] && (best & 0x1C00))) {
            pending.push_back(r);
        }
    }
    // No change of house number follows the last house, so its points have to be handed on here.
    AddHouseResults(pending, out);
    return 0;
}

// Works in two passes: the first finds out which kinds of match the house has, the second keeps
// the points with the strongest kind. With 2/5 typed, the point whose unit matched passes and the
// points without a unit match are dropped.
void HouseFinders::AddHouseResults(const std::vector<SearchResult>& pending, std::vector<SearchResult>& out) const {
    bool anySecondaryMatched = false, anyUnit = false, anyUnitTypeOk = false, anyLevel = false,
         anyFullLevel = false, anyUnitAndLevel = false, suffixPoint = false;
    for (const SearchResult& r : pending) {
        const uint64_t b = r.penalty;
        // Bit 1 or 4 counts as a unit match and bit 2 or 3 as a level match; bits 2 and 3 together
        // make a full level match, which is preferred over either alone.
        const bool unit = (b & 0x12) != 0, level = (b & 0xC) != 0;
        // A point that still has its flat or level and carries none of the bits 4, 5, 6, 8 and 9
        // fits fully, and then the bare house is no longer let through by the first rule below.
        anySecondaryMatched = anySecondaryMatched || (compare.HasSecondaryInfo(r.rec.Point) && !(b & 0x370));
        anyUnit = anyUnit || unit;
        anyUnitTypeOk = anyUnitTypeOk || (unit && !Has(b, 5));
        anyLevel = anyLevel || level;
        anyFullLevel = anyFullLevel || (b & 0xC) == 0xC;
        anyUnitAndLevel = anyUnitAndLevel || (unit && level);
        suffixPoint = suffixPoint || (!separate && !(b & 0x1C00) && r.rec.Point.StreetNumberSuffix1[0]);
    }
    for (const SearchResult& r : pending) {
        const uint64_t b = r.penalty;
        if (Has(b, 14))
            continue;
        const bool unit = (b & 0x12) != 0, level = (b & 0xC) != 0;
        bool passes;
        // The order of the rules matters. A bare house passes while no flat or level fitted fully;
        // next, if some point matches in both unit and level, the others must do so too; only then
        // is one kind of match enough, with a unit free of bit 5 going before one that has it.
        if (!compare.HasSecondaryInfo(r.rec.Point) && !anySecondaryMatched)
            passes = true;
        else if (anyUnitAndLevel)
            passes = unit && level;
        else
            passes = (anyUnitTypeOk && unit && !Has(b, 5)) || (anyUnit && !anyUnitTypeOk && unit) ||
                     (anyFullLevel && (b & 0xC) == 0xC) || (anyLevel && !anyFullLevel && level) ||
                     (suffixPoint && !(b & 0x1C00) && r.rec.Point.StreetNumberSuffix1[0]);
        if (passes)
            out.push_back(r);
    }
}

// Replaces the localities by their deliveries. It expects the postal groups ahead of the street
// groups, since the first group with a street name ends the locality. Localities with penalty bit
// 43 are left out.
int HouseFinders::FindPoboxesInLocalities(std::vector<SearchResult>& results, const InputRec& rec) {
    std::vector<SearchResult> localities;
    localities.swap(results);
    for (const SearchResult& l : localities) {
        if (Has(l.penalty, 43))
            continue;
        for (uint32_t g = l.rec.Locality.FirstGroupRecno; g < l.rec.Locality.EndGroupRecno; ++g) {
            SearchResult group = l;
            // The copy may carry a point from the locality result, and the group itself can become
            // a result, so the point is emptied first.
            group.rec.Point = PointRec();
            if (int rc = db.ReadGroupRec(g, group.rec))
                return rc;
            if (group.rec.Group.StreetName[0])
                break;
            if (!group.rec.Group.PostalType[0])
                continue;
            // Another postal type is accepted at the price of bit 22: GPO BOX 2 finds PO BOX 2
            // with that penalty.
            const uint64_t typeBits = rec.postalType != group.rec.Group.PostalType ? PenaltyBit(22) : 0;
            bool matched = false;
            for (uint32_t n = group.rec.Group.FirstPointRecno; n < group.rec.Group.EndPointRecno; ++n) {
                SearchResult point = group;
                if (int rc = db.ReadPointRec(n, point.rec))
                    return rc;
                const uint64_t c = compare.ComparePoNumbers(point.rec.Point, rec);
                if (c != kRejectMask) {
                    point.rec.Point.FinalAddressFlag = true;
                    point.penalty = l.penalty | typeBits | c;
                    results.push_back(point);
                    matched = true;
                }
                // Needs numbers in rising order. The test comes after the comparison, so the first
                // larger number is still compared before the group is left.
                if (static_cast<unsigned long long>(rec.postalNumber) < point.rec.Point.PostalNumber)
                    break;
            }
            // With 12 typed and boxes 1, 2, 10, 11 and 13, the scan stops at 13 and the group is
            // returned with bit 13. A group of another type is not offered this way.
            if (!matched && typeBits == 0) {
                group.penalty = l.penalty | PenaltyBit(13);
                results.push_back(group);
            }
        }
    }
    return 0;
}

// Ignores the typed number and wants the type to be equal, unlike the search by number, which also
// takes other types with a penalty.
int HouseFinders::FindPoboxTypesInLocalities(std::vector<SearchResult>& results, const InputRec& rec) {
    std::vector<SearchResult> localities;
    localities.swap(results);
    for (const SearchResult& l : localities) {
        if (Has(l.penalty, 43))
            continue;
        for (uint32_t g = l.rec.Locality.FirstGroupRecno; g < l.rec.Locality.EndGroupRecno; ++g) {
            SearchResult group = l;
            group.rec.Point = PointRec();
            if (int rc = db.ReadGroupRec(g, group.rec))
                return rc;
            if (group.rec.Group.StreetName[0])
                break;
            if (rec.postalType != group.rec.Group.PostalType)
                continue;
            // A group with one point numbered 0 has no number left to choose, so that point
            // replaces the group and counts as a final address.
            if (group.rec.Group.EndPointRecno == group.rec.Group.FirstPointRecno + 1) {
                SearchResult point = group;
                if (int rc = db.ReadPointRec(group.rec.Group.FirstPointRecno, point.rec))
                    return rc;
                if (point.rec.Point.PostalNumber == 0) {
                    point.rec.Point.FinalAddressFlag = true;
                    group = point;
                }
            }
            results.push_back(group);
        }
    }
    return 0;
}

// Adds to results without emptying it. While partial holds, numbers that begin with the typed
// digits and other postal types are accepted with penalties; without a typed number, the groups of
// the typed type are returned.
int HouseFinders::FindPoboxesWithoutLocality(std::vector<SearchResult>& results, const InputRec& rec) {
    bool partial = rec.postalNumber != 0, exactFound = false;
    for (long l = 1; l <= db.LocalityRecCount(); ++l) {
        PafRec locality;
        if (int rc = db.ReadLocalityRec(l, locality))
            return rc;
        for (uint32_t g = locality.Locality.FirstGroupRecno; g < locality.Locality.EndGroupRecno; ++g) {
            PafRec group = locality;
            if (int rc = db.ReadGroupRec(g, group))
                return rc;
            if (group.Group.StreetName[0])
                break;
            if (!group.Group.PostalType[0])
                continue;
            uint64_t typeBits = 0;
            if (rec.postalType != group.Group.PostalType) {
                if (!partial)
                    continue;
                typeBits = PenaltyBit(22);
            }
            if (rec.postalNumber == 0) {
                results.emplace_back(group, 0);
                continue;
            }
            for (uint32_t n = group.Group.FirstPointRecno; n < group.Group.EndPointRecno; ++n) {
                PafRec point = group;
                if (int rc = db.ReadPointRec(n, point))
                    return rc;
                const long d = static_cast<long>(point.Point.PostalNumber) - rec.postalNumber;
                const bool match = d == 0 || (partial && typeBits == 0 &&
                                              NumberStartsWith(static_cast<long>(point.Point.PostalNumber),
                                                               rec.postalNumber));
                if (!match) {
                    // The early stop is valid only for exact numbers. With 1 typed, box 2 is
                    // already larger, yet 10, 11 and 13 after it still begin with 1 and must be
                    // reached while partial holds.
                    if (!partial && d > 0)
                        break;
                    continue;
                }
                point.Point.FinalAddressFlag = true;
                results.emplace_back(point, (d != 0 ? PenaltyBit(13) : 0) | typeBits);
                exactFound = exactFound || (d == 0 && typeBits == 0);
                // Once there are more than ten results and one is exact in type and number,
                // beginnings are no longer useful: everything with a penalty is removed and the
                // remaining search becomes exact.
                if (results.size() > 10 && exactFound && partial) {
                    partial = false;
                    results.erase(std::remove_if(results.begin(), results.end(),
                                                 [](const SearchResult& r) { return r.penalty != 0; }),
                                  results.end());
                }
            }
        }
    }
    return 0;
}
