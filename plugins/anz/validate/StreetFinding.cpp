// The streets (and postal delivery groups) an input may mean: the search
// inside each found locality, the fall-backs for a missing or wrong locality
// (by state or town, by the locality written into the street line, in every
// locality of a found state), the old-postcode finders, the New Zealand
// search that starts from the street name and the corner-street finder.

#include "plugins/anz/validate/AnzValidate.h"

#include "plugins/anz/validate/ValidationInput.h"

#include "common/text/Phonetic.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using validation::BlankedCopy;
using validation::Nearly;

namespace {

const char* const kNameSwaps[][2] = {
    {"ALEXANDER", "ALEXANDRA"}, {"STEVEN", "STEPHEN"}, {"STEVENS", "STEPHENS"}};

struct Substitution {
    const char* word;
    const char* replacement;
};
const Substitution kSubstitutions[] = {{"MT", "MOUNT"},  {"PT", "POINT"},   {"MT", "MOUNTAIN"},  {"ST", "SAINT"},
                                       {"PK", "PARK"},   {"PT", "PORT"},    {"LT", "LIEUTENANT"}, {"LT", "LITTLE"},
                                       {"CK", "CREEK"},  {"ESP", "ESPLANADE"}, {"NTH", "NORTH"}, {"STH", "SOUTH"},
                                       {"SAINT", "ST"},  {"MOUNT", "MT"},   {"POINT", "PT"}};

const Substitution kTownAbbreviations[] = {{"MT", "MOUNT"}, {"MOUNT", "MT"}, {"ST", "SAINT"}, {"SAINT", "ST"}};

const char* const kDirections[] = {"EAST", "WEST", "NORTH", "SOUTH"};

// The word at the start, else at the end, else its first whole-word
// occurrence inside, replaced; false when the name has none.
bool SubstituteWord(std::string& name, const char* word, const char* replacement) {
    const std::string w = word;
    if (name.compare(0, w.size() + 1, w + " ") == 0) {
        name.replace(0, w.size(), replacement);
        return true;
    }
    if (name.size() > w.size() && validation::EndsWith(name, (" " + w).c_str())) {
        name.replace(name.size() - w.size(), w.size(), replacement);
        return true;
    }
    const size_t at = name.find(" " + w + " ");
    if (at == std::string::npos)
        return false;
    name.replace(at + 1, w.size(), replacement);
    return true;
}

// The New Zealand state-highway forms: SH 1 as STATE HIGHWAY 1 and back.
bool StateHighwayForm(std::string& name) {
    for (const char* form : {"SH ", "S H ", "S.H ", "STATE HWY "}) {
        if (validation::StartsWith(name.c_str(), form)) {
            name = "STATE HIGHWAY " + name.substr(std::strlen(form));
            return true;
        }
    }
    if (validation::StartsWith(name.c_str(), "STATE HIGHWAY ")) {
        name = "SH " + name.substr(14);
        return true;
    }
    return false;
}

// The last word of a name when it is one of the direction words.
std::string LastDirection(const std::string& name) {
    const size_t blank = name.rfind(' ');
    if (blank == std::string::npos)
        return "";
    const std::string last = name.substr(blank + 1);
    for (const char* d : kDirections)
        if (last == d)
            return last;
    return "";
}

}  // namespace

// ---------------------------------------------------------------------------
// Streets of one found locality

int AnzValidate::AddOrLowerGroup(int l, const PafRec& record, uint64_t word) {
    // An Australian locality may have two groups of one postal type (two
    // LOCKED BAG groups), each with boxes of its own: both are searched.
    const bool ownPostalGroup = !nz && record.Group.PostalType[0];
    for (int g = 0; g < groupCount; ++g) {
        GroupFound& found = groups[g];
        if (found.localityIndex != l || !(found.group == record.Group))
            continue;
        if (ownPostalGroup && found.group.GroupRecno != record.Group.GroupRecno)
            continue;
        if (word < found.flags) {
            found.flags = word;
            found.alternate = record.AlternStreet;
        }
        return 0;
    }
    if (groupCount >= groupCapacity)
        return ERR_VALIDATE_GROUPS_FULL;
    // A new entry is made cleared; one made before is cleared again.
    const bool made = static_cast<unsigned>(groupCount) < groups.Made();
    GroupFound& added = groups[groupCount++];
    if (made)
        added.Clear();
    added.localityIndex = l;
    added.group = record.Group;
    added.alternate = record.AlternStreet;
    added.flags = word;
    return 0;
}

// Whether the unnamed groups at the start of a locality's groups (first
// to end) hold one of the typed box type (PO BOX or GPO BOX): AU only.
int AnzValidate::HasOwnBoxType(const TestPafRec& input, long first, long end, bool& own) {
    own = false;
    if (nz || (std::strcmp(input.PostalType, "PO BOX") != 0 && std::strcmp(input.PostalType, "GPO BOX") != 0))
        return 0;
    PafRec& record = groupScratch;
    for (long r = first; r < end && !own; ++r) {
        if (int rc = db.ReadGroupRec(r, record))
            return rc;
        if (record.Group.StreetName[0])
            break;
        own = std::strcmp(record.Group.PostalType, input.PostalType) == 0;
    }
    return 0;
}

int AnzValidate::FindGroups(const TestPafRec& input, int l) {
    if (l < 0 || l >= localityCount)
        return 0;
    const uint64_t localityWord = localities[l].flags;
    const uint64_t problemBits = PEN_POSTCODE_MISSING | PEN_EXTRA_LOCALITY | PEN_LOCALITY_ABBREVIATION |
                                 PEN_LOCALITY_DIRECTION_MOVED | PEN_POSTCODE_WRONG | PEN_LOCALITY_MISSING |
                                 PEN_LOCALITY_WRONG;
    const bool problem = !nz && (localityWord & problemBits);
    const long first = localities[l].locality.FirstGroupRecno;
    const long end = localities[l].locality.EndGroupRecno;

    const StreetInputTexts& texts = GroupSearchTexts(input);
    int rc = 0;
    bool ownBoxType = false;
    if ((rc = HasOwnBoxType(input, first, end, ownBoxType)) != 0)
        return rc;
    auto compareAndAdd = [&](const PafRec& record) {
        // A PO box and a GPO box are boxes of their own where the locality
        // has groups of the typed one.
        if (ownBoxType && record.Group.PostalType[0] && std::strcmp(record.Group.PostalType, input.PostalType) != 0)
            return 0;
        const uint64_t word = CompareGroups(input, record, localities[l], nullptr, false, texts);
        if (IsRejected(word))
            return 0;
        if (!LooseMatching()) {
            const bool misspelt = (word & (PEN_STREET_SPELLING_1 | PEN_STREET_SPELLING_2)) &&
                                  (problem || (word & PEN_SUFFIX_TYPE_BITS));
            const uint64_t alternateAllowed =
                PEN_ALTERNATE_STREET | PEN_STREET_SPELLING_1 | PEN_STREET_SPELLING_2 | PEN_LOCALITY_SPELLING;
            const bool alternateDoubtful = (word & PEN_ALTERNATE_STREET) && (word & ~alternateAllowed);
            if (misspelt || alternateDoubtful) {
                if (errorCode == ' ') {
                    errorCode = 'U';
                    rejectFlags = localityWord | word;
                }
                return 0;
            }
        }
        if ((word & PEN_TYPE_IN_STREET_NAME) && (localityWord & PEN_BORDER_LOCALITY))
            return 0;
        return AddOrLowerGroup(l, record, word);
    };

    PafRec& record = groupScratch;
    // The alternate name is cleared only after a street whose alternates
    // may have been read into the record (most streets have none).
    bool alternateRead = true;
    for (long r = first; r < end; ++r) {
        if ((rc = db.ReadGroupRec(r, record)) != 0)
            return rc;
        if (alternateRead) {
            record.AlternStreet.Clear();
            alternateRead = false;
        }
        // Without a street name only the unnamed groups at the start count.
        if (!input.StreetName[0] && record.Group.StreetName[0])
            break;
        alternateRead = record.Group.FirstAlternRecno > 0;
        if ((rc = WithAlternates(r, record, [&] { return compareAndAdd(record); })) != 0)
            return rc;
    }
    if (groupCount > 0 && errorCode == 'U')
        errorCode = ' ';
    return 0;
}

// ---------------------------------------------------------------------------
// The locality written into the street line

int AnzValidate::SearchGroupsInTrialLocality(const TestPafRec& input, const PafRec& record, uint64_t word) {
    int rc = AppendLocality(record.Locality, &record.Synonym, word);
    if (rc)
        return rc;
    const int l = localityCount - 1;
    const int before = groupCount;
    rc = FindGroups(input, l);
    if (rc && rc != ERR_VALIDATE_GROUPS_FULL)
        return rc;
    if (groupCount == before)
        RemoveFoundLocality(l);
    return 0;
}

int AnzValidate::FindGroupsAndLocalities_LocInStreet(const TestPafRec& input) {
    // A locality was typed and none of its streets matched: a name misspelt
    // further than the comparisons allow may still name one of its streets.
    if (input.LocalityName[0])
        return FindGroupsWithinEdits(input);
    if (!input.StreetType[0] || !db.LocalityIndex().IsLoaded())
        return 0;
    const std::string line = validation::StreetAsEntered(input);
    std::vector<int> candidates;
    PafRec record;
    for (size_t blank = line.find(' '); blank != std::string::npos; blank = line.find(' ', blank + 1)) {
        TestPafRec copy = input;
        CopyField(copy.StreetName, line.substr(0, std::min<size_t>(blank, 40)).c_str());
        copy.StreetType[0] = 0;
        copy.StreetSuffix[0] = 0;
        CopyField(copy.LocalityName, line.substr(blank + 1, 40).c_str());
        int rc = LocalityCandidates(copy.LocalityName, false, candidates);
        if (rc)
            return rc;
        for (int candidate : candidates) {
            uint64_t word = candidate < 0 ? PEN_SYNONYM_LOCALITY : 0;
            if ((rc = ReadLocalityOrSynonym(candidate, record)) != 0)
                return rc;
            word = nz ? CompareLocalitiesNZ(copy, record, nullptr, word) : CompareLocalities(copy, record, nullptr, word);
            if (IsRejected(word))
                continue;
            if ((rc = SearchGroupsInTrialLocality(copy, record, word)) != 0)
                return rc;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// A street name misspelt further than the comparisons allow

namespace {


// A locality name with its compass and MOUNT/SAINT words written out as the
// release writes them ("N KOONAWARRA" as NORTH KOONAWARRA), without blanks;
// without its compass words when bare is set.
std::string LocalityWords(const char* name, bool bare) {
    static const Substitution kWords[] = {{"N", "NORTH"}, {"S", "SOUTH"}, {"E", "EAST"},  {"W", "WEST"},
                                          {"NTH", "NORTH"}, {"STH", "SOUTH"}, {"MT", "MOUNT"}, {"ST", "SAINT"}};
    std::string out;
    const std::string text = BlankedCopy(name);
    for (size_t at = 0; at < text.size();) {
        size_t blank = text.find(' ', at);
        if (blank == std::string::npos)
            blank = text.size();
        const std::string word = text.substr(at, blank - at);
        const char* written = word.c_str();
        for (const Substitution& s : kWords)
            if (word == s.word)
                written = s.replacement;
        bool compass = false;
        for (const char* d : kDirections)
            compass |= std::strcmp(written, d) == 0;
        if (!bare || !compass)
            out += written;
        at = blank + 1;
    }
    return out;
}

// Whether a typed street suffix is a compass word (or its letter) that the
// locality's name holds: read from the locality into the street.
bool CompassOfLocality(const char* suffix, const char* locality) {
    for (const char* d : kDirections) {
        if (std::strcmp(suffix, d) != 0 && !(suffix[0] == d[0] && suffix[1] == 0))
            continue;
        const std::string name = std::string(" ") + locality + " ";
        return name.find(std::string(" ") + d + " ") != std::string::npos;
    }
    return false;
}

}  // namespace

int AnzValidate::FindGroupsWithinEdits(const TestPafRec& input) {
    if (nz || AmasCompliant() || !LooseMatching() || groupCount || !input.StreetName[0] || input.PostalType[0] ||
        (!input.StreetNumber1 && !input.LotNumber[0]))
        return 0;
    // A sure locality: found by its postcode and name (a letter of the name
    // may be wrong), or by its name alone when no other has it.
    const uint64_t allowed = PEN_STATE_MISSING | PEN_SYNONYM_LOCALITY | PEN_LOCALITY_SPELLING;
    std::vector<int> sure;
    int named = 0;
    for (int l = 0; l < localityCount; ++l) {
        const uint64_t word = localities[l].flags;
        if (!(word & (PEN_BORDER_LOCALITY | PEN_LOCALITY_NAME_BITS | PEN_SAME_POSTCODE_LOCALITY)))
            ++named;
        if ((word & ~allowed) == 0 || word == PEN_POSTCODE_MISSING || word == (PEN_POSTCODE_MISSING | PEN_STATE_MISSING))
            sure.push_back(l);
    }
    // Where those give no one locality, the postcode left out or another
    // one typed: the localities found by the typed name (misspelt, or with
    // its compass word written short), those nearest it searched; the others
    // found so, and those of the typed postcode, only crowd the search (a
    // street as near there, or one of the chosen name with the house, leaves
    // the line without a street).
    std::vector<int> crowd;
    bool byNameTried = false;
    auto byTypedName = [&] {
        byNameTried = true;
        sure.clear();
        const uint64_t nameBits = PEN_POSTCODE_BITS | PEN_STATE_MISSING | PEN_SYNONYM_LOCALITY | PEN_LOCALITY_SPELLING_BITS;
        auto foundByName = [&](uint64_t word) { return (word & PEN_POSTCODE_BITS) && !(word & ~nameBits); };
        uint64_t nearest = PEN_NO_MATCH;
        for (int l = 0; l < localityCount; ++l)
            if (foundByName(localities[l].flags))
                nearest = std::min(nearest, localities[l].flags);
        for (int l = 0; l < localityCount; ++l) {
            const uint64_t word = localities[l].flags;
            if (word == nearest)
                sure.push_back(l);
            else if (foundByName(word) || (input.Postcode && !(word & (PEN_POSTCODE_BITS | PEN_BORDER_LOCALITY))))
                crowd.push_back(l);
        }
    };
    bool byNameAlone = false;
    for (int l : sure)
        byNameAlone |= (localities[l].flags & PEN_POSTCODE_MISSING) != 0;
    if (byNameAlone && (sure.size() != 1 || named != 1))
        byTypedName();
    // Else a locality of the typed postcode whose name is near the typed
    // one (misspelt further, or with its compass word as a letter), when it
    // is the only one so near and no other locality has the typed name.
    bool localityAmended = false;
    if (sure.empty() && crowd.empty()) {
        if (!input.LocalityName[0])
            return 0;
        const uint64_t near = PEN_STATE_MISSING | PEN_SYNONYM_LOCALITY | PEN_LOCALITY_SPELLING |
                              PEN_LOCALITY_ABBREVIATION | PEN_LOCALITY_DIRECTION_MOVED | PEN_LOCALITY_WRONG;
        // As typed, or both without their compass words (one may have moved
        // to the street, or been left out).
        const std::string typedLocality = LocalityWords(input.LocalityName, false);
        const std::string typedBare = LocalityWords(input.LocalityName, true);
        auto nearName = [&](const std::string& a, const std::string& b) {
            const int bound = b.size() >= 10 ? 3 : b.size() >= 6 ? 2 : b.size() >= 4 ? 1 : 0;
            return !a.empty() && StreetEdits(a, b, bound) <= bound;
        };
        for (int l = 0; l < localityCount; ++l) {
            if (localities[l].flags & ~near)
                continue;
            const char* name = localities[l].locality.LocalityName;
            if (nearName(typedLocality, LocalityWords(name, false)) || nearName(typedBare, LocalityWords(name, true)))
                sure.push_back(l);
        }
        // No other locality may have the typed name.
        if (sure.size() == 1 && named <= ((localities[sure[0]].flags & PEN_LOCALITY_NAME_BITS) ? 0 : 1))
            localityAmended = (localities[sure[0]].flags & PEN_LOCALITY_WRONG) != 0;
        else
            byTypedName();
    }
    if (sure.empty())
        return 0;

    const std::string typed = BlankedCopy(input.StreetName);
    // A typed name of two letters or fewer is too short to amend; one of
    // three only one edit from a longer name.
    if (typed.size() < 3)
        return 0;
    // Compass words after the name with no suffix typed (NORTH WEST when the
    // type was left out): the suffix of their letters, the name before them.
    std::string compassLetters, typedBeforeCompass;
    if (!input.StreetSuffix[0]) {
        std::string name = input.StreetName;
        for (int k = 0; k < 2; ++k) {
            const std::string last = LastDirection(name);
            if (last.empty())
                break;
            compassLetters.insert(compassLetters.begin(), last[0]);
            name.erase(name.size() - last.size() - 1);
            typedBeforeCompass = BlankedCopy(name.c_str());
        }
        if (typedBeforeCompass.size() < 3)
            compassLetters.clear();
    }
    auto sameWord = [&](const char* typedWord, const char* own, bool suffix) {
        if (std::strcmp(typedWord, own) == 0)
            return true;
        const std::string& a = db.ExpandedStreetWord(suffix, typedWord);
        return !a.empty() && a == db.ExpandedStreetWord(suffix, own);
    };

    // The streets within three edits (the third only to tell how crowded
    // the locality is around the typed name), and whether each has the
    // typed type.
    static const int kCounted = 3;
    struct Near {
        int edits;
        bool sameType;
        int locality;
        std::string name;
        PafRec record;
        bool crowds;
        bool suffixTyped;  // its suffix written out after the typed name
    };
    std::vector<Near> near;
    PafRec& record = groupScratch;
    auto collect = [&]() -> int {
        std::vector<int> searched = sure;
        searched.insert(searched.end(), crowd.begin(), crowd.end());
        for (size_t s = 0; s < searched.size(); ++s) {
            const int l = searched[s];
            const bool crowds = s >= sure.size();
            const int rc = WithStreetsOf(l, record, [&] {
                const bool alternate = record.AlternStreet.AlternateStreetName[0] != 0;
                const char* name = alternate ? record.AlternStreet.AlternateStreetName : record.Group.StreetName;
                const char* type = alternate ? record.AlternStreet.AlternateStreetType : record.Group.StreetType;
                const char* suffix =
                    alternate ? record.AlternStreet.AlternateStreetSuffix : record.Group.StreetSuffix;
                if (!name[0] || record.Group.PostalType[0])
                    return 0;
                if (input.StreetSuffix[0] && !sameWord(input.StreetSuffix, suffix, true) &&
                    !(suffix[0] == 0 && CompassOfLocality(input.StreetSuffix, localities[l].locality.LocalityName)))
                    return 0;
                std::string own = BlankedCopy(name);
                int edits = StreetEdits(typed, own, kCounted);
                bool suffixTyped = false;
                if (!compassLetters.empty() && compassLetters == suffix) {
                    const int before = StreetEdits(typedBeforeCompass, own, kCounted);
                    suffixTyped = before < edits;
                    edits = std::min(edits, before);
                }
                if (edits <= kCounted)
                    near.push_back({edits, !input.StreetType[0] || sameWord(input.StreetType, type, false), l,
                                    std::move(own), record, crowds, suffixTyped});
                return 0;
            });
            if (rc)
                return rc;
        }
        return 0;
    };
    if (int rc = collect())
        return rc;
    // The sure localities (by the postcode, or through a synonym) have no
    // street near the typed name: the localities the typed name finds
    // instead, the others crowding, as where no locality is sure.
    if (!byNameTried && std::none_of(near.begin(), near.end(), [](const Near& n) { return !n.crowds; })) {
        byTypedName();
        localityAmended = false;
        near.clear();
        if (int rc = collect())
            return rc;
    }

    // The street the name picks among the streets of the typed type (all
    // when no type was typed), or else, by its name alone, among all: the
    // nearest, within its length's edits with none other as near, or within
    // two edits with every other at least two more away (safe even for a
    // short name, and the one rule when the typed type is not its own or
    // the typed name has three letters). Never one with another street of
    // any type nearer to the typed name. Streets of one name (of other
    // types, or in another sure locality) count as one: the house picks.
    bool tie = false;
    auto pick = [&](bool byNameAlone) -> const Near* {
        const Near* best = nullptr;
        for (const Near& n : near)
            if ((byNameAlone || n.sameType) && !n.crowds && n.edits > 0 && (!best || n.edits < best->edits))
                best = &n;
        if (!best)
            return nullptr;
        // The margin is kept to the streets of the sure localities; a
        // crowding locality's street stops the choice only as near.
        int next = kCounted + 1, nearest = kCounted + 1, crowdNext = kCounted + 1;
        for (const Near& n : near) {
            if (n.name == best->name)
                continue;
            nearest = std::min(nearest, n.edits);
            if (!byNameAlone && !n.sameType)
                continue;
            int& counted = n.crowds ? crowdNext : next;
            counted = std::min(counted, n.edits);
        }
        if (nearest < best->edits || best->edits > 2)
            return nullptr;
        const size_t letters = best->name.size();
        if ((best->suffixTyped ? typedBeforeCompass : typed).size() == 3)
            return !byNameAlone && best->edits == 1 && letters >= 4 && nearest >= 3 ? best : nullptr;
        const bool withinLength = best->edits <= AllowedStreetEdits(letters);
        if (crowdNext <= best->edits) {
            tie |= withinLength;
            return nullptr;
        }
        if (!byNameAlone && withinLength && next > best->edits)
            return best;
        if (next >= best->edits + 2 && (withinLength || letters >= 4))
            return best;
        // Two streets as close: the rules' ambiguity, no street is taken.
        tie |= next <= best->edits && withinLength;
        return nullptr;
    };
    const Near* chosen = pick(false);
    if (!chosen && input.StreetType[0])
        chosen = pick(true);
    if (!chosen) {
        if (tie && errorCode == ' ')
            errorCode = 'S';
        return 0;
    }
    // The one street of the chosen name with the house: of the typed type
    // when one has it, else of any.
    const Near* housed[2] = {nullptr, nullptr};
    int housedCount[2] = {0, 0};
    bool crowdHoused[2] = {false, false};
    // The chosen street's locality named exactly as typed, only the postcode
    // another's: a street of the typed postcode's locality (whose name the
    // line does not give) ranks below it, as a wrong locality name weighs
    // more than a wrong postcode. It still crowds with the typed type where
    // the chosen street lacks it.
    const uint64_t chosenLocality = localities[chosen->locality].flags;
    const bool namedExactly = sure.size() == 1 && (chosenLocality & PEN_POSTCODE_WRONG) &&
                              !(chosenLocality & ~(PEN_POSTCODE_WRONG | PEN_STATE_MISSING));
    auto ofTypedPostcodeOnly = [&](int l) {
        const uint64_t word = localities[l].flags;
        return !(word & (PEN_POSTCODE_BITS | PEN_BORDER_LOCALITY)) &&
               (word & (PEN_LOCALITY_NAME_BITS | PEN_SAME_POSTCODE_LOCALITY));
    };
    bool postcodeHousedTyped = false;
    for (const Near& n : near) {
        if (n.name != chosen->name || n.edits != chosen->edits)
            continue;
        // A crowding locality's street that has the name only as its
        // alternate crowds nothing where a match through an alternate name
        // in that locality would be refused whatever the street's spelling.
        if (n.crowds && n.record.AlternStreet.AlternateStreetName[0] &&
            RefusedWhateverTheCount(localities[n.locality].flags | PEN_ALTERNATE_STREET, input))
            continue;
        const int other = n.sameType ? 0 : 1;
        if (housed[other] && housed[other]->record.Group.GroupRecno == n.record.Group.GroupRecno)
            continue;
        bool has = false;
        int rc = 0;
        if (!PointRunHasHouse(db, input, n.record.Group.FirstPointRecno, n.record.Group.EndPointRecno, has, rc))
            return rc;
        if (has && n.crowds && namedExactly && ofTypedPostcodeOnly(n.locality)) {
            postcodeHousedTyped |= n.sameType;
        } else if (has && n.crowds) {
            crowdHoused[other] = true;
        } else if (has) {
            housed[other] = &n;
            ++housedCount[other];
        }
    }
    // A crowding street with the house leaves none when it has the typed
    // type as the chosen one has, or the chosen one lacks it.
    const int pool = housedCount[0] ? 0 : 1;
    const bool crowded = crowdHoused[0] || (pool == 1 && (crowdHoused[1] || postcodeHousedTyped));
    if (housedCount[pool] != 1 || crowded) {
        if ((housedCount[pool] > 1 || crowded) && errorCode == ' ')
            errorCode = 'S';
        return 0;
    }
    chosen = housed[pool];
    const int best = chosen->edits, bestLocality = chosen->locality;
    const PafRec& bestRecord = chosen->record;
    const bool alternate = bestRecord.AlternStreet.AlternateStreetName[0] != 0;
    uint64_t word = (best == 1 ? PEN_STREET_SPELLING_1 : PEN_STREET_SPELLING_2) | (alternate ? PEN_ALTERNATE_STREET : 0);
    const char* type = alternate ? bestRecord.AlternStreet.AlternateStreetType : bestRecord.Group.StreetType;
    const char* suffix = alternate ? bestRecord.AlternStreet.AlternateStreetSuffix : bestRecord.Group.StreetSuffix;
    if (!input.StreetType[0] && type[0])
        word |= PEN_TYPE_MISSING;
    else if (input.StreetType[0] && !type[0])
        word |= PEN_TYPE_EXTRA;
    else if (!chosen->sameType)
        word |= PEN_TYPE_WRONG;
    if (!input.StreetSuffix[0] && suffix[0] && !chosen->suffixTyped)
        word |= PEN_SUFFIX_MISSING;
    if (localityAmended)
        localities[bestLocality].flags = (localities[bestLocality].flags & ~PEN_LOCALITY_WRONG) | PEN_LOCALITY_SPELLING;
    return AddOrLowerGroup(bestLocality, bestRecord, word);
}

// ---------------------------------------------------------------------------
// By state or town

int AnzValidate::FindGroupsByState(const TestPafRec& input, bool& found) {
    found = false;
    TstIndexFile& index = db.StateIndex();
    if (!index.IsLoaded())
        return 0;
    const bool postal = input.PostalType[0] != 0;
    const std::string town = input.State, locality = input.LocalityName;
    auto abbreviated = [](const std::string& key) {
        for (const Substitution& s : kTownAbbreviations) {
            std::string copy = key;
            if (validation::ReplaceWholeWordOnce(copy, s.word, s.replacement))
                return copy;
        }
        return std::string();
    };
    const bool pass1 = !postal && locality != town;
    struct Pass {
        std::string key, other;
    };
    const Pass passes[] = {
        {town, locality},
        {pass1 ? locality : "", town},
        {abbreviated(town), locality},
        {pass1 ? abbreviated(locality) : "", town},
    };
    const int groupsAtEntry = groupCount;
    PafRec record;
    for (const Pass& pass : passes) {
        if (pass.key.empty())
            continue;
        static const int kLimit = 400;
        std::vector<int> hits(kLimit + 1);
        const int n = index.NearSearch(pass.key.c_str(), hits.data(), kLimit, true, 1, false, nullptr);
        for (int h = 0; h < n && hits[static_cast<size_t>(h)]; ++h) {
            int number = hits[static_cast<size_t>(h)];
            uint64_t word = 0;
            const bool synonym = number < 0;
            if (synonym) {
                number = -number;
                word = PEN_STATE_SYNONYM;
            }
            int rc = ReadLocalityRec_(number, record);
            if (rc)
                return rc;
            const LocalityRec& l = record.Locality;
            if (postal && l.LocalityName[0])
                continue;
            found = true;
            if (!synonym && pass.key != l.State)
                word |= PEN_NZ_CITY_SPELLING;
            if (l.Postcode && l.Postcode != input.Postcode)
                word |= input.Postcode ? PEN_POSTCODE_WRONG : PEN_POSTCODE_MISSING;
            bool exact = false;
            if (l.LocalityName[0]) {
                if (pass.other.empty())
                    word |= PEN_LOCALITY_MISSING;
                else if (!Nearly(pass.other.c_str(), l.LocalityName, exact))
                    word |= PEN_LOCALITY_WRONG;
                else if (!exact)
                    word |= PEN_LOCALITY_SPELLING;
            } else if (!pass.other.empty() && pass.other != pass.key) {
                word |= PEN_LOCALITY_WRONG;
            }

            int at = 0;
            bool added = false;
            if ((rc = FindOrAppendLocality(l, word, at, added)) != 0)
                return rc;
            if (!added) {
                const uint64_t held = localities[at].flags;
                const uint64_t mask = ~(PEN_STATE_SYNONYM | PEN_NZ_CITY_SPELLING);
                const bool keepSynonym = (held & PEN_STATE_SYNONYM) && (word & PEN_NZ_CITY_SPELLING) &&
                                         (held & mask) == (word & mask);
                if (word < held && !keepSynonym)
                    localities[at].flags = word;
            }
            const bool earlierGroups = groupCount > groupsAtEntry;
            const int before = groupCount;
            if ((rc = FindGroups(input, at)) != 0)
                return rc;
            if (pass.key == "AUCKLAND" && postal && earlierGroups) {
                for (int g = groupCount - 1; g >= before; --g) {
                    bool inRange = false;
                    if ((rc = CheckGroupForPostalNumberRange(groups[g].group, static_cast<unsigned>(input.PostalNumber),
                                                             inRange)) != 0)
                        return rc;
                    if (!inRange)
                        RemoveFoundGroup(g);
                }
            }
            if (added && groupCount == before)
                RemoveFoundLocality(at);
        }
    }
    return 0;
}

int AnzValidate::FindGroupsByStateOld(const TestPafRec& input, bool& found) {
    found = false;
    if (!input.State[0] && !input.LocalityName[0])
        return 0;
    const bool postal = input.PostalType[0] != 0;
    // The state names that the state synonyms give for the town field and the locality name.
    std::vector<std::string> townSynonyms, localitySynonyms;
    TstIndexFile& synonyms = db.StateSynIndex();
    if (!postal && synonyms.IsLoaded()) {
        const CodeRecs& codes = db.Codes();
        auto names = [&](const char* text, std::vector<std::string>& out) {
            if (!text[0])
                return;
            int hits[101];
            const int n = synonyms.NearSearch(text, hits, 100, true, 1, false, nullptr);
            for (int i = 0; i < n && hits[i]; ++i) {
                if (hits[i] <= 0)
                    continue;
                out.emplace_back(codes.Abbreviated(CodeRecs::States, static_cast<unsigned>(hits[i])));
                out.emplace_back(codes.Expanded(CodeRecs::States, static_cast<unsigned>(hits[i])));
            }
        };
        names(input.State, townSynonyms);
        names(input.LocalityName, localitySynonyms);
    }
    auto named = [](const std::vector<std::string>& list, const char* state) {
        for (const std::string& s : list)
            if (!s.empty() && s == state)
                return true;
        return false;
    };

    PafRec record;
    const long count = db.LocalityRecCount();
    for (long n = 1; n <= count; ++n) {
        int rc = db.ReadLocalityRec(n, record);
        if (rc)
            return rc;
        const LocalityRec& l = record.Locality;
        if (postal && l.LocalityName[0])
            continue;
        bool exact = false, viaSynonym = false, townInLocality = false, matched = false;
        if (input.State[0] && Nearly(input.State, l.State, exact)) {
            matched = true;
        } else if (!postal && input.LocalityName[0] && Nearly(input.LocalityName, l.State, exact)) {
            matched = townInLocality = true;
        } else if (named(townSynonyms, l.State) || named(localitySynonyms, l.State)) {
            matched = viaSynonym = true;
        }
        if (!matched)
            continue;
        found = true;
        uint64_t word = viaSynonym ? PEN_STATE_SYNONYM : 0;
        if (l.Postcode && l.Postcode != input.Postcode)
            word |= input.Postcode ? PEN_POSTCODE_WRONG : PEN_POSTCODE_MISSING;
        if (!exact && !viaSynonym)
            word |= PEN_NZ_CITY_SPELLING;
        if (!l.LocalityName[0]) {
            if (input.LocalityName[0] && input.State[0] && std::strcmp(input.LocalityName, input.State) != 0)
                word |= PEN_LOCALITY_WRONG;
        } else {
            const char* other = townInLocality ? input.State : input.LocalityName;
            bool same = false;
            if (!other[0])
                word |= PEN_LOCALITY_MISSING;
            else if (!Nearly(other, l.LocalityName, same))
                word |= PEN_LOCALITY_WRONG;
            else if (!same)
                word |= PEN_LOCALITY_SPELLING;
        }
        int at = 0;
        bool added = false;
        if ((rc = FindOrAppendLocality(l, word, at, added)) != 0)
            return rc;
        if (!added && word < localities[at].flags) {
            localities[at].flags = word;
        }
        const int before = groupCount;
        if ((rc = FindGroups(input, at)) != 0)
            return rc;
        if (added && groupCount == before)
            RemoveFoundLocality(at);
    }
    return 0;
}

int AnzValidate::FindGroupsInFoundStates(const TestPafRec& input) {
    if (!input.StreetName[0])
        return 0;
    const int count = localityCount;
    std::set<std::string> handled;
    PafRec record;
    for (int i = 0; i < count; ++i) {
        const std::string state = localities[i].locality.State;
        if (!handled.insert(state).second)
            continue;
        const uint64_t word = localities[i].flags | PEN_BORDER_LOCALITY;
        std::vector<int> members;
        TstIndexFile& index = db.StateIndex();
        if (index.IsLoaded()) {
            static const int kLimit = 400;
            std::vector<int> hits(kLimit + 1);
            const int n = index.NearSearch(state.c_str(), hits.data(), kLimit, true, 1, false, nullptr);
            for (int h = 0; h < n && hits[static_cast<size_t>(h)]; ++h)
                if (hits[static_cast<size_t>(h)] > 0)
                    members.push_back(hits[static_cast<size_t>(h)]);
        } else {
            const long localityRecords = db.LocalityRecCount();
            for (long n = 1; n <= localityRecords; ++n) {
                if (int rc = db.ReadLocalityRec(n, record))
                    return rc;
                if (state == record.Locality.State)
                    members.push_back(static_cast<int>(n));
            }
        }
        for (int member : members) {
            int rc = db.ReadLocalityRec(member, record);
            if (rc)
                return rc;
            if ((rc = AppendLocality(record.Locality, nullptr, word)) != 0)
                return rc;
            const int before = groupCount;
            if ((rc = FindGroups(input, localityCount - 1)) != 0)
                return rc;
            if (groupCount == before)
                RemoveFoundLocality(localityCount - 1);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Street candidates

int AnzValidate::StreetCandidates(const char* name, bool tolerant, std::vector<int>& records, bool& notFound) {
    records.clear();
    notFound = false;
    TstIndexFile& index = db.StreetIndex();
    if (index.IsLoaded()) {
        static const int kLimit = 1000;
        records.resize(kLimit + 1);
        const int n = tolerant ? index.NearSearch(name, records.data(), kLimit, true, 1, true, nullptr)
                               : index.Search(name, records.data(), kLimit);
        size_t used = 0;
        while (used < static_cast<size_t>(n) && records[used])
            ++used;
        records.resize(used);
        return 0;
    }
    DbIndex& soundex = db.StreetSoundex();
    const uint16_t code = Soundex2(name);
    unsigned char key[2] = {static_cast<unsigned char>(code & 0xFF), static_cast<unsigned char>(code >> 8)};
    uint32_t value = 0;
    int64_t position = 0;
    if (!soundex.IsOpen() || !code) {
        notFound = true;
        return 0;
    }
    int rc = soundex.Find(key, value, position, DbIndex::find_exact);
    if (rc == DBINDEX_NOT_FOUND) {
        notFound = true;
        return 0;
    }
    if (rc)
        return rc;
    for (;;) {
        if (value)
            records.push_back(static_cast<int32_t>(value));
        unsigned char next[2] = {};
        if (soundex.FindByPos(++position, next, value) != 0 || std::memcmp(next, key, 2) != 0)
            break;
    }
    return 0;
}

int AnzValidate::ReadStreetCandidate(int candidate, PafRec& record) {
    record.AlternStreet.Clear();
    if (candidate < 0)
        return db.ReadAlternRec(-static_cast<long>(candidate), record, true);
    return db.ReadGroupRec(candidate, record);
}

int AnzValidate::CheckGroupForPostalNumberRange(const GroupRec& group, unsigned number, bool& inRange) {
    inRange = true;
    if (!group.PostalType[0] || number == 0)
        return 0;
    inRange = false;
    if (group.FirstPointRecno >= group.EndPointRecno)
        return 0;
    PafRec record;
    int rc = db.ReadPointRec(group.FirstPointRecno, record);
    if (rc)
        return rc;
    if (number < record.Point.PostalNumber)
        return 0;
    if ((rc = db.ReadPointRec(static_cast<long>(group.EndPointRecno) - 1, record)) != 0)
        return rc;
    inRange = number <= record.Point.PostalNumber;
    return 0;
}

int AnzValidate::AddToFoundGroups(const GroupRec& group, const AlternStreetRec& alternate, int localityRecno,
                                  uint64_t localityWord, const LocalityRec* locality, const SynonymRec* synonym,
                                  uint64_t groupWord) {
    for (int g = 0; g < groupCount; ++g) {
        if (groups[g].group.GroupRecno != group.GroupRecno)
            continue;
        if (groupWord < groups[g].flags) {
            groups[g].flags = groupWord;
            groups[g].alternate = alternate;
        }
        return 0;
    }
    if (groupCount >= groupCapacity)
        return ERR_VALIDATE_GROUPS_FULL;
    int at = -1;
    for (int i = 0; i < localityCount && at < 0; ++i) {
        if (localities[i].locality.LocalityRecno != static_cast<uint32_t>(localityRecno))
            continue;
        if (synonym && localities[i].synonym.SynonymRecno != synonym->SynonymRecno)
            continue;
        at = i;
    }
    if (at < 0) {
        PafRec read;
        if (!locality) {
            if (int rc = db.ReadLocalityRec(localityRecno, read))
                return rc;
            locality = &read.Locality;
        }
        if (int rc = AppendLocality(*locality, synonym, localityWord))
            return rc;
        at = localityCount - 1;
    }
    GroupFound& added = groups[groupCount++];
    added.Clear();
    added.localityIndex = at;
    added.group = group;
    added.alternate = alternate;
    added.flags = groupWord;
    return 0;
}

// ---------------------------------------------------------------------------
// New Zealand: streets first, by name

int AnzValidate::FindByStreetName(const TestPafRec& input, const char* name, uint64_t initialWord, bool strict) {
    const std::string base = name ? name : "";
    if (base.empty())
        return 0;
    const CodeRecs& codes = db.Codes();
    for (int pass = 0; pass <= 5; ++pass) {
        std::string variant;
        TestPafRec copy = input;
        switch (pass) {
        case 0:
            variant = base;
            break;
        case 1:
            if (!input.StreetSuffix[0])
                continue;
            variant = base + " " + codes.ExpandStreetSuffix(input.StreetSuffix);
            copy.StreetSuffix[0] = 0;
            break;
        case 2: {
            if (input.StreetSuffix[0])
                continue;
            const std::string direction = LastDirection(base);
            if (direction.empty())
                continue;
            variant = base.substr(0, base.size() - direction.size() - 1);
            CopyField(copy.StreetSuffix, codes.StreetSuffixAbbreviated(direction.c_str()));
            break;
        }
        case 3:
            for (const auto& swap : kNameSwaps) {
                if (base == swap[0])
                    variant = swap[1];
                else if (base == swap[1])
                    variant = swap[0];
            }
            break;
        case 4:
            variant = base;
            if (!(nz && StateHighwayForm(variant))) {
                variant = base;
                bool substituted = false;
                for (const Substitution& s : kSubstitutions)
                    if ((substituted = SubstituteWord(variant, s.word, s.replacement)))
                        break;
                if (!substituted)
                    variant.clear();
            }
            break;
        case 5: {
            if (!strict || !input.StreetSuffix[0] || !input.StreetType[0])
                continue;
            const std::string direction = LastDirection(base);
            if (direction.empty())
                continue;
            variant = base.substr(0, base.size() - direction.size() - 1);
            copy.StreetType[0] = 0;
            break;
        }
        }
        if (variant.empty())
            continue;

        std::vector<int> candidates;
        bool notFound = false;
        int rc = StreetCandidates(variant.c_str(), true, candidates, notFound);
        if (rc)
            return rc;
        if (notFound)
            continue;
        LocalityFound noLocality;
        PafRec record;
        StreetInputTexts texts;
        MakeStreetInputTexts(copy, variant.c_str(), texts);
        for (int candidate : candidates) {
            if ((rc = ReadStreetCandidate(candidate, record)) != 0)
                return rc;
            uint64_t street = CompareGroups(copy, record, noLocality, variant.c_str(), strict, texts);
            if (IsRejected(street))
                continue;
            if (pass == 3 || pass == 4) {
                // The variant counts as a spelling difference.
                if (street & PEN_STREET_SPELLING_2)
                    street |= PEN_STREET_SPELLING_1;
                else if (street & PEN_STREET_SPELLING_1)
                    street = (street & ~PEN_STREET_SPELLING_1) | PEN_STREET_SPELLING_2;
                else
                    street |= pass == 4 ? PEN_STREET_WORDING : PEN_STREET_SPELLING_1;
            }
            long localityRecno = 0;
            if ((rc = db.LocalityFromGroup(record.Group.GroupRecno, localityRecno)) != 0)
                return rc;
            PafRec place;
            if ((rc = db.ReadLocalityRec(localityRecno, place)) != 0)
                return rc;
            place.Synonym.Clear();
            uint64_t best = CompareLocalitiesNZ(copy, place, nullptr, 0);
            SynonymRec bestSynonym;
            if (input.LocalityName[0] || input.State[0]) {
                const LocalityRec locality = place.Locality;
                for (long s = locality.FirstSynonymRecno; s > 0 && s <= db.SynonymRecCount(); ++s) {
                    if ((rc = db.ReadSynonymRec(s, place, false)) != 0)
                        return rc;
                    if (place.Synonym.LocalityRecno != locality.LocalityRecno)
                        break;
                    bool exact = false;
                    if (!Nearly(place.Synonym.Synonym, input.State, exact) &&
                        !Nearly(place.Synonym.Synonym, input.LocalityName, exact))
                        continue;
                    const uint64_t word = CompareLocalitiesNZ(copy, place, nullptr, 0);
                    if (word < best) {
                        best = word;
                        bestSynonym = place.Synonym;
                    }
                }
                place.Locality = locality;
            }
            if (IsRejected(best))
                continue;
            if ((rc = AddToFoundGroups(record.Group, record.AlternStreet, static_cast<int>(localityRecno), best,
                                       &place.Locality, bestSynonym.Synonym[0] ? &bestSynonym : nullptr,
                                       initialWord | street)) != 0)
                return rc;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The second street of a corner

int AnzValidate::FindSecondStreet(const TestPafRec& input, int l, GroupRec& group) {
    group.Clear();
    if (l < 0 || l >= localityCount)
        return 0;
    const char* secondName = validation::SecondStreetName(input);
    const char* secondType = validation::SecondStreetType(input);
    uint64_t best = PEN_NO_MATCH;
    bool tie = false;
    const long first = localities[l].locality.FirstGroupRecno;
    const long end = localities[l].locality.EndGroupRecno;
    PafRec record;
    auto consider = [&](const char* name, const char* type) {
        bool exact = false;
        uint64_t word = PEN_NO_MATCH;
        if (name[0] && Nearly(BlankedCopy(name).c_str(), secondName, exact)) {
            word = exact ? 0 : PEN_STREET_SPELLING_1;
            if (std::strcmp(type, secondType) != 0)
                word |= PEN_TYPE_MISSING | PEN_TYPE_EXTRA | PEN_TYPE_WRONG;
        }
        if (word < best) {
            best = word;
            group = record.Group;
            tie = false;
        } else if (word == best && !IsRejected(word) && !(group == record.Group)) {
            tie = true;
        }
    };
    for (long r = first; r < end; ++r) {
        int rc = db.ReadGroupRec(r, record);
        if (rc)
            return rc;
        consider(record.Group.StreetName, record.Group.StreetType);
        for (long a = record.Group.FirstAlternRecno; a > 0 && a <= db.AlternRecCount(); ++a) {
            if ((rc = db.ReadAlternRec(a, record, false)) != 0)
                return rc;
            if (record.AlternStreet.GroupRecno != static_cast<uint32_t>(r))
                break;
            consider(record.AlternStreet.AlternateStreetName, record.AlternStreet.AlternateStreetType);
        }
    }
    if (tie)
        group.Clear();
    return 0;
}

bool PointRunHasHouse(PafDb& db, const TestPafRec& input, long first, long end, bool& has, int& rc) {
    has = false;
    PafRec record;
    for (long p = first; p < end && !has; ++p) {
        if ((rc = db.ReadPointRec(p, record)) != 0)
            return false;
        const PointRec& point = record.Point;
        if (input.StreetNumber1)
            has = point.StreetNumber1 == input.StreetNumber1 ||
                  (point.StreetNumber2 && point.StreetNumber1 < input.StreetNumber1 &&
                   input.StreetNumber1 <= point.StreetNumber2);
        else
            has = input.LotNumber[0] && std::strcmp(point.LotNumber, input.LotNumber) == 0;
    }
    return true;
}
