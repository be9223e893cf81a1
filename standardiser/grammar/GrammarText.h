#pragma once

// Small bounded text functions and path functions shared by the grammar
// reader and the loaded-grammar table.

#include <climits>
#include <cstddef>
#include <string>

// Copies at most n bytes of the text and writes a terminator after them (the
// destination holds n + 1 bytes).
void StrCopyN(char* destination, const char* text, size_t n);

// Appends to a 256-byte text so that it never holds more than 255 characters.
void StrAppend255(char* destination, const char* text);
void StrAppend255(char* destination, const char* text, size_t length);

// Removes from the text every character that occurs in the set.
void RemoveCharsMe(std::wstring& text, const wchar_t* set);

// 0 when the word (start and length) has the keyword's length and bytes;
// -1 when the lengths differ, else the strncmp result.
int strn1cmp(const char* word, const char* keyword, size_t length);

// The word from word to end is the keyword.
inline bool IsKeyword(const char* word, const char* end, const char* keyword) {
    return strn1cmp(word, keyword, static_cast<size_t>(end - word)) == 0;
}

// True when the path is not empty and begins with a backslash or "/", or has
// ":" as its second character.
bool IsAbsolutePath(const char* path);

// The destination (size + 1 bytes) becomes directory "/" name, or the name
// alone when the directory is empty or the name absolute. False, and the
// destination unchanged, when that would be longer than size characters.
bool prependDirectory(char* destination, const char* directory, const char* name, unsigned size);

// The path up to and including its last backslash, "/" or ":"; empty when it
// has none, cut to PATH_MAX - 1 characters. The destination holds PATH_MAX bytes.
void GetDirectoryPart(char* destination, const char* path);
