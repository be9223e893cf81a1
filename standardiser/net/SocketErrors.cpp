/*
 * Maps socket error codes to fixed texts by a linear search of one constant table.
 */
#include "standardiser/net/SocketErrors.h"

namespace {

struct CodeText {
    int iCode;
    const char* sText;
};

const CodeText kTexts[] = {
    {4200, "Socket call"},
    {4201, "set socket option"},
    {4202, "socket bind"},
    {4203, "socket listen"},
    {4204, "socket connect"},
    {4205, "unknown socket host"},
    {4206, "unknown socket service"},
    {4207, "socket timed out"},
    {4208, "socket select"},
    {4500, "ERR_SOCSVR_CALL_NOT_RECOGNISED"},
    {4501, "ERR_SOCSVR_ACCEPT"},
    {4502, "ERR_SOCSVR_INPUT_TOO_LONG"},
    {4503, "ERR_SOCSVR_CREATE_THREAD"},
    {4504, "ERR_SOCSVR_THREAD_LIMIT"},
    {4550, "ERR_SOC_READLINE"},
    {4551, "ERR_SOC_SEND"},
    {4555, "ERR_SOC_RESPONSE_TOO_LONG"},
    {4556, "ERR_SOC_BROKEN"},
};

}  // namespace

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed. Callers must test for null before they print it.
const char* SocketErrorText(int code) {
    for (const CodeText& t : kTexts)
        if (t.iCode == code) return t.sText;
    return nullptr;
}
