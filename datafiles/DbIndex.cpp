/*
 * Builds an index file of sorted key/value records by external sorting, and searches such a file
 * on disk or in memory. A build goes OpenCreate, then AddRec or AddRecs, then EndCreate: buffers
 * of records are sorted into numbered temporary files, these are merged into one, and levels of
 * nodes are made above it until a level is a single node. iLastTempFile ties the steps together: a
 * level is made from the file it names and becomes the new last one. Reading starts with OpenRead
 * or SetMemoryLocation, whose walk down the nodes finds where the records begin; Find and
 * FindByPos rely on that.
 */
#include "datafiles/DbIndex.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <vector>

#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/files/QZFile.h"
#include "common/files/ReadAt.h"
#include "common/files/ReplacingFile.h"
#include "datafiles/VBase.h"

namespace {

// How many runs MergeRuns takes in one go, and so how many input files it holds open beside its
// output. MergeSort's record buffer has one slot for each.
const unsigned kMergeWays = 19;
// What a level builder returns when a pointer does not fit in 32 signed bits.
const long kLevelTooLarge = -2;

// A byte buffer on the stack while small, on the heap beyond that.
class ScratchBuffer {
public:
    // Points data() at room for n bytes; what the buffer held is not carried over when it moves
    // from stack to heap. With 4-byte keys and 255 keys per node a node takes 1 + 255 * 8 = 2041
    // bytes and still fits on the stack.
    bool Resize(size_t n)
    {
        if (n <= sizeof(aSmall)) {
            pData = aSmall;
            return true;
        }
        try {
            vLarge.resize(n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        pData = vLarge.data();
        return true;
    }
    unsigned char* data() { return pData; }
    unsigned char& operator[](size_t i) { return pData[i]; }

private:
    unsigned char aSmall[2048];
    std::vector<unsigned char> vLarge;
    // May point into the object itself, so a ScratchBuffer is used where it stands and not copied.
    unsigned char* pData = aSmall;
};

// The third argument is the context pointer given to qsort_r, here the address of the sort key
// length. Only that many leading bytes decide, so the value has no say in the order.
int CompareSortKeys(const void* a, const void* b, void* length)
{
    return std::memcmp(a, b, *static_cast<unsigned*>(length));
}

// Keys up to this length are sorted by RadixSortRecords.
const unsigned kRadixKeyLimit = 16;

// Sorts n records of size bytes in place by their first keyLength bytes
// (memcmp order), records of equal keys in the order they came: a byte-wise
// radix sort, least significant byte first, each pass stable. False when its
// work buffer cannot be had.
bool RadixSortRecords(unsigned char* records, size_t n, size_t size, size_t keyLength)
{
    std::vector<unsigned char> spare;
    std::vector<size_t> counts;
    try {
        spare.resize(n * size);
        counts.assign(keyLength * 256, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // One run over the records counts the byte values of every key position, a table of 256 for
    // each. The tables hold for all later passes, since moving whole records does not change which
    // bytes occur at a position.
    for (size_t i = 0; i < n; ++i) {
        const unsigned char* key = records + i * size;
        for (size_t b = 0; b < keyLength; ++b)
            ++counts[b * 256 + key[b]];
    }
    unsigned char* from = records;
    unsigned char* to = spare.data();
    for (size_t b = keyLength; b-- > 0;) {
        size_t* count = counts.data() + b * 256;
        // One bucket holds all n records only when they share the byte, and a pass would then copy
        // them in the same order. With n of 0 all 256 buckets match, and the pass runs over
        // nothing.
        if (std::count(count, count + 256, n) == 1)
            continue;  // every key has the same byte here
        size_t at = 0;
        // Turns counts into starting slots: counts of 2, 0 and 3 become starts 0, 2 and 2. The
        // loop below takes records in their present order and moves a start on by one for each,
        // which is what makes the pass stable.
        for (size_t v = 0; v < 256; ++v) {
            const size_t c = count[v];
            count[v] = at;
            at += c;
        }
        for (size_t i = 0; i < n; ++i) {
            const unsigned char* rec = from + i * size;
            std::memcpy(to + count[rec[b]]++ * size, rec, size);
        }
        std::swap(from, to);
    }
    // After an odd number of passes the sorted records lie in the spare buffer, while the caller
    // looks for them in its own.
    if (from != records && n)
        std::memcpy(records, from, n * size);
    return true;
}

// Takes the length from fstat, so the read position does not move; -1 when it cannot be had.
int64_t FileLength(FILE* f)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0)
        return -1;
    return st.st_size;
}

// The index of the last of n sorted items (each stride bytes, the key first)
// whose key is at or below the key searched, or of an equal one; 0 when all
// are above it.
int SearchSorted(const void* key, const unsigned char* items, int n, unsigned stride, unsigned keyLength)
{
    int low = 0, high = n - 1;
    // The middle is rounded up so that setting low to it makes progress; with low 0 and high 1,
    // rounding down would loop for ever. For keys 10, 20, 30 and a search for 25: middle 1 is
    // below, so low is 1; middle 2 is above, so high is 1; the answer is 1.
    while (low < high) {
        int middle = (low + high + 1) / 2;
        int c = std::memcmp(key, items + static_cast<size_t>(middle) * stride, keyLength);
        if (c < 0)
            high = middle - 1;
        else if (c > 0)
            low = middle;
        else
            return middle;
    }
    return low;
}

// Collects node entries and writes full nodes to a level file.
class NodeWriter {
public:
    // A node is a count byte followed by keysPerNode slots of key and signed 32-bit offset: 4-byte
    // keys at 3 per node give 1 + 3 * 8 = 25 bytes. The count byte limits keysPerNode to 255,
    // which the uint8_t of DbIndex ensures.
    NodeWriter(FILE* out, unsigned keyLength, unsigned keysPerNode)
        : pOut(out), iKey(keyLength), iPerNode(keysPerNode), iUsed(0), iNodes(0), bFailed(false), bTooLarge(false),
          oNode(1 + keysPerNode * (keyLength + 4), 0)
    {
    }
    // The pointer counts from the start of the file one level down; CombineFiles turns it into an
    // offset in the finished index. One above INT_MAX does not fit its slot, so it is only
    // remembered in bTooLarge, and WriteLevel then rejects the whole level.
    void Add(const unsigned char* key, int64_t pointer)
    {
        unsigned char* entry = oNode.data() + 1 + iUsed * (iKey + 4);
        std::memcpy(entry, key, iKey);
        WriteLittleEndianS32(entry + iKey, static_cast<int>(pointer));
        if (pointer > INT_MAX)
            bTooLarge = true;
        if (++iUsed == iPerNode)
            Flush();
    }
    // To be called after the last Add: it writes the node still being filled, and Nodes() is
    // complete only from then on. A failed write in an earlier Flush is also reported here, as Add
    // returns nothing.
    bool Finish()
    {
        if (iUsed)
            Flush();
        return !bFailed;
    }
    long Nodes() const { return iNodes; }
    bool TooLarge() const { return bTooLarge; }

private:
    void Flush()
    {
        oNode[0] = static_cast<unsigned char>(iUsed);
        if (std::fwrite(oNode.data(), 1, oNode.size(), pOut) != oNode.size())
            bFailed = true;
        // Slots left over in the last node are thus written as zeros. Nodes keep one size whatever
        // their count, which lets Find step to a neighbour by adding iNodeSize.
        std::fill(oNode.begin(), oNode.end(), 0);
        iUsed = 0;
        ++iNodes;
    }

    FILE* pOut;
    unsigned iKey;
    unsigned iPerNode;
    unsigned iUsed;
    long iNodes;
    bool bFailed;
    bool bTooLarge;
    std::vector<unsigned char> oNode;
};

}  // namespace

// With uniqueStatus 0 a key may have many records and bottom entries stand for distinct keys;
// otherwise they stand for blocks of keysPerNode records. Only status 2 drops repeated keys; for
// other nonzero values the caller must supply distinct ones. The index file stores none of these
// settings, so a reader must be constructed with the same lengths, unique status and keysPerNode
// as the builder.
DbIndex::DbIndex(const char* baseName, unsigned indexNumber, unsigned keyLength, unsigned valueLength,
                 int uniqueStatus, uint8_t keysPerNode)
    : iIndexNumber(indexNumber), iKeyLength(keyLength), iValueLength(valueLength),
      iRecordSize(keyLength + valueLength), iNodeEntrySize(keyLength + 4),
      iNodeSize(1 + keysPerNode * (keyLength + 4)), bUnique(uniqueStatus != 0), bDropDuplicates(uniqueStatus == 2),
      iKeysPerNode(keysPerNode), iCapacity(0), iInBuffer(0), iLastTempFile(0), iFirstUnmerged(1),
      iSortKeyLength(0), iSortRecordSize(0), pSortBuffer(nullptr), pFile(nullptr), iFirstBottomNode(0),
      iFirstLeaf(0), iRecordCount(0), iImageSize(0), pImage(nullptr), pCallerImage(nullptr)
{
    // The whole base name: one cut short would write the index under another
    // name than the one its readers open. A path too long fails at the open.
    sBaseName = baseName ? baseName : "";
    sIndexFileName = sBaseName + ".in" + std::to_string(indexNumber);
}

DbIndex::~DbIndex()
{
    FreeBuildBuffers();
    Close();
}

// For base name "db", index 3 and n of 7 this gives "db.3_7", beside the index "db.in3". The names
// depend on nothing else, so two builds of one index must not run at the same time.
std::string DbIndex::TempFileName(unsigned n) const
{
    return sBaseName + "." + std::to_string(iIndexNumber) + "_" + std::to_string(n);
}

// A null pSortBuffer also means that no build is under way; AddRec, AddRecs and EndCreate test for
// it.
void DbIndex::FreeBuildBuffers()
{
    delete[] pSortBuffer;
    pSortBuffer = nullptr;
    iCapacity = 0;
    iInBuffer = 0;
}

// Both ends are included, and nothing happens when from is above to. The test for 0 ends the loop
// if n wraps round. Files that do not exist are passed over, as the result of remove is ignored.
void DbIndex::RemoveTempFiles(unsigned from, unsigned to)
{
    for (unsigned n = from; n <= to && n != 0; ++n)
        std::remove(TempFileName(n).c_str());
}

// ---------------------------------------------------------------------------
// Building

int DbIndex::OpenCreate(size_t memoryBudget, unsigned extraSortBytes)
{
    // While building, a record is the index key, extraSortBytes more bytes that only influence the
    // order, then the value. The extra bytes are taken out again by RemoveExtraSortKeyBytes before
    // any node is made.
    FreeBuildBuffers();
    iSortKeyLength = extraSortBytes + iKeyLength;
    iSortRecordSize = extraSortBytes + iKeyLength + iValueLength;
    if (iSortRecordSize == 0)
        return ERR_DBINDEX_OPENCREATE_ZERO_LENGTH_KEY;
    // At least ten records must fit: with 100-byte records a budget of 1000 is accepted and 999 is
    // refused.
    size_t capacity = memoryBudget / iSortRecordSize;
    if (capacity <= 9)
        return ERR_DBINDEX_OPENCREATE_BUFSIZE_TOO_SMALL;
    // With one key per node each level would have as many nodes as the one below, and EndCreate
    // would never reach a single top node.
    if (iKeysPerNode < 2)
        return ERR_DBINDEX_SYSTEM;
    iLastTempFile = 0;
    iFirstUnmerged = 1;
    iInBuffer = 0;
    pSortBuffer = new (std::nothrow) unsigned char[capacity * iSortRecordSize];
    if (!pSortBuffer)
        return ERR_DBINDEX_OUTOFMEMORY;
    iCapacity = capacity;
    return 0;
}

// The key must supply iSortKeyLength bytes, extra sort bytes included, not just iKeyLength. The
// value is not touched when iValueLength is 0.
int DbIndex::AddRec(const void* key, const void* value)
{
    if (!pSortBuffer)
        return ERR_DBINDEX_OUTOFMEMORY;
    // A quick way out for repeats that arrive one after another. Repeats further apart are dropped
    // by SortAndSave within a buffer and by MergeRuns across files.
    if (bDropDuplicates && iInBuffer > 0 &&
        std::memcmp(pSortBuffer + (iInBuffer - 1) * iSortRecordSize, key, iSortKeyLength) == 0)
        return 0;
    unsigned char* rec = pSortBuffer + iInBuffer * iSortRecordSize;
    std::memcpy(rec, key, iSortKeyLength);
    if (iValueLength)
        std::memcpy(rec + iSortKeyLength, value, iValueLength);
    if (++iInBuffer == iCapacity)
        return SortAndSave(false);
    return 0;
}

// The records must be laid out as in the sort buffer, without gaps: iSortKeyLength bytes of key,
// then the value.
int DbIndex::AddRecs(const void* records, size_t count)
{
    const unsigned char* from = static_cast<const unsigned char*>(records);
    // Dropping repeats needs a look at each record, and a missing buffer is reported by AddRec, so
    // both cases go one record at a time.
    if (bDropDuplicates || !pSortBuffer) {
        for (size_t i = 0; i < count; ++i, from += iSortRecordSize)
            if (int rc = AddRec(from, from + iSortKeyLength))
                return rc;
        return 0;
    }
    while (count > 0) {
        // At least one slot is free here, because a buffer that fills up is emptied by SortAndSave
        // before the next round; so each round makes progress.
        const size_t n = std::min(count, iCapacity - iInBuffer);
        std::memcpy(pSortBuffer + iInBuffer * iSortRecordSize, from, n * iSortRecordSize);
        iInBuffer += n;
        from += n * iSortRecordSize;
        count -= n;
        if (iInBuffer == iCapacity)
            if (int rc = SortAndSave(false))
                return rc;
    }
    return 0;
}

// Stores the number in little-endian order, the order in which the matching Find and FindByPos
// read it back, whatever the machine's own order.
int DbIndex::AddRec(const void* key, uint16_t value)
{
    if (iValueLength != 2)
        return ERR_DBINDEX_WRONG_DATA_SIZE;
    unsigned char v[2];
    WriteLittleEndian16(v, value);
    return AddRec(key, static_cast<const void*>(v));
}

int DbIndex::AddRec(const void* key, uint32_t value)
{
    if (iValueLength != 4)
        return ERR_DBINDEX_WRONG_DATA_SIZE;
    unsigned char v[4];
    WriteLittleEndian32(v, value);
    return AddRec(key, static_cast<const void*>(v));
}

// Sorts the buffer and writes it out as the next run. final is true for the last, possibly
// part-filled buffer, which must reach a file however few records it has left.
int DbIndex::SortAndSave(bool final)
{
    // The records in key order, records of equal keys in the order they came.
    bool sorted = iSortKeyLength <= kRadixKeyLimit && RadixSortRecords(pSortBuffer, iInBuffer, iSortRecordSize, iSortKeyLength);
    if (!sorted) {
        // Longer keys: sorted are (the first 8 key bytes as a number,
        // position) pairs, the rest of the key compared only when those are
        // equal; then the records are put in that order.
        try {
            const unsigned char* records = pSortBuffer;
            const size_t size = iSortRecordSize;
            const size_t keyLength = iSortKeyLength;
            const size_t head = std::min<size_t>(keyLength, 8);
            struct Item {
                uint64_t prefix;
                uint32_t index;
            };
            std::vector<Item> order(iInBuffer);
            for (size_t i = 0; i < iInBuffer; ++i) {
                // The first byte goes to the top of the number, so comparing numbers gives the
                // same order as memcmp. Keys under 8 bytes are filled up with zeros: the bytes 01
                // 02 become 0x0102000000000000.
                uint64_t prefix = 0;
                const unsigned char* key = records + i * size;
                for (size_t b = 0; b < 8; ++b)
                    prefix = prefix << 8 | (b < head ? key[b] : 0);
                order[i] = {prefix, static_cast<uint32_t>(i)};
            }
            std::sort(order.begin(), order.end(), [&](const Item& a, const Item& b) {
                if (a.prefix != b.prefix)
                    return a.prefix < b.prefix;
                if (keyLength > 8) {
                    int c = std::memcmp(records + a.index * size + 8, records + b.index * size + 8, keyLength - 8);
                    if (c)
                        return c < 0;
                }
                // std::sort does not keep equal items in order by itself; the original position as
                // last criterion does it.
                return a.index < b.index;
            });
            std::vector<unsigned char> sortedRecords(iInBuffer * size);
            for (size_t i = 0; i < iInBuffer; ++i)
                std::memcpy(sortedRecords.data() + i * size, records + order[i].index * size, size);
            if (!sortedRecords.empty())
                std::memcpy(pSortBuffer, sortedRecords.data(), sortedRecords.size());
        } catch (const std::bad_alloc&) {
            qsort_r(pSortBuffer, iInBuffer, iSortRecordSize, CompareSortKeys, &iSortKeyLength);
        }
    }
    // Equal keys are now neighbours, so comparing with the last record kept is enough. The first
    // of each group stays and the others are closed up over. The whole sort key counts: records
    // that differ only in their extra sort bytes both stay.
    if (bDropDuplicates && iInBuffer > 1) {
        size_t kept = 1;
        for (size_t i = 1; i < iInBuffer; ++i) {
            unsigned char* rec = pSortBuffer + i * iSortRecordSize;
            unsigned char* last = pSortBuffer + (kept - 1) * iSortRecordSize;
            if (std::memcmp(rec, last, iSortKeyLength) == 0)
                continue;
            if (kept != i)
                std::memcpy(pSortBuffer + kept * iSortRecordSize, rec, iSortRecordSize);
            ++kept;
        }
        iInBuffer = kept;
        // When repeats took up more than half the buffer, it goes on filling instead of being
        // written as a short run. With room for 1000 records, 400 left over stay in memory and 600
        // more can come before the next sort.
        if (!final && iInBuffer < iCapacity / 2)
            return 0;
    }
    // The number is raised before the file is opened, so that the clean-up in EndCreate covers a
    // file that was only partly written.
    std::string name = TempFileName(++iLastTempFile);
    SelfClosingFILE out;
    if (!out.Open(name.c_str(), "wb", false))
        return ERR_DBINDEX_IO_WRITE;
    size_t bytes = iInBuffer * iSortRecordSize;
    // Without the flush, an error in writing the last buffered bytes would go unnoticed.
    if ((bytes && std::fwrite(pSortBuffer, 1, bytes, out.f()) != bytes) || std::fflush(out.f()) != 0)
        return ERR_DBINDEX_IO_WRITE;
    iInBuffer = 0;
    return 0;
}

// Finishes the build and frees the buffer whether or not it succeeds. distinctKeys is set only
// when a tree is built for an index that allows repeated keys; otherwise it is left as it was.
int DbIndex::EndCreate(int mode, uint64_t* distinctKeys)
{
    if (!pSortBuffer)
        return ERR_DBINDEX_OUTOFMEMORY;
    int rc = 0;
    if (iInBuffer)
        rc = SortAndSave(true);
    // No record was ever added: the result is success, no index is written, and an older index
    // file stays in place.
    if (rc == 0 && iLastTempFile == 0) {
        FreeBuildBuffers();
        return 0;
    }
    if (rc == 0)
        rc = MergeSort();
    if (rc == 0 && iSortKeyLength != iKeyLength)
        rc = RemoveExtraSortKeyBytes();
    if (rc == 0) {
        if (mode == create_sorted_file) {
            // The rename puts the new file in place of any old one at once.
            if (std::rename(TempFileName(iLastTempFile).c_str(), sIndexFileName.c_str()) != 0)
                rc = ERR_DBINDEX_FILE_RENAME;
            else
                RemoveTempFiles(iFirstUnmerged, iLastTempFile - 1);
        } else {
            // Kept because iLastTempFile moves on with each level. In the end the records are in
            // recordFile, the bottom level in recordFile + 1, and the single top node in
            // iLastTempFile.
            unsigned recordFile = iLastTempFile;
            long nodes = bUnique ? CreateBottomLevelNodes() : CreateUniqueKeyFile(distinctKeys);
            // Each round makes one entry per node of the level below. Ten unique records at 3 keys
            // per node give 4 entries in 2 nodes, then 2 entries in 1 node. The negative error
            // results end the loop as well.
            while (nodes > 1)
                nodes = CreateNodes();
            if (nodes == kLevelTooLarge)
                rc = ERR_DBINDEX_IO_WRITE;
            else if (nodes < 1)
                rc = ERR_DBINDEX_OPEN;
            else
                rc = CombineFiles(iLastTempFile, recordFile);
        }
    }
    // A failed build takes away every file it made (a step may have made the
    // file after the last one counted); the index file stays as it was.
    if (rc)
        RemoveTempFiles(1, iLastTempFile + 1);
    FreeBuildBuffers();
    return rc;
}

// Merges k runs (in the order they came) into the next temporary file, and
// removes them.
int DbIndex::MergeRuns(const unsigned* runs, unsigned k, std::vector<unsigned char>& current)
{
    // On any error the runs are left in place for EndCreate to remove; they are deleted here only
    // once the merged file has been written out without error.
    std::string outName = TempFileName(++iLastTempFile);
    SelfClosingFILE out;
    std::vector<SelfClosingFILE> inputs(k);
    if (!out.Open(outName.c_str(), "wb", false))
        return ERR_DBINDEX_IO_WRITE;
    for (unsigned i = 0; i < k; ++i)
        if (!inputs[i].Open(TempFileName(runs[i]).c_str(), "rb", false))
            return ERR_DBINDEX_IO_WRITE;
    std::vector<bool> has(k);
    auto rec = [&](unsigned i) { return current.data() + static_cast<size_t>(i) * iSortRecordSize; };
    auto next = [&](unsigned i) {
        // A run counts as finished at its first short read. That may be the end or an error, which
        // the ferror test after the loop tells apart.
        has[i] = std::fread(rec(i), 1, iSortRecordSize, inputs[i].f()) == iSortRecordSize;
    };
    for (unsigned i = 0; i < k; ++i)
        next(i);
    bool failed = false;
    for (;;) {
        // Among equal keys the strict comparison picks the earliest run.
        int smallest = -1;
        for (unsigned i = 0; i < k; ++i)
            if (has[i] && (smallest < 0 || std::memcmp(rec(i), rec(smallest), iSortKeyLength) < 0))
                smallest = static_cast<int>(i);
        if (smallest < 0)
            break;
        // A copy is needed, because next() overwrites the slot this key came from while the loop
        // below still compares against it.
        std::vector<unsigned char> key(rec(smallest), rec(smallest) + iSortKeyLength);
        // Every record of the key from the earliest run first, then from
        // the next: equal keys stay in the order they came.
        bool written = false;
        for (unsigned i = 0; i < k; ++i) {
            while (has[i] && std::memcmp(rec(i), key.data(), iSortKeyLength) == 0) {
                // Runs 1a 3a and 1b 2b merge into 1a 1b 2b 3a, or into 1a 2b 3a when repeats are
                // dropped: the record from the earliest run wins.
                if (!bDropDuplicates || !written) {
                    if (std::fwrite(rec(i), 1, iSortRecordSize, out.f()) != iSortRecordSize)
                        failed = true;
                    written = true;
                }
                next(i);
            }
        }
    }
    if (std::fflush(out.f()) != 0 || failed)
        return ERR_DBINDEX_IO_WRITE;
    // A run that could not be read to its end would lose records.
    for (unsigned i = 0; i < k; ++i)
        if (std::ferror(inputs[i].f()))
            return ERR_DBINDEX_IO_READ;
    out.Close();
    for (unsigned i = 0; i < k; ++i)
        inputs[i].Close();
    for (unsigned i = 0; i < k; ++i)
        RemoveTempFiles(runs[i], runs[i]);
    return 0;
}

int DbIndex::MergeSort()
{
    // One current record for each run being merged, allocated once and used by every MergeRuns
    // call.
    std::vector<unsigned char> current(static_cast<size_t>(kMergeWays) * iSortRecordSize);
    // The runs merged kMergeWays at a time, pass by pass, each pass's merged
    // runs in the order of the runs they came from: equal keys stay in the
    // order they came.
    std::vector<unsigned> runs;
    for (unsigned f = iFirstUnmerged; f <= iLastTempFile; ++f)
        runs.push_back(f);
    while (runs.size() > 1) {
        std::vector<unsigned> merged;
        for (size_t g = 0; g < runs.size(); g += kMergeWays) {
            const unsigned k = static_cast<unsigned>(std::min<size_t>(kMergeWays, runs.size() - g));
            // A run left alone in its group is passed on without copying. With 20 runs, the first
            // 19 become file 21 and run 20 is carried over; the next pass merges 21 and 20, in
            // that order, into 22. The list, not the file number, holds the order of arrival.
            if (k == 1) {
                merged.push_back(runs[g]);
                continue;
            }
            if (int rc = MergeRuns(runs.data() + g, k, current))
                return rc;
            merged.push_back(iLastTempFile);
        }
        runs = std::move(merged);
    }
    // The last merge made the newest file, so the one remaining run is the file iLastTempFile
    // names, as the following steps expect.
    iFirstUnmerged = iLastTempFile;
    return 0;
}

int DbIndex::RemoveExtraSortKeyBytes()
{
    // Only the order of the records outlives the extra bytes. Afterwards neighbouring records may
    // have the same index key, even where repeats of the whole sort key were dropped.
    std::string inName = TempFileName(iLastTempFile);
    std::string outName = TempFileName(iLastTempFile + 1);
    SelfClosingFILE in, out;
    if (!in.Open(inName.c_str(), "rb", false)) {
        std::fprintf(stderr, "Error in opening input file %s\n", inName.c_str());
        return ERR_DBINDEX_OPEN;
    }
    if (!out.Open(outName.c_str(), "wb", false)) {
        std::fprintf(stderr, "Error in opening output file %s\n", outName.c_str());
        return ERR_DBINDEX_OPEN;
    }
    ++iLastTempFile;
    std::vector<unsigned char> rec(iSortRecordSize);
    for (;;) {
        size_t n = std::fread(rec.data(), 1, iSortRecordSize, in.f());
        if (n == 0)
            break;
        if (n != iSortRecordSize)
            return ERR_DBINDEX_IO_READ;
        // With a 4-byte key, 2 extra bytes and a 3-byte value, bytes 0 to 3 and 6 to 8 of each
        // 9-byte record are written, which gives the 7 bytes of iRecordSize.
        if (std::fwrite(rec.data(), 1, iKeyLength, out.f()) != iKeyLength ||
            (iValueLength && std::fwrite(rec.data() + iSortKeyLength, 1, iValueLength, out.f()) != iValueLength))
            return ERR_DBINDEX_IO_WRITE;
    }
    if (std::ferror(in.f()))
        return ERR_DBINDEX_IO_READ;
    if (std::fflush(out.f()) != 0)
        return ERR_DBINDEX_IO_WRITE;
    in.Close();
    out.Close();
    std::remove(inName.c_str());
    return 0;
}

// Writes the next level file from the last file: from the sorted records
// (one entry per distinct key, or per block of P records) or from the nodes of
// the level below (one entry per node). The number of nodes, or -1.
long DbIndex::WriteLevel(bool fromRecords, bool everyBlock, uint64_t* entries)
{
    std::string inName = TempFileName(iLastTempFile);
    std::string outName = TempFileName(iLastTempFile + 1);
    SelfClosingFILE in, out;
    if (!in.Open(inName.c_str(), "rb", false) || !out.Open(outName.c_str(), "wb", false)) {
        std::fprintf(stderr, fromRecords && !everyBlock ? "Open file error\n" : "File open error\n");
        return -1;
    }
    // From here on the new file is the last one, and so the input of the next WriteLevel call.
    ++iLastTempFile;
    NodeWriter writer(out.f(), iKeyLength, iKeysPerNode);
    const unsigned unit = fromRecords ? iRecordSize : iNodeSize;
    const unsigned keyOffset = fromRecords ? 0 : 1;
    std::vector<unsigned char> item(unit), previous(iKeyLength);
    uint64_t added = 0;
    // b numbers the input items, so b * unit is the offset of an item in its own file. For
    // distinct keys that is the first record of the key; for blocks it is the first of every
    // iKeysPerNode records.
    for (int64_t b = 0;; ++b) {
        if (std::fread(item.data(), 1, unit, in.f()) != unit)
            break;
        const unsigned char* key = item.data() + keyOffset;
        bool add;
        if (!fromRecords)
            add = true;
        else if (everyBlock)
            add = b % iKeysPerNode == 0;
        else
            add = b == 0 || std::memcmp(key, previous.data(), iKeyLength) != 0;
        if (fromRecords && !everyBlock)
            std::memcpy(previous.data(), key, iKeyLength);
        if (add) {
            writer.Add(key, b * unit);
            ++added;
        }
    }
    // The loop ends on any short read, so the error flag of the input has to be looked at here, or
    // a level could silently lack entries.
    bool written = writer.Finish() && std::fflush(out.f()) == 0 && !std::ferror(in.f());
    // Offsets are signed 32-bit in the file: an index of 2 GiB or more is refused.
    if (writer.TooLarge())
        return kLevelTooLarge;
    if (!written)
        return -1;
    if (entries)
        *entries = added;
    return writer.Nodes();
}

// For an index with repeated keys: one bottom entry per distinct key, so that a search lands on
// the first record of the key.
long DbIndex::CreateUniqueKeyFile(uint64_t* distinctKeys)
{
    return WriteLevel(true, false, distinctKeys);
}

// For unique keys one entry per block is enough, as Find searches inside the block; this keeps the
// nodes fewer.
long DbIndex::CreateBottomLevelNodes()
{
    return WriteLevel(true, true, nullptr);
}

// The key of an entry is the first key of the node it points to, so a search can go down by the
// last entry at or below its key.
long DbIndex::CreateNodes()
{
    return WriteLevel(false, false, nullptr);
}

// The index is written beside the old one and renamed over it when whole, so
// that a reader of the old index keeps its image and a failed build leaves it.
int DbIndex::CombineFiles(unsigned last, unsigned first)
{
    ReplacingFile out;
    if (!out.Open(sIndexFileName)) {
        std::perror(sIndexFileName.c_str());
        return ERR_DBINDEX_OPEN;
    }
    int64_t written = 0;
    std::vector<unsigned char> node(iNodeSize);
    // Goes from the top level down to the records, so that each part of the index points only
    // further on in the file.
    for (unsigned f = last; f >= first && f != 0; --f) {
        std::string name = TempFileName(f);
        SelfClosingFILE in;
        if (!in.Open(name.c_str(), "rb", false)) {
            std::perror(name.c_str());
            return ERR_DBINDEX_OPEN;
        }
        int64_t length = FileLength(in.f());
        if (length < 0)
            return ERR_DBINDEX_OPEN;
        // The stored offsets count from the start of the next lower file, which begins here. Take
        // 10 unique 6-byte records in 25-byte nodes: the top file has 25 bytes, and its offsets 0
        // and 25 become 25 and 50. The bottom file has 50 bytes, so 0, 18, 36 and 54 become -75,
        // -93, -111 and -129.
        const int64_t nextStart = written + length;
        if (f == first) {
            char block[4096];
            size_t n;
            while ((n = std::fread(block, 1, sizeof(block), in.f())) > 0)
                if (std::fwrite(block, 1, n, out.f()) != n)
                    return ERR_DBINDEX_IO_WRITE;
            if (std::ferror(in.f()))
                return ERR_DBINDEX_IO_READ;
        } else {
            // Bottom entries are stored negated, which is how readers know that a pointer leads to
            // records and not to another node. Zero cannot arise, as at least one node comes
            // before the records.
            const bool bottom = f == first + 1;
            while (std::fread(node.data(), 1, iNodeSize, in.f()) == iNodeSize) {
                for (unsigned e = 0; e < iKeysPerNode; ++e) {
                    unsigned char* p = node.data() + 1 + e * iNodeEntrySize + iKeyLength;
                    int64_t target = nextStart + ReadLittleEndianS32(p);
                    // Offsets are signed 32-bit in the file.
                    if (target > INT_MAX)
                        return ERR_DBINDEX_IO_WRITE;
                    WriteLittleEndianS32(p, static_cast<int>(bottom ? -target : target));
                }
                if (std::fwrite(node.data(), 1, iNodeSize, out.f()) != iNodeSize)
                    return ERR_DBINDEX_IO_WRITE;
            }
            if (std::ferror(in.f()))
                return ERR_DBINDEX_IO_READ;
        }
        written = nextStart;
        if (f == first)
            break;
    }
    if (!out.Commit())
        return ERR_DBINDEX_IO_WRITE;
    // Only after the commit, since the temporary files are the source of everything written above.
    RemoveTempFiles(first, last);
    return 0;
}

// ---------------------------------------------------------------------------
// Reading

int DbIndex::OpenRead(const char* directory, char* error, size_t errorSize, bool loadIntoMemory, bool update)
{
    // Opening again first drops whatever index was open. The error text is filled in only when the
    // path is too long or the file cannot be opened; for other failures it stays empty and the
    // return code tells.
    Close();
    if (error && errorSize)
        error[0] = 0;
    char path[PATH_MAX];
    if (!MakeQzPafName(path, sIndexFileName.c_str(), nullptr, directory, sizeof(path))) {
        if (error && errorSize)
            ConcatStrings(error, errorSize, std::strerror(ENAMETOOLONG), ". ", directory);
        return ERR_DBINDEX_OPEN;
    }
    pFile = std::fopen(path, update ? "r+b" : "rb");
    if (!pFile) {
        if (error && errorSize)
            ConcatStrings(error, errorSize, std::strerror(errno), ". ", path);
        return ERR_DBINDEX_OPEN;
    }
    int64_t size = FileLength(pFile);
    if (size < 0) {
        Close();
        return ERR_DBINDEX_OPEN;
    }
    if (loadIntoMemory) {
        // One byte at least, so that pImage is not null for an empty file. If the memory cannot be
        // had, the index is not refused: pFile stays open and searches read from disk.
        pImage = new (std::nothrow) unsigned char[size > 0 ? static_cast<size_t>(size) : 1];
        if (pImage) {
            bool ok = size == 0 || std::fread(pImage, 1, static_cast<size_t>(size), pFile) == static_cast<size_t>(size);
            std::fclose(pFile);
            pFile = nullptr;
            if (!ok) {
                Close();
                return ERR_DBINDEX_IO_READ;
            }
        }
    }
    int rc = InitialiseReading(size);
    if (rc) {
        Close();
        return rc;
    }
    // The searches' threads read through handles of their own.
    if (pFile && !update)
        oHandles.Attach(fileno(pFile));
    return 0;
}

int DbIndex::SetMemoryLocation(const void* image, size_t size)
{
    // The image is used where it is, not copied, so it has to stay valid and unchanged until Close
    // or the next open.
    Close();
    pCallerImage = static_cast<const unsigned char*>(image);
    int rc = InitialiseReading(static_cast<int64_t>(size));
    if (rc)
        Close();
    return rc;
}

void DbIndex::Close()
{
    oHandles.Release();
    if (pFile)
        std::fclose(pFile);
    pFile = nullptr;
    // Only the image loaded by OpenRead belongs to this object; the caller's is merely forgotten.
    delete[] pImage;
    pImage = nullptr;
    pCallerImage = nullptr;
    // With these at zero, FindByPos on a closed index finds no position and Read refuses any
    // bytes.
    iFirstBottomNode = iFirstLeaf = iRecordCount = iImageSize = 0;
}

// Gives all length bytes or an error, never a part. The range is tested against the size taken
// when the index was opened.
int DbIndex::Read(int64_t offset, void* buffer, size_t length)
{
    if (offset < 0 || offset + static_cast<int64_t>(length) > iImageSize)
        return ERR_DBINDEX_READ;
    const unsigned char* image = pImage ? pImage : pCallerImage;
    if (image) {
        std::memcpy(buffer, image + offset, length);
        return 0;
    }
    if (!pFile)
        return ERR_DBINDEX_READ;
    // A positional read: searches of many threads share no file position.
    const int fd = oHandles.Fd();
    if (ReadAtFd(fd >= 0 ? fd : fileno(pFile), buffer, length, static_cast<uint64_t>(offset)) !=
        static_cast<long long>(length))
        return ERR_DBINDEX_READ;
    return 0;
}

// The bytes at offset: in the image when the index is in memory, else read
// into buffer.
int DbIndex::Fetch(int64_t offset, size_t length, unsigned char* buffer, const unsigned char*& data)
{
    // Saves a copy for an index in memory. data then points into the image, otherwise into buffer,
    // where it holds only until buffer is used again. A range outside the image goes on to Read,
    // which reports the error.
    const unsigned char* image = pImage ? pImage : pCallerImage;
    if (image && offset >= 0 && offset + static_cast<int64_t>(length) <= iImageSize) {
        data = image + offset;
        return 0;
    }
    data = buffer;
    return Read(offset, buffer, length);
}

// Follows the first entry of each node down to the bottom level. The levels
// lie one after another down the file, so every pointer must lead further on.
int DbIndex::InitialiseReading(int64_t size)
{
    iImageSize = size;
    if (iKeysPerNode < 2 || iRecordSize == 0)
        return ERR_DBINDEX_SYSTEM;
    std::vector<unsigned char> node(iNodeSize);
    int64_t offset = 0;
    for (;;) {
        int rc = Read(offset, node.data(), iNodeSize);
        if (rc)
            return rc;
        // The count decides how many slots a search looks at, so one beyond iKeysPerNode would
        // lead outside the node.
        if (node[0] == 0 || node[0] > iKeysPerNode)
            return ERR_DBINDEX_SYSTEM;
        int64_t pointer = ReadLittleEndianS32(node.data() + 1 + iKeyLength);
        // The first negative pointer marks the bottom level. Following first entries leads to its
        // first node and from there to the first record.
        if (pointer < 0) {
            iFirstBottomNode = offset;
            iFirstLeaf = -pointer;
            break;
        }
        // Without this a damaged file could send the walk round in a circle.
        if (pointer <= offset)
            return ERR_DBINDEX_SYSTEM;
        offset = pointer;
    }
    if (iFirstLeaf < iFirstBottomNode + iNodeSize || iFirstLeaf > size)
        return ERR_DBINDEX_SYSTEM;
    // In the example of CombineFiles the file has 135 bytes and the records begin at 75, so (135 -
    // 75) / 6 = 10. A partial record at the end is not counted.
    iRecordCount = (size - iFirstLeaf) / iRecordSize;
    return 0;
}

// The count byte must have been tested by the caller.
int DbIndex::SearchNode(const void* key, const unsigned char* node) const
{
    return SearchSorted(key, node + 1, node[0], iNodeEntrySize, iKeyLength);
}

int DbIndex::SearchLeaves(const void* key, const unsigned char* records, int n) const
{
    return SearchSorted(key, records, n, iRecordSize, iKeyLength);
}

int DbIndex::Find(void* key, void* value, int64_t& position, int mode)
{
    if (!IsOpen())
        return ERR_DBINDEX_READ;
    return FindOpen(key, value, position, mode);
}

// Needs an index that opened successfully. On success position is the number of the record found,
// counted from 0, and unless the match was exact the key is overwritten with the one found. With
// keys 10, 20 and 30, find_exact for 25 finds nothing, find_next gives 30, and other modes give
// 20. For 5, below all keys, find_next and the other modes both give 10.
int DbIndex::FindOpen(void* key, void* value, int64_t& position, int mode)
{
    // Small node and record buffers live on the stack: a search is often
    // made once for every record of a file.
    size_t workSize = iNodeSize;
    // The work buffer first holds nodes and then a block of records, so it must fit the larger of
    // the two.
    if (bUnique)
        workSize = std::max<size_t>(workSize, static_cast<size_t>(iKeysPerNode) * iRecordSize);
    ScratchBuffer work, record;
    if (!work.Resize(workSize) || !record.Resize(iRecordSize))
        return ERR_DBINDEX_OUTOFMEMORY;

    int64_t offset = 0, nodeOffset = 0, pointer = 0;
    int entry = 0, used = 0;
    const unsigned char* node = nullptr;
    for (;;) {
        int rc = Fetch(offset, iNodeSize, work.data(), node);
        if (rc)
            return rc;
        used = node[0];
        if (used == 0 || used > iKeysPerNode)
            return ERR_DBINDEX_SYSTEM;
        entry = SearchNode(key, node);
        nodeOffset = offset;
        pointer = ReadLittleEndianS32(node + 1 + entry * iNodeEntrySize + iKeyLength);
        if (pointer < 0)
            break;
        if (pointer <= offset)
            return ERR_DBINDEX_SYSTEM;
        offset = pointer;
    }
    const int64_t endOfRecords = iFirstLeaf + iRecordCount * iRecordSize;
    auto validRecord = [&](int64_t at) {
        return at >= iFirstLeaf && at < endOfRecords && (at - iFirstLeaf) % iRecordSize == 0;
    };
    // The sign is taken off again, and a pointer that does not lead exactly to the start of a
    // record is refused.
    int64_t recordOffset = -pointer;
    if (!validRecord(recordOffset))
        return ERR_DBINDEX_SYSTEM;
    ScratchBuffer foundKey;
    if (!foundKey.Resize(iKeyLength))
        return ERR_DBINDEX_OUTOFMEMORY;
    if (bUnique) {
        // The last block may be short: with 10 records at 3 per block, the fourth block has one.
        int64_t left = (endOfRecords - recordOffset) / iRecordSize;
        int n = static_cast<int>(std::min<int64_t>(iKeysPerNode, left));
        const unsigned char* leaves = nullptr;
        // This may overwrite the node in the work buffer; the unique case does not look at the
        // node again.
        int rc = Fetch(recordOffset, static_cast<size_t>(n) * iRecordSize, work.data(), leaves);
        if (rc)
            return rc;
        int j = SearchLeaves(key, leaves, n);
        recordOffset += static_cast<int64_t>(j) * iRecordSize;
        std::memcpy(foundKey.data(), leaves + static_cast<size_t>(j) * iRecordSize, iKeyLength);
    } else {
        std::memcpy(foundKey.data(), node + 1 + entry * iNodeEntrySize, iKeyLength);
    }

    int c = std::memcmp(key, foundKey.data(), iKeyLength);
    bool exact = c == 0;
    if (!exact) {
        if (mode == find_exact)
            return DBINDEX_NOT_FOUND;
        // If c is below zero, the key sorts before the first record and the search already stands
        // on the next higher one, so only c above zero needs a step forward.
        if (mode == find_next && c > 0) {
            if (bUnique) {
                // Blocks follow one another without gaps, so the next record is the next key even
                // across a block's end.
                recordOffset += iRecordSize;
                if (recordOffset >= endOfRecords)
                    return DBINDEX_NOT_FOUND;
            } else {
                // The following record may have the same key as this one, so the step goes to the
                // next entry, which stands for the next distinct key.
                if (entry + 1 < used) {
                    ++entry;
                } else {
                    nodeOffset += iNodeSize;
                    // The bottom level ends where the records begin, so no further node means no
                    // higher key.
                    if (nodeOffset + iNodeSize > iFirstLeaf)
                        return DBINDEX_NOT_FOUND;
                    int rc = Fetch(nodeOffset, iNodeSize, work.data(), node);
                    if (rc)
                        return rc;
                    if (node[0] == 0 || node[0] > iKeysPerNode)
                        return ERR_DBINDEX_SYSTEM;
                    entry = 0;
                }
                pointer = ReadLittleEndianS32(node + 1 + entry * iNodeEntrySize + iKeyLength);
                if (pointer >= 0 || !validRecord(-pointer))
                    return ERR_DBINDEX_SYSTEM;
                recordOffset = -pointer;
            }
        }
    }
    int rc = 0;
    // An exact match without a wanted value needs no further read; only the position is set.
    if (value || !exact) {
        const unsigned char* found = nullptr;
        rc = Fetch(recordOffset, iRecordSize, record.data(), found);
        if (rc)
            return rc;
        if (!exact)
            std::memcpy(key, found, iKeyLength);
        if (value && iValueLength)
            std::memcpy(value, found + iKeyLength, iValueLength);
    }
    position = (recordOffset - iFirstLeaf) / iRecordSize;
    return rc;
}

// value is written only on success; the same holds for the other typed overloads.
int DbIndex::Find(void* key, uint32_t& value, int64_t& position, int mode)
{
    if (iValueLength != 4)
        return ERR_DBINDEX_WRONG_DATA_SIZE;
    unsigned char v[4];
    int rc = Find(key, static_cast<void*>(v), position, mode);
    if (rc == 0)
        value = ReadLittleEndian32(v);
    return rc;
}

int DbIndex::Find(void* key, uint16_t& value, int64_t& position, int mode)
{
    if (iValueLength != 2)
        return ERR_DBINDEX_WRONG_DATA_SIZE;
    unsigned char v[2];
    int rc = Find(key, static_cast<void*>(v), position, mode);
    if (rc == 0)
        value = ReadLittleEndian16(v);
    return rc;
}

int DbIndex::FindByPos(int64_t position, void* key, void* value)
{
    // Also the answer for a closed index, whose record count is 0.
    if (position < 0 || position >= iRecordCount)
        return DBINDEX_NOT_FOUND;
    return FindByPosOpen(position, key, value);
}

// The caller must keep position within 0 and iRecordCount - 1: Read tests only against the whole
// file, and a negative position could land among the nodes. key and value may each be null when
// not wanted.
int DbIndex::FindByPosOpen(int64_t position, void* key, void* value)
{
    ScratchBuffer record;
    if (!record.Resize(iRecordSize))
        return ERR_DBINDEX_OUTOFMEMORY;
    int rc = Read(iFirstLeaf + position * iRecordSize, record.data(), iRecordSize);
    if (rc)
        return rc;
    if (key)
        std::memcpy(key, record.data(), iKeyLength);
    if (value && iValueLength)
        std::memcpy(value, record.data() + iKeyLength, iValueLength);
    return 0;
}

int DbIndex::FindByPos(int64_t position, void* key, uint32_t& value)
{
    if (iValueLength != 4)
        return ERR_DBINDEX_WRONG_DATA_SIZE;
    unsigned char v[4];
    int rc = FindByPos(position, key, static_cast<void*>(v));
    if (rc == 0)
        value = ReadLittleEndian32(v);
    return rc;
}

int DbIndex::FindByPos(int64_t position, void* key, uint16_t& value)
{
    if (iValueLength != 2)
        return ERR_DBINDEX_WRONG_DATA_SIZE;
    unsigned char v[2];
    int rc = FindByPos(position, key, static_cast<void*>(v));
    if (rc == 0)
        value = ReadLittleEndian16(v);
    return rc;
}

int DbIndex::FindFirst(int64_t& position, void* key, void* value)
{
    position = 0;
    return FindByPos(position, key, value);
}

int DbIndex::FindLast(int64_t& position, void* key, void* value)
{
    // With no records this is -1, which FindByPos answers with DBINDEX_NOT_FOUND; position keeps
    // the -1.
    position = iRecordCount - 1;
    return FindByPos(position, key, value);
}
