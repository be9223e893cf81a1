#pragma once

// The REST face of the ArcGIS-compatible geocoder under "/arcgis/rest": the
// entry that the HTTP frame calls, the router from path segments to the
// handlers, the reply writer with its JSONP wrapping, the error bodies, the
// small JSON text builders the handlers write with, and the token checks.
// Every reply goes out with HTTP 200 as "text/plain;charset=utf-8"; an error
// is the body {"error":{"code":N,"message":"..."}}.

#include <string>

struct soap;
struct UserInfo;

// The entry: for a GET the path after "/arcgis/rest" with its query, for a
// POST that path, "?" and the form body. Sends the reply; SOAP_STOP.
int ReplyToArcGisRest(struct soap* soap, const std::string& request);
// The reply text of a path (without the query) and a query.
std::string RouteArcGisRest(struct soap* soap, std::string path, const std::string& query);
// Sends the whole reply; extraHeader (a header line without its line end) may be null.
int SendArcGisReply(struct soap* soap, const std::string& reply, const char* extraHeader = nullptr);
// A callback parameter that is a plain JavaScript name: true.
bool IsSafeJsonpCallback(const std::string& callback);
// Wraps the reply as "/**/" + callback + "(" + reply + ");" when the query
// gives a callback; an unsafe callback makes the reply the 400 error body.
// True when the reply was wrapped.
bool WrapJsonp(std::string& reply, const std::string& query);

std::string ArcGisErrorJson(int code, const std::string& message);
std::string ArcGisNotFound(struct soap* soap);

// A JSON string literal of the text (quoted and escaped).
std::string JsonQuote(const std::string& text);
// "name":value, with a leading comma unless first.
std::string JsonPair(const std::string& name, const std::string& value, bool first);
std::string JsonStringPair(const std::string& name, const std::string& value, bool first);
// "" for an empty value, else the following member ,"name":"value".
std::string JsonStringPairIfSet(const std::string& name, const std::string& value);
std::string JsonObjectPair(const std::string& name, const std::string& inner, bool first);

// Token checks of the parameter "token": "" (or 0) when passed, else the
// error body (or code) 498 for an invalid token and 499 for a missing one
// while authentication is required. The Take forms only store the token in
// the user record for the operation's own authentication.
std::string CheckArcGisToken(struct soap* soap, const std::string& query, UserInfo& user);
std::string TakeArcGisToken(struct soap* soap, const std::string& query, UserInfo& user);
int CheckSoapPathToken(struct soap* soap, UserInfo& user);
int TakeSoapPathToken(struct soap* soap, UserInfo& user);

// Fills the ArcGIS slots of the HTTP frame.
void InstallArcGisHandlers();
