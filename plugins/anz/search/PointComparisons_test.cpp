/*
 * Checks the point comparisons on records built in memory, so no reference file is opened.
 * Expected penalties are compared whole, so an extra bit fails just as a missing one does. Both
 * suffix settings are used, because the setting moves the suffix bits between CompareHouseNumbers
 * and CompareUnitAndLevel and changes which points make one house.
 */
#include "plugins/anz/search/PointComparisons.h"

#include <gtest/gtest.h>

#include <cstring>

#include "plugins/anz/records/PafRec.h"
#include "plugins/anz/search/OrderRules.h"
#include "plugins/anz/search/PlaceFinders.h"

namespace {

uint64_t Bit(int n) {
    return PenaltyBit(n);
}

// Fields not set here rely on a new PointRec being zero and empty. The suffix has to fit the
// record's fixed field.
PointRec House(unsigned long long n1, unsigned long long n2 = 0, const char* suffix = "") {
    PointRec p;
    p.StreetNumber1 = n1;
    p.StreetNumber2 = n2;
    std::strcpy(p.StreetNumberSuffix1, suffix);
    return p;
}

InputRec Typed(int n1, int n2 = 0, const char* suffix = "") {
    InputRec i;
    i.streetNumber1 = n1;
    i.streetNumber2 = n2;
    i.streetNumberSuffix1 = suffix;
    return i;
}

TEST(PointComparisons, HouseNumbersAndRanges) {
    // Suffixes are judged with the house number in this setting, but none are given, so the table
    // shows the numbers alone.
    const PointComparisons compare(true, false);
    const struct {
        // b and e are 0 for a single number. Bit 7 marks each pair that meets at one end only,
        // such as 16 against 12-16.
        int a, b;                   // typed
        unsigned long long d, e;    // the point
        uint64_t bits;
    } cases[] = {
        {12, 0, 12, 0, 0},           {12, 0, 12, 16, Bit(7)},       {16, 0, 12, 16, Bit(7)},
        {14, 0, 12, 16, kRejectMask}, {12, 16, 12, 18, Bit(7)},      {12, 16, 12, 16, 0},
        {12, 16, 10, 16, Bit(7)},     {12, 16, 14, 18, kRejectMask}, {12, 16, 12, 0, Bit(7)},
        {12, 16, 16, 0, Bit(7)},      {13, 0, 12, 0, kRejectMask},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare.CompareHouseNumbers(House(c.d, c.e), Typed(c.a, c.b)), c.bits)
            << c.a << "-" << c.b << " against " << c.d << "-" << c.e;
    // 12-14 against 12-14 would cost nothing, so the flag for the missing hyphen shows up as bit
    // 13 alone.
    InputRec range = Typed(12, 14);
    range.orderFlags = OrderRangeNoHyphen;
    EXPECT_EQ(compare.CompareHouseNumbers(House(12, 14), range), Bit(13));
}

TEST(PointComparisons, LotNumbers) {
    const PointComparisons compare(true, false);
    // Neither side has a street number at first, so the equal lot is enough without the word LOT.
    PointRec lot;
    std::strcpy(lot.LotNumber, "7");
    InputRec typed;
    typed.lotNumber = "7";
    EXPECT_EQ(compare.CompareHouseNumbers(lot, typed), 0u);
    lot.StreetNumber1 = 5;  // a house with its lot: the lot needs the word LOT
    EXPECT_EQ(compare.CompareHouseNumbers(lot, typed), kRejectMask);
    typed.hasLotWord = true;
    EXPECT_EQ(compare.CompareHouseNumbers(lot, typed), 0u);
    // The word LOT opens the way to a numbered house but does not excuse a different lot.
    typed.lotNumber = "8";
    EXPECT_EQ(compare.CompareHouseNumbers(lot, typed), kRejectMask);
    // Both sides now have number 5, so the number branch runs and agrees; the lot 8 against 7
    // still rejects.
    InputRec house = Typed(5);
    house.lotNumber = "8";
    EXPECT_EQ(compare.CompareHouseNumbers(lot, house), kRejectMask);
}

TEST(PointComparisons, FlatsAndLevels) {
    const PointComparisons compare(true, false);
    // Empty texts stand for parts that were not typed or that the point lacks. In the row 4 L
    // against 3 L the level words agree, yet only bit 8 is set, because the words count only with
    // an equal number. B3 against 24 shows that a letter in front alone does not make a moved
    // letter.
    const struct {
        const char* flat;
        const char* level;
        const char* levelType;
        const char* pointFlat;
        const char* pointLevel;
        const char* pointLevelType;
        uint64_t bits;
    } cases[] = {
        {"12", "", "", "12", "", "", Bit(1)},
        {"A12", "", "", "12A", "", "", Bit(4)},
        {"12", "", "", "14", "", "", Bit(8)},
        {"B3", "", "", "24", "", "", Bit(8)},
        {"", "", "", "3", "", "", Bit(6)},
        {"", "3", "L", "", "3", "L", Bit(3) | Bit(2)},
        {"", "3", "FLOOR", "", "3", "L", Bit(3) | Bit(2)},  // two floor words are one
        {"", "", "FLOOR", "", "3", "L", Bit(6)},
        {"", "4", "L", "", "3", "L", Bit(8)},
        {"", "", "G", "", "", "G", Bit(2)},
        {"", "", "G", "", "", "M", Bit(8)},
    };
    for (const auto& c : cases) {
        // A new record for each row, so that no text is left over from the row before.
        PointRec p;
        std::strcpy(p.FlatNumber, c.pointFlat);
        std::strcpy(p.LevelNumber, c.pointLevel);
        std::strcpy(p.Level, c.pointLevelType);
        InputRec i;
        i.flatNumber = c.flat;
        i.levelNumber = c.level;
        i.levelType = c.levelType;
        EXPECT_EQ(compare.CompareUnitAndLevel(p, i), c.bits) << c.flat << "/" << c.level << c.levelType;
    }
    // A differing flat typed as a bare number after the house: bit 14 alone.
    PointRec p;
    std::strcpy(p.FlatNumber, "14");
    InputRec i;
    i.flatNumber = "12";
    // The third row of the table gives bit 8 for the same 12 against 14; this flag alone turns it
    // into bit 14.
    i.orderFlags = OrderBareAfterHouse;
    EXPECT_EQ(compare.CompareUnitAndLevel(p, i), Bit(14));
    // Flat types: no type, U and FLAT are one kind of unit; SHOP is not.
    std::strcpy(p.FlatNumber, "12");
    std::strcpy(p.FlatType, "U");
    // With the flag left on, a difference of the flat would come back as bit 14 and not as bit 8.
    i.orderFlags = 0;
    i.flatType = "FLAT";
    EXPECT_EQ(compare.CompareUnitAndLevel(p, i), Bit(1));
    i.flatType = "SHOP";
    // The number 12 still agrees, so bit 1 stays and the type only adds bit 5.
    EXPECT_EQ(compare.CompareUnitAndLevel(p, i), Bit(1) | Bit(5));
    i.flatType = "FLAT";
    EXPECT_EQ(PointComparisons(true, true).CompareUnitAndLevel(p, i), Bit(1) | Bit(5));  // New Zealand: as texts
}

TEST(PointComparisons, SuffixesAndHouses) {
    const PointComparisons together(false, false), separate(true, false);
    PointRec a = House(12, 0, "A"), b = House(12, 0, "B");
    // Without separate suffixes 12A and 12B are one house with two parts; with them, two houses.
    EXPECT_TRUE(together.SameHouseNumber(b, a));
    EXPECT_FALSE(separate.SameHouseNumber(b, a));
    EXPECT_FALSE(together.SameHouseNumber(House(6, 12), House(6)));  // the range 6-12 is a house of its own
    EXPECT_EQ(together.CompareHouseSuffixes(a, Typed(12, 0, "A")), 0u);
    EXPECT_EQ(together.CompareHouseSuffixes(a, Typed(12)), Bit(10));
    EXPECT_EQ(together.CompareHouseSuffixes(a, Typed(12, 0, "B")), Bit(12));
    PointRec range = House(12, 14, "A");
    std::strcpy(range.StreetNumberSuffix2, "B");
    // Typed B equals the second suffix of 12A-14B. Bit 10 for the untyped second suffix stays out
    // because the comparison ends there.
    EXPECT_EQ(together.CompareHouseSuffixes(range, Typed(12, 0, "B")), Bit(11));
    // Suffixes belong to the house (separate) or to its secondary parts.
    EXPECT_EQ(separate.CompareHouseNumbers(a, Typed(12)), Bit(10));
    // The same pair as before with the other setting: bit 10 leaves the house number and turns up
    // in the unit comparison instead.
    EXPECT_EQ(together.CompareHouseNumbers(a, Typed(12)), 0u);
    EXPECT_EQ(together.CompareUnitAndLevel(a, Typed(12)), Bit(10));
    EXPECT_TRUE(together.HasSecondaryInfo(a));
    EXPECT_FALSE(separate.HasSecondaryInfo(a));
    // The mask follows the same split: only the setting without separate suffixes takes in their
    // bits.
    EXPECT_EQ(together.SecondaryMask(), 0x1F70u);
    EXPECT_EQ(separate.SecondaryMask(), 0x370u);
    // Lots and postal points.
    PointRec lot7, lot8, box;
    std::strcpy(lot7.LotNumber, "7");
    std::strcpy(lot8.LotNumber, "8");
    EXPECT_FALSE(separate.SameHouseNumber(lot8, lot7));
    box.PostalNumber = 45;
    EXPECT_TRUE(separate.SameHouseNumber(box, box));
    // The second argument is the postal point, so the postal numbers are compared, and the lot has
    // none to equal 45.
    EXPECT_FALSE(separate.SameHouseNumber(lot7, box));
}

TEST(PointComparisons, PostalNumbers) {
    const PointComparisons compare(true, false);
    PointRec p;
    p.PostalNumber = 45;
    InputRec i;
    i.postalNumber = 45;
    EXPECT_EQ(compare.ComparePoNumbers(p, i), 0u);
    i.postalNumber = 46;
    EXPECT_EQ(compare.ComparePoNumbers(p, i), kRejectMask);
    i.postalNumber = 45;
    std::strcpy(p.PostalNumberSuffix, "A");
    // The point is 45A and only 45 was typed: a suffix left out costs bit 10 but does not reject.
    EXPECT_EQ(compare.ComparePoNumbers(p, i), Bit(10));
    i.postalNumberPrefix = "A";  // typed in front for the point's suffix
    // The A in front is found as the point's suffix, bit 11, and the suffix place itself is still
    // untyped, bit 10.
    EXPECT_EQ(compare.ComparePoNumbers(p, i), Bit(11) | Bit(10));
    i.postalNumberPrefix = "B";
    // B is neither the prefix nor the suffix of 45A, so the point is dropped although the number
    // agrees.
    EXPECT_EQ(compare.ComparePoNumbers(p, i), kRejectMask);
}

TEST(PointComparisons, SmallTests) {
    for (const char* w : {"L", "LEVEL", "FL", "FLOOR"})
        EXPECT_TRUE(IsFloorWord(w));
    // G is a level word of its own and must be matched as typed, unlike the four words that stand
    // for each other.
    EXPECT_FALSE(IsFloorWord("G"));
    EXPECT_TRUE(NumberStartsWith(120, 12));
    EXPECT_TRUE(NumberStartsWith(12, 12));
    // 112 ends in 12 but does not begin with it; only the leading digits count.
    EXPECT_FALSE(NumberStartsWith(112, 12));
}

}  // namespace
