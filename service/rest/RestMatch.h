#pragma once

// The REST twins of the matching, single-line search and refresh operations:
// /rest/matcher, /rest/searchone and /rest/refresh. Each answers through the
// request frame and returns 0 once a reply was sent.

#include <string>

struct soap;

int RestMatcher(struct soap* soap, const std::string& text, bool fromBody);
int RestSearchOne(struct soap* soap, const std::string& text, bool fromBody);
int RestRefreshModules(struct soap* soap, const std::string& text, bool fromBody);
// "TRUE"/"1" true, "FALSE"/"0" false (letters without regard to case),
// anything else the default.
bool ParseBoolText(const std::string& text, bool defaultValue);
// The text of a match type (1 to 7), "" for any other.
const char* MatchTypeName(int type);
