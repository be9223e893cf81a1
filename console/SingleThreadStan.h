#pragma once
// Interactive and single-thread standardising: one grammar handle, records read
// and standardised one after another on the calling thread.

#include <string>
#include <vector>

#include "console/ConsoleOptions.h"

// Runs the mode; the result is the last library code (0 when every record was
// standardised) or a negative code of the mode.
int RunSingleThread(const ConsoleOptions& options);

// Cuts a record into a passed-through prefix, the data and a passed-through
// suffix by start column and column count (fields of `delimiter`, or characters
// when it is 0). Returns the data.
std::wstring CutRecord(const std::wstring& record, int startColumn, int columnCount, wchar_t delimiter,
                       std::wstring& prefix, std::wstring& suffix);

// Splits one output record into its field values for the field list.
std::vector<std::wstring> SplitOutputForList(const std::wstring& output, wchar_t delimiter,
                                             const std::vector<int>& sizes);
