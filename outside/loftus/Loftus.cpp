// Stand-in for the outside single-line search library libloftus: the qzso*
// exports over small text files.
//
// A named data set is the file "<name in lower case>.txt" in the folder of the setting
// Loftus/DataDir (the working folder when not set), one record a line. Lines
// that begin with "#" are directives: "#OpenDelayMs=<n>" makes the first
// loading of the set take n milliseconds longer (a test switch for slow
// openings). A loaded set stays in memory, so later openings are quick; a
// refresh reads it again. A search scores each record by the words of the
// search text that occur in it (without regard to case): 100 times the share
// of the words found; records without any are left out, the rest come best
// first, then in file order. Handle properties: MaxResults (most results),
// Filter (a text every result must hold), ReturnAllFields ("false": only the
// first "|"-separated field), KeepLoadedFor and DoPhoneticSearch (kept).

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bindings/searchone/SearchOneFunctions.h"
#include "common/config/CorvaneConfig.h"
#include "common/text/CharSets.h"

// Serves single-line searches over text files through C functions that return 0 or an error code.
// Opening a file or a named set yields a shared, read-only DataSet, which NewHandle files under a
// number for the later calls. Search works out the whole result list at once, and Next then hands
// it out one entry a call, so a search must be begun before results are fetched. gLock guards the
// loaded sets and the handle table, while each Handle has its own mutex for its search state and
// properties. The wide-character functions convert to or from UTF-8 and share the same helpers.
#define LOFTUS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// None of these may be 0, since callers test a code with "if (code)" and take 0 as success.
enum : int {
    LOFTUS_INVALID_HANDLE = 7801,
    LOFTUS_INVALID_ARGUMENT = 7802,
    LOFTUS_NO_DATA_SET = 7803,
    LOFTUS_NOT_AVAILABLE = 7804,
    LOFTUS_NOT_BEGUN = 7805,
    LOFTUS_UNKNOWN_PROPERTY = 7806,
    LOFTUS_BUFFER_TOO_SMALL = 7807,
};

const char* Description(int code) {
    switch (code) {
        case 0: return "No error";
        case LOFTUS_INVALID_HANDLE: return "Invalid handle";
        case LOFTUS_INVALID_ARGUMENT: return "Invalid argument";
        case LOFTUS_NO_DATA_SET: return "Data set not found";
        case LOFTUS_NOT_AVAILABLE: return "Not available in this version";
        case LOFTUS_NOT_BEGUN: return "No search begun";
        case LOFTUS_UNKNOWN_PROPERTY: return "Unknown property";
        case LOFTUS_BUFFER_TOO_SMALL: return "Buffer too small";
        default: return "Unknown error";
    }
}

struct DataSet {
    std::vector<std::string> records;
};

// The mutex covers properties, results, next and begun; data is set before the handle is
// registered and not replaced afterwards. As the set is const and shared, a refresh can put a new
// one in gLoaded while open handles go on searching the old one.
struct Handle {
    std::mutex m;
    std::shared_ptr<const DataSet> data;
    std::map<std::string, std::string> properties;
    std::vector<std::pair<std::string, int>> results;
    size_t next = 0;
    bool begun = false;
};

std::mutex gLock;
std::map<std::string, std::shared_ptr<const DataSet>> gLoaded;  // by lower-case name
std::map<int, std::shared_ptr<Handle>> gHandles;
// Starts at 1 because the open functions write 0 into the caller's handle when they fail.
int giNextHandle = 1;

std::string Lower(std::string s) {
    // The cast matters for bytes above 127, such as those of UTF-8 text: tolower is undefined for
    // negative values other than EOF.
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// Gives the folder with a closing "/", so a name can be appended directly: "data" becomes "data/",
// and a missing setting becomes "./".
std::string DataDir() {
    CorvaneConfig config;
    std::string dir;
    if (config.OpenKey("Loftus")) config.ReadValue("DataDir", dir);
    if (dir.empty()) dir = ".";
    if (dir.back() != '/') dir += '/';
    return dir;
}

// Keeps a named set inside the data folder by refusing separators and any "..", even within a
// name: "a.b" passes, "a..b" does not.
bool PlainName(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return false;
    return name.find_first_of("/\\") == std::string::npos;
}

// Reads a set from its file, with the delay the file asks for.
int ReadDataSet(const std::string& path, std::shared_ptr<const DataSet>& out) {
    std::ifstream in(path);
    if (!in) return LOFTUS_NO_DATA_SET;
    auto set = std::make_shared<DataSet>();
    std::string line;
    long delay = 0;
    while (std::getline(in, line)) {
        // Files with CRLF line ends would otherwise leave a carriage return at the end of each
        // record.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '#') {
            // 13 is the length of "#OpenDelayMs=", so "#openDelayMs=250" gives 250. When the
            // directive is repeated, the last one counts.
            if (strncasecmp(line.c_str(), "#OpenDelayMs=", 13) == 0) delay = atol(line.c_str() + 13);
            continue;
        }
        set->records.push_back(line);
    }
    // Every read of the file waits, a refresh included; only an opening served from gLoaded skips
    // it.
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    out = set;
    return 0;
}

// Lower-cases the name for both the map key and the file name, so "Streets" and "STREETS" share
// one entry and the file streets.txt. With reload set, the map is not consulted first. A failed
// read returns before the map is touched, so a set loaded earlier stays available.
int LoadNamed(const std::string& name, bool reload, std::shared_ptr<const DataSet>& out) {
    if (!PlainName(name)) return LOFTUS_NO_DATA_SET;
    std::string key = Lower(name);
    if (!reload) {
        std::lock_guard<std::mutex> lock(gLock);
        auto it = gLoaded.find(key);
        if (it != gLoaded.end()) {
            out = it->second;
            return 0;
        }
    }
    // Loaded outside the lock: a slow set keeps no other caller waiting.
    int code = ReadDataSet(DataDir() + key + ".txt", out);
    if (code) return code;
    std::lock_guard<std::mutex> lock(gLock);
    gLoaded[key] = out;
    return 0;
}

int NewHandle(std::shared_ptr<const DataSet> data, int* handle) {
    auto h = std::make_shared<Handle>();
    h->data = std::move(data);
    std::lock_guard<std::mutex> lock(gLock);
    int id = giNextHandle++;
    if (giNextHandle <= 0) giNextHandle = 1;
    gHandles[id] = h;
    *handle = id;
    return 0;
}

// Returns a shared pointer rather than a reference, so the handle outlives a close that happens
// while the caller is still using it. gLock is released on return, before the caller takes the
// handle's own mutex.
std::shared_ptr<Handle> Find(int handle) {
    std::lock_guard<std::mutex> lock(gLock);
    auto it = gHandles.find(handle);
    return it == gHandles.end() ? nullptr : it->second;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word, which would otherwise never be pushed. Runs of
    // separators give no empty words.
    for (char c : text + " ") {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!word.empty()) words.push_back(Lower(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    return words;
}

// An unset property reads as "". The caller must hold the handle's mutex.
std::string Property(const Handle& h, const char* name) {
    auto it = h.properties.find(Lower(name));
    return it == h.properties.end() ? "" : it->second;
}

int Search(int handle, const std::string& text) {
    std::shared_ptr<Handle> h = Find(handle);
    if (!h) return LOFTUS_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(h->m);
    // The old results go before the words are looked at, so a search for blank text counts as
    // begun and simply has no results.
    h->results.clear();
    h->next = 0;
    h->begun = true;
    std::vector<std::string> words = Words(text);
    if (words.empty()) return 0;
    std::string filter = Lower(Property(*h, "Filter"));
    bool allFields = Lower(Property(*h, "ReturnAllFields")) != "false";
    for (const std::string& record : h->data->records) {
        std::string lower = Lower(record);
        // The filter is matched as one piece of text against the whole record, even when only the
        // first field is returned.
        if (!filter.empty() && lower.find(filter) == std::string::npos) continue;
        size_t found = 0;
        // A word counts wherever it occurs, also inside a longer one: "st" is found in "Eastern".
        // A word repeated in the search text counts each time.
        for (const std::string& w : words)
            if (lower.find(w) != std::string::npos) ++found;
        if (!found) continue;
        std::string out = allFields ? record : record.substr(0, record.find('|'));
        // Whole-number division rounds down: for "12 Main St", a record holding only "12" and "St"
        // scores 100 * 2 / 3 = 66.
        h->results.emplace_back(out, static_cast<int>(100 * found / words.size()));
    }
    // The stable sort keeps equal scores in file order. It must come before the cut below, or
    // better records late in the file would be lost.
    std::stable_sort(h->results.begin(), h->results.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // An unset or non-numeric MaxResults reads as 0, which means no limit.
    long most = atol(Property(*h, "MaxResults").c_str());
    if (most > 0 && h->results.size() > static_cast<size_t>(most)) h->results.resize(static_cast<size_t>(most));
    return 0;
}

// The next result as UTF-8; "" at the end.
int Next(int handle, std::string& record, int* score) {
    std::shared_ptr<Handle> h = Find(handle);
    if (!h) return LOFTUS_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(h->m);
    if (!h->begun) return LOFTUS_NOT_BEGUN;
    record.clear();
    // Past the end the code is still 0 and the score is left untouched, however often the call is
    // repeated.
    if (h->next < h->results.size()) {
        record = h->results[h->next].first;
        if (score) *score = h->results[h->next].second;
        ++h->next;
    }
    return 0;
}

}  // namespace

// These declare each function by its type from the shared header, so a definition below whose
// parameters differ does not compile. The definitions also take their C linkage and visibility
// from here.
LOFTUS_EXPORT QzsoOpenTextFileProc qzsoOpenTextFile;
LOFTUS_EXPORT QzsoOpenTextFileWProc qzsoOpenTextFileW;
LOFTUS_EXPORT QzsoOpenDatabaseProc qzsoOpenDatabase;
LOFTUS_EXPORT QzsoOpenDatabaseWProc qzsoOpenDatabaseW;
LOFTUS_EXPORT QzsoOpenNamedDataProc qzsoOpenNamedData;
LOFTUS_EXPORT QzsoOpenNamedDataWProc qzsoOpenNamedDataW;
LOFTUS_EXPORT QzsoBeginSearchProc qzsoBeginSearch;
LOFTUS_EXPORT QzsoBeginSearchWProc qzsoBeginSearchW;
LOFTUS_EXPORT QzsoGetNextResultProc qzsoGetNextResult;
LOFTUS_EXPORT QzsoGetNextResultWProc qzsoGetNextResultW;
LOFTUS_EXPORT QzsoCloseProc qzsoClose;
LOFTUS_EXPORT QzsoGetLastErrorProc qzsoGetLastError;
LOFTUS_EXPORT QzsoGetPropertyProc qzsoGetProperty;
LOFTUS_EXPORT QzsoSetPropertyProc qzsoSetProperty;
LOFTUS_EXPORT QzsoRefreshNamedDataProc qzsoRefreshNamedData;
LOFTUS_EXPORT QzsoRefreshNamedDataWProc qzsoRefreshNamedDataW;

// The path is used as given, without the check on names, and the set is not kept in gLoaded, so
// each opening reads the file again.
int qzsoOpenTextFile(int* handle, const char* path) {
    if (!handle || !path) return LOFTUS_INVALID_ARGUMENT;
    *handle = 0;
    std::shared_ptr<const DataSet> set;
    if (int code = ReadDataSet(path, set)) return code;
    return NewHandle(set, handle);
}

int qzsoOpenTextFileW(int* handle, const wchar_t* path) {
    if (!path) return LOFTUS_INVALID_ARGUMENT;
    // The narrow function checks the handle pointer; only the path must be checked before the
    // conversion.
    return qzsoOpenTextFile(handle, WideToUtf8(path).c_str());
}

int qzsoOpenDatabase(int* handle, const char*, const char*) {
    if (handle) *handle = 0;
    return LOFTUS_NOT_AVAILABLE;
}

int qzsoOpenDatabaseW(int* handle, const wchar_t*, const wchar_t*) {
    if (handle) *handle = 0;
    return LOFTUS_NOT_AVAILABLE;
}

int qzsoOpenNamedData(int* handle, const char* name) {
    if (!handle || !name) return LOFTUS_INVALID_ARGUMENT;
    *handle = 0;
    std::shared_ptr<const DataSet> set;
    if (int code = LoadNamed(name, false, set)) return code;
    return NewHandle(set, handle);
}

int qzsoOpenNamedDataW(int* handle, const wchar_t* name) {
    if (!name) return LOFTUS_INVALID_ARGUMENT;
    return qzsoOpenNamedData(handle, WideToUtf8(name).c_str());
}

int qzsoBeginSearch(int handle, const char* text) {
    if (!text) return LOFTUS_INVALID_ARGUMENT;
    return Search(handle, text);
}

int qzsoBeginSearchW(int handle, const wchar_t* text) {
    if (!text) return LOFTUS_INVALID_ARGUMENT;
    return Search(handle, WideToUtf8(text));
}

int qzsoGetNextResult(int handle, char* record, int size, int* score) {
    if (!record || size <= 0) return LOFTUS_INVALID_ARGUMENT;
    std::string text;
    if (int code = Next(handle, text, score)) return code;
    // A record too long for the buffer is cut to size - 1 bytes. Next has already moved on, so the
    // rest cannot be fetched by another call.
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(record, text.data(), n);
    record[n] = 0;
    return 0;
}

int qzsoGetNextResultW(int handle, wchar_t* record, int size, int* score) {
    if (!record || size <= 0) return LOFTUS_INVALID_ARGUMENT;
    std::string text;
    if (int code = Next(handle, text, score)) return code;
    std::wstring wide = Utf8ToWide(text);
    // Here size counts wide characters, not bytes.
    size_t n = std::min(wide.size(), static_cast<size_t>(size) - 1);
    std::copy(wide.begin(), wide.begin() + static_cast<long>(n), record);
    record[n] = 0;
    return 0;
}

// Removing the handle from the table first means later calls get an invalid handle.
int qzsoClose(int handle) {
    std::shared_ptr<Handle> h;
    {
        std::lock_guard<std::mutex> lock(gLock);
        auto it = gHandles.find(handle);
        if (it == gHandles.end()) return LOFTUS_INVALID_HANDLE;
        h = it->second;
        gHandles.erase(it);
    }
    // Waits for a call now holding the handle's mutex. gLock is already released, so a long search
    // here does not hold up other handles. h is declared before the lock and so outlives it.
    std::lock_guard<std::mutex> wait(h->m);
    return 0;
}

int qzsoGetLastError(int code, char* text, int size) {
    if (!text || size <= 0) return LOFTUS_INVALID_ARGUMENT;
    std::strncpy(text, Description(code), static_cast<size_t>(size) - 1);
    // strncpy adds no terminator when the text fills the space it was given.
    text[size - 1] = 0;
    return 0;
}

int qzsoGetProperty(int handle, const char* name, char* value, int size) {
    if (!name || !value || size <= 0) return LOFTUS_INVALID_ARGUMENT;
    value[0] = 0;
    std::shared_ptr<Handle> h = Find(handle);
    if (!h) return LOFTUS_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(h->m);
    auto it = h->properties.find(Lower(name));
    if (it == h->properties.end()) return LOFTUS_UNKNOWN_PROPERTY;
    // Unlike a result, a value is not cut: "false" needs a size of at least 6, and with less the
    // buffer holds "".
    if (it->second.size() >= static_cast<size_t>(size)) return LOFTUS_BUFFER_TOO_SMALL;
    std::memcpy(value, it->second.c_str(), it->second.size() + 1);
    return 0;
}

int qzsoSetProperty(int handle, const char* name, const char* value) {
    if (!name || !value) return LOFTUS_INVALID_ARGUMENT;
    std::shared_ptr<Handle> h = Find(handle);
    if (!h) return LOFTUS_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(h->m);
    // Any name is accepted. Search reads the properties when it begins, so a change does not
    // affect results already collected.
    h->properties[Lower(name)] = value;
    return 0;
}

// Also loads a set that was not loaded before. Handles already open keep the old records; later
// openings by name get the new ones.
int qzsoRefreshNamedData(const char* name, const char*) {
    if (!name) return LOFTUS_INVALID_ARGUMENT;
    std::shared_ptr<const DataSet> set;
    return LoadNamed(name, true, set);
}

int qzsoRefreshNamedDataW(const wchar_t* name, const wchar_t* properties) {
    if (!name) return LOFTUS_INVALID_ARGUMENT;
    return qzsoRefreshNamedData(WideToUtf8(name).c_str(), properties ? WideToUtf8(properties).c_str() : "");
}
