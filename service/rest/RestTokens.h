#pragma once

// The token paths of the REST face: "generateToken" (the HTML form, or a
// token in text, JSON or XML) and "auth/token" (the OAuth 2 client-credentials grant).

#include <string>

struct soap;

int RestGenerateToken(struct soap* soap, const std::string& text);
int RestAuthToken(struct soap* soap, const std::string& text, bool fromBody);
std::string DescribeTokenParameters(const std::string& request, const std::string& response);
