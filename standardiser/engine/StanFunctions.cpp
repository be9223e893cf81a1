/*
 * Carries out the text operations of the statements: cutting, trimming, replacing, searching,
 * letter case, phonetic codes, comparison and table look-up. The functions whose names end in Into
 * write to a string of the caller and so use its storage again, and several of them accept the
 * source text itself as the target. Positions taken from or given to a statement count from 1,
 * with 0 for "not found", while FindText works with plain indexes from 0. Between calls nothing is
 * kept but constants set up once; the memo for look-ups is owned by the caller and passed in.
 */
#include "standardiser/engine/StanFunctions.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "common/text/CharSets.h"
#include "common/text/Fuzzy.h"
#include "common/text/Phonetic.h"
#include "common/text/TextUtil.h"
#include "common/text/UnicodeTables.h"
#include "standardiser/engine/Stan.h"

namespace stanfn {

namespace {

// A linear search, meant for short sets and few tests; an empty set contains nothing.
bool InSet(wchar_t c, const std::wstring& set) { return set.find(c) != std::wstring::npos; }

// Membership of the characters of a set, tested many times for one text: a
// bit table of the characters below 256, the set itself for the others.
class SetOf {
 public:
  // Keeps a reference to the set and no copy, so the set must outlive this object and stay
  // unchanged while it is in use. Character 65, for example, sets bit 1 of word 1 (65 >> 6 = 1, 65
  // & 63 = 1).
  explicit SetOf(const std::wstring& set) : sSet(set) {
    for (wchar_t c : set)
      if (static_cast<uint32_t>(c) < 256) aLow[static_cast<uint32_t>(c) >> 6] |= uint64_t{1} << (c & 63);
  }
  // Below 256 the bit alone decides. The unsigned conversion sends a negative character value to
  // the search, where as an index it would lie outside the table.
  bool operator()(wchar_t c) const {
    const auto u = static_cast<uint32_t>(c);
    if (u < 256) return (aLow[u >> 6] >> (u & 63)) & 1;
    return InSet(c, sSet);
  }

 private:
  const std::wstring& sSet;
  // Four words of 64 bits, one bit for each value from 0 to 255.
  uint64_t aLow[4] = {};
};

// I, V, X and L are enough for the values up to 49 that title case accepts. Leaving out C, D and M
// keeps words such as MIX and CIVIL from being read as numerals.
bool IsRomanLetter(wchar_t c) {
  switch (c) {
    case L'I': case L'V': case L'X': case L'L':
    case L'i': case L'v': case L'x': case L'l':
      return true;
    default:
      return false;
  }
}

// Tests the half-open range from, to; the caller keeps to within the text. Only 0 to 9 count,
// although other Unicode digits also continue a word in TitleCase.
bool HasAsciiDigit(const std::wstring& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (text[i] >= L'0' && text[i] <= L'9') return true;
  return false;
}

void UpperRange(std::wstring& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) text[i] = UnicodeToUpper(text[i]);
}

// The end of a word in title case: Roman numerals, then words with digits.
void EndTitleWord(std::wstring& text, size_t from, size_t to, int options) {
  // Two separators in a row, or one at the end of the text, leave an empty word.
  if (to <= from) return;
  if (options & kTitleRoman) {
    // One letter alone is not treated as a numeral.
    bool roman = to - from >= 2;
    for (size_t i = from; roman && i < to; ++i) roman = IsRomanLetter(text[i]);
    if (roman) {
      // The numeral reader takes narrow text. The test above let through only ASCII letters, so
      // the substitute character is not used here.
      std::string word = StringToAnsi(text.substr(from, to - from), '?');
      int value = ReadRomanNumeral(word.c_str());
      // The range tells numerals from words made of the same letters: Xiv is 14 and becomes XIV,
      // while Li would be 51 and stays as it is.
      if (value >= 1 && value <= 49) {
        UpperRange(text, from, to);
        return;
      }
    }
  }
  // Makes 12b into 12B. A word already recognised as a numeral has returned above.
  if ((options & kTitleDigitWords) && HasAsciiDigit(text, from, to)) UpperRange(text, from, to);
}

// False beyond the end, so callers can look ahead without testing the length themselves.
bool IsWordChar(const std::wstring& text, size_t i) {
  if (i >= text.size()) return false;
  wchar_t c = text[i];
  return UnicodeIsAlpha(c) || UnicodeIsDigit(c) || c == L'\'';
}

// Whether the apostrophe at i begins 'll, 've or 're that no letter, digit
// or apostrophe follows.
bool IsContractionEnding(const std::wstring& text, size_t i) {
  // The ending needs two characters behind the apostrophe. In they'll it is found; in o'reilly the
  // letters re are followed by another letter, so it is not an ending.
  if (i + 2 >= text.size()) return false;
  wchar_t a = UnicodeToLower(text[i + 1]), b = UnicodeToLower(text[i + 2]);
  bool ending = (a == L'l' && b == L'l') || (a == L'v' && b == L'e') || (a == L'r' && b == L'e');
  return ending && !IsWordChar(text, i + 3);
}

// Converts to Windows-1252 without accents, a blank for what it lacks.
std::string PhoneticInput(const std::wstring& text) { return StringToAnsi(UnicodeRemoveAccents(text), ' '); }

}  // namespace

void MidInto(std::wstring& out, const std::wstring& text, int position, int count) {
  // Widened first, because INT_MIN - 1 does not fit an int.
  long long p = static_cast<long long>(position) - 1;
  // A start just behind the last character is allowed and gives an empty text. Anything further
  // would make assign throw.
  if (p < 0 || p > static_cast<long long>(text.size())) {
    out.clear();
    return;
  }
  size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  // In place the front is removed first and the rest then cut to n: ABCDEFGH with position 3 and
  // count 4 becomes CDEFGH and then CDEF. A count beyond the end needs no care in either branch.
  if (&out == &text) {
    out.erase(0, static_cast<size_t>(p));
    if (out.size() > n) out.resize(n);
  } else {
    out.assign(text, static_cast<size_t>(p), n);
  }
}

// A negative count acts as 0, and assign limits a count that is too large to the length of the
// text.
void LeftInto(std::wstring& out, const std::wstring& text, int count) {
  size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  if (&out == &text) {
    if (out.size() > n) out.resize(n);
  } else {
    out.assign(text, 0, n);
  }
}

void RightInto(std::wstring& out, const std::wstring& text, int count) {
  if (count <= 0) {
    out.clear();
    return;
  }
  // From here on count is positive, and a count of at least the whole length has its own branch,
  // so the subtractions text.size() - n below cannot wrap.
  size_t n = static_cast<size_t>(count);
  if (n >= text.size()) {
    out.assign(text);  // nothing to do when out is text
  } else if (&out == &text) {
    // Drops the front: for the last 3 of 8 characters the first 5 go.
    out.erase(0, text.size() - n);
  } else {
    out.assign(text, text.size() - n, n);
  }
}

// The form for callers without a target of their own. Its result is a new string, so the in-place
// branch does not come into play.
std::wstring Mid(const std::wstring& text, int position, int count) {
  std::wstring out;
  MidInto(out, text, position, count);
  return out;
}

std::wstring Left(const std::wstring& text, int count) {
  std::wstring out;
  LeftInto(out, text, count);
  return out;
}

std::wstring Right(const std::wstring& text, int count) {
  std::wstring out;
  RightInto(out, text, count);
  return out;
}

// Goes through a copy once. The variable start marks where the current word begins: the letter
// there becomes a capital and later ones small, and when a separator or the end is reached
// EndTitleWord may raise the whole word again.
std::wstring TitleCase(const std::wstring& source, int options) {
  std::wstring text = source;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (UnicodeIsAlpha(c)) {
      // A letter behind a leading digit is not at the start of the word, so 3RD becomes 3rd.
      if (i == start) {
        text[i] = UnicodeToUpper(c);
      } else if ((options & kTitleMc) && i == start + 2 && text[start] == L'M' && text[start + 1] == L'c' &&
                 i + 1 < text.size() && UnicodeIsAlpha(text[i + 1])) {
        text[i] = UnicodeToUpper(c);
      } else {
        text[i] = UnicodeToLower(c);
      }
    } else if (UnicodeIsDigit(c)) {
      // continues the word
    } else if (c == L'\'') {
      // An apostrophe can begin a new word. In o'brien two word characters follow, which gives
      // O'Brien; in john's only one does, so the s stays small. Within the first two places of a
      // word it splits even without them, as in D'A. The endings 'll, 've and 're do not split, so
      // we'll becomes We'll.
      bool followed = IsWordChar(text, i + 1) && IsWordChar(text, i + 2);
      bool early = i < start + 2;
      if ((followed || early) && !IsContractionEnding(text, i)) {
        // The part before the apostrophe ends here without EndTitleWord, so only the digit rule is
        // applied to it and not the one for numerals.
        if ((options & kTitleDigitWords) && HasAsciiDigit(text, start, i)) UpperRange(text, start, i);
        start = i + 1;
      }
    } else {
      EndTitleWord(text, start, i, options);
      start = i + 1;
    }
  }
  // The last word has no separator behind it to end it.
  EndTitleWord(text, start, text.size(), options);
  return text;
}

// Splits words that were run together: a blank goes before a capital that follows a small letter
// or a digit, and before a digit that follows a letter. MtEden12 becomes Mt Eden 12, while NZPost
// stays whole because its capitals follow each other, and 12b stays because a small letter is
// never split off.
std::wstring PadTitleCase(const std::wstring& text) {
  enum { kOther, kUpper, kLower, kDigit } state = kOther;
  std::wstring out;
  // Enough for the worst case, one blank before each character.
  out.reserve(text.size() * 2);
  for (wchar_t c : text) {
    if (UnicodeIsUpper(c)) {
      if (state == kLower || state == kDigit) out += L' ';
      state = kUpper;
    } else if (UnicodeIsLower(c)) {
      state = kLower;
    } else if (UnicodeIsDigit(c)) {
      if (state == kUpper || state == kLower) out += L' ';
      state = kDigit;
    } else {
      state = kOther;
    }
    out += c;
  }
  return out;
}

int StringToInt(const std::wstring& text, int fallback, int base) {
  // Base 0 lets wcstol choose by the prefix of the number; other bases outside 2 to 36 are not
  // valid for it.
  if (base != 0 && (base < 2 || base > 36)) return fallback;
  const wchar_t* start = text.c_str();
  wchar_t* end = nullptr;
  errno = 0;
  long value = std::wcstol(start, &end, base);
  // No digits were read at all. Text behind a number is accepted, so "12a" gives 12.
  if (end == start) return fallback;
  // The two limits themselves count as out of range. Where long has 32 bits, wcstol returns just
  // these on overflow, and they could not be told from real values.
  if (value <= static_cast<long>(INT_MIN) || value >= static_cast<long>(INT_MAX)) return fallback;
  return static_cast<int>(value);
}

// The blank appears only between two texts that both have content, so joining with an empty one
// leaves none at an end.
std::wstring ConcatWithSpace(const std::wstring& a, const std::wstring& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + L' ' + b;
}

std::wstring TrimLeft(const std::wstring& text, const std::wstring& set) {
  if (set.empty()) return text;
  size_t i = 0;
  while (i < text.size() && InSet(text[i], set)) ++i;
  // When the whole text was trimmed, i equals the length, which substr accepts and answers with an
  // empty text.
  return text.substr(i);
}

std::wstring TrimRight(const std::wstring& text, const std::wstring& set) {
  if (set.empty()) return text;
  size_t n = text.size();
  while (n > 0 && InSet(text[n - 1], set)) --n;
  return text.substr(0, n);
}

void UpperInPlace(std::wstring& text) {
  // Built once, on the first call, from UnicodeToUpper itself, so that the quick path for ASCII
  // gives the same letters as the general one.
  static const std::array<wchar_t, 128> kAsciiUpper = [] {
    std::array<wchar_t, 128> upper{};
    for (int c = 0; c < 128; ++c) upper[c] = UnicodeToUpper(static_cast<wchar_t>(c));
    return upper;
  }();
  // The unsigned comparison keeps a negative character value away from the table index.
  for (wchar_t& c : text) c = static_cast<uint32_t>(c) < 128 ? kAsciiUpper[c] : UnicodeToUpper(c);
}

void TrimInto(std::wstring& out, const std::wstring& text, const std::wstring& set) {
  // The end is trimmed first and the front then stops at it, so a text made up of set characters
  // ends with from = to = 0 and gives an empty result.
  size_t from = 0, to = text.size();
  if (!set.empty()) {
    while (to > 0 && InSet(text[to - 1], set)) --to;
    while (from < to && InSet(text[from], set)) ++from;
  }
  if (&out == &text) {
    // The tail has to go first, since both places are indexes in the uncut text. For "  ab " they
    // are 2 and 4; with the front removed first only three characters would be left, and erase(4)
    // would throw.
    out.erase(to);
    out.erase(0, from);
  } else {
    out.assign(text, from, to - from);
  }
}

// Shortens each run of set characters to its first one. Different characters of the set form one
// run together: with the set " -", "A - B" becomes "A B".
void InnerTrimInto(std::wstring& out, const std::wstring& text, const std::wstring& set) {
  const SetOf in(set);
  if (&out != &text) out.assign(text);
  // Never longer than the text: compacted where it stands.
  wchar_t* o = out.data();
  bool previous = false;  // whether the character before is in the set
  // Reads and writes the same storage. At most one character is written for each one read, so the
  // writing place cannot overtake the reading place.
  for (wchar_t c : out) {
    const bool now = in(c);
    if (!(now && previous)) *o++ = c;
    previous = now;
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

// The same rule as InnerTrimInto, with the result in a new string and the text left alone.
std::wstring InnerTrim(const std::wstring& text, const std::wstring& set) {
  const SetOf in(set);
  // Never longer than the text: sized to it, written through a pointer, cut.
  std::wstring out(text.size(), L'\0');
  wchar_t* o = out.data();
  bool previous = false;  // whether the character before is in the set
  for (wchar_t c : text) {
    const bool now = in(c);
    if (!(now && previous)) *o++ = c;
    previous = now;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::wstring Strip(const std::wstring& text, const std::wstring& set) {
  const SetOf in(set);
  std::wstring out(text.size(), L'\0');
  wchar_t* o = out.data();
  for (wchar_t c : text)
    if (!in(c)) *o++ = c;
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

void StripInto(std::wstring& out, const std::wstring& text, const std::wstring& set) {
  // The membership test refers to the set while it runs, so writing over that string would change
  // the test halfway. The result is made in a separate string first and then moved in.
  if (&out == &set) {
    out = Strip(text, set);
    return;
  }
  const SetOf in(set);
  // In place, the kept characters move down over the text itself.
  if (&out != &text) out.assign(text);
  wchar_t* o = out.data();
  // What is kept moves towards the front, at or behind the place being read, and the resize below
  // removes what is left over.
  for (wchar_t c : out)
    if (!in(c)) *o++ = c;
  out.resize(static_cast<size_t>(o - out.data()));
}

void ReplaceSetInto(std::wstring& out, const std::wstring& text, const std::wstring& set, const std::wstring& with) {
  const SetOf in(set);
  // The count decides between the three ways below: a plain copy, a change in place, or a result
  // of a new length. For "A-B C" with the set "- " and "__" it is 2, and the new length is 5 - 2 +
  // 2 * 2 = 7.
  size_t found = 0;
  for (wchar_t c : text) found += in(c) ? 1 : 0;
  if (found == 0) {
    out.assign(text);
    return;
  }
  if (with.size() == 1) {
    // One character for one: the text copied, then changed where it stands.
    out.assign(text);
    const wchar_t w = with[0];
    for (wchar_t& c : out)
      if (in(c)) c = w;
    return;
  }
  // Sized once in the target's own storage, then written through a pointer.
  out.resize(text.size() - found + found * with.size());
  // The text is read again from here on, after out has been resized, so in this branch out must be
  // a different string from text.
  wchar_t* o = out.data();
  for (wchar_t c : text) {
    if (in(c)) {
      // An empty replacement writes nothing, and the characters found simply drop out of the
      // result.
      if (!with.empty()) std::wmemcpy(o, with.data(), with.size());
      o += with.size();
    } else {
      *o++ = c;
    }
  }
}

// Stops at the first hit; an empty text or an empty set gives false.
bool HoldsAnyOf(const std::wstring& text, const std::wstring& set) {
  const SetOf in(set);
  for (wchar_t c : text)
    if (in(c)) return true;
  return false;
}

std::wstring ReplaceSet(const std::wstring& text, const std::wstring& set, const std::wstring& with) {
  const SetOf in(set);
  if (with.size() == 1) {
    // One character for one: written in place of a copy.
    std::wstring out = text;
    const wchar_t w = with[0];
    for (wchar_t& c : out)
      if (in(c)) c = w;
    return out;
  }
  // Sized once, then written through a pointer.
  size_t found = 0;
  // The number of hits gives the exact length, so the loop below can write without testing for
  // room.
  for (wchar_t c : text) found += in(c) ? 1 : 0;
  std::wstring out(text.size() - found + found * with.size(), L'\0');
  wchar_t* o = out.data();
  for (wchar_t c : text) {
    if (in(c)) {
      std::wmemcpy(o, with.data(), with.size());
      o += with.size();
    } else {
      *o++ = c;
    }
  }
  return out;
}

std::wstring RemoveOccurrences(const std::wstring& text, const std::wstring& what, int count) {
  std::wstring out = text;
  if (what.empty()) return out;
  // Each search starts again at the front of what is left, so an occurrence formed by a removal
  // counts too: AB taken twice out of AABB gives first AB and then an empty text. A count of 0 or
  // less removes nothing.
  for (int n = 0; n < count; ++n) {
    size_t p = out.find(what);
    if (p == std::wstring::npos) break;
    out.erase(p, what.size());
  }
  return out;
}

std::wstring DeleteChars(const std::wstring& text, int position, int count) {
  // Positions of 1 and less mean the front. ABCDE with position 2 and count 3 gives AE, and erase
  // limits a count that goes beyond the end.
  size_t p = position > 1 ? static_cast<size_t>(position) - 1 : 0;
  size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  if (p > text.size()) return text;
  std::wstring out = text;
  out.erase(p, n);
  return out;
}

std::wstring InsertText(const std::wstring& text, int position, const std::wstring& what) {
  size_t p = position > 1 ? static_cast<size_t>(position) - 1 : 0;
  // A position behind the last character appends. Any other puts the new text before the character
  // there, so position 3 in ABCD is before C.
  if (p >= text.size()) return text + what;
  std::wstring out = text;
  out.insert(p, what);
  return out;
}

// Goes through the text once from left to right. The search goes on behind each occurrence in the
// source, so what was put in is not searched again: AAA with AA replaced by A gives AA.
std::wstring ReplaceAll(const std::wstring& text, const std::wstring& what, const std::wstring& with) {
  if (what.empty()) return text;
  std::wstring out;
  size_t pos = 0;
  for (;;) {
    size_t p = FindText(text, what, pos);
    if (p == std::wstring::npos) break;
    out.append(text, pos, p - pos);
    out += with;
    pos = p + what.size();
  }
  // The piece behind the last occurrence, or the whole text when there was none.
  out.append(text, pos, std::wstring::npos);
  return out;
}

#if defined(__x86_64__) && defined(__GNUC__) && __WCHAR_MAX__ > 0xFFFF
// The scan compares lanes of 32 bits, so it is built only where wchar_t has that size and the
// compiler can target AVX2 for a single function.
#define CORVANE_FIND_TEXT_AVX2 1
namespace {

// FindText's scan eight places at a time, on a processor that has AVX2; i
// is left at the first place not gone over when nothing is found.
[[gnu::target("avx2")]] size_t FindTextEights(const wchar_t* t, const wchar_t* w, size_t n, size_t last, size_t& i) {
  // The first and the last character sought, each repeated in all eight lanes, to test eight
  // starting places at once.
  const __m256i firsts = _mm256_set1_epi32(static_cast<int>(w[0]));
  const __m256i lasts = _mm256_set1_epi32(static_cast<int>(w[n - 1]));
  // All eight places must be possible starts. This also bounds the second load, whose last
  // character is i + 7 + n - 1 and so lies within the text.
  for (; i + 7 <= last; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i + n - 1));
    const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi32(a, firsts), _mm256_cmpeq_epi32(b, lasts));
    // One bit for each place that passed. They are taken from the lowest up, each cleared by mask
    // & (mask - 1), so the leftmost occurrence is the one returned.
    for (unsigned mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(both))); mask; mask &= mask - 1) {
      const size_t p = i + static_cast<size_t>(__builtin_ctz(mask));
      // The two ends are known to match, so only the characters between them are compared. For one
      // or two characters nothing is left to compare and the place is accepted at once.
      size_t k = 1;
      while (k + 1 < n && t[p + k] == w[k]) ++k;
      if (k + 1 >= n) return p;
    }
  }
  return std::wstring::npos;
}

// Asked once at start-up. The function above contains AVX2 instructions whatever machine it runs
// on, so it may be called only when this is true.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

}  // namespace
#endif

size_t FindText(const std::wstring& text, const std::wstring& what, size_t from) {
  const size_t n = what.size();
  const size_t size = text.size();
  // The order of these tests matters: with from beyond the end, size - from would wrap to a huge
  // number. An empty text is found at from itself, and once all three have passed, last is at
  // least from.
  if (from > size) return std::wstring::npos;
  if (n == 0) return from;
  if (n > size - from) return std::wstring::npos;
  const wchar_t* t = text.data();
  const wchar_t* w = what.data();
  const size_t last = size - n;  // the last place where what can begin
  size_t i = from;
#if defined(CORVANE_FIND_TEXT_AVX2)
  if (kHasAvx2 && i + 7 <= last) {
    // Passes i by reference, so that the narrower scans go on where this one stopped. With 20
    // characters of text and 3 sought, last is 17: the eights cover places 0 to 15, and 16 and 17
    // are left to the plain loop.
    const size_t p = FindTextEights(t, w, n, last, i);
    if (p != std::wstring::npos) return p;
  }
#endif
#if defined(__SSE2__) && __WCHAR_MAX__ > 0xFFFF
  // Four places at a time: those whose first and last characters are
  // what's; only they are compared whole. The texts are short and their
  // first characters (often a blank) common, where a search by the first
  // character alone stops at each.
  const __m128i firsts = _mm_set1_epi32(static_cast<int>(w[0]));
  const __m128i lasts = _mm_set1_epi32(static_cast<int>(w[n - 1]));
  // The condition keeps both loads within the text, in the same way as for eight places.
  for (; i + 3 <= last; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + n - 1));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi32(a, firsts), _mm_cmpeq_epi32(b, lasts));
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(both))); mask; mask &= mask - 1) {
      const size_t p = i + static_cast<size_t>(__builtin_ctz(mask));
      size_t k = 1;
      while (k + 1 < n && t[p + k] == w[k]) ++k;
      // For one or two characters k + 1 has reached n from the start, because the vector test
      // covered them completely.
      if (k + 1 >= n) return p;
    }
  }
#endif
  // Takes the few places that do not fill a vector, or the whole text where no vector scan was
  // built.
  for (; i <= last; ++i) {
    if (t[i] != w[0]) continue;
    size_t k = 1;
    while (k < n && t[i + k] == w[k]) ++k;
    if (k == n) return i;
  }
  return std::wstring::npos;
}

int PosInString(const std::wstring& text, const std::wstring& what, int from) {
  size_t p = from > 1 ? static_cast<size_t>(from) - 1 : 0;
  // Tested before the range, so an empty text is found at the starting position even beyond the
  // end of the text.
  if (what.empty()) return static_cast<int>(p + 1);
  if (p > text.size()) return 0;
  // ABCABC searched for BC from position 3 starts at index 2, finds index 4 and returns 5.
  size_t found = FindText(text, what, p);
  return found == std::wstring::npos ? 0 : static_cast<int>(found + 1);
}

// Finds the last occurrence that ends at or before upTo. An upTo below 1, or more than one beyond
// the text, searches the whole text.
int RevPosInString(const std::wstring& text, const std::wstring& what, int upTo) {
  if (what.empty()) return 0;
  long long e = static_cast<long long>(upTo) - 1;
  size_t found;
  if (e < 0 || e > static_cast<long long>(text.size())) {
    found = text.rfind(what);
  } else {
    // Turns the last allowed end into the last allowed start. For BC in ABCABC up to position 5, e
    // is 4 and the start at most 3, so the one at index 4 is passed over and the result is 2.
    long long last = e - static_cast<long long>(what.size()) + 1;
    if (last < 0) return 0;
    found = text.rfind(what, static_cast<size_t>(last));
  }
  return found == std::wstring::npos ? 0 : static_cast<int>(found + 1);
}

// Finds the first occurrence that stands as a whole word. Without delimiters the neighbours must
// not be letters or digits; with them, the neighbours must be among the delimiters. The ends of
// the text count as borders in both cases.
int WordInstr(const std::wstring& text, const std::wstring& what, const std::wstring& delimiters) {
  if (what.empty()) return 0;
  size_t from = 0;
  for (;;) {
    size_t p = text.find(what, from);
    if (p == std::wstring::npos) return 0;
    size_t after = p + what.size();
    bool ok;
    if (delimiters.empty()) {
      ok = (p == 0 || !UnicodeIsAlnum(text[p - 1])) && (after >= text.size() || !UnicodeIsAlnum(text[after]));
    } else {
      ok = (p == 0 || InSet(text[p - 1], delimiters)) && (after >= text.size() || InSet(text[after], delimiters));
    }
    if (ok) return static_cast<int>(p + 1);
    // Moves on by one character only, so overlapping occurrences are tried as well. In STANLEY ST
    // the ST at index 0 is refused because of the A behind it, and the one at index 8 gives 9.
    from = p + 1;
  }
}

std::wstring Chr(int codePoint) {
  std::wstring out;
  // Zero and negative values have no character and give an empty text.
  if (codePoint > 0) Utf32ToWide(out, static_cast<unsigned int>(codePoint));
  return out;
}

namespace {

// Runs one of the phonetic coders on the text with a code buffer of n
// characters (and room for the coder's terminator).
bool PhoneticCode(std::wstring& out, const std::wstring& text, int n,
                  void (*coder)(char*, const char*, unsigned long)) {
  // Cleared before text is read, so the two must be different strings. A negative length gives
  // this empty result and counts as success.
  out.clear();
  if (n < 0) return true;
  std::string word = PhoneticInput(text);
  // The length comes from the caller and may be very large, so a failed allocation here is
  // reported as false and not thrown.
  char* code = new (std::nothrow) char[static_cast<size_t>(n) + 2];
  if (!code) return false;
  // A coder that writes nothing then leaves a valid empty text.
  code[0] = 0;
  coder(code, word.c_str(), static_cast<unsigned long>(n));
  AnsiToString(out, code);
  delete[] code;
  return true;
}

}  // namespace

bool SoundexCode(std::wstring& out, const std::wstring& text, int n, bool reverse) {
  if (!reverse) return PhoneticCode(out, text, n, Soundex);
  // Codes the text read from its end. The letters are turned round before the coding, and the code
  // itself is left as it comes.
  return PhoneticCode(out, std::wstring(text.rbegin(), text.rend()), n, Soundex);
}

bool NysiisCode(std::wstring& out, const std::wstring& text, int n) { return PhoneticCode(out, text, n, Nysiis); }

bool MetaphoneCode(std::wstring& out, const std::wstring& text, int n) {
  return PhoneticCode(out, text, n, Metaphone);
}

std::wstring LatLongDistance(const std::wstring& a, const std::wstring& b, int decimals) {
  char buffer[64] = {};
  std::string pa = StringToAnsi(a, ' '), pb = StringToAnsi(b, ' ');
  // The length passed leaves out the last byte, which was set to zero with the rest of the buffer
  // and so ends the text.
  LatLongDist(buffer, pa.c_str(), pb.c_str(), decimals, sizeof buffer - 1);
  std::wstring out;
  AnsiToString(out, buffer);
  return out;
}

// Counts the fewest insertions, deletions and replacements that turn one text into the other. A
// single row is kept: after round i, row[j] is the distance between the first i characters of a
// and the first j of b.
int Levenshtein(const std::wstring& a, const std::wstring& b) {
  if (a.empty()) return static_cast<int>(b.size());
  if (b.empty()) return static_cast<int>(a.size());
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the value up and to the left, which the row no longer has once its place is
    // overwritten; up saves the next one for the same reason.
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      int up = row[j];
      int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      // The three ways to get here: leave out a character of a, put in one of b, or replace one by
      // the other, at no cost when they are equal. AB against AC gives 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Comparator 2 counts edits, so 0 means equal there, while comparator 3 turns the same count into
// a percentage with 100 for equal. An unknown comparator returns false and leaves result
// unchanged.
bool StringCompare(const std::wstring& a, const std::wstring& b, int comparator, int& result) {
  switch (comparator) {
    case 0:
      // The fraction is cut off and not rounded.
      result = static_cast<int>(CompareJaro(a, b) * 100.0f);
      return true;
    case 1:
      result = CompareJaroWinkler(a, b);
      return true;
    case 2:
      result = Levenshtein(a, b);
      return true;
    case 3: {
      size_t longest = std::max(a.size(), b.size());
      // Two empty texts count as equal; the division below would otherwise be by zero.
      if (longest == 0) {
        result = 100;
      } else {
        long long d = Levenshtein(a, b);
        // The distance is at most the longer length, so the result stays between 0 and 100. STREET
        // against STRET has distance 1: 100 - 100 / 6 = 100 - 16 = 84.
        result = static_cast<int>(100 - d * 100 / static_cast<long long>(longest));
      }
      return true;
    }
    default:
      return false;
  }
}

void LookupInto(std::wstring& out, const Table& table, const std::wstring& text, const ToleranceRule& rule,
                std::wstring& key) {
  // The key is working space lent by the caller, so repeated look-ups can use its storage again.
  // The text is copied before out is written, so out may be the text itself.
  key.assign(text);
  NormaliseForTable(table, key);
  // SearchTable asks for this variable; its value is not used here.
  bool flag = false;
  const WordAbbr* entry = SearchTable(table, key.c_str(), rule, flag, 0);
  // The entry's texts live in the grammar's pool, never in out.
  if (entry)
    out.assign(entry->Abbr());
  else
    out.clear();
}

void LookupInto(std::wstring& out, const Table& table, const std::wstring& text, const ToleranceRule& rule,
                std::wstring& key, LookupMemo& memo) {
  // A rule without tolerance goes straight to the search and takes up no slot.
  if (rule.iKind == ToleranceRule::kNone) {
    LookupInto(out, table, text, rule, key);
    return;
  }
  key.assign(text);
  NormaliseForTable(table, key);
  // The slot by the key's characters, the table and the rule.
  size_t h = reinterpret_cast<uintptr_t>(&table) * 31 + reinterpret_cast<uintptr_t>(&rule);
  for (wchar_t c : key) h = h * 131 + static_cast<size_t>(c);
  // Each key has exactly one possible slot, and a different key that falls on it replaces what was
  // there. Folding in the higher bits spreads keys whose low bits agree.
  LookupMemo::Slot& slot = memo.aSlots[(h ^ (h >> 17)) % LookupMemo::kSlots];
  const WordAbbr* entry;
  // The hash only picks the slot; the pass, the table, the rule and the full key must all agree. A
  // new value of iPass makes all older slots invalid without clearing them. Tables and rules are
  // compared by address, so they must stay in place during a pass.
  if (slot.iPass == memo.iPass && slot.pTable == &table && slot.pRule == &rule && slot.sKey == key) {
    entry = slot.pEntry;
  } else {
    bool flag = false;
    entry = SearchTable(table, key.c_str(), rule, flag, 0);
    slot.iPass = memo.iPass;
    slot.pTable = &table;
    slot.pRule = &rule;
    // A null entry is stored as well, so a key that is not in the table is also searched only once
    // while its slot lasts.
    slot.pEntry = entry;
    slot.sKey.assign(key);
  }
  if (entry)
    out.assign(entry->Abbr());
  else
    out.clear();
}

std::wstring Lookup(const Table& table, const std::wstring& text, const ToleranceRule& rule) {
  std::wstring out, key;
  LookupInto(out, table, text, rule, key);
  return out;
}

// Gives the replacement for the first entry, in table order, whose word stands in the text.
// Neither the longest word nor the leftmost place has priority, and the text is compared as it is,
// without being normalised.
std::wstring LookupIn(const Table& table, const std::wstring& text) {
  for (const WordAbbr& e : table.vEntries) {
    std::wstring word = e.Word();
    if (word.empty()) continue;
    size_t p = text.find(word);
    if (p == std::wstring::npos) continue;
    size_t after = p + word.size();
    // Only letters count as neighbours, so a digit may touch the word: ST is accepted in 12ST. The
    // test is made for the first occurrence of each word.
    if ((p == 0 || !UnicodeIsAlpha(text[p - 1])) && (after >= text.size() || !UnicodeIsAlpha(text[after])))
      return e.Abbr();
  }
  return std::wstring();
}

namespace {

// Whether the occurrence [p, p + n) of the key stands as a whole word.
bool StandsAlone(const std::wstring& key, size_t p, size_t n, const std::wstring& delimiters) {
  // The same border rule as in WordInstr, for a place that is already known.
  size_t after = p + n;
  if (delimiters.empty())
    return (p == 0 || !UnicodeIsAlnum(key[p - 1])) && (after >= key.size() || !UnicodeIsAlnum(key[after]));
  return (p == 0 || InSet(key[p - 1], delimiters)) && (after >= key.size() || InSet(key[after], delimiters));
}

// Searches in a normalised key but cuts the original text, so what remains keeps its own spelling.
// Both strings lose the same range each time and stay in step, which requires that
// NormaliseForTable changes characters one for one.
std::wstring RemoveTableWords(const Table& table, const std::wstring& text, long long count, bool wholeWords,
                              const std::wstring& delimiters) {
  std::wstring key = text;
  NormaliseForTable(table, key);
  std::wstring copy = text;
  long long removed = 0;
  if (count <= 0) return copy;
  // Goes through the table again after each pass that removed something, because a removal can
  // join its two sides into another word. Each removal shortens the key, so the loop ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (const WordAbbr& e : table.vEntries) {
      std::wstring word = e.Word();
      if (word.empty()) continue;
      size_t p = key.find(word);
      if (p == std::wstring::npos) continue;
      // Only the first occurrence is looked at in this pass; a refused one leaves the entry for a
      // later pass.
      if (wholeWords && !StandsAlone(key, p, word.size(), delimiters)) continue;
      key.erase(p, word.size());
      copy.erase(p, word.size());
      changed = true;
      // The count limits only removal without the whole-word rule. With that rule the removal goes
      // on until nothing more is found.
      if (!wholeWords && ++removed >= count) return copy;
    }
  }
  return copy;
}

}  // namespace

std::wstring TableRemove(const Table& table, const std::wstring& text, int count) {
  return RemoveTableWords(table, text, count, false, std::wstring());
}

std::wstring WordTableRemove(const Table& table, const std::wstring& text, const std::wstring& delimiters) {
  // The 1 serves only to get past the test for a positive count.
  return RemoveTableWords(table, text, 1, true, delimiters);
}

// Fills exactly count elements beginning at first, so the vector must already be at least first +
// count long. "A,B,,C" split at "," into five gives A, B, an empty text, C and an empty text; into
// three, the C is dropped.
void ReadDelimited(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& into,
                   size_t first, size_t count) {
  size_t i = 0;
  if (!separator.empty()) {
    size_t pos = 0;
    for (bool more = true; i < count && more; ++i) {
      size_t p = text.find(separator, pos);
      if (p == std::wstring::npos) {
        // The piece behind the last separator. If the text ends with a separator, pos equals its
        // length and this piece is empty.
        into[first + i].assign(text, pos, std::wstring::npos);
        more = false;
      } else {
        into[first + i].assign(text, pos, p - pos);
        pos = p + separator.size();
      }
    }
  }
  // Elements without a piece are emptied, so nothing from an earlier split stays behind. With an
  // empty separator this applies to all of them.
  for (; i < count; ++i) into[first + i].clear();
}

}  // namespace stanfn
