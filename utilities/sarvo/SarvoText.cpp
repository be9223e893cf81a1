#include "utilities/sarvo/SarvoText.h"

#include <cstdio>
#include <cstring>

void CopyToBuffer(char* buffer, int size, const std::string& text) {
    if (!buffer || size < 1) return;
    size_t n = text.size() < (size_t)size - 1 ? text.size() : (size_t)size - 1;
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

std::string DoubleToString(double value, int precision) {
    char text[512];
    if (precision >= 0)
        snprintf(text, sizeof text, "%.*f", precision > 100 ? 100 : precision, value);
    else
        snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string RequestText(const char* buffer, int size) {
    if (!buffer || size < 0) return std::string();
    return std::string(buffer, strnlen(buffer, (size_t)size));
}
