#include "common/sealing/Base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, -1 for any other byte.
int SextetOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

template <typename Sink>
void EncodeTo(const unsigned char* data, unsigned long n, bool pad, Sink put) {
    unsigned long i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned int v = (static_cast<unsigned int>(data[i]) << 16) |
                               (static_cast<unsigned int>(data[i + 1]) << 8) | data[i + 2];
        put(kAlphabet[(v >> 18) & 0x3F]);
        put(kAlphabet[(v >> 12) & 0x3F]);
        put(kAlphabet[(v >> 6) & 0x3F]);
        put(kAlphabet[v & 0x3F]);
    }
    const unsigned long rest = n - i;
    if (rest == 1) {
        const unsigned int v = static_cast<unsigned int>(data[i]) << 16;
        put(kAlphabet[(v >> 18) & 0x3F]);
        put(kAlphabet[(v >> 12) & 0x3F]);
        if (pad) {
            put('=');
            put('=');
        }
    } else if (rest == 2) {
        const unsigned int v =
            (static_cast<unsigned int>(data[i]) << 16) | (static_cast<unsigned int>(data[i + 1]) << 8);
        put(kAlphabet[(v >> 18) & 0x3F]);
        put(kAlphabet[(v >> 12) & 0x3F]);
        put(kAlphabet[(v >> 6) & 0x3F]);
        if (pad)
            put('=');
    }
}

// Decodes up to the terminator or the first character outside the alphabet,
// handing each completed byte to put. Each character adds six bits; a byte is
// complete once eight are held. False when put refuses a byte or, when strict,
// at a character below '+' or above 'z'.
template <typename Put>
bool DecodeTo(const char* text, bool strict, Put put) {
    unsigned int bits = 0;
    int held = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (strict && (*p < '+' || *p > 'z'))
            return false;
        const int v = SextetOf(*p);
        if (v < 0)
            break;
        bits = ((bits << 6) | static_cast<unsigned int>(v)) & 0xFFFFu;
        held += 6;
        if (held >= 8) {
            held -= 8;
            if (!put(static_cast<unsigned char>(bits >> held)))
                return false;
        }
    }
    return true;
}

} // namespace

void Base64Encode(const unsigned char* data, unsigned long n, char* out, bool pad) {
    char* p = out;
    EncodeTo(data, n, pad, [&p](char c) { *p++ = c; });
    *p = '\0';
}

std::string Base64Encode(const unsigned char* data, unsigned long n, bool pad) {
    std::string out;
    out.reserve((4 * n + 12) / 3);
    EncodeTo(data, n, pad, [&out](char c) { out.push_back(c); });
    return out;
}

std::string Base64Encode(const std::vector<unsigned char>& data, bool pad) {
    if (data.empty())
        return std::string();
    return Base64Encode(data.data(), data.size(), pad);
}

int Base64Decode(const char* text, unsigned char* out, unsigned long size) {
    // Reading always stays ahead of writing, so out may be text itself.
    if (!text || !out)
        return 0;
    unsigned long count = 0;
    const bool whole = DecodeTo(text, true, [&](unsigned char b) {
        if (count >= size)
            return false;
        out[count++] = b;
        return true;
    });
    return whole ? static_cast<int>(count) : 0;
}

std::vector<unsigned char> Base64Decode(const char* text) {
    std::vector<unsigned char> out;
    if (!text)
        return out;
    DecodeTo(text, false, [&out](unsigned char b) {
        out.push_back(b);
        return true;
    });
    return out;
}
