#include "utilities/Progress.h"

#include <atomic>
#include <ctime>

bool TimeToShowProgress() {
    static std::atomic<clock_t> last{0};
    clock_t now = clock();
    clock_t seen = last.load(std::memory_order_relaxed);
    if (now - seen > 100000) {
        // Only one caller restarts the interval when several ask at once.
        return last.compare_exchange_strong(seen, now, std::memory_order_relaxed);
    }
    return false;
}
