// Encoded coordinates of the binary coordinate files.

#include "builder/gif/BinaryCoordinates.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kLow48 = 0xFFFFFFFFFFFFULL;
constexpr int kScale = 11;

// The exact units of a plain decimal text ("-33.8688"), digits past 10^-11
// cut off (cut tells): false when the text has another form or an integer
// part above 180.
bool PlainDecimalUnits(const char* text, int64_t& units, bool& cut) {
    const char* p = text;
    while (*p == ' ') ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t value = 0;
    int digits = 0, decimals = -1;
    cut = false;
    for (; *p; ++p) {
        if (*p == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (!isdigit(static_cast<unsigned char>(*p))) break;
        if (decimals >= kScale) {
            cut = true;
            continue;
        }
        if (decimals >= 0) ++decimals;
        value = value * 10 + (*p - '0');
        if (++digits > 17 || (decimals < 0 && value > 180)) return false;
    }
    while (*p == ' ') ++p;
    if (*p || digits == 0) return false;
    for (int d = decimals < 0 ? 0 : decimals; d < kScale; ++d) value *= 10;
    units = negative ? -value : value;
    return true;
}

}  // namespace

int64_t BinaryCoordinateUnits(const char* text) {
    if (!text || !*text) return kBinaryCoordinateNoValue;
    int64_t units = 0;
    bool cut = false;
    const bool plain = PlainDecimalUnits(text, units, cut);
    // With no digit cut off the units are exact, and the range test on them
    // is strtod's below (180 and the nearest such values either side differ
    // as doubles).
    constexpr int64_t kLimit = 18000000000000LL;  // 180 in units
    if (plain && !cut) return units > kLimit || units < -kLimit ? kBinaryCoordinateNoValue : units;
    char* end = nullptr;
    const double v = strtod(text, &end);
    while (end && *end == ' ') ++end;
    if (end == text || (end && *end) || !std::isfinite(v) || v > 180 || v < -180) return kBinaryCoordinateNoValue;
    if (plain) return units;
    return static_cast<int64_t>(v * 1e11);
}

void EncodeBinaryCoordinate(const char* text, unsigned char out[6]) {
    const uint64_t stored = (static_cast<uint64_t>(BinaryCoordinateUnits(text)) ^ kBinaryCoordinateScramble) & kLow48;
    for (int i = 0; i < 6; ++i) out[i] = static_cast<unsigned char>(stored >> (8 * (5 - i)));
}

int64_t DecodeBinaryCoordinate(const unsigned char in[6]) {
    uint64_t stored = 0;
    for (int i = 0; i < 6; ++i) stored = (stored << 8) | in[i];
    uint64_t v = (stored ^ kBinaryCoordinateScramble) & kLow48;
    if (v & (uint64_t{1} << 47)) v |= ~kLow48;  // negative
    return static_cast<int64_t>(v);
}
