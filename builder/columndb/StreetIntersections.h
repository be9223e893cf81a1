#pragma once

// The StreetIntersections database of a reference-file set: the crossings of
// a delimited intersection file (two road names, suburb, city, postcode,
// latitude, longitude) matched to the set's streets through its postcode,
// locality-name and city look-ups, sorted by the two street numbers and
// written as a QZDB3 database ("StreetIntersections.qzdb", current folder).
// Lines that cannot be matched are listed in tmp/StreetIntersectionErrors.txt.

#include <cstdio>
#include <string>
#include <vector>

#include "builder/frame/DataSourceSpec.h"
#include "plugins/anz/records/PafRec.h"

class ArfSet;

// Codes of the intersection build (others pass through unchanged).
inline constexpr int ERR_INTERSECTION_NO_FIELDS = -101;
inline constexpr int ERR_INTERSECTION_NO_FIELD_NAMES = -102;
inline constexpr int ERR_INTERSECTION_FIELD_MISSING = -103;
inline constexpr int ERR_INTERSECTION_CANCELLED = -104;
inline constexpr int ERR_INTERSECTION_INPUT = -105;
inline constexpr int ERR_INTERSECTION_TEMP_FILE = -106;
inline constexpr int ERR_INTERSECTION_GETCWD = -107;
inline constexpr int ERR_INTERSECTION_BAD_LINE = -108;  // a line of the input refused
inline constexpr int ERR_INTERSECTION_WORK_DIR = -109;
inline constexpr int ERR_INTERSECTION_DB3_SPEC = -110;
inline constexpr int ERR_INTERSECTION_SORT_INPUT = -111;
inline constexpr int ERR_INTERSECTION_EXPORT = -112;
inline constexpr int ERR_INTERSECTION_SORTED_FILE = -113;
inline constexpr int ERR_GIF_ID_RANGE = -126;

struct IntersectionSpec : DataSourceSpec {
    int RoadName1Field = 0;
    int RoadName2Field = 0;
    int SuburbField = 0;
    int CityField = 0;
    int PostcodeField = 0;
    int LatitudeField = 0;
    int LongitudeField = 0;
    std::string Arf;  // ends in "/" when read from a spec file
    int GifId = 0;

    IntersectionSpec() { Clear(); }
    void Clear();
    int Read(const char* path);
    bool Write(const char* path, bool writeGifId) const;
    bool Prompt();
    int Check() const;
};

// "key=<field name>\n" for a field of the spec file; nothing for none.
void WriteFieldKey(FILE* file, const DataSourceSpec& spec, int field, const char* key);
// Appends the text to the intersection error file.
void AppendIntersectionError(const char* text);

// 0 or the code of the failed step; an empty spec path asks for the spec file.
int CreateStreetIntersections(const char* specPath);
bool ChooseIntersectionSpec(IntersectionSpec& spec);

// The steps, for the tests.
int MatchIntersections(const IntersectionSpec& spec, ArfSet& arf);
int FindIntersectionGroups(ArfSet& arf, const char* road1, const char* road2, const char* suburb, const char* city,
                           const char* postcode, int& group1, int& group2);
std::string NormaliseRoadName(const char* name);
std::string AlternativeRoadName(const char* name);
bool GroupMatchesRoadName(const ArfSet& arf, const GroupRec& group, const std::string& road);

struct RoadCandidate {
    PafRec record;  // the street and the locality it was found in
    int score = 0;
};
int ChooseRoadCandidate(std::vector<RoadCandidate>& candidates, const char* suburb, const char* city, int postcode);

int SortIntersections();
std::string TrimLatLongText(const std::string& text, size_t width);
int WriteIntersectionDb3Spec(const IntersectionSpec& spec);
