/*
 * Converts Windows-1252 and UTF-8 bytes to wide text, and wide text to UTF-8. Both UTF-8 readers
 * loop over one decoder that moves their pointer past each good sequence; on a bad one, one reader
 * gives up and the other keeps the byte and goes on. The only shared data is a constant table, and
 * the unnamed namespace gives each including source file its own copy of everything.
 */
#pragma once

// Temporary private conversions between UTF-8, Windows-1252 and wide text,
// used by the path and configuration code until the shared character-set
// coders are available to this folder. Internal: include from .cpp files only.

#include <string>

namespace {

// Indexed by byte minus 0x80. Outside 0x80 to 0x9F a Windows-1252 byte equals its code point, so
// no other entries are needed.
const wchar_t kStandIn1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline std::wstring StandInAnsiToWide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and
    // miss the range test.
    for (unsigned char b : text)
        out += (b >= 0x80 && b < 0xA0) ? kStandIn1252High[b - 0x80] : (wchar_t)b;
    return out;
}

inline std::string StandInWideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned long cp = (unsigned long)text[i];
        if (cp < 0x80) {
            out += (char)cp;
            continue;
        }
        if (cp < 0x800) {
            // Two-byte form: 0xE9 becomes C3 A9.
            out += (char)(0xC0 | (cp >> 6));
            out += (char)(0x80 | (cp & 0x3F));
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && (unsigned long)text[i + 1] >= 0xDC00 &&
            (unsigned long)text[i + 1] <= 0xDFFF) {
            // Joins a UTF-16 surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step of i consumes the second half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + ((unsigned long)text[i + 1] - 0xDC00);
            ++i;
        }
        if (cp <= 0xFFFF) {
            out += (char)(0xE0 | (cp >> 12));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        } else if (cp <= 0x10FFFF) {
            out += (char)(0xF0 | (cp >> 18));
            out += (char)(0x80 | ((cp >> 12) & 0x3F));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Decodes one UTF-8 sequence at p; false (p unchanged) when it is invalid.
inline bool StandInUtf8Decode(unsigned long& cp, const char*& p)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(p);
    unsigned char b0 = s[0];
    int extra;
    unsigned long v;
    if (b0 < 0x80) {
        cp = b0;
        ++p;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        v = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        v = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        v = b0 & 0x07;
    } else {
        return false;
    }
    for (int i = 1; i <= extra; ++i) {
        // A terminating zero fails this test too, so a sequence cut off by the end of the string
        // is never read past it.
        if ((s[i] & 0xC0) != 0x80)
            return false;
        v = (v << 6) | (s[i] & 0x3F);
    }
    // Four-byte sequences can carry values up to 0x1FFFFF, beyond the last Unicode code point,
    // 0x10FFFF.
    if (v >= 0x110000)
        return false;
    cp = v;
    p += extra + 1;
    return true;
}

// On failure out keeps the characters decoded before the bad sequence.
inline bool StandInReadUtf8String(std::wstring& out, const char* text)
{
    out.clear();
    const char* p = text;
    while (*p) {
        unsigned long cp;
        if (!StandInUtf8Decode(cp, p))
            return false;
        out += (wchar_t)cp;
    }
    return true;
}

inline std::wstring StandInUtf8ToWide(const std::string& text)
{
    std::wstring out;
    const char* p = text.c_str();
    while (*p) {
        unsigned long cp;
        // A bad byte is taken over as a character of its own and skipped, so the loop always
        // advances: E9 followed by 61 gives 0xE9, then 0x61.
        if (StandInUtf8Decode(cp, p))
            out += (wchar_t)cp;
        else
            out += (wchar_t)(unsigned char)*p++;
    }
    return out;
}

}  // namespace
