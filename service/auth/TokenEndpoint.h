#pragma once

// The HTTP token endpoint: a form of name=value pairs (username or userid,
// password, expiration, querylimit, ip, client, f) gets a token of the service,
// as plain text, JSON or XML. Every outcome is an HTTP 200 reply in the
// requested form.

#include <string>

#include "service/auth/RequestContext.h"
#include "service/auth/UserInfo.h"

inline constexpr int ERR_TOKEN_NO_USERNAME = 26017;
inline constexpr int ERR_TOKEN_NOT_REQUIRED = 26018;
inline constexpr int ERR_TOKEN_USERNAME_TOO_LONG = 26020;

// What the endpoint needs of the service around it.
class TokenEndpointServices {
  public:
    virtual ~TokenEndpointServices() = default;
    // Whether the service asks for credentials at all.
    virtual bool AuthenticationRequired() = 0;
    // 0, or a code with user.Message set.
    virtual int Authenticate(RequestContext& request, UserInfo& user) = 0;
    // The request-log record of the request (function "GenerateToken").
    virtual void EndRequestLog(RequestContext& request, UserInfo& user, const std::string& input, int code,
                               const std::string& message) = 0;
    // Trace lines on standard error (the debug console mode).
    virtual bool Debug() = 0;
};

// The paths the endpoint serves (compared exactly).
bool IsTokenPath(const std::string& path);

// Reads the form (at most 5000 characters), issues the token and sends the
// reply; answers what the context's SendReply answers.
int ReplyToGenerateToken(RequestContext& request, TokenEndpointServices& services);
