/*
 * Checks the phonetic coders against tables of words and expected codes. The coders that write
 * text run through one helper, which gives them a buffer of the smallest permitted size and
 * returns the result as a string; the packed Soundex is compared directly as a number. Many rows
 * exist for one rule or edge, such as a zero length, an empty word, leading blanks or a digit in
 * the word.
 */
#include "common/text/Phonetic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// n is the greatest code length, not the length of the word; the buffer gets one byte more for the
// terminator.
struct CodeCase {
  const char* word;
  unsigned long n;
  const char* expected;
};

// Runs a coder into a buffer of exactly n + 1 bytes (so ASan sees any overrun)
// and checks that nothing lies beyond the terminator.
template <class Coder>
std::string Code(Coder coder, const char* word, unsigned long n) {
  std::unique_ptr<char[]> buf(new char[n + 1]);
  // The filler is not zero, so a coder that forgets its terminator cannot pass by finding a zero
  // byte already there.
  std::memset(buf.get(), '#', n + 1);
  coder(buf.get(), word, n);
  const std::string out(buf.get());
  // EXPECT rather than ASSERT, because the fatal form needs a function returning void.
  EXPECT_LE(out.size(), n) << word;
  return out;
}

TEST(PhoneticSoundex, TableOfCases) {
  // Tymczak shows both merging and parting: c and z share one 2, then the vowel lets k add
  // another, giving T522. Washington has five digits, 25235, so n = 7 adds one '0'.
  const CodeCase cases[] = {
      {"Robert", 4, "R163"},   {"Rupert", 4, "R163"},   {"Ashcraft", 4, "A261"},
      {"Tymczak", 4, "T522"},  {"Pfister", 4, "P236"},  {"Lee", 4, "L000"},
      {"O'Brien", 4, "O165"},  {"  \tRobert", 4, "R163"}, {"Robert", 1, "R"},
      {"Robert", 0, ""},       {"1Robert", 4, ""},      {"\xC9mile", 4, ""},
      {"", 4, ""},             {"Bobby", 4, "B100"},    {"Abba", 4, "A100"},
      {"Tomtom", 4, "T535"},   {"Sachs", 4, "S200"},    {"Robert", 7, "R163000"},
      {"Washington", 7, "W252350"},
      {"Bhb", 4, "B000"},      // equal codes separated only by H count once
      {"Bab", 4, "B100"},      // a vowel between them makes them count twice
  };
  for (const auto& c : cases) EXPECT_EQ(Code(Soundex, c.word, c.n), c.expected) << c.word << " n " << c.n;
}

TEST(PhoneticSoundex2, TableOfCases) {
  // Lee has no digits, so just the letter number remains: 12 << 9 is 6144.
  EXPECT_EQ(Soundex2("Robert"), 9331);
  EXPECT_EQ(Soundex2("Lee"), 6144);
  EXPECT_EQ(Soundex2("robert"), 9331);
  EXPECT_EQ(Soundex2(" Robert"), 0);
  EXPECT_EQ(Soundex2("1A"), 0);
  EXPECT_EQ(Soundex2(""), 0);
  EXPECT_EQ(Soundex2("Ashcraft"), (1 << 9) + (2 << 6) + (6 << 3) + 1);
  // The largest letter number with runs of equal letters, each run counting once.
  EXPECT_EQ(Soundex2("Zrrrrmmmlll"), (26 << 9) + (6 << 6) + (5 << 3) + 4);
}

TEST(PhoneticNysiis, TableOfCases) {
  // MACDONALD appears with n = 6, 8 and 0 to cover the cut, the full code and the empty one.
  // JOHNSON shows the H taking the A made from the O before it, so that the two merge into JANSAN.
  const CodeCase cases[] = {
      {"MACDONALD", 6, "MCDANA"}, {"KNIGHT", 6, "NAT"},     {"SCHMIDT", 6, "SNAD"},
      {"PHILLIPS", 6, "FALAP"},   {"WRIGHT", 6, "RAT"},     {"JOHNSON", 6, "JANSAN"},
      {"EVANS", 6, "EVAN"},       {"BARRY", 6, "BARY"},     {"FELIX", 6, "FALCX"},
      {"JONES", 6, "JAN"},        {"SS", 6, "S"},           {"macdonald", 6, "MCDANA"},
      {"  O'NEIL", 8, "ONAL"},    {"SMITH2", 6, ""},        {"-'", 6, ""},
      {"", 6, ""},                {"MACDONALD", 8, "MCDANALD"}, {"MACDONALD", 0, ""},
      {"PFEIFFER", 8, "FAFAR"},  {"SCH", 6, "S"},        {"ASH", 6, "AS"},
      {"KAY", 6, "CY"},           {"MCKEE", 6, "MCY"},
  };
  for (const auto& c : cases) EXPECT_EQ(Code(Nysiis, c.word, c.n), c.expected) << c.word << " n " << c.n;
}

TEST(PhoneticNysiis, DigitsOnlyCountWithinTheFirst51Characters) {
  // The 1 stands just past the last character read, so the word is coded and its run of B
  // collapses to one. With 50 letters the 1 is the last character read and empties the code.
  const std::string longWord = std::string(51, 'B') + "1";
  EXPECT_EQ(Code(Nysiis, longWord.c_str(), 8), "B");
  EXPECT_EQ(Code(Nysiis, (std::string(50, 'B') + "1").c_str(), 8), "");
}

TEST(PhoneticMetaphone, TableOfCases) {
  // WHY gives an empty code from a word of letters alone: W and H need a vowel after them, Y is
  // not one, and the final Y has nothing after it.
  const CodeCase cases[] = {
      {"THOMPSON", 4, "0MPS"}, {"KNIGHT", 4, "NT"},      {"WRIGHT", 4, "WT"},
      {"SCHMIDT", 4, "SKMT"},  {"CHRISTINE", 4, "KRST"}, {"XAVIER", 4, "SFR"},
      {"DODGE", 4, "TJ"},      {"PHILIP", 4, "FLP"},     {"SMITH", 4, "SM0"},
      {"BOMB", 4, "BM"},       {"ACCEPT", 4, "AKPT"},    {"thomas", 4, "0MS"},
      {"X", 4, "X"},           {"x", 0, ""},             {"AE", 4, "E"},
      {"", 4, ""},             {"knight", 4, "KNT"},     // beginnings apply to capitals only
      {"GNOME", 4, "NM"},      {"PNEUMA", 4, "NM"},      {"AXE", 4, "AKS"},
      {"AXE", 2, "AK"},        // the S of an X only where there is room
      {"SCIENCE", 4, "SNS"},   {"CIAO", 4, "X"},         {"BATCH", 4, "BX"},
      {"ACHE", 4, "AX"},       {"CHAOS", 4, "XS"},       {"NATION", 4, "NXN"},
      {"SHIP", 4, "XP"},       {"WHY", 4, ""},           {"YES", 4, "YS"},
      {"VIEW", 4, "F"},        {"LAUGH", 4, "L"},        {"SIGN", 4, "SN"},
      {"GIRL", 4, "JRL"},      {"GEM", 4, "JM"},         {"HOUSE", 4, "HS"},
      {"QUAY", 4, "K"},        {"ZOO", 4, "S"},          {"O'NEIL", 4, "ONL"},
      {"THOMPSON", 10, "0MPSN"},
  };
  for (const auto& c : cases) EXPECT_EQ(Code(Metaphone, c.word, c.n), c.expected) << c.word << " n " << c.n;
}

}  // namespace
