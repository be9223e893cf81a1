// Work directories and new files of the upload batch.

#include "service/varnel/VarnelFiles.h"

#include <fcntl.h>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

bool CreateVarnelWorkDirectory(const std::string& userName, std::string& path) {
    path.clear();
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
    if (!mkdtemp(buffer.data())) return false;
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
