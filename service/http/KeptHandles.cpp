// The kept grammar handles and reference-file ids and their idle closer.

#include "service/http/KeptHandles.h"

#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>
#include <vector>

#include "common/threads/QZMutex.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ServiceSettings.h"

namespace {

// More idle handles of one key than this are closed rather than kept (the
// concurrency bound keeps the number in use lower in any sound set-up).
constexpr size_t kMaxKeptPerKey = 64;

struct KeptHandle {
    KeptKind kind;
    std::string key;
    int value;
    int facts[2];
    std::string notes;
    time_t lastUsed;
    std::thread::id keeper;  // the thread that gave it back
};

QZMutex gKeptMutex;
std::vector<KeptHandle> gKept;
// Held through a whole closing, so that the closing at shutdown waits for the
// idle closer's before the libraries go.
QZMutex gClosingMutex;
bool gbIdleCloserStarted = false;

void CloseHandle(KeptKind kind, int value) {
    if (!value) return;
    if (kind == KeptKind::Grammar)
        gSoapsvr_StanLib.stanClose(value);
    else
        gSoapsvr_PafLib.pafClosePafId(value);
}

int KeepSeconds() {
    return static_cast<int>(miGrammarKeepAlive);
}

// Takes out the handles that match, closing them outside the lock.
template <class Match>
void CloseWhere(Match match) {
    QZScopedLock closingLock(gClosingMutex, true);
    std::vector<KeptHandle> closing;
    {
        QZScopedLock lock(gKeptMutex, true);
        for (auto i = gKept.begin(); i != gKept.end();) {
            if (match(*i)) {
                closing.push_back(*i);
                i = gKept.erase(i);
            } else {
                ++i;
            }
        }
    }
    for (const KeptHandle& h : closing) CloseHandle(h.kind, h.value);
}

[[noreturn]] void IdleCloser() {
    for (;;) {
        int keep = KeepSeconds();
        if (keep < 1) keep = 1;
        int period = (keep + 1) / 2;
        std::this_thread::sleep_for(std::chrono::seconds(period > 30 ? 30 : period));
        time_t cutoff = time(nullptr) - KeepSeconds();
        CloseWhere([cutoff](const KeptHandle& h) { return h.lastUsed < cutoff; });
    }
}

// Starts the idle closer once; false when the thread could not start.
bool StartIdleCloser() {
    if (gbIdleCloserStarted) return true;
    try {
        std::thread(IdleCloser).detach();
    } catch (const std::system_error&) {
        return false;
    }
    gbIdleCloserStarted = true;
    return true;
}

}  // namespace

int BorrowedHandle::Borrow(const std::string& keyOfHandle, const std::function<int(int*)>& open) {
    Close();
    if (KeepSeconds() >= 1) {
        QZScopedLock lock(gKeptMutex, true);
        // Rather one that this thread gave back: its memory came from this
        // thread's heap and is still in this processor's caches, where a
        // handle of another thread's would move both between processors on
        // every request. Else the most recently given back.
        const std::thread::id self = std::this_thread::get_id();
        auto found = gKept.rend();
        for (auto i = gKept.rbegin(); i != gKept.rend(); ++i) {
            if (i->kind != kind || i->key != keyOfHandle) continue;
            if (found == gKept.rend()) found = i;
            if (i->keeper == self) {
                found = i;
                break;
            }
        }
        if (found != gKept.rend()) {
            // The kept key goes back with the handle, without a copy.
            key = std::move(found->key);
            value = found->value;
            facts[0] = found->facts[0];
            facts[1] = found->facts[1];
            notes = std::move(found->notes);
            gKept.erase(std::next(found).base());
            return 0;
        }
    }
    key = keyOfHandle;
    notes.clear();
    int code = open(&value);
    if (code) value = 0;
    return code;
}

void BorrowedHandle::Keep() {
    if (!value) return;
    if (KeepSeconds() >= 1) {
        QZScopedLock lock(gKeptMutex, true);
        size_t same = 0;
        for (const KeptHandle& h : gKept)
            if (h.kind == kind && h.key == key) ++same;
        if (same < kMaxKeptPerKey && StartIdleCloser()) {
            gKept.push_back({kind, std::move(key), value, {facts[0], facts[1]}, std::move(notes), time(nullptr),
                             std::this_thread::get_id()});
            value = 0;
            return;
        }
    }
    Close();
}

void BorrowedHandle::Close() {
    CloseHandle(kind, value);
    value = 0;
}

int KeptHandleCount() {
    QZScopedLock lock(gKeptMutex, true);
    return static_cast<int>(gKept.size());
}

void CloseKeptHandles() {
    CloseWhere([](const KeptHandle&) { return true; });
}
