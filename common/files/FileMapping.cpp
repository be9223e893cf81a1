/*
 * Maps a whole file into memory as a shared mapping and keeps its descriptor open beside it. Open
 * drops any earlier mapping first and sets the members only after every step has succeeded, so a
 * failure leaves the object closed. StillWhole needs the kept descriptor to ask for the file's
 * present size, and Close gives back both mapping and descriptor.
 */
#include "common/files/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/strings/NumberText.h"

namespace {

void SystemErrorText(char* error, int err) {
    if (!error) return;
    char text[256];
    // The GNU strerror_r may return a static text instead of filling ours.
    const char* msg = strerror_r(err, text, sizeof text);
    QZ_strcpy(error, msg, 256);
}

}  // namespace

int FileMapping::Open(const char* path, const char* /*mappingName*/, int flags, char* error) {
    Close();
    bool readOnly = (flags & FILEMAPPING_READONLY) != 0;
    int fd = open(path, readOnly ? O_RDONLY : O_RDWR);
    if (fd < 0) {
        SystemErrorText(error, errno);
        return ERR_FILEMAPPING_CREATEFILE;
    }
    // The open descriptor, and later the mapping, keep the data alive once the name is gone.
    if (flags & FILEMAPPING_REMOVE_AFTER_OPEN) unlink(path);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        SystemErrorText(error, errno);
        close(fd);
        return ERR_FILEMAPPING_STAT;
    }
    // Sizes are 32-bit: a file of 2 GiB or more cannot be served.
    if (st.st_size > INT_MAX) {
        SystemErrorText(error, EFBIG);
        close(fd);
        return ERR_FILEMAPPING_CREATEFILEMAPPING;
    }
    // mmap refuses a length of zero, so an empty file ends in the 4004 return below.
    void* address =
        mmap(nullptr, (size_t)st.st_size, readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) {
        SystemErrorText(error, errno);
        close(fd);
        return ERR_FILEMAPPING_CREATEFILEMAPPING;
    }
    iFd = fd;
    iSize = (int)st.st_size;
    pAddress = address;
    return 0;
}

bool FileMapping::StillWhole() const {
    if (!pAddress) return true;
    struct stat st;
    return fstat(iFd, &st) == 0 && st.st_size >= iSize;
}

void FileMapping::Close() {
    if (pAddress) {
        munmap(pAddress, (size_t)iSize);
        pAddress = nullptr;
    }
    if (iFd >= 0) {
        close(iFd);
        iFd = -1;
    }
    iSize = 0;
}
