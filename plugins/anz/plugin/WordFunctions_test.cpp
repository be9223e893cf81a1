#include "plugins/anz/plugin/WordFunctions.h"

#include "plugins/anz/records/PafRec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(WordFunctions, StringsSimilar) {
    struct Case {
        const char* a;
        const char* b;
        int allowed;
        bool strict, sameFirst;
        bool similar;
        int differences;  // -1: not looked at
    };
    const Case cases[] = {
        {"SMITH", "SMYTH", 1, false, false, true, 1},
        {"SMITH", "SMITH", 2, false, false, true, 0},
        {"SMIHT", "SMITH", 1, false, false, true, 1},      // neighbours swapped
        {"SMITH", "SMITHERS", 2, false, false, false, -1},  // three apart
        {"KMITH", "SMITH", 2, false, true, false, -1},      // first letters differ: refused at once
        {"KMITH", "SMITH", 2, false, false, true, 1},       // without the switch one change
        // The last allowed edits only for words that sound alike.
        {"CATHERINE", "KATHRYN", 3, false, false, false, -1},  // first letters differ: one edit at most
        {"JOHNSTON", "JONSTONE", 2, false, false, true, 2},  // NYSIIS JANSTAN both
        {"BROWNE", "BRAWNX", 2, false, false, false, -1},
        {"WILLIAMS", "WILIAMSS", 2, false, false, true, 2},
        // Strict: from three allowed on, allowed - 1 must sound alike too.
        {"MACKENZIES", "MACKENZYX", 3, false, false, true, 3},  // the NYSIIS codes differ, the Soundex digits agree
        {"KATHERINE", "KATHRYN", 3, false, false, true, 3},
        {"BARTON", "BAXTUN", 3, false, false, true, 2},
        {"BARTON", "BAXTUN", 3, true, false, false, -1},
        // Digits never edit.
        {"12A", "13A", 1, false, false, false, -1},
    };
    for (const Case& c : cases) {
        int differences = -7;
        EXPECT_EQ(c.similar, StringsSimilar(c.a, c.b, c.allowed, c.strict, c.sameFirst, differences))
            << c.a << " " << c.b << " " << c.allowed;
        if (c.differences >= 0) {
            EXPECT_EQ(c.differences, differences) << c.a << " " << c.b;
        }
    }
}

TEST(WordFunctions, UnitTypesAndHouses) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {{"FLAT", "UNIT", true}, {"FLAT", "", true},     {"U", "APT", true},
                          {"RM", "ROOM", true},   {"ROOM", "RM", true},   {"FLAT", "ROOM", false},
                          {"SHOP", "SUITE", false}, {"SHOP", "SHOP", true}, {"", "SHOP", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.same, SameUnitType(c.a, c.b)) << c.a << "/" << c.b;

    PointRec a, b;
    a.StreetNumber1 = b.StreetNumber1 = 12;
    std::strcpy(a.FlatNumber, "3");  // flats do not make another house
    EXPECT_TRUE(SameStreetNumber(a, b));
    for (int field = 0; field < 5; ++field) {
        PointRec c = b;
        switch (field) {
        case 0: c.StreetNumber2 = 14; break;
        case 1: std::strcpy(c.StreetNumberSuffix1, "A"); break;
        case 2: std::strcpy(c.StreetNumberSuffix2, "B"); break;
        case 3: std::strcpy(c.StreetNumberPrefix1, "A"); break;
        case 4: std::strcpy(c.LotNumber, "5"); break;
        }
        EXPECT_FALSE(SameStreetNumber(a, c)) << field;
    }
}

TEST(WordFunctions, TablesAndTexts) {
    const char* table[] = {"", "ST JOHNS", "MAIN", "", "AFTER END"};
    EXPECT_EQ(1, FindInArray("ST-JOHNS", table, true));
    EXPECT_EQ(0, FindInArray("ST. JOHNS", table, true));  // one character longer
    EXPECT_EQ(0, FindInArray("ST-JOHNS", table, false));
    EXPECT_EQ(2, FindInArray("MAIN", table, false));
    EXPECT_EQ(0, FindInArray("AFTER END", table, false));  // the empty entry ends the table
    EXPECT_EQ(0, FindInArray("", table, false));           // entry 0 is never used
    EXPECT_TRUE(SameIgnoringPunctuation("A(B)/C", "A.B,-C"));
    EXPECT_FALSE(SameIgnoringPunctuation("A B", "A  B"));

    EXPECT_EQ("O NEIL ST", RemoveExtraChars_("O'NEIL--ST"));
    EXPECT_EQ(" 12 A ", RemoveExtraChars_("(12/A)"));

    struct Case {
        std::vector<int> in;
        int keep;
        std::vector<int> out;
    };
    const Case cases[] = {{{5, 7, 7, 5, 9}, 2, {5, 7, 9}},
                          {{5, 5, 5}, 1, {5}},
                          {{1, 2, 2, 2}, 0, {1, 2, 2, 2}},
                          {{4, 1, 1}, 1, {4, 1, 1}}};  // later repeats of each other stay
    for (const Case& c : cases) {
        std::vector<int> values = c.in;
        int count = static_cast<int>(values.size());
        RemoveDuplicates2(values.data(), count, c.keep);
        values.resize(static_cast<size_t>(count));
        EXPECT_EQ(c.out, values);
    }
    EXPECT_EQ("-42", IntToStr(-42));
    char out[5];
    CopyAndTerminate(out, "ABCDEFG", 4);
    EXPECT_STREQ("ABCD", out);
}
