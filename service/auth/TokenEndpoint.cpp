// The HTTP token endpoint.

#include "service/auth/TokenEndpoint.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "service/auth/AuthenToken.h"
#include "service/core/RequestStrings.h"
#include "service/core/ThreadHelpers.h"
#include "service/json/JsonValue.h"

namespace {

// Counts each byte read from the body, the "&" and "=" signs included.
constexpr int kMaxFormCharacters = 5000;

// The form as sent, before checks. The expiration is kept as text too, for the log entry; a query
// limit of -1 means none was asked for.
struct TokenForm {
    std::string user;
    std::string password;
    std::string expirationText;
    int expiration = 0;
    int queryLimit = -1;
    std::string address;
    std::string format;
};

// Names are matched without regard to case and unknown ones are ignored. A later pair overwrites
// an earlier one, so the last of several user fields counts.
void TakePair(RequestContext& request, TokenForm& form, const std::string& name, const std::string& value) {
    const char* n = name.c_str();
    if (strcasecmp(n, "username") == 0 || strcasecmp(n, "userid") == 0) {
        form.user = UrlDecode(value);
    } else if (strcasecmp(n, "password") == 0) {
        form.password = UrlDecode(value);
    } else if (strcasecmp(n, "expiration") == 0) {
        form.expirationText = value;
        // Text that is no number gives 0, for which the generator uses the default lifetime.
        form.expiration = atoi(value.c_str());
    } else if (strcasecmp(n, "querylimit") == 0) {
        // An empty value must not reach atoi: its 0 would mean a limit of no queries instead of no
        // limit.
        if (!value.empty()) form.queryLimit = atoi(value.c_str());
    } else if (strcasecmp(n, "ip") == 0) {
        form.address = value;
    } else if (strcasecmp(n, "client") == 0) {
        // Other values of client are ignored. As this sets the same field as ip, whichever of the
        // two comes later wins.
        if (strcasecmp(value.c_str(), "requestip") == 0) form.address = request.ClientIp();
    } else if (strcasecmp(n, "f") == 0) {
        form.format = value;
    }
}

// name=value pairs joined by "&"; every "=" after the first in a pair is dropped.
TokenForm ReadForm(RequestContext& request) {
    TokenForm form;
    std::string name, value;
    bool inValue = false;
    int taken = 0;
    for (;;) {
        // Tested before the read, so no byte beyond the 5000th is taken from the request.
        if (taken >= kMaxFormCharacters) return form;  // a pair still open is dropped
        int c = request.ReadBodyByte();
        if (c < 0) break;
        ++taken;
        if (c == '&') {
            TakePair(request, form, name, value);
            name.clear();
            value.clear();
            inValue = false;
        } else if (c == '=') {
            inValue = true;
        } else if (inValue) {
            value += static_cast<char>(c);
        } else {
            name += static_cast<char>(c);
        }
    }
    // The last pair has no "&" after it and is taken here. A bare name counts as a pair with an
    // empty value.
    if (!name.empty() || !value.empty() || inValue) TakePair(request, form, name, value);
    return form;
}

}  // namespace

bool IsTokenPath(const std::string& path) {
    static const char* const kPaths[] = {"/arcgis/generateToken", "/arcgis/generateToken/", "/arcgis/tokens",
                                         "/arcgis/tokens/",       "/arcgis/tokens/generateToken",
                                         "/arcgis/tokens/generateToken/", "/rest/generateToken",
                                         "/rest/generateToken/"};
    for (const char* p : kPaths)
        if (path == p) return true;
    return false;
}

// Reads the form, checks the user, issues the token, logs the outcome and sends one reply.
// Failures follow the same path with a code and message, so they are logged and answered too.
int ReplyToGenerateToken(RequestContext& request, TokenEndpointServices& services) {
    UserInfo user;
    TokenForm form = ReadForm(request);
    user.UserId = form.user;
    user.Password = form.password;
    user.QueryLimit = form.queryLimit;
    bool debug = services.Debug();
    if (debug)
        fprintf(stderr, "Thread=%d. Request=TokenGenerate(username=%s)\n", CurrentThreadId(), user.UserId.c_str());

    int code = 0;
    uint32_t expiry = 0;
    // The first check that fails decides the code, and the services' Authenticate runs only after
    // the others pass. A user id may have at most 62 bytes, measured after URL-decoding.
    if (user.UserId.empty()) {
        code = ERR_TOKEN_NO_USERNAME;
        user.Message = "Username not provided";
    } else if (user.UserId.size() >= 63) {
        code = ERR_TOKEN_USERNAME_TOO_LONG;
        user.Message = "Username too long.";
    } else if (!services.AuthenticationRequired()) {
        code = ERR_TOKEN_NOT_REQUIRED;
        user.Message = "Token not required.";
    } else if ((code = services.Authenticate(request, user)) == 0) {
        GenerateAuthenToken(user, form.expiration, form.address, expiry);
    }

    // Passing the text through atoi logs a plain number instead of whatever was sent: "abc" and an
    // absent field both give 0.
    std::string input = form.address + "|" + std::to_string(atoi(form.expirationText.c_str()));
    // A plug-in may leave a message on success as well; it is kept out of the log entry.
    std::string message = code ? user.Message : std::string();
    services.EndRequestLog(request, user, input, code, message);

    const char* format = form.format.c_str();
    bool json = strcasecmp(format, "json") == 0;
    bool xml = strcasecmp(format, "xml") == 0;
    std::string body;
    const char* contentType = "application/json";
    if (code == 0) {
        // Widened before multiplying, because the seconds times 1000 do not fit in 32 bits:
        // 5,000,000 s would already pass 4,294,967,295.
        long long ms = static_cast<long long>(expiry) * 1000;
        if (debug) fprintf(stderr, "Thread=%d. Response=token\n", CurrentThreadId());
        if (json) {
            body = "{\"token\":\"" + JsonEscape(user.Token) + "\",\"expires\":" + std::to_string(ms) + ",\"ssl\":false}";
        } else if (xml) {
            contentType = "application/xml";
            body = "<GenerateTokenResult><token>" + XmlEscape(user.Token) + "</token><expires>" + std::to_string(ms) +
                   "</expires></GenerateTokenResult>";
        } else {
            // With no format or an unknown one, success is the bare token, whereas an error in
            // that case is sent as JSON.
            contentType = "text/plain;charset=utf-8";
            body = user.Token;
        }
    } else {
        if (debug)
            fprintf(stderr, "Thread=%d. Response=Error %d: %s\n", CurrentThreadId(), code, user.Message.c_str());
        if (xml) {
            contentType = "application/xml";
            body = "<GenerateTokenResult><ErrorCode>" + std::to_string(code) + "</ErrorCode><ErrorMessage>" +
                   XmlEscape(user.Message) + "</ErrorMessage></GenerateTokenResult>";
        } else {
            body = "{\"error\":{\"code\":" + std::to_string(code) +
                   ",\"message\":\"Unable to generate token.\",\"details\":\"" + JsonEscape(user.Message) + "\"}}";
        }
    }
    // Errors are sent with HTTP status 200 too, so a client has to look for the code in the body.
    return request.SendReply(200, contentType, body);
}
