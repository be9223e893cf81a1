#pragma once

// What a probe of one key meets through a hash index's plain interface: the
// index keeps no keys, so other keys' values may come too.

#include "datafiles/HashIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The values the probe of the key meets, in the order met.
inline std::vector<uint64_t> ProbeHashIndex(const HashIndex& index, const std::string& key) {
    std::vector<uint64_t> values;
    uint32_t pos = HashIndex::iNoHandle;
    do {
        uint64_t v = 0;
        EXPECT_EQ(index.Search(key.c_str(), pos, v), 0);
        if (v)
            values.push_back(v);
    } while (pos != HashIndex::iNoHandle);
    return values;
}

// Whether the probe of the key meets the value.
inline bool ProbeMeets(const HashIndex& index, const std::string& key, uint64_t value) {
    const std::vector<uint64_t> values = ProbeHashIndex(index, key);
    return std::find(values.begin(), values.end(), value) != values.end();
}
