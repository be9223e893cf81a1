#include "common/text/CompactCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> Bytes(const char* p, size_t n) {
  std::vector<int> v;
  for (size_t i = 0; i < n; ++i) v.push_back(static_cast<unsigned char>(p[i]));
  return v;
}

struct PackCase {
  std::string in;
  unsigned long outSize;
  unsigned long result;
  std::vector<int> bytes;
};

TEST(CompactCompress6, TableOfCases) {
  const PackCase cases[] = {
      {"AB", 8, 2, {0x86, 0x20}},
      {"ABCDE", 3, 3, {0x86, 0x28, 0xE4}},         // the fifth code does not fit
      {"ABCDEF", 4, 4, {0x86, 0x28, 0xE4, 0x96}},  // part of the sixth code is written
      {"ABCD", 3, 3, {0x86, 0x28, 0xE4}},
      {" ", 4, 1, {0x00}},
      {"_", 4, 1, {0xFC}},
      {"a", 4, 1, {0x04}},                         // lower case wraps onto '!'
      {"", 4, 0, {0x00}},                          // the first byte is still cleared
  };
  for (const auto& c : cases) {
    // Old content in the buffer, and a guard byte behind outSize.
    std::vector<char> out(c.outSize + 1, '\xFF');
    EXPECT_EQ(Compress6(out.data(), c.outSize, c.in.data(), c.in.size()), c.result) << c.in;
    EXPECT_EQ(Bytes(out.data(), c.bytes.size()), c.bytes) << c.in;
    EXPECT_EQ(static_cast<unsigned char>(out[c.outSize]), 0xFF) << c.in;
  }
}

TEST(CompactCompress6, RoundTrip) {
  const std::string text = "HELLO WORLD";
  char packed[16];
  EXPECT_EQ(Compress6(packed, sizeof packed, text.data(), text.size()), 9u);
  std::string back(text.size(), '?');
  Decompress6(back.data(), packed, static_cast<int>(back.size()));
  EXPECT_EQ(back, text);

  // Every character from blank to underscore survives; the decoder reads no
  // byte beyond the one that holds the last code's final bit.
  std::string all;
  for (int c = 32; c < 96; ++c) all.push_back(static_cast<char>(c));
  std::vector<char> buf(48);
  EXPECT_EQ(Compress6(buf.data(), buf.size(), all.data(), all.size()), 48u);
  for (size_t n : {size_t(1), size_t(5), size_t(63), size_t(64)}) {
    const size_t used = (n * 6 + 7) / 8;
    std::vector<char> exact(buf.begin(), buf.begin() + static_cast<long>(used));
    std::string out(n, '?');
    Decompress6(out.data(), exact.data(), static_cast<int>(n));
    EXPECT_EQ(out, all.substr(0, n));
  }
  std::string none = "unchanged";
  Decompress6(none.data(), packed, 0);
  EXPECT_EQ(none, "unchanged");
}

TEST(CompactCharToSixBits, Codes) {
  EXPECT_EQ(CharToSixBits(' '), 0u);
  EXPECT_EQ(CharToSixBits('a'), 0u);
  EXPECT_EQ(CharToSixBits('A'), 33u);
  EXPECT_EQ(CharToSixBits('!'), 1u);
  EXPECT_EQ(CharToSixBits('0'), 16u);
  EXPECT_EQ(CharToSixBits('_'), 63u);
  EXPECT_EQ(CharToSixBits('\0'), 0u);
  EXPECT_EQ(CharToSixBits('\xC9'), 0u);
}

TEST(CompactCompress5, TableOfCases) {
  const PackCase cases[] = {
      {"12AB", 8, 3, {0x10, 0xD6, 0xC0}},
      {std::string("1A\0\0\0", 5), 8, 4, {0x12, 0xC0, 0x00, 0x00}},
      {"12AB", 2, 2, {0x10, 0xD6}},  // the buffer is full: the rest is dropped
      {"", 4, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<char> out(c.outSize + 1, '\xFF');
    EXPECT_EQ(Compress5(out.data(), c.outSize, c.in.data(), c.in.size()), c.result) << c.in;
    EXPECT_EQ(Bytes(out.data(), c.bytes.size()), c.bytes) << c.in;
    EXPECT_EQ(static_cast<unsigned char>(out[c.outSize]), 0xFF) << c.in;
  }
}

TEST(CompactCompress5, FoldedLetters) {
  auto key = [](const char* s) {
    char out[8];
    const unsigned long n = Compress5(out, sizeof out, s, 1);
    return Bytes(out, n);
  };
  EXPECT_EQ(key("I"), key("J"));
  EXPECT_EQ(key("O"), key("Q"));
  EXPECT_EQ(key("U"), key("V"));
  EXPECT_EQ(key("X"), std::vector<int>{31 << 3});
  EXPECT_EQ(key("Y"), key("X"));
  EXPECT_EQ(key("Z"), key("X"));
  EXPECT_EQ(key("a"), key("X"));
  EXPECT_EQ(key(" "), key("X"));
  EXPECT_NE(key("I"), key("K"));
  EXPECT_EQ(key("0"), std::vector<int>{1 << 3});
  EXPECT_EQ(key("9"), std::vector<int>{10 << 3});
  EXPECT_EQ(key("W"), std::vector<int>{30 << 3});
}

}  // namespace
