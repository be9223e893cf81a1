/*
 * Edits NUL-terminated text in place, reads Roman numerals and dates, and computes distances and
 * line intersections. Both title-casing functions walk the text once and track the byte offset
 * where the current word starts; an apostrophe may move that offset, and a finished word goes to
 * the Roman numeral check, which restores capitals the walk has lowered. Index cleaning and
 * bracket removal first blank or cut characters, then share one blank-collapsing pass. Nothing is
 * kept between calls. The in-place edits never lengthen the text, except for the path delimiter,
 * which needs a spare byte.
 */
#include "common/text/TextUtil.h"

#include "common/text/CharSets.h"
#include "common/text/UnicodeTables.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsByteLetter(unsigned char c) { return std::isalpha(c) != 0; }

// A word character next to an apostrophe: a letter, a digit or an apostrophe.
bool IsWordByte(unsigned char c) { return IsByteLetter(c) || IsAsciiDigit(c) || c == '\''; }

// Whether the apostrophe whose following bytes start at next begins a new word.
// atWordStart: the apostrophe is the first or second character of its word.
bool ApostropheStartsWord(const char* next, bool atWordStart) {
  // Each byte is read only after the one before it proved not to be 0, so an apostrophe at the end
  // of the text causes no read past the terminator.
  const unsigned char c1 = static_cast<unsigned char>(next[0]);
  const unsigned char c2 = c1 ? static_cast<unsigned char>(next[1]) : 0;
  // Further into a word, two word characters must follow. The S in DONALD'S has none after it, so
  // it stays lower case; in ROCK'N'ROLL the N and the second apostrophe both count.
  if (!((IsWordByte(c1) && IsWordByte(c2)) || atWordStart)) return false;
  if (c1 && c2) {
    const char l1 = static_cast<char>(std::tolower(c1));
    const char l2 = static_cast<char>(std::tolower(c2));
    const bool ending = (l1 == 'l' && l2 == 'l') || (l1 == 'v' && l2 == 'e') || (l1 == 'r' && l2 == 'e');
    if (ending && !IsWordByte(static_cast<unsigned char>(next[2]))) return false;
  }
  return true;
}

// Upper-cases the word text[start, end) when it is a Roman numeral from 1 to 49
// written with I, V, X and L only (at least two characters).
void UpperCaseRomanWord(char* text, size_t start, size_t end) {
  // Also covers the empty word between two adjacent separators, where end equals start.
  if (end < start + 2) return;
  for (size_t k = start; k < end; ++k) {
    if (!std::strchr("IVXLivxl", text[k]) || text[k] == '\0') return;
  }
  const std::string word(text + start, end - start);
  const int value = ReadRomanNumeral(word.c_str());
  // XLIX reads as 49 and is capitalized, LIV reads as 54 and stays Liv, and XXXX reads as 0
  // because it is no regular numeral.
  if (value < 1 || value > 49) return;
  for (size_t k = start; k < end; ++k) text[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[k])));
}

// Writes the changed character over the old one when their UTF-8 forms have the same length.
void OverwriteIfSameLength(char* at, int oldLen, wchar_t changed) {
  // On a length mismatch the old character stays: the bytes behind it are not moved, and the
  // caller steps on by the old length.
  char buf[4];
  const int newLen = WideCharToUtf8(buf, changed);
  if (newLen == oldLen) std::memcpy(at, buf, static_cast<size_t>(newLen));
}

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kEarthRadiusKm = 6371.0;
// Pi times kEarthRadiusKm, the distance between opposite points.
constexpr double kHalfCircumferenceKm = 20015.086796020572;

double GreatCircle(double lat1, double lon1, double lat2, double lon2) {
  lat1 *= kDegreesToRadians;
  lon1 *= kDegreesToRadians;
  lat2 *= kDegreesToRadians;
  lon2 *= kDegreesToRadians;
  // x is the cosine of the angle between the points. Rounding can push it slightly outside -1 to
  // 1, where acos gives NaN, so both ends are handled before the call. Very close points round to
  // 1 and yield 0.
  const double x = std::cos(lon2 - lon1) * std::cos(lat1) * std::cos(lat2) + std::sin(lat1) * std::sin(lat2);
  if (x >= 1.0) return 0.0;
  if (x < -1.0) return kHalfCircumferenceKm;
  return std::acos(x) * kEarthRadiusKm;
}

// Reads "latitude<one separator>longitude".
bool ReadPoint(const char* text, double& lat, double& lon) {
  char* end = nullptr;
  lat = std::strtod(text, &end);
  // strtod leaves end at its start when it finds no number. Exactly one byte of any kind is then
  // skipped as the separator; blanks after it are skipped by the second strtod.
  if (end == text || *end == '\0') return false;
  const char* rest = end + 1;
  lon = std::strtod(rest, &end);
  return end != rest;
}

}  // namespace

char* TitleCase(char* text) {
  // s is the start of the current word. Digits advance i but not s, so the R in 3RD is not at a
  // word start and becomes lower case.
  size_t s = 0;
  size_t i = 0;
  for (; text[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsByteLetter(c)) {
      // The two letters before i are already rewritten, so comparing with "Mc" works for any input
      // case. Testing i == s + 2 first keeps text[i - 2] inside the word.
      const bool upper = i == s || (i == s + 2 && text[i - 2] == 'M' && text[i - 1] == 'c');
      text[i] = static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
    } else if (c == '\'') {
      if (ApostropheStartsWord(text + i + 1, i == s || i == s + 1)) s = i + 1;
    } else if (IsAsciiDigit(c)) {
      // Digits neither start nor end a word.
    } else {
      UpperCaseRomanWord(text, s, i);
      s = i + 1;
    }
  }
  // The last word has no separator behind it to trigger the check in the loop.
  UpperCaseRomanWord(text, s, i);
  return text;
}

char* TitleCaseUtf8(char* text) {
  size_t s = 0;           // byte offset of the word start
  size_t charsInWord = 0;  // characters from the word start to the current one
  size_t i = 0;
  while (text[i]) {
    const char* pos = text + i;
    // The decoder moves pos past the character, so len is its size in bytes. The loop depends on
    // that movement to advance.
    const wchar_t c = static_cast<wchar_t>(NextUtf8Char(pos));
    const size_t len = static_cast<size_t>(pos - (text + i));
    if (UnicodeIsAlpha(c)) {
      // Byte offsets are enough here because M and c take one byte each.
      const bool upper = i == s || (i == s + 2 && text[i - 2] == 'M' && text[i - 1] == 'c');
      OverwriteIfSameLength(text + i, static_cast<int>(len), upper ? UnicodeToUpper(c) : UnicodeToLower(c));
      ++charsInWord;
    } else if (c == L'\'' || c == 0x2019) {
      // Characters are counted instead of bytes, because a first letter such as É takes two bytes
      // and would put the apostrophe at s + 2.
      if (ApostropheStartsWord(text + i + len, charsInWord <= 1)) {
        s = i + len;
        charsInWord = 0;
      } else {
        ++charsInWord;
      }
    } else if (UnicodeIsDigit(c)) {
      ++charsInWord;
    } else {
      UpperCaseRomanWord(text, s, i);
      s = i + len;
      charsInWord = 0;
    }
    i += len;
  }
  UpperCaseRomanWord(text, s, i);
  return text;
}

int ReadRomanNumeral(const char* text) {
  static const char* const kHundreds[] = {"c", "cc", "ccc", "cd", "d", "dc", "dcc", "dccc", "cm"};
  static const char* const kTens[] = {"x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"};
  static const char* const kUnits[] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
  static const char* const* const kLists[] = {kHundreds, kTens, kUnits};
  static const int kScale[] = {100, 10, 1};

  const char* p = text;
  int total = 0;
  while (std::tolower(static_cast<unsigned char>(*p)) == 'm') {
    // So many M's that the value would overflow: no numeral an int can hold.
    if (total > INT_MAX - 2000) return 0;
    // The limit above leaves room for this 1000 and for the 999 that the three lists can add at
    // most.
    total += 1000;
    ++p;
  }
  // Each list supplies at most one entry, tried from the highest value down so that "viii" is
  // found before its prefix "vi". For "xlix" the tens give xl = (3 + 1) * 10 and the units give ix
  // = 9, together 49.
  for (int list = 0; list < 3; ++list) {
    for (int j = 8; j >= 0; --j) {
      const char* entry = kLists[list][j];
      size_t k = 0;
      while (entry[k] && std::tolower(static_cast<unsigned char>(p[k])) == entry[k]) ++k;
      if (!entry[k]) {
        p += k;
        total += (j + 1) * kScale[list];
        break;
      }
    }
  }
  return *p ? 0 : total;
}

bool ReadDateDMY(const char* text, int& year, int& month, int& day) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  month = 0;
  day = 31;
  int numbers[3];
  int count = 0;
  bool haveMonth = false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (int item = 0; item < 3; ++item) {
    while (*p && !std::isalpha(*p) && !IsAsciiDigit(*p)) ++p;
    if (!*p) break;
    if (std::isalpha(*p)) {
      if (haveMonth) return false;
      int found = 0;
      for (int m = 0; m < 12 && !found; ++m) {
        // Three letters decide the month and the rest of the word is skipped. A mismatch stops the
        // comparison, so a word cut short by the terminator is not read beyond it.
        if (std::tolower(p[0]) == kMonths[m][0] && std::tolower(p[1]) == kMonths[m][1] &&
            std::tolower(p[2]) == kMonths[m][2])
          found = m + 1;
      }
      if (!found) return false;
      while (std::isalpha(*p)) ++p;
      month = found;
      haveMonth = true;
    } else {
      long value = 0;
      while (IsAsciiDigit(*p)) {
        // Saturate instead of overflowing on absurdly long digit runs.
        if (value < 100000000) value = value * 10 + (*p - '0');
        ++p;
      }
      if (value == 0) return false;
      // Digits stop being added once value has nine of them, so it is at most 999999999 and fits
      // an int.
      numbers[count++] = static_cast<int>(value);
    }
  }
  int y;
  // The count of numbers and the presence of a month name decide the roles: "12/2008" is month and
  // year, "25 December 08" is day and year, and a lone number is the year.
  if (count == 3) {
    day = numbers[0];
    month = numbers[1];
    y = numbers[2];
  } else if (count == 2 && haveMonth) {
    day = numbers[0];
    y = numbers[1];
  } else if (count == 2) {
    month = numbers[0];
    y = numbers[1];
  } else if (count == 1) {
    y = numbers[0];
    if (!haveMonth) month = 12;
  } else {
    return false;
  }
  // Years 1 to 99 fall in 2001 to 2099, so 08 becomes 2008 and 99 becomes 2099.
  if (y <= 99) y += 2000;
  year = y;
  return true;
}

void RemoveMultipleSpaces(char* text) {
  char* out = text;
  for (const char* in = text; *in; ++in) {
    // Compares with the last byte written, not the last read. Only the blank counts; tabs stay.
    if (*in == ' ' && out > text && out[-1] == ' ') continue;
    *out++ = *in;
  }
  *out = '\0';
}

void RemovePunctuationForIndex(char* text, char keep) {
  for (char* p = text; *p; ++p) {
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != keep) *p = ' ';
  }
  RemoveMultipleSpaces(text);
  // After collapsing, at most one blank is left at each end. The length moved is that of the old
  // text, which includes the terminator.
  if (text[0] == ' ') std::memmove(text, text + 1, std::strlen(text));
  const size_t len = std::strlen(text);
  if (len > 0 && text[len - 1] == ' ') text[len - 1] = '\0';
}

void RemoveInBrackets(char* text) {
  static const char kPairs[3][2] = {{'(', ')'}, {'[', ']'}, {'{', '}'}};
  for (const auto& pair : kPairs) {
    for (;;) {
      // The last opening bracket and the first closing one after it form an innermost pair, so "A
      // (B (C) D) E" loses (C) first. If that last bracket is never closed, the search for this
      // kind ends, leaving earlier pairs too.
      char* open = std::strrchr(text, pair[0]);
      if (!open) break;
      char* close = std::strchr(open, pair[1]);
      if (!close) break;
      std::memmove(open, close + 1, std::strlen(close + 1) + 1);
    }
  }
  RemoveMultipleSpaces(text);
}

char* StripChars(char* text, const char* set) {
  char* out = text;
  for (const char* in = text; *in; ++in) {
    if (!std::strchr(set, *in)) *out++ = *in;
  }
  *out = '\0';
  return text;
}

void Replace(char* text, char from, char to) {
  for (; *text; ++text)
    if (*text == from) *text = to;
}

void Replace(char* text, const char* set, char to) {
  for (; *text; ++text)
    if (std::strchr(set, *text)) *text = to;
}

char* IncludeTrailingPathDelimiter(char* path) {
  const size_t len = std::strlen(path);
  if (len > 0 && path[len - 1] != '/' && path[len - 1] != '\\') {
    path[len] = '/';
    path[len + 1] = '\0';
  }
  return path;
}

double LatLongDist(double lat1, double lon1, double lat2, double lon2) {
  // Rounding could otherwise give equal points a cosine just below 1 and a small nonzero distance.
  if (lat1 == lat2 && lon1 == lon2) return 0.0;
  return GreatCircle(lat1, lon1, lat2, lon2);
}

void LatLongDist(char* out, const char* point1, const char* point2, int decimals, unsigned long n) {
  out[0] = '\0';
  double lat1, lon1, lat2, lon2;
  if (!ReadPoint(point1, lat1, lon1) || !ReadPoint(point2, lat2, lon2)) return;
  if (decimals > 6) decimals = 6;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, GreatCircle(lat1, lon1, lat2, lon2));
  // The text is cut, not rounded: "713.43" with n = 3 becomes "713".
  const size_t len = std::min<size_t>(std::strlen(buf), n);
  std::memcpy(out, buf, len);
  out[len] = '\0';
}

bool IntersectionOfLines(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                         double y4, double tolerance, double minAngle, double& x, double& y,
                         bool* onFirst) {
  const bool firstVertical = std::fabs(x2 - x1) <= tolerance;
  const bool secondVertical = std::fabs(x4 - x3) <= tolerance;

  if (minAngle != 0.0) {
    // Lines have no direction, so the difference is folded into 0 to 90: 345 becomes 15, and 179
    // becomes 1.
    double angle = std::fabs((std::atan2(y2 - y1, x2 - x1) - std::atan2(y4 - y3, x4 - x3)) / kDegreesToRadians);
    if (angle > 180.0) angle = 360.0 - angle;
    if (angle > 90.0) angle = 180.0 - angle;
    if (minAngle > angle) return false;
  }

  double m1 = 0, c1 = 0, m2 = 0, c2 = 0;
  if (!firstVertical) {
    m1 = (y2 - y1) / (x2 - x1);
    c1 = y1 - m1 * x1;
  }
  if (!secondVertical) {
    m2 = (y4 - y3) / (x4 - x3);
    c2 = y3 - m2 * x3;
  }

  double px, py;
  if (firstVertical && secondVertical) return false;
  if (firstVertical) {
    // With both extents within the tolerance, the two points coincide and define no line.
    if (std::fabs(y2 - y1) <= tolerance) return false;
    px = x1;
    py = px * m2 + c2;
  } else if (secondVertical) {
    if (std::fabs(y4 - y3) <= tolerance) return false;
    px = x3;
    py = px * m1 + c1;
  } else {
    if (m1 == m2) return false;
    // For y = x and y = -x + 2 this is (2 - 0) / (1 + 1) = 1.
    px = (c2 - c1) / (m1 - m2);
    py = px * m1 + c1;
  }
  // Results are written only after every rejection, so a false return leaves the caller's values
  // untouched.
  x = px;
  y = py;
  if (onFirst) {
    if (x1 != x2)
      *onFirst = px >= std::min(x1, x2) && px <= std::max(x1, x2);
    else
      *onFirst = py >= std::min(y1, y2) && py <= std::max(y1, y2);
  }
  return true;
}

void CopyAndTerminate(char* destination, const char* source, size_t n) {
  // strncpy adds no terminator when source has n or more characters, and fills up with zeros when
  // it is shorter, so all n + 1 bytes are written.
  std::strncpy(destination, source, n);
  destination[n] = '\0';
}

std::string IntToStr(int value) { return std::to_string(value); }

std::string IntToStr(int value, int digits) {
  // Negative counts also become 63. The sign is not counted as a digit: -5 with 3 digits gives
  // "-005".
  if (digits < 0 || digits > 63) digits = 63;
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%.*d", digits, value);
  return buffer;
}
