// Reading the first-character index of a US set.

#include "plugins/us/StreetBeginIndex.h"

#include "plugins/us/UsErrors.h"

#include <cstring>

namespace {

// The big-endian 16-bit value at a position counted in values, not bytes: index 3 reads bytes 6
// and 7.
unsigned Value16(const unsigned char* bytes, int index) {
    return static_cast<unsigned>(bytes[2 * index]) << 8 | bytes[2 * index + 1];
}

}  // namespace

int StreetBeginIndex::Open(const char* path, OpenPafType type, const char* mappingName, char* error,
                           size_t errorSize) {
    return oFile.Open(path, type, mappingName, error, errorSize);
}

int StreetBeginIndex::Check(int localityCount) {
    unsigned char header[kRecordSize];
    // The count is set only when the file is shorter than the header.
    int read = kRecordSize;
    if (int rc = oFile.Read(header, 0, kRecordSize, &read)) return rc;
    // Six bytes are compared so that the NUL after the magic counts too.
    if (read < 8 || std::memcmp(header, "QzFci", 6) != 0) return ERR_USARFDB_INVALID_FCI_1;
    if (Value16(header, 3) != 1) return ERR_USARFDB_FCI_VERSION;
    if (Value16(header, 4) != kRecordSize) return ERR_USARFDB_INVALID_FCI_2;
    // The header takes the room of one record: 3 localities need 4 x 72 = 288 bytes. The sum is
    // done in 64 bits so that a large count cannot overflow.
    if (static_cast<long long>(oFile.FileSize()) != static_cast<long long>(kRecordSize) * (localityCount + 1LL))
        return ERR_USARFDB_INVALID_FCI_SIZE;
    return 0;
}

int StreetBeginIndex::Range(int locality, int firstGroup, int slot, int& first, int& end) {
    first = end = 0;
    // Record 0 is the header, so localities start at 1.
    if (slot < 1 || slot > 35 || locality < 1 || locality > oFile.FileSize() / kRecordSize - 1)
        return ERR_USARFDB_INVALID_FCI_SIZE;
    unsigned char record[kRecordSize];
    if (int rc = oFile.Read(record, kRecordSize * locality, kRecordSize)) return rc;
    const int start = static_cast<int>(Value16(record, slot - 1));
    if (start == 0) return 0;
    int next = 0;
    // Value k belongs to slot k + 1, so this starts at the slot after the asked one and skips
    // characters without streets.
    for (int k = slot; k < kValues - 1 && next == 0; ++k) next = static_cast<int>(Value16(record, k));
    if (next == 0) next = static_cast<int>(Value16(record, kValues - 1)) + 1;
    // From 1-based positions to record numbers: start 4, next 9 and firstGroup 1000 give 1003 to
    // 1008, the end exclusive.
    first = start + firstGroup - 1;
    end = next + firstGroup - 1;
    return 0;
}
