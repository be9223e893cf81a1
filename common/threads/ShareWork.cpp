/*
 * Splits the items into chunks that the threads claim from one shared atomic counter, so a slow
 * chunk holds up only the thread working on it. The calling thread works too, then joins the
 * others before it returns, which keeps the captured locals alive.
 */
#include "common/threads/ShareWork.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

void ShareWork(size_t threads, size_t count, size_t chunk,
               const std::function<void(size_t thread, size_t from, size_t to)>& work) {
    if (count == 0) return;
    chunk = std::max<size_t>(chunk, 1);
    // Rounds up without a sum that could overflow: 10 items by 3 give 9 / 3 + 1 = 4 chunks. A
    // count of 0 must have returned before, as count - 1 would wrap.
    const size_t chunks = (count - 1) / chunk + 1;
    std::atomic<size_t> next{0};
    auto run = [&](size_t t) {
        for (size_t from; (from = next.fetch_add(chunk)) < count;) work(t, from, std::min(count, from + chunk));
    };
    std::vector<std::thread> workers;
    for (size_t t = 1; t < std::min(threads, chunks); ++t) {
        try {
            workers.emplace_back(run, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    run(0);
    for (std::thread& worker : workers) worker.join();
}
