// The point finders of the type-ahead hints: the points of a found street
// that fit the typed numbers, unit and level; points straight from the unit
// and level indexes; buildings by their words and the units and levels in
// them.

#include "plugins/anz/hints/FindPaf2Hint.h"

#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/plugin/WordFunctions.h"
#include "plugins/anz/records/UnitLevelKey.h"

#include "common/ByteOrder.h"
#include "common/strings/StringTemplates.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// FL and L count as one level type. Any other pair must be identical, so an empty type agrees only
// with another empty one.
bool FindPaf2Hint::SameLevelType(const char* a, const char* b) {
    if (std::strcmp(a, b) == 0)
        return true;
    return (std::strcmp(a, "FL") == 0 && std::strcmp(b, "L") == 0) ||
           (std::strcmp(a, "L") == 0 && std::strcmp(b, "FL") == 0);
}

// Returns 2 for an even range, 1 for an odd one and 0 when the ends differ in parity: 10-20 gives
// 2, 11-19 gives 1, 10-15 gives 0.
int FindPaf2Hint::RangeParity(unsigned long long low, unsigned long long high) {
    if (low % 2 != high % 2)
        return 0;
    return low % 2 == 0 ? 2 : 1;
}

// Returns a single outcome, not a mix of bits: 0 for agreement, 0x40 when just the unit type
// differs, 0x20 for a swapped unit number, 0x80 when one part matches and another differs, 0x100
// when something differs and nothing matches. So a plain 12 typed against unit 3 at 12 gives
// 0x100. With nz set, unit and level types must be spelled alike.
uint64_t FindPaf2Hint::CompareFlatAndLevel(const TestPafRec& t, const PointRec& p, bool unitFromNumber, bool nz) const {
    const bool typesDiffer = nz ? std::strcmp(t.FlatType, p.FlatType) != 0 : !SameUnitType(t.FlatType, p.FlatType);
    // A typed level B without a number also fits a point that stores B as its unit number and has
    // no level. The general comparison below would see both level and unit differ and return
    // 0x100.
    if (std::strcmp(t.Level, "B") == 0 && !t.LevelNumber[0] && !t.FlatNumber[0] && std::strcmp(p.FlatNumber, "B") == 0 &&
        !p.Level[0] && !p.LevelNumber[0])
        return typesDiffer ? 0x40 : 0;
    bool difference = false, matched = false;
    const bool levelsAgree = std::strcmp(t.LevelNumber, p.LevelNumber) == 0 &&
                             (nz ? std::strcmp(t.Level, p.Level) == 0 : SameLevelType(t.Level, p.Level));
    // Two empty levels agree but do not count as a match. Unit 5 against unit 6 without levels
    // therefore gives 0x100, while the same units both on level 2 give 0x80.
    if (!levelsAgree)
        difference = true;
    else if (t.Level[0] || t.LevelNumber[0])
        matched = true;
    if (!typesDiffer && levelsAgree && !unitFromNumber) {
        // A unit typed with its letter and digits swapped (A12 for 12A).
        const char* a = t.FlatNumber;
        const char* b = p.FlatNumber;
        const size_t n = std::strlen(a);
        // For x = A12 and y = 12A the leading A equals the last character of y, and the remaining
        // 12 equals the start of y. The test is one-sided, so it is called both ways round.
        auto swapped = [](const char* x, const char* y, size_t length) {
            return length >= 2 && std::strlen(y) == length && !IsDigit(x[0]) && IsDigit(y[0]) && x[0] == y[length - 1] &&
                   std::strncmp(x + 1, y, length - 1) == 0;
        };
        if (n && (swapped(a, b, n) || swapped(b, a, n)))
            return 0x20;
    }
    // With unitFromNumber the caller has already found the unit in the first street number. The
    // typed unit field is empty then and must not be held against the point.
    if (std::strcmp(t.FlatNumber, p.FlatNumber) == 0 || unitFromNumber) {
        if (t.FlatNumber[0] || unitFromNumber)
            matched = true;
    } else {
        difference = true;
    }
    if (difference)
        return matched ? 0x80 : 0x100;
    return typesDiffer ? 0x40 : 0;
}

// Yields kRejected or a set of bits that tell how the point deviates from the typed address, so
// callers test for less than kRejected and then look at single bits. A point is judged as a postal
// number, as a point without any number, or as a house or lot, in that order. unitFromNumber is
// reset on each call and set if the first typed number was taken as the unit.
uint64_t FindPaf2Hint::ComparePoints(const TestPafRec& t, const PafRec& rec, uint64_t, bool hint, bool exact,
                                     bool& unitFromNumber) const {
    const PointRec& p = rec.Point;
    unitFromNumber = false;
    // A postal point is settled here, without a look at street numbers or units. A prefix or
    // suffix that was not typed is tolerated and flagged, so 12 against 12A gives 0x8, but one
    // that was typed must be the same.
    if (p.PostalNumber) {
        if (t.PostalNumber != p.PostalNumber)
            return kRejected;
        uint64_t s = 0;
        if (!t.PostalNumberPrefix[0] && p.PostalNumberPrefix[0])
            s |= 0x10;
        else if (t.PostalNumberPrefix[0] && std::strcmp(t.PostalNumberPrefix, p.PostalNumberPrefix) != 0)
            return kRejected;
        if (!t.PostalNumberSuffix[0] && p.PostalNumberSuffix[0])
            s |= 0x8;
        else if (t.PostalNumberSuffix[0] && std::strcmp(t.PostalNumberSuffix, p.PostalNumberSuffix) != 0)
            return kRejected;
        return s;
    }
    // A point without house and lot number cannot satisfy a typed postal number, nor, in a G-NAF
    // database, a typed house or lot. In other cases it is accepted with no bits, and its unit and
    // level are not compared.
    if (!p.StreetNumber1 && !p.LotNumber[0]) {
        if (t.PostalNumber || (db.IsGnaf() && (t.StreetNumber1 || t.LotNumber[0])))
            return kRejected;
        return 0;
    }
    uint64_t s = 0x1;
    const unsigned long long a1 = t.StreetNumber1, a2 = t.StreetNumber2, r1 = p.StreetNumber1, r2 = p.StreetNumber2;
    const bool loose = LooseMatching();
    // If either side lacks a house number, equal non-empty lot numbers are the one way to fit.
    // Outside hint mode neither side may then have a house number.
    if (!a1 || !r1) {
        if (!t.LotNumber[0] || !p.LotNumber[0] || std::strcmp(t.LotNumber, p.LotNumber) != 0)
            return kRejected;
        if (!hint && (a1 || r1))
            return kRejected;
    } else {
        bool rejected = false;
        if (exact) {
            rejected = a1 != r1 || a2 != r2;
        } else if (!a2 && !r2) {
            rejected = a1 != r1;
        } else if (!a2 && r2) {
            // One typed number against a stored range. For 10-20, typing 10 or 20 gives just
            // 0x400, 14 also gets 0x2000 unless loose matching within ranges is on, and 13 is
            // rejected because a range with an even span holds one parity. A mixed range such as
            // 10-15 does accept 13.
            s |= 0x400;
            if (a1 != r1 && a1 != r2) {
                if (a1 < r1 || a1 > r2 || ((a1 - r1) % 2 && (r2 - r1) % 2 == 0))
                    rejected = true;
                else if (!(loose && options.bAllowWithinRangeMatch))
                    s |= 0x2000;
            }
        } else if (a2 < a1) {
            // A descending pair such as 12 5 is no range, yet this rejection is not final: the
            // step below can still accept it as unit 12 of house 5.
            rejected = true;
        } else if (a2 && !r2) {
            // The mirror case, a typed range against one stored number. The same parity rule
            // holds: typed 10-20 accepts 14 and rejects 13.
            s |= 0x400;
            if (r1 != a1 && r1 != a2) {
                if (r1 < a1 || r1 > a2 || ((r1 - a1) % 2 && (a2 - a1) % 2 == 0))
                    rejected = true;
                else if (gbNz || !loose)
                    s |= 0x2000;
            }
        } else if (!(a1 == r1 && a2 == r2)) {
            const bool overlap = a1 <= r2 && r1 <= a2;
            // The difference of the two starts can be negative, and an odd one is then -1 modulo
            // 2, which still counts as true. Typed 10-14 against 11-15 overlaps, but both spans
            // are even and the starts are one apart, so they share no number and the point is
            // rejected.
            const long long d = static_cast<long long>(a1) - static_cast<long long>(r1);
            if (!overlap || (d % 2 && (r2 - r1) % 2 == 0 && (a2 - a1) % 2 == 0)) {
                rejected = true;
            } else if ((a1 == r1 || a2 == r2) && a1 >= r1 && a2 <= r2) {
                // The typed range lies inside the stored one and shares an end. 10-14 in 10-20
                // gets 0x400 alone; 10-13 has mixed parity and also gets 0x2000 unless matching is
                // loose.
                s |= 0x400;
                if (!loose && RangeParity(a1, a2) != RangeParity(r1, r2))
                    s |= 0x2000;
            } else if (a1 < r1 && a2 > r2) {
                // A typed range that reaches beyond both stored ends, such as 8-22 against 10-20,
                // is too wide for this point.
                rejected = true;
            } else {
                // What remains is a typed range strictly inside, such as 12-16 in 10-20, or one
                // that sticks out at one end, such as 16-24.
                s |= 0x400;
                if (!loose)
                    s |= 0x2000;
            }
        }
        // The second typed number as the house, the first as its unit (5 12 for unit 5 of 12).
        if (a2 && (s & ~0x1ull || rejected) && !AmasCompliant() && !t.FlatNumber[0] && p.FlatNumber[0] &&
            (a2 == r1 || a2 == r2 || (hint && r2 && a2 >= r1 && a2 <= r2))) {
            // Prefix and suffix of the first number belong to the unit, so 5A 12 needs a unit
            // stored as 5A. This reading is tried just when the range reading was rejected or left
            // bits beyond 0x1, so a full match of both numbers stays a range.
            const std::string unit = std::string(t.StreetNumberPrefix1) + std::to_string(a1) + t.StreetNumberSuffix1;
            if (unit == p.FlatNumber) {
                // The score is replaced, not extended, because bits such as 0x400 came from
                // reading 5 12 as a range and no longer apply.
                s = 0x2;
                rejected = false;
                unitFromNumber = true;
            }
        }
        if (rejected)
            return kRejected;
        if (std::strcmp(t.LotNumber, p.LotNumber) != 0)
            s |= 0x4;
    }
    s |= CompareFlatAndLevel(t, p, unitFromNumber, gbNz != 0);
    bool suffixDiffers;
    // When the first number is the unit, the suffix of the second belongs to the house: in 5 12A
    // the A is compared with the stored first suffix.
    if (unitFromNumber)
        suffixDiffers = std::strcmp(t.StreetNumberSuffix2, p.StreetNumberSuffix1) != 0;
    else
        suffixDiffers = std::strcmp(t.StreetNumberSuffix1, p.StreetNumberSuffix1) != 0 ||
                        std::strcmp(t.StreetNumberSuffix2, p.StreetNumberSuffix2) != 0 ||
                        std::strcmp(t.StreetNumberPrefix1, p.StreetNumberPrefix1) != 0;
    if (suffixDiffers) {
        if (exact)
            return kRejected;
        s |= 0x200;
    }
    // 0x380 covers the unit, level and suffix deviations. On a point that is not the primary one
    // they add 0x1000, which FindPointsHint uses to drop the record or to turn it into a general
    // entry for its house.
    if ((s & 0x380) && !p.PrimaryPointFlag)
        s |= 0x1000;
    return s;
}

// Appends one entry; at capacity it returns the error and leaves the list as it was. The group is
// kept as an index, so the groups must not be reordered while points refer to them.
int FindPaf2Hint::AddPointFound(int group, const PointRec& point, uint64_t flags, bool direct) {
    if (pointCount >= capacity)
        return ERR_PAF_TOO_MANY_POINTS_HINT;
    PointFound& f = points[static_cast<size_t>(pointCount++)];
    f.groupIndex = group;
    f.point = point;
    f.flags = flags;
    f.direct = direct;
    return 0;
}

// Walks the point records of one group in record order and appends those that fit. Stopping early
// relies on the records ascending by house or postal number. Records of one house form a run: the
// first accepted one makes the house's entry, and later ones are added, skipped or put in its
// place. Without a usable number it returns 0 and adds nothing.
int FindPaf2Hint::FindPointsHint(const TestPafRec& t, const GroupInfo& group, int street, const GroupRec& g,
                                 uint64_t streetScore, bool stopOnRange) {
    const bool streetGroup = g.StreetName[0];
    unsigned long long target = 0;
    if (streetGroup) {
        // The second typed number sets the end of the walk, as a range needs its points up to
        // there and 5 12 may mean unit 5 of house 12. With just a lot typed the target stays 0 and
        // the early stop is switched off below.
        if (group.houseNumber2)
            target = static_cast<unsigned long long>(group.houseNumber2);
        else if (group.houseNumber1)
            target = static_cast<unsigned long long>(group.houseNumber1);
        else if (!group.lotNumber[0])
            return 0;
    } else if (g.PostalType[0]) {
        target = static_cast<unsigned long long>(group.postalNumber);
    } else {
        return 0;
    }
    // Bits that count as a unit mismatch when all points are listed. A differing suffix (0x200)
    // joins them unless suffixes are listed separately.
    const uint64_t levelMask = options.bListSuffixesSeparate ? 0x100 : 0x300;
    // The typed house number may also be tried as a unit, level or lot number, provided none of
    // those was typed.
    const bool houseAsOther = options.bSearchHouseNumAsOther && streetGroup && !group.flatNumber[0] &&
                              !group.lotNumber[0] && !group.levelNumber[0];
    bool pastTarget = false;
    int house = -1;  // the entry of the current house
    unsigned long long houseNumber1 = 0, houseNumber2 = 0;
    std::string houseSuffix1, houseSuffix2, housePrefix;
    bool unitsMatched = false;
    PafRec rec;
    int rc;
    for (uint32_t n = g.FirstPointRecno; n < g.EndPointRecno; ++n) {
        if ((rc = db.ReadPointRec(n, rec)) != 0)
            return rc;
        const PointRec& p = rec.Point;
        if (streetGroup && !group.lotNumber[0] && p.StreetNumber1 > target) {
            // Such a unit, level or lot can sit at any house, so with houseAsOther the walk goes
            // on to the end of the group. From here on the points are no longer compared as
            // houses.
            pastTarget = true;
            if (!houseAsOther)
                break;
        }
        if (!streetGroup && p.PostalNumber > target)
            break;
        bool unitFromNumber = false;
        uint64_t score = pastTarget ? kRejected : ComparePoints(t, rec, streetScore, true, streetBracketed, unitFromNumber);
        if (houseAsOther && (score >= kRejected || (score & 0x1000))) {
            const long typed = group.houseNumber1;
            // atol reads leading digits, so a typed 12 fits unit 12A but not A12. A typed unit or
            // level type narrows the test to that one field, and a differing type is then flagged
            // with 0x40 or 0x100 instead of rejected. The new score replaces the old one,
            // including its 0x1000.
            if (!group.levelType[0] && !group.flatType[0]) {
                if (typed == std::atol(p.FlatNumber) || typed == std::atol(p.LevelNumber) || typed == std::atol(p.LotNumber))
                    score = 0x801;
            } else if (group.flatType[0]) {
                if (typed == std::atol(p.FlatNumber))
                    score = 0x801 | (SameUnitType(group.flatType, p.FlatType) ? 0 : 0x40);
            } else if (typed == std::atol(p.LevelNumber)) {
                score = 0x801 | (SameLevelType(group.levelType, p.Level) ? 0 : 0x100);
            }
        }
        if (score >= kRejected)
            continue;
        PointRec point = p;
        bool direct = true;
        if (!group.houseNumber1 || !p.StreetNumber1) {
            if (streetGroup && !p.HasPointInfo())
                direct = false;
        } else {
            // Unless suffixes are listed separately, 12A and 12B belong to the same house and
            // share its entry. The comparison is with the last accepted house, since rejected
            // records never get this far.
            const bool newHouse =
                house < 0 || p.StreetNumber1 != houseNumber1 || p.StreetNumber2 != houseNumber2 ||
                (options.bListSuffixesSeparate && (houseSuffix1 != p.StreetNumberSuffix1 ||
                                                   houseSuffix2 != p.StreetNumberSuffix2 ||
                                                   housePrefix != p.StreetNumberPrefix1));
            if (newHouse) {
                // The house has so far shown up through a unit that does not fit. Its unit details
                // are cleared so that the entry stands for the house as a whole. Whether it had a
                // unit or level must be asked before the clearing.
                if (!options.bHintAllPoints && (score & 0x1000)) {
                    if (point.HasFlatOrLevel())
                        direct = false;
                    point.ClearSecondaryInfo(!options.bListSuffixesSeparate);
                }
                score &= ~0x1000ull;
                // This is the index AddPointFound will use for this record below, so nothing
                // between here and that call may skip the record or add another.
                house = pointCount;
                houseNumber1 = p.StreetNumber1;
                houseNumber2 = p.StreetNumber2;
                houseSuffix1 = p.StreetNumberSuffix1;
                houseSuffix2 = p.StreetNumberSuffix2;
                housePrefix = p.StreetNumberPrefix1;
                unitsMatched = false;
            } else if (!options.bHintAllPoints) {
                // The house already has an entry, so a further record that does not fit is
                // dropped. One that matches in part (0x80) is kept with the 0x1000 removed.
                if (score & 0x1000) {
                    if (!(score & 0x80))
                        continue;
                    score &= ~0x1000ull;
                }
                if (house < pointCount) {
                    PointFound& h = points[static_cast<size_t>(house)];
                    // More than one record now belongs to this house, so an entry without unit or
                    // level no longer leads to a single point.
                    if (!h.point.HasFlatOrLevel())
                        h.direct = false;
                    // A record that fits its unit and level replaces a house entry that did not.
                    // With 3/12 typed, primary point 12 is added first with 0x100; when unit 3
                    // comes with a clean score, that entry is removed and unit 3 takes its place.
                    if (p.HasFlatOrLevel() && !(score & 0x80000000BE0ull) && (h.flags & 0xBE0)) {
                        for (int k = house; k + 1 < pointCount; ++k)
                            points[static_cast<size_t>(k)] = points[static_cast<size_t>(k + 1)];
                        --pointCount;
                        house = pointCount;  // the next entry stands for the house now
                    }
                }
            } else {
                score &= ~0x1000ull;
                // Once a unit of this house has fitted, its other units are noise and are left
                // out.
                if (unitsMatched && (score & levelMask))
                    continue;
                if (!(score & levelMask) && p.HasFlatOrLevel()) {
                    unitsMatched = true;
                    // The first fitting unit also removes the mismatches listed before it. Going
                    // backwards keeps the shifting from skipping an entry, and stopping at house
                    // leaves earlier houses untouched.
                    for (int k = pointCount - 1; k >= house && k >= 0; --k)
                        if (points[static_cast<size_t>(k)].flags & levelMask) {
                            for (int j = k; j + 1 < pointCount; ++j)
                                points[static_cast<size_t>(j)] = points[static_cast<size_t>(j + 1)];
                            --pointCount;
                        }
                }
            }
        }
        // The walk ends at the first point that fits merely as a number within a range; entries
        // added before it stay in the list.
        if (stopOnRange && (score & 0x2000))
            return ERR_PAF_HOUSE_IN_RANGE_HINT;
        if ((rc = AddPointFound(street, point, score, direct)) != 0)
            return rc;
    }
    return 0;
}

// Starts from the unit or level index instead of a known locality, then works back from each point
// to its group and locality and checks both. It needs both indexes open, a house number, a street
// name and a unit or level; otherwise it returns 0 with nothing added. foundLocality turns true
// with the first hit.
int FindPaf2Hint::FindByUnitOrLevel(const GroupInfo& group, const LocalityInfo& locality, bool& foundLocality) {
    foundLocality = false;
    DbIndex& units = db.UnitNumIndex();
    DbIndex& levels = db.LevelIndex();
    if (!units.IsOpen() || !levels.IsOpen() || !group.houseNumber1 || !group.streetName[0] ||
        !(group.flatNumber[0] || group.levelType[0] || group.levelNumber[0]))
        return 0;
    // If both were typed, the level supplies the key and the unit is checked on the record later.
    // A level without a number is looked up by its type.
    const bool byLevel = group.levelType[0] || group.levelNumber[0];
    DbIndex& index = byLevel ? levels : units;
    const char* number = byLevel ? (group.levelNumber[0] ? group.levelNumber : group.levelType) : group.flatNumber;
    // A one-character street name gets a looser lookup: the last key byte is ignored and the first
    // entry is taken without a key test, leaving the decision to the record checks below.
    const bool oneCharacter = std::strlen(group.streetName) == 1;
    std::vector<uint32_t> seen;
    int rc;
    // The second pass looks under the second house number, so a point indexed under either number
    // is found. Points already added are in seen and are not listed twice.
    for (int pass = 1; pass <= 2; ++pass) {
        const int house = pass == 1 ? group.houseNumber1 : group.houseNumber2;
        if (pass == 2 && !group.houseNumber2)
            break;
        unsigned char key[7];
        MakeUnitLevelKey(key, number, static_cast<unsigned long>(house), group.streetName);
        unsigned char found[7];
        // The index calls get their own copy, as found is compared with key after each step and
        // key must stay unchanged.
        std::memcpy(found, key, 7);
        unsigned char value[4];
        int64_t position = 0;
        rc = index.Find(found, value, position, oneCharacter ? DbIndex::find_next : DbIndex::find_exact);
        const size_t compared = oneCharacter ? 6 : 7;
        bool first = true;
        while (rc == 0) {
            if (!(oneCharacter && first) && std::memcmp(found, key, compared) != 0)
                break;
            first = false;
            const uint32_t recno = ReadLittleEndian32(value);
            if (pass == 2 && std::find(seen.begin(), seen.end(), recno) != seen.end()) {
                // The position has to move on before continue, or the loop would meet the same
                // entry for ever.
                rc = index.FindByPos(++position, found, value);
                continue;
            }
            PafRec rec;
            if ((rc = db.ReadPointRec(recno, rec)) != 0)
                return rc;
            // p refers into rec, which the group and locality reads below also use. The point
            // added at the end relies on those reads leaving rec.Point alone.
            const PointRec& p = rec.Point;
            uint64_t bits = 0;
            bool keep = true;
            // At least one typed number must equal a stored one. Against 12-14, a typed 12 has no
            // bits and a typed 14 gets 0x400; typed 12 14 against a single 12 also gets 0x400.
            if (static_cast<unsigned long long>(group.houseNumber1) == p.StreetNumber1) {
                if (group.houseNumber2 && static_cast<unsigned long long>(group.houseNumber2) != p.StreetNumber2)
                    bits |= 0x400;
            } else if (static_cast<unsigned long long>(group.houseNumber1) == p.StreetNumber2 ||
                       (group.houseNumber2 && (static_cast<unsigned long long>(group.houseNumber2) == p.StreetNumber1 ||
                                               static_cast<unsigned long long>(group.houseNumber2) == p.StreetNumber2))) {
                bits |= 0x400;
            } else {
                keep = false;
            }
            if (keep && ((group.houseSuffix1[0] && std::strcmp(group.houseSuffix1, p.StreetNumberSuffix1) != 0) ||
                         (group.houseSuffix2[0] && std::strcmp(group.houseSuffix2, p.StreetNumberSuffix2) != 0) ||
                         (group.flatNumber[0] && std::strcmp(group.flatNumber, p.FlatNumber) != 0)))
                keep = false;
            // A typed level number decides alone, whatever the level type. The type is compared,
            // and exactly, just when no number was typed.
            if (keep && group.levelNumber[0] && std::strcmp(group.levelNumber, p.LevelNumber) != 0)
                keep = false;
            else if (keep && !group.levelNumber[0] && group.levelType[0] && std::strcmp(group.levelType, p.Level) != 0)
                keep = false;
            uint64_t streetScore = kRejected, localityScore = kRejected;
            long groupNumber = 0, localityNumber = 0;
            // A copy for each record, because the loop below may parse street words into it and
            // the next record must start from what was typed.
            LocalityInfo line = locality;
            if (keep) {
                if ((rc = db.GroupFromPoint(recno, groupNumber)) != 0 || (rc = db.ReadGroupRec(groupNumber, rec)) != 0)
                    return rc;
                rec.AlternStreet.Clear();
                StreetNameInfo variant = group.streetNameVariants.empty()
                                             ? StreetNameInfo(group.streetName, group.streetType, group.streetSuffix, false)
                                             : group.streetNameVariants[0];
                streetScore = CompareStreetName(rec, variant);
                std::string moved;
                const bool lineTyped = locality.postcode || locality.state || locality.words[0];
                // Without a typed locality line, the last street words may be the locality. They
                // are moved over one at a time until the street fits, each put in front to keep
                // the typed order: NORTH SYDNEY moves as SYDNEY, then NORTH SYDNEY. One word
                // always stays as the street name.
                while (streetScore >= kRejected && !lineTyped && variant.words.size() >= 2) {
                    moved = variant.words.back() + (moved.empty() ? "" : " " + moved);
                    variant.words.pop_back();
                    variant = StreetNameInfo(variant.words, variant.type, variant.suffix, variant.substituted);
                    ParseLocalityLine(db, moved.substr(0, 255).c_str(), line, false);
                    streetScore = CompareStreetName(rec, variant);
                }
                keep = streetScore < kRejected;
            }
            if (keep) {
                if ((rc = db.LocalityFromGroup(groupNumber, localityNumber)) != 0 ||
                    (rc = db.ReadLocalityRec(localityNumber, rec)) != 0)
                    return rc;
                rec.Synonym.Clear();
                // With neither name nor postcode there is at most a state to check, and a missing
                // state accepts any locality. With gbNz set, a given state goes through the full
                // comparison instead.
                if (!line.name[0] && !line.postcode && (!line.state || !gbNz)) {
                    localityScore = !line.state || std::strcmp(line.state, rec.Locality.State) == 0 ? 0 : kRejected;
                } else if ((rc = CompareLocalitiesAndSynonymsHint(line, localityNumber, rec, localityScore)) != 0) {
                    return rc;
                }
                keep = localityScore < kRejected;
            }
            if (keep) {
                // Locality, group and point must be added in this order, as each entry stores the
                // index of the one before.
                int l = 0, gi = 0;
                if ((rc = AddLocalityFound(rec.Locality, 0, &l, nullptr, &rec.Synonym)) != 0)
                    return rc;
                if ((rc = AddGroupFound(l, rec.Group, 0, false, &gi, nullptr)) != 0)
                    return rc;
                foundLocality = true;
                seen.push_back(recno);
                if ((rc = AddPointFound(gi, p, bits | streetScore | localityScore, true)) != 0)
                    return rc;
            }
            rc = index.FindByPos(++position, found, value);
        }
        if (rc && rc != DBINDEX_NOT_FOUND)
            return rc;
    }
    return 0;
}

// Finds candidates through a single word of the name, confirms each against the whole name, and
// finally lets SelectUnitsAndLevelsInBuildingsFound add the typed units. Localities found earlier
// limit the search; with none, the localities of the hits are added. It returns 0 without
// searching if a bracketed or braced locality was not found.
int FindPaf2Hint::FindByBuildingHint(const char* name, const char* state, const GroupInfo& group, const char* type) {
    if (streetBracketed || ((localityBracketed || localityBraced) && localityCount == 0) || !db.HaveBldgWordsIndex() ||
        options.FilterPostalOnly() || !name || !name[0])
        return 0;
    std::string second;
    // The last word of a building name can also be a street type, so the name followed by the
    // written-out type is tried as a second form, provided the two together have at most 89
    // characters.
    if (type && type[0]) {
        std::string full = db.Codes().ExpandStreetType(type);
        if (full.empty())
            full = type;
        if (std::strlen(name) + full.size() + 2 < 91)
            second = std::string(name) + " " + full;
    }
    const std::string text = std::string(name).substr(0, 90);
    const std::vector<std::string> words = SplitWithTrimNoEmpties(text, std::string(" -.,()&\\"));
    if (words.empty())
        return 0;
    // The longest word, the first one on a tie, is likely to have the fewest index entries.
    std::string keyWord;
    for (const std::string& w : words)
        if (w.size() > keyWord.size())
            keyWord = w;
    // The postcode shared by all localities found so far, or 0 if there are none or they differ:
    // 3000 and 3000 give 3000, while 3000 and 3001 give 0 and it stays 0.
    int postcode = -1;
    for (int i = 0; i < localityCount; ++i) {
        const int p = localities[static_cast<size_t>(i)].locality.Postcode;
        postcode = postcode < 0 ? p : (postcode == p ? p : 0);
    }
    if (postcode < 0)
        postcode = 0;
    // Remembered before the search, since localities added by the hits themselves must not limit
    // later hits.
    const int foundBefore = localityCount;
    unsigned char key[8] = {};
    // The key is six bytes of the word, padded with zeros, then the postcode with its high byte
    // first: 3000 becomes 0x0B 0xB8. Longer words with the same six letters share a key, hence the
    // name check further down.
    std::memcpy(key, keyWord.c_str(), std::min<size_t>(keyWord.size(), 6));
    key[6] = static_cast<unsigned char>(postcode >> 8);
    key[7] = static_cast<unsigned char>(postcode & 0xFF);
    unsigned char at[8];
    std::memcpy(at, key, 8);
    unsigned char value[4];
    int64_t position = 0;
    DbIndex& index = db.BldgWordsIndex();
    int rc = index.Find(at, value, position, DbIndex::find_next);
    while (rc == 0) {
        if (TimeUp())
            return ERR_PAF_TIME_LIMIT_HINT;
        // Without a common postcode just the word part is compared, so the walk covers that word
        // in every postcode.
        if (std::memcmp(at, key, postcode ? 8 : 6) != 0)
            break;
        const int entryPostcode = (at[6] << 8) | at[7];
        bool inFound = true;
        // Comparing the entry's postcode with the found localities avoids reading point records
        // that could not be accepted anyway.
        if (!postcode && foundBefore) {
            inFound = false;
            for (int i = 0; i < foundBefore && !inFound; ++i)
                inFound = localities[static_cast<size_t>(i)].locality.Postcode == entryPostcode;
        }
        if (inFound) {
            PafRec rec;
            const uint32_t recno = ReadLittleEndian32(value);
            if ((rc = db.ReadPointRec(recno, rec)) != 0)
                return rc;
            int d = 0;
            bool similar = StringsSimilarTavro(rec.Point.BuildingName1, name, d) ||
                           (!second.empty() && StringsSimilarTavro(rec.Point.BuildingName1, second.c_str(), d));
            if (!similar) {
                const std::vector<std::string> have =
                    SplitWithTrimNoEmpties(std::string(rec.Point.BuildingName1), std::string(" -.,()&\\"));
                // h is kept from word to word, so each typed word must begin a later word of the
                // building name, with gaps allowed. CENTRAL TOW fits CENTRAL PARK TOWER, TOW
                // CENTRAL does not.
                size_t h = 0;
                similar = true;
                for (const std::string& w : words) {
                    bool found = false;
                    for (; h < have.size(); ++h)
                        if (have[h].compare(0, w.size(), w) == 0) {
                            found = true;
                            ++h;
                            break;
                        }
                    if (!found) {
                        similar = false;
                        break;
                    }
                }
            }
            if (similar) {
                long g = 0, l = 0;
                if ((rc = db.GroupFromPoint(recno, g)) != 0 || (rc = db.ReadLocalityAndGroupRec(g, rec)) != 0)
                    return rc;
                rec.Synonym.Clear();
                (void)l;
                int localityIndex = -1;
                for (int i = 0; i < foundBefore && localityIndex < 0; ++i)
                    if (localities[static_cast<size_t>(i)].locality.LocalityRecno == rec.Locality.LocalityRecno)
                        localityIndex = i;
                const bool localityOk = foundBefore == 0 || localityIndex >= 0;
                const bool stateOk = (gbNz && !options.bSearchStateOnly) || !state || !state[0] ||
                                     std::strcmp(state, rec.Locality.State) == 0;
                if (localityOk && stateOk) {
                    // This is reached without an index just when no locality was known before. A
                    // locality added by an earlier hit is used again; otherwise localityCount
                    // tells AddBuildingFound to append a new one.
                    if (localityIndex < 0) {
                        for (int i = foundBefore; i < localityCount && localityIndex < 0; ++i)
                            if (localities[static_cast<size_t>(i)].locality.LocalityRecno == rec.Locality.LocalityRecno)
                                localityIndex = i;
                        if (localityIndex < 0)
                            localityIndex = localityCount;
                    }
                    if ((rc = AddBuildingFound(rec, localityIndex, group)) != 0)
                        return rc;
                }
            }
        }
        rc = index.FindByPos(++position, at, value);
    }
    if (rc && rc != DBINDEX_NOT_FOUND)
        return rc;
    return SelectUnitsAndLevelsInBuildingsFound(group);
}

// Adds a building with its group and, if l equals localityCount, its locality. Within a group one
// street number gets one entry, so further records with that number are merged into it and the
// list does not grow.
int FindPaf2Hint::AddBuildingFound(PafRec& rec, int l, const GroupInfo& group) {
    if (pointCount >= capacity)
        return ERR_PAF_TOO_MANY_POINTS_HINT;
    if (l == localityCount) {
        if (localityCount >= capacity)
            return ERR_PAF_TOO_MANY_POINTS_HINT;
        LocalityFound& f = localities[static_cast<size_t>(localityCount++)];
        f.Clear();
        f.locality = rec.Locality;
        f.synonym = rec.Synonym;
    }
    int g = -1;
    for (int i = 0; i < groupCount && g < 0; ++i)
        if (groups[static_cast<size_t>(i)].localityIndex == l && groups[static_cast<size_t>(i)].group == rec.Group &&
            groups[static_cast<size_t>(i)].group.GroupRecno == rec.Group.GroupRecno)
            g = i;
    if (g >= 0) {
        for (int i = 0; i < pointCount; ++i) {
            PointFound& f = points[static_cast<size_t>(i)];
            if (f.groupIndex != g || !SameStreetNumber(f.point, rec.Point))
                continue;
            auto sameUnitAndLevel = [&](const PointRec& p) {
                return std::strcmp(group.flatNumber, p.FlatNumber) == 0 && SameLevelType(group.levelType, p.Level) &&
                       SameUnitType(group.flatType, p.FlatType) && std::strcmp(group.levelNumber, p.LevelNumber) == 0;
            };
            // The merged entry stands for several records, so the identifiers and unit fields of
            // the first must go. Clearing the primary flag also keeps
            // SelectUnitsAndLevelsInBuildingsFound from expanding it.
            auto clear = [](PointFound& e) {
                e.point.Dpid = 0;
                e.point.AddressId[0] = 0;
                e.point.FlatType[0] = e.point.FlatNumber[0] = e.point.Level[0] = e.point.LevelNumber[0] = 0;
                e.point.PrimaryPointFlag = 0;
                e.direct = false;
            };
            // With no unit or level type typed the entry becomes general. Otherwise an entry with
            // the typed unit and level stays, a new record that has them takes over, and if
            // neither does the entry is made general.
            if (!group.flatNumber[0] && !group.levelType[0]) {
                clear(f);
            } else if (!sameUnitAndLevel(f.point)) {
                if (sameUnitAndLevel(rec.Point))
                    f.point = rec.Point;
                else
                    clear(f);
            }
            return 0;
        }
    } else {
        if (groupCount >= capacity)
            return ERR_PAF_TOO_MANY_POINTS_HINT;
        GroupFound& f = groups[static_cast<size_t>(groupCount)];
        f.Clear();
        f.localityIndex = l;
        f.group = rec.Group;
        g = groupCount++;
    }
    int rc = FlagIfFinalAddress(rec, db, options);
    if (rc)
        return rc;
    // A primary point found while a unit or level was typed is marked 0x100, the same bit
    // CompareFlatAndLevel uses when nothing matched.
    const uint64_t score = rec.Point.PrimaryPointFlag && (group.flatNumber[0] || group.levelType[0]) ? 0x100 : 0;
    return AddPointFound(g, rec.Point, score, false);
}

// For each primary building entry that is not direct, reads the records after it and adds those
// with the typed unit and level. The building's own entry stays in the list. A level number
// without a type does not start the search.
int FindPaf2Hint::SelectUnitsAndLevelsInBuildingsFound(const GroupInfo& group) {
    if (!group.flatNumber[0] && !group.levelType[0])
        return 0;
    // New entries go to the end of the same list, so the count is fixed first to keep them from
    // being examined as buildings.
    const int atStart = pointCount;
    for (int i = 0; i < atStart; ++i) {
        const PointFound base = points[static_cast<size_t>(i)];
        if (base.direct)
            continue;
        if (!base.point.PrimaryPointFlag)
            continue;
        const GroupRec& g = groups[static_cast<size_t>(base.groupIndex)].group;
        PafRec rec;
        // The units are expected right after their primary point, within the same group; the first
        // record with another street number ends the building.
        for (uint32_t n = base.point.PointRecno + 1; n < g.EndPointRecno; ++n) {
            const int rc = db.ReadPointRec(n, rec);
            if (rc)
                return rc;
            const PointRec& p = rec.Point;
            if (p.StreetNumber1 != base.point.StreetNumber1 || p.StreetNumber2 != base.point.StreetNumber2)
                break;
            bool ok = true;
            if (group.levelType[0])
                ok = (gbNz ? std::strcmp(group.levelType, p.Level) == 0 : SameLevelType(group.levelType, p.Level)) &&
                     std::strcmp(group.levelNumber, p.LevelNumber) == 0;
            if (ok && group.flatNumber[0])
                ok = SameUnitType(group.flatType, p.FlatType) && std::strcmp(group.flatNumber, p.FlatNumber) == 0;
            if (!ok)
                continue;
            PointRec point = p;
            // A unit record may carry no building name, so it takes over the names of the building
            // it was found through.
            if (!point.BuildingName1[0]) {
                CopyField(point.BuildingName1, base.point.BuildingName1);
                CopyField(point.BuildingName2, base.point.BuildingName2);
            }
            const int added = AddPointFound(base.groupIndex, point, 0, true);
            if (added)
                return added;
        }
    }
    return 0;
}
