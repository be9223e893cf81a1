/*
 * Turns numbers into narrow or wide text, and adds a bounded string copy and a hex digit reader.
 * Each number overload only picks the printf conversion for its type and passes the value to
 * Format or WFormat, which try a buffer on the stack first and a larger string after that.
 * Floating-point values get six decimals and the decimal point of the current C locale. A failed
 * conversion gives an empty string.
 */
#include "common/strings/NumberText.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

template <class... A>
std::string Format(const char* format, A... args) {
    char buffer[80];
    int n = snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return std::string();
    // n doesn't count the terminator, so 79 characters still fit. The largest double takes 316 and
    // goes on to the second pass.
    if ((size_t)n < sizeof buffer) return std::string(buffer, (size_t)n);
    // A very large floating-point value: format again into a buffer that fits.
    std::string out((size_t)n + 1, '\0');
    snprintf(out.data(), out.size(), format, args...);
    // Drops the extra element that held the terminator.
    out.resize((size_t)n);
    return out;
}

template <class... A>
std::wstring WFormat(const wchar_t* format, A... args) {
    wchar_t buffer[256];
    // The size is counted in wide characters, not bytes.
    int n = swprintf(buffer, sizeof buffer / sizeof buffer[0], format, args...);
    if (n >= 0) return std::wstring(buffer, (size_t)n);
    // swprintf cannot tell the length it needs: grow until the text fits.
    for (size_t size = 1024; size <= 65536; size *= 4) {
        std::wstring out(size, L'\0');
        // Tried with 1024, 4096, 16384 and 65536 characters; an error unrelated to size also runs
        // through all four and ends in the empty string.
        n = swprintf(out.data(), size, format, args...);
        if (n >= 0) {
            out.resize((size_t)n);
            return out;
        }
    }
    return std::wstring();
}

}  // namespace

std::string QZ_to_string(int value) {
    return Format("%d", value);
}
std::string QZ_to_string(unsigned int value) {
    return Format("%u", value);
}
std::string QZ_to_string(long value) {
    return Format("%ld", value);
}
std::string QZ_to_string(unsigned long value) {
    return Format("%lu", value);
}
std::string QZ_to_string(long long value) {
    return Format("%lld", value);
}
std::string QZ_to_string(unsigned long long value) {
    return Format("%llu", value);
}
std::string QZ_to_string(float value) {
    return Format("%f", (double)value);
}
std::string QZ_to_string(double value) {
    return Format("%f", value);
}
std::string QZ_to_string(long double value) {
    return Format("%Lf", value);
}

std::wstring QZ_to_wstring(int value) {
    return WFormat(L"%d", value);
}
std::wstring QZ_to_wstring(unsigned int value) {
    return WFormat(L"%u", value);
}
std::wstring QZ_to_wstring(long value) {
    return WFormat(L"%ld", value);
}
std::wstring QZ_to_wstring(unsigned long value) {
    return WFormat(L"%lu", value);
}
std::wstring QZ_to_wstring(long long value) {
    return WFormat(L"%lld", value);
}
std::wstring QZ_to_wstring(unsigned long long value) {
    return WFormat(L"%llu", value);
}
std::wstring QZ_to_wstring(float value) {
    return WFormat(L"%f", (double)value);
}
std::wstring QZ_to_wstring(double value) {
    return WFormat(L"%f", value);
}
std::wstring QZ_to_wstring(long double value) {
    return WFormat(L"%Lf", value);
}

bool QZ_strcpy(char* destination, const char* source, size_t size) {
    if (!destination || !source || size == 0) return false;
    size_t len = strlen(source);
    // The terminator needs a place too: "abcd" into size 4 is stored as "abc" and gives false.
    if (len < size) {
        memcpy(destination, source, len + 1);
        return true;
    }
    memcpy(destination, source, size - 1);
    destination[size - 1] = 0;
    return false;
}

// Gives -1 for the terminator as well, so a scan over hex digits stops at the end of the text.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
