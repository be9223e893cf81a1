#pragma once

// Words and codes of the UK type-ahead hints: the words of a typed line (a
// comma or TAB is a separator, kept as an empty word), the words of a record
// field, the shapes of outward codes, inward codes and whole postcodes, and
// the tolerant comparison of a typed word with a stored one.

#include <string>
#include <vector>

namespace ukhint {

// The words of one typed line: upper case, split at blanks and "-", each
// comma or TAB an empty word (none at the start or the end).
std::vector<std::string> WordsOfLine(const std::string& line);

// Appends the words of a stored value: every character that is not a letter
// or digit separates words, upper case. Bytes above 127 count as letters.
void AppendRecordWords(const std::string& value, std::vector<std::string>& words);

bool HasDigit(const std::string& text);
bool IsOutwardCode(const std::string& text);
bool IsInwardCode(const std::string& text);
// An outward and an inward code written without the blank between them.
bool IsPostcodeWithoutSpace(const std::string& text);

// 0 for up to 2 characters, 1 for 3 to 5, 2 for 6 to 9, 3 for 10 or more.
int WordLengthClass(const std::string& word);
// True when typed is near enough to name for the allowed number of
// differences; differences tells how far they are.
bool WordsMatchWithin(const std::string& typed, const std::string& name, int allowed, int& differences);

}  // namespace ukhint
