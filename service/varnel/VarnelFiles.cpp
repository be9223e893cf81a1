// Work directories and new files of the upload batch.

#include "service/varnel/VarnelFiles.h"

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "common/config/CorvaneConfig.h"

std::string gsVarnelTempDir;
QZMutex gVarnelMutex;
uint32_t giVarnelDirCounter = 0;
unsigned long long giMaxUploadBytes = kDefaultMaxUploadBytes;

namespace {

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

bool IsDirectory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the missing folders of the path; the last one with mode 0700.
bool MakeBase(const std::string& base) {
    std::string partial;
    for (size_t at = 0; at <= base.size(); ++at) {
        if (at < base.size() && base[at] != '/') continue;
        partial = base.substr(0, at);
        if (partial.empty()) continue;
        bool last = at + 1 >= base.size();
        if (mkdir(partial.c_str(), last ? 0700 : 0775) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// The base is a real directory of this user that nobody else may write to.
bool IsSafeBase(const std::string& base) {
    std::string dir = base;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

}  // namespace

void SetVarnelTempDir() {
    CorvaneConfig config;
    std::string workDir;
    unsigned int bytes = 0;
    giMaxUploadBytes = kDefaultMaxUploadBytes;
    if (config.OpenKey("Selvane")) {
        config.ReadValue("WorkDir", workDir);
        if (config.ReadValueI("MaxUploadBytes", bytes) && bytes > 0) giMaxUploadBytes = bytes;
    }
    if (!workDir.empty()) {
        gsVarnelTempDir = WithSlash(workDir);
        return;
    }
    const char* dir = nullptr;
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        if ((dir = getenv(name)) != nullptr) break;
    std::string base = dir ? dir : IsDirectory("/usr/tmp") ? "/usr/tmp" : IsDirectory("/tmp") ? "/tmp" : ".";
    gsVarnelTempDir = WithSlash(base) + "Corvane/";
}

std::string ToBase36(unsigned long long value) {
    const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 36]);
        value /= 36;
    } while (value);
    return text;
}

namespace {

// A directory's descriptor holding its lock (exclusive or shared); -1 when it
// cannot be opened, or the lock is held elsewhere and wait is false.
int LockDirectory(const std::string& path, int operation, bool wait) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    int rc;
    while ((rc = flock(fd, operation | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The name of a work directory: the user part (empty for an anonymous
// batch), "_", the time and counter in base 36, "_" and mkdtemp's six characters.
bool IsWorkDirectoryName(const char* name) {
    size_t n = strlen(name);
    if (n < 15 || name[n - 7] != '_') return false;
    for (size_t i = n - 6; i < n; ++i)
        if (!isalnum(static_cast<unsigned char>(name[i]))) return false;
    auto base36 = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); };
    size_t digits = 0;
    for (size_t i = n - 8; i > 0 && base36(name[i]); --i) ++digits;
    return (digits == 7 || digits == 8) && name[n - 8 - digits] == '_';
}

}  // namespace

size_t RemoveStaleWorkDirectories() {
    const std::string base = gsVarnelTempDir;
    if (base.empty() || !IsSafeBase(base)) return 0;
    // Held exclusively while the base is searched: no directory is then
    // between its making and its lock (makers hold the base shared).
    int baseFd = -1;
    for (int attempt = 0; attempt < 50 && baseFd < 0; ++attempt) {
        if (attempt) usleep(20000);
        baseFd = LockDirectory(base, LOCK_EX, false);
    }
    if (baseFd < 0) return 0;
    size_t removed = 0;
    int listFd = dup(baseFd);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir && listFd >= 0) close(listFd);
    while (dir) {
        dirent* entry = readdir(dir);
        if (!entry) break;
        if (!IsWorkDirectoryName(entry->d_name)) continue;
        struct stat st;
        if (fstatat(baseFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        // A running service holds the lock of each of its work directories.
        int fd = openat(baseFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        int files = dup(fd);
        if (DIR* work = files >= 0 ? fdopendir(files) : nullptr) {
            while (dirent* file = readdir(work))
                if (strcmp(file->d_name, ".") != 0 && strcmp(file->d_name, "..") != 0) unlinkat(fd, file->d_name, 0);
            closedir(work);
        } else if (files >= 0) {
            close(files);
        }
        if (unlinkat(baseFd, entry->d_name, AT_REMOVEDIR) == 0) ++removed;
        close(fd);
    }
    if (dir) closedir(dir);
    close(baseFd);
    return removed;
}

bool CreateVarnelWorkDirectory(const std::string& userName, std::string& path, int* lockFd) {
    path.clear();
    if (lockFd) *lockFd = -1;
    const std::string base = gsVarnelTempDir;
    if (base.empty()) return false;
    if (!MakeBase(base) || !IsSafeBase(base)) return false;
    std::string user = userName;
    for (char& c : user)
        if (std::string("/\\:*?\"<>|").find(c) != std::string::npos || static_cast<unsigned char>(c) < 32) c = '_';
    std::string counter;
    {
        QZScopedLock lock(gVarnelMutex, true);
        if (++giVarnelDirCounter > 1295) giVarnelDirCounter = 0;
        counter = ToBase36(giVarnelDirCounter);
    }
    std::string name = base + user + "_" + ToBase36(static_cast<unsigned long long>(time(nullptr))) + counter + "_XXXXXX";
    if (name.size() >= PATH_MAX) return false;
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // The base is held shared while the directory is made and locked, so that
    // a start's search for stale directories never meets it unlocked.
    int baseFd = LockDirectory(base, LOCK_SH, true);
    if (baseFd < 0) return false;
    bool made = mkdtemp(buffer.data()) != nullptr;
    int fd = made ? LockDirectory(buffer.data(), LOCK_EX, false) : -1;
    close(baseFd);
    if (!made) return false;
    if (fd < 0) {
        rmdir(buffer.data());
        return false;
    }
    if (lockFd)
        *lockFd = fd;
    else
        close(fd);
    path = std::string(buffer.data()) + "/";
    return true;
}

FILE* CreateNewFile(const std::string& path, const char* mode) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, mode);
    if (!file) close(fd);
    return file;
}

bool SaveUploadedFile(const std::string& path, const void* bytes, size_t length) {
    FILE* file = CreateNewFile(path, "wb");
    if (!file) return false;
    bool ok = length == 0 || fwrite(bytes, 1, length, file) == length;
    return fclose(file) == 0 && ok;
}
