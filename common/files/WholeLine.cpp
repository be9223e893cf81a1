// Whole text lines.

#include "common/files/WholeLine.h"

bool ReadWholeLine(FILE* file, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = getc(file)) != EOF) {
        // Set before the line feed test, so that an empty line still returns true with an empty
        // string.
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}
