// Reading records, range searches and finders over an open reference-file set.

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/PafDb.h"

#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/text/CompactCodes.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Reads record n with its tail into buffer; bytes receives the number of bytes
// that the record and its tail left in the buffer.
int ReadRecordBytes(VBase& file, long n, unsigned char* buffer, int size, int tail, int& bytes) {
    int recordLength = 0;
    const int rc = file.ReadRec(n, reinterpret_cast<char*>(buffer), size, tail, &recordLength);
    if (rc)
        return rc;
    // The count is clamped at both ends: a negative record length counts as 0, and the sum never
    // passes the buffer, so a decoder given bytes stays inside it. With size 57 and tail 3, a
    // length of 20 gives 23 and a length of 60 gives 57.
    bytes = std::min(size, std::max(0, recordLength) + tail);
    return 0;
}

// The first 8 characters of a name packed 6 bits a character; unused bits 0.
void PackKey(unsigned char* key, size_t keyBytes, const char* text, size_t characters) {
    // The whole key is zeroed first because a short name fills only its leading bits, and index
    // searches compare all the key bytes. Eight characters need 6 bytes and 32 need 24, so
    // keyBytes and characters must be passed to match.
    std::memset(key, 0, keyBytes);
    const size_t n = std::min(std::strlen(text), characters);
    if (n)
        Compress6(reinterpret_cast<char*>(key), keyBytes, text, n);
}

// The entry of a name index at a position; at position 0 the first entry not
// below the name packed into keyBytes, whose position is then kept.
int FindNameEntry(DbIndex& index, int& position, const char* name, size_t characters, unsigned char* key,
                  size_t keyBytes, unsigned char* value) {
    // A position other than 0 resumes a walk: the name is ignored, and key and value receive
    // whatever entry stands there. The caller must therefore check that the key still belongs to
    // its name.
    if (position != 0)
        return index.FindByPos(position, key, value);
    PackKey(key, keyBytes, name, characters);
    int64_t found = 0;
    const int rc = index.Find(key, value, found, DbIndex::find_next);
    // The position is stored even when the search fails, so callers look at the return code before
    // they use key, value or position.
    position = static_cast<int>(found);
    return rc;
}

// The result always has the full width asked for, so a caller that wants the bare name strips the
// trailing blanks itself.
std::string Unpack(const unsigned char* key, int characters) {
    std::string text(static_cast<size_t>(characters), ' ');
    Decompress6(text.data(), reinterpret_cast<const char*>(key), characters);
    return text;
}

// A text shorter than the prefix compares unequal and gives false; an empty prefix matches every
// text.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Readers

namespace {

// Localities and synonyms together kept decoded at most (about 200 and 60
// bytes each); a set with more decodes them at every read.
constexpr uint64_t kMostDecodedRecords = 100000;

}  // namespace

// Goes to the file without asking the kept records, which is why Decoded can use it to fill them.
// The 3 tail bytes match the width that LocalityFromGroup uses on the same file. On failure the
// error code is returned and the locality is left as it was.
int PafDb::DecodeLocalityRec(long n, LocalityRec& locality) {
    unsigned char buffer[57];
    int bytes = 0;
    const int rc = ReadRecordBytes(oLocalityFile, n, buffer, sizeof(buffer), 3, bytes);
    if (rc)
        return rc;
    locality.ReadCompressed(buffer, bytes, oCodes, iLocRecnoBytes, oVersion.ArfFormat & ArfFormatNzLayout);
    locality.LocalityRecno = static_cast<uint32_t>(n);
    return 0;
}

// The counterpart of DecodeLocalityRec for synonyms. No tail is requested, and the record number
// is stamped from n after decoding.
int PafDb::DecodeSynonymRec(long n, SynonymRec& synonym) {
    unsigned char buffer[52];
    int bytes = 0;
    const int rc = ReadRecordBytes(oSynonymFile, n, buffer, sizeof(buffer), 0, bytes);
    if (rc)
        return rc;
    synonym.ReadCompressed(buffer, bytes, iLocRecnoBytes);
    synonym.SynonymRecno = static_cast<uint32_t>(n);
    return 0;
}

// Answers the kept records, or null when callers must read the file. The state is 0 while
// undecided, 1 when the records are kept and 2 when they are not. The first call after opening
// decides and decodes everything under the mutex; later calls only load the state.
const PafDb::DecodedRecords* PafDb::Decoded() {
    int state = iDecodedState.load(std::memory_order_acquire);
    // Reads while the set opens decode as they go.
    if (state == 0 && !bOpen)
        return nullptr;
    if (state == 0) {
        QZScopedLock lock(oDecodedMutex, true);
        // Another thread may have finished while this one waited, so the state is read again. The
        // lock already orders the memory, so a relaxed load is enough.
        state = iDecodedState.load(std::memory_order_relaxed);
        if (state == 0) {
            const uint64_t synonyms = bHaveSynonyms ? iSynonymCount : 0;
            // The state starts as 2, so a set that is too large or not to be kept is settled once
            // and later calls skip the lock. Exactly 100000 records, say 90000 localities and
            // 10000 synonyms, are still kept; one more is not.
            state = 2;
            if (bKeepDecoded && iLocalityCount + synonyms <= kMostDecodedRecords) {
                auto decoded = std::make_unique<DecodedRecords>();
                decoded->localities.resize(iLocalityCount);
                decoded->localityRead.resize(iLocalityCount);
                // Record numbers start at 1 and the vectors at 0. A failed record is only flagged,
                // not fatal: its readers go back to the file and get the error there.
                // ReadLocalityRec must not be used here, since it would call Decoded again while
                // the state is still 0.
                for (uint64_t i = 0; i < iLocalityCount; ++i)
                    decoded->localityRead[i] = DecodeLocalityRec(static_cast<long>(i + 1), decoded->localities[i]) == 0;
                decoded->synonyms.resize(synonyms);
                decoded->synonymRead.resize(synonyms);
                for (uint64_t i = 0; i < synonyms; ++i)
                    decoded->synonymRead[i] = DecodeSynonymRec(static_cast<long>(i + 1), decoded->synonyms[i]) == 0;
                pDecoded = std::move(decoded);
                state = 1;
            }
            // Stored last: a thread that sees 1 through its acquire load also sees the pointer and
            // the finished vectors.
            iDecodedState.store(state, std::memory_order_release);
        }
    }
    return state == 1 ? pDecoded.get() : nullptr;
}

// Answers the expansion by reference into the word maps, or an empty string for an unknown word.
// The tables for both sections are built on first use under the mutex shared with Decoded, and the
// references hold only as long as the maps are not rebuilt.
const std::string& PafDb::ExpandedStreetWord(bool suffix, std::string_view abbreviation) {
    static const std::string kNone;
    if (!bStreetWordsMade.load(std::memory_order_acquire)) {
        QZScopedLock lock(oDecodedMutex, true);
        if (!bStreetWordsMade.load(std::memory_order_relaxed)) {
            // Each abbreviation with the answer of its first entry, as the
            // code records' own search gives it.
            for (const bool suffixes : {false, true}) {
                const int section = suffixes ? CodeRecs::StreetSuffixes : CodeRecs::StreetTypes;
                StreetWords& words = suffixes ? oStreetSuffixWords : oStreetTypeWords;
                words.clear();
                for (int i = 1; i <= oCodes.Count(section); ++i) {
                    const char* word = oCodes.Abbreviated(section, static_cast<unsigned>(i));
                    if (!words.count(word))
                        words.emplace(word, suffixes ? oCodes.ExpandStreetSuffix(word) : oCodes.ExpandStreetType(word));
                }
                (suffixes ? oPackedSuffixWords : oPackedTypeWords).Make(words);
            }
            // Set only after both maps and both packed tables are complete, because readers that
            // see it use them without the lock.
            bStreetWordsMade.store(true, std::memory_order_release);
        }
    }
    // Words of up to 8 characters fit one 64-bit number and are all in the packed table, so a miss
    // there is final. Longer words exist only in the map.
    if (abbreviation.size() <= 8) {
        const std::string* answer = (suffix ? oPackedSuffixWords : oPackedTypeWords).Find(abbreviation);
        return answer ? *answer : kNone;
    }
    const StreetWords& words = suffix ? oStreetSuffixWords : oStreetTypeWords;
    const auto found = words.find(abbreviation);
    return found == words.end() ? kNone : found->second;
}

// Builds an open-addressing table over the short words of a map. The answers point at the map's
// own strings, so the map must outlive the table and stay unchanged while it is used.
void PafDb::PackedWords::Make(const StreetWords& words) {
    Clear();
    size_t held = 0;
    for (const auto& [word, answer] : words)
        held += word.size() <= 8;
    // At most half the slots taken, so that every probe ends at an empty one.
    size_t size = 2;
    // Size and shift move together so that size is always 2 to the power of 64 - shift, which
    // keeps a slot taken from the top bits inside the table. Five short words need 12 slots: the
    // size grows 2, 4, 8, 16 and the shift ends at 60.
    shift = 63;
    while (size < 2 * held + 2) {
        size *= 2;
        --shift;
    }
    keys.assign(size, 0);
    lengths.assign(size, 0);
    answers.assign(size, nullptr);
    const size_t mask = size - 1;
    for (const auto& [word, answer] : words) {
        if (word.size() > 8)
            continue;
        const uint64_t packed = Pack(word);
        size_t at = Slot(packed);
        // Linear probing that wraps at the end through the mask. No test for an equal key is
        // needed, since the words of a map are distinct.
        while (lengths[at])
            at = (at + 1) & mask;
        keys[at] = packed;
        // The length is stored plus one, so 0 can mean an empty slot and even an empty word marks
        // its slot as taken.
        lengths[at] = static_cast<unsigned char>(word.size() + 1);
        answers[at] = &answer;
    }
}

// Answers from the kept records alone: entry 7 is locality 7 and entry -7 is synonym 7. False
// means that memory cannot answer, with both pointers untouched; it does not prove that the record
// is absent. The pointers lead into the kept records and must not outlive them.
bool PafDb::DecodedNameAndState(long entry, const char*& name, const char*& state) {
    const DecodedRecords* decoded = Decoded();
    if (!decoded)
        return false;
    // Guards both paths below: number 0, a number past the end and a record that failed to decode
    // all give null.
    auto locality = [&](uint64_t n) -> const LocalityRec* {
        if (n < 1 || n > decoded->localities.size() || !decoded->localityRead[static_cast<size_t>(n - 1)])
            return nullptr;
        return &decoded->localities[static_cast<size_t>(n - 1)];
    };
    if (entry >= 0) {
        const LocalityRec* l = locality(static_cast<uint64_t>(entry));
        if (!l)
            return false;
        name = l->LocalityName;
        state = l->State;
        return true;
    }
    const uint64_t n = static_cast<uint64_t>(-entry);
    if (!bHaveSynonyms || n < 1 || n > decoded->synonyms.size() || !decoded->synonymRead[static_cast<size_t>(n - 1)])
        return false;
    const SynonymRec& synonym = decoded->synonyms[static_cast<size_t>(n - 1)];
    // A synonym takes its state from the locality it refers to, so it can be answered only if that
    // locality was decoded too.
    const LocalityRec* l = locality(synonym.LocalityRecno);
    if (!l)
        return false;
    name = synonym.Synonym;
    state = l->State;
    return true;
}

// Copies the kept record when there is one and otherwise decodes from the file. Only the locality
// part of rec is touched, so a caller can build up a record from several reads.
int PafDb::ReadLocalityRec(long n, PafRec& rec) {
    const DecodedRecords* decoded = Decoded();
    if (decoded && n >= 1 && static_cast<uint64_t>(n) <= decoded->localities.size() &&
        decoded->localityRead[static_cast<size_t>(n - 1)]) {
        const LocalityRec& kept = decoded->localities[static_cast<size_t>(n - 1)];
        if (oVersion.ArfFormat & ArfFormatNzLayout) {
            rec.Locality = kept;
        } else {
            // The Australian layout carries no lobby or rural delivery: the
            // part keeps its own.
            char lobby[sizeof(rec.Locality.LobbyName)], rd[sizeof(rec.Locality.RdNumber)];
            // The assignment below replaces the whole part, so both fields are saved first and put
            // back after it.
            std::memcpy(lobby, rec.Locality.LobbyName, sizeof(lobby));
            std::memcpy(rd, rec.Locality.RdNumber, sizeof(rd));
            rec.Locality = kept;
            std::memcpy(rec.Locality.LobbyName, lobby, sizeof(lobby));
            std::memcpy(rec.Locality.RdNumber, rd, sizeof(rd));
        }
        return 0;
    }
    return DecodeLocalityRec(n, rec.Locality);
}

// Groups are kept lazily, in blocks made when first needed. Each slot has a state: 0 empty, 1
// being filled by one thread, 2 ready. No thread waits for another: one that meets state 1 decodes
// the record for itself and does not store it.
int PafDb::ReadGroupRec(long n, PafRec& rec) {
    // The record as first decoded, when it is kept.
    DecodedGroups* block = nullptr;
    unsigned slot = 0;
    bool fill = false;
    if (bOpen && bKeepDecoded && n >= 1 && static_cast<uint64_t>(n) <= iGroupCount && pDecodedGroups) {
        const uint64_t index = static_cast<uint64_t>(n - 1);
        // Record n sits at index n - 1: the quotient picks the block and the remainder the slot,
        // so record kRecords + 1 is slot 0 of the second block.
        std::atomic<DecodedGroups*>& at = pDecodedGroups[index / DecodedGroups::kRecords];
        block = at.load(std::memory_order_acquire);
        if (!block) {
            auto made = std::make_unique<DecodedGroups>();
            DecodedGroups* expected = nullptr;
            // Two threads may both make a block, but only one is installed. The loser finds the
            // winner's pointer in expected and drops its own block; release hands the installed
            // one over to the array.
            if (at.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
                block = made.release();
            else
                block = expected;
        }
        slot = static_cast<unsigned>(index % DecodedGroups::kRecords);
        unsigned char state = block->state[slot].load(std::memory_order_acquire);
        if (state == 2) {
            rec.Group = block->records[slot];
            return 0;
        }
        // Only the thread that moves the slot from 0 to 1 may write it, which keeps two threads
        // from copying into the same record at once.
        fill = state == 0 && block->state[slot].compare_exchange_strong(state, 1, std::memory_order_acquire);
    }
    unsigned char buffer[85];
    int bytes = 0;
    const int rc = ReadRecordBytes(oGroupFile, n, buffer, sizeof(buffer), iGroupPointBytes, bytes);
    if (rc) {
        // A failed read is not kept: the next read tries the file again.
        if (fill)
            block->state[slot].store(0, std::memory_order_release);
        return rc;
    }
    rec.Group.ReadCompressed(buffer, bytes, iGroupPointBytes, oCodes);
    rec.Group.GroupRecno = static_cast<uint32_t>(n);
    if (fill) {
        // The copy must come before the state becomes 2, because readers copy the record without a
        // lock as soon as they see 2. The record number is already set, so the kept copy carries
        // it.
        block->records[slot] = rec.Group;
        block->state[slot].store(2, std::memory_order_release);
    }
    return 0;
}

// With alsoLocality the locality that the synonym refers to is loaded as well. If that second read
// fails, its code is returned while the synonym part stays filled.
int PafDb::ReadSynonymRec(long n, PafRec& rec, bool alsoLocality) {
    if (!bHaveSynonyms)
        return ERR_PAF_NO_SYNONYM_FILE;
    const DecodedRecords* decoded = Decoded();
    int rc = 0;
    if (decoded && n >= 1 && static_cast<uint64_t>(n) <= decoded->synonyms.size() &&
        decoded->synonymRead[static_cast<size_t>(n - 1)])
        rec.Synonym = decoded->synonyms[static_cast<size_t>(n - 1)];
    else if ((rc = DecodeSynonymRec(n, rec.Synonym)) != 0)
        return rc;
    if (alsoLocality)
        rc = ReadLocalityRec(static_cast<long>(rec.Synonym.LocalityRecno), rec);
    return rc;
}

// Works like ReadSynonymRec, except that alternative streets are not kept and so are decoded at
// every read. With alsoGroup the group they refer to comes through ReadGroupRec and its kept
// blocks.
int PafDb::ReadAlternRec(long n, PafRec& rec, bool alsoGroup) {
    if (!bHaveAltern)
        return ERR_PAF_NO_ALTERN_FILE;
    unsigned char buffer[65];
    int bytes = 0;
    int rc = ReadRecordBytes(oAlternFile, n, buffer, sizeof(buffer), 0, bytes);
    if (rc)
        return rc;
    rec.AlternStreet.ReadCompressed(buffer, bytes, oCodes);
    rec.AlternStreet.AlternRecno = static_cast<uint32_t>(n);
    if (alsoGroup)
        rc = ReadGroupRec(static_cast<long>(rec.AlternStreet.GroupRecno), rec);
    return rc;
}

int PafDb::ReadFixedPointBytes(long n, unsigned char* fixed) {
    // Fixed parts are 7 bytes each, after 4 leading bytes: point 1 is at offset 4 and point 2 at
    // 11. n is not checked here, so the caller must have done that.
    return oPointFile.Read(fixed, static_cast<int>(7 * static_cast<int64_t>(n) - 3), 7);
}

// A point comes from one of two layouts: a single record in the GNAF file, or a 7-byte fixed part
// with an optional variable part elsewhere in the point file. The number is checked first because
// the fixed part is located by arithmetic alone.
int PafDb::ReadPointRec(long n, PafRec& rec) {
    if (n < 1 || static_cast<uint64_t>(n) > iPointCount)
        return ERR_READPOINT_INVALID_RECNO;
    int rc;
    if (bGnaf) {
        unsigned char buffer[255];
        int bytes = 0;
        if ((rc = ReadRecordBytes(oGnafPointFile, n, buffer, sizeof(buffer), 0, bytes)) != 0)
            return rc;
        rec.Point.ReadGnafCompressed(buffer, bytes, oCodes);
    } else {
        unsigned char fixed[7];
        if ((rc = ReadFixedPointBytes(n, fixed)) != 0)
            return rc;
        bool variable = false;
        unsigned offset = 0;
        // The fixed part tells whether a variable part exists and where it starts. The same 7
        // bytes are passed on later, since decoding the variable part needs them too.
        rec.Point.ReadFixedCompressed(fixed, variable, offset);
        if (variable) {
            unsigned char buffer[116];
            // The file stores the count only when it shortens a read at its end.
            int bytes = sizeof(buffer);
            // The sum is formed in 64 bits and checked before it is narrowed, because the file
            // takes an int offset.
            const uint64_t at = iVariablePartBase + offset;
            if (at > static_cast<uint64_t>(INT_MAX))
                return ERR_READPOINT_INVALID_RECNO;
            if ((rc = oPointFile.Read(buffer, static_cast<int>(at), sizeof(buffer), &bytes)) != 0)
                return rc;
            rec.Point.ReadVariableCompressed(buffer, bytes, oCodes, fixed);
        }
    }
    rec.Point.PointRecno = static_cast<unsigned>(n);
    return 0;
}

// Follows point to group to locality and stops at the first error; parts read before the error
// stay in rec. A caller that needs a clean record on failure must clear it.
int PafDb::ReadFullRec(long point, PafRec& rec) {
    int rc = ReadPointRec(point, rec);
    long group = 0;
    if (rc == 0)
        rc = GroupFromPoint(point, group);
    if (rc == 0)
        rc = ReadLocalityAndGroupRec(group, rec);
    return rc;
}

// The group record is read before its locality is looked up, so a bad group number fails without
// the search.
int PafDb::ReadLocalityAndGroupRec(long group, PafRec& rec) {
    int rc = ReadGroupRec(group, rec);
    long locality = 0;
    if (rc == 0)
        rc = LocalityFromGroup(group, locality);
    if (rc == 0)
        rc = ReadLocalityRec(locality, rec);
    return rc;
}

namespace {

// The record whose range holds the number: interpolation over the first
// numbers of the records (ascending), read one at a time.
template <typename ReadFirst>
int InterpolationSearch(long count, uint64_t lastFirst, uint64_t wanted, long& found, ReadFirst readFirst) {
    // The answer always lies between lo and hi. Record 1 is never read: it is taken to start at 1,
    // so a number below the second record's first gives 1, and one past lastFirst gives the last
    // record.
    long lo = 1;
    long hi = count;
    double loValue = 1;
    double hiValue = static_cast<double>(lastFirst);
    while (lo < hi) {
        long mid;
        const double span = hiValue - loValue;
        if (span <= 0) {
            mid = hi;  // nothing to interpolate over
        } else {
            // With firsts 1, 11, 21, 31 and 25 wanted, q is 3 * 24 / 30 = 2.4 and mid is 3; 21 is
            // not above 25, so lo becomes 3. Then q is 0.4, mid is raised to 4, 31 is above 25 and
            // hi drops to 3, the answer.
            double q = (static_cast<double>(hi - lo)) * ((static_cast<double>(wanted) - loValue) / span);
            // A wanted number outside the two values would put the estimate outside the range, so
            // it is limited before the conversion to long.
            q = std::clamp(q, 0.0, static_cast<double>(hi - lo));
            mid = lo + static_cast<long>(q);
        }
        // mid must lie above lo, or a pass that sets lo to mid would change nothing and the loop
        // would not end.
        if (mid <= lo)
            mid = lo + 1;
        if (mid > hi)
            mid = hi;
        uint64_t v = 0;
        const int rc = readFirst(mid, v);
        if (rc)
            return rc;
        if (wanted < v) {
            hi = mid - 1;
            // This value belongs to the record just above the new hi. It only steers the next
            // estimate; the comparisons alone decide the result.
            hiValue = static_cast<double>(v);
        } else {
            lo = mid;
            loValue = static_cast<double>(v);
        }
    }
    found = lo;
    return 0;
}

// Question and answer share one 64-bit word, so a single atomic store replaces both and no reader
// can pair one question with another's answer. Asked 5 and answer 3 give 0x0000000500000003.
uint64_t CachePair(long asked, long answer) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(asked)) << 32) | static_cast<uint32_t>(answer);
}

// The cached answer for the number asked, 0 when the cache holds another.
long FromCache(const std::atomic<uint64_t>& cache, long asked) {
    // All bits set means that nothing is cached yet. Record numbers start at 1, which leaves 0
    // free to signal a miss.
    const uint64_t pair = cache.load(std::memory_order_relaxed);
    if (pair == ~0ull || asked < 0 || asked > 0xFFFFFFFFL || (pair >> 32) != static_cast<uint64_t>(asked))
        return 0;
    return static_cast<long>(pair & 0xFFFFFFFFu);
}

}  // namespace

// Finds the record whose range holds the number asked, remembering the latest answer so that
// repeated questions about one number need no file reads. Threads may overwrite each other's
// entry; that costs only a new search. Failed searches are not cached.
int PafDb::FindRangeRecord(std::atomic<uint64_t>& cache, VBase& file, uint64_t count, uint64_t lastFirst, int width,
                           long asked, long& found) {
    found = FromCache(cache, asked);
    if (found >= 1)
        return 0;
    long n = 0;
    const int rc = InterpolationSearch(static_cast<long>(count), lastFirst, static_cast<uint64_t>(asked), n,
                                       [&](long r, uint64_t& v) { return ReadFirstNumber(file, r, width, v); });
    if (rc)
        return rc;
    found = n;
    cache.store(CachePair(asked, n), std::memory_order_relaxed);
    return 0;
}

// A point does not name its group; the group is the last one whose first point is not above it.
// With groups starting at points 1, 40 and 90, point 57 belongs to group 2.
int PafDb::GroupFromPoint(long point, long& group) {
    return FindRangeRecord(iCachedGroup, oGroupFile, iGroupCount, iLastGroupFirstPoint, iGroupPointBytes, point, group);
}

// The same search one level up: a locality holds the groups from its own first group up to the one
// before the next locality's first.
int PafDb::LocalityFromGroup(long group, long& locality) {
    return FindRangeRecord(iCachedLocality, oLocalityFile, iLocalityCount, iLastLocalityFirstGroup, 3, group, locality);
}

// ---------------------------------------------------------------------------
// Identifiers

// An identifier the index does not hold answers 0 with the cleared record
// (the end record), as a look-up by identifier always has: callers tell a
// miss by the empty record, not by a code. Kept so on purpose.
int PafDb::SearchDpidIndex(long dpid, PafRec& rec) {
    rec.Clear();
    unsigned char key[4];
    WriteBigEndian32(key, static_cast<unsigned int>(dpid));
    unsigned char value[4] = {0, 0, 0, 0};
    int64_t position = 0;
    const int rc = oDpidIndex.Find(key, value, position, DbIndex::find_exact);
    if (rc == DBINDEX_NOT_FOUND)
        return 0;
    if (rc)
        return rc;
    // The record number is taken from the first 3 of the 4 value bytes, highest byte first.
    const long r = static_cast<long>(ReadBigEndian(value, 3));
    // What the number refers to depends on the identifier's range. Without a database name,
    // 30000000 and up are points, 28000000 to 29999999 localities and 26000000 to 27999999 groups;
    // anything lower answers 0 with the cleared record. With a name, every identifier is a point.
    if (oVersion.DatabaseName[0] || dpid >= 30000000)
        return ReadFullRec(r, rec);
    // The Australian PAF set's DPID index also holds street and locality identifiers.
    if (dpid > 27999999)
        return ReadLocalityRec(r, rec);
    if (dpid > 25999999)
        return ReadLocalityAndGroupRec(r, rec);
    return 0;
}

// An unknown identifier answers the end record too (0, cleared record).
int PafDb::SearchAddressIdIndex(const char* id, PafRec& rec) {
    // Kept for comparison with the numeric Dpid. Text without leading digits gives 0, which cannot
    // match because a Dpid of 0 is ruled out below.
    const unsigned long long number = std::strtoull(id, nullptr, 10);
    rec.Clear();
    // This handle both starts the search and, when it comes back, says that no candidates are
    // left. Each value found is only a candidate and counts once the record itself shows the same
    // identifier.
    uint32_t position = HashIndex::iNoHandle;
    for (;;) {
        uint64_t v = 0;
        int rc = oAddrIdIndex.Search(id, position, v);
        if (rc)
            return rc;
        if (v == 0)
            return 0;
        // The low bits tell the kind. An even value is a point at half the value: 14 is point 7.
        // Otherwise the number is a quarter of the value, and the low two bits are 01 for a group
        // and 11 for a locality: 13 is group 3, 15 is locality 3.
        if ((v & 1) == 0) {
            if (v / 2 > static_cast<uint64_t>(INT_MAX))
                return ERR_READPOINT_INVALID_RECNO;
            const long point = static_cast<long>(v / 2);
            if ((rc = ReadPointRec(point, rec)) != 0)
                return rc;
            // Either form of identifier confirms the point: the text must match exactly, the
            // number by value, so leading zeros matter only for the text.
            if ((rec.Point.AddressId[0] && std::strcmp(rec.Point.AddressId, id) == 0) ||
                (rec.Point.Dpid && rec.Point.Dpid == number)) {
                long group = 0;
                if ((rc = GroupFromPoint(point, group)) != 0)
                    return rc;
                return ReadLocalityAndGroupRec(group, rec);
            }
        } else {
            if (v / 4 > static_cast<uint64_t>(INT_MAX))
                return ERR_VBASE_INVALID_RECNO;
            const long r = static_cast<long>(v / 4);
            if ((v & 3) == 1) {
                if ((rc = ReadGroupRec(r, rec)) != 0)
                    return rc;
                if (rec.Group.GroupDID[0] && std::strcmp(rec.Group.GroupDID, id) == 0) {
                    long locality = 0;
                    if ((rc = LocalityFromGroup(r, locality)) != 0)
                        return rc;
                    return ReadLocalityRec(locality, rec);
                }
            } else {
                if ((rc = ReadLocalityRec(r, rec)) != 0)
                    return rc;
                if (rec.Locality.LocalityDID[0] && std::strcmp(rec.Locality.LocalityDID, id) == 0)
                    return 0;
            }
        }
        // The rejected candidate is removed before the next try, so that a search ending without a
        // match leaves the empty record that callers test for.
        rec.Clear();
        if (position == HashIndex::iNoHandle)
            return 0;
    }
}

// The address identifier index goes first when it is open, and the DPID index serves only as the
// fallback.
int PafDb::FindByAddressId(long id, PafRec& rec) {
    if (oAddrIdFile.IsOpen())
        return SearchAddressIdIndex(std::to_string(id).c_str(), rec);
    if (bHaveDpidIndex)
        return SearchDpidIndex(id, rec);
    return ERR_PAF_NO_ADDRESSID_INDEX;
}

int PafDb::FindByAddressId(const char* id, PafRec& rec) {
    if (oAddrIdFile.IsOpen())
        return SearchAddressIdIndex(id, rec);
    if (bHaveDpidIndex) {
        // The DPID index knows only numbers, so a leading non-numeric part is skipped and reading
        // stops at the next non-digit: X12Y3 is looked up as 12. Text without digits is looked up
        // as 0.
        const char* digits = id;
        while (*digits && !(*digits >= '0' && *digits <= '9'))
            ++digits;
        return SearchDpidIndex(std::strtol(digits, nullptr, 10), rec);
    }
    return ERR_PAF_NO_ADDRESSID_INDEX;
}

// ---------------------------------------------------------------------------
// Names

int PafDb::FindLocality(const char* name, bool prefix, PafRec& rec) {
    // Binary search that needs the localities sorted in strcmp order. Records up to a are below
    // the name and those after b are not. For A, C, C, F and C wanted, m is 2 and b becomes 1,
    // then m is 1 and a becomes 1, so record 2, the first C, is the candidate.
    long a = 0;
    long b = static_cast<long>(iLocalityCount);
    int rc;
    while (a < b) {
        // Rounded up so that m is always above a; rounded down, two neighbours would give m equal
        // to a and the loop could stand still.
        const long m = (a + b + 1) / 2;
        if ((rc = ReadLocalityRec(m, rec)) != 0)
            return rc;
        if (std::strcmp(name, rec.Locality.LocalityName) > 0)
            a = m;
        else
            b = m - 1;
    }
    // When every name is below the one wanted, a ends at the count and there is no record after it
    // to test.
    if (static_cast<uint64_t>(a + 1) <= iLocalityCount) {
        if ((rc = ReadLocalityRec(a + 1, rec)) != 0)
            return rc;
        const bool match = prefix ? StartsWith(rec.Locality.LocalityName, name)
                                  : std::strcmp(rec.Locality.LocalityName, name) == 0;
        if (match)
            return 0;
    }
    // The probes have left some other locality in rec. It is cleared because a miss is reported as
    // 0 with an empty name.
    rec.Locality.Clear();
    return 0;
}

// Finds the next street from position on that equals the name or, with prefix, begins with it. An
// empty name on return code 0 means no more. On a match position stays on the entry, so the caller
// adds 1 before asking for the next.
int PafDb::FindByStreet(const char* name, bool prefix, int& position, PafRec& rec) {
    rec.Group.Clear();
    rec.AlternStreet.Clear();
    // An empty name can match nothing exactly, while an empty prefix matches everything and walks
    // the whole index.
    if (!prefix && !name[0])
        return 0;
    const std::string keyText(name, std::min<size_t>(std::strlen(name), 8));
    unsigned char key[6];
    int32_t value = 0;
    unsigned char valueBytes[4];
    int rc = FindNameEntry(oStreetName, position, name, 8, key, sizeof(key), valueBytes);
    while (rc == 0) {
        // The index is in key order, so the first key that no longer begins with the name's 8
        // characters ends the walk. Both parts of rec are clear at this point.
        if (!StartsWith(Unpack(key, 8), keyText))
            return 0;
        value = static_cast<int32_t>(ReadLittleEndian32(valueBytes));
        const char* found;
        // The sign tells the kind: 12 is group 12, and -12 is alternative street 12, which also
        // brings in the group it refers to.
        if (value <= 0) {
            if ((rc = ReadAlternRec(-static_cast<long>(value), rec, true)) != 0)
                return rc;
            found = rec.AlternStreet.AlternateStreetName;
        } else {
            if ((rc = ReadGroupRec(value, rec)) != 0)
                return rc;
            found = rec.Group.StreetName;
        }
        // Keys hold only 8 characters, so longer names that share them, and longer names than an
        // exact one asked for, are told apart here by the full name.
        if (std::strcmp(found, name) == 0 || (prefix && StartsWith(found, name)))
            return 0;
        rec.Group.Clear();
        rec.AlternStreet.Clear();
        ++position;
        rc = oStreetName.FindByPos(position, key, valueBytes);
    }
    return rc == DBINDEX_NOT_FOUND ? 0 : rc;
}

// Gives one street name at a time, with an empty out as the end. The caller advances position
// between calls, and out must have room for 33 bytes: 32 characters and the terminator.
int PafDb::FindStreetNames(const char* prefix, char* out, int& position) {
    out[0] = 0;
    if (!bHaveStreetList)
        return 0;
    unsigned char key[24];
    unsigned char value[2];
    const int rc = FindNameEntry(oStreetList, position, prefix, 32, key, sizeof(key), value);
    if (rc == DBINDEX_NOT_FOUND)
        return 0;
    if (rc)
        return rc;
    // Unpacked names are padded to 32 characters, and the prefix may end in blanks too, so both
    // are stripped before they are compared.
    std::string name = Unpack(key, 32);
    name.erase(name.find_last_not_of(' ') + 1);
    std::string wanted(prefix);
    wanted.erase(wanted.find_last_not_of(' ') + 1);
    if (StartsWith(name, wanted))
        std::memcpy(out, name.c_str(), name.size() + 1);
    return 0;
}

// Matches buildings whose first name begins with the name given. A postcode of 0 accepts any, and
// a match writes its own postcode back; passing the same variable again therefore limits the
// search to that postcode. position is moved on by the caller between matches.
int PafDb::FindBuilding(const char* name, int& position, int& postcode, PafRec& rec) {
    // Position and postcode are reset along with the point, so the next call with the same
    // variables starts over from the beginning.
    auto nothing = [&] {
        position = 0;
        postcode = 0;
        rec.Point.Clear();
        return 0;
    };
    if (!bHaveBldgIndex)
        return nothing();
    const std::string keyText(name, std::min<size_t>(std::strlen(name), 8));
    for (;;) {
        // The name in the first 6 bytes of the key, any postcode after it.
        unsigned char key[8] = {};
        unsigned char value[4];
        int rc = FindNameEntry(oBldg1, position, name, 8, key, 6, value);
        if (rc == DBINDEX_NOT_FOUND)
            break;
        if (rc)
            return rc;
        if (!StartsWith(Unpack(key, 8), keyText))
            break;
        // The search has replaced the key with that of the entry found, so its last 2 bytes now
        // hold the entry's postcode. Testing it here saves reading points in other postcodes.
        const int entryPostcode = ReadBigEndian16(key + 6);
        if (postcode == 0 || postcode == entryPostcode) {
            if ((rc = ReadPointRec(static_cast<long>(ReadLittleEndian32(value)), rec)) != 0)
                return rc;
            if (StartsWith(rec.Point.BuildingName1, name)) {
                postcode = entryPostcode;
                return 0;
            }
        }
        ++position;
    }
    return nothing();
}

// ---------------------------------------------------------------------------
// Border localities, sort plans, aliases

int PafDb::GetBorderLocalityRange(long locality, long& first, long& end) {
    // Without border data the range is empty and the code 0, so a loop from first to end simply
    // does nothing. GetBorderLocality, which needs an index from such a range, reports an error
    // instead.
    first = end = 0;
    if (!bHaveBorder)
        return 0;
    unsigned char bytes[6];
    const int width = bBorderTwoBytes ? 2 : 3;
    // Both widths put locality 1 at offset 4. One read takes the locality's own entry and the next
    // one, whose start is this range's end: with 2-byte entries, locality 5 reads 4 bytes at
    // offset 12.
    const int64_t offset = bBorderTwoBytes ? 2 * static_cast<int64_t>(locality) + 2 : 3 * static_cast<int64_t>(locality) + 1;
    if (locality < 1 || offset > INT_MAX)
        return ERR_VBASE_INVALID_RECNO;
    const int rc = oBorderFile.Read(bytes, static_cast<int>(offset), 2 * width);
    if (rc)
        return rc;
    first = static_cast<long>(ReadBigEndian(bytes, width));
    end = static_cast<long>(ReadBigEndian(bytes + width, width));
    return 0;
}

int PafDb::GetBorderLocality(long index, long& locality) {
    if (!bHaveBorder)
        return ERR_PAF_NO_BORDER_FILE;
    unsigned char bytes[3];
    // Indexes count from 0 after iBorderAreaBase, with entries as wide as a locality number. That
    // width may be at most 3, the size of the buffer.
    const int64_t offset = static_cast<int64_t>(iBorderAreaBase) + static_cast<int64_t>(iLocRecnoBytes) * index;
    if (index < 0 || offset > INT_MAX)
        return ERR_VBASE_INVALID_RECNO;
    const int rc = oBorderFile.Read(bytes, static_cast<int>(offset), iLocRecnoBytes);
    if (rc)
        return rc;
    locality = static_cast<long>(ReadBigEndian(bytes, iLocRecnoBytes));
    return 0;
}

int PafDb::PostcodeToSortPlan(int postcode, bool npsp) const {
    // Both tables are indexed by the postcode itself, so only 1 to 9999 may reach them. 0 stands
    // for no plan, whether the postcode is out of range or the table is not loaded.
    if (postcode <= 0 || postcode >= 10000)
        return 0;
    if (npsp) {
        if (!pNpsp)
            return 0;
        // Plans are stored once, as 2-byte numbers in the first 512 bytes, and each postcode has a
        // one-byte index into them after that. Index 7 reads the plan from bytes 14 and 15.
        const unsigned index = pNpsp[512 + postcode];
        return ReadBigEndian16(pNpsp.get() + 2 * index);
    }
    return pBsp ? pBsp[postcode] : 0;
}

int ReadSortPlanDates(const char* directory, int& month, int& year, FILE* file) {
    month = year = 0;
    // Remembers whether the file was opened here. A file passed in is read from its current
    // position and left open for its owner.
    FILE* own = nullptr;
    if (!file) {
        char path[PATH_MAX];
        if (!PrependDirectory(path, directory, "Bsp.db", sizeof(path)))
            return ERR_PAF_PATH_TOO_LONG;
        own = file = std::fopen(path, "rb");
        // A missing file is not an error: month and year stay 0, which tells the caller that no
        // dates are known.
        if (!file)
            return 0;
    }
    char line[256] = {};
    // The length test covers the highest character read, number 22. Characters 16 and 17 are the
    // month and 21 and 22 the last two digits of the year: 0, 7 and 1, 5 give month 7 of 2015.
    if (fgets_(line, 255, file) && std::strncmp(line, "Effective date:", 15) == 0 && std::strlen(line) >= 23) {
        month = (line[16] - '0') * 10 + (line[17] - '0');
        year = 2000 + (line[21] - '0') * 10 + (line[22] - '0');
    }
    if (own)
        std::fclose(own);
    return 0;
}

int PafDb::GetSortPlanDates(const char* directory, int& month, int& year) {
    // The dates are read once and then kept. Zero in both means not yet known, so after a missing
    // or unrecognised file the next call tries again.
    if (iSortPlanMonth == 0 && iSortPlanYear == 0) {
        int m = 0, y = 0;
        const int rc = ReadSortPlanDates(acArfPath[0] ? acArfPath : directory, m, y, nullptr);
        if (rc)
            return rc;
        iSortPlanMonth = m;
        iSortPlanYear = y;
    }
    month = iSortPlanMonth;
    year = iSortPlanYear;
    return 0;
}

bool PafDb::IsInvalidSuburbAlias(const char* alias, const char* locality, const char* state) const {
    if (oInvalidSuburbAliases.empty())
        return false;
    // Stored lines have the same form, alias, locality and state joined by tabs. The comparison is
    // exact, so case and blanks count.
    const std::string line = std::string(alias) + '\t' + locality + '\t' + state;
    for (const std::string& stored : oInvalidSuburbAliases)
        if (stored == line)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Postcodes

int PafDbPostcodeSearcher::BeginLookup(PafDb& db, int postcode) {
    // Must run before GetNext, which uses the database pointer kept here; the database has to stay
    // open for the whole look-up. Depending on the files present it starts a hash search or finds
    // a range in a table.
    pDb = &db;
    iPostcode = postcode;
    iBegin = iEnd = 0;
    if (db.oPostcodeHinFile.IsOpen()) {
        oSearcher.BeginSearch(&db.oPostcodeIndex, std::to_string(postcode).c_str());
        return 0;
    }
    // The range is already empty, so a postcode outside the table makes GetNext report the end at
    // once.
    if (postcode <= 0 || postcode >= 10000)
        return 0;
    const int w = db.iLocRecnoBytes;
    unsigned char bytes[6];
    // Two neighbouring entries give the start of this postcode's list and that of the next one,
    // its end. With 2-byte entries, postcode 2000 reads 4 bytes at offset 3998.
    const int rc = db.oPostcodeIdxFile.Read(bytes, (postcode - 1) * w, 2 * w);
    if (rc)
        return rc;
    iBegin = static_cast<long>(ReadBigEndian(bytes, w));
    iEnd = static_cast<long>(ReadBigEndian(bytes + w, w));
    return 0;
}

// Each call gives one record: positive for a locality, negative for a synonym, 0 at the end.
int PafDbPostcodeSearcher::GetNext(int& record) {
    record = 0;
    if (!pDb)
        return 0;
    PafDb& db = *pDb;
    if (db.oPostcodeHinFile.IsOpen()) {
        for (;;) {
            int rc = oSearcher.SearchNext();
            if (rc)
                return rc;
            const uint64_t v = oSearcher.ValueFound();
            if (v == 0)
                return 0;
            // The low bit marks a synonym and the rest is the record number: 10 is locality 5 and
            // is answered as 5, 9 is synonym 4 and is answered as -4.
            const bool synonym = v & 1;
            const long r = static_cast<long>(v / 2);
            // When the searcher cannot vouch for the value by itself, the record is read and its
            // postcode compared. The verdict goes back through SetMatched, and values that do not
            // match are passed over.
            if (oSearcher.NeedToCheck()) {
                PafRec rec;
                rc = synonym ? db.ReadSynonymRec(r, rec, false) : db.ReadLocalityRec(r, rec);
                if (rc)
                    return rc;
                const unsigned code = synonym ? rec.Synonym.SynonymPostcode : rec.Locality.Postcode;
                oSearcher.SetMatched(code == static_cast<unsigned>(iPostcode));
            }
            if (oSearcher.Matched()) {
                record = synonym ? -static_cast<int>(r) : static_cast<int>(r);
                return 0;
            }
        }
    }
    if (iBegin < iEnd) {
        const int w = db.iLocRecnoBytes;
        unsigned char bytes[3];
        // The lists follow the 10000 entries of the postcode table and have the same width, so
        // list item 0 with 2-byte entries is at offset 20000.
        const int64_t offset = (static_cast<int64_t>(iBegin) + 10000) * w;
        if (offset > INT_MAX)
            return ERR_VBASE_INVALID_RECNO;
        const int rc = db.oPostcodeIdxFile.Read(bytes, static_cast<int>(offset), w);
        if (rc)
            return rc;
        record = ReadBigEndianS(bytes, w);
        // Advanced only after a successful read, so a failed call does not skip an entry.
        ++iBegin;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Points-of-interest file sets

int PafDb::GetPoiFile(const char* name, PoiFileInfo& set, std::string& error) {
    // Held for the whole call, so that two threads asking for the same name cannot both open the
    // set. The result is a copy that shares its pointers with the entry in oPoiFiles, so a caller
    // must not delete them.
    QZScopedLock lock(oPoiMutex, true);
    error.clear();
    for (const PoiFileInfo& open : oPoiFiles)
        if (open.name == name) {
            set = open;
            return 0;
        }
    // Everything is owned here until the last check has passed, so each early return closes and
    // frees what was opened so far.
    std::unique_ptr<Db3File> database(new (std::nothrow) Db3File);
    std::unique_ptr<TstIndexFile> names(new (std::nothrow) TstIndexFile);
    std::unique_ptr<TstIndexFile> words(new (std::nothrow) TstIndexFile);
    std::unique_ptr<MTFile> hashFile(new (std::nothrow) MTFile);
    std::unique_ptr<HashIndex> hashIndex(new (std::nothrow) HashIndex);
    if (!database || !names || !words || !hashFile || !hashIndex)
        return ERR_PAF_OUT_OF_MEMORY;

    char path[PATH_MAX];
    char text[512] = {};
    const std::string base = std::string(name) + "_Poi";
    // Every call overwrites the shared path, so it must be used before the next call, including
    // those made inside openHash.
    auto file = [&](const std::string& suffix) {
        return PrependDirectory(path, acArfPath, (base + suffix).c_str(), sizeof(path));
    };
    if (!file(".qzdb"))
        return ERR_PAF_PATH_TOO_LONG;
    int rc = database->Open(path, static_cast<OpenPafType>(iOpenType), text, sizeof(text));
    if (rc) {
        error = text;
        return rc;
    }
    PoiFileInfo info;
    info.name = name;
    // An index of 0 means that the database lacks the field. That is an error for the two required
    // fields only; the others just keep the 0.
    auto field = [&](const char* fieldName) { return static_cast<int>(database->FieldIndex(fieldName)); };
    info.PoiNameField = field("PoiName");
    info.LocalityRecnoField = field("LocalityRecno");
    for (const char* required : {"PoiName", "LocalityRecno"})
        if (!field(required)) {
            error = std::string(database->DatabaseName()) + "." + required;
            return ERR_PAF_FIELD_NOT_IN_FILE;
        }
    info.LatitudeField = field("Latitude");
    info.LongitudeField = field("Longitude");
    info.StateRecnoField = field("StateRecno");

    if (!file(".tin"))
        return ERR_PAF_PATH_TOO_LONG;
    if ((rc = names->Read(path, text, sizeof(text))) != 0) {
        error = text;
        return rc;
    }

    // Hash files open as the geocode files do when the configuration asks.
    CorvaneConfig config;
    std::string ignored;
    // Only the presence of the setting counts; its value is not looked at.
    const bool likeGif = config.OpenKey("") && config.ReadValue("OpenHinLikeGif", ignored);
    const OpenPafType hashType = likeGif ? static_cast<OpenPafType>(iOpenType) : OpenPafType_Disk;
    auto openHash = [&](MTFile& f, HashIndex& index, const std::string& suffix, bool report) -> int {
        if (!file(suffix))
            return ERR_PAF_PATH_TOO_LONG;
        int code = f.Open(path, hashType, nullptr, report ? text : nullptr, report ? sizeof(text) : 0);
        if (code == 0)
            code = index.BeginRead(f, 0);
        return code;
    };
    rc = openHash(*hashFile, *hashIndex, ".hin", true);
    // The hash file is optional: if it cannot be opened the set goes on without one, while any
    // other failure ends the call.
    if (rc == ERR_FILEREADING_OPEN) {
        hashFile.reset();
        hashIndex.reset();
    } else if (rc) {
        error = text;
        return rc;
    }

    // The word index is optional as well, but one that exists and cannot be read is an error.
    if (file("_Words.tin") && FileExists_(path)) {
        if ((rc = words->Read(path, text, sizeof(text))) != 0) {
            error = text;
            return rc;
        }
    } else {
        words.reset();
    }
    for (const std::string& entry : database->MetaData())
        if (entry.compare(0, 13, "ByStateCount=") == 0)
            info.byState = true;

    // Any further column may have a hash file of its own, named after it. These are extras: a
    // column whose file is missing or does not open is left out without an error.
    for (const std::string& fieldName : database->FieldNames()) {
        bool known = false;
        for (const char* own : {"PoiName", "LocalityRecno", "Latitude", "Longitude", "StateRecno"})
            known = known || strcasecmp(fieldName.c_str(), own) == 0;
        if (known || !file("_" + fieldName + ".hin") || !FileExists_(path))
            continue;
        std::unique_ptr<MTFile> f(new (std::nothrow) MTFile);
        std::unique_ptr<HashIndex> index(new (std::nothrow) HashIndex);
        if (!f || !index || openHash(*f, *index, "_" + fieldName + ".hin", false) != 0)
            continue;
        // File and index are added together, so equal positions in the two vectors belong to the
        // same column.
        info.fieldHashFiles.push_back(f.release());
        info.fieldHashIndexes.push_back(index.release());
    }
    // Ownership moves into the list only now, after the last return that could fail. Words and the
    // hash pair are null here when their files were not found.
    info.database = database.release();
    info.names = names.release();
    info.words = words.release();
    info.hashFile = hashFile.release();
    info.hashIndex = hashIndex.release();
    oPoiFiles.push_back(info);
    set = info;
    return 0;
}
