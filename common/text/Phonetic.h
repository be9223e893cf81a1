#pragma once

// Phonetic codes of byte words: Soundex as text and packed into 16 bits,
// NYSIIS and Metaphone. A letter is A to Z in either case, whatever the
// process locale says.

#include <cstdint>

// Soundex code of exactly n characters (first letter, digits, padded with '0');
// code must hold n + 1 bytes. Empty when the word does not begin with a letter.
void Soundex(char* code, const char* word, unsigned long n);

// Soundex packed into 16 bits: letter number (A = 1) << 9, then three 3-bit
// digit codes. 0 when the first character is no letter.
uint16_t Soundex2(const char* word);

// NYSIIS code of at most n letters; code must hold n + 1 bytes.
void Nysiis(char* code, const char* word, unsigned long n);

// Metaphone code of at most n characters; code must hold n + 1 bytes.
void Metaphone(char* code, const char* word, unsigned long n);
