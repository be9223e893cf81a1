// The choice among the candidates of a validation: the best point, else the
// best street, else the best locality; the test that refuses a candidate with
// too many differences; and the copies of the user's own details into a
// street- or locality-level result.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/plugin/GeocodeAssignment.h"
#include "plugins/anz/validate/ValidationInput.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint64_t B(int n) {
    return penalty::Bit(n);
}

// Heavy bits count twice in the rejection score.
constexpr uint64_t kHeavyBits = 0x151C019B40000ull;

}  // namespace

int CountBits(uint64_t value) {
    return std::popcount(value);
}

int CountPenaltyGroups(uint64_t flags) {
    int n = 0;
    n += (flags & 0x600000000000ull) != 0;
    n += (flags & 0x1086000000000ull) != 0;
    n += (flags & 0x100100000000ull) != 0;
    return n;
}

// ---------------------------------------------------------------------------
// Rejection

bool AnzValidate::CheckForTooManyErrors(uint64_t flags, const TestPafRec& input) const {
    return RefusedWhateverTheCount(flags, input) || ErrorCount(flags, input) > kErrorLimit;
}

// The rules that refuse a word by the kind of its differences, before any
// counting.
bool AnzValidate::RefusedWhateverTheCount(uint64_t flags, const TestPafRec& input) const {
    flags &= ~(B(2) | B(3));
    auto any = [&](uint64_t mask) { return (flags & mask) != 0; };
    if (!LooseMatching() && !nz) {
        if (any(B(45) | B(46)) && any(0xFFFF9FFDFFFFFFFFull))
            return true;
        if (validation::SecondLocality(input)[0] && any(0xFFFF9C6DFFFFFFFFull))
            return true;
        if (any(B(32) | B(44)) && any(0xFFFFEFFCFFFFFFFFull))
            return true;
    }
    // A box number typed without the letters before it that the box has
    // (RMB 290 for RMB F290) is a change: in strict mode no answer.
    if (!nz && !LooseMatching() && any(PEN_POSTAL_PREFIX_MISSING))
        return true;
    // A typed RD number that is not the answer's names another delivery
    // area: in strict mode no answer.
    if (nz && !LooseMatching() && any(PEN_RD_NUMBER))
        return true;
    // Another town than the typed one and the street's name misspelt: the
    // line may as well name the typed town's street; in strict mode no answer.
    if (nz && !LooseMatching() && any(PEN_NZ_CITY_WRONG | PEN_STATE_WRONG) && any(PEN_STREET_SPELLING_BITS))
        return true;
    if (!nz && any(B(47))) {
        uint64_t allowed = 0x820200000000ull;
        if (!AmasCompliant())
            allowed |= 0x1A100000000ull;
        return any(~allowed);
    }
    if (!nz && any(B(16)) && any(~0x20018010000ull))
        return true;
    if (!nz && any(B(38)) && any(B(32) | B(44))) {
        char state[8] = "";
        if (input.Postcode)
            AuPostcodeToState(state, input.Postcode);
        if (!input.Postcode || std::strcmp(state, input.State) != 0) {
            const uint64_t grade = flags & PEN_LOCALITY_SPELLING_BITS;
            for (int l = 0; l < localityCount; ++l)
                if ((localities[l].flags & PEN_LOCALITY_SPELLING_BITS) <= grade &&
                    std::strcmp(localities[l].locality.State, input.State) == 0)
                    return true;
        }
    }
    // A town-only line lacks its suburb and postcode by nature: in lenient
    // mode that alone does not refuse the one house of the town that agrees
    // with the line (on its street of another type, a slip or no type).
    const bool townOnlyLacks = townOnlyOneHouse && LooseMatching() &&
                               (flags & (PEN_LOCALITY_WRONG | PEN_POSTCODE_WRONG | 0x1086000000000ull)) == 0;
    return nz && any(0x1C40000ull) && CountPenaltyGroups(flags) >= 2 && !townOnlyLacks;
}

// The weighted total of a word's differences: heavy ones count two, the
// flat and level ones nothing, and a misspelt locality or street one more
// where another candidate has the name right.
int AnzValidate::ErrorCount(uint64_t flags, const TestPafRec& input) const {
    flags &= ~(B(2) | B(3));
    auto any = [&](uint64_t mask) { return (flags & mask) != 0; };
    int score = 0;
    if (any(B(41)) && input.LocalityName[0]) {
        for (int l = 0; l < localityCount; ++l)
            if (!(localities[l].flags & 0x420000000000ull)) {
                ++score;
                break;
            }
    }
    if (any(B(27) | B(28))) {
        for (int g = 0; g < groupCount; ++g)
            if (!(groups[g].flags & (B(27) | B(28)))) {
                ++score;
                break;
            }
    }
    if (any(B(28)) && !any(B(27)))
        ++score;
    score += 2 * CountBits(flags & kHeavyBits);
    score += CountBits(flags & ~kHeavyBits & ~0x780ull);
    return score;
}

// In lenient mode a point refused by its total alone still answers when the
// line cannot mean anything else: the typed house (or lot) number is the
// point's own,
// the point was reached through its street (not a building or a landmark)
// in the typed locality, no pass found it ambiguous, its total stays within
// a second, higher limit, and no other delivery point among the candidates
// comes within a heavy difference of its total. A line with little left of
// itself passes the second limit and stays refused.
bool AnzValidate::AnswersPastTheCount(int chosen, uint64_t flags, const TestPafRec& input) const {
    if (!LooseMatching() || nz || chosen < 0 || chosen >= pointCount ||
        (!input.StreetNumber1 && !input.LotNumber[0]))
        return false;
    if (RefusedWhateverTheCount(flags, input))
        return false;
    // Another reading of the number or the unit, a building or landmark
    // match, a lost ambiguity pass, a locality other than the typed one (or
    // none typed): none of these is sure enough.
    constexpr uint64_t unsure = B(1) | B(2) | B(3) | B(8) | B(9) | B(10) | B(11) | B(12) | B(14) | B(15) |
                                B(25) | B(29) | B(45) | B(46) | B(52) | B(53) | B(54);
    if (flags & unsure)
        return false;
    const int count = ErrorCount(flags, input);
    if (count > kLenientErrorLimit)
        return false;
    const PointFound& p = points[chosen];
    const GroupFound& g = groups[p.groupIndex];
    if (!g.group.StreetName[0] || g.IsPoi() || g.secondStreet.StreetName[0] || !p.point.Dpid)
        return false;
    for (int j = 0; j < pointCount; ++j) {
        if (j == chosen || points[j].point.Dpid == p.point.Dpid)
            continue;
        const GroupFound& og = groups[points[j].groupIndex];
        const uint64_t v = points[j].flags | og.flags | localities[og.localityIndex].flags;
        if (ErrorCount(v & ~(B(0) | B(17)), input) <= count + 2)
            return false;
    }
    return true;
}

// How well the typed type and suffix fit a street: 2 for its type, 1 more
// for its suffix (a suffix typed and the street's).
int AnzValidate::TypedFit(const TestPafRec& input, const GroupRec& street) {
    int fit = 0;
    const std::string_view type = input.StreetType, suffix = input.StreetSuffix;
    if (!type.empty() && street.StreetType[0] &&
        (type == street.StreetType || type == db.ExpandedStreetWord(false, street.StreetType)))
        fit += 2;
    if (!suffix.empty() && street.StreetSuffix[0] &&
        (suffix == street.StreetSuffix || suffix == db.ExpandedStreetWord(true, street.StreetSuffix)))
        fit += 1;
    return fit;
}

// In lenient mode under New Zealand rules, a point refused for its street
// type beside a missing town and a missing or wrong postcode (or by its
// total) still answers when its suburb, typed as it is, its street's name
// and the house name it alone: nothing else differs but a flat or level,
// and no other delivery point among the candidates comes within a heavy
// difference of it. Another street of the name in the town with the house
// is told apart by the suburb typed, as the line with the town typed is,
// unless the typed parts may fit it better: it lies in the same suburb, the
// typed postcode is its suburb's, or a type was typed (seen here as wrong,
// or left out by the address grammar before this look-up) and the typed
// type and suffix fit the chosen street no better than it.
int AnzValidate::SuburbNamesOnePoint(const TestPafRec& input, int chosen, uint64_t flags, bool& answers) {
    answers = false;
    if (!nz || !LooseMatching() || chosen < 0 || chosen >= pointCount || !input.StreetNumber1 ||
        input.PostalType[0] || validation::RdNumber(input)[0] ||
        validation::SecondLocality(input)[0])
        return 0;
    const PointFound& p = points[chosen];
    const GroupFound& g = groups[p.groupIndex];
    const LocalityFound& l = localities[g.localityIndex];
    // The suburb is the one place typed, read as the suburb or as the town.
    const char* typed = input.LocalityName[0] ? input.LocalityName : input.State;
    if (!typed[0] || (input.LocalityName[0] && input.State[0]) || !g.group.StreetName[0] || g.IsPoi() ||
        g.secondStreet.StreetName[0] || !p.point.AddressId[0] || std::strcmp(typed, l.locality.LocalityName) != 0)
        return 0;
    // The town missing (so the suburb alone agrees), the postcode missing or
    // wrong, the type missing or wrong, a flat or level: nothing else.
    constexpr uint64_t allowed = PEN_NUMBER_COMPARED | PEN_SUFFIX_IN_STREET_NAME | PEN_FLAT_LEVEL_BITS |
                                 PEN_POSTCODE_MISSING | PEN_POSTCODE_WRONG | PEN_STATE_MISSING | PEN_TYPE_MISSING |
                                 PEN_TYPE_WRONG | PEN_NZ_ONE_FIELD;
    const uint64_t all = flags | p.flags | g.flags | l.flags;
    if ((all & ~allowed) || !(all & (PEN_TYPE_MISSING | PEN_TYPE_WRONG)))
        return 0;
    // A wrong postcode that is another suburb's of the typed name tells
    // that suburb.
    if (input.Postcode && (all & PEN_POSTCODE_WRONG)) {
        PafDbPostcodeSearcher searcher;
        int rc = searcher.BeginLookup(db, input.Postcode);
        PafRec record;
        while (rc == 0) {
            int entry = 0;
            if ((rc = searcher.GetNext(entry)) != 0 || entry == 0)
                break;
            if (entry < 0)  // a synonym of the postcode
                continue;
            if ((rc = db.ReadLocalityRec(entry, record)) != 0)
                break;
            if (std::strcmp(record.Locality.LocalityName, typed) == 0)
                return 0;
        }
        if (rc)
            return rc;
    }
    const int count = ErrorCount(flags, input);
    if (count > kLenientErrorLimit)
        return 0;
    for (int j = 0; j < pointCount; ++j) {
        if (j == chosen || std::strcmp(points[j].point.AddressId, p.point.AddressId) == 0)
            continue;
        const GroupFound& og = groups[points[j].groupIndex];
        const uint64_t v = points[j].flags | og.flags | localities[og.localityIndex].flags;
        if (ErrorCount(v & ~(PEN_NUMBER_COMPARED | PEN_SUFFIX_IN_STREET_NAME), input) <= count + 2)
            return 0;
    }
    // Every street of the name that the index gives (the chosen one among
    // them, or the index tells nothing). Another street of the name in the
    // town is another answer only where it has the typed house (its number,
    // or a range holding it).
    bool own = false, another = false;
    const int rc = OtherStreetsOfName(g.group, l.locality, own, [&](const PafRec& street, const PafRec& place, bool& stop) {
        bool hasHouse = false;
        int rc = 0;
        if (!PointRunHasHouse(db, input, street.Group.FirstPointRecno, street.Group.EndPointRecno, hasHouse, rc) ||
            !hasHouse)
            return rc;
        const bool sameSuburb = place.Locality.LocalityRecno == l.locality.LocalityRecno;
        const bool itsPostcode = input.Postcode && place.Locality.Postcode == static_cast<unsigned>(input.Postcode);
        const bool typeTyped = input.StreetType[0] || (all & PEN_TYPE_WRONG) || typedTypeLeftOut;
        // A typed type tells the other street apart only where the typed
        // type and suffix fit the chosen one better (a suffix typed that the
        // chosen one alone has); the type left out by the grammar is unknown.
        another = sameSuburb || itsPostcode ||
                  (typeTyped && (typedTypeLeftOut || TypedFit(input, street.Group) >= TypedFit(input, g.group)));
        stop = another;
        return 0;
    });
    if (rc)
        return rc;
    answers = own && !another;
    return 0;
}

// Each street of the chosen street's name in its state that the name index
// gives, besides the chosen one (own tells whether the index gave that),
// with its place, until `each` stops or fails.
int AnzValidate::OtherStreetsOfName(const GroupRec& group, const LocalityRec& locality, bool& own,
                                    const std::function<int(const PafRec&, const PafRec&, bool&)>& each) {
    own = false;
    std::vector<int> candidates;
    bool notFound = false;
    const int keptError = errorCode;
    int rc = StreetCandidates(group.StreetName, false, candidates, notFound);
    errorCode = keptError;
    if (rc)
        return rc;
    PafRec street, place;
    for (const int candidate : candidates) {
        if (candidate <= 0)
            continue;
        if (static_cast<uint32_t>(candidate) == group.GroupRecno) {
            own = true;
            continue;
        }
        if ((rc = db.ReadGroupRec(candidate, street)) != 0)
            return rc;
        if (std::strcmp(street.Group.StreetName, group.StreetName) != 0)
            continue;
        long localityRecno = 0;
        if ((rc = db.LocalityFromGroup(street.Group.GroupRecno, localityRecno)) != 0 ||
            (rc = db.ReadLocalityRec(localityRecno, place)) != 0)
            return rc;
        if (std::strcmp(place.Locality.State, locality.State) != 0)
            continue;
        bool stop = false;
        if ((rc = each(street, place, stop)) != 0 || stop)
            return rc;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Points

int AnzValidate::FindBestMatch(int& chosen, uint64_t& flags, int& error) {
    betterCandidateFiltered = false;
    chosen = -1;
    flags = PEN_NO_MATCH;
    int firstBest = -1, single46 = -1, filteredCount = 0, bestFiltered = -1;
    uint64_t smallestFiltered = PEN_NO_MATCH;
    for (int j = 0; j < pointCount; ++j) {
        const PointFound& p = points[j];
        const GroupFound& g = groups[p.groupIndex];
        const LocalityFound& l = localities[g.localityIndex];
        bool filtered = false;
        if (int rc = TestFilter(j, 'P', l, filtered))
            return rc;
        uint64_t v = p.flags | g.flags | l.flags;
        if (nz) {
            // A line without its suburb: the town's central suburb is a
            // guess as much as any other suburb of the town, so neither the
            // guess (nor a suburb typed in another form) nor the missing
            // suburb ranks; the street and the house decide, as in the
            // choice among streets.
            v &= ~(B(39) | B(45));
            if (v & B(33))
                v = (v & ~B(33)) | B(29);
        }
        if (v & B(47))
            v = (v & ~B(47)) | B(34);
        v &= ~(B(31) | B(15));
        if (filtered) {
            ++filteredCount;
            if (v < smallestFiltered) {
                smallestFiltered = v;
                bestFiltered = j;
            } else if (v == smallestFiltered) {
                bestFiltered = -1;
            }
            continue;
        }
        if (v < flags) {
            flags = v;
            chosen = firstBest = j;
        } else if (v == flags) {
            chosen = -1;
        }
        if ((v & B(46)) && !(v & 0xFFFFBFFFFFFFFFFEull))
            single46 = single46 == -1 ? j : -2;
    }
    auto unchanged = [&](int j) {
        const PointFound& p = points[j];
        const GroupFound& g = groups[p.groupIndex];
        uint64_t v = p.flags | g.flags | localities[g.localityIndex].flags;
        if (v & B(31))
            v &= ~B(44);
        return v;
    };
    if (firstBest >= 0)
        flags = unchanged(firstBest);
    if (bestFiltered >= 0)
        smallestFiltered = unchanged(bestFiltered);
    // The house of another locality, exact but for the locality, instead of
    // a point with a wrong flat, level or letter; not where the typed
    // locality itself has the street and the house (then its house or none).
    const bool typedLocality =
        chosen >= 0 && !(flags & (PEN_LOCALITY_NAME_BITS | PEN_LOCALITY_SPELLING_BITS | PEN_SAME_POSTCODE_LOCALITY));
    if (!LooseMatching() && chosen >= 0 && single46 >= 0 && (flags & 0x1600) && !typedLocality) {
        chosen = single46;
        flags = B(46);
    }
    if (chosen < 0 && filteredCount && smallestFiltered < flags)
        error = 'T';
    if (chosen >= 0 && filteredCount && pointCount - 1 == filteredCount && (flags & B(29))) {
        flags &= ~B(29);
        betterCandidateFiltered = true;
    } else if (chosen >= 0 && flags >= smallestFiltered) {
        betterCandidateFiltered = true;
    }
    return 0;
}

// Whether the chosen point loses something typed while another street of
// its name, found through the street-name index, has a point with the
// typed number and every typed detail (a flat of another type or written
// form counts). What may be lost: the house-number letter, a flat or a level
// (then the other street may lie in another suburb of the town when the
// point also amends another part of the line); the exact number, answered
// by a range that holds it (the other point may be on the same street, with
// the typed flat or level); the typed street suffix (the other street has
// it, in another suburb where the point also amends another part); under New Zealand rules the suburb of a line that names only the
// town, answered in its central suburb (the other suburb's street has the
// same type and suffix). Such a point is no answer: the line is ambiguous. The passes may have
// marked or removed that other street, or the locality finders never
// reached its suburb.
int AnzValidate::OtherStreetKeepsDetail(const TestPafRec& input, int chosen, uint64_t flags, bool& found) {
    found = false;
    const uint64_t dropped = PEN_LEVEL_MISSING | PEN_LEVEL_WRONG | PEN_FLAT_NUMBER_WRONG | PEN_NUMBER_SUFFIX;
    const uint64_t notAmended = PEN_NUMBER_COMPARED | PEN_FLAT_LEVEL_BITS | PEN_NUMBER_SUFFIX |
                                PEN_NOT_PRIMARY_POINT | PEN_SUFFIX_IN_STREET_NAME;
    const PointFound& p = points[chosen];
    const GroupFound& g = groups[p.groupIndex];
    const bool typedDetail = input.StreetNumberSuffix1[0] || input.FlatNumber[0] || input.Level[0] ||
                             input.LevelNumber[0] || (g.flags & PEN_SUFFIX_IN_STREET_NAME);
    const bool lostDetail = nz && typedDetail && (p.flags & dropped);
    const bool lostNumber = !input.StreetNumber2 && p.point.StreetNumber2 != 0;
    // The typed suffix: read as one, or the last word of a typed name that
    // has no type ("GREAT NORTH N") where the chosen street's name ends before it.
    std::string typedSuffix = input.StreetSuffix;
    const size_t nameLength = std::strlen(g.group.StreetName);
    if (!typedSuffix[0] && !input.StreetType[0] && nameLength &&
        std::strncmp(input.StreetName, g.group.StreetName, nameLength) == 0 && input.StreetName[nameLength] == ' ')
        typedSuffix = input.StreetName + nameLength + 1;
    // Or the first word of a typed suburb that the answer's suburb is not
    // ("PDE LWR EPSM" read as the suburb LWR EPSM beside EPSOM): a suffix
    // word, short or written in full, before the suburb's words.
    const LocalityFound& chosenLocality = localities[g.localityIndex];
    if (typedSuffix.empty() && nz &&
        (chosenLocality.flags & (PEN_LOCALITY_NAME_BITS | PEN_LOCALITY_SPELLING_BITS))) {
        const char* typed = input.LocalityName;
        const char* blank = std::strchr(typed, ' ');
        const char* own = chosenLocality.locality.LocalityName;
        if (blank && blank > typed && blank[1]) {
            const std::string word(typed, blank);
            const bool suffixWord = !db.ExpandedStreetWord(true, word).empty() ||
                                    std::strcmp(db.Codes().StreetSuffixAbbreviated(word.c_str()), word.c_str()) != 0;
            if (suffixWord && !(std::strncmp(own, typed, word.size() + 1) == 0))
                typedSuffix = word;
        }
    }
    const bool lostSuffix = !typedSuffix.empty() && typedSuffix != g.group.StreetSuffix &&
                            typedSuffix != db.ExpandedStreetWord(true, g.group.StreetSuffix);
    auto keepsSuffix = [&](const GroupRec& s) {
        return s.StreetSuffix[0] &&
               (typedSuffix == s.StreetSuffix || typedSuffix == db.ExpandedStreetWord(true, s.StreetSuffix));
    };
    // The letter, flat and level under New Zealand rules only; the number and
    // the suffix under both.
    // A line with the town and no suburb, answered in the town's central
    // suburb: another suburb of the town with the same street and house
    // is as good an answer.
    const bool centralGuess = nz && (!input.LocalityName[0] || std::strcmp(input.LocalityName, input.State) == 0) &&
                              (localities[g.localityIndex].flags & PEN_LOCALITY_ABBREVIATION);
    if (!input.StreetNumber1 || !(lostDetail || lostNumber || lostSuffix || centralGuess))
        return 0;
    const LocalityRec& l = localities[g.localityIndex].locality;
    if (!g.group.StreetName[0])
        return 0;
    const bool amended = (flags & ~notAmended) != 0;
    // The suffix's own difference aside.
    const bool amendedBesideSuffix =
        (flags & ~(notAmended | PEN_SUFFIX_MISSING | PEN_SUFFIX_EXTRA | PEN_SUFFIX_WRONG)) != 0;
    std::vector<int> candidates;
    bool notFound = false;
    if (int rc = StreetCandidates(g.group.StreetName, false, candidates, notFound))
        return rc;
    // The found streets of the name (a release may have no street-name
    // index), then the chosen street's own points with the exact number.
    for (int f = 0; f < groupCount; ++f)
        if (f != p.groupIndex && std::strcmp(groups[f].group.StreetName, g.group.StreetName) == 0)
            candidates.push_back(static_cast<int>(groups[f].group.GroupRecno));
    if (lostNumber)
        candidates.push_back(static_cast<int>(g.group.GroupRecno));
    const int keptError = errorCode;
    PafRec street, place, read;
    int rc = 0;
    for (size_t c = 0; c < candidates.size(); ++c) {
        const int candidate = candidates[c];
        const bool own = static_cast<uint32_t>(candidate) == g.group.GroupRecno;
        if (candidate <= 0 || (own && (!lostNumber || c + 1 != candidates.size())))
            continue;
        if ((rc = db.ReadGroupRec(candidate, street)) != 0)
            break;
        const GroupRec& s = street.Group;
        if (std::strcmp(s.StreetName, g.group.StreetName) != 0 ||
            (lostSuffix && !keepsSuffix(s)))
            continue;
        long localityRecno = 0;
        if ((rc = db.LocalityFromGroup(s.GroupRecno, localityRecno)) != 0 ||
            (rc = db.ReadLocalityRec(localityRecno, place)) != 0)
            break;
        if (std::strcmp(place.Locality.State, l.State) != 0)
            continue;
        // A street of the chosen suburb counts where it keeps what the point
        // lost; another suburb's where the point also amends another part,
        // or as the same street for a town-only line.
        const bool sameLocality = place.Locality.LocalityRecno == l.LocalityRecno;
        // A typed postcode of the chosen suburb and not of the other tells
        // the town-only line's suburb.
        const bool postcodeTells = input.Postcode && l.Postcode == static_cast<unsigned>(input.Postcode) &&
                                   place.Locality.Postcode != l.Postcode;
        if (!sameLocality && postcodeTells && !(lostDetail || lostNumber || lostSuffix))
            continue;
        if (sameLocality ? !(lostDetail || lostNumber || lostSuffix)
                         : !(lostDetail && amended) && !(lostSuffix && amendedBesideSuffix) &&
                               !(centralGuess && std::strcmp(s.StreetType, g.group.StreetType) == 0 &&
                                 std::strcmp(s.StreetSuffix, g.group.StreetSuffix) == 0))
            continue;
        // The first point of the typed number, then the points of that number.
        long low = s.FirstPointRecno, high = s.EndPointRecno;
        while (low < high && rc == 0) {
            const long middle = low + (high - low) / 2;
            if ((rc = db.ReadPointRec(middle, read)) != 0)
                break;
            if (read.Point.StreetNumber1 < input.StreetNumber1)
                low = middle + 1;
            else
                high = middle;
        }
        for (long n = low; rc == 0 && n < static_cast<long>(s.EndPointRecno); ++n) {
            if ((rc = db.ReadPointRec(n, read)) != 0 || read.Point.StreetNumber1 != input.StreetNumber1)
                break;
            const uint64_t word = ComparePoints(input, read, g.flags & PEN_SUFFIX_IN_STREET_NAME);
            // The flat's type or written form may differ; its number not.
            if (!IsRejected(word) && (word & ~(PEN_NUMBER_COMPARED | PEN_FLAT_TYPE | PEN_FLAT_NUMBER_FORM)) == 0) {
                found = true;
                break;
            }
        }
        if (rc || found)
            break;
    }
    errorCode = keptError;
    return rc;
}

// Under New Zealand rules, whether the chosen point lacks the typed flat or
// level while another point of its house has the typed number under another
// type word (FL 7, floor or flat, for FLAT 7; LEVEL and FLOOR are one word):
// the line names that unit, so the house itself is no answer.
int AnzValidate::HouseHasTypedUnit(const TestPafRec& input, int chosen, bool& found) {
    found = false;
    const PointFound& p = points[chosen];
    const char* flat = input.FlatNumber;
    const char* level = input.LevelNumber;
    // A flat read with its type's letter glued on (F24 of L 5, F24/38).
    if (!input.FlatType[0] && std::strchr("AFU", flat[0]) && flat[0] && flat[1] >= '0' && flat[1] <= '9')
        ++flat;
    if (!nz || !input.StreetNumber1 || (!flat[0] && !level[0]) ||
        !(p.flags & (PEN_LEVEL_MISSING | PEN_LEVEL_WRONG | PEN_FLAT_NUMBER_WRONG)))
        return 0;
    const GroupRec& s = groups[p.groupIndex].group;
    // The typed numbers on a point: a typed flat as its flat (with a typed
    // level as its level, where it has one); a level alone as its level, or
    // as the flat of a point without a level.
    auto hasTypedUnit = [&](const PointRec& at) {
        if (flat[0])
            return std::strcmp(at.FlatNumber, flat) == 0 &&
                   (!level[0] || !at.LevelNumber[0] || std::strcmp(at.LevelNumber, level) == 0);
        return std::strcmp(at.LevelNumber, level) == 0 || (!at.LevelNumber[0] && std::strcmp(at.FlatNumber, level) == 0);
    };
    if (hasTypedUnit(p.point))
        return 0;
    long low = s.FirstPointRecno, high = s.EndPointRecno;
    PafRec read;
    while (low < high) {
        const long middle = low + (high - low) / 2;
        if (int rc = db.ReadPointRec(middle, read))
            return rc;
        if (read.Point.StreetNumber1 < p.point.StreetNumber1)
            low = middle + 1;
        else
            high = middle;
    }
    for (long n = low; n < static_cast<long>(s.EndPointRecno) && !found; ++n) {
        if (int rc = db.ReadPointRec(n, read))
            return rc;
        const PointRec& at = read.Point;
        if (at.StreetNumber1 != p.point.StreetNumber1)
            break;
        found = static_cast<unsigned>(n) != p.point.PointRecno && at.StreetNumber2 == p.point.StreetNumber2 &&
                std::strcmp(at.StreetNumberSuffix1, input.StreetNumberSuffix1) == 0 && hasTypedUnit(at);
    }
    return 0;
}

namespace {

// Whether the typed place word is the name written short, its letters kept
// in order from the first (NWTN, KLBRN, PNSNBY): at least three of them,
// blanks ignored.
bool ShortFormOf(const char* typed, const char* name) {
    size_t letters = 0;
    const char* n = name;
    for (const char* t = typed; *t; ++t) {
        if (*t == ' ')
            continue;
        while (*n == ' ')
            ++n;
        if (!letters && *n != *t)
            return false;
        while (*n && *n != *t)
            ++n;
        if (!*n)
            return false;
        ++n;
        ++letters;
    }
    return letters >= 3 && std::strcmp(typed, name) != 0;
}

}  // namespace

// Under New Zealand rules, whether a typed place word that names no place
// of the chosen point (a wrong locality) is the suburb of another street of
// the name in the town with the house, written short (44 TOHERAU ST NWTN
// for TOHERAU ROAD 44 in NEWTOWN beside TOHERAU STREET 44 in KELBURN): the
// line names that point as well as the chosen one.
int AnzValidate::PlaceShortForAnother(const TestPafRec& input, int chosen, uint64_t flags, bool& found) {
    found = false;
    if (!nz || chosen < 0 || chosen >= pointCount || !input.LocalityName[0] || !input.StreetNumber1)
        return 0;
    const PointFound& p = points[chosen];
    const GroupFound& g = groups[p.groupIndex];
    const LocalityFound& l = localities[g.localityIndex];
    if (!((flags | p.flags | g.flags | l.flags) & PEN_LOCALITY_WRONG) || !g.group.StreetName[0] || g.IsPoi() ||
        ShortFormOf(input.LocalityName, l.locality.LocalityName))
        return 0;
    bool own = false;
    return OtherStreetsOfName(g.group, l.locality, own, [&](const PafRec& street, const PafRec& place, bool& stop) {
        int rc = 0;
        if (place.Locality.LocalityRecno == l.locality.LocalityRecno ||
            !ShortFormOf(input.LocalityName, place.Locality.LocalityName) ||
            !PointRunHasHouse(db, input, street.Group.FirstPointRecno, street.Group.EndPointRecno, found, rc))
            return rc;
        stop = found;
        return 0;
    });
}

// Whether a locality or synonym of the postcode lies in the town.
int AnzValidate::PostcodeInTown(int postcode, const char* town, bool& inTown) {
    inTown = false;
    PafDbPostcodeSearcher searcher;
    int rc = searcher.BeginLookup(db, postcode);
    PafRec record;
    while (rc == 0 && !inTown) {
        int entry = 0;
        if ((rc = searcher.GetNext(entry)) != 0 || entry == 0)
            break;
        long locality = entry;
        if (entry < 0) {
            if ((rc = db.ReadSynonymRec(-static_cast<long>(entry), record, false)) != 0)
                break;
            locality = static_cast<long>(record.Synonym.LocalityRecno);
        }
        if ((rc = db.ReadLocalityRec(locality, record)) != 0)
            break;
        inTown = std::strcmp(record.Locality.State, town) == 0;
    }
    return rc;
}

// A New Zealand line with the town (as typed, or misspelt, its first letter
// too) and no suburb, postcode or RD number, or with the town as typed and a
// postcode of none of its suburbs:
// the house that agrees with every typed part (the street's name, its type
// and suffix where typed, the number with its letter and flat) in one
// suburb of the town is the answer, before any street of another type or a
// house without the typed detail; in two suburbs or more the line is
// ambiguous. With none such the choice stands.
int AnzValidate::TownOnlyStreetChoice(const TestPafRec& input, int& chosen, uint64_t& flags) {
    townOnlyOneHouse = false;
    if (!nz || !input.StreetName[0] || !input.StreetNumber1 || !input.State[0] || input.PostalType[0] ||
        validation::RdNumber(input)[0] || (input.LocalityName[0] && std::strcmp(input.LocalityName, input.State) != 0))
        return 0;
    auto agrees = [&](const char* typed, bool suffix, const char* own) {
        return !typed[0] || std::strcmp(typed, own) == 0 || (own[0] && typed == db.ExpandedStreetWord(suffix, own));
    };
    // A town of the release typed as it is names that town alone.
    TstIndexFile& towns = db.StateIndex();
    int hit[2] = {};
    const bool knownTown = !towns.IsLoaded() || (towns.Search(input.State, hit, 1) > 0 && hit[0] != 0);
    // A postcode of the town leaves the choice to the finders; one of
    // another town (or of none) is passed over, beside a town typed as it is.
    if (input.Postcode) {
        bool postcodeInTown = false;
        if (!knownTown)
            return 0;
        if (int rc = PostcodeInTown(input.Postcode, input.State, postcodeInTown))
            return rc;
        if (postcodeInTown)
            return 0;
    }
    const uint64_t postcodeWord = input.Postcode ? PEN_POSTCODE_WRONG : PEN_POSTCODE_MISSING;
    std::vector<int> candidates;
    bool notFound = false;
    if (int rc = StreetCandidates(input.StreetName, false, candidates, notFound))
        return rc;
    // Where no suffix is typed, a street without one agrees before one with
    // a suffix: the houses of each kind are counted apart (0 and 1).
    PafRec street, place, read, kept[2][2];
    long keptPoint[2] = {};
    uint64_t keptWord[2] = {};
    int count[2] = {};
    // The index may list a street more than once.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    auto inTown = [&](const PafRec& at) {
        bool sameTown = std::strcmp(input.State, at.Locality.State) == 0;
        return sameTown || (!knownTown && (validation::Nearly(input.State, at.Locality.State, sameTown) ||
                                           FirstLetterMisspelt(input.State, at.Locality.State)));
    };
    // A suburb of another town with the typed postcode: its houses are
    // rivals, never the answer.
    auto ofPostcode = [&](const PafRec& at) {
        return input.Postcode && at.Locality.Postcode == static_cast<unsigned>(input.Postcode) && !inTown(at);
    };
    int rivals = 0;
    // The houses of the typed number on a street that agree with every typed
    // part of the point, counted by kind; the first of a kind is kept.
    auto countHouses = [&](const PafRec& on, const PafRec& of, uint64_t word) {
        const GroupRec& s = on.Group;
        // The first point of the typed number, then the points of that number.
        long low = s.FirstPointRecno, high = s.EndPointRecno;
        while (low < high) {
            const long middle = low + (high - low) / 2;
            if (int rc = db.ReadPointRec(middle, read))
                return rc;
            if (read.Point.StreetNumber1 < input.StreetNumber1)
                low = middle + 1;
            else
                high = middle;
        }
        for (long n = low; n < static_cast<long>(s.EndPointRecno); ++n) {
            if (int rc = db.ReadPointRec(n, read))
                return rc;
            if (read.Point.StreetNumber1 != input.StreetNumber1)
                break;
            // The flat's type or written form may differ (14/120 for UNIT
            // 14); its number not.
            const uint64_t pointWord = ComparePoints(input, read, 0);
            if (IsRejected(pointWord) || (pointWord & ~(PEN_NUMBER_COMPARED | PEN_FLAT_TYPE | PEN_FLAT_NUMBER_FORM)) != 0)
                continue;
            if (!inTown(of)) {
                ++rivals;
                continue;
            }
            const int kind = !input.StreetSuffix[0] && s.StreetSuffix[0] ? 1 : 0;
            if (++count[kind] == 1) {
                keptPoint[kind] = n;
                keptWord[kind] = word;
                kept[kind][0] = on;
                kept[kind][1] = of;
            }
        }
        return 0;
    };
    // Each street of a list that the test on its group keeps and that lies
    // in the town or the typed postcode, read with its locality and handed on.
    auto streetsInTown = [&](const std::vector<int>& list, auto&& wanted, auto&& use) {
        for (int candidate : list) {
            if (candidate <= 0)
                continue;
            if (int rc = db.ReadGroupRec(candidate, street))
                return rc;
            if (!wanted(street.Group))
                continue;
            long localityRecno = 0;
            if (int rc = db.LocalityFromGroup(street.Group.GroupRecno, localityRecno))
                return rc;
            if (int rc = db.ReadLocalityRec(localityRecno, place))
                return rc;
            if (!inTown(place) && !ofPostcode(place))
                continue;
            if (int rc = use())
                return rc;
        }
        return 0;
    };
    auto typedStreet = [&](const GroupRec& s) {
        return std::strcmp(s.StreetName, input.StreetName) == 0 && agrees(input.StreetType, false, s.StreetType) &&
               agrees(input.StreetSuffix, true, s.StreetSuffix);
    };
    if (int rc = streetsInTown(candidates, typedStreet, [&] { return countHouses(street, place, 0); }))
        return rc;
    // No street of the typed name and type has the house: the streets of the
    // town of that name with any type, or, where the town has no street of
    // the typed name, of a name within the finders' street-spelling bound
    // (a wrong first letter counts as one slip, as do two letters swapped).
    // The one house among them is the answer, with the street's differences
    // as the finders grade them; where a street of the typed type lacks the
    // house, the other type's house is no answer.
    if (!count[0] && !count[1]) {
        std::vector<int> wider = candidates;
        TstIndexFile& index = db.StreetIndex();
        const size_t typedLength = std::strlen(input.StreetName);
        const int slips =
            !AmasCompliant() && streetDiffsGiven ? streetAllowedDiffs[std::min<size_t>(typedLength, 19)] : 1;
        // Lenient mode also asks for short names (CUB for CUBA).
        const size_t shortest = LooseMatching() ? 3 : 4;
        if (index.IsLoaded() && typedLength >= shortest && slips > 0) {
            std::vector<int> near(1001);
            const int n = index.NearSearch(input.StreetName, near.data(), 1000, false, slips, true, nullptr);
            for (int i = 0; i < n && i < 1000; ++i)
                if (near[i] > 0)
                    wider.push_back(near[i]);
            std::sort(wider.begin(), wider.end());
            wider.erase(std::unique(wider.begin(), wider.end()), wider.end());
        }
        struct Found {
            PafRec street, place;
            bool typedName;
        };
        std::vector<Found> found;
        bool typedName = false;
        // A name of four letters is near within one slip that keeps its
        // first letter, in lenient mode only.
        auto nameOrNear = [&](const GroupRec& s) {
            int slipped = 0;
            bool same = false;
            const size_t length = std::strlen(s.StreetName);
            return !s.PostalType[0] && agrees(input.StreetSuffix, true, s.StreetSuffix) &&
                   (std::strcmp(s.StreetName, input.StreetName) == 0 ||
                    (length >= 5 && StringsSimilarStreets(s.StreetName, input.StreetName, slipped)) ||
                    (length == 4 && LooseMatching() && validation::Nearly(s.StreetName, input.StreetName, same)));
        };
        auto keep = [&] {
            const bool same = std::strcmp(street.Group.StreetName, input.StreetName) == 0;
            typedName = typedName || (same && inTown(place));
            found.push_back({street, place, same});
            return 0;
        };
        if (int rc = streetsInTown(wider, nameOrNear, keep))
            return rc;
        // A point of the typed number on a street (with a flat or level the
        // line lacks), or a range that holds the number.
        auto pointAtNumber = [&](const GroupRec& s, bool& at) {
            at = false;
            for (long n = s.FirstPointRecno; n < static_cast<long>(s.EndPointRecno) && !at; ++n) {
                if (int rc = db.ReadPointRec(n, read))
                    return rc;
                if (read.Point.StreetNumber1 > input.StreetNumber1)
                    break;
                at = read.Point.StreetNumber1 == input.StreetNumber1 ||
                     read.Point.StreetNumber2 >= input.StreetNumber1;
            }
            return 0;
        };
        // The streets of the typed type first; those of another type only
        // where none of them has the house.
        bool typedTypeWithout = false, otherTypeHouse = false, typedTypeAtNumber = false;
        for (int round = 0; round < 2 && !count[0] && !count[1]; ++round)
            for (const Found& f : found) {
                if (typedName && !f.typedName)
                    continue;
                const bool typedType = agrees(input.StreetType, false, f.street.Group.StreetType);
                if (typedType != (round == 0))
                    continue;
                LocalityFound at;
                at.locality = f.place.Locality;
                at.flags = PEN_LOCALITY_MISSING | postcodeWord;
                const uint64_t word = CompareGroups(input, f.street, at, nullptr, false);
                if (IsRejected(word))
                    continue;
                const int before = count[0] + count[1];
                if (int rc = countHouses(f.street, f.place, word))
                    return rc;
                if (!inTown(f.place))
                    continue;
                if (typedType && input.StreetType[0] && count[0] + count[1] == before) {
                    typedTypeWithout = true;
                    bool at = false;
                    if (int rc = pointAtNumber(f.street.Group, at))
                        return rc;
                    typedTypeAtNumber = typedTypeAtNumber || at;
                }
                if (!typedType && count[0] + count[1] > before)
                    otherTypeHouse = true;
            }
        // The house of another type beside a street of the typed type
        // without it: the line may name either, so in strict mode neither
        // is the answer; lenient mode takes the one house of the name,
        // unless the typed street has a point at the number (on a level, a
        // flat or a range), which the line may mean.
        if (typedTypeWithout && otherTypeHouse && (!LooseMatching() || typedTypeAtNumber)) {
            const bool typedTypeChosen = chosen >= 0 && agrees(input.StreetType, false,
                                                               groups[points[chosen].groupIndex].group.StreetType);
            if (!typedTypeChosen) {
                chosen = -1;
                if (errorCode == ' ')
                    errorCode = 'S';
            }
            return 0;
        }
    }
    const int kind = count[0] ? 0 : 1;
    const int exact = count[kind];
    const PafRec& keptStreet = kept[kind][0];
    const PafRec& keptPlace = kept[kind][1];
    // A name that ends in a suffix's word, typed without its type (GREAT
    // NORTH): read as the suffix, it names no house; the whole name is
    // tried once.
    if (!exact && !rivals && input.StreetSuffix[0] && !input.StreetType[0]) {
        const std::string& word = db.ExpandedStreetWord(true, input.StreetSuffix);
        TestPafRec whole = input;
        const int n = std::snprintf(whole.StreetName, sizeof whole.StreetName, "%s %s", input.StreetName,
                                    word.empty() ? input.StreetSuffix : word.c_str());
        if (n > 0 && static_cast<size_t>(n) < sizeof whole.StreetName) {
            whole.StreetSuffix[0] = '\0';
            return TownOnlyStreetChoice(whole, chosen, flags);
        }
    }
    if (!exact)
        return 0;
    if (exact > 1 || rivals) {
        chosen = -1;
        if (errorCode == ' ')
            errorCode = 'S';
        return 0;
    }
    if (chosen >= 0 && static_cast<long>(points[chosen].point.PointRecno) == keptPoint[kind] &&
        !(flags & PEN_AMBIGUOUS)) {
        townOnlyOneHouse = true;
        return 0;
    }
    // The street's suburb as the line's locality: the suburb and the postcode
    // not typed.
    uint64_t localityWord = CompareLocalitiesNZ(input, keptPlace, nullptr, 0);
    if (IsRejected(localityWord))
        localityWord = PEN_LOCALITY_MISSING | postcodeWord | PEN_NZ_ONE_FIELD |
                       (std::strcmp(keptPlace.Locality.State, input.State) != 0 ? PEN_NZ_CITY_SPELLING : 0);
    const AlternStreetRec noAlternate{};
    if (int rc = AddToFoundGroups(keptStreet.Group, noAlternate, static_cast<int>(keptPlace.Locality.LocalityRecno),
                                  localityWord, &keptPlace.Locality, nullptr, keptWord[kind]))
        return rc == ERR_VALIDATE_GROUPS_FULL || rc == ERR_VALIDATE_LOCALITIES_FULL ? 0 : rc;
    int g = 0;
    while (g < groupCount && groups[g].group.GroupRecno != keptStreet.Group.GroupRecno)
        ++g;
    if (g == groupCount)
        return 0;
    auto findPoint = [&] {
        for (int p = 0; p < pointCount; ++p)
            if (points[p].groupIndex == g && static_cast<long>(points[p].point.PointRecno) == keptPoint[kind])
                return p;
        return -1;
    };
    int at = findPoint();
    if (at < 0) {
        if (int rc = FindPoints(input, g); rc && rc != ERR_VALIDATE_POINTS_FULL)
            return rc;
        at = findPoint();
    }
    if (at < 0)
        return 0;
    chosen = at;
    flags = points[at].flags | groups[g].flags | localities[groups[g].localityIndex].flags;
    townOnlyOneHouse = true;
    return 0;
}

// ---------------------------------------------------------------------------
// Streets

int AnzValidate::FindBestGroupMatch(int rdGeocodeIndex, const TestPafRec& input, int& chosen, int& firstBest,
                                    int& validityFlags, int& error, uint64_t& flags, PafRec& result,
                                    bool& geocodeTaken) {
    chosen = firstBest = -1;
    flags = PEN_NO_MATCH;
    betterCandidateFiltered = false;
    std::vector<int> tied;
    int poiBest = -1;
    uint64_t poiFlags = PEN_NO_MATCH;
    const bool streetLevel = (input.InputFlags & 0x4000) != 0;
    int filteredCount = 0;
    uint64_t smallestFiltered = PEN_NO_MATCH;
    for (int g = 0; g < groupCount; ++g) {
        const GroupFound& s = groups[g];
        const LocalityFound& l = localities[s.localityIndex];
        bool filtered = false;
        if (int rc = TestFilter(g, 'G', l, filtered))
            return rc;
        uint64_t v = s.flags | l.flags;
        if ((v & B(53)) && !s.IsPoi())
            continue;
        if (preferPoi)
            v = s.IsPoi() ? v & ~B(53) : v | B(0);
        if (nz) {
            v &= ~(B(39) | B(45));
            if (validation::RdNumber(input)[0]) {
                bool same = true;
                if (int rc = CompareStreetRdNumber(validation::RdNumber(input), rdGeocodeIndex, s, l, same))
                    return rc;
                if (!same)
                    v |= B(51);
            }
        }
        if (filtered) {
            ++filteredCount;
            if (v < smallestFiltered)
                smallestFiltered = v;
            continue;
        }
        if (v < flags) {
            flags = v;
            chosen = g;
            tied.assign(1, g);
        } else if (v == flags) {
            chosen = -1;
            tied.push_back(g);
        }
        if (poiFirst && s.IsPoi()) {
            if (v < poiFlags) {
                poiFlags = v;
                poiBest = g;
            } else if (v == poiFlags) {
                poiBest = -1;
            }
        }
    }
    firstBest = chosen;
    if (preferPoi) {
        flags &= ~B(0);
        smallestFiltered &= ~B(0);
    }
    if (poiBest >= 0) {
        chosen = poiBest;
        flags = poiFlags;
    }
    if (ignoreSuffixDifference)
        flags &= ~B(40);
    if (int rc = LookForStreetIntersection(input, tied, chosen))
        return rc;
    if (chosen < 0)
        if (int rc = FindBestGroupBasedOnHouseNumbers(input, tied, chosen))
            return rc;
    if (nz && chosen < 0 && tied.size() >= 2 && !(flags & 0xFFFFEFFEFFFFFFFFull) && !geocodes.empty() &&
        !AllGeocodesAssigned(geocodes, 0, false)) {
        const GroupFound& first = groups[tied[0]];
        if (first.group.StreetName[0] && !first.secondStreet.StreetName[0] && !first.IsPoi()) {
            std::vector<int> records;
            for (int t : tied)
                records.push_back(static_cast<int>(groups[t].group.GroupRecno));
            records.push_back(0);
            if (int rc = LookupGifGroups(geocodes, records.data()))
                return rc;
            for (const GeocodeBuffer& b : geocodes)
                if (!b.bIsNull)
                    geocodeTaken = true;
        }
    }
    if (nz && chosen >= 0 && (flags & B(17)))
        chosen = -1;
    if (chosen < 0 && filteredCount && smallestFiltered < flags)
        error = 'T';
    if (chosen >= 0 && !(streetLevel || LooseMatching() || !(flags & ~B(41)) || gnaf))
        chosen = -1;
    if (chosen >= 0 && CheckForTooManyErrors(flags, input)) {
        if (error != 'U') {
            error = 'U';
            rejectFlags = flags;
        }
        chosen = -1;
    }
    if (chosen >= 0) {
        GroupFound& s = groups[chosen];
        const LocalityFound& l = localities[s.localityIndex];
        if (!geocodes.empty() && !s.secondStreet.StreetName[0] && !AllGeocodesAssigned(geocodes, 0, false)) {
            const char* secondName = validation::SecondStreetName(input);
            if (!secondName[0] || s.IsPoi()) {
                geocodeTaken = true;
                if (s.IsPoi()) {
                    ClearGeocodes(geocodes);
                    if (int rc = LookupPoiGeocodes(db, geocodes, options, s.group.PoiFileNumber, s.group.PoiRecno))
                        return rc;
                }
                bool found = false;
                if (int rc = LookupGifPointsInGroupFound(chosen, found))
                    return rc;
                if (!found)
                    if (int rc = LookupGifUpAndDownPoint(geocodes, options, db, s.group,
                                                         static_cast<int>(l.locality.LocalityRecno),
                                                         input.StreetNumber1, input.StreetNumber2,
                                                         randomGeocodes && AllGeocodesNull()))
                        return rc;
                if (int rc = LookupGifGroupAndLocality(s, nullptr))
                    return rc;
            } else {
                GroupRec second;
                if (int rc = FindSecondStreet(input, s.localityIndex, second))
                    return rc;
                if (second.StreetName[0] && GetLatitudeLongitudeFile(geocodes)) {
                    geocodeTaken = true;
                    if (int rc = LookupValidationCornerGeocodes(db, geocodes, s.group, second))
                        return rc;
                    if (int rc = LookupGifGroupAndLocality(s, &second))
                        return rc;
                }
            }
        }
        const bool rural = nz && (l.locality.RdNumber[0] ||
                                  (rdGeocodeIndex >= 0 && rdGeocodeIndex < static_cast<int>(geocodes.size()) &&
                                   geocodes[rdGeocodeIndex].Value()[0]));
        const bool second = s.secondStreet.StreetName[0] != 0;
        if (s.group.GroupDID[0] || rural || streetLevel || s.IsPoi() || second) {
            result.Locality = l.locality;
            result.Group = s.group;
            result.IntersectingGroup = s.secondStreet;
            if (!s.IsPoi() && !second)
                CopyUserPoint(result, input);
            if ((input.InputFlags & 0x2) && IsRuralPostalType(input.PostalType))
                CopyField(result.Group.PostalType, input.PostalType);
            if (nz && l.locality.RdNumber[0] && !(l.locality.RdNumber[0] >= '0' && l.locality.RdNumber[0] <= '9'))
                if (int rc = LookupRdNumberForStreet(result, static_cast<unsigned>(input.StreetNumber1)))
                    return rc;
            if (s.IsPoi()) {
                validityFlags |= 0x80;
                flags &= ~B(53);
            } else {
                validityFlags |= 0x10;
            }
        } else {
            chosen = -1;
        }
    }
    if (chosen >= 0 && flags >= smallestFiltered)
        betterCandidateFiltered = true;
    return 0;
}

// ---------------------------------------------------------------------------
// Localities

int AnzValidate::FindBestLocalityMatch(const TestPafRec& input, const char* userStreet, int& validityFlags,
                                       int& error, int& chosen, uint64_t& flags, PafRec& result,
                                       bool lookUpGeocodes) {
    betterCandidateFiltered = false;
    if (input.InputFlags & 0x8000) {
        bool found = false;
        if (int rc = GetBestLocality(chosen, flags, found, error))
            return rc;
        if (!found) {
            if (error == 'I')
                error = 'B';
            return 0;
        }
        if (!geocodes.empty() && lookUpGeocodes)
            if (int rc = LookupGifLocality_(localities[chosen].locality, false))
                return rc;
        result.Locality = localities[chosen].locality;
        validityFlags |= 0x20;
        return 0;
    }
    flags = PEN_NO_MATCH;
    chosen = -1;
    int kept = -1, filteredCount = 0;
    uint64_t keptFlags = PEN_NO_MATCH, smallestFiltered = PEN_NO_MATCH;
    for (int j = 0; j < localityCount; ++j) {
        const LocalityFound& l = localities[j];
        bool filtered = false;
        if (int rc = TestFilter(j, 'L', l, filtered))
            return rc;
        const uint64_t v = l.flags;
        if (filtered) {
            ++filteredCount;
            if (v < smallestFiltered)
                smallestFiltered = v;
            continue;
        }
        if (v < flags) {
            flags = v;
            chosen = j;
        } else if (v == flags) {
            chosen = -1;
        }
        if (v < keptFlags && l.locality.FirstGroupRecno < l.locality.EndGroupRecno) {
            keptFlags = v;
            kept = j;
        }
    }
    if (chosen < 0 && filteredCount && smallestFiltered < flags)
        error = 'T';
    bool firstAssigned = false;
    if (chosen < 0 || (flags & ~0x3E000000000ull)) {
        chosen = -1;
        if (lookUpGeocodes) {
            if (int rc = BestLocalitiesGeocodeDump(input))
                return rc;
            firstAssigned = !geocodes.empty() && !geocodes[0].bIsNull;
        }
    } else {
        const LocalityFound& l = localities[chosen];
        if (!geocodes.empty() && lookUpGeocodes)
            if (int rc = LookupGifLocality_(l.locality, false))
                return rc;
        if (l.locality.LocalityDID[0] && (input.StreetType[0] || input.PostalType[0])) {
            result.Locality = l.locality;
            CopyUserStreet(result.Group, input, true, userStreet);
            CopyUserPoint(result, input);
            validityFlags |= 0x20;
        } else {
            chosen = -1;
        }
    }
    if (chosen >= 0 && flags >= smallestFiltered)
        betterCandidateFiltered = true;
    if (randomGeocodes && chosen < 0 && lookUpGeocodes && !firstAssigned && kept >= 0 &&
        CountPenaltyGroups(keptFlags) <= 1 && AllGeocodesNull())
        if (int rc = LookupGifLocality_(localities[kept].locality, false))
            return rc;
    return 0;
}

int AnzValidate::GetBestLocality(int& chosen, uint64_t& flags, bool& found, int& error) {
    found = false;
    flags = PEN_NO_MATCH;
    uint64_t second = PEN_NO_MATCH, smallestFiltered = PEN_NO_MATCH;
    int best = -1, filteredCount = 0;
    for (int j = 0; j < localityCount; ++j) {
        bool filtered = false;
        if (int rc = TestFilter(j, 'L', localities[j], filtered))
            return rc;
        const uint64_t v = localities[j].flags;
        if (filtered) {
            ++filteredCount;
            if (v < smallestFiltered)
                smallestFiltered = v;
        } else if (v < flags) {
            second = flags;
            flags = v;
            best = j;
        } else if (v == flags) {
            best = -1;
        } else if (v < second) {
            second = v;
        }
    }
    auto score = [](uint64_t v) {
        return 2 * CountBits(v & 0xB706180000000ull) + CountBits(v & 0xB8A40000000ull);
    };
    if (best < 0) {
        if (filteredCount && smallestFiltered < flags)
            error = 'T';
    } else if (flags & 0x14801400000000ull) {
        found = false;
    } else if (flags == 0) {
        found = true;
    } else {
        const int s = score(flags);
        if (s >= 4)
            found = flags == 0x2100000000ull && localityCount == 1 && !nz;
        else if (s == 1 || localityCount == 1 || (flags & second) == flags)
            found = true;
        else
            found = s + 1 < score(second);
    }
    if (found) {
        chosen = best;
        if (flags >= smallestFiltered)
            betterCandidateFiltered = true;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The user's own details

void CopyUserUnit(PointRec& point, const TestPafRec& input, bool alwaysFlatType, bool flatNumberOnlyWhenGiven,
                  bool withBuildings) {
    if (alwaysFlatType || input.FlatType[0])
        CopyField(point.FlatType, input.FlatType);
    if (!(flatNumberOnlyWhenGiven && !input.FlatNumber[0]))
        CopyField(point.FlatNumber, input.FlatNumber);
    CopyField(point.Level, input.Level);
    CopyField(point.LevelNumber, input.LevelNumber);
    if (withBuildings) {
        CopyField(point.BuildingName1, input.BuildingName1);
        CopyField(point.BuildingName2, input.BuildingName2);
    }
}

void CopyUserNumbers(PointRec& point, const TestPafRec& input) {
    CopyField(point.StreetNumberPrefix1, input.StreetNumberPrefix1);
    point.StreetNumber1 = input.StreetNumber1;
    CopyField(point.StreetNumberSuffix1, input.StreetNumberSuffix1);
    point.StreetNumber2 = input.StreetNumber2;
    CopyField(point.StreetNumberSuffix2, input.StreetNumberSuffix2);
    CopyUserUnit(point, input, true, false, true);
    CopyField(point.LotNumber, input.LotNumber);
}

void CopyUserPoint(PafRec& result, const TestPafRec& input) {
    CopyUserNumbers(result.Point, input);
    result.Point.PostalNumber = input.PostalNumber;
    CopyField(result.Point.PostalNumberPrefix, input.PostalNumberPrefix);
    CopyField(result.Point.PostalNumberSuffix, input.PostalNumberSuffix);
}

void CopyUserStreet(GroupRec& street, const TestPafRec& input, bool withPostalType, const char* name) {
    CopyField(street.StreetName, name && name[0] ? name : input.StreetName);
    CopyField(street.StreetType, input.StreetType);
    CopyField(street.StreetSuffix, input.StreetSuffix);
    if (withPostalType)
        CopyField(street.PostalType, input.PostalType);
}
