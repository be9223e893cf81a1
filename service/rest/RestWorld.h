#pragma once

// International reference data ("INT." and a country code) over REST: the
// countries offered, a country's display name, and free-text search in JSON.

#include <string>

struct soap;

int RestWorldSearch(struct soap* soap, const std::string& text, bool fromBody);
int RestWorldInfo(struct soap* soap, const std::string& text, bool fromBody);
