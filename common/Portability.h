#pragma once

// Small flat functions over C strings, files, directories, time and the host.
// String lists are null-terminated arrays of new[] strings freed with FreeArray_.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

// Strings
char* fgets_(char* buffer, int size, FILE* file);
char* strupr_(char* text);
char* strlwr_(char* text);
wchar_t* wcsupr_(wchar_t* text);
bool iscsym_(int c);
void strrev_(char* text);
char* itoa_(int value, char* buffer, int radix);
int wcsicmp_(const wchar_t* a, const wchar_t* b);
int wcsnicmp_(const wchar_t* a, const wchar_t* b, size_t n);
void RTrim_(char* text);
void Trim_(char* text, char c);
void Trim_(char* text, const char* set);
char** Split_(const char* text, char delimiter);
void FreeArray_(char** list);
void FreeArray_(wchar_t** list);
void ConcatStrings(char* buffer, size_t size, const char* a, const char* b = nullptr, const char* c = nullptr,
                   const char* d = nullptr);
void ConcatStrings(char* buffer, size_t size, const char* a, const char* b, long n);
void ConcatStrings(char* buffer, size_t size, const char* a, long n, const char* b);
void ConcatStrings_(char* buffer, const char* text, size_t& room);
void strcatc(char* text, char c);

// Files, directories, time and host
bool FileExists_(const char* path);
bool DirectoryExists_(const char* path);
int mkdir_(const char* path);
// Creates the folder and any missing parents; false for a path of PATH_MAX
// characters or more.
bool CreateDir(const char* path);
char** Dir_(const char* pattern);
bool FilePatternExists_(const char* pattern);
bool SplitDirAndPattern_(const char* text, char directory[256], char pattern[256]);
int64_t ftell_(FILE* file);
int fseek_(FILE* file, int64_t offset, int whence);
bool Localtime(const time_t* when, struct tm& result);
bool Ctime(const time_t* when, char* buffer);
void GetComputerName_(char* buffer, size_t size);
long GetNumberOfProcessors_();
void GetVersionOfThisFile(int& major, int& minor, int& release, int& build, void* module);
void OutputDebugString_(const char* text);
