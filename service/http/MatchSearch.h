#pragma once

// The service's own code around the outside matching library (librarazu) and
// single-line search library (libloftus): item overrides of a request under
// the restriction rules, item reads that grow their buffer, the lookup of the
// file 2 records that match results name, the order of results, the refresh
// of modules, and the opening of a search data set under a time limit.

#include <string>
#include <utility>
#include <vector>

class PropertyList;
class WPropertyList;

inline constexpr int ERR_MATCH_INVALID_PARAMETER = 26003;
inline constexpr int ERR_MATCH_CONFIGURATION = 26004;
inline constexpr int ERR_MATCH_NOT_LOADED = 26005;
inline constexpr int ERR_MATCH_ITEM = 26006;
inline constexpr int ERR_MATCH_KEY_TOO_LONG = 26007;
inline constexpr int ERR_MATCH_OUT_OF_MEMORY = 26008;
inline constexpr int ERR_MATCH_SECONDARY_KEY = 26011;
inline constexpr int ERR_MATCH_RESTRICTED = 26012;
inline constexpr int ERR_MATCH_WRITE_PASSWORD = 26013;
inline constexpr int ERR_MATCH_FUNCTION_MISSING = 26014;
inline constexpr int ERR_SEARCHONE_DATASET = 26015;
inline constexpr int ERR_SEARCHONE_BUSY = 26016;
inline constexpr int ERR_MATCH_UPDATE_NEEDED = 26021;
inline constexpr int ERR_MATCH_TOO_MANY = 26030;
inline constexpr int ERR_SEARCHONE_NOT_LOADED = 992;

inline constexpr int kSearchOneOpenWaitMs = 20000;

struct MatchResult {
    std::string Record;  // file 2 primary key
    double Score = 0;
    int Type = 0;
    int Pass = 0;
    // Type ascending, then pass ascending, then score descending.
    bool operator<(const MatchResult& other) const;
};

// The matching library's text of a code (id 0 before one exists); "" when it has none.
std::string MatchErrorText(int id, int code);

// A specification name a request may give: not empty, not starting with "/"
// or "\", no "..".
bool IsMatchSpecNameValid(const std::string& name);

// Applies a request's item overrides to the match id. Prefix mode 1 takes
// only properties named "Spec:<item>", 0 every property. Restricted items
// (the specification's RestrictedSpecItems, the built-in ones, and every item
// naming a file, folder, table, connection, password or command) are refused
// with 26012.
int CheckMatchSpecItems(int id, const PropertyList& properties, std::string& error, int prefixMode);
int SetMatchSpecFromVector(int id, const std::vector<std::pair<std::string, std::string>>& items, std::string& error);
// True when the item may not be overridden by a request, given the restricted entries.
bool IsRestrictedItem(const std::string& item, const std::vector<std::string>& restricted);

// An item's text; failed set (only) on failure, which gives "".
std::string GetMatchSpecItem(int id, const char* name, bool& failed);
std::wstring GetMatchSpecItemWRetry(int id, const char* name, bool& failed);
bool ContainsNoCase(const std::string& text, const std::vector<std::string>& list);

// One joined file 2 record per result, in order.
int LookupSecondaryRecords(int id, char delimiter, const std::vector<MatchResult>& results,
                           std::vector<std::wstring>& records, std::string& error);

// Whether a caller may refresh modules: from the loopback address, or an
// authenticated user (checked by the authentication plug-in) listed in the
// setting section Selvane\Admins.
struct UserInfo;
bool IsRefreshAllowed(const std::string& clientIp, const UserInfo& user);

// Reloads a module: "All" (or ""), "Authen", "ARFs", "Settings" or
// "SearchOne;<data set>".
int DoRefreshModules(const char* module, std::string& error);

// Opens a data set in a thread of its own, waiting at most 20 s; handle 0
// until one is open.
int OpenSearchOneDataset(const std::wstring& name, int& handle, std::string& error);
extern "C" void* SearchOneOpen2(void* job);
// Openers that outlived their request and still run inside the library: the
// library must stay loaded while there are any.
int SearchOneOpenersRunning();
// Every property but the credentials goes to the handle.
int ApplySearchOneProperties(int handle, const WPropertyList& properties);
