#pragma once

// Byte builders for tests of the AU/NZ records: big-endian numbers, texts of
// the built-in text code and top-bit-terminated texts, appended to a string
// that holds the record's bytes.

#include <string>

#include "datafiles/Huffman.h"

namespace recordbytes {

// value as width bytes, most significant first.
inline std::string Be(unsigned long long value, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

inline std::string Byte(unsigned value) {
    return std::string(1, static_cast<char>(value & 0xFF));
}

// A text of the built-in code with its terminator.
inline std::string Huff(const std::string& text, int alphabet = 0) {
    std::string buffer(2 * text.size() + 8, '\0');
    bool allCoded;
    unsigned char* begin = reinterpret_cast<unsigned char*>(buffer.data());
    unsigned char* end = HuffmanCompress(begin, text.c_str(), allCoded, alphabet);
    return std::string(reinterpret_cast<char*>(begin), static_cast<size_t>(end - begin));
}

// The text's bytes, the last one with its top bit set; "" is one byte 0x80.
inline std::string Neg(const std::string& text) {
    if (text.empty())
        return Byte(0x80);
    std::string out = text;
    out.back() = static_cast<char>(out.back() | 0x80);
    return out;
}

// A coordinate as degrees times 10000000, signed 32-bit.
inline std::string Coord(double degrees) {
    const long long v = static_cast<long long>(degrees * 10000000.0 + (degrees < 0 ? -0.5 : 0.5));
    return Be(static_cast<unsigned long long>(v) & 0xFFFFFFFFull, 4);
}

}  // namespace recordbytes
