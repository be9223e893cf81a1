// Entry, router, replies and token checks of the ArcGIS REST face.

#include "service/arcgis/ArcGisRest.h"

#include <cstdio>

#include "service/arcgis/ArcGisInfo.h"
#include "service/arcgis/ArcGisSoap.h"
#include "service/arcgis/ArcGisOperations.h"
#include "service/arcgis/Locators.h"
#include "service/auth/AuthenToken.h"
#include "service/auth/Authenticate.h"
#include "service/auth/UserInfo.h"
#include "service/core/ThreadHelpers.h"
#include "service/http/Connection.h"
#include "service/http/HttpHandlers.h"
#include "service/http/QueryStrings.h"
#include "service/http/ServerSettings.h"
#include "service/json/JsonValue.h"
#include "soapH.h"

namespace {

const char kNoSingle[] = "_NoSingle";
constexpr size_t kNoSingleLength = sizeof kNoSingle - 1;

// The query of the HTTP request path, "" when it has none.
std::string RequestPathQuery(struct soap* soap) {
    std::string path = RequestPath(soap);
    return SplitQueryString(path);
}

int ReplyToArcGisRestRequest(struct soap* soap, const std::string& request) {
    ReplyToArcGisRest(soap, request);
    return SOAP_STOP;
}

}  // namespace

int ReplyToArcGisRest(struct soap* soap, const std::string& request) {
    std::string path = request;
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    std::string query = SplitQueryString(path);
    std::string reply = RouteArcGisRest(soap, path, query);
    bool wrapped = WrapJsonp(reply, query);
    SendArcGisReply(soap, reply, wrapped ? "X-Content-Type-Options: nosniff" : nullptr);
    return SOAP_STOP;
}

std::string RouteArcGisRest(struct soap* soap, std::string path, const std::string& query) {
    std::string segment = PopPathSegment(path, true);
    if (segment == "info") return ReplyToArcGisInfo(soap, query);
    if (segment != "services") return ArcGisNotFound(soap);
    segment = PopPathSegment(path, true);
    if (segment.empty()) return ReplyToArcGisCatalog(soap, query);
    if (segment == "services") segment = PopPathSegment(path, true);
    if (segment == "Locators") segment = PopPathSegment(path, true);
    BuildLocatorList();
    if (segment.empty()) return ReplyToArcGisLocatorsCatalog(soap, query);
    bool singleLine = true;
    if (segment.size() > kNoSingleLength &&
        segment.compare(segment.size() - kNoSingleLength, kNoSingleLength, kNoSingle) == 0) {
        singleLine = false;
        segment.erase(segment.size() - kNoSingleLength);
    }
    const std::string& locator = segment;
    if (!ContainsString(ArcGisLocators(), locator)) return ArcGisNotFound(soap);
    if (PopPathSegment(path, true) != "GeocodeServer") return ArcGisNotFound(soap);
    std::string operation = PopPathSegment(path, true);
    if (operation.empty()) return ReplyToGeocodeServer(soap, query, locator, singleLine);
    std::string next = PopPathSegment(path, true);
    if (operation == "info")
        return next == "metadata" ? ReplyToArcGisMetadata(soap, query, locator) : ArcGisNotFound(soap);
    if (!next.empty()) return ArcGisNotFound(soap);
    if (operation == "findAddressCandidates") return ReplyToFindAddressCandidates(soap, query, locator);
    if (operation == "reverseGeocode") return ReplyToReverseGeocode(soap, query, locator);
    if (operation == "suggest") return ReplyToSuggest(soap, query, locator);
    if (operation == "geocodeAddresses") return ReplyToGeocodeAddresses(soap, query, locator);
    return ArcGisNotFound(soap);
}

int SendArcGisReply(struct soap* soap, const std::string& reply, const char* extraHeader) {
    soap->http_extra_header = extraHeader;
    SendHttpReply(soap, 200, "text/plain;charset=utf-8", reply);
    soap->http_extra_header = nullptr;
    return 0;
}

bool IsSafeJsonpCallback(const std::string& callback) {
    if (callback.empty() || callback.size() > 64) return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; };
    if (!letter(callback[0])) return false;
    for (size_t i = 1; i < callback.size(); ++i) {
        char c = callback[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.') return false;
    }
    return true;
}

bool WrapJsonp(std::string& reply, const std::string& query) {
    std::string callback = GetQueryParameter(query, "callback");
    if (callback.empty()) return false;
    if (!IsSafeJsonpCallback(callback)) {
        reply = ArcGisErrorJson(400, "Invalid callback");
        return false;
    }
    reply = "/**/" + callback + "(" + reply + ");";
    return true;
}

std::string ArcGisErrorJson(int code, const std::string& message) {
    if (bDebug2) fprintf(stderr, "Thread=%d. Response=Error %d: %s\n", CurrentThreadId(), code, message.c_str());
    return "{\"error\":{\"code\":" + std::to_string(code) + ",\"message\":" + JsonQuote(message) + "}}";
}

std::string ArcGisNotFound(struct soap*) {
    return ArcGisErrorJson(404, "Resource Not Found");
}

std::string JsonQuote(const std::string& text) {
    return "\"" + JsonEscape(text) + "\"";
}

std::string JsonPair(const std::string& name, const std::string& value, bool first) {
    return (first ? "\"" : ",\"") + name + "\":" + value;
}

std::string JsonStringPair(const std::string& name, const std::string& value, bool first) {
    return JsonPair(name, JsonQuote(value), first);
}

std::string JsonStringPairIfSet(const std::string& name, const std::string& value) {
    return value.empty() ? std::string() : JsonStringPair(name, value, false);
}

std::string JsonObjectPair(const std::string& name, const std::string& inner, bool first) {
    return JsonPair(name, "{" + inner + "}", first);
}

std::string CheckArcGisToken(struct soap* soap, const std::string& query, UserInfo& user) {
    std::string token = GetQueryParameter(query, "token");
    if (!token.empty()) {
        if (ValidateAuthenToken(GetClientIp(soap), token, user)) return "";
        return ArcGisErrorJson(498, user.Message.empty() ? "Authentication token invalid" : user.Message);
    }
    if (IsAuthenticationRequired()) return ArcGisErrorJson(499, "Authentication token required");
    return "";
}

std::string TakeArcGisToken(struct soap*, const std::string& query, UserInfo& user) {
    user.Token = GetQueryParameter(query, "token");
    if (user.Token.empty() && IsAuthenticationRequired()) return ArcGisErrorJson(499, "Authentication token required");
    return "";
}

int CheckSoapPathToken(struct soap* soap, UserInfo& user) {
    std::string token = GetQueryParameter(RequestPathQuery(soap), "token");
    if (token.empty()) return IsAuthenticationRequired() ? 499 : 0;
    return ValidateAuthenToken(GetClientIp(soap), token, user) ? 0 : 498;
}

int TakeSoapPathToken(struct soap* soap, UserInfo& user) {
    std::string path = RequestPath(soap);
    if (path.find('?') != std::string::npos) user.Token = GetQueryParameter(SplitQueryString(path), "token");
    return user.Token.empty() && IsAuthenticationRequired() ? 499 : 0;
}

void InstallArcGisHandlers() {
    gHttpHandlers.replyToArcGisRest = ReplyToArcGisRestRequest;
    InstallArcGisSoap();
}
