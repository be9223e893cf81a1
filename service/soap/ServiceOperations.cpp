// The operations that serve the running service: RefreshModules, HeartBeat
// and GenerateToken.

#include <strings.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "service/auth/AuthenToken.h"
#include "service/auth/Authenticate.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ArfAccess.h"
#include "service/http/MatchSearch.h"
#include "service/http/ServiceSettings.h"
#include "service/soap/SoapFrame.h"

namespace {

constexpr int kTokenNoUserId = 26017;
constexpr int kTokenNotRequired = 26018;

template <class Reply>
void RefreshModules(struct soap* soap, const char* moduleField, const PropertyList& properties, Reply& reply) {
    const char* module = Str(moduleField);
    TraceLine("Request=RefreshModules(%s)\n", module);
    UserInfo user;
    int code = AuthenticateRequest(soap, properties, user, nullptr, "", "RefreshModules", "", 0);
    std::string text;
    if (code) {
        text = user.Message;
    } else if (!IsRefreshAllowed(GetClientIp(soap), user)) {
        code = ERR_AUTHENTICATION;
        text = "Not allowed to refresh modules";
    } else {
        code = DoRefreshModules(module, text);
    }
    reply.ErrorCode = code;
    // Success leaves ErrorString nil.
    reply.ErrorString = code ? SoapStrDup(soap, text) : nullptr;
    RequestLog log(&user, "RefreshModules", "", "", false, "", module, "", 0, "", soap, code, reply.ErrorString);
    EndRequestLog(log);
}

template <class Reply>
void HeartBeat(struct soap* soap, Reply& reply) {
    TraceLine("Request=HeartBeat(%s)\n", gHeartBeat.function.c_str());
    char result[256] = "";
    int code = 0;
    UserInfo user;
    if (strcasecmp(gHeartBeat.function.c_str(), "GetSearchStatistics") == 0) {
        std::vector<std::pair<std::string, std::string>> pairs;
        if (!gHeartBeat.gifs.empty()) pairs.emplace_back("GeographicalCodes", gHeartBeat.gifs);
        PropertyList properties(&pairs);
        ArfId id;
        code = OpenArfWithProperties(gHeartBeat.arf.c_str(), properties, &id.value);
        if (code == 0) {
            if (!gSoapsvr_PafLib.pafGetSearchStatistics)
                code = ERR_FUNCTION_MISSING;
            else
                code = gSoapsvr_PafLib.pafGetSearchStatistics(id.value, "Polygon", gHeartBeat.statistic.c_str(),
                                                               gHeartBeat.polygon.c_str(), "", result, 255);
        } else {
            result[0] = 0;
        }
        result[255] = 0;
    }
    SetPafReplyError(soap, code, reply, user);
    reply.Result = SoapStrDup(soap, result);
}

template <class Reply>
void GenerateToken(struct soap* soap, const char* userId, const char* password, int expiration, const char* ipField,
                   const char* queryLimitField, Reply& reply) {
    UserInfo user;
    if (userId) user.UserId = userId;
    if (password) user.Password = password;
    std::string ip = Str(ipField), queryLimit = Str(queryLimitField);
    if (!queryLimit.empty()) user.QueryLimit = static_cast<int>(strtol(queryLimit.c_str(), nullptr, 10));
    std::string input = ip + "|" + std::to_string(expiration) + "|" + queryLimit;
    TraceLine("Request=GenerateToken(\"%s\")\n", user.UserId.c_str());
    int code = 0;
    std::string text;
    uint32_t expiry = 0;
    {
        RequestTimer timer("GenerateToken");
        if (user.UserId.empty()) {
            code = kTokenNoUserId;
            text = "UserId not provided";
        } else if (!HasAuthenticationPlugin()) {
            // A token stands for a checked password: without a plug-in there is none to check.
            code = kTokenNotRequired;
            text = "Token not required.";
        } else if (user.Password.find_first_not_of(' ') == std::string::npos) {
            code = ERR_AUTHENTICATION_PASSWORD_REQUIRED;
            text = "Password required";
        } else if (CallAuthenticationPlugin(GetClientIp(soap), user, "", "", "", "", 0) != 0) {
            code = ERR_AUTHENTICATION;
            text = user.Message.empty() ? "Invalid username or password." : user.Message;
        } else {
            GenerateAuthenToken(user, expiration, ip, expiry);
        }
    }
    reply.Token = SoapStrDup(soap, code ? std::string() : user.Token);
    reply.Expires = code ? 0 : static_cast<time_t>(expiry);
    reply.ErrorCode = code;
    reply.ErrorString = SoapStrDup(soap, text);
    if (!text.empty()) TraceLine("Response=%s\n", text.c_str());
    RequestLog log(&user, "GenerateToken", "", "", false, "", input, "", 0, "", soap, code, reply.ErrorString);
    EndRequestLog(log);
}

}  // namespace

// clang-format off
int ns1__RefreshModules(struct soap* soap, char* Module, struct ArrayOfNameValuePair* Properties, struct ns1__RefreshModulesResult& result) { RefreshModules(soap, Module, PropertyList(Properties), result); return SOAP_OK; }
int ns2__RefreshModules(struct soap* soap, char* Module, struct ns2__NameValueArray* Properties, struct ns2__RefreshModulesResult& result) { RefreshModules(soap, Module, PropertyList(Properties), result); return SOAP_OK; }
int ns1__HeartBeat(struct soap* soap, struct ns1__StringResult& result) { HeartBeat(soap, result); return SOAP_OK; }
int ns2__HeartBeat(struct soap* soap, struct ns2__StringResult& result) { HeartBeat(soap, result); return SOAP_OK; }
int ns1__GenerateToken(struct soap* soap, char* UserId, char* Password, int Expiration, char* IP, char* QueryLimit, struct ns1__GenerateTokenResult& result) { GenerateToken(soap, UserId, Password, Expiration, IP, QueryLimit, result); return SOAP_OK; }
int ns2__GenerateToken(struct soap* soap, char* UserId, char* Password, int Expiration, char* IP, char* QueryLimit, struct ns2__GenerateTokenResult& result) { GenerateToken(soap, UserId, Password, Expiration, IP, QueryLimit, result); return SOAP_OK; }
// clang-format on
