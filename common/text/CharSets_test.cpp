#include "common/text/CharSets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// g++ 12 at -O2 gives a false -Wrestrict on std::string concatenation of literals.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace {

std::wstring W(std::initializer_list<unsigned int> cps) {
  std::wstring s;
  for (unsigned int c : cps) s.push_back(static_cast<wchar_t>(c));
  return s;
}

// Hex text of bytes, for readable failures.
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
// UTF-8 decoding.

struct DecodeCase {
  const char* bytes;
  bool ok;
  unsigned int cp;
  int length;  // bytes consumed on success
};

TEST(Utf8DecodeTest, SequencesAndInvalidForms) {
  const DecodeCase cases[] = {
      {"A", true, 0x41, 1},
      {"\xC3\xA9", true, 0xE9, 2},
      {"\xE2\x82\xAC", true, 0x20AC, 3},
      {"\xF0\x9F\x98\x80", true, 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
      // Overlong forms and encoded surrogates give the value computed.
      {"\xC0\x80", true, 0, 2},
      {"\xC1\xBF", true, 0x7F, 2},
      {"\xE0\x80\x80", true, 0, 3},
      {"\xED\xA0\x80", true, 0xD800, 3},
      {"\xED\xBF\xBF", true, 0xDFFF, 3},
      // Above U+10FFFF.
      {"\xF4\x90\x80\x80", false, 0, 0},
      {"\xF7\xBF\xBF\xBF", false, 0, 0},
      // Bad lead bytes.
      {"\x80", false, 0, 0},
      {"\xBF", false, 0, 0},
      {"\xF8\x88\x80\x80\x80", false, 0, 0},
      {"\xFF", false, 0, 0},
      // Missing continuation bytes: cut short by the terminator or a letter.
      {"\xC3", false, 0, 0},
      {"\xE2\x82", false, 0, 0},
      {"\xF0\x9F\x98", false, 0, 0},
      {"\xC3" "A", false, 0, 0},
      {"\xE2\x82" "A", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    const char* pos = c.bytes;
    unsigned int cp = 0xDEAD;
    EXPECT_EQ(Utf8Decode(cp, pos), c.ok);
    if (c.ok) {
      EXPECT_EQ(cp, c.cp);
      EXPECT_EQ(pos, c.bytes + c.length);
    } else {
      EXPECT_EQ(cp, 0xDEADu) << "nothing is stored on failure";
      EXPECT_EQ(pos, c.bytes) << "the position stays on failure";
    }
  }
}

TEST(Utf8DecodeTest, NextCharForms) {
  const char* text = "\xC3\xA9\xE4\xB8\xAD\xFF" "A";
  const char* pos = text;
  wchar_t w = 0;
  ASSERT_TRUE(NextUtf8Char(w, pos));
  EXPECT_EQ(w, 0xE9);

  std::wstring ws = L"xyz";
  const char* pos2 = text;
  ASSERT_TRUE(NextUtf8Char(ws, pos2));
  EXPECT_EQ(ws, W({0xE9}));

  // Into Windows-1252: a character it lacks moves the position past it.
  char c = 'q';
  ASSERT_FALSE(NextUtf8Char(c, pos));
  EXPECT_EQ(pos, text + 5);
  EXPECT_EQ(c, 'q');
  // An invalid sequence leaves the position.
  ASSERT_FALSE(NextUtf8Char(c, pos));
  EXPECT_EQ(pos, text + 5);

  // Tolerant form: the invalid byte is its own value, one byte on.
  EXPECT_EQ(NextUtf8Char(pos), 0xFFu);
  EXPECT_EQ(NextUtf8Char(pos), unsigned('A'));
  EXPECT_EQ(*pos, 0);

  const char* euro = "\xE2\x82\xAC";
  ASSERT_TRUE(NextUtf8Char(c, euro));
  EXPECT_EQ(static_cast<unsigned char>(c), 0x80);
}

struct ReadCase {
  const char* bytes;
  bool strictOk;
  std::wstring strict;    // what the strict reader leaves
  std::wstring tolerant;  // what the tolerant reader gives
};

TEST(ReadUtf8StringTest, StrictAndTolerant) {
  const ReadCase cases[] = {
      {"", true, L"", L""},
      {"plain", true, L"plain", L"plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC", true, W({'c', 'a', 'f', 0xE9, ' ', 0x20AC}),
       W({'c', 'a', 'f', 0xE9, ' ', 0x20AC})},
      {"\xF0\x9F\x98\x80", true, W({0x1F600}), W({0x1F600})},
      {"\xC0\x80" "x", true, W({0, 'x'}), W({0, 'x'})},
      {"\xED\xA0\x80", true, W({0xD800}), W({0xD800})},
      // Out of range: four characters of the bytes' own values.
      {"\xF4\x90\x80\x80", false, L"", W({0xF4, 0x90, 0x80, 0x80})},
      // A text that ends inside a sequence.
      {"ab\xC3", false, L"ab", W({'a', 'b', 0xC3})},
      // Windows-1252 bytes, not UTF-8.
      {"Caf\xE9!", false, L"Caf", W({'C', 'a', 'f', 0xE9, '!'})},
      {"\x80\xBF", false, L"", W({0x80, 0xBF})},
      // Decoding goes on at the byte after an invalid one.
      {"\xE2\xC3\xA9", false, L"", W({0xE2, 0xE9})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    std::wstring out = L"old";
    EXPECT_EQ(ReadUtf8String(out, c.bytes), c.strictOk);
    EXPECT_EQ(out, c.strict);
    ReadUtf8StringTolerant(out, c.bytes);
    EXPECT_EQ(out, c.tolerant);
    EXPECT_EQ(Utf8ToWide(c.bytes), c.tolerant);
  }
}

TEST(ReadUtf8StringTest, LimitedLength) {
  std::wstring out;
  EXPECT_TRUE(ReadUtf8String(out, "abcdef", 3));
  EXPECT_EQ(out, L"abc");
  EXPECT_TRUE(ReadUtf8String(out, "ab\0cd", 5));
  EXPECT_EQ(out, L"ab");
  EXPECT_TRUE(ReadUtf8String(out, "\xC3\xA9z", 2));
  EXPECT_EQ(out, W({0xE9}));
  // A sequence that would run past the limit is cut short: invalid, and
  // nothing beyond the limit is read.
  char buf[3] = {'a', '\xC3', '\xA9'};
  EXPECT_FALSE(ReadUtf8String(out, buf, 2));
  EXPECT_EQ(out, L"a");
  std::string narrow;
  EXPECT_FALSE(ReadUtf8String(narrow, buf, 2));
  EXPECT_EQ(narrow, "a");
  EXPECT_TRUE(ReadUtf8String(narrow, buf, 3));
  EXPECT_EQ(narrow, "a\xE9");
}

TEST(ReadUtf8StringTest, Utf8ToWideReadsWholeString) {
  std::string s("a\0\xC3\xA9", 4);
  EXPECT_EQ(Utf8ToWide(s), W({'a', 0, 0xE9}));
  EXPECT_EQ(Utf8ToWide(std::string("\xC3")), W({0xC3}));
}

struct Read1252Case {
  const char* bytes;
  bool strictOk;
  std::string strict;
  std::string tolerant;
};

TEST(ReadUtf8StringTest, IntoWindows1252) {
  const Read1252Case cases[] = {
      {"", true, "", ""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8", true, "caf\xE9 \x80 \x9F", "caf\xE9 \x80 \x9F"},
      // U+0081 exists only as an unassigned byte: lacking, so 0x7F.
      {"a\xC2\x81" "b", false, "a", "a\x7F" "b"},
      // A character outside the code page.
      {"x\xE4\xB8\xAD", false, "x", "x\x7F"},
      // Bytes that start no sequence are copied unchanged.
      {"caf\xE9", false, "caf", "caf\xE9"},
      {"\xC3", false, "", "\xC3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    std::string out = "old";
    EXPECT_EQ(ReadUtf8String(out, c.bytes), c.strictOk);
    EXPECT_EQ(Hex(out), Hex(c.strict));
    ReadUtf8StringTolerant(out, c.bytes);
    EXPECT_EQ(Hex(out), Hex(c.tolerant));
  }
}

TEST(Utf8ToUtf16Test, SurrogatePairsAndInvalidBytes) {
  std::wstring out;
  EXPECT_TRUE(Utf8ToUtf16(out, "a\xF0\x9F\x98\x80\xC3\xA9", false));
  EXPECT_EQ(out, W({'a', 0xD83D, 0xDE00, 0xE9}));
  EXPECT_TRUE(Utf8ToUtf16(out, "\xF4\x8F\xBF\xBF", false));
  EXPECT_EQ(out, W({0xDBFF, 0xDFFF}));

  EXPECT_FALSE(Utf8ToUtf16(out, "ab\xE9" "c", false));
  EXPECT_EQ(out, L"ab");
  EXPECT_TRUE(Utf8ToUtf16(out, "ab\xE9" "c", true));
  EXPECT_EQ(out, W({'a', 'b', 0xE9, 'c'}));
  EXPECT_TRUE(Utf8ToUtf16(out, "", false));
  EXPECT_TRUE(out.empty());
}

// ---------------------------------------------------------------------------
// Encoding.

TEST(Utf8EncodeTest, OneCodePoint) {
  const struct {
    unsigned int cp;
    const char* bytes;
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD800, "\xED\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    char buf[8];
    std::memset(buf, 'z', sizeof buf);
    int n = WideCharToUtf8(buf, static_cast<wchar_t>(c.cp));
    EXPECT_EQ(std::string(buf, n), std::string(c.bytes));
    EXPECT_EQ(buf[n], 'z') << "no terminator is written";
  }
  char buf[4];
  EXPECT_EQ(WideCharToUtf8(buf, static_cast<wchar_t>(-1)), 0);
}

TEST(Utf8EncodeTest, WideTextsAndSurrogates) {
  const struct {
    std::wstring wide;
    const char* bytes;
  } cases[] = {
      {L"", ""},
      {W({'a', 0xE9, 0x20AC}), "a\xC3\xA9\xE2\x82\xAC"},
      {W({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
      {W({0xD83D}), "\xED\xA0\xBD"},                      // lone high
      {W({0xDE00, 'x'}), "\xED\xB8\x80x"},                // lone low
      {W({0xD83D, 'x'}), "\xED\xA0\xBDx"},                // high without low
      {W({0xDE00, 0xD83D}), "\xED\xB8\x80\xED\xA0\xBD"},  // wrong order
      {W({0x1F600}), "\xF0\x9F\x98\x80"},
      {W({'a', 0x110000, 'b'}), "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    EXPECT_EQ(Hex(WideToUtf8(c.wide)), Hex(c.bytes));
    EXPECT_EQ(Hex(WideToUtf8(c.wide.c_str())), Hex(c.bytes));
    EXPECT_EQ(Hex(ToUtf8IfWide(c.wide)), Hex(c.bytes));
    EXPECT_EQ(Hex(StringToUtf8(c.wide)), Hex(c.bytes));
  }
  // A lone surrogate survives the way back through the strict reader.
  std::wstring back;
  EXPECT_TRUE(ReadUtf8String(back, WideToUtf8(W({0xD83D, 'x'})).c_str()));
  EXPECT_EQ(back, W({0xD83D, 'x'}));
  // The pointer form stops at the terminator, the string form does not.
  EXPECT_EQ(WideToUtf8(std::wstring(L"a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(WideToUtf8(static_cast<const wchar_t*>(nullptr)), "");
}

TEST(Utf8EncodeTest, ByteTextsAndDestinations) {
  EXPECT_EQ(ToUtf8IfWide("caf\xE9"), "caf\xE9");
  EXPECT_EQ(ToUtf8IfWide(std::string("caf\xE9")), "caf\xE9");
  EXPECT_EQ(StringToUtf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(StringToUtf8(std::string("\x80")), "\xE2\x82\xAC");

  std::string narrow;
  ToUtf8IfDestNotWide(narrow, W({0xE9}));
  EXPECT_EQ(narrow, "\xC3\xA9");
  std::wstring wide;
  ToUtf8IfDestNotWide(wide, W({0xE9}));
  EXPECT_EQ(wide, W({0xE9}));
}

TEST(Utf32ToUtf16Test, PairsAndLimits) {
  const struct {
    unsigned int cp;
    std::wstring units;
  } cases[] = {
      {0x41, W({0x41})},
      {0xFFFF, W({0xFFFF})},
      {0x10000, W({0xD800, 0xDC00})},
      {0x1F600, W({0xD83D, 0xDE00})},
      {0x10FFFE, W({0xDBFF, 0xDFFE})},
      {0x10FFFF, L""},
      {0x200000, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    std::wstring out = L"old";
    Utf32ToUtf16(out, c.cp);
    EXPECT_EQ(out, c.units);
  }
  const unsigned int cps[] = {0x41, 0x10000, 0x10FFFF, 0x20AC, 0};
  std::wstring out = L"old";
  Utf32ToUtf16(out, cps);
  EXPECT_EQ(out, W({0x41, 0xD800, 0xDC00, 0x20AC}));
  Utf32ToWide(out, 0x1F600);
  EXPECT_EQ(out, W({0x1F600}));
}

// ---------------------------------------------------------------------------
// Windows-1252.

TEST(Windows1252Test, CodePageBothWays) {
  // The high range of the code page, with its five unassigned bytes.
  const unsigned int high[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
  };
  int assigned = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    unsigned int expect = (b >= 0x80 && b <= 0x9F) ? high[b - 0x80] : unsigned(b);
    wchar_t cp = CharAnsiToWide(static_cast<unsigned char>(b));
    EXPECT_EQ(static_cast<unsigned int>(cp), expect);
    char back = 'q';
    bool isUnassigned = (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D);
    EXPECT_EQ(CharWideToAnsi(back, cp), !isUnassigned);
    if (isUnassigned) {
      EXPECT_EQ(back, 'q');
    } else {
      EXPECT_EQ(static_cast<unsigned char>(back), b);
    }
    if (b >= 0x80 && b <= 0x9F && !isUnassigned) ++assigned;
  }
  EXPECT_EQ(assigned, 27);
  // Every C1 control is refused, and so is anything else outside the page.
  for (unsigned int cp : {0x80u, 0x81u, 0x9Fu, 0x100u, 0x20ADu, 0x1F600u, 0xFFFFFFFFu}) {
    char c = 'q';
    EXPECT_FALSE(CharWideToAnsi(c, static_cast<wchar_t>(cp))) << cp;
    EXPECT_EQ(c, 'q');
  }
}

TEST(Windows1252Test, WideToAnsiForms) {
  const std::wstring text = W({'a', 0x20AC, 0x81, 0xE9, 0x4E2D});
  EXPECT_EQ(Hex(WideToAnsi(text, '?')), Hex("a\x80?\xE9?"));
  EXPECT_EQ(Hex(WideToAnsi(text.c_str(), '?')), Hex("a\x80?\xE9?"));
  EXPECT_FALSE(CanWideToAnsi(text.c_str()));
  EXPECT_TRUE(CanWideToAnsi(W({'a', 0x20AC, 0xFF}).c_str()));

  char buf[8];
  std::memset(buf, 'z', sizeof buf);
  EXPECT_FALSE(WideToAnsi(buf, text.c_str()));
  EXPECT_EQ(std::string(buf, 3), "a\x80z") << "the bytes before the failure, no terminator";
  EXPECT_TRUE(WideToAnsi(buf, W({0x178, 'b'}).c_str()));
  EXPECT_STREQ(buf, "\x9F" "b");
  EXPECT_TRUE(WideToAnsi(buf, L""));
  EXPECT_STREQ(buf, "");

  std::string s = "old";
  EXPECT_FALSE(WideToAnsi(s, text));
  EXPECT_EQ(Hex(s), Hex("a\x80"));
  EXPECT_TRUE(WideToAnsi(s, W({0xE9, 0x2122})));
  EXPECT_EQ(Hex(s), Hex("\xE9\x99"));
  EXPECT_TRUE(WideToAnsi(s, L""));
  EXPECT_TRUE(s.empty());
}

TEST(Windows1252Test, AnsiToWideForms) {
  const std::wstring expect = W({'a', 0x20AC, 0x81, 0xE9});
  EXPECT_EQ(AnsiToWide("a\x80\x81\xE9"), expect);
  EXPECT_EQ(AnsiToWide(std::string("a\x80\x81\xE9")), expect);
  EXPECT_EQ(AnsiToWide("a\0\x80", 3), W({'a', 0, 0x20AC}));
  wchar_t buf[8];
  AnsiToStringC(buf, "\x9C" "x");
  EXPECT_EQ(std::wstring(buf), W({0x153, 'x'}));
}

TEST(Windows1252Test, ToUtf8InString) {
  EXPECT_EQ(Windows1252ToUtf8(std::string("caf\xE9 \x80 \x81!")), "caf\xC3\xA9 \xE2\x82\xAC \xC2\x81!");
  EXPECT_EQ(Windows1252ToUtf8(std::string("plain")), "plain");
  EXPECT_EQ(Windows1252ToUtf8(std::string()), "");
}

TEST(Windows1252Test, ToUtf8InCallerBuffer) {
  const struct {
    const char* text;
    unsigned long size;
    const char* result;
  } cases[] = {
      {"a\xE9", 16, "a\xC3\xA9"},
      {"\x80\xE9", 16, "\xE2\x82\xAC\xC3\xA9"},
      {"\x80\xE9", 3, "\x80\xE9"},            // no room at all
      {"\x80\xE9", 4, "\x80\xC3\xA9"},        // the euro does not fit, the e-acute does
      {"\x80\xE9", 5, "\xE2\x82\xAC\xE9"},    // the euro fits, then no room is left
      {"\x80\xE9", 6, "\xE2\x82\xAC\xC3\xA9"},  // exactly enough
      {"", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.text) + " size " + std::to_string(c.size));
    char buf[32];
    std::memset(buf, '#', sizeof buf);
    std::strcpy(buf, c.text);
    EXPECT_TRUE(Windows1252ToUtf8(buf, c.size));
    EXPECT_EQ(Hex(buf), Hex(c.result));
    for (size_t i = c.size; i < sizeof buf; ++i) {
      if (i > std::strlen(c.text)) {
        ASSERT_EQ(buf[i], '#') << "written past size at " << i;
      }
    }
  }
  // A text without a terminator inside the buffer is left alone.
  char raw[2] = {'\xE9', '\xE9'};
  EXPECT_TRUE(Windows1252ToUtf8(raw, 2));
  EXPECT_EQ(raw[0], '\xE9');
  EXPECT_EQ(raw[1], '\xE9');
}

TEST(Ucs2Test, BothByteOrders) {
  EXPECT_EQ(UnicodeToUCS2LE(W({0x41, 0x20AC})), std::string("\x41\x00\xAC\x20", 4));
  EXPECT_EQ(UnicodeToUCS2BE(W({0x41, 0x20AC})), std::string("\x00\x41\x20\xAC", 4));
  EXPECT_EQ(UnicodeToUCS2LE(W({0x41, 0x20AC}).c_str()), std::string("\x41\x00\xAC\x20", 4));
  // Byte text: each byte's own value (ISO-8859-1).
  EXPECT_EQ(UnicodeToUCS2BE(std::string("\x41\x80")), std::string("\x00\x41\x00\x80", 4));
  EXPECT_EQ(UnicodeToUCS2LE("\x41\x80"), std::string("\x41\x00\x80\x00", 4));
  EXPECT_EQ(UnicodeToUCS2BE("\x41\x80"), std::string("\x00\x41\x00\x80", 4));
  // Only the low 16 bits of a supplementary code point.
  EXPECT_EQ(UnicodeToUCS2LE(W({0x1F600})), std::string("\x00\xF6", 2));
  EXPECT_EQ(UnicodeToUCS2BE(std::wstring()), "");
}

// ---------------------------------------------------------------------------
// Byte-level tests and detection.

TEST(Utf8BytesTest, ClassesLengthAndStepping) {
  for (int b = 0; b < 256; ++b) {
    auto c = static_cast<unsigned char>(b);
    EXPECT_EQ(Utf8IsSingle(c), b < 0x80) << b;
    EXPECT_EQ(Utf8IsContinue(c), b >= 0x80 && b <= 0xBF) << b;
    EXPECT_EQ(Utf8IsLead(c), b >= 0xC2 && b <= 0xF4) << b;
  }
  EXPECT_EQ(Utf8Strlen("\xC3\xA9"), 1u);
  EXPECT_EQ(Utf8Strlen("a\xE2\x82\xAC\xF0\x9F\x98\x80"), 3u);
  EXPECT_EQ(Utf8Strlen(""), 0u);

  const char* text = "a\xC3\xA9\xE2\x82\xAC";
  const char* pos = text;
  std::vector<long> steps;
  while (Utf8Inc(pos)) steps.push_back(pos - text);
  EXPECT_EQ(steps, (std::vector<long>{1, 3, 6}));
  EXPECT_EQ(pos, text + 6) << "stays at the terminator";

  int index = 1;
  EXPECT_TRUE(Utf8Inc(text, index));
  EXPECT_EQ(index, 3);
  index = 6;
  EXPECT_FALSE(Utf8Inc(text, index));
  EXPECT_EQ(index, 6);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Utf8DetectTest, BufferAndString) {
  const std::string e = "\xC3\xA9";
  const struct {
    std::string bytes;
    bool buffer;
    bool string;
  } cases[] = {
      {"pure ascii", false, false},
      {"\xEF\xBB\xBF", true, true},  // the mark alone: valid as a sequence too
      {"caf" + e, true, true},
      {"caf\xE9", false, false},
      // 20 valid sequences and one invalid: 1 < 20 / 10.
      {Repeat(e, 20) + "\xC3", true, true},
      {Repeat(e, 20) + "\x80\x80", false, false},
      {Repeat(e, 19) + "\xC3", false, false},
      // Overlong leads and stray continuation bytes are invalid.
      {e + "\xC0\x80", false, false},
      // The stepping differs after a lead without its continuation bytes:
      // the buffer test skips the claimed bytes, the string test only the lead.
      {"\xE2" + Repeat(e, 20), false, true},
      // A sequence cut short by the end of the buffer counts one invalid and
      // ends the scan; in a string the lead and the stray byte count apart.
      {Repeat(e, 20) + "\xE2\x82", true, false},
      {"\xF5\x80\x80\x80" + e, false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    EXPECT_EQ(IsBufferUtf8(c.bytes.data(), c.bytes.size(), 10), c.buffer);
    EXPECT_EQ(IsStringUtf8(c.bytes, 10), c.string);
    EXPECT_EQ(IsStringUtf8(c.bytes.c_str(), 10), c.string);
  }
  // The mark is only a shortcut for the buffer test.
  EXPECT_TRUE(IsBufferUtf8("\xEF\xBB\xBF\xE9\xE9", 5, 10));
  EXPECT_FALSE(IsStringUtf8("\xEF\xBB\xBF\xE9\xE9", 10));
  // The buffer test reads only len bytes.
  EXPECT_FALSE(IsBufferUtf8("\xC3\xA9", 1, 10));
  // A ratio below 1 is taken as 1 rather than dividing by zero.
  EXPECT_TRUE(IsStringUtf8(e + e + "\xE9", 0));
}

// ---------------------------------------------------------------------------
// Output character sets and string-type overloads.

TEST(CharsetConvertTest, ThreeTargets) {
  const std::wstring text = W({'a', 0x20AC, 0xE9, 0x4E2D});
  EXPECT_EQ(Hex(CharsetConvert(text, CHARSET_UTF8, '?')), Hex("a\xE2\x82\xAC\xC3\xA9\xE4\xB8\xAD"));
  EXPECT_EQ(Hex(CharsetConvert(text, CHARSET_WINDOWS1252, '?')), Hex("a\x80\xE9?"));
  EXPECT_EQ(Hex(CharsetConvert(text, CHARSET_ISO8859_1, '?')), Hex("a?\xE9?"));
  EXPECT_EQ(Hex(CharsetConvert(W({0x81}), CHARSET_ISO8859_1, '?')), Hex("\x81"));
  EXPECT_EQ(Hex(CharsetConvert(W({0x81}), CHARSET_WINDOWS1252, '?')), Hex("?"));
  EXPECT_EQ(CharsetConvert(text, static_cast<CharsetEnum>(3), '?'), "");
  EXPECT_EQ(CharsetConvert(text, static_cast<CharsetEnum>(-1), '?'), "");
  EXPECT_EQ(ConvertFromWide(text, CharWideToAnsi, '_'), "a\x80\xE9_");
}

TEST(StringOverloadsTest, NarrowCopiesWideConverts) {
  std::string s;
  std::wstring w;
  AnsiToString(s, "\x80x");
  EXPECT_EQ(s, "\x80x");
  AnsiToString(w, "\x80x");
  EXPECT_EQ(w, W({0x20AC, 'x'}));
  AnsiToString(s, "abc", 2);
  EXPECT_EQ(s, "ab");
  AnsiToString(w, "\x80\0c", 3);
  EXPECT_EQ(w, W({0x20AC, 0, 'c'}));

  char c = 0;
  wchar_t wc = 0;
  AnsiToChar(c, '\x80');
  EXPECT_EQ(c, '\x80');
  AnsiToChar(wc, '\x80');
  EXPECT_EQ(wc, 0x20AC);
  EXPECT_TRUE(CharToAnsi(c, 'x'));
  EXPECT_EQ(c, 'x');
  EXPECT_TRUE(CharToAnsi(c, static_cast<wchar_t>(0x20AC)));
  EXPECT_EQ(c, '\x80');
  EXPECT_FALSE(CharToAnsi(c, static_cast<wchar_t>(0x4E2D)));

  char buf[8];
  EXPECT_TRUE(StringToAnsi(buf, "ab"));
  EXPECT_STREQ(buf, "ab");
  EXPECT_TRUE(StringToAnsi(buf, W({0xE9}).c_str()));
  EXPECT_STREQ(buf, "\xE9");
  EXPECT_TRUE(StringToAnsi(s, std::string("xy")));
  EXPECT_EQ(s, "xy");
  EXPECT_FALSE(StringToAnsi(s, W({'x', 0x4E2D})));
  EXPECT_EQ(StringToAnsi("q\xE9", '?'), "q\xE9");
  EXPECT_EQ(StringToAnsi(std::string("q"), '?'), "q");
  EXPECT_EQ(StringToAnsi(W({'q', 0x4E2D}).c_str(), '?'), "q?");
  EXPECT_EQ(StringToAnsi(W({'q', 0x4E2D}), '?'), "q?");

  EXPECT_EQ(StringToWide(std::string("\x9F")), W({0x178}));
  EXPECT_EQ(StringToWide(W({0x4E2D})), W({0x4E2D}));
  AnsiToStringC(buf, "copy");
  EXPECT_STREQ(buf, "copy");
}

}  // namespace

namespace {

// Random byte texts, mostly high bytes, in allocations of exactly their size,
// so that AddressSanitizer reports any read or write past the end.
TEST(CharSetsRobustnessTest, RandomBytesStayInsideTheirBuffers) {
  unsigned int seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const unsigned char pool[] = {0x00, 'a', 0x80, 0x9F, 0xBF, 0xC0, 0xC3, 0xA9, 0xE1, 0xB8,
                                0xE2, 0x82, 0xAC, 0xED, 0xA0, 0xF0, 0xF4, 0x90, 0xF8, 0xFF};
  for (int round = 0; round < 3000; ++round) {
    size_t len = next() % 10;
    std::vector<char> raw(len);  // no terminator
    for (char& c : raw) c = static_cast<char>(pool[next() % sizeof pool]);
    std::string text(raw.begin(), raw.end());
    std::wstring w;
    std::string s;

    IsBufferUtf8(raw.data(), len, 10);
    ReadUtf8String(w, raw.data(), len);
    ReadUtf8String(s, raw.data(), len);

    // NUL-terminated copies, cut at the first NUL.
    std::vector<char> z(raw.begin(), raw.end());
    z.push_back(0);
    const char* p = z.data();
    IsStringUtf8(p, 10);
    ReadUtf8StringTolerant(w, p);
    EXPECT_EQ(Utf8ToWide(p), w);
    ReadUtf8StringTolerant(s, p);
    Utf8ToUtf16(w, p, true);
    bool strict = ReadUtf8String(w, p);
    if (strict) {
      EXPECT_TRUE(Utf8ToUtf16(w, p, false));
    }
    while (*p) NextUtf8Char(p);
    p = z.data();
    while (Utf8Inc(p)) {
    }
    EXPECT_EQ(p, z.data() + std::strlen(z.data()));

    // In-place conversion in a buffer of every size from the text's own.
    size_t zlen = std::strlen(z.data());
    for (size_t size = zlen + 1; size <= zlen * 3 + 1; ++size) {
      std::vector<char> buf(size);
      std::memcpy(buf.data(), z.data(), zlen + 1);
      Windows1252ToUtf8(buf.data(), size);
      if (size == zlen * 3 + 1) {
        EXPECT_EQ(std::string(buf.data()), Windows1252ToUtf8(std::string(z.data())));
      }
    }
  }
}

}  // namespace
