#include "common/files/ReplacingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <set>

namespace {

std::atomic<unsigned> tempCounter{0};

// The writers whose temporary file exists, for RemoveAllTemporary. A writer is
// taken off under the lock before its file is renamed or removed.
std::mutex& OpenWritersMutex() {
    static std::mutex m;
    return m;
}
std::set<const ReplacingFile*>& OpenWriters() {
    static std::set<const ReplacingFile*> writers;
    return writers;
}
void Forget(const ReplacingFile* file) {
    std::lock_guard<std::mutex> lock(OpenWritersMutex());
    OpenWriters().erase(file);
}

}  // namespace

bool ReplacingFile::Open(const std::string& target) {
    Abandon();
    sTarget = target;
    // The pid and a counter keep the names of concurrent writers apart; the
    // file is made with the usual mode, so the umask applies as for fopen.
    for (int attempt = 0; attempt < 100; ++attempt) {
        sTemp = target + "." + std::to_string(getpid()) + "." + std::to_string(tempCounter.fetch_add(1)) + ".tmp";
        int fd = open(sTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            sTemp.clear();
            return false;
        }
        pFile = fdopen(fd, "w+b");
        if (!pFile) {
            int saved = errno;
            close(fd);
            unlink(sTemp.c_str());
            sTemp.clear();
            errno = saved;
            return false;
        }
        try {
            std::lock_guard<std::mutex> lock(OpenWritersMutex());
            OpenWriters().insert(this);
        } catch (const std::bad_alloc&) {
            Abandon();
            errno = ENOMEM;
            return false;
        }
        return true;
    }
    sTemp.clear();
    errno = EEXIST;
    return false;
}

bool ReplacingFile::Commit() {
    if (!pFile) {
        errno = EBADF;
        return false;
    }
    bool ok = fflush(pFile) == 0 && !ferror(pFile);
    // The bytes reach the disk before the name does, so that a crash after the
    // rename never leaves an empty or partial file under the target's name.
    if (ok) ok = fdatasync(fileno(pFile)) == 0;
    int saved = errno;
    if (fclose(pFile) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    pFile = nullptr;
    {
        // Renamed under the lock, so that RemoveAllTemporary never takes the new target for a temporary file.
        std::lock_guard<std::mutex> lock(OpenWritersMutex());
        if (ok && rename(sTemp.c_str(), sTarget.c_str()) != 0) {
            ok = false;
            saved = errno;
        }
        OpenWriters().erase(this);
    }
    if (!ok) unlink(sTemp.c_str());
    sTemp.clear();
    errno = saved;
    return ok;
}

void ReplacingFile::Abandon() {
    int saved = errno;
    if (pFile) {
        fclose(pFile);
        pFile = nullptr;
    }
    if (!sTemp.empty()) {
        Forget(this);
        unlink(sTemp.c_str());
    }
    sTemp.clear();
    errno = saved;
}

void ReplacingFile::RemoveAllTemporary() {
    int saved = errno;
    std::lock_guard<std::mutex> lock(OpenWritersMutex());
    for (const ReplacingFile* file : OpenWriters()) unlink(file->sTemp.c_str());
    OpenWriters().clear();
    errno = saved;
}
