// The operations this build does not offer yet, one line each: each answers
// a well-formed reply with ErrorCode 6408 "Functionality not implemented".
// An operation that gets built leaves this list for a file of its own.

#include "service/soap/NotBuilt.h"
#include "soapH.h"

// clang-format off

int ns2__ServerParticipateRequest(struct soap* soap, struct ns2__ServerUrls*, char*, bool, bool, struct ns2__NameValueArray*, struct ns2__ServerParticipateResult& result) { return AnswerNotBuilt(soap, result); }
int ns2__GetServerList(struct soap* soap, struct ns2__StringArray*, struct ns2__NameValueArray*, struct ns2__GetServerListResult& result) { return AnswerNotBuilt(soap, result); }
// clang-format on
