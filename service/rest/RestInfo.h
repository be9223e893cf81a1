#pragma once

// "/rest/info": whether credentials are required, the versions of the service
// and its libraries, and the reference files. No credentials, no request log.

#include <string>

struct soap;

int RestInfo(struct soap* soap, const std::string& text);
