#pragma once

// The reply of an operation that this build of the service does not offer
// yet: a well-formed reply whose ErrorCode is 6408 and ErrorString
// "Functionality not implemented" (never a SOAP fault).

#include "soapH.h"

inline constexpr int kNotBuiltCode = 6408;
inline constexpr const char* kNotBuiltText = "Functionality not implemented";

template <class Reply>
int AnswerNotBuilt(struct soap* soap, Reply& reply) {
    if constexpr (requires { reply.ErrorCode; }) reply.ErrorCode = kNotBuiltCode;
    reply.ErrorString = soap_strdup(soap, kNotBuiltText);
    return SOAP_OK;
}
