#pragma once

// Reading the lines of the generators' raw sources: TAB-separated columns.

#include "common/strings/StringTemplates.h"

#include <algorithm>
#include <string>
#include <vector>

// The columns of a line, at least count of them (missing ones empty).
inline std::vector<std::string> RawColumns(const std::string& line, size_t count) {
    std::vector<std::string> columns = SplitNoTrim(line, '\t');
    columns.resize(std::max(columns.size(), count));
    return columns;
}

// The leading decimal number of a text (0 when none), held well below overflow.
inline long long RawLeadingNumber(const std::string& text) {
    long long value = 0;
    for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000000LL; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}
