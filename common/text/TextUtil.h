#pragma once

// Small text and geometry routines shared by the address components:
// title-casing of names, Roman numerals, day-month-year dates, index-key
// cleaning, character replacement, great-circle distances and the
// intersection of two lines. The in-place functions work on NUL-terminated
// byte text; letters, digits and case changes of the byte forms follow the
// C library's character classes.

#include <cstddef>
#include <string>

// Title case of byte text in place (Mc, apostrophes and Roman numerals handled).
char* TitleCase(char* text);
// The same over UTF-8 text with the Unicode tables; a character is changed only
// when its other case has a UTF-8 form of the same length.
char* TitleCaseUtf8(char* text);

// Value of a regular Roman numeral (any case); 0 when the text is none.
int ReadRomanNumeral(const char* text);

// Reads a day-month-year date such as "25/12/2008", "25 December 08" or
// "Dec 2008". month starts at 0 and day at 31; year changes only on success.
bool ReadDateDMY(const char* text, int& year, int& month, int& day);

// Every run of two or more blanks becomes one blank.
void RemoveMultipleSpaces(char* text);
// Everything but letters, digits and keep becomes a blank; runs of blanks
// collapse, one leading and one trailing blank go.
void RemovePunctuationForIndex(char* text, char keep);
// Removes (...), then [...], then {...} parts, innermost first, then collapses blanks.
void RemoveInBrackets(char* text);
// Removes every character that occurs in set.
char* StripChars(char* text, const char* set);
// Replaces every from by to.
void Replace(char* text, char from, char to);
// Replaces every character of set by to.
void Replace(char* text, const char* set, char to);
// Appends "/" unless the path is empty or ends in '/' or '\\'; the buffer
// needs room for one more character.
char* IncludeTrailingPathDelimiter(char* path);

// Great-circle distance in kilometres between two points given in degrees.
double LatLongDist(double lat1, double lon1, double lat2, double lon2);
// Distance of two "latitude<sep>longitude" texts written with decimals (at most 6)
// into out, cut to n characters (out holds n + 1 bytes); empty when a point
// cannot be read.
void LatLongDist(char* out, const char* point1, const char* point2, int decimals, unsigned long n);

// Copies at most n characters and puts the NUL at position n (destination
// holds n + 1 bytes).
void CopyAndTerminate(char* destination, const char* source, size_t n);
// Decimal text of a value; with digits, zero-padded to at least that many (at most 63).
std::string IntToStr(int value);
std::string IntToStr(int value, int digits);

// Intersection of the line through (x1, y1), (x2, y2) with the line through
// (x3, y3), (x4, y4). False for parallel or degenerate lines and for lines
// closer than minAngle degrees; onFirst (when given) tells whether the point
// lies on the first segment.
bool IntersectionOfLines(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                         double y4, double tolerance, double minAngle, double& x, double& y,
                         bool* onFirst);
