#include "common/text/CompactCodes.h"

#include <algorithm>

namespace {

unsigned SixBitCode(char c) { return (static_cast<unsigned char>(c) - 32u) & 63u; }

unsigned FiveBitCode(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u == 0) return 0;
  if (u >= '0' && u <= '9') return u - '0' + 1;
  if (u >= 'A' && u <= 'H') return u - 'A' + 11;
  switch (u) {
    case 'I': case 'J': return 19;
    case 'K': return 20;
    case 'L': return 21;
    case 'M': return 22;
    case 'N': return 23;
    case 'O': case 'Q': return 24;
    case 'P': return 25;
    case 'R': return 26;
    case 'S': return 27;
    case 'T': return 28;
    case 'U': case 'V': return 29;
    case 'W': return 30;
    default: return 31;
  }
}

// Packs fixed-width codes most significant bit first. Each output byte is
// assigned when packing enters it, so bits behind the last code are 0 and no
// old content survives. Stops at outSize bytes (the part of a code that fits
// is written) and returns outSize then; otherwise the number of bytes reached.
template <class CodeOf>
unsigned long Pack(char* out, unsigned long outSize, const char* in, unsigned long inLen, int width,
                   CodeOf codeOf) {
  if (inLen == 0 || outSize == 0) return 0;
  unsigned long byte = 0;
  int used = 0;  // bits already used in out[byte]
  out[0] = 0;
  for (unsigned long i = 0; i < inLen; ++i) {
    const unsigned code = codeOf(in[i]);
    int left = width;
    while (left > 0) {
      if (used == 8) {
        if (++byte >= outSize) return outSize;
        out[byte] = 0;
        used = 0;
      }
      const int take = std::min(8 - used, left);
      const unsigned bits = (code >> (left - take)) & ((1u << take) - 1u);
      out[byte] = static_cast<char>(static_cast<unsigned char>(out[byte]) | (bits << (8 - used - take)));
      used += take;
      left -= take;
    }
  }
  return byte + 1;
}

}  // namespace

unsigned long Compress6(char* out, unsigned long outSize, const char* in, unsigned long inLen) {
  if (outSize == 0) return 0;
  out[0] = 0;
  return Pack(out, outSize, in, inLen, 6, SixBitCode);
}

void Decompress6(char* out, const char* in, int n) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
  unsigned long bit = 0;
  for (int i = 0; i < n; ++i) {
    unsigned code = 0;
    for (int k = 0; k < 6; ++k, ++bit) code = (code << 1) | ((p[bit / 8] >> (7 - bit % 8)) & 1u);
    out[i] = static_cast<char>(code + 32);
  }
}

unsigned CharToSixBits(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= '!' && u <= '_') ? u - 32u : 0u;
}

unsigned long Compress5(char* out, unsigned long outSize, const char* in, unsigned long inLen) {
  return Pack(out, outSize, in, inLen, 5, FiveBitCode);
}
