#pragma once
// Records of a project run from its text input file: opening and checking it
// against the project, reading one record at a time as wide field values, and
// closing it.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/ProjectSettings.h"
#include "freetds/dblib/FreeTdsConnection.h"

constexpr int ERR_INPUT_NAMES_SIZES = -13;
constexpr int ERR_INPUT_NOT_SPECIFIED = -14;
constexpr int ERR_INPUT_NOT_SUPPORTED = -15;
constexpr int ERR_INPUT_OPEN = -8;
constexpr int ERR_INPUT_NAMES_LINE = -34;
constexpr int ERR_INPUT_UNICODE_DELIMITER = -37;
// A record that cannot be read whole; the input moves past it, the run
// counts and logs it and goes on.
constexpr int ERR_INPUT_LINE_TOO_LONG = -41;
constexpr int ERR_INPUT_MALFORMED_LINE = -42;

// Longest input line of the byte encodings.
constexpr int kMaxInputLine = 4096;

struct BatchInput {
    FILE* file = nullptr;
    std::unique_ptr<FreeTdsConnection> database;  // database input
};

// True for read failures that concern one record only: reading goes on.
bool InputRecordError(int code);

int OpenBatchInput(const ProjectSettings& project, BatchInput& input, std::vector<std::string>& names,
                   std::vector<int>& sizes, std::string& error);
int ReadInputRecord(const ProjectSettings& project, BatchInput& input, std::vector<std::wstring>& record,
                    bool& endOfInput, std::string& error);
void CloseBatchInput(BatchInput& input);

// One line of at most kMaxInputLine bytes without its LF and one CR before
// it, NUL bytes replaced by nulReplacement; the rest of a longer line is
// dropped and truncated set.
void ReadInputLine(FILE* file, char nulReplacement, std::string& line, bool& endOfFile, bool& truncated);
void ReadInputLineW(FILE* file, int encoding, std::wstring& line, bool& endOfFile, bool& truncated);
void SkipByteOrderMark(int encoding, FILE* file);

// One value per width, in order, each without its trailing blanks; values
// past the end of the line are empty.
void SplitFixedWidthWide(const std::wstring& line, const std::vector<int>& widths, std::vector<std::wstring>& fields);
// Code points in lower case, for names compared without regard to case.
std::wstring LowerWide(std::wstring text);
