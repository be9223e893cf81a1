#pragma once

#include <cstddef>

// AES (FIPS-197) with 128-, 192- and 256-bit keys, in ECB, CBC or CFB1 mode
// (NIST SP 800-38A), with PKCS#7 padding for the padded operations. Keys are
// given per object; nothing here stores one beyond the object. Failures are
// the codes of standardiser/sealing/SealingErrors.h. An object belongs to one
// thread.
class AesCipher {
public:
    // Any value other than CBC and CFB1 works as ECB.
    enum Mode : int { ECB = 0, CBC = 1, CFB1 = 2 };

    // No key, zero IV, ECB.
    AesCipher();
    // As SetKey and SetIv with the given mode; the flag is kept and changes nothing.
    AesCipher(const void* key, size_t keyLength, const void* iv, size_t ivLength, Mode mode, bool flag);

    // False (nothing stored) for more than 32 bytes; lengths other than 16, 24
    // and 32 are refused later by the operations.
    bool SetKey(const void* key, size_t length);
    // Zeroes the IV and copies the first min(length, 16) bytes; true only for 16 bytes.
    bool SetIv(const void* iv, size_t length);
    const void* GetIv() const { return iv; }

    // A fresh IV from the system's random source, enciphered once under the
    // held key (whose encryption schedule it prepares).
    void GenerateAnIv();

    // Pads (PKCS#7) and enciphers length bytes; output needs room for
    // (length / 16 + 1) * 16 bytes and may be input itself. 0, or
    // ERR_CRYPT_INVALID_KEYSIZE.
    int EncryptMemory(const unsigned char* input, size_t length, unsigned char* output, size_t& outputLength);
    // Deciphers and removes the padding; output may be input itself. 0,
    // ERR_CRYPT_INVALID_KEYSIZE or ERR_CRYPT_BAD_DATA.
    int DecryptMemory(const unsigned char* input, size_t length, unsigned char* output, size_t& outputLength);

    // The padded operations with the schedules already prepared.
    void PadEncrypt(const unsigned char* input, size_t length, unsigned char* output, size_t& outputLength);
    int PadDecrypt(const unsigned char* input, size_t length, unsigned char* output, size_t& outputLength);

    // The whole 16-byte blocks of the input in the held mode (a remainder is
    // ignored), with the schedules that the last EncryptMemory, DecryptMemory
    // or GenerateAnIv prepared. CBC and CFB1 chain from the held IV, which
    // stays as it is.
    void BlockEncrypt(const unsigned char* input, size_t length, unsigned char* output);
    void BlockDecrypt(const unsigned char* input, size_t length, unsigned char* output);

private:
    bool PrepareEncryption();
    bool PrepareDecryption();
    void EncipherBlock(const unsigned int* keys, const unsigned char* in, unsigned char* out) const;
    void DecipherBlock(const unsigned char* in, unsigned char* out) const;
    void RunBlocks(const unsigned char* input, size_t blocks, unsigned char* output, bool encrypt,
                   unsigned char* chain) const;

    int keyLength;
    unsigned char key[32];
    unsigned char iv[16];
    int rounds;
    unsigned int roundKeys[60];
    unsigned int encryptionRoundKeys[60];
    Mode mode;
    bool flag;
};
