#pragma once

// Percent scores of the AU/NZ free-text search: the penalty mask of a found
// address (the smaller the better, high bits the severe ones) as a fraction,
// and that fraction as the text written into ErrorFlag ("87%").

#include <cstdint>
#include <string>

// The mask that rejects a candidate; never stored with a result.
constexpr uint64_t kSearchRejectBit = 0x40000000000000ULL;
// A partial locality match together with a wrong postcode or state.
constexpr uint64_t kPartialLocalityWrongPostcodeBit = 0x20000000000000ULL;

// The mask with the partial-locality bit added when a partial locality match
// (bits 35, 38, 40) comes with a wrong postcode or state (bits 44, 47).
uint64_t WithPartialLocalityBit(uint64_t penalty);
// The score of a mask: the product of the factors of its bits, taken in a
// fixed order in double precision, rounded to single precision.
float AssignPercentScore(uint64_t penalty);
// The score as a whole percent, rounded up ("46%"); a tiny score gives "1%".
std::string PercentText(float score);
