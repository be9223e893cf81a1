// The operations this build does not offer yet, one line each: each answers
// a well-formed reply with ErrorCode 6408 "Functionality not implemented".
// An operation that gets built leaves this list for a file of its own.

#include "service/soap/NotBuilt.h"
#include "soapH.h"

// clang-format off

int ns1__RefreshModules(struct soap* soap, char*, struct ArrayOfNameValuePair*, struct ns1__RefreshModulesResult& result) { return AnswerNotBuilt(soap, result); }
int ns1__HeartBeat(struct soap* soap, struct ns1__StringResult& result) { return AnswerNotBuilt(soap, result); }
int ns1__MatchRecord(struct soap* soap, char*, wchar_t*, struct ArrayOfNameValuePair*, struct ns1__MatchRecordResult& result) { return AnswerNotBuilt(soap, result); }
int ns1__BatchMatch(struct soap* soap, char*, struct ArrayOfstring_*, struct ArrayOfNameValuePair*, struct ns1__BatchMatchResult& result) { return AnswerNotBuilt(soap, result); }
int ns1__StandardiseAndWrite(struct soap* soap, char*, wchar_t*, struct ArrayOfNameValuePair*, struct ns1__StandardiseAndWriteResult& result) { return AnswerNotBuilt(soap, result); }
int ns1__SearchOne(struct soap* soap, wchar_t*, wchar_t*, struct ArrayOfNameValuePair_*, struct ns1__SearchOneResult& result) { return AnswerNotBuilt(soap, result); }
int ns1__GenerateToken(struct soap* soap, char*, char*, int, char*, char*, struct ns1__GenerateTokenResult& result) { return AnswerNotBuilt(soap, result); }
int ns2__RefreshModules(struct soap* soap, char*, struct ns2__NameValueArray*, struct ns2__RefreshModulesResult& result) { return AnswerNotBuilt(soap, result); }
int ns2__HeartBeat(struct soap* soap, struct ns2__StringResult& result) { return AnswerNotBuilt(soap, result); }
int ns2__MatchRecord(struct soap* soap, char*, wchar_t*, struct ns2__NameValueArray*, struct ns2__MatchRecordResult& result) { return AnswerNotBuilt(soap, result); }
int ns2__BatchMatch(struct soap* soap, char*, struct ns2__StringArray_*, struct ns2__NameValueArray*, struct ns2__BatchMatchResult& result) { return AnswerNotBuilt(soap, result); }
int ns2__StandardiseAndWrite(struct soap* soap, char*, wchar_t*, struct ns2__NameValueArray*, struct ns2__StandardiseAndWriteResult& result) { return AnswerNotBuilt(soap, result); }
int ns2__SearchOne(struct soap* soap, wchar_t*, wchar_t*, struct ns2__NameValueArray_*, struct ns2__SearchOneResult& result) { return AnswerNotBuilt(soap, result); }
int ns2__GenerateToken(struct soap* soap, char*, char*, int, char*, char*, struct ns2__GenerateTokenResult& result) { return AnswerNotBuilt(soap, result); }
int ns2__ServerParticipateRequest(struct soap* soap, struct ns2__ServerUrls*, char*, bool, bool, struct ns2__NameValueArray*, struct ns2__ServerParticipateResult& result) { return AnswerNotBuilt(soap, result); }
int ns2__GetServerList(struct soap* soap, struct ns2__StringArray*, struct ns2__NameValueArray*, struct ns2__GetServerListResult& result) { return AnswerNotBuilt(soap, result); }
// clang-format on
