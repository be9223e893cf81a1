#pragma once

// Field indexes of geocode files: "<File>_<Field>.hin" (hash index) or
// "<File>_<Field>.tin" (name index) from the values of one field, or of a
// pair of fields ("A+B", such as "Latitude+Longitude"), of a point-level
// file, to the point records that carry them; optionally to the street and
// locality records of the "_G" and "_L" files when those carry a value
// instead (record value n | G for street n, n | G | G/2 for locality n).
//
// The entries are sorted in memory, or on disk by a sort index
// "<File>_<Field>.in9" once they outgrow the memory set for them (an index of
// unique values lists them in "<File>_<Field>.tmpvalues"); the files are
// removed when the index is written. Both sorts give the same index.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "builder/gif/GifSpec.h"
#include "datafiles/geocode/GifFile.h"

class ArfDatabases;
class DbIndex;
class GifIndexSorter;

// The flag word of a field index (HashIndex::EndCreate, ".tin" header).
inline constexpr uint64_t kGifIndexGroupFlagPosition = 0x7E;  // 1-based bit position of G; 0 none
inline constexpr uint64_t kGifIndexList = 0x80;
inline constexpr uint64_t kGifIndexPrecision = 0x700;
inline constexpr uint64_t kGifIndexIgnoreDigits = 0x3800;
inline constexpr uint64_t kGifIndexCaseInsensitive = 0x4000;
inline constexpr uint64_t kGifIndexIgnoreInBrackets = 0x8000;
inline constexpr uint64_t kGifIndexIgnorePunctuation = 0x10000;

// Cuts a number text n digits after its first "." (no rounding).
void TruncateDecimals(char* text, int n);
void TruncateDecimals(std::string& text, int n);
// The smallest power of two not below n (0 for 0).
uint64_t NextPowerOfTwo(uint64_t n);
// The key width of a Latitude or Longitude part: 0 (after the message) when
// none can be built.
int GifIndexKeyWidth(const GifField& field, int precision, int ignoreDigits);
// The group flag G of an index's flag word (0 without one).
uint64_t GifIndexGroupFlag(uint64_t flags);

// Builds the index of one definition; arf (the reference-file directory) is
// opened only for PPCheck or GroupAndLocality. 0 or a code: 4305 (a field the
// file lacks, or "_G"/"_L" files that do not match), -1 (option checks, a
// width that cannot be built, no "_G"/"_L" file, "No values to index"), -13,
// -14, -15 (name index), or the code of the files read and written.
int CreateGifFieldIndex(const GifIndexSpec& spec, const std::string& arf);
// The bytes the entries of one index may hold in memory before they are
// sorted on disk instead (512 MiB); 0 sorts on disk always. The previous
// setting is returned.
size_t SetGifIndexSortMemory(size_t bytes);

class GifIndexer {
  public:
    explicit GifIndexer(const GifIndexSpec& spec);
    ~GifIndexer();
    GifIndexer(const GifIndexer&) = delete;
    GifIndexer& operator=(const GifIndexer&) = delete;

    int CreateIndex(const std::string& arf);

  private:
    int OpenGifs(const std::string& arf);
    int CheckFields();
    int CollectValues();
    int WalkArf();
    int WriteHashIndex();
    int WriteTinIndex();
    int CountUniqueValues(int64_t& entries, int& nodes, int& unique, std::vector<std::string>& keys);
    // One record's normalised values into the buffers: nonEmpty when A or B holds one.
    int ReadValue(GifFile& gif, const GifField& a, const GifField& b, unsigned record, bool& nonEmpty);
    int AddValue(uint32_t value);
    int SortOnDisk();
    int64_t SortedCount() const;
    int ReadAndAdd(GifFile& gif, const GifField& a, const GifField& b, unsigned record, uint32_t value, bool* added);
    void Normalise(std::string& text) const;
    uint64_t Flags(bool forTin) const;
    // Walks the sorted entries: key text and record value of each.
    template <class Visit>
    int ForEachSorted(Visit visit);

    const GifIndexSpec& oSpec;
    std::unique_ptr<ArfDatabases> pArf;
    GifFile oPoints, oGroups, oLocalities;
    GifField oA, oB;                        // of the point file
    GifField oGroupA, oGroupB, oLocalityA, oLocalityB;
    FILE* pValues = nullptr;
    std::unique_ptr<GifIndexSorter> pMemory;
    std::unique_ptr<DbIndex> pSort;
    std::string sBase, sValuesFile;
    uint64_t iGroupFlag = 0, iLocalityFlag = 0;
    uint64_t iLargest = 0;
    int iKeyWidth = 0, iWidthA = 0, iWidthB = 0;
    int64_t iEntries = 0;
    int iRanges = 0, iLongestRun = 0;
    uint32_t iLargestRunStart = 0;
    uint64_t iDistinct = 0;
    std::string sA, sB;
    std::vector<char> vRead;
    std::vector<unsigned char> vKey;
    bool bWalkArf = false, bUseLists = false, bUseRanges = false;
    bool bPair = false;
};
