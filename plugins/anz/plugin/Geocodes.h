#pragma once

// Geocode field requests resolved against an open reference file, the
// buffers that receive their values, and the look-ups of those values in the
// geocode files (GIFs, read by the outside library libvarley through the
// plug-in's binding) for points, streets and localities.
//
// A geocode file G stands for up to four files in the reference-file
// directory: the point file (G), the group file (G_G), the locality file
// (G_L) and the points-of-interest database (G_Poi).

#include <climits>
#include <string>
#include <vector>

class PafDb;

class GeocodeDef {
public:
    char acGif[256];
    // Paths of the levels' files: the set's folder and the file name.
    char acPointFile[PATH_MAX];
    char acGroupFile[PATH_MAX];
    char acLocalityFile[PATH_MAX];
    char acPoiFile[PATH_MAX];
    std::string sField;         // one field, or fields joined by "+"
    std::string sPercentField;  // F "+" F "%" for a common-value field, else empty
    int iFieldCount;
    int iValueWidth;  // bytes a value needs, NUL included
    bool bNotRdNumber;
    int iDumpLevel;
    char cStatus;  // 0, or "v" field not found, "w" file of another reference file, "y" file not found
    int iPoiField;
    bool bCommon;
    std::vector<std::string> vPoiSets;
    std::vector<int> vPoiFieldNumbers;

    GeocodeDef() { Clear(); }
    void Clear();
    bool operator==(const GeocodeDef& other) const;
    bool operator!=(const GeocodeDef& other) const { return !(*this == other); }

    // 0 when the request could be resolved (its status may still hold a letter).
    int InitGeocodeDef(const char* gif, const char* field, const PafDb& db, std::string& error);
    // The geocode file, "." and the field.
    std::string AsString() const;
};

class GeocodeBuffer {
public:
    GeocodeDef def;
    char* pValue = nullptr;
    int iSize = 0;
    bool bIsNull = true;
    char cLevelCode = '0';  // "5"/"6" one/several groups, "7"/"8" one/several localities
    int iNumber = 0;
    int iMinimumPercent = 0;
    char cListDelimiter = 0;
    int iReadPosition = -1;  // offset into the value, -1 for none

    GeocodeBuffer() = default;
    ~GeocodeBuffer();
    // The copy takes the result state and value, not the request.
    GeocodeBuffer(const GeocodeBuffer& other);
    GeocodeBuffer& operator=(const GeocodeBuffer& other);

    bool SetDef(const GeocodeDef& request, int minimumPercent);
    void SetToNull();
    const char* Value() const { return pValue ? pValue : ""; }
};

void GeocodeDefsToBuffers(std::vector<GeocodeBuffer>& buffers, const std::vector<GeocodeDef>& requests,
                          int minimumPercent);
void ClearGeocodes(std::vector<GeocodeBuffer>& buffers);
GeocodeBuffer* GetLatitudeLongitudeFile(std::vector<GeocodeBuffer>& buffers);

// Record lists end with 0. Each returns 0 or a code of libvarley.
int LookupGeographicalCodes(std::vector<GeocodeBuffer>& buffers, const int* points, const int* groups,
                            const int* localities);
int LookupGeographicalCode(GeocodeBuffer& buffer, int point, int group, int locality);
int LookupGeographicalCodeP(GeocodeBuffer& buffer, const int* records);
int LookupGeographicalCodeG(GeocodeBuffer& buffer, const int* records);
int LookupGeographicalCodeL(GeocodeBuffer& buffer, const int* records);
int LookupGifLocality(std::vector<GeocodeBuffer>& buffers, int locality);
int LookupGifLocalities(std::vector<GeocodeBuffer>& buffers, const int* localities);
int LookupGifGroup(std::vector<GeocodeBuffer>& buffers, int group);
int LookupGifGroups(std::vector<GeocodeBuffer>& buffers, const int* groups);
int LookupGifStrictUnique(GeocodeBuffer& buffer, const int* records, const char* file);
int LookupGifOldPostcode(GeocodeBuffer& buffer, int point, int group, int locality, unsigned short& postcode);

// The field groups of a geocode file's three levels, each once.
int GetGeographicalCodeFields(const char* directory, const char* gif, std::vector<std::string>& fields);
// "Ok", "ARF GIF mismatch", "Wrong ARF" or "File not found".
int GetGifStatus(const PafDb& db, const char* gif, std::string& status);
bool IsStringOnly(const char* text, char c);

// A geocode-file name from a caller: a plain name in the reference
// directory (no "/", backslash, ".." or leading ".").
bool IsPlainFileName(const char* name);

// Forwarders to libvarley through the plug-in's binding.
int VarleyLoad(char* error, int size);
// Lets go of the geocode library (no engine may be using it): tests that link
// the plug-in's objects start afresh with it unbound.
void VarleyUnload();
int VarleyCalculateStreetIntersection(const char* file, const int* odd1, const int* even1, const int* odd2,
                                      const int* even2, char* output, int size);
int VarleyReverseLookupBegin(const char* file, const char* field, const char* query, int* handle);
int VarleyReverseLookupGetNext(int handle, int* record, int* result);
int VarleyReverseLookupEnd(int handle);
int VarleyGetGeocodeFileProperties(const char* file, const char* name, char* output, int size);
int VarleyPolygonLookupBegin(const char* file, const char* polygon, const char* second, bool reversed, int* handle);
// The library's text for a code; writes nothing and returns the code when the
// library is not bound.
int VarleyGetLastError(int code, char* output, int size);
