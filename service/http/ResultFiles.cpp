// Result files, their checksum and compression, and the reordering of result lists.

#include "service/http/ResultFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "service/core/RequestStrings.h"
#include "service/http/Connection.h"

namespace {

std::mutex gResultFileMutex;
uint32_t gResultFileCounter = 0;
std::string gResultDir;

uint32_t NextCounter() {
    if (++gResultFileCounter > 1295) gResultFileCounter = 0;
    return gResultFileCounter;
}

}  // namespace

std::string ResultFileUser(const std::string& user) {
    std::string out = user;
    for (char& c : out)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '-';
    return out;
}

namespace {

std::string Head(const std::string& user) {
    return "QZ_" + ResultFileUser(user) + "_" + ToBase(static_cast<int64_t>(time(nullptr)), 36);
}

// A new owner-only file that was not there before; -1 when it cannot be made.
int CreateNew(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// The standard CRC-32 (reflected 0x04C11DB7) a block at a time.
class RunningCrc32 {
  public:
    RunningCrc32() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    void Update(const unsigned char* data, size_t n) {
        for (size_t i = 0; i < n; ++i) reg = (reg >> 8) ^ table[(reg ^ data[i]) & 0xFF];
    }
    uint32_t Finish() const { return reg ^ 0xFFFFFFFFu; }

  private:
    uint32_t table[256];
    uint32_t reg = 0xFFFFFFFFu;
};

ZipLibWrapper gZipLib;
std::mutex gZipLoadMutex;

void SetError(char* error, const char* text) {
    if (error) snprintf(error, 256, "%s", text);
}

int LoadZip(char* error) {
    std::lock_guard<std::mutex> lock(gZipLoadMutex);
    if (gZipLib.IsLoaded()) return 0;
    int code = gZipLib.Load(error);
    if (code == ERR_LIBWRAP_LOADLIBRARY) {
        ZipLibWrapper::UseRuntimeName(gZipLib);
        code = gZipLib.Load(error);
    }
    return code;
}

// Opens a new owner-only destination for gzip: its handle, or null with the code.
void* OpenGzipDestination(const std::string& destination, char* error, int& code) {
    int fd = CreateNew(destination);
    if (fd < 0) {
        code = errno ? errno : -4;
        SetError(error, "Zip Cannot open destination file");
        return nullptr;
    }
    close(fd);
    errno = 0;
    void* out = gZipLib.gzopen(destination.c_str(), "wb");
    if (!out) {
        code = errno ? errno : -4;
        SetError(error, errno ? "Zip Cannot open destination file" : "Zip Out of memory");
        unlink(destination.c_str());
    }
    return out;
}

}  // namespace

std::string ResultFileDir() {
    std::lock_guard<std::mutex> lock(gResultFileMutex);
    if (!gResultDir.empty()) return gResultDir;
    if (gsTempDir.empty()) InitTempDir();
    std::string dir = gsTempDir + "selvane-results." + std::to_string(getpid()) + "." + std::to_string(geteuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077))
        return "";
    gResultDir = dir + "/";
    return gResultDir;
}

std::string ResultFilePath(const std::string& name) {
    return ResultFileDir() + name;
}

FILE* CreateResultFile(const std::string& user, std::string& name) {
    std::string dir = ResultFileDir();
    if (dir.empty()) return nullptr;
    std::string head = Head(user);
    for (int attempt = 0; attempt < 1296; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(gResultFileMutex);
            name = head + ToBase(NextCounter(), 36) + "_Results.txt";
        }
        int fd = CreateNew(dir + name);
        if (fd >= 0) {
            FILE* file = fdopen(fd, "w");
            if (!file) {
                close(fd);
                unlink((dir + name).c_str());
            }
            return file;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

std::string MakeResultFileBase(const std::string& user) {
    std::string head = Head(user);
    std::lock_guard<std::mutex> lock(gResultFileMutex);
    return head + ToBase(NextCounter(), 36);
}

void ResetResultFileCounter() {
    std::lock_guard<std::mutex> lock(gResultFileMutex);
    gResultFileCounter = 0;
}

uint32_t FileCrc32(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return 0;
    RunningCrc32 crc;
    unsigned char block[1024];
    size_t n;
    while ((n = fread(block, 1, sizeof block, file)) > 0) crc.Update(block, n);
    bool failed = ferror(file) != 0;
    fclose(file);
    return failed ? 0 : crc.Finish();
}

void ShuffleList(std::vector<std::string>& list) {
    size_t n = list.size();
    if (n < 3) return;
    size_t r = static_cast<size_t>(std::sqrt(static_cast<double>(n - 2)) + 0.5);
    for (size_t j = 0; j < r; ++j)
        for (size_t c = j; c < r; ++c) {
            size_t x = 1 + j * r + c, y = 1 + (c + 1) * r + j;
            if (y < n) std::swap(list[x], list[y]);
        }
}

void InsertEvenly(std::vector<std::string>& list, const std::vector<std::string>& items) {
    if (items.empty()) return;
    double step = static_cast<double>(list.size()) / static_cast<double>(items.size());
    double acc = 0.0;
    for (size_t i = 0; i < items.size(); ++i) {
        acc += step;
        size_t pos = static_cast<size_t>(acc) + i;
        if (pos >= list.size()) {
            list.insert(list.end(), items.begin() + static_cast<long>(i), items.end());
            return;
        }
        list.insert(list.begin() + static_cast<long>(pos), items[i]);
    }
}

void DistributeResults(std::vector<std::string>& lines, char delimiter, int runLimit) {
    std::vector<std::string> kept, moved;
    std::string key;
    int run = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string k = GetField(lines[i].c_str(), 7, delimiter);
        if (i == 0 || k != key) {
            run = 0;
            key = k;
            kept.push_back(lines[i]);
            continue;
        }
        ++run;
        if (run < runLimit) {
            kept.push_back(lines[i]);
            continue;
        }
        if (run == runLimit) {
            size_t from = kept.size() - static_cast<size_t>(runLimit);
            moved.insert(moved.end(), kept.begin() + static_cast<long>(from), kept.end());
            kept.resize(from);
        }
        moved.push_back(lines[i]);
    }
    if (moved.empty()) return;
    if (kept.empty()) {
        ShuffleList(lines);
        return;
    }
    ShuffleList(moved);
    InsertEvenly(kept, moved);
    lines.swap(kept);
}

bool IsValidPointAndRange(const char* point, const char* range) {
    if (!point || !range) return false;
    const char* p = point;
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    char* end = nullptr;
    strtod(p, &end);
    if (end == p) return false;
    unsigned char separator = static_cast<unsigned char>(*end);
    if (!separator || !(isspace(separator) || ispunct(separator))) return false;
    p = end + 1;
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    strtod(p, &end);
    if (end == p) return false;
    while (isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end) return false;
    const char* r = range;
    while (isspace(static_cast<unsigned char>(*r))) ++r;
    strtol(r, &end, 10);
    if (end == r) return false;
    while (isspace(static_cast<unsigned char>(*end))) ++end;
    return *end == '\0';
}

ZipLibWrapper::ZipLibWrapper() : LibraryWrapper("libz.so") {}

void ZipLibWrapper::UseRuntimeName(ZipLibWrapper& zip) {
    zip.SetFileName("libz.so.1");
}

bool ZipLibWrapper::LoadFunctions(char* error) {
    const char* missing = nullptr;
    if (!(gzopen = reinterpret_cast<decltype(gzopen)>(GetProc("gzopen"))))
        missing = "gzopen";
    else if (!(gzwrite = reinterpret_cast<decltype(gzwrite)>(GetProc("gzwrite"))))
        missing = "gzwrite";
    else if (!(gzclose = reinterpret_cast<decltype(gzclose)>(GetProc("gzclose"))))
        missing = "gzclose";
    if (missing && error) strcpy(error, missing);
    return missing == nullptr;
}

int GzipFile(const std::string& source, const std::string& destination, char* error) {
    if (int code = LoadZip(error)) return code;
    FILE* in = fopen(source.c_str(), "rb");
    if (!in) {
        SetError(error, "Zip Cannot open source file");
        return -1;
    }
    int code = 0;
    void* out = OpenGzipDestination(destination, error, code);
    if (!out) {
        fclose(in);
        return code;
    }
    std::vector<char> block(16384);
    bool failed = false;
    for (;;) {
        size_t n = fread(block.data(), 1, block.size(), in);
        if (ferror(in)) {
            SetError(error, "Zip File reading error");
            failed = true;
            break;
        }
        if (n == 0) break;
        if (gZipLib.gzwrite(out, block.data(), static_cast<unsigned>(n)) == 0) {
            SetError(error, "Zip File writing error");
            failed = true;
            break;
        }
    }
    fclose(in);
    int closed = gZipLib.gzclose(out);
    return failed ? -1 : closed;
}

int GzipBuffer(const void* data, unsigned size, const std::string& destination, char* error) {
    if (int code = LoadZip(error)) return code;
    int code = 0;
    void* out = OpenGzipDestination(destination, error, code);
    if (!out) return code;
    bool failed = size > 0 && gZipLib.gzwrite(out, data, size) == 0;
    if (failed) SetError(error, "Zip File writing error");
    int closed = gZipLib.gzclose(out);
    return failed ? -1 : closed;
}
