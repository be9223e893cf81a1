#pragma once

// The project handlers of the web UI: list the user's project files, open one
// as JSON, store JSON as a project file, and turn an uploaded project file
// into JSON without storing it.

#include <string>

struct soap;

int ReplyListProjects(struct soap* soap, const std::string& query, const std::string& extension);
int ReplyOpenProject(struct soap* soap, const std::string& name, const std::string& query, const std::string& kind);
int ReplySaveProject(struct soap* soap, const std::string& name, const std::string& kind);
int ReplyUploadProject(struct soap* soap, const std::string& kind);

// The file of the project listed as base in the directory: base + ".ist", or
// an entry whose suffix is ".ist" in another case when only that exists.
std::string ProjectFileName(const std::string& directory, const std::string& base);
