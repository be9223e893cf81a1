#pragma once

// Sorted index files (.in<N>): a static B-tree from fixed-size binary keys to
// fixed-size values, built once (sorted on disk in runs and merged) and then
// only read. The file has no header: readers are constructed with the same
// sizes as the writer. It holds the node levels, root first (the root is one
// node at offset 0), then the leaf records sorted by key (memcmp).
//
// A node: one byte of used entries (1 to P), then P entries of K key bytes and
// a signed 32-bit little-endian pointer: above the bottom level the offset of
// a node of the next level, in the bottom level minus the offset of a leaf
// record. Unused entries have zero keys and point at the start of the next
// lower level (negated in the bottom level).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/files/ThreadHandles.h"
#include "common/threads/QZMutex.h"

inline constexpr int ERR_DBINDEX_OPEN = 802;  // "Error in opening PAF index file"
inline constexpr int ERR_DBINDEX_IO_READ = 803;
inline constexpr int ERR_DBINDEX_OPENCREATE_BUFSIZE_TOO_SMALL = 804;
inline constexpr int DBINDEX_NOT_FOUND = 805;
inline constexpr int DBINDEX_FIND_EOF = 806;          // not returned here
inline constexpr int ERR_DBINDEX_OUTOFMEMORY = 807;   // "Out of Memory"
inline constexpr int ERR_DBINDEX_IO_WRITE = 808;
inline constexpr int ERR_DBINDEX_SYSTEM = 809;        // inconsistent or damaged tree
inline constexpr int ERR_DBINDEX_MUTEX_INIT = 820;    // not returned: the mutex throws
inline constexpr int ERR_DBINDEX_MUTEX_LOCK = 821;    // not returned
inline constexpr int ERR_DBINDEX_MUTEX_UNLOCK = 822;  // not returned
inline constexpr int ERR_DBINDEX_SEEK = 825;
inline constexpr int ERR_DBINDEX_READ = 826;
inline constexpr int ERR_DBINDEX_WRONG_DATA_SIZE = 850;
inline constexpr int ERR_DBINDEX_FILE_RENAME = 851;
inline constexpr int ERR_DBINDEX_OPENCREATE_ZERO_LENGTH_KEY = 852;

class DbIndex : private QZNonCopyable {
public:
    // 0 duplicate keys allowed; 1 unique keys; 2 unique keys, records with
    // equal sort keys reduced to one while building.
    enum unique_status { duplicates_allowed = 0, unique_keys = 1, unique_drop_duplicates = 2 };
    // 1 keeps only the sorted record file; any other value builds the tree.
    enum create_mode { create_tree = 0, create_sorted_file = 1 };
    // 0 exact; 1 nearest at or below; 2 next at or above (others act as 1).
    enum find_mode { find_exact = 0, find_at_or_below = 1, find_next = 2 };

    DbIndex(const char* baseName, unsigned indexNumber, unsigned keyLength, unsigned valueLength,
            int uniqueStatus, uint8_t keysPerNode);
    ~DbIndex();

    // Building. The key given to AddRec holds K + extra sort bytes.
    int OpenCreate(size_t memoryBudget, unsigned extraSortBytes);
    int AddRec(const void* key, const void* value);
    int AddRec(const void* key, uint16_t value);  // V = 2, stored little-endian
    int AddRec(const void* key, uint32_t value);  // V = 4, stored little-endian
    // count records, each the key (K + extra sort bytes) and the value side
    // by side, as AddRec adds them one by one.
    int AddRecs(const void* records, size_t count);
    // For a tree with duplicate keys allowed, *distinctKeys receives the
    // number of distinct keys.
    int EndCreate(int mode, uint64_t* distinctKeys);

    // Reading.
    int OpenRead(const char* directory, char* error, size_t errorSize, bool loadIntoMemory, bool update);
    int SetMemoryLocation(const void* image, size_t size);
    bool IsOpen() const { return pImage || pFile || pCallerImage; }
    // The whole index in memory (loaded or given), or null: other readers
    // may search it through SetMemoryLocation while this one is open.
    const unsigned char* MemoryImage() const { return pImage ? pImage : pCallerImage; }
    int64_t ImageSize() const { return iImageSize; }
    void Close();

    // The key buffer holds K bytes; on an inexact result the key found is
    // copied back into it. The value buffer may be null.
    int Find(void* key, void* value, int64_t& position, int mode);
    int Find(void* key, uint32_t& value, int64_t& position, int mode);
    int Find(void* key, uint16_t& value, int64_t& position, int mode);
    int FindByPos(int64_t position, void* key, void* value);
    int FindByPos(int64_t position, void* key, uint32_t& value);
    int FindByPos(int64_t position, void* key, uint16_t& value);
    int FindFirst(int64_t& position, void* key, void* value);
    int FindLast(int64_t& position, void* key, void* value);

    int64_t RecordCount() const { return iRecordCount; }
    const char* IndexFileName() const { return sIndexFileName.c_str(); }
    std::string TempFileName(unsigned n) const;

private:
    int SortAndSave(bool final);
    int MergeSort();
    int MergeRuns(const unsigned* runs, unsigned k, std::vector<unsigned char>& current);
    int RemoveExtraSortKeyBytes();
    long CreateUniqueKeyFile(uint64_t* distinctKeys);
    long CreateBottomLevelNodes();
    long CreateNodes();
    long WriteLevel(bool fromRecords, bool everyBlock, uint64_t* entries);
    int CombineFiles(unsigned last, unsigned first);
    void FreeBuildBuffers();
    void RemoveTempFiles(unsigned from, unsigned to);

    int InitialiseReading(int64_t size);
    int Read(int64_t offset, void* buffer, size_t length);
    int Fetch(int64_t offset, size_t length, unsigned char* buffer, const unsigned char*& data);
    int SearchNode(const void* key, const unsigned char* node) const;
    int SearchLeaves(const void* key, const unsigned char* records, int n) const;
    int FindOpen(void* key, void* value, int64_t& position, int mode);
    int FindByPosOpen(int64_t position, void* key, void* value);

    std::string sBaseName;
    std::string sIndexFileName;
    unsigned iIndexNumber;
    unsigned iKeyLength;
    unsigned iValueLength;
    unsigned iRecordSize;
    unsigned iNodeEntrySize;
    unsigned iNodeSize;
    bool bUnique;
    bool bDropDuplicates;
    uint8_t iKeysPerNode;

    size_t iCapacity;
    size_t iInBuffer;
    unsigned iLastTempFile;
    unsigned iFirstUnmerged;
    unsigned iSortKeyLength;
    unsigned iSortRecordSize;
    unsigned char* pSortBuffer;

    FILE* pFile;
    // Opened for reading only: each reading thread's own handle of the file.
    ThreadHandles oHandles;
    int64_t iFirstBottomNode;
    int64_t iFirstLeaf;
    int64_t iRecordCount;
    int64_t iImageSize;
    unsigned char* pImage;
    const unsigned char* pCallerImage;
};
