// The 4-byte decimal float, PhoneNumList values and fixed-point text of
// geocode files.

#include "datafiles/geocode/GifCodecs.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// 10^n exactly for n up to 22; beyond that the nearest product.
double PowerOfTen(int n) {
    static const double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double p = 1;
    while (n > 22) {
        p *= 1e22;
        n -= 22;
    }
    // The loop has brought n to 0..22, the range of the table, provided it did not start negative;
    // UnpackFloat4 negates a negative exponent before it calls.
    return p * exact[n];
}

// The decimal digits of a number (no sign), NUL-terminated; their count.
int Digits(uint64_t value, char* out) {
    // The largest uint64_t has 20 digits, so 24 bytes are enough.
    char reversed[24];
    int n = 0;
    // The body runs before the test so that 0 gives "0" and not an empty text.
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    out[n] = 0;
    return n;
}

}  // namespace

void PackFloat4(unsigned char* out, double value) {
    // The early returns rely on this fill: NaN and both zeros leave all four bytes 0, and a value
    // too small to store sets only byte 0.
    std::memset(out, 0, 4);
    if (std::isnan(value) || value == 0) return;
    unsigned char sign = 0;
    if (value < 0) {
        sign = 0x80;
        value = -value;
    }
    if (std::isinf(value)) {
        out[0] = 0x3F;
        out[1] = out[2] = out[3] = 0xFF;
        return;
    }
    // The shortest decimal form that reads back as the same double, so that a
    // value such as 4.35 keeps its digits rather than those of its binary
    // approximation (4.34999...).
    char text[64];
    // to_chars writes no NUL, so one byte is held back for it.
    const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific);
    *r.ptr = 0;
    long mantissa = 0;
    int digits = 0;
    const char* p = text;
    // The point is skipped, and digits past the seventh are passed over until the 'e'. For 123.45
    // the text 1.2345e+02 gives 12345, which the padding below makes 1234500, with exponent 2.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && digits < 7) {
            mantissa = mantissa * 10 + (*p - '0');
            ++digits;
        }
    for (; digits < 7; ++digits) mantissa *= 10;
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    unsigned char expSign = 0;
    if (exponent < 0) {
        // For 5e-64 the mantissa 5000000 at exponent 64 becomes 500000 at 63, stored as 7F 07 A1
        // 20.
        expSign = 0x40;
        exponent = -exponent;
        // Below the lowest exponent, fewer digits at that exponent, as stored
        // bytes there read (down to 10^-69): a value read packs back to itself.
        for (; exponent >= 64 && mantissa > 0; --exponent) mantissa /= 10;
        if (mantissa == 0) {  // too small: reads as zero
            out[0] = static_cast<unsigned char>(sign | expSign);
            return;
        }
    } else if (exponent >= 64) {
        out[0] = 0x3F;
        out[1] = out[2] = out[3] = 0xFF;
        return;
    }
    // The exponent is at most 63 here and so stays clear of the two sign bits; the mantissa, at
    // most 9999999, fits 24 bits.
    out[0] = static_cast<unsigned char>(sign | expSign | exponent);
    out[1] = static_cast<unsigned char>(mantissa >> 16);
    out[2] = static_cast<unsigned char>(mantissa >> 8);
    out[3] = static_cast<unsigned char>(mantissa);
}

double UnpackFloat4(const unsigned char* bytes) {
    double m = static_cast<double>(static_cast<uint32_t>(bytes[1]) << 16 | static_cast<uint32_t>(bytes[2]) << 8 |
                                   bytes[3]);
    int exponent = bytes[0] & 0x3F;
    if (bytes[0] & 0x40) exponent = -exponent;
    // The mantissa is read as a whole number, which puts the point six places too far right. For
    // 01 26 25 A0 it is 2500000 and the exponent 1 - 6 = -5, giving 25.
    exponent -= 6;
    double value = 0;
    if (exponent >= -22 && exponent <= 22) {
        // Powers of ten up to 10^22 are exact: the result is the nearest double.
        value = exponent < 0 ? m / PowerOfTen(-exponent) : m * PowerOfTen(exponent);
    } else {
        // Beyond them, the nearest double of the decimal text, so that the
        // value packs back to the same bytes.
        char text[32];
        std::snprintf(text, sizeof text, "%.0fe%d", m, exponent);
        value = std::strtod(text, nullptr);
    }
    return (bytes[0] & 0x80) ? -value : value;
}

int FormatListNumber(char* out, uint32_t number) {
    if (number == 0) {
        out[0] = 0;
        return 0;
    }
    char digits[16];
    int n = Digits(number, digits);
    int length = 0;
    if (n <= 9) out[length++] = '0';
    std::memcpy(out + length, digits, static_cast<size_t>(n) + 1);
    return length + n;
}

void DecodeNumberList(char* out, const unsigned char* stored, int room, size_t storedBytes, char delimiter,
                      bool markedFirst) {
    size_t length = 0;
    out[0] = 0;
    // A first byte of 0 means an empty list whatever markedFirst says.
    if (storedBytes == 0 || stored[0] == 0) return;
    bool first = true;
    for (size_t at = 0; at + 4 <= storedBytes; at += 4) {
        uint32_t word = static_cast<uint32_t>(stored[at]) << 24 | static_cast<uint32_t>(stored[at + 1]) << 16 |
                        static_cast<uint32_t>(stored[at + 2]) << 8 | stored[at + 3];
        bool last = (word & 0x80000000u) != 0;
        uint32_t number = word & 0x7FFFFFFFu;
        if (first) {
            // An element takes up to ten characters: ten digits, or nine behind a "0". Room is
            // tested for that longest case, not for the element at hand.
            if (room < 10) break;
            // FF 00 00 05 is 7F000005 without its last-element bit, and 5 once the mark is
            // removed. A first number of 2^24 or more that lacks the full mark is left as it is.
            if (markedFirst && (number & 0x7F000000u) == 0x7F000000u) number &= 0x00FFFFFFu;
        } else {
            // One more than above, for the delimiter. After a ten-character first element, a room
            // of 21 leaves 11 and the second is written; a room of 20 leaves 10 and the text ends
            // without a dangling delimiter.
            if (room <= 10 || delimiter == 0) break;
            out[length++] = delimiter;
            --room;
        }
        int n = FormatListNumber(out + length, number);
        length += static_cast<size_t>(n);
        room -= n;
        first = false;
        if (last) break;
    }
    out[length] = 0;
}

size_t EncodeNumberList(unsigned char* out, size_t room, const char* text, char delimiter) {
    if (room == 0) return 0;
    if (!text || !*text) {
        out[0] = 0;
        return 1;
    }
    size_t written = 0;
    bool first = true;
    const char* p = text;
    for (;;) {
        uint32_t number = 0;
        // An item that is empty stays 0. The test comes before blanks are skipped, because with a
        // blank delimiter the skip would swallow the separator.
        if (delimiter == 0 || *p != delimiter) {
            while (*p == ' ') ++p;
            uint64_t n = 0;
            bool fits = true;
            while (*p >= '0' && *p <= '9') {
                n = n * 10 + static_cast<unsigned>(*p - '0');
                // From this value on, a first element would look marked when read. Once false,
                // fits stays false, so a digit run long enough to wrap n still gives 0.
                if (n >= 0x7F000000u) fits = false;
                ++p;
            }
            number = fits ? static_cast<uint32_t>(n) : 0;
            // With a blank delimiter the next blank is the separator, not padding.
            if (delimiter != ' ')
                while (*p == ' ') ++p;
        }
        // 7 becomes 7F000007, and an empty first item 7F000000, so the list cannot be taken for an
        // empty one.
        if (first && (number & 0x7F000000u) == 0) number |= 0x7F000000u;
        first = false;
        if (room - written < 4) break;
        out[written] = static_cast<unsigned char>(number >> 24);
        out[written + 1] = static_cast<unsigned char>(number >> 16);
        out[written + 2] = static_cast<unsigned char>(number >> 8);
        out[written + 3] = static_cast<unsigned char>(number);
        written += 4;
        // Any other character ends the list: "12,abc,9" stores 12 and 0, and the 9 is not reached.
        if (delimiter == 0 || *p != delimiter) break;
        ++p;
    }
    // Which word is last is known only now, also when room ran out. With room for no word at all,
    // the list is stored as empty.
    if (written >= 4)
        out[written - 4] |= 0x80;
    else
        out[written++] = 0;
    return written;
}

int FormatScaledNumber(uint64_t magnitude, bool negative, int precision, char* out, size_t size) {
    char digits[32];
    int n = Digits(magnitude, digits);
    size_t length = (negative ? 1 : 0) + static_cast<size_t>(n);
    // Digits, point and sign; a number with no more digits than precision is filled up to
    // precision + 1. For 5 with precision 2 that is three digits and the point, "0.05".
    if (precision > 0) length = (negative ? 1 : 0) + static_cast<size_t>(n > precision ? n : precision + 1) + 1;
    // Tested before anything is written, so out is untouched on failure; the extra 1 is the NUL.
    if (length + 1 > size) return -1;
    char* w = out;
    if (negative) *w++ = '-';
    if (precision <= 0) {
        std::memcpy(w, digits, static_cast<size_t>(n) + 1);
        return static_cast<int>(length);
    }
    if (n > precision) {
        std::memcpy(w, digits, static_cast<size_t>(n - precision));
        w += n - precision;
        *w++ = '.';
        // The extra byte copied is the NUL from digits.
        std::memcpy(w, digits + (n - precision), static_cast<size_t>(precision) + 1);
    } else {
        *w++ = '0';
        *w++ = '.';
        for (int i = n; i < precision; ++i) *w++ = '0';
        std::memcpy(w, digits, static_cast<size_t>(n) + 1);
    }
    return static_cast<int>(length);
}
