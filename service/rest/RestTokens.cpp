/*
 * Turns user credentials into access tokens over two paths, a plain one and the OAuth 2
 * client-credentials one. Both copy the parameters into a UserInfo, have Authenticate check it,
 * and reach GenerateAuthenToken only when that gives 0, so a refused caller gets no token. Without
 * an authentication plug-in both refuse. The plain path answers with the absolute expiry in
 * milliseconds, the OAuth path with the seconds left.
 */
#include "service/rest/RestTokens.h"

#include <strings.h>

#include <cstdlib>
#include <ctime>

#include "service/auth/AuthenToken.h"
#include "service/auth/Authenticate.h"
#include "service/core/RequestStrings.h"
#include "service/http/Connection.h"
#include "service/http/ErrorLog.h"
#include "service/http/QueryStrings.h"
#include "service/json/JsonValue.h"
#include "service/json/JsonWriter.h"
#include "service/rest/RestRequest.h"
#include "stdsoap2.h"

namespace {

// The form has no action, so a browser posts it back to the address it came from. Its input names
// must stay the ones RestGenerateToken looks up.
const char kForm[] =
    "<!DOCTYPE html><html><body><h1>Generate token</h1><form method=\"post\"><table>"
    "<tr><td>User ID*:</td><td><input type=\"text\" name=\"userid\"></td></tr>"
    "<tr><td>Password*:</td><td><input type=\"password\" name=\"password\"></td></tr>"
    "<tr><td>Expiration in minutes:</td><td><input type=\"text\" name=\"expiration\"></td></tr>"
    "<tr><td>IP:</td><td><input type=\"text\" name=\"ip\"></td></tr>"
    "<tr><td>Format:</td><td><select name=\"f\"><option value=\"\">None</option><option value=\"json\">JSON</option>"
    "<option value=\"xml\">XML</option></select></td></tr>"
    "<tr><td></td><td><input type=\"submit\" value=\"Generate token\"></td></tr></table></form></body></html>";

// Reads as far as the digits go: "15min" gives 15, while "" and "abc" give 0, so a missing
// expiration is passed on as 0 minutes.
int LeadingNumber(const std::string& text) {
    return atoi(text.c_str());
}

// "request" binds the token to this request's address.
std::string TokenIp(struct soap* soap, const std::string& ip) {
    // The word matches in any case; other text, the empty string included, is handed on unchanged.
    return strcasecmp(ip.c_str(), "request") == 0 ? GetClientIp(soap) : ip;
}

// Appends before it tests for the end, so "a, b" gives two elements and an empty text gives one
// empty element.
void SplitInto(const std::string& text, JsonValue& array) {
    array.SetArray();
    size_t from = 0;
    for (;;) {
        size_t comma = text.find(',', from);
        std::string piece = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // A piece of blanks alone has no first non-blank, and substr would throw on npos, hence
        // the separate empty string.
        size_t a = piece.find_first_not_of(' '), b = piece.find_last_not_of(' ');
        array.Append(JsonValue(a == std::string::npos ? std::string() : piece.substr(a, b - a + 1)));
        if (comma == std::string::npos) return;
        from = comma + 1;
    }
}

}  // namespace

// Only commas split, so an entry such as "token_type=Bearer" stays one array element.
std::string DescribeTokenParameters(const std::string& request, const std::string& response) {
    JsonValue v;
    v.SetObject();
    SplitInto(request, v["requestParameters"]);
    SplitInto(response, v["responseParameters"]);
    return v.ToString();
}

// The first check that fails sets code and message; only code 0 gets past the error return to the
// token.
int RestGenerateToken(struct soap* soap, const std::string& text) {
    UserInfo user;
    user.UserId = GetQueryParameter(text, "userid");
    if (user.UserId.empty()) user.UserId = GetQueryParameter(text, "username");
    user.Password = GetQueryParameter(text, "password");
    std::string limit = GetQueryParameter(text, "querylimit");
    // Without the parameter, QueryLimit keeps the value UserInfo starts with; "querylimit=0" does
    // set 0.
    if (!limit.empty()) user.QueryLimit = LeadingNumber(limit);
    int minutes = LeadingNumber(GetQueryParameter(text, "expiration"));
    std::string ip = GetQueryParameter(text, "ip");
    int format = GetQueryReplyFormat(text, kRestText);
    RestTrace("REST%s\n", "GenerateToken");
    // The address is logged as the caller wrote it, before TokenIp: "request|60", or "|60" when
    // none was given.
    std::string input = ip + "|" + std::to_string(minutes);
    int code = 0;
    std::string message;
    if (user.UserId.empty()) {
        // Only a request with no parameters gets the form; "password=x" alone is answered with
        // error 26017.
        if (text.empty()) return SendRestReply(soap, kForm, kRestHtml, 0);
        code = 26017;
        message = "UserId not provided";
    } else if (!HasAuthenticationPlugin()) {
        // A token stands for a password a plug-in checked; without one there is none.
        code = 26018;
        message = "Token not required.";
    } else if ((code = Authenticate(GetClientIp(soap), user, "", "", "", "", 0)) != 0) {
        message = user.Message.empty() ? "Invalid username or password." : user.Message;
    }
    if (code) return WriteRestError(soap, "GenerateTokenResult", code, message, 0, format, "GenerateToken", user, input, "", "");
    uint32_t expiry = 0;
    GenerateAuthenToken(user, minutes, TokenIp(soap, ip), expiry);
    // Widened before multiplying, because seconds since 1970 times 1000 do not fit in 32 bits.
    long long expires = static_cast<long long>(expiry) * 1000;
    std::string body;
    if (format == kRestJson) {
        JsonWriter w;
        w["token"] = user.Token;
        w["expires"] = expires;
        body = w.Text();
    } else if (format == kRestXml) {
        body = "<GenerateTokenResult><token>" + XmlEscape(user.Token) + "</token><expires>" + std::to_string(expires) +
               "</expires></GenerateTokenResult>";
    } else {
        body = user.Token;
    }
    RequestLog log(&user, "GenerateToken", "", "", false, "", input, "", 0, "", soap, 0, nullptr);
    EndRequestLog(log);
    return SendRestReply(soap, body, format, 0);
}

int RestAuthToken(struct soap* soap, const std::string& text, bool fromBody) {
    if (text.empty())
        return SendRestReply(soap,
                             DescribeTokenParameters("grant_type=client_credentials, client_id, client_secret, "
                                                     "expiration, querylimit",
                                                     "access_token, token_type=Bearer, expires_in, error, "
                                                     "error_description"),
                             kRestJson, 200);
    std::string grant = GetQueryParameter(text, "grant_type");
    // Basic credentials count only when both halves are non-empty; they then replace client_id and
    // client_secret as a pair, so the two sources never mix.
    bool basic = soap->userid && *soap->userid && soap->passwd && *soap->passwd;
    UserInfo user;
    user.UserId = basic ? soap->userid : GetQueryParameter(text, "client_id");
    user.Password = basic ? soap->passwd : GetQueryParameter(text, "client_secret");
    int minutes = LeadingNumber(GetQueryParameter(text, "expiration"));
    std::string limit = GetQueryParameter(text, "querylimit");
    if (!limit.empty()) user.QueryLimit = LeadingNumber(limit);
    std::string ip = GetQueryParameter(text, "ip");
    RestTrace("REST%s\n", "GenerateToken");
    // Doubles as the failure flag: it stays null until fail is called, and the reply is chosen by
    // it.
    const char* error = nullptr;
    std::string description;
    int status = 400, code = 0;
    auto fail = [&](const char* e, std::string d, int s, int c) {
        error = e;
        description = std::move(d);
        status = s;
        code = c;
    };
    // The order decides which error is reported: valid parameters in the query still give "no POST
    // data", and "client_id=a" alone gives the missing grant_type. Authenticate comes last and
    // runs only when everything before it passed.
    if (!fromBody)
        fail("invalid_request", "no POST data", 400, 26024);
    else if (grant.empty())
        fail("invalid_request", "Missing grant_type parameter value", 400, 26017);
    else if (strcasecmp(grant.c_str(), "client_credentials") != 0)
        fail("unsupported_grant_type", "Unsupported grant_type parameter value", 400, 26003);
    else if (user.UserId.empty())
        fail("invalid_request", "Missing client_id parameter", 400, 26017);
    else if (user.Password.empty())
        fail("invalid_request", "Missing client_secret parameter", 400, 26017);
    else if (!HasAuthenticationPlugin())
        fail("unsupported_grant_type", "authentication not required", 400, 26018);
    else if (int c = Authenticate(GetClientIp(soap), user, "", "", "", "", 0))
        fail("invalid_client", user.Message.empty() ? "Invalid username or password." : user.Message,
             basic ? 401 : 400, c);
    JsonWriter w;
    if (error) {
        w["error"] = error;
        w["error_description"] = description;
        RestTrace("Error:%s. Description:%s\n", error, description.c_str());
    } else {
        uint32_t expiry = 0;
        GenerateAuthenToken(user, minutes, TokenIp(soap, ip), expiry);
        w["access_token"] = user.Token;
        w["token_type"] = "Bearer";
        // Turns the absolute expiry into seconds from now, so a token for 5 minutes shows 300 or
        // slightly less.
        w["expires_in"] = static_cast<long long>(expiry) - static_cast<long long>(time(nullptr));
        // Has to be set before SendRestReply writes the headers; it tells caches not to keep a
        // reply that holds a token.
        soap->http_extra_header = "Cache-Control: no-store\r\nPragma: no-cache";
        status = 200;
    }
    // Refusals reach this entry too, with their code and description; a success passes null for
    // the description.
    RequestLog log(&user, "GenerateToken", "", "", false, "", ip, "", 0, "", soap, code,
                   description.empty() ? nullptr : description.c_str());
    EndRequestLog(log);
    return SendRestReply(soap, w.Text(), kRestJson, status);
}
