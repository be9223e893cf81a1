/*
 * Lists, opens, saves and uploads projects, which are INI text in ".ist" files on disk and JSON
 * towards the client. Opening runs the file through ProjectIniToJson; saving runs the body through
 * ProjectJsonToIni before the directory is touched, so a body that does not convert changes
 * nothing. Uploading only converts and stores nothing. ProjectFileName ties the listed name to its
 * file, so that listing, opening and saving agree on a project whose suffix is written in another
 * case.
 */
#include "service/ui/UiProjects.h"

#include <fnmatch.h>
#include <strings.h>

#include <cstdio>

#include "service/core/ThreadHelpers.h"
#include "service/http/JsonReplies.h"
#include "service/http/ServerSettings.h"
#include "service/json/JsonValue.h"
#include "service/ui/ProjectConvert.h"
#include "service/ui/UiFiles.h"
#include "service/ui/UiServer.h"

namespace {

// Bounds the request body, which is JSON for a save and base64 text for an upload; a longer one
// gets a 413.
constexpr size_t kMaxProjectBody = 100000;
// A stored project must be shorter than this.
constexpr size_t kMaxProjectFile = 10000;

void Trace(const std::string& text) {
    if (bDebug2) fprintf(stderr, "Thread=%d. %s\n", CurrentThreadId(), text.c_str());
}

bool HasProjectSuffix(const std::string& name) {
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".ist") == 0;
}

}  // namespace

// An exact match wins wherever it stands in the listing; otherwise the first entry with the suffix
// in another case is taken, so "b" finds "b.IST". The base itself compares with case. With no
// match the exact name comes back, which a save then creates and an open reports as missing.
std::string ProjectFileName(const std::string& directory, const std::string& base) {
    std::string exact = base + ".ist";
    std::string other;
    for (const std::string& entry : ListDirectory(directory, "", false)) {
        if (entry == exact) return exact;
        // Equal length and an equal start leave just the four suffix characters open, so "ab.ist"
        // is not taken for the base "a".
        if (other.empty() && entry.size() == exact.size() && entry.compare(0, base.size(), base) == 0 &&
            HasProjectSuffix(entry))
            other = entry;
    }
    return other.empty() ? exact : other;
}

int ReplyListProjects(struct soap* soap, const std::string&, const std::string& extension) {
    Trace("ReplyListProjects " + extension);
    UserInfo user;
    if (!AuthenticateUiRequest(soap, user)) return 0;
    std::string directory;
    if (!GetUserDirectory(user, directory)) return ReplyUiError(soap, ERR_UI_NO_DIRECTORY, "No user files available", 404);
    // The suffix compares without case, so every project saved can be opened by its listed name.
    std::vector<std::string> names;
    for (std::string name : ListDirectory(directory, "", false)) {
        if (fnmatch(("*" + extension).c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        // "b.IST" is listed as "b". A file named just ".ist" keeps its whole name, so no empty
        // name is listed.
        if (name.size() > extension.size()) name.erase(name.size() - extension.size());
        names.push_back(name);
    }
    JsonValue reply;
    reply["projects"].SetArray();
    for (const std::string& name : names) reply["projects"].Append(JsonValue(name));
    if (bDebug2) fprintf(stderr, "Thread=%d. Response=<%zd results>\n", CurrentThreadId(), names.size());
    return SendUiReply(soap, reply.ToString(), 200, "application/json");
}

int ReplyOpenProject(struct soap* soap, const std::string& name, const std::string&, const std::string& kind) {
    Trace("ReplyOpenProject " + name + " " + kind);
    UserInfo user;
    if (!AuthenticateUiRequest(soap, user)) return 0;
    if (name.empty()) return ReplyUiError(soap, ERR_UI_MISSING_NAME, "No project file name in request", 400);
    if (HasForbiddenNameCharacter(name)) return ReplyUiError(soap, ERR_UI_BAD_CONTENT, "Invalid project file name", 400);
    std::string directory, path;
    if (!GetUserDirectory(user, directory)) return ReplyUiError(soap, ERR_UI_NO_DIRECTORY, "No user files available", 404);
    FILE* file = nullptr;
    // The suffix is added to whatever was asked for: opening "a.ist" looks for "a.ist.ist".
    // ResolveUserFile then refuses a link that leads out of the directory.
    if (ResolveUserFile(directory, ProjectFileName(directory, name), path)) file = fopen(path.c_str(), "rb");
    if (!file) return ReplyUiError(soap, ERR_UI_CANNOT_OPEN, "Cannot open requested file", 404);
    std::string text(kMaxProjectFile, '\0');
    size_t n = fread(text.data(), 1, kMaxProjectFile, file);
    // Tested before the count, since a failed read may also return few bytes or none and would
    // pass for a short or empty file.
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) return ReplyUiError(soap, ERR_UI_READ, "Error in reading project file", 500);
    // A full buffer means the file has at least 10000 bytes, so 9999 is the largest that opens.
    if (n == kMaxProjectFile) return ReplyUiError(soap, ERR_UI_READ, "Project file too big", 500);
    if (n == 0) return ReplyUiError(soap, ERR_UI_READ, "Empty project file", 404);
    text.resize(n);
    // Text with none of the known sections converts to "", which still goes out with status 200.
    std::string json = ProjectIniToJson(text);
    Trace("Response=?");
    return SendUiReply(soap, json, 200, "application/json");
}

int ReplySaveProject(struct soap* soap, const std::string& name, const std::string& kind) {
    Trace("ReplySaveProject " + name + " " + kind);
    UserInfo user;
    std::string body;
    if (!AuthenticateAndReadBody(soap, user, kMaxProjectBody, "Project file too big", body)) return 0;
    std::string ini, message;
    // Conversion comes before the checks of directory and name, so invalid JSON is reported first
    // when several things are wrong.
    if (!ProjectJsonToIni(body, ini, message)) return ReplyUiError(soap, ERR_UI_BAD_CONTENT, message, 400);
    std::string directory;
    if (!GetUserDirectory(user, directory)) return ReplyUiError(soap, ERR_UI_NO_DIRECTORY, "User directory not setup", 404);
    if (HasForbiddenNameCharacter(name)) return ReplyUiError(soap, ERR_UI_BAD_CONTENT, "Invalid project file name", 400);
    if (name.empty()) return ReplyUiError(soap, ERR_UI_MISSING_NAME, "No project name provided", 400);
    // A name that already has the suffix in any case is used as given. Otherwise an existing
    // "b.IST" is found for "b" and replaced, where simply adding ".ist" would put a second project
    // of the same listed name beside it.
    std::string file = HasProjectSuffix(name) ? name : ProjectFileName(directory, name);
    int result = ReplaceUserFile(directory, file, ini);
    if (result == 1) return ReplyUiError(soap, ERR_UI_WRITE, "Error in saving project file", 500);
    if (result != 0) return ReplyUiError(soap, ERR_UI_WRITE, "Error in writing to project file", 500);
    Trace("Project saved");
    return SendUiReply(soap, "{}", 200, "application/json");
}

int ReplyUploadProject(struct soap* soap, const std::string& kind) {
    Trace("ReplyUploadProject " + kind);
    UserInfo user;
    std::string body;
    if (!AuthenticateAndReadBody(soap, user, kMaxProjectBody, "Project file too big", body)) return 0;
    // Narrower than the upload of data files: a text/plain data URL is refused here.
    static const char* const kPrefixes[] = {"data:application/octet-stream;base64,", nullptr};
    std::string bytes;
    if (!DecodeDataUrl(body, kPrefixes, bytes)) return ReplyUiError(soap, ERR_UI_BAD_CONTENT, "Unexpected data format", 400);
    if (bytes.empty()) return ReplyUiError(soap, ERR_UI_BAD_CONTENT, "Empty file", 400);
    std::string json = ProjectIniToJson(bytes);
    Trace("Response=?");
    return SendUiReply(soap, json, 200, "application/json");
}
