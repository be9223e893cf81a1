#include "common/text/Fuzzy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Wide(const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }

struct EditCase {
  const char* a;
  const char* b;
  int max;
  bool digitsMayDiffer;
  int expected;
};

TEST(FuzzyCompareStrings2, TableOfCases) {
  const EditCase cases[] = {
      {"street", "stret", 2, false, 1},
      {"stret", "sterte", 2, false, 2},
      {"abc", "bac", 2, false, 1},
      {"12", "13", 2, false, 3},    // two different digits: above the bound
      {"12", "13", 2, true, 1},     // allowed to differ
      {"12", "12A", 2, false, 1},
      {"abc", "", 1, false, 3},     // an exhausted text gives the whole remaining length
      {"", "", 2, false, 0},
      {"same", "same", 0, false, 0},
      {"same", "sane", 0, false, 1},
      {"same", "completely", 0, false, 1},
      {"abcdef", "ab", 2, false, 4},  // exhausted before the length test
      {"xabcdef", "yab", 2, false, 3},  // lengths differ by more than the bound
      {"kitten", "sitting", 3, false, 3},
      {"ab", "ba", 1, false, 1},    // swap
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareStrings2(c.a, c.b, c.max, c.digitsMayDiffer), c.expected)
        << c.a << " / " << c.b << " max " << c.max;
    EXPECT_EQ(CompareStrings2(Wide(c.a).c_str(), Wide(c.b).c_str(), c.max, c.digitsMayDiffer), c.expected)
        << "wide " << c.a << " / " << c.b;
  }
}

TEST(FuzzyCompareStrings2, DigitAgainstLetterIsAnOrdinaryEdit) {
  // Only two digits facing each other are refused; a digit against a letter is an edit.
  EXPECT_EQ(CompareStrings2("a1", "1a", 1, false), 1);
  EXPECT_EQ(CompareStrings2("12B", "12C", 1, false), 1);
  EXPECT_EQ(CompareStrings2("B12", "B21", 1, false), 2);  // first characters are both digits
}

TEST(FuzzyCompareStrings2, AboveTheBound) {
  EXPECT_GT(CompareStrings2("kitten", "sitting", 2, false), 2);
  EXPECT_GT(CompareStrings2("abcd", "dcba", 1, true), 1);
  // A bound below 0 is taken as 0: different texts never come out as 0 edits.
  EXPECT_EQ(CompareStrings2("abc", "abd", -1, false), 1);
}

TEST(FuzzyCompareStrings2, WideDigitsAreAsciiOnly) {
  // Arabic-Indic digits are no digits for the rule.
  const wchar_t a[] = {0x661, 0};
  const wchar_t b[] = {0x662, 0};
  EXPECT_EQ(CompareStrings2(a, b, 2, false), 1);
  EXPECT_EQ(CompareStrings2(L"1", L"2", 2, false), 3);
}

struct NearCase {
  const char* a;
  const char* b;
  bool firstMustMatch;
  bool digitsMayDiffer;
  bool expected;
  bool exact;
  bool wideExpected;
};

TEST(FuzzyStringsNearlyTheSame, TableOfCases) {
  const NearCase cases[] = {
      {"1a", "a1", false, false, true, false, true},
      {"a1", "1a", false, false, true, false, true},
      {"12", "13", false, false, false, false, false},
      {"12", "13", false, true, true, false, true},
      {"a", "1", false, false, false, false, false},
      {"ab", "a1", false, false, false, false, false},
      {"a", "a1", false, false, false, false, true},  // the wide form does not test the lone digit
      {"a1", "a", false, false, false, false, true},
      {"a", "a1", false, true, true, false, true},
      {"KING", "KNIG", false, false, true, false, true},
      {"KING", "KING", false, false, true, true, true},
      {"KING", "LING", true, false, false, false, false},
      {"KING", "LING", false, false, true, false, true},
      {"KING", "KIN", false, false, true, false, true},
      {"KING", "KINGS", false, false, true, false, true},
      {"KING", "KIMG", false, false, true, false, true},
      {"KING", "KINGDOM", false, false, false, false, false},
      {"KING", "KNGI", false, false, false, false, false},
      {"", "", true, false, true, true, true},
      {"", "A", false, false, true, false, true},
      {"", "AB", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    bool exact = !c.exact;
    EXPECT_EQ(StringsNearlyTheSame(c.a, c.b, exact, c.firstMustMatch, c.digitsMayDiffer), c.expected)
        << c.a << " / " << c.b;
    EXPECT_EQ(exact, c.exact) << c.a << " / " << c.b;
    bool wexact = !c.exact;
    EXPECT_EQ(StringsNearlyTheSame(Wide(c.a).c_str(), Wide(c.b).c_str(), wexact, c.firstMustMatch,
                                   c.digitsMayDiffer),
              c.wideExpected)
        << "wide " << c.a << " / " << c.b;
    EXPECT_EQ(wexact, c.exact) << "wide " << c.a << " / " << c.b;
  }
}

struct JaroCase {
  const char* a;
  const char* b;
  float expected;
};

TEST(FuzzyCompareJaro, TableOfCases) {
  const JaroCase cases[] = {
      {"MARTHA", "MARHTA", 0.944444f},
      {"ABC", "BCA", 0.0f},  // window 0: no position holds the same character
      {"", "", 0.0f},
      {"ABC", "", 0.0f},
      {"DIXON", "DICKSONX", 0.766667f},
      {"DWAYNE", "DUANE", 0.822222f},
      {"SAME", "SAME", 1.0f},
      {"ABC", "XYZ", 0.0f},
      {"A", "A", 1.0f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(CompareJaro(std::string(c.a), std::string(c.b)), c.expected, 1e-5) << c.a << " / " << c.b;
    EXPECT_NEAR(CompareJaro(Wide(c.a), Wide(c.b)), c.expected, 1e-5) << "wide " << c.a << " / " << c.b;
  }
  // The grammar's percentage of MARTHA / MARHTA truncates to 94.
  EXPECT_EQ(static_cast<int>(CompareJaro(std::string("MARTHA"), std::string("MARHTA")) * 100.0f), 94);
}

TEST(FuzzyAdjwt, SimilarPairsWeighThreeBothWays) {
  const char* pairs[] = {"AE", "AI", "AO", "AU", "BV", "EI", "EO", "EU", "IO", "IU", "OU", "IY",
                         "EY", "CG", "EF", "WU", "WV", "XK", "SZ", "XS", "QC", "UV", "MN", "LI",
                         "QO", "PR", "IJ", "2Z", "5S", "8B", "1I", "1L", "0O", "0Q", "CK", "GJ"};
  int count = 0;
  for (const char* p : pairs) {
    EXPECT_EQ(AdjwtWeight(p[0], p[1]), 3) << p;
    EXPECT_EQ(AdjwtWeight(p[1], p[0]), 3) << p;
  }
  for (unsigned a = '0'; a <= 'Z'; ++a)
    for (unsigned b = '0'; b <= 'Z'; ++b)
      if (AdjwtWeight(a, b) > 0) ++count;
  EXPECT_EQ(count, 72);  // 36 pairs in both orders, nothing else
  EXPECT_EQ(AdjwtWeight('A', 'A'), 0);
  EXPECT_EQ(AdjwtWeight('E', ' '), 0);
  EXPECT_EQ(AdjwtWeight('a', 'e'), 0);  // lower case lies outside the table
}

TEST(FuzzyCompareJaroWinkler, TableOfCases) {
  const JaroCase cases[] = {
      {"", "", 0},
      {"MARTHA", "MARHTA", 96},
      {"SAME", "SAME", 100},
      {"ABC", "XYZ", 0},
      {"DWAYNE", "DUANE", 87},   // W and U similar: s = 4.3, prefix D
      {"DIXON", "DICKSONX", 83}, // X and K similar: s = 4.3, prefix DI
      {"12AB", "12AC", 83},     // digits do not count for the common prefix
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareJaroWinkler(std::string(c.a), std::string(c.b)), static_cast<int>(c.expected))
        << c.a << " / " << c.b;
    EXPECT_EQ(CompareJaroWinkler(Wide(c.a), Wide(c.b)), static_cast<int>(c.expected)) << "wide " << c.a;
  }
}

}  // namespace
