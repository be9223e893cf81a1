/*
 * Scans to the first TAB or "=", then seeks a ";" behind the "=", and changes the text only once
 * both are found.
 */
#include "common/strings/NameValue.h"

#include <cstring>

bool NextNameValue(char*& cursor, char*& name, char*& value) {
    char* equals = nullptr;
    char* p = cursor;
    for (; *p; ++p) {
        if (*p == '\t') break;
        if (*p == '=') {
            equals = p;
            break;
        }
    }
    char* semicolon = equals ? strchr(equals + 1, ';') : nullptr;
    if (!semicolon) {
        // Both point at the terminator and so read as empty strings.
        name = value = cursor + strlen(cursor);
        return false;
    }
    *equals = 0;
    *semicolon = 0;
    name = cursor;
    value = equals + 1;
    cursor = semicolon + 1;
    return true;
}
