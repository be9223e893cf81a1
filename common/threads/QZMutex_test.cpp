#include "common/threads/QZMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// Runs a lock/unlock of the mutex on another thread and tells whether it got
// through within a short wait (the thread is joined either way).
class OtherThreadLocker {
  public:
    explicit OtherThreadLocker(QZMutex& m)
        : thread_([this, &m] {
              m.Lock();
              done_ = true;
              m.Unlock();
          }) {}
    ~OtherThreadLocker() { thread_.join(); }
    bool DoneWithin(std::chrono::milliseconds wait) {
        auto end = std::chrono::steady_clock::now() + wait;
        while (!done_ && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done_;
    }

  private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(QZMutex, OptionsChooseTheKind) {
    struct Case {
        int ctor;
        int init;
        bool initialisedAfterCtor;
        bool recursive;
    };
    const Case cases[] = {
        {0, 0, true, false}, {2, 0, true, true},   {2 | 4, 0, true, false},
        {1, 2, false, true}, {1, 0, false, false}, {1 | 2, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ctor) + "/" + std::to_string(c.init));
        QZMutex m(c.ctor);
        EXPECT_EQ(m.IsInitialised(), c.initialisedAfterCtor);
        m.Init(c.init);
        EXPECT_TRUE(m.IsInitialised());
        EXPECT_EQ(m.IsRecursive(), c.recursive);
    }
}

TEST(QZMutex, InitOnInitialisedMutexDoesNothing) {
    QZMutex m(0);
    m.Init(2);
    EXPECT_FALSE(m.IsRecursive());
}

TEST(QZMutex, DeleteThenInitGivesWorkingMutexWithStoredOptions) {
    QZMutex m(2);
    m.Delete();
    EXPECT_FALSE(m.IsInitialised());
    m.Delete();  // twice is harmless
    m.Init(0);
    EXPECT_TRUE(m.IsInitialised());
    EXPECT_TRUE(m.IsRecursive());
    QZScopedLock a(m, true);
    QZScopedLock b(m, true);
}

TEST(QZMutex, RecursiveMutexReleasedOnlyAfterBothGuards) {
    QZMutex m(2);
    QZScopedLock outer(m, true);
    { QZScopedLock inner(m, true); }
    OtherThreadLocker other(m);
    EXPECT_FALSE(other.DoneWithin(std::chrono::milliseconds(50)));
    outer.Unlock();
    EXPECT_TRUE(other.DoneWithin(std::chrono::seconds(10)));
}

TEST(QZScopedLock, UnlockWithoutHoldingThrowsZero) {
    QZMutex m;
    QZScopedLock guard(m, false);
    try {
        guard.Unlock();
        FAIL() << "no exception";
    } catch (const QZ_Thread_exception& e) {
        EXPECT_EQ(e.Error(), 0);
        EXPECT_STREQ(e.what(), "QZ_Thread_lock_exception");
        EXPECT_NE(dynamic_cast<const QZ_Thread_lock_exception*>(&e), nullptr);
    }
}

TEST(QZScopedLock, LockTwiceThrowsAndKeepsTheMutexHeld) {
    QZMutex m;
    QZScopedLock guard(m, true);
    EXPECT_THROW(guard.Lock(), QZ_Thread_lock_exception);
    OtherThreadLocker other(m);
    EXPECT_FALSE(other.DoneWithin(std::chrono::milliseconds(30)));
    guard.Unlock();
    EXPECT_TRUE(other.DoneWithin(std::chrono::seconds(10)));
}

TEST(QZScopedLock, UnlockedGuardDoesNotUnlockAgain) {
    QZMutex m;
    {
        QZScopedLock guard(m, true);
        guard.Unlock();
        // Another owner takes the mutex; the guard's destructor must leave it alone.
        m.Lock();
    }
    OtherThreadLocker* other = new OtherThreadLocker(m);
    EXPECT_FALSE(other->DoneWithin(std::chrono::milliseconds(30)));
    m.Unlock();
    EXPECT_TRUE(other->DoneWithin(std::chrono::seconds(10)));
    delete other;
}

// Unlock lets other threads in; Lock takes the mutex again and keeps them out
// until the guard goes, whose end releases what it holds again.
TEST(QZScopedLock, ReleaseAndRetake) {
    QZMutex m;
    {
        QZScopedLock guard(m, true);
        guard.Unlock();
        {
            OtherThreadLocker other(m);
            EXPECT_TRUE(other.DoneWithin(std::chrono::seconds(5)));
        }
        guard.Lock();
        OtherThreadLocker blocked(m);
        EXPECT_FALSE(blocked.DoneWithin(std::chrono::milliseconds(100)));
        guard.Unlock();
        EXPECT_TRUE(blocked.DoneWithin(std::chrono::seconds(5)));
        guard.Lock();
    }
    OtherThreadLocker after(m);
    EXPECT_TRUE(after.DoneWithin(std::chrono::seconds(5)));
}

TEST(QZMutex, GuardsSerialiseManyThreads) {
    QZMutex m;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                QZScopedLock guard(m, true);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 16000);
}

TEST(QZThreadException, InitExceptionText) {
    QZ_Thread_mutex_init_exception e(22);
    EXPECT_EQ(e.Error(), 22);
    EXPECT_STREQ(e.what(), "QZ_Thread_mutex_init_exception");
}

}  // namespace
