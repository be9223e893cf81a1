// Helpers of the US and UK databases for reading their files.

#include "plugins/us/shared/ArfFiles.h"

#include <climits>
#include <cstdlib>

int StoredNumber(const char* text) {
    const long value = std::strtol(text ? text : "", nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string SharedMemoryNameFromPath(const std::string& path) {
    std::string name = path;
    for (char& c : name)
        if (c == '\\' || c == '/' || c == ':' || c == '.' || c == ' ') c = '_';
    return name;
}

int ErrorSize(unsigned long size) {
    return size > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}
