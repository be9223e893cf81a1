#pragma once

// Numbers written as text with the C library's formats: plain decimal for
// integers, fixed notation with six decimals for floating point.

#include <cstddef>
#include <string>

std::string QZ_to_string(int value);
std::string QZ_to_string(unsigned int value);
std::string QZ_to_string(long value);
std::string QZ_to_string(unsigned long value);
std::string QZ_to_string(long long value);
std::string QZ_to_string(unsigned long long value);
std::string QZ_to_string(float value);
std::string QZ_to_string(double value);
std::string QZ_to_string(long double value);

std::wstring QZ_to_wstring(int value);
std::wstring QZ_to_wstring(unsigned int value);
std::wstring QZ_to_wstring(long value);
std::wstring QZ_to_wstring(unsigned long value);
std::wstring QZ_to_wstring(long long value);
std::wstring QZ_to_wstring(unsigned long long value);
std::wstring QZ_to_wstring(float value);
std::wstring QZ_to_wstring(double value);
std::wstring QZ_to_wstring(long double value);

// Copies source into destination of size bytes. False without copying when a
// pointer is null or size is 0; false after copying size - 1 characters when
// the source had to be cut; true when it was copied whole.
bool QZ_strcpy(char* destination, const char* source, size_t size);

// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for any other character.
int HexDigitValue(char c);
