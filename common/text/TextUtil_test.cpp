#include "common/text/TextUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Applies an in-place function to a copy of the text in a buffer of exactly
// its size (plus extra bytes where the function may grow it).
template <class F>
std::string InPlace(const std::string& text, F f, size_t extra = 0) {
  std::vector<char> buf(text.begin(), text.end());
  buf.resize(text.size() + 1 + extra, '\0');
  f(buf.data());
  return std::string(buf.data());
}

struct TextCase {
  const char* in;
  const char* out;
};

TEST(TextTitleCase, TableOfCases) {
  const TextCase cases[] = {
      {"MCDONALD'S 3RD ST-JOHN", "McDonald's 3rd St-John"},
      {"HENRY VIII", "Henry VIII"},
      {"LIV", "Liv"},
      {"", ""},
      {"DON'T", "Don't"},
      {"WE'LL", "We'll"},
      {"THEY'RE", "They're"},
      {"I'VE", "I've"},
      {"O'NEILL", "O'Neill"},
      {"O'BRIEN", "O'Brien"},
      {"D'ARCY", "D'Arcy"},
      {"ROCK'N'ROLL", "Rock'N'Roll"},
      {"WE'LLS", "We'Lls"},  // ll not closing the word: the apostrophe starts one
      {"XIV", "XIV"},
      {"louis xiv", "Louis XIV"},
      {"LI", "Li"},
      {"ILL", "Ill"},
      {"I", "I"},
      {"ii", "II"},
      {"XLIX", "XLIX"},
      {"XXXX", "Xxxx"},      // no regular numeral
      {"JOHN-PAUL II", "John-Paul II"},
      {"U2 BAR", "U2 Bar"},
      {"MCX", "McX"},
      {"mc", "Mc"},
      {"MACDONALD", "Macdonald"},
      {"HELLO (WORLD)", "Hello (World)"},
      {"  TWO  BLANKS ", "  Two  Blanks "},
  };
  for (const auto& c : cases) EXPECT_EQ(InPlace(c.in, TitleCase), c.out) << c.in;
  char text[] = "ABC DEF";
  EXPECT_EQ(TitleCase(text), text);
}

TEST(TextTitleCaseUtf8, TableOfCases) {
  const TextCase cases[] = {
      {"\xC3\x89" "COLE NOTRE-DAME II", "\xC3\x89" "cole Notre-Dame II"},
      {"\xC3\x85SA \xC3\x96STERG\xC3\x85RD", "\xC3\x85sa \xC3\x96sterg\xC3\xA5rd"},
      {"\xC3\xA9MILE", "\xC3\x89mile"},
      // Dotless i upper-cases to the one-byte I: a different length, so it stays.
      {"\xC4\xB1STANBUL", "\xC4\xB1stanbul"},
      {"\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91", "\xCE\x91\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1"},  // Greek ATHINA
      // Capital A with stroke lower-cases to a three-byte character: it stays.
      {"B\xC8\xBA", "B\xC8\xBA"},
      {"STRA\xE1\xBA\x9E" "E", "Stra\xE1\xBA\x9E" "e"},
      {"A\xD9\xA1" "B", "A\xD9\xA1" "b"},                 // an Arabic-Indic digit continues the word
      {"AB\xE3\x80\x80" "CD", "Ab\xE3\x80\x80" "Cd"},   // an ideographic space ends it
      {"O\xE2\x80\x99" "BRIEN", "O\xE2\x80\x99" "Brien"},
      {"DON\xE2\x80\x99T", "Don\xE2\x80\x99t"},
      {"O'BRIEN", "O'Brien"},
      {"MCDONALD'S 3RD ST-JOHN", "McDonald's 3rd St-John"},
      {"louis xiv", "Louis XIV"},
      {"LIV", "Liv"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(InPlace(c.in, TitleCaseUtf8), c.out) << c.in;
}

TEST(TextTitleCaseUtf8, InvalidBytesAreLeftAlone) {
  // Windows-1252 text given as UTF-8: the stray byte is never rewritten.
  EXPECT_EQ(InPlace("CAF\xC9 BAR", TitleCaseUtf8), "Caf\xC9 Bar");
  EXPECT_EQ(InPlace("\xC3", TitleCaseUtf8), "\xC3");
}

TEST(TextReadRomanNumeral, TableOfCases) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"mmxxiv", 2024}, {"VX", 0},    {"XM", 0},       {"M", 1000},         {"MCMXCIV", 1994},
      {"IIII", 0},      {"IC", 0},    {"", 0},         {"xlix", 49},        {"MMMM", 4000},
      {"iv", 4},        {"CDXLIV", 444}, {"DCCCLXXXVIII", 888}, {"ABC", 0}, {"XIV ", 0},
      {"cm", 900},      {"LIV", 54},  {"MCM", 1900},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadRomanNumeral(c.text), c.value) << c.text;
  // More M's than an int can count give 0 instead of overflowing.
  EXPECT_EQ(ReadRomanNumeral(std::string(2200000, 'M').c_str()), 0);
  EXPECT_EQ(ReadRomanNumeral(std::string(2000, 'm').c_str()), 2000000);
}

TEST(TextReadDateDMY, TableOfCases) {
  const struct {
    const char* text;
    bool ok;
    int year, month, day;
  } cases[] = {
      {"25/12/2008", true, 2008, 12, 25},
      {"25 December 08", true, 2008, 12, 25},
      {"Dec 2008", true, 2008, 12, 31},
      {"2008", true, 2008, 12, 31},
      {"12/2008", true, 2008, 12, 31},
      {"31-jan-24", true, 2024, 1, 31},
      {"1.2.3", true, 2003, 2, 1},
      {"25/12/2008 and 7", true, 2008, 12, 25},  // only three items are read
      {"  feb 29 1999", true, 1999, 2, 29},
      {"30 Feb 2008", true, 2008, 2, 30},        // no calendar check
      {"0/12/2008", false, -1, 0, 0},
      {"Foo 2008", false, -1, 0, 0},
      {"Jan Feb 2008", false, -1, 0, 0},
      {"", false, -1, 0, 0},
      {"December", false, -1, 0, 0},
      {"99999999999999999999/1/1", true, 2001, 1, 0},  // a huge day saturates instead of overflowing
  };
  for (const auto& c : cases) {
    int year = -1, month = -5, day = -5;
    EXPECT_EQ(ReadDateDMY(c.text, year, month, day), c.ok) << c.text;
    EXPECT_EQ(year, c.year) << c.text;
    if (c.ok) {
      EXPECT_EQ(month, c.month) << c.text;
      if (c.day) {
        EXPECT_EQ(day, c.day) << c.text;
      }
    }
  }
}

TEST(TextCleaning, RemoveMultipleSpacesAndPunctuation) {
  EXPECT_EQ(InPlace("   a  b ", RemoveMultipleSpaces), " a b ");
  EXPECT_EQ(InPlace("a\t\tb", RemoveMultipleSpaces), "a\t\tb");
  EXPECT_EQ(InPlace("", RemoveMultipleSpaces), "");

  const struct {
    const char* in;
    char keep;
    const char* out;
  } cases[] = {
      {" St. John's - Rd ", '\'', "St John's Rd"},
      {"A&B Co.", '&', "A&B Co"},
      {"St. Mary-Ann", '-', "St Mary-Ann"},
      {"...", '\0', ""},
      {"Caf\xC3\xA9 1", '\0', "Caf 1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InPlace(c.in, [&](char* t) { RemovePunctuationForIndex(t, c.keep); }), c.out) << c.in;
}

TEST(TextCleaning, RemoveInBrackets) {
  const TextCase cases[] = {
      {"A (B (C) D) E", "A E"},
      {"A (B) C (D", "A (B) C (D"},  // the last opening bracket is never closed
      {"A (B [C] D) E", "A E"},
      {"X [Y] {Z} W", "X W"},
      {"A ) B ( C", "A ) B ( C"},
      {"(all)", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(InPlace(c.in, RemoveInBrackets), c.out) << c.in;
}

TEST(TextCleaning, StripReplaceAndPathDelimiter) {
  EXPECT_EQ(InPlace("a-b.c", [](char* t) { StripChars(t, "-."); }), "abc");
  EXPECT_EQ(InPlace("a-b.c", [](char* t) { StripChars(t, ""); }), "a-b.c");
  EXPECT_EQ(InPlace("a-b-c", [](char* t) { Replace(t, '-', '_'); }), "a_b_c");
  EXPECT_EQ(InPlace("a-b.c", [](char* t) { Replace(t, "-.", ' '); }), "a b c");

  const TextCase paths[] = {{"", ""}, {"a", "a/"}, {"a/", "a/"}, {"a\\", "a\\"}, {"/x/y", "/x/y/"}};
  for (const auto& c : paths) EXPECT_EQ(InPlace(c.in, IncludeTrailingPathDelimiter, 1), c.out) << c.in;
}

TEST(TextLatLongDist, Numbers) {
  EXPECT_EQ(LatLongDist(-33.8688, 151.2093, -33.8688, 151.2093), 0.0);
  EXPECT_DOUBLE_EQ(LatLongDist(0, 0, 0, 180), 20015.086796020572);
  EXPECT_NEAR(LatLongDist(10, 20, -10, -160), 20015.086796020572, 1e-3);
  EXPECT_NEAR(LatLongDist(-33.8688, 151.2093, -37.8136, 144.9631), 713.4274807201274, 1e-9);
  EXPECT_EQ(LatLongDist(0, 0, 0, 1e-9), 0.0);  // the cosine rounds to 1
}

TEST(TextLatLongDist, Texts) {
  const struct {
    const char* p1;
    const char* p2;
    int decimals;
    unsigned long n;
    const char* out;
  } cases[] = {
      {"-33.8688,151.2093", "-37.8136 144.9631", 2, 20, "713.43"},
      {"-33.8688,151.2093", "-37.8136 144.9631", 9, 20, "713.427481"},  // at most 6 decimals
      {"-33.8688,151.2093", "-37.8136 144.9631", 0, 20, "713"},
      {"-33.8688,151.2093", "-37.8136 144.9631", 2, 3, "713"},
      {"0,0", "0,180", 3, 20, "20015.087"},
      {"abc", "0,0", 2, 20, ""},
      {"12.5", "0,0", 2, 20, ""},   // nothing follows the latitude
      {"12.5,", "0,0", 2, 20, ""},  // no longitude
      {"0,0", "x", 2, 20, ""},
  };
  for (const auto& c : cases) {
    std::vector<char> out(c.n + 1, '#');
    LatLongDist(out.data(), c.p1, c.p2, c.decimals, c.n);
    EXPECT_EQ(std::string(out.data()), c.out) << c.p1 << " " << c.p2;
  }
}

TEST(TextIntersectionOfLines, Cases) {
  double x = -99, y = -99;
  bool on = false;
  // y = x and y = -x + 2 meet at (1, 1).
  EXPECT_TRUE(IntersectionOfLines(0, 0, 2, 2, 0, 2, 2, 0, 1e-9, 0, x, y, &on));
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, 1);
  EXPECT_TRUE(on);
  EXPECT_TRUE(IntersectionOfLines(0, 0, 0.5, 0.5, 0, 2, 2, 0, 1e-9, 0, x, y, &on));
  EXPECT_FALSE(on);
  EXPECT_TRUE(IntersectionOfLines(0, 0, 2, 2, 0, 2, 2, 0, 1e-9, 0, x, y, nullptr));

  // Two vertical lines.
  x = y = -99;
  EXPECT_FALSE(IntersectionOfLines(1, 0, 1, 5, 3, 0, 3, 5, 1e-9, 0, x, y, &on));
  EXPECT_EQ(x, -99);
  EXPECT_EQ(y, -99);

  // First vertical: x = 1 against y = 2x; on the first segment by its y extent.
  EXPECT_TRUE(IntersectionOfLines(1, 0, 1, 5, 0, 0, 2, 4, 1e-9, 0, x, y, &on));
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, 2);
  EXPECT_TRUE(on);
  // Second vertical.
  EXPECT_TRUE(IntersectionOfLines(0, 0, 2, 4, 1, 0, 1, 5, 1e-9, 0, x, y, &on));
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, 2);
  // A vertical "line" that is a single point.
  EXPECT_FALSE(IntersectionOfLines(1, 1, 1, 1, 0, 0, 2, 4, 1e-9, 0, x, y, &on));
  // Parallel lines.
  EXPECT_FALSE(IntersectionOfLines(0, 0, 1, 1, 0, 1, 1, 2, 1e-9, 0, x, y, &on));

  // Lines 5 degrees apart.
  const double c5 = std::cos(5 * 0.017453292519943295), s5 = std::sin(5 * 0.017453292519943295);
  EXPECT_FALSE(IntersectionOfLines(0, 0, 1, 0, 0, 0, c5, s5, 1e-9, 10, x, y, &on));
  EXPECT_TRUE(IntersectionOfLines(0, 0, 1, 0, 0, 0, c5, s5, 1e-9, 4, x, y, &on));
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
  // Nearly opposite directions are folded to a small angle as well.
  EXPECT_FALSE(IntersectionOfLines(0, 0, 1, 0, 0, 0, -1, 0.01, 1e-9, 1, x, y, &on));
}

}  // namespace
