#pragma once

// Codes of the standardiser library's frame and exports, and the message
// table that turns any code the library returns into its text.

inline constexpr int ERR_STAN32_TOOMANY_STANS = 1100;
inline constexpr int ERR_STAN32_INVALID_ARG = 1101;
inline constexpr int ERR_STAN32_INVALID_ID = 1102;
inline constexpr int ERR_STAN32_INVALID_PROPERTY = 1106;
inline constexpr int ERR_STAN32_NOTINITIALIZED = 1107;
inline constexpr int ERR_STAN32_NOT_VIA_SOCKETS = 1108;
inline constexpr int ERR_STAN32_OUTPUT_FIELDS_CHANGED = 1109;
inline constexpr int ERR_STAN32_SYSTEM_INVALID_ID = 1110;
inline constexpr int ERR_STAN32_TIMEDOUT = 1111;
inline constexpr int ERR_STAN32_ID_ALREADY_IN_USE = 1112;
inline constexpr int ERR_STAN32_SYSTEM_NO_GRAMMAR = 1113;
inline constexpr int ERR_STAN32_CHAR_CONVERSION = 1114;
inline constexpr int ERR_STAN32_VALUE_TOO_LONG = 1115;  // a value does not fit the caller's buffer (no text)

inline constexpr int ERR_TLS_OUT_OF_MEMORY = 1610;
inline constexpr int ERR_TLS_ALLOC = 1611;
inline constexpr int ERR_TLS_GET_VALUE = 1612;
inline constexpr int ERR_TLS_SET_VALUE = 1613;

inline constexpr int ERR_STAN_NO_MEMORY = 113;  // memory exhausted (no text)

// The text of a code; "" for a code without one. Never null.
const char* StanErrorText(int code);

// True for the socket families 4200-4208, 4500-4504 and 4550-4556, whose texts
// are always made locally.
bool IsSocketErrorCode(int code);
