#pragma once

// Name finders of the AU/NZ free-text search: every run of one to five words
// of a line looked up in the reference file's name indexes (towns or cities
// and lobbies in the New Zealand build, localities, localities by a word
// inside their name, streets), allowing small spelling differences, word
// variants (ST SAINT, MT MOUNT) and a last word typed in part.

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/anz/search/SearchWords.h"
#include "plugins/anz/search/TokenCombinations.h"

class PafDb;
class TstIndexFile;

// An index that a finder needs is not loaded.
constexpr int ERR_ANZSEARCH_INDEX_MISSING = 7001;

// Index searches ask for at most this many record numbers; a token whose
// search returned more than kSearchTooMany of them is marked too many.
constexpr int kSearchIndexLimit = 500;
constexpr int kSearchTooMany = 498;

// The variants of a word of a locality, town or lobby name (SAINT ST, ST
// SAINT and STREET, MT MOUNT, E EAST ...).
std::vector<std::string> LocalityWordVariants(const std::string& word);
// Whether the first word of a text is a common word of locality names
// (NORTH, BEACH, PARK ...; the lists of the two builds differ).
bool IsCommonLocalityWord(std::string_view text, bool nz);
// Whether a typed text begins one of the stop words NORTH SOUTH EAST WEST
// MOUNT ST THE.
bool BeginsStopWord(const std::string& text);
// Penalty bits of a street name typed only as the beginning of the name.
uint64_t StreetPrefixMatchFlags(const std::string& typed);
// Penalty bits of a locality (town: a town or city) typed only as a beginning.
uint64_t LocalityPrefixMatchFlags(const std::string& typed, bool town);

// The entries of the locality words index under the key of a word, and the
// name and locality each entry stands for, kept by one search engine across
// its searches: a word's entries and each name are read once instead of in
// every search. Each engine has its own (threads share nothing); it starts
// afresh for another set. It holds at most the set's locality words index
// and the names of its localities and synonyms, the records of up to
// kBeginningsKept texts that many names of a name index begin with, and the
// places in names of up to kWordsKept typed words (kHitsKept places).
class LocalityWordCache {
public:
    struct Entry {
        int32_t value;            // the index value: a locality, or minus a synonym
        int32_t locality;         // the locality it stands for
        const std::string* name;  // the locality's plain name, or the synonym
    };

    // The entries whose key begins with the key's first keyLength bytes
    // (kept with the cache, valid while it serves the same set); 0 or a read
    // error.
    int Entries(PafDb& db, const unsigned char* key, size_t keyLength, const std::vector<Entry>*& out);

    // A place of a typed word in an entry's name: at a word's beginning past
    // the name's first word (and, for a word with digits, ending there), in
    // entry order and then by place. alone: the word counts on its own there
    // (the name does not begin with it and the word met there is not common).
    struct Hit {
        int32_t value;
        int32_t locality;
        const std::string* name;
        uint32_t at;
        bool alone;
    };
    // The places of a word in the names of the entries under its key. Kept
    // for up to kWordsKept words with kBeginningsFrom entries or more, where
    // walking every name again costs the most, kHitsKept places in all (a
    // few tens of megabytes); else made in scratch. 0 or a read error.
    int WordHits(PafDb& db, const std::string& word, bool nz, std::vector<Hit>& scratch,
                 const std::vector<Hit>*& out);
    static constexpr size_t kWordsKept = 4096;
    static constexpr size_t kHitsKept = size_t{1} << 20;

    // The locality a synonym record names, read once per set; 0 or a read error.
    int SynonymLocality(PafDb& db, long synonym, int32_t& locality);

    // index.SearchBeginWith(prefix, records, capacity), the answer kept where
    // kBeginningsFrom records or more came back: walking every name below a
    // common beginning (NORTH, ST) costs far more than copying its records.
    int BeginWith(PafDb& db, TstIndexFile& index, const std::string& prefix, int* records, int capacity);
    static constexpr size_t kBeginningsKept = 4096;
    static constexpr int kBeginningsFrom = 64;

private:
    struct Name {
        int32_t locality;
        std::string name;
    };
    void ForSet(PafDb& db);
    // The name of an index value (a locality, or minus a synonym), read once.
    int Named(PafDb& db, int32_t value, const Name*& named);

    std::string set;
    std::map<std::string, std::vector<Entry>> entriesByKey;
    std::map<std::pair<bool, std::string>, std::vector<Hit>> hitsByWord;
    size_t hitsKept = 0;
    struct Beginning {
        const TstIndexFile* index;
        int capacity;
        std::string prefix;
        bool operator<(const Beginning& o) const {
            return index != o.index ? std::less<const TstIndexFile*>()(index, o.index)
                   : capacity != o.capacity ? capacity < o.capacity
                                            : prefix < o.prefix;
        }
    };
    std::map<Beginning, std::vector<int>> beginnings;
    std::unordered_map<int32_t, Name> names;  // by index value
};

// The name finders of one search over a reference database.
class NameFinders {
public:
    NameFinders(PafDb& db, const SearchWords& words, std::vector<SearchToken>& tokens, bool nz,
                LocalityWordCache* cache = nullptr)
        : db(db), words(words), tokens(tokens), nz(nz), cache(cache) {}

    // Names of one tolerant-search index: whole or near matches as wholeKind,
    // beginnings as beginningKind; in locality mode also localities by a word
    // inside their name, and a locality found by its own name drops the
    // matches of its synonyms in the same words. 0, 7001 or a read error.
    int LookForNamesByTstIndex(TstIndexFile& index, int wholeKind, int beginningKind, bool localityMode);
    // Street names (kinds 12 and 13): 0, 7001 or a read error.
    int LookForStreetNames();
    // Localities with word i inside their name (kind 11): 0 or a read error.
    int LookForLocalitiesByWords(int i);
    // Drops the synonym matches of localities matched directly in the same words.
    void RemoveDuplicateLocalities(int i);
    // Building names (kind 19) from the start of the line, or after the flat
    // and level parts that begin it; nothing when the set has no building
    // words index. 0 or a read error.
    int LookForBuildingNames();
    // Points of interest (kind 18) of the named POI files, from the start of
    // the line or after a postcode, a locality and a state (town); files that
    // cannot be opened are skipped. 0 or a read error.
    int LookForPointsOfInterest(const std::vector<std::string>& poiFiles);

    // Index values as (value, record) pairs: localities through their
    // synonyms (kind 9), towns (kind 3, no read), streets through their
    // alternate names; any other kind as (value, 0).
    int RecnosFromSecondfileRecnos(int wholeKind, const std::vector<int>& values, std::vector<TokenMatch>& pairs);
    int LocRecnosFromSynRecnos(const std::vector<int>& values, std::vector<TokenMatch>& pairs);
    int GroupRecnosFromAltRecnos(const std::vector<int>& values, std::vector<TokenMatch>& pairs);

private:
    bool Glued(int q) const { return q >= 0 && words.GluedToPrevious(static_cast<size_t>(q)); }
    bool GluedAfter(int q) const { return q >= 0 && words.GluedToNext(static_cast<size_t>(q)); }
    int WordCount() const { return static_cast<int>(words.words.size()); }
    const std::string& Word(int q) const { return words.words[static_cast<size_t>(q)]; }

    PafDb& db;
    const SearchWords& words;
    std::vector<SearchToken>& tokens;
    bool nz;
    LocalityWordCache* cache;
    LocalityWordCache own;  // when the engine gives none: for this search only
};
