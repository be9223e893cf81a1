#include "console/TormicOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

FILE* TormicOutput::Open(const std::string& path) {
    Discard();
    struct stat st, link;
    bool exists = stat(path.c_str(), &st) == 0;
    bool isLink = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    std::string target = path;
    if (isLink && exists) {
        // The link stays; the file it names is replaced.
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            free(real);
        }
    }
    // A device or a pipe has nothing to replace, and a link to no file makes
    // the file it names, as it always did.
    bool inPlace = (exists && !S_ISREG(st.st_mode)) || (isLink && !exists);
    if (!inPlace && oReplacing.Open(target)) {
        // The mode (and, where allowed, the owner) of the file it replaces.
        if (exists) {
            int fd = fileno(oReplacing.f());
            fchmod(fd, st.st_mode & 07777);
            if (fchown(fd, st.st_uid, st.st_gid) != 0) {
                // Only the superuser may give a file away; the mode is what counts.
            }
        }
        return oReplacing.f();
    }
    // Written in place (also where no temporary file can be made beside it).
    pInPlace = fopen(path.c_str(), "wb");
    if (!pInPlace) perror(path.c_str());
    return pInPlace;
}

bool TormicOutput::Commit() {
    bool ok;
    if (pInPlace) {
        ok = fflush(pInPlace) == 0 && !ferror(pInPlace);
        int error = errno;
        if (fclose(pInPlace) != 0 && ok) {
            ok = false;
            error = errno;
        }
        pInPlace = nullptr;
        errno = error;
    } else {
        ok = oReplacing.Commit();
    }
    if (!ok) fprintf(stderr, "\nError in writing the output: %s\n", strerror(errno));
    return ok;
}

void TormicOutput::Discard() {
    if (pInPlace) {
        fclose(pInPlace);
        pInPlace = nullptr;
    }
    oReplacing.Abandon();
}
