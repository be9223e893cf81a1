#include "standardiser/engine/GrammarTable.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/LibraryWrapper.h"
#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/strings/PathText.h"
#include "common/threads/QZMutex.h"
#include "standardiser/engine/GrammarLibraries.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/engine/Stan.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarReader.h"
#include "standardiser/grammar/GrammarText.h"

bool gbAutoLoad = true;

namespace {

enum SlotState : int {
    kFree = 0,
    kLoadingFull = 1,
    kLoadingHeader = 2,
    kLoadedFull = 3,
    kLoadedHeader = 4,
    kFailed = 5,
};

// One slot of the table.
struct Grammars {
    GrammarLoader* pLoader = nullptr;
    char sName[PATH_MAX + 4] = {};  // the name, or "**" name "**" once expired
    int iReferences = 0;
    bool bKeepLoaded = false;
    int iState = kFree;
    std::thread::id oLoadingThread;  // the thread reading the file (states 1 and 2)
};

struct LoadedTable {
    QZMutex oMutex{QZMUTEX_RECURSIVE};
    std::vector<Grammars> vSlots;
    int iClientCount = 0;
    std::vector<std::string> vKeepLoaded;  // names from the configuration
    // Threads waiting for another thread's read, with the slot they wait on.
    std::vector<std::pair<std::thread::id, int>> vWaiting;
};

std::atomic<LoadedTable*> gpTable{nullptr};
GrammarTableHooks gHooks;
std::mutex gStartMutex;
std::atomic<bool> gbStarted{false};
// The thread running the start, if any (no thread-local storage in a library
// opened at run time).
std::atomic<std::thread::id> gStartingThread{std::thread::id()};
int giLoadingCount = 0;

// ---- Hooks ----------------------------------------------------------------

int* LoadingCounter() {
    return gHooks.pLoadingCounter ? gHooks.pLoadingCounter() : &giLoadingCount;
}

void ErrorMessage(int code, char* buffer) {
    buffer[0] = 0;
    if (gHooks.pErrorMessage)
        gHooks.pErrorMessage(code, buffer);
    else
        std::snprintf(buffer, 256, "%d", code);
    buffer[255] = 0;
}

void LogFileName(char* buffer) {
    buffer[0] = 0;
    if (gHooks.pLogFileName)
        gHooks.pLogFileName(buffer);
    else
        GetStanLogFileName(buffer);
    buffer[PATH_MAX - 1] = 0;
}

void LogGrammarLoadError(const char* errorText, const char* name, int code) {
    // The 24-character form of ctime (its names are English whatever the
    // process's locale), without its newline.
    std::time_t now = std::time(nullptr);
    char when[64] = "";
    if (Ctime(&now, when)) when[std::strcspn(when, "\n")] = 0;
    char message[256];
    ErrorMessage(code, message);
    std::string line = std::string(when) + ". Error " + std::to_string(code) + " in opening " + name + ": " +
                       message + ". " + (errorText ? errorText : "") + "\n";
    AppendToStanLog(line.c_str());
}

// ---- Slots (all under the table mutex) -------------------------------------

bool IsExpiredName(const char* name) {
    return std::strncmp(name, "**", 2) == 0;
}
bool IsBeingLoaded(const Grammars& s) {
    return s.iState == kLoadingFull || s.iState == kLoadingHeader;
}

// The slot that an open of the name can share: a full open only a full copy
// (loaded or being loaded), a header-only open any copy.
int FindByName(const LoadedTable& t, const char* name, bool headerOnly) {
    for (size_t i = 0; i < t.vSlots.size(); ++i) {
        const Grammars& s = t.vSlots[i];
        if (!s.pLoader || std::strcmp(s.sName, name) != 0) continue;
        if (headerOnly || s.iState == kLoadingFull || s.iState == kLoadedFull) return static_cast<int>(i);
    }
    return -1;
}

int FindLoaded(const LoadedTable& t, const char* name) {
    for (size_t i = 0; i < t.vSlots.size(); ++i) {
        const Grammars& s = t.vSlots[i];
        if (s.pLoader && s.iState == kLoadedFull && std::strcmp(s.sName, name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int FindByLoader(const LoadedTable& t, const GrammarLoader* loader) {
    if (!loader) return -1;
    for (size_t i = 0; i < t.vSlots.size(); ++i)
        if (t.vSlots[i].pLoader == loader) return static_cast<int>(i);
    return -1;
}

// Takes the first free slot for the name, with a new loader: the slot's
// index, or -1 with 1001 or 113 in rc.
int TakeSlot(LoadedTable& t, const char* name, int& rc) {
    for (size_t i = 0; i < t.vSlots.size(); ++i) {
        Grammars& s = t.vSlots[i];
        if (s.pLoader) continue;
        GrammarLoader* loader = new (std::nothrow) GrammarLoader;
        if (!loader) {
            rc = ERR_GRAMMAR_STRING_POOL;
            return -1;
        }
        s = Grammars();
        s.pLoader = loader;
        StrCopyN(s.sName, name, PATH_MAX - 1);
        return static_cast<int>(i);
    }
    rc = ERR_TOO_MANY_GRAMMAR_FILES;
    return -1;
}

// Frees the slot: the grammar is closed (finalise, libraries, sub-grammars,
// which may free other slots) and deleted.
void ClearSlot(LoadedTable& t, int index) {
    GrammarLoader* loader = t.vSlots[index].pLoader;
    t.vSlots[index] = Grammars();
    if (!loader) return;
    loader->Close_();
    delete loader;
}

// Drops one reference (when one was taken) and frees the slot when nothing
// holds it. A slot that a thread is reading is left to that thread.
void Release(LoadedTable& t, int index, bool dropReference) {
    Grammars& s = t.vSlots[index];
    if (dropReference && s.iReferences > 0) {
        --s.iReferences;
        --t.iClientCount;
    }
    if (s.iReferences == 0 && !s.bKeepLoaded && !IsBeingLoaded(s)) ClearSlot(t, index);
}

// Renames the slot so that no open finds it again and drops its keep mark,
// freeing it when unreferenced. True when it was kept loaded.
bool ExpireSlot(LoadedTable& t, int index) {
    Grammars& s = t.vSlots[index];
    std::string name = std::string("**") + s.sName + "**";
    StrCopyN(s.sName, name.c_str(), sizeof s.sName - 1);
    bool kept = s.bKeepLoaded;
    s.bKeepLoaded = false;
    Release(t, index, false);
    return kept;
}

bool InKeepList(const LoadedTable& t, const char* name) {
    return std::find(t.vKeepLoaded.begin(), t.vKeepLoaded.end(), name) != t.vKeepLoaded.end();
}

// Records the end of a read into the slot.
void FinishLoad(LoadedTable& t, int index, GrammarLoader* loader, bool ok, bool headerOnly, bool keep,
                bool tookReference) {
    ++*LoadingCounter();
    Grammars& s = t.vSlots[index];
    if (s.pLoader != loader) return;
    s.oLoadingThread = std::thread::id();
    if (!ok) {
        s.iState = kFailed;
        Release(t, index, tookReference);
        return;
    }
    s.iState = headerOnly ? kLoadedHeader : kLoadedFull;
    bool expired = IsExpiredName(s.sName);
    if (keep && !expired) s.bKeepLoaded = true;
    // Expired by another thread while it was read, and wanted by nobody.
    if (expired && s.iReferences == 0 && !s.bKeepLoaded) ClearSlot(t, index);
}

// True when waiting for the slot's read would wait for this thread: the
// reader is this thread, or waits (through other readers) for it.
bool WouldDeadlock(const LoadedTable& t, int index) {
    std::thread::id self = std::this_thread::get_id();
    for (size_t step = 0; step <= t.vWaiting.size(); ++step) {
        std::thread::id reader = t.vSlots[index].oLoadingThread;
        if (reader == self) return true;
        auto it = std::find_if(t.vWaiting.begin(), t.vWaiting.end(),
                               [&](const std::pair<std::thread::id, int>& w) { return w.first == reader; });
        if (it == t.vWaiting.end()) return false;
        index = it->second;
    }
    return false;
}

void StopWaiting(LoadedTable& t) {
    std::thread::id self = std::this_thread::get_id();
    t.vWaiting.erase(
        std::remove_if(t.vWaiting.begin(), t.vWaiting.end(),
                       [&](const std::pair<std::thread::id, int>& w) { return w.first == self; }),
        t.vWaiting.end());
}

// ---- Reading (never under the table mutex) ---------------------------------

// An absolute name is used as it is; a relative one that does not exist is
// looked for in the configured grammar directory.
void ResolvePath(const char* name, char* path) {
    StrCopyN(path, name, PATH_MAX - 1);
    if (IsAbsolutePath(name) || FileExists_(name)) return;
    char directory[PATH_MAX];
    char joined[PATH_MAX];
    if (GetDefaultDir(directory, sizeof directory) && prependDirectory(joined, directory, name, sizeof joined - 1))
        std::strcpy(path, joined);
}

int ReadIntoLoader(GrammarLoader* loader, const char* name, bool headerOnly, int debugFlags) {
    char path[PATH_MAX];
    ResolvePath(name, path);
    return loader->ReadGrammar(path, headerOnly ? CGrammar::kHeaderRead : CGrammar::kFullRead, debugFlags,
                               IsAbsolutePath(name));
}

// Reads a kept-loaded grammar again into its new slot (state 1, no
// reference); on success it is kept loaded.
int Reload(LoadedTable& t, int index, GrammarLoader* loader, const char* name, bool logErrors,
           int& reloaded) {
    int rc = ReadIntoLoader(loader, name, false, 0);
    char extra[256] = "";
    if (rc) loader->GetExtraErrorInfo(extra, 255);
    {
        QZScopedLock lock(t.oMutex, true);
        FinishLoad(t, index, loader, rc == 0, false, true, false);
    }
    if (rc) {
        if (logErrors) LogGrammarLoadError(extra, name, rc);
        return rc;
    }
    ++reloaded;
    return 0;
}

// Takes a slot for the reload of a kept grammar: -1 with the code in rc.
int TakeReloadSlot(LoadedTable& t, const char* name, GrammarLoader*& loader, int& rc) {
    int index = TakeSlot(t, name, rc);
    if (index < 0) return -1;
    Grammars& s = t.vSlots[index];
    // Openers of the name wait for this read rather than start their own.
    s.iState = kLoadingFull;
    s.oLoadingThread = std::this_thread::get_id();
    loader = s.pLoader;
    return index;
}

// ---- Start -------------------------------------------------------------------

void StartGrammarTable() {
    CorvaneConfig config;
    bool haveSection = config.OpenKey("StanRt", 0);
    std::string value;
    if (haveSection && config.ReadValue("Locale", value) && !value.empty())
        std::setlocale(LC_CTYPE, value.c_str());

    LoadedTable* t = new (std::nothrow) LoadedTable;
    if (!t) return;
    long slots = 20;
    if (haveSection && config.ReadValue("MaxGrammars", value)) {
        char* end = nullptr;
        long n = std::strtol(value.c_str(), &end, 10);
        if (end != value.c_str()) slots = n <= 0 ? 1 : n;
    }
    std::vector<std::string> autoload;
    try {
        t->vSlots.resize(static_cast<size_t>(slots));
    } catch (const std::exception&) {  // bad_alloc, or length_error for a count beyond any vector
        t->vSlots.clear();
    }
    if (gbAutoLoad && haveSection) {
        std::vector<std::string> names, values;
        if (config.OpenKey("StanRt\\KeepLoaded", 0)) config.EnumerateValues(names, values);
        for (const std::string& v : values)
            if (!v.empty()) t->vKeepLoaded.push_back(v);
        names.clear();
        values.clear();
        if (config.OpenKey("StanRt\\Autoload", 0)) config.EnumerateValues(names, values);
        for (const std::string& v : values)
            if (!v.empty()) autoload.push_back(v);
    }
    gpTable.store(t);

    // The files are read outside the table mutex; other threads wait for the
    // start to end before they use the table.
    if (!t->oMutex.IsRecursive()) {
        if (!autoload.empty()) std::fputs("\nWARNING. Autoload not supported\n", stderr);
        return;
    }
    for (const std::string& name : autoload) {
        GrammarLoader* loader = nullptr;
        char error[256];
        int rc = LoadGrammar(loader, name.c_str(), error, 255, LOADGRAMMAR_NO_REFERENCE, true, nullptr);
        if (rc)
            LogGrammarLoadError(error, name.c_str(), rc);
        else
            KeepGrammarLoaded(name.c_str());
    }
}

// Runs the start once per process (again after ResetGrammarTable). A call
// made by the start itself (a sub-grammar of an autoloaded grammar) goes on.
void EnsureStarted() {
    if (gbStarted.load(std::memory_order_acquire) || gStartingThread.load() == std::this_thread::get_id()) return;
    std::lock_guard<std::mutex> lock(gStartMutex);
    if (gbStarted.load(std::memory_order_relaxed)) return;
    struct InStart {
        InStart() { gStartingThread.store(std::this_thread::get_id()); }
        ~InStart() { gStartingThread.store(std::thread::id()); }
    } inStart;
    StartGrammarTable();
    gbStarted.store(true, std::memory_order_release);
}

int LoadSubGrammar(GrammarLoader*& loader, const char* name, char* errorText, int size, int flags,
                   const char* directory) {
    return LoadGrammar(loader, name, errorText, size, flags & 0x400, false, directory);
}

int CloseSubGrammar(GrammarLoader* loader) {
    return CloseGrammar(loader, true);
}

}  // namespace

void SetGrammarTableHooks(const GrammarTableHooks& hooks) {
    gHooks = hooks;
}

void InstallGrammarTableServices() {
    GrammarLoaderServices services = GetGrammarLoaderServices();
    services.pLoadSubGrammar = LoadSubGrammar;
    services.pCloseSubGrammar = CloseSubGrammar;
    services.pLoadDlls = LoadGrammarLibraries;
    services.pUnloadDlls = UnloadGrammarLibraries;
    SetGrammarLoaderServices(services);
}

void AppendToStanLog(const char* text) {
    char name[PATH_MAX];
    LogFileName(name);
    if (!name[0] || !text) return;
    int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text += n;
        left -= static_cast<size_t>(n);
    }
    close(fd);
}

int LoadGrammar(GrammarLoader*& grammar, const char* name, char* errorText, int errorTextSize, int loadFlags,
                bool fromStart, const char* directory) {
    grammar = nullptr;
    if (errorText && errorTextSize > 0) errorText[0] = 0;
    if (!name || !*name) return ERR_OPEN_GRAMMAR_FILE;
    char path[PATH_MAX];
    StrCopyN(path, name, sizeof path - 1);
    if (directory && *directory && !IsAbsolutePath(path)) {
        char joined[PATH_MAX];
        if (prependDirectory(joined, directory, path, sizeof joined - 1) && FileExists_(joined)) std::strcpy(path, joined);
    }
    if (!fromStart) EnsureStarted();
    LoadedTable* t = gpTable.load();
    if (!t) return ERR_TOO_MANY_GRAMMAR_FILES;

    const bool headerOnly = (loadFlags & LOADGRAMMAR_HEADER_ONLY) != 0;
    const bool takeReference = (loadFlags & LOADGRAMMAR_NO_REFERENCE) == 0;
    int index;
    bool readHere = false;
    GrammarLoader* loader;
    {
        QZScopedLock lock(t->oMutex, true);
        index = FindByName(*t, path, headerOnly);
        if (index < 0) {
            int rc = 0;
            index = TakeSlot(*t, path, rc);
            if (index < 0) return rc;
        }
        Grammars& s = t->vSlots[index];
        if (s.iState == kFailed) return ERR_OPENGRAMMAR;
        if (IsBeingLoaded(s) && WouldDeadlock(*t, index)) {
            // A grammar that names itself, directly or through its sub-grammars.
            if (errorText && errorTextSize > 0) {
                // The folder gives way first: the file's name and the reason stay.
                std::string text =
                    std::string(path) + ". Grammar is already being read by a grammar that names it";
                CopyFittingPaths(errorText, static_cast<size_t>(errorTextSize) + 1, text);
            }
            return ERR_OPENGRAMMAR;
        }
        if (takeReference) {
            ++s.iReferences;
            ++t->iClientCount;
        }
        if (s.iState == kFree) {
            s.iState = headerOnly ? kLoadingHeader : kLoadingFull;
            s.oLoadingThread = std::this_thread::get_id();
            readHere = true;
        } else if (IsBeingLoaded(s)) {
            t->vWaiting.emplace_back(std::this_thread::get_id(), index);
        }
        loader = s.pLoader;
    }

    if (readHere) {
        int rc = ReadIntoLoader(loader, path, headerOnly, loadFlags & 0x700);
        if (rc && errorText && errorTextSize > 0) loader->GetExtraErrorInfo(errorText, errorTextSize);
        QZScopedLock lock(t->oMutex, true);
        FinishLoad(*t, index, loader, rc == 0, headerOnly, !headerOnly && InKeepList(*t, path),
                   takeReference);
        if (rc) return rc;
        grammar = loader;
        return 0;
    }

    // Another thread reads the file: look at the slot every 100 milliseconds.
    for (;;) {
        {
            QZScopedLock lock(t->oMutex, true);
            const Grammars& s = t->vSlots[index];
            int state = s.pLoader == loader ? s.iState : kFree;
            if (state == kLoadedFull || state == kLoadedHeader) {
                StopWaiting(*t);
                grammar = loader;
                return 0;
            }
            if (state == kFailed || state == kFree) {
                StopWaiting(*t);
                if (s.pLoader == loader) Release(*t, index, takeReference);
                return ERR_OPENGRAMMAR;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

int CloseGrammar(GrammarLoader* grammar, bool /*alreadyLocked*/) {
    // The table mutex is recursive: taking it again is harmless when the
    // caller already holds it.
    LoadedTable* t = gpTable.load();
    if (!t) return 0;
    QZScopedLock lock(t->oMutex, true);
    int index = FindByLoader(*t, grammar);
    if (index < 0) return ERR_INVALID_GRAMMAR_REF;
    Release(*t, index, true);
    return 0;
}

int IncreaseGrammarReferenceCount(const GrammarLoader* grammar) {
    LoadedTable* t = gpTable.load();
    if (!t) return 0;
    QZScopedLock lock(t->oMutex, true);
    int index = FindByLoader(*t, grammar);
    if (index < 0) return ERR_INVALID_GRAMMAR_REF;
    ++t->vSlots[index].iReferences;
    ++t->iClientCount;
    return 0;
}

bool KeepGrammarLoaded(const char* name) {
    LoadedTable* t = gpTable.load();
    if (!t || !name) return false;
    QZScopedLock lock(t->oMutex, true);
    int index = FindLoaded(*t, name);
    if (index < 0) return false;
    t->vSlots[index].bKeepLoaded = true;
    return true;
}

bool DontKeepGrammarLoaded(const char* name) {
    LoadedTable* t = gpTable.load();
    if (!t || !name) return false;
    QZScopedLock lock(t->oMutex, true);
    int index = FindLoaded(*t, name);
    if (index < 0) return false;
    t->vSlots[index].bKeepLoaded = false;
    Release(*t, index, false);
    return true;
}

bool DontKeepAnyGrammarLoaded(bool /*alreadyLocked*/) {
    LoadedTable* t = gpTable.load();
    if (!t) return false;
    QZScopedLock lock(t->oMutex, true);
    bool any = false;
    for (size_t i = 0; i < t->vSlots.size(); ++i) {
        Grammars& s = t->vSlots[i];
        if (!s.pLoader || !s.bKeepLoaded) continue;
        s.bKeepLoaded = false;
        any = true;
        Release(*t, static_cast<int>(i), false);
    }
    return any;
}

int ExpireGrammar(const char* name, int& expired, int& reloaded, bool logErrors) {
    expired = 0;
    reloaded = 0;
    LoadedTable* t = gpTable.load();
    if (!t || !name || IsExpiredName(name)) return 0;
    char path[PATH_MAX];
    StrCopyN(path, name, sizeof path - 1);
    int index;
    GrammarLoader* loader = nullptr;
    {
        QZScopedLock lock(t->oMutex, true);
        int found = FindLoaded(*t, path);
        if (found < 0) return 0;
        expired = 1;
        if (!ExpireSlot(*t, found)) return 0;
        int rc = 0;
        index = TakeReloadSlot(*t, path, loader, rc);
        if (index < 0) return rc;
    }
    return Reload(*t, index, loader, path, logErrors, reloaded);
}

int ExpireAllGrammars(int& expired, int& reloaded) {
    expired = 0;
    reloaded = 0;
    LoadedTable* t = gpTable.load();
    if (!t) return 0;
    if (!t->oMutex.IsRecursive()) return ERR_FUNCTIONALITY_NOTSUPPORTED;
    std::vector<std::string> kept;
    {
        QZScopedLock lock(t->oMutex, true);
        try {
            kept.reserve(t->vSlots.size());
            for (size_t i = 0; i < t->vSlots.size(); ++i) {
                Grammars& s = t->vSlots[i];
                if (!s.pLoader || IsExpiredName(s.sName)) continue;
                ++expired;
                std::string name = s.sName;
                if (ExpireSlot(*t, static_cast<int>(i))) kept.push_back(std::move(name));
            }
        } catch (const std::bad_alloc&) {
            return ERR_GRAMMAR_STRING_POOL;
        }
    }
    // The kept grammars are read again one by one, each outside the mutex.
    int first = 0;
    for (const std::string& name : kept) {
        int index;
        GrammarLoader* loader = nullptr;
        {
            QZScopedLock lock(t->oMutex, true);
            // A sub-grammar of a grammar read again before it is loaded already.
            int found = FindLoaded(*t, name.c_str());
            if (found >= 0) {
                t->vSlots[found].bKeepLoaded = true;
                continue;
            }
            int rc = 0;
            index = TakeReloadSlot(*t, name.c_str(), loader, rc);
            if (index < 0) {
                LogGrammarLoadError("", name.c_str(), rc);
                if (!first) first = rc;
                continue;
            }
        }
        int rc = Reload(*t, index, loader, name.c_str(), true, reloaded);
        if (rc && !first) first = rc;
    }
    return first;
}

char* GetListOfOpenGrammars() {
    EnsureStarted();
    LoadedTable* t = gpTable.load();
    if (!t) return new (std::nothrow) char[1]{};
    QZScopedLock lock(t->oMutex, true);
    size_t size = 1;
    for (const Grammars& s : t->vSlots)
        if (s.pLoader) size += std::strlen(s.sName) + 4;
    char* text = new (std::nothrow) char[size];
    if (!text) return nullptr;
    char* p = text;
    for (const Grammars& s : t->vSlots) {
        if (!s.pLoader || !s.sName[0]) continue;
        size_t n = std::strlen(s.sName);
        std::memcpy(p, s.sName, n);
        p += n;
        // Two digits: counts above 99 show as 99.
        int count = std::clamp(s.iReferences, 0, 99);
        *p++ = '<';
        *p++ = static_cast<char>('0' + count / 10);
        *p++ = static_cast<char>('0' + count % 10);
        *p++ = '>';
    }
    *p = 0;
    return text;
}

int GetClientCount() {
    LoadedTable* t = gpTable.load();
    if (!t) return 0;
    QZScopedLock lock(t->oMutex, true);
    return t->iClientCount;
}

bool GetDefaultDir(char* buffer, int size) {
    if (!buffer || size <= 0) return false;
    return GetGrammarDefaultDir(buffer, static_cast<size_t>(size));
}

int CloseGrammars() {
    LoadedTable* t = gpTable.load();
    if (!t) return 0;
    for (Grammars& s : t->vSlots) s.bKeepLoaded = false;
    // Grammars first, then what is left of their sub-grammars.
    for (size_t i = 0; i < t->vSlots.size(); ++i) {
        GrammarLoader* loader = t->vSlots[i].pLoader;
        if (!loader) continue;
        bool isSub = false;
        for (const Grammars& other : t->vSlots) {
            if (!other.pLoader || other.pLoader == loader) continue;
            for (const CGrammar::SubGrammar& sub : other.pLoader->oGrammar.vSubGrammars)
                if (sub.pLoader == loader) isSub = true;
        }
        if (isSub) continue;
        t->iClientCount -= t->vSlots[i].iReferences;
        ClearSlot(*t, static_cast<int>(i));
    }
    for (size_t i = 0; i < t->vSlots.size(); ++i)
        if (t->vSlots[i].pLoader) ClearSlot(*t, static_cast<int>(i));
    gpTable.store(nullptr);
    delete t;
    return 0;
}

void ResetGrammarTable() {
    CloseGrammars();
    std::lock_guard<std::mutex> lock(gStartMutex);
    gbStarted.store(false);
}

void GetPafProperty(const char* name, char* value, int size) {
    if (!value || size <= 0) return;
    value[0] = 0;
    if (!name) return;
    void* library = QZDLL::Load("libwendle.so");
    if (!library) return;
    using PropertyFunction = int (*)(const char*, char*, int);
    auto function = reinterpret_cast<PropertyFunction>(QZDLL::GetProc(library, "pafGetProperties"));
    if (function && function(name, value, size) != 0) value[0] = 0;
    QZDLL::Unload(library);
}

void GetPafVersion(int& cycle, int& release) {
    cycle = 0;
    release = 0;
    CorvaneConfig config;
    std::string directory;
    std::string path = "PAF.ver";
    if (config.OpenKey("", 0) && config.ReadValue("PafDir", directory) && !directory.empty())
        path = directory + "/PAF.ver";
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        char* equals = std::strchr(line, '=');
        if (!equals) continue;
        *equals = 0;
        long number = std::strtol(equals + 1, nullptr, 10);
        int value = static_cast<int>(std::clamp<long>(number, INT_MIN, INT_MAX));
        if (strcasecmp(line, "PafCycle") == 0)
            cycle = value;
        else if (strcasecmp(line, "PafRelease") == 0)
            release = value;
    }
    std::fclose(file);
}
