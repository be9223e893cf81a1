#pragma once

// Table-driven cyclic redundancy check with its model given as constructor
// parameters (width, polynomial, initial value and its form, final XOR and the
// two bit reflections). The whole system uses it as CRC-32 of ISO-HDLC (zip,
// PNG): CRC(32, 0x04C11DB7, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1).
//
// The object keeps no running state: one object computes any number of
// independent checksums and may serve several threads at once.
class CRC {
public:
    // order is the width in bits, 8 to 32; direct is nonzero when init is the
    // register's initial value, 0 when it is given in the augmented form.
    CRC(int order, unsigned int polynomial, int direct, unsigned int init, unsigned int xorout,
        int refin, int refout);

    // The checksum of len bytes, passed as one block.
    unsigned int crctablefast(const unsigned char* data, unsigned long len) const;

    // The low `bits` bits of value in reverse order; higher bits are dropped.
    static unsigned int reflect(unsigned int value, int bits);

private:
    void generate_crc_table();

    unsigned int order;
    unsigned int polynom;
    unsigned int direct;
    unsigned int crcinit;
    unsigned int crcxor;
    unsigned int refin;
    unsigned int refout;
    unsigned int crcmask;
    unsigned int crchighbit;
    unsigned int crcinit_direct;
    unsigned int crcinit_nondirect;
    unsigned int crctab[256];
};
