// The fuzz targets that one seed runner holds: each folder's runner is
// generated with a table of its targets, renamed apart so that one program
// holds them all (see corvane_fuzzers in cmake/Corvane.cmake).
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzSeedTarget {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv);  // may be null
};

// Ends with an entry whose name is null.
extern const FuzzSeedTarget gFuzzSeedTargets[];
