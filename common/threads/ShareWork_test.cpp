/*
 * Runs ShareWork over small and uneven splits, counting how often each item is visited and by
 * which thread numbers, and checks that an empty range never calls the work function.
 */
#include "common/threads/ShareWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Every item is worked exactly once, by a thread numbered below the count
// asked and below the number of chunks.
TEST(ShareWork, EveryItemOnceByThreadsInRange) {
    struct Case {
        size_t threads, count, chunk;
    };
    // Among the cases are more threads than chunks ({4, 1, 8}), a short last chunk (10 by 3), an
    // exact fit (9 by 3), no threads, where the caller works alone, and chunk 0, which counts as
    // 1.
    const Case cases[] = {{1, 10, 3}, {4, 1, 8}, {4, 10, 3}, {8, 1000, 7}, {3, 9, 3}, {0, 5, 2}, {4, 6, 0}};
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> seen(c.count);
        std::mutex lock;
        std::set<size_t> threads;
        ShareWork(c.threads, c.count, c.chunk, [&](size_t t, size_t from, size_t to) {
            ASSERT_LT(from, to);
            ASSERT_LE(to, c.count);
            for (size_t i = from; i < to; ++i) ++seen[i];
            // The set is shared by the workers and needs the mutex; the counters in seen are
            // atomic and do without it.
            std::lock_guard<std::mutex> hold(lock);
            threads.insert(t);
        });
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(seen[i], 1) << c.threads << "/" << c.count << "/" << i;
        const size_t chunks = c.chunk ? (c.count + c.chunk - 1) / c.chunk : c.count;
        for (size_t t : threads) {
            EXPECT_LT(t, std::max<size_t>(c.threads, 1));
            EXPECT_LT(t, chunks);
        }
    }
}

TEST(ShareWork, NoItemsNoCall) {
    int calls = 0;
    ShareWork(4, 0, 10, [&](size_t, size_t, size_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
