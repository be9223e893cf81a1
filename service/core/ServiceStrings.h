#pragma once

// Copying, joining and converting byte and wide strings for code written to
// work with either kind. The converting functions use the C library's locale
// conversions under the process locale, which the service never changes from
// the C locale (so only 7-bit text converts); the widening functions copy
// bytes to characters one by one.

#include <cstddef>
#include <string>
#include <vector>

// Copies at most n bytes and always writes a terminator at position n (the
// destination holds n + 1 bytes).
char* strncpyz(char* destination, const char* source, size_t n);
wchar_t* wcsncpyz(wchar_t* destination, const wchar_t* source, size_t n);
// wcstombs of at most n bytes, then a terminator; empty when the conversion
// fails; n of 0 leaves the destination alone.
char* wcstombsz(char* destination, const wchar_t* source, size_t n);
wchar_t* mbstowcsz(wchar_t* destination, const char* source, size_t n);
// One character by the locale; 127 when it cannot be converted.
wchar_t LocaleCharToWide(char c);
char LocaleWideToChar(wchar_t c);

// Frees what the destination holds (array delete) and makes a new copy; an
// empty source leaves it null. Always true.
bool NewStringCopy(char*& destination, const std::string& source);
bool NewStringCopy(wchar_t*& destination, const std::wstring& source);
bool NewStringCopy(wchar_t*& destination, const std::string& source);
bool NewStringCopy(char*& destination, const std::wstring& source);

void AssignString(std::string& target, const char* source);
void AssignString(std::wstring& target, const wchar_t* source);
void AssignString(std::string& target, const wchar_t* source);
void AssignString(std::wstring& target, const char* source);
void AppendString(std::string& target, const char* source);
void AppendString(std::wstring& target, const wchar_t* source);
void AppendString(std::string& target, const wchar_t* source);
void AppendString(std::wstring& target, const char* source);

// Appending to C buffers; size is the greatest length the text may reach
// (the buffer holds one more element for the terminator).
void CatString(wchar_t* buffer, const std::wstring& source);
void CatString(wchar_t* buffer, const std::string& source);
void CatStringN(wchar_t* buffer, const std::wstring& source, size_t size);
void CatStringN(wchar_t* buffer, const std::string& source, size_t size);
void CatStringN(char* buffer, const std::wstring& source, size_t size);

// Each byte becomes the character of the same value (E9 gives U+00E9).
std::wstring WidenString(const std::string& text);
std::wstring WidenString(const char* text);
void WidenStrings(const std::vector<std::string>& texts, std::vector<std::wstring>& out);
// Each character cut to its low 8 bits.
std::string NarrowString(const std::wstring& text);

// Removes trailing blanks in place; answers 0.
int RTrimW_(wchar_t* text);
