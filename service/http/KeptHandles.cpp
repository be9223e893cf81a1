// The kept grammar handles and reference-file ids and their idle closer.

#include "service/http/KeptHandles.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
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

using Clock = std::chrono::steady_clock;

struct KeptHandle {
    KeptKind kind;
    std::string key;
    int value;
    int facts[2];
    std::string notes;
    time_t lastUsed;
    std::thread::id keeper;  // the thread that gave it back
    Clock::rep givenBack;    // when, to find the most recently given back
};

// The kept handles in shards by the thread that gave them back: a thread
// that borrows back its own handle locks its shard alone, so that the event
// loops neither queue on one lock nor move one lock's and one list's memory
// between their processors at every request.
constexpr size_t kShards = 16;
struct alignas(64) Shard {
    std::mutex mutex;
    std::vector<KeptHandle> kept;
};
Shard gShards[kShards];
// The handles kept in all shards: while fewer than the bound of one key, a
// handle is kept without counting those of its key in every shard.
std::atomic<size_t> giKeptTotal{0};

Shard& ShardOf(std::thread::id thread) {
    return gShards[std::hash<std::thread::id>{}(thread) % kShards];
}

// Every shard locked, always in the same order.
class AllShards {
  public:
    AllShards() {
        for (Shard& shard : gShards) shard.mutex.lock();
    }
    ~AllShards() {
        for (size_t i = kShards; i-- > 0;) gShards[i].mutex.unlock();
    }
    AllShards(const AllShards&) = delete;
    AllShards& operator=(const AllShards&) = delete;
};

// Held through a whole closing, so that the closing at shutdown waits for the
// idle closer's before the libraries go.
QZMutex gClosingMutex;
std::mutex gCloserStartMutex;
std::atomic<bool> gbIdleCloserStarted{false};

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

// Takes out the handles that match, closing them outside the locks.
template <class Match>
void CloseWhere(Match match) {
    QZScopedLock closingLock(gClosingMutex, true);
    std::vector<KeptHandle> closing;
    {
        AllShards all;
        for (Shard& shard : gShards) {
            for (auto i = shard.kept.begin(); i != shard.kept.end();) {
                if (match(*i)) {
                    closing.push_back(std::move(*i));
                    i = shard.kept.erase(i);
                    giKeptTotal.fetch_sub(1);
                } else {
                    ++i;
                }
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
    if (gbIdleCloserStarted.load()) return true;
    std::lock_guard<std::mutex> lock(gCloserStartMutex);
    if (gbIdleCloserStarted.load()) return true;
    try {
        std::thread(IdleCloser).detach();
    } catch (const std::system_error&) {
        return false;
    }
    gbIdleCloserStarted = true;
    return true;
}

}  // namespace

void BorrowedHandle::Take(void* shardOfHandle, size_t index) {
    std::vector<KeptHandle>& kept = static_cast<Shard*>(shardOfHandle)->kept;
    KeptHandle& found = kept[index];
    // The kept key goes back with the handle, without a copy.
    key = std::move(found.key);
    value = found.value;
    facts[0] = found.facts[0];
    facts[1] = found.facts[1];
    notes = std::move(found.notes);
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(index));
    giKeptTotal.fetch_sub(1);
}

int BorrowedHandle::Borrow(const std::string& keyOfHandle, const std::function<int(int*)>& open) {
    Close();
    if (KeepSeconds() >= 1) {
        // Rather one that this thread gave back: its memory came from this
        // thread's heap and is still in this processor's caches, where a
        // handle of another thread's would move both between processors on
        // every request. Only this thread gives back handles of its own, and
        // only to its shard.
        const std::thread::id self = std::this_thread::get_id();
        Shard& own = ShardOf(self);
        {
            std::lock_guard<std::mutex> lock(own.mutex);
            for (size_t i = own.kept.size(); i-- > 0;) {
                const KeptHandle& h = own.kept[i];
                if (h.keeper == self && h.kind == kind && h.key == keyOfHandle) {
                    Take(&own, i);
                    return 0;
                }
            }
        }
        // Else the most recently given back.
        AllShards all;
        Shard* best = nullptr;
        size_t bestIndex = 0;
        for (Shard& shard : gShards)
            for (size_t i = 0; i < shard.kept.size(); ++i) {
                const KeptHandle& h = shard.kept[i];
                if (h.kind != kind || h.key != keyOfHandle) continue;
                if (!best || h.givenBack >= best->kept[bestIndex].givenBack) {
                    best = &shard;
                    bestIndex = i;
                }
            }
        if (best) {
            Take(best, bestIndex);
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
        const std::thread::id self = std::this_thread::get_id();
        Shard& own = ShardOf(self);
        auto keepIn = [&] {
            own.kept.push_back({kind, std::move(key), value, {facts[0], facts[1]}, std::move(notes), time(nullptr),
                                self, Clock::now().time_since_epoch().count()});
            value = 0;
        };
        // Fewer kept in all than the bound of one key: fewer of this key too.
        if (giKeptTotal.fetch_add(1) < kMaxKeptPerKey) {
            if (StartIdleCloser()) {
                std::lock_guard<std::mutex> lock(own.mutex);
                keepIn();
                return;
            }
            giKeptTotal.fetch_sub(1);
        } else {
            giKeptTotal.fetch_sub(1);
            AllShards all;
            size_t same = 0;
            for (const Shard& shard : gShards)
                for (const KeptHandle& h : shard.kept)
                    if (h.kind == kind && h.key == key) ++same;
            if (same < kMaxKeptPerKey && StartIdleCloser()) {
                giKeptTotal.fetch_add(1);
                keepIn();
                return;
            }
        }
    }
    Close();
}

void BorrowedHandle::Close() {
    CloseHandle(kind, value);
    value = 0;
}

int KeptHandleCount() {
    AllShards all;
    size_t n = 0;
    for (const Shard& shard : gShards) n += shard.kept.size();
    return static_cast<int>(n);
}

void CloseKeptHandles() {
    CloseWhere([](const KeptHandle&) { return true; });
}
