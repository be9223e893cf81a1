// The operations this build does not offer yet, one line each: each answers
// a well-formed reply with ErrorCode 6408 "Functionality not implemented".
// An operation that gets built leaves this list for a file of its own.

#include "service/soap/NotBuilt.h"
#include "soapH.h"

// clang-format off

// clang-format on
