// Server information, catalogs, metadata and the GeocodeServer description.

#include "service/arcgis/ArcGisInfo.h"

#include <cstdio>

#include "service/arcgis/ArcGisRest.h"
#include "service/arcgis/Locators.h"
#include "service/arcgis/nztm/SpatialReference.h"
#include "service/auth/AuthenToken.h"
#include "service/auth/Authenticate.h"
#include "service/auth/UserInfo.h"
#include "service/core/RequestStrings.h"
#include "service/core/ThreadHelpers.h"
#include "service/http/Connection.h"
#include "service/http/ErrorLog.h"
#include "service/http/ServerSettings.h"
#include "service/http/ServiceSettings.h"
#include "soapH.h"

// Written bare as "currentVersion" in the server information and the catalogs, so it must be a
// valid JSON number: a text with two points would break those replies.
const char* const gsArcGisVersion = "10.1";

namespace {

// Writes to stderr, and only while bDebug2 is set.
void Trace(const char* what) {
    if (bDebug2) fprintf(stderr, "Thread=%d. ArcGIS REST Request=%s\n", CurrentThreadId(), what);
}

// Logs a successful request with a blank user, so the entry names nobody.
// ReplyToArcGisLocatorsCatalog also logs this way, although it has checked a token.
void LogCatalogRequest(struct soap* soap, const char* function, const char* input) {
    UserInfo user;
    RequestLog log(&user, function, "", "", false, "", input, "", 0, "", soap, 0, nullptr);
    EndRequestLog(log);
}

// A host name, IPv4 address or bracketed IPv6 address, with an optional port.
bool IsWellFormedHost(const char* host) {
    // Refuses null as well as empty, so GetRequestBaseUrl can pass on the header without testing
    // it.
    if (!host || !*host) return false;
    const char* p = host;
    if (*p == '[') {
        ++p;
        while (*p && (isxdigit(static_cast<unsigned char>(*p)) || *p == ':' || *p == '.')) ++p;
        // The second test refuses "[]", where nothing stands between the brackets.
        if (*p != ']' || p == host + 1) return false;
        ++p;
    } else {
        while (*p && (isalnum(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-')) ++p;
        // Refuses a port with no host before it, such as ":8080".
        if (p == host) return false;
    }
    if (*p == ':') {
        const char* digits = ++p;
        while (*p >= '0' && *p <= '9') ++p;
        // A colon must be followed by one to five digits, so "host:" is refused.
        if (p == digits || p - digits > 5) return false;
    }
    // Anything left over, such as a slash, a quote or a space, refuses the whole header. The host
    // is copied into the addresses that the replies give to clients.
    return *p == '\0';
}

// The position of the port's ":" in a base address, from the given position on; npos when none.
size_t PortColon(const std::string& base, size_t from) {
    size_t bracket = base.find(']', from);
    if (bracket != std::string::npos) from = bracket;
    return base.find(':', from);
}

}  // namespace

// Scheme and host as the client reached the server, with the port it named and no slash at the
// end. An absent or malformed Host header gives "", which the callers have to handle.
std::string GetRequestBaseUrl(struct soap* soap) {
    const char* host = FindHttpHeader(soap, "Host");
    if (!IsWellFormedHost(host)) return "";
    return std::string(soap->ssl ? "https://" : "http://") + host;
}

std::string GetSecureServiceUrl(struct soap* soap) {
    // A configured address wins over everything derived from the request, even when giPortSSL is
    // 0.
    if (!gsExposedSecureUrl.empty()) return gsExposedSecureUrl;
    if (giPortSSL == 0) return "";
    std::string base = GetRequestBaseUrl(soap);
    // A request that came in over TLS already has the right address and keeps its port. The empty
    // base also leaves here, before the edits below, which need a scheme to work on.
    if (base.compare(0, 5, "http:") != 0) return base;
    // Turns "http" into "https". The scheme's colon is then at index 5, so the search for the port
    // starts at 6.
    base.insert(4, "s");
    size_t colon = PortColon(base, 6);
    if (colon != std::string::npos) base.erase(colon);
    if (giPortSSL != 443) base += ":" + std::to_string(giPortSSL);
    return base;
}

// The counterpart of GetSecureServiceUrl, without a configured address. It gives "" when giPort is
// 0 or the request has no usable host.
std::string GetPlainServiceUrl(struct soap* soap) {
    if (giPort == 0) return "";
    std::string base = GetRequestBaseUrl(soap);
    if (base.compare(0, 6, "https:") != 0) return base;
    // Drops the "s", which puts the scheme's colon at index 4, so the search for the port starts
    // at 5.
    base.erase(4, 1);
    size_t colon = PortColon(base, 5);
    if (colon != std::string::npos) {
        base.erase(colon);
        if (giPort != 80) base += ":" + std::to_string(giPort);
    }
    return base;
}

std::string GetTokenServicesUrl(struct soap* soap) {
    std::string base = GetSecureServiceUrl(soap);
    // Without a secure address the tokens are offered where the request came in. If that is empty
    // as well, the path "/arcgis/tokens" is left on its own.
    if (base.empty()) base = GetRequestBaseUrl(soap);
    return base + "/arcgis/tokens";
}

// Asks for no token, because this reply is where a client learns whether it needs one and where to
// get it.
std::string ReplyToArcGisInfo(struct soap* soap, const std::string&) {
    Trace("Server Info");
    LogCatalogRequest(soap, "ArcGIS server info", "");
    std::string plain = GetPlainServiceUrl(soap), secure = GetSecureServiceUrl(soap);
    // An unknown base stays an empty text instead of becoming a path without a host.
    std::string soapUrl = plain.empty() ? "" : plain + "/arcgis/services";
    std::string secureSoapUrl = secure.empty() ? "" : secure + "/arcgis/services";
    std::string reply = std::string("{\"currentVersion\":") + gsArcGisVersion + ",\"fullVersion\":" +
                        JsonQuote(gsArcGisVersion) + ",\"soapUrl\":" + JsonQuote(soapUrl) +
                        ",\"secureSoapUrl\":" + JsonQuote(secureSoapUrl) + ",\"owningSystemUrl\":\"\",\"authInfo\":{";
    // The address of the token service and the token lifetime are given only when authentication
    // is required. The last return closes both authInfo and the reply.
    if (IsAuthenticationRequired())
        reply += "\"isTokenBasedSecurity\":true,\"tokenServicesUrl\":" + JsonQuote(GetTokenServicesUrl(soap)) +
                 ",\"shortLivedTokenValidity\":" + std::to_string(miMaxTokenExpiration);
    else
        reply += "\"isTokenBasedSecurity\":false";
    return reply + "}}";
}

// A fixed reply that needs no token: it names the folder "Locators" but not what is in it.
// ReplyToArcGisLocatorsCatalog lists the locators, after a token check.
std::string ReplyToArcGisCatalog(struct soap* soap, const std::string&) {
    Trace("Geoservices Catalog");
    LogCatalogRequest(soap, "ArcGIS catalog", "");
    return std::string("{\"specVersion\":1.0,\"currentVersion\":") + gsArcGisVersion +
           ",\"folders\":[\"Locators\"],\"services\":[]}";
}

std::string ReplyToArcGisLocatorsCatalog(struct soap* soap, const std::string& query) {
    Trace("Locators Catalog");
    UserInfo user;
    // A non-empty text is the finished refusal and goes out as it is. It is returned before the
    // logging, so the success entry below is written only for accepted requests.
    std::string refused = CheckArcGisToken(soap, query, user);
    if (!refused.empty()) return refused;
    LogCatalogRequest(soap, "ArcGIS catalog", "Locators");
    std::string reply = std::string("{\"specVersion\":1.0,\"currentVersion\":") + gsArcGisVersion +
                        ",\"folders\":[],\"services\":[";
    // Puts commas between the entries but not before the first, so an empty list of locators still
    // gives a valid array.
    bool first = true;
    for (const std::string& name : ArcGisLocators()) {
        if (!first) reply += ",";
        first = false;
        reply += "{\"name\":" + JsonQuote(name) + ",\"type\":\"GeocodeServer\"}";
    }
    return reply + "]}";
}

// The one reply here in XML. The locator name is escaped because it goes into the text of an
// element, where "&" or "<" would break the document.
std::string ReplyToArcGisMetadata(struct soap* soap, const std::string&, const std::string& locator) {
    Trace("Metadata");
    LogCatalogRequest(soap, "ArcGIS catalog", "InfoMetadata");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><metadata xml:lang=\"en\"><Esri><CreaDate>20151118</CreaDate>"
           "<CreaTime>04133700</CreaTime><ArcGISFormat>1.0</ArcGISFormat><SyncOnce>TRUE</SyncOnce></Esri>"
           "<dataIdInfo><idCitation><resTitle>" +
           XmlEscape(locator) + ".GeocodeServer</resTitle></idCitation></dataIdInfo></metadata>";
}

std::string WriteAddressFieldJson(const std::string& name, const std::string& alias, const std::string& length,
                                  const std::string& type, bool required) {
    // An empty alias is replaced by the name, so clients always have a text to show.
    std::string text = "{" + JsonStringPair("name", name, true) + JsonStringPair("alias", alias.empty() ? name : alias, false) +
                       JsonPair("required", required ? "true" : "false", false) + JsonStringPair("type", type, false);
    // The length goes in as a bare number and is left out when empty, so callers pass digits or
    // "".
    if (!length.empty()) text += JsonPair("length", length, false);
    return text + "}";
}

// Unlike WriteAddressFieldJson this writes the alias as given, even when it is empty.
std::string WriteCandidateFieldJson(const std::string& name, const std::string& alias, const std::string& type) {
    return "{" + JsonStringPair("name", name, true) + JsonStringPair("alias", alias, false) +
           JsonStringPair("type", type, false) + "}";
}

std::string GeocodeServerDescription(bool singleLine) {
    // Name, alias and length of each input field.
    static const char* const kAddressFields[][3] = {
        {"address", "address line without locality", "60"},
        {"address2", "address2", "60"},
        {"address3", "address3", "60"},
        {"locality", "locality", "50"},
        {"state", "state", "50"},
        {"postcode", "postcode", "20"},
    };
    // Name, alias and type. The entries from "state" to "addressLine2" have the names and the
    // order of the attribute table behind WriteCandidateJson, so a name changed in one place has
    // to change in the other.
    static const char* const kCandidateFields[][3] = {
        {"score", "", "esriFieldTypeSmallInteger"},
        {"state", "", "esriFieldTypeString"},
        {"postcode", "", "esriFieldTypeString"},
        {"locality", "Suburb", "esriFieldTypeString"},
        {"streetName", "", "esriFieldTypeString"},
        {"streetType", "", "esriFieldTypeString"},
        {"streetSuffix", "", "esriFieldTypeString"},
        {"postalType", "PO Box type", "esriFieldTypeString"},
        {"addressId", "", "esriFieldTypeString"},
        {"houseNumber1", "Street number 1", "esriFieldTypeString"},
        {"houseSuffix1", "Street number 1 suffix", "esriFieldTypeString"},
        {"houseNumber2", "Street number 2", "esriFieldTypeString"},
        {"houseSuffix2", "Street number 2 suffix", "esriFieldTypeString"},
        {"unitType", "Flat type", "esriFieldTypeString"},
        {"unitNumber", "Flat number", "esriFieldTypeString"},
        {"levelType", "", "esriFieldTypeString"},
        {"levelNumber", "", "esriFieldTypeString"},
        {"buildingName1", "", "esriFieldTypeString"},
        {"buildingName2", "", "esriFieldTypeString"},
        {"lotNumber", "", "esriFieldTypeString"},
        {"postalNumber", "PO Box number", "esriFieldTypeString"},
        {"postalPrefix", "PO Box number prefix", "esriFieldTypeString"},
        {"postalSuffix", "PO Box number suffix", "esriFieldTypeString"},
        {"addressLine1", "Street", "esriFieldTypeString"},
        {"addressLine2", "", "esriFieldTypeString"},
        {"X", "x", "esriFieldTypeDouble"},
        {"Y", "y", "esriFieldTypeDouble"},
        {"Match_addr", "Match_addr", "esriFieldTypeString"},
        {"Addr_type", "Addr_type", "esriFieldTypeString"},
        {"Xmin", "Xmin", "esriFieldTypeDouble"},
        {"Xmax", "Xmax", "esriFieldTypeDouble"},
        {"Ymin", "Ymin", "esriFieldTypeDouble"},
        {"Ymax", "Ymax", "esriFieldTypeDouble"},
        {"Loc_name", "", "esriFieldTypeString"},
        {"Shape", "Shape", "esriFieldTypeGeometry"},
    };
    std::string addressFields = "[";
    for (const auto& f : kAddressFields) {
        // The text starts as "[", so a length above 1 means that an entry is already there and a
        // comma is needed.
        if (addressFields.size() > 1) addressFields += ",";
        addressFields += WriteAddressFieldJson(f[0], f[1], f[2], "esriFieldTypeString", false);
    }
    addressFields += "]";
    std::string candidateFields = "[";
    for (const auto& f : kCandidateFields) {
        if (candidateFields.size() > 1) candidateFields += ",";
        candidateFields += WriteCandidateFieldJson(f[0], f[1], f[2]);
    }
    candidateFields += "]";
    // The version is a quoted text in this reply, while the server information and the catalogs
    // write it as a number.
    std::string text = "{" + JsonStringPair("currentVersion", gsArcGisVersion, true) +
                       JsonStringPair("serviceDescription", "Corvane's Geocode Service", false) +
                       JsonStringPair("capabilities", "Geocode,ReverseGeocode,Suggest", false) +
                       JsonPair("addressFields", addressFields, false);
    // Announces the one-line address field only when the caller asks for it; all the other members
    // are the same either way.
    if (singleLine)
        text += JsonPair("singleLineAddressField",
                         WriteAddressFieldJson("singleLineInput", "Full Address", "100", "esriFieldTypeString", false),
                         false);
    text += JsonPair("candidateFields", candidateFields, false) +
            JsonPair("intersectionCandidateFields", candidateFields, false) +
            JsonPair("spatialReference", WkidJson(kWkidWgs84), false) +
            JsonObjectPair("locatorProperties",
                           JsonPair("SuggestedBatchSize", "200", true) + JsonPair("MaxBatchSize", "1000", false) +
                               JsonPair("MinimumCandidateScore", "10", false) +
                               JsonStringPair("SideOffsetUnits", "ReferenceDataUnits", false) +
                               JsonPair("SpellingSensitivity", "80", false) +
                               JsonPair("MinimumMatchScore", "60", false),
                           false);
    return text + "}";
}

std::string ReplyToGeocodeServer(struct soap* soap, const std::string& query, const std::string& locator,
                                 bool singleLine) {
    Trace("Geocode Server Description");
    UserInfo user;
    // Fills the user from the request or returns a finished refusal. It has to come before
    // Authenticate, which works on that user.
    std::string refused = TakeArcGisToken(soap, query, user);
    if (!refused.empty()) return refused;
    int code = Authenticate(GetClientIp(soap), user, locator.c_str(), "", "", "", 0);
    if (code != 0) {
        // Mapped before the logging, so that the log entry and the reply carry the same code.
        MapTokenErrorCode(code);
        return LogArcGisRequestError(soap, "ArcGIS catalog", locator, code, user.Message, user);
    }
    // Reached only after authentication has succeeded, and logs with code 0. Failures are logged
    // by LogArcGisRequestError, so each request that gets as far as Authenticate leaves one entry
    // from this method.
    RequestLog log(&user, "ArcGIS catalog", "", "", false, "", "GeocodeServer", "", 0, "", soap, 0, nullptr);
    EndRequestLog(log);
    return GeocodeServerDescription(singleLine);
}

// Changes the code in place to 498, which ArcGIS clients know as an invalid token. Other codes
// pass unchanged.
void MapTokenErrorCode(int& code) {
    if (code == ERR_AUTHENTICATION_TOKEN) code = 498;
}

// Logs the failure and returns the matching error reply, so a caller can return the result
// directly. The code is written as passed in: a caller that wants the ArcGIS token code runs
// MapTokenErrorCode first, as ReplyToGeocodeServer does.
std::string LogArcGisRequestError(struct soap* soap, const std::string& function, const std::string& locator,
                                  int code, const std::string& message, UserInfo& user) {
    RequestLog log(&user, function, locator, "", false, kArcGisGeocodes, "", "", 0, "", soap, code, message.c_str());
    EndRequestLog(log);
    return ArcGisErrorJson(code, message);
}
