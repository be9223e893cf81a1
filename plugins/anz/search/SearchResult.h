#pragma once

// A found address of the AU/NZ free-text search with its penalty mask (the
// smaller the better), its percent score and what result priorities need.

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/anz/records/PafRec.h"

struct SearchResult {
    PafRec rec;
    uint64_t penalty = 0;
    std::vector<std::string> geocodes;
    float score = 0;
    double kilometres = 0;

    SearchResult() = default;
    SearchResult(const PafRec& r, uint64_t mask) : rec(r), penalty(mask) {}
    // The default order: penalty, then the point, street and locality fields.
    bool operator<(const SearchResult& other) const;
};

// The penalty bit n of a mask.
constexpr uint64_t PenaltyBit(int n) {
    return 1ULL << n;
}
