// The delivery points under the found streets: one entry per house number
// (or lot, or postal number) standing for the run of records that share it,
// the list kept within its capacity, the final-address mark of points with
// sub-addresses, old postcodes, and the exact-match fast path that every
// allocation tries first.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/validate/ValidationInput.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Flat and level bits with the number suffix (bits 6 to 10, 12, 13).
constexpr uint64_t kUnitBits = PEN_FLAT_LEVEL_BITS | PEN_NUMBER_SUFFIX | penalty::Bit(13);
// Lies outside the range of latitudes (-90 to 90), so in runLatitude it can mark a run whose
// records disagree about their position.
constexpr double kMixed = 360.0;
// The faults of a point that a flat or level given in the input may explain.
constexpr uint64_t kUnitFaults = PEN_LEVEL_WRONG | PEN_FLAT_NUMBER_WRONG | PEN_NUMBER_SUFFIX;

// PEN_NUMBER_COMPARED alone is no fault; 0 is the word of a match in which no house number was
// compared.
bool ExactPoint(uint64_t word) {
    return word == 0 || word == PEN_NUMBER_COMPARED;
}

}  // namespace

// ---------------------------------------------------------------------------
// The point list

void AnzValidate::ReduceToOnlyOnePointPerGroup(int& position) {
    // Keeps the point with the lowest flags of each street and moves the survivors to the front. A
    // run ends at the first other groupIndex, so the points of one street must be adjacent.
    // Streets 3, 3, 3, 5 with flags 8, 2, 4, 1 shrink to two entries with flags 2 and 1. Both
    // indexes are remapped to the new places.
    const int count = pointCount;
    int next = 0;
    // An index at or past the old end means "after the last entry" and must become the new end,
    // which is not known until the loop is done; -2 holds its place. An index of -1 passes through
    // unchanged.
    int newPosition = position >= count ? -2 : position;
    int newSecondRound = secondRoundStart >= count ? -2 : secondRoundStart;
    for (int start = 0; start < count;) {
        int end = start, best = start;
        while (end < count && points[end].groupIndex == points[start].groupIndex) {
            // Strictly less, so the first of several equal points stays.
            if (points[end].flags < points[best].flags)
                best = end;
            ++end;
        }
        // An index into a run moves to the survivor of that run, even if it named another point of
        // the same street.
        if (position >= start && position < end)
            newPosition = next;
        if (secondRoundStart >= start && secondRoundStart < end)
            newSecondRound = next;
        // next never runs ahead of start, so this copy cannot overwrite a run that is still to be
        // read.
        points[next++] = points[best];
        start = end;
    }
    pointCount = next;
    if (newPosition == -2)
        newPosition = next;
    if (newSecondRound == -2)
        newSecondRound = next;
    position = newPosition;
    secondRoundStart = newSecondRound;
    // From now on FindPoints adds at most one entry per call, so the list does not fill up again
    // with the points of one street.
    bestOnly = true;
}

// Clears the mark if a later record of the same house has a flat or level, as the address then
// still lacks its unit. end is the street's record limit, exclusive. A point that is not primary
// keeps the mark without any read, and a failed read returns its code.
int AnzValidate::SetFinalAddressMark(PointRec& point, int end) {
    point.FinalAddressFlag = true;
    if (!point.PrimaryPointFlag)
        return 0;
    PafRec read;
    // Starts behind the point's own record, so PointRecno must already hold the record number;
    // FindPoints sets it while reading.
    for (long n = static_cast<long>(point.PointRecno) + 1; n < end; ++n) {
        const int rc = db.ReadPointRec(n, read);
        if (rc)
            return rc;
        const PointRec& other = read.Point;
        // Records of one house number lie together, so the first other number ends the search.
        if (other.StreetNumber1 != point.StreetNumber1 || other.StreetNumber2 != point.StreetNumber2)
            break;
        // A differing prefix or suffix is passed over and does not end the loop: a flat at 12A
        // says nothing about 12, but a flat at 12 may still follow.
        if (std::strcmp(other.StreetNumberSuffix1, point.StreetNumberSuffix1) == 0 &&
            std::strcmp(other.StreetNumberSuffix2, point.StreetNumberSuffix2) == 0 &&
            std::strcmp(other.StreetNumberPrefix1, point.StreetNumberPrefix1) == 0 && other.HasFlatOrLevel()) {
            point.FinalAddressFlag = false;
            break;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The points of one street

int AnzValidate::FindPoints(const TestPafRec& input, int g) {
    // Reads the street's records in order, lets ComparePoints judge them, and folds accepted
    // records of the same number into one entry, which closeEntry finishes and stores. An index
    // outside the group list adds nothing and is no error.
    if (g < 0 || g >= groupCount)
        return 0;
    // Set before anything can fail or return, so the street counts as tried even if it yields no
    // point. FindExactMatch skips such streets later.
    groups[g].excluded = true;
    // A full list is first cut to one point per street; the error is returned if that frees no
    // place.
    if (pointCount >= pointCapacity) {
        int none = pointCount;
        ReduceToOnlyOnePointPerGroup(none);
        if (pointCount >= pointCapacity)
            return ERR_VALIDATE_POINTS_FULL;
    }
    // Index of the first entry that this call adds. It is taken after the reduction above, and a
    // later reduction remaps it.
    int atEntry = pointCount;
    const GroupRec group = groups[g].group;
    const uint64_t groupWord = groups[g].flags;
    const bool named = groups[g].StreetName()[0] != 0;
    const long first = group.FirstPointRecno, end = group.EndPointRecno;

    // The order of the tests decides when the input has several numbers: a postal type on both
    // sides wins over a house number, that over a lot, and a lot over a level read as a house
    // number.
    enum Mode { Postal, House, Lot, Level } mode;
    unsigned long long key = 0;
    if (input.PostalType[0] && group.PostalType[0]) {
        mode = Postal;
        key = input.PostalNumber;
    } else if (named && input.StreetNumber1) {
        mode = House;
        // The upper end of the input is the limit of the scan: for 10-14 the key is 14, and a
        // record starting at 16 ends it.
        key = std::max(input.StreetNumber1, input.StreetNumber2);
    } else if (named && input.LotNumber[0]) {
        mode = Lot;
        // No street number exceeds this key, so the whole street is read; the number order says
        // nothing about lots.
        key = ULLONG_MAX;
    } else if (named && levelInitialRule && std::atol(input.LevelNumber) != 0) {
        mode = Level;
        key = static_cast<unsigned long long>(std::atol(input.LevelNumber));
    } else {
        // The input has no number that can be looked up in this street.
        return 0;
    }

    PafRec read;
    int rc = 0;
    long start = first;
    // Finds the first record whose number is not below the key, which needs records sorted by
    // number: with 5, 7, 7, 9 and key 7 it stops at the first 7. House numbers are left out
    // because a range may begin below the input, as 10-14 does for 12. A postal key of 0 reads the
    // whole group.
    if ((mode == Postal && key) || mode == Level) {
        long low = first, high = end;
        while (low < high) {
            const long middle = low + (high - low) / 2;
            if ((rc = db.ReadPointRec(middle, read)) != 0)
                return rc;
            const unsigned long long number = mode == Postal ? read.Point.PostalNumber : read.Point.StreetNumber1;
            if (number < key)
                low = middle + 1;
            else
                high = middle;
        }
        start = low;
    }
    // Reached when the box number is above all those of the group, or the group is empty. A letter
    // that is already set is kept.
    if (start >= end && errorCode == ' ' &&
        (std::strcmp(group.PostalType, "PO BOX") == 0 || std::strcmp(group.PostalType, "GPO BOX") == 0))
        errorCode = 'M';

    // The entry being built and the run of records it stands for.
    PointFound current;
    bool open = false;
    double runLatitude = 0, runLongitude = 0;
    // The best record of the run that differs in its unit by form or type, or lacks a level.
    // closeEntry may put it in the place of the entry's point, but not if an equally good one was
    // seen.
    PointFound second;
    bool haveSecond = false, secondTie = false;
    int flatMatches = 0;
    // The best entry of the best-only mode, just past the counted entries.
    PointFound best;
    bool haveBest = false, bestTie = false;
    uint64_t bestWord = PEN_NO_MATCH;
    // Number pair or lot of the entry begun last; a change in it starts the next entry.
    unsigned long long lastNumber1 = 0, lastNumber2 = 0;
    std::string lastLot;
    bool anyNew = false;
    // distinct counts entries begun, freeOfFaults counts records without a level, flat or suffix
    // fault. Both are needed after the loop to judge whether a range names one address.
    int distinct = 0, accepted = 0, freeOfFaults = 0;

    // In the best-only mode the call keeps its best entry only; an equal one marks a tie.
    auto offerBest = [&](const PointFound& entry) {
        if (!haveBest || entry.flags < bestWord) {
            best = entry;
            bestWord = entry.flags;
            haveBest = true;
            bestTie = false;
        } else if (entry.flags == bestWord) {
            bestTie = true;
        }
    };
    // Finishes the open entry and stores it, or offers it as the best one. final is true just for
    // the call after the loop. With no entry open it does nothing, so it may be called before the
    // first one.
    auto closeEntry = [&](bool final) -> int {
        if (!open)
            return 0;
        open = false;
        // A latitude of 0 counts as no position. The entry then borrows that of its run, unless
        // the records disagree.
        if (current.point.Latitude == 0 && runLatitude != kMixed) {
            current.point.Latitude = runLatitude;
            current.point.Longitude = runLongitude;
        }
        // The second record must be the sole best one. If it lacks a level, no more than one
        // record of the run may match the flat, or the choice between levels would be arbitrary.
        if (haveSecond && !secondTie && !IsRejected(second.flags) &&
            (!(second.flags & PEN_LEVEL_MISSING) || flatMatches <= 1)) {
            const bool unitFault = (current.flags & kUnitBits) != 0;
            const bool rangeBetter = final && !AmasCompliant() && (current.flags & PEN_NUMBER_RANGE) &&
                                     second.flags < current.flags;
            if (unitFault || rangeBetter) {
                current.point = second.point;
                current.flags = second.flags;
            }
        }
        // Without a fault the entry names one record, so the end of the run is dropped.
        if ((current.flags & ~(PEN_NUMBER_COMPARED | PEN_LOT_NUMBER)) == 0)
            current.lastRecno = 0;
        if (bestOnly) {
            offerBest(current);
            return 0;
        }
        if (pointCount >= pointCapacity) {
            // Passing atEntry keeps it in step with the shortened list.
            ReduceToOnlyOnePointPerGroup(atEntry);
            if (pointCount >= pointCapacity)
                return ERR_VALIDATE_POINTS_FULL;
            // An earlier entry of this street that survived the reduction is taken back out of the
            // list, to compete with the current one. The winner is added again after the loop.
            if (pointCount - atEntry == 1) {
                best = points[--pointCount];
                bestWord = best.flags;
                haveBest = true;
                bestTie = false;
            }
            // The best-only mode holds from now on.
            offerBest(current);
            return 0;
        }
        points[pointCount++] = current;
        return 0;
    };

    for (long n = start; n < end; ++n) {
        if ((rc = db.ReadPointRec(n, read)) != 0)
            return rc;
        // The record number comes from the loop; SetFinalAddressMark and the old postcode lookup
        // use it later.
        read.Point.PointRecno = static_cast<unsigned>(n);
        const PointRec& p = read.Point;
        // The records are sorted, so nothing further on can match. For a box the first other
        // number ends the run; for a house the scan goes on until a record starts above the key.
        if (mode == Postal ? (key && p.PostalNumber != key) : p.StreetNumber1 > key)
            break;
        const uint64_t word = ComparePoints(input, read, groupWord);
        const bool flatMatch =
            input.FlatNumber[0] && !(word & (PEN_FLAT_NUMBER_WRONG | PEN_SLASH_TO_RANGE)) && !IsRejected(word);
        if (IsRejected(word))
            continue;
        ++accepted;
        if (!(word & kUnitFaults))
            ++freeOfFaults;
        // A box is always an entry of its own, a lot begins one when its text changes, a house
        // when either number changes: 12 and 12-14 are two entries. anyNew covers the first
        // record, whose numbers may equal the initial zeros.
        bool startsEntry;
        if (mode == Postal)
            startsEntry = true;
        else if (mode == Lot)
            startsEntry = !anyNew || lastLot != p.LotNumber;
        else
            startsEntry = !anyNew || p.StreetNumber1 != lastNumber1 || p.StreetNumber2 != lastNumber2;

        if (startsEntry) {
            // The previous entry must be stored before current is overwritten.
            if ((rc = closeEntry(false)) != 0)
                return rc;
            anyNew = true;
            lastNumber1 = p.StreetNumber1;
            lastNumber2 = p.StreetNumber2;
            lastLot = p.LotNumber;
            ++distinct;
            current.Clear();
            current.groupIndex = g;
            current.point = p;
            current.flags = word;
            open = true;
            runLatitude = p.Latitude;
            runLongitude = p.Longitude;
            haveSecond = secondTie = false;
            flatMatches = flatMatch ? 1 : 0;
            if (word & (PEN_FLAT_TYPE | PEN_LEVEL_MISSING)) {
                second.point = p;
                second.flags = word;
                haveSecond = true;
            }
            // No later record can do better. The entry stays open and is stored by the call after
            // the loop.
            if (ExactPoint(word))
                break;
            continue;
        }

        // Another record of the current entry.
        if (flatMatch)
            ++flatMatches;
        // The entry stands for the records up to this one, whichever of them supplies its point.
        current.lastRecno = static_cast<int>(n);
        if (word & kUnitBits) {
            const uint64_t unit = word & kUnitBits;
            // Such a record still fits the unit that was asked for, so it is a candidate for
            // second; a wrong flat number is not, unless the level is missing too.
            if ((unit & ~(PEN_FLAT_NUMBER_FORM | PEN_FLAT_TYPE)) == 0 || (word & PEN_LEVEL_MISSING)) {
                if (!haveSecond || word < second.flags) {
                    second.point = p;
                    second.flags = word;
                    haveSecond = true;
                    secondTie = false;
                } else if (word == second.flags) {
                    secondTie = true;
                }
            }
            if ((gnaf || (!AmasCompliant() && !current.point.PrimaryPointFlag)) &&
                unit < (current.flags & kUnitBits) && !p.HasFlatOrLevel()) {
                const int last = current.lastRecno;
                current.point = p;
                current.flags = word;
                current.lastRecno = last;
                // A nonzero flag makes the house count as primary, so SetFinalAddressMark goes on
                // to look for its units.
                if (gnaf && !current.point.PrimaryPointFlag)
                    current.point.PrimaryPointFlag = 'R';
            }
            // The first known position is taken, unknown ones (0, 0) are ignored, and a differing
            // one sets kMixed. No later latitude equals that value, so the run stays mixed.
            if (runLatitude == 0 && runLongitude == 0)
                runLatitude = p.Latitude, runLongitude = p.Longitude;
            else if ((p.Latitude != 0 || p.Longitude != 0) && (p.Latitude != runLatitude || p.Longitude != runLongitude))
                runLatitude = kMixed;
        } else {
            // A record without unit faults replaces the point of the entry at once, whatever that
            // point was.
            const int last = current.lastRecno;
            current.point = p;
            current.flags = word;
            current.lastRecno = last;
            if (ExactPoint(word))
                break;
        }
    }
    if ((rc = closeEntry(true)) != 0)
        return rc;

    if (!bestOnly) {
        for (int i = atEntry; i < pointCount; ++i)
            bestWord = std::min(bestWord, points[i].flags);
    } else if (haveBest && !IsRejected(best.flags)) {
        if (pointCount >= pointCapacity)
            return ERR_VALIDATE_POINTS_FULL;
        // Several entries were equally good but just one is kept, so the bit records that the
        // choice was not unique.
        if (bestTie)
            best.flags |= PEN_NUMBER_IN_RANGE;
        points[pointCount++] = best;
        bestWord = best.flags;
    }

    // A range that fits several numbers names none of them. If input 10-14 is accepted at both 10
    // and 14 with PEN_NUMBER_RANGE, distinct is 2 and both entries get the bit.
    if (distinct > 1 && (bestWord & PEN_NUMBER_RANGE) && !IsRejected(bestWord)) {
        // A flat or level in the input can settle the range: if exactly one record is free of unit
        // faults, it is the address meant.
        const bool excused = !AmasCompliant() && (input.FlatNumber[0] || input.Level[0]) &&
                             !(bestWord & kUnitFaults) && freeOfFaults == 1;
        if (!excused)
            for (int i = atEntry; i < pointCount; ++i)
                points[i].flags |= PEN_NUMBER_IN_RANGE;
    }
    // Comes last, when the points of the entries no longer change.
    for (int i = atEntry; i < pointCount; ++i)
        if ((rc = SetFinalAddressMark(points[i].point, static_cast<int>(end))) != 0)
            return rc;
    return 0;
}

// ---------------------------------------------------------------------------
// The exact-match fast path

int AnzValidate::FindExactMatchingGroupAndPoint(const TestPafRec& input, int firstLocality, int& position,
                                                bool& tie) {
    // Works in two rounds: streets without a fault first, then alternate street names if the first
    // round gave neither a match nor a tie. tie is not cleared here, so the caller must do that. A
    // full group or point list is no failure; the search goes on with what fitted.
    const int groupsAtEntry = groupCount;
    int rc = 0;
    for (int l = std::max(firstLocality, 0); l < localityCount; ++l) {
        const int before = groupCount;
        rc = FindGroups(input, l);
        if (rc && rc != ERR_VALIDATE_GROUPS_FULL)
            return rc;
        if (input.StreetName[0])
            MarkAmbiguousGroups(before);
    }
    const int groupsAdded = groupCount;
    secondRoundStart = -1;
    for (int g = groupsAtEntry; g < groupsAdded; ++g) {
        if ((groups[g].flags & ~PEN_SUFFIX_IN_STREET_NAME) != 0)
            continue;
        rc = FindPoints(input, g);
        if (rc && rc != ERR_VALIDATE_POINTS_FULL)
            return rc;
    }
    // Picks the exact point with the lowest flags, its locality's faults included. A second point
    // with the same value sets tie, and a better one clears it again.
    auto choose = [&](int from) {
        uint64_t best = PEN_NO_MATCH;
        for (int p = std::max(from, 0); p < pointCount; ++p) {
            if (!ExactPoint(points[p].flags))
                continue;
            const uint64_t v = points[p].flags | localities[groups[points[p].groupIndex].localityIndex].flags;
            if (v < best) {
                best = v;
                position = p;
                tie = false;
            } else if (v == best) {
                tie = true;
            }
        }
    };
    position = -1;
    choose(0);
    if (position >= 0 || tie)
        return 0;
    // Points from here on belong to alternate names, and choose looks at no earlier ones.
    secondRoundStart = pointCount;
    for (int g = groupsAtEntry; g < groupsAdded; ++g) {
        if ((groups[g].flags & ~PEN_SUFFIX_IN_STREET_NAME) != PEN_ALTERNATE_STREET)
            continue;
        rc = FindPoints(input, g);
        if (rc && rc != ERR_VALIDATE_POINTS_FULL)
            return rc;
    }
    // For New Zealand the points of alternate names are listed but none is chosen as an exact
    // match.
    if (!nz)
        choose(secondRoundStart);
    return 0;
}

int AnzValidate::FindExactMatch(const TestPafRec& input, int& position, bool& tie) {
    // Three outcomes: position of the one match; tie with position -1 if several fit equally; or
    // neither, if nothing matched. Bordering localities are tried just in the last case, and a
    // match there must then hold its own against the remaining streets.
    position = -1;
    tie = false;
    int rc = FindExactMatchingLocalities(input);
    if (rc && rc != ERR_VALIDATE_LOCALITIES_FULL)
        return rc;
    if ((rc = FindExactMatchingGroupAndPoint(input, 0, position, tie)) != 0)
        return rc;
    if (!tie && position < 0 && input.StreetName[0]) {
        // Localities from this index on are new, so the second search does not repeat the first.
        const int firstBorder = localityCount;
        rc = AddBorderLocalities(0);
        if (rc && rc != ERR_VALIDATE_LOCALITIES_FULL)
            return rc;
        if ((rc = FindExactMatchingGroupAndPoint(input, firstBorder, position, tie)) != 0)
            return rc;
        // With this input bit a match is dropped as soon as one listed street lies in a locality
        // that is not a bordering one.
        if ((input.InputFlags & 0x1000) && position >= 0) {
            for (int g = 0; g < groupCount; ++g)
                if (!(localities[groups[g].localityIndex].flags & PEN_BORDER_LOCALITY))
                    position = -1;
        }
        if (position >= 0) {
            // Joins the faults of point, street and locality, so that points of different streets
            // can be ranked by one number.
            auto combined = [&](int p) {
                const GroupFound& group = groups[points[p].groupIndex];
                return points[p].flags | group.flags | localities[group.localityIndex].flags;
            };
            uint64_t e = combined(position) & ~(PEN_NUMBER_COMPARED | PEN_SUFFIX_IN_STREET_NAME);
            secondRoundStart = -1;
            const int groupsNow = groupCount;
            for (int g = 0; g < groupsNow; ++g) {
                // Leaves out streets already searched and those matched by a differing spelling.
                if (groups[g].excluded || (groups[g].flags & PEN_STREET_SPELLING_BITS))
                    continue;
                rc = FindPoints(input, g);
                if (rc && rc != ERR_VALIDATE_POINTS_FULL)
                    return rc;
            }
            const uint64_t streetFaults = PEN_TYPE_IN_STREET_NAME | PEN_SUFFIX_TYPE_BITS | PEN_STREET_SPELLING_1 |
                                          PEN_STREET_SPELLING_2 | PEN_AMBIGUOUS;
            bool ambiguous = false;
            for (int p = 0; p < pointCount; ++p) {
                const uint64_t h = combined(p);
                // Just points outside the bordering localities may displace the border match.
                if (h & PEN_BORDER_LOCALITY)
                    continue;
                if (!(h & streetFaults) && h < e) {
                    position = p;
                    e = h;
                    tie = false;
                } else if ((h & PEN_SUFFIX_TYPE_BITS) &&
                           (h & ~(PEN_SUFFIX_TYPE_BITS | PEN_NUMBER_COMPARED | PEN_SYNONYM_LOCALITY)) == 0) {
                    ambiguous = true;
                }
            }
            if (ambiguous) {
                position = -1;
                // The letter S stands for more than one matching address; an earlier letter is
                // kept.
                if (errorCode == ' ')
                    errorCode = 'S';
                tie = true;
            }
        }
    }
    // A tie may leave the index of its first point behind; callers must not see it as a match.
    if (tie)
        position = -1;
    return 0;
}

// ---------------------------------------------------------------------------
// Old postcodes and the localities of the same postcode

int AnzValidate::ComparePointsToOldPostcodes(int postcode) {
    // Without a postcode in the input or a bound file of old postcodes there is nothing to
    // compare.
    if (!postcode || !oldPostcodeBound)
        return 0;
    for (int p = 0; p < pointCount; ++p) {
        const GroupFound& group = groups[points[p].groupIndex];
        const LocalityFound& locality = localities[group.localityIndex];
        // The old postcode matters just where the present one disagrees with the input.
        if (!(locality.flags & PEN_POSTCODE_WRONG))
            continue;
        unsigned short old = 0;
        const int rc = LookupGifOldPostcode(oldPostcodeGeocode, static_cast<int>(points[p].point.PointRecno),
                                            static_cast<int>(group.group.GroupRecno),
                                            static_cast<int>(locality.locality.LocalityRecno), old);
        if (rc)
            return rc;
        // The bit is added to the point; the locality keeps PEN_POSTCODE_WRONG.
        if (old == postcode)
            points[p].flags |= PEN_OLD_POSTCODE;
    }
    return 0;
}

int AnzValidate::AddSamePostcodeMatches(const TestPafRec& input) {
    // A last attempt for Australian input whose locality was found but not its street: it looks
    // for the street in other localities of the same postcode. Any street already listed rules it
    // out.
    if (AmasCompliant() || nz || localityCount == 0 || groupCount > 0 || !input.StreetName[0])
        return 0;
    const int localitiesBefore = localityCount, groupsBefore = groupCount;
    int rc = AddSamePostcodeLocalities(localityCount);
    if (rc)
        return rc;
    for (int l = localitiesBefore; l < localityCount; ++l) {
        rc = FindGroups(input, l);
        if (rc && rc != ERR_VALIDATE_GROUPS_FULL)
            return rc;
    }
    int exact = -1, exactCount = 0;
    for (int g = 0; g < groupCount; ++g) {
        if (groups[g].flags == 0) {
            ++exactCount;
            if (exact < 0)
                exact = g;
        }
    }
    // The street exists in several of these localities and nothing tells them apart, so both lists
    // go back to their old lengths.
    if (exactCount >= 2) {
        groupCount = groupsBefore;
        localityCount = localitiesBefore;
        return 0;
    }
    // With no exact street, the added localities and streets stay listed, but no points are looked
    // up.
    if (exactCount == 1) {
        secondRoundStart = -1;
        rc = FindPoints(input, exact);
        if (rc && rc != ERR_VALIDATE_POINTS_FULL)
            return rc;
    }
    return 0;
}
