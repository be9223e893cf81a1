#pragma once

// One output field of a QZDB3 database being written: it observes every value
// of its input column in the first pass, then decides its coding (integer,
// fixed-decimal number, fixed or variable text; width, base, leading zeros,
// a lookup block of distinct values, a Huffman code of its own), and then
// encodes values for the lookup block and the records.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "datafiles/Huffman.h"

// Field types as the header stores them.
enum Db3FieldType { kDb3None = 0, kDb3Int = 1, kDb3SignedInt = 2, kDb3FixedFloat = 3, kDb3SignedFixedFloat = 4,
                    kDb3Char = 5, kDb3VarChar = 6 };

// Codes of the QZDB3 writer.
inline constexpr int ERR_DB3W_OUT_OF_MEMORY = 6001;
inline constexpr int ERR_DB3W_SPEC = 6002;             // a section or key missing
inline constexpr int ERR_DB3W_UNKNOWN_FIELD = 6003;    // an OutputFields item not in FieldNames
inline constexpr int ERR_DB3W_BLANK_FIELD = 6004;      // an empty OutputFields item
inline constexpr int ERR_DB3W_NO_OUTPUT = 6006;
inline constexpr int ERR_DB3W_OPEN_READ = 6008;        // a Distinct file cannot be read
inline constexpr int ERR_DB3W_CREATE = 6009;           // an output or work file cannot be created
inline constexpr int ERR_DB3W_HUFFMAN = 6010;
inline constexpr int ERR_DB3W_HEADER_TOO_BIG = 6011;
inline constexpr int ERR_DB3W_HEADER_SIZE = 6012;
inline constexpr int ERR_DB3W_WRITE = 6014;
inline constexpr int ERR_DB3W_COMPRESS = 6015;         // a value cannot be compressed into its width
inline constexpr int ERR_DB3W_VALUE_TOO_BIG = 6016;    // a value or a record does not fit
inline constexpr int ERR_DB3W_FIELD_TYPE = 6017;
inline constexpr int ERR_DB3W_LOOKUP_TOO_BIG = 6018;
inline constexpr int ERR_DB3W_HUFFMAN_TOO_BIG = 6019;
inline constexpr int ERR_DB3W_META_DATA = 6024;
inline constexpr int ERR_DB3W_TMP = 6025;

struct FieldStatistics {
    bool IntegerCandidate = true;
    bool NegativeSeen = false;
    bool DecimalCandidate = true;
    bool LeadingZero = false;  // a number written with a zero before its first digit
    int IntegerDigits = 0;
    int64_t Maximum = INT64_MIN;
    int64_t Minimum = INT64_MAX;
    int Decimals = 0;
    int MaximumLength = 0;
    int MinimumLength = 0x7FFFFFFF;
    uint64_t NonEmptyCount = 0;
    std::set<std::string> Distinct;
    bool CollectionStopped = false;
};

class Db3WriterField {
  public:
    Db3WriterField(const std::string& name, int column);

    // First pass: every value of the column, empty or not.
    void Observe(const char* value);
    // End of the first pass: the coding. distinctPath names the file that a
    // lookup field's distinct values go to. 0, 6009, 6010 or 6016.
    int DecideCoding(const std::string& distinctPath);
    void SetLookupWidths();
    // The bytes a value takes in a record.
    size_t EncodedSize(const char* value) const;
    // The stored bytes of a value: 0, 6015, 6016 or 6017.
    int CompressField(const char* value, unsigned char* out, size_t capacity, size_t& size) const;
    // The lookup index of a value, in the lookup index width (zero bytes,
    // logged, when it is not in the table).
    void WriteLookupIndex(const char* value, unsigned char* out) const;
    bool IsText() const { return iType == kDb3Char || iType == kDb3VarChar; }
    bool IsNumeric() const { return iType >= kDb3Int && iType <= kDb3SignedFixedFloat; }
    bool IsSigned() const { return iType == kDb3SignedInt || iType == kDb3SignedFixedFloat; }

    std::string sName;
    int iColumn;
    int iType = kDb3None;
    int iMaxTextLength = 0;
    int iFixedLength = 0;
    int iDigits = 0;
    int iDecimals = 0;
    int iWidth = 0;
    int64_t iBase = 0;
    uint64_t iHuffmanOffset = 0;
    int iHuffmanLength = 0;
    int iLookupIndexWidth = 0;
    uint64_t iLookupOffset = 0;
    uint64_t iLookupLength = 0;
    bool bLookup = false;
    std::string sDistinctPath;
    Huffman oHuffman;
    FieldStatistics oStats;
    std::unordered_map<std::string, uint64_t> oLookupIndexes;

  private:
    void LogValue(const char* opening, const char* value) const;
    mutable std::vector<unsigned char> vScratch;  // compressed sizes are measured here
};

// The value scaled by 10^decimals, cut (not rounded) after that many decimals.
int64_t ParseScaledDecimal(const char* text, int decimals);
// One value a line, in the set's order: 0, or 6009 when the file cannot be made.
int WriteDistinctValues(const std::string& path, const std::set<std::string>& values);
bool TotalLengthExceeds(const std::set<std::string>& values, size_t limit);
// The fewest bytes that hold numbers of that many decimal digits (doubled when signed).
int BytesForDigits(int digits, bool isSigned);
