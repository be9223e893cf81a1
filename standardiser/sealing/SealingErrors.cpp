/*
 * Turns an error code into its enumerator's name. The results are string literals, so they stay
 * valid for the whole run and must not be freed.
 */
#include "standardiser/sealing/SealingErrors.h"

const char* SealingErrorMessage(int code) {
    switch (code) {
    case ERR_LZW_MEMORY_ALLOCATION: return "ERR_LZW_MEMORY_ALLOCATION";
    case ERR_LZW_EXPANSION: return "ERR_LZW_EXPANSION";
    case ERR_LZW_BAD_LENGTH: return "ERR_LZW_BAD_LENGTH";
    case ERR_LZW_BUFFER_TOO_SMALL: return "ERR_LZW_BUFFER_TOO_SMALL";
    case ERR_LZW_WRITE_EOF: return "ERR_LZW_WRITE_EOF";
    case ERR_LZW_WRITE: return "ERR_LZW_WRITE";
    case ERR_LZW_NO_BUFFER: return "ERR_LZW_NO_BUFFER";
    case ERR_CRYPT_INVALID_KEYSIZE: return "ERR_CRYPT_INVALID_KEYSIZE";
    case ERR_CRYPT_BAD_DATA: return "ERR_CRYPT_BAD_DATA";
    case ERR_CRYPT_BASE64_DECODE: return "ERR_CRYPT_BASE64_DECODE";
    case ERR_CRYPT_DECRYPT: return "ERR_CRYPT_DECRYPT";
    case ERR_CRYPT_INVALID_1: return "ERR_CRYPT_INVALID_1";
    case ERR_CRYPT_INVALID_2: return "ERR_CRYPT_INVALID_2";
    case ERR_CRYPT_INVALID_3: return "ERR_CRYPT_INVALID_3";
    case ERR_CRYPT_INVALID_4: return "ERR_CRYPT_INVALID_4";
    case ERR_CRYPT_INVALID_5: return "ERR_CRYPT_INVALID_5";
    case ERR_CRYPT_INVALID_6: return "ERR_CRYPT_INVALID_6";
    case ERR_CRYPT_INVALID_7: return "ERR_CRYPT_INVALID_7";
    // Reached by 0 (success) and by numbers without an enumerator, such as 11304, so callers must
    // test for null before printing. A new enumerator needs its own case or it ends up here too.
    default: return nullptr;
    }
}
