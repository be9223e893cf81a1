#include "common/Portability.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

char* fgets_(char* buffer, int size, FILE* file) {
    if (!fgets(buffer, size, file)) return nullptr;
    size_t len = strlen(buffer);
    if (len > 0 && buffer[len - 1] == '\n') {
        buffer[--len] = 0;
        if (len > 0 && buffer[len - 1] == '\r') buffer[--len] = 0;
    }
    return buffer;
}

char* strupr_(char* text) {
    for (char* p = text; *p; ++p) *p = (char)toupper((unsigned char)*p);
    return text;
}

char* strlwr_(char* text) {
    for (char* p = text; *p; ++p) *p = (char)tolower((unsigned char)*p);
    return text;
}

wchar_t* wcsupr_(wchar_t* text) {
    for (wchar_t* p = text; *p; ++p) *p = (wchar_t)towupper((wint_t)*p);
    return text;
}

bool iscsym_(int c) {
    return (c >= 0 && c <= 255 && isalnum(c)) || c == '_';
}

void strrev_(char* text) {
    size_t len = strlen(text);
    for (size_t i = 0, j = len; i + 1 < j; ++i, --j) {
        char t = text[i];
        text[i] = text[j - 1];
        text[j - 1] = t;
    }
}

char* itoa_(int value, char* buffer, int radix) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (radix > 36 || radix < 2) {
        buffer[0] = 0;
        return buffer;
    }
    if (value == 0) {
        buffer[0] = '0';
        buffer[1] = 0;
        return buffer;
    }
    // The magnitude as unsigned, so that the most negative int is written correctly.
    unsigned int magnitude = value < 0 ? 0u - (unsigned int)value : (unsigned int)value;
    int n = 0;
    while (magnitude) {
        buffer[n++] = digits[magnitude % (unsigned)radix];
        magnitude /= (unsigned)radix;
    }
    if (value < 0) buffer[n++] = '-';
    buffer[n] = 0;
    strrev_(buffer);
    return buffer;
}

static int CompareNoCase(const wchar_t* a, const wchar_t* b, size_t n, bool bounded) {
    size_t i = 0;
    while (*a && *b) {
        if (bounded && i >= n) return 0;
        wint_t ca = towlower((wint_t)*a), cb = towlower((wint_t)*b);
        if (ca > cb) return 1;
        if (ca < cb) return -1;
        ++a;
        ++b;
        ++i;
    }
    if (bounded && i >= n) return 0;
    if (*a) return 1;
    if (*b) return -2;
    return 0;
}

int wcsicmp_(const wchar_t* a, const wchar_t* b) {
    return CompareNoCase(a, b, 0, false);
}

int wcsnicmp_(const wchar_t* a, const wchar_t* b, size_t n) {
    return CompareNoCase(a, b, n, true);
}

void RTrim_(char* text) {
    size_t len = strlen(text);
    while (len > 0 && text[len - 1] == ' ') text[--len] = 0;
}

void Trim_(char* text, char c) {
    size_t lead = 0;
    while (text[lead] && text[lead] == c) ++lead;
    if (lead) memmove(text, text + lead, strlen(text + lead) + 1);
    size_t len = strlen(text);
    while (len > 0 && text[len - 1] == c) text[--len] = 0;
}

void Trim_(char* text, const char* set) {
    size_t lead = 0;
    while (text[lead] && strchr(set, text[lead])) ++lead;
    if (lead) memmove(text, text + lead, strlen(text + lead) + 1);
    size_t len = strlen(text);
    while (len > 0 && strchr(set, text[len - 1])) text[--len] = 0;
}

char** Split_(const char* text, char delimiter) {
    size_t pieces = 1;
    for (const char* p = text; *p; ++p)
        if (*p == delimiter) ++pieces;
    char** list = new char*[pieces + 1];
    size_t i = 0;
    const char* start = text;
    for (;;) {
        // A NUL delimiter would be found at the terminator: the text is then one piece.
        const char* end = delimiter ? strchr(start, delimiter) : nullptr;
        size_t len = end ? (size_t)(end - start) : strlen(start);
        char* piece = new char[len + 1];
        memcpy(piece, start, len);
        piece[len] = 0;
        Trim_(piece, ' ');
        list[i++] = piece;
        if (!end) break;
        start = end + 1;
    }
    list[i] = nullptr;
    return list;
}

void FreeArray_(char** list) {
    if (!list) return;
    for (char** p = list; *p; ++p) delete[] * p;
    delete[] list;
}

void FreeArray_(wchar_t** list) {
    if (!list) return;
    for (wchar_t** p = list; *p; ++p) delete[] * p;
    delete[] list;
}

void ConcatStrings_(char* buffer, const char* text, size_t& room) {
    size_t used = strlen(buffer);
    size_t len = strlen(text);
    if (len < room) {
        memcpy(buffer + used, text, len + 1);
        room -= len;
    } else {
        memcpy(buffer + used, text, room);
        buffer[used + room] = 0;
        room = 0;
    }
}

void ConcatStrings(char* buffer, size_t size, const char* a, const char* b, const char* c, const char* d) {
    if (size == 0) return;
    size_t room = size - 1;
    buffer[0] = 0;
    const char* parts[] = {a, b, c, d};
    for (const char* part : parts)
        if (part && room > 0) ConcatStrings_(buffer, part, room);
}

void ConcatStrings(char* buffer, size_t size, const char* a, const char* b, long n) {
    char number[32];
    snprintf(number, sizeof number, "%ld", n);
    ConcatStrings(buffer, size, a, b, number, nullptr);
}

void ConcatStrings(char* buffer, size_t size, const char* a, long n, const char* b) {
    char number[32];
    snprintf(number, sizeof number, "%ld", n);
    ConcatStrings(buffer, size, a, number, b, nullptr);
}

void strcatc(char* text, char c) {
    size_t len = strlen(text);
    text[len] = c;
    text[len + 1] = 0;
}

bool FileExists_(const char* path) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool DirectoryExists_(const char* path) {
    DIR* dir = opendir(path);
    if (!dir) return false;
    closedir(dir);
    return true;
}

int mkdir_(const char* path) {
    return mkdir(path, 0775);
}

bool CreateDir(const char* path) {
    size_t len = strlen(path);
    if (len == 0 || len >= PATH_MAX) return false;
    std::vector<char> bytes(path, path + len + 1);
    char* buffer = bytes.data();
    if (buffer[len - 1] == '/') buffer[--len] = 0;

    // Walk up to the longest prefix that exists, cutting at each "/".
    std::vector<size_t> cuts;
    while (buffer[0] && !DirectoryExists_(buffer)) {
        char* slash = strrchr(buffer, '/');
        if (!slash) {
            if (mkdir_(buffer) != 0) return false;
            break;
        }
        *slash = 0;
        cuts.push_back((size_t)(slash - buffer));
    }
    // Walk down, putting each "/" back and creating each prefix.
    while (!cuts.empty()) {
        buffer[cuts.back()] = '/';
        cuts.pop_back();
        if (mkdir_(buffer) != 0) return false;
    }
    return true;
}

bool SplitDirAndPattern_(const char* text, char directory[256], char pattern[256]) {
    const char* slash = strrchr(text, '/');
    size_t dirLen = slash ? (size_t)(slash - text) + 1 : 0;
    size_t patLen = strlen(text) - dirLen;
    if (dirLen > 255 || patLen >= 256) return false;
    memcpy(directory, text, dirLen);
    directory[dirLen] = 0;
    memcpy(pattern, text + dirLen, patLen + 1);
    return true;
}

namespace {

// The split of SplitDirAndPattern_, without its limits: a directory of any
// length is opened whole.
void SplitWhole(const char* text, std::string& directory, std::string& pattern) {
    const char* slash = strrchr(text, '/');
    size_t dirLen = slash ? (size_t)(slash - text) + 1 : 0;
    directory.assign(text, dirLen);
    pattern.assign(text + dirLen);
}

}  // namespace

char** Dir_(const char* text) {
    std::string directory, pattern;
    SplitWhole(text, directory, pattern);
    DIR* dir = opendir(directory.c_str());
    if (!dir) return nullptr;
    size_t count = 0;
    while (struct dirent* entry = readdir(dir))
        if (fnmatch(pattern.c_str(), entry->d_name, 0) == 0) ++count;
    char** list = new char*[count + 1];
    rewinddir(dir);
    size_t n = 0;
    while (n < count) {
        struct dirent* entry = readdir(dir);
        if (!entry) break;
        if (fnmatch(pattern.c_str(), entry->d_name, 0) == 0) {
            size_t len = strlen(entry->d_name);
            list[n] = new char[len + 1];
            memcpy(list[n], entry->d_name, len + 1);
            ++n;
        }
    }
    list[n] = nullptr;
    closedir(dir);
    return list;
}

bool FilePatternExists_(const char* text) {
    std::string directory, pattern;
    SplitWhole(text, directory, pattern);
    DIR* dir = opendir(directory.c_str());
    if (!dir) return false;
    bool found = false;
    while (struct dirent* entry = readdir(dir))
        if (fnmatch(pattern.c_str(), entry->d_name, 0) == 0) {
            found = true;
            break;
        }
    closedir(dir);
    return found;
}

int64_t ftell_(FILE* file) {
    return (int64_t)ftello(file);
}

int fseek_(FILE* file, int64_t offset, int whence) {
    return fseeko(file, (off_t)offset, whence);
}

bool Localtime(const time_t* when, struct tm& result) {
    return localtime_r(when, &result) != nullptr;
}

bool Ctime(const time_t* when, char* buffer) {
    if (!ctime_r(when, buffer)) {
        buffer[0] = 0;
        return false;
    }
    return true;
}

void GetComputerName_(char* buffer, size_t size) {
    if (size == 0) return;
    if (gethostname(buffer, size) != 0) {
        buffer[0] = 0;
        return;
    }
    buffer[size - 1] = 0;
    if (char* dot = strchr(buffer, '.')) *dot = 0;
}

long GetNumberOfProcessors_() {
    return sysconf(_SC_NPROCESSORS_ONLN);
}

void GetVersionOfThisFile(int&, int&, int&, int&, void*) {}

void OutputDebugString_(const char*) {}
