#pragma once

// Reads the lines of a raw PAF file whole and counts them. No raw record is
// longer than kRawLineLimit characters: a longer line is refused with its
// file and line number in the log, and the reading ends with
// ERR_RAW_LINE_TOO_LONG, so that no pass reads a release whose line numbers
// another pass would count differently.

#include <cstdint>
#include <cstdio>
#include <string>

#include "builder/frame/FileHelpers.h"

inline constexpr size_t kRawLineLimit = 255;

class RawLineReader {
  public:
    // path names the file in messages.
    RawLineReader(FILE* file, std::string path) : oLines(file), sPath(std::move(path)) {}
    // The next line without its line end, NUL-terminated, valid until the
    // next call; false at the end of the file or when a line is refused.
    bool Next(char*& line, size_t& length);
    // 0, or ERR_RAW_LINE_TOO_LONG after a refused line.
    int Code() const { return iCode; }
    // The number of the last line read (from 1).
    long LineNumber() const { return iLineNumber; }
    // The byte offset of the last line read.
    uint64_t Offset() const { return oLines.Offset(); }

  private:
    LineReader oLines;
    std::string sPath;
    long iLineNumber = 0;
    int iCode = 0;
};

// Opens a raw file and fails with ERR_RAW_FILE_EMPTY, logged, when it holds
// no line: 0, -1 when it cannot be opened, or that code.
int CheckRawFileHasLines(const char* path);
