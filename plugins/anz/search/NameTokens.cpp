// Locality, town, lobby and street name tokens of the free-text search.

#include "plugins/anz/search/NameTokens.h"

#include <algorithm>
#include <cstring>

#include "common/ByteOrder.h"
#include "common/text/Fuzzy.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/search/StreetWords.h"
#include "plugins/anz/search/TokenKinds.h"

namespace {

// A comma, semicolon or tab between two words ends a name, so no phrase is built across it.
// Blanks, dots, hyphens and apostrophes let a phrase go on.
bool BreaksNames(const std::string& separator) {
    return separator.find_first_of(",;\t") != std::string::npos;
}

// std::unique drops only equal neighbours, so the sort has to come first. The order in which the
// values were found is lost.
void SortUnique(std::vector<int>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Removes from values every value that occurs in listed.
void RemoveListedValues(std::vector<int>& values, const std::vector<int>& listed) {
    if (values.empty() || listed.empty())
        return;
    // A short list is scanned as it is, which spares the sorted copy made below.
    if (listed.size() <= 16) {
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [&](int v) { return std::find(listed.begin(), listed.end(), v) != listed.end(); }),
                     values.end());
        return;
    }
    // A long list (a common name's entries) is looked up by halves.
    std::vector<int> sorted(listed);
    std::sort(sorted.begin(), sorted.end());
    values.erase(std::remove_if(values.begin(), values.end(),
                                [&](int v) { return std::binary_search(sorted.begin(), sorted.end(), v); }),
                 values.end());
}

// A locality name as the words search reads it: ".-'()" as blanks, runs of
// blanks as one.
std::string PlainLocalityName(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p) {
        char c = std::strchr(".-'()", *p) ? ' ' : *p;
        // Only a blank after another blank is dropped, so one at either end of the name stays:
        // "ST. KILDA (EAST)" becomes "ST KILDA EAST " with a blank at the end.
        if (c == ' ' && !out.empty() && out.back() == ' ')
            continue;
        out.push_back(c);
    }
    return out;
}

bool HasDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

namespace {

// Index values as (value, record) pairs: a value of 0 or more names its own
// record; a negative one a second record read to find the record it names.
template <class Read>
int ResolveNegativeValues(const std::vector<int>& values, std::vector<TokenMatch>& pairs, Read read) {
    // The index value stays as the first of the pair, so its sign still tells a direct entry from
    // a second record later on. With second record 5 naming record 12, the values 12 and -5 give
    // (12, 12) and (-5, 12). The first failing read ends the work and its code is returned, with
    // pairs only partly filled.
    pairs.clear();
    for (int c : values) {
        int32_t named = c;
        if (c < 0)
            if (int rc = read(-static_cast<long>(c), named))
                return rc;
        pairs.emplace_back(c, named);
    }
    return 0;
}

}  // namespace

int NameFinders::LocRecnosFromSynRecnos(const std::vector<int>& values, std::vector<TokenMatch>& pairs) {
    return ResolveNegativeValues(values, pairs, [this](long synonym, int32_t& locality) {
        // With a shared cache a synonym met under several phrases is read once. Without one, each
        // call reads the record.
        if (cache)
            return cache->SynonymLocality(db, synonym, locality);
        PafRec rec;
        const int rc = db.ReadSynonymRec(synonym, rec, false);
        locality = static_cast<int32_t>(rec.Synonym.LocalityRecno);
        return rc;
    });
}

// For streets a negative value is the number of an alternate name's record, and the pair's second
// number becomes the street group that the record names. These records are not cached, so each
// negative value costs a read.
int NameFinders::GroupRecnosFromAltRecnos(const std::vector<int>& values, std::vector<TokenMatch>& pairs) {
    return ResolveNegativeValues(values, pairs, [this](long alternate, int32_t& group) {
        PafRec rec;
        const int rc = db.ReadAlternRec(alternate, rec, false);
        group = static_cast<int32_t>(rec.AlternStreet.GroupRecno);
        return rc;
    });
}

// Gives the matches of a name token their second number. Only localities need records read for it.
// A town takes the value without its sign, so -7 gives (-7, 7), and other kinds take 0. Callers
// pass the whole kind for beginnings too, because the mapping is the same for both.
int NameFinders::RecnosFromSecondfileRecnos(int wholeKind, const std::vector<int>& values,
                                            std::vector<TokenMatch>& pairs) {
    if (wholeKind == KindLocality)
        return LocRecnosFromSynRecnos(values, pairs);
    pairs.clear();
    for (int c : values)
        pairs.emplace_back(c, wholeKind == KindTown ? (c < 0 ? -c : c) : 0);
    return 0;
}

// From each word i a phrase grows word by word to at most five, and each spelling of it is looked
// up twice: as a whole name and as the beginning of one. Each look-up with a result adds its own
// token, so one phrase can have several tokens of the same kind. In locality mode the names that
// contain word i further on are added afterwards.
int NameFinders::LookForNamesByTstIndex(TstIndexFile& index, int wholeKind, int beginningKind, bool localityMode) {
    if (!index.IsLoaded())
        return ERR_ANZSEARCH_INDEX_MISSING;
    std::vector<int> buffer(kSearchIndexLimit);
    const int n = WordCount();
    for (int i = 0; i < n; ++i) {
        std::vector<std::string> candidates;
        // Candidates from position m on get a blank behind them in the beginning search, so their
        // last word must be complete in the name found.
        size_t m = 1;
        for (int j = 1; j <= 5 && i + j - 1 < n; ++j) {
            const int q = i + j - 1;
            const std::string& w = Word(q);
            std::vector<std::string> variants{w};
            // A word glued to a neighbour is only a piece of what was typed, so it gets no
            // variants of its own.
            if (!Glued(q) && !GluedAfter(q))
                for (std::string& v : LocalityWordVariants(w))
                    variants.push_back(std::move(v));
            if (j == 1) {
                candidates = variants;
                m = 1;
            } else {
                // Leaves only the longer phrases out. The shorter ones from this start have their
                // tokens already.
                if (BreaksNames(words.separators[static_cast<size_t>(q)]))
                    break;
                // Glued words are joined without a blank, so 12 and A become 12A. Each candidate
                // is extended in place and none is added.
                if (Glued(q)) {
                    for (std::string& c : candidates)
                        c += w;
                    m = candidates.size();
                } else {
                    // The count is fixed before the loop because the loop appends to the same
                    // vector. Each candidate is first copied with each variant and only then takes
                    // the typed word itself, since the copies need its old text. Two candidates
                    // and a word with one variant besides itself make four.
                    const size_t count = candidates.size();
                    for (size_t k = 0; k < count; ++k) {
                        for (size_t v = 1; v < variants.size(); ++v)
                            candidates.push_back(candidates[k] + " " + variants[v]);
                        candidates[k] += " " + w;
                    }
                    m = count + 1;
                }
            }
            for (size_t k = 0; k < candidates.size(); ++k) {
                const std::string& t = candidates[k];
                // Up to three characters must match exactly. Longer text goes to the near search,
                // with a limit of 1 below nine characters and 2 from nine on: KEW is searched
                // exactly, KILDA with 1, MELBOURNE with 2.
                int found = t.size() > 3 ? index.NearSearch(t.c_str(), buffer.data(), kSearchIndexLimit, true,
                                                            t.size() < 9 ? 1 : 2, true, nullptr)
                                         : index.Search(t.c_str(), buffer.data(), kSearchIndexLimit);
                // Copied out now because the beginning search below writes into the same buffer. A
                // negative return counts as nothing found.
                const std::vector<int> whole(buffer.begin(), buffer.begin() + std::max(0, found));
                std::vector<TokenMatch> pairs;
                if (!whole.empty()) {
                    if (int rc = RecnosFromSecondfileRecnos(wholeKind, whole, pairs))
                        return rc;
                    tokens.emplace_back(i, j, wholeKind, pairs, found > kSearchTooMany);
                }
                // The blank makes the last word of the key complete: "ST " finds ST KILDA but not
                // STANMORE. It is also added when the next word is glued on, as the phrase then
                // stops inside a typed run.
                const std::string key = k >= m || GluedAfter(q) ? t + " " : t;
                found = (cache ? *cache : own).BeginWith(db, index, key, buffer.data(), kSearchIndexLimit);
                std::vector<int> beginning(buffer.begin(), buffer.begin() + std::max(0, found));
                // A whole name is also a beginning of itself, so it would otherwise be listed
                // under both kinds for this spelling.
                RemoveListedValues(beginning, whole);
                if (!beginning.empty()) {
                    if (int rc = RecnosFromSecondfileRecnos(wholeKind, beginning, pairs))
                        return rc;
                    tokens.emplace_back(i, j, beginningKind, pairs, found > kSearchTooMany);
                }
            }
        }
        // Runs after the phrases of word i, because the removal of duplicates compares all
        // locality tokens that start there, those found by words included.
        if (localityMode) {
            if (!Glued(i) && !GluedAfter(i) && Word(i).size() > 1)
                if (int rc = LookForLocalitiesByWords(i))
                    return rc;
            RemoveDuplicateLocalities(i);
        }
    }
    return 0;
}

// All that is kept belongs to one data set, known by its path, and a new path empties it. Entries
// and hits point into names, so the maps must be emptied together. Pointers handed out earlier are
// not valid after such a change.
void LocalityWordCache::ForSet(PafDb& db) {
    if (set != db.ArfPath()) {
        entriesByKey.clear();
        hitsByWord.clear();
        hitsKept = 0;
        beginnings.clear();
        names.clear();
        set = db.ArfPath();
    }
}

// Gives the name behind an index value, reading it on first use: a locality for a value above 0, a
// synonym with the locality it names for one below. The value 0 reads nothing and gets an empty
// name. A failed read keeps nothing, so the next call tries again. Callers must have called ForSet
// first.
int LocalityWordCache::Named(PafDb& db, int32_t c, const Name*& named) {
    auto found = names.find(c);
    if (found == names.end()) {
        PafRec rec;
        Name name{c, std::string()};
        if (c > 0) {
            if (int rc = db.ReadLocalityRec(c, rec))
                return rc;
            name.name = PlainLocalityName(rec.Locality.LocalityName);
        } else if (c < 0) {
            if (int rc = db.ReadSynonymRec(-static_cast<long>(c), rec, false))
                return rc;
            name.name = rec.Synonym.Synonym;
            name.locality = static_cast<int32_t>(rec.Synonym.LocalityRecno);
        }
        found = names.emplace(c, std::move(name)).first;
    }
    named = &found->second;
    return 0;
}

int LocalityWordCache::BeginWith(PafDb& db, TstIndexFile& index, const std::string& prefix, int* records,
                                 int capacity) {
    ForSet(db);
    // The index is part of the key because the same prefix is searched in several of them, and the
    // capacity because it limits how much of a result was stored. The caller's array needs room
    // for that capacity.
    Beginning key{&index, capacity, prefix};
    const auto kept = beginnings.find(key);
    if (kept != beginnings.end()) {
        std::copy(kept->second.begin(), kept->second.end(), records);
        return static_cast<int>(kept->second.size());
    }
    const int found = index.SearchBeginWith(prefix.c_str(), records, capacity);
    // Results shorter than kBeginningsFrom are searched again each time. Once kBeginningsKept
    // results are held no more are added, and none is dropped until the data set changes.
    if (found >= kBeginningsFrom && beginnings.size() < kBeginningsKept)
        beginnings.emplace(std::move(key), std::vector<int>(records, records + found));
    return found;
}

int LocalityWordCache::SynonymLocality(PafDb& db, long synonym, int32_t& locality) {
    ForSet(db);
    const Name* named = nullptr;
    // Negated back into an index value, so synonyms and localities share one map without clashing:
    // synonym 5 is kept under -5, locality 5 under 5.
    if (int rc = Named(db, -static_cast<int32_t>(synonym), named))
        return rc;
    locality = named->locality;
    return 0;
}

// Collects the entries whose key starts with the given bytes, together with their names, and keeps
// the list under those bytes. keyLength must not exceed 6, the size of the key buffer. On an error
// out stays null and no list is kept.
int LocalityWordCache::Entries(PafDb& db, const unsigned char* key, size_t keyLength,
                               const std::vector<Entry>*& out) {
    out = nullptr;
    ForSet(db);
    const std::string wanted(reinterpret_cast<const char*>(key), keyLength);
    auto found = entriesByKey.find(wanted);
    if (found == entriesByKey.end()) {
        std::vector<int32_t> values;
        DbIndex& index = db.LocalityWordsIndex();
        // Record numbers take two or four bytes depending on the data set. The two-byte form goes
        // through int16_t to keep its sign: 0xFFFB becomes -5 and still marks a synonym.
        const bool narrow = db.LocRecnoBytes() == 2;
        unsigned char entryKey[6] = {}, value[4] = {};
        int64_t position = 0;
        std::memcpy(entryKey, key, keyLength);
        int rc = index.Find(entryKey, value, position, DbIndex::find_next);
        // Walks forward by position while the first keyLength bytes agree, so a short word also
        // takes the longer words it begins.
        while (rc == 0 && std::memcmp(entryKey, key, keyLength) == 0) {
            values.push_back(narrow ? static_cast<int16_t>(ReadLittleEndian16(value))
                                    : static_cast<int32_t>(ReadLittleEndian32(value)));
            rc = index.FindByPos(++position, entryKey, value);
        }
        // Not found only means that the walk has ended or that nothing matched. An empty list is
        // then kept like any other, so a word without entries is not searched again.
        if (rc != 0 && rc != DBINDEX_NOT_FOUND)
            return rc;
        // The names are kept beside the entries (their addresses stay put
        // as names are added), so a key met again costs no look-ups.
        std::vector<Entry> entries;
        entries.reserve(values.size());
        for (const int32_t c : values) {
            const Name* named = nullptr;
            if (int rc2 = Named(db, c, named))
                return rc2;
            entries.push_back({c, named->locality, &named->name});
        }
        found = entriesByKey.emplace(wanted, std::move(entries)).first;
    }
    out = &found->second;
    return 0;
}

// Finds the places where a word starts inside locality names, apart from their very beginning. out
// points either to kept hits or to scratch, so scratch must live as long as out is used. nz
// belongs to the key because the test for common words depends on it.
int LocalityWordCache::WordHits(PafDb& db, const std::string& w, bool nz, std::vector<Hit>& scratch,
                                const std::vector<Hit>*& out) {
    out = nullptr;
    ForSet(db);
    std::pair<bool, std::string> wanted(nz, w);
    const auto kept = hitsByWord.find(wanted);
    if (kept != hitsByWord.end()) {
        out = &kept->second;
        return 0;
    }
    unsigned char key[6] = {};
    // Only six letters go into the key, so SPRINGVALE and SPRINGFIELD share the entries of SPRING.
    // The search for the full word in each name below tells them apart.
    const size_t keyLength = std::min<size_t>(w.size(), 6);
    std::memcpy(key, w.data(), keyLength);
    const std::vector<Entry>* entries = nullptr;
    if (int rc = Entries(db, key, keyLength, entries))
        return rc;
    std::vector<Hit> hits;
    const bool digits = HasDigit(w);
    for (const Entry& entry : *entries) {
        const std::string& name = *entry.name;
        bool beginsWithWord = false;
        // Looks at each occurrence in the name. One at position 0 is noted but gives no hit, since
        // the phrase search finds names by their beginning. One without a blank before it lies
        // inside another word and is passed over.
        for (size_t at = name.find(w); !name.empty() && at != std::string::npos; at = name.find(w, at + 1)) {
            if (at == 0) {
                beginsWithWord = true;
                continue;
            }
            if (name[at - 1] != ' ')
                continue;
            const size_t after = at + w.size();
            // A word with a digit must be whole in the name, so 12 does not match 123. A word of
            // letters may be just the beginning of one, as KIL is in ST KILDA.
            if (digits && after < name.size() && name[after] != ' ')
                continue;
            // Says whether this word may stand for the name by itself. It may not when the name
            // also begins with it, or when the text from here on counts as common. Such a hit is
            // still recorded, because a phrase of two or more words can use it.
            const bool alone = !beginsWithWord && !IsCommonLocalityWord(std::string_view(name).substr(at), nz);
            hits.push_back({entry.value, entry.locality, entry.name, static_cast<uint32_t>(at), alone});
        }
    }
    // Hits are kept only for words with a long entry list, and only within limits on the number of
    // words and on the hits in total.
    if (entries->size() >= static_cast<size_t>(kBeginningsFrom) && hitsByWord.size() < kWordsKept &&
        hitsKept + hits.size() <= kHitsKept) {
        // Counted before the move below, which empties the list. ForSet sets the sum back to 0
        // when it drops the hits.
        hitsKept += hits.size();
        out = &hitsByWord.emplace(std::move(wanted), std::move(hits)).first->second;
    } else {
        scratch = std::move(hits);
        out = &scratch;
    }
    return 0;
}

// Adds tokens for localities that contain word i after their first word, as KILDA finds ST KILDA,
// and extends them over the words that follow. All matches of one phrase length go into one token.
int NameFinders::LookForLocalitiesByWords(int i) {
    const std::string& w = Word(i);
    std::vector<LocalityWordCache::Hit> scratch;
    const std::vector<LocalityWordCache::Hit>* hits = nullptr;
    if (int rc = (cache ? *cache : own).WordHits(db, w, nz, scratch, hits))
        return rc;
    std::vector<TokenMatch> lists[6];  // by phrase length 1-5
    // The word with the next one to four words, made once for all entries.
    std::string phrases[5];
    phrases[0] = w;
    int phraseCount = 1;
    // Words are joined by one blank, the form in which PlainLocalityName leaves the locality
    // names, so a name stored with a hyphen can match too.
    for (; phraseCount <= 4 && i + phraseCount < WordCount(); ++phraseCount)
        phrases[phraseCount] = phrases[phraseCount - 1] + " " + Word(i + phraseCount);
    for (const LocalityWordCache::Hit& hit : *hits) {
        if (hit.alone)
            lists[1].emplace_back(hit.value, hit.locality);
        for (int more = 1; more < phraseCount; ++more) {
            // Each longer phrase begins with the shorter one, so once one is missing from the name
            // the rest must be missing as well.
            if (hit.name->find(phrases[more], hit.at) == std::string::npos)
                break;
            lists[more + 1].emplace_back(hit.value, hit.locality);
        }
    }
    for (int length = 1; length <= 5; ++length)
        if (!lists[length].empty())
            tokens.emplace_back(i, length, KindLocalityByWord, lists[length], false);
    return 0;
}

// Drops a synonym's match when a token over the same words already matches its locality directly.
// With a direct (12, 12) in the group, (-5, 12) goes and (-6, 40) stays. Phrase lengths are
// handled apart, so a match over one word removes nothing from a phrase of two.
void NameFinders::RemoveDuplicateLocalities(int i) {
    auto isLocality = [](int kind) {
        return kind == KindLocality || kind == KindLocalityBeginning || kind == KindLocalityByWord;
    };
    std::vector<int32_t> direct;
    for (int length = 1; length <= 5; ++length) {
        direct.clear();
        // Whether the pass below can drop anything: a synonym's entry, or a
        // list that is empty already.
        bool droppable = false;
        for (const SearchToken& t : tokens) {
            if (t.firstWord == i && t.wordCount == length && isLocality(t.kind)) {
                droppable = droppable || t.matches.empty();
                for (const TokenMatch& m : t.matches) {
                    if (m.first > 0)
                        direct.push_back(m.first);
                    else if (m.first < 0)
                        droppable = true;
                }
            }
        }
        if (direct.empty() || !droppable)
            continue;
        // A common word's entries run to hundreds: looked up by halves.
        std::sort(direct.begin(), direct.end());
        // k moves on only when the token stays, because an erase brings the next token to the same
        // position.
        for (size_t k = 0; k < tokens.size();) {
            SearchToken& t = tokens[k];
            if (t.firstWord == i && t.wordCount == length && isLocality(t.kind)) {
                auto& list = t.matches;
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [&](const TokenMatch& m) {
                                              return m.first < 0 &&
                                                     std::binary_search(direct.begin(), direct.end(), m.second);
                                          }),
                           list.end());
                // A token whose matches are all gone is removed as a whole.
                if (list.empty()) {
                    tokens.erase(tokens.begin() + static_cast<long>(k));
                    continue;
                }
            }
            ++k;
        }
    }
}

// Builds phrases as the locality search does, with two differences. The results of all spellings
// of a phrase are merged, so it adds at most one whole and one beginning token, and the mark typed
// between two words gives further spellings.
int NameFinders::LookForStreetNames() {
    TstIndexFile& index = db.StreetIndex();
    if (!index.IsLoaded())
        return ERR_ANZSEARCH_INDEX_MISSING;
    using Rules = TstIndexFile::Tree::SearchRules;
    std::vector<int> buffer(kSearchIndexLimit);
    const int n = WordCount();
    for (int i = 0; i < n; ++i) {
        // Set anew for each start word. NoAlpha, once added for a word in the phrase, stays for
        // the longer phrases from the same start.
        int rulesFlags = Rules::FirstCharMustMatch | Rules::NoNumbers;
        std::vector<std::string> candidates;
        size_t m = 1;
        for (int j = 1; j <= 5 && i + j - 1 < n && !Word(i + j - 1).empty(); ++j) {
            const int q = i + j - 1;
            const std::string& w = Word(q);
            std::vector<std::string> variants{w};
            if (!Glued(q) && !GluedAfter(q))
                for (std::string& v : StreetWordVariants(w))
                    variants.push_back(std::move(v));
            if (variants.size() >= 2 && w[0] >= '0' && w[0] <= '9')
                rulesFlags |= Rules::NoAlpha;
            if (j == 1) {
                candidates = variants;
                m = 1;
            } else {
                const std::string& separator = words.separators[static_cast<size_t>(q)];
                if (BreaksNames(separator))
                    break;
                // Glued words are tried both joined and apart, so 12 and A give 12A and 12 A.
                if (Glued(q)) {
                    const size_t count = candidates.size();
                    for (size_t k = 0; k < count; ++k) {
                        candidates.push_back(candidates[k] + " " + w);
                        candidates[k] += w;
                    }
                    // Taken before the spelled ordinals are added, so these lie from m on and
                    // their beginning search gets the blank, unlike the joined and split forms.
                    m = candidates.size();
                    AddSpelledOrdinalVariants(candidates, Word(q - 1), w);
                } else {
                    const size_t first = separator.find_first_not_of(' ');
                    const size_t last = separator.find_last_not_of(' ');
                    // The single mark between the words, blanks around it ignored: " - " gives a
                    // hyphen. It is 0 when there are only blanks or more than one mark, as in
                    // "--".
                    const char c = first != std::string::npos && first == last ? separator[first] : 0;
                    const size_t count = candidates.size();
                    m = count;
                    for (size_t k = 0; k < count; ++k) {
                        // A copy, because the appends below may move the vector's storage. A name
                        // can be stored with its mark written in different ways, so WAGGA-WAGGA is
                        // tried with the hyphen, with blanks around the hyphen and with a blank
                        // alone.
                        const std::string base = candidates[k];
                        if (c == '.') {
                            candidates.push_back(base + "." + w);
                            candidates.push_back(base + ". " + w);
                            m += 2;
                        } else if (c == '-') {
                            candidates.push_back(base + "-" + w);
                            candidates.push_back(base + " - " + w);
                            m += 2;
                        } else if (c == '\'') {
                            candidates.push_back(base + "'" + w);
                            m += 1;
                        }
                        for (size_t v = 1; v < variants.size(); ++v) {
                            candidates.push_back(base + " " + variants[v]);
                            if (c)
                                candidates.push_back(base + c + variants[v]);
                        }
                        candidates[k] += " " + w;
                    }
                }
            }
            if (GluedAfter(q))
                continue;  // the name cannot end inside a glued run
            std::vector<int> whole, beginning;
            bool wholeTooMany = false, beginningTooMany = false;
            for (size_t k = 0; k < candidates.size(); ++k) {
                const std::string& t = candidates[k];
                int found;
                if (t.size() > 3) {
                    Rules rules(rulesFlags, t.size() < 9 ? 1 : 2);
                    found = index.NearSearchWithRules(t.c_str(), buffer.data(), kSearchIndexLimit, rules);
                } else {
                    found = index.Search(t.c_str(), buffer.data(), kSearchIndexLimit);
                }
                whole.insert(whole.end(), buffer.begin(), buffer.begin() + std::max(0, found));
                // One spelling with too many results marks the whole phrase, even if the merged
                // list turns out shorter.
                wholeTooMany = wholeTooMany || found > kSearchTooMany;
                const std::string key = k >= m ? t + " " : t;
                found = (cache ? *cache : own).BeginWith(db, index, key, buffer.data(), kSearchIndexLimit);
                beginning.insert(beginning.end(), buffer.begin(), buffer.begin() + std::max(0, found));
                beginningTooMany = beginningTooMany || found > kSearchTooMany;
            }
            // Several spellings can find the same record, so the merged lists are made unique.
            // With one spelling they stay in the order of the index.
            if (candidates.size() > 1) {
                SortUnique(whole);
                SortUnique(beginning);
            }
            std::vector<TokenMatch> pairs;
            if (!whole.empty()) {
                if (int rc = GroupRecnosFromAltRecnos(whole, pairs))
                    return rc;
                tokens.emplace_back(i, j, KindStreet, pairs, wholeTooMany);
                // Compared by index value and before the beginnings are resolved, so no alternate
                // record is read for a value that is dropped. One street group can still appear
                // under both kinds through two different names.
                RemoveListedValues(beginning, whole);
            }
            if (!beginning.empty()) {
                if (int rc = GroupRecnosFromAltRecnos(beginning, pairs))
                    return rc;
                tokens.emplace_back(i, j, KindStreetBeginning, pairs, beginningTooMany);
            }
        }
    }
    return 0;
}

namespace {

// A place where a building or POI name may start, with the parts before it.
struct NameStart {
    int word = 0;
    // Bits of the parts passed on the way to this word, so that no part is used twice on one path.
    unsigned consumed = 0;
};
// The building search uses the first three bits, the search for points of interest the other
// three.
enum : unsigned { UsedFlatType = 1, UsedFlatNumber = 2, UsedLevel = 4, UsedPostcode = 8, UsedLocality = 16,
                  UsedPlace = 32 };

// A word can be reached along several paths. It is kept once for each set of used parts, because
// that set decides what may still follow.
void AddStart(std::vector<NameStart>& starts, int word, unsigned consumed) {
    for (const NameStart& s : starts)
        if (s.word == word && s.consumed == consumed)
            return;
    starts.push_back({word, consumed});
}

// Pieces of a text cut at any of the separators; empty pieces kept or not.
std::vector<std::string> Pieces(const char* text, const char* separators, bool keepEmpty) {
    // With blank and dot as separators, "ST. MARY" gives ST, an empty piece and MARY when empty
    // pieces are kept, and ST and MARY otherwise. The closing zero ends the last piece just as a
    // separator does.
    std::vector<std::string> out;
    std::string piece;
    for (const char* p = text;; ++p) {
        if (*p == 0 || std::strchr(separators, *p)) {
            if (keepEmpty || !piece.empty())
                out.push_back(piece);
            piece.clear();
            if (*p == 0)
                break;
        } else {
            piece.push_back(*p);
        }
    }
    return out;
}

// A prefix longer than the text compares as different, so no length test is needed. An empty
// prefix fits any text.
bool BeginsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool Near(const std::string& a, const std::string& b) {
    bool exact = false;
    return StringsNearlyTheSame(a.c_str(), b.c_str(), exact, true, true);
}

// The semicolons around each word let the search for ";THE;" match whole words only.
const char kPoiStopWords[] = ";BUS;BY;FOR;NEAR;OF;OPP;OPPOSITE;OUTSIDE;STOP;THE;RD;";

}  // namespace

// Looks for building names at the front of the line, where flat and level parts may come first. It
// reads the flat and level tokens found so far, so those must be in the list before this runs.
// Without a building index there is nothing to find, which is not an error.
int NameFinders::LookForBuildingNames() {
    if (!db.HaveBldgWordsIndex())
        return 0;
    const int n = WordCount();
    const size_t count = static_cast<size_t>(n);
    std::vector<NameStart> starts{{0, 0}};
    // Two rounds let flat and level come in either order. In LEVEL 2 UNIT 5 TOWER the first round
    // passes the level up to word 2, and the second passes UNIT and 5 and reaches TOWER at word 4.
    for (int round = 0; round < 2; ++round) {
        const size_t atRoundStart = starts.size();
        // The list grows while it is walked, so a start added here is visited too. This ends
        // because each new start has a bit set that was clear before. The start is copied since an
        // append may move the storage.
        for (size_t s = 0; s < starts.size(); ++s) {
            const NameStart from = starts[s];
            if (!(from.consumed & UsedFlatType))
                for (int len = 1; len <= 2; ++len)
                    if (HaveTokenHere(tokens, count, KindFlatType, from.word, len))
                        AddStart(starts, from.word + len, from.consumed | UsedFlatType);
        }
        for (size_t s = 0; s < starts.size(); ++s) {
            const NameStart from = starts[s];
            if (!(from.consumed & UsedFlatNumber))
                for (int len = 1; len <= 3; ++len)
                    if (HaveTokenHere(tokens, count, KindFlatNumber, from.word, len))
                        AddStart(starts, from.word + len, from.consumed | UsedFlatNumber);
        }
        for (size_t s = 0; s < atRoundStart; ++s) {
            const NameStart from = starts[s];
            if (from.consumed & UsedLevel)
                continue;
            const unsigned used = from.consumed | UsedLevel;
            for (int len = 1; len <= 3; ++len) {
                if (!HaveTokenHere(tokens, count, KindLevelType, from.word, len))
                    continue;
                // The level type alone is a start as well, so a name right after it is tried even
                // when a number could be read there.
                AddStart(starts, from.word + len, used);
                for (int numberLen = 1; numberLen <= 3; ++numberLen)
                    if (HaveTokenHere(tokens, count, KindLevelNumber, from.word + len, numberLen))
                        AddStart(starts, from.word + len + numberLen, used);
            }
            // An ordinal is passed only together with a level type behind it, as in FIRST FLOOR.
            for (int len = 1; len <= 2; ++len)
                if (HaveTokenHere(tokens, count, KindOrdinalLevel, from.word, len))
                    for (int typeLen = 1; typeLen <= 3; ++typeLen)
                        if (HaveTokenHere(tokens, count, KindLevelType, from.word + len, typeLen))
                            AddStart(starts, from.word + len + typeLen, used);
        }
    }
    int furthest = 0;
    for (const NameStart& s : starts)
        furthest = std::max(furthest, s.word);
    // When the parts take up the whole line a start lies behind the last word. With no words the
    // result is -1 and the loop below does not run.
    furthest = std::min(furthest, n - 1);

    DbIndex& index = db.BldgWordsIndex();
    // Tries each word up to the furthest start, not only the starts themselves.
    for (int k = 0; k <= furthest; ++k) {
        const std::string& w = Word(k);
        if (w.size() < 3 || w[0] < 'A' || w[0] > 'Z')
            continue;
        // The last word is treated as possibly unfinished and may match just the beginning of a
        // word in the name. Earlier words must match a whole one.
        const bool last = k == n - 1;
        unsigned char key[8] = {};
        std::memcpy(key, w.data(), std::min<size_t>(w.size(), 6));
        size_t compared = 6;
        // Only the letters typed are compared, so a longer word in the index can match. With three
        // letters the zero after them is compared too, so MAY does not take the entries of
        // MAYFAIR.
        if (last) {
            compared = std::min<size_t>(w.size(), 6);
            if (compared == 3)
                compared = 4;
        }
        std::vector<TokenMatch> lists[6];
        bool tooMany = false;
        unsigned char entryKey[8], value[4] = {};
        std::memcpy(entryKey, key, sizeof key);
        int64_t position = 0;
        int rc = index.Find(entryKey, value, position, DbIndex::find_next);
        while (rc == 0 && std::memcmp(entryKey, key, compared) == 0) {
            // At most 500 matches are kept. The mark is set only when a further entry turns up, so
            // exactly 500 is not yet too many.
            if (lists[1].size() > 499) {
                tooMany = true;
                break;
            }
            const int32_t point = static_cast<int32_t>(ReadLittleEndian32(value));
            // The key comparison has already covered all letters of a last word this short, so the
            // record need not be read.
            if (last && w.size() <= 6) {
                lists[1].emplace_back(point, 0);
            } else {
                PafRec rec;
                if ((rc = db.ReadPointRec(point, rec)) != 0)
                    return rc;
                const std::vector<std::string> pieces = Pieces(rec.Point.BuildingName1, " .-/()", true);
                if (last) {
                    if (std::any_of(pieces.begin(), pieces.end(), [&](const std::string& p) { return BeginsWith(p, w); }))
                        lists[1].emplace_back(point, 0);
                } else {
                    const auto at = std::find(pieces.begin(), pieces.end(), w);
                    if (at != pieces.end()) {
                        lists[1].emplace_back(point, 0);
                        size_t piece = static_cast<size_t>(at - pieces.begin());
                        // The typed words after this one are compared with the next pieces of the
                        // name. A piece that is only begun still counts but ends the phrase: ROYAL
                        // MEL matches ROYAL MELBOURNE HOSPITAL over two words and goes no further.
                        for (int more = 1; more <= 4 && k + more < n && piece + 1 < pieces.size(); ++more) {
                            const std::string& typed = Word(k + more);
                            const std::string& next = pieces[++piece];
                            if (!BeginsWith(next, typed))
                                break;
                            lists[more + 1].emplace_back(point, 0);
                            if (next.size() != typed.size())
                                break;
                        }
                    }
                }
            }
            rc = index.FindByPos(++position, entryKey, value);
        }
        if (rc != 0 && rc != DBINDEX_NOT_FOUND)
            return rc;
        // A longer list is filled only after the shorter ones, so the first empty list ends the
        // loop.
        for (int length = 1; length <= 5 && !lists[length].empty(); ++length)
            tokens.emplace_back(k, length, KindBuilding, lists[length], tooMany);
    }
    return 0;
}

// Works like the building search, but the parts that may come before the name are postcode,
// locality and state, or town in New Zealand, whose tokens must have been found first. The second
// number of a match is the position of its file in poiFiles, as record numbers are only unique
// within a file.
int NameFinders::LookForPointsOfInterest(const std::vector<std::string>& poiFiles) {
    if (poiFiles.empty())
        return 0;
    const int n = WordCount();
    const size_t count = static_cast<size_t>(n);
    std::vector<NameStart> starts{{0, 0}};
    // One round for each part that can be passed, since a round extends only the starts that
    // existed when it began. KEW VIC 3101 HOSPITAL reaches words 1, 2 and 3 in turn.
    for (int round = 0; round < 3; ++round) {
        const size_t before = starts.size();
        for (size_t s = 0; s < before; ++s) {
            const NameStart from = starts[s];
            if (!(from.consumed & UsedPostcode) && HaveTokenHere(tokens, count, KindPostcode, from.word, 1))
                AddStart(starts, from.word + 1, from.consumed | UsedPostcode);
            for (int len = 1; len <= 5; ++len) {
                if (!(from.consumed & UsedLocality))
                    for (int kind : {KindLocality, KindLocalityBeginning, KindLocalityByWord})
                        if (HaveTokenHere(tokens, count, kind, from.word, len))
                            AddStart(starts, from.word + len, from.consumed | UsedLocality);
                if (!(from.consumed & UsedPlace)) {
                    const std::vector<int> kinds = nz ? std::vector<int>{KindTown, KindTownBeginning, KindTownAny}
                                                      : std::vector<int>{KindState};
                    for (int kind : kinds)
                        if (HaveTokenHere(tokens, count, kind, from.word, len))
                            AddStart(starts, from.word + len, from.consumed | UsedPlace);
                }
            }
        }
    }
    int furthest = 0;
    for (const NameStart& s : starts)
        furthest = std::max(furthest, s.word);
    furthest = std::min(furthest, n - 1);

    std::vector<int> buffer(kSearchIndexLimit);
    for (int k = 0; k <= furthest; ++k) {
        const std::string& w = Word(k);
        if (w.size() < 3 || w[0] < 'A' || w[0] > 'Z')
            continue;
        if (std::strstr(kPoiStopWords, (";" + w + ";").c_str())) {
            // A stop word at the last allowed place moves that place on by one, so the name behind
            // it is still tried. OPPOSITE THE LIBRARY goes from word 0 to LIBRARY at word 2.
            if (k == furthest && k + 1 < n)
                ++furthest;
            continue;
        }
        const bool lastWord = k == n - 1;
        std::vector<TokenMatch> lists[6];
        bool tooMany = false;
        for (size_t f = 0; f < poiFiles.size(); ++f) {
            PoiFileInfo poi;
            std::string error;
            // A file that cannot be opened is passed over, and the search goes on with the others.
            if (db.GetPoiFile(poiFiles[f].c_str(), poi, error) != 0 || !poi.database)
                continue;
            std::vector<int> values;
            // The searches below can return the same record, so each is kept once, in the order
            // found. A negative count adds nothing.
            auto addUnique = [&](int found) {
                for (int v = 0; v < found; ++v)
                    if (std::find(values.begin(), values.end(), buffer[static_cast<size_t>(v)]) == values.end())
                        values.push_back(buffer[static_cast<size_t>(v)]);
            };
            if (poi.names && poi.names->IsLoaded()) {
                int found = poi.names->NearSearch(w.c_str(), buffer.data(), kSearchIndexLimit, true,
                                                  w.size() > 3 ? 1 : 0, true, nullptr);
                addUnique(found);
                // The beginning search is left out when the near search alone gave 500 or more.
                // Its capacity is reduced by what is already held, so both together stay within
                // kSearchIndexLimit.
                if (found <= 499) {
                    const std::string key = lastWord ? w : w + " ";
                    found = poi.names->SearchBeginWith(key.c_str(), buffer.data(),
                                                       kSearchIndexLimit - static_cast<int>(values.size()));
                    addUnique(found);
                }
            }
            if (poi.words && poi.words->IsLoaded() && values.size() <= 499)
                addUnique(poi.words->NearSearch(w.c_str(), buffer.data(), kSearchIndexLimit, true, 1, true, nullptr));
            for (int r : values) {
                // A match over one word needs no look at the record. It is read only when more
                // words follow that could lengthen the phrase.
                lists[1].emplace_back(r, static_cast<int32_t>(f));
                if (lastWord)
                    continue;
                Db3RecordHolder rec;
                if (int rc = poi.database->ReadRecord(r, rec))
                    return rc;
                const std::vector<std::string> pieces = Pieces(rec[poi.PoiNameField], " &.,-()", false);
                auto at = std::find(pieces.begin(), pieces.end(), w);
                // A similar piece is taken only when no piece equals the word. If neither is
                // there, the match over one word remains.
                if (at == pieces.end())
                    at = std::find_if(pieces.begin(), pieces.end(), [&](const std::string& p) { return Near(p, w); });
                if (at == pieces.end())
                    continue;
                size_t piece = static_cast<size_t>(at - pieces.begin());
                for (int more = 1; more <= 4 && k + more < n && piece + 1 < pieces.size(); ++more) {
                    const std::string& typed = Word(k + more);
                    const std::string& next = pieces[++piece];
                    // A similar word lets the phrase go on. One that only begins the piece counts
                    // for this length but ends the phrase.
                    if (Near(next, typed)) {
                        lists[more + 1].emplace_back(r, static_cast<int32_t>(f));
                    } else {
                        if (BeginsWith(next, typed))
                            lists[more + 1].emplace_back(r, static_cast<int32_t>(f));
                        break;
                    }
                }
            }
            // Counts the matches of all files together. Once set the mark stays, but the remaining
            // files are still searched.
            if (lists[1].size() > 499)
                tooMany = true;
        }
        for (int length = 1; length <= 5 && !lists[length].empty(); ++length)
            tokens.emplace_back(k, length, KindPoi, lists[length], tooMany);
    }
    return 0;
}
