// Encoded coordinates of the binary coordinate files.

#include "builder/gif/BinaryCoordinates.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kLow48 = 0xFFFFFFFFFFFFULL;
constexpr int kScale = 11;

// The exact units of a plain decimal text ("-33.8688"): false when the text
// has another form.
bool PlainDecimalUnits(const char* text, int64_t& units) {
    const char* p = text;
    while (*p == ' ') ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t value = 0;
    int digits = 0, decimals = -1;
    for (; *p; ++p) {
        if (*p == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (!isdigit(static_cast<unsigned char>(*p))) break;
        if (decimals >= kScale) continue;  // truncated
        if (decimals >= 0) ++decimals;
        value = value * 10 + (*p - '0');
        if (++digits > 17) return false;
    }
    while (*p == ' ') ++p;
    if (*p || digits == 0) return false;
    for (int d = decimals < 0 ? 0 : decimals; d < kScale; ++d) value *= 10;
    units = negative ? -value : value;
    return true;
}

// The units of a plain decimal text within -180 to 180 with no digit cut
// off, without strtod: the same units and the same range test as below
// (such a text is exact in units, and 180 and the nearest values either side
// are apart as doubles). False for any other text.
bool QuickPlainUnits(const char* text, int64_t& units) {
    const char* p = text;
    while (*p == ' ') ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t value = 0;
    int digits = 0, decimals = -1;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (decimals >= kScale || ++digits > 17) return false;
            value = value * 10 + (*p - '0');
            if (decimals >= 0)
                ++decimals;
            else if (value > 180)
                return false;
        } else if (*p == '.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    while (*p == ' ') ++p;
    if (*p || digits == 0) return false;
    for (int d = decimals < 0 ? 0 : decimals; d < kScale; ++d) value *= 10;
    constexpr int64_t kLimit = 18000000000000LL;  // 180 in units
    units = value > kLimit ? kBinaryCoordinateNoValue : negative ? -value : value;
    return true;
}

}  // namespace

int64_t BinaryCoordinateUnits(const char* text) {
    if (!text || !*text) return kBinaryCoordinateNoValue;
    int64_t quick = 0;
    if (QuickPlainUnits(text, quick)) return quick;
    char* end = nullptr;
    const double v = strtod(text, &end);
    while (end && *end == ' ') ++end;
    if (end == text || (end && *end) || !std::isfinite(v) || v > 180 || v < -180) return kBinaryCoordinateNoValue;
    int64_t units = 0;
    if (PlainDecimalUnits(text, units)) return units;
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
