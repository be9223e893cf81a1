#pragma once

#include <string>
#include <vector>

// Corrected Block TEA (XXTEA) under a caller's 128-bit key (four 32-bit
// words), and the sealed text form of a text: its bytes zero-padded to at
// least two little-endian words, enciphered, and written as Base64 without
// padding. Nothing here holds a key.

// Enciphers / deciphers n words in place; fewer than two words stay unchanged.
void TeaEncrypt(const unsigned int* key, unsigned int* v, unsigned long n);
void TeaDecrypt(const unsigned int* key, unsigned int* v, unsigned long n);

// The sealed text of a NUL-terminated text.
std::string TeaEncryptText(const unsigned int* key, const char* text);
// The same into out: at most size - 1 characters and a terminator; size 0 writes nothing.
void TeaEncryptText(const unsigned int* key, const char* text, char* out, unsigned long size);

// Opens a sealed text: all its words deciphered and returned as bytes, the
// zero padding included; empty when it decodes to fewer than two words.
std::vector<unsigned char> TeaDecryptText(const unsigned int* key, const char* text);
// The same without the trailing zero bytes.
std::string TeaDecryptTextS(const unsigned int* key, const char* text);
// Opens a sealed text into out as a C string (up to its first zero byte, at
// most size - 1 characters); the empty text when it decodes to fewer than 8
// bytes. Size 0 writes nothing.
void TeaDecryptText(const unsigned int* key, const char* text, char* out, unsigned long size);

// Enciphers / deciphers len bytes in place as one block of big-endian words (a
// tail of 1 to 3 bytes goes zero-padded into the high bytes of a last word, of
// which only the tail's bytes are written back). Up to 4 bytes stay unchanged;
// a buffer comes back whole only when len is a multiple of 4.
void TeaEncryptB(const unsigned int* key, unsigned char* buf, unsigned long len);
void TeaDecryptB(const unsigned int* key, unsigned char* buf, unsigned long len);
