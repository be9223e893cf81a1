#pragma once

// ukarfgen's work: a synthetic raw UK source (OutDir/uk_source.txt), the UK
// reference-file set built from it (OutDir), and, when asked, one damaged or
// variant copy of the set per way its open can end (OutDir/broken/<name>/,
// listed with the code each gives in OutDir/broken/README.txt).

#include "plugins/us/gen/SetCopies.h"

#include <cstdint>
#include <string>
#include <vector>

// The damaged and variant copies that GenerateUkSet writes.
const std::vector<SetCopy>& UkSetCopies();

struct UkSetSummary {
    int Localities = 0, Groups = 0, Points = 0;
};

// 0, or a failure with its reason in error. hintCases adds the fixed cases
// of the type-ahead hints to the source (UkRawGenerator.h).
int GenerateUkSet(const std::string& directory, int points, uint64_t seed, bool withCopies, std::string& error,
                  UkSetSummary* summary = nullptr, bool hintCases = false);
