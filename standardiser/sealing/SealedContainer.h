#pragma once

#include <cstddef>
#include <cstdio>

// Sealed containers: a text compressed with LZW when that fits, enciphered with
// AES in CBC mode under a fresh IV, after a 32-byte header (all integers
// big-endian):
//   0 "QZ", 2 header length (32), 3 version (1), 4 compressed flag, 5 reserved,
//   6 plain length, 10 CRC-32 of the plain text, 14 IV (16 bytes),
//   30 header check of bytes 0-29
// and written as Base64 lines of 57 bytes (76 characters) each ended by "\n".
// The key (16, 24 or 32 bytes) is a parameter of each call. Failures are the
// codes of standardiser/sealing/SealingErrors.h; any number of threads may run
// these functions at once.

// Seals the input's bytes from its current position to its end into one
// container written at the output's position. 0, an LZW code,
// ERR_CRYPT_INVALID_KEYSIZE, ERR_CRYPT_BAD_DATA when the input cannot be read
// whole, or ERR_LZW_WRITE when the output cannot be written.
int FileCompressAndEncrypt(FILE* input, FILE* output, unsigned char* key, size_t keyLength);

// Opens a container given as NUL-terminated Base64 text without line ends,
// decoded in place within textLength bytes. 0 with plain set to a new[] buffer
// of plainLength + 1 bytes (the text and a NUL) that the caller releases with
// delete[]; 0 with no output (plain null) for an empty text; else a code of the
// containers or of the LZW coder, with plain null and plainLength 0.
int DecryptAndDecompress(char* text, size_t textLength, char*& plain, size_t& plainLength, unsigned char* key,
                         size_t keyLength);

// The header check over n bytes: c = c * 256 + byte, reduced by 65521 while
// above 65521 (a non-zero multiple of 65521 gives 65521).
unsigned int SealedHeaderCheck(const unsigned char* bytes, size_t n);
