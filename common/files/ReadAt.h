#pragma once

// Reads at an offset of an open stream's file without using or moving the
// stream's position, so that many threads read one open file at once without
// a lock (one system call, no seek).

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reads up to length bytes at offset into buffer: the number of bytes read,
// fewer only where the file ends, or -1 on a read error (errno set).
long long ReadAt(std::FILE* stream, void* buffer, size_t length, uint64_t offset);
// The same through a file descriptor.
long long ReadAtFd(int fd, void* buffer, size_t length, uint64_t offset);
