/*
 * Claims a fresh name by exclusive creation, offers a stdio stream on it, and ends in either a
 * rename over the target or an unlink; an empty sPath means there is nothing left to remove.
 */
#include "common/files/UniqueTempFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

UniqueTempFile::UniqueTempFile(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
        int fd = open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return;
        }
        pFile = fdopen(fd, "w+b");
        if (!pFile) {
            close(fd);
            unlink(name.c_str());
            return;
        }
        sPath = name;
        return;
    }
}

UniqueTempFile::~UniqueTempFile() {
    if (pFile) fclose(pFile);
    if (!sPath.empty()) unlink(sPath.c_str());
}

bool UniqueTempFile::Commit(const std::string& target) {
    if (!pFile) return false;
    bool ok = fflush(pFile) == 0 && !ferror(pFile);
    // fclose comes first in the expression so that it runs even after a failed flush; clearing
    // pFile then keeps the destructor from closing the stream again.
    ok = fclose(pFile) == 0 && ok;
    pFile = nullptr;
    if (ok && rename(sPath.c_str(), target.c_str()) == 0) {
        sPath.clear();
        return true;
    }
    return false;
}
