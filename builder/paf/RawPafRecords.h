#pragma once

// The builder's records of one raw PAF line each. A reader refuses a line
// shorter than its file's minimum with the file's code and leaves the record
// unchanged; otherwise it stores every field and returns 0.

#include <cstdint>

#include "builder/frame/ArfRecords.h"

inline constexpr int ERR_RAW_LINE_TOO_LONG = 528;  // a line beyond kRawLineLimit (RawLineReader)
inline constexpr int ERR_RAW_FILE_EMPTY = 529;     // a raw file the release cannot do without holds no line
inline constexpr int ERR_RAW_POINT_SHORT = 531;
inline constexpr int ERR_RAW_GROUP_SHORT = 532;
inline constexpr int ERR_RAW_LOCALITY_SHORT = 533;
inline constexpr int ERR_RAW_SYNONYM_SHORT = 534;
inline constexpr int ERR_RAW_BORDER_SHORT = 535;
inline constexpr int ERR_RAW_CODE_SHORT = 536;
inline constexpr int ERR_RAW_BUILDING_SHORT = 537;
inline constexpr int ERR_RAW_ALTERN_SHORT = 538;

// CODE.DAT: code type, full text, code, V indicator.
struct RawCodeRec {
    char CodeType[4] = {};
    char FullText[41] = {};
    char Code[26] = {};
    char VIndicator = 0;

    void Clear() { *this = RawCodeRec(); }
    int ReadRaw(const char* line);
};

// BLDG_PROP_NAME.DAT: the DPID of a point and its two building names. Its
// lines reach the reader with their line feed, which counts in the length.
struct RawBuildingRec {
    int64_t Dpid = 0;
    char BuildingName1[31] = {};
    char BuildingName2[31] = {};

    void Clear() { *this = RawBuildingRec(); }
    int ReadRaw(const char* line);
};

// BORDERING_LOCALITY.DAT: a locality, a locality that borders it, and the
// bordering locality's name and postcode.
struct RawBorderRec {
    int LocalityId = 0;
    int BorderLocalityId = 0;
    char BorderName[47] = {};
    int BorderPostcode = 0;

    void Clear() { *this = RawBorderRec(); }
    int ReadRaw(const char* line);
};

// POINT.DAT: a point and the raw id of its group.
struct RawPointRec : PointRec {
    int GroupId = 0;

    void Clear() {
        PointRec::Clear();
        GroupId = 0;
    }
    int ReadRaw(const char* line);
};

// GROUP.DAT: a group, its raw id and the raw id of its locality. Lines have 72
// characters.
struct RawGroupRec : GroupRec {
    int GroupId = 0;
    int LocalityId = 0;

    void Clear() {
        GroupRec::Clear();
        GroupId = LocalityId = 0;
    }
    int ReadRaw(const char* line);
};

// LOCALITY.DAT: a locality and its raw id.
struct RawLocalityRec : LocalityRec {
    int LocalityId = 0;

    void Clear() {
        LocalityRec::Clear();
        LocalityId = 0;
    }
    int ReadRaw(const char* line);
};

// SYNONYM.DAT: another name of a locality, with the locality's raw id and state.
struct RawSynonymRec : SynonymRec {
    int LocalityId = 0;
    char State[4] = {};

    void Clear() {
        SynonymRec::Clear();
        LocalityId = 0;
        State[0] = '\0';
    }
    int ReadRaw(const char* line);
};

// STREET_ALTERNATE.DAT: another name of a street and the street's raw group id.
struct RawAlternStreetRec : AlternStreetRec {
    int GroupId = 0;

    void Clear() {
        AlternStreetRec::Clear();
        GroupId = 0;
    }
    int ReadRaw(const char* line);
};
