#include "console/TormicOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

TormicOutput::~TormicOutput() { Discard(); }

FILE* TormicOutput::Open(const std::string& path) {
    Discard();
    sFinal = path;
    sWriting = path;
    struct stat st, link;
    bool exists = stat(path.c_str(), &st) == 0;
    bool isLink = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if ((exists && !S_ISREG(st.st_mode)) || (isLink && !exists)) {
        // A device or a pipe: there is nothing to replace. (A link to no file
        // makes the file it names, as it always did.)
        pFile = fopen(path.c_str(), "wb");
        if (!pFile) perror(path.c_str());
        return pFile;
    }
    if (isLink) {
        // The link stays; the file it names is replaced.
        if (char* target = realpath(path.c_str(), nullptr)) {
            sFinal = target;
            free(target);
        }
    }
    std::vector<char> name(sFinal.begin(), sFinal.end());
    const char suffix[] = ".partial-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    int fd = mkstemp(name.data());
    if (fd < 0) {
        // No file can be made beside it: written in place, as before.
        sFinal = path;
        pFile = fopen(path.c_str(), "wb");
        if (!pFile) perror(path.c_str());
        return pFile;
    }
    sWriting = name.data();
    // The file gets the mode (and, where allowed, the owner) of the file it
    // replaces, or the mode a new file would get.
    if (exists) {
        fchmod(fd, st.st_mode & 07777);
        if (fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only the superuser may give a file away; the mode is what counts.
        }
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    pFile = fdopen(fd, "wb");
    if (!pFile) {
        int error = errno;
        close(fd);
        unlink(sWriting.c_str());
        errno = error;
        perror(path.c_str());
        sWriting = path;
    }
    return pFile;
}

bool TormicOutput::Commit() {
    if (!pFile) return false;
    bool ok = fflush(pFile) == 0 && !ferror(pFile);
    int error = errno;
    bool replacing = sWriting != sFinal;
    // A file that is renamed into place must have reached the disk first, or
    // a crash could leave an empty or partial file under the final name.
    if (ok && replacing && fsync(fileno(pFile)) != 0) {
        ok = false;
        error = errno;
    }
    if (fclose(pFile) != 0 && ok) {
        ok = false;
        error = errno;
    }
    pFile = nullptr;
    if (!ok) {
        fprintf(stderr, "\nError in writing the output: %s\n", strerror(error));
        if (replacing) unlink(sWriting.c_str());
        return false;
    }
    if (replacing && rename(sWriting.c_str(), sFinal.c_str()) != 0) {
        error = errno;
        unlink(sWriting.c_str());
        fprintf(stderr, "\nError in writing the output: %s: %s\n", sFinal.c_str(), strerror(error));
        return false;
    }
    sWriting.clear();
    return true;
}

void TormicOutput::Discard() {
    if (pFile) {
        fclose(pFile);
        pFile = nullptr;
    }
    if (!sWriting.empty() && sWriting != sFinal) unlink(sWriting.c_str());
    sWriting.clear();
}
