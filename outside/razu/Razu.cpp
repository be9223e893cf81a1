// Stand-in for the outside record-matching library librarazu: the qzm*
// exports over simple field-by-field matching.
//
// A match id holds a specification: items "Name=Value" separated by TABs,
// line ends or ";" (or the name of a file holding such lines). The items the
// stand-in reads are Delimiter (the field separator of records, "|" by
// default), KeyField (the field that names a record, 1), Threshold (the least
// score of a match, 0.5), File<N> (the text file of connection N, one record
// a line), Fail (call names, separated by ",", that answer 5709, so that
// tests can make a call fail) and Delay (milliseconds that the file-level runs
// take, so that tests can make a call slow); Started names a file that a
// file-level run makes as it begins and Hold one that it waits for, so that a
// test knows when a run is under way and chooses when it ends. Two records score the share of their fields
// that are equal without regard to case and surrounding blanks. A Delimiter
// of "TAB" is the tab character.
//
// Matching one record compares it with the records of connection 2 when it
// is open, else with the records of the current block, else with the lines of
// the file File2. TypeField and PassField name the fields of those lines that
// give a result's type and pass (else the record number and 1). Error1993
// names a file: while it exists, matching one record answers 1993 (after
// MatchDelay milliseconds, the time every match takes), the code
// after which a caller reloads the library. Items that the service reads and
// a specification leaves out read as empty ("RestrictedSpecItems",
// "ReturnSecondaryKey", "File2/...") or as derived from file 2 ("File2/Fields"
// its number of fields, "File2/Field<n>/Name" "Field<n>").

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bindings/matchlib/MatchFunctions.h"
#include "common/strings/StringTemplates.h"
#include "common/text/CharSets.h"

#define RAZU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum : int {
    RAZU_INVALID_ID = 5701,
    RAZU_NO_MORE_RESULTS = 5702,
    RAZU_INVALID_ARGUMENT = 5703,
    RAZU_BAD_SPECIFICATION = 5704,
    RAZU_FILE_OPEN = 5705,
    RAZU_RECORD_NOT_FOUND = 5706,
    RAZU_NOT_CONNECTED = 5707,
    RAZU_FIELD_RANGE = 5708,
    RAZU_FORCED_FAILURE = 5709,
    RAZU_BUFFER_TOO_SMALL = 5710,
    RAZU_UNKNOWN_ITEM = 5711,
    RAZU_RELOAD_NEEDED = 1993,
    RAZU_TOO_MANY_IDS = 5712,
    RAZU_NOT_AVAILABLE = 5713,
    RAZU_NOT_BEGUN = 5714,
};

const char* Description(int code) {
    switch (code) {
        case 0: return "No error";
        case RAZU_INVALID_ID: return "Invalid match id";
        case RAZU_NO_MORE_RESULTS: return "No more results";
        case RAZU_INVALID_ARGUMENT: return "Invalid argument";
        case RAZU_BAD_SPECIFICATION: return "Invalid match specification";
        case RAZU_FILE_OPEN: return "Cannot open file";
        case RAZU_RECORD_NOT_FOUND: return "Record not found";
        case RAZU_NOT_CONNECTED: return "File not connected";
        case RAZU_FIELD_RANGE: return "Field number out of range";
        case RAZU_FORCED_FAILURE: return "Failure asked for by the specification";
        case RAZU_BUFFER_TOO_SMALL: return "Buffer too small";
        case RAZU_UNKNOWN_ITEM: return "Unknown item";
        case RAZU_RELOAD_NEEDED: return "Library state lost: reload the library";
        case RAZU_TOO_MANY_IDS: return "Too many match ids";
        case RAZU_NOT_AVAILABLE: return "Not available in this version";
        case RAZU_NOT_BEGUN: return "Nothing begun";
        default: return "Unknown error";
    }
}

constexpr int kMaxIds = 256;

struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

struct Record {
    std::string text;
    int number = 0;
};

struct Result {
    std::string key1, key2;
    double score = 0;
    int value1 = 0, value2 = 0;
};

struct Cursor {
    std::vector<Result> results;
    size_t next = 0;

    void Reset() {
        results.clear();
        next = 0;
    }
    const Result* Next() { return next < results.size() ? &results[next++] : nullptr; }
};

struct Connection {
    std::vector<std::string> lines;
    int current = -1;
};

struct Session {
    std::mutex m;
    std::map<std::string, std::string, CaseLess> items;
    std::vector<Record> block;
    bool blockBegun = false;
    Cursor blockResults;
    Cursor oneResults;
    std::map<int, Connection> files;
    bool moBegun = false;
    int moPass = 0;
    std::vector<Record> moRecords;
    Cursor moResults;
    int lastResultLength = 0;

    std::string Item(const char* name, const char* fallback) const {
        auto it = items.find(name);
        return it == items.end() ? fallback : it->second;
    }
    char Delimiter() const {
        std::string d = Item("Delimiter", "|");
        if (strcasecmp(d.c_str(), "TAB") == 0) return '\t';
        return d.empty() ? '|' : d[0];
    }
    int KeyField() const { return std::atoi(Item("KeyField", "1").c_str()); }
    double Threshold() const { return std::atof(Item("Threshold", "0.5").c_str()); }
    bool Fails(const char* call) const {
        for (const std::string& name : SplitNoTrim(Item("Fail", ""), ','))
            if (strcasecmp(name.c_str(), call) == 0) return true;
        return false;
    }
};

std::mutex gTableLock;
std::map<int, std::shared_ptr<Session>> gSessions;

std::shared_ptr<Session> Find(int id) {
    std::lock_guard<std::mutex> lock(gTableLock);
    auto it = gSessions.find(id);
    return it == gSessions.end() ? nullptr : it->second;
}

// The fields of a record, each trimmed of blanks; an empty record has none.
std::vector<std::string> Fields(const std::string& record, char delimiter) {
    if (record.empty()) return {};
    return Split(record, delimiter, true, true);
}

std::string Key(const Session& s, const std::string& record) {
    std::vector<std::string> f = Fields(record, s.Delimiter());
    int k = s.KeyField();
    return k >= 1 && static_cast<size_t>(k) <= f.size() ? f[static_cast<size_t>(k) - 1] : "";
}

double Score(const Session& s, const std::string& a, const std::string& b) {
    std::vector<std::string> fa = Fields(a, s.Delimiter()), fb = Fields(b, s.Delimiter());
    size_t count = std::max(fa.size(), fb.size());
    if (count == 0) return 1.0;
    size_t equal = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::string& x = i < fa.size() ? fa[i] : std::string();
        const std::string& y = i < fb.size() ? fb[i] : std::string();
        if (strcasecmp(x.c_str(), y.c_str()) == 0) ++equal;
    }
    return static_cast<double>(equal) / static_cast<double>(count);
}

void SortByScore(std::vector<Result>& results) {
    std::stable_sort(results.begin(), results.end(),
                     [](const Result& x, const Result& y) { return x.score > y.score; });
}

// Copies text whole into a sized buffer, or gives 5710 and remembers the size needed.
int CopyOut(Session* s, const std::string& text, char* out, int size) {
    if (!out || size <= 0) return RAZU_INVALID_ARGUMENT;
    if (text.size() >= static_cast<size_t>(size)) {
        out[0] = 0;
        if (s) s->lastResultLength = static_cast<int>(text.size()) + 1;
        return RAZU_BUFFER_TOO_SMALL;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

// Copies text into one of the unsized buffers of fixed length, cut to fit.
void CopyFixed(const std::string& text, char* out, size_t size) {
    if (!out) return;
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// The next result of a cursor into the caller's fixed-size texts (the second may be null).
int NextResult(Cursor& cursor, char* text1, size_t size1, char* text2, double* score, int* value1, int* value2) {
    const Result* r = cursor.Next();
    if (!r) return RAZU_NO_MORE_RESULTS;
    CopyFixed(r->key1, text1, size1);
    if (text2) CopyFixed(r->key2, text2, 128);
    if (score) *score = r->score;
    if (value1) *value1 = r->value1;
    if (value2) *value2 = r->value2;
    return 0;
}

// The lines of a text file, without line ends; false when it cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path);
    if (path.empty() || !in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

// The value of an item the specification leaves out, when the stand-in
// offers one.
bool DefaultItem(const Session& s, const std::string& name, std::string& value) {
    if (strcasecmp(name.c_str(), "RestrictedSpecItems") == 0 || strcasecmp(name.c_str(), "ReturnSecondaryKey") == 0) {
        value.clear();
        return true;
    }
    if (strncasecmp(name.c_str(), "File2/", 6) != 0) return false;
    std::string rest = name.substr(6);
    value.clear();
    if (strcasecmp(rest.c_str(), "Fields") == 0) {
        std::vector<std::string> lines;
        if (ReadLines(s.Item("File2", ""), lines) && !lines.empty())
            value = std::to_string(Split(lines[0], s.Delimiter(), false, false).size());
    } else if (strncasecmp(rest.c_str(), "Field", 5) == 0 && rest.size() > 10 &&
               strcasecmp(rest.c_str() + rest.size() - 5, "/Name") == 0) {
        value = rest.substr(0, rest.size() - 5);
    }
    return true;
}

// Reads "Name=Value" items; a text without "=" names a file of item lines.
int ReadItems(Session& s, const char* text) {
    if (!text) return RAZU_INVALID_ARGUMENT;
    std::string spec = text;
    if (spec.find('=') == std::string::npos) {
        std::ifstream in(spec);
        if (!in) return RAZU_BAD_SPECIFICATION;
        std::stringstream whole;
        whole << in.rdbuf();
        spec = whole.str();
        if (spec.find('=') == std::string::npos) return RAZU_BAD_SPECIFICATION;
    }
    std::map<std::string, std::string, CaseLess> items;
    for (const std::string& part : SplitWithTrimNoEmpties(spec, "\t\r\n;")) {
        size_t eq = part.find('=');
        if (eq == std::string::npos || eq == 0) return RAZU_BAD_SPECIFICATION;
        items[Trim(part.substr(0, eq))] = part.substr(eq + 1);
    }
    s.items = std::move(items);
    return 0;
}

// The common start of every call on an id: the session, locked, unless the
// id is unknown or the specification asks this call to fail.
#define RAZU_SESSION(id, call)                                  \
    std::shared_ptr<Session> session = Find(id);                \
    if (!session) return RAZU_INVALID_ID;                       \
    Session& s = *session;                                      \
    std::lock_guard<std::mutex> sessionLock(s.m);               \
    if (s.Fails(call)) return RAZU_FORCED_FAILURE

// The end of a file-level run: the file Started is made, the run waits until
// the file Hold exists (a minute at most) and then the delay asked for, then
// one step of progress.
void Progress(const Session& s, QzmProgressProc* progress, void* context) {
    std::string started = s.Item("Started", "");
    if (!started.empty()) std::ofstream(started).flush();
    std::string hold = s.Item("Hold", "");
    for (int i = 0; !hold.empty() && i < 6000 && !std::ifstream(hold); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int delay = std::atoi(s.Item("Delay", "0").c_str());
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (progress) progress(1, context);
}

}  // namespace

RAZU_EXPORT QzmGetMatchIdProc qzmGetMatchId;
RAZU_EXPORT QzmFreeMatchIdProc qzmFreeMatchId;
RAZU_EXPORT QzmReadMatchSpecProc qzmReadMatchSpec;
RAZU_EXPORT QzmBeginMatchProc qzmBeginMatch;
RAZU_EXPORT QzmBeginBlockProc qzmBeginBlock;
RAZU_EXPORT QzmAddRecordProc qzmAddRecord;
RAZU_EXPORT QzmMatchBlockProc qzmMatchBlock;
RAZU_EXPORT QzmGetResultsProc qzmGetResults;
RAZU_EXPORT QzmCompareRecordsProc qzmCompareRecords;
RAZU_EXPORT QzmCompareTwoRecordsProc qzmCompareTwoRecords;
RAZU_EXPORT QzmFreeMatchProc qzmFreeMatch;
RAZU_EXPORT QzmGetLastErrorDescriptionProc qzmGetLastErrorDescription;
RAZU_EXPORT QzmMatchOneRecordProc qzmMatchOneRecord;
RAZU_EXPORT QzmGetOneResultProc qzmGetOneResult;
RAZU_EXPORT QzmCreateProbabilityFileProc qzmCreateProbabilityFile;
RAZU_EXPORT QzmIndexFileProc qzmIndexFile;
RAZU_EXPORT QzmIndexByPrimaryKeyProc qzmIndexByPrimaryKey;
RAZU_EXPORT QzmRunOnePassProc qzmRunOnePass;
RAZU_EXPORT QzmRunFullMatchProc qzmRunFullMatch;
RAZU_EXPORT QzmGetMatchSpecItemProc qzmGetMatchSpecItem;
RAZU_EXPORT QzmSetMatchSpecItemProc qzmSetMatchSpecItem;
RAZU_EXPORT QzmOpenConnectionProc qzmOpenConnection;
RAZU_EXPORT QzmReadARecordProc qzmReadARecord;
RAZU_EXPORT QzmFieldsReadProc qzmFieldsRead;
RAZU_EXPORT QzmCloseConnectionProc qzmCloseConnection;
RAZU_EXPORT QzmMoBeginProc qzmMoBegin;
RAZU_EXPORT QzmMoBeginPassProc qzmMoBeginPass;
RAZU_EXPORT QzmMoAddRecordProc qzmMoAddRecord;
RAZU_EXPORT QzmMoGetResultProc qzmMoGetResult;
RAZU_EXPORT QzmGetPropertiesProc qzmGetProperties;
RAZU_EXPORT QzmSetPropertiesProc qzmSetProperties;
RAZU_EXPORT QzmPromptOleDbConnectionStringProc qzmPromptOleDbConnectionString;
RAZU_EXPORT QzmGetTableNamesProc qzmGetTableNames;
RAZU_EXPORT QzmStandardiseAndWriteProc qzmStandardiseAndWrite;
RAZU_EXPORT QzmMatchOneRecordWProc qzmMatchOneRecordW;
RAZU_EXPORT QzmFieldsReadWProc qzmFieldsReadW;
RAZU_EXPORT QzmStandardiseAndWriteWProc qzmStandardiseAndWriteW;

int qzmGetMatchId(int* id) {
    if (!id) return RAZU_INVALID_ARGUMENT;
    *id = 0;
    std::lock_guard<std::mutex> lock(gTableLock);
    if (gSessions.size() >= kMaxIds) return RAZU_TOO_MANY_IDS;
    int next = 1;
    while (gSessions.count(next)) ++next;
    gSessions[next] = std::make_shared<Session>();
    *id = next;
    return 0;
}

int qzmFreeMatchId(int id) {
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> lock(gTableLock);
        auto it = gSessions.find(id);
        if (it == gSessions.end()) return RAZU_INVALID_ID;
        session = it->second;
        gSessions.erase(it);
    }
    // A call still running on the id finishes before the session goes.
    std::lock_guard<std::mutex> wait(session->m);
    return 0;
}

int qzmReadMatchSpec(int id, const char* specification) {
    RAZU_SESSION(id, "qzmReadMatchSpec");
    return ReadItems(s, specification);
}

int qzmBeginMatch(int id, int /*number*/) {
    RAZU_SESSION(id, "qzmBeginMatch");
    s.block.clear();
    s.blockBegun = false;
    s.blockResults.Reset();
    return 0;
}

int qzmBeginBlock(int id) {
    RAZU_SESSION(id, "qzmBeginBlock");
    s.block.clear();
    s.blockBegun = true;
    s.blockResults.Reset();
    return 0;
}

int qzmAddRecord(int id, const char* record, int number) {
    RAZU_SESSION(id, "qzmAddRecord");
    if (!record) return RAZU_INVALID_ARGUMENT;
    if (!s.blockBegun) return RAZU_NOT_BEGUN;
    s.block.push_back({record, number});
    return 0;
}

int qzmMatchBlock(int id) {
    RAZU_SESSION(id, "qzmMatchBlock");
    if (!s.blockBegun) return RAZU_NOT_BEGUN;
    s.blockResults.Reset();
    for (size_t i = 0; i < s.block.size(); ++i)
        for (size_t j = i + 1; j < s.block.size(); ++j) {
            double score = Score(s, s.block[i].text, s.block[j].text);
            if (score < s.Threshold()) continue;
            s.blockResults.results.push_back({Key(s, s.block[i].text), Key(s, s.block[j].text), score,
                                              s.block[i].number, s.block[j].number});
        }
    SortByScore(s.blockResults.results);
    return 0;
}

int qzmGetResults(int id, char* text1, char* text2, double* score, int* value1, int* value2) {
    RAZU_SESSION(id, "qzmGetResults");
    return NextResult(s.blockResults, text1, 128, text2, score, value1, value2);
}

int qzmCompareRecords(int id, const char* record1, const char* record2, double* score) {
    RAZU_SESSION(id, "qzmCompareRecords");
    if (!record1 || !record2 || !score) return RAZU_INVALID_ARGUMENT;
    *score = Score(s, record1, record2);
    return 0;
}

// The detail holds one character a field: "=" equal, "x" different.
int qzmCompareTwoRecords(int id, const char* record1, const char* record2, double* score, char* detail,
                         int size) {
    RAZU_SESSION(id, "qzmCompareTwoRecords");
    if (!record1 || !record2 || !score) return RAZU_INVALID_ARGUMENT;
    *score = Score(s, record1, record2);
    std::vector<std::string> fa = Fields(record1, s.Delimiter()), fb = Fields(record2, s.Delimiter());
    std::string marks;
    for (size_t i = 0; i < std::max(fa.size(), fb.size()); ++i) {
        const std::string& x = i < fa.size() ? fa[i] : std::string();
        const std::string& y = i < fb.size() ? fb[i] : std::string();
        marks.push_back(strcasecmp(x.c_str(), y.c_str()) == 0 ? '=' : 'x');
    }
    return detail ? CopyOut(&s, marks, detail, size) : 0;
}

int qzmFreeMatch(int id) {
    RAZU_SESSION(id, "qzmFreeMatch");
    s.block.clear();
    s.blockBegun = false;
    s.blockResults.Reset();
    s.oneResults.Reset();
    return 0;
}

int qzmGetLastErrorDescription(int /*id*/, int code, char* text, int size) {
    return CopyOut(nullptr, Description(code), text, size);
}

int qzmMatchOneRecord(int id, const char* record) {
    RAZU_SESSION(id, "qzmMatchOneRecord");
    if (!record) return RAZU_INVALID_ARGUMENT;
    s.oneResults.Reset();
    int delay = std::atoi(s.Item("MatchDelay", "0").c_str());
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    std::string flag = s.Item("Error1993", "");
    if (!flag.empty() && std::ifstream(flag)) return RAZU_RELOAD_NEEDED;
    // Against the records of connection 2 when it is open, else the block's,
    // else the lines of file 2.
    std::vector<Record> candidates;
    auto file = s.files.find(2);
    if (file != s.files.end()) {
        for (size_t i = 0; i < file->second.lines.size(); ++i)
            candidates.push_back({file->second.lines[i], static_cast<int>(i) + 1});
    } else if (!s.block.empty()) {
        candidates = s.block;
    } else {
        std::vector<std::string> lines;
        if (!ReadLines(s.Item("File2", ""), lines)) return RAZU_FILE_OPEN;
        for (size_t i = 0; i < lines.size(); ++i) candidates.push_back({lines[i], static_cast<int>(i) + 1});
    }
    int typeField = std::atoi(s.Item("TypeField", "0").c_str());
    int passField = std::atoi(s.Item("PassField", "0").c_str());
    for (const Record& c : candidates) {
        double score = Score(s, record, c.text);
        if (score < s.Threshold()) continue;
        int type = c.number, pass = 1;
        if (typeField > 0 || passField > 0) {
            std::vector<std::string> f = Fields(c.text, s.Delimiter());
            if (typeField > 0 && static_cast<size_t>(typeField) <= f.size())
                type = std::atoi(f[static_cast<size_t>(typeField) - 1].c_str());
            if (passField > 0 && static_cast<size_t>(passField) <= f.size())
                pass = std::atoi(f[static_cast<size_t>(passField) - 1].c_str());
        }
        s.oneResults.results.push_back({Key(s, c.text), "", score, type, pass});
    }
    SortByScore(s.oneResults.results);
    return 0;
}

// After the last result: 0 with an empty key.
int qzmGetOneResult(int id, char* key, double* score, int* value1, int* value2) {
    RAZU_SESSION(id, "qzmGetOneResult");
    int code = NextResult(s.oneResults, key, 256, nullptr, score, value1, value2);
    if (code != RAZU_NO_MORE_RESULTS) return code;
    if (key) key[0] = 0;
    return 0;
}

// The file-level runs need a specification.
int qzmCreateProbabilityFile(int id, int, int, QzmProgressProc* progress, void* context) {
    RAZU_SESSION(id, "qzmCreateProbabilityFile");
    if (s.items.empty()) return RAZU_BAD_SPECIFICATION;
    Progress(s, progress, context);
    return 0;
}

int qzmIndexFile(int id, int, int, int, QzmProgressProc* progress, void* context) {
    RAZU_SESSION(id, "qzmIndexFile");
    if (s.items.empty()) return RAZU_BAD_SPECIFICATION;
    Progress(s, progress, context);
    return 0;
}

int qzmIndexByPrimaryKey(int id, int, int, QzmProgressProc* progress, void* context) {
    RAZU_SESSION(id, "qzmIndexByPrimaryKey");
    if (s.items.empty()) return RAZU_BAD_SPECIFICATION;
    Progress(s, progress, context);
    return 0;
}

int qzmRunOnePass(int id, int, QzmProgressProc* progress, void* context) {
    RAZU_SESSION(id, "qzmRunOnePass");
    if (s.items.empty()) return RAZU_BAD_SPECIFICATION;
    Progress(s, progress, context);
    return 0;
}

int qzmRunFullMatch(int id, QzmProgressProc* progress, void* context) {
    RAZU_SESSION(id, "qzmRunFullMatch");
    if (s.items.empty()) return RAZU_BAD_SPECIFICATION;
    Progress(s, progress, context);
    return 0;
}

int qzmGetMatchSpecItem(int id, const char* name, char* value, int size) {
    RAZU_SESSION(id, "qzmGetMatchSpecItem");
    if (!name) return RAZU_INVALID_ARGUMENT;
    auto it = s.items.find(name);
    std::string fallback;
    if (it == s.items.end()) {
        if (!DefaultItem(s, name, fallback)) return RAZU_UNKNOWN_ITEM;
        return CopyOut(&s, fallback, value, size);
    }
    return CopyOut(&s, it->second, value, size);
}

int qzmSetMatchSpecItem(int id, const char* name, const char* value) {
    RAZU_SESSION(id, "qzmSetMatchSpecItem");
    if (!name || !*name || !value) return RAZU_INVALID_ARGUMENT;
    s.items[name] = value;
    return 0;
}

int qzmOpenConnection(int id, int file, int /*mode*/) {
    RAZU_SESSION(id, "qzmOpenConnection");
    std::string path = s.Item(("File" + std::to_string(file)).c_str(), "");
    std::ifstream in(path);
    if (path.empty() || !in) return RAZU_FILE_OPEN;
    Connection c;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        c.lines.push_back(line);
    }
    s.files[file] = std::move(c);
    return 0;
}

int qzmReadARecord(int id, int file, const char* key) {
    RAZU_SESSION(id, "qzmReadARecord");
    if (!key) return RAZU_INVALID_ARGUMENT;
    auto it = s.files.find(file);
    if (it == s.files.end()) return RAZU_NOT_CONNECTED;
    Connection& c = it->second;
    for (size_t i = 0; i < c.lines.size(); ++i)
        if (strcasecmp(Key(s, c.lines[i]).c_str(), Trim(std::string(key)).c_str()) == 0) {
            c.current = static_cast<int>(i);
            return 0;
        }
    c.current = -1;
    return RAZU_RECORD_NOT_FOUND;
}

int qzmFieldsRead(int id, int file, int field, char* value, int size) {
    RAZU_SESSION(id, "qzmFieldsRead");
    if (value && size > 0) value[0] = 0;
    auto it = s.files.find(file);
    if (it == s.files.end()) return RAZU_NOT_CONNECTED;
    const Connection& c = it->second;
    if (c.current < 0) return RAZU_RECORD_NOT_FOUND;
    std::vector<std::string> f = Fields(c.lines[static_cast<size_t>(c.current)], s.Delimiter());
    if (field < 1 || static_cast<size_t>(field) > f.size()) return RAZU_FIELD_RANGE;
    return CopyOut(&s, f[static_cast<size_t>(field) - 1], value, size);
}

int qzmCloseConnection(int id, int file) {
    RAZU_SESSION(id, "qzmCloseConnection");
    return s.files.erase(file) ? 0 : RAZU_NOT_CONNECTED;
}

int qzmMoBegin(int id, const char* specification) {
    RAZU_SESSION(id, "qzmMoBegin");
    if (specification && *specification) {
        int code = ReadItems(s, specification);
        if (code) return code;
    }
    s.moBegun = true;
    s.moPass = 0;
    s.moRecords.clear();
    s.moResults.Reset();
    return 0;
}

int qzmMoBeginPass(int id, int pass, char* text, int size) {
    RAZU_SESSION(id, "qzmMoBeginPass");
    if (!s.moBegun) return RAZU_NOT_BEGUN;
    s.moPass = pass;
    s.moRecords.clear();
    s.moResults.Reset();
    char description[128];
    std::snprintf(description, sizeof description, "Pass %d: key field %d, threshold %.2f", pass, s.KeyField(),
                  s.Threshold());
    return text ? CopyOut(&s, description, text, size) : 0;
}

// Each record is compared with those added before it in the pass.
int qzmMoAddRecord(int id, const char* record) {
    RAZU_SESSION(id, "qzmMoAddRecord");
    if (!record) return RAZU_INVALID_ARGUMENT;
    if (!s.moBegun) return RAZU_NOT_BEGUN;
    int number = static_cast<int>(s.moRecords.size()) + 1;
    for (const Record& earlier : s.moRecords) {
        double score = Score(s, earlier.text, record);
        if (score >= s.Threshold()) s.moResults.results.push_back({Key(s, earlier.text), "", score, earlier.number, number});
    }
    s.moRecords.push_back({record, number});
    return 0;
}

int qzmMoGetResult(int id, char* text, double* score, int* value1, int* value2) {
    RAZU_SESSION(id, "qzmMoGetResult");
    return NextResult(s.moResults, text, 128, nullptr, score, value1, value2);
}

int qzmGetProperties(int id, const char* name, char* value, int size) {
    if (!name) return RAZU_INVALID_ARGUMENT;
    if (strcasecmp(name, "MatchVersion") == 0) return CopyOut(nullptr, "1.0.0 stand-in", value, size);
    if (strcasecmp(name, "LastResultLength") != 0) return RAZU_UNKNOWN_ITEM;
    int length = 0;
    if (id != 0) {
        RAZU_SESSION(id, "qzmGetProperties");
        length = s.lastResultLength;
    }
    return CopyOut(nullptr, std::to_string(length), value, size);
}

int qzmSetProperties(int id, const char* name, const char* value) {
    if (!name || !value) return RAZU_INVALID_ARGUMENT;
    if (id == 0) return 0;
    RAZU_SESSION(id, "qzmSetProperties");
    s.items[name] = value;
    return 0;
}

int qzmPromptOleDbConnectionString(char* connection, int size) {
    if (connection && size > 0) connection[0] = 0;
    return RAZU_NOT_AVAILABLE;
}

int qzmGetTableNames(const char*, char* names, int size) {
    if (names && size > 0) names[0] = 0;
    return RAZU_NOT_AVAILABLE;
}

// The record with every field trimmed and in capitals, tab-separated (what a
// stored procedure would give back).
int qzmStandardiseAndWrite(int id, const char* record, char* output, int size) {
    RAZU_SESSION(id, "qzmStandardiseAndWrite");
    if (!record) return RAZU_INVALID_ARGUMENT;
    std::vector<std::string> f = Fields(record, s.Delimiter());
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (i) out.push_back('\t');
        for (char c : f[i]) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return CopyOut(&s, out, output, size);
}

int qzmMatchOneRecordW(int id, const wchar_t* record) {
    if (!record) return RAZU_INVALID_ARGUMENT;
    return qzmMatchOneRecord(id, WideToUtf8(record).c_str());
}

namespace {

int WideOut(int code, const std::string& text, wchar_t* out, int size) {
    if (code) return code;
    std::wstring wide = Utf8ToWide(text);
    if (!out || size <= 0) return RAZU_INVALID_ARGUMENT;
    if (wide.size() >= static_cast<size_t>(size)) {
        out[0] = 0;
        return RAZU_BUFFER_TOO_SMALL;
    }
    std::copy(wide.begin(), wide.end(), out);
    out[wide.size()] = 0;
    return 0;
}

}  // namespace

int qzmFieldsReadW(int id, int file, int field, wchar_t* value, int size) {
    char text[4096];
    int code = qzmFieldsRead(id, file, field, text, sizeof text);
    return WideOut(code, code ? "" : text, value, size);
}

int qzmStandardiseAndWriteW(int id, const wchar_t* record, wchar_t* output, int size) {
    if (!record) return RAZU_INVALID_ARGUMENT;
    char text[4096];
    int code = qzmStandardiseAndWrite(id, WideToUtf8(record).c_str(), text, sizeof text);
    return WideOut(code, code ? "" : text, output, size);
}
