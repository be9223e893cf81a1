// Bounded C-string copies and character tests of the service.

#include "service/core/ThreadHelpers.h"

#include <unistd.h>

#include <cctype>
#include <cstring>

#include "service/core/ServiceStrings.h"

char* StrNCopy(char* destination, const char* source, size_t n) {
    return strncpyz(destination, source, n);
}

char* StrNCat(char* destination, const char* source, size_t size) {
    size_t length = strlen(destination);
    if (length < size) strncat(destination, source, size - length);
    return destination;
}

bool IsPunct(int c) {
    return ispunct(c & 0xFF) != 0;
}

bool IsSpace(int c) {
    return isspace(c & 0xFF) != 0;
}

int FileNo(FILE* stream) {
    return fileno(stream);
}

int CurrentThreadId() {
    return static_cast<int>(gettid());
}
