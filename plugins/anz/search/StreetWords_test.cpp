#include "plugins/anz/search/StreetWords.h"

#include <gtest/gtest.h>

namespace {

TEST(StreetWords, NumbersAndOrdinalsInWords) {
    const std::pair<int, const char*> numbers[] = {
        {0, ""}, {7, "SEVEN"}, {15, "FIFTEEN"}, {20, "TWENTY"}, {42, "FORTY TWO"}, {90, "NINETY"},
        {100, "HUNDRED"}, {101, "ONE O ONE"}, {110, "ONE TEN"}, {200, "TWO HUNDRED"}, {999, "NINE NINETY NINE"},
        {1000, ""},
    };
    for (const auto& [n, text] : numbers)
        EXPECT_EQ(NumberInWords(n), text) << n;
    const std::pair<int, const char*> ordinals[] = {
        {1, "FIRST"}, {19, "NINETEENTH"}, {20, "TWENTIETH"}, {21, "TWENTY FIRST"}, {40, "FORTIETH"},
        {100, "HUNDREDTH"}, {101, ""}, {0, ""},
    };
    for (const auto& [n, text] : ordinals)
        EXPECT_EQ(OrdinalInWords(n), text) << n;
}

TEST(StreetWords, OrdinalValues) {
    EXPECT_EQ(OrdinalWordValue("FIRST"), 1);
    EXPECT_EQ(OrdinalWordValue("NINETEENTH"), 19);
    EXPECT_EQ(OrdinalWordValue("NINTEENTH"), 19);
    EXPECT_EQ(OrdinalWordValue("TWENTIETH"), 20);
    EXPECT_EQ(OrdinalWordValue("THIRTIETH"), 0);
    EXPECT_EQ(OrdinalWordValue("ONE"), 0);
    const struct {
        const char* number;
        const char* suffix;
        int value;
    } suffixes[] = {
        {"1", "ST", 1},   {"2", "ND", 2},   {"3", "RD", 3},    {"4", "TH", 4},   {"11", "TH", 11},
        {"12", "TH", 12}, {"13", "TH", 13}, {"11", "ST", 0},   {"21", "ST", 21}, {"22", "ND", 22},
        {"100", "TH", 100}, {"101", "ST", 0}, {"0", "TH", 0},  {"1", "TH", 0},   {"A", "ST", 0},
    };
    for (const auto& c : suffixes)
        EXPECT_EQ(OrdinalSuffixValue(c.number, c.suffix), c.value) << c.number << c.suffix;
}

TEST(StreetWords, VariantsOfStreetWords) {
    using List = std::vector<std::string>;
    EXPECT_EQ(StreetWordVariants("MT"), (List{"MOUNT", "MOUNTAIN"}));
    EXPECT_EQ(StreetWordVariants("PT"), (List{"POINT", "PORT"}));
    EXPECT_EQ(StreetWordVariants("ST"), (List{"SAINT"}));
    EXPECT_EQ(StreetWordVariants("&"), (List{"AND"}));
    EXPECT_EQ(StreetWordVariants("TEN"), (List{"10"}));
    EXPECT_EQ(StreetWordVariants("105"), (List{"ONE O FIVE"}));
    EXPECT_EQ(StreetWordVariants("1000"), List{});
    EXPECT_EQ(StreetWordVariants("SMITH"), List{});
}

TEST(StreetWords, SpelledOrdinalsAreAddedToMatchingEntries) {
    std::vector<std::string> list{"21ST", "21 ST", "TWENTY ONE21ST"};
    AddSpelledOrdinalVariants(list, "21", "ST");
    EXPECT_EQ(list, (std::vector<std::string>{"21ST", "21 ST", "TWENTY ONE21ST", "TWENTY FIRST",
                                              "TWENTY ONETWENTY FIRST"}));
    std::vector<std::string> wrong{"21ND"};
    AddSpelledOrdinalVariants(wrong, "21", "ND");
    EXPECT_EQ(wrong.size(), 1u);
}

TEST(StreetWords, NumberWords) {
    for (const char* w : {"ONE", "NINE", "FIRST", "NINTH", "TWENTY", "NINETY", "ELEVEN", "NINETEEN", "HUNDRED", "O"})
        EXPECT_TRUE(IsNumberWord(w)) << w;
    for (const char* w : {"", "TEN", "TENTH", "SMITH", "ZERO"})
        EXPECT_FALSE(IsNumberWord(w)) << w;
}

}  // namespace
