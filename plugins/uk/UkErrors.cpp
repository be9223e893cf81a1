// The texts of the UK plug-in's codes.

#include "plugins/uk/UkErrors.h"

namespace {

const char* UkErrorText(int code) {
    switch (code) {
        case ERR_UKARF_SYSTEM1: return "ERR_UKARF_SYSTEM1";
        case ERR_UKARF_NOT_YET_IMPLEMENTED: return "ERR_UKARF_NOT_YET_IMPLEMENTED";
        case ERR_UKARF_SYSTEM2: return "ERR_UKARF_SYSTEM2";
        default: return SharedArfErrorText(code);
    }
}

}  // namespace

int GetErrorDesc(char* out, int code, int size) {
    const char* text = UkErrorText(code);
    return CopyErrorText(text ? text : "", out, size, code);
}
