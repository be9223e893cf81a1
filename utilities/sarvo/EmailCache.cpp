#include "utilities/sarvo/EmailCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+/";
constexpr size_t kWindow = 1023;  // the longest line that can be a domain's, newline included
std::atomic<int> gTestMinutes{0};

// One lock per cache path within the process: fcntl locks belong to the
// process (and are dropped when any of its descriptors of the file closes),
// so threads also wait for each other, around opening and closing too.
std::mutex& PathMutex(const std::string& path) {
    static std::mutex tableMutex;
    static std::map<std::string, std::unique_ptr<std::mutex>> table;
    std::lock_guard<std::mutex> lock(tableMutex);
    std::unique_ptr<std::mutex>& m = table[path];
    if (!m) m.reset(new std::mutex);
    return *m;
}

// An fcntl lock over the whole file for the lifetime of the object.
class FileLock {
  public:
    FileLock(FILE* f, bool write) : iFd(fileno(f)) {
        struct flock l;
        memset(&l, 0, sizeof l);
        l.l_type = write ? F_WRLCK : F_RDLCK;
        l.l_whence = SEEK_SET;
        while (fcntl(iFd, F_SETLKW, &l) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() {
        struct flock l;
        memset(&l, 0, sizeof l);
        l.l_type = F_UNLCK;
        l.l_whence = SEEK_SET;
        fcntl(iFd, F_SETLK, &l);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int iFd;
};

int DigitValue(char c) {
    const char* p = c ? strchr(kDigits, c) : nullptr;
    return p ? (int)(p - kDigits) : -1;
}

}  // namespace

std::string IntToBase(int value, int base) {
    if (base < 2 || base > 64 || value < 0) return std::string();
    if (value == 0) return "0";
    std::string out;
    while (value > 0) {
        out.insert(out.begin(), kDigits[value % base]);
        value /= base;
    }
    return out;
}

int BaseToInt(const char* text, int base) {
    if (base < 2 || base > 64) return 0;
    long long value = 0;
    for (const char* p = text; *p; ++p) {
        int d = DigitValue(*p);
        if (d < 0 || d >= base) break;
        value = value * base + d;
        if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return (int)value;
}

int MinutesSince2010() {
    int fixed = gTestMinutes;
    if (fixed) return fixed;
    return (int)((time(nullptr) - 1262304000) / 60);
}

void SetMinutesSince2010ForTests(int minutes) {
    gTestMinutes = minutes;
}

std::string MakeEmailCacheLine(const char* domain, char status) {
    std::string line = domain;
    line += '\t';
    line += status == 0 || status == '\n' ? ' ' : status;
    std::string stamp = IntToBase(MinutesSince2010(), 64);
    if (stamp.size() < 4) stamp.resize(4, ' ');
    line += stamp;
    line += '\n';
    return line;
}

int EmailServerCache::Open(const char* path) {
    std::lock_guard<std::mutex> pathLock(PathMutex(path));
    QZScopedLock lock(oMutex, true);
    sPath = path;
    oFile.Close();
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        FILE* f = fdopen(fd, "w+");
        if (!f) {
            close(fd);
            return EMAILCACHE_OPEN;
        }
        fclose(f);
        // The creator writes the leading newline under the file lock.
        if (oFile.Open(path, "r+", false)) {
            FileLock fileLock(oFile.f(), true);
            fseek(oFile.f(), 0, SEEK_END);
            if (ftell(oFile.f()) == 0) fputc('\n', oFile.f());
            fflush(oFile.f());
        }
    } else {
        oFile.Open(path, "r+", false);
    }
    return oFile.IsOpen() ? EMAILCACHE_OK : EMAILCACHE_OPEN;
}

void EmailServerCache::Close() {
    if (!oFile.IsOpen()) return;
    std::lock_guard<std::mutex> pathLock(PathMutex(sPath));
    QZScopedLock lock(oMutex, true);
    oFile.Close();
}

int EmailServerCache::Search(const char* domain, EmailServerRecord& record) {
    record.Clear();
    const size_t domainLength = strlen(domain);
    long foundOffset = 0;
    char foundStatus = 0;
    int stored = 0;
    bool found = false;
    {
        std::lock_guard<std::mutex> pathLock(PathMutex(sPath));
        QZScopedLock lock(oMutex, true);
        if (!oFile.IsOpen()) return EMAILCACHE_NOT_OPEN;
        FILE* f = oFile.f();
        FileLock fileLock(f, false);
        rewind(f);
        // Lines are taken whole: each starts after a newline, so the text
        // before the file's first newline is never a line.
        std::string line;
        bool inLine = false, tooLong = false;
        long lineStart = 0, offset = 0;
        char block[4096];
        size_t got;
        while (!found && (got = fread(block, 1, sizeof block, f)) > 0) {
            for (size_t i = 0; i < got && !found; ++i, ++offset) {
                char c = block[i];
                if (c != '\n') {
                    if (inLine && !tooLong) {
                        if (line.size() + 1 >= kWindow)
                            tooLong = true;
                        else
                            line += c;
                    }
                    continue;
                }
                if (inLine && !tooLong && line.size() > domainLength + 2 &&
                    line.compare(0, domainLength, domain) == 0 && line[domainLength] == '\t' &&
                    DigitValue(line[domainLength + 2]) >= 0) {
                    found = true;
                    foundOffset = lineStart;
                    foundStatus = line[domainLength + 1];
                    stored = BaseToInt(line.c_str() + domainLength + 2, 64);
                    break;
                }
                inLine = true;
                tooLong = false;
                line.clear();
                lineStart = offset + 1;
            }
        }
        if (ferror(f)) {
            clearerr(f);
            return EMAILCACHE_READ;
        }
    }
    if (found) {
        record.iOffset = foundOffset;
        record.sDomain = domain;
        record.cStatus = foundStatus;
        record.iAge = MinutesSince2010() - stored;
    }
    return EMAILCACHE_OK;
}

int EmailServerCache::Add(const char* domain, char status) {
    std::string line = MakeEmailCacheLine(domain, status);
    std::lock_guard<std::mutex> pathLock(PathMutex(sPath));
    QZScopedLock lock(oMutex, true);
    if (!oFile.IsOpen()) return EMAILCACHE_SEEK;
    FILE* f = oFile.f();
    FileLock fileLock(f, true);
    if (fseek(f, 0, SEEK_END) != 0) return EMAILCACHE_SEEK;
    // Every line follows a newline: an empty file (made by someone else, or
    // by a creator not yet done) gets the file's leading newline first.
    if (ftell(f) == 0) line.insert(line.begin(), '\n');
    size_t written = fwrite(line.data(), 1, line.size(), f);
    if (fflush(f) != 0 || written != line.size()) return EMAILCACHE_SHORT_WRITE;
    return EMAILCACHE_OK;
}

int EmailServerCache::Update(const EmailServerRecord& record, char status) {
    if (record.iOffset <= 0) return EMAILCACHE_NO_OFFSET;
    std::string line = MakeEmailCacheLine(record.sDomain.c_str(), status);
    std::vector<char> old;
    try {
        old.resize(line.size());
    } catch (const std::bad_alloc&) {
        return EMAILCACHE_NO_BUFFER;
    }
    std::lock_guard<std::mutex> pathLock(PathMutex(sPath));
    QZScopedLock lock(oMutex, true);
    if (!oFile.IsOpen()) return EMAILCACHE_SEEK_LINE;
    FILE* f = oFile.f();
    FileLock fileLock(f, true);
    if (fseek(f, record.iOffset, SEEK_SET) != 0) return EMAILCACHE_SEEK_LINE;
    if (fread(old.data(), 1, old.size(), f) != old.size()) {
        clearerr(f);
        return EMAILCACHE_SHORT_READ;
    }
    size_t n = record.sDomain.size();
    if (memcmp(old.data(), record.sDomain.data(), n) != 0) return EMAILCACHE_NOT_DOMAIN;
    if (old[n] != '\t') return EMAILCACHE_NO_TAB;
    if (old.back() != '\n') return EMAILCACHE_LENGTH;
    if (fseek(f, record.iOffset, SEEK_SET) != 0) return EMAILCACHE_SEEK;
    size_t written = fwrite(line.data(), 1, line.size(), f);
    if (fflush(f) != 0 || written != line.size()) return EMAILCACHE_SHORT_WRITE;
    return EMAILCACHE_OK;
}
