// Authentication of requests, the token query counts and the access lists.

#include "service/auth/Authenticate.h"

#include <strings.h>

#include <cstring>
#include <map>

#include "common/Portability.h"
#include "common/threads/QZMutex.h"
#include "common/threads/QZThread.h"
#include "service/auth/AuthPlugin.h"
#include "service/auth/AuthenToken.h"
#include "service/core/ServiceLibraries.h"

AuthPlugin gAuthPlugin;
bool gbRequireUserId = false;
bool gbRequireAuthenToken = false;
std::vector<std::string> gAllowedGrammars;
std::vector<std::string> gAllowedArfs;
std::vector<std::string> gAllowedDataSets;

namespace {

// Queries counted against one token. The expiry is kept beside the count so that the sweeper can
// drop the entry without opening the token; 0 means it has not been filled in yet.
struct TokenInfo {
    int used = 0;
    time_t expiry = 0;
};

// Guards both the map and gbMonitorStarted.
QZMutex gTokenMapMutex;
std::map<std::string, TokenInfo> gTokenMap;
bool gbMonitorStarted = false;

// Runs for the life of the process. It holds no lock while sleeping, as SweepTokenMap takes the
// lock itself.
void* Monitor_Proc(void*) {
    for (;;) {
        QZThread::SleepSeconds(60);
        SweepTokenMap(time(nullptr));
    }
    return nullptr;
}

// Under the map's lock.
void StartSweeperOnce() {
    if (gbMonitorStarted) return;
    gbMonitorStarted = true;
    QZThread thread;
    if (thread.CreateNewThread(Monitor_Proc, nullptr) == 0) thread.DetachThread();
}

// An empty list allows everything, and a null name is compared as the empty string.
bool Listed(const std::vector<std::string>& list, const char* name) {
    if (list.empty()) return true;
    for (const std::string& entry : list)
        if (strcasecmp(entry.c_str(), name ? name : "") == 0) return true;
    return false;
}

// Text of spaces alone counts as blank, and so does empty text; a tab does not.
bool Blank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

bool IsAuthenticationError(int code) {
    // The range takes in 26025 to 26029, including the reserved code. The token endpoint's own
    // codes, such as 26017, lie outside it.
    return code == ERR_AUTHENTICATION || (code >= ERR_AUTHENTICATION_USERID_REQUIRED && code <= ERR_AUTHENTICATION_QUERY_LIMIT);
}

bool HasAuthenticationPlugin() {
    return gAuthPlugin.authenticate3 || gAuthPlugin.authenticate2 || gAuthPlugin.authenticate;
}

bool AuthenticationUsesClientIp(const UserInfo& user) {
    return !user.Token.empty() || gAuthPlugin.authenticate3;
}

bool IsAuthenticationRequired() {
    return HasAuthenticationPlugin() || gbRequireUserId;
}

int CallAuthenticationPlugin(const std::string& clientIp, UserInfo& user, const char* arf, const char* geocodes,
                             const char* function, const char* grammar, unsigned int count) {
    char message[256];
    memset(message, 0, sizeof message);
    int result;
    // The entry points are tried from the one taking the most arguments down, and just the first
    // one present is called. Null texts are passed as empty strings.
    if (gAuthPlugin.authenticate3) {
        result = gAuthPlugin.authenticate3(user.UserId.c_str(), user.Password.c_str(), arf ? arf : "",
                                           geocodes ? geocodes : "", clientIp.c_str(), function ? function : "",
                                           grammar ? grammar : "", static_cast<int>(count), message, 256);
    } else if (gAuthPlugin.authenticate2) {
        result = gAuthPlugin.authenticate2(user.UserId.c_str(), user.Password.c_str(), arf ? arf : "",
                                           geocodes ? geocodes : "", message, 256);
    } else if (gAuthPlugin.authenticate) {
        result = gAuthPlugin.authenticate(user.UserId.c_str(), user.Password.c_str(), message, 256);
    } else {
        // Without a plug-in nothing is judged except, if the setting asks for it, that a user id
        // is present.
        if (gbRequireUserId && user.UserId.empty()) {
            user.Message = "User ID required";
            return ERR_AUTHENTICATION_USERID_REQUIRED;
        }
        return 0;
    }
    // Ends the text even if the plug-in filled all 256 bytes.
    message[255] = '\0';
    user.Message = message;
    // The plug-in answers a positive number for success, the reverse of the convention here, where
    // 0 is success. Its 0 and negative answers both become 26000.
    return result > 0 ? 0 : ERR_AUTHENTICATION;
}

int Authenticate(const std::string& clientIp, UserInfo& user, const char* arf, const char* geocodes,
                 const char* function, const char* grammar, unsigned int count) {
    // Cleared first because the refund at the end gives back whatever this field holds; a value
    // left from an earlier request would be refunded again.
    user.QueriesCharged = 0;
    if (!user.Token.empty()) {
        if (!ValidateAuthenToken(clientIp, user.Token, user)) {
            // A message already set by the validation, such as that for an expired token, is more
            // exact and is kept.
            if (user.Message.empty()) user.Message = "Authentication token invalid";
            return ERR_AUTHENTICATION_TOKEN;
        }
        if (user.QueryLimit == -1) {
            user.QueriesLeft = -1;
        } else {
            // The limit is checked and the queries charged in one step, so that
            // requests at the same time cannot spend more than the limit.
            QZScopedLock lock(gTokenMapMutex, true);
            auto entry = gTokenMap.find(user.Token);
            int used = entry == gTokenMap.end() ? 0 : entry->second.used;
            // With a limit of 10 and 8 used, a count of 2 passes and a count of 3 is refused (10 <
            // 11). A refusal charges nothing.
            if (static_cast<unsigned int>(user.QueryLimit) <
                count + static_cast<unsigned int>(used)) {
                user.Message = "Query limit reached";
                return ERR_AUTHENTICATION_QUERY_LIMIT;
            }
            // What was left before this request's own charge: limit 10 with 4 used gives 6,
            // whatever the count.
            user.QueriesLeft = user.QueryLimit - used;
            // A count of 0 creates no entry, which is why the lookup above uses find.
            if (count > 0) {
                TokenInfo& info = gTokenMap[user.Token];
                info.used = used + static_cast<int>(count);
                info.expiry = user.Expiry;
                user.QueriesCharged = static_cast<int>(count);
                StartSweeperOnce();
            }
        }
    } else if (HasAuthenticationPlugin()) {
        if (user.UserId.empty()) {
            user.Message = gbRequireAuthenToken ? "Authentication token required" : "UserId or authentication token required";
            return ERR_AUTHENTICATION_USERID_REQUIRED;
        }
        // Reached on the plug-in route alone; a token needs no password.
        if (Blank(user.Password)) {
            user.Message = "Password required";
            return ERR_AUTHENTICATION_PASSWORD_REQUIRED;
        }
    }
    // Token users go through the plug-in as well, under the user id that validation took from the
    // token.
    int result = CallAuthenticationPlugin(clientIp, user, arf, geocodes, function, grammar, count);
    if (result != 0 && user.Message.empty()) user.Message = "Authentication error";
    // Settling at 0 gives back the charge made above when the plug-in refuses. The map's lock has
    // been released by now, and CountTokenQueries takes it again.
    if (result != 0) CountTokenQueries(user, "", 0);
    return result;
}

void CountTokenQueries(UserInfo& user, const std::string& function, int count) {
    int n = count;
    if (n > 0 && function == "FileAcknowledge") n = 0;
    if (n > 0 && function == "SearchOne") n = 1;
    if (user.QueryLimit == -1 || user.Token.empty()) return;
    // Just the difference is booked: 5 charged and 2 used gives -3. Since QueriesCharged is then
    // set to the new count, settling again with the same count changes nothing.
    int change = n - user.QueriesCharged;
    user.QueriesCharged = n;
    if (change == 0) return;
    QZScopedLock lock(gTokenMapMutex, true);
    TokenInfo& info = gTokenMap[user.Token];
    info.used += change;
    // The sweeper may have removed the entry since the charge; a refund would then start from a
    // fresh 0 and go below it.
    if (info.used < 0) info.used = 0;
    // A new entry without an expiry would be dropped by the next sweep.
    if (info.expiry == 0) info.expiry = user.Expiry;
    StartSweeperOnce();
}

int TokenQueriesUsed(const std::string& token) {
    QZScopedLock lock(gTokenMapMutex, true);
    auto entry = gTokenMap.find(token);
    return entry == gTokenMap.end() ? 0 : entry->second.used;
}

size_t TokenMapSize() {
    QZScopedLock lock(gTokenMapMutex, true);
    return gTokenMap.size();
}

void SweepTokenMap(time_t now) {
    QZScopedLock lock(gTokenMapMutex, true);
    for (auto i = gTokenMap.begin(); i != gTokenMap.end();) {
        // Entries expiring exactly now stay for the next pass. erase returns the following
        // element, so the loop advances itself only when it keeps an entry.
        if (i->second.expiry < now)
            i = gTokenMap.erase(i);
        else
            ++i;
    }
}

bool IsGrammarAllowed(const char* name) {
    return Listed(gAllowedGrammars, name);
}

bool IsDataSetAllowed(const char* name) {
    return Listed(gAllowedDataSets, name);
}

bool IsPlainArfName(const char* name) {
    return name && !strchr(name, '/') && !strchr(name, '\\') && !strchr(name, ':') && !strstr(name, "..");
}

bool IsArfAllowed(const char* name) {
    // The default file passes even when a list is set. Any other name must be plain first, so
    // "a/b" is refused even with an empty list.
    if (!name || !*name) return true;
    return IsPlainArfName(name) && Listed(gAllowedArfs, name);
}

std::string ListAllowedGrammars(const std::string& clientIp, const UserInfo& user) {
    std::string list;
    if (gSoapsvr_StanLib.stanGet_DefaultProcesses) {
        for (int index = 1; index < 1000; ++index) {
            char name[256] = "";
            // A non-zero answer skips this index, while an empty name with answer 0 ends the list;
            // at most 999 indexes are asked. The length 255 leaves room for the terminator.
            if (gSoapsvr_StanLib.stanGet_DefaultProcesses(index, name, 255) != 0) continue;
            if (!name[0]) break;
            if (!IsGrammarAllowed(name)) continue;
            if (!list.empty()) list += ';';
            list += name;
        }
    }
    if (gAuthPlugin.filterGrammars && !list.empty()) {
        // The plug-in edits the list in place, so it gets a writable copy with its own terminator;
        // the result is read back up to the first zero byte.
        std::vector<char> buffer(list.begin(), list.end());
        buffer.push_back('\0');
        gAuthPlugin.filterGrammars(user.UserId.c_str(), user.Password.c_str(), clientIp.c_str(), buffer.data());
        list = buffer.data();
    }
    return list;
}

std::string ListAllowedArfs() {
    char buffer[1024] = "";
    bool ok = gSoapsvr_PafLib.pafGetPropertiesId &&
              gSoapsvr_PafLib.pafGetPropertiesId(0, "ARFs", buffer, 1023) == 0;
    if (gAllowedArfs.empty()) return ok ? buffer : "";
    if (!ok) return "";
    std::string out;
    char** pieces = Split_(buffer, ';');
    // The array ends with a null pointer. Empty pieces, as from ";;", are left out, and FreeArray_
    // must come after the last use of the pieces.
    for (char** p = pieces; p && *p; ++p) {
        if (!**p || !Listed(gAllowedArfs, *p)) continue;
        if (!out.empty()) out += ';';
        out += *p;
    }
    FreeArray_(pieces);
    return out;
}
