#pragma once

// The points-of-interest database of a reference-file set: the named places
// of a delimited file (schools, parks, shops ...) each tied to a locality of
// the set (by name, by postcode, or by the set's point nearest to it through
// the geocode-file library), or only to a state, or to nothing narrower than
// the country; sorted by locality and written as "<name>_Poi.qzdb" in the
// current folder with its name, word, position and field indexes. Positions
// come as latitude and longitude or as New Zealand Map Grid northing and
// easting. Doubtful lines are listed in tmp/PoiError.txt.

#include <cstdio>
#include <string>
#include <vector>

#include "builder/frame/DataSourceSpec.h"

class ArfSet;

// Codes of the points-of-interest build (others pass through unchanged).
inline constexpr int ERR_POI_NO_FIELDS_IN_FILE = -100;
inline constexpr int ERR_POI_NO_FIELDS = -101;
inline constexpr int ERR_POI_NO_FIELD_NAMES = -102;
inline constexpr int ERR_POI_FIELD_MISSING = -103;
inline constexpr int ERR_POI_CANCELLED = -104;
inline constexpr int ERR_POI_INPUT = -105;
inline constexpr int ERR_POI_TEMP_FILE = -106;
inline constexpr int ERR_POI_GETCWD = -107;
inline constexpr int ERR_POI_BAD_LINE = -108;  // a line of the input refused
inline constexpr int ERR_POI_WORK_DIR = -109;
inline constexpr int ERR_POI_DB3_SPEC = -110;
inline constexpr int ERR_POI_SORT_INPUT = -111;
inline constexpr int ERR_POI_EXPORT = -112;
inline constexpr int ERR_POI_SORTED_FILE = -113;
inline constexpr int ERR_POI_GRID = -114;
inline constexpr int ERR_POI_SEEK = -115;
inline constexpr int ERR_POI_READ = -116;
inline constexpr int ERR_POI_EMPTY_FIELD = -118;
inline constexpr int ERR_POI_NO_SUCH_FIELD = -119;
inline constexpr int ERR_POI_TOO_MANY = -120;
inline constexpr int ERR_POI_LIST_COUNT = -121;
inline constexpr int ERR_POI_GIF_ID = -125;
inline constexpr int ERR_POI_LIST_LONGER = -129;
inline constexpr int ERR_POI_IN = -130;

struct PoiSpec : DataSourceSpec {
    enum { InCountry = 1, InState = 2, InLocality = 4 };

    int NameField = 0;
    int NzmgNField = 0;
    int NzmgEField = 0;
    int LatitudeField = 0;
    int LongitudeField = 0;
    int LocalityField = 0;
    int StateField = 0;
    int PostcodeField = 0;
    std::string Arf;         // ends in "/" when read from a spec file
    std::string OutputName;  // empty: the input file's name
    int RangeInMetres = 0;   // 0: 500
    int PoiIn = InLocality;
    std::vector<int> OtherFields;
    std::vector<std::string> OtherFieldsNames;
    std::vector<std::string> CorrespondingGifFields;
    std::vector<bool> IndexOtherFields;
    int GifId = 0;
    bool PreserveCase = false;
    bool ReportLessErrors = false;
    bool EmptyLatLongFields = false;

    PoiSpec() { Clear(); }
    void Clear();
    int Read(const char* path);
    // Written under a work name and renamed into place; false when it cannot be.
    bool Write(const char* path, bool writeGifId) const;
    bool Prompt();
    int Check() const;

    bool HasLatLong() const { return LatitudeField != 0; }
    bool HasNzmg() const { return NzmgNField != 0; }
    bool HasCoordinates() const { return HasLatLong() || HasNzmg(); }
};

// 0 or the code of the failed step; an empty spec path asks for the spec file.
int CreatePoiFile(const char* specPath);
bool ChoosePoiSpec(PoiSpec& spec);

// The steps, for the tests. Counts of POIs tied only to a state or to nothing.
int LocatePois(const PoiSpec& spec, ArfSet& arf, const char* outputPath, int& stateOnly, int& countryOnly);
int FindPoiLocalityByName(const PoiSpec& spec, ArfSet& arf, char* const* fields, int& locality);
// The nearest real point of the set within the radius (metres; below 1 counts
// as 200) through the set's "LatLong" geocode file: 0 and the point (0 for none),
// or the library's code.
int NearestPointByGeocode(const std::string& arfDirectory, long endPoint, int radius, int& point, double latitude,
                          double longitude);
int SortPoiFile(const char* input, const char* output, int stateCount);
int WritePoiDb3Spec(const PoiSpec& spec, const char* db3SpecPath, const char* dataPath, std::string& databaseName,
                    int stateOnly, int countryOnly);
// Appends the text and a line end to the POI error file.
void AppendPoiError(const std::string& text);
int ReportVarleyError(int code);

bool IsYesOrTrue(const std::string& text);
std::vector<bool> ParseYesNoList(const std::vector<std::string>& items);
bool StringEndsWithNoCase(const std::string& text, const std::string& end);
