#pragma once

// Result codes of the United Kingdom plug-in (the codes it shares with the
// United States plug-in are in plugins/us/shared/ArfErrors.h) and their texts.

#include "plugins/us/shared/ArfErrors.h"

enum UkArfError {
    ERR_UKARF_SYSTEM1 = 6801,
    ERR_UKARF_NOT_YET_IMPLEMENTED = 6802,
    ERR_UKARF_SYSTEM2 = 6803,  // a name index that the set does not have
};

// Copies the text of a code into out, cut to size - 1 characters (size at
// least 1); an unknown code gives the empty text. Returns the code.
int GetErrorDesc(char* out, int code, int size);
