#pragma once
// Cutting one line of a batch text input into field values, by a delimiter
// with an optional text qualifier or by fixed column widths, and the inverse
// step of quoting one value for delimited output or SQL text. All work on
// narrow (byte) text; callers convert the values afterwards.

#include <string>
#include <vector>

// Splits a NUL-terminated line at `delimiter`. With a qualifier (0 = none) a
// field that starts with it is quoted: it runs to the next single qualifier, a
// doubled qualifier inside stands for one, and blanks around it are skipped
// unless the delimiter is a blank. The list is reused: its entries are
// overwritten and it is cut or extended to the fields found. Returns 1 when
// the whole line was split; 0 when it was not, the list then holding only the
// fields before the one that failed. `openQualifier` is set when a quoted
// field was still open at the end of the line (the caller may join the next
// line and split again).
int SplitDelimited(const char* line, char delimiter, char qualifier,
                   std::vector<std::string>& fields, bool& openQualifier);

// Splits a NUL-terminated line into one value per width, in order, each with
// its trailing blanks removed; values past the end of the line are empty. A
// width below 1 gives an empty value and takes nothing from the line.
void SplitFixedWidth(const char* line, const std::vector<int>& widths,
                     std::vector<std::string>& fields);

// Doubles every qualifier inside the value and encloses it in the qualifier;
// an empty value stays empty unless quoteEmpty is set.
std::string QuoteValue(const std::string& value, char qualifier, bool quoteEmpty);
std::wstring QuoteValue(const std::wstring& value, wchar_t qualifier, bool quoteEmpty);
