#pragma once

// Lookup lists: every distinct value gets a stable number. Lists are shared
// by name within the process, read from and written to list files of lines
// "number<TAB>value".

#include <cstdio>
#include <map>
#include <string>

inline constexpr int ERR_LIST_OUT_OF_MEMORY = 24200;
inline constexpr int ERR_LIST_OPEN_INPUT_FILE = 24201;
inline constexpr int ERR_LIST_OPEN_OUTPUT_FILE = 24202;
inline constexpr int ERR_LIST_INVALID_HANDLE = 24203;
// A value to add that holds a line break, or whose line would be too long to
// be read back.
inline constexpr int ERR_LIST_INVALID_VALUE = 24204;

// Reads a list file's lines into values: a line is taken when it starts with
// a non-zero number that an int holds, followed directly by a TAB; the first
// line of a value wins; lines longer than 1023 characters are skipped whole.
// highest becomes the largest number taken (it starts as given).
void ReadListFile(FILE* file, std::map<std::string, int>& values, int& highest);
// Writes every value in byte order as "%d\t%s\n" to a temporary file renamed
// over the path: false (the old file kept) when any step fails.
bool WriteListFile(const std::string& path, const std::map<std::string, int>& values);

// For tests: the number of lists in the table.
int OpenListCount();
