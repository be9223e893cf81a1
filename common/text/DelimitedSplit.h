#pragma once

// Splitting of a wide text line into fields at a delimiter.

#include <string>
#include <vector>

// Splits a line at the delimiter, with the qualifier (0: none) enclosing
// fields that may hold the delimiter (a doubled qualifier stands for one).
// Fields already in the vector are reused. 1 when the whole line split
// cleanly; 0 with the fields before the fault otherwise, and unclosed set
// when the line ended inside a qualified field (the caller may append the
// next line and split again).
int SplitDelimitedW(const wchar_t* line, wchar_t delimiter, wchar_t qualifier, std::vector<std::wstring>& fields,
                    bool& unclosed);
