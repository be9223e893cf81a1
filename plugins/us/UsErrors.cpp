// The texts of the US plug-in's codes.

#include "plugins/us/UsErrors.h"

namespace {

// Names the US codes itself and leaves the others to the shared texts; GetErrorDesc then has
// CopyErrorText cut the text to the caller's buffer.
const char* UsErrorText(int code) {
    switch (code) {
        case ERR_USARFDB_FCI_VERSION: return "ERR_USARFDB_FCI_VERSION";
        case ERR_USARFDB_INVALID_FCI_1: return "ERR_USARFDB_INVALID_FCI_1";
        case ERR_USARFDB_INVALID_FCI_2: return "ERR_USARFDB_INVALID_FCI_2";
        case ERR_USARFDB_INVALID_FCI_SIZE: return "ERR_USARFDB_INVALID_FCI_SIZE";
        case ERR_USARFDB_INDEX_NOT_OPEN: return "ERR_USARFDB_INDEX_NOT_OPEN";
        case ERR_USARFDB_OLD_INDEX: return "ERR_USARFDB_OLD_INDEX";
        default: return SharedArfErrorText(code);
    }
}

}  // namespace

int GetErrorDesc(char* out, int code, int size) {
    const char* text = UsErrorText(code);
    // A null text is replaced here, so the copy gets an empty string instead.
    return CopyErrorText(text ? text : "", out, size, code);
}
