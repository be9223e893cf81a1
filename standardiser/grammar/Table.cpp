#include "standardiser/grammar/Table.h"

#include <cwchar>

const wchar_t* const WordAbbr::sEmptyString = L"";

bool WordAbbr::operator<(const WordAbbr& other) const { return std::wcscmp(Word(), other.Word()) < 0; }

bool WordAbbr::operator==(const WordAbbr& other) const { return std::wcscmp(Word(), other.Word()) == 0; }
