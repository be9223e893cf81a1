/*
 * Copies, appends and compares short C strings and takes paths apart or joins them, accepting both
 * slashes and the drive colon. Text that is too long is cut by the copy and append functions but
 * refused by prependDirectory.
 */
#include "standardiser/grammar/GrammarText.h"

#include <cstring>

void StrCopyN(char* destination, const char* text, size_t n) {
    size_t i = 0;
    for (; i < n && text[i]; ++i) destination[i] = text[i];
    destination[i] = 0;
}

void StrAppend255(char* destination, const char* text) {
    StrAppend255(destination, text, std::strlen(text));
}

void StrAppend255(char* destination, const char* text, size_t length) {
    size_t n = std::strlen(destination);
    for (size_t i = 0; i < length && text[i] && n < 255; ++i) destination[n++] = text[i];
    destination[n] = 0;
}

void RemoveCharsMe(std::wstring& text, const wchar_t* set) {
    std::wstring out;
    out.reserve(text.size());
    // wcschr also finds the set's own terminator, so without the test for zero a zero character in
    // the text would be removed.
    for (wchar_t c : text)
        if (!std::wcschr(set, c) || c == 0) out.push_back(c);
    text.swap(out);
}

int strn1cmp(const char* word, const char* keyword, size_t length) {
    // strncmp alone would accept a mere beginning: with length 4, "WORD" would match "WORD2".
    if (std::strlen(keyword) != length) return -1;
    return std::strncmp(word, keyword, length);
}

bool IsAbsolutePath(const char* path) {
    if (!path || !path[0]) return false;
    return path[0] == '\\' || path[0] == '/' || path[1] == ':';
}

bool prependDirectory(char* destination, const char* directory, const char* name, unsigned size) {
    size_t nameLength = std::strlen(name);
    if (directory && directory[0] && !IsAbsolutePath(name)) {
        size_t dirLength = std::strlen(directory);
        if (dirLength + nameLength + 1 > size) return false;
        // Joining in a separate string lets the destination be the same buffer as the directory or
        // the name.
        std::string joined = directory;
        char last = directory[dirLength - 1];
        if (last != '\\' && last != '/') joined += '/';
        joined += name;
        std::memcpy(destination, joined.c_str(), joined.size() + 1);
        return true;
    }
    if (nameLength > size) return false;
    std::memmove(destination, name, nameLength + 1);
    return true;
}

void GetDirectoryPart(char* destination, const char* path) {
    const char* end = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') end = p + 1;
    // For "a/b.grm" the end lies after the slash, so n is 2 and the result "a/".
    size_t n = end ? static_cast<size_t>(end - path) : 0;
    if (n > PATH_MAX - 1) n = PATH_MAX - 1;
    std::memcpy(destination, path, n);
    destination[n] = 0;
}
