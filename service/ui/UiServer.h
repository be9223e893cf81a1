#pragma once

// The web UI back end under "/rest/ui/": the router, the user directories
// under the setting UIServer/UserBaseDirectory, and what its handlers share
// (authentication by Bearer token, the not-found reply, directory listing and
// the safe reading and replacing of a user's files).

#include <string>
#include <vector>

#include "service/auth/UserInfo.h"

struct soap;

// Failures of the web UI.
inline constexpr int ERR_UI_MISSING_NAME = 26301;    // missing name or wrong method
inline constexpr int ERR_UI_BAD_CONTENT = 26302;     // size, format or name of the request
inline constexpr int ERR_UI_NO_DIRECTORY = 26303;    // user directory not available
inline constexpr int ERR_UI_CANNOT_OPEN = 26304;     // file cannot be opened or is empty
inline constexpr int ERR_UI_READ = 26305;
inline constexpr int ERR_UI_WRITE = 26306;

// Set once at start-up; empty when not configured.
extern std::string gsUserBaseDirectory;

// Reads UIServer/UserBaseDirectory (as written, a final "/" kept).
void LoadUiServerSettings();
// path: after "/rest/ui/", with its query; method "POST" or anything else for GET.
int ReplyToUiServer(struct soap* soap, const char* path, const char* method);
// Fills the frame's slots of the web UI.
void InstallUiHandlers();

// True for a name holding one of / \ : * ? " < > |.
bool HasForbiddenNameCharacter(const std::string& name);
// The base directory, "/" and the user name. False when no base is set, or
// the name is ".", "..", holds a forbidden or control character, or is empty
// while callers must identify themselves.
bool GetUserDirectory(const UserInfo& user, std::string& path);
// The entries of a directory in listing order ("." and ".." among them, the
// temporary files of saves in progress or killed left out), those matching the shell pattern when one is given, each after the
// directory and "/" with prefix. Empty when the directory cannot be opened.
std::vector<std::string> ListDirectory(const std::string& directory, const std::string& pattern, bool prefix);
bool StartsWith(const std::string& text, const std::string& prefix);

// The Bearer token of the request, then Authenticate; false once the 401 or
// 403 reply has been sent.
bool AuthenticateUiRequest(struct soap* soap, UserInfo& user);
int ReplyUiNotFound(struct soap* soap);
// The frame of a POST handler: authenticates (the body dropped on failure)
// and reads the body up to the limit (413 with the message above it). False
// once a reply has been sent.
bool AuthenticateAndReadBody(struct soap* soap, UserInfo& user, size_t limit, const char* tooBigMessage,
                             std::string& body);
// The request body up to the limit (tooBig when longer, the rest dropped).
// The connection's bound of a received message is raised to let a body of
// the limit through whole, and set back afterwards.
std::string ReadUiBody(struct soap* soap, size_t limit, bool& tooBig);

// The path of an existing entry of the user directory that stays inside it
// once links are resolved; false when it is missing or leads elsewhere.
bool ResolveUserFile(const std::string& directory, const std::string& name, std::string& path);
// Replaces (or creates) the file name of the directory by the bytes: they go
// to a temporary file beside it, which is renamed over the old one only when
// whole, so a failed save leaves the old file as it was. 0; 1 when the
// temporary file cannot be made or the name cannot be taken (a name of such
// temporary files among them); 2 when writing fails.
int ReplaceUserFile(const std::string& directory, const std::string& name, const std::string& bytes);
