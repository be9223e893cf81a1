#include "service/core/QZSemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

template <class E, class F>
std::string Thrown(F f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "nothing";
}

TEST(QZSemaphoreTest, MisuseIsThrown) {
    QZSemaphore s;
    EXPECT_EQ(Thrown<QZ_Semaphore_use_exception>([&] { s.Post(); }), "QZ_Semaphore_use_exception");
    EXPECT_EQ(Thrown<QZ_Semaphore_use_exception>([&] { s.Wait(); }), "QZ_Semaphore_use_exception");
    EXPECT_EQ(Thrown<QZ_Semaphore_use_exception>([&] { s.Destroy(); }), "QZ_Semaphore_use_exception");
    s.Init(1);
    EXPECT_EQ(Thrown<QZ_Semaphore_use_exception>([&] { s.Init(1); }), "QZ_Semaphore_use_exception");

    QZSemaphoreUser user(s);
    EXPECT_EQ(Thrown<QZ_SemaphoreUser_exception>([&] { user.Post(); }), "QZ_SemaphoreUser_exception");
    user.Wait();
    // The second wait is refused before the semaphore (now at 0) is touched.
    EXPECT_EQ(Thrown<QZ_SemaphoreUser_exception>([&] { user.Wait(); }), "QZ_SemaphoreUser_exception");
    user.Post();
    s.Destroy();
    EXPECT_FALSE(s.IsInitialised());
}

// A guard gives back the unit it holds when it goes; one that never waited
// gives nothing. With two units a third waiter blocks until a guard posts.
TEST(QZSemaphoreTest, GuardsGiveBackWhatTheyHold) {
    QZSemaphore s;
    s.Init(2);
    {
        QZSemaphoreUser a(s), b(s), idle(s);
        a.Wait();
        b.Wait();
        std::atomic<bool> third{false};
        std::thread waiter([&] {
            QZSemaphoreUser c(s);
            c.Wait();
            third = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(third.load());
        a.Post();
        waiter.join();
        EXPECT_TRUE(third.load());
    }
    // Both units are back: two guards can wait without blocking.
    QZSemaphoreUser x(s), y(s);
    x.Wait();
    y.Wait();
    EXPECT_TRUE(x.Acquired() && y.Acquired());
}

}  // namespace
