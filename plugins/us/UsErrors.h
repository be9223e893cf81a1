#pragma once

// Result codes of the United States plug-in (the codes it shares with the
// United Kingdom plug-in are in plugins/us/shared/ArfErrors.h) and their texts.

#include "plugins/us/shared/ArfErrors.h"

enum UsArfError {
    ERR_USARFDB_FCI_VERSION = 6700,       // StreetBegin.fci of another version
    ERR_USARFDB_INVALID_FCI_1 = 6701,     // StreetBegin.fci without its magic
    ERR_USARFDB_INVALID_FCI_2 = 6702,     // StreetBegin.fci with another record size
    ERR_USARFDB_INVALID_FCI_SIZE = 6704,  // StreetBegin.fci not sized for the localities
    ERR_USARFDB_INDEX_NOT_OPEN = 6705,    // a range by first character without StreetBegin.fci
    ERR_USARFDB_OLD_INDEX = 6706,         // ZipStreet.hin of the old street coding
};

// Copies the text of a code into out, cut to size - 1 characters (size at
// least 1); an unknown code gives the empty text. Returns the code.
int GetErrorDesc(char* out, int code, int size);
