#pragma once

// Integers of 1 to 8 bytes read and written in big-endian and little-endian
// order at any alignment, and two bit-field helpers. Names with "S" read two's
// complement values and sign-extend them.

#include <cstdint>

// Big-endian
unsigned short ReadBigEndian16(const unsigned char* p);
unsigned int ReadBigEndian32(const unsigned char* p);
unsigned long long ReadBigEndian64(const unsigned char* p);
short ReadBigEndianS16(const unsigned char* p);
int ReadBigEndianS24(const unsigned char* p);
int ReadBigEndianS32(const unsigned char* p);
unsigned int ReadBigEndian(const unsigned char* p, int width);  // width 1-4, else 0
int ReadBigEndianS(const unsigned char* p, int width);          // width 1-4, else 0

void WriteBigEndian16(unsigned char* p, unsigned short value);
void WriteBigEndian32(unsigned char* p, unsigned int value);
void WriteBigEndian32(unsigned char* p, int value);
void WriteBigEndian32(unsigned char* p, long value);           // the low 32 bits
void WriteBigEndian32(unsigned char* p, unsigned long value);  // the low 32 bits
void WriteBigEndian64(unsigned char* p, unsigned long long value);
// The low width bytes of value for width 1-4; width zero bytes above 4; nothing below 1.
void WriteBigEndian(unsigned char* p, int value, int width);

// Little-endian
unsigned short ReadLittleEndian16(const unsigned char* p);
unsigned short ReadLittleEndian16(const char* p);
unsigned int ReadLittleEndian32(const unsigned char* p);
unsigned int ReadLittleEndian32(const char* p);
unsigned long long ReadLittleEndian64(const unsigned char* p);
unsigned long long ReadLittleEndian64(const char* p);
short ReadLittleEndianS16(const unsigned char* p);
int ReadLittleEndianS32(const unsigned char* p);
double ReadLittleEndianDouble(const unsigned char* p);

void WriteLittleEndian16(unsigned char* p, unsigned short value);
void WriteLittleEndian16(char* p, unsigned short value);
void WriteLittleEndian32(unsigned char* p, unsigned int value);
void WriteLittleEndian32(char* p, unsigned int value);
void WriteLittleEndian64(unsigned char* p, unsigned long long value);
void WriteLittleEndian64(char* p, unsigned long long value);
void WriteLittleEndianS16(unsigned char* p, short value);
void WriteLittleEndianS32(unsigned char* p, int value);

// Bytes needed to hold an unsigned value (0 for 0, up to 8) and a signed
// value in two's complement (0 for 0 and -1, up to 4).
unsigned int BytesNeeded(unsigned long long value);
unsigned int BytesNeededS(int value);

// The 1-based position of the lowest set bit; 0 for 0.
template <class T>
unsigned int LowestBitPosition(T value) {
    if (value == 0) return 0;
    unsigned int pos = 1;
    while (!(value & 1)) {
        value >>= 1;
        ++pos;
    }
    return pos;
}

// The value of the bit field that the mask covers; 0 when the mask is 0.
template <class T>
T ExtractMultibitFlag(T flags, T mask) {
    if (mask == 0) return 0;
    return (flags & mask) >> (LowestBitPosition(mask) - 1);
}

// The value placed in the bit field that the mask covers (shifted to the
// mask's lowest bit). fits is false when bits fall outside the mask; only the
// bits inside the mask are returned then.
template <class T>
T SetMultibitFlag(T value, T mask, bool& fits) {
    if (mask == 0) {
        fits = value == 0;
        return 0;
    }
    unsigned int shift = LowestBitPosition(mask) - 1;
    T placed = value << shift;
    fits = (placed & ~mask) == 0 && (placed >> shift) == value;
    return placed & mask;
}
