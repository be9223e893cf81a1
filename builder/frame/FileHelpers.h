#pragma once

// File, directory, sorting and text helpers of the builder. Failures are
// reported on standard error (perror with the path, or their own message).

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "common/text/TextUtil.h"

// fopen; on failure perror with the path and false.
bool OpenFile(FILE*& file, const char* path, const char* mode);
// Reads up to and including the next line feed (or to the end of input).
void SkipRestOfLine(FILE* file);
// The next line whole, without its line feed and a carriage return before it;
// false at the end of input.
bool ReadWholeLine(FILE* file, std::string& line);
// Counts line starts (a last line without a line feed counts); 0, or -1 when
// the file cannot be opened.
int CountLines(const char* path, long& count);
// The size in bytes, 0 when the file cannot be opened.
int64_t GetFileSize(const char* path);
// Seconds since the epoch, 0 when the file cannot be examined.
time_t GetFileModificationTime(const char* path);
// True when the directory exists or was created (mode 0775).
bool MakeDirectory(const char* directory);
// Copies the whole file to the stream: 0, -1 when it cannot be opened, 517
// when a read or write fails.
int CopyFileToStream(FILE* out, const char* path);
// Writes the low width bytes (1 to 4) of value, most significant first: false
// when the write fails or the width is outside 1 to 4.
bool WriteBigEndianNumber(FILE* file, long long value, int width);
// Sorts the lines of a text file (bytes compared as signed values, a prefix
// first) into a new file: 0, a mapping error code, or -1.
int SortTextFile(const char* input, const char* output);
// Sorts the fixed-size records of a file in place (unsigned bytes): 0 or a
// mapping error code.
int SortFixedLengthFile(const char* path, int recordSize);

// Every byte but an ASCII letter or digit becomes a blank; runs of blanks become one.
void ReplaceNonAlnumWithSpace(char* text);
// Every character but a letter, a digit or one of keep becomes a blank; runs
// become one blank; one leading and one trailing blank go.
void ReplaceNonAlnumWithSpace(std::string& text, const std::string& keep);
// The rural-delivery identifier of a text: all of it when it is digits only,
// the letter after the leading digits, else empty (logged when report is set).
std::string SplitRdNumber(std::string_view text, bool report, bool* hasLetter = nullptr);
// The name without one trailing post-outlet word.
std::string StripPostCentre(std::string_view name, bool* stripped = nullptr);

// Closes a builder output: 0, or 517 with "File write failed" in the log when
// the stream reported an error or the close failed (the data may not be on
// the disk). The pointer is set to null.
int CloseOutput(FILE*& file);

// Removes a file: 0, else the error is printed and logged ("deleting ...").
int RemoveFile(const char* path);
// Removes a work file, asking first when ask is set ("n" keeps it): 0 or RemoveFile's result.
int DeleteTempFile(const char* path, bool ask);
// Appends the whole of source to target: 0, -1 when one cannot be opened, 517 when a write fails.
int AppendFile(const char* target, const char* source);

// The whole content of a file; false (after perror) when it cannot be read.
bool ReadWholeFile(const char* path, std::string& content);

// Reads the lines of an open stream through a large buffer. Each line comes
// without its line feed (and a carriage return before it), NUL-terminated,
// whatever its length; it stays valid until the next call.
class LineReader {
  public:
    explicit LineReader(FILE* file) : pFile(file) {}
    // False at the end of the input.
    bool Next(char*& line, size_t& length);
    // The byte offset of the last line returned.
    uint64_t Offset() const { return iLineOffset; }

  private:
    FILE* pFile;
    std::string sBuffer;
    size_t iBegin = 0, iEnd = 0;
    uint64_t iBufferOffset = 0, iLineOffset = 0;
    bool bEof = false;
};
