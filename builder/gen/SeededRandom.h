#pragma once

// Random numbers of the sample-release generators: splitmix64, the same
// sequence on every platform for the same seed.

#include <cstddef>
#include <cstdint>
#include <vector>

class Rng {
  public:
    explicit Rng(uint64_t seed) : iState(seed) {}
    uint64_t Next() {
        uint64_t z = (iState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1 (0 when n is 0).
    long Below(long n) { return n <= 0 ? 0 : static_cast<long>(Next() % static_cast<uint64_t>(n)); }
    long Between(long low, long high) { return low + Below(high - low + 1); }
    bool Chance(int perThousand) { return Below(1000) < perThousand; }
    template <class T>
    const T& Pick(const std::vector<T>& v) { return v[static_cast<size_t>(Below(static_cast<long>(v.size())))]; }

  private:
    uint64_t iState;
};
