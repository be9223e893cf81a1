// The remaining finders of the type-ahead hints: postal deliveries by type
// and number, points of interest by name, the corner of two typed streets,
// streets paired with a crossing street, and the single-line search helpers.

#include "plugins/anz/hints/FindPaf2Hint.h"

#include "plugins/anz/plugin/GeocodeAssignment.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/plugin/WordFunctions.h"

#include "common/strings/StringTemplates.h"
#include "common/text/Fuzzy.h"

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <cstring>

namespace {

// Finds postal deliveries, points of interest and street corners and adds them to the shared
// localities, groups and points arrays, within capacity. Postal deliveries are reached by walking
// the records with a visitor, points of interest through the name and word indexes of their files,
// and corners through crossing data or addresses nearby. Hits are scored with flag bits, lower
// being closer. A finder returns 0 when it finds nothing and keeps other codes for errors. Points
// of interest and corners set noListDeeper, which keeps ListDeeperIfBestMatch from opening them.
const char kStopWords[] = "BUS;BY;FOR;NEAR;OF;OPP;OPPOSITE;OUTSIDE;STOP;THE;RD";

bool IsAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

// Compares decimal digits, not values: 1204 starts with 12, 12 does not start with 1204, and only
// 0 starts with 0.
bool FindPaf2Hint::NumberStartsWith(unsigned long long a, unsigned long long b) {
    const std::string x = std::to_string(a), y = std::to_string(b);
    return x.compare(0, y.size(), y) == 0;
}

// Tests only the first place where the word occurs, so the order of a list matters: kStopWords has
// OPP ahead of OPPOSITE, and the other way round OPP would be found inside OPPOSITE and refused.
// An empty word gives false.
bool FindPaf2Hint::FindWholeWord(const char* word, const char* text, char delimiter) {
    const char* at = std::strstr(text, word);
    if (!at || !word[0])
        return false;
    const char* end = at + std::strlen(word);
    return (at == text || at[-1] == delimiter) && (!*end || *end == delimiter);
}

// Finds the last run of letters and digits, skipping what trails it: "12 HIGH ST, " yields start 8
// and length 2. If there is none, start and length are left untouched.
bool FindPaf2Hint::FindLastWord(const std::string& text, size_t& start, size_t& length) {
    size_t end = text.size();
    while (end > 0 && !IsAlnum(text[end - 1]))
        --end;
    if (end == 0)
        return false;
    start = end;
    while (start > 0 && IsAlnum(text[start - 1]))
        --start;
    length = end - start;
    return true;
}

// Picks the longest word that has no digit and is not in kStopWords. The first wins a tie, so "BUS
// STOP CENTRAL STATION" gives CENTRAL. The result is empty if no word qualifies.
std::string FindPaf2Hint::PoiKeyWord(const std::string& text) {
    std::string key;
    for (const std::string& w : SplitWithTrimNoEmpties(text, std::string(" &.,-()"))) {
        if (w.find_first_of("0123456789") != std::string::npos || FindWholeWord(w.c_str(), kStopWords, ';'))
            continue;
        if (w.size() > key.size())
            key = w;
    }
    return key;
}

// Scores the state but does not reject: an exact one costs nothing, a near match 0x10000000, and a
// different or absent one 0x40000000.
uint64_t FindPaf2Hint::StateBits(const char* typed, const char* state) const {
    bool exact = false;
    if (!typed || !StringsNearlyTheSame(typed, state, exact, true, true))
        return 0x40000000ull;
    return exact ? 0 : 0x10000000ull;
}

// ---------------------------------------------------------------------------
// Postal deliveries

int FindPaf2Hint::ForEachPostalGroup(const std::vector<std::string>& states, bool all,
                                     const std::function<int(const LocalityRec&, const GroupRec&)>& visit) {
    // Hands each postal group of the chosen localities to visit, with locality records counted
    // from 1. A nonzero code from visit or from a read ends the whole walk and is returned. With
    // all set, the states list is ignored.
    PafRec rec;
    int rc;
    for (long l = 1; l <= db.LocalityRecCount(); ++l) {
        if ((rc = db.ReadLocalityRec(l, rec)) != 0)
            return rc;
        if (!all && std::find(states.begin(), states.end(), rec.Locality.State) == states.end())
            continue;
        // A copy is needed, because rec is reused for the group reads while the loop limit and
        // visit still use the locality.
        const LocalityRec locality = rec.Locality;
        // The postal delivery groups come first in a locality.
        for (uint32_t g = locality.FirstGroupRecno; g < locality.EndGroupRecno; ++g) {
            if ((rc = db.ReadGroupRec(g, rec)) != 0)
                return rc;
            // The first group with a street name and no postal type ends the postal part, which
            // spares reading the streets that follow.
            if (rec.Group.StreetName[0] && !rec.Group.PostalType[0])
                break;
            if ((rc = visit(locality, rec.Group)) != 0)
                return rc;
        }
    }
    return 0;
}

// Adds a postal hit without doubling its group or point, both of which are looked up by record
// number first. A caller can therefore add the group by itself, with a null point, and call again
// for each point.
int FindPaf2Hint::AddPostalFound(const LocalityRec& locality, uint64_t localityScore, const GroupRec& group,
                                 const PointRec* point, uint64_t pointScore) {
    int li = 0, gi = -1;
    int rc = AddLocalityFound(locality, localityScore, &li, nullptr, nullptr);
    if (rc)
        return rc;
    for (int i = 0; i < groupCount && gi < 0; ++i)
        if (groups[static_cast<size_t>(i)].group.GroupRecno == group.GroupRecno)
            gi = i;
    if (gi < 0 && (rc = AddGroupFound(li, group, 0, false, &gi, nullptr)) != 0)
        return rc;
    if (!point)
        return 0;
    for (int i = 0; i < pointCount; ++i)
        if (points[static_cast<size_t>(i)].point.PointRecno == point->PointRecno)
            return 0;
    return AddPointFound(gi, *point, pointScore, true);
}

// Adds each group of the typed postal type, even if the number is not found in it, and then the
// points with exactly that number. A typed number of 0 skips reading the points.
int FindPaf2Hint::FindByPostalTypeHint(const std::vector<std::string>& states, const GroupInfo& group,
                                       const char* state, uint64_t score) {
    if (options.FilterStreetsOnly() || states.empty())
        return 0;
    return ForEachPostalGroup(states, false, [&](const LocalityRec& locality, const GroupRec& g) {
        if (std::strcmp(g.PostalType, group.postalType) != 0)
            return 0;
        const uint64_t localityScore = score | StateBits(state, locality.State);
        int rc = AddPostalFound(locality, localityScore, g, nullptr, 0);
        PafRec point;
        for (uint32_t p = g.FirstPointRecno; rc == 0 && group.postalNumber && p < g.EndPointRecno; ++p)
            if ((rc = db.ReadPointRec(p, point)) == 0 &&
                point.Point.PostalNumber == static_cast<unsigned long long>(group.postalNumber))
                rc = AddPostalFound(locality, localityScore, g, &point.Point, 0);
        return rc;
    });
}

// Unlike the search by type, this adds a group only together with a matching point. Over all
// states the postal type must match and the state is not scored; within the given states any
// postal type will do.
int FindPaf2Hint::FindByPostalNumberHint(const std::vector<std::string>& states, const GroupInfo& group,
                                         const char* state, uint64_t score, bool allStates, bool byLeadingDigits) {
    if (options.FilterStreetsOnly() || (states.empty() && !allStates))
        return 0;
    const unsigned long long typed = static_cast<unsigned long long>(group.postalNumber);
    return ForEachPostalGroup(states, allStates, [&](const LocalityRec& locality, const GroupRec& g) {
        if (allStates && std::strcmp(g.PostalType, group.postalType) != 0)
            return 0;
        const uint64_t localityScore = score | (allStates ? 0 : StateBits(state, locality.State));
        PafRec point;
        int rc = 0;
        for (uint32_t p = g.FirstPointRecno; rc == 0 && p < g.EndPointRecno; ++p) {
            if ((rc = db.ReadPointRec(p, point)) != 0)
                break;
            const unsigned long long number = point.Point.PostalNumber;
            // With 12 typed, number 12 scores 0 and, if byLeadingDigits is set, 1204 scores 0x400,
            // which is a factor of 0.85 in FormatMatchPercent.
            if (number == typed || (byLeadingDigits && number && NumberStartsWith(number, typed)))
                rc = AddPostalFound(locality, localityScore, g, &point.Point, number == typed ? 0 : 0x400);
        }
        return rc;
    });
}

// ---------------------------------------------------------------------------
// Points of interest

int FindPaf2Hint::FindByPointsOfInterest(const char* text, const LocalityInfo& line, bool limitToFound,
                                         bool ignoreLine) {
    // If no locality has been found yet, the limit is 0 even with limitToFound, and
    // AddPointOfInterestFound then applies no such restriction.
    const int limit = limitToFound ? localityCount : 0;
    const LocalityInfo empty;
    const LocalityInfo& useLine = ignoreLine ? empty : line;
    if (!text || !text[0])
        return 0;
    const std::string clean = RemoveExtraChars_(text);
    const std::string key = PoiKeyWord(clean);
    int rc;
    for (size_t file = 0; file < options.vPointsOfInterest.size(); ++file) {
        PoiFileInfo poi;
        std::string error;
        // A file that cannot be opened is passed over without reporting the error.
        if (db.GetPoiFile(options.vPointsOfInterest[file].c_str(), poi, error) != 0)
            continue;
        // Record numbers are compared together with the file, since different files can use the
        // same number. This keeps a record found by name from being added again by the word
        // search.
        auto held = [&](int record) {
            for (int i = 0; i < groupCount; ++i) {
                const GroupRec& g = groups[static_cast<size_t>(i)].group;
                if (g.PoiRecno == static_cast<uint32_t>(record) && g.PoiFileNumber == file)
                    return true;
            }
            return false;
        };
        // Reads one record, scores its name and passes it on. A score of ~0 asks for the score to
        // be worked out from the name. With containsText the typed text must occur in the name,
        // which is raised to upper case, so text with lower-case letters cannot match.
        auto add = [&](int record, uint64_t score, bool containsText) -> int {
            Db3RecordHolder r;
            int code = poi.database->ReadRecord(record, r);
            if (code)
                return code;
            const std::string name = r[poi.PoiNameField];
            if (containsText) {
                std::string upper = name;
                for (char& c : upper)
                    if (c >= 'a' && c <= 'z')
                        c = static_cast<char>(c - 'a' + 'A');
                if (upper.find(text) == std::string::npos)
                    return 0;
            } else if (score == ~0ull) {
                bool exact = false;
                // The first test that holds decides, so a near match is not scored as a mere
                // beginning. 0x9000000 is left for names the index returned but that pass none of
                // the tests.
                score = name == text                                                  ? 0
                        : StringsNearlyTheSame(text, name.c_str(), exact, true, true) ? 0x1000000ull
                        : name.compare(0, std::strlen(text), text) == 0               ? 0x800000ull
                                                                                      : 0x9000000ull;
            }
            const long locality = poi.LocalityRecnoField ? std::atol(r[poi.LocalityRecnoField]) : 0;
            const long state = poi.StateRecnoField ? std::atol(r[poi.StateRecnoField]) : 0;
            return AddPointOfInterestFound(static_cast<int>(file), record, name.c_str(), locality, state, useLine,
                                           limit, score);
        };
        if (poi.names && poi.names->IsLoaded()) {
            // Each of the two searches may return 100 records and the second writes behind the
            // first, so the array must have room for both.
            int records[200];
            int n = poi.names->NearSearch(clean.c_str(), records, 100, true, 1, true, nullptr);
            n += poi.names->SearchBeginWith(clean.c_str(), records + n, 100);
            RemoveDuplicates2(records, n, 0);
            std::vector<int> unique;
            for (int i = 0; i < n; ++i)
                if (std::find(unique.begin(), unique.end(), records[i]) == unique.end())
                    unique.push_back(records[i]);
            for (int record : unique)
                if (!held(record) && (rc = add(record, ~0ull, false)) != 0)
                    return rc;
        }
        // Only the key word is looked up here, so containsText is passed to require the whole
        // typed text in the name.
        if (poi.words && poi.words->IsLoaded() && !key.empty()) {
            int records[100];
            const int n = poi.words->Search(key.c_str(), records, 100);
            for (int i = 0; i < n; ++i)
                if (!held(records[i]) && (rc = add(records[i], 0x9000000ull, true)) != 0)
                    return rc;
        }
    }
    return 0;
}

// Places a point of interest as a group under a locality. With limit above 0 it must belong to one
// of the first limit localities; otherwise its own locality, or its state when it has none, is
// compared with the typed line. A mismatch also returns 0, so 0 does not mean that something was
// added.
int FindPaf2Hint::AddPointOfInterestFound(int file, int record, const char* name, long locality, long state,
                                          const LocalityInfo& line, int limit, uint64_t score) {
    int index = -1;
    PafRec rec;
    uint64_t localityScore = 0;
    int rc;
    if (limit > 0) {
        for (int i = 0; i < limit && index < 0; ++i)
            if (localities[static_cast<size_t>(i)].locality.LocalityRecno == static_cast<uint32_t>(locality))
                index = i;
        if (index < 0)
            return 0;
    } else if (locality == 0) {
        if (!state)
            return 0;
        const char* stateName = db.Codes().Abbreviated(CodeRecs::States, static_cast<unsigned>(state));
        CopyField(rec.Locality.State, stateName);
        bool exact = false;
        // The empty branches accept with a score of 0. A typed postcode has no effect here, as
        // only name and state are compared.
        if (!line.name[0] && !line.state) {
        } else if (!line.state && gbNz && std::strlen(line.name) >= 3 &&
                   StringsNearlyTheSame(line.name, stateName, exact, true, true)) {
            if (!exact)
                localityScore = 0x200000000ull;
        } else if (line.state && std::strcmp(line.state, stateName) == 0) {
        } else {
            return 0;
        }
    } else {
        if ((rc = db.ReadLocalityRec(locality, rec)) != 0)
            return rc;
        rec.Synonym.Clear();
        if (line.postcode || line.name[0] || line.state) {
            localityScore = CompareLocalitiesHint(rec, line, false);
            // If the full line is refused but a state was typed, the state text is tried as the
            // locality name, together with the typed postcode.
            if (localityScore >= kRejected && line.state) {
                LocalityInfo byState;
                CopyField(byState.name, line.state);
                std::memcpy(byState.text, byState.name, sizeof(byState.name));
                SplitWords(byState.text, byState.words, LocalityInfo::kMostWords, " \t,.-[]{}");
                byState.postcode = line.postcode;
                localityScore = CompareLocalitiesHint(rec, byState, false);
            }
            if (localityScore >= kRejected)
                return 0;
        }
    }
    if (index < 0) {
        if (localityCount >= capacity)
            return ERR_PAF_TOO_MANY_LOCALITIES_HINT;
        LocalityFound& f = localities[static_cast<size_t>(localityCount)];
        f.Clear();
        f.locality = rec.Locality;
        f.synonym = rec.Synonym;
        f.flags = localityScore;
        index = localityCount++;
    }
    if (groupCount >= capacity)
        return ERR_PAF_TOO_MANY_GROUPS_HINT;
    GroupFound& g = groups[static_cast<size_t>(groupCount++)];
    g.Clear();
    g.localityIndex = index;
    CopyField(g.group.StreetName, name);
    g.group.PoiFileNumber = static_cast<uint32_t>(file);
    g.group.PoiRecno = static_cast<uint32_t>(record);
    // The extra bit marks a point of interest. FormatMatchPercent multiplies by 0.95 for it, and
    // in sorting it ranks the entry behind streets whose added flags stay below it.
    g.flags = score | 0x40000000000ull;
    noListDeeper = true;
    return 0;
}

// ---------------------------------------------------------------------------
// Corners and intersections

int FindPaf2Hint::FindByCornerHint(const LocalityInfo&, const GroupInfo& group) {
    if (groupCount >= capacity)
        return ERR_PAF_TOO_MANY_GROUPS_HINT;
    // groups[0] must already hold the first of the two streets; the second is searched for only in
    // that street's locality.
    const GroupFound first = groups[0];
    const LocalityFound& l = localities[static_cast<size_t>(first.localityIndex)];
    PafRec rec;
    GroupRec taken;
    AlternStreetRec takenAlternate;
    uint64_t takenScore = 0;
    bool haveTaken = false, ambiguous = false;
    int rc;
    // An exact name and type without a suffix ends the search at once. Otherwise one inexact hit
    // is kept, and a second makes the street ambiguous, so that nothing is added.
    for (uint32_t g = l.locality.FirstGroupRecno; g < l.locality.EndGroupRecno && !ambiguous; ++g) {
        if ((rc = db.ReadGroupRec(g, rec)) != 0)
            return rc;
        rec.AlternStreet.Clear();
        uint32_t alternate = rec.Group.FirstAlternRecno;
        bool done = false;
        // The first pass takes the street's own name, later ones its alternates, read from
        // consecutive records until one belongs to another group.
        for (bool own = true; !done; own = false) {
            const char* name = rec.Group.StreetName;
            const char* type = rec.Group.StreetType;
            const char* suffix = rec.Group.StreetSuffix;
            if (!own) {
                if (!alternate || alternate > static_cast<uint32_t>(db.AlternRecCount()))
                    break;
                PafRec alt;
                if ((rc = db.ReadAlternRec(alternate++, alt, false)) != 0)
                    return rc;
                if (alt.AlternStreet.GroupRecno != g)
                    break;
                rec.AlternStreet = alt.AlternStreet;
                name = rec.AlternStreet.AlternateStreetName;
                type = rec.AlternStreet.AlternateStreetType;
                suffix = rec.AlternStreet.AlternateStreetSuffix;
            }
            if (std::strcmp(name, group.secondStreetName) != 0)
                continue;
            if (std::strcmp(type, group.secondStreetType) == 0 && !suffix[0]) {
                taken = rec.Group;
                takenAlternate = own ? AlternStreetRec() : rec.AlternStreet;
                takenScore = 0;
                haveTaken = true;
                done = true;
                g = l.locality.EndGroupRecno;  // the search ends
                break;
            }
            if (haveTaken) {
                ambiguous = true;
                haveTaken = false;
                break;
            }
            taken = rec.Group;
            takenAlternate = own ? AlternStreetRec() : rec.AlternStreet;
            // 0x100000 means no type was typed, 0x200000 that the street has none, and 0x400000
            // covers the rest, including an equal type where the street has a suffix.
            // AmbiguousGroupsHint looks for these bits.
            takenScore = !group.secondStreetType[0] ? 0x100000ull : !type[0] ? 0x200000ull : 0x400000ull;
            haveTaken = true;
        }
        if (done)
            break;
    }
    if (!haveTaken)
        return 0;
    // The second street gets an entry of its own, since GetAddressesNearCorner needs its index,
    // and it stays in the list however the corner is resolved.
    const int index = groupCount;
    GroupFound& added = groups[static_cast<size_t>(groupCount++)];
    added.Clear();
    added.localityIndex = first.localityIndex;
    added.group = taken;
    added.alternate = takenAlternate;
    added.flags = takenScore;
    std::string latitude, longitude;
    if ((rc = GetStreetIntersection(db, static_cast<int>(first.group.GroupRecno), static_cast<int>(taken.GroupRecno),
                                    latitude, longitude)) != 0)
        return rc;
    // With known coordinates, the corner is a copy of the first street that carries the second,
    // added if there is room. Addresses near the corner are looked for only when a coordinate is
    // missing.
    if (!latitude.empty() && !longitude.empty()) {
        if (groupCount < capacity) {
            GroupFound& corner = groups[static_cast<size_t>(groupCount++)];
            corner = first;
            corner.secondGroup = taken;
            noListDeeper = true;
        }
        return 0;
    }
    const int before = pointCount;
    if ((rc = GetAddressesNearCorner(0, index)) != 0)
        return rc;
    if (pointCount > before || pointCount)
        noListDeeper = true;
    return 0;
}

// Replaces the points by addresses of both streets near their corner. Without a latitude and
// longitude file, or without coordinates for the corner, it returns 0 and leaves the points as
// they are.
int FindPaf2Hint::GetAddressesNearCorner(int g1, int g2) {
    GeocodeBuffer* latLong = GetLatitudeLongitudeFile(geocodes);
    if (!latLong)
        return 0;
    const GroupRec s1 = groups[static_cast<size_t>(g1)].group, s2 = groups[static_cast<size_t>(g2)].group;
    std::string latitude, longitude;
    int status = 0;
    int rc = GetCornerGeocodes(db, latLong, s1, s2, latitude, longitude, status);
    if (rc)
        return rc;
    if (latitude.empty() || longitude.empty())
        return 0;
    const std::string query = latitude + "," + longitude + "," + std::to_string(options.iLatLongSearchRange);
    int handle = 0;
    if ((rc = VarleyReverseLookupBegin(latLong->def.acPointFile, "Latitude+Longitude", query.c_str(), &handle)) != 0)
        return rc;
    std::vector<GeocodeSearchResult> kept;
    // The end record is not part of the street, so a street without points matches nothing.
    auto within = [](const GroupRec& s, int r) {
        return r >= static_cast<int>(s.FirstPointRecno) && r < static_cast<int>(s.EndPointRecno);
    };
    for (;;) {
        int record = 0, kind = 0;
        if ((rc = VarleyReverseLookupGetNext(handle, &record, &kind)) != 0 || record == 0)
            break;
        // The low four bits of kind select the hits wanted and the rest is a separate number:
        // 0x253 gives 3 and 0x25. The unsigned cast keeps a sign out of the shift. Hits beyond
        // capacity are read but not kept.
        if ((kind & 0xF) == 3 && (within(s1, record) || within(s2, record)) &&
            static_cast<int>(kept.size()) < capacity)
            kept.emplace_back(record, 3, static_cast<int>(static_cast<unsigned>(kind) >> 4));
    }
    // The loop also leaves by break on an error, so the handle is closed before rc is examined.
    VarleyReverseLookupEnd(handle);
    if (rc)
        return rc;
    std::stable_sort(kept.begin(), kept.end());
    // The old points are given up only after the search has succeeded.
    pointCount = 0;
    for (const GeocodeSearchResult& k : kept) {
        PafRec rec;
        long group = 0;
        if ((rc = db.GroupFromPoint(k.recordNumber, group)) != 0 || (rc = db.ReadLocalityAndGroupRec(group, rec)) != 0 ||
            (rc = db.ReadPointRec(k.recordNumber, rec)) != 0 || (rc = FlagIfFinalAddress(rec, db, options)) != 0)
            return rc;
        const int gi = within(s1, k.recordNumber) ? g1 : g2;
        // The score of 1 is in no mask of kFactors, so it does not change the percentage.
        if ((rc = AddPointFound(gi, rec.Point, 1, true)) != 0)
            return rc;
    }
    nearestFirst = !kept.empty();
    return 0;
}

// Finds streets by name and pairs each with the crossing streets that fit the second typed name.
// If no crossing fits, the streets stay as found; once one does, only streets with a fitting
// crossing remain. Without open intersection data it adds nothing and returns 0.
int FindPaf2Hint::FindByIntersection(const TestPafRec& test, const LocalityInfo& line, const GroupInfo& group) {
    if (!db.StreetIntersections().IsOpen())
        return 0;
    bool found = false;
    int rc = FindByGroupHint_(test, group, line, false, found);
    if (rc)
        return rc;
    bool anyAccepted = false;
    // The streets found by name lie before end; copies for further crossing
    // streets are appended after them and not searched again.
    int end = groupCount;
    for (int i = 0; i < end;) {
        std::vector<int> crossings;
        if ((rc = GetStreetIntersections(db, static_cast<int>(groups[static_cast<size_t>(i)].group.GroupRecno),
                                         crossings)) != 0)
            return rc;
        bool accepted = false;
        // Copied before secondGroup is filled in, so that each further pairing starts from the
        // street as found.
        const GroupFound base = groups[static_cast<size_t>(i)];
        for (int c : crossings) {
            PafRec rec;
            if ((rc = db.ReadGroupRec(c, rec)) != 0)
                return rc;
            bool exact = false;
            // An empty second name accepts every crossing street; otherwise a near match or a
            // beginning will do, so GEOR accepts GEORGE.
            const bool ok = !group.secondStreetName[0] ||
                            StringsNearlyTheSame(rec.Group.StreetName, group.secondStreetName, exact, true, false) ||
                            std::strncmp(rec.Group.StreetName, group.secondStreetName,
                                         std::strlen(group.secondStreetName)) == 0;
            if (!ok)
                continue;
            // At the first fit, the streets before this one had no fitting crossing and are
            // removed. With i = 2 and end = 5, two entries go, the current street moves to 0 and
            // end becomes 3.
            if (!anyAccepted) {
                for (int k = i - 1; k >= 0; --k)
                    RemoveGroupFound(k);
                end -= i;
                i = 0;
                anyAccepted = true;
            }
            noListDeeper = true;
            // The points are dropped, which makes the paired streets the deepest level and so the
            // one that is ranked and listed.
            pointCount = 0;
            if (!accepted) {
                groups[static_cast<size_t>(i)].secondGroup = rec.Group;
                accepted = true;
            } else {
                if (groupCount >= capacity)
                    return ERR_PAF_TOO_MANY_GROUPS_HINT;
                GroupFound& copy = groups[static_cast<size_t>(groupCount++)];
                copy = base;
                copy.secondGroup = rec.Group;
            }
        }
        // i stays after the removal, because the next street has moved into its place. Copies
        // behind end move down as well, so end has to follow.
        if (!accepted && anyAccepted) {
            RemoveGroupFound(i);
            --end;
        } else
            ++i;
    }
    return 0;
}
