#pragma once

// The key that seals and opens the encrypted sections of grammar files. The
// grammar reader opens sections with it and the builder seals them with it.
//
// The key is a setting: "GrammarKey" in section StanRt, written as 32, 48 or
// 64 hexadecimal digits (a 16-, 24- or 32-byte AES key). Without the setting
// the built-in key is used, so that sections sealed with it keep opening.

#include <cstddef>

constexpr size_t kGrammarKeyLength = 32;  // room for the largest key

// Fills key (kGrammarKeyLength bytes) with the grammar key and sets length to
// its number of bytes. 0, or 11300 (invalid key size) when the setting is not
// a key of 16, 24 or 32 bytes in hexadecimal.
int GetGrammarKey(unsigned char* key, size_t& length);

// The built-in key (32 bytes), the default of the setting.
void GetBuiltInGrammarKey(unsigned char* key);

// Reads a key written as hexadecimal digits (blanks around it ignored): true
// for 32, 48 or 64 digits, with the 16, 24 or 32 bytes in key.
bool ParseGrammarKey(const char* text, unsigned char* key, size_t& length);
