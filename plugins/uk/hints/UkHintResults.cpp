// The token road of the UK hint engine: chains of tokens that read the input
// from its end, the records each chain names, the delivery points that the
// words before a street or locality describe, the delivery points found by
// building and organisation words, and the folding of a building's flats
// into one result.

#include "plugins/uk/hints/UkHint.h"

#include "plugins/uk/UkErrors.h"
#include "plugins/uk/hints/UkHintText.h"
#include "plugins/uk/hints/UkHintVocabulary.h"
#include "plugins/uk/hints/UkMatchPenalty.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <tuple>

namespace {

// Point look-ups below streets and localities stop when this many results are there.
constexpr size_t kPointLookupResults = 200;
// Longer lists skip the duplicate check altogether, so repeats can remain in a list of 1001 or
// more.
constexpr size_t kDuplicateCheckResults = 1000;
// The building look-up runs with up to 99 results in hand and is left out from 100 on.
constexpr size_t kBuildingLookupBelow = 100;
// Once the building look-up has narrowed its points to this many or fewer, it stops reading words
// and takes them all.
constexpr size_t kBuildingPointsAtOnce = 400;
// When the words run out first, a point list of up to this size is still taken; a longer one adds
// nothing.
constexpr size_t kBuildingPointsLast = 5000;
// Highest penalty that counts as a good match. It is both a limit for single matches and the place
// where CutAboveFour cuts.
constexpr int kKeptPenalty = 4;

// Zero marks a dropped record number. The range intersections write zeros in place, and those must
// go before the list meets Intersection, which needs ascending input.
void Compact(std::vector<int>& list) {
    list.erase(std::remove(list.begin(), list.end(), 0), list.end());
}

// Both lists must be ascending and free of zero marks, or std::set_intersection silently misses
// common numbers.
std::vector<int> Intersection(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<int> both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both;
}

// A house number: 12, 12A, A, A1 (the last character may be a letter).
bool IsHouseNumber(const std::string& t) {
    if (t.empty()) return false;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!digit(t[0]) && !letter(t[0])) return false;
    if (t.size() == 1) return true;
    // After a leading letter the second character must be a digit, so A1 and A1B pass while AB and
    // AB1 do not.
    if (!digit(t[0]) && !digit(t[1])) return false;
    // A letter is accepted in the last place only: 12A passes, 1A2 stops at its A.
    for (size_t i = 1; i < t.size(); ++i)
        if (!digit(t[i]) && !(i + 1 == t.size() && letter(t[i]))) return false;
    return true;
}

// Split at the first dash, with both halves tested. 3-5 passes; 3- fails on its empty half, and
// 3-5-7 fails because 5-7 is not a house number.
bool IsNumberOrRange(const std::string& t) {
    const size_t dash = t.find('-');
    if (dash == std::string::npos) return IsHouseNumber(t);
    return IsHouseNumber(t.substr(0, dash)) && IsHouseNumber(t.substr(dash + 1));
}

// A sub-building name that only numbers a flat: 3, 3-5, FLAT 3, FLAT 3 BLOCK 2.
bool IsFlatDesignation(const std::string& t) {
    if (IsNumberOrRange(t)) return true;
    const size_t space = t.find(' ');
    if (space == std::string::npos || !IsFlatType(t.substr(0, space))) return false;
    const std::string rest = t.substr(space + 1);
    if (IsNumberOrRange(rest)) return true;
    const size_t block = rest.find(" BLOCK ");
    // For FLAT 3 BLOCK 2 the rest is "3 BLOCK 2": " BLOCK " is found at 1 and is 7 characters
    // long, so the parts tested are 3 and 2. The flat may be a range, the block may not.
    return block != std::string::npos && IsNumberOrRange(rest.substr(0, block)) &&
           IsHouseNumber(rest.substr(block + 7));
}

}  // namespace

// Results before base keep their places. The stable sort leaves equal penalties in the order they
// were added, which GroupResultsTogether needs to see the neighbouring points of a building side
// by side.
void UkHint::SortByPenaltyFrom(size_t base) {
    if (base >= vResults.size()) return;
    std::stable_sort(vResults.begin() + static_cast<std::ptrdiff_t>(base), vResults.end(),
                     [](const UkArfRec& a, const UkArfRec& b) { return a.iPenalty < b.iPenalty; });
}

// Expects the best result in front. Penalties 1, 3, 5, 6 become 1, 3, but a list that starts at 6
// is left whole, so that poor matches are still offered when there is nothing better.
void UkHint::CutAboveFour() {
    if (vResults.empty() || vResults.front().iPenalty > kKeptPenalty) return;
    const auto cut = std::find_if(vResults.begin() + 1, vResults.end(),
                                  [](const UkArfRec& r) { return r.iPenalty > kKeptPenalty; });
    vResults.erase(cut, vResults.end());
}

// The first result of each locality, street and point triple stays. With the list sorted by
// penalty, that is the cheapest of the repeats. All three numbers are needed, as a street and the
// points in it share the first two.
void UkHint::RemoveDuplicates() {
    if (vResults.size() > kDuplicateCheckResults) return;
    std::set<std::tuple<int, int, int>> seen;
    std::vector<UkArfRec> kept;
    kept.reserve(vResults.size());
    for (UkArfRec& r : vResults)
        if (seen.insert({r.oLocality.iRecno, r.oGroup.iRecno, r.oPoint.iRecno}).second) kept.push_back(std::move(r));
    vResults.swap(kept);
}

// The order of steps matters: chains need the reduced token list, the count that decides on the
// building look-up is taken after cutting and removing repeats, and grouping comes last because it
// blanks fields and needs points that follow each other without repeats.
int UkHint::LookupByAddress() {
    if (int rc = LookForTokens()) return rc;
    RemoveRedundantTokens();
    if (int rc = PutFoundTokensTogether()) return rc;
    CutAboveFour();
    RemoveDuplicates();
    if (vResults.size() < kBuildingLookupBelow) {
        if (int rc = LookupByBuilding()) return rc;
        CutAboveFour();
        RemoveDuplicates();
    }
    GroupResultsTogether();
    return 0;
}

// Depth-first search with backtracking over all chains of tokens that join up from the last word
// towards the first. Each extension of a chain is passed to AddResults at once, so a locality
// alone gives results before a street is put in front of it. A token must begin before its own
// end, or the search would not move on.
int UkHint::PutFoundTokensTogether() {
    const int tokens = static_cast<int>(vTokens.size());
    // The loop reads token 0 before it tests any count, so an empty list has to leave here.
    if (tokens == 0) return 0;
    const int words = static_cast<int>(vWords.size());
    int end = words;
    std::vector<int> chain;
    int i = 0;
    // Going back from a token restores the end it was taken at (its own end,
    // with any separators after it).
    auto pop = [this, &chain, &end, &i] {
        i = chain.back();
        end = vTokens[static_cast<size_t>(i)].End();
        chain.pop_back();
    };
    for (;;) {
        const FoundToken& token = vTokens[static_cast<size_t>(i)];
        // Only a token that ends exactly where the chain begins can join. For HIGH, STREET, a
        // separator and LONDON, taking LONDON moves end from 4 to 3 and past the separator to 2,
        // where a token for HIGH STREET fits.
        if (token.End() == end) {
            chain.push_back(i);
            end = token.iFirstWord;
            while (end > 0 && vWords[static_cast<size_t>(end - 1)].empty()) --end;
            if (int rc = AddResults(chain, end)) return rc;
            // A chain goes no further at the start of the line or at a word with a digit: in 12
            // HIGH STREET the 12 is left for the delivery points. The word at iPoBoxPosition is
            // exempt from the digit rule, but a chain that has come down to that position is
            // finished.
            const bool complete = end == 0 || (end - 1 != iPoBoxPosition &&
                                               (ukhint::HasDigit(vWords[static_cast<size_t>(end - 1)]) ||
                                                iPoBoxPosition == end));
            if (!complete) {
                // Any token may come next, whatever its place in the list, so the scan starts
                // again from the first.
                i = 0;
                continue;
            }
            // A finished chain gives up its last token at once, and the scan goes on with the
            // token after it as an alternative.
            pop();
        }
        ++i;
        // Every token has been tried at this depth: step back one link and go on behind it. This
        // may unwind several links in a row; the search ends when the chain is empty as well.
        while (i == tokens && !chain.empty()) {
            pop();
            ++i;
        }
        if (i == tokens) return 0;
    }
}

// Reduces a chain to one list of record numbers at its narrowest level, where 3 is localities, 2
// streets and 1 delivery points, and adds their results. The argument end is the first word the
// chain covers; the words before it are left for delivery points.
int UkHint::AddResults(const std::vector<int>& chain, int end) {
    if (chain.empty()) return ERR_UKARF_SYSTEM1;
    std::vector<int> current;
    int level = 0;
    // A lone token is used as it is, even with bMore set, which would leave it out of a longer
    // chain.
    if (chain.size() == 1) {
        const FoundToken& only = vTokens[static_cast<size_t>(chain[0])];
        current = only.vRecords;
        level = only.iLevel;
    } else {
        bool taken = false;
        for (int t : chain) {
            const FoundToken& token = vTokens[static_cast<size_t>(t)];
            // Such tokens do not narrow the list. If the chain holds nothing else, level stays 0
            // and no result is added.
            if (token.iLevel == 0 || token.bMore) continue;
            if (!taken) {
                current = token.vRecords;
                level = token.iLevel;
                taken = true;
            } else if (token.iLevel == level) {
                current = Intersection(current, token.vRecords);
            } else if (level == 3 && token.iLevel == 2) {
                // The narrower list is the one that survives, so the street numbers are filtered
                // by the localities found so far and then take their place, with the level going
                // down to 2.
                std::vector<int> streets = token.vRecords;
                if (int rc = IntersectListsGL(streets, current)) return rc;
                current.swap(streets);
                level = 2;
            } else if (level == 2 && token.iLevel == 3) {
                if (int rc = IntersectListsGL(current, token.vRecords)) return rc;
            } else if (level == 3 && token.iLevel == 1) {
                std::vector<int> points = token.vRecords;
                if (int rc = IntersectListsPL(points, current)) return rc;
                current.swap(points);
                level = 1;
            } else if (level == 1 && token.iLevel == 3) {
                if (int rc = IntersectListsPL(current, token.vRecords)) return rc;
            } else {
                return ERR_UKARF_NOT_YET_IMPLEMENTED;
            }
            // Clears the zeros left by the range intersections before the next token can reach
            // Intersection. Further tokens only narrow the list, so an empty one ends the work.
            Compact(current);
            if (current.empty()) break;
        }
    }
    int rc = 0;
    if (level == 3)
        rc = AddLocalityResults(current, end);
    else if (level == 2)
        rc = AddGroupResults(current, end);
    else if (level == 1)
        rc = AddPointResults(current, end);
    // The whole list is sorted after every chain, which keeps the best result in front for
    // CutAboveFour.
    SortByPenaltyFrom(0);
    return rc;
}

namespace {

// Keeps (as non-zero) the numbers of the first list that lie in one of the
// localities' ranges; both lists ascending.
template <class RangeOf>
int KeepWithinLocalities(std::vector<int>& numbers, const std::vector<int>& localities, RangeOf rangeOf) {
    // One forward walk over both lists: the cursor never goes back, so the ranges must ascend with
    // the locality numbers. With ranges 10 to 20 and 25 to 40, ends excluded, the numbers 5, 12,
    // 30 become 0, 12, 30.
    size_t cursor = 0;
    bool haveRange = false;
    int first = 0, end = 0;
    for (int& n : numbers) {
        if (n == 0) continue;
        for (;;) {
            while (cursor < localities.size() && localities[cursor] == 0) ++cursor;
            if (cursor >= localities.size()) {
                // No locality is left, so this number and all later ones are dropped.
                n = 0;
                break;
            }
            // The range is read once per locality and reused for the numbers that follow.
            if (!haveRange) {
                if (int rc = rangeOf(localities[cursor], first, end)) return rc;
                haveRange = true;
            }
            // Below the current range means outside all later ones too. The cursor stays, since
            // the next number may still lie in this range.
            if (n < first) {
                n = 0;
                break;
            }
            if (n < end) break;
            ++cursor;
            haveRange = false;
        }
    }
    return 0;
}

}  // namespace

// Streets outside the localities become 0 and stay in the list, so the caller has to run Compact.
// After an error the list may be only partly filtered.
int UkHint::IntersectListsGL(std::vector<int>& streets, const std::vector<int>& localities) {
    return KeepWithinLocalities(streets, localities, [this](int locality, int& first, int& end) {
        return pDb->StreetRangeFromLocality(locality, first, end);
    });
}

int UkHint::IntersectListsPL(std::vector<int>& points, const std::vector<int>& localities) {
    return KeepWithinLocalities(points, localities, [this](int locality, int& first, int& end) {
        return pDb->PointRangeFromLocality(locality, first, end);
    });
}

// The locality is scored against all the words, and its points are looked for even when it scores
// above 4: the words that spoil its own match may be the name of a building in it.
int UkHint::AddLocalityResults(const std::vector<int>& localities, int end) {
    for (int n : localities) {
        if (n == 0) continue;
        UkArfRec rec;
        if (int rc = pDb->ReadLocalityRec(n, rec)) return rc;
        rec.iPenalty = ukhint::MatchPenalty(rec, vWords, 0, vWords.size(), nullptr, kKeptPenalty);
        if (rec.iPenalty <= kKeptPenalty) vResults.push_back(rec);
        if (int rc = LookForPointsInLocality(rec, end)) return rc;
    }
    return 0;
}

int UkHint::AddGroupResults(const std::vector<int>& streets, int end) {
    for (int n : streets) {
        if (n == 0) continue;
        const UkArfDb::GroupWithWords* known = nullptr;
        if (int rc = pDb->GroupWithLocalityWords(n, known)) return rc;
        const int penalty = ukhint::MatchPenalty(known->words, vWords, 0, vWords.size(), nullptr, kKeptPenalty);
        // The same test that opens LookForPointsInGroup, made early so that no locality is read
        // for a street that can give neither itself nor points. At 200 results it still holds, but
        // if the street is then added as number 201 the look-up returns at once.
        const bool points = vResults.size() <= kPointLookupResults && end > 0;
        if (penalty > kKeptPenalty && !points) continue;
        UkArfRec rec;
        rec.oGroup = known->group;
        if (int rc = pDb->ReadLocalityRec(known->iLocality, rec)) return rc;
        rec.iPenalty = penalty;
        if (penalty <= kKeptPenalty) vResults.push_back(rec);
        if (int rc = LookForPointsInGroup(rec, known->words, end)) return rc;
    }
    return 0;
}

// No penalty limit here: every point is added with whatever it scores, and CutAboveFour later
// removes those above 4 if the list starts with a better one.
int UkHint::AddPointResults(const std::vector<int>& points, int) {
    for (int n : points) {
        if (n == 0) continue;
        UkArfRec rec;
        if (int rc = pDb->ReadArfRec(n, rec)) return rc;
        rec.iPenalty = ukhint::MatchPenalty(rec, vWords, 0, vWords.size());
        vResults.push_back(std::move(rec));
    }
    return 0;
}

// The points of the record's group against the words before wordsEnd: only
// the best of them are kept (with ties), each with its penalty and the tail's.
int UkHint::PointPenaltiesAgainstHead(const UkArfRec& record, int tail, bool tailOutOfLine, bool tailNotFromFirst,
                                      int wordsEnd) {
    const UkWordRun* points = nullptr;
    if (int rc = pDb->PointWordsOfGroup(record.oGroup.iRecno, points)) return rc;
    const size_t base = vResults.size();
    // One above the limit, so the first point with a penalty of 4 or less becomes the best so far.
    int best = kKeptPenalty + 1;
    for (size_t i = 0; i < points->RecordCount(); ++i) {
        ukhint::PenaltyFlags head;
        points->Words(i, vPointWords);
        int penalty = ukhint::MatchPenalty(vPointWords.data(), vPointWords.size(), vWords, 0,
                                           static_cast<size_t>(wordsEnd), &head, std::min(best, kKeptPenalty));
        // Parts that are each in line still cost 2 more when they do not meet: the tail was not
        // matched from its first word, or the head not to its last. A head of 1 then counts as 3.
        if (!tailOutOfLine && !head.bOutOfLine && (tailNotFromFirst || head.bNotToLast)) penalty += 2;
        // Points are compared by the head alone, as the tail adds the same to each of them. The
        // sum may pass 4: head 3 and tail 2 are stored as 5.
        if (penalty > kKeptPenalty || penalty > best) continue;
        // A better point throws out the worse ones of this group but nothing before base.
        // Penalties 3, 2, 2, 4 leave the two points with 2.
        if (penalty < best) {
            best = penalty;
            vResults.resize(base);
        }
        UkArfRec rec = record;
        // The word run must list the points in record order, because the position in it is added
        // to the group's first point to get the record number.
        if (int rc = pDb->ReadPointRec(record.oGroup.iFirstPoint + static_cast<int>(i), rec)) return rc;
        rec.iPenalty = penalty + tail;
        vResults.push_back(std::move(rec));
    }
    return 0;
}

int UkHint::LookForPointsInGroup(UkArfRec record, int end) {
    return LookForPointsInGroup(record, RecordWords(record), end);
}

int UkHint::LookForPointsInGroup(const UkArfRec& record, const std::vector<std::string>& recordWords, int end) {
    // Without words before the chain there is nothing that could describe a point.
    if (vResults.size() > kPointLookupResults || end <= 0) return 0;
    ukhint::PenaltyFlags flags;
    // Scores the record on the words from end on only. A street that already fails there is given
    // up before the words of its points are fetched.
    const int tail =
        ukhint::MatchPenalty(recordWords, vWords, static_cast<size_t>(end), vWords.size(), &flags, kKeptPenalty);
    if (tail > kKeptPenalty) return 0;
    return PointPenaltiesAgainstHead(record, tail, flags.bOutOfLine, flags.bNotFromFirst, end);
}

int UkHint::LookForPointsInLocality(UkArfRec record, int end) {
    if (vResults.size() > kPointLookupResults || end <= 0) return 0;
    ukhint::PenaltyFlags flags;
    const int tail =
        ukhint::MatchPenalty(record, vWords, static_cast<size_t>(end), vWords.size(), &flags, kKeptPenalty);
    // Leaves before the group is read if the locality has none. The tail was scored first, while
    // the record held the locality alone.
    if (tail > kKeptPenalty || record.oLocality.iFirstGroup >= record.oLocality.iEndGroup) return 0;
    // Only the first group is looked at, so a locality's group without a street has to be its
    // first. The record is this method's own copy and the caller's stays as it was.
    if (int rc = pDb->ReadGroupRec(record.oLocality.iFirstGroup, record)) return rc;
    // Only the points of the locality that have no street.
    if (!record.oGroup.StreetName.empty() || !record.oGroup.POBoxType.empty()) return 0;
    return PointPenaltiesAgainstHead(record, tail, flags.bOutOfLine, flags.bNotFromFirst, end);
}

// Reads the words from the front and narrows one list of points until 400 or fewer are left. The
// new results are sorted among themselves and stay behind those already there.
int UkHint::LookupByBuilding() {
    const size_t base = vResults.size();
    const int words = static_cast<int>(vWords.size());
    std::vector<int> points;
    int i = 0;
    for (; i < words && i < iMainWordCount; ++i) {
        const std::string& word = vWords[static_cast<size_t>(i)];
        // House numbers, separators, single letters and stop words are passed over, as they say
        // too little about a building.
        if (ukhint::HasDigit(word) || word.size() < 2 || ukhint::IsBuildingStopWord(word)) continue;
        std::vector<int> found;
        bool more = false;
        if (int rc = pDb->Search(UkArfDb::PointWordsIndex, word.c_str(), 20000, found, more,
                                 UkArfDb::SearchBeginningThenTolerant))
            return rc;
        // A word with more hits than the search returns is passed over rather than used with part
        // of its points.
        if (more) continue;
        if (points.empty()) {
            points.swap(found);
        } else {
            // The points found so far that lie in a place named from this word to the end.
            std::vector<int> inPlace;
            for (const FoundToken& token : vTokens) {
                // Only a place that runs from this word to the very end counts. In ACME LONDON the
                // points of ACME that lie in LONDON are kept even if LONDON is not among their own
                // words.
                if (token.iFirstWord != i || token.End() != words || token.bMore || token.iLevel != 3 ||
                    token.iKind == OutwardCode)
                    continue;
                inPlace = points;
                if (int rc = IntersectListsPL(inPlace, token.vRecords)) return rc;
                Compact(inPlace);
                if (!inPlace.empty()) break;
            }
            std::vector<int> merged;
            const std::vector<int> both = Intersection(found, points);
            // With points 3, 8, 9, the word found at 8 and 20, and 3 lying in the place, the list
            // becomes 3, 8.
            std::set_union(both.begin(), both.end(), inPlace.begin(), inPlace.end(), std::back_inserter(merged));
            points.swap(merged);
        }
        // An empty list passes this test too, so a searched word that leaves no points ends the
        // look-up without results.
        if (points.size() > kBuildingPointsAtOnce) continue;
        if (int rc = AddPointResults(points, i)) return rc;
        SortByPenaltyFrom(base);
        return 0;
    }
    if (points.size() <= kBuildingPointsLast)
        if (int rc = AddPointResults(points, i)) return rc;
    SortByPenaltyFrom(base);
    return 0;
}

// Folds each run of neighbouring results with rising point numbers, the same named building and
// the same sub-building into its first result. Points 41, 42 and 43 for FLAT 1, FLAT 2 and FLAT 3
// of one building become one entry; a gap in the numbers or a result in between starts a new run.
void UkHint::GroupResultsTogether() {
    if (vResults.empty()) return;
    struct Keys {
        std::string building, subBuilding, organisation;
        int point = 0;
    };
    auto keysOf = [](const UkArfRec& r) {
        const UkPointRec& p = r.oPoint;
        // Flat numbers are blanked so that FLAT 1 and FLAT 2 compare equal, while a name such as
        // ANNEXE still keeps results apart.
        return Keys{p.BuildingName, IsFlatDesignation(p.SubBuildingName) ? std::string() : p.SubBuildingName,
                    p.OrganisationName, p.iRecno};
    };
    size_t runStart = 0;
    Keys run = keysOf(vResults[0]);
    int previousPoint = run.point;
    size_t i = 1;
    for (;;) {
        // One extra pass beyond the last result closes the final run.
        const bool atEnd = i >= vResults.size();
        const Keys k = atEnd ? Keys() : keysOf(vResults[i]);
        if (!atEnd && k.point == previousPoint + 1 && !run.building.empty() && run.building == k.building &&
            run.subBuilding == k.subBuilding) {
            // Different organisations do not break a run; the folded result just carries none. A
            // name shared by all of them stays.
            if (k.organisation != run.organisation) run.organisation.clear();
            previousPoint = k.point;
            ++i;
            continue;
        }
        if (i - runStart >= 2) {
            // The first result stands for the whole building, so whatever belongs to a single
            // delivery point is blanked. Its record number stays.
            UkPointRec& p = vResults[runStart].oPoint;
            p.POBox.clear();
            p.BuildingNumber.clear();
            p.SubSubBuilding.clear();
            p.DepartmentName.clear();
            p.Postcode.clear();
            p.DeliveryPointSuffix.clear();
            p.cPostcodeType = 0;
            p.cSUOrgIndicator = 0;
            p.iUDPRN = 0;
            if (run.subBuilding.empty()) p.SubBuildingName.clear();
            if (run.organisation.empty()) p.OrganisationName.clear();
            vResults.erase(vResults.begin() + static_cast<std::ptrdiff_t>(runStart + 1),
                           vResults.begin() + static_cast<std::ptrdiff_t>(i));
            // The result that broke the run has moved up to this place. With runStart 1 and i 4,
            // results 2 and 3 go and i becomes 2. The keys in k were copied before the erase and
            // still belong to it.
            i = runStart + 1;
        }
        if (atEnd) break;
        runStart = i;
        run = k;
        previousPoint = k.point;
        ++i;
    }
}
