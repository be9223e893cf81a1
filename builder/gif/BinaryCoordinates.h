#pragma once

// Binary coordinate files ("ExtractedLatLong.bin" and the like): one 12-byte
// record per reference-file point, in record order (point n at byte
// 12 (n - 1)): the latitude, then the longitude, 6 bytes each.
//
// A coordinate is the decimal value times 10^11, truncated toward zero; a
// value that is empty, not a number, or outside -180 to 180 is the no-value
// marker 2^47 - 1. The number is combined by exclusive-or with a fixed 48-bit
// constant and its low 48 bits are stored most significant byte first. The
// exclusive-or only keeps the numbers from being read at a glance: it is no
// protection of any kind. Every writer and reader of these files uses the
// functions here.

#include <cstddef>
#include <cstdint>

inline constexpr size_t kBinaryCoordinateRecord = 12;
inline constexpr int64_t kBinaryCoordinateNoValue = 0x7FFFFFFFFFFFLL;
inline constexpr uint64_t kBinaryCoordinateScramble = 0x3A5C96E1B7D2ULL;

// The coordinate of a value text in units of 10^-11 degree, or the marker.
int64_t BinaryCoordinateUnits(const char* text);
// The 6 stored bytes of a value text.
void EncodeBinaryCoordinate(const char* text, unsigned char out[6]);
// The units of 6 stored bytes (the marker for no value).
int64_t DecodeBinaryCoordinate(const unsigned char in[6]);
