#pragma once
// Reading a text line whole, however long (fgets_ reads at most a buffer).

#include <cstdio>
#include <string>

// The next line of the file without its line end ("\n" and a "\r" before it);
// a last line without a line feed counts. False at the end of the file.
bool ReadWholeLine(FILE* file, std::string& line);
