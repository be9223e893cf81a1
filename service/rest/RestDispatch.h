#pragma once

// The entry of the REST face: every request under "/rest/" that the frame
// does not hand elsewhere, routed by its path to one endpoint.

#include <string>

struct soap;

// path: after "/rest/", with its query; body: a POST body, empty for a GET.
int ReplyToRest(struct soap* soap, const char* path, const std::string& body);
// Fills the frame's slots of the REST face.
void InstallRestHandlers();
