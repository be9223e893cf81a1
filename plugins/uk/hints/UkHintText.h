#pragma once

// Words and codes of the UK type-ahead hints: the words of a typed line (a
// comma or TAB is a separator, kept as an empty word), the words of a record
// field, the shapes of outward codes, inward codes and whole postcodes, and
// the tolerant comparison of a typed word with a stored one.

#include <string>
#include <vector>

namespace ukhint {

// The words of one typed line: upper case, split at blanks and "-", each
// comma or TAB an empty word (none at the start or the end). The words of
// stored values are in plugins/uk/UkRecordWords.h.
std::vector<std::string> WordsOfLine(const std::string& line);

bool HasDigit(const std::string& text);
bool IsOutwardCode(const std::string& text);
bool IsInwardCode(const std::string& text);
// An outward and an inward code written without the blank between them.
bool IsPostcodeWithoutSpace(const std::string& text);

// 0 for up to 2 characters, 1 for 3 to 5, 2 for 6 to 9, 3 for 10 or more.
int WordLengthClass(const std::string& word);
// True when typed is near enough to name for the allowed number of
// differences; differences tells how far they are.
bool WordsMatchWithin(const std::string& typed, const char* name, int allowed, int& differences);

}  // namespace ukhint
