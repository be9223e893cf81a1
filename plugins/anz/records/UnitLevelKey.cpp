#include "plugins/anz/records/UnitLevelKey.h"

#include <cstring>

#include "common/text/CompactCodes.h"

void MakeUnitLevelKey(unsigned char* key, const char* number, unsigned long houseNumber, const char* streetName) {
    std::memset(key, 0, 7);
    // The first five characters; a shorter number codes its missing ones as 0.
    char text[5] = {};
    for (int i = 0; i < 5 && number[i]; ++i) text[i] = number[i];
    char packed[4] = {};
    Compress5(packed, sizeof packed, text, 5);  // bits 55..31
    std::memcpy(key, packed, 4);
    const unsigned long house = houseNumber & 0x1FFFF;
    key[3] = static_cast<unsigned char>((key[3] & 0x80) | ((house >> 10) & 0x7F));
    key[4] = static_cast<unsigned char>((house >> 2) & 0xFF);
    key[5] = static_cast<unsigned char>((house & 3) << 6);
    if (streetName[0]) {
        key[5] |= static_cast<unsigned char>(CharToSixBits(streetName[0]));
        key[6] = static_cast<unsigned char>(streetName[1]);
    }
}
