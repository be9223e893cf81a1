// The shared codes' texts and the copies into caller buffers.

#include "plugins/us/shared/ArfErrors.h"

#include <algorithm>
#include <cstring>

// Gives the shared codes their texts and copies texts out under two rules: an error text is cut to
// fit, while a result is copied whole or not at all. PendingResult builds on the second rule:
// Deliver keeps a text that did not fit, and DeliverKept offers it again until it fits or Forget
// drops it.
const char* SharedArfErrorText(int code) {
    switch (code) {
        case ERR_ARF_FIELD_NOT_FOUND: return "ERR_ARF_FIELD_NOT_FOUND";
        case ERR_ARF_NOT_IMPLEMENTED: return "ERR_ARF_NOT_IMPLEMENTED";
        case ERR_ARF_NOT_YET_IMPLEMENTED: return "ERR_ARF_NOT_YET_IMPLEMENTED";
        case ERR_ARF_NOT_OPEN: return "ERR_ARF_NOT_OPEN";
        case ERR_ARF_BUFFER_TOO_SMALL: return "ERR_ARF_BUFFER_TOO_SMALL";
        case ERR_ARF_OUT_OF_MEMORY: return "ERR_ARF_OUT_OF_MEMORY";
        case ERR_ARF_VERSION_OPEN: return "Cannot open PAF.ver";
        case ERR_ARF_VERSION_INVALID: return "Invalid Version File";
        case ERR_ARF_VERSION_COUNTS: return "Version File Invalid";
        case ERR_ARF_INDEX_MISSING: return "Index file missing";
        default: return nullptr;
    }
}

int CopyErrorText(const char* text, char* output, int size, int code) {
    if (!output || size < 1) return code;
    // A null text counts as empty. With size 5, "Invalid" becomes "Inva" and its NUL.
    const size_t n = std::min(std::strlen(text ? text : ""), static_cast<size_t>(size - 1));
    if (n) std::memcpy(output, text, n);
    output[n] = 0;
    return code;
}

int CopyResultString(const std::string& text, char* output, int size) {
    if (!output || size < 1 || text.size() >= static_cast<size_t>(size)) return ERR_ARF_BUFFER_TOO_SMALL;
    std::memcpy(output, text.c_str(), text.size() + 1);
    return 0;
}

int PendingResult::Deliver(const std::string& text, char* output, int size) {
    const int rc = CopyResultString(text, output, size);
    bHeld = rc == ERR_ARF_BUFFER_TOO_SMALL;
    if (bHeld) sText = text;
    return rc;
}

bool PendingResult::DeliverKept(char* output, int size, int& rc) {
    // False leaves rc and the buffer untouched, which tells the caller to go on to the next entry.
    if (!bHeld) return false;
    rc = CopyResultString(sText, output, size);
    bHeld = rc == ERR_ARF_BUFFER_TOO_SMALL;
    return true;
}
