// The token scan: dispatch by token kind and the scanners of the run, single
// character, literal, case-word and pattern kinds, with the delimiter and
// qualifier tests that every scanner shares.

#include <array>
#include <cwchar>
#include <cwctype>

#include "common/text/UnicodeTables.h"
#include "standardiser/engine/Stan.h"
#include "standardiser/engine/StanScanCache.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

bool IsLetter(wchar_t c) { return UnicodeIsAlpha(c); }
bool IsDigitLocale(wchar_t c) { return std::iswdigit(static_cast<wint_t>(c)) != 0; }
bool IsAlnumLocale(wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) != 0; }

// A max of 0 means no upper limit: the kinds without a size pass max 0 and min 1 and so take a run
// of any length from 1 up.
bool LengthFits(int length, int max, int min) { return length >= min && (max == 0 || length <= max); }

// The bounds apply to the value, not to the number of digits, so "007" counts as 7. A max of 0 is
// a real bound here, unlike in LengthFits.
bool IsNumberInRange(const wchar_t* run, int length, int max, int min) {
  // Accumulated in 32 bits, wrapping like the original int arithmetic.
  uint32_t value = 0;
  // Long runs wrap modulo 2 to the 32nd: "4294967297" is compared as 1.
  for (int i = 0; i < length; ++i) value = value * 10u + static_cast<uint32_t>(run[i] - L'0');
  int v = static_cast<int>(value);
  return v >= min && v <= max;
}

// The unnamed CharTest is unused; it gives the function the signature that ScanForBaseTokenCharSet
// calls.
bool StartsWithLetter(const wchar_t* run, int length, int max, int min, const CharTest&) {
  return length > 0 && UnicodeIsAlpha(run[0]) && LengthFits(length, max, min);
}

bool ContainsSecondSetChar(const wchar_t* run, int length, int max, int min, const CharTest& second) {
  if (!LengthFits(length, max, min)) return false;
  for (int i = 0; i < length; ++i)
    if (second(run[i])) return true;
  return false;
}

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Accepts ASCII digits followed by exactly two suffix letters that agree with the number, as in
// 1st, 22nd, 13th or 40TH, and then tests the number itself against min and max.
bool IsOrdinalInRange(const wchar_t* run, int length, int max, int min) {
  if (length < 3) return false;
  int digits = 0;
  while (digits < length && IsAsciiDigit(run[digits])) ++digits;
  // Together with the length test this guarantees at least one digit, so run[digits - 1] below is
  // a valid access.
  if (digits != length - 2) return false;
  wchar_t a = static_cast<wchar_t>(UnicodeToUpper(run[length - 2]));
  wchar_t b = static_cast<wchar_t>(UnicodeToUpper(run[length - 1]));
  // Only the ASCII letters of the suffix count, in either case.
  if (run[length - 2] > 0x7F || run[length - 1] > 0x7F) return false;
  wchar_t lastDigit = run[digits - 1];
  // A 1 in the tens place forces TH whatever the last digit is: 11th and 112th pass, 11st does
  // not, while 21st has a 2 there and passes.
  bool teen = digits >= 2 && run[digits - 2] == L'1';
  bool ok;
  if (a == L'S' && b == L'T')
    ok = lastDigit == L'1' && !teen;
  else if (a == L'N' && b == L'D')
    ok = lastDigit == L'2' && !teen;
  else if (a == L'R' && b == L'D')
    ok = lastDigit == L'3' && !teen;
  else if (a == L'T' && b == L'H')
    ok = (lastDigit != L'1' && lastDigit != L'2' && lastDigit != L'3') || teen;
  else
    ok = false;
  if (!ok) return false;
  uint32_t value = 0;
  for (int i = 0; i < digits; ++i) value = value * 10u + static_cast<uint32_t>(run[i] - L'0');
  int v = static_cast<int>(value);
  // Here a max of 0 does mean no upper limit, unlike in IsNumberInRange.
  return v >= min && (max == 0 || v <= max);
}

// Tests the case pattern of a word. Apostrophes and hyphens are neutral for the upper, lower and
// title tests, so "O'BRIEN" is all upper; title allows one capital only, so "Smith-jones" passes
// and "Smith-Jones" does not. Values 5 to 8 negate 1 to 4, and a value outside the list accepts
// the word.
bool MatchesCaseQualifier(int qualifier, const wchar_t* run, int length) {
  auto allUpper = [&] {
    for (int i = 0; i < length; ++i)
      if (!UnicodeIsUpper(run[i]) && run[i] != L'\'' && run[i] != L'-') return false;
    return true;
  };
  auto allLower = [&](int from) {
    for (int i = from; i < length; ++i)
      if (!UnicodeIsLower(run[i]) && run[i] != L'\'' && run[i] != L'-') return false;
    return true;
  };
  auto mixed = [&] {
    bool upper = false, lower = false;
    for (int i = 0; i < length; ++i) {
      upper = upper || UnicodeIsUpper(run[i]);
      lower = lower || UnicodeIsLower(run[i]);
    }
    return upper && lower;
  };
  auto title = [&] { return length > 0 && UnicodeIsUpper(run[0]) && allLower(1); };
  switch (qualifier) {
    case 0: return true;
    case 1: return allUpper();
    case 2: return allLower(0);
    case 3: return mixed();
    case 4: return title();
    case 5: return !allUpper();
    case 6: return !allLower(0);
    case 7: return !mixed();
    case 8: return !title();
    default: return true;
  }
}

// The pattern characters A, 9 and X stand for an ASCII letter, an ASCII digit and either of them;
// the rest match only themselves, case included. Pattern "A9-X" matches "b7-3".
bool MatchesRegex1Char(wchar_t input, wchar_t pattern) {
  bool letter = (input >= L'A' && input <= L'Z') || (input >= L'a' && input <= L'z');
  bool digit = input >= L'0' && input <= L'9';
  switch (pattern) {
    case L'A': return letter;
    case L'9': return digit;
    case L'X': return letter || digit;
    default: return input == pattern;
  }
}

}  // namespace

// Uses the prepared lookup when Lookups has one for the definition and the raw delimiter string
// otherwise; the CharTest gets one source or the other, so callers need not know which is in use.
CharTest CStan::DelimiterTest(const TokenDef& def) const {
  const DefLookups* l = Lookups(def);
  return CharTest{l ? l->pDelimiters : nullptr, l ? nullptr : def.sDelimiters};
}

CharTest CStan::SetTest(const TokenDef& def) const {
  const DefLookups* l = Lookups(def);
  return CharTest{l ? l->pSet : nullptr, l ? nullptr : def.sText};
}

bool CStan::isdelim(wchar_t c, const TokenDef& def) const { return DelimiterTest(def)(c); }

// True when the range from (inclusive) to to (exclusive) holds nothing but delimiters; an empty
// range is true. The anchoring qualifiers rely on that at the very start and end of the input.
bool CStan::isNonDelimFree(int from, int to, const TokenDef& def) const {
  CharTest delim = DelimiterTest(def);
  for (int i = from; i < to; ++i)
    if (!delim(sInput[i])) return false;
  return true;
}

// The same test over a caller's text, in which the character value 1 passes as well as the
// delimiters. The text must reach at least to the index to.
bool CStan::isNonDelimFree1(int from, int to, const TokenDef& def, const std::wstring& text) const {
  CharTest delim = DelimiterTest(def);
  for (int i = from; i < to; ++i)
    if (text[i] != 1 && !delim(text[i])) return false;
  return true;
}

// Tests a candidate [start, end) against all four qualifiers. The edges of the input satisfy them:
// a token at position 0 needs no delimiter before it, and one that ends at the last character
// needs none after it.
bool CStan::CheckQualifiers(const TokenDef& def, int start, int end) const {
  int len = static_cast<int>(sInput.size());
  CharTest delim = DelimiterTest(def);
  if (def.bNothingBefore && !isNonDelimFree(0, start, def)) return false;
  if (def.bNothingAfter && !isNonDelimFree(end, len, def)) return false;
  if (def.bDelimBefore && start > 0 && !delim(sInput[start - 1])) return false;
  if (def.bDelimAfter && end < len && !delim(sInput[end])) return false;
  return true;
}

// Finds the next word from start going forward, or the one before end going backward, and returns
// it in start and end. Only the one that gives the origin is read, and it is clamped to the input.
// When there is no word both come back equal, at the input's length going forward and at 0 going
// backward.
void CStan::GetNextWord(const TokenDef& def, bool backward, int& start, int& end) const {
  int len = static_cast<int>(sInput.size());
  CharTest delim = DelimiterTest(def);
  CharTest set = SetTest(def);
  const bool charSet = def.sText != nullptr;
  // With a character set a word is a run of its members; without one it is a run of
  // non-delimiters.
  auto inWord = [&](wchar_t c) { return charSet ? set(c) : !delim(c); };
  if (!backward) {
    int p = start < 0 ? 0 : start;
    while (p < len && !inWord(sInput[p])) ++p;
    int s = p;
    while (p < len && inWord(sInput[p])) ++p;
    start = s;
    end = p;
  } else {
    int p = end > len ? len : end;
    while (p > 0 && !inWord(sInput[p - 1])) --p;
    int e = p;
    while (p > 0 && inWord(sInput[p - 1])) --p;
    start = p;
    end = e;
  }
}

int CStan::ScanForToken(const TokenDef& def, bool stopAtFirst) {
  // Outside a pass nothing kept about an earlier input may be used.
  if (!pScanCache->bInPass) NextScanGeneration();
  // The range kinds hand over iMax and iMin, which are lengths or, where IsNumberInRange or
  // IsOrdinalInRange is given, bounds on the value. A nonzero result is an error code; finding no
  // token is not an error and returns 0.
  switch (def.iKind) {
    case TokenDef::kComposed: return ScanForComposedToken(def, stopAtFirst);
    case TokenDef::kTable:
    case TokenDef::kTableSingleWords:
    case TokenDef::kTableEndsIn: return ScanForTableToken(def);
    case TokenDef::kTableCharacters: return ScanForTableCharactersToken(def);
    case TokenDef::kWord: return ScanForBaseToken(def, IsLetter, 0, 1, nullptr);
    case TokenDef::kNumber: return ScanForBaseToken(def, IsDigitLocale, 0, 1, nullptr);
    case TokenDef::kCharacter: return ScanForSingleCharacter(def);
    case TokenDef::kNumberSizeRange: return ScanForBaseToken(def, IsDigitLocale, def.iMax, def.iMin, nullptr);
    case TokenDef::kNumberRange: return ScanForBaseToken(def, IsDigitLocale, def.iMax, def.iMin, IsNumberInRange);
    case TokenDef::kWordSizeRange: return ScanForBaseToken(def, IsLetter, def.iMax, def.iMin, nullptr);
    case TokenDef::kAlphanum: return ScanForBaseToken(def, IsAlnumLocale, 0, 1, nullptr);
    case TokenDef::kAlphanumSizeRange: return ScanForBaseToken(def, IsAlnumLocale, def.iMax, def.iMin, nullptr);
    case TokenDef::kWordOf: return ScanForBaseTokenCharSet(def, 0, 1, nullptr);
    case TokenDef::kWordOfSizeRange: return ScanForBaseTokenCharSet(def, def.iMax, def.iMin, nullptr);
    case TokenDef::kLetterWordOf: return ScanForBaseTokenCharSet(def, 0, 1, StartsWithLetter);
    case TokenDef::kLetterWordOfSizeRange: return ScanForBaseTokenCharSet(def, def.iMax, def.iMin, StartsWithLetter);
    case TokenDef::kWord2: return ScanForWord2(def);
    case TokenDef::kOrdinal:
    case TokenDef::kOrdinal2: return ScanForBaseToken(def, IsAlnumLocale, def.iMax, def.iMin, IsOrdinalInRange);
    case TokenDef::kLiteral: return ScanForLiteral(def);
    case TokenDef::kWordOf2: return ScanForBaseTokenCharSet(def, 0, 1, ContainsSecondSetChar);
    case TokenDef::kWordOf2SizeRange: return ScanForBaseTokenCharSet(def, def.iMax, def.iMin, ContainsSecondSetChar);
    case TokenDef::kRegex1: return ScanForRegex1(def);
    default: return ERR_SYS_INVALID_TOKENDEF_TYPE;
  }
}

namespace {

// The run scanner shared by the class and character-set forms: inClass
// tests the character at a position, accept tests a run, delim is the
// definition's delimiter test.
template <class InClass, class Accept>
int ScanRuns(CStan& stan, const TokenDef& def, int index, const CharTest& delim, InClass inClass, Accept accept) {
  const std::wstring& in = stan.sInput;
  int len = static_cast<int>(in.size());
  auto delimsOnly = [&](int s, int e) {
    for (int i = s; i < e; ++i)
      if (!delim(in[i])) return false;
    return true;
  };
  // Forward walk: tokens are appended from left to right, and runs are maximal, so a run that
  // fails its tests is never tried in part.
  if (!def.bScanFromEnd) {
    int p = 0;
    for (;;) {
      while (p < len && !inClass(p)) {
        // With the start anchored, a non-delimiter in the gap rules out every later run too, so
        // the scan can end here.
        if (def.bNothingBefore && !delim(in[p])) return 0;
        ++p;
      }
      if (p >= len) return 0;
      int s = p;
      while (p < len && inClass(p)) ++p;
      int e = p;
      bool reject = (def.bDelimAfter && e < len && !delim(in[e])) ||
                    (def.bDelimBefore && s > 0 && !delim(in[s - 1]));
      if (!reject && accept(in.c_str() + s, e - s)) {
        int rc = stan.append(index, s, e - s);
        if (rc) return rc;
      }
      // A run may itself consist of delimiters when the class and the delimiters overlap. Only
      // then can a later run still have nothing but delimiters before it.
      if (def.bNothingBefore && !delimsOnly(s, e)) return 0;
    }
  }
  // Backward walk, the mirror image: the runs nearest the end are appended first, and the anchor
  // looks at what follows the run.
  int p = len;
  for (;;) {
    while (p > 0 && !inClass(p - 1)) {
      if (def.bNothingAfter && !delim(in[p - 1])) return 0;
      --p;
    }
    if (p <= 0) return 0;
    int e = p;
    while (p > 0 && inClass(p - 1)) --p;
    int s = p;
    bool reject = (def.bDelimAfter && e < len && !delim(in[e])) ||
                  (def.bDelimBefore && s > 0 && !delim(in[s - 1]));
    if (!reject && accept(in.c_str() + s, e - s)) {
      int rc = stan.append(index, s, e - s);
      if (rc) return rc;
    }
    if (def.bNothingAfter && !delimsOnly(s, e)) return 0;
  }
}

}  // namespace

// Fills the run list of one class on its first use in a generation; later definitions in the same
// pass reuse it. The parameter is a single class bit, not a combination, since it also selects the
// list.
void CStan::CharacterClasses(int which) const {
  ScanCache& c = *pScanCache;
  // The runs describe one input only. A new generation clears the known bits, and each list is
  // then rebuilt when it is next asked for.
  if (c.iClassGeneration != c.iGeneration) {
    c.iClassGeneration = c.iGeneration;
    c.iClassesKnown = 0;
  }
  if (!(c.iClassesKnown & which)) {
    c.iClassesKnown |= which;
    // The runs of the class, in order, in one walk.
    std::vector<ScanWord>& runs = c.aClassRuns[which == kClassLetter ? 0 : which == kClassDigit ? 1 : 2];
    runs.clear();
    const int len = static_cast<int>(sInput.size());
    const wchar_t* in = sInput.data();
    auto walk = [&](auto test) {
      int start = -1;  // the start of the run being walked
      for (int i = 0; i < len; ++i) {
        if (test(in[i])) {
          if (start < 0) start = i;
        } else if (start >= 0) {
          // Ends are exclusive: "ab 12" gives the letter run 0 to 2 and the digit run 3 to 5.
          runs.push_back(ScanWord{start, i});
          start = -1;
        }
      }
      // A run that reaches the end of the input meets no character that closes it, so it is added
      // here.
      if (start >= 0) runs.push_back(ScanWord{start, len});
    };
    if (which == kClassLetter) {
      // The letters below 128 from a table made once from the same test.
      static const std::array<bool, 128> kAsciiLetters = [] {
        std::array<bool, 128> letters{};
        for (int ch = 0; ch < 128; ++ch) letters[ch] = IsLetter(static_cast<wchar_t>(ch));
        return letters;
      }();
      walk([](wchar_t ch) { return static_cast<uint32_t>(ch) < 128 ? kAsciiLetters[ch] : IsLetter(ch); });
    } else if (which == kClassDigit) {
      // Below 128 the digits of every locale are 0 to 9.
      walk([](wchar_t ch) { return static_cast<uint32_t>(ch) < 128 ? ch >= L'0' && ch <= L'9' : IsDigitLocale(ch); });
    } else {
      // Below 128 the letters and digits of every locale are A to Z, a to z
      // and 0 to 9.
      walk([](wchar_t ch) {
        // Setting bit 0x20 folds A to Z onto a to z. It brings no other ASCII character into that
        // range: '@' becomes a backquote and '[' becomes '{', both just outside.
        return static_cast<uint32_t>(ch) < 128 ? (ch >= L'0' && ch <= L'9') || ((ch | 0x20) >= L'a' && (ch | 0x20) <= L'z')
                                               : IsAlnumLocale(ch);
      });
    }
  }
}

// Scans for runs of a character class. With a check function the bounds are handed to it, and
// LengthFits is not applied. When lookups exist, the plain scan is not forced and the class is one
// of the three known ones, the runs come from the pass cache; otherwise ScanRuns walks the input.
// Both ways must append the same tokens in the same order.
int CStan::ScanForBaseToken(const TokenDef& def, bool (*isClass)(wchar_t), int max, int min,
                            bool (*check)(const wchar_t*, int, int, int)) {
  // The index comes from the address, so def must be a reference into vTokenDefs itself; a copy
  // would give a meaningless number.
  int index = static_cast<int>(&def - pGrammar->vTokenDefs.data());
  auto accept = [&](const wchar_t* run, int length) {
    return check ? check(run, length, max, min) : LengthFits(length, max, min);
  };
  // The classes of the scanner's own tests are found once a pass for every
  // definition that asks for them.
  int which = bPlainScan                  ? 0
              : isClass == IsLetter       ? kClassLetter
              : isClass == IsDigitLocale  ? kClassDigit
              : isClass == IsAlnumLocale  ? kClassAlnum
                                          : 0;
  const DefLookups* l = which ? Lookups(def) : nullptr;
  if (l) {
    CharacterClasses(which);
    const std::vector<ScanWord>& runs = pScanCache->aClassRuns[which == kClassLetter ? 0 : which == kClassDigit ? 1 : 2];
    // The runs of the class are known: the scan goes from run to run, and the
    // anchoring qualifiers look at what lies between them through the
    // delimiter positions of the pass.
    const CharLookup* d = l->pDelimiters;
    auto delim = [d](wchar_t ch) { return d && d->Contains(ch); };
    const bool anchored = def.bScanFromEnd ? def.bNothingAfter : def.bNothingBefore;
    // The profile is fetched only for an anchored scan, and delims stays null otherwise. Each use
    // below tests anchored first.
    const InputProfile* delims = anchored ? &Profile(d, false) : nullptr;
    const int len = static_cast<int>(sInput.size());
    const int m = static_cast<int>(runs.size());
    int edge = def.bScanFromEnd ? len : 0;  // the end of the run before (from the end: the start of the run after)
    for (int i = 0; i < m; ++i) {
      const ScanWord& run = runs[def.bScanFromEnd ? m - 1 - i : i];
      const int s = run.iStart, e = run.iEnd;
      // Only the gap between the run before and this one is looked at; earlier gaps and runs were
      // tested in earlier rounds. For "-- ab" with '-' and space as delimiters, the gap 0 to 3
      // passes and the run 3 to 5 is tried.
      if (anchored && !(def.bScanFromEnd ? delims->NonDelimFree(e, edge) : delims->NonDelimFree(edge, s))) return 0;
      bool reject = (def.bDelimAfter && e < len && !delim(sInput[e])) || (def.bDelimBefore && s > 0 && !delim(sInput[s - 1]));
      if (!reject && accept(sInput.c_str() + s, e - s)) {
        int rc = append(index, s, e - s);
        if (rc) return rc;
      }
      // As in ScanRuns, an anchored scan goes on only past a run made up wholly of delimiters.
      if (anchored && !delims->NonDelimFree(s, e)) return 0;
      edge = def.bScanFromEnd ? s : e;
    }
    return 0;
  }
  return ScanRuns(*this, def, index, DelimiterTest(def), [&](int p) { return isClass(sInput[p]); }, accept);
}

// The counterpart of ScanForBaseToken for runs of a definition's own character set. The set
// differs from one definition to the next, so the runs are not shared and ScanRuns walks the input
// each time.
int CStan::ScanForBaseTokenCharSet(const TokenDef& def, int max, int min,
                                   bool (*check)(const wchar_t*, int, int, int, const CharTest&)) {
  int index = static_cast<int>(&def - pGrammar->vTokenDefs.data());
  if (!def.sText) return 0;
  const DefLookups* l = Lookups(def);
  CharTest set = SetTest(def);
  // Needed only by ContainsSecondSetChar; it is built like the other tests, from the lookup or
  // from the raw text.
  CharTest second{l ? l->pSecondSet : nullptr, l ? nullptr : def.sText2};
  return ScanRuns(*this, def, index, DelimiterTest(def), [&](int p) { return set(sInput[p]); },
                  [&](const wchar_t* run, int length) {
                    return check ? check(run, length, max, min, second) : LengthFits(length, max, min);
                  });
}

int CStan::ScanForSingleCharacter(const TokenDef& def) {
  CharTest delim = DelimiterTest(def);
  int index = static_cast<int>(&def - pGrammar->vTokenDefs.data());
  int len = static_cast<int>(sInput.size());
  bool backward = def.bScanFromEnd;
  bool anchored = backward ? def.bNothingAfter : def.bNothingBefore;
  // Returns 0 both for a place that the delimiter qualifiers refuse and for one that was appended,
  // so a nonzero value is always an error from append.
  auto take = [&](int i) {
    if ((def.bDelimBefore && i > 0 && !delim(sInput[i - 1])) ||
        (def.bDelimAfter && i + 1 < len && !delim(sInput[i + 1])))
      return 0;
    return append(index, i, 1);
  };
  if (!anchored) {
    // Nothing stops the scan: only the places of the character are looked at.
    if (!backward) {
      for (size_t p = sInput.find(def.cChar); p != std::wstring::npos; p = sInput.find(def.cChar, p + 1))
        if (int rc = take(static_cast<int>(p))) return rc;
    } else if (len > 0) {
      // At p equal to 0 the search has to end explicitly: p - 1 would wrap to npos, and rfind
      // would start again from the end of the input.
      for (size_t p = sInput.rfind(def.cChar); p != std::wstring::npos;
           p = p ? sInput.rfind(def.cChar, p - 1) : std::wstring::npos)
        if (int rc = take(static_cast<int>(p))) return rc;
    }
    return 0;
  }
  for (int n = 0; n < len; ++n) {
    int i = backward ? len - 1 - n : n;
    wchar_t c = sInput[i];
    if (c == def.cChar) {
      if ((def.bDelimBefore && i > 0 && !delim(sInput[i - 1])) ||
          (def.bDelimAfter && i + 1 < len && !delim(sInput[i + 1])))
        continue;
      int rc = append(index, i, 1);
      if (rc) return rc;
    }
    // Tested after the match, because the wanted character need not be a delimiter: with space as
    // delimiter, '#' in "  #12" is still recorded at 2 before the scan ends.
    if (anchored && !delim(c)) return 0;
  }
  return 0;
}

int CStan::ScanForLiteral(const TokenDef& def) {
  CharTest delim = DelimiterTest(def);
  int index = static_cast<int>(&def - pGrammar->vTokenDefs.data());
  if (!def.sText || !def.sText[0]) return 0;
  // Found in place, without a copy of the literal.
  const wchar_t* literal = def.sText;
  const size_t size = std::wcslen(literal);
  int len = static_cast<int>(sInput.size());
  int first = iTokenCount;
  // Searching on from p + 1 also finds overlapping places: "aa" in "aaa" is found at 0 and at 1.
  for (size_t p = sInput.find(literal, 0, size); p != std::wstring::npos; p = sInput.find(literal, p + 1, size)) {
    int s = static_cast<int>(p), e = s + static_cast<int>(size);
    // The text before a later place includes the text before this one, so no later place can pass
    // and the search ends. The test on the text after the literal works the other way: a later
    // place may still pass it, hence the continue there.
    if (def.bNothingBefore && !isNonDelimFree(0, s, def)) break;
    if (def.bNothingAfter && !isNonDelimFree(e, len, def)) continue;
    if ((def.bDelimBefore && s > 0 && !delim(sInput[s - 1])) ||
        (def.bDelimAfter && e < len && !delim(sInput[e])))
      continue;
    int rc = append(index, s, e - s);
    if (rc) return rc;
  }
  // The places were found from left to right. Only the tokens added by this call, from first on,
  // are put in reverse; those of earlier definitions keep their order.
  if (def.bScanFromEnd) ReverseOrderOfTokensFound(first, iTokenCount);
  return 0;
}

// A word starts with a letter and runs on over letters, apostrophes and hyphens. Each word is
// offered to test in several readings, longest first, and every reading that passes becomes a
// token of its own, so the tokens may overlap.
int CStan::ScanForWord2(const TokenDef& def) {
  int index = static_cast<int>(&def - pGrammar->vTokenDefs.data());
  int len = static_cast<int>(sInput.size());
  auto test = [&](int s, int e) {
    int length = e - s;
    if (length < def.iMin || (def.iMax != 0 && length > def.iMax)) return 0;
    if (!MatchesCaseQualifier(def.iCase, sInput.c_str() + s, length)) return 0;
    if (!CheckQualifiers(def, s, e)) return 0;
    return append(index, s, length);
  };
  int pos = 0;
  for (;;) {
    while (pos < len && !UnicodeIsAlpha(sInput[pos])) ++pos;
    if (pos >= len) return 0;
    int s = pos, e = pos;
    while (e < len && (UnicodeIsAlpha(sInput[e]) || sInput[e] == L'\'' || sInput[e] == L'-')) ++e;
    int wordEnd = e;
    // Trailing apostrophes are reduced to the first of them, at k. "boys''" gives k = 4, so
    // "boys'" is offered first as a possessive and then "boys" without it.
    if (sInput[e - 1] == L'\'') {
      int k = e - 1;  // the apostrophe that remains
      while (k - 1 > s && sInput[k - 1] == L'\'') --k;
      // The apostrophe is kept only after an s with at least one character before it, so "s'"
      // gives just "s".
      if (k + 1 - s > 2 && (sInput[k - 1] == L'S' || sInput[k - 1] == L's')) {
        int rc = test(s, k + 1);
        if (rc) return rc;
      }
      e = k;
    }
    int rc = test(s, e);
    if (rc) return rc;
    int firstHyphen = -1;
    // Offers each prefix that ends before a hyphen, from right to left, so firstHyphen is left at
    // the leftmost one. "Smith-Jones-Ltd" gives the whole, then "Smith-Jones", then "Smith".
    for (int h = e - 1; h > s; --h) {
      if (sInput[h] != L'-') continue;
      firstHyphen = h;
      rc = test(s, h);
      if (rc) return rc;
    }
    // Going on after the first hyphen makes the remaining parts start words too: "Jones-Ltd",
    // "Jones" and finally "Ltd". Without a hyphen the scan skips the whole word, dropped
    // apostrophes included.
    pos = firstHyphen >= 0 ? firstHyphen + 1 : wordEnd;
  }
}

// Tries the fixed-length pattern at every position. Matches may overlap: pattern "99" on "1234" is
// recorded at 0, 1 and 2 when no qualifier prevents it.
int CStan::ScanForRegex1(const TokenDef& def) {
  CharTest delim = DelimiterTest(def);
  int index = static_cast<int>(&def - pGrammar->vTokenDefs.data());
  if (!def.sText || !def.sText[0]) return 0;
  const wchar_t* pattern = def.sText;
  int plen = static_cast<int>(std::wcslen(pattern));
  int len = static_cast<int>(sInput.size());
  auto delimsHold = [&](int s, int e) {
    return !(def.bDelimBefore && s > 0 && !delim(sInput[s - 1])) &&
           !(def.bDelimAfter && e < len && !delim(sInput[e]));
  };
  if (!def.bScanFromEnd) {
    for (int s = 0; s < len; ++s) {
      if (s + plen <= len) {
        bool match = true;
        for (int k = 0; k < plen && match; ++k) match = MatchesRegex1Char(sInput[s + k], pattern[k]);
        if (match && delimsHold(s, s + plen)) {
          int rc = append(index, s, plen);
          if (rc) return rc;
        }
      }
      // The match at s was tried first, since only what lies before s has to be delimiters. The
      // next start has s before it, so a non-delimiter here ends an anchored scan.
      if (def.bNothingBefore && !delim(sInput[s])) return 0;
    }
    return 0;
  }
  // Walks the end of the candidate from the right, so the matches nearest the end are appended
  // first. Ends too close to the start for the whole pattern give a negative s and are passed
  // over.
  for (int e = len; e > 0; --e) {
    int s = e - plen;
    if (s >= 0) {
      bool match = true;
      for (int k = plen - 1; k >= 0 && match; --k) match = MatchesRegex1Char(sInput[s + k], pattern[k]);
      if (match && delimsHold(s, e)) {
        int rc = append(index, s, plen);
        if (rc) return rc;
      }
    }
    if (def.bNothingAfter && !delim(sInput[e - 1])) return 0;
  }
  return 0;
}
