#pragma once

// Encodings of single geocode-file values that are not plain integers or
// Huffman text:
//
// - The 4-byte decimal float of the descriptors' aggregate parameter: byte 0
//   holds the value's sign (bit 7), the exponent's sign (bit 6) and the
//   exponent e (bits 0-5); bytes 1-3 a 24-bit mantissa m of 1000000 to
//   9999999. The value is +-(m / 10^6) x 10^(+-e); zero is four zero bytes.
//   Seven significant digits are kept, the rest cut off (not rounded).
// - PhoneNumList values in a field's heap: one 4-byte word per element, bit 31
//   marking the last, bits 0-30 the number. The first element has bits 24-30
//   set when its number is below 2^24 (from format version 7), so a list never
//   begins with a zero byte; an empty list is one zero byte. As text, elements
//   are joined by the file's list delimiter; an element 0 writes nothing, any
//   other is written in decimal with one leading "0" when it has at most nine
//   digits.
// - Fixed-point numbers: the value times 10^precision as an integer; the text
//   puts the point before the last precision digits ("0.05" for 5 with
//   precision 2).

#include <cstddef>
#include <cstdint>

void PackFloat4(unsigned char* out, double value);
double UnpackFloat4(const unsigned char* bytes);

// Writes the decimal text of a list element (nothing for 0, with one leading
// "0" up to nine digits) and returns its length; out holds at least 12 bytes.
int FormatListNumber(char* out, uint32_t number);

// The text of a stored PhoneNumList: at most room characters and a NUL in out
// (which holds room + 1 bytes). markedFirst: the file marks its first element
// (format version 7 on). A zero delimiter ends the text after the first element.
void DecodeNumberList(char* out, const unsigned char* stored, int room, size_t storedBytes, char delimiter,
                      bool markedFirst);

// The stored form of a PhoneNumList text, at most room bytes; returns the
// bytes written (an empty text is one zero byte; 0 when room is 0).
size_t EncodeNumberList(unsigned char* out, size_t room, const char* text, char delimiter);

// The text of an integer (magnitude and sign) scaled by 10^precision, into out
// of the given size. The length written, or -1 when it does not fit.
int FormatScaledNumber(uint64_t magnitude, bool negative, int precision, char* out, size_t size);
