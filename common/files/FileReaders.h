#pragma once

// Whole-file readers and the shared-memory functions. On this platform no
// data image is shared between processes: each stays with the process that
// builds it.

#include <cstddef>

inline constexpr int ERR_CICS_STARTBR = 4704;        // the file cannot be opened
inline constexpr int ERR_CICS_READNEXT = 4705;       // the stream reported a read error
inline constexpr int ERR_CICS_NOT_SUPPORTED = 4707;  // not supported on this platform

// Reads at most capacity bytes of the file into buffer; count receives the
// number read. 0, 4705 or 4704 (count untouched); failures also go to
// standard error with the path.
int ReadFileIntoMemory(const char* path, char* buffer, size_t capacity, size_t& count);
int ReadTextFileIntoMemory(const char* path, char* buffer, size_t capacity, size_t& count);

char* AllocateSharedMemory(size_t size);
void ReleaseSharedMemory(char* memory, size_t size);
int GetSharedMemoryLocation(const char* name, char*& memory, size_t& size, int flag);
int SetSharedMemoryLocation(const char* name, const char* memory, size_t size);
int ReleaseSharedMemory(const char* name);
int LoadSharedTextFile(const char* name, const char* path, char*& memory, size_t& size);
