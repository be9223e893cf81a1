/*
 * Converts text between Windows-1252 bytes, wide strings, UTF-8 and two-byte UCS-2, and looks up
 * one key in a configuration file. Wide strings are the hub: the readers turn bytes into wchar_t
 * and the writers turn wchar_t into bytes, so going from one byte encoding to another takes two
 * calls. The coders share one constant table and keep no state between calls. The look-up stands
 * apart from them and opens its file afresh on every call.
 */
#include "console/StandInCommon.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tormic_standin {

namespace {

// Code points of the Windows-1252 bytes 0x80 to 0x9F; unassigned bytes keep their value.
const wchar_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The table holds these five bytes as their own value. Without this test CharWideToAnsi would find
// 0x81 in the table and report a character that the code page lacks.
bool IsUnassigned(int byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// Example: 0x20AC takes the three-byte branch and gives E2 82 AC. A value above 0x10FFFF appends
// nothing.
void AppendUtf8(std::string& out, unsigned long c) {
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

// Length of the valid UTF-8 sequence at p (0 when none starts there) and its code point.
size_t DecodeUtf8(const unsigned char* p, size_t left, unsigned long& c) {
  // Needs at least one byte at p; the caller's loop condition sees to that.
  unsigned char b = p[0];
  size_t n;
  unsigned long min;
  if (b < 0x80) {
    c = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    n = 2, c = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, c = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (left < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past the Unicode range. E0 80 80 decodes to 0,
  // which is below the minimum 0x800 of three bytes.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

wchar_t CharAnsiToWide(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : static_cast<wchar_t>(byte);
}

bool CharWideToAnsi(char& byte, wchar_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    byte = static_cast<char>(c);
    return true;
  }
  // The index plus 0x80 is the byte: 0x20AC stands at index 0 and gives 0x80. When nothing
  // matches, `byte` stays as it was.
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == c && !IsUnassigned(0x80 + i)) {
      byte = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

std::wstring AnsiToWide(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (unsigned char b : text) out.push_back(CharAnsiToWide(b));
  return out;
}

std::string WideToAnsi(const std::wstring& text, char replacement) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    char b;
    out.push_back(CharWideToAnsi(b, c) ? b : replacement);
  }
  return out;
}

std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) AppendUtf8(out, static_cast<unsigned long>(c));
  return out;
}

void ReadUtf8StringTolerant(std::wstring& out, const std::string& text) {
  out.clear();
  out.reserve(text.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t left = text.size();
  while (left > 0) {
    unsigned long c;
    size_t n = DecodeUtf8(p, left, c);
    if (n == 0) {
      // Taking a single byte keeps the loop moving and lets decoding resume at the next one: E2 82
      // 41 becomes the three characters 0xE2, 0x82 and 0x41.
      c = *p;
      n = 1;
    }
    out.push_back(static_cast<wchar_t>(c));
    p += n;
    left -= n;
  }
}

std::string UnicodeToUCS2LE(const std::wstring& text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (wchar_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return out;
}

std::string UnicodeToUCS2BE(const std::wstring& text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (wchar_t c : text) {
    out.push_back(static_cast<char>((c >> 8) & 0xFF));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

bool ReadTopLevelConfigValue(const char* name, std::string& value) {
  // The order is the priority. An unset variable leaves its entry empty, and the loop skips empty
  // entries.
  std::string candidates[4] = {".corvane", "", "", "/usr/etc/.corvane"};
  if (const char* file = getenv("CORVANE_CONFIG_FILE")) candidates[1] = file;
  if (const char* home = getenv("HOME")) candidates[2] = std::string(home) + "/.corvane";
  FILE* f = nullptr;
  // Only the first file that opens is searched; a key absent from it is not looked for in the
  // later ones.
  for (const std::string& path : candidates)
    if (!path.empty() && (f = fopen(path.c_str(), "r")) != nullptr) break;
  if (!f) return false;
  size_t nameLength = strlen(name);
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t length;
  bool found = false;
  while (!found && (length = getline(&line, &capacity, f)) >= 0) {
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
    // The length test comes first, so line[nameLength] lies inside the line. The '=' must follow
    // the name directly, and the name must start the line.
    if (static_cast<size_t>(length) > nameLength && strncasecmp(line, name, nameLength) == 0 &&
        line[nameLength] == '=') {
      value = line + nameLength + 1;
      found = true;
    }
  }
  // getline reuses and enlarges this one buffer, so it is freed once, after the loop.
  free(line);
  fclose(f);
  return found;
}

}  // namespace tormic_standin
