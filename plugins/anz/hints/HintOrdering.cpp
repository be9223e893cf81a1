// The order in which the hint candidates are shown, the pruning of clearly
// worse ones, the records of the hints and the result list of the result
// priorities.

#include "plugins/anz/hints/FindPaf2Hint.h"

#include "plugins/anz/plugin/FindPaf2List.h"
#include "plugins/anz/plugin/GeocodeAssignment.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/ResultRecords.h"

#include "common/text/TextUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ranks, prunes and lists address candidates held in three linked arrays: a point names its group
// by index, and a group its locality. Their flag bits record departures from the typed address,
// and lower values rank better. SortMatchesHint brings the best candidate of the deepest filled
// level to index 0, against which RemoveLowScoringResults and ListDeeperIfBestMatch measure the
// rest, so sorting has to come first. FillResultsVector then builds result records through
// AddToResults and Compose and orders them by the priorities. The count members, not the vector
// sizes, say how many entries are in use.
struct Factor {
    uint64_t mask;
    double factor;
};

// A mask may join several bits, and its factor then applies once however many of them are set:
// 0x600000 costs 0.85 just as 0x200000 does.
const Factor kFactors[] = {
    {0x10000000000ull, 0.4}, {0x8000000000ull, 0.5}, {0x3000000000ull, 0.6}, {0x400000000ull, 0.9},
    {0x200000000ull, 0.95},  {0x100000000ull, 0.9},  {0x20080000000ull, 0.6}, {0x800000000ull, 0.5},
    {0x40000000ull, 0.7},    {0x10000000ull, 0.95},  {0x8000000ull, 0.9},    {0x4800000ull, 0.9},
    {0x2000000ull, 0.7},     {0x1000000ull, 0.95},   {0x600000ull, 0.85},    {0xC0000ull, 0.85},
    {0x8000ull, 0.5},        {0x4000ull, 0.75},      {0x2000ull, 0.8},       {0x1000ull, 0.9},
    {0x400ull, 0.85},        {0x200ull, 0.85},       {0x100ull, 0.9},        {0x10ull, 0.9},
    {0x8ull, 0.9},           {0x40ull, 0.95},        {0x80ull, 0.95},
};

const uint64_t kClasses[] = {0x20080000000ull, 0xC300000000ull, 0x3000000000ull, 0x10000000ull, 0x840000000ull,
                             0x10000000000ull, 0x8000ull,       0x9000000ull,    0x700000ull,  0xE0000ull};

std::string Cut(std::string text) {
    if (text.size() > 255)
        text.resize(255);
    return text;
}

}  // namespace

std::string FindPaf2Hint::FormatMatchPercent(uint64_t flags) {
    double x = 1.0;
    for (const Factor& f : kFactors)
        if (flags & f.mask)
            x *= f.factor;
    if (flags & 0x40000000000ull)
        x *= 0.95;
    char text[16];
    std::snprintf(text, sizeof(text), "%d%%", static_cast<int>(100 * x));
    return text;
}

// Gives a coarse distance for pruning, independent of the factors: 0x10000000 with 0x8000 counts
// 2, while 0x600000 counts 1 because both its bits fall in 0x700000.
int FindPaf2Hint::CountDifferenceClasses(uint64_t flags) {
    int n = 0;
    for (uint64_t c : kClasses)
        if (flags & c)
            ++n;
    return n;
}

// Builds one output record from a candidate at any level. A negative g or p means that level is
// absent, and p is looked at only when g is given. The flags are joined with OR, unlike the sums
// used for sorting.
void FindPaf2Hint::Compose(int l, int g, int p, PafRec& r, uint64_t& flags) const {
    r.Clear();
    flags = 0;
    const LocalityFound& loc = localities[static_cast<size_t>(l)];
    r.Locality = loc.locality;
    r.BorderLocality = loc.border;
    r.Synonym = loc.synonym;
    flags |= loc.flags;
    // W is set before the point is looked at, so it takes precedence over the Y below.
    if ((flags & 0x10000000000ull) && !loc.border.Postcode)
        CopyField(r.AmendedFlag, "W");
    if (g >= 0) {
        const GroupFound& grp = groups[static_cast<size_t>(g)];
        r.Group = grp.group;
        r.AlternStreet = grp.alternate;
        r.IntersectingGroup = grp.secondGroup;
        flags |= grp.flags;
        if (p >= 0) {
            const PointFound& pt = points[static_cast<size_t>(p)];
            r.Point = pt.point;
            flags |= pt.flags;
            if (!r.AmendedFlag[0] && (pt.flags & 0x800))
                CopyField(r.AmendedFlag, "Y");
        } else if (options.bTrustInputHouseNumber && r.Group.StreetName[0]) {
            // With no stored point, the typed house number is kept as entered. Bit 0x4000 brings
            // in a factor of 0.75, so an otherwise perfect street shows 75%.
            const PointRec& typed = parsedAddress.Point;
            r.Point.StreetNumber1 = typed.StreetNumber1;
            r.Point.StreetNumber2 = typed.StreetNumber2;
            CopyField(r.Point.StreetNumberPrefix1, typed.StreetNumberPrefix1);
            CopyField(r.Point.StreetNumberSuffix1, typed.StreetNumberSuffix1);
            CopyField(r.Point.StreetNumberSuffix2, typed.StreetNumberSuffix2);
            flags |= 0x4001;
        }
    }
    CopyField(r.ErrorFlag, FormatMatchPercent(flags).c_str());
}

void FindPaf2Hint::SortMatchesHint() {
    struct Key {
        std::string text;
        uint64_t score;
        long count;
    };
    // Only the deepest filled level is sorted. Groups are swapped only when there are no points,
    // and localities only when there are no groups, so no index in use ends up at the wrong entry.
    const int level = pointCount ? 3 : groupCount ? 2 : localityCount ? 1 : 0;
    const int n = level == 3 ? pointCount : level == 2 ? groupCount : localityCount;
    if (n < 2)
        return;
    const CodeRecs& codes = db.Codes();
    auto keyOf = [&](int i) {
        Key k;
        if (level == 3) {
            const PointFound& p = points[static_cast<size_t>(i)];
            const GroupFound& g = groups[static_cast<size_t>(p.groupIndex)];
            const LocalityFound& l = localities[static_cast<size_t>(g.localityIndex)];
            std::string point;
            p.point.WriteDelimited(point, '\t', 0, codes);
            const size_t tab = point.find('\t');
            std::string group;
            g.group.WriteDelimited(group, '\t', 0, codes);
            k.text = Cut((tab == std::string::npos ? "" : point.substr(tab)) + "\t" + group + "\t" + l.locality.LocalityName);
            // The scores are added, not joined: 0x400 at two levels gives 0x800 and ranks behind a
            // single 0x400.
            k.score = p.flags + g.flags + l.flags;
            k.count = 0;
        } else if (level == 2) {
            const GroupFound& g = groups[static_cast<size_t>(i)];
            const LocalityFound& l = localities[static_cast<size_t>(g.localityIndex)];
            k.text = Cut(std::string(g.StreetName()) + "\t" + l.locality.LocalityName + "\t" + g.group.StreetType + "\t" +
                         g.group.StreetSuffix);
            k.score = g.flags + l.flags;
            // The number of point records in the street; under bPriorityToCommon the larger one
            // wins a tie. Points have a count of 0, so that option leaves tied points undecided.
            k.count = static_cast<long>(g.group.EndPointRecno) - static_cast<long>(g.group.FirstPointRecno);
        } else {
            const LocalityFound& l = localities[static_cast<size_t>(i)];
            k.text = Cut(l.locality.LocalityName);
            k.score = l.flags;
            k.count = static_cast<long>(l.locality.EndGroupRecno) - static_cast<long>(l.locality.FirstGroupRecno);
        }
        return k;
    };
    std::vector<Key> keys;
    for (int i = 0; i < n; ++i)
        keys.push_back(keyOf(i));
    for (int p = 0; p + 1 < n; ++p) {
        // The best starts as a rejected score with an empty key, so that a
        // candidate at or above that score stays where it is.
        int best = p;
        Key bestKey{"", kRejected, 0};
        for (int i = p; i < n; ++i) {
            const Key& k = keys[static_cast<size_t>(i)];
            bool better = k.score < bestKey.score;
            if (!better && k.score == bestKey.score)
                better = options.bPriorityToCommon ? k.count > bestKey.count : k.text < bestKey.text;
            if (better) {
                best = i;
                bestKey = k;
            }
        }
        if (best == p)
            continue;
        // Keys and records must be swapped together, since the keys are built only once. The
        // displaced entry may jump past its equals, so tied entries can change their relative
        // order.
        std::swap(keys[static_cast<size_t>(p)], keys[static_cast<size_t>(best)]);
        if (level == 3)
            std::swap(points[static_cast<size_t>(p)], points[static_cast<size_t>(best)]);
        else if (level == 2)
            std::swap(groups[static_cast<size_t>(p)], groups[static_cast<size_t>(best)]);
        else
            std::swap(localities[static_cast<size_t>(p)], localities[static_cast<size_t>(best)]);
    }
}

namespace {

// Closes the gap and lowers the count. The vector keeps its size, so the slot past the new count
// holds a stale copy, and indexes stored in other arrays are not adjusted.
template <typename T>
void RemoveAt(std::vector<T>& list, int& count, int index) {
    for (int i = index; i + 1 < count; ++i)
        list[static_cast<size_t>(i)] = list[static_cast<size_t>(i + 1)];
    --count;
}

}  // namespace

// Drops candidates that differ in clearly more classes than entry 0, which itself is never
// removed.
void FindPaf2Hint::RemoveLowScoringResults(const TestPafRec&) {
    const int level = pointCount ? 3 : groupCount ? 2 : localityCount ? 1 : 0;
    const int n = level == 3 ? pointCount : level == 2 ? groupCount : localityCount;
    if (n < 2)
        return;
    // OR is needed here, because adding equal bits would carry and change the class count:
    // 0x10000000 twice would become 0x20000000, which is in no class.
    auto combined = [&](int i) -> uint64_t {
        if (level == 3) {
            const PointFound& p = points[static_cast<size_t>(i)];
            const GroupFound& g = groups[static_cast<size_t>(p.groupIndex)];
            return p.flags | g.flags | localities[static_cast<size_t>(g.localityIndex)].flags;
        }
        if (level == 2) {
            const GroupFound& g = groups[static_cast<size_t>(i)];
            return g.flags | localities[static_cast<size_t>(g.localityIndex)].flags;
        }
        return localities[static_cast<size_t>(i)].flags;
    };
    const int b = CountDifferenceClasses(combined(0));
    // Localities have the tighter margin. If entry 0 has no differences, a locality with two
    // classes goes, while a street or point goes only at three.
    const int margin = level == 1 ? 2 : 3;
    // Running backwards keeps the indexes still to be visited valid after a removal.
    for (int i = n - 1; i >= 1; --i) {
        if (CountDifferenceClasses(combined(i)) < b + margin)
            continue;
        if (level == 3)
            RemoveAt(points, pointCount, i);
        else if (level == 2)
            RemoveAt(groups, groupCount, i);
        else
            RemoveAt(localities, localityCount, i);
    }
}

// Prunes streets by the flags of their locality alone. The localities themselves stay, even when
// left without a street.
void FindPaf2Hint::RemoveLowScoringResults2() {
    if (localityCount < 2 || groupCount < 1)
        return;
    // Looks for the numerically lowest flags, not the fewest classes.
    uint64_t lowest = kRejected;
    for (int i = 0; i < localityCount; ++i)
        lowest = std::min(lowest, localities[static_cast<size_t>(i)].flags);
    const int m = CountDifferenceClasses(lowest);
    for (int i = 0; i < groupCount;) {
        const LocalityFound& l = localities[static_cast<size_t>(groups[static_cast<size_t>(i)].localityIndex)];
        if (CountDifferenceClasses(l.flags) >= m + 3)
            RemoveGroupFound(i);
        else
            ++i;
    }
}

// Removes a group with its points and renumbers the links of the rest: with group 1 gone, points
// of group 2 refer to 1. Use this and not RemoveAt on groups whenever points may exist.
void FindPaf2Hint::RemoveGroupFound(int index) {
    for (int p = pointCount - 1; p >= 0; --p) {
        PointFound& point = points[static_cast<size_t>(p)];
        if (point.groupIndex == index)
            RemoveAt(points, pointCount, p);
        else if (point.groupIndex > index)
            --point.groupIndex;
    }
    RemoveAt(groups, groupCount, index);
}

// Sorts the groups from this index onward by name and settles each run of equal names. It returns
// true when a run of two or more has only entries with a bit of 0x700000. Neither swaps nor
// removals update groupIndex, so it has to run before points refer to these groups.
bool FindPaf2Hint::AmbiguousGroupsHint(int from) {
    if (groupCount - from < 2)
        return false;
    // Exchange sort by name; equal names keep their order.
    for (int i = from; i < groupCount; ++i)
        for (int j = i + 1; j < groupCount; ++j)
            if (std::strcmp(groups[static_cast<size_t>(j)].StreetName(), groups[static_cast<size_t>(i)].StreetName()) < 0)
                std::swap(groups[static_cast<size_t>(i)], groups[static_cast<size_t>(j)]);
    bool ambiguous = false;
    for (int start = from; start < groupCount;) {
        int end = start + 1;
        while (end < groupCount &&
               std::strcmp(groups[static_cast<size_t>(end)].StreetName(), groups[static_cast<size_t>(start)].StreetName()) == 0)
            ++end;
        bool someClear = false;
        for (int i = start; i < end; ++i)
            someClear = someClear || !(groups[static_cast<size_t>(i)].flags & 0x700000);
        if (end - start >= 2) {
            // One entry without these bits is enough to drop the others: flags 0, 0x200000 and
            // 0x400000 leave only the first, whereas 0x200000 and 0x400000 by themselves both stay
            // and are ambiguous.
            if (someClear) {
                for (int i = end - 1; i >= start; --i)
                    if (groups[static_cast<size_t>(i)].flags & 0x700000) {
                        RemoveAt(groups, groupCount, i);
                        // The run shrinks along with the list, so that the next start is the first
                        // entry of the next name.
                        --end;
                    }
            } else {
                ambiguous = true;
            }
        }
        start = end;
    }
    return ambiguous;
}

// Tells whether a best-scored street has no point although points were found. Two streets at 0
// with a point under just one of them give true; a street with a higher score is not considered.
bool FindPaf2Hint::AmbiguousGroupsHint2() {
    if (groupCount < 2 || pointCount < 1)
        return false;
    auto score = [&](int i) {
        const GroupFound& g = groups[static_cast<size_t>(i)];
        uint64_t s = g.flags;
        if (!options.bHouseNumResolveLocality)
            s |= localities[static_cast<size_t>(g.localityIndex)].flags;
        return s;
    };
    uint64_t lowest = kRejected;
    for (int i = 0; i < groupCount; ++i)
        lowest = std::min(lowest, score(i));
    for (int i = 0; i < groupCount; ++i) {
        // If no score lies below kRejected, lowest stays there and the answer is false.
        if (score(i) != lowest || lowest >= kRejected)
            continue;
        bool hasPoint = false;
        for (int p = 0; p < pointCount && !hasPoint; ++p)
            hasPoint = points[static_cast<size_t>(p)].groupIndex == i;
        if (!hasPoint)
            return true;
    }
    return false;
}

// Opens the best candidate at once when the typed address singles it out among several. done is
// set before DoGetAddress is called, so it is true even when the return code reports an error.
// Entry 0 is taken as the best, which requires a sorted list.
int FindPaf2Hint::ListDeeperIfBestMatch(const TestPafRec& typed, bool& done, std::string& out) {
    done = false;
    if (!options.bListDeeperIfOnly1Found || !options.bListDeeperOnBestMatch || noListDeeper)
        return 0;
    const int level = pointCount ? 3 : groupCount ? 2 : localityCount ? 1 : 0;
    const int n = level == 3 ? pointCount : level == 2 ? groupCount : localityCount;
    if (n <= 1)
        return 0;
    const int bestGroup = level == 3 ? points[0].groupIndex : level == 2 ? 0 : -1;
    const int bestLocality = bestGroup >= 0 ? groups[static_cast<size_t>(bestGroup)].localityIndex : 0;
    const LocalityFound& bl = localities[static_cast<size_t>(bestLocality)];
    uint64_t h = 0;
    if (level >= 2) {
        const GroupFound& bg = groups[static_cast<size_t>(bestGroup)];
        h = bl.flags | bg.flags | (level == 3 ? points[0].flags : 0);
        // A best candidate that came through a border locality, a synonym or an alternate street
        // name is not opened.
        if (bl.border.LocalityName[0] || bl.synonym.Synonym[0] || bg.alternate.AlternateStreetName[0] ||
            (h & 0x10840008000ull) || (h & 0x500000000ull) || (h & 0x4800000ull))
            return 0;
        // Each becomes true when a rival has another value in that field, and only such fields
        // must equal the typed text. With ST and RD of one street in the same suburb, the typed
        // street type must match the best one, while the suburb is not compared.
        bool postcode = false, state = false, name = false, street = false, type = false, suffix = false, postal = false;
        for (int i = 1; i < n; ++i) {
            const int gi = level == 3 ? points[static_cast<size_t>(i)].groupIndex : i;
            const GroupFound& g = groups[static_cast<size_t>(gi)];
            const LocalityFound& l = localities[static_cast<size_t>(g.localityIndex)];
            // Rivals with these bits are not weighed, so a field in which only they differ does
            // not prevent opening.
            if ((l.flags & 0x500000000ull) || (g.flags & 0x4800000ull))
                continue;
            postcode = postcode || l.locality.Postcode != bl.locality.Postcode;
            state = state || std::strcmp(l.locality.State, bl.locality.State) != 0;
            name = name || std::strcmp(l.locality.LocalityName, bl.locality.LocalityName) != 0;
            street = street || std::strcmp(g.group.StreetName, bg.group.StreetName) != 0;
            type = type || std::strcmp(g.group.StreetType, bg.group.StreetType) != 0;
            suffix = suffix || std::strcmp(g.group.StreetSuffix, bg.group.StreetSuffix) != 0;
            postal = postal || std::strcmp(g.group.PostalType, bg.group.PostalType) != 0;
        }
        if ((postcode && typed.Postcode != bl.locality.Postcode) ||
            (state && std::strcmp(typed.State, bl.locality.State) != 0) ||
            (name && std::strcmp(typed.LocalityName, bl.locality.LocalityName) != 0) ||
            (street && std::strcmp(typed.StreetName, bg.group.StreetName) != 0) ||
            (type && std::strcmp(typed.StreetType, bg.group.StreetType) != 0) ||
            (suffix && std::strcmp(typed.StreetSuffix, bg.group.StreetSuffix) != 0) ||
            (postal && std::strcmp(typed.PostalType, bg.group.PostalType) != 0))
            return 0;
    } else if (typed.Postcode != bl.locality.Postcode || std::strcmp(typed.LocalityName, bl.locality.LocalityName) != 0 ||
               std::strcmp(typed.State, bl.locality.State) != 0) {
        return 0;
    }
    done = true;
    subListing = true;
    PafRec r;
    r.Locality = bl.locality;
    if (bestGroup >= 0)
        r.Group = groups[static_cast<size_t>(bestGroup)].group;
    if (level == 3)
        r.Point = points[0].point;
    // At locality level h is still 0, so the percentage is 100.
    CopyField(r.ErrorFlag, FormatMatchPercent(h).c_str());
    std::string line;
    r.WriteDelimited(line, options.cDelimiter, true, db.Codes(), options.iFormatOptions, gbNz != 0);
    std::string detail;
    const int rc = DoGetAddress(list, line.c_str(), out, detail);
    if (rc)
        return rc;
    if (options.bReturnPreAddress && level == 3 && points[0].point.StreetNumber1)
        AddPreAddress(out);
    return 0;
}

// The joined flags are stored with the record, since CompareResultsFunction falls back on them. A
// failed geocode lookup returns before anything is added.
int FindPaf2Hint::AddToResults(int l, int g, int p) {
    PafRec r;
    uint64_t flags = 0;
    Compose(l, g, p, r, flags);
    std::vector<std::string> values;
    if (!geocodes.empty()) {
        const int rc = LookupGeocodes(geocodes, options, r, db);
        if (rc)
            return rc;
        values = GeocodesToVector(geocodes, true);
    }
    results.emplace_back(r, values, flags, 0);
    return 0;
}

// Lists the points, then groups and localities not yet covered, and sorts the outcome. Empty
// results with return code 0 can mean that nothing was listed or that there was one lone
// candidate.
int FindPaf2Hint::FillResultsVector() {
    const bool listDeeper = options.bListDeeperIfOnly1Found && findStatus != 2 && !noListDeeper;
    results.clear();
    nextResult = 0;
    bool single = false;
    int rc;
    for (int p = 0; p < pointCount; ++p) {
        const PointFound& pt = points[static_cast<size_t>(p)];
        GroupFound& g = groups[static_cast<size_t>(pt.groupIndex)];
        // These marks keep the parents of a listed point from being listed again on their own.
        g.listed = true;
        localities[static_cast<size_t>(g.localityIndex)].listed = true;
        single = pointCount == 1 && !pt.direct;
        if ((rc = AddToResults(g.localityIndex, pt.groupIndex, p)) != 0)
            return rc;
    }
    for (int i = 0; i < groupCount; ++i) {
        GroupFound& g = groups[static_cast<size_t>(i)];
        if (!(options.bReturnMultipleLevels || pointCount == 0 || options.bTrustInputHouseNumber || g.group.PoiRecno) ||
            g.listed)
            continue;
        single = groupCount == 1 && pointCount == 0;
        const LocalityFound& l = localities[static_cast<size_t>(g.localityIndex)];
        // A street without point records counts as final. Others pass bFinalAddressesOnly only as
        // the lone candidate to be listed deeper, or when a typed house number is trusted.
        const bool final = g.group.FirstPointRecno >= g.group.EndPointRecno;
        if (!options.bFinalAddressesOnly || final || (single && listDeeper && !l.border.Postcode) ||
            (options.bTrustInputHouseNumber && g.group.StreetName[0] && parsedAddress.Point.StreetNumber1)) {
            localities[static_cast<size_t>(g.localityIndex)].listed = true;
            AddToResults(g.localityIndex, i, -1);
        }
    }
    // With bReturnMultipleLevels, localities whose flags reach this limit are skipped below;
    // without groups the limit is kRejected.
    const uint64_t limit = options.bReturnMultipleLevels && groupCount ? LowestListedLocalityFlags() : kRejected;
    if (options.bReturnMultipleLevels || groupCount == 0)
        for (int i = 0; i < localityCount; ++i) {
            const LocalityFound& l = localities[static_cast<size_t>(i)];
            if (options.bFinalAddressesOnly && l.locality.FirstGroupRecno < l.locality.EndGroupRecno)
                continue;
            if (options.bReturnMultipleLevels && (l.listed || l.flags >= limit))
                continue;
            single = localityCount == 1 && groupCount == 0;
            AddToResults(i, -1, -1);
        }
    if (single) {
        results.clear();
        return 0;
    }
    if (results.empty())
        return 0;
    for (const FindPafOptions::ResultPriority& p : priorities) {
        if (!p.latLong)
            continue;
        // The value holds latitude and longitude with one separator character: for "-33.8,151.2"
        // the first strtod stops at the comma and the second starts after it.
        const char* text = p.value.c_str();
        char* end = nullptr;
        const double lat = std::strtod(text, &end);
        const double lon = *end ? std::strtod(end + 1, nullptr) : 0;
        const size_t n = static_cast<size_t>(p.fieldNumber);
        // Field numbers count from 1, and the longitude follows the latitude: field 3 reads values
        // at index 2 and 3, hence the size test. A zero coordinate or field number leaves offsetKm
        // as it was.
        if (lat != 0 && lon != 0 && n)
            for (ResultRec& r : results)
                if (r.geocodeValues.size() > n)
                    r.offsetKm = LatLongDist(lat, lon, std::atof(r.geocodeValues[n - 1].c_str()),
                                             std::atof(r.geocodeValues[n].c_str()));
        break;
    }
    // Results that compare equal stay in the order added: points, streets, localities.
    std::stable_sort(results.begin(), results.end(),
                     [this](const ResultRec& a, const ResultRec& b) { return CompareResultsFunction(a, b); });
    return 0;
}

// The first priority that tells the two apart decides; if none does, the lower flags go first.
bool FindPaf2Hint::CompareResultsFunction(const ResultRec& a, const ResultRec& b) const {
    for (const FindPafOptions::ResultPriority& p : priorities) {
        if (p.poi) {
            const bool ap = a.record.Group.PoiRecno != 0, bp = b.record.Group.PoiRecno != 0;
            if (ap != bp)
                return ap;
        } else if (p.latLong) {
            // Tested ahead of the plain field number, because a latitude and longitude priority
            // uses fieldNumber too and would otherwise be compared as text.
            if (a.offsetKm != b.offsetKm)
                return a.offsetKm < b.offsetKm;
        } else if (p.fieldNumber > 0) {
            const size_t n = static_cast<size_t>(p.fieldNumber);
            if (a.geocodeValues.size() >= n && b.geocodeValues.size() >= n) {
                const bool am = a.geocodeValues[n - 1] == p.value, bm = b.geocodeValues[n - 1] == p.value;
                if (am != bm)
                    return am;
            }
        }
    }
    return a.flags < b.flags;
}

// Lists the flags in the order of the deepest filled level. With sums they are the values
// SortMatchesHint ranks by, otherwise those RemoveLowScoringResults counts: 0x400 at two levels
// gives 0x800 or 0x400.
std::vector<uint64_t> FindPaf2Hint::CandidateFlags(bool sums) const {
    std::vector<uint64_t> flags;
    auto combine = [sums](uint64_t a, uint64_t b) { return sums ? a + b : a | b; };
    if (pointCount) {
        for (int p = 0; p < pointCount; ++p) {
            const PointFound& pt = points[static_cast<size_t>(p)];
            const GroupFound& g = groups[static_cast<size_t>(pt.groupIndex)];
            flags.push_back(combine(combine(pt.flags, g.flags), localities[static_cast<size_t>(g.localityIndex)].flags));
        }
    } else if (groupCount) {
        for (int i = 0; i < groupCount; ++i) {
            const GroupFound& g = groups[static_cast<size_t>(i)];
            flags.push_back(combine(g.flags, localities[static_cast<size_t>(g.localityIndex)].flags));
        }
    } else {
        for (int i = 0; i < localityCount; ++i)
            flags.push_back(localities[static_cast<size_t>(i)].flags);
    }
    return flags;
}
