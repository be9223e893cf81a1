/*
 * Loads a name index and turns names into record numbers. Read checks the header, fills oTree with
 * name and value pairs, and either decodes the record table into pTable or keeps the file open in
 * pFile for reading entry by entry. A search takes values from the tree; each value is a 1-based
 * table position, and GetRecno is stepped from there until a 0 ends the run. Searches by name give
 * nothing until Read has set bLoaded as its last step, and Clear brings the object back to the
 * unloaded state.
 */
#include "datafiles/TstIndexFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <vector>

#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/files/ReadAt.h"
#include "datafiles/Huffman.h"

namespace {

const unsigned char kMagic[6] = {'Q', 'Z', 'T', 'I', 'N', 0};
// The header length is stored in one byte, so it is at most 255 and a read of this many bytes
// covers the whole header in disk mode.
const size_t kDiskHeaderRead = 276;

}  // namespace

TstIndexFile::TstIndexFile()
    : iWidth(0), iRecordCount(0), iNameCount(0), iTableSize(0), iNodeCount(0), iFlags(0), pTable(nullptr),
      bLoaded(false), pFieldName(nullptr), pDumpFile(nullptr), bLoadIntoMemory(true), iHeaderLength(0),
      pFile(nullptr)
{
}

TstIndexFile::~TstIndexFile()
{
    Clear();
}

// Runs first in every Read and in the destructor, so one object can load file after file.
// bLoadIntoMemory is left alone: the chosen mode outlives a Clear.
void TstIndexFile::Clear()
{
    delete[] pTable;
    pTable = nullptr;
    delete[] pFieldName;
    pFieldName = nullptr;
    oTree.Cleanup();
    iWidth = iRecordCount = iNameCount = iNodeCount = 0;
    iTableSize = 0;
    iFlags = 0;
    iHeaderLength = 0;
    bLoaded = false;
    if (pFile)
        std::fclose(pFile);
    pFile = nullptr;
}

// Returns 0 or an ERR_TST code. An empty file also gives 0 but leaves the index unloaded, so
// callers who need names must ask IsLoaded. After an error the header fields, and in disk mode
// pFile, may stay set until the next Clear.
int TstIndexFile::Read(const char* path, char* error, size_t errorSize)
{
    Clear();
    if (error && errorSize)
        error[0] = 0;
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        if (error && errorSize)
            ConcatStrings(error, errorSize, std::strerror(errno), ". ", path);
        return ERR_TST_OPEN_FILE_READ;
    }
    // In memory mode the file is only needed while reading.
    struct Closer {
        // A reference to the caller's variable, so that closing here also nulls it there.
        FILE*& file;
        bool keep;
        ~Closer()
        {
            if (!keep && file) {
                std::fclose(file);
                file = nullptr;
            }
        }
    };
    FILE* local = f;
    Closer closer{local, false};
    struct stat st;
    if (fstat(fileno(f), &st) != 0)
        return ERR_TST_FILE_READ;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size == 0)
        return 0;
    // From here pFile owns the stream and Clear closes it, on the error returns below as well.
    if (!bLoadIntoMemory) {
        closer.keep = true;
        pFile = f;
    }

    const size_t toRead = bLoadIntoMemory ? static_cast<size_t>(size) : std::min<size_t>(size, kDiskHeaderRead);
    std::vector<unsigned char> data;
    try {
        data.resize(toRead);
    } catch (const std::bad_alloc&) {
        return ERR_TST_OUTOFMEMORY;
    }
    if (std::fread(data.data(), 1, toRead, f) != toRead)
        return ERR_TST_FILE_READ;
    if (toRead < 6 || std::memcmp(data.data(), kMagic, 6) != 0)
        return ERR_TST_FILE_INVALID1;
    if (toRead < 20)
        return ERR_TST_FILE_INVALID2;

    const unsigned char* b = data.data();
    iHeaderLength = b[6];
    iWidth = b[7];
    iRecordCount = ReadBigEndian32(b + 8);
    iNameCount = ReadBigEndian32(b + 12);
    iNodeCount = ReadBigEndian32(b + 16);
    if (iHeaderLength > 20 && toRead > 20) {
        uint32_t nameLength = b[20];
        // The name's last byte sits at 20 + nameLength and must lie inside both the header and the
        // bytes read.
        if (nameLength + 20 < iHeaderLength && nameLength + 20 < toRead) {
            pFieldName = new (std::nothrow) char[nameLength + 1];
            if (!pFieldName)
                return ERR_TST_OUTOFMEMORY;
            std::memcpy(pFieldName, b + 21, nameLength);
            pFieldName[nameLength] = 0;
        }
        // Flags start at the next multiple of 4 after the name. For a three-letter name, (21 + 3 +
        // 3) & ~3 is 24, so a header of 28 bytes has just enough room for them.
        uint32_t p = (21 + nameLength + 3) & ~3u;
        if (p + 4 <= iHeaderLength && p + 4 <= toRead)
            iFlags = ReadBigEndian32(b + p);
    }
    if (iHeaderLength < 20 || iWidth < 1 || iWidth > 4 || iRecordCount == 0 || iNameCount == 0 || iNodeCount == 0)
        return ERR_TST_FILE_INVALID2;
    // Added in 64 bits, as two 32-bit counts can overflow 32. The product with a width of at most
    // 4 fits too.
    iTableSize = static_cast<uint64_t>(iRecordCount) + iNameCount;
    const uint64_t namesStart = iHeaderLength + iTableSize * iWidth;
    // Past this test the whole table lies within the file, so the decoding loop below cannot read
    // beyond the loaded bytes.
    if (size <= namesStart)
        return ERR_TST_FILE_INVALID3;

    const unsigned char* names;
    size_t namesLength;
    std::vector<unsigned char> diskNames;
    if (bLoadIntoMemory) {
        pTable = new (std::nothrow) int[iTableSize];
        if (!pTable)
            return ERR_TST_OUTOFMEMORY;
        // Decoded by the same function as in GetRecno, which keeps both modes giving equal
        // numbers.
        for (uint64_t i = 0; i < iTableSize; ++i)
            pTable[i] = ReadBigEndianS(b + iHeaderLength + i * iWidth, static_cast<int>(iWidth));
        names = b + namesStart;
        namesLength = static_cast<size_t>(size - namesStart);
    } else {
        try {
            diskNames.resize(static_cast<size_t>(size - namesStart));
        } catch (const std::bad_alloc&) {
            return ERR_TST_OUTOFMEMORY;
        }
        if (fseeko(f, static_cast<off_t>(namesStart), SEEK_SET) != 0 ||
            std::fread(diskNames.data(), 1, diskNames.size(), f) != diskNames.size())
            return ERR_TST_FILE_READ;
        names = diskNames.data();
        namesLength = diskNames.size();
    }

    // The pool never needs more nodes than the names can make: one for each
    // character (at least 3 bits of code) and one for each name's end.
    const uint64_t mostNodes = static_cast<uint64_t>(namesLength) * 8 / 3 + iNameCount;
    if (!oTree.PreAllocatedNodes(static_cast<unsigned>(std::min<uint64_t>(iNodeCount, mostNodes))))
        return ERR_TST_OUTOFMEMORY;

    size_t pos = 0;
    char name[256];
    // Each entry is iWidth bytes of value followed by the coded name. The code carries no length
    // of its own, so the decoder reports in used how far to move on.
    for (uint32_t k = 0; k < iNameCount; ++k) {
        if (pos + iWidth > namesLength)
            return ERR_TST_FILE_INVALID4;
        int value = static_cast<int>(ReadBigEndian(names + pos, static_cast<int>(iWidth)));
        pos += iWidth;
        int used = 0;
        if (HuffmanDecompressBounded(name, sizeof(name), names + pos, static_cast<int>(namesLength - pos), &used, 0) != 0)
            return ERR_TST_FILE_INVALID4;
        oTree.Insert(name, value);
        pos += static_cast<size_t>(used);
    }
    // Set last, so that a Read that fails on any name leaves the searches answering with nothing.
    bLoaded = true;
    return 0;
}

// Takes a 0-based position, one less than a tree value. A failed or short disk read also gives 0,
// which callers see as the end of a run.
int TstIndexFile::GetRecno(uint32_t position)
{
    if (position >= iTableSize)
        return 0;
    if (pTable)
        return pTable[position];
    if (!pFile)
        return 0;
    // A positional read: look-ups of many threads share no file position.
    unsigned char bytes[4];
    uint64_t at = iHeaderLength + static_cast<uint64_t>(position) * iWidth;
    if (ReadAt(pFile, bytes, iWidth, at) != static_cast<long long>(iWidth))
        return 0;
    return ReadBigEndianS(bytes, static_cast<int>(iWidth));
}

// Appends the run of each value until the records or the capacity run out. With the table 7 9 0 5
// 0, value 1 starts at position 0 and yields 7 and 9, and value 4 yields 5. The capacity covers
// all runs together, so the last one may be cut short.
int TstIndexFile::CopyRuns(const int* values, int count, int* records, int capacity)
{
    int n = 0;
    for (int i = 0; i < count && n < capacity; ++i) {
        int value = values[i];
        if (value < 1)
            continue;
        for (uint64_t p = static_cast<uint64_t>(value) - 1; p < iTableSize && n < capacity; ++p) {
            int record = GetRecno(static_cast<uint32_t>(p));
            if (record == 0)
                break;
            records[n++] = record;
        }
    }
    return n;
}

int TstIndexFile::Search(const char* name, int* records, int capacity)
{
    if (!bLoaded || capacity <= 0)
        return 0;
    int value = 0;
    if (!oTree.Search(name, value) || value == 0)
        return 0;
    return CopyRuns(&value, 1, records, capacity);
}

// The handle is the whole cursor and belongs to the caller; the index keeps no state for the walk.
bool TstIndexFile::Search_Begin(const char* name, int& handle)
{
    handle = 0;
    if (!bLoaded || !oTree.Search(name, handle)) {
        handle = 0;
        return false;
    }
    return handle != 0;
}

bool TstIndexFile::Search_GetNext(int& handle, int& record)
{
    record = 0;
    if (handle <= 0 || static_cast<uint64_t>(handle) > iTableSize)
        return false;
    record = GetRecno(static_cast<uint32_t>(handle - 1));
    // The handle moves on even past the closing 0, so a caller must stop at the first false. With
    // the table 7 9 0 5 0, a walk from 1 ends with handle 4, where another call would return 5
    // from the next name's run.
    ++handle;
    return record != 0;
}

int TstIndexFile::NearSearch(const char* text, int* records, int capacity, bool firstCharMustMatch, int diffs,
                             bool noDigits, const int* perWord)
{
    if (capacity <= 0)
        return 0;
    int flags = (firstCharMustMatch ? Tree::SearchRules::FirstCharMustMatch : 0) |
                (noDigits ? Tree::SearchRules::NoNumbers : 0);
    Tree::SearchRules rules(flags, 0);
    int perWordCount = 0;
    // The list ends at a negative entry or after 20 entries. If it holds at least one entry, diffs
    // is ignored.
    while (perWord && perWordCount < 20 && perWord[perWordCount] >= 0)
        ++perWordCount;
    if (perWordCount > 0) {
        rules.iFlags |= Tree::SearchRules::PerWordDiffs;
        rules.SetDiffsPerWord(perWord, perWordCount);
    } else if (diffs > 1) {
        rules.iDiffs = diffs;
    }
    return NearSearchWithRules(text, records, capacity, rules);
}

int TstIndexFile::NearSearchWithRules(const char* text, int* records, int capacity, const Tree::SearchRules& rules)
{
    if (!bLoaded || capacity <= 0)
        return 0;
    // Values need their own array: one value can expand to several records, and writing those over
    // the values would destroy ones not yet read.
    std::vector<int> values(static_cast<size_t>(capacity));
    int n = oTree.NearSearch(text, values.data(), capacity, rules);
    return CopyRuns(values.data(), n, records, capacity);
}

int TstIndexFile::NearSearchUnique(const char* text, int* records, int capacity, bool firstCharMustMatch, int diffs)
{
    if (!bLoaded || capacity <= 0)
        return 0;
    Tree::SearchRules rules(firstCharMustMatch ? Tree::SearchRules::FirstCharMustMatch : 0, diffs > 1 ? diffs : 0);
    int n = oTree.NearSearch(text, records, capacity, rules);
    // One value becomes one record, so the array can be rewritten in place. A value outside the
    // table becomes 0 and is not dropped, which keeps n equal to the number of names found.
    for (int i = 0; i < n; ++i) {
        int value = records[i];
        records[i] = (value < 1 || static_cast<uint64_t>(value) > iTableSize)
                         ? 0
                         : GetRecno(static_cast<uint32_t>(value - 1));
    }
    return n;
}

int TstIndexFile::SearchBeginWith(const char* prefix, int* records, int capacity)
{
    if (!bLoaded || capacity <= 0)
        return 0;
    std::vector<int> values(static_cast<size_t>(capacity));
    int n = oTree.SearchBeginWith(prefix, values.data(), capacity);
    return CopyRuns(values.data(), n, records, capacity);
}

void TstIndexFile::DumpToFile(FILE* out)
{
    // The static callback receives the index as its context and finds the stream in this member,
    // so an index can serve one dump at a time.
    pDumpFile = out;
    if (bLoaded && out)
        oTree.Traverse2(&TstIndexFile::TstIndexFile_TraverseFunction, this);
    pDumpFile = nullptr;
}

void TstIndexFile::TstIndexFile_TraverseFunction(const char* name, int value, void* context)
{
    TstIndexFile* index = static_cast<TstIndexFile*>(context);
    if (value == 0 || !index->pDumpFile)
        return;
    std::fprintf(index->pDumpFile, "%s\t(%d)", name, value);
    // A negative value has no run: its name is printed with no records after it.
    for (uint64_t p = static_cast<uint64_t>(value) - 1; value > 0 && p < index->iTableSize; ++p) {
        int record = index->GetRecno(static_cast<uint32_t>(p));
        if (record == 0)
            break;
        std::fprintf(index->pDumpFile, "\t%d", record);
    }
    std::fprintf(index->pDumpFile, "\n");
}
