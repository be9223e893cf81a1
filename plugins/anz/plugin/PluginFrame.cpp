// Counts of live objects and the log of reference-file errors; the US and UK
// plug-ins compile this file in too, each with an engine version of its own.

#include "plugins/anz/plugin/PluginFrame.h"

#include "plugins/anz/plugin/AnzErrors.h"

#include "common/threads/QZMutex.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

QZMutex& CountMutex() {
    static QZMutex mutex;
    return mutex;
}
int iDbObjects = 0;
int iSearcherObjects = 0;

// Set after a reference-file error was printed, until a check succeeds again.
std::atomic<bool> gArfErrorLogged{false};

}  // namespace

void IncrementDbObjectCount() {
    QZScopedLock lock(CountMutex(), true);
    ++iDbObjects;
}

void DecrementDbObjectCount() {
    QZScopedLock lock(CountMutex(), true);
    --iDbObjects;
}

void IncrementSearcherObjectCount() {
    QZScopedLock lock(CountMutex(), true);
    ++iSearcherObjects;
}

void DecrementSearcherObjectCount() {
    QZScopedLock lock(CountMutex(), true);
    --iSearcherObjects;
}

ANZ_PLUGIN_EXPORT int CanUnloadNow() {
    QZScopedLock lock(CountMutex(), true);
    return iDbObjects == 0 && iSearcherObjects == 0 ? 1 : 0;
}

void LogArfError(int code, const char* message, const char* detail) {
    if (code == 0) {
        gArfErrorLogged.store(false);
        return;
    }
    if (gArfErrorLogged.exchange(true))
        return;
    std::fprintf(stderr, "ARF error %d: %s%s\n", code, message ? message : "", detail ? detail : "");
}

int CopyText(const std::string& text, char* output, int size) {
    if (!output || size <= 0 || text.size() >= static_cast<size_t>(size))
        return ERR_PAF_BUFFER_TOO_SMALL;
    std::memcpy(output, text.c_str(), text.size() + 1);
    return 0;
}
