/*
 * Answers text requests that open, search or close polygon shape files, writing the reply into the
 * buffer that brought the request. A request is parsed into files, a point and options; TakeEntry
 * then finds or creates each file's entry in gShapeTable, where the first caller opens it and
 * others wait. A search narrows from bounding box to grid index to exact polygon tests, and the
 * first file that holds the point supplies the reply. gShapeTableMutex guards the table and its
 * counts, while opening and closing files run outside it, so a call must hold a use of an entry
 * before touching its files.
 */
#include "utilities/sarvo/PointInShape.h"

#include <strings.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/files/QZPath.h"
#include "common/strings/NameValue.h"
#include "common/strings/StringTemplates.h"
#include "common/text/TextUtil.h"
#include "common/threads/QZMutex.h"
#include "common/threads/QZThread.h"
#include "utilities/sarvo/SarvoExports.h"
#include "utilities/sarvo/SarvoText.h"
#include "utilities/shapes/GridOnShape.h"

namespace {

// An entry starts at kNew, moves to kOpening under the table mutex and ends at kOpen or kFailed.
// Neither end state is left again: the last user deletes a failed entry, so a later open starts
// with a fresh one.
enum { kNew = 0, kOpening = 1, kOpen = 2, kFailed = 3 };

// One open shape file of the table.
struct ShapeFileInfo : private QZNonCopyable {
    ShapeFileReader oReader;
    std::string sName;
    GridOnShapeFile oGrid;
    // Atomic because waiting calls read it without the table mutex. iUsers and iOpenCount are
    // plain ints and may be changed only under that mutex.
    std::atomic<int> iState{kNew};
    // Calls holding the entry now, those waiting for its opening included. While calls can run,
    // the entry may be deleted only when this is down to 0.
    int iUsers = 0;
    std::atomic<int> iErrorCode{0};
    // Set when the entry is opened or taken, not when the call ends; a long call is protected by
    // iUsers instead.
    std::atomic<time_t> tLastUsed{0};
    // Open requests less close requests for this name; searches leave it alone.
    int iOpenCount = 0;

    void CloseFiles() {
        oReader.Close();
        oGrid.Close();
    }
};

QZMutex gShapeTableMutex;

// The table of open shape files. Entries still open when the library is
// unloaded are closed and freed then (no call can be running at that time).
struct ShapeFileTable : std::vector<ShapeFileInfo*> {
    ~ShapeFileTable() {
        for (ShapeFileInfo* info : *this) {
            info->CloseFiles();
            delete info;
        }
    }
};
ShapeFileTable gShapeTable;
std::atomic<int> gShapeFileMapMode{0};  // 0 is read as disk
// Raised before each build starts, so a build that fails counts too.
std::atomic<int> gGridBuilds{0};
std::atomic<bool> gCloserRunning{false};

// Lowers the users of every entry a call took, on every way out of the call.
class DecrementUsageCountsWhenFinished : private QZNonCopyable {
  public:
    // Keeps a reference, so entries pushed after construction are released as well; the vector
    // must outlive this object. A file named twice in a request is in the vector twice and gives
    // back the two uses it took.
    explicit DecrementUsageCountsWhenFinished(std::vector<ShapeFileInfo*>& taken) : rTaken(taken) {}
    ~DecrementUsageCountsWhenFinished() {
        if (rTaken.empty()) return;
        QZScopedLock lock(gShapeTableMutex, true);
        for (ShapeFileInfo* info : rTaken)
            if (info) --info->iUsers;
    }

  private:
    std::vector<ShapeFileInfo*>& rTaken;
};

// Removes the entry from the table (under the table mutex).
void RemoveFromTable(ShapeFileInfo* info) {
    // Only the pointer leaves the table: the caller then owns the entry and has to close and
    // delete it.
    for (size_t i = 0; i < gShapeTable.size(); ++i)
        if (gShapeTable[i] == info) {
            gShapeTable.erase(gShapeTable.begin() + (long)i);
            return;
        }
}

// Needs the table mutex held. Names are compared as exact text, so "a.shp" and "./a.shp" get
// separate entries.
ShapeFileInfo* FindEntry(const std::string& name) {
    for (ShapeFileInfo* info : gShapeTable)
        if (info->sName == name) return info;
    return nullptr;
}

// Gives back a call's use of an entry whose opening failed; the last user
// removes, closes and deletes it.
void ReleaseEntry(ShapeFileInfo* info) {
    bool remove;
    {
        // The count and the removal share one lock, so no other call can find an entry that is
        // about to be deleted.
        QZScopedLock lock(gShapeTableMutex, true);
        --info->iUsers;
        remove = info->iUsers <= 0;
        if (remove) RemoveFromTable(info);
    }
    // An entry out of the table and without users can be closed without the mutex. When others
    // still use it, info must not be touched from here on, since any of them may delete it.
    if (remove) {
        info->CloseFiles();
        delete info;
    }
}

void ReadFileMapSetting() {
    int mode;
    // Without a usable setting the mode of the previous read stays in force.
    if (ReadSarvoOpenType("FileMapShapeFiles", false, mode)) gShapeFileMapMode = mode;
}

// Opens the reader and the grid index of an entry (building the index when
// missing or made for another box): 0 or a code, with a text when the
// failing component gave one.
int OpenEntryFiles(ShapeFileInfo& info, OpenPafType mode, int precision, std::string& error) {
    // The reader comes first, so a shape file it refuses does not get an index built.
    int rc = info.oReader.Open(info.sName, error, mode);
    if (rc != 0) return rc;
    // "/data/regions.shp" gives "/data/regions.gos".
    std::string gos = QZ_Path(info.sName).RemoveExtension().String() + ".gos";
    CreateGridOnShapeOptions options;
    options.iPrecision = precision;
    // An index already on disk is used whatever its precision; the requested one matters only for
    // a build.
    if (!FileExists_(gos.c_str())) {
        ++gGridBuilds;
        // The builder returns a code without a text, so error can stay empty and the export then
        // makes a text from the code.
        if ((rc = CreateGridOnShape(info.sName, options)) != 0) return rc;
    }
    if ((rc = info.oGrid.Open(gos.c_str(), error, mode)) != 0) return rc;
    if (info.oGrid.CoversShapeFile(info.oReader)) return 0;
    // Closed before the builder writes the same path again. There is one rebuild at most: a second
    // mismatch ends in ERR_SHAPEFILE_OPEN instead of a loop.
    info.oGrid.Close();
    ++gGridBuilds;
    if ((rc = CreateGridOnShape(info.sName, options)) != 0) return rc;
    if ((rc = info.oGrid.Open(gos.c_str(), error, mode)) != 0) return rc;
    if (!info.oGrid.CoversShapeFile(info.oReader)) return ERR_SHAPEFILE_OPEN;
    return 0;
}

// Takes the entry of one shape file for a call: 0 with the entry (whose users
// the call then holds), or a code with a text when there is one.
int TakeEntry(const std::string& name, std::string& error, OpenPafType mode, bool open, int precision,
              ShapeFileInfo*& taken) {
    taken = nullptr;
    ShapeFileInfo* info;
    bool opener = false;
    {
        QZScopedLock lock(gShapeTableMutex, true);
        info = FindEntry(name);
        if (!info) {
            // A search does not open files; only an open request creates an entry.
            if (!open) return ERR_SHAPEFILE_NOT_OPEN;
            info = new (std::nothrow) ShapeFileInfo;
            if (!info) return ERR_SHAPEFILE_OUT_OF_MEMORY;
            info->sName = name;
            gShapeTable.push_back(info);
        }
        // Counted also when the file is already open or being opened, so each open request needs
        // its own close.
        if (open) ++info->iOpenCount;
        switch (info->iState.load()) {
            case kOpen:
                ++info->iUsers;
                info->tLastUsed = time(nullptr);
                taken = info;
                return 0;
            case kFailed:
                // No use is taken here, so the caller has nothing to give back.
                return info->iErrorCode;
            case kNew:
                // Changed under the mutex, so exactly one call becomes the opener of an entry.
                info->iState = kOpening;
                opener = true;
                break;
            default:
                break;
        }
        // Taken before the mutex is let go: it keeps the entry alive while this call opens it or
        // waits for the opener.
        ++info->iUsers;
    }
    if (opener) {
        // Runs without the mutex because it may build an index; calls on other files go on
        // meanwhile.
        int rc = OpenEntryFiles(*info, mode, precision, error);
        if (rc != 0) {
            // The code has to be stored before the state, since a waiting call reads it as soon as
            // it sees kFailed.
            info->iErrorCode = rc;
            info->iState = kFailed;
            ReleaseEntry(info);
            return rc;
        }
        info->tLastUsed = time(nullptr);
        info->iState = kOpen;
        taken = info;
        return 0;
    }
    while (info->iState == kOpening) QZThread::Sleep(100);
    if (info->iState == kOpen) {
        taken = info;
        return 0;
    }
    // Read before ReleaseEntry, which may delete the entry.
    int rc = info->iState == kFailed ? info->iErrorCode.load() : ERR_SHAPEFILE_OPEN;
    ReleaseEntry(info);
    return rc;
}

// A close request for one name.
void ReleaseByName(const std::string& name) {
    ShapeFileInfo* removed = nullptr;
    {
        QZScopedLock lock(gShapeTableMutex, true);
        ShapeFileInfo* info = FindEntry(name);
        if (!info) return;
        if (--info->iOpenCount > 0) return;
        // A file still in use stays in the table; CloseIdleShapeFiles can take it once it is idle.
        if (info->iUsers != 0) return;
        RemoveFromTable(info);
        removed = info;
    }
    removed->CloseFiles();
    delete removed;
}

std::vector<std::string> NameList(const char* value) {
    return SplitWithTrimNoEmpties(std::string(value), ',');
}

// The record of the polygon that holds the point in one file, -1 when none.
int SearchOneFile(const ShapeFileInfo& info, double lat, double lon, int& record) {
    record = -1;
    const ShapeFileReader& r = info.oReader;
    // Spares the index search for points outside the file's box; a point on the box edge goes on.
    if (lon > r.MaxX() || lon < r.MinX() || lat > r.MaxY() || lat < r.MinY()) return 0;
    int inside = 0;
    std::vector<int> candidates;
    // The index numbers shapes from 1, with 0 for none, while records count from 0: an inside of 5
    // means record 4. Candidates are shapes that still need the exact test.
    int rc = info.oGrid.Search(lat, lon, inside, candidates);
    if (rc != 0) return rc;
    // A shape whose attribute record is deleted is no polygon of the file,
    // also when an index built before its deletion names it.
    if (inside && !r.IsDeleted(inside - 1)) {
        record = inside - 1;
        return 0;
    }
    if (inside) candidates.clear();
    ShapeFileShape shape;
    for (int candidate : candidates) {
        if (r.IsDeleted(candidate - 1)) continue;
        if ((rc = r.ReadShape(candidate - 1, shape, false)) != 0) return rc;
        if (shape.IsPointInShape(lat, lon)) {
            record = candidate - 1;
            return 0;
        }
    }
    return 0;
}

// A coordinate text: a number that strtod reads whole up to end, finite.
bool ReadCoordinate(const char* text, double& value, const char*& end) {
    char* stop;
    value = strtod(text, &stop);
    end = stop;
    // strtod also reads "nan" and "inf"; isfinite refuses them.
    return stop != text && std::isfinite(value);
}

}  // namespace

double DistanceToShapeBoundary(const ShapeFileShape& shape, double lat, double lon) {
    // One scale, taken at the middle latitude, serves the whole shape. For a square from -34 to
    // -32, k is about 0.84, so an east edge 0.1 degrees away counts as 0.084 and beats a north
    // edge 0.09 degrees away.
    double m = (shape.dYmin + shape.dYmax) / 2;
    double k = LatLongDist(m, 0, m, 1) / 111.19492664455873;
    // Longitude is scaled by k so that a degree east counts as far as it is on
    // the ground at this latitude; at a pole there is no such scale.
    if (!(k > 1e-12)) k = 1e-12;
    const double qx = lon * k, qy = lat;
    // In squared scaled degrees, like d below, not in kilometres.
    double best = 40589641;
    double nx = 0, ny = 0;
    bool any = false;
    for (unsigned p = 0; p < shape.PartCount(); ++p) {
        size_t begin, end;
        shape.PartRange(p, begin, end);
        // Starting at begin + 1 keeps an edge from joining two parts. Holes are parts too, so
        // their rings count as boundary.
        for (size_t i = begin + 1; i < end; ++i) {
            double x1 = shape.vPoints[i - 1].x * k, y1 = shape.vPoints[i - 1].y;
            double x2 = shape.vPoints[i].x * k, y2 = shape.vPoints[i].y;
            double length = (y1 - y2) * (y1 - y2) + (x1 - x2) * (x1 - x2);
            double px, py;
            // Where the foot of the perpendicular falls along the edge, 0 at its first end and 1
            // at its second; length is the squared length. For an edge from y -34 to -32 and a
            // point at y -33, t is 2 * 1 / 4 = 0.5.
            double t = length > 0 ? ((y2 - y1) * (qy - y1) + (qx - x1) * (x2 - x1)) / length : 0;
            if (length <= 0 || t < 0) {
                px = x1;
                py = y1;
            } else if (t > 1) {
                px = x2;
                py = y2;
            } else {
                px = x1 + t * (x2 - x1);
                py = y1 + t * (y2 - y1);
            }
            double d = (qx - px) * (qx - px) + (qy - py) * (qy - py);
            if (d < best) {  // ties keep the first
                best = d;
                nx = px;
                ny = py;
                any = true;
            }
        }
    }
    if (!any) return 0;
    // Dividing by k turns the nearest point back into real longitude before the ground distance is
    // taken.
    return LatLongDist(ny, nx / k, lat, lon);
}

extern "C" int qzuPointInShape(char* buffer, int size) {
    std::string request = RequestText(buffer, size);
    // A writable, zero-ended copy for NextNameValue; the reply will overwrite the caller's buffer.
    std::vector<char> text(request.begin(), request.end());
    text.push_back(0);

    std::vector<std::string> files, fields;
    bool haveFiles = false, allFields = true, fieldNames = false, distance = false, open = false;
    bool haveLatLong = false, latLongValid = false;
    int precision = -1;
    bool higherPrecision = false;
    double lat = 0, lon = 0;
    char* cursor = text.data();
    char *name, *value;
    while (NextNameValue(cursor, name, value)) {
        if (strcasecmp(name, "ShapeFile") == 0) {
            files = NameList(value);
            haveFiles = true;
        } else if (strcasecmp(name, "LatLong") == 0) {
            const char* end;
            haveLatLong = true;
            // One character of any kind may separate the numbers, so "-33.5 150.5" works. The test
            // of *end keeps "-33.5" alone from being read past its terminator.
            latLongValid = ReadCoordinate(value, lat, end) && *end && ReadCoordinate(end + 1, lon, end);
        } else if (strcasecmp(name, "Fields") == 0) {
            allFields = !*value;
            fields = Split(std::string(value), ',', true, true);
        } else if (strcasecmp(name, "FieldNames") == 0) {
            fieldNames = strcasecmp(value, "True") == 0;
        } else if (strcasecmp(name, "Distance") == 0) {
            distance = strcasecmp(value, "True") == 0;
        } else if (strcasecmp(name, "OpenShapeFile") == 0) {
            files = NameList(value);
            haveFiles = true;
            open = true;
            ReadFileMapSetting();
        } else if (strcasecmp(name, "IndexPrecision") == 0) {
            precision = atoi(value);
            // The later pair wins: a precision cancels an earlier HigherIndexPrecision=True, and a
            // later one overrides the precision.
            higherPrecision = false;
            if (precision == 0 && value[0] != '0')
                return AnswerInBuffer(buffer, size, -2, "Invalid Precision");
        } else if (strcasecmp(name, "HigherIndexPrecision") == 0) {
            if (strcasecmp(value, "True") == 0) higherPrecision = true;
        } else if (strcasecmp(name, "CloseShapeFile") == 0) {
            // A close ends the request at once: pairs behind it are not read, and names not in the
            // table are passed over without an error.
            for (const std::string& file : NameList(value)) ReleaseByName(file);
            CopyToBuffer(buffer, size, "");
            return 0;
        }
    }
    if (!haveFiles || files.empty()) return AnswerInBuffer(buffer, size, -1, "ShapeFile not provided");
    if (!open && !(haveLatLong && latLongValid))
        return AnswerInBuffer(buffer, size, -2, "Missing or invalid LatLong");
    // A missing index is built at the requested precision, the automatic one
    // plus one when asked for (-2), else at 3.
    int buildPrecision = higherPrecision ? -2 : precision >= 0 ? precision : 3;

    // Must be declared before release, whose destructor runs first and still reads it.
    std::vector<ShapeFileInfo*> taken;
    DecrementUsageCountsWhenFinished release(taken);
    // Used only if this call opens the file; an entry already open keeps the mode it was opened
    // with.
    OpenPafType mode = (OpenPafType)gShapeFileMapMode.load();
    std::vector<ShapeFileInfo*> entries;
    for (const std::string& file : files) {
        std::string error;
        ShapeFileInfo* info = nullptr;
        int rc = TakeEntry(file, error, mode, open, buildPrecision, info);
        if (rc != 0)
            return AnswerInBuffer(buffer, size, rc,
                                  error.empty() ? ShapeFileErrorText(rc, "in openning shape file") : error);
        // Reached only on success. An entry that failed has already been given back by TakeEntry
        // and must not be released again.
        taken.push_back(info);
        entries.push_back(info);
    }
    if (open) {
        CopyToBuffer(buffer, size, "");
        return 0;
    }

    std::string reply;
    for (ShapeFileInfo* info : entries) {
        if (!IsPolygonShapeType(info->oReader.ShapeType()))
            return AnswerInBuffer(buffer, size, -5, "Shape File not supported");
        int record;
        int rc = SearchOneFile(*info, lat, lon, record);
        if (rc != 0)
            return AnswerInBuffer(buffer, size, rc, ShapeFileErrorText(rc, "in searching shapefile"));
        if (record < 0) continue;
        const ShapeFileReader& r = info->oReader;
        std::vector<std::string> parts;
        if (allFields) {
            for (int f = 0; f < r.FieldCount(); ++f) {
                std::string v;
                if ((rc = r.ReadStringAttribute(record, f, v)) != 0)
                    return AnswerInBuffer(buffer, size, rc, ShapeFileErrorText(rc, "in reading attribute"));
                // The name comes from the file here, but from the request in the branch below, so
                // Fields=code answers "code=101".
                parts.push_back(fieldNames ? r.FieldName(f) + "=" + v : v);
            }
        } else {
            for (const std::string& f : fields) {
                std::string v;
                if ((rc = r.ReadStringAttribute(record, f.c_str(), v)) != 0)
                    return AnswerInBuffer(buffer, size, rc, ShapeFileErrorText(rc, "in reading attribute"));
                parts.push_back(fieldNames ? f + "=" + v : v);
            }
        }
        reply = Join(parts, '|');
        if (distance) {
            ShapeFileShape shape;
            if ((rc = r.ReadShape(record, shape, false)) != 0)
                return AnswerInBuffer(buffer, size, rc, ShapeFileErrorText(rc, "in reading ShapeFile"));
            double metres = DistanceToShapeBoundary(shape, lat, lon) * 1000;
            // Metres are cut, not rounded: 1234.9 gives 1234. The test also keeps infinite or huge
            // values out of the cast, giving INT_MAX for them.
            long long whole = std::isfinite(metres) && metres < (double)INT_MAX ? (long long)metres : INT_MAX;
            reply += "|" + std::to_string(whole) + "m";
        }
        break;
    }
    // One byte is kept for the terminator: a size of 10 takes a reply of 9 characters. A size of 0
    // or less refuses even an empty reply.
    if (reply.size() >= (size_t)(size > 0 ? size : 0))
        return AnswerInBuffer(buffer, size, -6, "Buffer too small");
    CopyToBuffer(buffer, size, reply);
    return 0;
}

int CloseIdleShapeFiles(time_t now, int idleSeconds) {
    std::vector<ShapeFileInfo*> idle;
    {
        QZScopedLock lock(gShapeTableMutex, true);
        for (size_t i = 0; i < gShapeTable.size();) {
            ShapeFileInfo* info = gShapeTable[i];
            // iOpenCount is not looked at, so a file that was opened but not closed by request
            // goes too, and has to be opened again before the next search.
            if (info->iUsers == 0 && info->iState == kOpen && now - info->tLastUsed > idleSeconds) {
                idle.push_back(info);
                gShapeTable.erase(gShapeTable.begin() + (long)i);
            } else {
                ++i;
            }
        }
    }
    // The entries are out of the table and without users, so slow closing does not hold up other
    // calls.
    for (ShapeFileInfo* info : idle) {
        info->CloseFiles();
        delete info;
    }
    return (int)idle.size();
}

extern "C" void* ShapeFileCloserThreadProc(void*) {
    bool expected = false;
    // A second thread finds the flag set and ends at once.
    if (!gCloserRunning.compare_exchange_strong(expected, true)) return nullptr;
    for (;;) {
        QZThread::SleepSeconds(30);
        // With a pass every 30 s, a file last used right at one pass is still there 60 s later,
        // since 60 is not more than 60, and goes at about 90 s.
        CloseIdleShapeFiles(time(nullptr), 60);
        QZScopedLock lock(gShapeTableMutex, true);
        if (gShapeTable.empty()) break;
    }
    gCloserRunning = false;
    return nullptr;
}

int StartShapeFileCloserThread() {
    QZThread thread;
    int rc = thread.CreateNewThread(ShapeFileCloserThreadProc, nullptr);
    // Nothing joins the thread, so it is detached. The code is 0 also when another closer already
    // runs and the new one ends at once.
    if (rc == 0) thread.DetachThread();
    return rc;
}

int ShapeFileGridBuilds() {
    return gGridBuilds;
}

// Entries still being opened are counted too.
int ShapeFileTableSize() {
    QZScopedLock lock(gShapeTableMutex, true);
    return (int)gShapeTable.size();
}
