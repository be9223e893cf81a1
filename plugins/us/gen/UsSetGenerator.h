#pragma once

// usarfgen's work: a synthetic raw US source (OutDir/us_source.txt), the US
// reference-file set built from it (OutDir), and, when asked, one damaged or
// variant copy of the set per way its open can end (OutDir/broken/<name>/,
// listed with the code each gives in OutDir/broken/README.txt).

#include "plugins/us/gen/SetCopies.h"

#include <cstdint>
#include <string>
#include <vector>

// The damaged and variant copies that GenerateUsSet writes.
const std::vector<SetCopy>& UsSetCopies();

struct UsSetSummary {
    int Localities = 0, Groups = 0, Points = 0, Synonyms = 0;
};

// 0, or a failure with its reason in error.
int GenerateUsSet(const std::string& directory, int points, uint64_t seed, bool withCopies, std::string& error,
                  UsSetSummary* summary = nullptr);
