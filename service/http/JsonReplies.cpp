/*
 * Sends JSON replies and turns a request's credentials into either an accepted user or a refusal
 * that has already been sent. The error replies build their body with JsonErrorBody, and every
 * reply goes out through SendUiReply. AuthenticateVarnelUser passes its challenge along in the
 * soap context: for 401 through SetWwwAuthenticate, which SendUiReply reads back, and for 403 as a
 * finished line in http_extra_header.
 */
#include "service/http/JsonReplies.h"

#include <cstdio>

#include "service/auth/Authenticate.h"
#include "service/core/ThreadHelpers.h"
#include "service/http/Connection.h"
#include "service/http/ErrorLog.h"
#include "service/http/ServerSettings.h"
#include "service/json/JsonWriter.h"
#include "stdsoap2.h"

namespace {

// The header's value alone, since SendUiReply puts "WWW-Authenticate: " in front;
// kInsufficientScope goes straight into http_extra_header and so carries the name itself.
const char kRealm[] = "Bearer realm=\"Selvane Web Service\"";
const char kInsufficientScope[] = "WWW-Authenticate: Bearer realm=\"Selvane Web Service\", error=insufficient_scope";

void TraceError(int code, const std::string& message) {
    if (bDebug2) fprintf(stderr, "Thread=%d. Error %d: %s\n", CurrentThreadId(), code, message.c_str());
}

}  // namespace

int SendUiReply(struct soap* soap, const std::string& body, int status, const char* contentType) {
    if (status == 0) status = 200;
    // http_extra_header points into this string, so it must stay alive and unchanged until the
    // reply is sent; each thread has its own.
    thread_local std::string challenge;
    if (status == 401) {
        const char* recorded = GetWwwAuthenticate(soap);
        challenge = std::string("WWW-Authenticate: ") + (recorded ? recorded : "Basic realm=\"Selvane Web Service\"");
        soap->http_extra_header = challenge.c_str();
    }
    SendHttpReply(soap, status, contentType ? contentType : "application/json", body);
    // Cleared after each reply, else a 401 or 403 challenge would still be set for the next reply
    // on this context.
    soap->http_extra_header = nullptr;
    return 0;
}

int SendJsonReply(struct soap* soap, const std::string& body, int status) {
    return SendUiReply(soap, body, status, "application/json");
}

std::string JsonErrorBody(int code, const std::string& message) {
    JsonWriter inner;
    inner["code"] = code;
    inner["message"] = message;
    JsonWriter outer;
    outer["error"] = inner;
    return outer.Text();
}

int ReplyUiError(struct soap* soap, int code, const std::string& message, int status) {
    TraceError(code, message);
    return SendUiReply(soap, JsonErrorBody(code, message), status);
}

int ReplyVarnelError(struct soap* soap, int code, const std::string& message, int status, UserInfo& user,
                     const std::string& function, const std::string& arf, const std::string& gifs,
                     const std::string& grammar, int count) {
    TraceError(code, message);
    RequestLog log(&user, function, arf, "", false, gifs, "", grammar, count, "", soap, code, message.c_str());
    EndRequestLog(log);
    return SendUiReply(soap, JsonErrorBody(code, message), status);
}

bool AuthenticateVarnelUser(struct soap* soap, UserInfo& user, const std::string& function, unsigned int cost,
                            const std::string& grammar) {
    auto refuse = [&](const char* message) {
        ReplyVarnelError(soap, 26024, message, 400, user, function, "", "", "", 0);
        return false;
    };
    if (const char* bearer = GetBearerToken(soap)) {
        if (!user.Token.empty()) return refuse("Token provided in both header and request");
        user.Token = bearer;
    }
    // Basic credentials count only when the request named no user id. Beside a token, a user id
    // found here leads to the refusal below.
    if (user.UserId.empty()) {
        if (soap->passwd) user.Password = soap->passwd;
        if (soap->userid) user.UserId = soap->userid;
    }
    if (!user.Token.empty() && !user.UserId.empty()) return refuse("Both token and userid provided");
    int code = Authenticate(GetClientIp(soap), user, "", "", function.c_str(), grammar.c_str(), cost);
    if (code == 0) return true;
    // A failed user id answers 200 with the error in the body. A token refused for any reason but
    // ERR_AUTHENTICATION_TOKEN answers 403; that code, or no credentials at all, answers 401 with
    // a challenge.
    int status;
    if (user.Token.empty() && !user.UserId.empty()) {
        status = 200;
    } else if (!user.Token.empty() && code != ERR_AUTHENTICATION_TOKEN) {
        status = 403;
        soap->http_extra_header = kInsufficientScope;
    } else {
        status = 401;
        SetWwwAuthenticate(soap, user.Token.empty() ? kRealm : (std::string(kRealm) + ", error=invalid_token").c_str());
    }
    ReplyVarnelError(soap, code, user.Message, status, user, function, "", "", "", 0);
    return false;
}
