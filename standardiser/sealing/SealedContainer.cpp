/*
 * Sealing runs read, compress, encrypt, header, Base64, and opening runs the same chain backwards,
 * with compression, cipher and header sharing one allocation laid out as header then body. The
 * body is enciphered and deciphered in place, so the stored or compressed bytes do not outlive the
 * cipher call. Opening works from the cheapest test to the dearest: magic, lengths, version,
 * header check, decryption, expected size, expansion and last the CRC of the plain text. The
 * caller's output pointer is set only once that CRC has matched.
 */
#include "standardiser/sealing/SealedContainer.h"

#include "common/ByteOrder.h"
#include "common/checksums/CRC.h"
#include "common/sealing/Base64.h"
#include "standardiser/sealing/AesCipher.h"
#include "standardiser/sealing/LZW.h"
#include "standardiser/sealing/SealingErrors.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <sys/types.h>

namespace {

const size_t kHeaderLength = 32;
const size_t kLineBytes = 57; // 76 Base64 characters a line
const unsigned int kCheckModulus = 65521;
// Upper bound on the bytes one code can yield: a dictionary string is one byte longer than an
// earlier one and the last string code is 4094, so no string reaches that length.
const unsigned int kMaxLzwString = 4094;

unsigned int Crc32(const unsigned char* data, size_t n) {
    const CRC crc(32, 0x04C11DB7u, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1);
    return crc.crctablefast(data, n);
}

// Reads everything from the input's position to its end.
bool ReadRest(FILE* input, std::unique_ptr<unsigned char[]>& data, size_t& n) {
    // The size is measured by seeking to the end and back, so an input that cannot seek, such as a
    // pipe, is refused.
    const off_t start = ftello(input);
    if (start < 0 || fseeko(input, 0, SEEK_END) != 0)
        return false;
    const off_t end = ftello(input);
    if (end < start || fseeko(input, start, SEEK_SET) != 0)
        return false;
    const unsigned long long size = static_cast<unsigned long long>(end - start);
    // The header holds the plain length in 32 bits.
    if (size > std::numeric_limits<unsigned int>::max() - 64u)
        return false;
    n = static_cast<size_t>(size);
    data.reset(new (std::nothrow) unsigned char[n + 64]);
    if (!data)
        return false;
    return std::fread(data.get(), 1, n, input) == n;
}

bool WriteLines(FILE* output, const unsigned char* bytes, size_t n) {
    // 57 bytes give 76 characters; 78 leaves room for the terminator that fputs needs. As 57 is a
    // multiple of 3, only the last line can carry Base64 padding.
    char line[4 * (kLineBytes / 3) + 2];
    for (size_t at = 0; at < n; at += kLineBytes) {
        const size_t take = n - at < kLineBytes ? n - at : kLineBytes;
        Base64Encode(bytes + at, static_cast<unsigned long>(take), line, true);
        if (std::fputs(line, output) == EOF || std::fputc('\n', output) == EOF)
            return false;
    }
    return true;
}

} // namespace

unsigned int SealedHeaderCheck(const unsigned char* bytes, size_t n) {
    unsigned int c = 0;
    for (size_t i = 0; i < n; ++i) {
        c = c * 256 + bytes[i];
        // c is at most 65521 before a step, so c * 256 + 255 stays below 2^24 and cannot overflow.
        // Bytes 81, 90, 32 give 81, then 20826, then 5331488, which reduces to 24287.
        while (c > kCheckModulus)
            c -= kCheckModulus;
    }
    return c;
}

int FileCompressAndEncrypt(FILE* input, FILE* output, unsigned char* key, size_t keyLength) {
    std::unique_ptr<unsigned char[]> plainText;
    size_t n = 0;
    if (!input || !output || !ReadRest(input, plainText, n))
        return ERR_CRYPT_BAD_DATA;

    // The 64 spare bytes hold the cipher padding, which adds up to 16 bytes to the body.
    std::unique_ptr<unsigned char[]> container(new (std::nothrow) unsigned char[kHeaderLength + n + 64]);
    if (!container)
        return ERR_LZW_MEMORY_ALLOCATION;
    unsigned char* header = container.get();
    unsigned char* body = header + kHeaderLength;

    const unsigned int crc = Crc32(plainText.get(), n);

    // Compressed when the stream fits into the text's own length, else stored.
    unsigned char compressed = 1;
    // Passed in as the capacity. An empty text has capacity 0, too little for even the three-byte
    // empty stream, so it is stored with the flag at 0.
    size_t bodyLength = n;
    {
        LZW lzw;
        const int rc = lzw.Compress(plainText.get(), n, body, bodyLength);
        if (rc == ERR_LZW_BUFFER_TOO_SMALL) {
            compressed = 0;
            if (n > 0)
                std::memcpy(body, plainText.get(), n);
            bodyLength = n;
        } else if (rc) {
            return rc;
        }
    }

    AesCipher cipher(key, keyLength, nullptr, 0, AesCipher::CBC, false);
    cipher.GenerateAnIv();
    size_t sealedLength = 0;
    const int rc = cipher.EncryptMemory(body, bodyLength, body, sealedLength);
    if (rc)
        return rc;

    header[0] = 'Q';
    header[1] = 'Z';
    header[2] = static_cast<unsigned char>(kHeaderLength);
    header[3] = 1;
    header[4] = compressed;
    header[5] = 0;
    WriteBigEndian32(header + 6, static_cast<unsigned int>(n));
    WriteBigEndian32(header + 10, crc);
    // Read after the encryption, which leaves the IV as generated; opening needs it to decipher
    // the first block.
    std::memcpy(header + 14, cipher.GetIv(), 16);
    // Must come last, since it covers the 30 bytes set above. The check never exceeds 65521, so it
    // fits 16 bits.
    WriteBigEndian16(header + 30, static_cast<unsigned short>(SealedHeaderCheck(header, 30)));

    if (!WriteLines(output, header, kHeaderLength + sealedLength))
        return ERR_LZW_WRITE;
    return 0;
}

int DecryptAndDecompress(char* text, size_t textLength, char*& plain, size_t& plainLength, unsigned char* key,
                         size_t keyLength) {
    plain = nullptr;
    plainLength = 0;
    if (!text || text[0] == '\0')
        return 0;

    unsigned char* bytes = reinterpret_cast<unsigned char*>(text);
    const int decodedCount = Base64Decode(text, bytes, static_cast<unsigned long>(textLength));
    if (decodedCount <= 0)
        return ERR_CRYPT_BASE64_DECODE;
    const size_t decoded = static_cast<size_t>(decodedCount);

    // A text cut short before the end of the header is not a container.
    if (decoded >= 2 && (bytes[0] != 'Q' || bytes[1] != 'Z'))
        return ERR_CRYPT_INVALID_1;
    if (decoded < kHeaderLength)
        return ERR_CRYPT_INVALID_7;
    // The header may be longer than 32 bytes: the fields keep their offsets, while the check sits
    // in the last two header bytes and the body starts at h.
    const size_t h = bytes[2];
    if (h < kHeaderLength)
        return ERR_CRYPT_INVALID_4;
    if (h > decoded)
        return ERR_CRYPT_INVALID_7;
    if (bytes[3] > 1 || bytes[4] > 1)
        return ERR_CRYPT_INVALID_2;
    if (ReadBigEndian16(bytes + h - 2) != SealedHeaderCheck(bytes, h - 2))
        return ERR_CRYPT_INVALID_3;

    const bool compressed = bytes[4] == 1;
    const size_t expected = ReadBigEndian32(bytes + 6);
    const unsigned int crc = ReadBigEndian32(bytes + 10);

    unsigned char* body = bytes + h;
    const size_t bodyLength = decoded - h;
    AesCipher cipher(key, keyLength, bytes + 14, 16, AesCipher::CBC, false);
    size_t length = 0;
    int rc = cipher.DecryptMemory(body, bodyLength, body, length);
    if (rc)
        return rc;
    // The body is whole cipher blocks: a body cut inside its first block
    // (which the decryption passes over) is bad data too.
    if (bodyLength % 16 != 0)
        return ERR_CRYPT_BAD_DATA;

    // A length the body cannot hold is refused before anything is allocated:
    // a stored text is its body; each 12-bit code expands to at most one
    // dictionary string.
    if (!compressed && length != expected)
        return ERR_CRYPT_INVALID_5;
    // A 3-byte body counts as 3 * 2 / 3 + 1 = 3 codes, so it may claim at most 3 * 4094 = 12282
    // bytes.
    if (compressed && expected > (length * 2 / 3 + 1) * static_cast<size_t>(kMaxLzwString))
        return ERR_CRYPT_INVALID_5;

    std::unique_ptr<char[]> opened(new (std::nothrow) char[expected + 1]);
    if (!opened)
        return ERR_LZW_MEMORY_ALLOCATION;

    if (compressed) {
        LZW lzw;
        // The extra byte, later taken by the NUL, lets a stream that is one byte too long show up
        // as a length mismatch.
        size_t expanded = expected + 1;
        rc = lzw.Expand(body, length, reinterpret_cast<unsigned char*>(opened.get()), expanded);
        // A stream that does not resolve, or that expands beyond the header's
        // length, is a body that does not match its header.
        if (rc == ERR_LZW_EXPANSION || rc == ERR_LZW_BUFFER_TOO_SMALL)
            return ERR_CRYPT_INVALID_5;
        if (rc)
            return rc;
        if (expanded != expected)
            return ERR_CRYPT_INVALID_5;
    } else if (expected > 0) {
        std::memcpy(opened.get(), body, expected);
    }
    opened[expected] = '\0';

    if (Crc32(reinterpret_cast<const unsigned char*>(opened.get()), expected) != crc)
        return ERR_CRYPT_INVALID_6;
    // Ownership passes to the caller here; the earlier returns free the buffer. A sealed empty
    // text gives a one-byte buffer holding the NUL, not null.
    plain = opened.release();
    plainLength = expected;
    return 0;
}
