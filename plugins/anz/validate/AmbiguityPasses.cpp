// The passes that compare the found candidates with each other: they mark
// the weaker of nearly equal candidates with PEN_AMBIGUOUS, remove them, or
// clear the mark where one candidate is plainly right. Most concern New
// Zealand files, whose State holds the town or city.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/validate/ValidationInput.h"

#include "common/text/TextUtil.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Candidate flags hold one bit for each fault, so zero means a perfect fit. Besides testing single
// bits, several passes compare whole words with <, where one higher bit outweighs all lower ones
// together: 8 loses to 7. The order of the PEN_ bits therefore decides which candidate wins, and
// renumbering them changes the results here.
constexpr uint64_t kTypeBits = PEN_TYPE_MISSING | PEN_TYPE_EXTRA | PEN_TYPE_WRONG;
constexpr uint64_t kSpellingBits = PEN_STREET_SPELLING_1 | PEN_STREET_SPELLING_2;
constexpr uint64_t kSuffixBits = PEN_SUFFIX_MISSING | PEN_SUFFIX_EXTRA | PEN_SUFFIX_WRONG;

int BitCount(uint64_t word) {
    return static_cast<int>(std::bitset<64>(word).count());
}

// A group can stand without a street. Passes that weigh street faults skip such groups, as their
// flags say nothing about how well a street fits.
bool IsStreetGroup(const AnzValidate::GroupFound& g) {
    return g.group.StreetName[0] != 0;
}

}  // namespace

// Marks groups from index first onwards whose street type or spelling is doubtful while a rival
// exists in the same span. Groups before first are neither marked nor used as rivals. A negative
// first counts as 0, and fewer than two groups leave nothing to compare. The result is 0 on every
// path.
int AnzValidate::MarkAmbiguousGroups(int first) {
    first = std::max(first, 0);
    if (groupCount - first < 2)
        return 0;
    std::vector<bool> mark(static_cast<size_t>(groupCount), false);
    for (int i = first; i < groupCount; ++i) {
        const GroupFound& a = groups[i];
        // Type faults: a rival is another group with the same street name, in whatever locality.
        // With loose matching this test is skipped.
        if (!LooseMatching() && (a.flags & (PEN_TYPE_IN_STREET_NAME | kTypeBits))) {
            for (int j = first; j < groupCount; ++j) {
                if (j == i || std::strcmp(a.StreetName(), groups[j].StreetName()) != 0)
                    continue;
                // A group whose type was found inside the street name is rivalled only by groups
                // read the same way. A group with a plain type fault accepts any namesake, even
                // one with an exact type; then the faulty group is marked and the exact one is
                // not.
                if ((a.flags & PEN_TYPE_IN_STREET_NAME) && !(groups[j].flags & PEN_TYPE_IN_STREET_NAME))
                    continue;
                mark[static_cast<size_t>(i)] = true;
            }
        }
        // Spelling faults: here the rival must lie in the same locality and have its street
        // spelled right, so a misspelled match never marks another misspelled one.
        if (a.flags & kSpellingBits) {
            for (int j = first; j < groupCount; ++j) {
                const GroupFound& b = groups[j];
                if (j == i || b.localityIndex != a.localityIndex || !IsStreetGroup(b) || (b.flags & kSpellingBits))
                    continue;
                // When spelling is the sole fault of a, a rival that needs both a type taken from
                // the name and a wrong type is no better, so it does not count.
                if ((a.flags & ~kSpellingBits) == 0 && (b.flags & PEN_TYPE_IN_STREET_NAME) &&
                    (b.flags & PEN_TYPE_WRONG))
                    continue;
                mark[static_cast<size_t>(i)] = true;
            }
        }
    }
    for (int i = first; i < groupCount; ++i)
        if (mark[static_cast<size_t>(i)])
            groups[i].flags |= PEN_AMBIGUOUS;
    return 0;
}

// Marks a group that took the street type as part of the name when the same locality offers an
// ordinary reading at least as good.
void AnzValidate::DoDoubleStreetTypeCheck() {
    if (groupCount < 2)
        return;
    std::vector<bool> mark(static_cast<size_t>(groupCount), false);
    for (int i = 0; i < groupCount; ++i) {
        const uint64_t own = groups[i].flags;
        if (!(own & PEN_TYPE_IN_STREET_NAME))
            continue;
        for (int j = 0; j < groupCount; ++j) {
            if (j == i || groups[j].localityIndex != groups[i].localityIndex ||
                (groups[j].flags & PEN_TYPE_IN_STREET_NAME))
                continue;
            // The bit for the reading itself is left out of the comparison. If it is the group's
            // one flag, the remainder is 0 and just a rival with no flags at all marks it; with
            // further faults, a rival with an equal or lower word is enough.
            if (groups[j].flags <= (own & ~PEN_TYPE_IN_STREET_NAME))
                mark[static_cast<size_t>(i)] = true;
        }
    }
    for (int i = 0; i < groupCount; ++i)
        if (mark[static_cast<size_t>(i)])
            groups[i].flags |= PEN_AMBIGUOUS;
}

// Tells whether the candidates disagree on where the fault lies: one has the street right and the
// locality wrong, another the reverse. It changes no flags, and for New Zealand files the answer
// is always false.
bool AnzValidate::HaveLocalityStreetAmbiguity() const {
    if (nz || groupCount < 2)
        return false;
    enum { Spelling = 1, Type = 2, Locality = 4 };
    // Each group is reduced to a sum of the fault kinds, and the set holds which sums occur: 1 for
    // spelling alone, 3 for spelling and type, 6 for type and locality. How many groups share a
    // sum does not matter.
    std::set<int> kinds;
    for (int g = 0; g < groupCount; ++g) {
        const uint64_t w = groups[g].flags | localities[groups[g].localityIndex].flags;
        int kind = 0;
        if (w & kSpellingBits)
            kind |= Spelling;
        if (w & kTypeBits)
            kind |= Type;
        if (w & (PEN_STATE_SYNONYM | PEN_LOCALITY_MISSING | PEN_LOCALITY_WRONG))
            kind |= Locality;
        kinds.insert(kind);
    }
    // A sum of 0 means that some group has none of these faults, so it settles the question
    // whatever the others look like.
    if (kinds.count(0))
        return false;
    auto has = [&](int k) { return kinds.count(k) != 0; };
    // has() asks for the exact sum, not for a bit within it. The sums {4, 1} are ambiguous, but
    // {4, 5} are not, because the second group has the locality fault as well and is merely worse.
    if (has(Locality) && (has(Spelling) || has(Type) || has(Spelling | Type)))
        return true;
    // Without a group that has a single street fault, a double street fault competes with one
    // street fault plus a locality fault: {3, 6} is ambiguous, {1, 3, 6} is not.
    if (!has(Spelling) && !has(Type) && has(Spelling | Type) && (has(Type | Locality) || has(Spelling | Locality)))
        return true;
    return false;
}

// Removes the street groups with real street faults when an exact street exists and its locality
// is not clearly the worse one. Bits in exactBits do not spoil an exact street, but PEN_AMBIGUOUS
// is not among them, so a group marked by an earlier pass counts as inexact.
void AnzValidate::PreferExactStreetOverLocality() {
    if (!nz || groupCount < 2)
        return;
    const uint64_t exactBits = PEN_ALTERNATE_STREET | PEN_SUFFIX_IN_STREET_NAME | PEN_STREET_WORDING;
    // 99 is above the 64 bits a flag word can hold, so the first count always replaces it.
    int exactLeast = 99, inexactLeast = 99;
    bool anyExact = false, anyInexact = false;
    for (int g = 0; g < groupCount; ++g) {
        if (!IsStreetGroup(groups[g]))
            continue;
        const int count = BitCount(localities[groups[g].localityIndex].flags);
        if ((groups[g].flags & ~exactBits) == 0) {
            anyExact = true;
            exactLeast = std::min(exactLeast, count);
        } else {
            anyInexact = true;
            inexactLeast = std::min(inexactLeast, count);
        }
    }
    // The localities are compared by number of faults, not by weight. With 3 faults for the exact
    // street and 1 for the inexact one nothing is removed; with 3 against 2 the inexact streets
    // go, since two locality faults no longer speak for them.
    if (!anyExact || !anyInexact || !(exactLeast <= inexactLeast || inexactLeast >= 2))
        return;
    // Running downwards keeps the indices still to be visited valid when a removal closes the gap.
    for (int g = groupCount - 1; g >= 0; --g)
        if (IsStreetGroup(groups[g]) && (groups[g].flags & ~exactBits))
            RemoveFoundGroup(g);
}

// Marks groups whose suburb was reached through a synonym resembling the typed State, when a
// candidate that really fits the State has a street at least as good.
void AnzValidate::PreferCityToSynonymSuburb(const TestPafRec& input) {
    if (!nz || groupCount < 2 || !input.State[0])
        return;
    auto synonymCondition = [&](const LocalityFound& l) {
        bool exact = false;
        // The synonym text is compared after the flag test, so it is read just for localities
        // found through a synonym. The exact result of Nearly is not used.
        return (l.flags & PEN_SYNONYM_LOCALITY) && (l.flags & PEN_STATE_BITS) && (l.flags & PEN_POSTCODE_BITS) &&
               validation::Nearly(l.synonym.Synonym, input.State, exact);
    };
    uint64_t lowestExact = PEN_NO_MATCH, lowestSynonym = PEN_NO_MATCH;
    bool synonymSeen = false;
    for (int g = 0; g < groupCount; ++g) {
        if (!IsStreetGroup(groups[g]))
            continue;
        const LocalityFound& l = localities[groups[g].localityIndex];
        if (!(l.flags & PEN_STATE_BITS)) {
            lowestExact = std::min(lowestExact, groups[g].flags);
        } else if (synonymCondition(l)) {
            synonymSeen = true;
            lowestSynonym = std::min(lowestSynonym, groups[g].flags);
        }
    }
    // An equal street goes to the real city; a strictly better one keeps the synonym suburb
    // unmarked. If no candidate fits the State, lowestExact keeps its start value and a lower
    // synonym word ends the pass here.
    if (!synonymSeen || lowestSynonym < lowestExact)
        return;
    // This loop does not ask for a street, so groups without one are marked too if their locality
    // meets the condition.
    for (int g = 0; g < groupCount; ++g)
        if (synonymCondition(localities[groups[g].localityIndex]))
            groups[g].flags |= PEN_AMBIGUOUS;
}

// Marks streets in a city known by a synonym when a street in the city as typed is at least as
// good.
void AnzValidate::PreferCityToSynonymCity(const TestPafRec& input) {
    if (!nz || groupCount < 2 || !input.State[0])
        return;
    const uint64_t cityBits = PEN_STATE_SYNONYM | PEN_STATE_BITS;
    uint64_t lowest = PEN_NO_MATCH;
    bool found = false;
    for (int g = 0; g < groupCount; ++g) {
        if (!IsStreetGroup(groups[g]) || (localities[groups[g].localityIndex].flags & cityBits))
            continue;
        found = true;
        lowest = std::min(lowest, groups[g].flags);
    }
    if (!found)
        return;
    for (int g = 0; g < groupCount; ++g) {
        const uint64_t l = localities[groups[g].localityIndex].flags;
        // Candidates left to mark have a synonym city, no State fault, a postcode fault and a
        // street word not below lowest. With 0 on both sides the synonym city is marked, since a
        // tie goes to the typed name.
        if (!IsStreetGroup(groups[g]) || (l & PEN_STATE_BITS) || !(l & PEN_STATE_SYNONYM) ||
            !(l & PEN_POSTCODE_BITS) || groups[g].flags < lowest)
            continue;
        // A suburb that was typed and fits speaks for the synonym city and spares it.
        if ((l & PEN_LOCALITY_NAME_BITS) || !input.LocalityName[0])
            groups[g].flags |= PEN_AMBIGUOUS;
    }
}

// Works in two steps: it first drops or marks central suburb streets of another type, then, if the
// best streets lie in several postcodes, marks the street groups in postcodes that the rest of the
// input does not support.
void AnzValidate::MarkStreetAmbiguity(const TestPafRec& input) {
    if (!nz || !input.StreetName[0])
        return;
    // A line with the town, no suburb and not the postcode is matched to the
    // town's central suburb, for AUCKLAND to that suburb alone. A street
    // there of another type than the line names is not the line's street:
    // it falls where a street elsewhere fits better, and is no answer where
    // none does.
    // A suburb typed in another form (MT EDEN for MOUNT EDEN) carries the
    // same bit and is the line's own suburb, not a central one.
    const bool noSuburb = !input.LocalityName[0] || std::strcmp(input.LocalityName, input.State) == 0;
    auto centralOfAnotherType = [&](const GroupFound& g) {
        const uint64_t l = localities[g.localityIndex].flags;
        return noSuburb && IsStreetGroup(g) && (g.flags & (PEN_TYPE_WRONG | PEN_TYPE_EXTRA)) &&
               (l & PEN_LOCALITY_ABBREVIATION) && (l & PEN_POSTCODE_BITS);
    };
    // The test is repeated on the current groups after each removal, and the downward run keeps
    // the lower indices valid.
    for (int g = groupCount - 1; g >= 0; --g) {
        if (!centralOfAnotherType(groups[g]))
            continue;
        bool better = false;
        // Other central streets of the wrong type are no measure, so two of them cannot remove
        // each other. An alternate street name is ignored on both sides, as it says nothing
        // against the street.
        for (int h = 0; h < groupCount && !better; ++h)
            better = h != g && IsStreetGroup(groups[h]) && !centralOfAnotherType(groups[h]) &&
                     (groups[h].flags & ~PEN_ALTERNATE_STREET) < (groups[g].flags & ~PEN_ALTERNATE_STREET);
        if (better)
            RemoveFoundGroup(g);
        else
            groups[g].flags |= PEN_AMBIGUOUS;
    }
    // The loop above may have removed groups, so the count is tested again.
    if (groupCount < 2)
        return;
    uint64_t lowest = PEN_NO_MATCH;
    for (int g = 0; g < groupCount; ++g)
        if (IsStreetGroup(groups[g]))
            lowest = std::min(lowest, groups[g].flags & ~PEN_ALTERNATE_STREET);
    // Just the best streets decide whether there is a conflict. If they all share one postcode,
    // the input leads to one place and nothing is marked.
    std::set<int> postcodes;
    for (int g = 0; g < groupCount; ++g)
        if (IsStreetGroup(groups[g]) && (groups[g].flags & ~PEN_ALTERNATE_STREET) == lowest)
            postcodes.insert(localities[groups[g].localityIndex].locality.Postcode);
    if (postcodes.size() < 2)
        return;
    std::set<int> kept;
    for (int g = 0; g < groupCount; ++g) {
        if (!IsStreetGroup(groups[g]) || (groups[g].flags & ~PEN_ALTERNATE_STREET) != lowest)
            continue;
        const LocalityFound& l = localities[groups[g].localityIndex];
        const bool postcodeFine = !(l.flags & PEN_POSTCODE_BITS);
        const bool stateFine = !(l.flags & PEN_STATE_BITS);
        // Confirmed says that the suburb agrees. It starts true and is put to the test where the
        // locality has no name or its name has a fault.
        bool confirmed = true;
        if (!l.locality.LocalityName[0] || (l.flags & PEN_LOCALITY_NAME_BITS)) {
            // A locality without a suburb is confirmed when the input repeats the town in both
            // fields, as with a LocalityName and State that both equal its State.
            confirmed = !l.locality.LocalityName[0] && std::strcmp(l.locality.State, input.LocalityName) == 0 &&
                        std::strcmp(l.locality.State, input.State) == 0;
            if (!input.LocalityName[0] && std::strcmp(input.State, "AUCKLAND") != 0 &&
                std::strcmp(l.locality.LocalityName, "AUCKLAND CENTRAL") == 0)
                confirmed = true;
        }
        // A postcode is kept when at least two of three signs agree: postcode, State and suburb. A
        // wrong postcode with the right State and a confirmed suburb passes; a right postcode
        // alone does not.
        if ((postcodeFine && (confirmed || stateFine)) || (stateFine && confirmed))
            kept.insert(l.locality.Postcode);
    }
    // If no postcode has that support, marking would hit all street groups and tell nothing, so
    // they stay as they are.
    if (kept.empty())
        return;
    // Street groups of every quality are marked here, not just the best ones counted above.
    for (int g = 0; g < groupCount; ++g)
        if (IsStreetGroup(groups[g]) && !kept.count(localities[groups[g].localityIndex].locality.Postcode))
            groups[g].flags |= PEN_AMBIGUOUS;
}

namespace {

// Latitude and longitude of a value text: two numbers separated by one character.
bool ReadPosition(const char* text, double& latitude, double& longitude) {
    // strtod leaves end at the separator: in "-36.5,174.5" it stops at the comma and the second
    // number starts one character later. If the text ends after the first number the result is
    // false, but latitude has been set by then.
    char* end = nullptr;
    latitude = std::strtod(text, &end);
    if (end == text || !*end)
        return false;
    longitude = std::strtod(end + 1, nullptr);
    return true;
}

}  // namespace

// Removes localities that were added as extras without fitting the postcode and lie too far from a
// locality that does fit the input. Without a position table, a reference or a position for it,
// nothing is removed. Nonzero results are error codes of the searches.
int AnzValidate::DontMatchToFarLocalities(const TestPafRec& input) {
    if (!nz || localityCount < 2 || !input.LocalityName[0] ||
        (!input.State[0] && !validation::SecondLocality(input)[0]))
        return 0;
    GeocodeBuffer* position = GetLatitudeLongitudeFile(geocodes);
    if (!position)
        return 0;
    std::vector<int> listed;
    for (int l = 0; l < localityCount; ++l)
        if ((localities[l].flags & PEN_EXTRA_LOCALITY) && (localities[l].flags & PEN_POSTCODE_BITS))
            listed.push_back(l);
    if (listed.empty())
        return 0;
    const uint64_t unfit = PEN_STATE_MISSING | PEN_LOCALITY_MISSING | PEN_LOCALITY_WRONG | PEN_NZ_CITY_WRONG;
    // The reference is the first locality from the given index that has a suburb and a town and
    // none of the unfit bits. A postcode fault does not rule it out.
    auto reference = [&](int from) {
        for (int l = from; l < localityCount; ++l)
            if (!(localities[l].flags & unfit) && localities[l].locality.State[0] &&
                localities[l].locality.LocalityName[0])
                return l;
        return -1;
    };
    int ref = reference(0);
    if (ref < 0) {
        const int before = localityCount;
        // With no reference at hand, a further search may supply one. The search from before and
        // the indices in listed both rely on new localities being added behind those already
        // there. A full list is no error, as the entries that did fit can still serve.
        const int rc = FindLocalities(input, true);
        if (rc && rc != ERR_VALIDATE_LOCALITIES_FULL)
            return rc;
        ref = reference(before);
        if (ref < 0)
            return 0;
    }
    auto locate = [&](int l, double& latitude, double& longitude) {
        latitude = longitude = 0;
        // The buffer is shared by all lookups, so it is emptied before and after each one and no
        // value is carried from one locality to the next.
        position->SetToNull();
        const int records[2] = {static_cast<int>(localities[l].locality.LocalityRecno), 0};
        const int rc = LookupGeographicalCodeL(*position, records);
        if (rc == 0 && !position->bIsNull)
            ReadPosition(position->Value(), latitude, longitude);
        position->SetToNull();
        return rc;
    };
    double refLatitude = 0, refLongitude = 0;
    if (int rc = locate(ref, refLatitude, refLongitude))
        return rc;
    // Zero stands for no position. Both numbers are tested because a text with just one of them
    // sets the latitude and leaves the longitude at 0.
    if (refLatitude == 0 || refLongitude == 0)
        return 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        double latitude = 0, longitude = 0;
        if (int rc = locate(listed[i], latitude, longitude))
            return rc;
        if (LatLongDist(refLatitude, refLongitude, latitude, longitude) <= 40.0)
            continue;
        const int removed = listed[i];
        RemoveFoundLocality(removed);
        // A removal moves later localities down by one. With listed holding 2 and 5, removing 2
        // turns the 5 into 4. The reference index needs no such care, as its position has already
        // been read.
        for (size_t k = i + 1; k < listed.size(); ++k)
            if (listed[k] > removed)
                --listed[k];
    }
    return 0;
}

// Marks each group whose street and locality faults include all those of another group and at
// least one more.
void AnzValidate::MarkWorseGroups() {
    if (groupCount < 2)
        return;
    std::vector<uint64_t> words(static_cast<size_t>(groupCount));
    // PEN_AMBIGUOUS is taken out because it is a verdict and not a fault; otherwise an earlier
    // mark would make a group look worse than its equal.
    for (int g = 0; g < groupCount; ++g)
        words[static_cast<size_t>(g)] = (groups[g].flags | localities[groups[g].localityIndex].flags) & ~PEN_AMBIGUOUS;
    std::vector<bool> mark(static_cast<size_t>(groupCount), false);
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = 0; j < words.size(); ++j)
            if (i != j && words[i] != words[j] && (words[i] & words[j]) == words[j])
                mark[i] = true;  // i has every fault of j and more
    for (int g = 0; g < groupCount; ++g)
        if (mark[static_cast<size_t>(g)])
            groups[g].flags |= PEN_AMBIGUOUS;
}

// Marks streets that fit the State but neither suburb nor postcode when several such matches
// compete. Counting goes by point, so a group with two points counts twice.
void AnzValidate::MarkAmbiguousStateMatches() {
    if (!nz || groupCount < 2)
        return;
    int clean = 0, faulty = 0;
    for (int p = 0; p < pointCount; ++p) {
        const GroupFound& g = groups[points[p].groupIndex];
        if (!IsStreetGroup(g))
            continue;
        // One street point read with its dash as a slash ends the whole pass before anything is
        // marked.
        if (points[p].flags & PEN_DASH_TO_SLASH)
            return;
        const uint64_t l = localities[g.localityIndex].flags;
        if ((l & PEN_LOCALITY_NAME_BITS) && (l & PEN_POSTCODE_BITS)) {
            if ((g.flags & ~PEN_AMBIGUOUS) == 0)
                ++clean;
            else
                ++faulty;
        }
    }
    if (clean <= 1 && faulty <= 1)
        return;
    for (int p = 0; p < pointCount; ++p) {
        GroupFound& g = groups[points[p].groupIndex];
        if (!IsStreetGroup(g))
            continue;
        const LocalityFound& l = localities[g.localityIndex];
        // With two or more clean matches, flawless streets are marked too. With clean at 1 and
        // faulty at 2, just the groups with flags of their own are marked and the clean street
        // stands out. A region given in the input spares the locality.
        if ((l.flags & PEN_POSTCODE_BITS) &&
            ((l.flags & PEN_LOCALITY_NAME_BITS) || !l.locality.LocalityName[0]) &&
            !(l.flags & PEN_NZ_REGION_GIVEN) && (clean > 1 || g.flags))
            g.flags |= PEN_AMBIGUOUS;
    }
}

// Among points whose State fits, an exact street puts the mark on the inexact ones, whatever their
// suburbs. Groups without a point play no part. Suffix faults and an earlier mark do not make a
// street inexact.
void AnzValidate::PreferExactStreetOverSuburb() {
    if (!nz || groupCount < 2)
        return;
    const uint64_t allowed = PEN_ALTERNATE_STREET | PEN_SUFFIX_IN_STREET_NAME | kSuffixBits | PEN_AMBIGUOUS;
    bool exact = false, inexact = false;
    for (int p = 0; p < pointCount; ++p) {
        const GroupFound& g = groups[points[p].groupIndex];
        if (!IsStreetGroup(g) || (localities[g.localityIndex].flags & PEN_STATE_BITS))
            continue;
        if ((g.flags & ~allowed) == 0)
            exact = true;
        else
            inexact = true;
    }
    if (!exact || !inexact)
        return;
    for (int p = 0; p < pointCount; ++p) {
        GroupFound& g = groups[points[p].groupIndex];
        if (!IsStreetGroup(g) || (localities[g.localityIndex].flags & PEN_STATE_BITS))
            continue;
        if (g.flags & ~(allowed & ~PEN_AMBIGUOUS))
            g.flags |= PEN_AMBIGUOUS;
    }
}

// When some candidates match a region named in the input and others do not, marks those without it
// that also miss the postcode and the suburb, unless their street is better than the best one with
// the region.
void AnzValidate::DoNzRegionCheck2() {
    if (!nz || groupCount < 2)
        return;
    uint64_t lowest = PEN_NO_MATCH;
    bool withRegion = false, withoutRegion = false;
    for (int g = 0; g < groupCount; ++g) {
        if (localities[groups[g].localityIndex].flags & PEN_NZ_REGION_GIVEN) {
            withRegion = true;
            lowest = std::min(lowest, groups[g].flags);
        } else {
            withoutRegion = true;
        }
    }
    if (!withRegion || !withoutRegion)
        return;
    for (int g = 0; g < groupCount; ++g) {
        const LocalityFound& l = localities[groups[g].localityIndex];
        if (!(l.flags & PEN_NZ_REGION_GIVEN) && (l.flags & PEN_POSTCODE_BITS) &&
            ((l.flags & PEN_LOCALITY_WRONG) || !l.locality.LocalityName[0]) && groups[g].flags >= lowest)
            groups[g].flags |= PEN_AMBIGUOUS;
    }
}

// Looks up which places belong to the typed postcode. If one of them resembles the typed suburb or
// town, the input is consistent in itself, and localities with both postcode and name wrong are
// marked. The mark goes on the locality, not on its groups.
int AnzValidate::MarkAmbiguousLocalitiesNz(const TestPafRec& input) {
    if (!nz || groupCount < 1 || !input.Postcode || !input.LocalityName[0])
        return 0;
    PafDbPostcodeSearcher searcher;
    int rc = searcher.BeginLookup(db, input.Postcode);
    bool match = false;
    PafRec record;
    while (rc == 0 && !match) {
        int entry = 0;
        if ((rc = searcher.GetNext(entry)) != 0 || entry == 0)
            break;
        // The sign of an entry tells its table: -7 is synonym record 7 and 7 is locality record 7.
        // Zero ends the list.
        rc = entry < 0 ? db.ReadSynonymRec(-static_cast<long>(entry), record, false)
                       : db.ReadLocalityRec(entry, record);
        if (rc)
            break;
        const std::string name = validation::BlankedCopy(entry < 0 ? record.Synonym.Synonym
                                                                    : record.Locality.LocalityName);
        bool exact = false;
        match = validation::Nearly(name.c_str(), input.LocalityName, exact) ||
                validation::Nearly(name.c_str(), input.State, exact);
    }
    // A failed lookup or read is returned before any locality is marked.
    if (rc)
        return rc;
    if (match)
        for (int l = 0; l < localityCount; ++l)
            if ((localities[l].flags & PEN_POSTCODE_WRONG) && (localities[l].flags & PEN_LOCALITY_WRONG))
                localities[l].flags |= PEN_AMBIGUOUS;
    return 0;
}

// Clears the mark of an ambiguous group when exactly one point in such groups has the typed
// building name.
void AnzValidate::ResolveAmbiguityUsingBuildingName(const TestPafRec& input) {
    if (pointCount < 2 || groupCount < 2 || !input.BuildingName1[0])
        return;
    int matched = -1, matches = 0;
    for (int p = 0; p < pointCount; ++p) {
        if (!(groups[points[p].groupIndex].flags & PEN_AMBIGUOUS))
            continue;
        bool approximate = false;
        if (CompareBuildingNames(input.BuildingName1, points[p].point.BuildingName1, points[p].point.BuildingName2,
                                 approximate)) {
            ++matches;
            matched = p;
        }
    }
    // Points are counted, not groups: two matching points clear nothing, even within one group. A
    // single match clears the mark for the whole group, and so for its other points too.
    if (matches == 1)
        groups[points[matched].groupIndex].flags &= ~PEN_AMBIGUOUS;
}

// Tells whether a number range matched at point p could equally belong to the same street in
// another suburb of the town. It reads the candidates without marking them, and an index outside
// the points gives false.
bool AnzValidate::IsAmbiguousRange(const TestPafRec& input, int p) const {
    if (p < 0 || p >= pointCount)
        return false;
    const PointFound& chosen = points[p];
    const GroupFound& group = groups[chosen.groupIndex];
    const LocalityRec& locality = localities[group.localityIndex].locality;
    if (!(chosen.flags & PEN_NUMBER_RANGE) || (chosen.flags & PEN_DASH_TO_SLASH) || !input.StreetNumber2 ||
        !locality.State[0])
        return false;
    for (int q = 0; q < pointCount; ++q) {
        if (q == p)
            continue;
        const GroupFound& other = groups[points[q].groupIndex];
        const LocalityRec& otherLocality = localities[other.localityIndex].locality;
        // The other point needs the same State, a different locality record and an equal street
        // group. Its own number flags are not looked at, so one point of that street elsewhere in
        // the town is enough.
        if (std::strcmp(otherLocality.State, locality.State) == 0 &&
            otherLocality.LocalityRecno != locality.LocalityRecno && other.group == group.group)
            return true;
    }
    return false;
}
