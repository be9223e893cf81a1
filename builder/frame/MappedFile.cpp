/*
 * Opens, measures and maps a file; the view lasts until Close, another Open or destruction.
 */
#include "builder/frame/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int MappedFile::Open(const std::string& path, std::string& error) {
    // Closing first means that a failed Open leaves no bytes held.
    Close();
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        error = strerror(errno);
        return 4003;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = strerror(errno);
        close(fd);
        return 4007;
    }
    // mmap refuses a length of 0, so an empty file succeeds with null data.
    if (st.st_size == 0) {
        close(fd);
        return 0;
    }
    void* data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    // The mapping outlives the descriptor.
    close(fd);
    if (data == MAP_FAILED) {
        error = strerror(errno);
        return 4004;
    }
    pData = static_cast<const char*>(data);
    iSize = static_cast<size_t>(st.st_size);
    return 0;
}

void MappedFile::Close() {
    if (pData) munmap(const_cast<char*>(pData), iSize);
    pData = nullptr;
    iSize = 0;
}
