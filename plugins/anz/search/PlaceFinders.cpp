// Locality and street finders of the free-text search.

#include "plugins/anz/search/PlaceFinders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/plugin/WordFunctions.h"
#include "plugins/anz/search/NameTokens.h"
#include "plugins/anz/search/OrderRules.h"
#include "plugins/anz/search/StreetWords.h"

namespace {

// The table needs 30 entries, since every length above 29 uses entry 29; without a table one
// difference is allowed at any length.
int AllowedDifferences(const int* table, size_t length) {
    return table ? table[std::min<size_t>(length, 29)] : 1;
}

bool Has(uint64_t bits, int a) {
    return (bits & PenaltyBit(a)) != 0;
}

// Looks at the first count results only, which lets a caller tell entries that were there before
// it started from those it added itself. On a miss, at keeps its old value.
bool HoldsLocality(const std::vector<SearchResult>& results, size_t count, uint32_t locality, size_t& at) {
    for (size_t k = 0; k < count; ++k)
        if (results[k].rec.Locality.LocalityRecno == locality) {
            at = k;
            return true;
        }
    return false;
}

// A typed postcode against a record's: bit 44 when they differ (false, to
// drop the record, when the place was typed as a short beginning of at most
// two characters), bit 33 when the record has none.
bool PostcodeFits(const InputRec& rec, unsigned postcode, bool partial, size_t typedLength, uint64_t& bits) {
    if (rec.postcode == 0 || static_cast<unsigned>(rec.postcode) == postcode)
        return true;
    if (postcode == 0) {
        bits |= PenaltyBit(33);
        return true;
    }
    // Set even when false is returned, so the caller then has to give up the record along with its
    // bits.
    bits |= PenaltyBit(44);
    return !(partial && typedLength <= 2);
}

// A typed state against a record's: bit 47, or false (drop) when the
// postcode differs too.
bool StateFits(const InputRec& rec, const char* state, uint64_t& bits) {
    if (rec.state.empty() || rec.state == state)
        return true;
    // Reads the bit that PostcodeFits may have set, so that call has to come first.
    if (bits & PenaltyBit(44))
        return false;
    bits |= PenaltyBit(47);
    return true;
}

}  // namespace

// Stops at the first fit in the order equal, beginning, similar, later word, so a beginning is
// never reported as merely similar. An empty typed name would count as a beginning of any
// non-empty one; the calls below are made only for non-empty input.
NameFit CompareNames(const std::string& typed, const char* name, const int* allowedDifferences) {
    const std::string n = name;
    if (typed == n)
        return NameEqual;
    if (n.compare(0, typed.size(), typed) == 0)
        return NameBeginning;
    int differences = 0;
    if (StringsSimilar(typed.c_str(), name, AllowedDifferences(allowedDifferences, typed.size()), true, false,
                       differences))
        return NameSimilar;
    // A hit must start after a blank and end at a blank or at the end of the name: KILDA in ST
    // KILDA is found at 3 and counts, KILD does not because an A follows. The search then goes on
    // from at + 1, so a later hit can still succeed.
    for (size_t at = n.find(typed); !typed.empty() && at != std::string::npos; at = n.find(typed, at + 1))
        if (at > 0 && n[at - 1] == ' ' && (at + typed.size() == n.size() || n[at + typed.size()] == ' '))
            return NameLaterWord;
    return NameNoMatch;
}

// A town that fits in no way costs bit 46 but does not reject the record. The calls below pass the
// record's State field, the same one a typed state is compared with.
uint64_t PlaceFinders::CityBits(const InputRec& rec, const char* town) const {
    switch (CompareNames(rec.city, town, allowed)) {
        case NameEqual: return 0;
        case NameBeginning: return LocalityPrefixMatchFlags(rec.city, true) | PenaltyBit(34);
        case NameSimilar: return PenaltyBit(37);
        case NameLaterWord: return PenaltyBit(39);
        default: return PenaltyBit(46);
    }
}

// Appends the localities of the typed postcode; those already in results keep their entry and
// penalty. Names are not compared here, so a typed locality or lobby costs bit 45 and a typed city
// bit 46 in any case.
int PlaceFinders::ReadByPostcode(std::vector<SearchResult>& results, const InputRec& rec) {
    PafDbPostcodeSearcher searcher;
    if (int rc = searcher.BeginLookup(db, rec.postcode))
        return rc;
    const size_t before = results.size();
    for (;;) {
        int record = 0;
        if (int rc = searcher.GetNext(record))
            return rc;
        if (record == 0)
            return 0;
        size_t at = 0;
        if (record < 0 || HoldsLocality(results, before, static_cast<uint32_t>(record), at))
            continue;
        PafRec found;
        if (int rc = db.ReadLocalityRec(record, found))
            return rc;
        uint64_t bits = 0;
        if (!rec.state.empty() && rec.state != found.Locality.State)
            bits |= PenaltyBit(47);
        if (!rec.locality.empty() || !rec.lobby.empty())
            bits |= PenaltyBit(45);
        if (!rec.city.empty())
            bits |= PenaltyBit(46);
        results.emplace_back(found, bits);
    }
}

// In a match, a negative first is a synonym record and any other a locality record, while second
// is the locality in both cases. A locality already in results gets no second entry, only the
// smaller of the two masks, since a smaller mask is a better fit.
int PlaceFinders::ReadLocalities(std::vector<SearchResult>& results, const InputRec& rec) {
    if (!rec.localityMatches)
        return 0;
    for (const TokenMatch& m : *rec.localityMatches) {
        uint64_t bits = rec.localityPenalty | (m.first < 0 ? PenaltyBit(42) : 0);
        size_t at = 0;
        if (HoldsLocality(results, results.size(), static_cast<uint32_t>(m.second), at)) {
            results[at].penalty = std::min(results[at].penalty, bits);
            continue;
        }
        PafRec found;
        int rc = m.first < 0 ? db.ReadSynonymRec(-static_cast<long>(m.first), found, true)
                             : db.ReadLocalityRec(m.first, found);
        if (rc)
            return rc;
        const bool synonym = m.first < 0;
        const char* name = synonym ? found.Synonym.Synonym : found.Locality.LocalityName;
        const unsigned postcode = synonym ? found.Synonym.SynonymPostcode : found.Locality.Postcode;
        // Bits 35 and 40 come with the input and mark a name typed in part. A difference from the
        // full name is then expected; without them it costs bit 38.
        const bool partial = Has(bits, 35) || Has(bits, 40);
        if (!partial && rec.locality != name)
            bits |= PenaltyBit(38);
        if (!PostcodeFits(rec, postcode, partial, rec.locality.size(), bits) ||
            !StateFits(rec, found.Locality.State, bits))
            continue;
        if (!rec.city.empty())
            bits |= CityBits(rec, found.Locality.State);
        results.emplace_back(found, bits);
    }
    return 0;
}

// Records are read by second, the locality, whatever the sign of first; a negative first adds bit
// 41 and skips the comparison with State. A locality found by an earlier step may have its penalty
// lowered, one added by this loop is left as it is.
int PlaceFinders::ReadCities(std::vector<SearchResult>& results, const InputRec& rec) {
    if (!rec.cityMatches)
        return 0;
    const size_t before = results.size();
    for (const TokenMatch& m : *rec.cityMatches) {
        uint64_t bits = rec.localityPenalty | (m.first < 0 ? PenaltyBit(41) : 0);
        size_t at = 0;
        if (HoldsLocality(results, before, static_cast<uint32_t>(m.second), at)) {
            results[at].penalty = std::min(results[at].penalty, bits);
            continue;
        }
        if (HoldsLocality(results, results.size(), static_cast<uint32_t>(m.second), at))
            continue;
        PafRec found;
        if (int rc = db.ReadLocalityRec(m.second, found))
            return rc;
        const bool partial = Has(bits, 34) || Has(bits, 39);
        if (m.first >= 0 && !partial && rec.city != found.Locality.State)
            bits |= PenaltyBit(37);
        if (!rec.locality.empty() || !rec.lobby.empty())
            bits |= PenaltyBit(45);
        if (!PostcodeFits(rec, found.Locality.Postcode, partial, rec.city.size(), bits))
            continue;
        results.emplace_back(found, bits);
    }
    return 0;
}

int PlaceFinders::ReadLobbies(std::vector<SearchResult>& results, const InputRec& rec) {
    if (!rec.lobbyMatches)
        return 0;
    for (const TokenMatch& m : *rec.lobbyMatches) {
        uint64_t bits = rec.localityPenalty;
        PafRec found;
        if (int rc = db.ReadLocalityRec(m.first, found))
            return rc;
        const bool partial = Has(bits, 35) || Has(bits, 40);
        if (!partial && rec.lobby != found.Locality.LobbyName)
            bits |= PenaltyBit(38);
        if (!PostcodeFits(rec, found.Locality.Postcode, partial, rec.lobby.size(), bits) ||
            !StateFits(rec, found.Locality.State, bits))
            continue;
        if (!rec.city.empty())
            bits |= CityBits(rec, found.Locality.State);
        results.emplace_back(found, bits);
    }
    return 0;
}

int PlaceFinders::AddBorderLocalities(std::vector<SearchResult>& results, const InputRec& rec) {
    // Fixed before the loop so that neighbours added here do not bring in neighbours of their own.
    // Results are reached by index because appending may move them.
    const size_t count = results.size();
    for (size_t r = 0; r < count; ++r) {
        uint64_t bits = results[r].penalty;
        const bool postcodeWeak = rec.postcode == 0 || Has(bits, 33) || Has(bits, 44);
        const bool localityWeak = rec.locality.empty() || Has(bits, 35) || Has(bits, 38) || Has(bits, 40);
        // Skipped only when both clues are weak: an equal postcode with a similar name (bit 38)
        // goes on, but bits 44 and 38 together stop here.
        if (postcodeWeak && localityWeak)
            continue;
        bits |= PenaltyBit(43);
        long first = 0, end = 0;
        if (int rc = db.GetBorderLocalityRange(results[r].rec.Locality.LocalityRecno, first, end))
            return rc;
        for (long k = first; k < end; ++k) {
            long neighbour = 0;
            if (int rc = db.GetBorderLocality(k, neighbour))
                return rc;
            size_t at = 0;
            if (neighbour <= 0 || HoldsLocality(results, results.size(), static_cast<uint32_t>(neighbour), at))
                continue;
            PafRec found;
            if (int rc = db.ReadLocalityRec(neighbour, found))
                return rc;
            // The neighbour becomes the locality and the place it borders is kept beside it;
            // CompareLocality holds the typed name and postcode against that place when it is set.
            found.BorderLocality = results[r].rec.Locality;
            found.Synonym = results[r].rec.Synonym;
            results.emplace_back(found, bits);
        }
    }
    return 0;
}

// A filled alternate name switches name, type and suffix together to the alternate street, so a
// record meant for the main street needs AlternStreet cleared.
const char* PlaceFinders::StreetNameOf(const PafRec& r) {
    return r.AlternStreet.AlternateStreetName[0] ? r.AlternStreet.AlternateStreetName : r.Group.StreetName;
}
const char* PlaceFinders::StreetTypeOf(const PafRec& r) {
    return r.AlternStreet.AlternateStreetName[0] ? r.AlternStreet.AlternateStreetType : r.Group.StreetType;
}
const char* PlaceFinders::StreetSuffixOf(const PafRec& r) {
    return r.AlternStreet.AlternateStreetName[0] ? r.AlternStreet.AlternateStreetSuffix : r.Group.StreetSuffix;
}

// Reads bit 20 from flags, so the input's street penalty must be in flags before the call. With
// that bit a differing name costs nothing more; without it bit 21 is added.
bool PlaceFinders::StreetNameFits(const InputRec& rec, const PafRec& record, uint64_t& flags) const {
    if (Has(flags, 20))
        return !NameStartsWithNumberWords(rec.streetName, StreetNameOf(record));
    if (NumberFollowedByNumberWord(rec.streetName))
        return false;
    if (rec.streetName != StreetNameOf(record))
        flags |= PenaltyBit(21);
    return true;
}

// Merges two sorted lists in one pass, which needs group ranges that rise with the locality number
// and do not overlap. With ranges 10 to 20 and 20 to 35, ends excluded, group 12 goes to the
// first, group 20 moves on to the second and group 40 ends the loop.
int PlaceFinders::IntersectLocalitiesAndStreets(std::vector<SearchResult>& results, const InputRec& rec) {
    std::vector<SearchResult> localities;
    // The swap empties results, so without street matches the caller gets nothing back rather than
    // the bare localities.
    localities.swap(results);
    std::stable_sort(localities.begin(), localities.end(), [](const SearchResult& a, const SearchResult& b) {
        return a.rec.Locality.LocalityRecno < b.rec.Locality.LocalityRecno;
    });
    if (!rec.streetMatches)
        return 0;
    std::vector<TokenMatch> streets = *rec.streetMatches;
    std::stable_sort(streets.begin(), streets.end(),
                     [](const TokenMatch& a, const TokenMatch& b) { return a.second < b.second; });
    size_t l = 0;
    for (const TokenMatch& m : streets) {
        const uint32_t g = static_cast<uint32_t>(m.second);
        // Two entries for one locality have the same range and are passed together, so only the
        // first of them gets streets.
        while (l < localities.size() && g >= localities[l].rec.Locality.EndGroupRecno)
            ++l;
        if (l >= localities.size())
            break;
        if (g < localities[l].rec.Locality.FirstGroupRecno)
            continue;
        SearchResult copy = localities[l];
        uint64_t flags = rec.streetPenalty;
        int rc;
        if (m.first < 0) {
            rc = db.ReadAlternRec(-static_cast<long>(m.first), copy.rec, true);
            flags |= PenaltyBit(17);
        } else {
            rc = db.ReadGroupRec(m.first, copy.rec);
            copy.rec.AlternStreet = AlternStreetRec();
        }
        if (rc)
            return rc;
        if (!StreetNameFits(rec, copy.rec, flags))
            continue;
        const uint64_t typeBits = CompareStreetTypeAndSuffix(rec, StreetTypeOf(copy.rec), StreetSuffixOf(copy.rec));
        if (typeBits == kRejectMask)
            continue;
        copy.penalty |= flags | typeBits;
        results.push_back(std::move(copy));
    }
    return 0;
}

// Reads every street of every locality and compares names instead of using the street matches.
// Each street is tried under its main name and then under each alternate, so one group can give
// several results.
int PlaceFinders::FindStreetsInLocalities(std::vector<SearchResult>& results, const InputRec& rec) {
    std::vector<SearchResult> localities;
    localities.swap(results);
    for (const SearchResult& l : localities) {
        for (uint32_t g = l.rec.Locality.FirstGroupRecno; g < l.rec.Locality.EndGroupRecno; ++g) {
            PafRec record = l.rec;
            record.AlternStreet = AlternStreetRec();
            if (int rc = db.ReadGroupRec(g, record))
                return rc;
            long k = record.Group.FirstAlternRecno;
            for (;;) {
                const uint64_t cmp = CompareStreets(record, rec);
                if (cmp != kRejectMask && (!Has(rec.streetPenalty, 20) || Has(cmp, 20)))
                    results.emplace_back(record, l.penalty | cmp);
                // 0 stands for no alternates; otherwise they are read one after another until the
                // last record or the first that belongs to another group.
                if (k == 0 || k > db.AlternRecCount())
                    break;
                PafRec alternate;
                if (int rc = db.ReadAlternRec(k, alternate, false))
                    return rc;
                if (alternate.AlternStreet.GroupRecno != g)
                    break;
                record.AlternStreet = alternate.AlternStreet;
                ++k;
            }
        }
    }
    return 0;
}

int PlaceFinders::ReadStreets(std::vector<SearchResult>& results, const InputRec& rec) {
    const bool localityInfo = !rec.locality.empty() || !rec.state.empty() || !rec.city.empty() || rec.postcode != 0;
    results.clear();
    if (!rec.streetMatches)
        return 0;
    for (const TokenMatch& m : *rec.streetMatches) {
        PafRec record;
        uint64_t flags = 0;
        int rc;
        if (m.first < 0) {
            rc = db.ReadAlternRec(-static_cast<long>(m.first), record, true);
            flags = PenaltyBit(17);
        } else {
            rc = db.ReadGroupRec(m.first, record);
        }
        if (rc)
            return rc;
        long locality = 0;
        if ((rc = db.LocalityFromGroup(m.second, locality)) != 0 || (rc = db.ReadLocalityRec(locality, record)) != 0)
            return rc;
        uint64_t localityBits = 0;
        // CompareLocality rejects a record on which nothing typed matched, so with none of these
        // typed it has to be skipped or every street would be lost.
        if (localityInfo) {
            if ((rc = CompareLocalitiesAndSynonyms(record, rec, localityBits)) != 0)
                return rc;
            if (localityBits == kRejectMask)
                continue;
        }
        const uint64_t cmp = CompareStreetTypeAndSuffix(rec, StreetTypeOf(record), StreetSuffixOf(record));
        if (cmp == kRejectMask)
            continue;
        flags |= cmp | rec.streetPenalty;
        if (!StreetNameFits(rec, record, flags))
            continue;
        results.emplace_back(record, localityBits | flags);
    }
    return 0;
}

// The order is fixed because later tests read the bits of earlier ones: a wrong postcode rejects
// only after a wrong state, and a name that fits in no way is let through only while no bit is
// set. Whatever the bits, something typed has to match in the end.
uint64_t PlaceFinders::CompareLocality(const PafRec& record, const InputRec& rec) const {
    uint64_t bits = 0;
    bool matched = false;
    const char* name = record.Locality.LocalityName;
    unsigned postcode = record.Locality.Postcode;
    if (record.BorderLocality.LocalityName[0]) {
        bits = PenaltyBit(43);
        name = record.BorderLocality.LocalityName;
        postcode = record.BorderLocality.Postcode;
    } else if (record.Synonym.Synonym[0]) {
        bits = PenaltyBit(42);
        name = record.Synonym.Synonym;
        postcode = record.Synonym.SynonymPostcode;
    }
    if (!rec.state.empty()) {
        if (rec.state != record.Locality.State)
            bits |= PenaltyBit(47);
        else
            matched = true;
    }
    if (rec.postcode != 0) {
        if (static_cast<unsigned>(rec.postcode) == postcode) {
            matched = true;
        } else if (postcode != 0) {
            if (Has(bits, 47))
                return kRejectMask;
            bits |= PenaltyBit(44);
        } else {
            bits |= PenaltyBit(33);
        }
    }
    if (!rec.city.empty()) {
        const NameFit fit = CompareNames(rec.city, record.Locality.State, allowed);
        bits |= CityBits(rec, record.Locality.State);
        matched = matched || fit != NameNoMatch;
    }
    auto place = [&](const std::string& typed, const char* against) {
        switch (CompareNames(typed, against, allowed)) {
            case NameEqual: matched = true; return true;
            case NameBeginning:
                bits |= LocalityPrefixMatchFlags(typed, false) | PenaltyBit(35);
                matched = true;
                return true;
            case NameSimilar: bits |= PenaltyBit(38); matched = true; return true;
            case NameLaterWord: bits |= PenaltyBit(40); matched = true; return true;
            default:
                if (bits != 0)
                    return false;
                // With a fitting postcode and no other bits, a wrong locality costs bit 45 and the
                // record stays; if the lobby is wrong too, bit 45 is already there and the record
                // is rejected.
                bits |= PenaltyBit(45);
                return true;
        }
    };
    if (!rec.locality.empty() && !place(rec.locality, name))
        return kRejectMask;
    if (!rec.lobby.empty() && !place(rec.lobby, record.Locality.LobbyName))
        return kRejectMask;
    return matched ? bits : kRejectMask;
}

// Compares the record under its own name first, then keeps the synonym with the smallest mask if
// that beats it. A right postcode with a wrong name gives bit 45; a synonym that fits both gives
// only bit 42, is smaller and is stored in record. A synonym can save a rejected record only if
// kRejectMask is the larger number.
int PlaceFinders::CompareLocalitiesAndSynonyms(PafRec& record, const InputRec& rec, uint64_t& bits) {
    record.Synonym = SynonymRec();
    record.BorderLocality = LocalityRec();
    bits = CompareLocality(record, rec);
    const long first = record.Locality.FirstSynonymRecno;
    // A synonym replaces just the name and the postcode, so with neither typed it could not
    // improve the result.
    if (first == 0 || (rec.locality.empty() && rec.postcode == 0))
        return 0;
    PafRec candidate = record;
    for (long s = first; s <= db.SynonymRecCount(); ++s) {
        PafRec synonym;
        if (int rc = db.ReadSynonymRec(s, synonym, false))
            return rc;
        if (synonym.Synonym.LocalityRecno != record.Locality.LocalityRecno)
            break;
        candidate.Synonym = synonym.Synonym;
        const uint64_t b = CompareLocality(candidate, rec);
        if (b < bits) {
            bits = b;
            record.Synonym = synonym.Synonym;
        }
    }
    return 0;
}

uint64_t PlaceFinders::CompareStreets(const PafRec& record, const InputRec& rec) const {
    uint64_t bits = 0;
    if (record.AlternStreet.AlternateStreetName[0])
        bits = PenaltyBit(36) | PenaltyBit(17);
    const char* name = StreetNameOf(record);
    if (!name[0])
        return kRejectMask;
    if (rec.streetName != name) {
        if (std::strncmp(name, rec.streetName.c_str(), rec.streetName.size()) == 0) {
            bits |= StreetPrefixMatchFlags(rec.streetName);
        } else {
            int differences = 0;
            if (!StringsSimilar(rec.streetName.c_str(), name, AllowedDifferences(allowed, rec.streetName.size()), true,
                                false, differences))
                return kRejectMask;
            // One difference costs bit 21, two cost bit 27 and three or more cost both, so the
            // mask grows with the count.
            if (differences == 1)
                bits |= PenaltyBit(21);
            else if (differences == 2)
                bits |= PenaltyBit(27);
            else if (differences >= 3)
                bits |= PenaltyBit(21) | PenaltyBit(27);
        }
    }
    const uint64_t typeBits = CompareStreetTypeAndSuffix(rec, StreetTypeOf(record), StreetSuffixOf(record));
    return typeBits == kRejectMask ? kRejectMask : bits | typeBits;
}

// A part left out costs less than one that contradicts the record: no typed type where the record
// has one gives bit 19, a type the record lacks bit 25, a different type bit 26.
uint64_t PlaceFinders::CompareStreetTypeAndSuffix(const InputRec& rec, const char* type, const char* suffix) const {
    uint64_t t = 0;
    if (rec.streetType.empty()) {
        if (type[0])
            t = PenaltyBit(19);
    } else {
        bool differs = false;
        if (type[0]) {
            differs = !SameStreetType(rec, type);
            if (differs)
                t = PenaltyBit(26);
        } else {
            differs = true;
            t = PenaltyBit(25);
        }
        // For these inputs a wrong type is not tolerated; differs is also true when the record has
        // no type, so that case is rejected too.
        if (differs && ((rec.streetTypeMatch & 3) != 0 || rec.streetType == "CENTRE" || rec.streetType == "CTR"))
            return kRejectMask;
    }
    if (rec.streetSuffix.empty())
        return suffix[0] ? t | PenaltyBit(18) : t;
    if (rec.streetSuffix == suffix)
        return t;
    // A suffix typed apart, such as NORTH in 12 NORTH SMITH ST, has to equal the record's; in its
    // usual place a wrong one costs only bit 23 or 24.
    if (rec.orderFlags & OrderSuffixApart)
        return kRejectMask;
    return t | (suffix[0] ? PenaltyBit(24) : PenaltyBit(23));
}

// Falls back on the codes matched to the typed type and accepts it when the abbreviation of one
// equals the record's type. Matches whose first is 0 or below are skipped.
bool PlaceFinders::SameStreetType(const InputRec& rec, const char* type) const {
    if (rec.streetType == type)
        return true;
    if (!rec.streetTypeMatches)
        return false;
    const CodeRecs& codes = db.Codes();
    for (const TokenMatch& m : *rec.streetTypeMatches)
        if (m.first > 0 && std::strcmp(codes.Abbreviated(CodeRecs::StreetTypes, static_cast<unsigned>(m.first)), type) == 0)
            return true;
    return false;
}
