#pragma once

// The small decisions about words and numbers that every AU/NZ engine makes
// the same way: similar names, the same house, the same kind of unit, a
// word's place in a code table, text reduced to letters and digits, and the
// error of an unusable geocode request.

#include <string>

#include "common/text/TextUtil.h"  // IntToStr, CopyAndTerminate

class GeocodeDef;
struct PointRec;

// Whether the candidate a is close enough to the reference word b: at most
// allowed edits, the last allowed one only when the words also sound alike
// (with strict, from three allowed on, the last two). differences gets the
// count found.
bool StringsSimilar(const char* a, const char* b, int allowed, bool strict, bool sameFirst, int& differences);

// The same house: numbers, suffixes, prefix and lot number all equal.
bool SameStreetNumber(const PointRec& a, const PointRec& b);

// FLAT, UNIT, APT, F, U and no type are one kind of unit, RM and ROOM
// another; every other type equals only itself.
bool SameUnitType(const char* a, const char* b);

// The place (from 1) of a word in a code table whose entry 0 is unused and
// whose first empty entry ends it; 0 when absent. Loose: punctuation and
// blanks match one another, one for one.
int FindInArray(const char* word, const char* const* table, bool loose);
bool SameIgnoringPunctuation(const char* a, const char* b);

// Every character but an ASCII letter or digit becomes a blank; runs of
// blanks become one.
std::string RemoveExtraChars_(std::string text);

// Removes from values[keep..count-1] every value found in values[0..keep-1].
void RemoveDuplicates2(int* values, int& count, int keep);

// 685, 689 or 691 with its text for a request whose status holds a letter; else 0.
int TestGeocodeDef(const GeocodeDef& def, std::string& error);
