// A stand-in of the outside geocode-file library libvarley: the ten qzg
// functions over geocode files (".qzg", read through GifFile). Files are opened
// on first use and kept until qzgUnloadGeocodeFiles; look-ups scan the
// records. Every function may be called from many threads at once.

#include "outside/varley/Varley.h"

#include <pthread.h>
#include <unistd.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/strings/StringTemplates.h"
#include "common/threads/ThreadRecord.h"
#include "outside/varley/VarleyGif.h"

namespace {

// Zero means success throughout; these codes are what the qzg functions return, and
// qzgGetLastError turns them back into text.
enum {
    kNotFound = 1,         // the geocode file does not exist
    kNoProperty = 2,       // the file has no such property
    kNoField = 3,          // a requested field is not in the file
    kBadRequest = 4,       // a malformed query, polygon or handle
    kTooSmall = 5,         // the output buffer is too small
    kMalformed = 6,        // the geocode file cannot be read
};

// The last failure of each thread (under a thread key: no thread-local storage
// in a library opened at run time).
struct LastFailure {
    int code = 0;
    std::string text;
};
ThreadRecord<LastFailure> gLastFailure;

// Records the failure for the calling thread and hands the code back, so callers can write "return
// Fail(...)". When no thread record can be had, the text is lost but the code still reaches the
// caller.
int Fail(int code, const std::string& text) {
    if (LastFailure* failure = gLastFailure.Get()) {
        failure->code = code;
        failure->text = text;
    }
    return code;
}

// Guards both the open files and the unload count. No function here holds two of this file's locks
// at once, which rules out a deadlock through lock order; keep it so when adding calls inside a
// locked block.
std::mutex gFilesLock;
std::map<std::string, std::shared_ptr<const VarleyGif>> gFiles;
int gUnloadCount = 0;

std::mutex gHandlesLock;
// The results are complete when the look-up begins, so fetching only moves "next" forward and
// needs neither the geocode file nor its indexes.
struct Lookup {
    std::vector<std::pair<int, int>> results;  // record, result word
    size_t next = 0;
    long failAfter = -1;  // a fetch past this many records fails (the file's "ReverseLookupFailAfter")
};
std::map<int, Lookup> gLookups;
// Handles count up from 1, which leaves 0 free: the begin functions store 0 before they do
// anything that can fail.
int gNextHandle = 1;

// The file of a path, opened on first use. Null with the code when it cannot be had.
std::shared_ptr<const VarleyGif> GetFile(const char* path, int& code) {
    code = 0;
    if (!path || !*path) {
        code = Fail(kNotFound, "geocode file not found: (no name)");
        return nullptr;
    }
    std::string key = path;
    // The lock is held while the file is opened, so two threads asking for the same new path open
    // it once and the second gets the stored file. Failures are not stored, so a later call tries
    // again.
    std::lock_guard<std::mutex> lock(gFilesLock);
    auto found = gFiles.find(key);
    if (found != gFiles.end()) return found->second;
    // The existence test comes before Open so that an absent file gives kNotFound, while one that
    // exists but cannot be read gives kMalformed.
    if (access((key + ".qzg").c_str(), F_OK) != 0) {
        code = Fail(kNotFound, "geocode file not found: " + key + ".qzg");
        return nullptr;
    }
    auto file = std::make_shared<VarleyGif>();
    std::string error;
    if (file->Open(key, error) != 0) {
        code = Fail(kMalformed, "malformed geocode file " + key + ".qzg, " + error);
        return nullptr;
    }
    gFiles[key] = file;
    return file;
}

// Copies the value with its NUL or copies nothing at all; it does not truncate. "True" therefore
// needs a size of at least 5, and a size of 4 gives kTooSmall.
int CopyOut(const std::string& value, char* output, int size) {
    if (!output || size < 1 || value.size() >= static_cast<size_t>(size))
        return Fail(kTooSmall, "output buffer too small for " + std::to_string(value.size()) + " characters");
    std::memcpy(output, value.c_str(), value.size() + 1);
    return 0;
}

// A field request: its columns and whether it ends with a percent item.
struct Request {
    std::vector<int> columns;
    bool percent = false;
};

// "A+B" or "A+B+A%": the named fields, the last one possibly a percent item.
int ParseRequest(const VarleyGif& file, const std::string& text, Request& request) {
    std::vector<std::string> names = SplitNoTrim(text, '+');
    for (size_t i = 0; i < names.size(); ++i) {
        std::string name = names[i];
        if (i + 1 == names.size() && i > 0 && !name.empty() && name.back() == '%') {
            name.pop_back();
            if (file.Column(name) < 0) return Fail(kNoField, "field not found: " + name);
            request.percent = true;
            continue;
        }
        int column = file.Column(name);
        if (column < 0) return Fail(kNoField, "field not found: " + name);
        request.columns.push_back(column);
    }
    return 0;
}

// The largest output of a request, NUL included.
size_t MaxSize(const VarleyGif& file, const Request& request) {
    size_t size = 1;
    for (size_t i = 0; i < request.columns.size(); ++i)
        size += file.widths[static_cast<size_t>(request.columns[i])] + (i > 0 ? 1 : 0);
    if (request.percent) size += 4;  // TAB and up to "100"
    return size;
}

// The whole text must be a finite number: "12x", "nan", "1e999" and empty text are all refused.
bool ReadDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == 0 && std::isfinite(value);
}

// Great-circle distance by the haversine formula, on a sphere of radius 6371000 m, with the angles
// given in degrees.
double DistanceMetres(double lat1, double lon1, double lat2, double lon2) {
    const double r = 6371000.0, d = M_PI / 180.0;
    double a = std::sin((lat2 - lat1) * d / 2), b = std::sin((lon2 - lon1) * d / 2);
    double h = a * a + std::cos(lat1 * d) * std::cos(lat2 * d) * b * b;
    // Rounding can push h slightly above 1 for opposite points of the globe, and asin would then
    // give NaN; the min prevents that.
    return 2 * r * std::asin(std::sqrt(std::min(1.0, h)));
}

// The position of a record, false when the file has none for it.
bool Position(const VarleyGif& file, int record, double& lat, double& lon) {
    int la = file.Column("Latitude"), lo = file.Column("Longitude");
    std::string a, b;
    return la >= 0 && lo >= 0 && file.Value(record, la, a) && file.Value(record, lo, b) && ReadDouble(a, lat) &&
           ReadDouble(b, lon);
}

// The positions of a file's records sorted by latitude, built on the first
// radius look-up of the file and kept until the files are unloaded: a look-up
// then measures only the records of its latitude band.
struct PositionIndex {
    std::vector<double> latitudes;                   // sorted
    std::vector<std::pair<double, int>> entries;     // longitude, record; in latitude order
};
std::mutex gIndexLock;

// The radii of the position look-ups begun, for tests: "Library:PositionRadii"
// gives them joined by "," and starts the list afresh.
std::mutex gRadiiLock;
std::string gRadii;
std::map<std::string, std::shared_ptr<const PositionIndex>> gIndexes;

std::shared_ptr<const PositionIndex> IndexOf(const std::string& path, const VarleyGif& file) {
    {
        // The lock is released before the index is built, so a long build does not hold up
        // look-ups on other files. Two threads may then build the same index; the emplace at the
        // end keeps the first one stored and gives it to both.
        std::lock_guard<std::mutex> lock(gIndexLock);
        auto found = gIndexes.find(path);
        if (found != gIndexes.end()) return found->second;
    }
    std::vector<std::tuple<double, double, int>> all;
    file.ForEachRecord([&](int record) {
        double lat, lon;
        // Records without a usable position are left out, so neither radius nor polygon look-ups
        // can return them.
        if (Position(file, record, lat, lon)) all.emplace_back(lat, lon, record);
    });
    std::sort(all.begin(), all.end());
    auto index = std::make_shared<PositionIndex>();
    for (const auto& [lat, lon, record] : all) {
        index->latitudes.push_back(lat);
        index->entries.emplace_back(lon, record);
    }
    std::lock_guard<std::mutex> lock(gIndexLock);
    return gIndexes.emplace(path, index).first->second;
}

// Field-value look-ups of a point file also yield its streets and localities
// ("<file>_G", "<file>_L") that hold the value, when those files give the
// records below each of theirs ("FirstPoint"/"EndPoint" of a street,
// "FirstGroup"/"EndGroup" of a locality): a locality first, then the streets
// outside the localities found, then the points outside both.
struct Range {
    int first = 0, end = 0;
};

// Reads a half-open range: "5" and "8" mean the records 5, 6 and 7. Text that is not a number
// becomes 0 through atoi and is refused by the check on first; equal ends pass as an empty range.
bool ChildRange(const VarleyGif& file, int record, const char* firstField, const char* endField, Range& range) {
    std::string a, b;
    int fa = file.Column(firstField), fb = file.Column(endField);
    if (fa < 0 || fb < 0 || !file.Value(record, fa, a) || !file.Value(record, fb, b)) return false;
    range.first = std::atoi(a.c_str());
    range.end = std::atoi(b.c_str());
    return range.first > 0 && range.end >= range.first;
}

// The sibling files are optional. Testing for the file first keeps an absent sibling from being
// recorded as the thread's last failure. A sibling that cannot be read also gives null, and the
// look-up goes on without that level.
std::shared_ptr<const VarleyGif> Sibling(const std::string& path, const char* suffix) {
    if (access((path + suffix + ".qzg").c_str(), F_OK) != 0) return nullptr;
    int code;
    return GetFile((path + suffix).c_str(), code);
}

// The records of each value of a column (ASCII case ignored), built on the
// first look-up by that column and kept until the files are unloaded.
using ValueIndex = std::map<std::string, std::vector<int>>;
std::mutex gValueLock;
std::map<std::string, std::shared_ptr<const ValueIndex>> gValueIndexes;

// Changes only the letters A to Z, so other bytes, such as those of UTF-8 sequences, stay as they
// are. Index keys and searched values both pass through here and must be folded alike.
std::string Lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The returned list lives inside the index, so the caller must keep "hold" for as long as it reads
// the list; that also covers an unload by another thread meanwhile. "hold" must be null on entry:
// when the key is not yet stored, an index left from an earlier call would be searched instead of
// the right one.
const std::vector<int>& RecordsOf(const std::string& path, const VarleyGif& file, int column, const std::string& value,
                                  std::shared_ptr<const ValueIndex>& hold) {
    static const std::vector<int> none;
    // The column number is part of the key, since each column of a file has its own index.
    const std::string key = path + "\t" + std::to_string(column);
    {
        std::lock_guard<std::mutex> lock(gValueLock);
        auto found = gValueIndexes.find(key);
        if (found != gValueIndexes.end()) hold = found->second;
    }
    if (!hold) {
        auto index = std::make_shared<ValueIndex>();
        file.ForEachRecord([&](int record) {
            std::string v;
            if (file.Value(record, column, v)) (*index)[Lowered(v)].push_back(record);
        });
        std::lock_guard<std::mutex> lock(gValueLock);
        // If another thread stored this index first, emplace returns that one and the copy built
        // here is dropped.
        hold = gValueIndexes.emplace(key, index).first->second;
    }
    auto found = hold->find(Lowered(value));
    return found == hold->end() ? none : found->second;
}

// Works from the widest level down, marking what each hit covers so that it is not reported again
// below. A locality with groups 2 to 4 hides streets 2 and 3; if street 2 has points 10 to 15,
// points 10 to 14 are hidden as well. The second value of a result is its level: 1 locality, 2
// street, 3 point.
void MatchWithLevels(const std::string& path, const VarleyGif& points, int column, const std::string& value,
                     std::vector<std::pair<int, int>>& results) {
    if (value.empty()) return;
    std::vector<bool> pointTaken, groupTaken;
    auto groups = Sibling(path, "_G");
    auto localities = Sibling(path, "_L");
    const std::string name = points.fields[static_cast<size_t>(column)];
    // Sized so that record numbers can serve directly as indexes, up to one past the record count.
    // The loops over child ranges also stop at the size, because those ranges come from file data.
    if (groups) groupTaken.assign(groups->RecordCount() + 2, false);
    pointTaken.assign(points.RecordCount() + 2, false);
    auto takePoints = [&](const Range& r) {
        for (int p = r.first; p < r.end && static_cast<size_t>(p) < pointTaken.size(); ++p)
            pointTaken[static_cast<size_t>(p)] = true;
    };
    std::shared_ptr<const ValueIndex> hold;
    if (localities && groups && localities->Column(name) >= 0) {
        for (int record : RecordsOf(path + "_L", *localities, localities->Column(name), value, hold)) {
            Range range;
            // A locality without a usable range is not reported, and its streets and points stay
            // free to match by themselves.
            if (!ChildRange(*localities, record, "FirstGroup", "EndGroup", range)) continue;
            results.emplace_back(record, 1);
            for (int g = range.first; g < range.end && static_cast<size_t>(g) < groupTaken.size(); ++g) {
                groupTaken[static_cast<size_t>(g)] = true;
                Range below;
                if (ChildRange(*groups, g, "FirstPoint", "EndPoint", below)) takePoints(below);
            }
        }
    }
    if (groups && groups->Column(name) >= 0) {
        // The next call reads another file's index, so the old one has to be let go first.
        hold.reset();
        for (int record : RecordsOf(path + "_G", *groups, groups->Column(name), value, hold)) {
            Range range;
            if (groupTaken[static_cast<size_t>(record)] || !ChildRange(*groups, record, "FirstPoint", "EndPoint", range))
                continue;
            results.emplace_back(record, 2);
            takePoints(range);
        }
    }
    hold.reset();
    for (int record : RecordsOf(path, points, column, value, hold))
        if (!pointTaken[static_cast<size_t>(record)]) results.emplace_back(record, 3);
}

// Stores finished results under a new handle. Only callers that pass the file can get the failure
// limit; the polygon look-ups leave it out and so have none.
int NewLookup(std::vector<std::pair<int, int>> results, int* handle, const VarleyGif* file = nullptr) {
    std::string failAfter;
    std::lock_guard<std::mutex> lock(gHandlesLock);
    int h = gNextHandle++;
    gLookups[h].results = std::move(results);
    if (file && file->Property("ReverseLookupFailAfter", failAfter))
        gLookups[h].failAfter = std::atol(failAfter.c_str());
    *handle = h;
    return 0;
}

// Serves both coordinate orders: with longitudeFirst the pair is swapped while parsing, and
// everything after that works on latitude, longitude. A null polygon is treated as empty text and
// is refused.
int PolygonBegin(const char* path, const char* polygon, int* handle, bool longitudeFirst) {
    if (!handle) return Fail(kBadRequest, "no handle");
    *handle = 0;
    int code;
    auto file = GetFile(path, code);
    if (!file) return code;
    std::vector<std::pair<double, double>> points;  // latitude, longitude
    for (const std::string& point : SplitNoTrim(std::string(polygon ? polygon : ""), ';')) {
        std::vector<std::string> xy = SplitNoTrim(point, ',');
        double a, b;
        if (xy.size() != 2 || !ReadDouble(xy[0], a) || !ReadDouble(xy[1], b))
            return Fail(kBadRequest, "bad polygon point: " + point);
        points.emplace_back(longitudeFirst ? b : a, longitudeFirst ? a : b);
    }
    if (points.size() < 3) return Fail(kBadRequest, "a polygon needs three points");
    std::vector<std::pair<int, int>> results;
    // Only the records of the polygon's latitude band are tested, in record order.
    double south = points[0].first, north = points[0].first;
    for (const auto& p : points) {
        south = std::min(south, p.first);
        north = std::max(north, p.first);
    }
    // The path can be used as a string here because GetFile has already turned away a null or
    // empty one.
    auto index = IndexOf(path, *file);
    auto from = std::lower_bound(index->latitudes.begin(), index->latitudes.end(), south);
    auto to = std::upper_bound(index->latitudes.begin(), index->latitudes.end(), north);
    std::vector<int> records;
    for (auto at = from; at != to; ++at) {
        const double lat = *at;
        const double lon = index->entries[static_cast<size_t>(at - index->latitudes.begin())].first;
        bool inside = false;
        // Counts the edges crossed by a line running from the point towards greater longitudes; an
        // odd count means inside. Starting j at the last corner closes the polygon. In the square
        // 0,0; 0,2; 2,2; 2,0 the point 1,1 crosses only the side at longitude 2, so it is inside.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            double yi = points[i].first, xi = points[i].second, yj = points[j].first, xj = points[j].second;
            // One strict comparison for both ends counts a shared corner once, and it skips edges
            // of constant latitude, which would otherwise divide by zero.
            if ((yi > lat) != (yj > lat) && lon < (xj - xi) * (lat - yi) / (yj - yi) + xi) inside = !inside;
        }
        if (inside) records.push_back(index->entries[static_cast<size_t>(at - index->latitudes.begin())].second);
    }
    // The index yields the records in latitude order, so they need sorting by number.
    std::sort(records.begin(), records.end());
    for (int record : records) results.emplace_back(record, file->level);
    return NewLookup(std::move(results), handle);
}

// The points of a 0-terminated record list that have a position.
void StreetPoints(const VarleyGif& file, const int* list, std::vector<std::pair<double, double>>& points) {
    for (; list && *list; ++list) {
        double lat, lon;
        if (Position(file, *list, lat, lon)) points.emplace_back(lat, lon);
    }
}

}  // namespace

extern "C" {

// The output carries no size, so the caller must provide the room that "Group:<fields>/MaxSize"
// reports for the same field text.
int qzgSearchGeocodeFile(const char* path, const char* field, const int* records, char* output) {
    if (!output) return Fail(kBadRequest, "no output");
    int code;
    auto file = GetFile(path, code);
    if (!file) return code;
    Request request;
    if ((code = ParseRequest(*file, field ? field : "", request)) != 0) return code;
    // The requested values of each listed record that the file holds.
    std::vector<std::string> rows;
    for (const int* r = records; r && *r; ++r) {
        std::string value, one;
        bool held = true;
        for (size_t i = 0; held && i < request.columns.size(); ++i) {
            held = file->Value(*r, request.columns[i], one);
            if (i) value += '\t';
            value += one;
        }
        // A record lacking any one of the requested values is dropped whole and does not count
        // towards the percentage either.
        if (held) rows.push_back(value);
    }
    // The most common combination of the requested values (the first of equals)
    // and how many records share it.
    std::string best;
    size_t bestCount = 0;
    std::map<std::string, size_t> counts;
    for (const std::string& value : rows) {
        size_t n = ++counts[value];
        // The strict comparison keeps the value that reaches the top count first: rows X, Y give
        // X, while X, Y, Y, X give Y.
        if (n > bestCount) {
            best = value;
            bestCount = n;
        }
    }
    // With no rows the output still has its full number of columns: "A+B+A%" gives two TABs and
    // then 0.
    if (rows.empty()) best.assign(request.columns.empty() ? 0 : request.columns.size() - 1, '\t');
    if (request.percent) {
        best.push_back('\t');
        // The division rounds down, so 2 of 3 rows give 66.
        best += std::to_string(rows.empty() ? 0 : bestCount * 100 / rows.size());
    }
    size_t limit = MaxSize(*file, request);
    if (best.size() >= limit) best.resize(limit - 1);  // never past the announced size
    std::memcpy(output, best.c_str(), best.size() + 1);
    return 0;
}

int qzgGetGeocodeFileProperties(const char* path, const char* name, char* output, int size) {
    std::string property = name ? name : "";
    // The "Library:" names are answered before any file is opened, so the path plays no part in
    // them.
    if (strcasecmp(property.c_str(), "Library:UnloadCount") == 0) {
        std::lock_guard<std::mutex> lock(gFilesLock);
        return CopyOut(std::to_string(gUnloadCount), output, size);
    }
    if (strcasecmp(property.c_str(), "Library:PositionRadii") == 0) {
        std::lock_guard<std::mutex> lock(gRadiiLock);
        std::string radii;
        radii.swap(gRadii);
        return CopyOut(radii, output, size);
    }
    if (strcasecmp(property.c_str(), "Library:OpenLookups") == 0) {
        std::lock_guard<std::mutex> lock(gHandlesLock);
        return CopyOut(std::to_string(gLookups.size()), output, size);
    }
    int code;
    auto file = GetFile(path, code);
    // An absent file is a normal answer here, "False" with return code 0. A malformed one goes on
    // to the next check and returns its code.
    if (strcasecmp(property.c_str(), "FileExists") == 0 && code != kMalformed)
        return CopyOut(file ? "True" : "False", output, size);
    if (!file) return code;
    std::string value;
    // Properties held by the file come first, so a file that has its own "RecordCount" overrides
    // the computed one below.
    if (file->Property(property, value)) return CopyOut(value, output, size);
    if (strcasecmp(property.c_str(), "RecordCount") == 0)
        return CopyOut(std::to_string(file->RecordCount()), output, size);
    if (strcasecmp(property.c_str(), "GroupCount") == 0)
        return CopyOut(std::to_string(file->groups.size()), output, size);
    int n = 0;
    char tail[16] = "";
    // Group names are numbered from 1: "Group2/Name" gives groups[1]. The width 15 in the scan
    // leaves room for the NUL in tail.
    if (strncasecmp(property.c_str(), "Group", 5) == 0 &&
        std::sscanf(property.c_str() + 5, "%d/%15s", &n, tail) == 2 && strcasecmp(tail, "Name") == 0 && n >= 1 &&
        static_cast<size_t>(n) <= file->groups.size())
        return CopyOut(file->groups[static_cast<size_t>(n) - 1], output, size);
    if (strncasecmp(property.c_str(), "Group:", 6) == 0) {
        // The last slash separates the request from the question, so field names may contain
        // slashes themselves. "Group:A+B+A%/FieldCount" gives 3: two columns and the percent item.
        size_t slash = property.rfind('/');
        if (slash != std::string::npos && slash > 6) {
            std::string what = property.substr(slash + 1);
            Request request;
            if (strcasecmp(what.c_str(), "MaxSize") == 0 || strcasecmp(what.c_str(), "FieldCount") == 0) {
                if ((code = ParseRequest(*file, property.substr(6, slash - 6), request)) != 0) return code;
                size_t answer = strcasecmp(what.c_str(), "MaxSize") == 0
                                    ? MaxSize(*file, request)
                                    : request.columns.size() + (request.percent ? 1 : 0);
                return CopyOut(std::to_string(answer), output, size);
            }
        }
    }
    return Fail(kNoProperty, "property not available: " + property);
}

// Gives the detailed text only when the code matches this thread's last failure, otherwise a
// general one. A long text is cut to fit, and nothing is recorded here, so asking does not disturb
// the stored failure.
int qzgGetLastError(int code, char* output, int size) {
    if (!output || size < 1) return kTooSmall;
    std::string text;
    const LastFailure* last = gLastFailure.Peek();
    if (last && code == last->code && !last->text.empty()) {
        text = last->text;
    } else {
        switch (code) {
            case kNotFound: text = "geocode file not found"; break;
            case kNoProperty: text = "property not available"; break;
            case kNoField: text = "field not found"; break;
            case kBadRequest: text = "bad request"; break;
            case kTooSmall: text = "output buffer too small"; break;
            case kMalformed: text = "malformed geocode file"; break;
            default: text = "unknown error " + std::to_string(code); break;
        }
    }
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(output, text.data(), n);
    output[n] = 0;
    return 0;
}

// Runs the whole search at once and stores the outcome; qzgReverseLookupGetNext then hands it out,
// and the entry stays until qzgReverseLookupEnd. The field "Latitude+Longitude" takes a query of
// latitude, longitude and radius in metres; other names look for an equal value.
int qzgReverseLookupBegin(const char* path, const char* field, const char* query, int* handle) {
    if (!handle) return Fail(kBadRequest, "no handle");
    *handle = 0;
    int code;
    auto file = GetFile(path, code);
    if (!file) return code;
    std::string name = field ? field : "", text = query ? query : "";
    std::vector<std::pair<int, int>> results;
    if (strcasecmp(name.c_str(), "Latitude+Longitude") == 0) {
        std::vector<std::string> parts = SplitNoTrim(text, ',');
        double lat, lon, radius;
        if (parts.size() < 3 || !ReadDouble(parts[0], lat) || !ReadDouble(parts[1], lon) ||
            !ReadDouble(parts[2], radius) || radius < 0)
            return Fail(kBadRequest, "bad position query: " + text);
        {
            std::lock_guard<std::mutex> lock(gRadiiLock);
            if (gRadii.size() > 4096) gRadii.clear();  // kept short in long-running processes
            gRadii += (gRadii.empty() ? "" : ",") + parts[2];
        }
        std::vector<std::pair<double, int>> near;
        auto index = IndexOf(path, *file);
        // A degree of latitude is at least 110 km; a little more band is harmless.
        const double band = radius / 110000.0 + 1e-6;
        auto from = std::lower_bound(index->latitudes.begin(), index->latitudes.end(), lat - band);
        auto to = std::upper_bound(index->latitudes.begin(), index->latitudes.end(), lat + band);
        for (auto at = from; at != to; ++at) {
            const auto& [rlon, record] = index->entries[static_cast<size_t>(at - index->latitudes.begin())];
            double d = DistanceMetres(lat, lon, *at, rlon);
            if (d <= radius) near.emplace_back(d, record);
        }
        std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) {
            return a.first < b.first || (a.first == b.first && a.second < b.second);
        });
        for (const auto& n : near) {
            // The level sits in the low four bits and the whole metres above them: level 3 at 12.4
            // m gives 12 * 16 + 3 = 195. The cap keeps the shifted value within a positive int.
            double metres = std::min(n.first, static_cast<double>(0x7ffffff));
            results.emplace_back(n.second, file->level | (static_cast<int>(std::lround(metres)) << 4));
        }
    } else {
        int column = file->Column(name);
        if (column < 0) return Fail(kNoField, "field not found: " + name);
        if (file->level == 3) {
            MatchWithLevels(path, *file, column, text, results);
        } else {
            std::shared_ptr<const ValueIndex> hold;
            for (int record : RecordsOf(path, *file, column, text, hold)) results.emplace_back(record, file->level);
        }
    }
    return NewLookup(std::move(results), handle, file.get());
}

// The end is reported as record 0 with return code 0, and further calls repeat it. The handle
// stays valid until qzgReverseLookupEnd.
int qzgReverseLookupGetNext(int handle, int* record, int* result) {
    if (!record || !result) return Fail(kBadRequest, "no output");
    std::lock_guard<std::mutex> lock(gHandlesLock);
    auto found = gLookups.find(handle);
    if (found == gLookups.end()) return Fail(kBadRequest, "unknown handle " + std::to_string(handle));
    Lookup& l = found->second;
    // Tested before the end of the results: a limit of 2 lets two records through and fails the
    // third fetch, even when there were just two. "next" does not move, so a retry fails again.
    if (l.failAfter >= 0 && l.next >= static_cast<size_t>(l.failAfter))
        return Fail(kMalformed, "geocode file read failed after " + std::to_string(l.failAfter) + " records");
    if (l.next >= l.results.size()) {
        *record = 0;
        *result = 0;
        return 0;
    }
    *record = l.results[l.next].first;
    *result = l.results[l.next].second;
    ++l.next;
    return 0;
}

int qzgReverseLookupEnd(int handle) {
    std::lock_guard<std::mutex> lock(gHandlesLock);
    if (gLookups.erase(handle) == 0) return Fail(kBadRequest, "unknown handle " + std::to_string(handle));
    return 0;
}

// Pools both sides of each street and compares every point of one street with every point of the
// other. Success writes "0", latitude and longitude separated by TABs.
int qzgCalculateStreetIntersection(const char* path, const int* odd1, const int* even1, const int* odd2,
                                   const int* even2, char* output, int size) {
    int code;
    auto file = GetFile(path, code);
    if (!file) return code;
    std::vector<std::pair<double, double>> first, second;
    StreetPoints(*file, odd1, first);
    StreetPoints(*file, even1, first);
    StreetPoints(*file, odd2, second);
    StreetPoints(*file, even2, second);
    if (first.empty() || second.empty()) {
        // The output gets the code and message too. Fail comes after CopyOut so that this message
        // remains the last failure even if the buffer was too small.
        CopyOut(std::to_string(kBadRequest) + "\tno points for a street", output, size);
        return Fail(kBadRequest, "no points for a street");
    }
    // The streets meet between their two nearest points.
    double best = -1, lat = 0, lon = 0;
    for (const auto& a : first)
        for (const auto& b : second) {
            double d = DistanceMetres(a.first, a.second, b.first, b.second);
            if (best < 0 || d < best) {
                best = d;
                // The answer is the midpoint of the closest pair: 10.000, 20.000 and 10.002,
                // 20.004 give 10.001, 20.002.
                lat = (a.first + b.first) / 2;
                lon = (a.second + b.second) / 2;
            }
        }
    char text[96];
    std::snprintf(text, sizeof text, "0\t%.6f\t%.6f", lat, lon);
    return CopyOut(text, output, size);
}

int qzgPolygonLookupBegin(const char* path, const char* polygon, const char*, int* handle) {
    return PolygonBegin(path, polygon, handle, false);
}

int qzgPolygonLookupBeginR(const char* path, const char* polygon, const char*, int* handle) {
    return PolygonBegin(path, polygon, handle, true);
}

// Drops the indexes along with the files, since an index describes the file contents it was built
// from. Calls still running keep theirs through shared pointers, and look-ups already begun keep
// their results.
int qzgUnloadGeocodeFiles(int) {
    {
        std::lock_guard<std::mutex> lock(gIndexLock);
        gIndexes.clear();
    }
    {
        std::lock_guard<std::mutex> lock(gValueLock);
        gValueIndexes.clear();
    }
    std::lock_guard<std::mutex> lock(gFilesLock);
    gFiles.clear();
    ++gUnloadCount;
    return 0;
}

}  // extern "C"
