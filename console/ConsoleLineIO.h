#pragma once
// Line input and output of the single-thread mode: lines are read as wide text
// in the encoding detected from the first bytes (or chosen on the command line)
// and written back in the same encoding.
//
// Every line is read whole, whatever its length, so that one input line always
// gives one record.

#include <cstdio>
#include <string>

#include "console/ConsoleOptions.h"

// Reads one line. `state` is the encoding (Auto is replaced by what the first
// bytes show); `end` is set when the input ended before the line; `firstLine`
// (may be null) is true before the first read of a run and cleared by it.
std::wstring ReadConsoleLine(FILE* file, ConsoleEncoding& state, bool& end, bool* firstLine);

// Reads one line of bytes as Windows-1252, each NUL byte replaced by `replacement`.
std::wstring ReadRawConsoleLine(FILE* file, unsigned char replacement, bool& end);

// Writes the text (which carries its own line feed) in the encoding of `state`;
// false when the write failed.
bool WriteConsoleLine(FILE* file, const std::wstring& text, ConsoleEncoding state);

// Writes the byte-order mark of the encoding: EF BB BF for UTF-8 with a mark,
// FF FE for UCS-2 little-endian, FE FF for big-endian, nothing otherwise.
void WriteByteOrderMark(FILE* file, int encoding);

// Reads two-byte units in that byte order up to a line-feed unit (not stored),
// removing one carriage return before it; `endOfFile` is set only when the first
// unit cannot be read.
void ReadLineUtf16LE(std::wstring& line, bool& endOfFile, FILE* file);
void ReadLineUtf16BE(std::wstring& line, bool& endOfFile, FILE* file);
