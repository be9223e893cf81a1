#pragma once

// Helpers of the fuzz targets: scratch files under CORVANE_TEST_TMP named with
// the process id (the readers of files need a file), and a cursor that takes
// the fuzzer's bytes from the front of its input.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// CORVANE_TEST_TMP/<name>_<pid><extension>; the folder is made when missing.
inline std::string FuzzScratchPath(const char* name, const char* extension = "") {
    static const bool made = (mkdir(CORVANE_TEST_TMP, 0777), true);
    (void)made;
    return std::string(CORVANE_TEST_TMP) + "/" + name + "_" + std::to_string(getpid()) + extension;
}

// Writes exactly the bytes to the file; false when it cannot.
inline bool FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

struct FuzzInput {
    const uint8_t* p;
    size_t n;

    // The next byte, 0 when none is left.
    uint8_t Byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    // Up to count bytes from the front.
    std::string Take(size_t count) {
        if (count > n) count = n;
        std::string s(reinterpret_cast<const char*>(p), count);
        p += count;
        n -= count;
        return s;
    }
    std::string Rest() { return Take(n); }
};
