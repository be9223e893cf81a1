#pragma once

// The passes of a geocode-file build over one GifSpec, in this order:
//
//   ScanHuffmanFrequencies  the own codes of Char and VarChar fields
//   ComputeFieldSizes       FieldSizes, widths, null values, RecordLength
//   IndexRawInput           the input sorted by the key that ties a line to
//                           its reference-file record; distinct values
//   Create                  one record per reference-file record, in the
//                           build file behind a provisional header
//   TrimRecords             heap positions narrowed to their bytes
//   ChooseCompressionMethod the storage method of least estimated size
//   FurtherCompress         the final file, written under its staging name
//
// Each returns 0 or a code; BuildGif (GifBuildDriver.h) runs them and puts the
// file in place only when all succeeded. Work files go to "tmp".

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "builder/gif/GifSpec.h"

class DbIndex;
class GifRawLines;
struct PointRec;
struct GroupRec;
struct LocalityRec;
struct GifFieldDef;

inline constexpr const char* kGifTempDir = "tmp";
inline constexpr const char* kGifSortIndexBase = "tmp/TempGif";
inline constexpr unsigned kGifSortIndexNumber = 9;
// The sort index file: kGifSortIndexBase ".in" kGifSortIndexNumber.
inline constexpr const char* kGifSortIndexPath = "tmp/TempGif.in9";
inline constexpr const char* kGifValueIndexBase = "tmp/TempGifs";
// The stored forms of the fixed-width values of every input line, in input
// order, written while indexing for Create: a line's 8-byte offset, a byte
// that is 1 when its values may be taken as stored, and its RecordLength
// bytes of fixed-width values (zeros for variable-length fields).
inline constexpr const char* kGifLineValuesPath = "tmp/TempGifLines.tmp";
inline constexpr int kGifMaxGroupedFields = 39;
inline constexpr int kGifMaxRecordLength = 256;
inline constexpr int kGifMaxPrimaryKeySize = 128;
inline constexpr long kGifMaxAccumulated = 262143;

// Further codes of the build (the Parts' own are negative numbers listed in
// each pass).
inline constexpr int ERR_GIFBUILD_RECORD_LENGTH = -77;  // grouped fields wider than 256 bytes together

// The stored forms of the values of Huffman-coded text fields (Char,
// AlphaNum, NumAlpha), which depend on the text alone, remembered while a
// field has few distinct values: such fields repeat a handful of values over
// millions of lines. A field that passes kMaxValues distinct values is no
// longer remembered.
class GifValueMemo {
public:
    struct Entry {
        std::string Stored;   // the field's width in bytes
        std::string Decoded;  // the stored form decoded, when the caller keeps it
    };
    static constexpr size_t kMaxValues = 4096;

    explicit GifValueMemo(const GifSpec& spec);
    ~GifValueMemo();
    // Null when the field's value is not known (or the field not remembered).
    const Entry* Find(size_t field, const char* text) const;
    void Add(size_t field, const char* text, const unsigned char* stored, size_t width, const char* decoded = "");

private:
    struct Field;
    std::vector<std::unique_ptr<Field>> vFields;
};

// Indexes finished on a thread of their own while the build goes on. Wait
// (also on destruction) gives 0 or the first failure's code, logged.
class GifPendingIndexes {
  public:
    GifPendingIndexes();
    ~GifPendingIndexes();
    GifPendingIndexes(const GifPendingIndexes&) = delete;
    GifPendingIndexes& operator=(const GifPendingIndexes&) = delete;

    // Finishes the indexes (built from path) on a new thread, or here when
    // none can start.
    void Start(std::vector<std::unique_ptr<DbIndex>> indexes, const std::string& path);
    int Wait();

  private:
    std::vector<std::unique_ptr<DbIndex>> vIndexes;
    std::vector<int> vCodes;
    std::string sPath;
    std::thread oThread;
};

namespace GifBuilder {

int ScanHuffmanFrequencies(GifSpec& spec);
int ComputeFieldSizes(GifSpec& spec);
// The records of the ARF at the spec file's level; 0 when they cannot be counted.
int CountArfRecords(const GifSpec& spec);
// With pending, the distinct-value indexes are left to finish there, beside
// Create (which needs only the sort index).
int IndexRawInput(GifSpec& spec, GifPendingIndexes* pending = nullptr);
int Create(GifSpec& spec, bool compressedPoints, int localityWidth, bool nzLayout);
int TrimRecords(GifSpec& spec);
int ChooseCompressionMethod(GifSpec& spec);
int FurtherCompress(GifSpec& spec);

// The header of the file being written, at the stream's position; plans the
// offsets of the code tables and blocks. headerLength: 0 on the first call
// (receives the length), else the length the header must keep.
int WriteHeader(GifSpec& spec, FILE* output, int& headerLength);
int WriteMetaData(GifSpec& spec, FILE* output);
// The stored form of a fixed-width value of input field (0-based) in Width
// bytes at the start of out: 0, -64, -66 or -92.
int CompressField(GifSpec& spec, int field, const char* text, unsigned char* out, size_t capacity, bool report);
// "tmp/<base>.qzg.tmp<field + 1>": the values of a variable-length field.
std::string TempGifName(const GifSpec& spec, int field);

// Writes one record of the provisional file (values by input field, or none);
// fixedValues, when given, holds the stored forms of its fixed-width fields
// (as kGifLineValuesPath keeps them), taken instead of their texts.
int WriteRecord(GifSpec& spec, bool hasValues, const std::vector<std::string>& values, int& phoneDiscrepancies,
                std::vector<FILE*>& tables, std::vector<uint64_t>& offsets, bool first,
                std::vector<std::vector<unsigned char>>& previous, FILE* output, GifValueMemo* memo = nullptr,
                const unsigned char* fixedValues = nullptr);

}  // namespace GifBuilder

// Error-log lines of a thread that works ahead of the one writing: while
// lines are given (DeferGifErrorLog returns the setting it replaces),
// GifErrorLog keeps the thread's lines there, to be written in their turn;
// otherwise it writes them (WriteErrorLog).
std::vector<std::string>* DeferGifErrorLog(std::vector<std::string>* lines);
void GifErrorLog(const std::string& message);

// With MergeWithCurrentGif, the values of every record of the current file by
// input field (empty where it has no such field): the build's codes, sizes and
// lookup tables hold the values it may carry over.
int ForEachCurrentGifRecord(const GifSpec& spec, const std::function<int(const std::vector<std::string>&)>& take);
// The text times 10^decimals, rounded half away from zero on the first dropped digit.
// A value beyond 64 bits gives 0 and sets *overflow (false otherwise).
int64_t ScaleDecimalText(const char* text, int decimals, bool* overflow = nullptr);
// The stored form of a PhoneNumList value (EncodeNumberList) and its check
// (a value that does not decode to its input is reported when report is set).
size_t EncodePhoneNumList(unsigned char* out, const char* text, size_t capacity, char delimiter);
bool CheckPhoneNumList(const unsigned char* encoded, size_t length, const char* input, char delimiter,
                       bool report = true);
int VarTextAlphabet(int type);

// Storage estimates (bytes), in 64-bit arithmetic.
uint64_t EstimateTableCost(uint64_t distinct, uint64_t width, uint64_t rows, int* referenceWidth = nullptr);
uint64_t EstimateTableCostOrPlain(uint64_t distinct, uint64_t width, uint64_t rows, int* referenceWidth = nullptr);
uint64_t EstimateRunCost(uint64_t rows, uint64_t repeats);
// Entries of a finished sorted index; 0 when it cannot be opened (logged).
int64_t CountIndexEntries(const char* base, unsigned number, unsigned keyWidth, unsigned valueWidth, int uniqueness);
void ExpandTodayInMetaData(std::vector<std::string>& metaData);
std::string ToBase36(int value);
// The report of values that do not decode to their input.
std::string GifDiscrepancyReportPath(int level);
// Appends the text and a line end to "tmp/TruncatedValues.txt".
void AppendTruncatedValue(const std::string& text);
// fopen with a large buffer: the build's files are read and written in order.
// Such a file is closed with CloseBuffered (fclose's code), or its buffer
// released with ReleaseBuffer once it is closed otherwise.
FILE* OpenBuffered(const char* path, const char* mode);
int CloseBuffered(FILE* file);
void ReleaseBuffer(FILE* closed);
// 0, or -72 after reporting.
int RenameFile(const std::string& from, const std::string& to);
// Whether the ARF's points are in Point.cdb (compressed) or GnafPoint.
bool ProbeArfPointFile(bool& compressed, const std::string& directory, bool mentionArfKey);
bool IsIntegerText(const char* text);
bool SameNumberAtPrecision(const char* decoded, const char* input, int decimals);
// Whether a stored Int, SignedInt, FixedFloat or SignedFixedFloat value
// decodes (GifFile::DecodeFixedValue) to exactly the text. True only when
// certain: false leaves the caller to decode and compare.
bool StoredNumberIsText(const GifFieldDef& def, const unsigned char* stored, size_t width, const char* text);
