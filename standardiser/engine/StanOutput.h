#pragma once

// Output of standardised fields in the four forms: fixed width, delimited
// (with an optional text qualifier), XML, and fixed width with a NUL after
// each field. Every function exists for Windows-1252 byte text (char) and
// for wide text (wchar_t, one code point per character).

#include <cstddef>
#include <string>
#include <vector>

#include "standardiser/grammar/Grammar.h"

// Number of characters of the fixed-width record: the sum of the widths of
// the grammar's output fields, plus one NUL per field for type 3.
size_t GetFixedOutputSize(const CGrammar& grammar, int type);

template <class C>
std::basic_string<C> ExportResultDelimited(const std::vector<std::basic_string<C>>& values, char delimiter,
                                           char qualifier);

// Writes the record and its terminating NUL: the buffer holds at least
// GetFixedOutputSize(grammar, 0) + 1 characters.
template <class C>
void ExportResultFixed(C* buffer, const CGrammar& grammar, const std::vector<std::basic_string<C>>& values);

// Writes each field's width of characters (NUL-filled) and a NUL after it:
// the buffer holds at least GetFixedOutputSize(grammar, 3) characters.
template <class C>
void ExportResultNullDelimFixed(C* buffer, const CGrammar& grammar,
                                const std::vector<std::basic_string<C>>& values);

template <class C>
std::basic_string<C> ExportResultXml(const CGrammar& grammar, const std::vector<std::basic_string<C>>& values);

// Writes the values in the format into buffer (size characters with the
// NUL) or, when whole is given, into *whole. A result that does not fit is
// kept in lastOutput: 61. 113 when no work buffer, 178 for an unknown type.
template <class C>
int ExportResults(C* buffer, size_t size, std::basic_string<C>* whole,
                  const std::vector<std::basic_string<C>>& values, const OutputFormat& format,
                  const CGrammar& grammar, std::basic_string<C>& lastOutput);

// Copies a NUL-terminated text of either width.
void strcpy_or_wcscpy(char* destination, const char* source);
void strcpy_or_wcscpy(wchar_t* destination, const wchar_t* source);
