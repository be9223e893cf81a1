#pragma once

// Reading and writing delimited text files in one of five encodings:
// Windows-1252, UTF-8 with or without a byte-order mark, UTF-16LE and
// UTF-16BE. Lines of the byte encodings are read up to 4095 bytes (the rest
// of a longer line is dropped and the line marked truncated); a qualified
// field that holds a line break joins the following lines into one record.

#include <cstdio>
#include <string>
#include <vector>

// TextEncoding values.
inline constexpr int kTextAnsi = 0;       // Windows-1252
inline constexpr int kTextUtf8 = 1;       // no mark written; EF BB BF skipped when read
inline constexpr int kTextUtf8Bom = 2;    // EF BB BF
inline constexpr int kTextUtf16LE = 3;    // FF FE
inline constexpr int kTextUtf16BE = 4;    // FE FF
inline constexpr int kTextUnknown = 5;

// The file cannot be opened.
inline constexpr int ERR_TEXTFILE_OPEN = 26201;

// Longest line of the byte encodings, and longest record joined from lines.
inline constexpr int kMaxTextLine = 4095;

// One line of at most size - 1 bytes into buffer, without its line feed and
// a carriage return before it; null at the end of the file. A line that had
// no line feed within the buffer (a longer line, or the last line of a file
// without one) has its rest dropped and is marked truncated.
char* ReadLineAnsi(char* buffer, int size, FILE* stream, bool& truncated);
// One line of two-byte units (surrogates are not combined); eof stays set
// only when no unit was read for the line.
void ReadLineUtf16LE(std::wstring& line, bool& eof, FILE* stream);
void ReadLineUtf16BE(std::wstring& line, bool& eof, FILE* stream);

// Writes a line (its line end already appended) in the encoding: "?" for
// what Windows-1252 lacks; UTF-16 as the low 16 bits of each character.
void WriteTextLine(FILE* stream, const std::wstring& line, int encoding);
// The byte-order mark of encodings 2, 3 and 4; nothing for the others.
void WriteByteOrderMark(FILE* stream, int encoding);

class TextFileReader {
  public:
    TextFileReader() = default;
    ~TextFileReader() { Close(); }
    // A copy takes the layout, never the open file.
    TextFileReader(const TextFileReader& other) { *this = other; }
    TextFileReader& operator=(const TextFileReader& other);

    // Opens the file and skips its byte-order mark; with field names on the
    // first line, reads them. 0 or ERR_TEXTFILE_OPEN.
    int Open(const char* path, std::vector<std::wstring>& fieldNames);
    // The fields of the next record; false at the end of the file (an
    // unclosed qualified field at the end drops its record).
    bool ReadRecord(std::vector<std::wstring>& fields);
    // One line; eof set (and line unchanged) at the end of the file.
    void ReadLine(std::wstring& line, bool& eof, bool& truncated);
    void Close();

    int encoding = kTextUnknown;
    char delimiter = 0;
    char qualifier = 0;
    bool fieldNamesOnFirstLine = false;

  private:
    FILE* file = nullptr;
};
