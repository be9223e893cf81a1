#pragma once

// The tables every part of the report code shares: the Australian states as
// the reports number them, the state of each barcode sort plan (BSP), the
// names of a report run's temporary files and the error codes of a run.

#include <cstdint>

// A state is carried as its index into s_States (-1 for none).
extern const char* const s_States[9];
// The state index of each BSP 1-54; entry 0 stands for no BSP.
extern const int32_t s_BspState[55];

inline constexpr int kBspCount = 54;
inline constexpr int kStateCount = 8;
inline constexpr int kStateNSW = 1;
inline constexpr int kStateACT = 7;

// Temporary files of a run: 00-53 barcoded records by BSP - 1, 54-61 records
// without a DPID by state, 62 those without a known state, 63 the resorted data
// file, 64 the lines counted nowhere (carried into the resorted file last).
inline constexpr int kTempNoDpid = 54;
inline constexpr int kTempUnknownState = 62;
inline constexpr int kTempResort = 63;
inline constexpr int kTempUncounted = 64;

// Error codes of a report run.
inline constexpr int ERR_RAZIVAROZU_OUTOFMEMORY = 11101;
inline constexpr int ERR_RAZIVAROZU_NO_FILE = 11102;
inline constexpr int ERR_RAZIVAROZU_OPEN_FILE = 11103;
inline constexpr int ERR_RAZIVAROZU_OPEN_SORT_FILE = 11104;
inline constexpr int ERR_RAZIVAROZU_OPEN_OUTPUT_FILE = 11105;
inline constexpr int ERR_RAZIVAROZU_DELETE_FILE = 11106;
inline constexpr int ERR_RAZIVAROZU_NO_RECORD_LENGTH = 11107;
inline constexpr int ERR_RAZIVAROZU_NO_DPIDFIELD = 11108;
inline constexpr int ERR_RAZIVAROZU_READ_FILE = 11109;
inline constexpr int ERR_RAZIVAROZU_WRITE_FILE = 11110;
inline constexpr int ERR_RAZIVAROZU_RENAME_FILE = 11111;
inline constexpr int ERR_RAZIVAROZU_USER_CANCELLED = 11112;
inline constexpr int ERR_RAZIVAROZU_CREATE_DIRECTORY = 11113;

// Writes directory + the two digits of n + ".tmp" into buffer (at least the
// directory's length + 7 bytes) and returns it.
char* MakeTempFileName(char* buffer, int n, const char* outputDirectory);
// Index of the state whose abbreviation equals the text without regard to
// case; -1 when none does (no trimming).
int StateToNumber(const char* text);
// Abbreviation of a state index 0-7; "" for any other value.
const char* NumberToState(int state);
// The name of a run's error code into buffer (at least 32 bytes); "" for a
// code not in the run's table.
void LookupReportError(int code, char* buffer);
