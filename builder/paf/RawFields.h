#pragma once

// Field readers of the fixed-column raw PAF lines: a cursor that starts after
// the record code in column 1 and takes text, number and character fields
// left to right. The line must hold every column read (its reader checks the
// minimum length first).

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/Portability.h"

class RawFieldCursor {
  public:
    explicit RawFieldCursor(const char* line) : p(line + 1) {}

    // n columns into destination (n + 1 bytes), trimmed of blanks.
    void Text(char* destination, size_t n) {
        memcpy(destination, p, n);
        destination[n] = '\0';
        Trim_(destination, ' ');
        p += n;
    }
    // The decimal number at the start of n columns (leading blanks skipped).
    long long Number(size_t n) {
        char buffer[32];
        size_t m = n < sizeof buffer - 1 ? n : sizeof buffer - 1;
        memcpy(buffer, p, m);
        buffer[m] = '\0';
        p += n;
        return atoll(buffer);
    }
    // One column; a blank reads as 0.
    char Char() {
        char c = *p++;
        return c == ' ' ? 0 : c;
    }

  private:
    const char* p;
};
