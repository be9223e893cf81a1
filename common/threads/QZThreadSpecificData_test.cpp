// One value per thread, made on first use and destroyed once when its thread ends.

#include "common/threads/QZThreadSpecificData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<int> gMade{0}, gDestroyed{0};

struct Counted {
    Counted() { ++gMade; }
    ~Counted() { ++gDestroyed; }
    int value = 0;
};

TEST(QZThreadSpecificData, OneValuePerThreadDestroyedOnceAtItsEnd) {
    gMade = gDestroyed = 0;
    QZThreadSpecificData<Counted> data;
    Counted* mine = nullptr;
    std::thread([&] {
        EXPECT_EQ(data.GetIfExists(), nullptr);
        bool created = false;
        mine = data.Get(&created);
        EXPECT_TRUE(created);
        EXPECT_EQ(data.Get(&created), mine);
        EXPECT_FALSE(created);
        EXPECT_EQ(data.Get(), mine);
        EXPECT_EQ(data.GetIfExists(), mine);
    }).join();
    EXPECT_EQ(gMade, 1);
    EXPECT_EQ(gDestroyed, 1);

    // Several threads: distinct values, each destroyed once; a thread that never asked leaves nothing.
    Counted* values[4] = {};
    std::atomic<int> holding{0};
    std::thread threads[5];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&, i] {
            values[i] = data.Get();
            // All four values live at once, so that no address is reused.
            ++holding;
            while (holding < 4) std::this_thread::yield();
        });
    threads[4] = std::thread([&] { EXPECT_EQ(data.GetIfExists(), nullptr); });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_NE(values[i], values[j]);
    EXPECT_EQ(gMade, 5);
    EXPECT_EQ(gDestroyed, 5);

    // ReleaseOwn destroys the calling thread's value alone, once; the thread may then make a new one.
    data.Get();
    std::thread other([&] {
        data.Get();
        ++holding;
        while (holding < 6) std::this_thread::yield();
    });
    while (holding < 5) std::this_thread::yield();
    data.ReleaseOwn();
    EXPECT_EQ(gDestroyed, 6);
    EXPECT_EQ(data.GetIfExists(), nullptr);
    data.ReleaseOwn();
    EXPECT_EQ(gDestroyed, 6);
    ++holding;
    other.join();
    EXPECT_EQ(gMade, 7);
    EXPECT_EQ(gDestroyed, 7);
    EXPECT_NE(data.Get(), nullptr);
    data.ReleaseOwn();
    EXPECT_EQ(gDestroyed, 8);

    data.Finalise();
    data.Finalise();  // a second time does nothing
    EXPECT_EQ(data.GetIfExists(), nullptr);
    EXPECT_THROW(data.Set(new Counted), QZ_Thread_specific_exception);  // no key: the value is destroyed
    EXPECT_EQ(gDestroyed, 9);
    data.ReleaseOwn();  // no key: nothing to release
}

}  // namespace
