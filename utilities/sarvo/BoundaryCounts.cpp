#include "utilities/sarvo/BoundaryCounts.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "bindings/paflib/PafLibWrapper.h"
#include "common/config/CorvaneConfig.h"
#include "common/files/MTFile.h"
#include "common/strings/NameValue.h"
#include "common/threads/QZMutex.h"
#include "utilities/sarvo/SarvoExports.h"
#include "utilities/sarvo/SarvoText.h"

namespace {

// The binding of libwendle; destroying it does not unload the library.
PafLibWrapper gPafLib;
int giPafLibUseCount = 0;
QZMutex gPafLibMutex;
// Count requests hold this shared, loading and unloading hold it alone: a
// finalisation waits for the counts still running instead of pulling the
// library from under them, and no count reads the binding while it changes.
std::shared_mutex gPafLibInUse;
std::atomic<int> giFileMapArfs{0};

constexpr int kWork = 4096;
const char kNotLoaded[] = "Address-file library not loaded";

void ReadFileMapArfsSetting() {
    int mode;
    if (ReadSarvoOpenType("FileMapArfs", true, mode)) giFileMapArfs = mode;
}

int FileMapArfs() {
    return giFileMapArfs;
}

// The description of a libwendle code into the buffer, the id closed.
int ReportPafError(char* buffer, int size, int code, int id) {
    char text[kWork] = "";
    gPafLib.pafGetErrorDescription(text, code, kWork - 1);
    text[kWork - 1] = 0;
    if (id) gPafLib.pafClosePafId(id);
    return AnswerInBuffer(buffer, size, code, text);
}

int Initialise(char* buffer, int size, const std::string& arf) {
    {
        QZScopedLock lock(gPafLibMutex, true);
        if (!gPafLib.IsLoaded()) {
            // Count requests look at the binding under the shared lock: it
            // changes only while they are kept out.
            std::unique_lock<std::shared_mutex> alone(gPafLibInUse);
            char error[256] = "";
            int rc = gPafLib.Load(error);
            if (rc != 0) return AnswerInBuffer(buffer, size, rc, error);
        }
        ++giPafLibUseCount;
    }
    ReadFileMapArfsSetting();
    CopyToBuffer(buffer, size, "");
    if (arf.empty()) return 0;
    std::shared_lock<std::shared_mutex> inUse(gPafLibInUse);
    int id = 0;
    if (gPafLib.IsLoaded() && gPafLib.pafOpenArfId(&id, FileMapArfs(), arf.c_str()) == 0)
        CopyToBuffer(buffer, size, std::to_string(id));
    return 0;
}

int Finalise(char* buffer, int size, int id) {
    if (id != 0) {
        std::shared_lock<std::shared_mutex> inUse(gPafLibInUse);
        if (!gPafLib.IsLoaded())
            return AnswerInBuffer(buffer, size, ERR_LIBWRAP_LIBRARYNOTLOADED, kNotLoaded);
        gPafLib.pafClosePafId(id);
    }
    QZScopedLock lock(gPafLibMutex, true);
    // The count never falls below 0: a finalisation without an initialisation
    // must not make the next pair unload while it is in use.
    if (giPafLibUseCount > 0) --giPafLibUseCount;
    if (giPafLibUseCount == 0 && gPafLib.IsLoaded()) {
        std::unique_lock<std::shared_mutex> alone(gPafLibInUse);
        gPafLib.Unload();
    }
    return 0;
}

struct CountRequest {
    std::string sArf, sGif, sLevel, sLatLong, sBoundary, sRange;
    bool bArf = false, bGif = false, bLevel = false, bLatLong = false, bBoundary = false, bRange = false;
    bool bAll = false;
};

// The parameters, recognised only in their order; the first out of order or
// unknown stops the reading.
CountRequest ReadParameters(const std::string& request) {
    CountRequest r;
    std::vector<char> text(request.begin(), request.end());
    text.push_back(0);
    char* cursor = text.data();
    char *name, *value;
    static const char* const names[] = {"ARF", "GIF", "Level", "LatLong", "Boundary", "Range", "All"};
    int next = 0;
    while (NextNameValue(cursor, name, value)) {
        while (next < 7 && strcasecmp(name, names[next]) != 0) ++next;
        if (next == 7) break;
        switch (next) {
            case 0: r.sArf = value; r.bArf = true; break;
            case 1: r.sGif = value; r.bGif = true; break;
            case 2: r.sLevel = value; r.bLevel = true; break;
            case 3: r.sLatLong = value; r.bLatLong = true; break;
            case 4: r.sBoundary = value; r.bBoundary = true; break;
            case 5: r.sRange = value; r.bRange = true; break;
            case 6: r.bAll = strcasecmp(value, "True") == 0; break;
        }
        ++next;
    }
    return r;
}

std::string Percent(long long part, long long whole) {
    return DoubleToString((double)part * 100 / (double)whole, 4);
}

int Count(char* buffer, int size, const std::string& request) {
    CountRequest p = ReadParameters(request);
    auto bad = [&](const char* text) { return AnswerInBuffer(buffer, size, -1, text); };
    if (!p.bArf) return bad("Missing ARF parameter");
    if (!p.bGif) return bad("Missing GIF parameter");
    if (!p.bLevel) return bad("Missing Level parameter");
    char level = p.sLevel.empty() ? 0 : p.sLevel[0];
    if (level != 'S' && level != 'L') return bad("Level parameter must be S or L");
    size_t comma = p.sLatLong.find(',');
    if (!p.bLatLong || comma == std::string::npos || comma == 0 || comma + 1 == p.sLatLong.size())
        return bad("Missing latitude or longitude parameter");
    if (p.bRange && atof(p.sRange.c_str()) <= 0) return bad("Invalid Range parameter");
    if (p.bAll && p.bBoundary) return bad("'All' option incompatible with input boundary");

    std::shared_lock<std::shared_mutex> inUse(gPafLibInUse);
    if (!gPafLib.IsLoaded()) return AnswerInBuffer(buffer, size, ERR_LIBWRAP_LIBRARYNOTLOADED, kNotLoaded);
    int id = 0;
    int rc = gPafLib.pafOpenArfId(&id, FileMapArfs(), p.sArf.c_str());
    if (rc != 0) return ReportPafError(buffer, size, rc, 0);

    std::vector<char> work(kWork, '\0');
    char* w = work.data();
    if ((rc = gPafLib.pafGetPropertiesId(id, "Delimiter", w, kWork - 1)) != 0)
        return ReportPafError(buffer, size, rc, id);
    w[kWork - 1] = 0;
    if (!w[0]) {
        gPafLib.pafClosePafId(id);
        return bad("Blank Delimiter property");
    }
    const char delimiter = w[0];
    if ((rc = gPafLib.pafGetPropertiesId(id, "GIFFields", w, kWork - 1)) != 0)
        return ReportPafError(buffer, size, rc, id);
    std::string gifFields = w;
    size_t mark = gifFields.find(".Latitude+Longitude");
    if (mark == std::string::npos) {
        gPafLib.pafClosePafId(id);
        return bad("No GIF with Latitude+Longitude");
    }
    size_t itemStart = gifFields.rfind(';', mark);
    itemStart = itemStart == std::string::npos ? 0 : itemStart + 1;
    size_t itemEnd = gifFields.find(';', mark);
    std::string item = gifFields.substr(itemStart, itemEnd == std::string::npos ? std::string::npos : itemEnd - itemStart);
    int n = 1;
    for (char c : item) n += c == '+';

    if ((rc = gPafLib.pafSetGeographicalCodesId(id, (item + "," + p.sGif).c_str())) != 0)
        return ReportPafError(buffer, size, rc, id);
    if ((rc = gPafLib.pafSetPropertiesId(id, "LatLongSearchRange", p.bRange ? p.sRange.c_str() : "2000")) != 0)
        return ReportPafError(buffer, size, rc, id);

    std::string point = std::string(42, delimiter) + p.sLatLong.substr(0, comma) + delimiter + p.sLatLong.substr(comma + 1);
    if ((rc = gPafLib.pafGetAddressId(id, point.c_str(), w, kWork - 1)) != 0) return ReportPafError(buffer, size, rc, id);
    w[kWork - 1] = 0;
    std::string first = w;
    std::string reference = p.sBoundary;
    if (!p.bBoundary) {
        size_t at = FindNthChar(first, delimiter, 42 + n);
        reference = at == std::string::npos ? std::string() : first.substr(at + 1);
    }
    size_t cut = FindNthChar(first, delimiter, level == 'L' ? 3 : 7);
    std::string list = cut == std::string::npos ? first : first.substr(0, cut);
    if ((rc = gPafLib.pafGetAddressId(id, list.c_str(), w, kWork - 1)) != 0) return ReportPafError(buffer, size, rc, id);

    long long withCode = 0, matches = 0;
    std::map<std::string, long long> codes;
    for (;;) {
        w[kWork - 1] = 0;
        std::string address = w;
        if (IsEndOfListRecord(address, delimiter)) break;
        size_t at = FindNthChar(address, delimiter, 42 + n);
        if (at != std::string::npos && at + 1 < address.size() && address[at + 1] != delimiter) {
            std::string code = address.substr(at + 1);
            ++withCode;
            if (code == reference) ++matches;
            if (p.bAll) ++codes[code];
        }
        if ((rc = gPafLib.pafGetNextAddressId(id, w, kWork - 1)) != 0) return ReportPafError(buffer, size, rc, id);
    }
    gPafLib.pafClosePafId(id);

    std::string answer;
    if (!p.bAll || codes.size() > 10) {
        answer = reference + "\t" + std::to_string(matches) + "\t";
        if (withCode > 0) answer += Percent(matches, withCode);
    } else {
        std::string names, counts, shares;
        bool first = true;
        for (const auto& [code, count] : codes) {
            const char* sep = first ? "" : ",";
            first = false;
            names += sep + code;
            counts += sep + std::to_string(count);
            shares += sep + Percent(count, withCode);
        }
        answer = names + "\t" + counts + "\t" + shares;
    }
    // An answer that does not fit is refused rather than cut.
    if (answer.size() >= (size_t)(size > 0 ? size : 0))
        return AnswerInBuffer(buffer, size, -1, "Buffer too small");
    return AnswerInBuffer(buffer, size, 0, answer);
}

}  // namespace

size_t FindNthChar(const std::string& text, char c, int n) {
    size_t pos = std::string::npos;
    for (int i = 0; i < n; ++i) {
        pos = text.find(c, pos == std::string::npos ? 0 : pos + 1);
        if (pos == std::string::npos) return pos;
    }
    return n > 0 ? pos : std::string::npos;
}

bool IsEndOfListRecord(const std::string& record, char delimiter) {
    if (record.find_first_not_of(delimiter) == std::string::npos) return true;
    return record.size() >= 8 && record.compare(0, 8, std::string(8, delimiter)) == 0;
}

int PafLibUseCount() {
    QZScopedLock lock(gPafLibMutex, true);
    return giPafLibUseCount;
}

extern "C" int qzuCountBoundaries(char* buffer, int size) {
    std::string request = RequestText(buffer, size);
    if (StartsWithNoCase(request, "Initialise")) {
        std::string arf = request.size() > 11 && request[10] == ';' ? request.substr(11) : std::string();
        return Initialise(buffer, size, arf);
    }
    if (StartsWithNoCase(request, "Finalise")) {
        int id = request.size() > 9 && request[8] == ';' ? atoi(request.c_str() + 9) : 0;
        return Finalise(buffer, size, id);
    }
    return Count(buffer, size, request);
}
