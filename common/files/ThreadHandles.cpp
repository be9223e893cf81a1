#include "common/files/ThreadHandles.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace {

// Slots of live threads: a bit per slot, set while a thread holds it. The
// thread key gives a thread its slot back when it ends; it is deleted when
// the program or library holding it is unloaded, so that no ending thread
// calls into code that is gone.
std::atomic<uint64_t> giTakenSlots{0};
static_assert(ThreadHandles::kSlots == 64, "one bit per slot");

void GiveBackSlot(void* value) {
    const int slot = static_cast<int>(reinterpret_cast<intptr_t>(value)) - 1;
    if (slot >= 0 && slot < ThreadHandles::kSlots)
        giTakenSlots.fetch_and(~(uint64_t{1} << slot), std::memory_order_acq_rel);
}

struct SlotKey {
    pthread_key_t key{};
    bool made = false;
    SlotKey() { made = pthread_key_create(&key, GiveBackSlot) == 0; }
    ~SlotKey() {
        if (made)
            pthread_key_delete(key);
        made = false;
    }
};

SlotKey& Key() {
    static SlotKey key;
    return key;
}

// Threads' own handles open in the process, and how many it may hold.
std::atomic<int> giOwnHandles{0};

int HandleBudget() {
    static const int budget = [] {
        struct rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return 256;
        return static_cast<int>(limit.rlim_cur / 4);
    }();
    return budget;
}

}  // namespace

int ReaderThreadSlot() {
    SlotKey& key = Key();
    if (!key.made)
        return -1;
    const intptr_t held = reinterpret_cast<intptr_t>(pthread_getspecific(key.key));
    if (held > 0)
        return static_cast<int>(held) - 1;
    if (held < 0)
        return -1;
    uint64_t taken = giTakenSlots.load(std::memory_order_relaxed);
    for (;;) {
        if (taken == ~uint64_t{0}) {
            // Every slot taken: remember that, so the next read asks no more.
            pthread_setspecific(key.key, reinterpret_cast<void*>(intptr_t{-1}));
            return -1;
        }
        const int slot = __builtin_ctzll(~taken);
        if (giTakenSlots.compare_exchange_weak(taken, taken | (uint64_t{1} << slot), std::memory_order_acq_rel)) {
            pthread_setspecific(key.key, reinterpret_cast<void*>(static_cast<intptr_t>(slot) + 1));
            return slot;
        }
    }
}

ThreadHandles::ThreadHandles() : iShared(-1) {
    for (std::atomic<int>& fd : aFds)
        fd.store(-1, std::memory_order_relaxed);
}

void ThreadHandles::Release() {
    for (std::atomic<int>& fd : aFds) {
        const int own = fd.exchange(-1, std::memory_order_acq_rel);
        if (own >= 0) {
            close(own);
            giOwnHandles.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    iShared = -1;
}

int ThreadHandles::Fd() {
    if (iShared < 0)
        return -1;
    const int slot = ReaderThreadSlot();
    if (slot < 0)
        return iShared;
    const int own = aFds[slot].load(std::memory_order_acquire);
    if (own >= 0)
        return own;
    // -2: this slot's handle could not be opened, or the process had none to
    // spare; the slot reads through the shared one from then on, without
    // asking on every read.
    if (own == -2)
        return iShared;
    if (giOwnHandles.fetch_add(1, std::memory_order_relaxed) >= HandleBudget()) {
        giOwnHandles.fetch_sub(1, std::memory_order_relaxed);
        aFds[slot].store(-2, std::memory_order_release);
        return iShared;
    }
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", iShared);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        giOwnHandles.fetch_sub(1, std::memory_order_relaxed);
        aFds[slot].store(-2, std::memory_order_release);
        return iShared;
    }
    aFds[slot].store(fd, std::memory_order_release);
    return fd;
}
