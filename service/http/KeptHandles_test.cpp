#include "service/http/KeptHandles.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "service/core/ServiceLibraries.h"
#include "service/http/ServiceSettings.h"

namespace {

// One thread of its own that runs what it is given, one thing at a time, and
// waits for each: a request's thread in a server that serves on a few.
class Worker {
  public:
    Worker() : thread([this] { Loop(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = true;
        }
        changed.notify_all();
        thread.join();
    }
    void Run(const std::function<void()>& work) {
        std::unique_lock<std::mutex> lock(mutex);
        queued.push_back(work);
        changed.notify_all();
        changed.wait(lock, [this] { return queued.empty() && !busy; });
    }

  private:
    void Loop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return ending || !queued.empty(); });
            if (queued.empty()) return;
            std::function<void()> work = queued.front();
            queued.pop_front();
            busy = true;
            lock.unlock();
            work();
            lock.lock();
            busy = false;
            changed.notify_all();
        }
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queued;
    bool busy = false, ending = false;
    std::thread thread;
};

std::vector<int> gClosed;

int RecordClose(int handle) {
    gClosed.push_back(handle);
    return 0;
}

// Grammar handles kept for an hour (no idle closing during a test), closed
// into gClosed instead of the library.
class KeptHandlesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedKeep = miGrammarKeepAlive;
        savedClose = gSoapsvr_StanLib.stanClose;
        miGrammarKeepAlive = 3600;
        gSoapsvr_StanLib.stanClose = RecordClose;
        CloseKeptHandles();
        gClosed.clear();
    }
    void TearDown() override {
        CloseKeptHandles();
        gSoapsvr_StanLib.stanClose = savedClose;
        miGrammarKeepAlive = savedKeep;
    }

    // Borrows a handle of the key: the kept one it got, else opened as fresh.
    static int Borrow(BorrowedHandle& h, const char* key, int fresh) {
        EXPECT_EQ(0, h.Borrow(key, [fresh](int* value) {
            *value = fresh;
            return 0;
        }));
        return h.value;
    }

    unsigned int savedKeep = 0;
    StanCloseProc* savedClose = nullptr;
};

TEST_F(KeptHandlesTest, ThreadGetsBackTheHandleItGaveBack) {
    Worker a, b, c;
    BorrowedHandle ha(KeptKind::Grammar), hb(KeptKind::Grammar), hc(KeptKind::Grammar);
    // Both open at once, then a gives its handle back first and b last.
    a.Run([&] { EXPECT_EQ(11, Borrow(ha, "g", 11)); });
    b.Run([&] { EXPECT_EQ(22, Borrow(hb, "g", 22)); });
    a.Run([&] { ha.Keep(); });
    b.Run([&] { hb.Keep(); });
    ASSERT_EQ(2, KeptHandleCount());
    // a gets its own back although b's is the more recent.
    a.Run([&] { EXPECT_EQ(11, Borrow(ha, "g", 99)); });
    a.Run([&] { ha.Keep(); });
    b.Run([&] { EXPECT_EQ(22, Borrow(hb, "g", 99)); });
    b.Run([&] { hb.Keep(); });
    // A thread that gave none back takes the most recently given back.
    c.Run([&] { EXPECT_EQ(22, Borrow(hc, "g", 99)); });
    // Another key never borrows them, whichever thread asks.
    a.Run([&] { EXPECT_EQ(33, Borrow(ha, "other", 33)); });
    c.Run([&] { hc.Close(); });
    a.Run([&] { ha.Close(); });
    EXPECT_EQ(1, KeptHandleCount());
    EXPECT_EQ((std::vector<int>{22, 33}), gClosed);
}

// At most 64 idle handles of one key are kept, whichever threads gave them
// back; handles of other keys do not count against it.
TEST_F(KeptHandlesTest, KeepsAtMost64OfOneKey) {
    Worker a, b;
    std::vector<std::unique_ptr<BorrowedHandle>> handles;
    for (int i = 0; i < 67; ++i) handles.push_back(std::make_unique<BorrowedHandle>(KeptKind::Grammar));
    // Two of another key, then 65 of "g", all in use at once.
    EXPECT_EQ(1, Borrow(*handles[0], "other", 1));
    EXPECT_EQ(2, Borrow(*handles[1], "other", 2));
    for (int i = 2; i < 67; ++i) EXPECT_EQ(100 + i, Borrow(*handles[i], "g", 100 + i));
    // Given back by two threads in turn: the 65th of "g" is closed.
    for (int i = 0; i < 67; ++i) (i % 2 ? a : b).Run([&] { handles[i]->Keep(); });
    EXPECT_EQ(66, KeptHandleCount());
    EXPECT_EQ((std::vector<int>{166}), gClosed);
    // A handle of a third key is still kept.
    BorrowedHandle third(KeptKind::Grammar);
    EXPECT_EQ(700, Borrow(third, "h", 700));
    a.Run([&] { third.Keep(); });
    EXPECT_EQ(67, KeptHandleCount());
    EXPECT_EQ((std::vector<int>{166}), gClosed);
}

}  // namespace
