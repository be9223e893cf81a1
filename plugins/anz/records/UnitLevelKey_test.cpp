#include "plugins/anz/records/UnitLevelKey.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(UnitLevelKeyTest, PacksNumberHouseAndStreet) {
    unsigned char key[7];
    MakeUnitLevelKey(key, "12A", 5, "BEACH ROAD");
    const unsigned char expected[7] = {0x10, 0xD6, 0x00, 0x00, 0x01, 0x62, 'E'};
    EXPECT_EQ(0, std::memcmp(expected, key, 7));

    unsigned char other[7];
    MakeUnitLevelKey(key, "1234567", 7, "KING");
    MakeUnitLevelKey(other, "12345", 7, "KING");
    EXPECT_EQ(0, std::memcmp(key, other, 7));  // five characters count
    MakeUnitLevelKey(key, "I1", 131072, "K");
    MakeUnitLevelKey(other, "J1", 0, "K");
    EXPECT_EQ(0, std::memcmp(key, other, 7));  // I and J share a code; the house keeps 17 bits
    EXPECT_EQ(0, key[6]);                      // a one-character street
    MakeUnitLevelKey(key, "3", 131071, " X");
    EXPECT_EQ(0x7F, key[3] & 0x7F);
    EXPECT_EQ(0xFF, key[4]);
    EXPECT_EQ(0xC0, key[5]);  // a blank codes 0
    EXPECT_EQ('X', key[6]);
}

}  // namespace
