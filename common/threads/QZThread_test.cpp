/*
 * Runs the thread wrapper against real threads: what an empty handle answers, how detaching, a
 * timed join and destruction treat a running thread, how a deadline is computed, and that one-time
 * initialisation makes a second caller wait. The tests with a worker share two flags: the worker
 * sleeps in a loop until gRelease is set, then sets gFinished, so the test decides when its thread
 * may end. Such a test must reset both flags before it starts a thread, or the state left by an
 * earlier test would let the worker run straight through.
 */
#include "common/threads/QZThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace {

std::atomic<bool> gRelease{false};
std::atomic<bool> gFinished{false};

// Hands its argument back as the thread's result, so that a join can be checked against the
// address passed in.
void* WaitForRelease(void* argument) {
    while (!gRelease) QZThread::Sleep(1);
    gFinished = true;
    return argument;
}

TEST(QZThread, EmptyHandleAnswersMinusTwo) {
    QZThread t;
    bool timedOut = true;
    EXPECT_EQ(t.JoinThread(nullptr), -2);
    EXPECT_EQ(t.TimedJoin(nullptr, 10, timedOut), -2);
    EXPECT_TRUE(timedOut);  // untouched
    EXPECT_EQ(t.DetachThread(), ESRCH);  // nothing to detach, and no crash
}

TEST(QZThread, DetachForgetsTheThread) {
    gRelease = false;
    gFinished = false;
    QZThread t;
    ASSERT_EQ(t.CreateNewThread(WaitForRelease, nullptr), 0);
    EXPECT_EQ(t.DetachThread(), 0);
    EXPECT_FALSE(t.HoldsThread());
    EXPECT_EQ(t.JoinThread(nullptr), -2);
    EXPECT_EQ(t.DetachThread(), ESRCH);
    gRelease = true;
    // A detached thread cannot be joined, so the flag is the only sign that it ran on. The bounded
    // loop makes a lost thread fail the test instead of hanging it.
    for (int i = 0; i < 5000 && !gFinished; ++i) QZThread::Sleep(1);
    EXPECT_TRUE(gFinished);
    QZThread::Sleep(5);  // let the detached thread end before the process does
}

TEST(QZThread, DeadlineCarriesIntoTheNextSecond) {
    // The second row by hand: 999,999,999 ns + 1,000,000 ns = 1,000,999,999 ns, so one second is
    // carried and 999,999 ns remain.
    const struct {
        long sec, nsec;
        int ms;
        long wantSec, wantNsec;
    } cases[] = {
        {100, 1500000, 999, 101, 500000},        // carry: 1.5 ms + 999 ms
        {100, 999999999, 1, 101, 999999},       // carry from the top
        {100, 0, 2500, 102, 500000000},          // whole seconds added
        {100, 100, 0, 100, 100},
    };
    for (const auto& c : cases) {
        timespec now{c.sec, c.nsec};
        timespec d = QZThread::AddMilliseconds(now, c.ms);
        EXPECT_EQ(d.tv_sec, c.wantSec) << c.ms;
        EXPECT_EQ(d.tv_nsec, c.wantNsec) << c.ms;
        // POSIX timed waits refuse a tv_nsec of a full second or more with EINVAL, so the carry
        // must be complete.
        EXPECT_LT(d.tv_nsec, 1000000000L);
    }
}

TEST(QZThread, TimedJoinTimesOutThenJoins) {
    gRelease = false;
    gFinished = false;
    QZThread t;
    int value = 7;
    ASSERT_EQ(t.CreateNewThread(WaitForRelease, &value), 0);
    bool timedOut = false;
    void* result = nullptr;
    // The worker cannot end before gRelease is set, so this wait must run out. A timeout is told
    // by the flag, not by the return code, which is 0 as for a join.
    EXPECT_EQ(t.TimedJoin(&result, 20, timedOut), 0);
    EXPECT_TRUE(timedOut);
    EXPECT_TRUE(t.HoldsThread());  // still held: a later join can wait again
    gRelease = true;
    EXPECT_EQ(t.TimedJoin(&result, 5000, timedOut), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(result, &value);
    EXPECT_FALSE(t.HoldsThread());
    EXPECT_EQ(t.JoinThread(nullptr), -2);
}

TEST(QZThread, DestroyingDetachesARunningThread) {
    gRelease = false;
    gFinished = false;
    {
        QZThread t;
        ASSERT_EQ(t.CreateNewThread(WaitForRelease, nullptr), 0);
    }
    // Still false here, so the destructor did not wait for the worker; a join in it would hang, as
    // gRelease is set only below.
    EXPECT_FALSE(gFinished);
    gRelease = true;
    for (int i = 0; i < 5000 && !gFinished; ++i) QZThread::Sleep(1);
    EXPECT_TRUE(gFinished);
    QZThread::Sleep(5);  // let the detached thread end before the process does
}

std::atomic<int> gOnceRuns{0};
std::atomic<bool> gOnceDone{false};
void SlowInit() {
    ++gOnceRuns;
    // Keeps the initialiser busy long enough for the other thread to arrive meanwhile. As
    // gOnceDone is set last, a caller let through early would read false and sawDone would stay
    // below 2.
    QZThread::Sleep(30);
    gOnceDone = true;
}

TEST(QZThread, CallOnceRunsOnceAndOthersWaitForIt) {
    static pthread_once_t flag = PTHREAD_ONCE_INIT;
    std::atomic<int> sawDone{0};
    std::thread a([&] {
        QZThread::CallOnce(flag, SlowInit);
        sawDone += gOnceDone ? 1 : 0;
    });
    std::thread b([&] {
        QZThread::CallOnce(flag, SlowInit);
        sawDone += gOnceDone ? 1 : 0;
    });
    a.join();
    b.join();
    EXPECT_EQ(gOnceRuns, 1);
    EXPECT_EQ(sawDone, 2);
}

}  // namespace
