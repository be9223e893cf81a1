#pragma once

// qzuSortFile: a stable sort of a delimited text file by columns, in place.
// The request is "Name=Value" pairs separated by ";" (names in any case):
//   File=<path>           the file to sort (required)
//   Delimiter=<code>      the delimiter's character code in decimal, 1-255 (required)
//   Order=<c>[:<o>],...   1-based columns, first key first (required); options
//                         A ascending (the default), D descending, N numeric
//   HeaderLine=True       the first line stays first
//   NullsLast=True        empty values after the others (else before)
// Lines with equal keys keep their order; a line with fewer columns has empty
// values. Values are compared byte by byte; N compares numbers, with values
// that are no number after the numbers. A last line without a line feed gets
// one. The sorted file is written under a temporary name beside the file and
// renamed over it: a failed sort leaves the file as it was. The whole file is
// held in memory. 0, or a code with the error text in the buffer.

#include <string>
#include <vector>

inline constexpr int ERR_SORT_SPECIFICATION = 24400;
inline constexpr int ERR_SORT_OPEN_INPUT = 24401;
inline constexpr int ERR_SORT_WRITE_OUTPUT = 24402;
inline constexpr int ERR_SORT_OUT_OF_MEMORY = 24403;

struct SortKey {
    int column = 0;  // 1-based
    bool descending = false;
    bool numeric = false;
};

struct SortSpec {
    std::string file;
    char delimiter = 0;
    bool headerLine = false;
    bool nullsLast = false;
    std::vector<SortKey> keys;
};

// False with the reason when the text is not a complete specification.
bool ParseSortSpec(const std::string& text, SortSpec& spec, std::string& error);
// Sorts the file of the specification: 0 or a code with the reason.
int SortDelimitedFile(const SortSpec& spec, std::string& error);

extern "C" int qzuSortFile(char* buffer, int size);
