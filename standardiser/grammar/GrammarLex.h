#pragma once

// Character classes of the grammar language. They are fixed ASCII tests, so
// that the reading of a grammar never depends on the process locale.

#include <cstddef>
#include <string>

inline bool IsGrammarSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_';
}

// A name: a word (letters, digits, underscores) that does not begin with a
// digit.
inline bool IsValidName(const std::string& name) {
  if (name.empty() || IsDigit(name[0])) return false;
  for (char c : name)
    if (!IsWordChar(c)) return false;
  return true;
}

// The first "#" that is not inside double quotes, or the terminator. With
// escapes set, a double quote preceded by a backslash does not count.
inline const char* FindUnquotedHash(const char* text, bool escapes) {
  bool quoted = false;
  const char* p = text;
  for (; *p; ++p) {
    if (*p == '"' && !(escapes && p > text && p[-1] == '\\'))
      quoted = !quoted;
    else if (*p == '#' && !quoted)
      break;
  }
  return p;
}

// The text from start to end with trailing white space removed.
inline std::string TrimmedText(const char* start, const char* end) {
  while (end > start && IsGrammarSpace(end[-1])) --end;
  return std::string(start, static_cast<size_t>(end - start));
}

// The 65 characters of Base64 text.
inline bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '+' || c == '/' || c == '=';
}
