#pragma once

// The version file "PAF.ver" of an AU/NZ reference-file directory: the data
// release, the record counts the files must have, the format flags of the
// compressed records, the database name, and the size and CRC-32 of each
// binary file of the set.

#include <cstdint>

#include "plugins/anz/records/ArfFiles.h"

enum DatabaseKind { DatabaseOther = 0, DatabaseAuPaf = 1, DatabaseGnaf = 2, DatabaseNzPaf = 3, DatabaseCnar = 4 };

// ArfFormat bits.
inline constexpr int ArfFormatWideLocalityNumbers = 2;  // 3-byte locality and synonym numbers
inline constexpr int ArfFormatNzLayout = 4;             // New Zealand locality layout and lobby index

class PafVersionFile {
public:
    int cycle;
    int release;
    int status;  // 0 read; else the failure; 633 after Clear
    int ArfFormat;
    int Localities;
    int Groups;
    int Synonyms;
    int Points;
    char DatabaseName[64];
    int fileSizes[kArfFileCount];
    uint32_t fileCrcs[kArfFileCount];
    int databaseKind;

    PafVersionFile() { Clear(); }
    void Clear();
    // Reads "PAF.ver" of the directory; the outcome is the status. With log,
    // a failure is reported through LogArfError.
    void ReadVersionFile(const char* directory, bool log);
    // Applies the lines of a version file's text (at most 4000 bytes).
    void ParseText(const char* text);
    bool OkToOpen() const { return status == 0; }
};

// "NZ", "NewZealand" or "New Zealand" at the start of a database name, any case.
bool IsNzDatabaseName(const char* name);
