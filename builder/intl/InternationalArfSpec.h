#pragma once

// The specification of an international reference file: one delimited raw
// address source ([RawArfFile]) whose records carry a locality, a group
// (street) and a point each, an optional synonym source ([SynonymFile]), which
// of their fields make up localities, groups and points, and the indexes to
// build ([Index1], [Index2], ...). Field numbers are 0-based positions in the
// source's field names.

#include <string>
#include <vector>

#include "builder/frame/DataSourceSpec.h"

class Db3File;
class IniSection;

// Codes of the international builder.
inline constexpr int ERR_INTL_OUT_OF_MEMORY = 6201;
inline constexpr int ERR_INTL_NO_SPEC = 6202;         // the spec file does not exist
inline constexpr int ERR_INTL_MISSING = 6203;         // a required section or entry is missing
inline constexpr int ERR_INTL_INVALID = 6204;         // an entry has an invalid value
inline constexpr int ERR_INTL_UNKNOWN_FIELD = 6205;   // a field name not in the source's fields
inline constexpr int ERR_INTL_NO_ANSWER = 6206;       // input ended at a prompt, or nothing chosen
inline constexpr int ERR_INTL_OPEN_READ = 6207;       // a work file cannot be opened for reading
inline constexpr int ERR_INTL_OPEN_WRITE = 6208;      // a file cannot be opened or written
inline constexpr int ERR_INTL_READ = 6209;            // a read from a work file failed
inline constexpr int ERR_INTL_LINE_TOO_WIDE = 6210;   // a locality record is too wide
inline constexpr int ERR_INTL_LINK_SHORT = 6211;      // a link file ended before its index
inline constexpr int ERR_INTL_NO_DB3_FIELD = 6212;    // a field is not in a QZDB3 file
inline constexpr int ERR_INTL_FIELD_SIZES = 6213;     // key fields of different widths
inline constexpr int ERR_INTL_NO_PLACE = 6214;        // a group field has no place; an unknown index kind
inline constexpr int ERR_INTL_FCI_OFFSET = 6215;      // a first-character position above 65535
inline constexpr int ERR_INTL_SORT_WRITE = 6216;      // a write to the point sort file failed
inline constexpr int ERR_INTL_SORTED_READ = 6218;     // a read from the sorted point file failed
inline constexpr int ERR_INTL_TMP = 6219;             // "tmp" cannot be made

enum ArfIndexType { kIndexNone = 0, kTolerantString = 1, kIntegerLookup = 2, kGeneral = 3, kFirstChar = 4,
                    kTolerantWords = 5 };

struct ArfIndexSpec {
    int IndexType = kIndexNone;
    std::string OutputName;
    std::string KeyFile, KeyField;
    std::string Key2File, Key2Field;
    std::string SecondFile, SecondField;
    std::vector<std::string> Keys;
    std::vector<std::string> SkipWords;
    bool SkipNumericWords = false;
    bool SkipFirstWord = false;
    bool ManySameKeyValues = false;
    bool OnlyIndexFirstOccurrence = false;

    // Fills the entry from one [Index<n>] section: 0, 6203 or 6204.
    int Read(IniSection* section);
};

struct InternationalArfSpec {
    std::vector<int> LocalityFields, GroupFields, PointFields;
    std::vector<int> LocalityKeyFields, GroupKeyFields, PointFieldsToSkip;
    std::vector<int> LocalityDataFields, GroupDataFields;  // derived: the fields that are not keys
    std::vector<int> FieldTypes;                           // per raw field: 0 text, 1 integer; empty: all text
    DataSourceSpec Raw;
    bool RemoveDuplicates = false;
    DataSourceSpec Synonym;
    std::vector<int> SynonymLocalityFields, SynonymFields;
    std::string RawDirectory;
    std::string DatabaseName;
    int ArfId = 0;
    std::vector<ArfIndexSpec> Indexes;

    // Reads the spec file (and, when its raw file is not found, asks for its
    // directory): 0 or the first failure.
    int Read(const char* path);
    bool HasSynonyms() const;
    bool IsInteger(int field) const;

    // Field widths (raw FieldSizes; synonym FieldSizes for the synonym fields).
    int RawWidth(int field) const;
    int SynonymWidth(int field) const;
    int Width(const std::vector<int>& fields) const;
    int LocalityKeyWidth() const { return Width(LocalityKeyFields); }
    int LocalityDataWidth() const { return Width(LocalityDataFields); }
    int GroupKeyWidth() const { return 4 + Width(GroupKeyFields); }
    int GroupDataWidth() const { return Width(GroupDataFields); }
    int SynonymRecordWidth() const;
};

int ReadFieldList(IniSection* section, const char* sectionName, const char* key, const DataSourceSpec& source,
                  std::vector<int>& list, bool required);
int ReadFieldTypes(IniSection* section, const char* sectionName, const char* key, std::vector<int>& list,
                   int fieldCount);
int ParseIndexKey(const std::string& text, std::string& keyFile, std::string& keyField, std::string& secondFile,
                  std::string& secondField);
int ParseIndexKeys(const std::string& text, std::string& keyFile, std::vector<std::string>& keys);
bool ParseBool(const std::string& text, bool& flag);
std::string IndexFileExtension(const ArfIndexSpec& entry);
std::string IndexFileName(const ArfIndexSpec& entry);
// The extension of a name: from its last dot, when no ':', '/' or '\' follows it.
std::string FileExtension(const std::string& name);
// 0 with the 1-based number of the field (any case), or 6212 with a message.
int FindDb3Field(const Db3File& db, const std::string& fileName, const std::string& fieldName, int& number);
// Accents removed, upper case, punctuation a blank (but '&'), blanks collapsed.
void NormaliseIndexKey(std::string& text);
bool ContainsField(int number, const std::vector<int>& list);
bool ContainsWord(const std::string& word, const std::vector<std::string>& list);
bool HasNonAsciiByte(const std::string& text);
