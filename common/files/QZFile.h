#pragma once

// Holders of a C library stream that close it when they go out of scope, and
// file functions taking byte or wide (encoded to UTF-8) names.

#include <cstdio>
#include <string>

#include "common/threads/QZNonCopyable.h"

class QZ_File : private QZNonCopyable {
  public:
    QZ_File() : pFile(nullptr) {}
    ~QZ_File() { Close(); }

    void Close();
    // fopen with the mode; on failure perror with the path when report is true.
    bool Open(const char* path, const char* mode, bool report);
    bool Open(const wchar_t* path, const wchar_t* mode, bool report);
    bool Open(const wchar_t* path, const char* mode, bool report);

    bool operator!() const { return pFile == nullptr; }
    bool IsOpen() const { return pFile != nullptr; }
    FILE* f() const { return pFile; }

  private:
    FILE* pFile;
};

// The same file holder under its other name.
using SelfClosingFILE = QZ_File;

int QZ_File_Remove(const char* path);
int QZ_File_Remove(const wchar_t* path);
int QZ_File_Rename(const char* from, const char* to);
int QZ_File_Rename(const wchar_t* from, const wchar_t* to);
bool FileExists_(const wchar_t* path);

// A copy with "/" appended unless the path is empty or already ends in "/".
template <class S>
S IncludeTrailingPathDelimiter(const S& path) {
    S r(path);
    if (!r.empty() && r.back() != '/') r += '/';
    return r;
}
