#include "common/text/KeyboardMarks.h"

#include <cstdint>
#include <string_view>

#include "common/text/CharSets.h"
#include "common/text/UnicodeTables.h"

namespace {

bool AllAscii(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Valid UTF-8 from end to end (text holds no NUL: a caller's C string).
bool ValidUtf8(const std::string& text) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    unsigned int cp;
    if (!Utf8Decode(cp, p)) return false;
  }
  return true;
}

// The plain form of a character other than an ASCII one, or nullptr when it
// has none that a reader of addresses would want. "" drops it.
const char* PlainForm(std::uint32_t cp, char (&one)[2]) {
  switch (cp) {
    case 0x00A0: case 0x1680: case 0x202F: case 0x205F: case 0x3000:
    case 0x00B7: case 0x2022: case 0x2027:
      return " ";
    case 0x00AD: case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF:
      return "";
    // An em dash or a bar parts what stands either side of it, as a comma
    // does (APT 4 — 2 KEYS); the shorter dashes join, as a hyphen does (35–37).
    case 0x2014: case 0x2015: case 0xFE58:
      return ", ";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013:
    case 0x2043: case 0x2212: case 0xFE63:
      return "-";
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x2035:
    case 0x00B4: case 0x02B9: case 0x02BC: case 0x02C8:
      return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: case 0x2036:
    case 0x00AB: case 0x00BB: case 0x2039: case 0x203A:
      return "\"";
    case 0x2026: return "...";
    case 0x2116: return "No";
    case 0x00C6: return "AE";
    case 0x00E6: return "ae";
    case 0x0152: return "OE";
    case 0x0153: return "oe";
    case 0x00DF: return "ss";
    default: break;
  }
  if (cp >= 0x2000 && cp <= 0x200A) return " ";
  if (cp >= 0xFF01 && cp <= 0xFF5E) {  // full-width ASCII
    one[0] = static_cast<char>(cp - 0xFEE0);
    one[1] = 0;
    return one;
  }
  if (cp < 0x10000) {
    const wchar_t base = UnicodeRemoveAccents(static_cast<wchar_t>(cp));
    if (static_cast<std::uint32_t>(base) < 0x80) {
      one[0] = static_cast<char>(base);
      one[1] = 0;
      return one;
    }
  }
  return nullptr;
}

bool FoldUtf8(std::string& text) {
  std::string out;
  out.reserve(text.size());
  const char* p = text.c_str();
  const char* end = p + text.size();
  char one[2];
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      out += *p++;
      continue;
    }
    const char* start = p;
    unsigned int cp;
    if (!Utf8Decode(cp, p)) {
      out += *p++;
      continue;
    }
    const char* plain = PlainForm(cp, one);
    if (plain)
      out += plain;
    else
      out.append(start, static_cast<size_t>(p - start));
  }
  if (out == text) return false;
  text.swap(out);
  return true;
}

bool Fold1252(std::string& text) {
  std::string out;
  out.reserve(text.size());
  char one[2];
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
      continue;
    }
    const char* plain = PlainForm(static_cast<std::uint32_t>(CharAnsiToWide(b)), one);
    if (plain)
      out += plain;
    else
      out += c;
  }
  if (out == text) return false;
  text.swap(out);
  return true;
}

}  // namespace

bool FoldKeyboardMarks(std::string& text, bool utf8) {
  if (AllAscii(text)) return false;
  if (utf8 || ValidUtf8(text)) return FoldUtf8(text);
  return Fold1252(text);
}
