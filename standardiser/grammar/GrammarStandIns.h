/*
 * Supplies the character conversions, file check and configuration lookup that the grammar reader
 * needs. Single-byte text is treated as Windows-1252, and both it and UTF-8 are turned into
 * wchar_t strings holding one code point per element. The decoders report bad input through their
 * return value. CorvaneConfig loads its file once, on the first OpenKey, and ReadValue then
 * searches the stored lines under the key that was opened last.
 */
#pragma once

// Temporary stand-ins for common-library services that have not joined the
// build yet. Each is replaced by the real one as soon as it lands.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>
#include <strings.h>
#include <vector>

namespace grammar_standin {

// CorvaneConfig::ReadValue sets the same number as a literal, so the two have to change together.
constexpr int ERR_REGISTRY_KEY_NOT_FOUND = 1302;

// Sealed containers are not available yet: every encrypted section fails.
inline int DecryptAndDecompress(char*, size_t, char*& plain, size_t& plainLength, unsigned char*, size_t) {
  // Both outputs are cleared before the nonzero return, so a caller that looks at them finds no
  // data.
  plain = nullptr;
  plainLength = 0;
  return 188;
}

// The argument must be EOF or fit in an unsigned char, as std::isalnum requires.
inline bool iscsym_(int c) { return std::isalnum(c) || c == '_'; }

// Tests by opening for reading, so a file that exists but cannot be read counts as missing.
inline bool FileExists_(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Code points for bytes 0x80 to 0x9F, indexed by byte - 0x80: byte 0x97 is entry 23, U+2014. The
// five bytes without a character (81, 8D, 8F, 90, 9D) map to themselves.
inline const unsigned int kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline unsigned int CharAnsiToWide(unsigned char c) { return (c >= 0x80 && c < 0xA0) ? kWin1252High[c - 0x80] : c; }

// Reverse of CharAnsiToWide, leaving out untouched on failure. U+20AC matches entry 0 and gives
// 0x80, while U+0100 is in neither range nor table and fails. The second half of the loop's test
// refuses U+0080 to U+009F, even for the entries that map to themselves.
inline bool CharWideToAnsi(char& out, wchar_t c) {
  unsigned int u = static_cast<unsigned int>(c);
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    out = static_cast<char>(u);
    return true;
  }
  for (int i = 0; i < 32; ++i)
    if (kWin1252High[i] == u && !(u >= 0x80 && u < 0xA0)) {
      out = static_cast<char>(0x80 + i);
      return true;
    }
  return false;
}

inline void AnsiToChar(wchar_t& out, char c) { out = static_cast<wchar_t>(CharAnsiToWide(static_cast<unsigned char>(c))); }

inline void AnsiToString(std::wstring& out, const char* text) {
  out.clear();
  for (; *text; ++text) out.push_back(static_cast<wchar_t>(CharAnsiToWide(static_cast<unsigned char>(*text))));
}

// Copies exactly n characters, zero bytes included, unlike the overload above, which stops at the
// first zero.
inline void AnsiToString(std::wstring& out, const char* text, unsigned long n) {
  out.clear();
  for (unsigned long i = 0; i < n; ++i) out.push_back(static_cast<wchar_t>(CharAnsiToWide(static_cast<unsigned char>(text[i]))));
}

// Decodes one code point and moves pos past it only on success. For C3 A9, n is 1, v starts as 3,
// and (3 << 6) | 0x29 gives 0xE9. A zero byte decodes as a normal character, so callers must test
// for the end first.
inline bool Utf8Decode(unsigned int& cp, const char*& pos) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pos);
  unsigned int b0 = p[0];
  int n;
  unsigned int v;
  if (b0 < 0x80) {
    cp = b0;
    pos += 1;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    n = 1;
    v = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 2;
    v = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 3;
    v = b0 & 0x07;
  } else {
    return false;
  }
  for (int i = 1; i <= n; ++i) {
    // A terminating zero fails this test too, so a sequence cut short at the end of a string is
    // not read past its terminator.
    if ((p[i] & 0xC0) != 0x80) return false;
    v = (v << 6) | (p[i] & 0x3F);
  }
  if (v >= 0x110000) return false;
  cp = v;
  pos += n + 1;
  return true;
}

// Puts the whole code point into one element, which relies on a 32-bit wchar_t for anything above
// U+FFFF.
inline bool NextUtf8Char(wchar_t& out, const char*& pos) {
  unsigned int cp;
  if (!Utf8Decode(cp, pos)) return false;
  out = static_cast<wchar_t>(cp);
  return true;
}

// On failure, out still holds the characters decoded before the bad sequence.
inline bool ReadUtf8String(std::wstring& out, const char* text) {
  out.clear();
  while (*text) {
    wchar_t c;
    if (!NextUtf8Char(c, text)) return false;
    out.push_back(c);
  }
  return true;
}

inline bool ReadUtf8String(std::wstring& out, const char* text, unsigned long n) {
  out.clear();
  const char* start = text;
  const char* end = text + n;
  while (text < end && *text) {
    const char* before = text;
    wchar_t c;
    if (!NextUtf8Char(c, text)) return false;
    // A sequence that crosses the limit is an error: C3 A9 with n = 1 decodes, but ends one byte
    // too far.
    if (text > end) {
      text = before;
      return false;
    }
    out.push_back(c);
  }
  (void)start;
  return true;
}

inline void Utf32ToWide(std::wstring& out, unsigned int cp) { out.assign(1, static_cast<wchar_t>(cp)); }

// U+20AC takes the three-byte branch and becomes E2 82 AC. Values above 0x10FFFF add nothing to
// the result.
inline std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  for (wchar_t wc : text) {
    unsigned int c = static_cast<unsigned int>(wc);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

inline std::string WideToUtf8(const wchar_t* text) { return WideToUtf8(std::wstring(text)); }

inline unsigned int UnicodeToUpper(wchar_t c) {
  if (c >= L'a' && c <= L'z') return static_cast<unsigned int>(c - 32);
  // Latin-1 capitals lie 32 below their small letters. 0xF7 is skipped because it is the division
  // sign, and 0xFF because its capital, U+0178, lies outside this block.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<unsigned int>(c - 32);
  return static_cast<unsigned int>(c);
}

inline void UnicodeUpperCaseMe(wchar_t* text) {
  for (; *text; ++text) *text = static_cast<wchar_t>(UnicodeToUpper(*text));
}

inline unsigned int UnicodeRemoveAccents(wchar_t c) {
  // One entry for each code from 0xC0 to 0xFF: 0xE9 is entry 41, 'e'. The entries for the codes
  // excluded below are never returned, but they keep the rest aligned.
  static const char kBase[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
  if (c >= 0xC0 && c <= 0xFF && c != 0xC6 && c != 0xE6 && c != 0xD7 && c != 0xF7 && c != 0xD8 && c != 0xF8 &&
      c != 0xDE && c != 0xFE && c != 0xDF)
    return static_cast<unsigned char>(kBase[c - 0xC0]);
  return static_cast<unsigned int>(c);
}

inline void UnicodeRemoveAccentsMe(wchar_t* text) {
  for (; *text; ++text) *text = static_cast<wchar_t>(UnicodeRemoveAccents(*text));
}

// The configuration file reader, reduced to what the grammar reader uses.
class CorvaneConfig {
 public:
  // Builds the prefix for ReadValue, so A\B becomes A/B/. It succeeds whenever a file was loaded,
  // even if no line has that key.
  bool OpenKey(const std::string& key, int) {
    EnsureLoaded();
    if (miLoadError) {
      miLastError = miLoadError;
      return false;
    }
    msKey.clear();
    for (char c : key) msKey.push_back(c == '\\' ? '/' : c);
    if (!msKey.empty() && msKey.back() != '/') msKey.push_back('/');
    return true;
  }
  // Compares without regard to case, and the first matching line wins. The value is everything
  // after the equals sign, spaces included, and is left alone on failure.
  bool ReadValue(const std::string& name, std::string& value) {
    miLastError = 0;
    if (miLoadError) {
      miLastError = miLoadError;
      return false;
    }
    std::string needle = msKey + name + "=";
    for (const std::string& l : mvLines)
      if (strncasecmp(l.c_str(), needle.c_str(), needle.size()) == 0) {
        value = l.substr(needle.size());
        return true;
      }
    miLastError = 1302;
    return false;
  }
  int LastError() const { return miLastError; }

 private:
  std::vector<std::string> mvLines;
  std::string msKey;
  bool mbLoaded = false;
  int miLoadError = 0;
  int miLastError = 0;

  void EnsureLoaded() {
    if (mbLoaded) return;
    // Set before the attempt, so a failed load is not tried again and miLoadError stays for the
    // life of the object.
    mbLoaded = true;
    // The first file that opens is the only one used: current directory, then the environment
    // variable, the home directory and /usr/etc.
    FILE* f = std::fopen(".corvane", "r");
    const char* env = std::getenv("CORVANE_CONFIG_FILE");
    if (!f && env && *env) f = std::fopen(env, "r");
    const char* home = std::getenv("HOME");
    if (!f && home && *home) {
      std::string p = home;
      if (p.back() != '/') p += "/";
      f = std::fopen((p + ".corvane").c_str(), "r");
    }
    if (!f) f = std::fopen("/usr/etc/.corvane", "r");
    if (!f) {
      miLoadError = 1301;
      return;
    }
    char buf[1024];
    while (std::fgets(buf, sizeof buf, f)) {
      size_t n = std::strlen(buf);
      // The newline must go first, since the carriage return of a CRLF ending is last only after
      // that.
      if (n && buf[n - 1] == '\n') buf[--n] = 0;
      if (n && buf[n - 1] == '\r') buf[--n] = 0;
      const char* p = buf;
      while (std::isspace(static_cast<unsigned char>(*p))) ++p;
      if (*p) mvLines.emplace_back(p);
    }
    std::fclose(f);
  }
};

}  // namespace grammar_standin
