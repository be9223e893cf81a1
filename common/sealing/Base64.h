#pragma once

#include <string>
#include <vector>

// Base64 with the standard alphabet of RFC 4648; "=" padding optional on
// output; no line breaks are ever written.

// Writes the Base64 text of n bytes and a terminator into out, which must hold
// 4 * ceil(n / 3) + 1 bytes.
void Base64Encode(const unsigned char* data, unsigned long n, char* out, bool pad);
std::string Base64Encode(const unsigned char* data, unsigned long n, bool pad);
std::string Base64Encode(const std::vector<unsigned char>& data, bool pad);

// Decodes text into out (at most size bytes) and gives the number of bytes
// decoded. A character below '+' or above 'z' (blank, line break, byte above
// 0x7F) makes the result 0; any other character outside the alphabet ("=",
// punctuation) ends decoding with the bytes completed so far; bytes that do
// not fit into size make the result 0, and nothing is written at out[size] or
// beyond. out may be text itself (decoding in place).
int Base64Decode(const char* text, unsigned char* out, unsigned long size);

// Decodes up to the terminator or the first character outside the alphabet,
// whatever it is; the bytes completed so far are the result.
std::vector<unsigned char> Base64Decode(const char* text);
