#pragma once

// The indexes beside a points-of-interest database "<name>_Poi.qzdb", read by
// the address plug-in: "<name>_Poi.tin" (the names), "<name>_Poi_Words.tin"
// (the words of the names), "<name>_Poi.hin" (the position, keyed by latitude
// and longitude cut to 3 decimals) and "<name>_Poi_<Field>.hin" (a field).
// Database names are given without ".qzdb". Each index is written under a
// work name and put in place when whole (or when the build holding it commits).

#include <string>
#include <vector>

inline constexpr int ERR_POI_OUT_OF_MEMORY = -117;
inline constexpr int ERR_POI_INDEX_NAME = -122;
inline constexpr int ERR_POI_WORDS_MEMORY = -123;
inline constexpr int ERR_POI_TOO_MANY_WORDS = -124;
inline constexpr int ERR_POI_NO_FIELD = -131;
inline constexpr int ERR_POI_NO_POI_FILES = -132;
inline constexpr int ERR_POI_NO_ANSWER = -133;
inline constexpr int ERR_POI_NO_FIELDS_TO_INDEX = -134;
inline constexpr int ERR_POI_BAD_CHOICE = -135;

int CreatePoiNameIndex(const char* database, const char* field, const char* path);
// A ".tin" path gives a name index, a ".hin" path (or one of 4 characters or
// fewer) a hash index.
int CreatePoiWordIndex(const char* database, const char* field, const char* path);
int CreatePoiLatLongIndex(const char* database, const char* path);
// The position index of a database whose positions are all empty.
int CreateEmptyPoiLatLongIndex(const char* database, const char* path);
int CreatePoiFieldIndex(const char* database, const char* field, const char* path);
// Asks for a POI database of the current folder and one of its fields, and indexes it.
int IndexPoiFile();

// The index words of a name, in order.
std::vector<std::string> PoiIndexWords(const char* name);
// The position key: each text cut after 3 decimals, joined by ",".
std::string PoiPositionKey(const char* latitude, const char* longitude);
