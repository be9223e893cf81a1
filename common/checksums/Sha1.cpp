/*
 * Computes the SHA-1 digest of a memory block in a single call. HashSha1 feeds 64-byte blocks to
 * ProcessBlock, which updates the five state words, and then writes them out in big-endian order.
 */
#include "common/checksums/Sha1.h"

#include "common/ByteOrder.h"

#include <cstring>

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; the callers use 1, 5 and 30.
unsigned int Rotl(unsigned int v, int n) { return (v << n) | (v >> (32 - n)); }

void ProcessBlock(unsigned int h[5], const unsigned char* block) {
    unsigned int w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = ReadBigEndian32(block + 4 * t);
    // Each word needs earlier ones, the nearest three places back, so the order is fixed.
    for (int t = 16; t < 80; ++t)
        w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    unsigned int a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
        unsigned int f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        // Must be computed before the shifts below overwrite a and e.
        const unsigned int temp = Rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = temp;
    }
    // The rounds work on copies because the block's result is added to the previous state.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

} // namespace

void HashSha1(const unsigned char* data, unsigned long len, unsigned char* digest,
              unsigned long digestSize) {
    if (digestSize < 20) {
        if (digest && digestSize > 0)
            std::memset(digest, 0, digestSize);
        return;
    }

    unsigned int h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

    // Blocks wholly inside the data are hashed where they lie; the tail of the
    // data, the 0x80 byte and the bit length go through one or two local blocks.
    const unsigned long whole = len / 64;
    for (unsigned long i = 0; i < whole; ++i)
        ProcessBlock(h, data + i * 64);

    // At most 63, so the 0x80 byte fits.
    const unsigned long rest = len - whole * 64;
    unsigned char block[64];
    std::memset(block, 0, sizeof block);
    if (rest > 0)
        std::memcpy(block, data + whole * 64, rest);
    block[rest] = 0x80;
    // The length needs bytes 56 to 63. With 56 bytes left, 0x80 lands on byte 56, so the length
    // moves to a further, otherwise zero block.
    if (rest >= 56) {
        ProcessBlock(h, block);
        std::memset(block, 0, sizeof block);
    }
    // Widening before the multiplication keeps the high bits where unsigned long has 32 bits.
    WriteBigEndian64(block + 56, static_cast<unsigned long long>(len) * 8u);
    ProcessBlock(h, block);

    for (int i = 0; i < 5; ++i)
        WriteBigEndian32(digest + 4 * i, h[i]);
}
