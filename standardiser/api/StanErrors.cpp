/*
 * Turns error codes into text and tells the socket codes from the rest. StanErrorText asks the
 * grammar, sealing and socket tables in that order, takes the first answer that is not null, and
 * only then scans the table kept here. StanErrors.h promises a text that is never null, so the
 * search ends in an empty string. IsSocketErrorCode is a separate range test, which
 * stanGetErrorMessage uses to decide whether a text is made locally or asked of the server.
 */
#include "standardiser/api/StanErrors.h"

#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/net/SocketErrors.h"
#include "standardiser/sealing/SealingErrors.h"

namespace {

struct CodeText {
    int iCode;
    const char* sText;
};

// Every code above the grammar range that has a text.
const CodeText kTexts[] = {
    {1001, "ERR_TOO_MANY_GRAMMAR_FILES"},
    {1002, "ERR_INVALID_GRAMMAR_ID"},
    {1003, "ERR_INVALID_GRAMMAR_REF"},
    {1004, "ERR_OPENGRAMMAR"},
    {1100, "ERR_STAN32_TOOMANY_STANS"},
    {1101, "ERR_STAN32_INVALID_ARG"},
    {1102, "ERR_STAN32_INVALID_ID"},
    {1106, "ERR_STAN32_INVALID_PROPERTY"},
    {1107, "ERR_STAN32_NOTINITIALIZED"},
    {1108, "Functionality not available via sockets"},
    {1109, "ERR_STAN32_OUTPUT_FIELDS_CHANGED"},
    {1110, "ERR_STAN32_SYSTEM_INVALID_ID"},
    {1111, "ERR_STAN32_TIMEDOUT"},
    {1112, "ERR_STAN32_ID_ALREADY_IN_USE"},
    {1113, "ERR_STAN32_SYSTEM_NO_GRAMMAR"},
    {1114, "ERR_STAN32_CHAR_CONVERSION"},
    {1300, "ERR_REGISTRY_KEYVALUE_TOOBIG"},
    {1301, "ERR_REGISTRY_NO_CONFIG_FILE"},
    {1302, "ERR_REGISTRY_KEY_NOT_FOUND"},
    {1303, "ERR_REGISTRY_OPEN"},
    {1304, "ERR_OUTOFMEMORY"},
    {1305, "ERR_REGISTRY_NON_ADMIN_ACCESS"},
    {1610, "ERR_TLS_OUT_OF_MEMORY"},
    {1611, "ERR_TLS_ALLOC"},
    {1612, "ERR_TLS_GET_VALUE"},
    {1613, "ERR_TLS_SET_VALUE"},
    {4600, "ERR_TST_OUTOFMEMORY"},
    {4601, "ERR_TST_EMPTY"},
    {4602, "ERR_TST_OPEN_FILE_WRITE"},
    {4603, "ERR_TST_OPEN_FILE_READ"},
    {4604, "ERR_TST_FILE_READ"},
    {4605, "ERR_TST_FILE_INVALID"},
    {4611, "ERR_TST_FILE_INVALID1"},
    {4612, "ERR_TST_FILE_INVALID2"},
    {4700, "ERR_CICS_OUTOFMEMORY"},
    {4701, "ERR_CICS_READQ_TS"},
    {4702, "ERR_CICS_WRITEQ_TS"},
    {4703, "ERR_CICS_DELETEQ_TS"},
    {4704, "ERR_CICS_STARTBR"},
    {4705, "ERR_CICS_READNEXT"},
    {4706, "ERR_CICS_ENDBR"},
    {4707, "ERR_CICS_NOT_SUPPORTED"},
};

}  // namespace

const char* StanErrorText(int code) {
    if (const char* t = GrammarErrorText(code)) return t;
    if (const char* t = SealingErrorMessage(code)) return t;
    if (const char* t = SocketErrorText(code)) return t;
    // A linear scan, so the order of kTexts does not matter unless a code is entered twice; then
    // the first entry wins.
    for (const CodeText& t : kTexts)
        if (t.iCode == code) return t.sText;
    // Callers such as CopyCut and the message builder take this result as a plain C string.
    return "";
}

bool IsSocketErrorCode(int code) {
    // Both ends of each range belong to it: 4208 is a socket code, 4209 is not.
    return (code >= 4200 && code <= 4208) || (code >= 4500 && code <= 4504) || (code >= 4550 && code <= 4556);
}
