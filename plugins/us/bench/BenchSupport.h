#pragma once

// Helpers of the plug-in benchmarks: calls per second of work on threads,
// and a spread choice of queries.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Calls per second of work on the threads for about the given time. work
// (thread, calls, end) counts its calls and returns false after a failure.
template <class Work>
double Rate(int threads, double seconds, Work work) {
    std::atomic<long> calls{0};
    std::atomic<bool> failed{false};
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            long n = 0;
            if (!work(t, n, end)) failed = true;
            calls += n;
        });
    for (std::thread& thread : pool) thread.join();
    if (failed) std::fprintf(stderr, "a call failed\n");
    return calls / std::chrono::duration<double>(Clock::now() - start).count();
}

// wanted items spread over the list (repeated when it is shorter).
template <class T>
std::vector<T> Spread(const std::vector<T>& all, size_t wanted) {
    std::vector<T> chosen;
    for (size_t i = 0; i < wanted && !all.empty(); ++i) chosen.push_back(all[(i * 7919) % all.size()]);
    return chosen;
}

inline int Processors() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace bench
