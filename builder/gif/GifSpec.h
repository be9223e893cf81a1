#pragma once

// The GIF spec file: how one geocode file is built from one delimited input
// file. An INI text with the section [GeographicalCodeFile] (the input's
// data-source keys, the key fields that tie a line to its reference-file
// record, per-field lists of groupings, types, aggregate functions, dump
// levels, parameters, precisions and widths, the options and meta data),
// [StreetTypeTranslation] and [CreateGifIndex1], [CreateGifIndex2], ...
//
// GifSpec is its in-memory form; the build passes keep their state in the
// same object (the members after GroupedFieldCount).

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "builder/frame/DataSourceSpec.h"
#include "datafiles/Huffman.h"
#include "datafiles/geocode/GifFormat.h"

class IniFile;
class IniSection;
struct GifField;

// One [CreateGifIndexN] section: an index on a field of the geocode file.
struct GifIndexSpec {
    std::string File;   // the geocode file; the spec file's OutputFile when empty
    std::string Field;  // its output name, or "Latitude+Longitude"
    int IgnoreDigits = 0;  // never read or written: set when an index is re-created
    int Precision = 0;
    bool PPCheck = false;
    bool UniqueValues = false;
    bool GroupAndLocality = false;
    bool ExcludeZeros = false;
    bool CaseInsensitive = true;
    bool IgnoreInBrackets = false;
    bool IgnorePunctuation = true;
    bool IndexType = false;  // false "Hash", true "TST"
    char ListOfValuesDelimiter = 0;

    int Read(const IniSection& section);
    void WriteFile(FILE* file) const;
    void WriteSection(IniSection& section) const;
};

// One input field's entry of the spec file, with the build's state of it.
struct GifSpecField {
    int Grouping = 0;  // 0: not stored
    int Type = 0;
    int Aggregate = 0;
    int DumpLevel = 0;
    double AggregateParameter = 0;  // -1 while reading: an empty list item
    int Precision = 0;
    int WidthParam = 0;
    bool CreateList = false;
    std::string OutputName;

    // Build state.
    int Width = 0;
    int RepeatCount = 0;
    int MaxValueLength = 0;
    int64_t NullValue = 0;
    Huffman Coder;
    uint32_t CodeTableOffset = 0;
    uint32_t CodeTableSize = 0;
    int LookupIndexWidth = 0;
    GifTableRef RecnoTable, RecordsTable, LookupTable, VarLenTable;
};

// Codes of the spec file reader (its messages go to standard error).
inline constexpr int ERR_GIFSPEC_NO_FIELDS = -40;
inline constexpr int ERR_GIFSPEC_TOO_MANY_VALUES = -41;
inline constexpr int ERR_GIFSPEC_UNKNOWN_TEXT = -42;
inline constexpr int ERR_GIFSPEC_GIF_ID = -43;
inline constexpr int ERR_GIFSPEC_NO_INPUT_FIELD = -44;
inline constexpr int ERR_GIFSPEC_NO_FIELD_NAMES = -45;
inline constexpr int ERR_GIFSPEC_FIELD_NUMBER = -46;  // a key field number outside the input's fields
inline constexpr int ERR_GIFSPEC_NO_GROUPINGS = -48;
inline constexpr int ERR_GIFSPEC_NO_NAME = -49;
inline constexpr int ERR_GIFSPEC_NO_TYPE = -50;
inline constexpr int ERR_GIFSPEC_NO_PRECISION = -51;
inline constexpr int ERR_GIFSPEC_NO_WIDTH = -52;
inline constexpr int ERR_GIFSPEC_NO_OUTPUT_FILE = -53;
inline constexpr int ERR_GIFSPEC_NO_PRIMARY_KEY = -54;
inline constexpr int ERR_GIFSPEC_TOO_BIG = -55;
inline constexpr int ERR_GIFSPEC_UNSUPPORTED = -56;
inline constexpr int ERR_GIFSPEC_PRECISION = -57;
inline constexpr int ERR_GIFSPEC_PARAMETER = -58;
inline constexpr int ERR_GIFSPEC_VARIABLE_KEY = -59;
inline constexpr int ERR_GIFSPEC_DUMP_LEVELS = -60;
inline constexpr int ERR_GIFSPEC_SORTED_DUPLICATES = -83;
inline constexpr int ERR_GIFSPEC_CREATE_LIST = -84;
inline constexpr int ERR_GIFSPEC_INPUT_ORDER = -85;
inline constexpr int ERR_GIFSPEC_NULL_FROM_ZERO = -86;
inline constexpr int ERR_GIFSPEC_DUPLICATE_NAME = -87;
inline constexpr int ERR_GIFSPEC_INDEX_FILE = -1;

inline constexpr int kGifSpecMaxNameLength = 64;  // OutputFile and output field names

class GifSpec : public DataSourceSpec {
  public:
    GifSpec() = default;

    int PrimaryKeyField = 0;
    int LocalityField = 0;
    int StateField = 0;
    int PostcodeField = 0;
    int StreetNameField = 0;
    int StreetTypeField = 0;
    int StreetSuffixField = 0;
    std::vector<std::pair<std::string, std::string>> StreetTypeTranslation;
    std::string OutputFile;
    int ArfFileLevel = ArfFileLevel_Point;
    bool FileAlreadySorted = false;
    bool DeriveOtherLevels = false;
    bool DeriveLocalityFromPoint = false;
    bool DistinguishNullFromZero = false;
    bool AllowDuplicates = false;
    bool KeepInputOrder = false;
    bool PutCrcInMetaData = true;
    bool MergeWithCurrentGif = false;
    char ListDelimiter = 0;
    uint32_t GifFlags = 0;
    int GifId = 0;
    int MinimumDerivedValueGroup = 0;
    int MinimumDerivedValueLocality = 0;
    int MinimumDerivedValueField = 0;
    std::string Arf;  // the ARF directory, ending in "/" unless empty
    std::vector<std::string> MetaData;
    int GroupedFieldCount = 0;

    // Build state.
    int RecordLength = 0;
    int FormatVersion = 0;
    int ArfRecordCount = 0;
    int RepeatedRecordCount = 0;
    int RecordLookupIndexWidth = 0;
    int MetaDataSize = 0;
    GifTableRef RecordRecnoTable, RecordsTable, RecordLookupTable;
    // What the first reading of the input found for the second pass, so that
    // it need not read the input again: per input field the longest value,
    // the longest built-in coded value (AlphaNum, NumAlpha), and the distinct
    // values of Char fields (while they are few).
    struct InputScan {
        bool Done = false;
        bool CharValuesWhole = true;
        std::vector<long> Longest, Coded;
        std::vector<std::set<std::string>> CharValues;
    } Scanned;
    // The provisional file's records as Create wrote them, when TrimRecords
    // narrowed the heap positions since: their length, and the leading bytes
    // each grouped field drops (FurtherCompress narrows them as it reads).
    int UntrimmedLength = 0;
    std::vector<int> TrimSkips;
    std::string BuildFile;  // the provisional file of Create and TrimRecords
    std::string FinalFile;  // where FurtherCompress writes the finished file

    std::vector<GifSpecField> Fields;
    std::vector<GifIndexSpec> Indexes;

    void Clear();
    // Clears the spec file and reads the file: 0 or a code (messages on standard error).
    int Read(const char* path);
    int ReadSection(IniSection& section);
    int Check();
    // False when the file cannot be created.
    bool WriteFile(const char* path) const;
    void WriteSection(IniFile& ini) const;
    int WriteIniFile(const char* path) const;

    void RenumberGroupings();
    // Input field n (from 0) and its entry from a field of an open geocode
    // file: name, longest value, grouping, type, aggregate, dump level,
    // parameter, precision and the width parameter of its stored width. 0,
    // -90 (n outside the fields) or -70 (a Float field).
    int CopyGifFieldDef(int n, const GifField& field);
    bool IsKeyField(int index) const;
    bool IsGrouped(int index) const { return Fields[static_cast<size_t>(index)].Grouping != 0; }
    bool HasVariableLengthField() const;
    bool HasHuffmanField() const;
    bool HasWideField() const;
    bool HasVarNumAlpha2Field() const;
    bool HasPhoneNumListField() const;
    bool HasCommonAggregate() const;

    // The geocode file's base name: OutputFile, with "_G" for groups and "_L" for localities.
    std::string BaseName() const;

  private:
    void ReadFieldNumberKey(IniSection& section, int& member, const char* key, bool emptyAllowed, int& code);
};

// The number at the start of the text, divided by 100 when "%" follows it; -1 for no number.
double ParseNumberOrPercent(const char* text);
// The path with a leading "$Name$" replaced by the setting Paths/Name.
std::string ExpandPathVariable(const std::string& path);
// The code of a text in one of the spec file's code tables (exact, with case); 0 for none.
int GifFieldTypeCode(const std::string& text);
int AggregateFunctionCode(const std::string& text);
int AllowDumpLevelCode(const std::string& text);
int ArfFileLevelCode(const std::string& text);
