#pragma once

// Compact codes of short upper-case texts: a 6-bit code that can be read back
// and a 5-bit code for search keys only. Codes are packed most significant
// bit first, without gaps.

// Packs (byte - 32) & 63 of each of the inLen bytes into out (outSize >= 1
// bytes); returns the number of bytes that hold code bits, or outSize when the
// codes did not all fit (the part of a code that fits is written).
unsigned long Compress6(char* out, unsigned long outSize, const char* in, unsigned long inLen);

// Unpacks n 6-bit codes as code + 32; writes exactly n characters, no terminator.
void Decompress6(char* out, const char* in, int n);

// '!' to '_' give 1 to 63; every other character (the blank included) 0.
unsigned CharToSixBits(char c);

// Packs the 5-bit codes of the inLen characters (NUL included) into out;
// returns the number of bytes touched, or outSize when the codes did not all fit.
unsigned long Compress5(char* out, unsigned long outSize, const char* in, unsigned long inLen);
