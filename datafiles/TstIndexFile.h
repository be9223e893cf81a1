#pragma once

// Name index files (.tin): for every distinct name (a locality, street or
// point-of-interest name, for example), the numbers of the records that carry
// it. The names are loaded into a ternary search tree that answers exact,
// prefix and tolerant searches; the record numbers are loaded with them
// (memory mode, the default) or read from the file one at a time (disk mode).
//
// Layout (big-endian): "QZTIN\0", header length H, width w (1-4), record
// numbers R, names N, tree nodes T, optional field name and flags; at H the
// table of R + N record numbers (each name's run followed by 0); then the N
// names, each its value (the 1-based table position of its run) and the name
// in the built-in text code (alphabet 0), in balanced insertion order.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/threads/QZMutex.h"
#include "datafiles/TernarySearchTree.h"

inline constexpr int ERR_TST_OUTOFMEMORY = 4600;
inline constexpr int ERR_TST_OPEN_FILE_READ = 4603;
inline constexpr int ERR_TST_FILE_READ = 4604;
inline constexpr int ERR_TST_FILE_INVALID1 = 4611;  // magic wrong
inline constexpr int ERR_TST_FILE_INVALID2 = 4612;  // header length, width or counts out of range
inline constexpr int ERR_TST_FILE_INVALID3 = 4613;  // the file ends before the names
inline constexpr int ERR_TST_FILE_INVALID4 = 4614;  // the names run past the end of the file

class TstIndexFile : private QZNonCopyable {
public:
    typedef TernarySearchTree<int, char> Tree;

    TstIndexFile();
    ~TstIndexFile();

    void SetLoadIntoMemory(bool inMemory) { bLoadIntoMemory = inMemory; }
    int Read(const char* path, char* error, size_t errorSize);
    void Clear();

    bool IsLoaded() const { return bLoaded; }
    const char* GetFieldName() const { return pFieldName ? pFieldName : ""; }
    uint32_t GetFlags() const { return iFlags; }
    // The record number at a table position (from 0); 0 when there is none.
    int GetRecno(uint32_t position);

    // Each returns the number of entries written into the caller's array.
    int Search(const char* name, int* records, int capacity);
    // One record number at a time: handle starts at the name's value (0 when
    // absent); GetNext gives 0 at the end of the run.
    bool Search_Begin(const char* name, int& handle);
    bool Search_GetNext(int& handle, int& record);
    // perWord: differences allowed by word length, ended by a negative entry.
    int NearSearch(const char* text, int* records, int capacity, bool firstCharMustMatch, int diffs,
                   bool noDigits, const int* perWord);
    int NearSearchWithRules(const char* text, int* records, int capacity, const Tree::SearchRules& rules);
    // One record number (the first of its run) for each name found.
    int NearSearchUnique(const char* text, int* records, int capacity, bool firstCharMustMatch, int diffs);
    int SearchBeginWith(const char* prefix, int* records, int capacity);

    // Every name in tree order with its value and records, one a line.
    void DumpToFile(FILE* out);
    static void TstIndexFile_TraverseFunction(const char* name, int value, void* context);

private:
    int CopyRuns(const int* values, int count, int* records, int capacity);

    Tree oTree;
    uint32_t iWidth;
    uint32_t iRecordCount;
    uint32_t iNameCount;
    uint64_t iTableSize;
    uint32_t iNodeCount;
    uint32_t iFlags;
    int* pTable;
    bool bLoaded;
    char* pFieldName;
    FILE* pDumpFile;
    bool bLoadIntoMemory;
    uint32_t iHeaderLength;
    FILE* pFile;
};
