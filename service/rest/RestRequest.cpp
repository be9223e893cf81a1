/*
 * Carries a REST request from its parameters through the credential check to its reply, and owns
 * the library handles opened on the way. ParseParameters must run before Authenticate, which reads
 * the parameter list, and the caller sets fromBody before that too. Error and LibraryError both
 * end in WriteRestError, which logs the failure and sends it, so a caller that gets a refusal back
 * just returns. After a success the caller logs with EndLog, may give borrowed handles back with
 * KeepHandles, and sends its own body.
 */
#include "service/rest/RestRequest.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>

#include "common/config/CorvaneConfig.h"
#include "service/auth/Authenticate.h"
#include "service/core/RequestStrings.h"
#include "service/core/SearchOneLib.h"
#include "service/core/ServiceLibraries.h"
#include "service/core/ThreadHelpers.h"
#include "service/http/ArfAccess.h"
#include "service/http/Connection.h"
#include "service/http/ErrorLog.h"
#include "service/http/QueryStrings.h"
#include "service/http/ServerSettings.h"
#include "service/http/ServiceSettings.h"
#include "service/json/JsonValue.h"
#include "service/json/JsonWriter.h"
#include "stdsoap2.h"

unsigned int giDefaultAddressValidationOptions = 0;

namespace {

// The bare header value; SendRestReply puts the header name in front of it. The next constant is a
// whole line because it goes into the context as it stands.
const char kRealm[] = "Bearer realm=\"Selvane Web Service\"";
// Sent as an extra header line, which the context holds until the reply is out.
const char kInsufficientScope[] = "WWW-Authenticate: Bearer realm=\"Selvane Web Service\", error=insufficient_scope";

int FormatOf(const std::string& f, int defaultFormat) {
    if (strcasecmp(f.c_str(), "xml") == 0) return kRestXml;
    if (strcasecmp(f.c_str(), "json") == 0) return kRestJson;
    return defaultFormat;
}

const char* ContentType(int format) {
    switch (format) {
        case kRestXml: return "application/xml";
        case kRestJson: return "application/json";
        case kRestText: return "text/plain;charset=utf-8";
        case kRestHtml: return "text/html;charset=utf-8";
        // Null makes SendRestReply fall back on the content type held by the context, then on
        // plain text.
        default: return nullptr;
    }
}

}  // namespace

void RestTrace(const char* format, ...) {
    // Leaves before any formatting, so a trace call costs little when the debug mode is off.
    if (!bDebug2) return;
    char text[4096];
    va_list args;
    va_start(args, format);
    // Text beyond 4095 characters is cut, its closing line break included.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(stderr, "Thread=%d. %s", CurrentThreadId(), text);
}

void LoadDefaultAddressValidationOptions() {
    CorvaneConfig config;
    unsigned int value = 0;
    // A missing key and a missing value both set the option to 0, so a repeated load does not
    // leave an older value in place.
    if (config.OpenKey("Selvane") && config.ReadValueI("DefaultAddressValidationOptions", value))
        giDefaultAddressValidationOptions = value;
    else
        giDefaultAddressValidationOptions = 0;
}

int GetReplyFormat(const ParameterList& parameters, int defaultFormat) {
    return FormatOf(parameters.Get("f"), defaultFormat);
}

int GetQueryReplyFormat(const std::string& text, int defaultFormat) {
    return FormatOf(GetQueryParameter(text, "f"), defaultFormat);
}

int SendRestReply(struct soap* soap, const std::string& body, int format, int status) {
    const char* type = ContentType(format);
    // A status of 0 means 200. LibraryError passes 0, so a library failure reaches the client as
    // HTTP 200 with the error in the body.
    if (status == 0) status = 200;
    // gSOAP writes no WWW-Authenticate header on this road, so a 401 carries
    // the recorded value, else the Basic challenge of the service's realm.
    thread_local std::string challenge;
    if (status == 401) {
        const char* recorded = GetWwwAuthenticate(soap);
        challenge = std::string("WWW-Authenticate: ") + (recorded ? recorded : "Basic realm=\"Selvane Web Service\"");
        // The context holds only the pointer, so the text must outlive this block; the
        // thread-local string does. It replaces any extra line set before.
        soap->http_extra_header = challenge.c_str();
    }
    SendHttpReply(soap, status, type ? type : (soap->http_content ? soap->http_content : "text/plain"), body);
    // Cleared for the 403 line set in Authenticate as well, so that a later reply on the same
    // context does not repeat it.
    soap->http_extra_header = nullptr;
    return 0;
}

int ReplyRestNotFound(struct soap* soap) {
    return SendRestReply(soap, "<Reply><ErrorMessage>Resource Not Found</ErrorMessage></Reply>", kRestXml, 404);
}

std::string RestErrorBody(int format, const std::string& root, int code, const std::string& message) {
    std::string n = std::to_string(code);
    switch (format) {
        case kRestJson: {
            JsonWriter inner;
            inner["code"] = code;
            inner["message"] = message;
            JsonWriter outer;
            outer["error"] = inner;
            return outer.Text();
        }
        case kRestXml: {
            // A frame without a root name still gives a well-formed element.
            std::string r = root.empty() ? "Error" : root;
            std::string body = "<" + r + ">";
            // A code of 0 and an empty message leave out their elements: no root name, code 26017
            // and no message give <Error><ErrorCode>26017</ErrorCode></Error>.
            if (code != 0) body += "<ErrorCode>" + n + "</ErrorCode>";
            if (!message.empty()) body += "<ErrorMessage>" + XmlEscape(message) + "</ErrorMessage>";
            return body + "</" + r + ">";
        }
        case kRestText: return "Error " + n + ". " + message;
        case kRestHtml: return "<!DOCTYPE html><html><body>Error " + n + ". " + XmlEscape(message) + "</body></html>";
        default: return "";
    }
}

int WriteRestError(struct soap* soap, const std::string& root, int code, const std::string& message, int status,
                   int format, const std::string& function, UserInfo& user, const std::string& input,
                   const std::string& arf, const std::string& gifs) {
    RestTrace("Error %d: %s\n", code, message.c_str());
    std::string body = RestErrorBody(format, root, code, message);
    // The entry is ended before the reply goes out, so it does not depend on how the sending ends.
    RequestLog log(&user, function, arf, "", false, gifs, input, "", 0, "", soap, code, message.c_str());
    EndRequestLog(log);
    return SendRestReply(soap, body, format, status);
}

RestRequest::RestRequest(struct soap* soap, int kind, std::string name, std::string xmlRoot, std::string authFunction)
    : context(soap), kind(kind), name(std::move(name)), authFunction(std::move(authFunction)),
      xmlRoot(std::move(xmlRoot)) {
    // The parameters have the same names as the members and were moved from above, so "this->" is
    // needed to read the stored texts.
    if (this->authFunction.empty()) this->authFunction = this->name;
}

// Runs before the BorrowedHandle members are destroyed, so their values can still be compared
// here. Without the comparison a borrowed handle would be closed twice. A handle of 0 was never
// opened.
RestRequest::~RestRequest() {
    // A borrowed handle that was not given back is closed by its holder.
    if (arfId && arfId != keptArf.value) gSoapsvr_PafLib.pafClosePafId(arfId);
    if (grammarHandle && grammarHandle != keptGrammar.value) gSoapsvr_StanLib.stanClose(grammarHandle);
    if (matchId && gSoapsvr_MatchLib.qzmFreeMatchId) gSoapsvr_MatchLib.qzmFreeMatchId(matchId);
    if (searchHandle && gSoapsvr_SearchOneLib.qzsoClose) gSoapsvr_SearchOneLib.qzsoClose(searchHandle);
}

// Meant for the end of a request that succeeded: RESTStandardise calls it after its last library
// call, so a handle that met an error on the way is closed rather than passed on.
void RestRequest::KeepHandles() {
    if (keptArf.value && keptArf.value == arfId) {
        keptArf.Keep();
        // Zeroed because the handle now serves later requests and the destructor must not close
        // it.
        arfId = 0;
    }
    if (keptGrammar.value && keptGrammar.value == grammarHandle) {
        keptGrammar.Keep();
        grammarHandle = 0;
    }
}

void RestRequest::ParseParameters(const std::string& text) {
    parameters = ParseParameterList(text);
    if (kind == kRestAddress) {
        // arfGiven tells an arf parameter that is present but empty from one that is absent.
        arf = parameters.Get("arf", &arfGiven);
        geocodes = parameters.Get("geocodes");
        properties = GetBracketedParameters(parameters, "properties");
        // The plain parameter wins; the property counts only when that one is empty or absent.
        if (geocodes.empty()) geocodes = GetPropertyValue(properties, "GeographicalCodes");
    } else if (kind == kRestGrammar) {
        grammar = parameters.Get("grammar");
    } else if (kind == kRestMatch) {
        matchSpec = parameters.Get("matchSpec");
        logInput = matchSpec;
    }
    // Until this has run, an error is answered in JSON, the initial value of the member.
    format = GetReplyFormat(parameters, kRestJson);
}

// Call it between ParseParameters, which replaces the whole list, and Authenticate, which reads
// it. The pairs go to the end and Get takes the first match, so a credential already given as a
// parameter wins over the one in the body.
void RestRequest::AddJsonCredentials(const JsonValue& body) {
    const JsonValue& auth = body["authentication"];
    for (const char* key : {"userid", "password", "token", "access_token"}) {
        const JsonValue& v = auth[key];
        std::string text = v.IsObject() || v.IsArray() || v.IsNull() ? std::string() : v.AsString();
        if (!text.empty()) parameters.Add(key, text);
    }
    if (kind == kRestMatch) {
        // Unlike the credentials, this replaces the value that ParseParameters stored.
        matchSpec = body["matchSpec"].AsString();
        logInput = matchSpec;
    }
}

// Gathers the credentials from the parameters and the headers, refuses forbidden or conflicting
// ones, and only then asks the global Authenticate. arf, geocodes and grammar are passed on to it,
// so they must be final by now.
bool RestRequest::Authenticate(unsigned int cost, bool resourceStyle) {
    const std::string& u = parameters.Get("userid");
    const std::string& p = parameters.Get("password");
    const std::string& t = parameters.Get("token");
    const std::string& a = parameters.Get("access_token");
    const char* bearer = GetBearerToken(context);
    const char* basicUser = context->userid;
    if (HasAuthenticationPlugin()) {
        // Applies to a user name from the parameters or from the Basic header. A request with no
        // user name goes on to the checks below.
        if (gbRequireAuthenToken && (!u.empty() || (basicUser && *basicUser))) {
            SetWwwAuthenticate(context, kRealm);
            Error(ERR_REST_CREDENTIALS, "Please authenticate with a token", 401);
            return false;
        }
        // Looks at the parameters only, not at the headers. fromBody must be set already, or
        // credentials sent in a body would be refused as if they stood in the URL.
        if (!gbAllowAuthenInUrl && !fromBody && (!u.empty() || !t.empty() || !a.empty())) {
            SetWwwAuthenticate(context, kRealm);
            Error(ERR_REST_CREDENTIALS, "Authentication credentials not allowed in the URL", 401);
            return false;
        }
    }
    user.Token = !a.empty() ? a : t;
    if (!a.empty() && !t.empty()) {
        Error(ERR_REST_CREDENTIALS, "Both token and access_token provided", 400);
        return false;
    }
    if (bearer) {
        if (!user.Token.empty()) {
            Error(ERR_REST_CREDENTIALS, "Token provided in both header and request", 400);
            return false;
        }
        user.Token = bearer;
    }
    user.UserId = u;
    // Name and password come from the same source: with a userid parameter the Basic header is
    // ignored, and without one the password parameter is.
    if (u.empty()) {
        if (context->passwd) user.Password = context->passwd;
        if (basicUser) user.UserId = basicUser;
    } else {
        user.Password = p;
    }
    // Tested after all sources are merged, so a bearer header together with a userid parameter is
    // also refused.
    if (!user.Token.empty() && !user.UserId.empty()) {
        Error(ERR_REST_CREDENTIALS, "Both token and userid provided", 400);
        return false;
    }
    std::string clientIp = AuthenticationUsesClientIp(user) ? GetClientIp(context) : std::string();
    // The "::" is needed, since the plain name would find this method.
    int code = ::Authenticate(clientIp, user, arf.c_str(), geocodes.c_str(), authFunction.c_str(), grammar.c_str(), cost);
    if (code == 0) return true;
    bool hasToken = !user.Token.empty();
    int status;
    if (resourceStyle) {
        // u is the parameter alone, so a failed Basic login from the header gets 401, while a
        // failed userid parameter gets 200 with the error in the body.
        status = hasToken ? 498 : u.empty() ? 401 : 200;
    } else if (!hasToken && !u.empty()) {
        // Outside the resource style, a token refused for a reason other than
        // ERR_AUTHENTICATION_TOKEN gets 403; a bad token, or no userid parameter, gets 401 with a
        // challenge.
        status = 200;
    } else if (hasToken && code != ERR_AUTHENTICATION_TOKEN) {
        status = 403;
        context->http_extra_header = kInsufficientScope;
    } else {
        status = 401;
        SetWwwAuthenticate(context, hasToken ? (std::string(kRealm) + ", error=invalid_token").c_str() : kRealm);
    }
    Error(code, user.Message, status);
    return false;
}

int RestRequest::Error(int code, const std::string& message, int status) {
    // A grammar request is logged under its grammar name, whatever logInput holds.
    return WriteRestError(context, xmlRoot, code, message, status, format, name, user,
                          kind == kRestGrammar ? grammar : logInput, arf, geocodes);
}

// The message stays empty when the library has no text function or that function fails, and for a
// refresh request; the reply then carries the code alone.
int RestRequest::LibraryError(int code) {
    std::string message;
    char buffer[512] = "";
    switch (kind) {
        case kRestGrammar:
            if (gSoapsvr_StanLib.stanGetErrorMessage && gSoapsvr_StanLib.stanGetErrorMessage(code, buffer) == 0)
                message = NameFilesOnly(buffer);
            break;
        case kRestAddress: message = ErrorText(arfId, code); break;
        case kRestMatch:
            if (gSoapsvr_MatchLib.qzmGetLastErrorDescription &&
                gSoapsvr_MatchLib.qzmGetLastErrorDescription(matchId, code, buffer, sizeof buffer) == 0)
                message = buffer;
            break;
        case kRestSearchOne:
            if (gSoapsvr_SearchOneLib.qzsoGetLastError &&
                gSoapsvr_SearchOneLib.qzsoGetLastError(code, buffer, sizeof buffer) == 0)
                message = buffer;
            break;
        default: break;
    }
    return Error(code, message, 0);
}

void RestRequest::EndLog(int count, const std::string& state, bool finalAddress) {
    // With no log switched on, the record is not built, but the queries of the token are still
    // counted.
    if (!AnyRequestLog()) return CountTokenQueries(user, name, count);
    RequestLog log(&user, name, arf, state, finalAddress, geocodes, logInput, grammar, count, "", context, 0, nullptr);
    EndRequestLog(log);
}
