/*
 * Assembles and splits integers with shifts on single bytes, so the results depend on neither the
 * host's byte order nor the alignment of the pointer. The 64-bit functions are built from two
 * 32-bit halves, the signed ones reuse the unsigned ones and cast, and the char overloads only
 * cast the pointer and forward. Nothing here checks a pointer or knows a buffer's length, so the
 * caller must supply as many bytes as the width calls for.
 */
#include "common/ByteOrder.h"

#include <cstring>

unsigned short ReadBigEndian16(const unsigned char* p) {
    return (unsigned short)((p[0] << 8) | p[1]);
}

unsigned int ReadBigEndian32(const unsigned char* p) {
    // The cast keeps a first byte of 0x80 or more from being shifted into the sign bit of an int.
    return ((unsigned int)p[0] << 24) | ((unsigned int)p[1] << 16) | ((unsigned int)p[2] << 8) | p[3];
}

unsigned long long ReadBigEndian64(const unsigned char* p) {
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return ((unsigned long long)ReadBigEndian32(p) << 32) | ReadBigEndian32(p + 4);
}

short ReadBigEndianS16(const unsigned char* p) {
    return (short)ReadBigEndian16(p);
}

int ReadBigEndianS24(const unsigned char* p) {
    return ReadBigEndianS(p, 3);
}

int ReadBigEndianS32(const unsigned char* p) {
    return (int)ReadBigEndian32(p);
}

unsigned int ReadBigEndian(const unsigned char* p, int width) {
    if (width < 1 || width > 4) return 0;
    unsigned int v = 0;
    // Bytes 01 02 03 grow v through 0x1 and 0x102 to 0x10203, which is 66051.
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

int ReadBigEndianS(const unsigned char* p, int width) {
    if (width < 1 || width > 4) return 0;
    unsigned int v = ReadBigEndian(p, width);
    // Fills the bits above the field with ones when its top bit is set. FF 7F at width 2 gives
    // 0xFF7F, then 0xFFFFFF7F, which is -129. Width 4 is left out since it already fills the int
    // and a shift by 32 would be undefined.
    if (width < 4 && (p[0] & 0x80)) v |= ~0u << (8 * width);
    return (int)v;
}

void WriteBigEndian16(unsigned char* p, unsigned short value) {
    p[0] = (unsigned char)(value >> 8);
    p[1] = (unsigned char)value;
}

void WriteBigEndian32(unsigned char* p, unsigned int value) {
    p[0] = (unsigned char)(value >> 24);
    p[1] = (unsigned char)(value >> 16);
    p[2] = (unsigned char)(value >> 8);
    p[3] = (unsigned char)value;
}

// Without this overload an int argument would be ambiguous between the unsigned int and the long
// versions.
void WriteBigEndian32(unsigned char* p, int value) {
    // The cast selects the unsigned int overload; without it the function would call itself
    // forever.
    WriteBigEndian32(p, (unsigned int)value);
}

void WriteBigEndian32(unsigned char* p, long value) {
    WriteBigEndian32(p, (unsigned int)(unsigned long)value);
}

void WriteBigEndian32(unsigned char* p, unsigned long value) {
    WriteBigEndian32(p, (unsigned int)value);
}

void WriteBigEndian64(unsigned char* p, unsigned long long value) {
    WriteBigEndian32(p, (unsigned int)(value >> 32));
    WriteBigEndian32(p + 4, (unsigned int)value);
}

void WriteBigEndian(unsigned char* p, int value, int width) {
    if (width <= 0) return;
    if (width > 4) {
        // The value is dropped here, not padded: 5 at width 6 gives six zero bytes.
        memset(p, 0, (size_t)width);
        return;
    }
    unsigned int v = (unsigned int)value;
    // Fills from the last byte backwards, so high bytes that don't fit are cut off: 66051
    // (0x010203) at width 2 gives 02 03.
    for (int i = width - 1; i >= 0; --i) {
        p[i] = (unsigned char)v;
        v >>= 8;
    }
}

unsigned short ReadLittleEndian16(const unsigned char* p) {
    return (unsigned short)(p[0] | (p[1] << 8));
}

unsigned short ReadLittleEndian16(const char* p) {
    return ReadLittleEndian16(reinterpret_cast<const unsigned char*>(p));
}

unsigned int ReadLittleEndian32(const unsigned char* p) {
    return p[0] | ((unsigned int)p[1] << 8) | ((unsigned int)p[2] << 16) | ((unsigned int)p[3] << 24);
}

unsigned int ReadLittleEndian32(const char* p) {
    return ReadLittleEndian32(reinterpret_cast<const unsigned char*>(p));
}

unsigned long long ReadLittleEndian64(const unsigned char* p) {
    return ReadLittleEndian32(p) | ((unsigned long long)ReadLittleEndian32(p + 4) << 32);
}

unsigned long long ReadLittleEndian64(const char* p) {
    return ReadLittleEndian64(reinterpret_cast<const unsigned char*>(p));
}

short ReadLittleEndianS16(const unsigned char* p) {
    return (short)ReadLittleEndian16(p);
}

int ReadLittleEndianS32(const unsigned char* p) {
    return (int)ReadLittleEndian32(p);
}

double ReadLittleEndianDouble(const unsigned char* p) {
    unsigned long long bits = ReadLittleEndian64(p);
    double d;
    static_assert(sizeof d == sizeof bits, "double must be 8 bytes");
    // Copying the bits avoids reading an integer object through a double pointer, which the
    // aliasing rules forbid.
    memcpy(&d, &bits, sizeof d);
    return d;
}

void WriteLittleEndian16(unsigned char* p, unsigned short value) {
    p[0] = (unsigned char)value;
    p[1] = (unsigned char)(value >> 8);
}

void WriteLittleEndian16(char* p, unsigned short value) {
    WriteLittleEndian16(reinterpret_cast<unsigned char*>(p), value);
}

void WriteLittleEndian32(unsigned char* p, unsigned int value) {
    p[0] = (unsigned char)value;
    p[1] = (unsigned char)(value >> 8);
    p[2] = (unsigned char)(value >> 16);
    p[3] = (unsigned char)(value >> 24);
}

void WriteLittleEndian32(char* p, unsigned int value) {
    WriteLittleEndian32(reinterpret_cast<unsigned char*>(p), value);
}

void WriteLittleEndian64(unsigned char* p, unsigned long long value) {
    WriteLittleEndian32(p, (unsigned int)value);
    WriteLittleEndian32(p + 4, (unsigned int)(value >> 32));
}

void WriteLittleEndian64(char* p, unsigned long long value) {
    WriteLittleEndian64(reinterpret_cast<unsigned char*>(p), value);
}

void WriteLittleEndianS16(unsigned char* p, short value) {
    WriteLittleEndian16(p, (unsigned short)value);
}

void WriteLittleEndianS32(unsigned char* p, int value) {
    WriteLittleEndian32(p, (unsigned int)value);
}

unsigned int BytesNeeded(unsigned long long value) {
    unsigned int n = 0;
    // Counts the shifts until nothing is left: 256 becomes 1, then 0, so it needs 2 bytes.
    while (value) {
        ++n;
        value >>= 8;
    }
    return n;
}

unsigned int BytesNeededS(int value) {
    // Negative values are complemented, so -128 is measured as 127 and -129 as 128. Doubling then
    // reserves the sign bit: 127 gives 254 and 1 byte, 128 gives 256 and 2 bytes. m is at most
    // 0x7FFFFFFF, so the doubling can't overflow.
    unsigned int m = value >= 0 ? (unsigned int)value : ~(unsigned int)value;
    return BytesNeeded((unsigned int)(m * 2u));
}
