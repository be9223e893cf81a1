#pragma once

// JSON replies and refusals shared by the faces that answer only in JSON (the
// web UI, the upload batch and the REST batch standardising): the reply
// writer, the error body {"error":{"code":N,"message":"M"}} with or without a
// request-log record, and the credential checks of a batch request.

#include <string>

#include "service/auth/UserInfo.h"

struct soap;

// Sends a whole reply (content type "application/json" when none is given); 0.
int SendUiReply(struct soap* soap, const std::string& body, int status, const char* contentType = nullptr);
int SendJsonReply(struct soap* soap, const std::string& body, int status);
std::string JsonErrorBody(int code, const std::string& message);
// The error reply, not logged.
int ReplyUiError(struct soap* soap, int code, const std::string& message, int status);
// The error reply with its request-log record.
int ReplyVarnelError(struct soap* soap, int code, const std::string& message, int status, UserInfo& user,
                     const std::string& function, const std::string& arf, const std::string& gifs,
                     const std::string& grammar, int count);
// A Bearer token or HTTP Basic credentials join the record, then
// Authenticate; false once the refusal has been sent.
bool AuthenticateVarnelUser(struct soap* soap, UserInfo& user, const std::string& function, unsigned int cost,
                            const std::string& grammar);
