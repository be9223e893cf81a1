#pragma once

// What an export of a reference-file set (ARF) to delimited text writes: the
// set, the output files, the fields of each in order, delimiter and quote
// character, filters, value translations, and geocode files whose fields are
// appended. Stored in the ExtractArf spec file (section "ExportArf" and the
// four translation sections).

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "builder/generic/GnafSpec.h"

inline constexpr int ERR_EXPORT_FIELD_LIST = -92;  // a field list of the spec file is bad
inline constexpr int kExportFieldCapacity = 30;    // 29 fields and the ending 0
inline constexpr int kExportFieldCount = 42;
inline constexpr int kDateFormatCount = 12;

// The exportable fields, numbered from 1.
enum ExportField {
    EF_LocalityId = 1, EF_State, EF_Postcode, EF_LocalityName, EF_GroupId, EF_StreetName, EF_StreetType,
    EF_StreetSuffix, EF_PostalType, EF_AddressId, EF_HouseNum1, EF_HouseSuffix1, EF_HouseNum2, EF_HouseSuffix2,
    EF_UnitType, EF_UnitNum, EF_LevelType, EF_LevelNum, EF_Building1, EF_Building2, EF_LotNum, EF_PostalNum,
    EF_PostalPrefix, EF_PostalSuffix, EF_PrimaryPoint, EF_SynonymName, EF_SynonymPostcode, EF_SynonymValid,
    EF_BorderState, EF_BorderPostcode, EF_BorderLocality, EF_AlternStreetName, EF_AlternStreetType,
    EF_AlternStreetSuffix, EF_LobbyName, EF_PointRecno, EF_GroupRecno, EF_LocalityRecno, EF_SynonymRecno,
    EF_BorderRecno, EF_AlternRecno, EF_LocalityType
};

// The name of field n (1 to 42), or "".
const char* ExportFieldName(int n);

struct ExportArfSpec {
    std::string ARF, PostcodeARF;  // up to 255 characters
    std::vector<std::string> GIFs;
    std::string LocalityFile, GroupFile, PointFile, SynonymFile, BorderFile, AlternFile, SynCityFile;
    char Delimiter = 0;
    char QuoteChar = 0;  // 0: values are not quoted
    bool FieldNamesOnFirstLine = false;
    bool Reverse = false;
    int DateInFileName = 0;  // 0 to 12
    // Field numbers in output order, ended by 0.
    int LocalityFields[kExportFieldCapacity] = {};
    int GroupFields[kExportFieldCapacity] = {};
    int PointFields[kExportFieldCapacity] = {};
    int SynonymFields[kExportFieldCapacity] = {};
    int BorderFields[kExportFieldCapacity] = {};
    int AlternFields[kExportFieldCapacity] = {};
    int NumberOfLocalities = 0;  // 0: all
    std::string State;           // up to 40 characters; exact
    std::string Locality;        // up to 46 characters; exact
    uint16_t Postcode = 0;
    TranslationMap StreetTypeTranslation, StreetSuffixTranslation, UnitTypeTranslation, LevelTypeTranslation;

    void SetDefaults();
    void SetDefaultFields();
    void Clear();
    // The field chooser for the six files (standard error and the console).
    void ChooseAllFields();
    bool operator==(const ExportArfSpec& o) const;
};

// 0, the INI reader's code, or -92 for a bad field list.
int ReadExportSpec(const char* path, ExportArfSpec& spec);
// 0, or -1 when the file cannot be created.
int WriteExportSpec(const char* path, const ExportArfSpec& spec);
// Field names or numbers separated by commas into list (ended by 0; at most
// capacity - 1 entries): false after the message of the first bad item.
bool ParseExportFieldList(int* list, int capacity, const char* text);
bool IsInFieldList(const int* list, int field);
// The list's names joined by ",".
std::string ExportFieldListText(const int* list);
// 1 to 12 for a date-format name (any case), else 0; and the name of a format.
int DateFormatIndex(const char* text);
const char* DateFormatName(int format);
// Asks until the answer is empty (0) or a format name.
int PromptDateFormat(const char* prompt);
// The file name with "_" and the date of the format inserted before the last
// "." of its last path element (at its end when it has none); the local date
// of today unless a date is given.
std::string MakeDatedFileName(const std::string& name, int format, const std::tm* date = nullptr);
// Names split at commas, trimmed, empty ones dropped.
std::vector<std::string> SplitNameList(const std::string& text);
