#pragma once

// Words of street names for free-text searches: numbers and ordinals in words
// (105 reads ONE O FIVE, 21ST reads TWENTY FIRST) and the usual variants of a
// street word (ST SAINT, MT MOUNT, & AND). Shared by the free-text searches
// of the plug-ins.

#include <cstddef>
#include <string>
#include <vector>

// 1-9 as a word; "" for any other number.
std::string UnitsWord(int n);
// The last two digits of a house-style number: 0 HUNDRED, 5 O FIVE, 15
// FIFTEEN, 42 FORTY TWO; "" from 100 on.
std::string TwoDigitWords(int n);
// 1-999 in house style (101 ONE O ONE, 110 ONE TEN, 200 TWO HUNDRED); "" else.
std::string NumberInWords(int n);
// 1-100 as an ordinal (FIRST, NINETEENTH, TWENTY FIRST, HUNDREDTH); "" else.
std::string OrdinalInWords(int n);
// The value of an ordinal word FIRST to TWENTIETH (also the spelling
// NINTEENTH); 0 for any other word.
int OrdinalWordValue(const std::string& word);
// The value of a number 1-100 followed by its own ordinal suffix (1 ST, 2 ND,
// 11 TH); 0 when the number or the suffix does not fit.
int OrdinalSuffixValue(const std::string& number, const std::string& suffix);
// A number 1-999 gives its words; any other word its street word variants.
std::vector<std::string> StreetWordVariants(const std::string& word);
// The same with a table of (word, variant) rows of another country.
std::vector<std::string> StreetWordVariants(const std::string& word, const char* const (*rows)[2], size_t count);
// When number and suffix form an ordinal, every entry that ends with the two
// joined is added again with that ending spelled out (1ST: FIRST).
void AddSpelledOrdinalVariants(std::vector<std::string>& list, const std::string& number, const std::string& suffix);
// ONE-NINE, FIRST-NINTH, TWENTY-NINETY, ELEVEN-NINETEEN, HUNDRED and O.
bool IsNumberWord(const std::string& word);
// Whether a typed number reads as the number words a name begins with and a
// number word follows them (1 against ONE HUNDRED).
bool NameStartsWithNumberWords(const std::string& typed, const char* name);
// Whether a typed text is a number followed by a number word (1 HUNDRED).
bool NumberFollowedByNumberWord(const std::string& typed);
