/*
 * Block cipher on 32-bit words, with text and byte-buffer forms built around it. Sealing packs
 * bytes into words, runs TeaEncrypt over the whole block and unpacks the result, which the text
 * form then writes as Base64; opening takes the same steps backwards. The text form packs
 * little-endian and the byte form big-endian, so the two don't read each other's output. The word
 * count sets the number of rounds, so a block must be opened at the length it was sealed with.
 */
#include "common/sealing/Tea.h"

#include "common/sealing/Base64.h"

#include <cstring>

namespace {

const unsigned int kDelta = 0x9E3779B9u;

inline unsigned int Mx(unsigned int sum, unsigned int y, unsigned int z, unsigned long p, unsigned int e,
                       const unsigned int* key) {
    // The mix added to one word: y is its right neighbour, z its left one, and (p & 3) ^ e picks
    // one of the four key words, in an order that e changes from round to round.
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

// Packs bytes into little-endian words, a tail zero-padded, at least minWords words.
std::vector<unsigned int> PackLittle(const unsigned char* bytes, size_t n, size_t minWords) {
    size_t words = (n + 3) / 4;
    if (words < minWords)
        words = minWords;
    std::vector<unsigned int> v(words, 0u);
    for (size_t i = 0; i < n; ++i)
        v[i / 4] |= static_cast<unsigned int>(bytes[i]) << (8 * (i % 4));
    return v;
}

std::vector<unsigned char> UnpackLittle(const std::vector<unsigned int>& v) {
    std::vector<unsigned char> out(v.size() * 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<unsigned char>(v[i / 4] >> (8 * (i % 4)));
    return out;
}

std::vector<unsigned int> PackBig(const unsigned char* bytes, size_t n) {
    std::vector<unsigned int> v((n + 3) / 4, 0u);
    for (size_t i = 0; i < n; ++i)
        v[i / 4] |= static_cast<unsigned int>(bytes[i]) << (8 * (3 - i % 4));
    return v;
}

void UnpackBig(const std::vector<unsigned int>& v, unsigned char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(v[i / 4] >> (8 * (3 - i % 4)));
}

} // namespace

void TeaEncrypt(const unsigned int* key, unsigned int* v, unsigned long n) {
    if (n < 2)
        return;
    // Short blocks get more rounds: 6 + 52 / 2 = 32 for two words, 7 for 52 words, 6 beyond that.
    unsigned long rounds = 6 + 52 / n;
    unsigned int sum = 0;
    unsigned int z = v[n - 1];
    unsigned int y;
    do {
        sum += kDelta;
        const unsigned int e = (sum >> 2) & 3;
        unsigned long p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            // z keeps the word just written, because the next word is mixed with its left
            // neighbour's new value.
            z = v[p] += Mx(sum, y, z, p, e, key);
        }
        y = v[0];
        // The loop left p at n - 1, which still picks the key word here; the right neighbour wraps
        // round to v[0], already changed in this round.
        z = v[n - 1] += Mx(sum, y, z, p, e, key);
    } while (--rounds);
}

void TeaDecrypt(const unsigned int* key, unsigned int* v, unsigned long n) {
    if (n < 2)
        return;
    unsigned long rounds = 6 + 52 / n;
    // The sum at which encryption ended, modulo 2^32: 32 rounds give 32 * 0x9E3779B9 = 0xC6EF3720.
    unsigned int sum = static_cast<unsigned int>(rounds * kDelta);
    unsigned int y = v[0];
    unsigned int z;
    do {
        const unsigned int e = (sum >> 2) & 3;
        unsigned long p;
        // Goes from the last word to the first, since each word was mixed with a left neighbour
        // already changed in that round; that one must still be enciphered here.
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= Mx(sum, y, z, p, e, key);
        }
        z = v[n - 1];
        y = v[0] -= Mx(sum, y, z, p, e, key);
        sum -= kDelta;
    } while (--rounds);
}

std::string TeaEncryptText(const unsigned int* key, const char* text) {
    const size_t len = text ? std::strlen(text) : 0;
    // A null text has length 0, so no byte is read and two zero words are sealed. Nine bytes make
    // three words, 12 bytes, 16 characters.
    std::vector<unsigned int> v = PackLittle(reinterpret_cast<const unsigned char*>(text), len, 2);
    TeaEncrypt(key, v.data(), v.size());
    return Base64Encode(UnpackLittle(v), false);
}

void TeaEncryptText(const unsigned int* key, const char* text, char* out, unsigned long size) {
    if (!out || size == 0)
        return;
    const std::string sealed = TeaEncryptText(key, text);
    const size_t n = sealed.size() < size - 1 ? sealed.size() : size - 1;
    std::memcpy(out, sealed.data(), n);
    out[n] = '\0';
}

std::vector<unsigned char> TeaDecryptText(const unsigned int* key, const char* text) {
    const std::vector<unsigned char> bytes = Base64Decode(text);
    std::vector<unsigned int> v = PackLittle(bytes.data(), bytes.size(), 0);
    if (v.size() < 2)
        return std::vector<unsigned char>();
    TeaDecrypt(key, v.data(), v.size());
    return UnpackLittle(v);
}

std::string TeaDecryptTextS(const unsigned int* key, const char* text) {
    const std::vector<unsigned char> bytes = TeaDecryptText(key, text);
    size_t n = bytes.size();
    // The text's length isn't stored, so the padding is told apart only by being zero; a C string
    // has no zero bytes of its own to lose.
    while (n > 0 && bytes[n - 1] == 0)
        --n;
    return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

void TeaDecryptText(const unsigned int* key, const char* text, char* out, unsigned long size) {
    if (!out || size == 0)
        return;
    out[0] = '\0';
    if (!text)
        return;
    const size_t textLen = std::strlen(text);
    // Decoding yields at most three bytes for four characters, so this always has room.
    std::vector<unsigned char> scratch(textLen + 1, 0);
    const int decoded = Base64Decode(text, scratch.data(), static_cast<unsigned long>(scratch.size()));
    if (decoded < 8)
        return;

    // Whole words are deciphered; a tail of 1 to 3 bytes stays as decoded.
    const size_t words = static_cast<size_t>(decoded) / 4;
    // Differs from the vector form, which pads the tail to a further word: 9 decoded bytes are two
    // words here, three there.
    std::vector<unsigned int> v = PackLittle(scratch.data(), words * 4, 0);
    TeaDecrypt(key, v.data(), v.size());
    const std::vector<unsigned char> plain = UnpackLittle(v);
    std::memcpy(scratch.data(), plain.data(), plain.size());

    size_t n = 0;
    while (n < static_cast<size_t>(decoded) && scratch[n] != 0 && n < size - 1) {
        out[n] = static_cast<char>(scratch[n]);
        ++n;
    }
    out[n] = '\0';
}

void TeaEncryptB(const unsigned int* key, unsigned char* buf, unsigned long len) {
    if (!buf || len <= 4)
        return;
    std::vector<unsigned int> v = PackBig(buf, len);
    TeaEncrypt(key, v.data(), v.size());
    UnpackBig(v, buf, len);
}

void TeaDecryptB(const unsigned int* key, unsigned char* buf, unsigned long len) {
    if (!buf || len <= 4)
        return;
    std::vector<unsigned int> v = PackBig(buf, len);
    TeaDecrypt(key, v.data(), v.size());
    UnpackBig(v, buf, len);
}
