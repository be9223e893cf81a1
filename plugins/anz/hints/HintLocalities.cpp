// The locality finders of the type-ahead hints: localities by postcode,
// words, name and lobby name, the scoring of one locality against the typed
// locality line, border localities, the localities of shared postcodes and
// of a state or region.

#include "plugins/anz/hints/FindPaf2Hint.h"

#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/WordFunctions.h"

#include "common/ByteOrder.h"
#include "common/text/Fuzzy.h"
#include "common/text/Phonetic.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Fills the shared table localities, counted by localityCount and limited by capacity, with the
// places that fit the typed locality line. FindLocalitiesHint runs seven passes:
// LocalityCandidates supplies record numbers, ReadLocalityCandidate decodes them and
// CompareLocalitiesHint turns each into a set of flag bits, where a lower value is a better match
// and kRejected or more is no match. ExpandLocalityHintSearch and AddBordersHint start from
// entries already in the table, so they must run after it. Index searches and decoded records are
// kept in searches and decoded for later use.
const char kLocalitySeparators[] = " \t,.-[]{}";

bool BeginsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Words as views into texts that outlive them; at most kMost.
struct WordViews {
    static const int kMost = 11;
    std::string_view word[kMost];
    int count = 0;
    void Add(std::string_view w) {
        // Words past the eleventh are dropped silently, so a longer typed line is judged by its
        // first eleven words.
        if (count < kMost)
            word[count++] = w;
    }
    // The same without the word at index.
    WordViews Without(int index) const {
        WordViews out;
        for (int i = 0; i < count; ++i)
            if (i != index)
                out.Add(word[i]);
        return out;
    }
};

// Each typed word in order the beginning of a reference word after the
// previous one; the reference words passed over are counted.
bool WordsMatch(const WordViews& typed, const WordViews& reference, bool& skipped) {
    // r is not reset between typed words, which enforces the order. "N SYD" matches "NORTH SYDNEY"
    // with nothing skipped, "SYD" matches it with NORTH skipped, and "SYD N" fails. Reference
    // words after the last match do not count as skipped, and an empty typed list matches.
    int r = 0;
    skipped = false;
    for (int t = 0; t < typed.count; ++t) {
        bool found = false;
        for (; r < reference.count; ++r) {
            if (reference.word[r].starts_with(typed.word[t])) {
                found = true;
                ++r;
                break;
            }
            skipped = true;
        }
        if (!found)
            return false;
    }
    return true;
}

bool IsCompass(std::string_view w) {
    for (std::string_view d : {"E", "W", "N", "S", "EAST", "WEST", "SOUTH", "NORTH"})
        if (w == d)
            return true;
    return false;
}

// The words of a reference name (its first 55 characters) between blanks
// and hyphens, at most 10.
WordViews ReferenceWords(const char* reference) {
    WordViews out;
    const std::string_view text(reference, std::min<size_t>(std::strlen(reference), 55));
    size_t start = 0;
    // i runs to one past the last character so that the final word is stored too. Adjacent
    // separators leave i equal to start and add no empty word.
    for (size_t i = 0; i <= text.size() && out.count < 10; ++i)
        if (i == text.size() || text[i] == ' ' || text[i] == '-') {
            if (i > start)
                out.Add(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

}  // namespace

// Of several words of the same length the first wins. A null or empty list gives nullptr, which
// LocalityCandidates takes as nothing to search for.
const char* FindPaf2Hint::LongestWord(const char* const* words) {
    const char* longest = nullptr;
    for (int i = 0; words && words[i]; ++i)
        if (!longest || std::strlen(words[i]) > std::strlen(longest))
            longest = words[i];
    return longest;
}

// The table is indexed by text length and its last entry serves all longer texts: with count 5, an
// 8-character text uses table[4]. count must be at least 1.
int FindPaf2Hint::AllowedDifferences(const char* text, const int* table, int count) {
    const size_t n = std::strlen(text);
    return table[std::min<size_t>(n, static_cast<size_t>(count - 1))];
}

bool FindPaf2Hint::StringsSimilarTavro(const char* reference, const char* typed, int& differences) const {
    const int allowed = AmasCompliant() ? 1
                                        : AllowedDifferences(typed, options.aiAllowedDifferences,
                                                             FindPafOptions::kAllowedDifferences);
    return StringsSimilar(reference, typed, allowed, true, AmasCompliant(), differences);
}

// An empty typed number, or a database whose ArfFormat lacks bit 0x4, accepts every locality. If
// the texts differ, only the first character after the leading digits is compared: "12D" fits
// "7D", while "12" does not fit "7" because no character follows.
bool FindPaf2Hint::RdNumberMatches(const char* typed, const char* stored) const {
    if (!typed[0] || !(db.GetPafVersion().ArfFormat & 0x4) || std::strcmp(typed, stored) == 0)
        return true;
    while (*typed >= '0' && *typed <= '9')
        ++typed;
    while (*stored >= '0' && *stored <= '9')
        ++stored;
    return *typed && *typed == *stored;
}

// Reading stops at the first group with a street name. hasPostal therefore speaks only for the
// groups read up to then; it is a full answer only when hasStreets comes back false.
int FindPaf2Hint::CheckGroupTypes(const LocalityRec& locality, bool& hasPostal, bool& hasStreets) {
    hasPostal = hasStreets = false;
    PafRec rec;
    for (uint32_t g = locality.FirstGroupRecno; g < locality.EndGroupRecno; ++g) {
        const int rc = db.ReadGroupRec(g, rec);
        if (rc)
            return rc;
        if (rec.Group.StreetName[0]) {
            hasStreets = true;
            return 0;
        }
        if (rec.Group.PostalType[0])
            hasPostal = true;
    }
    return 0;
}

int FindPaf2Hint::AddLocalityFound(const LocalityRec& locality, uint64_t score, int* index, const LocalityRec* border,
                                   const SynonymRec* synonym) {
    // A locality already in the table keeps its score, border and synonym; the caller just gets
    // its index. The capacity is checked after this, so a known locality never causes the error.
    for (int i = 0; i < localityCount; ++i)
        if (localities[static_cast<size_t>(i)].locality.LocalityRecno == locality.LocalityRecno) {
            if (index)
                *index = i;
            return 0;
        }
    if (localityCount >= capacity)
        return ERR_PAF_TOO_MANY_LOCALITIES_HINT;
    LocalityFound& f = localities[static_cast<size_t>(localityCount)];
    // The slot is cleared first because synonym and border are set only when given; what an
    // earlier search left there would otherwise show through.
    f.Clear();
    f.locality = locality;
    if (synonym)
        f.synonym = *synonym;
    if (border)
        f.border = *border;
    f.flags = score;
    if (index)
        *index = localityCount;
    ++localityCount;
    return 0;
}

// Returns 0 for a perfect match, otherwise a sum of bits, one per shortcoming. The alternative
// form compares the name together with its state words and so has no separate state. The text
// compared is the record's synonym if it has one, else the lobby name, else the locality name.
uint64_t FindPaf2Hint::CompareLocalitiesHint(const PafRec& record, const LocalityInfo& line, bool alternative) const {
    const LocalityRec& l = record.Locality;
    const char* const* words = alternative ? line.wordsWithState : line.words;
    const char* name = alternative ? line.nameWithState : line.name;
    const char* state = alternative ? nullptr : line.state;
    const char* reference = record.Synonym.Synonym[0] ? record.Synonym.Synonym
                            : l.LobbyName[0]          ? l.LobbyName
                                                      : l.LocalityName;
    // Bracketed and braced lines are matched exactly, giving 0 or kRejected. Bracketed demands
    // that state and postcode agree even where one was not typed; braced accepts a state, postcode
    // or name left out.
    if (localityBracketed || localityBraced) {
        if (!state) {
            if (localityBracketed && l.State[0])
                return kRejected;
        } else if (std::strcmp(state, l.State) != 0) {
            return kRejected;
        }
        if (line.postcode != l.Postcode && (localityBracketed || line.postcode))
            return kRejected;
        if (std::strcmp(name, reference) == 0 || (localityBraced && !name[0]))
            return 0;
        return kRejected;
    }
    uint64_t s = 0;
    bool matched = false;
    if (state) {
        if (std::strcmp(state, l.State) == 0) {
            // With gbNz set an equal state is enough for a match. Otherwise the name or the
            // postcode must supply it.
            if (gbNz)
                matched = true;
        } else {
            if (options.bSearchStateOnly && !gbNz)
                return kRejected;
            s |= gbNz ? 0x20000000000ull : 0x80000000ull;
        }
    }
    if (record.Synonym.Synonym[0])
        s |= 0x800000000ull;
    if (!name[0])
        s |= 0x4000000000ull;
    int differences = 0;
    bool exact = false;
    if (name[0] && StringsSimilarTavro(reference, name, differences)) {
        // A name within the allowed differences settles the match, and the word comparison is not
        // tried. Any difference at all sets 0x200000000.
        matched = true;
        if (differences)
            s |= 0x200000000ull;
    } else if (gbNz && !state && std::strlen(name) >= 3 && StringsNearlyTheSame(name, l.State, exact, true, true)) {
        matched = true;
        if (!exact)
            s |= 0x200000000ull;
    } else if (gbNz && !state && std::strlen(name) >= 3 && BeginsWith(l.State, name)) {
        matched = true;
    } else if (words[0]) {
        s |= 0x400000000ull;
        WordViews typed;
        for (int i = 0; words[i]; ++i)
            typed.Add(words[i]);
        const WordViews ref = ReferenceWords(reference);
        bool skipped = false;
        bool all = WordsMatch(typed, ref, skipped);
        if (skipped)
            s |= 0x200000000ull;
        if (!all) {
            // The bit for skipped words is exchanged for the one for a failed word order, since
            // the skipped count of a failed comparison says nothing.
            s = (s & ~0x200000000ull) | 0x100000000ull;
            // Compass words paired up and left out.
            for (int t = 0; t < typed.count && !all; ++t) {
                if (!IsCompass(typed.word[t]))
                    continue;
                // Typed "N SYDNEY" against "SYDNEY NORTH" fails in order. N pairs with NORTH by
                // first letter, both are left out, SYDNEY matches SYDNEY, and the name part of the
                // score is 0x500000000. Only the first reference word that pairs is tried for a
                // typed word.
                for (int r = 0; r < ref.count; ++r)
                    if (IsCompass(ref.word[r]) && ref.word[r][0] == typed.word[t][0]) {
                        bool skipped2 = false;
                        all = WordsMatch(typed.Without(t), ref.Without(r), skipped2);
                        break;
                    }
            }
        }
        if (all)
            matched = true;
        else
            s = 0x8000000000ull;
    }
    // A record without a postcode is neither helped nor harmed by the typed one, and a missing
    // typed postcode sets no flag.
    if (l.Postcode) {
        if (line.postcode == l.Postcode)
            matched = true;
        else if (line.postcode)
            s |= gbNz ? 0x2000000000ull : 0x1000000000ull;
    }
    // The three masks stand for state, name and postcode trouble. Wrong state and wrong postcode
    // under an exact name give 0x1080000000, which is kept; one spelling difference adds
    // 0x200000000, all three masks are hit and the record is rejected.
    if (((s & 0x20080000000ull) && (s & 0x8700000000ull) && (s & 0x3000000000ull)) || !matched)
        return kRejected;
    return s;
}

int FindPaf2Hint::CompareLocalitiesAndSynonymsHint(const LocalityInfo& line, long locality, PafRec& record,
                                                   uint64_t& score) {
    score = kRejected;
    for (bool alternative : {false, true}) {
        if (alternative && !line.wordsWithState[0])
            break;
        record.Synonym.Clear();
        score = CompareLocalitiesHint(record, line, alternative);
        // Record number 0 means no synonyms. The synonyms of a locality lie one after another, so
        // the walk ends at the first that belongs to another locality.
        for (uint32_t s = record.Locality.FirstSynonymRecno;
             score >= kRejected && s && s <= static_cast<uint32_t>(db.SynonymRecCount()); ++s) {
            PafRec synonym;
            const int rc = db.ReadSynonymRec(s, synonym, false);
            if (rc)
                return rc;
            if (synonym.Synonym.LocalityRecno != static_cast<uint32_t>(locality))
                break;
            record.Synonym = synonym.Synonym;
            score = CompareLocalitiesHint(record, line, alternative);
        }
        if (score < kRejected)
            return 0;
    }
    record.Synonym.Clear();
    score = kRejected;
    return 0;
}

// Returns false if the groups could not be read; skip is then still false. postalWanted demands
// postal groups even when no filter option is set.
bool FindPaf2Hint::CandidateSkippedByFilter(const LocalityRec& locality, bool postalWanted, bool& skip) {
    skip = false;
    if (postalWanted || options.FilterPostalOrStreets()) {
        bool postal = false, streets = false;
        if (CheckGroupTypes(locality, postal, streets) != 0)
            return false;
        if (!postal && (postalWanted || options.FilterPostalOnly()))
            skip = true;
        if (!streets && options.FilterStreetsOnly())
            skip = true;
    }
    if (options.bSkipEmptyLocalities && locality.FirstGroupRecno >= locality.EndGroupRecno)
        skip = true;
    return true;
}

// Pass 0 searches by postcode, 1 and 2 by the longest word, 3 and 4 by name and 5 and 6 by lobby
// name; 1, 3 and 5 use the text with the state words. skip means that the pass has nothing to
// search for, unlike an empty candidate list, which is a search without hits.
int FindPaf2Hint::LocalityCandidates(int pass, const LocalityInfo& line, std::vector<int>& candidates,
                                     bool& skip) {
    const int kMost = 1000;
    candidates.clear();
    skip = false;
    const bool alternative = pass == 1 || pass == 3 || pass == 5;
    // Each search, keyed by all that it depends on, is kept for the next keystrokes.
    std::string key;
    const char* word = nullptr;
    const char* name = alternative ? line.nameWithState : line.name;
    int differences = 0;
    if (pass == 0) {
        if (!line.postcode) {
            skip = true;
            return 0;
        }
        // The first letter keeps the kinds of search apart, for example "P2000" or "WSYD". The
        // pass number is not part of the key, so passes 1 and 2 share one search when their
        // longest words begin alike.
        key = "P" + std::to_string(line.postcode);
    } else if (pass <= 2) {
        word = LongestWord(alternative ? line.wordsWithState : line.words);
        if (!word) {
            skip = true;
            return 0;
        }
        key = "W" + std::string(word, std::min<size_t>(std::strlen(word), 6));
    } else {
        const bool lobby = pass >= 5;
        if (!name[0] || (lobby && (!db.LobbyIndex().IsLoaded() || options.FilterStreetsOnly()))) {
            skip = true;
            return 0;
        }
        differences =
            AmasCompliant() ? 1 : AllowedDifferences(name, options.aiAllowedDifferences, FindPafOptions::kAllowedDifferences);
        // The allowed differences and the compliance mode change what the near search finds, so
        // both belong in the key; without them a changed option would bring back old results.
        key = std::string(lobby ? "B" : "L") + std::to_string(differences) + (AmasCompliant() ? "A" : "-") + name;
    }
    if (const std::vector<int>* kept = searches.Find(key)) {
        candidates = *kept;
        return 0;
    }

    int rc;
    if (pass == 0) {
        PafDbPostcodeSearcher lister;
        if ((rc = lister.BeginLookup(db, line.postcode)) != 0)
            return rc;
        for (int entry = 0; candidates.size() < static_cast<size_t>(kMost);) {
            if ((rc = lister.GetNext(entry)) != 0)
                return rc;
            // Entry 0 is the end of the postcode's list, not a record.
            if (!entry)
                break;
            candidates.push_back(entry);
        }
    } else if (pass <= 2) {
        unsigned char wordKey[7] = {};
        std::memcpy(wordKey, word, std::min<size_t>(std::strlen(word), 6));
        DbIndex& index = db.LocalityWordsIndex();
        const bool wide = db.LocRecnoBytes() == 3;
        unsigned char value[4] = {};
        int64_t position = 0;
        unsigned char found[7] = {};
        std::memcpy(found, wordKey, 7);
        rc = index.Find(found, value, position, DbIndex::find_next);
        bool first = true;
        while (rc == 0 && candidates.size() < static_cast<size_t>(kMost)) {
            // From the second entry on, the walk ends at the first key that no longer begins with
            // the typed word, of which at most 6 characters count. SYD thus runs on through the
            // keys beginning with SYD.
            if (!first && std::strncmp(reinterpret_cast<const char*>(found), reinterpret_cast<const char*>(wordKey),
                                       std::min<size_t>(std::strlen(word), 6)) != 0)
                break;
            first = false;
            // Two-byte values are sign-extended: 0xFFFB becomes -5, which ReadLocalityCandidate
            // reads as synonym record 5. Without the cast to int16_t it would be locality 65531.
            candidates.push_back(wide ? static_cast<int>(ReadLittleEndian32(value))
                                      : static_cast<int16_t>(ReadLittleEndian16(value)));
            std::memset(found, 0, sizeof(found));
            rc = index.FindByPos(++position, found, value);
        }
        // Not found is the ordinary end of the search. Other codes return before the result is
        // stored, so a failed search is not kept.
        if (rc && rc != DBINDEX_NOT_FOUND)
            return rc;
    } else {
        const bool lobby = pass >= 5;
        TstIndexFile& tin = lobby ? db.LobbyIndex() : db.LocalityIndex();
        if (tin.IsLoaded()) {
            candidates.resize(static_cast<size_t>(kMost));
            // The vector is sized to the limit beforehand because the search writes straight into
            // it; afterwards it is cut to the number found. For lobby names the places left over
            // go to names that begin with the text: 30 near hits leave room for 970.
            int n = tin.NearSearch(name, candidates.data(), kMost, AmasCompliant(), differences, false, nullptr);
            if (lobby && n < kMost)
                n += tin.SearchBeginWith(name, candidates.data() + n, kMost - n);
            candidates.resize(static_cast<size_t>(std::max(n, 0)));
        } else if (!lobby) {
            // Without a loaded name index, localities are found by the sound of the name. The code
            // is stored low byte first, and entries are read on for as long as both bytes stay
            // equal.
            const uint16_t code = Soundex2(name);
            unsigned char soundex[2] = {static_cast<unsigned char>(code & 0xFF), static_cast<unsigned char>(code >> 8)};
            unsigned char found[2] = {soundex[0], soundex[1]};
            unsigned char value[4] = {};
            int64_t position = 0;
            DbIndex& index = db.LocalitySoundexIndex();
            const bool wide = db.LocRecnoBytes() == 3;
            rc = index.Find(found, value, position, DbIndex::find_exact);
            while (rc == 0 && found[0] == soundex[0] && found[1] == soundex[1] &&
                   candidates.size() < static_cast<size_t>(kMost)) {
                candidates.push_back(wide ? static_cast<int>(ReadLittleEndian32(value))
                                          : static_cast<int16_t>(ReadLittleEndian16(value)));
                rc = index.FindByPos(++position, found, value);
            }
            if (rc && rc != DBINDEX_NOT_FOUND)
                return rc;
        }
    }
    // An empty result is stored as well, which spares repeating a search that finds nothing.
    searches.Put(key, candidates);
    return 0;
}

// Numbers below 1 stand for synonym records under the negated number, the others for localities.
// The record is stored in decoded only after a successful read.
int FindPaf2Hint::ReadLocalityCandidate(int n, PafRec& record) {
    if (const HintLocalityCache::Entry* kept = decoded.Find(n)) {
        record.Locality = kept->locality;
        record.Synonym = kept->synonym;
        return 0;
    }
    int rc;
    if (n < 1) {
        if ((rc = db.ReadSynonymRec(-n, record, true)) != 0)
            return rc;
    } else {
        if ((rc = db.ReadLocalityRec(n, record)) != 0)
            return rc;
        // The caller reuses one record for all candidates, so a synonym from the previous one
        // would otherwise be compared in place of this locality's name.
        record.Synonym.Clear();
    }
    decoded.Put(n, record.Locality, record.Synonym);
    return 0;
}

// On an error the localities added so far stay in the table; a caller that wants them gone must
// reset localityCount itself. keepScores leaves entries already present unchanged.
int FindPaf2Hint::FindLocalitiesHint(const LocalityInfo& line, bool keepScores, bool postalWanted) {
    std::vector<int> candidates;
    PafRec record;
    int rc;
    for (int pass = 0; pass <= 6; ++pass) {
        const bool alternative = pass == 1 || pass == 3 || pass == 5;
        bool skip = false;
        if ((rc = LocalityCandidates(pass, line, candidates, skip)) != 0)
            return rc;
        if (skip)
            continue;
        for (int n : candidates) {
            // Each read sets the locality and synonym parts wholly.
            if ((rc = ReadLocalityCandidate(n, record)) != 0)
                return rc;
            const uint64_t score = CompareLocalitiesHint(record, line, alternative);
            if (score >= kRejected)
                continue;
            bool duplicate = false;
            for (int i = 0; i < localityCount && !duplicate; ++i) {
                LocalityFound& f = localities[static_cast<size_t>(i)];
                if (!(f.locality == record.Locality))
                    continue;
                duplicate = true;
                // The same locality under the same synonym keeps its first score, even if a later
                // pass would give a lower one.
                if (f.synonym == record.Synonym)
                    break;
                const bool candidateFlagged = record.Synonym.SynonymBit6 || record.Synonym.SynonymBit5;
                const bool foundFlagged = f.synonym.SynonymBit6 || f.synonym.SynonymBit5;
                bool takeOver = false;
                // A synonym without bits 5 and 6 takes the place of one with either bit whatever
                // the scores are, and otherwise needs a lower score. A synonym with such a bit can
                // only displace another of its kind, and only with a lower score.
                if (!candidateFlagged)
                    takeOver = foundFlagged || score < f.flags;
                else
                    takeOver = foundFlagged && f.flags > score;
                if (takeOver && !keepScores) {
                    f.flags = score;
                    f.synonym = record.Synonym;
                }
            }
            if (duplicate)
                continue;
            // The filter may have to read group records, so it runs only for localities that
            // matched and are new.
            bool skip = false;
            CandidateSkippedByFilter(record.Locality, postalWanted, skip);
            if (skip)
                continue;
            if (localityCount >= capacity)
                return ERR_PAF_TOO_MANY_LOCALITIES_HINT;
            LocalityFound& f = localities[static_cast<size_t>(localityCount++)];
            f.Clear();
            f.locality = record.Locality;
            f.synonym = record.Synonym;
            f.flags = score;
        }
    }
    return 0;
}

// Adds the other localities that share a postcode with one of the first count entries. Nothing is
// done without a typed name.
int FindPaf2Hint::ExpandLocalityHintSearch(const LocalityInfo& line, int count) {
    if (!options.bSearchPostcodes || !line.name[0])
        return 0;
    const int atEntry = localityCount;
    for (int i = 0; i < count && i < localityCount; ++i) {
        const uint16_t postcode = localities[static_cast<size_t>(i)].locality.Postcode;
        // The typed postcode counts as seen because pass 0 has already searched it, and each
        // further postcode is searched only at its first appearance.
        bool seen = postcode == line.postcode;
        for (int j = 0; j < i && !seen; ++j)
            seen = localities[static_cast<size_t>(j)].locality.Postcode == postcode;
        if (seen)
            continue;
        // Only postcode and state are filled in, so the search works by postcode alone.
        LocalityInfo only;
        only.postcode = postcode;
        only.state = line.state;
        const int before = localityCount;
        const int rc = FindLocalitiesHint(only, true, false);
        if (rc == ERR_PAF_TOO_MANY_LOCALITIES_HINT) {
            // When the table overflows, the additions for all postcodes are dropped, not just
            // those of the last one, and the call still succeeds with the entries it started with.
            localityCount = atEntry;
            return 0;
        }
        if (rc)
            return rc;
        // The added bits place these entries behind the direct matches that lack them.
        for (int j = before; j < localityCount; ++j)
            localities[static_cast<size_t>(j)].flags |= 0x18000000000ull;
    }
    return 0;
}

int FindPaf2Hint::AddBordersHint() {
    // The loop stops at the count on entry, so borders of borders are not followed.
    const int atEntry = localityCount;
    for (int i = 0; i < atEntry; ++i) {
        const LocalityFound found = localities[static_cast<size_t>(i)];
        long first = 0, end = 0;
        int rc = db.GetBorderLocalityRange(found.locality.LocalityRecno, first, end);
        if (rc)
            return rc;
        for (long b = first; b < end; ++b) {
            long number = 0;
            if ((rc = db.GetBorderLocality(b, number)) != 0)
                return rc;
            bool known = false;
            for (int j = 0; j < localityCount && !known; ++j)
                known = localities[static_cast<size_t>(j)].locality.LocalityRecno == static_cast<uint32_t>(number);
            // Checked before the record is read, so a locality already in the table costs no
            // database access and keeps its better or earlier entry.
            if (known)
                continue;
            PafRec record;
            if ((rc = db.ReadLocalityRec(number, record)) != 0)
                return rc;
            if (options.FilterPostalOrStreets()) {
                bool postal = false, streets = false;
                if ((rc = CheckGroupTypes(record.Locality, postal, streets)) != 0)
                    return rc;
                if ((options.FilterPostalOnly() && !postal) || (options.FilterStreetsOnly() && !streets))
                    continue;
            }
            // The new entry inherits the flags of the locality it borders on, plus the border bit,
            // and carries that locality and its synonym along. HintListing.cpp tests the border's
            // postcode before it lists deeper.
            if ((rc = AddLocalityFound(record.Locality, found.flags | 0x10000000000ull, nullptr, &found.locality,
                                       &found.synonym)) != 0)
                return rc;
        }
    }
    return 0;
}

// Without street or postal input the localities of the state are added; with a postal type or
// number the search goes to the postal finders. Street words alone add nothing here, and neither
// does an empty state.
int FindPaf2Hint::FindByStateHint(const char* state, const GroupInfo& street, uint64_t score, const char* rdNumber) {
    if (!state || !state[0])
        return 0;
    const CodeRecs& codes = db.Codes();
    std::vector<std::string> nearList, prefixList;
    if (db.StateSynIndex().IsLoaded()) {
        int records[100];
        const int n = db.StateSynIndex().NearSearch(state, records, 100, true, 1, false, nullptr);
        for (int i = 0; i < n; ++i) {
            const char* name = codes.Abbreviated(CodeRecs::States, static_cast<unsigned>(records[i]));
            if (name[0])
                nearList.emplace_back(name);
        }
    }
    // Up to two typed characters are left to the near search. From three on, NORTH also finds a
    // state name such as NORTHLAND, and the list stops at nine names.
    if (std::strlen(state) > 2)
        for (int i = 1; i <= codes.Count(CodeRecs::States) && prefixList.size() < 9; ++i) {
            const char* name = codes.Abbreviated(CodeRecs::States, static_cast<unsigned>(i));
            bool exact = false;
            if (BeginsWith(name, state) || StringsNearlyTheSame(state, name, exact, true, true))
                prefixList.emplace_back(name);
        }
    int rc;
    if (!street.streetWords[0] && !street.postalNumber && !street.postalType[0]) {
        PafRec record;
        for (long l = 1; l <= db.LocalityRecCount(); ++l) {
            if ((rc = db.ReadLocalityRec(l, record)) != 0)
                return rc;
            if (!RdNumberMatches(rdNumber ? rdNumber : "", record.Locality.RdNumber))
                continue;
            uint64_t extra = 0;
            // prefixList is asked first, so a state in both lists gets no penalty. One found only
            // by the near search gets 0x40000000 added.
            if (std::find(prefixList.begin(), prefixList.end(), record.Locality.State) == prefixList.end()) {
                if (std::find(nearList.begin(), nearList.end(), record.Locality.State) == nearList.end())
                    continue;
                extra = 0x40000000ull;
            }
            if (options.FilterPostalOrStreets()) {
                bool postal = false, streets = false;
                if ((rc = CheckGroupTypes(record.Locality, postal, streets)) != 0)
                    return rc;
                if ((options.FilterStreetsOnly() && !streets) || (options.FilterPostalOnly() && !postal))
                    continue;
            }
            if ((rc = AddLocalityFound(record.Locality, score | extra, nullptr, nullptr, nullptr)) != 0)
                return rc;
        }
        return 0;
    }
    if (street.postalType[0] && !street.postalNumber)
        return FindByPostalTypeHint(prefixList, street, state, score);
    if (street.postalNumber) {
        rc = FindByPostalNumberHint(prefixList, street, state, score, false, false);
        // The postal type alone is tried only if the number led to no point and no error occurred.
        if (rc == 0 && pointCount == 0 && street.postalType[0])
            rc = FindByPostalTypeHint(prefixList, street, state, score);
        return rc;
    }
    return 0;
}
