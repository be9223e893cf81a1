#pragma once
// Codes of the address-file library libwendle. Codes of a plug-in pass through
// unchanged; pafGetErrorDescription gives the text of every code.

inline constexpr int ERR_PAF_BUFFER_TOO_SMALL_PLUGIN = 601;  // the plug-ins' buffer code

inline constexpr int ERR_PAF_NOT_INITIALISED = 6400;
inline constexpr int ERR_PAF_TLSGETVALUE = 6401;
inline constexpr int ERR_PAF_TLSSETVALUE = 6402;
inline constexpr int ERR_PAF_TLSALLOC = 6403;
inline constexpr int ERR_PAF_OUTOFMEMORY = 6404;
inline constexpr int ERR_PAF_INVALID_ID = 6405;
inline constexpr int ERR_PAF_BUFFER_TOO_SMALL = 6406;
inline constexpr int ERR_PAF_NOT_IMPLEMENTED = 6408;
inline constexpr int ERR_PAF_TIMED_OUT = 6409;
inline constexpr int ERR_PAF_HAVE_FINDPAF = 6410;
inline constexpr int ERR_PAF_NO_FINDPAF = 6411;
inline constexpr int ERR_PAF_ID_IN_USE = 6412;
inline constexpr int ERR_PAF_FILES_NOT_OPEN = 6413;
inline constexpr int ERR_QZARF_SYSTEM_ERROR_1 = 6414;
inline constexpr int ERR_QZARF_BARCODE = 6415;

inline constexpr int ERR_QZARF_DEFAULT_ARF_NOT_AU = 6493;
inline constexpr int ERR_QZARF_SYSTEM_1 = 6494;
inline constexpr int ERR_QZARF_OPEN_FILE = 6495;
inline constexpr int ERR_QZARF_OUTOFMEMORY = 6496;
inline constexpr int ERR_QZARF_UNKNOWN_COUNTRY = 6497;
inline constexpr int ERR_QZARF_NO_CONFIGURATION = 6498;
inline constexpr int ERR_QZARF_NOT_INSTALLED = 6499;
