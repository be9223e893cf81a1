/*
 * Runs penalty masks through AssignPercentScore and PercentText together and compares the text,
 * then checks when WithPartialLocalityBit adds its bit and that this bit leaves the score
 * unchanged.
 */
#include "plugins/anz/search/PercentScores.h"

#include <gtest/gtest.h>

namespace {

// The constant must be 64 bits wide, because bits above 31 are shifted in.
uint64_t Bit(int n) {
    return 1ULL << n;
}

TEST(PercentScores, MasksToPercentTexts) {
    const struct {
        uint64_t mask;
        const char* text;
    } cases[] = {
        {0, "100%"},
        {Bit(1) | Bit(2) | Bit(3) | Bit(36) | Bit(48) | Bit(49) | Bit(53), "100%"},
        {Bit(50), "50%"},
        {Bit(51) | Bit(44), "46%"},
        {Bit(35), "95%"},
        {Bit(4) | Bit(7), "83%"},
        {Bit(44) | Bit(45) | Bit(46) | Bit(47), "17%"},
        {Bit(21), "90%"},
        {Bit(13) | Bit(7), "79%"},
        {Bit(22) | Bit(23) | Bit(24) | Bit(25) | Bit(26), "17%"},
        {0x000FBFFFFFFFFFF0ULL, "1%"},  // every costly bit: a tiny score still shows 1%
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentText(AssignPercentScore(c.mask)), c.text) << std::hex << c.mask;
    // The text 46% hides the fraction, so the product 0.7 x 0.65 is checked before rounding up as
    // well.
    EXPECT_FLOAT_EQ(AssignPercentScore(Bit(51) | Bit(44)), 0.455f);
    EXPECT_GT(AssignPercentScore(0x000FBFFFFFFFFFF0ULL), 0.0f);
}

TEST(PercentScores, PartialLocalityWithWrongPostcodeOrState) {
    EXPECT_EQ(WithPartialLocalityBit(Bit(35) | Bit(44)), Bit(35) | Bit(44) | Bit(53));
    EXPECT_EQ(WithPartialLocalityBit(Bit(40) | Bit(47)), Bit(40) | Bit(47) | Bit(53));
    // Bit 21 is no postcode or state bit, so the mask stays unchanged.
    EXPECT_EQ(WithPartialLocalityBit(Bit(38) | Bit(21)), Bit(38) | Bit(21));
    EXPECT_EQ(WithPartialLocalityBit(Bit(44) | Bit(47)), Bit(44) | Bit(47));
    // The bit costs nothing itself.
    EXPECT_EQ(AssignPercentScore(Bit(53) | Bit(35)), AssignPercentScore(Bit(35)));
}

}  // namespace
