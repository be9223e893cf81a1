/*
 * Holds the state and BSP tables and the small lookups over them. A state travels as its index
 * into s_States: StateToNumber turns text into that index, NumberToState turns it back, and
 * s_BspState gives it for a BSP. The lookups keep no state of their own and write only to the
 * caller's buffer.
 */
#include "reports/spec/ReportStates.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

// The order is fixed by the numbers in s_BspState and by kStateNSW and kStateACT: BSP 22 holds 2,
// which is VIC here. The empty last entry ends the search in StateToNumber.
const char* const s_States[9] = {"NT", "NSW", "VIC", "QLD", "SA", "WA", "TAS", "ACT", ""};

// BSP 1 NT, 2 QLD, 3-18 NSW, 19 ACT, 20-21 NSW, 22-34 VIC, 35-44 QLD,
// 45-48 SA, 49-53 WA, 54 TAS.
const int32_t s_BspState[55] = {
    0,                                               // no BSP
    0,                                               // 1
    3,                                               // 2
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 3-18
    7,                                               // 19
    1, 1,                                            // 20-21
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,           // 22-34
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3,                    // 35-44
    4, 4, 4, 4,                                      // 45-48
    5, 5, 5, 5, 5,                                   // 49-53
    6,                                               // 54
};

namespace {

struct ReportError {
    int code;
    const char* name;
};

// The entry with a null name ends the table, so new codes go above it.
const ReportError s_ReportErrors[] = {
    {ERR_RAZIVAROZU_OUTOFMEMORY, "ERR_RAZIVAROZU_OUTOFMEMORY"},
    {ERR_RAZIVAROZU_NO_FILE, "ERR_RAZIVAROZU_NO_FILE"},
    {ERR_RAZIVAROZU_OPEN_FILE, "ERR_RAZIVAROZU_OPEN_FILE"},
    {ERR_RAZIVAROZU_OPEN_SORT_FILE, "ERR_RAZIVAROZU_OPEN_SORT_FILE"},
    {ERR_RAZIVAROZU_OPEN_OUTPUT_FILE, "ERR_RAZIVAROZU_OPEN_OUTPUT_FILE"},
    {ERR_RAZIVAROZU_DELETE_FILE, "ERR_RAZIVAROZU_DELETE_FILE"},
    {ERR_RAZIVAROZU_NO_RECORD_LENGTH, "ERR_RAZIVAROZU_NO_RECORD_LENGTH"},
    {ERR_RAZIVAROZU_NO_DPIDFIELD, "ERR_RAZIVAROZU_NO_DPIDFIELD"},
    {ERR_RAZIVAROZU_READ_FILE, "ERR_RAZIVAROZU_READ_FILE"},
    {ERR_RAZIVAROZU_WRITE_FILE, "ERR_RAZIVAROZU_WRITE_FILE"},
    {ERR_RAZIVAROZU_RENAME_FILE, "ERR_RAZIVAROZU_RENAME_FILE"},
    {ERR_RAZIVAROZU_USER_CANCELLED, "ERR_RAZIVAROZU_USER_CANCELLED"},
    {ERR_RAZIVAROZU_CREATE_DIRECTORY, "ERR_RAZIVAROZU_CREATE_DIRECTORY"},
    {0, nullptr},
};

}  // namespace

// Only the last two digits of n are used: 7 gives "07.tmp" and 64 gives "64.tmp". No separator is
// added, so outputDirectory has to bring its own.
char* MakeTempFileName(char* buffer, int n, const char* outputDirectory) {
    std::sprintf(buffer, "%s%d%d.tmp", outputDirectory ? outputDirectory : "", (n / 10) % 10, n % 10);
    return buffer;
}

int StateToNumber(const char* text) {
    if (!text) return -1;
    // Stops before the empty entry, so an empty text gives -1 and not 8.
    for (int i = 0; s_States[i][0]; ++i)
        if (strcasecmp(text, s_States[i]) == 0) return i;
    return -1;
}

// Never returns null, so callers can test the first character.
const char* NumberToState(int state) { return state >= 0 && state < kStateCount ? s_States[state] : ""; }

void LookupReportError(int code, char* buffer) {
    buffer[0] = 0;
    // Ends on the null name, not on the code, so code 0 finds nothing and leaves "".
    for (const ReportError* e = s_ReportErrors; e->name; ++e)
        if (e->code == code) {
            std::strcpy(buffer, e->name);
            return;
        }
}
