// Names of the geocode file's code tables and the header's check helpers.

#include "datafiles/geocode/GifFormat.h"

#include "common/checksums/CRC.h"

namespace {

const char* NameOf(const char* const* names, int count, int code) {
    return code >= 1 && code <= count ? names[code - 1] : "";
}

}  // namespace

const char* GifFieldTypeName(int type) {
    static const char* const names[] = {"Int",      "SignedInt",   "FixedFloat",   "SignedFixedFloat", "Float",
                                        "AlphaNum", "NumAlpha",    "VarAlphaNum",  "VarNumAlpha",      "PhoneNumList",
                                        "VarNumAlpha2", "Char",    "VarChar"};
    return NameOf(names, 13, type);
}

const char* AggregateFunctionName(int aggregate) {
    static const char* const names[] = {"Unique", "Highest", "Lowest", "Average",      "First",  "Last",
                                        "Sum",    "List",    "NearlyUnique", "Common", "Calculated"};
    return NameOf(names, 11, aggregate);
}

const char* AllowDumpLevelName(int level) {
    static const char* const names[] = {"None",   "PrimaryPoint",   "AmbiguousPoint", "UpDownPoint",      "Corner",
                                        "Group",  "AmbiguousGroup", "Locality",       "AmbiguousLocality", "All"};
    return NameOf(names, 10, level);
}

const char* ArfFileLevelName(int level) {
    static const char* const names[] = {"Point", "Group", "Locality"};
    return NameOf(names, 3, level);
}

int BytesForValue(uint64_t x) {
    int n = 1;
    while (n < 8 && (x >> (8 * n)) != 0) ++n;
    return n;
}

uint32_t XorWords(const unsigned char* bytes, size_t length) {
    uint32_t x = 0;
    for (size_t i = 0; i + 4 <= length; i += 4)
        x ^= static_cast<uint32_t>(bytes[i]) << 24 | static_cast<uint32_t>(bytes[i + 1]) << 16 |
             static_cast<uint32_t>(bytes[i + 2]) << 8 | bytes[i + 3];
    return x;
}

uint32_t GifHeaderCrc(const unsigned char* bytes, size_t length) {
    static const CRC crc(32, 0x04C11DB7, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1);
    return crc.crctablefast(bytes, length);
}
