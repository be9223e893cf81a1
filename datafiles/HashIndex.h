#pragma once

// Hash index files (.hin): a hash table from text keys to unsigned values
// (record numbers) that stores no keys. A search yields candidate values; the
// caller reads each candidate record and tells the index whether its key is
// the one searched. Building happens in memory and writes the file in one
// pass; reading never loads the table but reads each slot or list entry from
// an MTFile at a computed offset. All integers are big-endian; slots and list
// entries are bit fields packed most significant bit first.

#include <cstdint>
#include <string>

#include "common/DynamicArray.h"
#include "common/files/MTFile.h"
#include "common/files/QZFile.h"

inline constexpr int ERR_HASH_OUTOFMEMORY = 4800;
inline constexpr int ERR_HASH_MAX_TOOBIG = 4801;
inline constexpr int ERR_HASH_FILE_OPEN_WRITE = 4802;
inline constexpr int ERR_HASH_FILE_WRITE = 4803;
inline constexpr int ERR_HASH_VALUE_TOOBIG = 4804;
inline constexpr int ERR_HASH_TOOMANY_VALUES = 4805;
inline constexpr int ERR_HASH_FILE_NEWER_VERSION = 4806;
inline constexpr int ERR_HASH_FILE_UNKNOWN_HASHFUNC = 4807;
inline constexpr int ERR_HASH_TOOMANY_BITS = 4808;
inline constexpr int ERR_HASH_FILE_OPEN_READ = 4809;
inline constexpr int ERR_HASH_NOT_USING_LIST = 4810;
inline constexpr int ERR_HASH_FILE_INVALID1 = 4811;
inline constexpr int ERR_HASH_FILE_INVALID2 = 4812;
inline constexpr int ERR_HASH_FILE_INVALID3 = 4813;
inline constexpr int ERR_HASH_FILE_INVALID4 = 4814;
inline constexpr int ERR_HASH_FILE_INVALID5 = 4815;
inline constexpr int ERR_HASH_FILE_INVALID6 = 4816;
inline constexpr int ERR_HASH_FILE_INVALID7 = 4817;
inline constexpr int ERR_HASH_FILE_INVALID8 = 4818;
inline constexpr int ERR_HASH_NOT_IMPLEMENTED = 4820;
inline constexpr int ERR_HASH_INVALID_TABLE_POS = 4821;
inline constexpr int ERR_HASH_INVALID_LIST_INDEX = 4822;
inline constexpr int ERR_HASH_DIDNT_DO_MATCH_CHECK = 4823;
inline constexpr int ERR_HASH_INVALID_RANGE = 4824;
inline constexpr int ERR_HASH_RANGE_TOOBIG = 4825;
inline constexpr int ERR_HASH_FILE_NEWER_VERSION_2 = 4826;
inline constexpr int ERR_HASH_OFFSET_TOOBIG = 4827;  // a field whose byte offset does not fit in 32 bits

// The number of significant bits of a value (0 for 0, 9 for 256).
unsigned BitsNeeded(uint64_t value);

// Writes a stream of fixed-width bit fields, most significant bit first.
class OutputBitFile : private QZNonCopyable {
public:
    OutputBitFile() : cPending(0), iPendingBits(0) {}
    ~OutputBitFile() { Close(nullptr); }

    int Open(const char* path);
    // Appends the low n bits of value (n at most 56).
    int AppendBits(uint64_t value, uint32_t n);
    // Writes a pending byte; *length receives the file's length (0 when none
    // was open).
    int Close(uint32_t* length);
    bool IsOpen() const { return oFile.IsOpen(); }

private:
    SelfClosingFILE oFile;
    uint8_t cPending;
    uint32_t iPendingBits;
};

class HashIndex;

// A search cursor over one index: BeginSearch, then SearchNext until it fails
// or ValueFound() is 0; judge each candidate that NeedToCheck() with
// SetMatched, and use the values while Matched().
class HashIndexSearcher {
public:
    HashIndexSearcher() = default;

    void BeginSearch(const HashIndex* index, const char* key);
    int SearchNext();
    uint64_t ValueFound() const { return iValue; }
    bool NeedToCheck() const { return iState == 0; }
    void SetMatched(bool matched) { iState = matched ? 1 : 2; }
    bool Matched() const { return iState == 1; }
    const char* Key() const { return sKey.c_str(); }

private:
    friend class HashIndex;

    uint64_t iValue = 0;
    uint64_t iRangeEnd = 0;
    uint32_t iNextSlot = 0xFFFFFFFFu;
    uint32_t iListPos = 0;
    uint32_t iStep = 0;
    int iState = 3;
    bool bNewSearch = false;
    std::string sKey;
    const HashIndex* pIndex = nullptr;
    uint64_t iProbes = 0;  // slots read: a damaged table cannot make the cursor loop
};

class HashIndex : private QZNonCopyable {
public:
    static const uint32_t iNoHandle = 0xFFFFFFFFu;

    typedef void (*CheckCallback)(void* context, const char* key, uint64_t value, bool& matched);

    HashIndex();
    ~HashIndex();

    // Building: one value a key (values up to maxValue, at most maxKeys keys),
    // lists of values, or lists of value ranges.
    int BeginCreate(const char* fileName, uint64_t maxValue, uint32_t maxKeys);
    int BeginCreateUsingList(const char* fileName, uint64_t maxValue, uint32_t maxEntries, uint32_t maxKeys);
    int BeginCreateUsingListAndRange(const char* fileName, uint64_t maxFirst, uint32_t maxSpan, uint32_t maxEntries,
                                     uint32_t maxKeys);
    int Insert(const char* key, uint64_t value);
    // Starts loading the table slot where the key's Insert begins (a hint,
    // for keys inserted a little later; nothing changes).
    void Prefetch(const char* key, size_t length) const;
    int InsertRange(const char* key, uint64_t first, uint64_t last);
    // Writes the file. The field name (at most 255 bytes) and the user
    // metadata may be null.
    int EndCreate(const char* fieldName, uint64_t flags, uint8_t userVersion, const void* userMetaData,
                  uint32_t userMetaDataLength);
    std::string ValueListFileName() const;

    // Reading: checks the header of an open file, which must outlive the reading.
    int BeginRead(MTFile& file, uint8_t maxUserVersion);
    uint64_t GetFlags() const { return iFlags; }
    const char* GetFieldName() const { return oFieldName.Get() ? oFieldName.Get() : ""; }
    uint8_t GetUserVersion() const { return iUserVersion; }
    void GetUserMetaData(const void*& data, uint32_t& length) const;
    uint64_t GetMaxValueFound() const;

    // One probe step: start with position iNoHandle; every non-zero value is a
    // candidate; stop after the call that sets the position to iNoHandle.
    int Search(const char* key, uint32_t& position, uint64_t& value) const;
    int SearchUsingList(const char* key, uint32_t& position, uint64_t& value, uint32_t& listPosition) const;
    int GetNextInList(uint32_t& listPosition, uint64_t& value) const;
    int Search3(HashIndexSearcher& searcher) const;
    int Search2(const char* key, uint32_t& position, uint64_t& value, CheckCallback callback, void* context) const;

    // Raw fields, flags included.
    int ReadFromTable(uint32_t slot, uint64_t& value) const;
    int ReadFromList(uint32_t position, uint64_t& value) const;
    int ReadValueFromFile(uint32_t slot, uint64_t& value) const;
    uint64_t ReadFromTableBuffer(uint32_t slot) const;
    void WriteToTableBuffer(uint32_t slot, uint64_t value);
    void SetFlagInTableBuffer(uint32_t slot);
    bool GetFlagInTableBuffer(uint32_t slot) const;

    uint32_t HashFunction(const unsigned char* bytes, size_t length) const;
    uint32_t CalculateSkip(uint32_t hash, const char* key) const;

    void DebugOutput() const;

    uint32_t SlotCount() const { return iSlotCount; }
    uint32_t SlotWidth() const { return iSlotWidth; }
    uint32_t ListWidth() const { return iListWidth; }
    uint32_t KeyCount() const { return iKeyCount; }
    uint32_t ListEntryCount() const { return iListEntryCount; }
    bool ListMode() const { return bListMode; }
    bool StartFlags() const { return iStartFlagMask != 0; }
    uint32_t RangeSize() const { return iRangeSize; }

private:
    int BeginCreate_(const char* fileName, uint64_t maxValue, uint32_t maxEntries, uint32_t maxKeys);
    uint32_t HomeSlot(uint32_t hash) const;
    uint32_t NextSlot(uint32_t slot, uint32_t step) const;
    int ReadField(uint32_t sectionOffset, uint64_t index, uint32_t width, uint64_t& value) const;
    int ReadListStart(uint64_t slotValue, uint64_t& value) const;

    uint32_t iSlotWidth;
    uint32_t iListWidth;
    uint32_t iSlotCount;
    uint32_t iKeyCount;
    uint32_t iListEntryCount;
    uint32_t iTableLength;
    uint32_t iSlotMask;
    uint64_t iContinuationMask;
    bool bListMode;
    uint64_t iStartFlagMask;
    uint32_t iRangeSize;
    std::string sFileName;
    DynamicArray<unsigned char> oTable;
    uint8_t iHashType;
    uint64_t iMaxValue;
    uint32_t iMaxKeys;
    uint32_t iMaxListEntries;
    OutputBitFile oValueList;
    std::string sPreviousKey;
    bool bHavePreviousKey;
    MTFile* pFile;
    uint32_t iTableOffset;
    uint32_t iListOffset;
    uint64_t iFlags;
    uint32_t iUserMetaDataLength;
    DynamicArray<char> oUserMetaData;
    DynamicArray<char> oFieldName;
    uint8_t iUserVersion;
};

// Index-key cleaners (byte strings, changed in place).
void RemoveInBrackets(std::string& text);
void RemovePunctuationForIndex(std::string& text, char keep);
