#pragma once

// The first-character index "StreetBegin.fci" of a US set: for every
// locality, where among its groups the streets beginning with each of the
// characters "1" to "9" and "A" to "Z" start.
//
// Layout (big-endian): a 72-byte header, the magic "QzFci" and a NUL, the
// version (16 bits, 1), the record size (16 bits, 72) and the builder's names
// of the indexed database and field; then one 72-byte record per Locality
// record n at offset 72 x n: 36 unsigned 16-bit values. Value k - 1 (k from 1
// to 35) is the 1-based position, among the locality's groups, of the first
// group whose street name begins with the character of slot k (0 when none);
// value 35 is the locality's number of groups.

#include "common/files/MTFile.h"

#include <cstdint>

class StreetBeginIndex {
  public:
    static constexpr int kRecordSize = 72;
    static constexpr int kValues = 36;

    // Opens the file (the codes of MTFile::Open).
    int Open(const char* path, OpenPafType type, const char* mappingName, char* error, size_t errorSize);
    void Close() { oFile.Close(); }
    bool IsOpen() const { return oFile.IsOpen(); }

    // Checks the header and that the file holds exactly one record for each
    // of the localities: 0, 6701 (magic), 6700 (version), 6702 (record size),
    // 6704 (file size), or the code of a failed read.
    int Check(int localityCount);

    // The slot of a character: "1" to "9" give 1 to 9, "A" to "Z" 10 to 35,
    // anything else 0.
    static int Slot(char c) {
        if (c >= '1' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
        return 0;
    }

    // The groups of Locality record n whose street names begin with the
    // character of slot k (1 to 35), as first and end (exclusive) group record
    // numbers, the locality's groups starting at firstGroup; (0, 0) when there
    // are none. 0 or the code of a failed read.
    int Range(int locality, int firstGroup, int slot, int& first, int& end);

  private:
    MTFile oFile;
};
