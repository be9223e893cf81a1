/*
 * Classifies characters and changes case or strips accents by table lookup. Wide characters go
 * through two-stage tables, where the high byte selects a page and the low byte an entry in it;
 * values from 0x10000 up bypass them, having no class and mapping to themselves. Single-byte text
 * uses one flat table per conversion, while accent removal in UTF-8 matches byte sequences
 * directly and shrinks the text in place. The tables are only read, so calls share no changing
 * state.
 */
#include "common/text/UnicodeTables.h"

#include "common/text/CharSets.h"
#include "common/text/UnicodeTablesData.h"

using namespace UnicodeData;

namespace {

constexpr std::uint32_t kPlaneEnd = 0x10000;

template <class T>
inline T Entry(const unsigned char* index, const T* pages, std::uint32_t c) {
  // For c = 0x0416, index[4] names the page and 0x16 is the position in it. Callers must check c
  // against kPlaneEnd first, because the index is addressed by c >> 8 without a check here.
  return pages[index[c >> 8] * 256u + (c & 0xFF)];
}

// Where wchar_t is signed, a negative value turns into a large unsigned one, so it fails the
// kPlaneEnd test instead of indexing before a table.
inline std::uint32_t Unit(wchar_t c) { return static_cast<std::uint32_t>(c); }

// Maps c through a table whose 0 entries mean unchanged.
inline wchar_t MapChar(const unsigned char* index, const std::uint32_t* pages, wchar_t c) {
  std::uint32_t u = Unit(c);
  if (u >= kPlaneEnd) return c;
  std::uint32_t m = Entry(index, pages, u);
  return m != 0 ? static_cast<wchar_t>(m) : c;
}

inline bool IsCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// The ASCII letter that replaces the UTF-8 sequence at p (at most avail
// bytes readable), with its length in n; 0 when none.
inline char Utf8AccentAt(const unsigned char* p, size_t avail, size_t& n) {
  unsigned char b = p[0];
  // These lead bytes cover U+00C0 to U+023F. The lead byte picks the row and the low six bits of
  // the second byte the column: C3 A9 uses row 0, column 0x29. n is set even if the entry is 0, so
  // callers must test the letter before using n.
  if (b >= 0xC3 && b <= 0xC8 && avail >= 2 && IsCont(p[1])) {
    n = 2;
    return kUtf8Accent2[b - 0xC3][p[1] & 0x3F];
  }
  // Covers U+1E00 to U+1EFF. The range test on p[1] already proves it a continuation byte.
  if (b == 0xE1 && avail >= 3 && p[1] >= 0xB8 && p[1] <= 0xBB && IsCont(p[2])) {
    n = 3;
    return kUtf8Accent3[p[1] - 0xB8][p[2] & 0x3F];
  }
  return 0;
}

std::string ByTable1252(std::string text, const unsigned char* table) {
  for (char& c : text) {
    unsigned char m = table[static_cast<unsigned char>(c)];
    if (m != 0) c = static_cast<char>(m);
  }
  return text;
}

}  // namespace

std::uint16_t UnicodeClassWord(wchar_t c) {
  std::uint32_t u = Unit(c);
  // The 0 for characters outside the tables makes every class test below answer false.
  return u < kPlaneEnd ? Entry(kClassIndex, kClassPages, u) : 0;
}

wchar_t UnicodeToUpper(wchar_t c) { return MapChar(kUpperIndex, kUpperPages, c); }
wchar_t UnicodeToLower(wchar_t c) { return MapChar(kLowerIndex, kLowerPages, c); }

std::wstring UnicodeToUpper(std::wstring text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    // Sharp s grows into two letters, which is why this overload builds a new string. The
    // single-character and in-place forms cannot do this and use only the table.
    if (c == 0xDF)
      out.append(L"SS");
    else
      out.push_back(UnicodeToUpper(c));
  }
  return out;
}

std::wstring UnicodeToLower(std::wstring text) {
  for (wchar_t& c : text) c = UnicodeToLower(c);
  return text;
}

void UnicodeUpperCaseMe(wchar_t* text) {
  if (text == nullptr) return;
  for (; *text; ++text) *text = UnicodeToUpper(*text);
}

std::string Utf8ToUpper(const std::string& text) {
  // Decodes the whole string (a NUL inside it is a character like any other).
  std::wstring wide;
  wide.reserve(text.size());
  const char* p = text.c_str();
  // The end comes from size(), not from a terminator, so text behind an embedded NUL is converted
  // as well.
  const char* end = p + text.size();
  while (p < end) {
    unsigned int cp;
    // One undecodable sequence returns the whole input unchanged, never a partly converted string.
    if (!Utf8Decode(cp, p)) return text;
    wide.push_back(static_cast<wchar_t>(cp));
  }
  return WideToUtf8(UnicodeToUpper(std::move(wide)));
}

std::wstring UnicodeCaseFold(std::wstring text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    std::uint32_t u = Unit(c);
    // An entry is 0 for unchanged, a plain value for a single replacement, or a flagged value
    // whose remaining bits select a row of kFoldLong. Such a row holds up to three characters and
    // ends early at a 0, so the result can be longer than the input.
    std::uint32_t m = u < kPlaneEnd ? Entry(kFoldIndex, kFoldPages, u) : 0;
    if (m == 0) {
      out.push_back(c);
    } else if ((m & kFoldLongFlag) == 0) {
      out.push_back(static_cast<wchar_t>(m));
    } else {
      const std::uint32_t* seq = kFoldLong[m & ~kFoldLongFlag];
      for (int i = 0; i < 3 && seq[i] != 0; ++i) out.push_back(static_cast<wchar_t>(seq[i]));
    }
  }
  return out;
}

std::wstring UnicodeFold(const std::wstring& text) { return text; }

bool UnicodeIsAlpha(wchar_t c) { return (UnicodeClassWord(c) & UNICODE_ALPHABETIC) != 0; }
bool UnicodeIsUpper(wchar_t c) { return (UnicodeClassWord(c) & UNICODE_UPPERCASE) != 0; }
bool UnicodeIsLower(wchar_t c) { return (UnicodeClassWord(c) & UNICODE_LOWERCASE) != 0; }
bool UnicodeIsSpace(wchar_t c) { return (UnicodeClassWord(c) & UNICODE_WHITE_SPACE) != 0; }
bool UnicodeIsXdigit(wchar_t c) { return (UnicodeClassWord(c) & UNICODE_HEX_DIGIT) != 0; }

bool UnicodeIsDigit(wchar_t c) {
  std::uint16_t w = UnicodeClassWord(c);
  // The category is a number inside the class word, not a flag, so it is masked out and compared
  // as a value.
  return w != 0 && (w & UNICODE_CATEGORY_MASK) == 16;
}

bool UnicodeIsAlnum(wchar_t c) { return UnicodeIsAlpha(c) || UnicodeIsDigit(c); }

bool UnicodeIsPunct(wchar_t c) {
  unsigned cat = UnicodeClassWord(c) & UNICODE_CATEGORY_MASK;
  // Characters without a class word give category 0 and fall outside the range.
  return cat >= 40 && cat <= 46;
}

wchar_t UnicodeRemoveAccents(wchar_t c) { return MapChar(kAccentIndex, kAccentPages, c); }

std::wstring UnicodeRemoveAccents(std::wstring text) {
  for (wchar_t& c : text) c = UnicodeRemoveAccents(c);
  return text;
}

void UnicodeRemoveAccentsMe(wchar_t* text) {
  if (text == nullptr) return;
  for (; *text; ++text) *text = UnicodeRemoveAccents(*text);
}

std::string RemoveAccents1252(std::string text) { return ByTable1252(std::move(text), kAccent1252); }
// The narrow overload treats each byte as a Windows-1252 character; UTF-8 text belongs in
// Utf8RemoveAccentsMe.
std::string UnicodeRemoveAccents(std::string text) { return RemoveAccents1252(std::move(text)); }
std::string ToUpper1252(std::string text) { return ByTable1252(std::move(text), kUpper1252); }
std::string ToLower1252(std::string text) { return ByTable1252(std::move(text), kLower1252); }

void Utf8RemoveAccentsMe(char* text) {
  if (text == nullptr) return;
  // One pass with a read and a write position: each replacement drops one or
  // two bytes, which moves the rest of the text forward.
  auto* r = reinterpret_cast<unsigned char*>(text);
  char* w = text;
  while (*r) {
    size_t n = 0;
    // At most three bytes are looked at, and never past the terminator: a
    // byte is only read after the one before it proved not to be 0.
    char letter = Utf8AccentAt(r, r[1] == 0 ? 1 : (r[2] == 0 ? 2 : 3), n);
    if (letter != 0) {
      *w++ = letter;
      // r moves at least as far as w in each round, so writing never overtakes unread bytes.
      r += n;
    } else {
      *w++ = static_cast<char>(*r++);
    }
  }
  *w = 0;
}

void Utf8RemoveAccentsMe(std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t len = text.size(), r = 0, w = 0;
  while (r < len) {
    size_t n = 0;
    // The remaining length bounds the lookup here, so embedded NULs are copied like other bytes.
    char letter = Utf8AccentAt(p + r, len - r, n);
    if (letter != 0) {
      text[w++] = letter;
      r += n;
    } else {
      text[w++] = text[r++];
    }
  }
  // Shrinking waits until the end because p points into the string's own buffer and len still
  // counts the old bytes.
  text.resize(w);
}
