// Unicode character tables and the functions over them: simple case mapping,
// full case folding, character classes and accent removal for wide text,
// Windows-1252 text and UTF-8 text.
//
// The tables are constant data compiled into the program, generated from the
// Unicode Character Database by scripts/unicode/gen_unicode_tables.py: simple
// case mappings of Unicode 5.1, full case folding of Unicode 8.0, classes and
// accents of Unicode 5.1. They cover the Basic Multilingual Plane; a code
// point of 0x10000 or above is never mapped and is in no class. No locale is
// used and no file is read.
#pragma once

#include <cstdint>
#include <string>

// Class word of a code point (0 for an unassigned one).
//   bits 0-5: general category: 0 Lu, 1 Ll, 2 Lt, 3 Lm, 4 Lo; 8 Mn, 9 Me,
//     10 Mc; 16 Nd, 17 Nl, 18 No; 24 Zs, 25 Zl, 26 Zp; 32 Cc, 33 Cf, 34 Co,
//     35 Cs; 40 Pd, 41 Ps, 42 Pe, 43 Pc, 44 Po, 45 Pi, 46 Pf; 48 Sm, 49 Sc,
//     50 Sk, 51 So
//   0x40 Alphabetic, 0x80 Uppercase, 0x100 Lowercase, 0x200 White_Space,
//   0x400 Hex_Digit, 0x800 Noncharacter_Code_Point,
//   0x1000 Default_Ignorable_Code_Point
enum : std::uint16_t {
  UNICODE_CATEGORY_MASK = 0x3F,
  UNICODE_ALPHABETIC = 0x40,
  UNICODE_UPPERCASE = 0x80,
  UNICODE_LOWERCASE = 0x100,
  UNICODE_WHITE_SPACE = 0x200,
  UNICODE_HEX_DIGIT = 0x400,
  UNICODE_NONCHARACTER = 0x800,
  UNICODE_DEFAULT_IGNORABLE = 0x1000,
};
std::uint16_t UnicodeClassWord(wchar_t c);

// Simple case mapping; characters without one are returned unchanged.
wchar_t UnicodeToUpper(wchar_t c);
wchar_t UnicodeToLower(wchar_t c);
// Each character by the table, except U+00DF, which becomes "SS".
std::wstring UnicodeToUpper(std::wstring text);
std::wstring UnicodeToLower(std::wstring text);
// In place, one character for one (U+00DF stays).
void UnicodeUpperCaseMe(wchar_t* text);
// Upper-cases valid UTF-8 as UnicodeToUpper of a string does; text that is
// not valid UTF-8 is returned unchanged.
std::string Utf8ToUpper(const std::string& text);

// Full case folding of each character below 0x10000 (one, two or three
// characters); other characters stay.
std::wstring UnicodeCaseFold(std::wstring text);
// An unchanged copy.
std::wstring UnicodeFold(const std::wstring& text);

bool UnicodeIsAlpha(wchar_t c);
bool UnicodeIsUpper(wchar_t c);
bool UnicodeIsLower(wchar_t c);
bool UnicodeIsSpace(wchar_t c);
bool UnicodeIsXdigit(wchar_t c);
// Decimal digit (Nd).
bool UnicodeIsDigit(wchar_t c);
// Alphabetic or a decimal digit.
bool UnicodeIsAlnum(wchar_t c);
// Punctuation (Pd, Ps, Pe, Pc, Po, Pi, Pf).
bool UnicodeIsPunct(wchar_t c);

// The base character of an accented character, one character for one.
wchar_t UnicodeRemoveAccents(wchar_t c);
std::wstring UnicodeRemoveAccents(std::wstring text);
void UnicodeRemoveAccentsMe(wchar_t* text);

// Windows-1252 text: each byte by the accent, upper- or lower-case table.
std::string RemoveAccents1252(std::string text);
// A byte string here is Windows-1252: RemoveAccents1252.
std::string UnicodeRemoveAccents(std::string text);
std::string ToUpper1252(std::string text);
std::string ToLower1252(std::string text);

// UTF-8 text in place: two-byte sequences of U+00C0 to U+023F and three-byte
// sequences of U+1E00 to U+1EFF that have an ASCII base letter are replaced
// by that letter; every other byte stays.
void Utf8RemoveAccentsMe(char* text);
void Utf8RemoveAccentsMe(std::string& text);
