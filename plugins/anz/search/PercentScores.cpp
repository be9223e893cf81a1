// Penalty masks to percent scores.

#include "plugins/anz/search/PercentScores.h"

#include <cmath>
#include <cstdio>

namespace {

struct BitFactor {
    int bit;
    double factor;
};

// The bits that cost something, in the order their factors are applied.
const BitFactor kFactors[] = {
    {51, 0.7},  {50, 0.5},  {47, 0.7},  {46, 0.6},  {45, 0.6},  {44, 0.65}, {43, 0.9},  {42, 0.9},  {41, 0.9},
    {40, 0.85}, {39, 0.85}, {38, 0.9},  {37, 0.9},  {35, 0.95}, {34, 0.95}, {33, 0.9},  {32, 0.9},  {31, 0.95},
    {30, 0.9},  {29, 0.95}, {28, 0.95}, {27, 0.9},  {26, 0.7},  {25, 0.7},  {24, 0.7},  {23, 0.7},  {22, 0.7},
    {21, 0.9},  {20, 0.95}, {19, 0.95}, {18, 0.95}, {17, 0.9},  {16, 0.9},  {15, 0.95}, {14, 0.9},  {13, 0.85},
    {7, 0.92},  {12, 0.8},  {11, 0.9},  {10, 0.9},  {9, 0.9},   {8, 0.9},   {6, 0.95},  {5, 0.9},   {4, 0.9},
};

}  // namespace

// One bit from each group is enough; a mask with bits from one group only, or from neither, is
// returned as it came.
uint64_t WithPartialLocalityBit(uint64_t penalty) {
    if ((penalty & 0x14800000000ULL) && (penalty & 0x900000000000ULL))
        penalty |= kPartialLocalityWrongPostcodeBit;
    return penalty;
}

float AssignPercentScore(uint64_t penalty) {
    // Bits without an entry in kFactors leave the score alone, so an empty mask gives 1.0, while
    // bits 51 and 44 give 0.7 and then 0.65 x 0.7 = 0.455.
    double x = 1.0;
    for (const BitFactor& f : kFactors)
        if (penalty & (1ULL << f.bit))
            x = f.factor * x;
    return static_cast<float>(x);
}

std::string PercentText(float score) {
    const float percent = std::ceil(score * 100.0f);
    // Room for a sign, the ten digits of a 32-bit int, the percent sign and the closing null.
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(percent));
    return text;
}
