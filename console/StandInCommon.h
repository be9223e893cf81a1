#pragma once
// Private stand-ins for services of the common library that the console needs
// until the common library provides them: Windows-1252, UTF-8 and UCS-2 coders,
// and a look-up of a top-level key of the configuration file.

#include <string>

namespace tormic_standin {

// Code point of one Windows-1252 byte.
wchar_t CharAnsiToWide(unsigned char byte);
// Windows-1252 byte of a code point; false when the code page lacks it.
bool CharWideToAnsi(char& byte, wchar_t c);
std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text, char replacement);
std::string WideToUtf8(const std::wstring& text);
// Decodes UTF-8; a byte that starts no valid sequence becomes the code point of its own value.
void ReadUtf8StringTolerant(std::wstring& out, const std::string& text);
// Two bytes a character (the low 16 bits), without a byte-order mark.
std::string UnicodeToUCS2LE(const std::wstring& text);
std::string UnicodeToUCS2BE(const std::wstring& text);

// The value of a top-level key of the configuration file (".corvane" in the
// working directory, the file named by CORVANE_CONFIG_FILE, ".corvane" in HOME,
// "/usr/etc/.corvane"; names compared without regard to case, first match wins).
bool ReadTopLevelConfigValue(const char* name, std::string& value);

}  // namespace tormic_standin
