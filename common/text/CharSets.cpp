/*
 * Converts text between UTF-8, wide characters, UTF-16, UCS-2 and Windows-1252, and judges whether
 * bytes look like UTF-8. The UTF-8 readers share Decode, which moves the position only on success;
 * strict readers then stop at a bad sequence, while tolerant ones keep its first byte as a
 * character and go on. UTF-8 is written through WideCharToUtf8, and Windows-1252 is mapped by
 * CharAnsiToWide and CharWideToAnsi over one table. Detection does its own counting and does not
 * use Decode. No state is kept between calls.
 */
#include "common/text/CharSets.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace {

// Code points of the Windows-1252 bytes 0x80 to 0x9F; 0 marks the five
// unassigned bytes, which stand for the C1 control of the same value.
const std::uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

inline bool IsCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// The unsigned form makes range tests independent of whether wchar_t is signed: a negative value
// becomes a very large one and fails the upper limits.
inline std::uint32_t Unit(wchar_t c) { return static_cast<std::uint32_t>(c); }

// Decodes one UTF-8 sequence at pos. end is one past the last byte that may
// be read, or null for a NUL-terminated text (the terminator is no
// continuation byte, so the scan never passes it). The caller guarantees
// that the first byte is readable.
bool Decode(unsigned int& cp, const char*& pos, const char* end) {
  const auto* p = reinterpret_cast<const unsigned char*>(pos);
  unsigned int b0 = p[0];
  if (b0 < 0x80) {
    cp = b0;
    pos += 1;
    return true;
  }
  int len;
  unsigned int v;
  // The high bits of the first byte give the length, and the bits left over begin the value. For
  // C3 A9 the length is 2 and v starts as 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    v = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    v = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    v = b0 & 0x07;
  } else {
    return false;
  }
  for (int i = 1; i < len; ++i) {
    // This test must come before p[i] is read, or a sequence cut off at the end would be read past
    // the buffer.
    if (end != nullptr && pos + i >= end) return false;
    unsigned char b = p[i];
    if (!IsCont(b)) return false;
    v = (v << 6) | (b & 0x3F);
  }
  // Four-byte forms have room for values up to 0x1FFFFF, so the upper limit of Unicode needs its
  // own test.
  if (v > 0x10FFFF) return false;
  cp = v;
  pos += len;
  return true;
}

// WideCharToUtf8 returns 0 for a value above 0x10FFFF, and nothing is appended then.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  char buf[4];
  int n = WideCharToUtf8(buf, static_cast<wchar_t>(cp));
  out.append(buf, static_cast<size_t>(n));
}

// One code point as UTF-16 units: below 0x10000 one unit, up to 0x10FFFE a
// surrogate pair, nothing for U+10FFFF and above.
void AppendUtf16(std::wstring& out, std::uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<wchar_t>(cp));
  } else if (cp < 0x10FFFF) {
    // For U+1F600, 0xF600 >> 10 is 0x3D, which gives D83D, and the low ten bits 0x200 give DE00.
    // The low half needs no subtraction because 0x10000 has its low ten bits clear.
    out.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  }
}

std::string EncodeUtf8(const wchar_t* s, size_t n) {
  std::string out;
  out.reserve(n + 1);
  for (size_t i = 0; i < n; ++i) {
    std::uint32_t u = Unit(s[i]);
    // A high surrogate is joined only with a low one directly after it. One that stands alone, or
    // is the last unit, is passed on as its own value.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      std::uint32_t low = Unit(s[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i keeps the low
        // half from being encoded a second time.
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(out, u);
  }
  return out;
}

// With an end given, a NUL is an ordinary character and the scan goes on; with a null end it stops
// the scan.
void DecodeTolerant(std::wstring& out, const char* p, const char* end) {
  while (end != nullptr ? p < end : *p != 0) {
    unsigned int cp;
    if (Decode(cp, p, end)) {
      out.push_back(static_cast<wchar_t>(cp));
    } else {
      // The bad byte becomes the character of the same value, and only that one byte is skipped,
      // so a good sequence right after it is still found.
      out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
      ++p;
    }
  }
}

// A NUL ends the text even when an end is given, unlike in DecodeTolerant. On false, out keeps
// what was decoded before the bad sequence.
bool DecodeStrict(std::wstring& out, const char* p, const char* end) {
  while ((end == nullptr || p < end) && *p != 0) {
    unsigned int cp;
    if (!Decode(cp, p, end)) return false;
    out.push_back(static_cast<wchar_t>(cp));
  }
  return true;
}

// Fails for two reasons: a malformed sequence, or a character that Windows-1252 has no byte for.
// The characters before it stay in out.
bool DecodeStrict1252(std::string& out, const char* p, const char* end) {
  while ((end == nullptr || p < end) && *p != 0) {
    unsigned int cp;
    char c;
    if (!Decode(cp, p, end) || !CharWideToAnsi(c, static_cast<wchar_t>(cp))) return false;
    out.push_back(c);
  }
  return true;
}

// Each wide character gives exactly two bytes, so the result is 2 * n long. With U+20AC,
// little-endian order is AC 20 and big-endian order is 20 AC.
std::string Ucs2(const wchar_t* s, size_t n, bool little) {
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    std::uint32_t u = Unit(s[i]) & 0xFFFF;
    char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out.push_back(little ? lo : hi);
    out.push_back(little ? hi : lo);
  }
  return out;
}

// Each byte becomes the low half of a unit whose high half is zero: "A" is 41 00 in little-endian
// order and 00 41 in big-endian order.
std::string Ucs2(const char* s, size_t n, bool little) {
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(little ? s[i] : '\0');
    out.push_back(little ? '\0' : s[i]);
  }
  return out;
}

// Text without a single valid multi-byte sequence is not called UTF-8, which includes plain ASCII.
// The division drops its remainder: with 10 valid and ratio 4 the limit is 2, so one invalid
// sequence passes and two do not. A ratio below 1 counts as 1, which also rules out division by
// zero.
bool UtfDecision(unsigned long valid, unsigned long invalid, int ratio) {
  if (ratio < 1) ratio = 1;
  if (valid == 0) return false;
  if (invalid == 0) return true;
  return invalid < valid / static_cast<unsigned long>(ratio);
}

// Number of continuation bytes a lead byte 0xC2 to 0xF4 claims.
int Claimed(unsigned char b) { return b <= 0xDF ? 1 : (b <= 0xEF ? 2 : 3); }

// Takes 0x80 to 0x9F as they are, where CharWideToAnsi refuses them; the euro sign, U+20AC, has no
// byte here.
bool CharWideToLatin1(char& out, wchar_t cp) {
  if (Unit(cp) > 0xFF) return false;
  out = static_cast<char>(cp);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Byte classes.

bool Utf8IsSingle(unsigned char c) { return c < 0x80; }
// 0xC0, 0xC1 and anything above 0xF4 never begin a well-formed sequence.
bool Utf8IsLead(unsigned char c) { return c >= 0xC2 && c <= 0xF4; }
bool Utf8IsContinue(unsigned char c) { return IsCont(c); }

// Counts the bytes that are not continuation bytes, so C3 A9 counts as one character. Nothing is
// checked: a stray continuation byte adds nothing.
size_t Utf8Strlen(const char* text) {
  size_t n = 0;
  if (text == nullptr) return 0;
  for (const char* p = text; *p; ++p)
    if (!IsCont(static_cast<unsigned char>(*p))) ++n;
  return n;
}

// Steps over one byte and the continuation bytes behind it. The terminator is no continuation
// byte, so the scan stops there at the latest; at the terminator itself the position stays and the
// result is false.
bool Utf8Inc(const char*& pos) {
  if (*pos == 0) return false;
  ++pos;
  while (IsCont(static_cast<unsigned char>(*pos))) ++pos;
  return true;
}

// index is a byte offset, not a character count, and must lie within the text. It is unchanged
// when the result is false.
bool Utf8Inc(const char* text, int& index) {
  const char* p = text + index;
  if (!Utf8Inc(p)) return false;
  index = static_cast<int>(p - text);
  return true;
}

// ---------------------------------------------------------------------------
// Decoding.

bool Utf8Decode(unsigned int& cp, const char*& pos) { return Decode(cp, pos, nullptr); }

bool NextUtf8Char(wchar_t& out, const char*& pos) {
  unsigned int cp;
  if (!Decode(cp, pos, nullptr)) return false;
  out = static_cast<wchar_t>(cp);
  return true;
}

bool NextUtf8Char(std::wstring& out, const char*& pos) {
  unsigned int cp;
  if (!Decode(cp, pos, nullptr)) return false;
  out.assign(1, static_cast<wchar_t>(cp));
  return true;
}

bool NextUtf8Char(char& out, const char*& pos) {
  unsigned int cp;
  if (!Decode(cp, pos, nullptr)) return false;
  // The position has already moved when this returns false for a character without a Windows-1252
  // byte. After a malformed sequence it has not moved, so a caller that loops must tell the two
  // apart.
  return CharWideToAnsi(out, static_cast<wchar_t>(cp));
}

// Always moves forward: a malformed byte is returned as its own value. At the terminator it
// returns 0 and steps past it, so the caller must stop at that 0.
unsigned int NextUtf8Char(const char*& pos) {
  unsigned int cp;
  if (Decode(cp, pos, nullptr)) return cp;
  cp = static_cast<unsigned char>(*pos);
  ++pos;
  return cp;
}

// A null text counts as empty and succeeds.
bool ReadUtf8String(std::wstring& out, const char* text) {
  out.clear();
  return text == nullptr || DecodeStrict(out, text, nullptr);
}

// n is an upper limit in bytes; a NUL before it ends the text.
bool ReadUtf8String(std::wstring& out, const char* text, unsigned long n) {
  out.clear();
  return text == nullptr || DecodeStrict(out, text, text + n);
}

bool ReadUtf8String(std::string& out, const char* text) {
  out.clear();
  return text == nullptr || DecodeStrict1252(out, text, nullptr);
}

bool ReadUtf8String(std::string& out, const char* text, unsigned long n) {
  out.clear();
  return text == nullptr || DecodeStrict1252(out, text, text + n);
}

void ReadUtf8StringTolerant(std::wstring& out, const char* text) {
  out.clear();
  if (text != nullptr) DecodeTolerant(out, text, nullptr);
}

void ReadUtf8StringTolerant(std::string& out, const char* text) {
  out.clear();
  if (text == nullptr) return;
  const char* p = text;
  while (*p) {
    unsigned int cp;
    if (Decode(cp, p, nullptr)) {
      char c;
      // A well-formed character without a Windows-1252 byte becomes 0x7F, while a malformed byte
      // is kept as it stands. Text that was Windows-1252 already can thus come through unchanged
      // where its bytes form no UTF-8 sequence.
      out.push_back(CharWideToAnsi(c, static_cast<wchar_t>(cp)) ? c : '\x7F');
    } else {
      out.push_back(*p);
      ++p;
    }
  }
}

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  // The length is passed on, so NULs inside the string are converted and do not cut it short.
  DecodeTolerant(out, text.data(), text.data() + text.size());
  return out;
}

// With tolerant false, a bad sequence ends the work with false and out holds the part before it.
// Otherwise its first byte becomes one unit of the same value.
bool Utf8ToUtf16(std::wstring& out, const char* text, bool tolerant) {
  out.clear();
  if (text == nullptr) return true;
  const char* p = text;
  while (*p) {
    unsigned int cp;
    if (Decode(cp, p, nullptr)) {
      if (cp < 0x10000) {
        out.push_back(static_cast<wchar_t>(cp));
      } else {
        out.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
      }
    } else {
      if (!tolerant) return false;
      out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
      ++p;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Encoding.

int WideCharToUtf8(char* buf, wchar_t cp) {
  std::uint32_t u = Unit(cp);
  if (u < 0x80) {
    buf[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (u >> 6));
    buf[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  if (u <= 0xFFFF) {
    buf[0] = static_cast<char>(0xE0 | (u >> 12));
    buf[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
  }
  if (u <= 0x10FFFF) {
    buf[0] = static_cast<char>(0xF0 | (u >> 18));
    buf[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    buf[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    buf[3] = static_cast<char>(0x80 | (u & 0x3F));
    return 4;
  }
  return 0;
}

std::string WideToUtf8(const wchar_t* text) {
  if (text == nullptr) return std::string();
  return EncodeUtf8(text, std::wcslen(text));
}

std::string WideToUtf8(const std::wstring& text) { return EncodeUtf8(text.data(), text.size()); }

std::string StringToUtf8(const wchar_t* text) { return WideToUtf8(text); }
std::string StringToUtf8(const std::wstring& text) { return WideToUtf8(text); }
// Narrow text is taken as Windows-1252 here. Text that is UTF-8 already would be encoded twice: C3
// A9 would become C3 83 C2 A9. The narrow ToUtf8IfWide overloads return their text unchanged
// instead.
std::string StringToUtf8(const char* text) {
  return Windows1252ToUtf8(std::string(text != nullptr ? text : ""));
}
std::string StringToUtf8(const std::string& text) { return Windows1252ToUtf8(text); }

std::string ToUtf8IfWide(const wchar_t* text) { return WideToUtf8(text); }
std::string ToUtf8IfWide(const std::wstring& text) { return WideToUtf8(text); }
std::string ToUtf8IfWide(const char* text) { return std::string(text != nullptr ? text : ""); }
std::string ToUtf8IfWide(const std::string& text) { return text; }

// The type of the destination picks the overload: a narrow one gets UTF-8, a wide one a plain
// copy.
void ToUtf8IfDestNotWide(std::string& dst, const std::wstring& src) { dst = WideToUtf8(src); }
void ToUtf8IfDestNotWide(std::wstring& dst, const std::wstring& src) { dst = src; }

std::string Windows1252ToUtf8(std::string text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
      out.push_back(c);
    else
      AppendUtf8(out, Unit(CharAnsiToWide(b)));
  }
  return out;
}

// Works in place. size is the whole buffer with the terminator, not the length of the text. The
// result is true even when some characters found no room.
bool Windows1252ToUtf8(char* text, unsigned long size) {
  if (text == nullptr || size == 0) return true;
  size_t len = strnlen(text, size);
  if (len == size) return true;  // no terminator inside the buffer: no room to grow
  size_t i = 0;
  while (i < len) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    char u8[4];
    auto k = static_cast<size_t>(WideCharToUtf8(u8, CharAnsiToWide(b)));
    size_t extra = k - 1;
    // The test counts the terminator. With one byte E9 in a buffer of 3, 1 + 1 + 1 fits and the
    // text becomes C3 A9; in a buffer of 2 the byte stays as it is. The scan goes on after that,
    // since a later character may need fewer extra bytes.
    if (len + extra + 1 <= size) {
      // The move has to come before the copy, which would otherwise overwrite the characters next
      // to the byte. len - i counts the rest of the text and its terminator, and the ranges
      // overlap, hence memmove.
      std::memmove(text + i + k, text + i + 1, len - i);  // the rest and the terminator
      std::memcpy(text + i, u8, k);
      len += extra;
      i += k;
    } else {
      ++i;
    }
  }
  return true;
}

// The input is a list of code points that ends with a 0, so U+0000 cannot be part of it.
void Utf32ToUtf16(std::wstring& out, const unsigned int* cps) {
  out.clear();
  if (cps == nullptr) return;
  for (; *cps != 0; ++cps) AppendUtf16(out, *cps);
}

void Utf32ToUtf16(std::wstring& out, unsigned int cp) {
  out.clear();
  AppendUtf16(out, cp);
}

void Utf32ToWide(std::wstring& out, unsigned int cp) { out.assign(1, static_cast<wchar_t>(cp)); }

// ---------------------------------------------------------------------------
// Windows-1252.

wchar_t CharAnsiToWide(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0)
    return static_cast<wchar_t>(kCp1252High[c - 0x80]);
  return static_cast<wchar_t>(c);
}

// Reverses CharAnsiToWide by searching the table, except for the unassigned bytes: 0x81 becomes
// U+0081, but U+0081 is refused here. out is written only on success.
bool CharWideToAnsi(char& out, wchar_t cp) {
  std::uint32_t u = Unit(cp);
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    out = static_cast<char>(u);
    return true;
  }
  if (u < 0x100) return false;  // the C1 controls have no byte
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == u) {
      out = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

bool CanWideToAnsi(const wchar_t* text) {
  if (text == nullptr) return true;
  char c;
  for (; *text; ++text)
    if (!CharWideToAnsi(c, *text)) return false;
  return true;
}

std::string WideToAnsi(const wchar_t* text, char repl) {
  std::string out;
  if (text == nullptr) return out;
  for (; *text; ++text) {
    char c;
    out.push_back(CharWideToAnsi(c, *text) ? c : repl);
  }
  return out;
}

// Works by length, so a NUL inside the text is converted too, whereas the pointer overload stops
// at it.
std::string WideToAnsi(const std::wstring& text, char repl) {
  return ConvertFromWide(text, CharWideToAnsi, repl);
}

// dst needs room for one byte per wide character and the terminator. It is a complete C string
// only when the result is true, because a character without a byte ends the copy at once.
bool WideToAnsi(char* dst, const wchar_t* src) {
  if (src == nullptr) {
    *dst = 0;
    return true;
  }
  for (;;) {
    wchar_t w = *src++;
    char c;
    if (!CharWideToAnsi(c, w)) return false;
    *dst++ = c;
    // The terminator goes through the same conversion as the other characters and is stored before
    // this test, so no separate write is needed.
    if (w == 0) return true;
  }
}

bool WideToAnsi(std::string& dst, const std::wstring& src) {
  dst.assign(src.size(), '\0');
  for (size_t i = 0; i < src.size(); ++i) {
    if (!CharWideToAnsi(dst[i], src[i])) {
      // Cuts off the zero filling, so that dst holds just the characters converted before the
      // failure.
      dst.resize(i);
      return false;
    }
  }
  return true;
}

// Converts exactly n bytes, NULs included, so n must not exceed the readable bytes.
std::wstring AnsiToWide(const char* text, unsigned long n) {
  std::wstring out;
  if (text == nullptr) return out;
  out.resize(n);
  for (unsigned long i = 0; i < n; ++i) out[i] = CharAnsiToWide(static_cast<unsigned char>(text[i]));
  return out;
}

std::wstring AnsiToWide(const char* text) {
  return text == nullptr ? std::wstring() : AnsiToWide(text, std::strlen(text));
}

std::wstring AnsiToWide(const std::string& text) { return AnsiToWide(text.data(), text.size()); }

// dst needs room for one wide character per byte of src and the terminator. A null src writes the
// terminator alone.
void AnsiToStringC(wchar_t* dst, const char* src) {
  if (src != nullptr)
    for (; *src; ++src) *dst++ = CharAnsiToWide(static_cast<unsigned char>(*src));
  *dst = 0;
}

// ---------------------------------------------------------------------------
// UCS-2.

std::string UnicodeToUCS2LE(const std::wstring& text) { return Ucs2(text.data(), text.size(), true); }
std::string UnicodeToUCS2LE(const wchar_t* text) {
  return text == nullptr ? std::string() : Ucs2(text, std::wcslen(text), true);
}
std::string UnicodeToUCS2LE(const std::string& text) { return Ucs2(text.data(), text.size(), true); }
std::string UnicodeToUCS2LE(const char* text) {
  return text == nullptr ? std::string() : Ucs2(text, std::strlen(text), true);
}
std::string UnicodeToUCS2BE(const std::wstring& text) { return Ucs2(text.data(), text.size(), false); }
std::string UnicodeToUCS2BE(const wchar_t* text) {
  return text == nullptr ? std::string() : Ucs2(text, std::wcslen(text), false);
}
std::string UnicodeToUCS2BE(const std::string& text) { return Ucs2(text.data(), text.size(), false); }
std::string UnicodeToUCS2BE(const char* text) {
  return text == nullptr ? std::string() : Ucs2(text, std::strlen(text), false);
}

// ---------------------------------------------------------------------------
// Detection.

bool IsBufferUtf8(const char* buf, unsigned long len, int ratio) {
  if (buf == nullptr) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(buf);
  // A UTF-8 byte order mark at the start settles the question before anything is counted.
  if (len >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return true;
  unsigned long valid = 0, invalid = 0, i = 0;
  while (i < len) {
    unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b <= 0xC1 || b > 0xF4) {
      ++invalid;
      ++i;
      continue;
    }
    unsigned long claim = static_cast<unsigned long>(Claimed(b));
    // The last byte of the sequence is at i + claim, so it must be below len. A sequence cut off
    // by the end counts as invalid, even if its bytes so far are good.
    if (i + claim >= len) {  // the sequence would run past the buffer
      ++invalid;
      break;
    }
    bool ok = true;
    for (unsigned long k = 1; k <= claim; ++k) ok = ok && IsCont(p[i + k]);
    ok ? ++valid : ++invalid;
    // Skips the whole claimed length even when the sequence was bad. IsStringUtf8 moves one byte
    // in that case, so the two can count the same bytes differently.
    i += claim + 1;
  }
  return UtfDecision(valid, invalid, ratio);
}

// Needs no length: the terminator fails the continuation test, so a sequence cut off by the end is
// never read past it. A byte order mark is no shortcut here and counts as one valid sequence.
bool IsStringUtf8(const char* text, int ratio) {
  if (text == nullptr) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  unsigned long valid = 0, invalid = 0;
  while (*p) {
    unsigned char b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    if (b <= 0xC1 || b > 0xF4) {
      ++invalid;
      ++p;
      continue;
    }
    int claim = Claimed(b);
    int k = 1;
    while (k <= claim && IsCont(p[k])) ++k;  // stops at the terminator
    if (k > claim) {
      ++valid;
      p += claim + 1;
    } else {
      ++invalid;
      ++p;
    }
  }
  return UtfDecision(valid, invalid, ratio);
}

// Only the bytes before the first NUL in the string are judged.
bool IsStringUtf8(const std::string& text, int ratio) { return IsStringUtf8(text.c_str(), ratio); }

// ---------------------------------------------------------------------------
// Output character sets.

std::string CharsetConvert(const std::wstring& text, CharsetEnum charset, char repl) {
  switch (charset) {
    case CHARSET_UTF8:
      return WideToUtf8(text);
    case CHARSET_WINDOWS1252:
      return ConvertFromWide(text, CharWideToAnsi, repl);
    case CHARSET_ISO8859_1:
      return ConvertFromWide(text, CharWideToLatin1, repl);
  }
  return std::string();
}

// Writes one byte per wide character, so the result is as long as text. convert must set its
// output whenever it returns true; on false that output is ignored.
std::string ConvertFromWide(const std::wstring& text, bool (*convert)(char&, wchar_t), char repl) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    char c;
    out.push_back(convert(c, w) ? c : repl);
  }
  return out;
}

// ---------------------------------------------------------------------------
// String-type overloads.

void AnsiToString(std::string& dst, const char* text) { dst = text != nullptr ? text : ""; }
void AnsiToString(std::wstring& dst, const char* text) { dst = AnsiToWide(text); }
// Copies n bytes even past a NUL, while the overload without a length stops at the first one.
void AnsiToString(std::string& dst, const char* text, unsigned long n) {
  if (text == nullptr)
    dst.clear();
  else
    dst.assign(text, n);
}
void AnsiToString(std::wstring& dst, const char* text, unsigned long n) { dst = AnsiToWide(text, n); }

void AnsiToChar(char& dst, char c) { dst = c; }
void AnsiToChar(wchar_t& dst, char c) { dst = CharAnsiToWide(static_cast<unsigned char>(c)); }

bool CharToAnsi(char& dst, char src) {
  dst = src;
  return true;
}
bool CharToAnsi(char& dst, wchar_t src) { return CharWideToAnsi(dst, src); }

// dst needs room for the source and its terminator, and the two must not overlap. Narrow text
// counts as Windows-1252 already, so this copy has nothing to refuse, unlike the wide overload.
bool StringToAnsi(char* dst, const char* src) {
  std::strcpy(dst, src != nullptr ? src : "");
  return true;
}
bool StringToAnsi(char* dst, const wchar_t* src) { return WideToAnsi(dst, src); }
bool StringToAnsi(std::string& dst, const std::string& src) {
  dst = src;
  return true;
}
bool StringToAnsi(std::string& dst, const std::wstring& src) { return WideToAnsi(dst, src); }
// The replacement character has no name here because narrow text is returned as it is and nothing
// is replaced.
std::string StringToAnsi(const char* src, char) { return std::string(src != nullptr ? src : ""); }
std::string StringToAnsi(const std::string& src, char) { return src; }
std::string StringToAnsi(const wchar_t* src, char repl) { return WideToAnsi(src, repl); }
std::string StringToAnsi(const std::wstring& src, char repl) { return WideToAnsi(src, repl); }

std::wstring StringToWide(const std::string& src) { return AnsiToWide(src); }
std::wstring StringToWide(const std::wstring& src) { return src; }

void AnsiToStringC(char* dst, const char* src) { std::strcpy(dst, src != nullptr ? src : ""); }
