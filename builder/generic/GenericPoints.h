#pragma once

// The sort key of the points of the generic builder, and the house-number
// split, shared with the tests.

#include <cstdint>
#include <string>

#include "builder/generic/GenericWork.h"

inline constexpr int kPointSortKeySize = 12;

// The 12-byte key: the group (big-endian), then by the first that applies the
// postal box number, the house number with its range, prefix or suffix, flat
// and level, or the lot; problems are appended to messages.
void MakeSortKey(const GenericPointRec& point, uint32_t group, unsigned char* key, std::string& messages);
// Letters, digits, letters (at most 3 letters each side) into house prefix 1,
// house number 1 and house suffix 1: false, nothing changed, otherwise.
bool SplitHouseNumber(GenericPointRec& point, const std::string& text);
