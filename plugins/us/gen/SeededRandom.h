#pragma once

// The random numbers of the set generators: splitmix64, so that a seed gives
// the same source on every platform.

#include <cstddef>
#include <cstdint>

class SeededRandom {
  public:
    explicit SeededRandom(uint64_t seed) : iState(seed) {}

    uint64_t Next() {
        uint64_t z = (iState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1 (0 when n is below 1).
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint64_t>(n)) : 0; }
    bool Chance(int percent) { return Below(100) < percent; }
    template <class T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(static_cast<int>(N))];
    }

  private:
    uint64_t iState;
};
