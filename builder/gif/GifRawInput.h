#pragma once

// The raw input of a geocode-file build read back by line offset, the sort
// index that ties its lines to reference-file records, and the records of
// the reference file at the build's level.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "builder/frame/ArfRecords.h"
#include "builder/gif/GifSpec.h"
#include "common/files/FileMapping.h"
#include "datafiles/DbIndex.h"
#include "datafiles/VBase.h"

class DbIndex;

// The input file, a line at a time at given offsets.
class GifRawLines {
  public:
    explicit GifRawLines(const GifSpec& spec) : oSpec(spec) {}
    ~GifRawLines();
    GifRawLines(const GifRawLines&) = delete;
    GifRawLines& operator=(const GifRawLines&) = delete;

    // 0, or -68 after the system error for the path. With shared, the file
    // that one mapped is read in place (it must stay open while this one is
    // used): one mapping, however many threads read lines.
    int Open(const GifRawLines* shared = nullptr);
    // Reads and splits the line at the offset: 0 (found false when it does not
    // split), 201 on a seek error, 200 when nothing can be read there.
    int ReadAt(uint64_t offset, bool& found);
    // Field i (0-based) of the line read.
    const char* Field(int i) const;
    // The offset of the line read last.
    uint64_t Offset() const { return iOffset; }

  private:
    int SplitLine(const char* line, size_t length, bool& found);

    const GifSpec& oSpec;
    FileMapping oMapping;  // the file, when it can be mapped; else read through pFile
    const char* pImage = nullptr;  // the mapped file, this one's or a shared one's
    uint64_t iImageSize = 0;
    FILE* pFile = nullptr;
    char* pLine = nullptr;
    size_t iLineRoom = 0;
    std::vector<char> vLine;
    std::vector<char*> vFields;
    uint64_t iOffset = 0;
};

// The stored fixed-width values of the input lines (kGifLineValuesPath),
// found by line offset.
class GifLineValues {
  public:
    GifLineValues() = default;
    ~GifLineValues();
    GifLineValues(const GifLineValues&) = delete;
    GifLineValues& operator=(const GifLineValues&) = delete;

    // Maps the file when it is whole for records of the given length; else
    // every Find gives null.
    void Open(size_t recordLength);
    // The stored values of the line at the offset, or null when the line is
    // not listed or its values are not to be taken as stored. hint: the
    // caller's own, kept from call to call (any value gives the same answers;
    // one a thread keeps makes its search in order short).
    const unsigned char* Find(uint64_t offset, size_t& hint) const;

  private:
    const unsigned char* pImage = nullptr;
    size_t iSize = 0, iStride = 0, iCount = 0;
};

// Walks the mapped input as DataSourceReader reads it (lines end at "\n", a
// "\r" before it is no part of the line, empty lines of a source of several
// fields are passed over, the line of names is skipped).
class GifLineStarts {
  public:
    explicit GifLineStarts(const GifSpec& spec) : oSpec(spec) {}
    ~GifLineStarts();
    GifLineStarts(const GifLineStarts&) = delete;
    GifLineStarts& operator=(const GifLineStarts&) = delete;

    // False when the file cannot be mapped.
    bool Open();
    // The next record: its offset, text and length (without its line end)
    // and line number (from 1, the line of names and empty lines counted);
    // false at the end.
    bool NextRecord(uint64_t& offset, const char*& text, size_t& length, int64_t& lineNumber);
    // The offset of the next record, which must be length bytes long.
    bool Next(size_t length, uint64_t& offset);

  private:
    void NextLine(size_t& length);

    const GifSpec& oSpec;
    const char* pImage = nullptr;
    size_t iSize = 0, iAt = 0;
    int64_t iLine = 0;
};

// Splits a raw line into text as DataSourceReader does (fields[i + 1] is
// field i, or null): empty, or the reason it refuses the line.
std::string SplitRawLine(const GifSpec& spec, const char* raw, size_t length, int64_t lineNumber, std::string& text,
                         std::vector<char*>& fields);

// The sort index "tmp/TempGif.in9" (its records, in key order, each the key
// and the line's offset): by the primary key's stored form, or by the first
// characters of the locality (and street) name.
std::unique_ptr<DbIndex> NewPrimaryKeyIndex(const GifSpec& spec);
// The width of the sort index's key (without the extra sort bytes).
unsigned GifSortKeyLength(const GifSpec& spec);
std::unique_ptr<DbIndex> NewLocalityKeyIndex(const GifSpec& spec);

// The records of one level of a reference file, read in order.
class GifArfRecords {
  public:
    GifArfRecords(const GifSpec& spec, bool compressedPoints, int localityWidth, bool nzLayout);
    ~GifArfRecords();
    GifArfRecords(const GifArfRecords&) = delete;
    GifArfRecords& operator=(const GifArfRecords&) = delete;

    // Opens the files of the level (and the localities of groups when needed)
    // and loads the code tables: 0 or a code (reported). With shared, a
    // compressed point file that one mapped is read in place (it must stay
    // open while this one is used).
    int Open(bool localitiesOfGroups, const GifArfRecords* shared = nullptr);
    // Whether the records are read from a mapped compressed point file (else
    // each reader holds its own copy of the level's file in memory).
    bool Mapped() const { return pPointImage != nullptr; }
    int Count() const { return iCount; }
    // Record n of the level decoded (with the group's locality when asked).
    int Read(int n, PointRec& point, GroupRec& group, LocalityRec& locality);

  private:
    const GifSpec& oSpec;
    bool bCompressed;
    int iLocalityWidth;
    bool bNz;
    bool bLocalitiesOfGroups = false;
    int iCount = 0;
    int iGroupWidth = 3;
    CodeRecs oCodes;
    FILE* pPoints = nullptr;
    FileMapping oPointMapping;
    const unsigned char* pPointImage = nullptr;  // the mapped point file, this one's or a shared one's
    size_t iPointImageSize = 0;
    VBase oPoints, oGroups, oLocalities;
};

// Finds the input lines of one reference-file record through the sort index.
class GifRawFinder {
  public:
    GifRawFinder(GifSpec& spec, GifRawLines& lines) : oSpec(spec), oLines(lines) {}
    ~GifRawFinder();
    // Opens the finished sort index: 0, or its code with the reason. With
    // shared, the index that finder mapped is searched in place (it must
    // stay open while this one is used).
    int OpenIndex(std::string& error, const GifRawFinder* shared = nullptr);
    int64_t IndexCount() const;
    // The record's first line: 0 with found set (the line's fields in the
    // raw lines), or a code.
    int First(const PointRec& point, const GroupRec& group, const LocalityRec& locality, bool compressedPoints,
              bool& found);
    // The next line of the same record.
    int Next(const GroupRec& group, const LocalityRec& locality, bool& found);

  private:
    bool SameRecord(const GroupRec& group, const LocalityRec& locality) const;
    // Whether the entry at iHint is the first of the key.
    bool FirstAtHint(const unsigned char* key);
    // Entry n (key, then the offset big-endian), or null past the ends.
    const unsigned char* Entry(int64_t position) const;
    int64_t FindFirst(const unsigned char* key) const;

    GifSpec& oSpec;
    GifRawLines& oLines;
    FileMapping oIndexMapping;  // the sort index, searched in place
    const unsigned char* pEntries = nullptr;  // this one's or a shared one's
    int64_t iCount = 0;
    unsigned iEntryLength = 0;
    unsigned char aKey[160] = {};
    unsigned iKeyLength = 0;
    int64_t iPosition = -1;
    int64_t iHint = -1;  // where the next record's first entry is looked for first
};

// The 8 or 16 key bytes of a line for the locality index.
void LocalityKeyOfLine(const GifSpec& spec, const char* locality, const char* street, unsigned char* key);
