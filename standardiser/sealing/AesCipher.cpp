/*
 * Enciphers and deciphers buffers with AES, using lookup tables that the compiler computes from
 * the field arithmetic at the top. SetKey and SetIv only store bytes; the Prepare methods turn the
 * key into round keys, and RunBlocks applies the mode block by block through EncipherBlock or
 * DecipherBlock. EncryptMemory and DecryptMemory prepare on each call, while the Pad and Block
 * methods rely on the schedule prepared last. Two schedules are held: roundKeys follows the
 * direction last prepared, encryptionRoundKeys is the forward one that CFB1 needs both ways. While
 * rounds is 0, nothing has been prepared.
 */
#include "standardiser/sealing/AesCipher.h"

#include "standardiser/sealing/SealingErrors.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/random.h>
#include <sys/time.h>

namespace {

// ---------------------------------------------------------------- tables

constexpr unsigned char Xtime(unsigned char x) {
    // Multiplies by 2 in GF(2^8). When bit 7 is set the shift leaves the byte, and 0x1B, the low
    // byte of the AES polynomial 0x11B, folds it back: 0x80 becomes 0x1B.
    return static_cast<unsigned char>((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

// Shift-and-add multiplication in which adding is XOR: Mul(0x57, 3) is 0x57 ^ 0xAE = 0xF9.
constexpr unsigned char Mul(unsigned char a, unsigned char b) {
    unsigned char r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = Xtime(a);
        b >>= 1;
    }
    return r;
}

struct Tables {
    std::array<unsigned char, 256> sbox{};
    std::array<unsigned char, 256> inverse{};
    // te[k] and td[k] are table 0 rotated right by 8 * k bits, one for each byte position, so the
    // rounds need no rotations at run time.
    std::array<std::array<unsigned int, 256>, 4> te{};
    std::array<std::array<unsigned int, 256>, 4> td{};
    std::array<unsigned int, 10> rcon{};
};

constexpr unsigned char Rotl8(unsigned char x, int n) {
    return static_cast<unsigned char>((x << n) | (x >> (8 - n)));
}

constexpr unsigned int Word(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    return (static_cast<unsigned int>(a) << 24) | (static_cast<unsigned int>(b) << 16) |
           (static_cast<unsigned int>(c) << 8) | d;
}

// A shift by 32 bits would be undefined, so n == 0, which MakeTables passes for k == 0, is handled
// apart.
constexpr unsigned int Rotr(unsigned int v, int n) { return n == 0 ? v : (v >> n) | (v << (32 - n)); }

// The S-box is the multiplicative inverse in GF(2^8) followed by the affine
// map; the round tables combine it with MixColumns (Te) or InvMixColumns (Td).
constexpr Tables MakeTables() {
    Tables t;
    // Powers and logarithms of the generator 3 give the inverses.
    std::array<unsigned char, 256> power{};
    std::array<unsigned char, 256> log{};
    unsigned char x = 1;
    // The powers of 3 run through all 255 nonzero bytes (1, 3, 5 and so on) before they repeat, so
    // power[255] stays unset.
    for (int i = 0; i < 255; ++i) {
        power[i] = x;
        log[x] = static_cast<unsigned char>(i);
        x = Mul(x, 3);
    }
    for (int i = 0; i < 256; ++i) {
        // The inverse of 3^n is 3^(255 - n). For i == 1 the logarithm is 0, and % 255 turns index
        // 255 into 0, giving 1. AES takes the inverse of 0 as 0.
        const unsigned char inv = i == 0 ? 0 : power[(255 - log[i]) % 255];
        const unsigned char s = static_cast<unsigned char>(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^
                                                           Rotl8(inv, 3) ^ Rotl8(inv, 4) ^ 0x63);
        t.sbox[i] = s;
        t.inverse[s] = static_cast<unsigned char>(i);
    }
    for (int i = 0; i < 256; ++i) {
        const unsigned char s = t.sbox[i];
        const unsigned int e = Word(Mul(s, 2), s, s, Mul(s, 3));
        const unsigned char si = t.inverse[i];
        const unsigned int d = Word(Mul(si, 14), Mul(si, 9), Mul(si, 13), Mul(si, 11));
        for (int k = 0; k < 4; ++k) {
            t.te[k][i] = Rotr(e, 8 * k);
            t.td[k][i] = Rotr(d, 8 * k);
        }
    }
    unsigned char r = 1;
    for (int i = 0; i < 10; ++i) {
        t.rcon[i] = static_cast<unsigned int>(r) << 24;
        r = Xtime(r);
    }
    return t;
}

constexpr Tables kT = MakeTables();

static_assert(kT.sbox[0x00] == 0x63 && kT.sbox[0x53] == 0xED && kT.inverse[0x63] == 0x00);

inline unsigned int ReadWord(const unsigned char* p) {
    return (static_cast<unsigned int>(p[0]) << 24) | (static_cast<unsigned int>(p[1]) << 16) |
           (static_cast<unsigned int>(p[2]) << 8) | p[3];
}

inline void WriteWord(unsigned char* p, unsigned int v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline unsigned int SubWord(unsigned int w) {
    return Word(kT.sbox[w >> 24], kT.sbox[(w >> 16) & 0xFF], kT.sbox[(w >> 8) & 0xFF], kT.sbox[w & 0xFF]);
}

inline unsigned char B(unsigned int w, int n) { return static_cast<unsigned char>(w >> (24 - 8 * n)); }

// The encryption schedule of a key of 16, 24 or 32 bytes; the number of rounds.
int ExpandKey(const unsigned char* key, int keyLength, unsigned int* w) {
    // A 16-byte key gives nk = 4, 10 rounds and 44 words; a 32-byte key gives nk = 8, 14 rounds
    // and 60 words, the full size of the schedule arrays.
    const int nk = keyLength / 4;
    const int rounds = nk + 6;
    for (int i = 0; i < nk; ++i)
        w[i] = ReadWord(key + 4 * i);
    for (int i = nk; i < 4 * (rounds + 1); ++i) {
        unsigned int temp = w[i - 1];
        // The first word of each group of nk is rotated by a byte, substituted and mixed with a
        // round constant. Only 32-byte keys have nk > 6; they get an extra substitution halfway
        // through each group.
        if (i % nk == 0)
            temp = SubWord((temp << 8) | (temp >> 24)) ^ kT.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            temp = SubWord(temp);
        w[i] = w[i - nk] ^ temp;
    }
    return rounds;
}

bool ValidKeyLength(int n) { return n == 16 || n == 24 || n == 32; }

} // namespace

AesCipher::AesCipher() : keyLength(0), key{}, iv{}, rounds(0), roundKeys{}, encryptionRoundKeys{}, mode(ECB), flag(false) {}

// Delegates first because the results of SetKey and SetIv are dropped: a refused key leaves
// keyLength at 0, and the error shows up later as ERR_CRYPT_INVALID_KEYSIZE from EncryptMemory or
// DecryptMemory.
AesCipher::AesCipher(const void* keyBytes, size_t length, const void* ivBytes, size_t ivLength, Mode m, bool f)
    : AesCipher() {
    SetKey(keyBytes, length);
    SetIv(ivBytes, ivLength);
    mode = m;
    flag = f;
}

// A refused call keeps the earlier key. An accepted one does not touch the schedules, so the Pad
// and Block methods go on with the old key until the next preparation.
bool AesCipher::SetKey(const void* keyBytes, size_t length) {
    if (length > sizeof key || (length > 0 && !keyBytes))
        return false;
    std::memset(key, 0, sizeof key);
    if (length > 0)
        std::memcpy(key, keyBytes, length);
    keyLength = static_cast<int>(length);
    return true;
}

// A short IV is filled up with zeros and a long one is cut, yet both return false.
bool AesCipher::SetIv(const void* ivBytes, size_t length) {
    std::memset(iv, 0, sizeof iv);
    if (ivBytes && length > 0)
        std::memcpy(iv, ivBytes, length < sizeof iv ? length : sizeof iv);
    return length == sizeof iv;
}

bool AesCipher::PrepareEncryption() {
    if (!ValidKeyLength(keyLength))
        return false;
    rounds = ExpandKey(key, keyLength, encryptionRoundKeys);
    std::memcpy(roundKeys, encryptionRoundKeys, sizeof roundKeys);
    return true;
}

bool AesCipher::PrepareDecryption() {
    if (!PrepareEncryption())
        return false;
    // The equivalent inverse cipher: round keys in reverse round order, the
    // inner ones passed through InvMixColumns (Td of the S-box value undoes
    // the inverse S-box inside Td).
    const unsigned int* ek = encryptionRoundKeys;
    for (int r = 0; r <= rounds; ++r) {
        for (int c = 0; c < 4; ++c) {
            const unsigned int w = ek[4 * (rounds - r) + c];
            // The two outer keys stay as they are because DecipherBlock applies them outside its
            // table rounds, where no InvMixColumns takes place.
            if (r == 0 || r == rounds) {
                roundKeys[4 * r + c] = w;
            } else {
                roundKeys[4 * r + c] = kT.td[0][kT.sbox[B(w, 0)]] ^ kT.td[1][kT.sbox[B(w, 1)]] ^
                                       kT.td[2][kT.sbox[B(w, 2)]] ^ kT.td[3][kT.sbox[B(w, 3)]];
            }
        }
    }
    return true;
}

// rk must be a forward schedule. The whole of in is loaded before out is written, so both may be
// the same block, as in GenerateAnIv.
void AesCipher::EncipherBlock(const unsigned int* rk, const unsigned char* in, unsigned char* out) const {
    unsigned int s0 = ReadWord(in) ^ rk[0];
    unsigned int s1 = ReadWord(in + 4) ^ rk[1];
    unsigned int s2 = ReadWord(in + 8) ^ rk[2];
    unsigned int s3 = ReadWord(in + 12) ^ rk[3];
    const auto& te = kT.te;
    // Each lookup does SubBytes and MixColumns for one byte, and taking the bytes from columns c,
    // c + 1, c + 2 and c + 3 does ShiftRows. The t values are needed because each reads all four
    // old s words. The last round has no MixColumns and so stands after the loop, with the plain
    // S-box.
    for (int r = 1; r < rounds; ++r) {
        const unsigned int* k = rk + 4 * r;
        const unsigned int t0 = te[0][B(s0, 0)] ^ te[1][B(s1, 1)] ^ te[2][B(s2, 2)] ^ te[3][B(s3, 3)] ^ k[0];
        const unsigned int t1 = te[0][B(s1, 0)] ^ te[1][B(s2, 1)] ^ te[2][B(s3, 2)] ^ te[3][B(s0, 3)] ^ k[1];
        const unsigned int t2 = te[0][B(s2, 0)] ^ te[1][B(s3, 1)] ^ te[2][B(s0, 2)] ^ te[3][B(s1, 3)] ^ k[2];
        const unsigned int t3 = te[0][B(s3, 0)] ^ te[1][B(s0, 1)] ^ te[2][B(s1, 2)] ^ te[3][B(s2, 3)] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const unsigned int* k = rk + 4 * rounds;
    const auto& s = kT.sbox;
    WriteWord(out, Word(s[B(s0, 0)], s[B(s1, 1)], s[B(s2, 2)], s[B(s3, 3)]) ^ k[0]);
    WriteWord(out + 4, Word(s[B(s1, 0)], s[B(s2, 1)], s[B(s3, 2)], s[B(s0, 3)]) ^ k[1]);
    WriteWord(out + 8, Word(s[B(s2, 0)], s[B(s3, 1)], s[B(s0, 2)], s[B(s1, 3)]) ^ k[2]);
    WriteWord(out + 12, Word(s[B(s3, 0)], s[B(s0, 1)], s[B(s1, 2)], s[B(s2, 3)]) ^ k[3]);
}

// Needs the schedule that PrepareDecryption leaves in roundKeys, as the td tables only fit inner
// keys that have gone through InvMixColumns.
void AesCipher::DecipherBlock(const unsigned char* in, unsigned char* out) const {
    const unsigned int* rk = roundKeys;
    unsigned int s0 = ReadWord(in) ^ rk[0];
    unsigned int s1 = ReadWord(in + 4) ^ rk[1];
    unsigned int s2 = ReadWord(in + 8) ^ rk[2];
    unsigned int s3 = ReadWord(in + 12) ^ rk[3];
    const auto& td = kT.td;
    // The columns run backwards here (c, c - 1, c - 2, c - 3), which undoes the ShiftRows of
    // EncipherBlock.
    for (int r = 1; r < rounds; ++r) {
        const unsigned int* k = rk + 4 * r;
        const unsigned int t0 = td[0][B(s0, 0)] ^ td[1][B(s3, 1)] ^ td[2][B(s2, 2)] ^ td[3][B(s1, 3)] ^ k[0];
        const unsigned int t1 = td[0][B(s1, 0)] ^ td[1][B(s0, 1)] ^ td[2][B(s3, 2)] ^ td[3][B(s2, 3)] ^ k[1];
        const unsigned int t2 = td[0][B(s2, 0)] ^ td[1][B(s1, 1)] ^ td[2][B(s0, 2)] ^ td[3][B(s3, 3)] ^ k[2];
        const unsigned int t3 = td[0][B(s3, 0)] ^ td[1][B(s2, 1)] ^ td[2][B(s1, 2)] ^ td[3][B(s0, 3)] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const unsigned int* k = rk + 4 * rounds;
    const auto& si = kT.inverse;
    WriteWord(out, Word(si[B(s0, 0)], si[B(s3, 1)], si[B(s2, 2)], si[B(s1, 3)]) ^ k[0]);
    WriteWord(out + 4, Word(si[B(s1, 0)], si[B(s0, 1)], si[B(s3, 2)], si[B(s2, 3)]) ^ k[1]);
    WriteWord(out + 8, Word(si[B(s2, 0)], si[B(s1, 1)], si[B(s0, 2)], si[B(s3, 3)]) ^ k[2]);
    WriteWord(out + 12, Word(si[B(s3, 0)], si[B(s2, 1)], si[B(s1, 2)], si[B(s0, 3)]) ^ k[3]);
}

// Runs whole blocks in the held mode; chain is the running IV (16 bytes),
// updated as the blocks go. Input and output may be the same buffer.
void AesCipher::RunBlocks(const unsigned char* input, size_t blocks, unsigned char* output, bool encrypt,
                          unsigned char* chain) const {
    unsigned char block[16];
    for (size_t b = 0; b < blocks; ++b) {
        const unsigned char* in = input + 16 * b;
        unsigned char* out = output + 16 * b;
        if (mode == CBC) {
            if (encrypt) {
                for (int i = 0; i < 16; ++i)
                    block[i] = in[i] ^ chain[i];
                EncipherBlock(roundKeys, block, out);
                std::memcpy(chain, out, 16);
            } else {
                unsigned char cipher[16];
                // The cipher block is saved first: with input and output in one buffer, writing
                // out would destroy it, and it is the next chain value.
                std::memcpy(cipher, in, 16);
                DecipherBlock(cipher, block);
                for (int i = 0; i < 16; ++i)
                    out[i] = block[i] ^ chain[i];
                std::memcpy(chain, cipher, 16);
            }
        } else if (mode == CFB1) {
            // One AES operation per bit: the register's enciphered top bit is
            // XORed into the data bit; the register takes in the cipher bit.
            unsigned char data[16];
            std::memcpy(data, in, 16);
            for (int i = 0; i < 16; ++i) {
                unsigned char result = 0;
                for (int bit = 7; bit >= 0; --bit) {
                    // CFB runs the forward cipher in both directions, hence encryptionRoundKeys:
                    // after PrepareDecryption, roundKeys holds the inverse schedule. A 16-byte
                    // block costs 128 of these calls.
                    EncipherBlock(encryptionRoundKeys, chain, block);
                    const unsigned char inBit = (data[i] >> bit) & 1;
                    const unsigned char outBit = inBit ^ (block[0] >> 7);
                    result |= static_cast<unsigned char>(outBit << bit);
                    // Both directions must feed back the cipher bit, which is the result when
                    // encrypting and the input when decrypting, or their registers would drift
                    // apart.
                    const unsigned char cipherBit = encrypt ? outBit : inBit;
                    // Shifts the 128-bit register left by one bit. Going upwards matters: chain[k
                    // + 1] has to give its top bit before it is shifted itself.
                    for (int k = 0; k < 15; ++k)
                        chain[k] = static_cast<unsigned char>((chain[k] << 1) | (chain[k + 1] >> 7));
                    chain[15] = static_cast<unsigned char>((chain[15] << 1) | cipherBit);
                }
                out[i] = result;
            }
        } else if (encrypt) {
            EncipherBlock(roundKeys, in, out);
        } else {
            DecipherBlock(in, out);
        }
    }
}

void AesCipher::GenerateAnIv() {
    std::memset(iv, 0, sizeof iv);
    size_t got = 0;
    while (got < sizeof iv) {
        // The call may deliver fewer bytes than asked for or be interrupted by a signal, so the
        // loop goes on from got.
        const ssize_t n = getrandom(iv + got, sizeof iv - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    if (got < sizeof iv) {
        // No random source: fall back on the time of day, the processor time
        // and the thread, which at least differ between calls.
        std::memset(iv, 0, sizeof iv);
        struct timeval tv;
        if (gettimeofday(&tv, nullptr) == 0) {
            const uint64_t sec = static_cast<uint64_t>(tv.tv_sec);
            const uint64_t usec = static_cast<uint64_t>(tv.tv_usec);
            for (int i = 0; i < 8; ++i) {
                iv[i] = static_cast<unsigned char>(sec >> (8 * i));
                iv[8 + i] = static_cast<unsigned char>(usec >> (8 * i));
            }
        }
        const uint64_t ticks = static_cast<uint64_t>(std::clock());
        for (int i = 0; i < 8; ++i)
            iv[4 + i] ^= static_cast<unsigned char>(ticks >> (8 * i));
        const uint64_t thread = static_cast<uint64_t>(pthread_self());
        for (int i = 0; i < 4; ++i)
            iv[12 + i] ^= static_cast<unsigned char>(thread >> (8 * i));
    }
    // Enciphers the IV in place; with a key length that AES does not accept it stays as gathered.
    // The schedule left behind is the encryption one, so BlockDecrypt in ECB or CBC needs a
    // decryption schedule prepared anew after this.
    if (PrepareEncryption())
        EncipherBlock(roundKeys, iv, iv);
}

int AesCipher::EncryptMemory(const unsigned char* input, size_t length, unsigned char* output,
                             size_t& outputLength) {
    outputLength = 0;
    if (!PrepareEncryption())
        return ERR_CRYPT_INVALID_KEYSIZE;
    PadEncrypt(input, length, output, outputLength);
    return 0;
}

int AesCipher::DecryptMemory(const unsigned char* input, size_t length, unsigned char* output,
                             size_t& outputLength) {
    outputLength = 0;
    if (!PrepareDecryption())
        return ERR_CRYPT_INVALID_KEYSIZE;
    return PadDecrypt(input, length, output, outputLength);
}

void AesCipher::PadEncrypt(const unsigned char* input, size_t length, unsigned char* output,
                           size_t& outputLength) {
    outputLength = 0;
    if (!input || !output || length == 0 || rounds == 0)
        return;
    // 20 bytes give whole = 1 and rest = 4, so twelve bytes of value 12 fill the last block and 32
    // bytes come out. 16 bytes give rest = 0 and a whole extra block of 16s, so the last byte is
    // always padding.
    const size_t whole = length / 16;
    const size_t rest = length % 16;
    unsigned char chain[16];
    std::memcpy(chain, iv, 16);
    unsigned char last[16];
    std::memcpy(last, input + 16 * whole, rest);
    std::memset(last + rest, static_cast<int>(16 - rest), 16 - rest);
    RunBlocks(input, whole, output, true, chain);
    // Continues with the same chain, so the padded block follows on from the data instead of
    // restarting from the IV.
    RunBlocks(last, 1, output + 16 * whole, true, chain);
    outputLength = (whole + 1) * 16;
}

int AesCipher::PadDecrypt(const unsigned char* input, size_t length, unsigned char* output,
                          size_t& outputLength) {
    outputLength = 0;
    if (!input || !output || length < 16 || rounds == 0)
        return 0;
    if (length % 16 != 0)
        return ERR_CRYPT_BAD_DATA;
    unsigned char chain[16];
    std::memcpy(chain, iv, 16);
    // Output is written before the padding is checked, so after a padding error the buffer holds
    // deciphered bytes while outputLength is 0.
    RunBlocks(input, length / 16, output, false, chain);
    const unsigned char pad = output[length - 1];
    if (pad < 1 || pad > 16)
        return ERR_CRYPT_BAD_DATA;
    // With length 32 and a last byte of 12, bytes 20 to 31 must all be 12, and 20 bytes remain.
    for (size_t i = length - pad; i < length; ++i) {
        if (output[i] != pad)
            return ERR_CRYPT_BAD_DATA;
    }
    outputLength = length - pad;
    return 0;
}

// Each call starts again from the held IV, so in CBC or CFB1 two calls on the halves of a buffer
// differ from one call on the whole.
void AesCipher::BlockEncrypt(const unsigned char* input, size_t length, unsigned char* output) {
    if (!input || !output || length < 16 || rounds == 0)
        return;
    unsigned char chain[16];
    std::memcpy(chain, iv, 16);
    RunBlocks(input, length / 16, output, true, chain);
}

// For ECB and CBC the last preparation must have been for decryption; CFB1 works after either, as
// it uses only encryptionRoundKeys.
void AesCipher::BlockDecrypt(const unsigned char* input, size_t length, unsigned char* output) {
    if (!input || !output || length < 16 || rounds == 0)
        return;
    unsigned char chain[16];
    std::memcpy(chain, iv, 16);
    RunBlocks(input, length / 16, output, false, chain);
}
