/*
 * Reads at an offset through pread, repeated until the length is filled or the file ends; the
 * stream form only looks up the descriptor.
 */
#include "common/files/ReadAt.h"

#include <unistd.h>

#include <cerrno>

long long ReadAt(std::FILE* stream, void* buffer, size_t length, uint64_t offset) {
    if (!stream) {
        errno = EBADF;
        return -1;
    }
    return ReadAtFd(fileno(stream), buffer, length, offset);
}

long long ReadAtFd(int fd, void* buffer, size_t length, uint64_t offset) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    size_t done = 0;
    // One pread may return less than asked: 10 bytes can arrive as 6, then 4.
    while (done < length) {
        const ssize_t got =
            pread(fd, static_cast<char*>(buffer) + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long long>(done);
}
