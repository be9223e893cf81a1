#pragma once

// One opened Australian or New Zealand reference-file set (a directory built
// by the reference-file builder): its record files, indexes, code tables and
// version file, and the look-ups over them. Opened once per directory and
// shared by every searcher on it; after the open many threads read it at once.

#include "addressfile/ArfPlugin.h"
#include "plugins/anz/plugin/PafVersionFile.h"
#include "plugins/anz/records/ArfIndexDefinitions.h"
#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"

#include "common/files/MTFile.h"
#include "common/threads/QZMutex.h"
#include "datafiles/Db3File.h"
#include "datafiles/DbIndex.h"
#include "datafiles/HashIndex.h"
#include "datafiles/TstIndexFile.h"
#include "datafiles/VBase.h"

#include <climits>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One opened points-of-interest file set; the database's list owns the objects,
// a caller's copy shares them.
struct PoiFileInfo {
    Db3File* database = nullptr;
    TstIndexFile* names = nullptr;
    TstIndexFile* words = nullptr;
    MTFile* hashFile = nullptr;
    HashIndex* hashIndex = nullptr;
    std::vector<MTFile*> fieldHashFiles;
    std::vector<HashIndex*> fieldHashIndexes;
    std::string name;
    int PoiNameField = 0;
    int LocalityRecnoField = 0;
    int LatitudeField = 0;
    int LongitudeField = 0;
    int StateRecnoField = 0;
    bool byState = false;
};

class PafDb : public IArfDb {
public:
    // Bytes before the first fixed point part of "Point.cdb".
    __attribute__((visibility("default"))) static const int iPointHeader;

    PafDb();
    ~PafDb() override;

    // IArfDb
    void Release() const override;
    const char* ArfPath() const override { return acArfPath; }
    const char* CountryCode() const override { return bNz ? "NZ" : "AU"; }
    int& OpenCount() override { return iOpenCount; }
    int GetOpenType() const override { return iOpenType; }
    int Open(const char* directory, int openType, char* error, unsigned long errorSize) override;
    void Close() override;
    // Keeps the standardiser's compiled grammar of that name loaded until the
    // database closes, so that the searchers, which open and close it one
    // after another, do not compile it again each time.
    void HoldGrammar(const char* name);
    int DoOther(const char* command, char* output, int size) override;

    bool IsNz() const { return bNz; }
    const char* Database() const { return acArfPath; }
    const PafVersionFile& GetPafVersion() const { return oVersion; }
    bool IsOpen() const { return bOpen; }
    bool IsGnaf() const { return bGnaf; }
    int LocRecnoBytes() const { return iLocRecnoBytes; }
    int GroupPointBytes() const { return iGroupPointBytes; }
    long LocalityRecCount() const { return static_cast<long>(iLocalityCount); }
    long GroupRecCount() const { return static_cast<long>(iGroupCount); }
    long PointRecCount() const { return static_cast<long>(iPointCount); }
    long SynonymRecCount() const { return static_cast<long>(iSynonymCount); }
    long AlternRecCount() const { return static_cast<long>(iAlternCount); }
    bool HaveBldgIndex() const { return bHaveBldgIndex; }
    bool HaveBldgWordsIndex() const { return bHaveBldgWordsIndex; }
    bool HaveStreetList() const { return bHaveStreetList; }
    bool HaveAddressIdIndex() const { return oAddrIdFile.IsOpen(); }
    bool HaveDpidIndex() const { return bHaveDpidIndex; }
    bool HaveBorderFile() const { return bHaveBorder; }
    bool HaveLobbyIndex() const { return oLobbyIndex.IsLoaded(); }
    long FirstFictitiousPoint() const { return static_cast<long>(iFirstFictitiousPoint); }
    const CodeRecs& Codes() const { return oCodes; }
    // The name indexes (each loaded only when its file exists).
    TstIndexFile& LocalityIndex() { return oLocalityIndex; }
    TstIndexFile& StreetIndex() { return oStreetIndex; }
    TstIndexFile& StateIndex() { return oStateIndex; }
    TstIndexFile& StateSynIndex() { return oStateSynIndex; }
    TstIndexFile& LobbyIndex() { return oLobbyIndex; }
    // The street-name index by the first 8 characters.
    DbIndexStreetName& StreetNameIndex() { return oStreetName; }
    // The sound-code indexes: keys Soundex2 codes (low byte first); values
    // locality record numbers (minus synonym ones) of LocRecnoBytes() == 3
    // ? 4 : 2 bytes, or group record numbers (minus alternate ones).
    DbIndex& LocalitySoundex() { return LocalitySoundexIndex(); }
    DbIndex& StreetSoundex() { return oStreetSoundex; }
    // The building index: keys the first 8 characters of a building name
    // packed in 6 bytes and a big-endian postcode; values point records.
    DbIndex& BuildingIndex() { return oBldg1; }
    // Where two streets cross (closed when the set has none).
    Db3File& StreetIntersections() { return oStreetIntersections; }
    // The key indexes: locality soundex and words (of the set's locality
    // number width), street soundex, building words, units and levels (each
    // of the last three closed when the set has none).
    DbIndex& LocalitySoundexIndex() { return iLocRecnoBytes == 3 ? static_cast<DbIndex&>(oSoundex3) : oSoundex; }
    DbIndex& LocalityWordsIndex() { return iLocRecnoBytes == 3 ? static_cast<DbIndex&>(oWords3) : oWords; }
    DbIndex& StreetSoundexIndex() { return oStreetSoundex; }
    DbIndex& BldgWordsIndex() { return oBldgWords; }
    DbIndex& UnitNumIndex() { return oUnitNum; }
    DbIndex& LevelIndex() { return oLevel; }

    // Steps of opening.
    int SetLocRecnoBytes();
    int FinishOpen();
    int OpenInSharedMemory(const char* directory, char* error, size_t errorSize);
    int RetrieveFromMemory(const char* image, size_t size);
    void ValidatePafVersionFile();

    // Readers: one part of the record and its record number. Localities and
    // synonyms, which the finders read again and again, are decoded once for
    // the open set (all of them, on the first read) and copied from there.
    int ReadLocalityRec(long n, PafRec& rec);
    int ReadGroupRec(long n, PafRec& rec);
    int ReadPointRec(long n, PafRec& rec);
    int ReadSynonymRec(long n, PafRec& rec, bool alsoLocality);
    int ReadAlternRec(long n, PafRec& rec, bool alsoGroup);
    int ReadFullRec(long point, PafRec& rec);
    int ReadLocalityAndGroupRec(long group, PafRec& rec);
    int GroupFromPoint(long point, long& group);
    int LocalityFromGroup(long group, long& locality);

    // Finders.
    int FindByAddressId(long id, PafRec& rec);
    int FindByAddressId(const char* id, PafRec& rec);
    int SearchAddressIdIndex(const char* id, PafRec& rec);
    int SearchDpidIndex(long dpid, PafRec& rec);
    int FindLocality(const char* name, bool prefix, PafRec& rec);
    int FindByStreet(const char* name, bool prefix, int& position, PafRec& rec);
    int FindStreetNames(const char* prefix, char* out, int& position);
    int FindBuilding(const char* name, int& position, int& postcode, PafRec& rec);
    int GetBorderLocalityRange(long locality, long& first, long& end);
    int GetBorderLocality(long index, long& locality);
    int PostcodeToSortPlan(int postcode, bool npsp) const;
    int GetSortPlanDates(const char* directory, int& month, int& year);
    int GetPoiFile(const char* name, PoiFileInfo& set, std::string& error);
    bool IsInvalidSuburbAlias(const char* alias, const char* locality, const char* state) const;
    // A street type (or suffix) abbreviation written out in upper case, as
    // CodeRecs::ExpandStreetType (ExpandStreetSuffix) gives it: "" for one the
    // code records do not have. Answered from a table of the set's words made
    // on the first call; the text stays valid while the set is open.
    const std::string& ExpandedStreetWord(bool suffix, std::string_view abbreviation);
    // The name and the state (New Zealand: the city) of a locality, or of a
    // synonym by its negative number with the state of its locality, as
    // ReadLocalityRec and ReadSynonymRec give them; false when the records
    // are not kept decoded (then read them).
    bool DecodedNameAndState(long entry, const char*& name, const char*& state);
    // Whether localities and synonyms are kept decoded (on unless turned
    // off before the first read; tests compare both roads).
    void KeepDecodedRecords(bool on) { bKeepDecoded = on; }

private:
    friend class PafDbPostcodeSearcher;

    int OpenFiles(const char* directory, char* error, size_t errorSize);
    // PAF.ver of the directory: 0, 624, 637 (with the path) or the version status.
    int ReadVersion(const char* directory, char* error, size_t errorSize);
    int OpenRecordFile(VBase& file, const char* name, bool required, bool& have, char* error, size_t errorSize);
    void ReadSortPlans();
    void ReadInvalidSuburbAliases();
    int ReadFixedPointBytes(long n, unsigned char* fixed);
    // Record n decoded from its file into a locality or synonym part.
    int DecodeLocalityRec(long n, LocalityRec& locality);
    int DecodeSynonymRec(long n, SynonymRec& synonym);
    // Localities and synonyms decoded once: entry n - 1 holds record n as
    // decoded into a cleared part; read[n - 1] is 0 when its read failed
    // (that record is read from the file again, for its error).
    struct DecodedRecords {
        std::vector<LocalityRec> localities;
        std::vector<SynonymRec> synonyms;
        std::vector<unsigned char> localityRead, synonymRead;
    };
    // The decoded localities and synonyms: made on the first call, null when
    // they are not kept (turned off, or more than the limit).
    const DecodedRecords* Decoded();
    // The number of width bytes that record n of a file begins with; a read error's code.
    int ReadFirstNumber(VBase& file, long n, int width, uint64_t& value);
    // The record of a file (count records, each beginning with the first of
    // its range of numbers, ascending) whose range holds the number asked,
    // through the file's cache of its last answer.
    int FindRangeRecord(std::atomic<uint64_t>& cache, VBase& file, uint64_t count, uint64_t lastFirst, int width,
                        long asked, long& found);
    void FreePoiFiles();
    void FreeImage();

    CodeRecs oCodes;
    TstIndexFile oLocalityIndex;
    TstIndexFile oStreetIndex;
    TstIndexFile oStateSynIndex;
    TstIndexFile oStateIndex;
    TstIndexFile oLobbyIndex;
    DbIndexSoundex oSoundex;
    DbIndexSoundex3 oSoundex3;
    DbIndexLocalityWords oWords;
    DbIndexLocalityWords3 oWords3;
    DbIndexStreetName oStreetName;
    DbIndexStreetSoundex oStreetSoundex;
    DbIndexBldg1 oBldg1;
    DbIndexBldgWords oBldgWords;
    DbIndexUnitNum oUnitNum;
    DbIndexLevel oLevel;
    Db3File oStreetIntersections;
    int iOpenType = OpenPafType_Disk;
    std::unique_ptr<unsigned char[]> pBsp;   // 10000 bytes
    std::unique_ptr<unsigned char[]> pNpsp;  // 10512 bytes
    uint64_t iVariablePartBase = 0;
    // The last answers of GroupFromPoint and LocalityFromGroup: the number
    // asked in the high 32 bits, the answer in the low ones, one atomic word
    // each so that the pair is always consistent without a lock. Each on a
    // cache line of its own: threads write them all the time, and the fields
    // that every look-up reads must not bounce with them.
    alignas(64) std::atomic<uint64_t> iCachedGroup{kNoCache};
    alignas(64) std::atomic<uint64_t> iCachedLocality{kNoCache};
    alignas(64) uint64_t iLastLocalityFirstGroup = 0;
    static constexpr uint64_t kNoCache = ~0ull;
    void ClearCaches() {
        iCachedGroup = kNoCache;
        iCachedLocality = kNoCache;
    }
    uint64_t iLastGroupFirstPoint = 0;
    bool bHaveBldgIndex = false;
    bool bHaveBldgWordsIndex = false;
    bool bHaveStreetList = false;
    bool bGnaf = false;
    bool bHaveAltern = false;
    bool bHaveSynonyms = false;
    bool bHaveBorder = false;
    bool bHaveDpidIndex = false;
    bool bNz = false;
    std::vector<std::string> oInvalidSuburbAliases;
    MTFile oPointFile;
    MTFile oBorderFile;
    MTFile oPostcodeIdxFile;
    MTFile oPostcodeHinFile;
    MTFile oAddrIdFile;
    VBase oLocalityFile;
    VBase oGroupFile;
    VBase oSynonymFile;
    VBase oAlternFile;
    VBase oGnafPointFile;
    HashIndex oAddrIdIndex;
    DbIndexDpid oDpidIndex;
    DbIndexStreetList oStreetList;
    HashIndex oPostcodeIndex;
    std::list<PoiFileInfo> oPoiFiles;
    uint64_t iLocalityCount = 0;
    uint64_t iGroupCount = 0;
    uint64_t iPointCount = 0;
    uint64_t iSynonymCount = 0;
    uint64_t iAlternCount = 0;
    uint64_t iBorderAreaBase = 0;
    char acArfPath[PATH_MAX] = {};
    PafVersionFile oVersion;
    int iSortPlanMonth = 0;
    int iSortPlanYear = 0;
    int iGroupPointBytes = 3;
    int iLocRecnoBytes = 2;
    uint64_t iFirstFictitiousPoint = 0;
    bool bOpen = false;
    struct HeldGrammar {
        std::string name;
        int handle;
        int (*close)(int);
    };
    QZMutex oHeldGrammarsMutex;
    std::vector<HeldGrammar> vHeldGrammars;
    bool bBorderTwoBytes = false;
    int iOpenCount = 0;
    QZMutex oPoiMutex;
    std::unique_ptr<char[]> pImage;  // the memory image of open type 4
    // The decoded localities and synonyms; iDecodedState 0 not made yet, 1
    // made, 2 not kept. Made under oDecodedMutex, read without a lock once made.
    std::unique_ptr<DecodedRecords> pDecoded;
    std::atomic<int> iDecodedState{0};
    QZMutex oDecodedMutex;
    // The written-out street types and suffixes by abbreviation, made under
    // oDecodedMutex before bStreetWordsMade turns true.
    // Looked up by a string_view, without a std::string key per call.
    struct WordHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    using StreetWords = std::unordered_map<std::string, std::string, WordHash, std::equal_to<>>;
    StreetWords oStreetTypeWords, oStreetSuffixWords;
    // The words of up to eight letters again, as their letters in one
    // number in an open table of a power of two slots (the comparisons of
    // every street record look up its type and suffix): the answer is the
    // map's own text.
    struct PackedWords {
        std::vector<uint64_t> keys;
        std::vector<unsigned char> lengths;  // 0: an empty slot, else the length + 1
        std::vector<const std::string*> answers;
        unsigned shift = 64;
        static uint64_t Pack(std::string_view text) {
            uint64_t packed = 0;
            std::memcpy(&packed, text.data(), text.size());
            return packed;
        }
        size_t Slot(uint64_t packed) const {
            return shift >= 64 ? 0 : static_cast<size_t>((packed * 0x9E3779B97F4A7C15ull) >> shift);
        }
        void Make(const StreetWords& words);
        // The answer of a word of up to eight letters; null when not held.
        const std::string* Find(std::string_view text) const {
            if (keys.empty() || text.size() > 8)
                return nullptr;
            const uint64_t packed = Pack(text);
            const unsigned char length = static_cast<unsigned char>(text.size() + 1);
            const size_t mask = keys.size() - 1;
            for (size_t at = Slot(packed);; at = (at + 1) & mask) {
                if (!lengths[at])
                    return nullptr;
                if (keys[at] == packed && lengths[at] == length)
                    return answers[at];
            }
        }
        void Clear() {
            keys.clear();
            lengths.clear();
            answers.clear();
            shift = 64;
        }
    };
    PackedWords oPackedTypeWords, oPackedSuffixWords;
    std::atomic<bool> bStreetWordsMade{false};
    bool bKeepDecoded = true;
    // Group records kept as first decoded, in blocks made as their records
    // are first read: a found locality's streets are read again and again,
    // by the readings of one line and by every line of the locality. A slot
    // is 0 while empty, 1 while one reader fills it (others decode for
    // themselves meanwhile), 2 once filled; it never changes after that.
    // Without slots (none made at the open, or more groups than kept) every
    // read decodes.
    struct DecodedGroups {
        static constexpr unsigned kRecords = 64;
        GroupRec records[kRecords];
        std::atomic<unsigned char> state[kRecords] = {};
    };
    std::unique_ptr<std::atomic<DecodedGroups*>[]> pDecodedGroups;
    uint64_t iDecodedGroupBlocks = 0;
    void FreeDecodedGroups();
};

// The localities and synonyms of one postcode.
class PafDbPostcodeSearcher {
public:
    int BeginLookup(PafDb& db, int postcode);
    // record: 0 at the end, a locality, or minus a synonym record.
    int GetNext(int& record);

private:
    PafDb* pDb = nullptr;
    int iPostcode = 0;
    long iBegin = 0;
    long iEnd = 0;
    HashIndexSearcher oSearcher;
};

// The sort-plan dates of "Bsp.db" of a directory, or of an open file.
int ReadSortPlanDates(const char* directory, int& month, int& year, FILE* file);
