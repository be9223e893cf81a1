#pragma once

// Shared by the sealing tests: byte buffers and reproducible random data.

#include <random>
#include <vector>

namespace sealingtest {

using Bytes = std::vector<unsigned char>;

// n bytes from a fixed seed, the same on every run.
inline Bytes RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<unsigned char>(gen());
    return out;
}

}  // namespace sealingtest
