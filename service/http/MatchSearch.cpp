/*
 * Applies a request's overrides to a match specification, reads the second file's records for
 * match results, refreshes modules and opens SearchOne data sets. Overrides pass the name checks
 * in CheckMatchSpecItems before the match library sees them, and item reads go through
 * GetMatchSpecItem, whose failure flag gathers over several calls. A data set is opened on a
 * thread of its own, so that a request waits a bounded time; the job the two threads share is
 * freed by exactly one of them, decided under its lock.
 */
#include "service/http/MatchSearch.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "common/strings/StringTemplates.h"
#include "common/text/CharSets.h"
#include "common/threads/QZMutex.h"
#include "common/threads/QZThread.h"
#include "common/config/CorvaneConfig.h"
#include "service/auth/AuthPlugin.h"
#include "service/auth/Authenticate.h"
#include "service/core/IpAddresses.h"
#include "service/core/OleDbClient.h"
#include "service/core/SearchOneLib.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/RequestHelpers.h"
#include "service/http/ServerSettings.h"
#include "service/http/ServiceSettings.h"

namespace {

// The code on which GetMatchSpecItem asks for the length and reads once more into a larger buffer.
constexpr int kMatchBufferTooSmall = 5710;

// Added to the list that the specification itself carries, so a specification can extend these but
// not lift them. RestrictedSpecItems is among them, which keeps a request from rewriting the list
// it is checked against.
const char* const kBuiltInRestricted[] = {"RecordsetCommandText", "WorkingDirectory", "ProbFile",
                                          "RestrictedSpecItems",  "WriteStoredProc",  "WritePassword"};

// Words of item names that reach files, folders, tables, connections,
// passwords or commands: such items are never a request's to change.
const char* const kRestrictedWords[] = {"file",     "dir",     "folder", "path",     "table",   "recordset",
                                        "connect",  "password", "pwd",   "command",  "proc",    "sql",
                                        "database", "datalink", "select", "query",   "exec"};

std::string Lower(std::string s) {
    // The cast matters: tolower is undefined for a negative char other than EOF, which bytes above
    // 127 are where char is signed.
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

bool StartsNoCase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

// "File<digits>": the connection part of an item name such as File2/Fields.
bool IsConnectionPrefix(const std::string& part) {
    // Five characters at least, so that one digit must follow: all_of is true of an empty range
    // and would let plain "File" through.
    if (part.size() < 5 || strncasecmp(part.c_str(), "File", 4) != 0) return false;
    return std::all_of(part.begin() + 4, part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Looks for the restricted words in each part of the name, whatever their case. "File2/Fields" is
// not caught: File2 is passed over as a connection and "fields" holds no listed word.
// "File2/SelectByKey1" is caught by "select".
bool NamesResource(const std::string& item) {
    std::vector<std::string> parts = Split(item, '/', false, true);
    for (size_t i = 0; i < parts.size(); ++i) {
        // Only a part with another after it can be a connection; "File2" on its own is still
        // searched and caught by "file".
        if (i + 1 < parts.size() && IsConnectionPrefix(parts[i])) continue;
        std::string lower = Lower(parts[i]);
        for (const char* word : kRestrictedWords)
            if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

// An entry matches whole parts of a name at any depth, ignoring case. "ProbFile" matches
// "ProbFile", "File2/ProbFile" and "ProbFile/x", but neither "MyProbFile" nor "ProbFile2";
// "ProbFile*" also matches "ProbFile2". A lone "*" matches every name.
bool MatchesEntry(const std::string& item, std::string entry) {
    bool prefix = !entry.empty() && entry.back() == '*';
    if (prefix) entry.pop_back();
    std::string name = Lower(item), e = Lower(entry);
    for (size_t at = name.find(e); at != std::string::npos; at = name.find(e, at + 1)) {
        if (at != 0 && name[at - 1] != '/') continue;
        size_t end = at + e.size();
        if (prefix || end == name.size() || name[end] == '/') return true;
        // An empty entry is tried at the start only; further on it would match any name with a
        // doubled or trailing slash.
        if (e.empty()) break;
    }
    return false;
}

// Plain ASCII letters, digits and underscore, whatever the locale, so no quote, space, dot or
// bracket passes. An empty value does.
bool TableNameValid(const std::string& value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::vector<std::string> SplitNames(const std::string& text) {
    return SplitWithTrimNoEmpties(text, std::string(","));
}

}  // namespace

// Orders by Type, then Pass, both ascending, then by the higher Score: within one Type and Pass,
// 90 sorts before 80.
bool MatchResult::operator<(const MatchResult& other) const {
    if (Type != other.Type) return Type < other.Type;
    if (Pass != other.Pass) return Pass < other.Pass;
    return Score > other.Score;
}

std::string MatchErrorText(int id, int code) {
    char text[512] = "";
    MatchWrapper& m = gSoapsvr_MatchLib;
    // Empty text when the library lacks the function or it fails, so a caller may have a code
    // without a message.
    if (!m.qzmGetLastErrorDescription || m.qzmGetLastErrorDescription(id, code, text, sizeof text) != 0) return "";
    text[sizeof text - 1] = 0;
    return text;
}

// Refuses an empty name, one that starts at a root, and ".." anywhere, so "a/../b" fails and so
// does "a..b".
bool IsMatchSpecNameValid(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    return name.find("..") == std::string::npos;
}

bool IsRestrictedItem(const std::string& item, const std::vector<std::string>& restricted) {
    for (const std::string& entry : restricted)
        if (MatchesEntry(item, entry)) return true;
    // The words are checked even when no entry matched, so an empty list still refuses names that
    // reach resources.
    return NamesResource(item);
}

// Sets the request's items one by one and stops at the first refusal or library error; items set
// before it stay set on the id. With prefixMode 1 only names starting with "Spec:" count and lose
// those five characters, so "Spec:File2/Fields" sets "File2/Fields"; otherwise each name is taken
// as it stands.
int CheckMatchSpecItems(int id, const PropertyList& properties, std::string& error, int prefixMode) {
    MatchWrapper& m = gSoapsvr_MatchLib;
    char text[1024] = "";
    // Without the specification's own list nothing is set at all, since its extra restrictions
    // could not be applied.
    if (!m.qzmGetMatchSpecItem || m.qzmGetMatchSpecItem(id, "RestrictedSpecItems", text, sizeof text) != 0) {
        error = "GetMatchSpecItem error";
        return ERR_MATCH_ITEM;
    }
    text[sizeof text - 1] = 0;
    std::vector<std::string> restricted = SplitNames(text);
    for (const char* name : kBuiltInRestricted) restricted.push_back(name);
    for (int i = 0; i < properties.Count(); ++i) {
        const char* rawName = properties.Name(i);
        if (!rawName || !*rawName) continue;
        std::string item = rawName;
        if (prefixMode == 1) {
            if (!StartsNoCase(item, "Spec:")) continue;
            item.erase(0, 5);
        }
        const char* value = properties.Value(i);
        std::string v = value ? value : "";
        // Comes before the general check so that a bad table name gets its own message. A valid
        // one goes on to IsRestrictedItem, where "table" and "recordset" are restricted words.
        if (Lower(item).find("recordsettablename") != std::string::npos && !TableNameValid(v)) {
            error = "Security doesn't allow such a RecordsetTableName";
            return ERR_MATCH_RESTRICTED;
        }
        if (IsRestrictedItem(item, restricted)) {
            error = "Setting '" + item + "' is restricted";
            return ERR_MATCH_RESTRICTED;
        }
        if (int code = m.qzmSetMatchSpecItem(id, item.c_str(), v.c_str())) {
            error = MatchErrorText(id, code);
            return code;
        }
    }
    return 0;
}

int SetMatchSpecFromVector(int id, const std::vector<std::pair<std::string, std::string>>& items,
                           std::string& error) {
    PropertyList view(&items);
    return CheckMatchSpecItems(id, view, error, 0);
}

// Sets failed on failure but never clears it, so a caller can pass one flag through several reads
// and test it once. An empty result with failed unset means the item itself is empty.
std::string GetMatchSpecItem(int id, const char* name, bool& failed) {
    MatchWrapper& m = gSoapsvr_MatchLib;
    if (!m.qzmGetMatchSpecItem) {
        failed = true;
        return "";
    }
    char text[256] = "";
    int code = m.qzmGetMatchSpecItem(id, name, text, sizeof text);
    if (code == 0) {
        text[sizeof text - 1] = 0;
        return text;
    }
    if (code == kMatchBufferTooSmall) {
        char length[256] = "";
        if (m.qzmGetProperties(id, "LastResultLength", length, sizeof length) == 0) {
            long n = strtol(length, nullptr, 10);
            // Text without a number gives 0 and is refused here; the upper bound limits what is
            // allocated on the library's word.
            if (n >= 1 && n <= 16383) {
                std::vector<char> large(static_cast<size_t>(n), '\0');
                if (m.qzmGetMatchSpecItem(id, name, large.data(), static_cast<int>(n)) == 0) {
                    large.back() = 0;
                    return large.data();
                }
            }
        }
    }
    failed = true;
    return "";
}

std::wstring GetMatchSpecItemWRetry(int id, const char* name, bool& failed) {
    std::string text = GetMatchSpecItem(id, name, failed);
    std::wstring wide;
    // Each byte becomes the character of the same number, so 0xE9 becomes U+00E9. Without the
    // unsigned cast a signed char would turn it into a large, wrong value.
    for (char c : text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

bool ContainsNoCase(const std::string& text, const std::vector<std::string>& list) {
    for (const std::string& s : list)
        if (strcasecmp(s.c_str(), text.c_str()) == 0) return true;
    return false;
}

namespace {

// Gathers the connection settings of the second file and returns the code of the client's Open; no
// record is added here.
int LookupFromDatabase(int id, std::string& error) {
    static const char* const kItems[] = {"File2/ConnectionDataLinkFile", "File2/ConnectionInitializationString",
                                         "File2/RecordsetTableName",     "File2/PrimaryKey_RealName",
                                         "File2/SelectByKey1",           "File2/SelectByKey2",
                                         "File2/SelectByKey3",           "File2/ConnectionPassword",
                                         "File2/FieldsToOutput_RealNames", "File2/FieldsToOutput"};
    // Filled in the order of kItems and used by position below: 0 the data link file, 1 the
    // initialization string, 3 the primary key, 7 the password. Reordering kItems means changing
    // those numbers.
    std::wstring values[std::size(kItems)];
    bool failed = false;
    for (size_t i = 0; i < std::size(kItems); ++i) values[i] = GetMatchSpecItemWRetry(id, kItems[i], failed);
    if (values[3].empty()) values[3] = GetMatchSpecItemWRetry(id, "File2/PrimaryKey", failed);
    if (failed) {
        error = "GetMatchSpecItem error";
        return ERR_MATCH_ITEM;
    }
    // The database client of this system refuses every connection.
    OleDbClient client;
    std::wstring connection = values[1];
    if (!values[7].empty()) connection += L";Password=" + values[7];
    return client.Open(connection, values[0], 30, false);
}

}  // namespace

// Gives one joined text per match result, in the same order, so records[i] belongs to results[i].
// On an error records holds just those read before it.
int LookupSecondaryRecords(int id, char delimiter, const std::vector<MatchResult>& results,
                           std::vector<std::wstring>& records, std::string& error) {
    MatchWrapper& m = gSoapsvr_MatchLib;
    error.clear();
    records.clear();
    records.reserve(results.size());
    if (results.empty()) return 0;
    bool failed = false;
    std::string fileType = GetMatchSpecItem(id, "File2/FileType", failed);
    if (failed) {
        error = "GetMatchSpecItem error";
        return ERR_MATCH_ITEM;
    }
    // Stands in for the delimiter inside a field, so that a joined record splits into the right
    // number of fields. With ',' the field "Smith, J" becomes "Smith  J"; a space as delimiter is
    // replaced by '_'.
    wchar_t replacement = delimiter == ' ' ? L'_' : L' ';
    if (strcasecmp(fileType.c_str(), "OleDb") == 0) return LookupFromDatabase(id, error);

    long n = strtol(GetMatchSpecItem(id, "File2/Fields", failed).c_str(), nullptr, 10);
    std::string names = GetMatchSpecItem(id, "File2/FieldsToOutput_RealNames", failed);
    if (names.empty()) names = GetMatchSpecItem(id, "File2/FieldsToOutput", failed);
    if (failed) {
        error = "GetMatchSpecItem error";
        return ERR_MATCH_ITEM;
    }
    std::vector<std::string> wanted = SplitNames(names);
    std::vector<int> chosen;
    // Turns the wanted names into field numbers, which start at 1. The output follows the file's
    // order, not the list's: "City,Name" on a file with Name first gives Name, then City.
    if (!wanted.empty())
        for (long i = 1; i <= n; ++i) {
            // A flag of its own, so that one unreadable field name drops that field and not the
            // whole lookup.
            bool nameFailed = false;
            std::string item = "File2/Field" + std::to_string(i) + "/Name";
            std::string name = GetMatchSpecItem(id, item.c_str(), nameFailed);
            if (!nameFailed && ContainsNoCase(name, wanted)) chosen.push_back(static_cast<int>(i));
        }
    // No names asked for, or none that the file has: all fields are given.
    if (chosen.empty())
        for (long i = 1; i <= n; ++i) chosen.push_back(static_cast<int>(i));

    if (int code = m.qzmOpenConnection(id, 2, 0)) {
        error = MatchErrorText(id, code);
        return code;
    }
    int result = 0;
    std::wstring joined;
    for (const MatchResult& r : results) {
        if ((result = m.qzmReadARecord(id, 2, r.Record.c_str())) != 0) break;
        joined.clear();
        for (size_t k = 0; k < chosen.size(); ++k) {
            wchar_t value[1024] = L"";
            if (m.qzmFieldsReadW) {
                result = m.qzmFieldsReadW(id, 2, chosen[k], value, 1024);
                value[1023] = 0;
            } else {
                char bytes[1024] = "";
                result = m.qzmFieldsRead(id, 2, chosen[k], bytes, sizeof bytes);
                bytes[sizeof bytes - 1] = 0;
                size_t converted = mbstowcs(value, bytes, 1023);
                // mbstowcs answers -1 for bytes invalid in the current locale, and the field is
                // then left empty. The limit of 1023 keeps room for the terminator.
                value[converted == static_cast<size_t>(-1) ? 0 : converted] = 0;
            }
            if (result) break;
            std::wstring field = value;
            std::replace(field.begin(), field.end(), static_cast<wchar_t>(static_cast<unsigned char>(delimiter)),
                         replacement);
            if (k) joined.push_back(static_cast<wchar_t>(static_cast<unsigned char>(delimiter)));
            joined += field;
        }
        if (result) break;
        records.push_back(joined);
    }
    if (result) error = MatchErrorText(id, result);
    // Reached after a failed read as well, as the loops leave by break and not by return, so an
    // opened connection is closed. An error in closing is reported only when no earlier one is.
    int closed = m.qzmCloseConnection(id, 2);
    if (closed && !result) {
        error = MatchErrorText(id, closed);
        result = closed;
    }
    return result;
}

bool IsRefreshAllowed(const std::string& clientIp, const UserInfo& user) {
    if (IsLoopbackAddress(clientIp)) return true;
    // Read once, at the first call from an address that is not loopback, and kept for the life of
    // the process; later changes to the key need a restart. The values are the user ids, the value
    // names are not used.
    static const std::vector<std::string> admins = [] {
        std::vector<std::string> names, values;
        CorvaneConfig config;
        if (config.OpenKey("Selvane\\Admins")) config.EnumerateValues(names, values);
        return values;
    }();
    // Without a plug-in a user id is only a claim.
    return HasAuthenticationPlugin() && !user.UserId.empty() && ContainsNoCase(user.UserId, admins);
}

// Empty text or "All" refreshes the sign-in plug-in, the ARFs and the settings, passing over what
// the loaded libraries do not offer. SearchOne data is not part of "All" and must be named, as
// "SearchOne;" and the data's name.
int DoRefreshModules(const char* moduleText, std::string& error) {
    error.clear();
    std::string module = moduleText ? moduleText : "";
    bool all = module.empty() || strcasecmp(module.c_str(), "All") == 0;
    bool refreshed = false;
    if (all || strcasecmp(module.c_str(), "Authen") == 0) {
        if (gAuthPlugin.refresh) {
            gAuthPlugin.refresh(module.c_str());
            refreshed = true;
        }
    }
    if (all || strcasecmp(module.c_str(), "ARFs") == 0) {
        if (gSoapsvr_PafLib.pafUpdateArfs) {
            gSoapsvr_PafLib.pafUpdateArfs(nullptr, nullptr);
            refreshed = true;
        }
    }
    if (all || strcasecmp(module.c_str(), "Settings") == 0) {
        LoadHttpSettings();
        refreshed = true;
    }
    if (StartsNoCase(module, "SearchOne;")) {
        SearchOneLib& so = gSoapsvr_SearchOneLib;
        if (!so.qzsoRefreshNamedData) {
            error = "qzsoRefreshNamedData not found in library";
            return ERR_MATCH_FUNCTION_MISSING;
        }
        std::string properties = "KeepLoadedFor=" + std::to_string(giSearchOneKeepLoadedFor);
        // The 10 skips "SearchOne;", so "SearchOne;abc" passes "abc" on.
        if (int code = so.qzsoRefreshNamedData(module.c_str() + 10, properties.c_str())) {
            char text[256] = "";
            so.qzsoGetLastError(code, text, sizeof text);
            text[sizeof text - 1] = 0;
            error = text;
            return code;
        }
        refreshed = true;
    }
    if (refreshed) return 0;
    // Not reached for "All", since the settings are then refreshed in any case.
    error = strcasecmp(module.c_str(), "Authen") == 0 ? "Authen refresh not available" : "Unknown module: " + module;
    return ERR_MATCH_INVALID_PARAMETER;
}

namespace {

// Shared by a request thread and the thread that opens a data set for it:
// whoever sees the other side's flag frees it.
struct SearchOneOpenJob {
    int handle = 0;
    int code = 0;
    // Both flags are read and written under lock. The opener fills handle, code and message before
    // it sets done, so the request thread may read them once it has seen done.
    bool done = false;
    bool abandoned = false;
    std::string message;
    std::wstring name;
    QZMutex lock;
};

// Includes openers whose request has stopped waiting. Each opener counts itself out after its last
// library call, so at 0 none is still opening or closing a data set.
std::atomic<int> giOpenersRunning{0};

}  // namespace

int SearchOneOpenersRunning() {
    return giOpenersRunning;
}

// The opener's thread: opens the data set without holding the lock, so that a slow open never
// blocks the request thread when it comes to give up.
extern "C" void* SearchOneOpen2(void* argument) {
    auto* job = static_cast<SearchOneOpenJob*>(argument);
    SearchOneLib& so = gSoapsvr_SearchOneLib;
    int handle = 0;
    int code = so.qzsoOpenNamedDataW(&handle, job->name.c_str());
    if (code) {
        char text[256] = "";
        so.qzsoGetLastError(code, text, sizeof text);
        text[sizeof text - 1] = 0;
        job->message = text;
        job->code = code;
    } else {
        job->handle = handle;
        so.qzsoSetProperty(handle, "KeepLoadedFor", std::to_string(giSearchOneKeepLoadedFor).c_str());
    }
    job->lock.Lock();
    if (job->abandoned) {
        // Unlocked first because the mutex is part of the job deleted below.
        job->lock.Unlock();
        // Nobody waits for this handle any more.
        if (job->handle) so.qzsoClose(job->handle);
        delete job;
        --giOpenersRunning;
        return nullptr;
    }
    job->done = true;
    // From here the request thread may delete the job, so nothing after this touches it.
    job->lock.Unlock();
    --giOpenersRunning;
    return nullptr;
}

// Waits up to kSearchOneOpenWaitMs for the opener. The caller gets the handle or the library's
// code if it finished, else ERR_SEARCHONE_BUSY while the opener carries on alone and closes its
// handle at the end.
int OpenSearchOneDataset(const std::wstring& name, int& handle, std::string& error) {
    error.clear();
    handle = 0;
    auto* job = new (std::nothrow) SearchOneOpenJob;
    if (!job) return ERR_MATCH_OUT_OF_MEMORY;
    job->name = name;
    QZThread opener;
    // Counted before it starts; the opener itself counts its end.
    ++giOpenersRunning;
    // No opener runs after a failed start, so its count and the job are cleared up here.
    if (int code = opener.CreateNewThread(SearchOneOpen2, job)) {
        --giOpenersRunning;
        delete job;
        error = "Thread creation error";
        return code;
    }
    bool timedOut = false;
    int waited = opener.TimedJoin(nullptr, kSearchOneOpenWaitMs, timedOut);
    job->lock.Lock();
    // Decided by done and not by the outcome of the join: an opener that finishes just after the
    // time ran out still has its result used.
    if (job->done) {
        job->lock.Unlock();
        int code = job->code;
        if (code)
            error = job->message;
        else
            handle = job->handle;
        delete job;
        return code;
    }
    // Hands the job to the opener, which deletes it; it must not be touched once the lock is
    // released. This holds for a failed wait as for one that timed out.
    job->abandoned = true;
    job->lock.Unlock();
    if (waited && !timedOut) {
        error = "Thread waiting error";
        return waited;
    }
    error = "Dataset busy opening. Try again soon.";
    return ERR_SEARCHONE_BUSY;
}

// Passes the request's properties on to an open data set, except the credentials, which are left
// out in any letter case. The library's answers are not looked at, so one refused property does
// not stop the rest and the result is 0.
int ApplySearchOneProperties(int handle, const WPropertyList& properties) {
    SearchOneLib& so = gSoapsvr_SearchOneLib;
    for (int i = 0; i < properties.Count(); ++i) {
        std::string name = properties.Name(i);
        if (strcasecmp(name.c_str(), "UserId") == 0 || strcasecmp(name.c_str(), "Password") == 0 ||
            strcasecmp(name.c_str(), "Token") == 0)
            continue;
        so.qzsoSetProperty(handle, name.c_str(), properties.Value(i).c_str());
    }
    return 0;
}
