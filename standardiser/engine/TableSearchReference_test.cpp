// A table search with the table's hashed word index finds exactly the entry
// that the search of the tree alone finds, for every kind of rule, on random
// tables and on texts near their words.

#include <random>

#include "common/text/CharSets.h"
#include "standardiser/engine/EngineTestSupport.h"

namespace {

std::wstring RandomWord(std::mt19937& random) {
  static const wchar_t kLetters[] = L"STREAOD1 \u00C9";
  std::uniform_int_distribution<size_t> length(1, 9), letter(0, std::size(kLetters) - 2);
  std::wstring s(length(random), L'S');
  for (wchar_t& c : s) c = kLetters[letter(random)];
  return s;
}

// The text changed in up to three places: a character changed, added or
// left out, or two neighbours swapped.
std::wstring Mangled(std::wstring s, std::mt19937& random) {
  const int edits = std::uniform_int_distribution<int>(0, 3)(random);
  for (int e = 0; e < edits; ++e) {
    const size_t at = s.empty() ? 0 : std::uniform_int_distribution<size_t>(0, s.size() - 1)(random);
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0: if (!s.empty()) s[at] = L'T'; break;
      case 1: s.insert(at, 1, L'E'); break;
      case 2: if (!s.empty()) s.erase(at, 1); break;
      default: if (at + 1 < s.size()) std::swap(s[at], s[at + 1]); break;
    }
  }
  return s;
}

ToleranceRule RandomRule(std::mt19937& random) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  ToleranceRule r;
  r.iKind = pick(5);
  r.iDiffs = pick(4);
  r.bSameFirst = pick(2);
  r.bNoSwap = pick(4) == 0;
  r.bNoSpace = pick(4) == 0;
  r.bNoNumbers = pick(4) == 0;
  r.bOnlySpace = pick(8) == 0;
  r.iPhonetic = pick(3) == 0 ? 1 + pick(2) : 0;
  r.iJaro = 70 + pick(25);
  r.iSearchSpan = pick(3);
  static const char* const kLengths[] = {"", "5", "4 9", "1 4 6 8 13", "3 3"};
  ExpandDiffsByLength(kLengths[pick(5)], r.aDiffsByLength);
  return r;
}

TEST(TableSearchReference, TheWordIndexFindsWhatTheTreeFinds) {
  std::mt19937 random(5);
  int found = 0;
  for (int round = 0; round < 150; ++round) {
    TestGrammar t;
    std::vector<std::wstring> entries;
    const int count = std::uniform_int_distribution<int>(1, 60)(random);
    for (int i = 0; i < count; ++i) {
      std::wstring w = RandomWord(random);
      if (std::find(entries.begin(), entries.end(), w) == entries.end()) entries.push_back(w);
    }
    const Table& table = t.g.vTables[t.AddTable("t", entries)];
    for (int i = 0; i < 60; ++i) {
      const ToleranceRule rule = RandomRule(random);
      std::wstring text = Mangled(entries[std::uniform_int_distribution<size_t>(0, entries.size() - 1)(random)], random);
      if (i % 5 == 0) text += L" " + Mangled(entries[0], random);
      bool keepIndexed = false, keepPlain = false;
      const int words = std::uniform_int_distribution<int>(0, 2)(random);
      const WordAbbr* indexed = SearchTable(table, text.c_str(), rule, keepIndexed, words);
      const WordAbbr* plain = SearchTable(table, text.c_str(), rule, keepPlain, words, true);
      ASSERT_EQ(indexed, plain) << rule.iKind << " " << WideToUtf8(text);
      ASSERT_EQ(keepIndexed, keepPlain);
      found += indexed != nullptr;
    }
  }
  EXPECT_GT(found, 2500);  // the texts reach entries, exactly and by their differences
}

}  // namespace
