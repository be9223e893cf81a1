// Table look-ups: exact and tolerant searches of a grammar table, the Jaro
// word scores, the table token scanners and the list search of LOOKUP_ALL.

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "common/text/CharSets.h"
#include "common/text/Fuzzy.h"
#include "common/text/Phonetic.h"
#include "common/text/UnicodeTables.h"
#include "standardiser/engine/Stan.h"
#include "standardiser/engine/StanFunctions.h"
#include "standardiser/engine/StanScanCache.h"
#include "standardiser/engine/TableIndex.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/TableWords.h"

namespace {

using Rules = TableTree::SearchRules;

constexpr int kCandidates = 20;     // candidates of one step of a tolerant look-up
constexpr int kListResults = 256;   // results of one near search of a list search

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The search flags of a rule for the word index, without the difference mode.
int RuleFlags(const ToleranceRule& rule) {
  // Callers add the difference mode themselves: ExactDiffsOnly for a search at a given distance,
  // PerWordDiffs for allowances by word length.
  int flags = 0;
  if (rule.bSameFirst) flags |= Rules::FirstCharMustMatch;
  if (rule.bNoSwap) flags |= Rules::NoSwap;
  if (rule.bNoSpace) flags |= Rules::NoSpace;
  if (rule.bNoNumbers) flags |= Rules::NoNumbers;
  if (rule.bOnlySpace) flags |= Rules::OnlySpaceMayDiffer;
  return flags;
}

// Lengths of 29 and more share the last slot, so a text of 40 characters uses the allowance stored
// for 29.
int Allowance(const ToleranceRule& rule, size_t length) {
  return rule.aDiffsByLength[length < 29 ? length : 29];
}

// The smallest length from 1 to 29 allowed at least d differences; 30 when none.
size_t SmallestLengthFor(const ToleranceRule& rule, int d) {
  // With allowances of 0 up to length 3, 1 from 4 and 2 from 8, d = 2 gives 8. The result 30 lies
  // outside the slots and so marks "none".
  for (size_t l = 1; l < 30; ++l)
    if (rule.aDiffsByLength[l] >= d) return l;
  return 30;
}

// The test of a[n] ends the loop at the end of a; the end of b shows as a mismatch. The result is
// therefore within both texts.
size_t CommonPrefix(const wchar_t* a, const wchar_t* b) {
  size_t n = 0;
  while (a[n] && a[n] == b[n]) ++n;
  return n;
}

// Phonetic codes of one text, taken from its Windows-1252 form.
struct PhoneticCodes {
  // Both buffers start zeroed and are larger than the code lengths asked for below, so the strcmp
  // calls in PhoneticallyAlike find an end.
  char sNysiis[16] = {};
  char sSoundex[16] = {};
  explicit PhoneticCodes(const wchar_t* text) {
    std::string word = StringToAnsi(text, '?');
    Nysiis(sNysiis, word.c_str(), 8);
    Soundex(sSoundex, word.c_str(), 7);
  }
};

// NYSIIS codes equal, or Soundex codes equal from their second character on
// with NYSIIS codes that begin alike.
bool PhoneticallyAlike(const PhoneticCodes& a, const PhoneticCodes& b) {
  if (std::strcmp(a.sNysiis, b.sNysiis) == 0) return true;
  // Soundex keeps the first letter of the word as it is, so it is left out here: K123 and C123
  // agree. The first NYSIIS letter is compared instead. The tests for an empty code come first
  // because the comparison starts at the second character.
  return a.sSoundex[0] && b.sSoundex[0] && std::strcmp(a.sSoundex + 1, b.sSoundex + 1) == 0 &&
         a.sNysiis[0] == b.sNysiis[0];
}

// Only a space separates words: "FLAT 12 ROSEBANK" gives 8. The result picks the slot that decides
// whether a look-up by word length is tolerant at all.
size_t LongestWord(const wchar_t* text) {
  size_t longest = 0, current = 0;
  for (; *text; ++text) {
    if (*text == L' ') {
      current = 0;
    } else if (++current > longest) {
      longest = current;
    }
  }
  return longest;
}

// The Jaro walk of a table from position k: forward, then backward, within
// the search span (or while the first character agrees).
const WordAbbr* JaroWalk(const Table& table, const wchar_t* text, const ToleranceRule& rule, int k,
                         bool& keepExtending, int wordCount) {
  // Returns the first entry whose score exceeds the threshold, not the best one, so the walking
  // order decides between several good entries. A null result leaves keepExtending true if some
  // entry visited agreed well enough over the first wordCount words.
  const std::vector<WordAbbr>& entries = table.vEntries;
  int n = static_cast<int>(entries.size());
  // iJaro is a percentage: 85 becomes 0.85, and a score must be strictly greater.
  float threshold = static_cast<float>(rule.iJaro) / 100.0f;
  int span = rule.iSearchSpan;
  auto test = [&](int p) -> const WordAbbr* {
    // compareWords writes this only when it gets past the first wordCount words, so it must start
    // at 0.
    float partial = 0;
    float score = compareWords(text, entries[p].Word(), partial, wordCount);
    if (score > threshold) return &entries[p];
    // The window may be the beginning of a longer entry. For "HIGH" against "HIGH STREET" the
    // score is 0, but the partial score after one word is 1, so the caller should try the window
    // with one more word. The flag is only raised here; callers lower it beforehand.
    if (partial > threshold) keepExtending = true;
    return nullptr;
  };
  for (int p = k, walked = 0; p >= 0 && p < n; ++p, ++walked) {
    // A span of 3 from position 10 visits 10, 11, 12 here and 9, 8, 7 below. With span 0 the walk
    // lasts while entries share the first character of the text.
    if (span ? walked >= span : entries[p].Word()[0] != text[0]) break;
    if (const WordAbbr* e = test(p)) return e;
  }
  // The start position may equal the number of entries, when the text sorts behind them all; then
  // the first loop does nothing and this one begins at the last entry.
  for (int p = k - 1, back = 1; p >= 0 && p < n; --p, ++back) {
    if (span ? back > span : entries[p].Word()[0] != text[0]) break;
    if (const WordAbbr* e = test(p)) return e;
  }
  return nullptr;
}

// Turns a position reported by an index into an entry, with null for one outside the table.
const WordAbbr* EntryAt(const Table& table, int index) {
  if (index < 0 || static_cast<size_t>(index) >= table.vEntries.size()) return nullptr;
  return &table.vEntries[index];
}

// Binary search, so the entries must be in wcscmp order. The result equals the number of entries
// when every one is smaller than the text; EntryAt turns that into null.
int LowerBound(const Table& table, const wchar_t* text) {
  auto it = std::lower_bound(table.vEntries.begin(), table.vEntries.end(), text,
                             [](const WordAbbr& e, const wchar_t* t) { return std::wcscmp(e.Word(), t) < 0; });
  return static_cast<int>(it - table.vEntries.begin());
}

// p must point at a character of the text that begins at start, not at its terminator, because
// p[1] is read. p[-1] is read only behind the start.
bool IsLoneCharacterWord(const wchar_t* start, const wchar_t* p) {
  return (p == start || p[-1] == L' ') && (p[1] == 0 || p[1] == L' ');
}

// Records the largest end first (the earliest record first among equal ends),
// as a table scan from the end leaves its windows.
void OrderByEnd(CStan::TokenFound* from, CStan::TokenFound* to) {
  std::stable_sort(from, to, [](const CStan::TokenFound& a, const CStan::TokenFound& b) {
    return a.iStart + a.iLength > b.iStart + b.iLength;
  });
}

// The tolerance rule of a table token; exact matching when it has none.
const ToleranceRule& ToleranceRuleOf(const CGrammar& g, const TokenDef& def) {
  // Static because the function returns a reference, which has to outlive the call.
  static const ToleranceRule kExact{};
  return def.iTolerance >= 0 && static_cast<size_t>(def.iTolerance) < g.vToleranceRules.size()
             ? g.vToleranceRules[def.iTolerance]
             : kExact;
}

}  // namespace

void RemoveAccents(wchar_t* text) { UnicodeRemoveAccentsMe(text); }
void RemoveAccents(std::wstring& text) { text = UnicodeRemoveAccents(text); }

// The searches compare characters as they stand, so text must be brought into the table's form
// before it reaches them. LookupAll and the scanners do this themselves; SearchTable does not.
void NormaliseForTable(const Table& table, std::wstring& text) {
  if (table.iFlags & Table::iInsensitivityAccent) RemoveAccents(text);
  if (table.iFlags & Table::iInsensitivityCase)
    stanfn::UpperInPlace(text);
}

// Jaro similarity of two words given by pointer and length, since they lie inside longer texts and
// need no terminator. MARTHA and MARHTA have 6 matches and 2 characters out of place, thus 1
// transposition: (6/6 + 6/6 + 5/6) / 3 = 0.944. An empty word scores 0.
float CompareWordJaro(const wchar_t* a, int la, const wchar_t* b, int lb) {
  if (la <= 0 || lb <= 0) return 0;
  int w = std::max(la, lb) / 2 - 1;
  // Marks characters of b already taken, so that a repeated letter of a cannot match the same one
  // twice.
  std::vector<char> used(static_cast<size_t>(lb), 0);
  std::wstring matchedA;
  for (int i = 0; i < la; ++i) {
    int lo = std::max(0, i - w);
    int hi = std::min(lb, i + w);
    for (int j = lo; j <= hi && j < lb; ++j) {
      if (!used[j] && b[j] == a[i]) {
        used[j] = 1;
        matchedA += a[i];
        break;
      }
    }
  }
  int m = static_cast<int>(matchedA.size());
  if (m == 0) return 0;
  int t = 0, k = 0;
  // Goes through the matched characters of b in their own order and compares them with those of a.
  // Each transposition shows up as two mismatches, hence the halving of t below.
  for (int j = 0; j < lb; ++j)
    if (used[j]) {
      if (b[j] != matchedA[k]) ++t;
      ++k;
    }
  float fm = static_cast<float>(m);
  return (fm / static_cast<float>(la) + fm / static_cast<float>(lb) + static_cast<float>(m - t / 2) / fm) / 3.0f;
}

// Pairs words by position and multiplies their Jaro scores, so one poor word pulls down the whole
// text. "HIGH STREET" against "HIGH STRET" gives 1 * 0.944. If one text has more words, the result
// is 0; two empty texts give 1. Two spaces in a row make an empty word, which also scores 0.
float compareWords(const wchar_t* text, const wchar_t* candidate, float& partial, int wordCount) {
  float score = 1;
  const wchar_t* a = text;
  const wchar_t* b = candidate;
  int n = wordCount;
  while (*a || *b) {
    // Keeps the product of the first wordCount words, before the next word changes it. If neither
    // text has a further word, partial keeps the caller's value.
    if (n == 0) partial = score;
    --n;
    const wchar_t* ea = a;
    while (*ea && *ea != L' ') ++ea;
    const wchar_t* eb = b;
    while (*eb && *eb != L' ') ++eb;
    if (*a && *b)
      score *= CompareWordJaro(a, static_cast<int>(ea - a), b, static_cast<int>(eb - b));
    else
      score = 0;
    a = *ea ? ea + 1 : ea;
    b = *eb ? eb + 1 : eb;
  }
  return score;
}

// Looks for one-character words at the same position that differ, as in "1 MILL" and "2 MILL". The
// walk ends with the shorter text, so "FLAT A" and "FLAT" give false.
bool DiffersByLoneCharacter(const wchar_t* x, const wchar_t* y) {
  const wchar_t* a = x;
  const wchar_t* b = y;
  while (*a && *b) {
    const wchar_t* ea = a;
    while (*ea && *ea != L' ') ++ea;
    const wchar_t* eb = b;
    while (*eb && *eb != L' ') ++eb;
    if (ea - a == 1 && eb - b == 1 && *a != *b) return true;
    a = *ea ? ea + 1 : ea;
    b = *eb ? eb + 1 : eb;
  }
  return false;
}

// Skips the common beginning and decides from the first difference whether a single edit explains
// the rest. Equal texts also return true.
bool DiffersByOneEdit(const wchar_t* text, const wchar_t* word, const ToleranceRule& rule) {
  size_t i = CommonPrefix(text, word);
  const wchar_t* ta = text + i;
  const wchar_t* tb = word + i;
  wchar_t a = *ta, b = *tb;
  // The one permitted difference is a space that one side has and the other lacks, as in
  // "MILLBANK" and "MILL BANK"; a trailing space counts too.
  if (rule.bOnlySpace) {
    if (a == 0) return b == 0 || (b == L' ' && tb[1] == 0);
    if (b == 0) return a == L' ' && ta[1] == 0;
    return (a == L' ' && std::wcscmp(ta + 1, tb) == 0) || (b == L' ' && std::wcscmp(ta, tb + 1) == 0);
  }
  // The ends must be dealt with first: the tests further down read ta[1] and tb[1], which exist
  // only while neither text has ended.
  if (a == 0) return b == 0 || std::wcslen(tb) == 1;
  if (b == 0) return std::wcslen(ta) == 1;
  // A space at the difference is accepted only if the other text has its space one character
  // later. "MILL RD" and "MILLS RD" pass, since the S was inserted before the space; "MILL RD" and
  // "MILLRD" do not, since the space itself is lacking.
  if (rule.bNoSpace && ((a == L' ' && tb[1] != L' ') || (b == L' ' && ta[1] != L' '))) return false;
  if (rule.bNoNumbers) {
    // Two different digits are a changed number. A digit against another character passes only if
    // it follows directly in the other text, having been shifted by an inserted character, as in
    // "A1" and "AB1".
    if (IsDigit(a) && IsDigit(b)) return false;
    if (IsDigit(a) && a != tb[1]) return false;
    if (IsDigit(b) && b != ta[1]) return false;
  }
  // Two neighbouring characters swapped: "HIHG" and "HIGH" part after "HI", and the tails behind
  // the swapped pair are equal.
  if (!rule.bNoSwap && ta[1] && tb[1] && a == tb[1] && b == ta[1] && std::wcscmp(ta + 2, tb + 2) == 0) return true;
  // Replacing a word of one character gives a different designation rather than a misspelling, so
  // "FLAT A" does not match "FLAT E".
  if (IsLoneCharacterWord(text, ta) && IsLoneCharacterWord(word, tb)) return false;
  // In this order: a replaced character, an extra one in the text, and one lacking in the text.
  return std::wcscmp(ta + 1, tb + 1) == 0 || std::wcscmp(ta + 1, tb) == 0 || std::wcscmp(ta, tb + 1) == 0;
}

// Linear search in table order; the first entry that fits wins, even if a later one is longer. The
// entry must be shorter than the word: "KINGSTREET" ends in "STREET", but "STREET" alone does not
// match it.
const WordAbbr* FindSuffixEntry(const Table& table, const wchar_t* word) {
  size_t n = std::wcslen(word);
  for (const WordAbbr& e : table.vEntries) {
    size_t l = std::wcslen(e.Word());
    if (l < n && std::wcscmp(word + (n - l), e.Word()) == 0) return &e;
  }
  return nullptr;
}

// Search by binary search and neighbouring entries, used by SearchTableWith when the table has
// entries but its tree has none.
const WordAbbr* SearchSortedTable(const Table& table, const wchar_t* text, const ToleranceRule& rule,
                                  bool& keepExtending, int wordCount) {
  keepExtending = true;
  int k = LowerBound(table, text);
  const WordAbbr* atK = EntryAt(table, k);
  bool exact = atK && std::wcscmp(atK->Word(), text) == 0;
  switch (rule.iKind) {
    case ToleranceRule::kNone:
      return exact ? atK : nullptr;
    case ToleranceRule::kDiffs:
    case ToleranceRule::kDiffsPerLength: {
      int most = rule.iKind == ToleranceRule::kDiffs ? rule.iDiffs : rule.aDiffsByLength[29];
      // The walk below covers entries with the same first character and accepts one edit. Rules
      // that allow more than that are answered by the exact match alone.
      if (most > 1 || !rule.bSameFirst) return exact ? atK : nullptr;
      if (exact) return atK;
      if (rule.iKind == ToleranceRule::kDiffs) {
        if (rule.iDiffs == 0) return nullptr;
      } else {
        // Texts shorter than the first length with an allowance get no tolerant search.
        size_t first = SmallestLengthFor(rule, 1);
        if (first == 30 || std::wcslen(text) < first) return nullptr;
      }
      if (!text[0]) return nullptr;
      int n = static_cast<int>(table.vEntries.size());
      // Entries with the same first character stand together in a sorted table, so both walks can
      // stop at the first that differs. The nearest following entry is tried first, and the first
      // one that passes is returned.
      for (int p = k; p < n && table.vEntries[p].Word()[0] == text[0]; ++p)
        if (DiffersByOneEdit(text, table.vEntries[p].Word(), rule)) return &table.vEntries[p];
      for (int p = k - 1; p >= 0 && table.vEntries[p].Word()[0] == text[0]; --p)
        if (DiffersByOneEdit(text, table.vEntries[p].Word(), rule)) return &table.vEntries[p];
      return nullptr;
    }
    case ToleranceRule::kJaro:
      // Lowered before the walk, which raises it again if an entry agrees with the words so far.
      keepExtending = false;
      if (exact) return atK;
      if (table.vEntries.empty()) return nullptr;
      return JaroWalk(table, text, rule, k, keepExtending, wordCount);
    default:
      return nullptr;
  }
}

namespace {

// The word index that a search of the table under the rule uses: made for the
// tables that tolerant look-ups search (a table searched only exactly keeps
// its tree), and none for the plain search.
const TableWords* SearchWords(const Table& table, const ToleranceRule& rule, bool plain) {
  const bool tolerant = rule.iKind == ToleranceRule::kDiffs || rule.iKind == ToleranceRule::kDiffsPerLength;
  return plain ? nullptr : tolerant ? table.Words() : table.WordsIfMade();
}

// SearchTable with the word index already found (the table scan finds it once
// for all its windows), and the text's length when the caller knows it
// (npos: measured here).
const WordAbbr* SearchTableWith(const Table& table, const wchar_t* text, const ToleranceRule& rule,
                                bool& keepExtending, int wordCount, const TableWords* words,
                                size_t knownLength = std::wstring::npos);

}  // namespace

// Returns a pointer into the table's own entries, or null. keepExtending tells a caller that grows
// windows whether one more word could still lead to a match; wordCount is the number of words in
// the text, which the Jaro rule needs for that. With plain set, the word index is not used.
const WordAbbr* SearchTable(const Table& table, const wchar_t* text, const ToleranceRule& rule,
                            bool& keepExtending, int wordCount, bool plain) {
  return SearchTableWith(table, text, rule, keepExtending, wordCount, SearchWords(table, rule, plain));
}

namespace {

const WordAbbr* SearchTableWith(const Table& table, const wchar_t* text, const ToleranceRule& rule,
                                bool& keepExtending, int wordCount, const TableWords* words, size_t knownLength) {
  // Exact and difference rules leave this true; the Jaro rule decides it from the partial scores.
  keepExtending = true;
  const TableTree* tree = GetTableIndex(table);
  if ((!tree || tree->ElementCount() == 0) && !table.vEntries.empty())
    return SearchSortedTable(table, text, rule, keepExtending, wordCount);
  if (!tree) return nullptr;

  // The word index answers exact look-ups, and tells when no key lies
  // within the differences of a tolerant one.
  const size_t length = knownLength != std::wstring::npos ? knownLength : std::wcslen(text);
  // Either index yields a position in vEntries, which EntryAt checks against the table's size.
  auto exactEntry = [&]() -> const WordAbbr* {
    int v = -1;
    bool found = words ? words->Find(text, length, v) : tree->Search(text, v);
    return found ? EntryAt(table, v) : nullptr;
  };
  // The candidate with the longest common prefix (first on ties) among
  // those that pass the test.
  auto best = [&](const int* found, int count, auto&& accept) -> const WordAbbr* {
    const WordAbbr* chosen = nullptr;
    size_t chosenPrefix = 0;
    for (int i = 0; i < count; ++i) {
      const WordAbbr* e = EntryAt(table, found[i]);
      if (!e || !accept(*e)) continue;
      size_t prefix = CommonPrefix(text, e->Word());
      // Strictly greater, so the earlier candidate stays chosen on equal prefixes.
      if (!chosen || prefix > chosenPrefix) {
        chosen = e;
        chosenPrefix = prefix;
      }
    }
    return chosen;
  };

  switch (rule.iKind) {
    case ToleranceRule::kNone:
      return exactEntry();
    case ToleranceRule::kDiffs:
    case ToleranceRule::kDiffsPerLength: {
      int most = rule.iKind == ToleranceRule::kDiffs ? rule.iDiffs : Allowance(rule, length);
      // The test by first character and length comes first because it can spare even the exact
      // look-up; the nearness test waits until that look-up has failed.
      if (words && !words->MayHold(text, length, most, rule.bSameFirst)) return nullptr;
      if (const WordAbbr* e = exactEntry()) return e;
      int flags = Rules::ExactDiffsOnly | RuleFlags(rule);
      // Every key that the near searches below find lies within `most`
      // differences (and begins alike under SAME_FIRST).
      if (words && !words->AnyNear(text, length, most, rule.bSameFirst)) return nullptr;
      std::unique_ptr<PhoneticCodes> codes;
      // Passes go from one difference upwards, and the first one with an accepted candidate ends
      // the search, so a nearer entry beats a farther one with a longer common prefix.
      for (int d = 1; d <= most; ++d) {
        int found[kCandidates];
        int count = tree->NearSearch(text, found, kCandidates, Rules(flags, d));
        // The key, too, must be long enough for d differences. With 1 allowed from length 4 and 2
        // from length 8, a key of 7 characters can match at d = 1 but not at d = 2.
        size_t shortest = rule.iKind == ToleranceRule::kDiffsPerLength ? SmallestLengthFor(rule, d) : 0;
        auto longEnough = [&](const WordAbbr& e) { return std::wcslen(e.Word()) >= shortest; };
        // From iPhonetic differences on, a candidate must also sound like the text. With iPhonetic
        // = 2, one difference is judged by spelling and two need the phonetic codes; 0 turns this
        // off. Here the first candidate that sounds alike is returned, without comparing prefixes.
        if (rule.iPhonetic && d >= rule.iPhonetic) {
          if (!codes) codes = std::make_unique<PhoneticCodes>(text);
          for (int i = 0; i < count; ++i) {
            const WordAbbr* e = EntryAt(table, found[i]);
            if (!e || !longEnough(*e)) continue;
            // Texts that differ in a one-letter word never match, however
            // alike they sound (FLAT A is not FLAT E).
            if (DiffersByLoneCharacter(text, e->Word())) continue;
            if (PhoneticallyAlike(*codes, PhoneticCodes(e->Word()))) return e;
          }
        } else {
          const WordAbbr* e = best(found, count, [&](const WordAbbr& c) {
            return longEnough(c) && !DiffersByLoneCharacter(text, c.Word());
          });
          if (e) return e;
        }
      }
      return nullptr;
    }
    case ToleranceRule::kDiffsPerWordLength: {
      // An exact entry is returned before any allowance is looked at.
      if (const WordAbbr* e = exactEntry()) return e;
      size_t l = std::min<size_t>(LongestWord(text), 29);
      if (rule.aDiffsByLength[l] <= 0) return nullptr;
      // The distance is 0 because the allowances come from SetDiffsPerWord; there is one search
      // instead of a pass for each distance.
      Rules rules(RuleFlags(rule) | Rules::PerWordDiffs, 0);
      rules.SetDiffsPerWord(rule.aDiffsByLength, ToleranceRule::kLengths);
      int found[kCandidates];
      int count = tree->NearSearch(text, found, kCandidates, rules);
      std::unique_ptr<PhoneticCodes> codes;
      int p = rule.iPhonetic;
      return best(found, count, [&](const WordAbbr& c) {
        // That single search mixes distances, so each candidate is compared again to see whether
        // it reaches the p differences that call for a phonetic check.
        if (p && CompareStrings2(text, c.Word(), p - 1, true) > p - 1) {
          if (!codes) codes = std::make_unique<PhoneticCodes>(text);
          if (!PhoneticallyAlike(*codes, PhoneticCodes(c.Word()))) return false;
        }
        return !DiffersByLoneCharacter(text, c.Word());
      });
    }
    case ToleranceRule::kJaro: {
      keepExtending = false;
      int k = 0;
      bool exact = false;
      // Gives the position where the walk starts when there is no exact key. The tree and vEntries
      // must therefore agree on positions.
      if (!tree->SearchNearest(text, k, exact)) return nullptr;
      if (exact) return EntryAt(table, k);
      return JaroWalk(table, text, rule, k, keepExtending, wordCount);
    }
    default:
      return nullptr;
  }
}

// The first test of a tolerant search of a table with a word index and keys
// (as SearchTableWith makes it): false when no key can be the text or lie
// near it by first character and length.
bool MayHoldWindow(const TableWords& words, const ToleranceRule& rule, const wchar_t* text, size_t length) {
  const int most = rule.iKind == ToleranceRule::kDiffs ? rule.iDiffs : Allowance(rule, length);
  return words.MayHold(text, length, most, rule.bSameFirst);
}

}  // namespace

namespace stanfn {

// Returns the abbreviations of all matching entries, an exact one first. Equal abbreviations from
// different entries are not merged. A table without a filled tree gives an empty list, as there is
// no fallback to the sorted search here.
std::vector<std::wstring> LookupAll(const Table& table, const std::wstring& text, const ToleranceRule& rule) {
  std::vector<std::wstring> out;
  std::wstring key = text;
  NormaliseForTable(table, key);
  const TableTree* tree = GetTableIndex(table);
  if (!tree || tree->ElementCount() == 0) return out;
  const wchar_t* k = key.c_str();
  int exactIndex = -1;
  bool hasExact = tree->Search(k, exactIndex) && EntryAt(table, exactIndex);
  if (hasExact) out.push_back(table.vEntries[exactIndex].Abbr());

  std::unique_ptr<PhoneticCodes> codes;
  auto phoneticPass = [&](const WordAbbr& e) {
    if (!codes) codes = std::make_unique<PhoneticCodes>(k);
    return PhoneticallyAlike(*codes, PhoneticCodes(e.Word()));
  };
  std::vector<int> found(kListResults);

  switch (rule.iKind) {
    case ToleranceRule::kNone:
      break;
    case ToleranceRule::kDiffs:
    case ToleranceRule::kDiffsPerLength: {
      int most = rule.iKind == ToleranceRule::kDiffs ? rule.iDiffs : Allowance(rule, key.size());
      // The list is ordered by rising distance, and a pass with results does not end the loop,
      // unlike in SearchTableWith.
      for (int d = 1; d <= most; ++d) {
        int count = tree->NearSearch(k, found.data(), kListResults, Rules(RuleFlags(rule) | Rules::ExactDiffsOnly, d));
        size_t shortest = rule.iKind == ToleranceRule::kDiffsPerLength ? SmallestLengthFor(rule, d) : 0;
        for (int i = 0; i < count; ++i) {
          const WordAbbr* e = EntryAt(table, found[i]);
          if (!e || std::wcslen(e->Word()) < shortest) continue;
          if (rule.iPhonetic > 0 && d >= rule.iPhonetic && !phoneticPass(*e)) continue;
          if (DiffersByLoneCharacter(k, e->Word())) continue;
          out.push_back(e->Abbr());
        }
      }
      break;
    }
    case ToleranceRule::kDiffsPerWordLength: {
      size_t l = std::min<size_t>(LongestWord(k), 29);
      // Leaves the exact entry, if any, in the list.
      if (rule.aDiffsByLength[l] <= 0) break;
      Rules rules(RuleFlags(rule) | Rules::PerWordDiffs, 0);
      rules.SetDiffsPerWord(rule.aDiffsByLength, ToleranceRule::kLengths);
      int count = tree->NearSearch(k, found.data(), kListResults, rules);
      int p = rule.iPhonetic;
      for (int i = 0; i < count; ++i) {
        const WordAbbr* e = EntryAt(table, found[i]);
        // The per-word search also reaches the exact entry, which already
        // heads the list: it is not listed twice.
        if (!e || (hasExact && found[i] == exactIndex)) continue;
        if (p > 0 && CompareStrings2(k, e->Word(), p - 1, true) > p - 1 && !phoneticPass(*e)) continue;
        if (DiffersByLoneCharacter(e->Word(), k)) continue;
        out.push_back(e->Abbr());
      }
      break;
    }
    case ToleranceRule::kJaro: {
      // The Jaro branch lists the exact entry itself from the position found below, so the one
      // added above is dropped to avoid a double.
      out.clear();
      int pos = 0;
      bool exact = false;
      if (!tree->SearchNearest(k, pos, exact)) break;
      int n = static_cast<int>(table.vEntries.size());
      int start = pos;
      if (exact && EntryAt(table, pos)) {
        out.push_back(table.vEntries[pos].Abbr());
        // Starts behind the exact entry so that it is not scored and listed again.
        start = pos + 1;
      }
      float threshold = static_cast<float>(rule.iJaro) / 100.0f;
      int span = rule.iSearchSpan;
      auto consider = [&](int p) {
        float partial = 0;
        if (compareWords(k, table.vEntries[p].Word(), partial, 0) > threshold)
          out.push_back(table.vEntries[p].Abbr());
      };
      for (int p = start; p >= 0 && p < n; ++p) {
        // The span is measured from pos, not from start. With span 3 and an exact entry at 10,
        // that entry is followed by 11 and 12, then 9, 8 and 7 are considered.
        if (span == 0 ? table.vEntries[p].Word()[0] != k[0] : p >= pos + span) break;
        consider(p);
      }
      for (int p = pos - 1; p >= 0 && p < n; --p) {
        if (span == 0 ? table.vEntries[p].Word()[0] != k[0] : p < pos - span) break;
        consider(p);
      }
      break;
    }
    default:
      out.clear();
      break;
  }
  return out;
}

}  // namespace stanfn

// ---- Table token scanners -------------------------------------------------

int CStan::ClosingBracketExtension(const TokenDef& def, int start, int end) const {
  // Returns how many characters to add to a token so that it takes in the closing bracket of a
  // pair opened inside it. For "FLAT (TOP)" with brackets as delimiters, the words end at 9, the
  // bracket stands at 9 and its partner at 5, so the result is 1. It is 0 when no such pair
  // exists.
  int len = static_cast<int>(sInput.size());
  int q = end;
  // Spaces before the bracket are skipped only if the token treats them as delimiters; they then
  // count towards the extension.
  if (isdelim(L' ', def))
    while (q < len && sInput[q] == L' ') ++q;
  if (q >= len) return 0;
  wchar_t c = sInput[q];
  if ((c != L')' && c != L'}' && c != L']') || !isdelim(c, def)) return 0;
  int count = 1;
  // Walks back inside the token, counting closing brackets, until the partner is reached. The
  // three bracket shapes are not told apart.
  for (int p = q - 1; p >= start; --p) {
    wchar_t x = sInput[p];
    if (x == L'(' || x == L'{' || x == L'[') {
      if (count == 1) return (q - end) + 1;
      --count;
    } else if (x == L')' || x == L'}' || x == L']') {
      ++count;
    }
  }
  return 0;
}

// The table scan takes the words, the delimiter positions and the normalised
// words from what the pass keeps about the input, and grows the windows of an
// exact table only while some entry begins with the words so far.
// ScanForTableTokenPlain finds every word and normalises every window again;
// both record the same tokens.
int CStan::ScanForTableToken(const TokenDef& def) {
  const CGrammar& g = *pGrammar;
  // A definition without a valid table finds nothing and is not an error.
  if (def.iTable < 0 || static_cast<size_t>(def.iTable) >= g.vTables.size()) return 0;
  const Table& table = g.vTables[def.iTable];
  const ToleranceRule& rule = ToleranceRuleOf(g, def);
  // The number comes from pointer arithmetic, so def must be an element of the grammar's
  // vTokenDefs, not a copy.
  const int index = static_cast<int>(&def - g.vTokenDefs.data());
  const DefLookups* l = Lookups(def);
  if (!l) return ScanForTableTokenPlain(def, table, rule, index);
  const int len = static_cast<int>(sInput.size());
  const bool charSet = def.sText != nullptr;
  const InputProfile& delims = Profile(l->pDelimiters, false);
  // With a character set, words are runs of its characters; otherwise they are what lies between
  // delimiters.
  const std::vector<ScanWord>& words = charSet ? Profile(l->pSet, true).vWords : delims.vWords;
  // The whole input is normalised once and cut with positions from sInput, which requires that
  // normalising keeps the length.
  const std::wstring& normal = NormalisedInput(table);
  const CharLookup* d = l->pDelimiters;
  auto delim = [d](wchar_t c) { return d && d->Contains(c); };
  // A buffer shared through the scan cache: its content lasts only until the next window is built.
  std::wstring& text = pScanCache->sWindow;
  const int n = static_cast<int>(words.size());

  if (def.iKind == TokenDef::kTableSingleWords || def.iKind == TokenDef::kTableEndsIn) {
    const bool backward = def.bScanFromEnd;
    for (int w = 0; w < n; ++w) {
      const ScanWord& word = words[backward ? n - 1 - w : w];
      const int s = word.iStart, e = word.iEnd;
      const bool before = delims.NonDelimFree(0, s), after = delims.NonDelimFree(e, len);
      // Stops altogether, since words further along the scan lie even farther from the edge that
      // must be free. The opposite edge, tested next, only skips the word, because a later one may
      // reach it.
      if (backward ? def.bNothingAfter && !after : def.bNothingBefore && !before) break;
      if (backward ? def.bNothingBefore && !before : def.bNothingAfter && !after) continue;
      // Words made from a character set can touch characters that are neither in the set nor
      // delimiters, so their neighbours are checked here. The edges of the input count as
      // delimiters.
      if (charSet && ((def.bDelimBefore && s > 0 && !delim(sInput[s - 1])) ||
                      (def.bDelimAfter && e < len && !delim(sInput[e]))))
        continue;
      text.assign(normal, static_cast<size_t>(s), static_cast<size_t>(e - s));
      bool flag = false;
      const WordAbbr* entry = def.iKind == TokenDef::kTableEndsIn ? FindSuffixEntry(table, text.c_str())
                                                                  : SearchTable(table, text.c_str(), rule, flag, 0);
      if (entry) {
        int rc = append(index, s, e - s, entry);
        if (rc) return rc;
      }
    }
    return 0;
  }

  // Windows of consecutive words.
  const int first = iTokenCount;
  // Only a token that must end the input grows its windows to the left, from the last word. Other
  // scans from the end run rightward and are put in order by OrderByEnd at the close.
  const bool leftward = def.bScanFromEnd && def.bNothingAfter;
  // Windows of an exact table that grow rightward walk the table's tree word
  // by word, and stop growing as soon as no entry begins with the window
  // and a space. A NUL would end the text as a search sees it, so an input
  // holding one takes the searches of whole texts.
  const TableTree* tree = GetTableIndex(table);
  const bool walk = rule.iKind == ToleranceRule::kNone && tree && tree->ElementCount() > 0 && !leftward &&
                    !InputHoldsNul();
  // Windows of a tolerant table that grow rightward stop growing once no key
  // is long enough for any longer window within the most differences that a
  // window may have, which the table's word index tells by the windows' first
  // character and length (as a search sees them: so not with a NUL).
  const TableWords* lengths = nullptr;
  int mostOfAny = 0;
  if ((rule.iKind == ToleranceRule::kDiffs || rule.iKind == ToleranceRule::kDiffsPerLength) && tree &&
      tree->ElementCount() > 0 && !leftward && !InputHoldsNul()) {
    lengths = table.Words();
    if (rule.iKind == ToleranceRule::kDiffs)
      mostOfAny = rule.iDiffs;
    else
      for (int most : rule.aDiffsByLength) mostOfAny = std::max(mostOfAny, most);
  }

  const TableWords* searchWords = walk ? nullptr : SearchWords(table, rule, false);
  // Lets the loop take text.size() as the length instead of measuring every window again.
  const bool windowsNulFree = !walk && normal.find(L'\0') == std::wstring::npos;

  for (int w = leftward ? n - 1 : 0; w >= 0 && w < n; ++w) {
    const int ws = words[w].iStart, we = words[w].iEnd;
    if (leftward) {
      // The last word must have only delimiters behind it; otherwise no window can end the input.
      if (!delims.NonDelimFree(we, len)) break;
      if (charSet && def.bDelimAfter && we < len && !delim(sInput[we])) break;
    } else {
      if (def.bNothingBefore && !delims.NonDelimFree(0, ws)) break;
      if (charSet && def.bDelimBefore && ws > 0 && !delim(sInput[ws - 1])) continue;
    }
    // Remembers where the windows of this first word begin, so they can be reversed as a group.
    const int startCount = iTokenCount;
    // The window holds the words from wFirst to wLast.
    int wFirst = w, wLast = w;
    TableTree::Cursor cursor;
    if (walk) {
      cursor = tree->Start();
      tree->Advance(cursor, normal.data() + ws, static_cast<size_t>(we - ws));
    } else {
      text.assign(normal, static_cast<size_t>(ws), static_cast<size_t>(we - ws));
    }
    for (int i = 1;; ++i) {
      bool keep = false;
      const WordAbbr* entry = nullptr;
      if (walk) {
        int v = -1;
        // The value must be read before the next line feeds the space to the cursor, which moves
        // it past the window's own key.
        if (cursor.Live() && tree->ValueAt(cursor, v)) entry = EntryAt(table, v);
        keep = cursor.Live() && tree->Advance(cursor, L" ", 1);
      } else {
        // A window without a NUL is as long as a search sees it.
        const size_t length = windowsNulFree ? text.size() : std::wcslen(text.c_str());
        if (lengths && !MayHoldWindow(*lengths, rule, text.c_str(), length)) {
          // What the search would find out first: no key near enough in
          // first character and length (and a tolerant search lets the
          // window grow).
          keep = true;
        } else {
          entry = SearchTableWith(table, text.c_str(), rule, keep, i, searchWords, length);
        }
      }
      const int s = words[wFirst].iStart, e = words[wLast].iEnd;
      if (entry) {
        // The bracket lengthens the recorded token but not the window, whose later growth still
        // starts from the last word.
        int rc = append(index, s, e - s + ClosingBracketExtension(def, s, e), entry);
        if (rc) return rc;
      } else if (!leftward && !keep) {
        // Growing stops only for rightward windows: keep speaks of words added at the end and says
        // nothing about words put in front.
        break;
      }
      if (i >= table.iMaxWords) break;
      // No entry begins with the window and a space: no longer window matches.
      if (walk && !keep) break;
      if (lengths && !lengths->MayHoldLonger(text[0], text.size(), mostOfAny, rule.bSameFirst)) break;
      const int next = leftward ? wFirst - 1 : wLast + 1;
      if (next < 0 || next >= n) break;
      const int ns = words[next].iStart, ne = words[next].iEnd;
      if (l->pInner) {
        // The gap between the window and the next word, which lies before s when growing left and
        // after e otherwise.
        int from = leftward ? ne : e, to = leftward ? s : ns;
        bool inner = true;
        // A NUL passes as an inner delimiter, as it does in the plain scan, where wcschr finds the
        // terminator of the set for it.
        for (int p = from; p < to && inner; ++p) inner = sInput[p] == 0 || l->pInner->Contains(sInput[p]);
        if (!inner) break;
      }
      if (walk) {
        tree->Advance(cursor, normal.data() + ns, static_cast<size_t>(ne - ns));
      } else if (leftward) {
        // The space goes in first and the word then before it. Words are joined by one space
        // whatever the gap held, so with the hyphen as an inner delimiter "HIGH - STREET" is
        // looked up as "HIGH STREET".
        text.insert(0, 1, L' ');
        text.insert(0, normal, static_cast<size_t>(ns), static_cast<size_t>(ne - ns));
      } else {
        text += L' ';
        text.append(normal, static_cast<size_t>(ns), static_cast<size_t>(ne - ns));
      }
      if (leftward)
        wFirst = next;
      else
        wLast = next;
    }
    // Windows were recorded from shortest to longest; reversing puts "HIGH STREET" ahead of
    // "HIGH".
    if (iTokenCount - startCount > 1) ReverseOrderOfTokensFound(startCount, iTokenCount);
    if (leftward) break;  // only the last word starts windows
  }
  // Windows were collected from left to right, so all tokens added by this call are now sorted by
  // their end.
  if (def.bScanFromEnd && !def.bNothingAfter) OrderByEnd(aTokensFound.get() + first, aTokensFound.get() + iTokenCount);
  return 0;
}

// Uses neither cached words nor the word index: GetNextWord finds each word and every search
// passes plain = true. A change to the word, edge or window rules has to be made in both scans to
// keep their tokens equal.
int CStan::ScanForTableTokenPlain(const TokenDef& def, const Table& table, const ToleranceRule& rule, int index) {
  const int len = static_cast<int>(sInput.size());
  const bool charSet = def.sText != nullptr;
  auto normalised = [&](int s, int e) {
    std::wstring w = sInput.substr(static_cast<size_t>(s), static_cast<size_t>(e - s));
    NormaliseForTable(table, w);
    return w;
  };
  auto delimBeforeFails = [&](int s) { return def.bDelimBefore && s > 0 && !isdelim(sInput[s - 1], def); };
  auto delimAfterFails = [&](int e) { return def.bDelimAfter && e < len && !isdelim(sInput[e], def); };

  if (def.iKind == TokenDef::kTableSingleWords || def.iKind == TokenDef::kTableEndsIn) {
    bool backward = def.bScanFromEnd;
    // An empty range at the edge where the scan begins; GetNextWord moves it to the next word, and
    // an empty range afterwards means that there is none.
    int s = backward ? len : 0, e = backward ? len : 0;
    for (;;) {
      GetNextWord(def, backward, s, e);
      if (s >= e) break;
      bool before = isNonDelimFree(0, s, def), after = isNonDelimFree(e, len, def);
      bool skip = false;
      if (!backward) {
        if (def.bNothingBefore && !before) break;
        if (def.bNothingAfter && !after) skip = true;
      } else {
        if (def.bNothingAfter && !after) break;
        if (def.bNothingBefore && !before) skip = true;
      }
      if (!skip && charSet && (delimBeforeFails(s) || delimAfterFails(e))) skip = true;
      if (!skip) {
        std::wstring word = normalised(s, e);
        const WordAbbr* entry;
        if (def.iKind == TokenDef::kTableEndsIn) {
          entry = FindSuffixEntry(table, word.c_str());
        } else {
          bool flag = false;
          entry = SearchTable(table, word.c_str(), rule, flag, 0, true);
        }
        if (entry) {
          int rc = append(index, s, e - s, entry);
          if (rc) return rc;
        }
      }
      // Collapses the range to the far side of the word just seen, from which the next call
      // continues.
      if (backward)
        e = s;
      else
        s = e;
    }
    return 0;
  }

  // Windows of consecutive words.
  const int first = iTokenCount;
  const bool leftward = def.bScanFromEnd && def.bNothingAfter;
  int ws = leftward ? len : 0, we = leftward ? len : 0;
  for (;;) {
    GetNextWord(def, leftward, ws, we);
    if (ws >= we) break;
    // Kept because the next window starts at the word after this one, however far the current
    // window grows.
    int nextStart = leftward ? ws : we;
    if (leftward) {
      if (!isNonDelimFree(we, len, def)) break;
      if (charSet && delimAfterFails(we)) break;
    } else {
      if (def.bNothingBefore && !isNonDelimFree(0, ws, def)) break;
      if (charSet && delimBeforeFails(ws)) {
        ws = we = nextStart;
        continue;
      }
    }
    const int startCount = iTokenCount;
    int s = ws, e = we;
    std::wstring text = normalised(s, e);
    for (int i = 1;; ++i) {
      bool keep = false;
      const WordAbbr* entry = SearchTable(table, text.c_str(), rule, keep, i, true);
      if (entry) {
        int rc = append(index, s, e - s + ClosingBracketExtension(def, s, e), entry);
        if (rc) return rc;
      } else if (!leftward && !keep) {
        break;
      }
      if (i >= table.iMaxWords) break;
      // An empty range at the growing edge of the window, from which GetNextWord looks for the
      // neighbouring word.
      int ns = leftward ? s : e, ne = ns;
      if (leftward) {
        ne = s;
        GetNextWord(def, true, ns, ne);
      } else {
        GetNextWord(def, false, ns, ne);
      }
      if (ns >= ne) break;
      if (def.sInnerDelimiters) {
        int from = leftward ? ne : e, to = leftward ? s : ns;
        bool inner = true;
        // wcschr also finds the terminator, so a NUL in the gap is accepted.
        for (int p = from; p < to && inner; ++p) inner = std::wcschr(def.sInnerDelimiters, sInput[p]) != nullptr;
        if (!inner) break;
      }
      std::wstring word = normalised(ns, ne);
      if (leftward) {
        text = word + L' ' + text;
        s = ns;
      } else {
        text += L' ';
        text += word;
        e = ne;
      }
    }
    if (iTokenCount - startCount > 1) ReverseOrderOfTokensFound(startCount, iTokenCount);
    if (leftward) break;  // only the last word starts windows
    ws = we = nextStart;
  }
  if (def.bScanFromEnd && !def.bNothingAfter) OrderByEnd(aTokensFound.get() + first, aTokensFound.get() + iTokenCount);
  return 0;
}

// Finds entries at character positions, even inside words. It records input positions taken from
// the normalised copy.
int CStan::ScanForTableCharactersToken(const TokenDef& def) {
  const CGrammar& g = *pGrammar;
  if (def.iTable < 0 || static_cast<size_t>(def.iTable) >= g.vTables.size()) return 0;
  const Table& table = g.vTables[def.iTable];
  const ToleranceRule& rule = ToleranceRuleOf(g, def);
  const int index = static_cast<int>(&def - g.vTokenDefs.data());
  std::wstring copy = sInput;
  NormaliseForTable(table, copy);  // one character for one, so positions stay
  const int len = static_cast<int>(copy.size());
  const bool charSet = def.sText != nullptr;
  int first = 0, last = 0;
  {
    // Finds the first and last characters that are not delimiters; the "nothing before" and
    // "nothing after" rules are tested against them. An input of delimiters alone leaves both at
    // 0.
    int f = 0;
    while (f < len && isdelim(copy[f], def)) ++f;
    first = f < len ? f : 0;
    int l = len - 1;
    while (l >= 0 && isdelim(copy[l], def)) --l;
    last = l >= 0 ? l : 0;
  }
  const int longest = static_cast<int>(table.iMaxLength);
  auto delimBeforeFails = [&](int s) {
    return charSet && def.bDelimBefore && s > 0 && !isdelim(sInput[s - 1], def);
  };
  auto delimAfterFails = [&](int e) { return charSet && def.bDelimAfter && e < len && !isdelim(sInput[e], def); };

  // With fewer characters than entries, the pieces of the input are looked up in the table;
  // otherwise each entry is sought in the input. The first way records tokens by position and then
  // length, the second in table order.
  if (static_cast<size_t>(len) < table.vEntries.size()) {
    for (int i = 0; i < len; ++i) {
      // Any later start would leave the first real character in front of the token.
      if (def.bNothingBefore && i > first) break;
      if (delimBeforeFails(i)) continue;
      // Even the longest entry would end too early: with last = 9 and longest = 4, a piece from 5
      // covers 5 to 8 and leaves character 9 behind it.
      if (def.bNothingAfter && i + longest <= last) continue;
      for (int j = 1; j <= longest && i + j <= len; ++j) {
        if (def.bNothingAfter && i + j <= last) continue;
        if (delimAfterFails(i + j)) continue;
        bool flag = false;
        std::wstring piece = copy.substr(static_cast<size_t>(i), static_cast<size_t>(j));
        if (const WordAbbr* entry = SearchTable(table, piece.c_str(), rule, flag, 0, bPlainScan)) {
          int rc = append(index, i, j, entry);
          if (rc) return rc;
        }
      }
    }
    return 0;
  }
  for (const WordAbbr& entry : table.vEntries) {
    const wchar_t* word = entry.Word();
    size_t wl = std::wcslen(word);
    // An empty word would be found at every position.
    if (!wl) continue;
    // Going on from p + 1 also finds overlapping occurrences: "AA" is recorded twice in "AAA", at
    // 0 and 1.
    for (size_t p = copy.find(word); p != std::wstring::npos; p = copy.find(word, p + 1)) {
      int s = static_cast<int>(p), e = static_cast<int>(p + wl);
      // Positions rise from one find to the next, so the remaining occurrences of this entry fail
      // as well. The end test below can only skip, because a later occurrence may still reach the
      // last character.
      if (def.bNothingBefore && s > first) break;
      if (delimBeforeFails(s) || delimAfterFails(e)) continue;
      if (def.bNothingAfter && e <= last) continue;
      int rc = append(index, s, e - s, &entry);
      if (rc) return rc;
    }
  }
  return 0;
}
