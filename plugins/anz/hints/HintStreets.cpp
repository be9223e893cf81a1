// The street finders of the type-ahead hints and the two search roads: by
// the typed locality line, or by the street alone; and the bookkeeping of
// the found lists.

#include "plugins/anz/hints/FindPaf2Hint.h"

#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/WordFunctions.h"

#include "common/ByteOrder.h"
#include "common/strings/StringTemplates.h"
#include "common/text/CompactCodes.h"
#include "common/text/Phonetic.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

// An empty prefix matches any text, so callers rule out an empty typed name or type before they
// ask.
bool BeginsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// Scores are costs: 0 is a perfect match and a higher value is a worse one. The steps are uneven
// on purpose of ranking: one difference (0x1000000) costs less than the 0x4000000
// CompareStreetName charges for a word-by-word match, while two (0x8000000) cost more. Three or
// more share 0x9000000.
uint64_t FindPaf2Hint::DifferencePenalty(int differences) {
    return differences <= 0 ? 0 : differences == 1 ? 0x1000000ull : differences == 2 ? 0x8000000ull : 0x9000000ull;
}

// The three lists are sized once to the capacity and then filled by index; localityCount,
// groupCount and pointCount say how much of each is in use. Code that adds an entry must therefore
// check its count against capacity first, since the vectors do not grow.
void FindPaf2Hint::SetMaxFound(int n) {
    if (n < 1) {
        localities.clear();
        groups.clear();
        points.clear();
        capacity = 0;
        return;
    }
    // An unchanged size returns before Reset, so what was found so far stays in the lists.
    if (n == capacity)
        return;
    try {
        localities.assign(static_cast<size_t>(n), LocalityFound());
        groups.assign(static_cast<size_t>(n), GroupFound());
        points.assign(static_cast<size_t>(n), PointFound());
        // The capacity is raised only once all three lists have their size. If one allocation
        // throws, all are emptied and the capacity becomes 0, so the room checks refuse every
        // entry instead of writing past a short list.
        capacity = n;
    } catch (const std::bad_alloc&) {
        localities.clear();
        groups.clear();
        points.clear();
        capacity = 0;
    }
    Reset();
}

// ---------------------------------------------------------------------------
// The road with a locality line

int FindPaf2Hint::FindPointsForStreets(const TestPafRec& test, const GroupInfo& group, int& result) {
    result = 0;
    for (int i = 0; i < groupCount; ++i) {
        const int rc = FindPointsHint(test, group, i, groups[static_cast<size_t>(i)].group,
                                      groups[static_cast<size_t>(i)].flags, true);
        if (rc == ERR_PAF_TOO_MANY_POINTS_HINT) {
            pointCount = 0;
            result = rc;
            return 0;
        }
        // A house that falls in a range ends the loop for all remaining streets and drops the
        // points gathered so far. Both the return value and result are 0, so to the caller it
        // looks like a search that found streets but no points.
        if (rc == ERR_PAF_HOUSE_IN_RANGE_HINT) {
            pointCount = 0;
            return 0;
        }
        if (rc)
            return rc;
    }
    return 0;
}

// Builds the locality list in a fixed order: the typed locality, its bordering ones, the sort by
// score, then the expansion. FindByLocalityHint stores the outcome, so whatever influences this
// step also has to be reflected in the key from LocalityStepKey.
int FindPaf2Hint::LocalityStep(const LocalityInfo& locality, bool postalWanted) {
    int rc = FindLocalitiesHint(locality, false, postalWanted);
    if (rc)
        return rc;
    // The count before the borders are added serves twice: as the length to fall back to if they
    // do not fit, and as an argument to the expansion.
    const int main = localityCount;
    bool bordersDropped = false;
    if (!localityBracketed && !localityBraced && !postalWanted && options.bSearchBorderLocalities) {
        rc = AddBordersHint();
        // Bordering localities are an extra. If they overflow the list, it is cut back to the
        // localities found directly and the search goes on as if it had succeeded, but without the
        // expansion step.
        if (rc == ERR_PAF_TOO_MANY_LOCALITIES_HINT) {
            localityCount = main;
            rc = 0;
            bordersDropped = true;
        } else if (rc) {
            return rc;
        }
    }
    // By score, ascending; an equal score never displaces an earlier entry.
    for (int p = 0; p + 1 < localityCount; ++p) {
        int best = p;
        for (int i = p + 1; i < localityCount; ++i)
            if (localities[static_cast<size_t>(i)].flags < localities[static_cast<size_t>(best)].flags)
                best = i;
        if (best != p)
            std::swap(localities[static_cast<size_t>(p)], localities[static_cast<size_t>(best)]);
    }
    if (!bordersDropped)
        rc = ExpandLocalityHintSearch(locality, main);
    return rc;
}

// Runs from localities to streets to points, with each stage reading the list the one before it
// filled. Buildings and points of interest come last, and only if no code has been set by then.
int FindPaf2Hint::FindByLocalityHint(const TestPafRec& test, const LocalityInfo& locality, GroupInfo& group,
                                     bool postalWanted) {
    Reset();
    // The localities of a line typed again (under a growing street line) are
    // those of the last time.
    int rc;
    const std::string key = LocalityStepKey(locality, postalWanted);
    if (key == localityStepKey) {
        localityCount = static_cast<int>(localityStep.size());
        std::copy(localityStep.begin(), localityStep.end(), localities.begin());
        rc = localityStepCode;
    } else {
        // The key is cleared before the work and set again only after the list and its code are
        // stored. A failure in between thus leaves no key that would match a half-built list.
        localityStepKey.clear();
        rc = LocalityStep(locality, postalWanted);
        // Too many localities is kept as an outcome too, so the same line typed again gives the
        // same code without a new search. Other failures are not kept and the step is run again
        // next time.
        if (rc == 0 || rc == ERR_PAF_TOO_MANY_LOCALITIES_HINT) {
            localityStep.assign(localities.begin(), localities.begin() + localityCount);
            localityStepCode = rc;
            localityStepKey = key;
        }
    }
    if (rc)
        return rc;

    if (group.postalNumber || group.postalType[0] || group.streetName[0]) {
        bool ambiguous = false;
        for (int i = 0; i < localityCount; ++i) {
            // Ambiguity is judged per locality, from the first street this locality added. Streets
            // of the same name in two different localities do not by themselves set the flag here.
            const int before = groupCount;
            rc = FindGroupsHint(group, i);
            // An overflow empties streets and points alike, as a partial list would depend on
            // which localities came first. The code is held back in streetsFull and put into rc
            // after the steps below, which then see an empty list.
            if (rc == ERR_PAF_TOO_MANY_GROUPS_HINT) {
                groupCount = pointCount = 0;
                streetsFull = true;
                break;
            }
            if (rc)
                return rc;
            if ((AmasCompliant() || !options.bResolveGroupAmbiguity) && AmbiguousGroupsHint(before))
                ambiguous = true;
        }
        rc = 0;
        SortGroupsFound(true);
        // A second street name means a corner. It is looked up only if the first street is
        // settled: either it is the sole one found, or its street and locality scores together are
        // strictly lower than those of the next. With a tie the search goes on as for a plain
        // street.
        if (group.secondStreetName[0] && groupCount) {
            const uint64_t first = groupCount > 0 ? groups[0].flags + localities[static_cast<size_t>(groups[0].localityIndex)].flags : 0;
            const uint64_t second =
                groupCount > 1 ? groups[1].flags + localities[static_cast<size_t>(groups[1].localityIndex)].flags : 0;
            if (groupCount == 1 || first < second)
                return FindByCornerHint(locality, group);
        }
        // Several ambiguous streets are left as a list to choose from, without looking for houses
        // in each of them. A single street is searched even if the flag is set.
        if (!ambiguous || groupCount == 1) {
            int result = 0;
            if ((rc = FindPointsForStreets(test, group, result)) != 0)
                return rc;
            rc = result;
        }
        if (!options.bResolveGroupAmbiguity && group.streetName[0] && !group.secondStreetName[0] &&
            AmbiguousGroupsHint2())
            pointCount = 0;
        if (streetsFull)
            rc = ERR_PAF_TOO_MANY_GROUPS_HINT;
    }
    // The fallbacks need either a locality that was found or a line with neither postcode nor
    // name. A typed locality that matched nothing thus does not widen into a search by building.
    if (rc == 0 && (localityCount || (!locality.postcode && !locality.name[0]))) {
        if (!groupCount && group.buildingName[0] && !streetsFull &&
            (rc = FindByBuildingHint(group.buildingName, locality.state, group, nullptr)) != 0)
            return rc;
        // What was typed as a street may be a building name, so it is tried as one, with the
        // street type passed along. The fresh test of groupCount skips this if the building search
        // above has already added a street.
        if (!groupCount && group.streetName[0] && !streetsFull &&
            (rc = FindByBuildingHint(group.streetName, locality.state, group, group.streetType)) != 0)
            return rc;
        if (!options.vPointsOfInterest.empty()) {
            if ((rc = FindByPointsOfInterest(group.buildingName, locality, true, false)) != 0)
                return rc;
            if ((rc = FindByPointsOfInterest(streetText.c_str(), locality, true, localityText.empty())) != 0)
                return rc;
        }
    }
    return rc;
}

// ---------------------------------------------------------------------------
// The road without a locality line

int FindPaf2Hint::FindByGroupHint(const TestPafRec& test, GroupInfo& group, const LocalityInfo& locality) {
    if (options.FilterPostalOnly())
        return 0;
    if (group.secondStreetName[0] || group.cornerWord)
        return FindByIntersection(test, locality, group);
    int rc = 0;
    if (!group.streetWords[0]) {
        if (group.buildingName[0]) {
            if ((rc = FindByBuildingHint(group.buildingName, locality.state, group, nullptr)) != 0)
                return rc;
            if (!options.vPointsOfInterest.empty() &&
                (rc = FindByPointsOfInterest(group.buildingName, locality, false, false)) != 0)
                return rc;
        }
    } else {
        bool found = false;
        if (options.bResolveGroupAmbiguity && !AmasCompliant()) {
            // The first pass keeps only streets on which the house or lot is found. If there are
            // none although a street did match, the second pass lists the streets without asking
            // for points. With no house or lot number typed, the first pass already lists them, so
            // no second one is needed.
            if ((rc = FindByGroupHint_(test, group, locality, true, found)) != 0)
                return rc;
            if (!pointCount && found && (group.houseNumber1 || group.lotNumber[0]) &&
                (rc = FindByGroupHint_(test, group, locality, false, found)) != 0)
                return rc;
        } else {
            const int before = groupCount;
            if ((rc = FindByGroupHint_(test, group, locality, false, found)) != 0)
                return rc;
            // Here the streets are gathered first and houses are looked up only if the streets are
            // unambiguous. A too-many-points result ends the search at once, before the points of
            // interest.
            if (!AmbiguousGroupsHint(before)) {
                int result = 0;
                if ((rc = FindPointsForStreets(test, group, result)) != 0)
                    return rc;
                if (result)
                    return result;
            }
            if (AmbiguousGroupsHint2())
                pointCount = 0;
        }
    }
    if (!streetText.empty() && !options.vPointsOfInterest.empty())
        rc = FindByPointsOfInterest(streetText.c_str(), locality, false, localityText.empty());
    return rc;
}

// Walks the streets of locality i, from FirstGroupRecno up to but not including EndGroupRecno. The
// own name and each alternate name are scored separately, so one street can enter the list more
// than once; RemoveDuplicates can later drop the repeats.
int FindPaf2Hint::FindGroupsHint(const GroupInfo& group, int i) {
    const LocalityFound l = localities[static_cast<size_t>(i)];
    PafRec record;
    int rc;
    for (uint32_t g = l.locality.FirstGroupRecno; g < l.locality.EndGroupRecno; ++g) {
        if ((rc = db.ReadGroupRec(g, record)) != 0)
            return rc;
        // CompareStreetName prefers the alternate name whenever one is present, so it must be
        // blank for the first round, which scores the own name.
        record.AlternStreet.Clear();
        const bool postal = record.Group.PostalType[0];
        uint32_t alternate = options.FilterPostalOnly() ? 0 : record.Group.FirstAlternRecno;
        // The first round takes the street's own name, later ones its alternates. These lie in
        // consecutive records: with FirstAlternRecno 12 the loop reads 12, 13 and so on until a
        // record belongs to another street or the file ends. A number of 0 means there are none.
        for (bool own = true;; own = false) {
            if (!own) {
                if (!alternate || alternate > static_cast<uint32_t>(db.AlternRecCount()))
                    break;
                PafRec alt;
                if ((rc = db.ReadAlternRec(alternate, alt, false)) != 0)
                    return rc;
                if (alt.AlternStreet.GroupRecno != g)
                    break;
                record.AlternStreet = alt.AlternStreet;
                ++alternate;
            }
            // The continue still moves on to the alternates, because own is switched off in the
            // loop header.
            if (postal ? ((l.flags & 0x10000000000ull) || options.FilterStreetsOnly()) : options.FilterPostalOnly())
                continue;
            uint64_t score = CompareGroupsHint(record, group);
            // In the AMAS mode a typed PO BOX or GPO BOX is refused outright for localities with
            // certain score bits. Other bits refuse it only if the record holds the other kind of
            // box, which CompareGroupsHint marks with 0x2000000.
            if (AmasCompliant() && postal &&
                (std::strcmp(group.postalType, "PO BOX") == 0 || std::strcmp(group.postalType, "GPO BOX") == 0) &&
                ((l.flags & 0xC000000000ull) || ((score & 0x2000000) && (l.flags & 0x3000000000ull))))
                score = kRejected;
            if (score >= kRejected)
                continue;
            if (groupCount >= capacity)
                return ERR_PAF_TOO_MANY_GROUPS_HINT;
            GroupFound& f = groups[static_cast<size_t>(groupCount++)];
            f.Clear();
            f.localityIndex = i;
            f.group = record.Group;
            if (!own)
                f.alternate = record.AlternStreet;
            f.flags = score;
        }
    }
    return 0;
}

// Scores a street or postal record against the typed line: 0 is a full match, kRejected no match.
// A bracketed line demands equality of name, type, postal type and suffix, so it yields only these
// two values.
uint64_t FindPaf2Hint::CompareGroupsHint(const PafRec& record, const GroupInfo& group) const {
    const GroupRec& g = record.Group;
    if (streetBracketed)
        return std::strcmp(g.StreetName, group.streetName) == 0 && std::strcmp(g.StreetType, group.streetType) == 0 &&
                       std::strcmp(g.PostalType, group.postalType) == 0 &&
                       std::strcmp(g.StreetSuffix, group.streetSuffix) == 0
                   ? 0
                   : kRejected;
    if (!g.PostalType[0]) {
        if (!g.StreetName[0] || !group.streetName[0])
            return kRejected;
        // The typed line may be split into name, type and suffix in several ways; the cheapest
        // reading counts.
        uint64_t best = kRejected;
        for (const StreetNameInfo& v : group.streetNameVariants)
            best = std::min(best, CompareStreetName(record, v));
        return best;
    }
    // A bare number with no postal type fits any postal record. Without a number there is nothing
    // to match it by.
    if (!group.postalType[0])
        return group.postalNumber ? 0 : kRejected;
    if (std::strcmp(g.PostalType, group.postalType) == 0)
        return 0;
    // PO BOX and GPO BOX may stand in for each other at a cost, unless the line is in braces.
    const bool boxes = (std::strcmp(g.PostalType, "PO BOX") == 0 || std::strcmp(g.PostalType, "GPO BOX") == 0) &&
                       (std::strcmp(group.postalType, "PO BOX") == 0 || std::strcmp(group.postalType, "GPO BOX") == 0);
    return !streetBraced && boxes ? 0x2000000ull : kRejected;
}

// The score is made of bits in descending weight: name, then type, then suffix. Since the suffix
// bits together stay below the lowest type bit, and the type bits below the lowest name bit, a
// better name wins whatever the rest. A matching name with type and suffix left untyped gives
// 0x200000 | 0x20000 = 0x220000.
uint64_t FindPaf2Hint::CompareStreetName(const PafRec& record, const StreetNameInfo& v) const {
    const bool alternate = record.AlternStreet.AlternateStreetName[0];
    const char* name = alternate ? record.AlternStreet.AlternateStreetName : record.Group.StreetName;
    const char* type = alternate ? record.AlternStreet.AlternateStreetType : record.Group.StreetType;
    const char* suffix = alternate ? record.AlternStreet.AlternateStreetSuffix : record.Group.StreetSuffix;
    const bool exact = streetBracketed || streetBraced;
    // The typed name counts as a beginning if the option says so, or while the line is unfinished
    // and no type follows it yet.
    const bool beginning = options.bPriorityToStartsWith || (!streetComplete && v.type.empty());
    if (!name[0] || v.name.empty())
        return kRejected;
    uint64_t s = 0;
    if (exact) {
        if (v.name != name)
            return kRejected;
    } else if (beginning && BeginsWith(name, v.name.c_str())) {
        // In this mode KING costs the same against KING as against KINGSTON, because the test
        // comes before the comparison of spelling. Only type and suffix then tell the two apart.
        s |= 0x800000;
    } else {
        int differences = 0;
        if (StringsSimilarTavro(name, v.name.c_str(), differences)) {
            // A variant with a substituted part counts as one difference more, so the text as
            // typed ranks ahead of it.
            s |= DifferencePenalty(differences + (v.substituted ? 1 : 0));
        } else {
            // Last resort: each typed word must begin a word of the record, in the same order,
            // looking at no more than ten words from the first 60 characters. If the spelling test
            // fails, JOH WO fits SAINT JOHNS WOOD: SAINT is skipped, then both words match, giving
            // 0x4000000 | 0x1000000 = 0x5000000. WO JOH is rejected, as nothing is left after
            // WOOD.
            s |= beginning ? 0x800000ull : 0x4000000ull;
            std::vector<std::string> ref;
            for (const std::string& w : SplitWithTrimNoEmpties(std::string(name).substr(0, 60), std::string(" -.")))
                if (ref.size() < 10)
                    ref.push_back(w);
            size_t r = 0;
            for (const std::string& word : v.words) {
                bool found = false;
                for (; r < ref.size(); ++r) {
                    if (ref[r].compare(0, word.size(), word) == 0) {
                        found = true;
                        ++r;
                        break;
                    }
                    // The bit is set with OR, so skipping three words costs no more than skipping
                    // one. Words left over after the last typed one cost nothing.
                    s |= 0x1000000;
                }
                if (!found)
                    return kRejected;
            }
        }
    }
    // In brackets or braces a typed type has to be equal, while an omitted one is accepted free of
    // charge. Otherwise a type missing from the record (0x100000) is milder than one left untyped
    // (0x200000), and a conflict (0x400000) is the worst.
    if (exact) {
        if (!v.type.empty() && v.type != type)
            return kRejected;
    } else if (!v.type.empty() && !type[0]) {
        s |= 0x100000;
    } else if (type[0] && v.type.empty()) {
        s |= 0x200000;
    } else if (!v.type.empty()) {
        // The type may still be half typed, so the beginning of either the stored form or the
        // expanded one will do. If the expanded form is STREET, STRE costs nothing.
        const char* full = db.Codes().StreetTypeExpanded(type);
        if (!BeginsWith(type, v.type.c_str()) && strncasecmp(full, v.type.c_str(), v.type.size()) != 0)
            s |= 0x400000;
    }
    // An untyped suffix costs 0x20000 even in brackets or braces, which puts a street without a
    // suffix ahead of its namesakes that have one.
    if (v.suffix != suffix) {
        if (exact && !v.suffix.empty())
            return kRejected;
        if (v.suffix.empty())
            s |= 0x20000;
        else if (!suffix[0])
            s |= 0x40000;
        else
            s |= 0x80000;
    }
    return s;
}

// ---------------------------------------------------------------------------
// Streets by name

int FindPaf2Hint::FindByGroupHint_(const TestPafRec& test, const GroupInfo& group, const LocalityInfo& locality,
                                   bool withPoints, bool& found) {
    found = false;
    std::vector<int> states;
    // Collects the states whose names resemble the typed one. AddFoundGroup accepts a street in
    // one of them at a cost. A negative count from the search is taken as no states.
    if (db.StateSynIndex().IsLoaded() && locality.state) {
        int records[100];
        const int n = db.StateSynIndex().NearSearch(locality.state, records, 100, true, 1, false, nullptr);
        states.assign(records, records + std::max(n, 0));
    }
    uint64_t cutOff = kRejected;
    int rc;
    // Both searches run, but the first one fills the limited lists and may already lower the
    // shared cutOff for the second. A finished line or a typed street type puts whole names first;
    // otherwise beginnings come first.
    if (!options.bPriorityToStartsWith && (streetComplete || group.streetType[0])) {
        rc = FindByStreetName_(test, group, locality, withPoints, found, states, cutOff);
        if (rc == 0)
            rc = FindByStreetNameBeginning_(test, group, locality, withPoints, found, states, cutOff);
    } else {
        rc = FindByStreetNameBeginning_(test, group, locality, withPoints, found, states, cutOff);
        if (rc == 0)
            rc = FindByStreetName_(test, group, locality, withPoints, found, states, cutOff);
    }
    if (rc)
        return rc;
    if (!pointCount) {
        if (groupCount)
            SortGroupsFound(false);
    } else {
        // Points are ordered by their own score plus that of their street. The streets stay where
        // they are, because the points refer to them by index.
        for (int p = 0; p + 1 < pointCount; ++p) {
            int best = p;
            auto sum = [&](int i) {
                const PointFound& pt = points[static_cast<size_t>(i)];
                return pt.flags + groups[static_cast<size_t>(pt.groupIndex)].flags;
            };
            for (int i = p + 1; i < pointCount; ++i)
                if (sum(i) < sum(best))
                    best = i;
            if (best != p)
                std::swap(points[static_cast<size_t>(p)], points[static_cast<size_t>(best)]);
        }
    }
    return 0;
}

// The index numbers carry the kind of record in their sign: 25 is street record 25, -7 is
// alternate name record 7. For a street the alternate name is cleared, since CompareStreetName
// would otherwise score that instead.
int FindPaf2Hint::ReadStreetOrAlternate(int number, PafRec& record) {
    if (number < 1)
        return db.ReadAlternRec(-number, record, true);
    const int rc = db.ReadGroupRec(number, record);
    record.AlternStreet.Clear();
    return rc;
}

// Gathers the exact matches first, so that they get their places before max is reached, then the
// streets whose names are spelt nearly the same.
int FindPaf2Hint::SearchForNearStreets(const char* name, bool substituted, std::vector<int>& records, int max) {
    records.clear();
    std::vector<int> work;
    try {
        work.resize(static_cast<size_t>(max));
    } catch (const std::bad_alloc&) {
        return 539;
    }
    TstIndexFile& tin = db.StreetIndex();
    int differences =
        AmasCompliant() ? 1 : AllowedDifferences(name, options.aiAllowedDifferences, FindPafOptions::kAllowedDifferences);
    // A substituted name is already one step from what was typed, so a wide allowance shrinks by
    // one: 4 becomes 3, while 3 stays.
    if (substituted && differences > 3)
        --differences;
    const int exact = tin.Search(name, work.data(), max);
    records.assign(work.begin(), work.begin() + std::max(exact, 0));
    const int n = tin.NearSearchUnique(name, work.data(), max, AmasCompliant(), differences);
    for (int i = 0; i < n && static_cast<int>(records.size()) < max; ++i) {
        PafRec r;
        const int v = work[static_cast<size_t>(i)];
        const int rc = ReadStreetOrAlternate(v, r);
        if (rc)
            return rc;
        const char* found = v < 1 ? r.AlternStreet.AlternateStreetName : r.Group.StreetName;
        int d = 0;
        // The name itself was covered by the exact search. The index search is only a coarse
        // filter; the spelling comparison decides whether the name really counts as similar.
        if (std::strcmp(found, name) == 0 || !StringsSimilarTavro(found, name, d))
            continue;
        // The near search supplies a name through one record, so the name is looked up again to
        // get all streets that bear it, up to 1000.
        int all[1000];
        const int m = tin.Search(found, all, 1000);
        for (int k = 0; k < m && static_cast<int>(records.size()) < max; ++k)
            records.push_back(all[k]);
    }
    return 0;
}

int FindPaf2Hint::FindByStreetName_(const TestPafRec& test, const GroupInfo& group, const LocalityInfo& locality,
                                    bool withPoints, bool& found, const std::vector<int>& states, uint64_t& cutOff) {
    const int first = groupCount;
    int rc;
    for (size_t vi = 0; vi < group.streetNameVariants.size(); ++vi) {
        // With a corner word only the first reading of the line is used.
        if (group.cornerWord && vi > 0)
            break;
        const StreetNameInfo& v = group.streetNameVariants[vi];
        std::vector<int> candidates;
        // Without the name index, streets are found by sound. The two-byte key is stored low byte
        // first, and entries with the same key are read by position until the key changes or 1000
        // are collected. Spelling is judged afterwards by CompareStreetName.
        if (!db.StreetIndex().IsLoaded()) {
            const uint16_t code = Soundex2(v.name.c_str());
            unsigned char key[2] = {static_cast<unsigned char>(code & 0xFF), static_cast<unsigned char>(code >> 8)};
            unsigned char at[2] = {key[0], key[1]};
            unsigned char value[4];
            int64_t position = 0;
            DbIndex& index = db.StreetSoundexIndex();
            rc = index.Find(at, value, position, DbIndex::find_exact);
            while (rc == 0 && at[0] == key[0] && at[1] == key[1] && candidates.size() < 1000) {
                candidates.push_back(static_cast<int32_t>(ReadLittleEndian32(value)));
                rc = index.FindByPos(++position, at, value);
            }
            // Not found is simply the end of the index; any other code is a read failure.
            if (rc && rc != DBINDEX_NOT_FOUND)
                return rc;
        } else if (!streetBracketed && !streetBraced) {
            if ((rc = SearchForNearStreets(v.name.c_str(), v.substituted, candidates, 1000)) != 0)
                return rc;
        } else {
            candidates.resize(1000);
            const int n = db.StreetIndex().Search(v.name.c_str(), candidates.data(), 1000);
            candidates.resize(static_cast<size_t>(std::max(n, 0)));
        }
        for (int c : candidates) {
            PafRec record;
            if ((rc = ReadStreetOrAlternate(c, record)) != 0)
                return rc;
            const uint64_t score = CompareStreetName(record, v);
            const uint64_t threshold = ThresholdScore(score);
            // Only a score strictly better than cutOff gets in, so once a class of matches has
            // been thrown out for lack of room, no more of that class enter. Clearing out happens
            // before adding, as AddFoundGroup itself makes no room.
            if (threshold < cutOff) {
                if (groupCount >= capacity)
                    RemoveLowerMatchingGroups(first, cutOff, threshold);
                rc = AddFoundGroup(score, record, locality, group, test, states, withPoints, found);
                if (rc)
                    return rc;
            }
            // The clock is checked after each candidate. On a timeout the streets found so far
            // remain in the lists, but unsorted, as the caller returns before its sort.
            if (TimeUp())
                return ERR_PAF_TIME_LIMIT_HINT;
        }
    }
    return 0;
}

int FindPaf2Hint::FindByStreetNameBeginning_(const TestPafRec& test, const GroupInfo& group,
                                             const LocalityInfo& locality, bool withPoints, bool& found,
                                             const std::vector<int>& states, uint64_t& cutOff) {
    const int first = groupCount;
    // Readings of the line often share their first word, so each distinct key is searched once.
    // All readings are still considered, because CompareGroupsHint scores a record against every
    // variant.
    std::vector<std::string> keys;
    for (size_t vi = 0; vi < group.streetNameVariants.size(); ++vi) {
        if (group.cornerWord && vi > 0)
            break;
        const StreetNameInfo& v = group.streetNameVariants[vi];
        if (v.words.empty())
            continue;
        // The index holds eight characters packed into six bytes, six bits each, so a longer first
        // word is cut to its first eight.
        const std::string key = v.words[0].substr(0, 8);
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    DbIndexStreetName& index = db.StreetNameIndex();
    int rc;
    for (const std::string& key : keys) {
        unsigned char packed[8] = {};
        Compress6(reinterpret_cast<char*>(packed), 6, key.c_str(), key.size());
        unsigned char value[4];
        int64_t position = 0;
        rc = index.Find(packed, value, position, DbIndex::find_next);
        while (rc == 0) {
            char text[9] = {};
            // The index is sorted, so the walk starts at the nearest entry and ends at the first
            // that no longer begins with the key. The key KING runs through all entries starting
            // with KING, whatever follows.
            Decompress6(text, reinterpret_cast<const char*>(packed), 8);
            if (std::strncmp(text, key.c_str(), key.size()) != 0)
                break;
            PafRec record;
            if ((rc = ReadStreetOrAlternate(static_cast<int32_t>(ReadLittleEndian32(value)), record)) != 0)
                return rc;
            const uint64_t score = CompareGroupsHint(record, group);
            const uint64_t threshold = ThresholdScore(score);
            if (threshold < cutOff) {
                if (groupCount >= capacity || pointCount >= capacity)
                    RemoveLowerMatchingGroups(first, cutOff, threshold);
                rc = AddFoundGroup(score, record, locality, group, test, states, withPoints, found);
                // Running out of points does not end this search: the worst class of streets is
                // removed, cutOff is lowered and the walk goes on. Other codes are passed up.
                if (rc == ERR_PAF_TOO_MANY_POINTS_HINT)
                    RemoveLowerMatchingGroups(first, cutOff, threshold);
                else if (rc)
                    return rc;
            }
            if (TimeUp())
                return ERR_PAF_TIME_LIMIT_HINT;
            rc = index.FindByPos(++position, packed, value);
        }
        if (rc && rc != DBINDEX_NOT_FOUND)
            return rc;
    }
    return 0;
}

// Adds a street together with its locality, or leaves the lists alone and returns 0 if the
// locality does not fit. As each new street gets a locality entry of its own, both lists need a
// free place.
int FindPaf2Hint::AddFoundGroup(uint64_t score, PafRec& record, const LocalityInfo& locality, const GroupInfo& group,
                                const TestPafRec& test, const std::vector<int>& states, bool withPoints, bool& found) {
    if (score >= kRejected)
        return 0;
    for (int i = 0; i < groupCount; ++i) {
        GroupFound& g = groups[static_cast<size_t>(i)];
        // The two searches can meet the same street, by its own name or an alternate. It keeps one
        // entry with the lower score, and its locality and houses are not examined again.
        if (g.group.GroupRecno == record.Group.GroupRecno) {
            g.flags = std::min(g.flags, score);
            return 0;
        }
    }
    uint64_t streetScore = score;
    // A match by alternate name gets the lowest bit in use, below those of the suffix, so it only
    // breaks ties against an equally good match by main name.
    if (record.AlternStreet.AlternateStreetName[0])
        streetScore |= 0x8000;
    if (localityCount >= capacity)
        return ERR_PAF_TOO_MANY_LOCALITIES_HINT;
    if (groupCount >= capacity)
        return ERR_PAF_TOO_MANY_GROUPS_HINT;
    long localityNumber = 0;
    int rc = db.LocalityFromGroup(record.Group.GroupRecno, localityNumber);
    if (rc == 0)
        rc = db.ReadLocalityRec(localityNumber, record);
    if (rc)
        return rc;
    record.Synonym.Clear();
    uint64_t l = 0;
    const CodeRecs& codes = db.Codes();
    // With no postcode and no locality words only the state can narrow the search. The same state
    // costs nothing and a similar one 0x40000000. Any other is dropped if bSearchStateOnly is set;
    // failing that, it costs 0x80000000, or with gbNz the typed state is compared as if it were a
    // locality name.
    if (!locality.postcode && !locality.words[0]) {
        if (locality.state) {
            if (!RdNumberMatches(locality.rdNumber, record.Locality.RdNumber))
                return 0;
            if (std::strcmp(locality.state, record.Locality.State) != 0) {
                bool accepted = false;
                for (int s : states)
                    accepted = accepted || std::strcmp(codes.Abbreviated(CodeRecs::States, static_cast<unsigned>(s)),
                                                       record.Locality.State) == 0;
                if (accepted) {
                    l |= 0x40000000ull;
                } else if (options.bSearchStateOnly) {
                    return 0;
                } else if (!gbNz) {
                    l |= 0x80000000ull;
                } else {
                    LocalityInfo region;
                    CopyField(region.name, locality.state);
                    std::memcpy(region.text, region.name, sizeof(region.name));
                    SplitWords(region.text, region.words, LocalityInfo::kMostWords, " \t,.-[]{}");
                    region.postcode = locality.postcode;
                    if ((rc = CompareLocalitiesAndSynonymsHint(region, localityNumber, record, l)) != 0)
                        return rc;
                    if (l >= kRejected)
                        return 0;
                }
            }
        }
    } else {
        if ((rc = CompareLocalitiesAndSynonymsHint(locality, localityNumber, record, l)) != 0)
            return rc;
        if (l >= kRejected)
            return 0;
    }
    // Set before the houses are looked at: it tells FindByGroupHint that the street exists even if
    // the house does not, which is what triggers the second pass.
    found = true;
    int pointResult = 0;
    if (withPoints && (group.houseNumber1 || group.lotNumber[0])) {
        const int before = pointCount;
        // The points are stored with groupCount as their street index, the place this street is
        // about to take. No street may be added between this call and the append below, or the
        // points would refer to the wrong one.
        rc = FindPointsHint(test, group, groupCount, record.Group, l | streetScore, false);
        if (rc && rc != ERR_PAF_TOO_MANY_POINTS_HINT)
            return rc;
        pointResult = rc;
        // No house on this street means no entry for it. Otherwise the street is appended even if
        // the points overflowed, because the points already stored need it; the code is returned
        // afterwards.
        if (pointCount == before)
            return 0;
    }
    GroupFound& g = groups[static_cast<size_t>(groupCount++)];
    g.Clear();
    g.localityIndex = localityCount;
    g.group = record.Group;
    g.alternate = record.AlternStreet;
    g.flags = streetScore;
    LocalityFound& f = localities[static_cast<size_t>(localityCount++)];
    f.Clear();
    f.locality = record.Locality;
    f.synonym = record.Synonym;
    f.flags = l;
    return pointResult;
}

// Unlike AddFoundGroup, this treats a street as known only if the locality matches too, and leaves
// the existing entry and its score as they are. Either way index receives the entry's place, but
// it is not written when the list is full.
int FindPaf2Hint::AddGroupFound(int locality, const GroupRec& group, uint64_t score, bool flag, int* index,
                                const AlternStreetRec* alternate) {
    for (int i = 0; i < groupCount; ++i) {
        const GroupFound& g = groups[static_cast<size_t>(i)];
        if (g.group.GroupRecno == group.GroupRecno && g.localityIndex == locality) {
            if (index)
                *index = i;
            return 0;
        }
    }
    if (groupCount >= capacity)
        return ERR_PAF_TOO_MANY_GROUPS_HINT;
    GroupFound& g = groups[static_cast<size_t>(groupCount)];
    g.Clear();
    g.localityIndex = locality;
    g.group = group;
    g.flags = score;
    g.flag = flag;
    if (alternate)
        g.alternate = *alternate;
    if (index)
        *index = groupCount;
    ++groupCount;
    return 0;
}

// Makes room by throwing out the whole class of worst matches from first onwards; earlier entries
// are kept. With reduced scores 1, 4 and 4, both entries at 4 go and cutOff becomes 4, so later
// matches at 4 are refused while 1 to 3 still enter.
void FindPaf2Hint::RemoveLowerMatchingGroups(int first, uint64_t& cutOff, uint64_t score) {
    auto combined = [&](int i) {
        const GroupFound& g = groups[static_cast<size_t>(i)];
        return ThresholdScore(g.flags | localities[static_cast<size_t>(g.localityIndex)].flags);
    };
    uint64_t highest = 0;
    for (int i = first; i < groupCount; ++i)
        highest = std::max(highest, combined(i));
    cutOff = highest;
    // Nothing but perfect matches, or no entries at all: there is nothing worse to give up, so the
    // limit is lifted and the list left as it is.
    if (highest == 0) {
        cutOff = kRejected;
        return;
    }
    bool same = true;
    for (int i = first; i < groupCount; ++i)
        same = same && combined(i) == highest;
    // All entries are equally bad, so removing the worst class would empty the list. They stay,
    // and only the limit is tightened if the new score is better.
    if (same) {
        if (highest > score)
            cutOff = score;
        return;
    }
    // Runs backwards so that a removal does not shift entries still to be checked.
    for (int i = groupCount - 1; i >= first; --i)
        if (combined(i) == highest)
            RemoveGroupFound(i);
    // Localities that no street refers to any more.
    for (int l = localityCount - 1; l >= 0; --l) {
        bool used = false;
        for (int i = 0; i < groupCount && !used; ++i)
            used = groups[static_cast<size_t>(i)].localityIndex == l;
        if (used)
            continue;
        for (int k = l; k + 1 < localityCount; ++k)
            localities[static_cast<size_t>(k)] = localities[static_cast<size_t>(k + 1)];
        --localityCount;
        // The localities behind the gap have moved down by one, so every street that refers to one
        // of them must follow.
        for (int i = 0; i < groupCount; ++i)
            if (groups[static_cast<size_t>(i)].localityIndex > l)
                --groups[static_cast<size_t>(i)].localityIndex;
    }
}

// The lowest score comes first. The locality's bits are joined in only on request, for lists built
// from a locality line.
void FindPaf2Hint::SortGroupsFound(bool withLocalityScore) {
    auto key = [&](int i) {
        const GroupFound& g = groups[static_cast<size_t>(i)];
        return withLocalityScore ? (g.flags | localities[static_cast<size_t>(g.localityIndex)].flags) : g.flags;
    };
    for (int p = 0; p + 1 < groupCount; ++p) {
        int best = p;
        for (int i = p + 1; i < groupCount; ++i)
            if (key(i) < key(best))
                best = i;
        if (best != p) {
            std::swap(groups[static_cast<size_t>(p)], groups[static_cast<size_t>(best)]);
            // Points refer to streets by place. After a swap of 2 and 5, points of street 2 must
            // say 5 and the other way round, or houses would appear on the wrong street.
            for (int k = 0; k < pointCount; ++k) {
                int& gi = points[static_cast<size_t>(k)].groupIndex;
                if (gi == p)
                    gi = best;
                else if (gi == best)
                    gi = p;
            }
        }
    }
}

// Cleans only the most detailed list that has entries: points, else streets, else localities. The
// first of several equal entries survives, so on a sorted list it is the one with the best score.
void FindPaf2Hint::RemoveDuplicates() {
    if (pointCount) {
        for (int i = 0; i < pointCount; ++i)
            for (int j = pointCount - 1; j > i; --j)
                if (points[static_cast<size_t>(j)].point.PointRecno == points[static_cast<size_t>(i)].point.PointRecno) {
                    for (int k = j; k + 1 < pointCount; ++k)
                        points[static_cast<size_t>(k)] = points[static_cast<size_t>(k + 1)];
                    --pointCount;
                }
    } else if (groupCount) {
        for (int i = 0; i < groupCount; ++i)
            for (int j = groupCount - 1; j > i; --j) {
                const GroupFound& a = groups[static_cast<size_t>(i)];
                const GroupFound& b = groups[static_cast<size_t>(j)];
                // The same street may stand in the list for different corners or different points
                // of interest, so the second street and the two numbers of the point of interest
                // must agree as well.
                if (a.group.GroupRecno == b.group.GroupRecno && a.secondGroup.GroupRecno == b.secondGroup.GroupRecno &&
                    a.group.PoiFileNumber == b.group.PoiFileNumber && a.group.PoiRecno == b.group.PoiRecno)
                    RemoveGroupFound(j);
            }
    } else {
        for (int i = 0; i < localityCount; ++i)
            for (int j = localityCount - 1; j > i; --j)
                if (localities[static_cast<size_t>(j)].locality.LocalityRecno ==
                    localities[static_cast<size_t>(i)].locality.LocalityRecno) {
                    for (int k = j; k + 1 < localityCount; ++k)
                        localities[static_cast<size_t>(k)] = localities[static_cast<size_t>(k + 1)];
                    --localityCount;
                }
    }
}
