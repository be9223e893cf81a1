#pragma once

// Fuzzy comparison of words: bounded edit distance, the "equal or one edit
// apart" test, the Jaro similarity and the Jaro-Winkler comparison with its
// table of similar characters. Characters are compared by value: callers fold
// case and remove accents first where they need that.

#include <string>

// Number of edits (change, insertion, deletion, swap of neighbours) between a
// and b when it is at most max; a value above max otherwise. With
// digitsMayDiffer false two different digits are never one edit apart.
int CompareStrings2(const char* a, const char* b, int max, bool digitsMayDiffer);
int CompareStrings2(const wchar_t* a, const wchar_t* b, int max, bool digitsMayDiffer);

// True when a and b are equal or one edit apart; exact tells which.
bool StringsNearlyTheSame(const char* a, const char* b, bool& exact, bool firstMustMatch,
                          bool digitsMayDiffer);
bool StringsNearlyTheSame(const wchar_t* a, const wchar_t* b, bool& exact, bool firstMustMatch,
                          bool digitsMayDiffer);

// Jaro similarity 0.0 to 1.0, computed in single precision.
float CompareJaro(const std::string& a, const std::string& b);
float CompareJaro(const std::wstring& a, const std::wstring& b);

// Weight (0 or 3) of a pair of similar characters, both from '0' to 'Z'
// (the 43 x 43 similar-character table); 0 for characters outside that range.
int AdjwtWeight(unsigned int a, unsigned int b);

// Jaro-Winkler comparison with the similar-character adjustment, in percent
// (0 to 100, truncated). The texts are taken as they are.
int CompareJaroWinkler(const std::string& a, const std::string& b);
int CompareJaroWinkler(const std::wstring& a, const std::wstring& b);
