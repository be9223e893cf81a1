#pragma once

// The data files of a web UI user (list, upload, download) and the list of
// database providers the UI may offer.

#include <string>

struct soap;

int ReplyListFiles(struct soap* soap, const std::string& query);
int ReplyUploadFile(struct soap* soap, const std::string& name);
int ReplyDownloadFile(struct soap* soap, const std::string& name);
int EnumerateProviders(struct soap* soap, const std::string& query);

// The bytes of a data URL body after one of the prefixes; false when the body
// has none of them.
bool DecodeDataUrl(const std::string& body, const char* const* prefixes, std::string& bytes);
