/*
 * Routes the requests of the web UI to their handlers and gives those handlers their common
 * ground: authentication, body reading, user directories and file access. ReplyToUiServer splits
 * the path segment by segment and picks a handler by segment and method; whatever matches no route
 * ends in the not-found reply. A handler authenticates, turns the user into a directory with
 * GetUserDirectory, and reads through ResolveUserFile or writes through ReplaceUserFile. The
 * directories all hang on gsUserBaseDirectory, which LoadUiServerSettings fills at start-up and
 * without which the file and project handlers find no directory.
 */
#include "service/ui/UiServer.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/config/CorvaneConfig.h"
#include "service/auth/Authenticate.h"
#include "service/core/RequestStrings.h"
#include "service/http/Connection.h"
#include "service/http/HttpHandlers.h"
#include "service/http/JsonReplies.h"
#include "service/http/QueryStrings.h"
#include "service/json/JsonWriter.h"
#include "service/ui/ProjectConvert.h"
#include "service/ui/UiFiles.h"
#include "service/ui/UiProjects.h"
#include "stdsoap2.h"

std::string gsUserBaseDirectory;

namespace {

const char kRealm[] = "Bearer realm=\"Selvane Web Service\"";
// A whole header line, because it goes into http_extra_header as it is; kRealm is only the value
// of that header. Being static, it outlives the reply that points to it.
const char kInsufficientScope[] = "WWW-Authenticate: Bearer realm=\"Selvane Web Service\", error=insufficient_scope";

int ReplyPostOnly(struct soap* soap) {
    return ReplyUiError(soap, ERR_UI_MISSING_NAME, "Use POST with this URL", 405);
}

int NotFound(struct soap* soap, bool post) {
    if (post) {
        // The body is taken off the connection and dropped before replying; left unread, it would
        // stand in front of the next request there.
        bool tooBig = false;
        ReadUiBody(soap, 0, tooBig);
    }
    return ReplyUiNotFound(soap);
}

// The routes of projects/...; path after "projects/".
int RouteProjects(struct soap* soap, std::string path, const std::string& query, bool post) {
    std::string second = PopPathSegment(path, true);
    if (second == "stan") {
        std::string name = PopPathSegment(path, true);
        if (name.empty()) return post ? ReplyUploadProject(soap, "stan") : ReplyListProjects(soap, query, ".ist");
        // Decoded only after the path is split: "a%2Fb" stays one segment and becomes the name
        // "a/b", which the handlers refuse with a 400.
        name = UrlDecode(name);
        return post ? ReplySaveProject(soap, name, "stan") : ReplyOpenProject(soap, name, query, "stan");
    }
    std::string third = PopPathSegment(path, true);
    // The last pop must come back empty, so "projects/ini/stan/" is this route and
    // "projects/ini/stan/x" is not found.
    if (second == "ini" && third == "stan" && PopPathSegment(path, true).empty())
        return post ? ReplyJsonToIni(soap, "stan") : ReplyPostOnly(soap);
    if (second == "converters" && third == "stan") {
        std::string fourth = PopPathSegment(path, true);
        if (PopPathSegment(path, true).empty()) {
            if (fourth == "to_ist") return post ? ReplyJsonToIni(soap, "stan") : ReplyPostOnly(soap);
            if (fourth == "from_ist") return post ? ReplyUploadProject(soap, "stan") : ReplyPostOnly(soap);
        }
    }
    return NotFound(soap, post);
}

// The mode of a new file of a user: the user's addresses and projects are
// readable by the service's user alone, whatever the umask.
constexpr mode_t kNewFileMode = 0600;

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist, so "" also tells callers that the entry is
    // missing.
    if (!realpath(path.c_str(), resolved)) return "";
    return resolved;
}

// write may take only part of the bytes, so the loop goes on from where it stopped. An interrupted
// call is repeated; a result of zero counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void LoadUiServerSettings() {
    CorvaneConfig config;
    if (config.OpenKey("UIServer")) config.ReadValue("UserBaseDirectory", gsUserBaseDirectory);
}

// A null path becomes "" and ends as not found; a null method counts as a GET. The query is cut
// off before the path is split, so it cannot end up in a file name.
int ReplyToUiServer(struct soap* soap, const char* rawPath, const char* method) {
    bool post = method && strcmp(method, "POST") == 0;
    std::string path = rawPath ? rawPath : "";
    std::string query = SplitQueryString(path);
    if (post) query.clear();
    std::string first = PopPathSegment(path, true);
    if (first == "projects") return RouteProjects(soap, path, query, post);
    if (first == "files") {
        std::string name = PopPathSegment(path, true);
        if (name.empty()) return post ? NotFound(soap, post) : ReplyListFiles(soap, query);
        if (!path.empty()) return NotFound(soap, post);
        // File names are passed on undecoded, unlike project names: "My%20File" is the name on
        // disk, percent sign and all.
        return post ? ReplyUploadFile(soap, name) : ReplyDownloadFile(soap, name);
    }
    if (first == "oledb" && PopPathSegment(path, true) == "providers" && path.empty() && !post)
        return EnumerateProviders(soap, query);
    return NotFound(soap, post);
}

void InstallUiHandlers() {
    // Only registers the handler and the loader; the setting is read when the start-up list runs.
    gHttpHandlers.replyToUiServer = ReplyToUiServer;
    gHttpHandlers.startup.push_back(LoadUiServerSettings);
}

// Does not cover empty names, ".", ".." or control characters; callers that mind those test for
// them as well.
bool HasForbiddenNameCharacter(const std::string& name) {
    return name.find_first_of("/\\:*?\"<>|") != std::string::npos;
}

bool GetUserDirectory(const UserInfo& user, std::string& path) {
    const std::string& name = user.UserId;
    // The user name becomes one segment of the path, so it must not be able to name another
    // directory. Whether the directory exists is not checked here.
    if (gsUserBaseDirectory.empty() || HasForbiddenNameCharacter(name) || name == "." || name == "..") return false;
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there and
    // count as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
    // Only a caller who need not identify himself works in the base directory.
    if (name.empty() && IsAuthenticationRequired()) return false;
    path = gsUserBaseDirectory + "/" + name;
    return true;
}

namespace {

// The name a save writes under before renaming it over its target (a killed
// save may leave one behind): never listed, and never a name a user saves under.
const char kSaveTemporaryPrefix[] = ".save.";

bool IsSaveTemporary(const char* name) {
    // The size includes the terminating zero, hence the minus one. Six characters compare, so
    // ".save.Ab12Cd" matches and ".saved.txt" does not.
    return std::strncmp(name, kSaveTemporaryPrefix, sizeof kSaveTemporaryPrefix - 1) == 0;
}

}  // namespace

std::vector<std::string> ListDirectory(const std::string& directory, const std::string& pattern, bool prefix) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    // An unreadable directory looks the same to callers as one without entries.
    if (!dir) return names;
    std::string lead = directory;
    if (lead.empty() || lead.back() != '/') lead += '/';
    while (struct dirent* entry = readdir(dir)) {
        if (IsSaveTemporary(entry->d_name)) continue;
        // With no flags the pattern compares with case, and "*" also matches a leading dot.
        if (!pattern.empty() && fnmatch(pattern.c_str(), entry->d_name, 0) != 0) continue;
        names.push_back(prefix ? lead + entry->d_name : std::string(entry->d_name));
    }
    closedir(dir);
    return names;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool AuthenticateUiRequest(struct soap* soap, UserInfo& user) {
    if (const char* bearer = GetBearerToken(soap)) user.Token = bearer;
    int code = Authenticate(GetClientIp(soap), user, "", "", "", "", 0);
    if (code == 0) return true;
    int status;
    // A token that was accepted as such but refused for another reason gives 403. No token, or one
    // that is itself invalid, gives 401 with a challenge, which names invalid_token only when a
    // token was sent.
    if (!user.Token.empty() && code != ERR_AUTHENTICATION_TOKEN) {
        status = 403;
        soap->http_extra_header = kInsufficientScope;
    } else {
        status = 401;
        SetWwwAuthenticate(soap, user.Token.empty() ? kRealm : (std::string(kRealm) + ", error=invalid_token").c_str());
    }
    ReplyUiError(soap, code, user.Message, status);
    return false;
}

std::string ReadUiBody(struct soap* soap, size_t limit, bool& tooBig) {
    ULONG64 bound = soap->recv_maxlength;
    // Room for the request line and headers besides the body.
    if (bound && bound < limit + 65536) soap->recv_maxlength = limit + 65536;
    std::string body = ReadRequestBody(soap, limit, tooBig);
    // Put back so that later messages on this soap get their usual bound.
    soap->recv_maxlength = bound;
    return body;
}

bool AuthenticateAndReadBody(struct soap* soap, UserInfo& user, size_t limit, const char* tooBigMessage,
                             std::string& body) {
    bool tooBig = false;
    if (!AuthenticateUiRequest(soap, user)) {
        // The refusal is already sent; the body is still read, and dropped, to clear the
        // connection.
        ReadUiBody(soap, 0, tooBig);
        return false;
    }
    body = ReadUiBody(soap, limit, tooBig);
    // Asked only of a body within the limit, so one that is too long gets the 413 even if it also
    // broke off.
    if (!tooBig && RequestBodyBroken(soap)) {
        ReplyUiError(soap, ERR_UI_BAD_CONTENT, "Incomplete request body", 400);
        return false;
    }
    if (!tooBig) return true;
    ReplyUiError(soap, ERR_UI_BAD_CONTENT, tooBigMessage, 413);
    return false;
}

int ReplyUiNotFound(struct soap* soap) {
    // Unlike the replies of ReplyUiError, this one has no error code, only the message.
    JsonWriter inner;
    inner["message"] = "Resource Not Found";
    JsonWriter outer;
    outer["error"] = inner;
    return SendUiReply(soap, outer.Text(), 404, "application/json");
}

bool ResolveUserFile(const std::string& directory, const std::string& name, std::string& path) {
    std::string root = RealPath(directory);
    if (root.empty() || name.empty() || name == "." || name == "..") return false;
    std::string full = RealPath(root + "/" + name);
    // Both paths are resolved before they compare, so links on either side are accounted for. The
    // added slash keeps "/data/anna" from passing as inside "/data/ann"; for the root "/" it would
    // give "//", which no resolved path starts with.
    if (full.empty() || !StartsWith(full, root == "/" ? root : root + "/")) return false;
    path = full;
    return true;
}

int ReplaceUserFile(const std::string& directory, const std::string& name, const std::string& bytes) {
    std::string root = RealPath(directory);
    if (root.empty() || name.empty() || name == "." || name == ".." || HasForbiddenNameCharacter(name) ||
        IsSaveTemporary(name.c_str()))
        return 1;
    std::string target = root + "/" + name;
    // In the same directory as the target, so that the rename stays within one file system and
    // swaps the file in one step.
    std::string temporary = root + "/" + kSaveTemporaryPrefix + "XXXXXX";
    // mkostemp writes the chosen name over the X characters, so temporary is the real path from
    // here on.
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return 1;
    struct stat old;
    // lstat looks at the entry itself: a replaced link does not pass on the mode of its target but
    // gets the mode of a new file.
    mode_t mode = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : kNewFileMode;
    // fchmod sets the mode regardless of the umask. The data is flushed before the rename, so that
    // the name does not come to stand for bytes that are not yet on disk.
    bool written = WriteAll(fd, bytes) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    // close may be the first call to report a failed write.
    if (close(fd) != 0) written = false;
    if (!written) {
        unlink(temporary.c_str());
        return 2;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return 1;
    }
    return 0;
}
