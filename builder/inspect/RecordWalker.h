#pragma once

// The walk over the ARF in the current directory in its own order: locality
// by locality, street by street and point by point, each joined record
// handed to a check; and the test operations made of such walks.

#include <functional>
#include <string>

#include "builder/frame/ArfRecords.h"

// Every point with its street and locality, or (streetsOnly) every street
// with its locality; a visitor that answers false stops the walk. 0, or the
// code of the ArfSet open or of the read that failed (with its record number
// on standard error).
int WalkArfRecords(const std::function<bool(const PafRec&)>& visit, bool streetsOnly);

// The test operations of the walk (standard output).
int ListStreetsWithoutPoints();
int ListFlatAndLevelTypeExamples();
int ListLotNumbers();
int FindFlatsWithLevels();
int ListFlatsWithoutType();

// A number with thousands separators: 1234567 gives "1,234,567".
std::string FormatThousands(long long value);
