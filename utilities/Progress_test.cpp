#include "utilities/Progress.h"

#include <gtest/gtest.h>

#include <ctime>

// Says true again only after more than 0.1 s of processor time.
TEST(TimeToShowProgress, ThrottlesToProcessorTime) {
    clock_t start = clock();
    while (!TimeToShowProgress() && clock() - start < 1000000) {
    }
    EXPECT_FALSE(TimeToShowProgress());
    clock_t shown = clock();
    int trues = 0;
    while (clock() - shown < 350000)
        if (TimeToShowProgress()) ++trues;
    EXPECT_GE(trues, 2);
    EXPECT_LE(trues, 4);
}
