#pragma once

// What an ArcGIS client reads before it geocodes: the server information, the
// catalogs, a locator's metadata and its GeocodeServer description; the
// service's own plain and secure addresses that these advertise; and the two
// helpers every geocode operation ends a failure with.

#include <string>

struct soap;
struct UserInfo;

extern const char* const gsArcGisVersion;

// Scheme and host of the request ("http://host:port"); "" when the request
// has no well-formed Host header.
std::string GetRequestBaseUrl(struct soap* soap);
// The service's https and http base addresses; "" when it has no such port
// (the secure one is ExposedSecureUrl whenever that is set).
std::string GetSecureServiceUrl(struct soap* soap);
std::string GetPlainServiceUrl(struct soap* soap);
std::string GetTokenServicesUrl(struct soap* soap);

std::string ReplyToArcGisInfo(struct soap* soap, const std::string& query);
std::string ReplyToArcGisCatalog(struct soap* soap, const std::string& query);
std::string ReplyToArcGisLocatorsCatalog(struct soap* soap, const std::string& query);
std::string ReplyToArcGisMetadata(struct soap* soap, const std::string& query, const std::string& locator);

// The description of a locator; without the single-line field when singleLine is false.
std::string ReplyToGeocodeServer(struct soap* soap, const std::string& query, const std::string& locator,
                                 bool singleLine);
// The description's text alone.
std::string GeocodeServerDescription(bool singleLine);
std::string WriteAddressFieldJson(const std::string& name, const std::string& alias, const std::string& length,
                                  const std::string& type, bool required);
std::string WriteCandidateFieldJson(const std::string& name, const std::string& alias, const std::string& type);

// The invalid-token code of authentication becomes 498.
void MapTokenErrorCode(int& code);
// Logs a failed request and answers its error body.
std::string LogArcGisRequestError(struct soap* soap, const std::string& function, const std::string& locator,
                                  int code, const std::string& message, UserInfo& user);

// The geographical codes every geocode operation asks for.
inline constexpr const char* kArcGisGeocodes = "LatLong.Latitude+Longitude+Reliability";
