/*
 * Computes a CRC of 8 to 32 bits with one table lookup per byte. The constructor derives the mask,
 * the table and the start value once, and crctablefast afterwards only reads them.
 */
#include "common/checksums/CRC.h"

CRC::CRC(int order_, unsigned int polynomial, int direct_, unsigned int init, unsigned int xorout,
         int refin_, int refout_)
    : order(static_cast<unsigned int>(order_)),
      polynom(polynomial),
      direct(static_cast<unsigned int>(direct_)),
      crcinit(init),
      crcxor(xorout),
      refin(static_cast<unsigned int>(refin_)),
      refout(static_cast<unsigned int>(refout_)) {
    // (((1 << (order - 1)) - 1) << 1) | 1 avoids shifting by the full width at order 32.
    crcmask = (((1u << (order - 1)) - 1u) << 1) | 1u;
    crchighbit = 1u << (order - 1);

    // The table code reads crcmask and crchighbit, so both must be set before this call.
    generate_crc_table();

    unsigned int v = crcinit;
    if (direct) {
        crcinit_direct = v;
        // Runs the register backwards: with an odd polynomial, a low bit of 1 shows that the
        // polynomial was XORed in at that step.
        for (unsigned int i = 0; i < order; ++i) {
            if (v & 1u)
                v = ((v ^ polynom) >> 1) | crchighbit;
            else
                v >>= 1;
        }
        crcinit_nondirect = v;
    } else {
        crcinit_nondirect = v;
        // Clocks order zero bits through the register to get the direct form. For width 16 and
        // polynomial 0x1021, 0xFFFF becomes 0x1D0F.
        for (unsigned int i = 0; i < order; ++i) {
            const unsigned int bit = v & crchighbit;
            v <<= 1;
            if (bit)
                v ^= polynom;
        }
        crcinit_direct = v & crcmask;
    }
}

unsigned int CRC::reflect(unsigned int value, int bits) {
    unsigned int out = 0;
    for (int i = 0; i < bits; ++i) {
        if (value & (1u << i))
            out |= 1u << (bits - 1 - i);
    }
    return out;
}

void CRC::generate_crc_table() {
    for (unsigned int i = 0; i < 256; ++i) {
        unsigned int v = i;
        if (refin)
            v = reflect(v, 8);
        // Puts the byte at the top of the register; a width below 8 would make this shift count
        // wrap.
        v <<= order - 8;
        for (int j = 0; j < 8; ++j) {
            const unsigned int bit = v & crchighbit;
            v <<= 1;
            if (bit)
                v ^= polynom;
        }
        // Mirrored entries let the lookup shift right. For CRC-32, entry 0x80 ends up as
        // 0xEDB88320.
        if (refin)
            v = reflect(v, static_cast<int>(order));
        crctab[i] = v & crcmask;
    }
}

unsigned int CRC::crctablefast(const unsigned char* data, unsigned long len) const {
    unsigned int crc = crcinit_direct;
    if (refin)
        crc = reflect(crc, static_cast<int>(order));

    if (refin) {
        for (unsigned long i = 0; i < len; ++i)
            crc = (crc >> 8) ^ crctab[(crc ^ data[i]) & 0xFFu];
    } else {
        // For widths below 32, stale bits pile up above the register; the index mask and the final
        // crcmask discard them.
        for (unsigned long i = 0; i < len; ++i)
            crc = (crc << 8) ^ crctab[((crc >> (order - 8)) & 0xFFu) ^ data[i]];
    }

    // With refin the register is already mirrored, so it is turned only when the two flags differ.
    if ((refout != 0) != (refin != 0))
        crc = reflect(crc, static_cast<int>(order));
    crc ^= crcxor;
    return crc & crcmask;
}
