#pragma once

// Field readers of the fixed-column raw PAF lines: a cursor that starts after
// the record code in column 1 and takes text, number and character fields
// left to right. The line must hold every column read (its reader checks the
// minimum length first).

#include <cstdint>
#include <cstring>


class RawFieldCursor {
  public:
    explicit RawFieldCursor(const char* line) : p(line + 1) {}

    // n columns into destination (n + 1 bytes), trimmed of blanks.
    void Text(char* destination, size_t n) {
        size_t first = 0, end = n;
        while (first < end && p[first] == ' ') ++first;
        while (end > first && p[end - 1] == ' ') --end;
        memcpy(destination, p + first, end - first);
        destination[end - first] = '\0';
        p += n;
    }
    // The decimal number at the start of n columns, as atoll reads it:
    // leading white space skipped, an optional sign, digits up to the first
    // other character.
    long long Number(size_t n) {
        const char* q = p;
        const char* end = p + n;
        p += n;
        while (q < end && (*q == ' ' || (*q >= '\t' && *q <= '\r'))) ++q;
        bool negative = false;
        if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
        unsigned long long value = 0;
        for (; q < end && *q >= '0' && *q <= '9'; ++q) value = value * 10 + static_cast<unsigned>(*q - '0');
        return negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    }
    // One column; a blank reads as 0.
    char Char() {
        char c = *p++;
        return c == ' ' ? 0 : c;
    }

  private:
    const char* p;
};
