#pragma once

// The spec file that turns polygon shape files into a point-level geocode file:
// the shape files and the attribute fields each gives, optional correlation
// files joined to the shapes by a key field (delimited text, a database table
// or dBASE files), filters on the attributes, and the sections of an ordinary
// GIF spec describing the file to build, whose input fields are the fields
// selected here. Read from and written to an INI file; all messages go to
// standard error.

#include <string>
#include <vector>

#include "builder/frame/DataSourceSpec.h"
#include "builder/gif/GifSpec.h"

class IniSection;
class ShapeFileReader;

// Codes of the spec file (besides -1 and the codes of the readers below it).
inline constexpr int ERR_SHAPESPEC_FILTER_WITH_HIN = -61;
inline constexpr int ERR_SHAPESPEC_OVERLAP = -62;
inline constexpr int ERR_SHAPESPEC_NO_FIELD = -63;
inline constexpr int ERR_SHAPESPEC_FILTER_FILE = -64;
inline constexpr int ERR_SHAPESPEC_FILTER = -65;
inline constexpr int ERR_SHAPESPEC_GRID_CORRELATION = -66;
inline constexpr int ERR_SHAPESPEC_GRID_OPERATOR = -67;

enum FilterOperator {
    FilterOperator_Equal = 1,
    FilterOperator_NotEqual = 2,
    FilterOperator_Less = 3,
    FilterOperator_Greater = 4,
    FilterOperator_LessOrEqual = 5,
    FilterOperator_GreaterOrEqual = 6,
};

struct AttributeFilter {
    int FileNumber = 0;   // 0 the shape file, n [CorrelationFileN]
    int FieldNumber = 0;  // the shape file's attribute number, or the correlation field's index from 0
    std::string Value;
    int Operator = FilterOperator_Equal;
};

// One [ShapeFile] or [ShapeFileN] section.
struct ShapeFileSpec {
    std::vector<std::string> FieldNames;
    std::vector<std::string> Paths;
    bool HashIndex = false;  // the square hash index, else the grid index
    unsigned IndexCreationPrecision = 3;
    bool MoreBytesPerShape = false;
    bool Reindex = false;
    std::string GridFilter;
    std::string OverlapField;
    std::vector<std::string> FilterTexts;
    std::vector<AttributeFilter> Filters;  // parsed from FilterTexts by Check

    void Clear() { *this = ShapeFileSpec(); }
    // 0, -61, -62 or -1.
    int ReadSection(IniSection& section);
};

// One [CorrelationFileN] section.
struct CorrelationFileSpec : DataSourceSpec {
    std::vector<std::string> DbfFiles;
    std::string JoinField;
    std::string ShapeFileJoinField;
    int JoinFieldNumber = -1;       // from 0 among the field names
    int ShapeJoinFieldNumber = -1;  // from 0 among the names of the joined shape file
    int JoinShapeFileNumber = -1;   // from 0 among the shape files
    std::vector<std::string> FieldsToUse;
    std::vector<int> FieldNumbersToUse;

    CorrelationFileSpec() { Clear(); }
    void Clear();
};

class ShapeFileToGifSpec {
  public:
    std::vector<ShapeFileSpec> ShapeFiles;
    GifSpec Gif;
    bool DumpCodeLatLong = false;
    bool ListShapesNotInArf = false;
    std::string CountField;
    int CountFieldNumber = 0;  // from 1 among the GIF's output names; 0 none
    std::vector<CorrelationFileSpec> CorrelationFiles;

    void Clear();
    // Clears, reads and checks: 0 or the first code.
    int Read(const char* path);
    // Once, on a spec just read: join numbers, default FieldsToUse, the count
    // field and the parsed filters.
    int Check();
    int Write(const char* path) const;
    // A filter's field: "FIELD" of the shape file that reader has open, or
    // "CorrelationFileN.FIELD". 0, -63 or -64.
    int ResolveFilterField(const ShapeFileReader& reader, const std::string& text, int& file, int& field) const;
};

// "A<>B" into its field, operator and value (trimmed): 0 or -65.
int SplitFilter(const std::string& text, std::string& field, std::string& value, int& op);
// "Today" (any case) becomes the local date "YYYYMMDD": true when replaced.
bool ExpandTodayValue(std::string& value);
// The tab-delimited text file that a dBASE file's records are extracted to,
// described with the dBASE file's fields: 0, the open code or -1.
int ReadDbfFieldNames(DataSourceSpec& spec, const std::string& dbfPath, const std::string& tempDirectory);
// A further dBASE file with the same fields (names without case); sizes
// become the larger of the two. 0, the open code or -1.
int CheckDbfFileMatches(CorrelationFileSpec& spec, const std::string& dbfPath);
