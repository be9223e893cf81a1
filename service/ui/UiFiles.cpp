/*
 * Serves the data files of an authenticated user over HTTP and lists the database providers. Each
 * handler authenticates first and returns 0 when that fails, because the refusal has already been
 * sent by then. Listing, upload and download then ask GetUserDirectory for the user's directory,
 * and leave the path of a file to ResolveUserFile or ReplaceUserFile instead of opening a joined
 * name themselves. Uploads arrive as base64 data URLs, which DecodeDataUrl turns into bytes; the
 * project upload uses the same function.
 */
#include "service/ui/UiFiles.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>

#include "common/sealing/Base64.h"
#include "common/text/CharSets.h"
#include "service/core/OleDbClient.h"
#include "service/core/ThreadHelpers.h"
#include "service/http/JsonReplies.h"
#include "service/http/ServerSettings.h"
#include "service/json/JsonValue.h"
#include "service/ui/UiServer.h"

namespace {

// Counts the encoded body, not the file: after the 23 characters of the text/plain prefix,
// 10000000 bytes leave 2499994 groups of four, so a file of 7499982 bytes.
constexpr size_t kMaxUploadBody = 10000000;

void Trace(const char* text, const std::string& name = "") {
    if (bDebug2) fprintf(stderr, "Thread=%d. %s%s\n", CurrentThreadId(), text, name.c_str());
}

// Project files and match specifications are not data files.
bool IsHiddenFromFiles(const std::string& name) {
    if (name == "." || name == "..") return true;
    // Shorter names cannot hold a suffix, and the subtraction below would wrap around for them.
    if (name.size() < 4) return false;
    const char* end = name.c_str() + name.size() - 4;
    return strcasecmp(end, ".ist") == 0 || strcasecmp(end, ".qzm") == 0;
}

}  // namespace

// The prefix list ends with a null pointer and the first match wins. False leaves bytes untouched.
// A prefix with nothing after it still counts as a match, so callers test for empty bytes
// themselves.
bool DecodeDataUrl(const std::string& body, const char* const* prefixes, std::string& bytes) {
    for (; *prefixes; ++prefixes) {
        std::string prefix = *prefixes;
        if (body.compare(0, prefix.size(), prefix) != 0) continue;
        std::vector<unsigned char> decoded = Base64Decode(body.c_str() + prefix.size());
        bytes.assign(decoded.begin(), decoded.end());
        return true;
    }
    return false;
}

int ReplyListFiles(struct soap* soap, const std::string&) {
    Trace("ReplyListFiles");
    UserInfo user;
    if (!AuthenticateUiRequest(soap, user)) return 0;
    std::string directory;
    if (!GetUserDirectory(user, directory)) return ReplyUiError(soap, ERR_UI_NO_DIRECTORY, "No user files available", 404);
    JsonValue reply;
    // Makes a directory without data files answer with an empty list rather than without the
    // member.
    reply["files"].SetArray();
    size_t count = 0;
    for (const std::string& name : ListDirectory(directory, "", false)) {
        if (IsHiddenFromFiles(name)) continue;
        reply["files"].Append(JsonValue(name));
        ++count;
    }
    if (bDebug2) fprintf(stderr, "Thread=%d. Response=<%zd files>\n", CurrentThreadId(), count);
    return SendUiReply(soap, reply.ToString(), 200, "application/json");
}

int ReplyUploadFile(struct soap* soap, const std::string& name) {
    Trace("ReplyUploadFile ", name);
    UserInfo user;
    std::string body;
    if (!AuthenticateAndReadBody(soap, user, kMaxUploadBody, "Uploaded file too big", body)) return 0;
    static const char* const kPrefixes[] = {"data:application/octet-stream;base64,", "data:text/plain;base64,", nullptr};
    std::string bytes;
    // The body is decoded before directory and name are looked at, so junk sent to a bad name is
    // refused for its format.
    if (!DecodeDataUrl(body, kPrefixes, bytes)) return ReplyUiError(soap, ERR_UI_BAD_CONTENT, "Unexpected data format", 400);
    body.clear();
    if (bytes.empty()) return ReplyUiError(soap, ERR_UI_BAD_CONTENT, "Empty file", 400);
    std::string directory;
    if (!GetUserDirectory(user, directory)) return ReplyUiError(soap, ERR_UI_NO_DIRECTORY, "User directory not setup", 404);
    if (HasForbiddenNameCharacter(name)) return ReplyUiError(soap, ERR_UI_BAD_CONTENT, "Invalid file name", 400);
    if (name.empty()) return ReplyUiError(soap, ERR_UI_MISSING_NAME, "No file name provided", 400);
    // Both failures leave a file already stored under the name as it was; 1 and 2 only choose the
    // message.
    int result = ReplaceUserFile(directory, name, bytes);
    if (result == 1) return ReplyUiError(soap, ERR_UI_WRITE, "Error in saving file", 500);
    if (result != 0) return ReplyUiError(soap, ERR_UI_WRITE, "Error in writing file", 500);
    Trace("Response=?");
    return SendUiReply(soap, "{\"status\":\"OK\"}", 200, "application/json");
}

int ReplyDownloadFile(struct soap* soap, const std::string& name) {
    Trace("ReplyDownloadFile ", name);
    UserInfo user;
    if (!AuthenticateUiRequest(soap, user)) return 0;
    if (name.empty()) return ReplyUiError(soap, ERR_UI_MISSING_NAME, "No file name in request", 400);
    // ResolveUserFile would refuse "." and ".." too, but with the 404 of a missing file; here they
    // count as a bad name.
    if (HasForbiddenNameCharacter(name) || name == "." || name == "..")
        return ReplyUiError(soap, ERR_UI_BAD_CONTENT, "Invalid file name", 400);
    std::string directory, path;
    if (!GetUserDirectory(user, directory)) return ReplyUiError(soap, ERR_UI_NO_DIRECTORY, "No user files available", 404);
    FILE* file = nullptr;
    // A missing file, a link leading out of the directory and a failed open all leave file null
    // and so give the same 404.
    if (ResolveUserFile(directory, name, path)) file = fopen(path.c_str(), "rb");
    if (!file) return ReplyUiError(soap, ERR_UI_CANNOT_OPEN, "Cannot open requested file", 404);
    struct stat st;
    // The size is taken from the open file, so it belongs to what is read below even if the name
    // is replaced meanwhile. It also fixes the length of the read: a file that shrinks after this
    // gives the 500.
    if (fstat(fileno(file), &st) != 0 || st.st_size < 1) {
        fclose(file);
        return ReplyUiError(soap, ERR_UI_CANNOT_OPEN, "Empty file, or cannot determine it size", 404);
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    size_t n = fread(text.data(), 1, text.size(), file);
    fclose(file);
    if (n < text.size()) return ReplyUiError(soap, ERR_UI_READ, "Error in reading file", 500);
    // The reply is the file's text: up to its first zero byte.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    Trace("Response=downloaded file");
    return SendUiReply(soap, text, 200, "text/plain");
}

int EnumerateProviders(struct soap* soap, const std::string&) {
    Trace("EnumerateProviders");
    UserInfo user;
    if (!AuthenticateUiRequest(soap, user)) return 0;
    std::vector<std::wstring> names, descriptions;
    std::string error;
    int code = OleDbEnumerateProviders(names, descriptions, error);
    if (code != 0) return ReplyUiError(soap, code, error, 500);
    JsonValue reply;
    // With no providers the loop never touches reply, so no "providers" member is made.
    for (size_t i = 0; i < names.size(); ++i) {
        JsonValue& provider = reply["providers"][static_cast<int>(i)];
        provider["name"] = WideToUtf8(names[i]);
        // The two lists run in parallel, but a provider beyond the end of descriptions goes out
        // with its name alone.
        if (i < descriptions.size()) provider["description"] = WideToUtf8(descriptions[i]);
    }
    if (bDebug2) fprintf(stderr, "Thread=%d. Response=<%zd providers>\n", CurrentThreadId(), names.size());
    return SendUiReply(soap, reply.ToString(), 200, "application/json");
}
