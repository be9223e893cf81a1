#include "common/text/UnicodeTables.h"

#include "common/text/CharSets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring W(std::initializer_list<unsigned int> cps) {
  std::wstring s;
  for (unsigned int c : cps) s.push_back(static_cast<wchar_t>(c));
  return s;
}

unsigned int U(wchar_t c) { return static_cast<unsigned int>(c); }

std::string Hex(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Case.

TEST(UnicodeCaseTest, SimpleMappings) {
  const struct {
    unsigned int c, upper, lower;
  } cases[] = {
      {'a', 'A', 'a'},
      {'A', 'A', 'a'},
      {0xDF, 0xDF, 0xDF},        // no simple upper-case form
      {0x1E9E, 0x1E9E, 0xDF},    // capital sharp s (5.1)
      {0x01C6, 0x01C4, 0x01C6},
      {0x01C5, 0x01C4, 0x01C6},
      {0x0130, 0x0130, 0x0069},
      {0x0131, 0x0049, 0x0131},
      {0x1F80, 0x1F88, 0x1F80},
      {0xFF, 0x178, 0xFF},
      {0x3A3, 0x3A3, 0x3C3},
      {0x3C2, 0x3A3, 0x3C2},
      {0x0101, 0x0100, 0x0101},
      {0xFF41, 0xFF21, 0xFF41},
      // Above the BMP: never mapped.
      {0x10400, 0x10400, 0x10400},
      {0x10428, 0x10428, 0x10428},
      // Mappings added after 5.1 are left out: Georgian Mtavruli (11.0),
      // Cherokee small letters (8.0), U+A78D (6.0).
      {0x10D0, 0x10D0, 0x10D0},
      {0x13A0, 0x13A0, 0x13A0},
      {0x0265, 0x0265, 0x0265},
      {0xA78D, 0xA78D, 0xA78D},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(U(UnicodeToUpper(static_cast<wchar_t>(c.c))), c.upper);
    EXPECT_EQ(U(UnicodeToLower(static_cast<wchar_t>(c.c))), c.lower);
  }
  EXPECT_EQ(U(UnicodeToUpper(static_cast<wchar_t>(-1))), 0xFFFFFFFFu);
}

TEST(UnicodeCaseTest, Strings) {
  const std::wstring strasse = W({'s', 't', 'r', 'a', 0xDF, 'e'});
  EXPECT_EQ(UnicodeToUpper(strasse), L"STRASSE");
  EXPECT_EQ(UnicodeToLower(W({'S', 0x1E9E, 0x0130})), W({'s', 0xDF, 'i'}));
  std::wstring inPlace = strasse;
  UnicodeUpperCaseMe(inPlace.data());
  EXPECT_EQ(inPlace, W({'S', 'T', 'R', 'A', 0xDF, 'E'}));
  EXPECT_EQ(UnicodeToUpper(std::wstring()), L"");

  EXPECT_EQ(Utf8ToUpper("stra\xC3\x9F" "e \xC3\xA9"), "STRASSE \xC3\x89");
  EXPECT_EQ(Utf8ToUpper("m\xC4\x81ori"), "M\xC4\x80ORI");
  // Text that is not valid UTF-8 comes back unchanged.
  EXPECT_EQ(Utf8ToUpper("caf\xE9 abc"), "caf\xE9 abc");
  EXPECT_EQ(Utf8ToUpper("abc\xC3"), "abc\xC3");
  EXPECT_EQ(Utf8ToUpper(""), "");
}

TEST(UnicodeCaseTest, FoldingExamples) {
  const struct {
    std::wstring in, out;
  } cases[] = {
      {W({'A', 'b'}), L"ab"},
      {W({0xDF}), L"ss"},
      {W({0x0130}), W({0x69, 0x307})},
      {W({0x0390}), W({0x3B9, 0x308, 0x301})},
      {W({0xFB03}), L"ffi"},
      {W({0x1E9E}), L"ss"},
      {W({0x3C2}), W({0x3C3})},
      {W({0x1F88}), W({0x1F00, 0x3B9})},
      // Unicode 8.0 foldings of Cherokee are in; code points above the BMP
      // are not.
      {W({0x13F8, 0xAB70}), W({0x13F0, 0x13A0})},
      {W({0x10400}), W({0x10400})},
      // Georgian Mtavruli came with 11.0.
      {W({0x1C90}), W({0x1C90})},
      {W({'x', 0xFB03, 'Y'}), L"xffiy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.in));
    EXPECT_EQ(UnicodeCaseFold(c.in), c.out);
  }
  EXPECT_EQ(UnicodeFold(W({'A', 0xDF})), W({'A', 0xDF}));
}

TEST(UnicodeCaseTest, FoldingCounts) {
  int lengths[4] = {0, 0, 0, 0};
  for (unsigned int c = 1; c < 0x10000; ++c) {
    std::wstring folded = UnicodeCaseFold(std::wstring(1, static_cast<wchar_t>(c)));
    ASSERT_GE(folded.size(), 1u);
    ASSERT_LE(folded.size(), 3u);
    if (folded.size() > 1 || folded[0] != static_cast<wchar_t>(c)) ++lengths[folded.size()];
  }
  EXPECT_EQ(lengths[2], 88);
  EXPECT_EQ(lengths[3], 16);
  EXPECT_EQ(lengths[1], 1094);
}

// ---------------------------------------------------------------------------
// Classes.

TEST(UnicodeClassTest, ClassWords) {
  const struct {
    unsigned int c;
    unsigned int word;
  } cases[] = {
      {'A', 0 | UNICODE_ALPHABETIC | UNICODE_UPPERCASE | UNICODE_HEX_DIGIT},
      {'g', 1 | UNICODE_ALPHABETIC | UNICODE_LOWERCASE},
      {0x01C5, 2 | UNICODE_ALPHABETIC},
      {0x02B0, 3 | UNICODE_ALPHABETIC | UNICODE_LOWERCASE},
      {0x4E2D, 4 | UNICODE_ALPHABETIC},
      {0x0300, 8},
      {0x0345, 8 | UNICODE_ALPHABETIC | UNICODE_LOWERCASE},
      {'7', 16 | UNICODE_HEX_DIGIT},
      {0x2160, 17 | UNICODE_ALPHABETIC | UNICODE_UPPERCASE},
      {0xB2, 18},
      {' ', 24 | UNICODE_WHITE_SPACE},
      {0x2028, 25 | UNICODE_WHITE_SPACE},
      {0x0A, 32 | UNICODE_WHITE_SPACE},
      {0x00AD, 33 | UNICODE_DEFAULT_IGNORABLE},
      {0xE000, 34},
      {0xD800, 35},
      {'-', 40},
      {'(', 41},
      {'_', 43},
      {'!', 44},
      {0xAB, 45},
      {'+', 48},
      {'$', 49},
      {'^', 50},
      {0xA9, 51},
      {0xFDD0, UNICODE_NONCHARACTER},
      {0xFFFF, UNICODE_NONCHARACTER},
      // Unassigned, also where a later version assigned something.
      {0x0378, 0},
      {0x0870, 0},
      {0x2065, 0},
      {0x10400, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(UnicodeClassWord(static_cast<wchar_t>(c.c)), c.word);
  }
}

TEST(UnicodeClassTest, Predicates) {
  using Pred = bool (*)(wchar_t);
  const struct {
    const char* name;
    Pred pred;
    std::initializer_list<unsigned int> yes, no;
  } cases[] = {
      {"space", UnicodeIsSpace,
       {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x2028, 0x3000},
       {'a', 0x200B, 0x08, 0x10400}},
      {"xdigit", UnicodeIsXdigit, {'0', '9', 'a', 'F', 0xFF21, 0xFF10}, {'G', 'g', 0x47, 0x660}},
      {"digit", UnicodeIsDigit, {'0', '9', 0x660, 0xFF10}, {0xB2, 'a', 0x2160, 0x10400, 0x378}},
      {"alpha", UnicodeIsAlpha, {'a', 'Z', 0xE9, 0x2160, 0x0345, 0x4E2D}, {'1', '_', 0xD7, 0x10400}},
      {"alnum", UnicodeIsAlnum, {'a', '1', 0x660, 0x2160}, {'_', ' ', 0xB2}},
      {"upper", UnicodeIsUpper, {'A', 0xC0, 0x1E9E, 0x2160}, {'a', 0x01C5, '1', 0x10400}},
      {"lower", UnicodeIsLower, {'a', 0xDF, 0x131, 0x1F80}, {'A', 0x01C5, 0x10428}},
      {"punct", UnicodeIsPunct, {'!', '-', '(', ')', '_', 0xAB, 0xBB, 0x3001}, {'$', '+', '^', 'a', 0xA9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (unsigned int y : c.yes) EXPECT_TRUE(c.pred(static_cast<wchar_t>(y))) << std::hex << y;
    for (unsigned int n : c.no) EXPECT_FALSE(c.pred(static_cast<wchar_t>(n))) << std::hex << n;
  }
}

// ---------------------------------------------------------------------------
// Accents.

TEST(UnicodeAccentTest, WideTable) {
  const struct {
    unsigned int c, base;
  } cases[] = {
      {0xC5, 'A'},     {0x212B, 'A'},   {0x1F80, 0x3B1}, {0x0419, 0x418},
      {0x2126, 0x3A9}, {0x212A, 'K'},   {0x01D5, 'U'},   {0x0451, 0x435},
      {0x0101, 'a'},   {0x014C, 'O'},   {0x1EA0, 'A'},   {0x1E9B, 0x17F},
      {0x0110, 'D'},   {0x0111, 'd'},   {0x0126, 'H'},   {0x0127, 'h'},
      {0x0141, 'L'},   {0x0142, 'l'},   {0x0166, 'T'},   {0x0167, 't'},
      {0x01C4, 0x1F1}, {0x01C5, 0x1F2}, {0x01C6, 0x1F3}, {0x1FBE, 0x3B9},
      // Left alone.
      {0x1F88, 0x1F88}, {0x1FBC, 0x1FBC}, {0x1FFC, 0x1FFC}, {0x0374, 0x0374},
      {0x037E, 0x037E}, {0x0385, 0x0385}, {0x1FED, 0x1FED}, {0x1FFD, 0x1FFD},
      {0xD8, 0xD8},     {0xD7, 0xD7},     {0xF7, 0xF7},     {0xC6, 0xC6},
      {'a', 'a'},       {0x0340, 0x0340}, {0x2000, 0x2000}, {0x1D400, 0x1D400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(U(UnicodeRemoveAccents(static_cast<wchar_t>(c.c))), c.base);
  }
  const std::wstring text = W({'M', 0x101, 'o', 'r', 'i', ' ', 0x1F88, 0xD8});
  const std::wstring expect = W({'M', 'a', 'o', 'r', 'i', ' ', 0x1F88, 0xD8});
  EXPECT_EQ(UnicodeRemoveAccents(text), expect);
  std::wstring inPlace = text;
  UnicodeRemoveAccentsMe(inPlace.data());
  EXPECT_EQ(inPlace, expect);
}

TEST(UnicodeAccentTest, Windows1252Tables) {
  EXPECT_EQ(Hex(RemoveAccents1252("\xC6r\xF8 \xD1" "and\xFA")), Hex("\xC6r\xF8 Nandu"));
  EXPECT_EQ(Hex(UnicodeRemoveAccents(std::string("\xC6r\xF8 \xD1" "and\xFA"))), Hex("\xC6r\xF8 Nandu"));
  EXPECT_EQ(Hex(RemoveAccents1252("\x8A\x9A\x8E\x9E\x9F\xFF\xD0\xF0\xC7\xDD")), Hex("SsZzYyDdCY"));
  // Letters without an ASCII base and the other signs stay.
  const std::string kept = "\xC6\xE6\xD8\xF8\xDF\xDE\xFE\x8C\x9C\xB5\xD7\xF7\x83\x80";
  EXPECT_EQ(Hex(RemoveAccents1252(kept)), Hex(kept));

  // Upper and lower: every mapping agrees with the wide tables, and exists
  // only where both characters are in the code page.
  int upperCount = 0;
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    wchar_t cp = CharAnsiToWide(static_cast<unsigned char>(b));
    auto check = [&](const std::string& mapped, wchar_t expected) {
      wchar_t got = CharAnsiToWide(static_cast<unsigned char>(mapped[0]));
      char dummy;
      if (CharWideToAnsi(dummy, expected))
        EXPECT_EQ(U(got), U(expected)) << b;
      else
        EXPECT_EQ(mapped, one) << b;
    };
    check(ToUpper1252(one), UnicodeToUpper(cp));
    check(ToLower1252(one), UnicodeToLower(cp));
    if (ToUpper1252(one) != one) ++upperCount;
  }
  EXPECT_EQ(upperCount, 26 + 4 + 30);  // a-z; š œ ž ÿ; à to þ without ÷
  EXPECT_EQ(Hex(ToUpper1252("stra\xDF" "e \x9A\x9C\x9E\xFF\xE0\xFE\xB5\xF7")), Hex("STRA\xDF" "E \x8A\x8C\x8E\x9F\xC0\xDE\xB5\xF7"));
  EXPECT_EQ(Hex(ToLower1252("ABC \x8A\x8C\x8E\x9F\xC0\xDE\xD7")), Hex("abc \x9A\x9C\x9E\xFF\xE0\xFE\xD7"));
}

TEST(UnicodeAccentTest, Utf8InPlace) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"M\xC4\x81ori \xC5\x8Ctautahi", "Maori Otautahi"},
      {"\xC3\x86r\xC3\xB8", "\xC3\x86ro"},
      {"\xC3\x98rsted", "Orsted"},
      {"\xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC\xC3\xBF\xC3\xA7\xC3\xB1", "aeiouycn"},
      {"\xC4\x90\xC4\xA6\xC4\xB1\xC4\xBF\xC5\x80\xC5\x81\xC5\x82\xC5\x89\xC5\xA6\xC5\xBF", "DHiLlLlnTs"},
      {"\xE1\xB8\x80\xE1\xBA\x9A\xE1\xBA\x9B\xE1\xBB\xB9", "Aasy"},
      // No ASCII base: AE with macron, ezh with caron, ß, Ð, ×.
      {"\xC7\xA2\xC7\xAF\xC3\x9F\xC3\x90\xC3\x97", "\xC7\xA2\xC7\xAF\xC3\x9F\xC3\x90\xC3\x97"},
      // Outside the two tables: Cyrillic, Greek and U+1F00.
      {"\xD0\x99\xCE\xAC\xE1\xBC\x80", "\xD0\x99\xCE\xAC\xE1\xBC\x80"},
      // Not UTF-8: passes unchanged, sequences cut short are left.
      {"caf\xE9", "caf\xE9"},
      {"\xC3", "\xC3"},
      {"x\xC3" "A", "x\xC3" "A"},
      {"\xE1\xB8", "\xE1\xB8"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.in));
    std::string s = c.in;
    Utf8RemoveAccentsMe(s);
    EXPECT_EQ(Hex(s), Hex(c.out));
    char buf[64];
    snprintf(buf, sizeof buf, "%s", c.in.c_str());
    Utf8RemoveAccentsMe(buf);
    EXPECT_EQ(Hex(buf), Hex(c.out));
  }
  // The string form reads the whole string and stops at its end.
  std::string withNul("\xC3\xA9\0\xC3\xA8", 5);
  Utf8RemoveAccentsMe(withNul);
  EXPECT_EQ(withNul, std::string("e\0e", 3));
  std::string cut("ab\xC3\xA9", 3);
  Utf8RemoveAccentsMe(cut);
  EXPECT_EQ(Hex(cut), Hex("ab\xC3"));
}

}  // namespace

namespace {

// Random UTF-8-like texts in allocations of exactly their size: both forms
// of the in-place accent removal agree and stay inside the text.
TEST(UnicodeAccentTest, Utf8InPlaceRandomTexts) {
  unsigned int seed = 777;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const unsigned char pool[] = {'a', 0x80, 0x81, 0xA9, 0xBF, 0xC3, 0xC4, 0xC8, 0xC9, 0xE1, 0xB8, 0xBB, 0xBC};
  for (int round = 0; round < 3000; ++round) {
    size_t len = next() % 8;
    std::vector<char> z(len + 1, 0);
    for (size_t i = 0; i < len; ++i) z[i] = static_cast<char>(pool[next() % sizeof pool]);
    std::string s(z.data(), len);
    Utf8RemoveAccentsMe(s);
    Utf8RemoveAccentsMe(z.data());
    EXPECT_EQ(Hex(std::string(z.data())), Hex(s));
  }
}

}  // namespace
