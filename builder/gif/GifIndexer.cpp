// Field indexes of geocode files: the values of one field (or a pair) of a
// point-level file collected in record order or in reference-file order,
// sorted, and written as a hash index or a name index.

#include "builder/gif/GifIndexer.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "builder/columndb/TinIndexWriter.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "builder/gif/GifIndexSorter.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/DbIndex.h"
#include "datafiles/HashIndex.h"
#include "datafiles/TernarySearchTree.h"
#include "utilities/Progress.h"

namespace {

constexpr size_t kSortBuffer = 0x1000000;
// The number becomes part of the sort file's name: CreateIndex deletes the file ending in ".in9"
// after success.
constexpr unsigned kSortIndexNumber = 9;
// The limit for entries sorted in memory, 512 MiB unless SetGifIndexSortMemory changes it. With 0
// the entries go to the sort index on disk from the start.
size_t gSortMemory = size_t{512} << 20;

bool IsLatitudeLongitude(const std::string& field) { return strcasecmp(field.c_str(), "Latitude+Longitude") == 0; }

std::string Backspaces(int n) { return std::string(static_cast<size_t>(n), '\b'); }

}  // namespace

// Digits are cut, not rounded, and short values are not padded: with n = 2, "0.129" becomes "0.12"
// and "12.3" stays. Text without a point is left alone.
void TruncateDecimals(char* text, int n) {
    char* point = strchr(text, '.');
    if (point && static_cast<int>(strlen(point + 1)) > n) point[1 + n] = '\0';
}

// The same rule for a std::string. With n = 0 the point itself remains: "12.5" becomes "12.".
void TruncateDecimals(std::string& text, int n) {
    const size_t point = text.find('.');
    if (point != std::string::npos && text.size() - point - 1 > static_cast<size_t>(n))
        text.resize(point + 1 + static_cast<size_t>(n));
}

// Gives the smallest power of two that is not below n: 41 gives 64, and 64 stays 64. The loop
// stops at the top bit, since one more shift would turn p into 0 and never reach n.
uint64_t NextPowerOfTwo(uint64_t n) {
    if (n == 0) return 0;
    uint64_t p = 1;
    while (p < n && p < (uint64_t{1} << 63)) p <<= 1;
    return p;
}

// Positions count from 1 so that 0 can mean "no levels": position 7 gives 64. This is the reverse
// of the search for the position in GifIndexer::Flags.
uint64_t GifIndexGroupFlag(uint64_t flags) {
    const uint64_t position = ExtractMultibitFlag<uint64_t>(flags, kGifIndexGroupFlagPosition);
    return position ? uint64_t{1} << (position - 1) : 0;
}

// Returns 0, after a message, when the field can't be indexed that way, so callers must treat 0 as
// a refusal and not as a width.
int GifIndexKeyWidth(const GifField& field, int precision, int ignoreDigits) {
    const bool fixed = field.Type == GifFieldType_FixedFloat || field.Type == GifFieldType_SignedFixedFloat;
    if (precision) {
        if (!fixed) {
            fprintf(stderr, "'%s' isn't a floating point field\n", field.Name.c_str());
            return 0;
        }
        // The field's own decimals are exchanged for those of the index: size 10 with 6 decimals,
        // indexed with precision 3, needs 10 - 6 + 3 = 7 characters.
        if (field.Precision >= precision) return field.Size - field.Precision + precision;
        fprintf(stderr, "Precision %d for field '%s' is less than index precision %d\n", field.Precision,
                field.Name.c_str(), precision);
        return 0;
    }
    if (fixed) {
        fprintf(stderr, "ERROR: Precision not set for float Latitude+Longitude\n");
        return 0;
    }
    if (field.Type != GifFieldType_Int && field.Type != GifFieldType_SignedInt) {
        fprintf(stderr, "'%s' isn't an integer field\n", field.Name.c_str());
        return 0;
    }
    // At least one digit has to remain: size 7 with 2 ignored digits gives 5, while ignoring 7 is
    // refused.
    if (ignoreDigits < field.Size) return field.Size - ignoreDigits;
    fprintf(stderr, "Size %d for field '%s' is not more than IgnoreDigits %d\n", field.Size, field.Name.c_str(),
            ignoreDigits);
    return 0;
}

// The old limit is returned so that a caller can put it back. The setting is shared by all
// indexers of the process.
size_t SetGifIndexSortMemory(size_t bytes) {
    const size_t previous = gSortMemory;
    gSortMemory = bytes;
    return previous;
}

// Each index gets an indexer of its own, so open files, flags and counts don't carry over from one
// index of a spec to the next.
int CreateGifFieldIndex(const GifIndexSpec& spec, const std::string& arf) {
    GifIndexer indexer(spec);
    return indexer.CreateIndex(arf);
}

GifIndexer::GifIndexer(const GifIndexSpec& spec) : oSpec(spec) {}

// The values file is still open here only if an error ended the collecting early; the normal path
// closes it and clears the pointer.
GifIndexer::~GifIndexer() {
    if (pValues) fclose(pValues);
}

// The steps build on each other: the reference files supply the counts from which OpenGifs derives
// the level flags, CheckFields needs the opened files and sets the key width, and CollectValues
// needs that width and decides the layout that the writing step uses.
int GifIndexer::CreateIndex(const std::string& given) {
    const std::string arf = given.empty() || given.back() == '/' ? given : given + "/";
    sBase = oSpec.File + "_" + oSpec.Field;
    sValuesFile = sBase + ".tmpvalues";
    // Both options need to know which points belong to which street and locality. Without them the
    // records are read straight through and the reference files are not opened.
    bWalkArf = oSpec.PPCheck || oSpec.GroupAndLocality;
    iEntries = 0;
    bUseLists = bUseRanges = false;
    if (bWalkArf) {
        int localityWidth = 2;
        unsigned char nz = 0;
        GetArfCompressionFormat(localityWidth, nz, arf.c_str());
        if (int rc = LoadArfCodeRecs(arf.c_str(), gCodeRecs)) return rc;
        pArf = std::make_unique<ArfDatabases>(localityWidth, nz != 0, arf);
        if (int rc = pArf->Open(ArfDatabases::Localities | ArfDatabases::Groups | ArfDatabases::Points)) {
            fprintf(stderr, "Error %d in opening the ARF %s\n", rc, arf.empty() ? "." : arf.c_str());
            return rc;
        }
    }
    int rc = OpenGifs(arf);
    if (rc == 0) rc = CheckFields();
    if (rc == 0) rc = CollectValues();
    if (rc == 0) rc = oSpec.IndexType ? WriteTinIndex() : WriteHashIndex();
    // The sort objects are released before their file is deleted below. After an error in an
    // earlier step they may still be in place at this point.
    pMemory.reset();
    pSort.reset();
    if (rc == 0) {
        // Neither file exists in every mode: the sorted one is there when entries went to disk,
        // the values file when the index has unique values.
        const std::string sorted = sBase + ".in" + std::to_string(kSortIndexNumber);
        if (FileExists_(sorted.c_str())) DeleteTempFile(sorted.c_str(), false);
        if (FileExists_(sValuesFile.c_str())) DeleteTempFile(sValuesFile.c_str(), false);
    }
    return rc;
}

int GifIndexer::OpenGifs(const std::string&) {
    char error[256] = "";
    // The files of the build that this index belongs to, while they wait to be put in place.
    int rc = oPoints.Open(OutputStage::ReadBase(oSpec.File, ".qzg").c_str(), error, sizeof error, OpenPafType_Mapped,
                          false);
    if (rc) {
        fprintf(stderr, "Error %d in opening %s: %s\n", rc, oSpec.File.c_str(), error);
        return rc;
    }
    // The largest value that the index must be able to hold. It is raised below when flagged group
    // or locality numbers come in.
    iLargest = oPoints.RecordCount();
    if (!oSpec.GroupAndLocality) return 0;
    const std::string group = oSpec.File + "_G", locality = oSpec.File + "_L";
    const std::string groupFile = OutputStage::ReadBase(group, ".qzg"), localityFile = OutputStage::ReadBase(locality, ".qzg");
    if (FileExists_((groupFile + ".qzg").c_str()) &&
        (rc = oGroups.Open(groupFile.c_str(), error, sizeof error, OpenPafType_Mapped, false)) != 0) {
        fprintf(stderr, "Error %d: %s\n", rc, error);
        return rc;
    }
    if (FileExists_((localityFile + ".qzg").c_str()) &&
        (rc = oLocalities.Open(localityFile.c_str(), error, sizeof error, OpenPafType_Mapped, false)) != 0) {
        fprintf(stderr, "Error %d: %s\n", rc, error);
        return rc;
    }
    // One of the two levels is enough; records of the missing one are simply not looked for in
    // WalkArf.
    if (!oGroups.IsOpen() && !oLocalities.IsOpen()) {
        fprintf(stderr, "\nERROR: Neither Group nor Locality GIF files exist\n");
        return -1;
    }
    const uint64_t points = static_cast<uint64_t>(pArf->PointCount());
    const uint64_t levels = static_cast<uint64_t>(std::max(pArf->GroupCount(), pArf->LocalityCount()));
    // The flag lies above twice the points and four times the larger level, so point, group and
    // locality numbers stay below the two flag bits. With 20 points and 5 localities, max(40, 20)
    // + 1 = 41 gives the group flag 64 and the locality flag 64 + 32 = 96.
    iGroupFlag = NextPowerOfTwo(std::max(2 * points, 4 * levels) + 1);
    iLocalityFlag = iGroupFlag | iGroupFlag / 2;
    // Locality values carry both bits and so lie above all group values; the group file determines
    // the maximum only when there is no locality file.
    iLargest = oLocalities.IsOpen() ? iLocalityFlag + oLocalities.RecordCount() : iGroupFlag + oGroups.RecordCount();
    return 0;
}

// Besides refusing definitions that can't be built, this sets what the later steps rely on: the
// fields of each level, bPair, the key width and the two buffers.
int GifIndexer::CheckFields() {
    const std::string& field = oSpec.Field;
    const size_t plus = field.find('+');
    bPair = plus != std::string::npos;
    if (!bPair) {
        oA = oPoints.GetField(field.c_str());
        // A size of 0 is how a field that was not found shows itself.
        if (oA.Size == 0) {
            fprintf(stderr, "Field '%s' doesn't exist in file '%s'\n", field.c_str(), oSpec.File.c_str());
            return ERR_GIF_COLUMN_RANGE;
        }
        iWidthA = oA.Size;
    } else {
        if (plus + 1 == field.size()) {
            fprintf(stderr, "\nERROR. Plus sign, but no second field: %s\n", field.c_str());
            return -1;
        }
        if (field.find('+', plus + 1) != std::string::npos) {
            fprintf(stderr, "\nERROR. Cannot index on more than two fields: %s\n", field.c_str());
            return -1;
        }
        oA = oPoints.GetField(field.substr(0, plus).c_str());
        oB = oPoints.GetField(field.substr(plus + 1).c_str());
        if (oA.Size == 0 || oB.Size == 0) {
            fprintf(stderr, "At least one of the fields '%s' don't exist in file '%s'\n", field.c_str(),
                    oSpec.File.c_str());
            return ERR_GIF_COLUMN_RANGE;
        }
        iWidthA = oA.Size;
        iWidthB = oB.Size;
        // Only the coordinate pair has its widths reduced to the index precision or by ignored
        // digits. Other pairs keep the full field sizes.
        if (IsLatitudeLongitude(field)) {
            iWidthA = GifIndexKeyWidth(oA, oSpec.Precision, oSpec.IgnoreDigits);
            iWidthB = iWidthA ? GifIndexKeyWidth(oB, oSpec.Precision, oSpec.IgnoreDigits) : 0;
            if (!iWidthA || !iWidthB) return -1;
        }
    }
    // A level file that isn't open passes. An open one must have the same field name and size
    // under the same number, because the keys of all levels share one width and a search reads the
    // levels by the number from the point file.
    auto matches = [&](GifFile& level, GifField& a, GifField& b) {
        if (!level.IsOpen()) return true;
        a = level.GetField(static_cast<unsigned>(oA.Number));
        if (a.Name != oA.Name || a.Size != oA.Size) return false;
        if (!bPair) return true;
        b = level.GetField(static_cast<unsigned>(oB.Number));
        return b.Name == oB.Name && b.Size == oB.Size;
    };
    if (!matches(oGroups, oGroupA, oGroupB)) {
        fprintf(stderr, "Group GIF doesn't match Point GIF\n");
        return ERR_GIF_COLUMN_RANGE;
    }
    if (!matches(oLocalities, oLocalityA, oLocalityB)) {
        fprintf(stderr, "Locality GIF doesn't match Point GIF\n");
        return ERR_GIF_COLUMN_RANGE;
    }
    // A pair needs room for the comma: widths 6 and 7 give 6 + 1 + 7 = 14.
    iKeyWidth = iWidthA + (bPair ? 1 + iWidthB : 0);
    const char* refusal = nullptr;
    // Only the unique-value branch of AddValue splits a list into its items, so a list without
    // that option would be stored whole.
    if (oSpec.ListOfValuesDelimiter && !oSpec.UniqueValues)
        refusal = "Currently can only index a list if unique values";
    else if (oSpec.ListOfValuesDelimiter && bPair)
        refusal = "Currently cannot index a list with 2 fields";
    else if (oSpec.UniqueValues && oSpec.GroupAndLocality)
        refusal = "Cannot include Group or Locality GIF in a unique-value index";
    else if (oSpec.IndexType && oSpec.UniqueValues)
        refusal = "TST index currently incompatible with a unique-value index";
    if (refusal) {
        WriteErrorLog(refusal);
        return -1;
    }
    // AddValue writes the four bytes of the record number directly behind the key, so the buffer
    // must be longer than the key width.
    vKey.assign(static_cast<size_t>(iKeyWidth) + 5, 0);
    // One buffer serves both fields in turn, so it takes the larger of their needs.
    const int room = std::max(GifFile::ValueRoom(oA), bPair ? GifFile::ValueRoom(oB) : 0);
    vRead.assign(static_cast<size_t>(room), '\0');
    return 0;
}

// A precision takes the place of the text options. SearchGifField makes the same choice, and the
// two must agree for stored keys to be found.
void GifIndexer::Normalise(std::string& text) const {
    if (oSpec.Precision) {
        TruncateDecimals(text, oSpec.Precision);
        return;
    }
    if (oSpec.CaseInsensitive) StrUpperMe(text);
    if (oSpec.IgnoreInBrackets) RemoveInBrackets(text);
    if (oSpec.IgnorePunctuation) RemovePunctuationForIndex(text, oSpec.ListOfValuesDelimiter);
}

// The results are left in sA and sB, where AddValue picks them up and WalkArf compares them with
// the values of the primary point. They last until the next read.
int GifIndexer::ReadValue(GifFile& gif, const GifField& a, const GifField& b, unsigned record, bool& nonEmpty) {
    auto read = [&](const GifField& field, std::string& out) {
        int rc = gif.GetFieldValue(record, field, vRead.data(), static_cast<int>(vRead.size()));
        if (rc) {
            fprintf(stderr, "\nError %d in reading GIF record %u\n", rc, record);
            return rc;
        }
        // The text is copied out at once because the second field of a pair is read into the same
        // buffer.
        out.assign(vRead.data());
        Normalise(out);
        return 0;
    };
    if (int rc = read(a, sA)) return rc;
    // Clearing sB keeps the text of an earlier record from counting as part of a single-field
    // value.
    sB.clear();
    if (bPair)
        if (int rc = read(b, sB)) return rc;
    // Emptiness is judged after normalising, so a value of which nothing remains is not indexed.
    nonEmpty = !sA.empty() || !sB.empty();
    return 0;
}

// Unique values go as text lines to the values file, and other entries go as fixed-width keys to
// memory or, once that is given up, to the sort index on disk.
int GifIndexer::AddValue(uint32_t value) {
    if (oSpec.UniqueValues) {
        if (bPair) {
            fprintf(pValues, "%u\t%s%c%s\n", value, sA.c_str(), ',', sB.c_str());
            ++iEntries;
        } else if (!oSpec.ListOfValuesDelimiter) {
            fprintf(pValues, "%u\t%s\n", value, sA.c_str());
            ++iEntries;
        } else {
            // Each item becomes an entry of its own and empty items are dropped: record 7 with
            // "AB;;CD" writes two lines, one for "AB" and one for "CD", and adds 2 to iEntries.
            for (const std::string& item : SplitNoTrim(sA, oSpec.ListOfValuesDelimiter))
                if (!item.empty()) {
                    fprintf(pValues, "%u\t%s\n", value, item.c_str());
                    ++iEntries;
                }
        }
        return ferror(pValues) ? 517 : 0;
    }
    // The key: A, or A "," B, cut or padded with zero bytes to the width.
    const size_t width = static_cast<size_t>(iKeyWidth);
    unsigned char* key = vKey.data();
    // The zero bytes clear what a longer key left behind, and they let ForEachSorted find the end
    // of a short key again.
    memset(key, 0, width);
    size_t used = std::min(sA.size(), width);
    memcpy(key, sA.data(), used);
    // With a width of 14, "51.507" and "-0.127" fill 13 bytes and one zero byte follows. If A
    // alone takes the whole width, the comma and B are left out.
    if (bPair && used < width) {
        key[used++] = ',';
        memcpy(key + used, sB.data(), std::min(sB.size(), width - used));
    }
    ++iEntries;
    if (pMemory) {
        // Past the memory set, or out of memory, the entries go to disk (this
        // one after them when it could not be added).
        bool added = false;
        try {
            pMemory->Add(key, value);
            added = true;
        } catch (const std::bad_alloc&) {
        }
        // The limit is tested after adding, so the entry that crosses it is already held and moves
        // to disk with the others. Only an entry that could not be added is still to be stored
        // below.
        if (added && pMemory->MemoryUsed() <= gSortMemory) return 0;
        if (int rc = SortOnDisk()) return rc;
        if (added) return 0;
    }
    // Same layout as in SortOnDisk: the key, then the record number in big-endian order. Entries
    // added here and entries moved from memory end up in one sort file and must look alike.
    WriteBigEndian32(key + width, static_cast<unsigned>(value));
    return pSort->AddRec(key, value);
}

// Moves the entries held in memory to the sort index on disk, which takes
// the rest.
int GifIndexer::SortOnDisk() {
    // Reached in three ways: from the start when the memory limit is 0, while adding when the
    // limit is passed or memory runs out, and when sorting in memory runs out of memory. In the
    // first case there is nothing to move.
    pSort = std::make_unique<DbIndex>(sBase.c_str(), kSortIndexNumber, static_cast<unsigned>(iKeyWidth), 4,
                                      DbIndex::duplicates_allowed, 100);
    if (int rc = pSort->OpenCreate(kSortBuffer, 4)) return rc;
    if (pMemory) {
        std::vector<unsigned char> key(static_cast<size_t>(iKeyWidth) + 4);
        for (size_t i = 0; i < pMemory->Count(); ++i) {
            const uint32_t value = pMemory->Added(i, key.data());
            WriteBigEndian32(key.data() + iKeyWidth, value);
            if (int rc = pSort->AddRec(key.data(), value)) return rc;
        }
        // From here on AddValue, SortedCount and ForEachSorted find no memory set and turn to the
        // disk index.
        pMemory.reset();
    }
    return 0;
}

int64_t GifIndexer::SortedCount() const {
    if (pMemory) return static_cast<int64_t>(pMemory->Count());
    return pSort ? pSort->RecordCount() : 0;
}

// The added flag reports a non-empty value, which WalkArf uses to decide whether to go down a
// level. A "0" counts as added even when zeros are excluded, since those are dropped only when the
// hash index is written.
int GifIndexer::ReadAndAdd(GifFile& gif, const GifField& a, const GifField& b, unsigned record, uint32_t value,
                           bool* added) {
    bool nonEmpty = false;
    if (int rc = ReadValue(gif, a, b, record, nonEmpty)) return rc;
    if (added) *added = nonEmpty;
    return nonEmpty ? AddValue(value) : 0;
}

// Fills the chosen store and, for a hash index with many repeated keys, measures how the record
// numbers run, from which the layout follows. The unique-value path returns early: its lines are
// neither sorted nor examined.
int GifIndexer::CollectValues() {
    if (oSpec.UniqueValues) {
        if (!(pValues = fopen(sValuesFile.c_str(), "w"))) {
            perror(sValuesFile.c_str());
            return -1;
        }
    } else if (gSortMemory == 0) {
        if (int rc = SortOnDisk()) return rc;
    } else {
        pMemory = std::make_unique<GifIndexSorter>(static_cast<unsigned>(iKeyWidth));
        uint64_t records = oPoints.RecordCount();
        if (oGroups.IsOpen()) records += oGroups.RecordCount();
        if (oLocalities.IsOpen()) records += oLocalities.RecordCount();
        // Room is set aside for one entry a record, but for no more than half the limit at 8 bytes
        // each: with 512 MiB that is 33554432 entries.
        pMemory->Reserve(static_cast<size_t>(std::min<uint64_t>(records, gSortMemory / 2 / sizeof(uint64_t))));
    }
    fprintf(stderr, "Reading GIF field '%s' from '%s'\n", oSpec.Field.c_str(), oSpec.File.c_str());
    int rc = 0;
    if (!bWalkArf) {
        fprintf(stderr, " %9s (%9s)\n", "Point", "indexed");
        const unsigned records = oPoints.RecordCount();
        for (unsigned i = 1; i <= records; ++i) {
            if ((rc = ReadAndAdd(oPoints, oA, oB, i, i, nullptr)) != 0) return rc;
            if (i % 1000 == 0 && TimeToShowProgress())
                fprintf(stderr, "%s %9u (%9lld)", Backspaces(22).c_str(), i, static_cast<long long>(iEntries));
        }
        fprintf(stderr, "%s %9u (%9lld)\n", Backspaces(22).c_str(), records, static_cast<long long>(iEntries));
    } else if ((rc = WalkArf()) != 0) {
        return rc;
    }
    if (oSpec.UniqueValues) {
        // Written lines may still sit in the stream's buffer, so a full disk can show up as late
        // as this close. The pointer is cleared either way to keep the destructor from closing it
        // twice.
        const bool ok = fclose(pValues) == 0;
        pValues = nullptr;
        return ok ? 0 : 517;
    }
    fprintf(stderr, "Sorting, may take some time...");
    if (pMemory) {
        try {
            pMemory->Sort();
            iDistinct = pMemory->Distinct();
        } catch (const std::bad_alloc&) {
            // Entries are still held when the sort itself runs out of memory, so they are moved to
            // disk and sorted there.
            if ((rc = SortOnDisk()) != 0) return rc;
        }
    }
    if (pMemory) {
        fprintf(stderr, "Done.\n");
    } else {
        if ((rc = pSort->EndCreate(DbIndex::create_tree, &iDistinct)) != 0) return rc;
        fprintf(stderr, "Done.\n");
        if (iEntries == 0) {
            // Nothing was added: there is no sorted file to read.
            pSort.reset();
            // bUseLists stays false, and with no sort object ForEachSorted visits nothing.
            return 0;
        }
        char error[256] = "";
        if ((rc = pSort->OpenRead(nullptr, error, sizeof error, true, false)) != 0) {
            fprintf(stderr, "Error %d: %s\n", rc, error);
            return rc;
        }
    }
    // Lists are chosen when keys repeat more than twice on average: of 1000 entries, 400 distinct
    // keys qualify and 600 don't. A name index has its own list form and skips this.
    bUseLists = !oSpec.IndexType && static_cast<int64_t>(iDistinct) < iEntries / 2;
    if (!bUseLists) return 0;
    // Runs of consecutive record values of one key.
    fprintf(stderr, "Consecutivity check:           ");
    std::string previous;
    uint32_t last = 0, runStart = 0;
    int64_t continuing = 0, n = 0;
    iRanges = 0;
    iLongestRun = 0;
    iLargestRunStart = 0;
    rc = ForEachSorted([&](const std::string& key, uint32_t v) {
        // For one key with the records 4, 5, 6 and 9, the entries 5 and 6 continue a run, and 4
        // and 9 start one. That relies on sorted input, where equal keys are adjacent.
        if (n > 0 && key == previous && v == last + 1) {
            ++continuing;
        } else {
            // A new run closes the one before it, which the very first entry doesn't have. The
            // length is kept as last minus first, so 4 to 6 counts as 2.
            if (n > 0) {
                iLongestRun = std::max(iLongestRun, static_cast<int>(last - runStart));
                iLargestRunStart = std::max(iLargestRunStart, runStart);
            }
            runStart = v;
            ++iRanges;
            previous = key;
        }
        last = v;
        if (++n % 1000 == 0 && TimeToShowProgress()) fprintf(stderr, "%s%10lld", Backspaces(10).c_str(), static_cast<long long>(n));
        return 0;
    });
    if (rc) return rc;
    // The last run has no successor to close it in the loop.
    if (n > 0) {
        iLongestRun = std::max(iLongestRun, static_cast<int>(last - runStart));
        iLargestRunStart = std::max(iLargestRunStart, runStart);
    }
    // The count is kept one above the number of runs, and the check below allows for it: records
    // 4, 5, 6 and 9 make 2 runs, so 3 + 2 continuing equals 4 + 1.
    ++iRanges;
    fprintf(stderr, "%s%10lld\n", Backspaces(10).c_str(), static_cast<long long>(n));
    printf("Consecutive values: %lld (%lld%%); LongestRange: %d; # of Ranges: %d\n", static_cast<long long>(continuing),
           static_cast<long long>(n ? continuing * 100 / n : 0), iLongestRun, iRanges);
    if (iRanges + continuing != n + 1)
        printf("WARNING. Consecutive counts out:\n%d + %lld != %lld + 1\n", iRanges, static_cast<long long>(continuing),
               static_cast<long long>(n));
    // Ranges are used when more than half of the entries continue a run. Records 4 to 7 of one key
    // have 3 continuing out of 4 and qualify; 4, 5, 6 and 9 have 2 out of 4 and don't.
    bUseRanges = n < 2 * continuing;
    return 0;
}

// Goes down from locality to group to point and stops at the highest level that has a value, so a
// value found there stands for everything below it. Levels without a value, or without a file,
// pass the question down.
int GifIndexer::WalkArf() {
    const bool withLevels = oSpec.GroupAndLocality;
    // These are the widths of the two progress lines printed below, which the backspaces have to
    // cover; a change to either format needs a new number.
    const int back = withLevels ? 78 : 42;
    if (withLevels)
        fprintf(stderr, " %9s (%9s) %9s (%9s) %9s (%9s) (%9s)\n", "Locality", "indexed", "Group", "indexed", "Point",
                "indexed", "Total");
    else
        fprintf(stderr, " %9s %9s %9s (%9s)\n", "Locality", "Group", "Point", "indexed");
    long localitiesIndexed = 0, groupsIndexed = 0, pointsIndexed = 0;
    long k = 0, j = 0, i = 0;
    auto line = [&](const char* end) {
        if (withLevels)
            fprintf(stderr, "%s %9ld (%9ld) %9ld (%9ld) %9ld (%9ld) (%9lld)%s", Backspaces(back).c_str(), k,
                    localitiesIndexed, j, groupsIndexed, i, pointsIndexed, static_cast<long long>(iEntries), end);
        else
            fprintf(stderr, "%s %9ld %9ld %9ld (%9lld)%s", Backspaces(back).c_str(), k, j, i,
                    static_cast<long long>(iEntries), end);
    };
    int rc = 0;
    const long localities = pArf->LocalityCount();
    for (k = 1; k <= localities; ++k) {
        LocalityRec locality;
        if ((rc = pArf->Locality(k, locality)) != 0) return rc;
        bool added = false;
        // A level file may hold fewer records than the reference file has localities. Those beyond
        // its end are treated like records without a value.
        if (oLocalities.IsOpen() && static_cast<unsigned>(k) <= oLocalities.RecordCount()) {
            if ((rc = ReadAndAdd(oLocalities, oLocalityA, oLocalityB, static_cast<unsigned>(k),
                                 static_cast<uint32_t>(static_cast<uint64_t>(k) | iLocalityFlag), &added)) != 0)
                return rc;
            if (added) {
                ++localitiesIndexed;
                line("");
                // The groups and points of this locality are skipped, so a search finds the
                // locality record in their place.
                continue;
            }
        }
        for (j = locality.FirstGroupRecno; j < static_cast<long>(locality.EndGroupRecno); ++j) {
            GroupRec group;
            if ((rc = pArf->Group(j, group)) != 0) return rc;
            if (oGroups.IsOpen() && static_cast<unsigned>(j) <= oGroups.RecordCount()) {
                if ((rc = ReadAndAdd(oGroups, oGroupA, oGroupB, static_cast<unsigned>(j),
                                     static_cast<uint32_t>(static_cast<uint64_t>(j) | iGroupFlag), &added)) != 0)
                    return rc;
                if (added) {
                    ++groupsIndexed;
                    // As with localities, the value of the group replaces those of its points.
                    continue;
                }
            }
            // With the primary-point check, the secondary points whose values
            // equal their primary's are left to the primary.
            PointRec primary;
            std::string primaryA, primaryB;
            uint32_t primaryRecno = 0;
            bool compacting = false;
            for (i = group.FirstPointRecno; i < static_cast<long>(group.EndPointRecno); ++i) {
                const unsigned record = static_cast<unsigned>(i);
                if (!oSpec.PPCheck) {
                    if ((rc = ReadAndAdd(oPoints, oA, oB, record, record, &added)) != 0) return rc;
                    pointsIndexed += added;
                    continue;
                }
                PointRec point;
                if ((rc = pArf->Point(i, point)) != 0) return rc;
                // A primary is the first point of a group, or one whose street number or lot
                // number is given and differs from the current primary. A point with neither stays
                // with the primary before it. The first test also ensures that primary has been
                // filled before it is compared.
                const bool newPrimary =
                    i == static_cast<long>(group.FirstPointRecno) ||
                    (point.StreetNumber1 != 0 &&
                     (point.StreetNumber1 != primary.StreetNumber1 || point.StreetNumber2 != primary.StreetNumber2)) ||
                    (point.LotNumber[0] && strcmp(point.LotNumber, primary.LotNumber) != 0);
                if (newPrimary) {
                    if ((rc = ReadAndAdd(oPoints, oA, oB, record, record, &added)) != 0) return rc;
                    pointsIndexed += added;
                    primary = point;
                    primaryA = sA;
                    primaryB = sB;
                    primaryRecno = record;
                    // Secondary points are held back only behind a primary whose flag is set;
                    // otherwise each is indexed as it comes.
                    compacting = point.PrimaryPointFlag != 0;
                    continue;
                }
                if (!compacting) {
                    if ((rc = ReadAndAdd(oPoints, oA, oB, record, record, &added)) != 0) return rc;
                    pointsIndexed += added;
                    continue;
                }
                bool nonEmpty = false;
                if ((rc = ReadValue(oPoints, oA, oB, record, nonEmpty)) != 0) return rc;
                // Left out for now: if a later secondary point differs, the loop below catches up
                // on this one.
                if (sA == primaryA && sB == primaryB) continue;
                compacting = false;
                // One differing point means that the primary can't stand for the others, so those
                // skipped so far are added too. With primary 10, equal points 11 and 12 and a
                // different 13, this adds 11 to 13, and later points are added directly because
                // compacting is off.
                for (uint32_t r = primaryRecno + 1; r <= record; ++r) {
                    if ((rc = ReadAndAdd(oPoints, oA, oB, r, r, &added)) != 0) return rc;
                    pointsIndexed += added;
                }
            }
        }
        line("");
    }
    // Records of the point file beyond the points of the last street.
    uint32_t endOfPoints = 1;
    if (const long streets = pArf->GroupCount(); streets > 0) {
        GroupRec last;
        if ((rc = pArf->Group(streets, last)) != 0) return rc;
        // The end number is exclusive, so it is itself the first record not covered by a group.
        // Records start at 1, hence the lower bound.
        endOfPoints = std::max<uint32_t>(last.EndPointRecno, 1);
    }
    for (uint32_t r = endOfPoints; r <= oPoints.RecordCount(); ++r) {
        bool added = false;
        if ((rc = ReadAndAdd(oPoints, oA, oB, r, r, &added)) != 0) return rc;
        pointsIndexed += added;
    }
    // The loop leaves k one past the last locality, which would show in the final line.
    k = localities;
    line("\n");
    return 0;
}

// Hands out each entry in key order from memory or disk, so that callers need not know where the
// sort took place. A result other than 0 from visit ends the walk and is returned as it is.
template <class Visit>
int GifIndexer::ForEachSorted(Visit visit) {
    std::string text;
    if (pMemory) {
        const size_t count = pMemory->Count();
        for (size_t p = 0; p < count; ++p) {
            // Entries with equal keys share a key number, so the text is rebuilt only when that
            // number changes.
            if (p == 0 || pMemory->KeyNumber(p) != pMemory->KeyNumber(p - 1)) {
                const char* key = reinterpret_cast<const char*>(pMemory->Key(p));
                // A key that fills the whole width has no zero byte at its end, so the length has
                // to be bounded.
                text.assign(key, strnlen(key, static_cast<size_t>(iKeyWidth)));
            }
            if (int rc = visit(text, pMemory->Value(p))) return rc;
        }
        return 0;
    }
    const int64_t count = pSort ? pSort->RecordCount() : 0;
    std::vector<char> key(static_cast<size_t>(iKeyWidth) + 1, '\0');
    for (int64_t p = 0; p < count; ++p) {
        uint32_t value = 0;
        if (int rc = pSort->FindByPos(p, key.data(), value)) return rc;
        text.assign(key.data(), strnlen(key.data(), static_cast<size_t>(iKeyWidth)));
        if (int rc = visit(text, value)) return rc;
    }
    return 0;
}

uint64_t GifIndexer::Flags(bool forTin) const {
    uint64_t flags = 0;
    bool fits = true;
    // A name index stores neither digits, precision nor the list bit, so these read as 0 when the
    // options of a .tin are taken up again.
    if (!forTin) {
        flags |= SetMultibitFlag<uint64_t>(static_cast<uint64_t>(oSpec.IgnoreDigits), kGifIndexIgnoreDigits, fits);
        if (!fits) fprintf(stderr, "\nERROR: IgnoreDigits too high\n");
        flags |= SetMultibitFlag<uint64_t>(static_cast<uint64_t>(oSpec.Precision), kGifIndexPrecision, fits);
        if (!fits) fprintf(stderr, "\nERROR: Precision too high\n");
        if (oSpec.ListOfValuesDelimiter) flags |= kGifIndexList;
    }
    if (oSpec.GroupAndLocality && iGroupFlag) {
        // Finds the bit and counts it from 1: the flag 64 gives position 7. The loop ends because
        // a group flag other than 0 is a power of two.
        uint64_t position = 1;
        while ((uint64_t{1} << (position - 1)) != iGroupFlag) ++position;
        flags |= SetMultibitFlag<uint64_t>(position, kGifIndexGroupFlagPosition, fits);
        if (!fits) fprintf(stderr, "\nSYSTEM ERROR: Group Flag too high\n");
    }
    if (oSpec.CaseInsensitive) flags |= kGifIndexCaseInsensitive;
    if (oSpec.IgnoreInBrackets) flags |= kGifIndexIgnoreInBrackets;
    if (oSpec.IgnorePunctuation) flags |= kGifIndexIgnorePunctuation;
    return flags;
}

// Writes to a working path that OutputStage puts in place at the end, so an index that fails on
// the way doesn't take the name of the finished file.
int GifIndexer::WriteHashIndex() {
    const std::string name = sBase + ".hin", work = OutputStage::WritePath(name);
    HashIndex index;
    int rc;
    const uint32_t entries = static_cast<uint32_t>(iEntries);
    // Three layouts are possible: one entry a value, lists of records for repeated keys, or lists
    // with ranges for long runs. The measurements from CollectValues size the last one, and the
    // inserting below must follow the same choice.
    if (oSpec.UniqueValues || !bUseLists)
        rc = index.BeginCreate(work.c_str(), iLargest, entries);
    else if (bUseRanges)
        rc = index.BeginCreateUsingListAndRange(work.c_str(), iLargestRunStart, static_cast<uint32_t>(iLongestRun),
                                                static_cast<uint32_t>(iRanges), static_cast<uint32_t>(iDistinct));
    else
        rc = index.BeginCreateUsingList(work.c_str(), iLargest, entries, static_cast<uint32_t>(iDistinct));
    if (rc) return rc;
    fprintf(stderr, "Indexing record:           ");
    int64_t n = 0;
    auto progress = [&]() {
        if (++n % 1000 == 0 && TimeToShowProgress()) fprintf(stderr, "%s%10lld", Backspaces(10).c_str(), static_cast<long long>(n));
    };
    // Only the key "0" is meant: "0.0" or the pair "0,0" stays in the index.
    auto excluded = [&](const std::string& key) { return oSpec.ExcludeZeros && key == "0"; };
    if (oSpec.UniqueValues) {
        FILE* values = fopen(sValuesFile.c_str(), "r");
        if (!values) {
            perror(sValuesFile.c_str());
            return -1;
        }
        LineReader reader(values);
        char* line = nullptr;
        size_t length = 0;
        while (reader.Next(line, length)) {
            if (length > 1023) line[1023] = '\0';
            // The number stands before the first tab, so a tab inside the value does no harm to
            // the split.
            char* tab = strchr(line, '\t');
            if (!tab) continue;
            *tab = '\0';
            const uint64_t v = strtoull(line, nullptr, 10);
            if (!excluded(tab + 1) && (rc = index.Insert(tab + 1, v)) != 0) break;
            progress();
        }
        fclose(values);
        if (rc) return rc;
    } else {
        std::string runKey;
        uint32_t first = 0, last = 0;
        bool open = false;
        // With no run open, or with an excluded key, there is nothing to insert and 0 lets the
        // walk go on.
        auto closeRun = [&]() { return open && !excluded(runKey) ? index.InsertRange(runKey.c_str(), first, last) : 0; };
        // One key an entry: their slots are loaded a few entries ahead.
        const bool ahead = pMemory && !bUseLists;
        const size_t count = static_cast<size_t>(SortedCount());
        constexpr size_t kAhead = 8;
        rc = ForEachSorted([&](const std::string& key, uint32_t v) {
            progress();
            // progress() has already counted the current entry, which is therefore at position n -
            // 1, and the key looked up is eight entries further on. The test keeps that position
            // within the sorted entries.
            if (ahead && static_cast<size_t>(n) + kAhead <= count) {
                const char* next = reinterpret_cast<const char*>(pMemory->Key(static_cast<size_t>(n) + kAhead - 1));
                index.Prefetch(next, strnlen(next, static_cast<size_t>(iKeyWidth)));
            }
            if (!bUseRanges) return excluded(key) ? 0 : index.Insert(key.c_str(), v);
            // For one key, the records 4, 5, 6 and 9 become the ranges 4 to 6 and 9 to 9. A change
            // of key ends a run even if the numbers go on.
            if (open && key == runKey && v == last + 1) {
                last = v;
                return 0;
            }
            if (int code = closeRun()) return code;
            runKey = key;
            first = last = v;
            open = true;
            return 0;
        });
        // The last run is still open when the entries end.
        if (rc == 0 && bUseRanges) rc = closeRun();
        if (rc) return rc;
    }
    fprintf(stderr, "%s%10lld\n", Backspaces(10).c_str(), static_cast<long long>(n));
    // All entries are in the index by now, so the memory is given back before the index is
    // finished.
    pMemory.reset();
    pSort.reset();
    const uint64_t flags = Flags(false);
    // Text options outrank the levels: an index with both gets 2.
    uint8_t level = oSpec.GroupAndLocality ? 1 : 0;
    if (flags & (kGifIndexCaseInsensitive | kGifIndexIgnoreInBrackets | kGifIndexIgnorePunctuation)) level = 2;
    fprintf(stderr, "Finishing indexing...");
    if ((rc = index.EndCreate(oSpec.Field.c_str(), flags, level, nullptr, 0)) != 0) return rc;
    if (OutputStage::Finish(name) != 0) return -72;
    fprintf(stderr, "Done.\n");
    WriteLog(StringPrintf("GIF index created %s_%s.hin . %lld records", oSpec.File.c_str(), oSpec.Field.c_str(),
                          static_cast<long long>(n)));
    return 0;
}

// A first pass over the sorted entries that yields the counts which the header needs before any
// record number can be written.
int GifIndexer::CountUniqueValues(int64_t& entries, int& nodes, int& unique, std::vector<std::string>& keys) {
    const int64_t total = SortedCount();
    fprintf(stderr, "Extracting unique values:     ");
    entries = 0;
    keys.clear();
    int rc = ForEachSorted([&](const std::string& key, uint32_t) {
        // Equal keys are adjacent in sorted order, so comparing with the last one is enough to
        // keep each key once.
        if (keys.empty() || key != keys.back()) keys.push_back(key);
        if (++entries % 1000 == 0 && TimeToShowProgress())
            fprintf(stderr, "\b\b\b\b%3.0f%%", 100.0 * static_cast<double>(entries) / static_cast<double>(total));
        return 0;
    });
    if (rc) return rc;
    fprintf(stderr, "\b\b\b\b%3.0f%%\n", 100.0);
    // An empty name index is not written: the code returns to WriteTinIndex before it opens its
    // output file.
    if (entries == 0) {
        WriteLog("No values to index");
        fprintf(stderr, "No values to index\n");
        return -1;
    }
    fprintf(stderr, "Calculating index size:     ");
    std::vector<StringInt> sorted(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) sorted[i].Name = keys[i];
    // The tree is built only for its node and element counts and is dropped at the end of the
    // function.
    TernarySearchTree<int, char> tree;
    InsertBalanced(tree, sorted.data(), static_cast<int>(sorted.size()));
    fprintf(stderr, "\b\b\b\b%3.0f%%\n", 100.0);
    nodes = tree.NodeCount();
    unique = tree.ElementCount();
    return 0;
}

int GifIndexer::WriteTinIndex() {
    const std::string name = sBase + ".tin", work = OutputStage::WritePath(name);
    const uint64_t flags = Flags(true);
    int64_t entries = 0;
    int nodes = 0, unique = 0;
    std::vector<std::string> keys;
    if (int rc = CountUniqueValues(entries, nodes, unique, keys)) return rc;
    std::vector<StringInt> slots;
    try {
        slots.reserve(static_cast<size_t>(unique) + 1);
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "Out of memory error\n");
        return -13;
    }
    // For one to three bytes the top bit stays unused, so a largest value of 127 fits in one byte
    // and 128 takes two.
    const int valueWidth = iLargest <= 0x7F ? 1 : iLargest <= 0x7FFF ? 2 : iLargest <= 0x7FFFFF ? 3 : 4;
    // Each key's records are followed by a zero, so every key takes one more place: 3 entries of 2
    // keys fill 5 positions.
    const int64_t positions = entries + unique;
    const int positionWidth = positions <= 0xFF ? 1 : positions <= 0xFFFF ? 2 : positions <= 0xFFFFFF ? 3 : 4;
    // Record numbers and list positions are written with one common width, so the larger need
    // decides.
    const int width = std::max(valueWidth, positionWidth);
    int rc = 0;
    const std::string header = TinIndexHeader(width, static_cast<uint32_t>(entries), static_cast<uint32_t>(unique),
                                              static_cast<uint32_t>(nodes), oSpec.Field.c_str(),
                                              static_cast<uint32_t>(flags), rc);
    if (rc) return rc;
    FILE* file = fopen(work.c_str(), "wb");
    if (!file) {
        perror(work.c_str());
        return -1;
    }
    bool ok = fwrite(header.data(), 1, header.size(), file) == header.size();
    fprintf(stderr, "Writing index:     ");
    int64_t n = 0;
    std::string previous;
    rc = ForEachSorted([&](const std::string& key, uint32_t v) {
        if (n == 0 || key != previous) {
            // A zero closes the list of the key before. It can't be mistaken for a record, as
            // those start at 1.
            if (n > 0) ok = ok && WriteBigEndianNumber(file, 0, width);
            if (static_cast<int>(slots.size()) >= unique + 1) {
                fprintf(stderr, "\nSystem error. aNames array too small: %d\n", unique + 1);
                return -15;
            }
            // The slot keeps where its list begins, counted in numbers from 1. If the first key
            // has records 4 and 9 and the second has 2, the file holds 4, 9, 0, 2, 0: the first
            // starts at 1 and the second at 1 + 2 + 1 = 4.
            slots.push_back({key, static_cast<int32_t>(static_cast<int64_t>(slots.size()) + n + 1)});
            previous = key;
        }
        ok = ok && WriteBigEndianNumber(file, v, width);
        if (++n % 1000 == 0 && TimeToShowProgress())
            fprintf(stderr, "\b\b\b\b%3.0f%%", 100.0 * static_cast<double>(n) / static_cast<double>(entries));
        return 0;
    });
    // The list of the last key needs its closing zero too, as no further key follows to write it.
    if (rc == 0 && n > 0) ok = ok && WriteBigEndianNumber(file, 0, width);
    fprintf(stderr, "\b\b\b\b%3.0f%%\n", 100.0);
    if (rc) {
        fclose(file);
        remove(work.c_str());
        return rc;
    }
    const int counted = static_cast<int>(slots.size());
    if (counted != unique)
        WriteErrorLog(StringPrintf("For file %s, number of unique names incorrect (%d != %d)", name.c_str(), unique, counted));
    const long position = ftell(file);
    // Every record and every closing zero takes width bytes after the header. A difference is
    // logged here and does not stop the writing.
    const long expected = static_cast<long>((entries + counted) * width) + static_cast<long>(header.size());
    if (position != expected) WriteErrorLog(StringPrintf("%s file out of line (%ld != %ld)", name.c_str(), position, expected));
    // The names follow the lists and depend on their positions, so they are written only when all
    // the numbers went out.
    rc = ok ? WriteTinStrings(file, slots.data(), counted, width) : 517;
    const int closed = CloseOutput(file);
    // The file is closed in either case, but an earlier error keeps precedence over the result of
    // closing.
    if (rc == 0) rc = closed;
    pMemory.reset();
    pSort.reset();
    if (rc == 0 && OutputStage::Finish(name) != 0) rc = -72;
    // This covers failures in writing, closing and putting in place alike; the working file is
    // removed so that no partial index remains.
    if (rc) {
        remove(work.c_str());
        return rc;
    }
    WriteLog(StringPrintf("%s index file created. %lld records. %d unique values", name.c_str(),
                          static_cast<long long>(entries), counted));
    return 0;
}
