/*
 * Reads a file into a caller's buffer with one fread, and answers the shared-memory calls with
 * heap blocks of this process. Registering a block succeeds but records nothing, and a lookup
 * finds nothing, so a caller must keep its own pointer.
 */
#include "common/files/FileReaders.h"

#include <cstdio>

namespace {

int ReadWhole(const char* path, const char* mode, char* buffer, size_t capacity, size_t& count) {
    FILE* f = fopen(path, mode);
    if (!f) {
        perror(path);
        return ERR_CICS_STARTBR;
    }
    // A file longer than capacity is cut without an error: 20 bytes with capacity 10 give count
    // 10.
    count = fread(buffer, 1, capacity, f);
    int rc = 0;
    // A short count alone cannot tell the end of the file from a failure.
    if (ferror(f)) {
        perror(path);
        rc = ERR_CICS_READNEXT;
    }
    fclose(f);
    return rc;
}

}  // namespace

int ReadFileIntoMemory(const char* path, char* buffer, size_t capacity, size_t& count) {
    return ReadWhole(path, "rb", buffer, capacity, count);
}

int ReadTextFileIntoMemory(const char* path, char* buffer, size_t capacity, size_t& count) {
    return ReadWhole(path, "r", buffer, capacity, count);
}

char* AllocateSharedMemory(size_t size) {
    return new char[size];
}

void ReleaseSharedMemory(char* memory, size_t /*size*/) {
    delete[] memory;
}

int GetSharedMemoryLocation(const char* /*name*/, char*& memory, size_t& size, int /*flag*/) {
    memory = nullptr;
    size = 0;
    return 0;
}

int SetSharedMemoryLocation(const char* /*name*/, const char* /*memory*/, size_t /*size*/) {
    return 0;
}

int ReleaseSharedMemory(const char* /*name*/) {
    return 0;
}

int LoadSharedTextFile(const char* /*name*/, const char* /*path*/, char*& /*memory*/, size_t& /*size*/) {
    return ERR_CICS_NOT_SUPPORTED;
}
