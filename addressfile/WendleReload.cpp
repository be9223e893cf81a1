// Reloading, closing and unloading: pafUpdateArfs moves idle ids onto the
// reference files that the configuration names now, pafForceCloseAll closes
// everything at shutdown, pafUnloadPlugins unloads idle plug-ins.

#include <strings.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "addressfile/ArfRegistry.h"
#include "addressfile/WendleApi.h"
#include "addressfile/WendleErrors.h"
#include "addressfile/WendleFrame.h"
#include "addressfile/WendleProperties.h"
#include "common/threads/QZMutex.h"

namespace {

// Thirty pauses of 500 ms make about 15 seconds. Each name, and then the global database, starts
// its own count, so one pafUpdateArfs call can take longer than that in all.
constexpr int kBusyWaitMs = 500;
constexpr int kBusyPauses = 30;

// Overlapping reloads could move the ids of one name twice: they take turns.
QZMutex& UpdateLock() {
    static QZMutex lock(QZMUTEX_NOT_RECURSIVE);
    return lock;
}

// One more busy scan: false when the pauses are used up, else a pause.
bool PauseWhenBusy(int& pauses) {
    // Calls 1 to 30 sleep and return true; the 31st returns false at once, so a busy id is looked
    // at 31 times before the timeout.
    if (++pauses > kBusyPauses) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyWaitMs));
    return true;
}

// An id of its own reference file: not an implicit id, whose searcher is on
// the id-less functions' database.
bool OnOwnDatabase(const PafInfo* info) {
    return info && info->searcher && !info->heldGlobalDb;
}

// The new searcher takes over the old one's options; its geocode fields are
// resolved again against the new database.
void CarryOver(IArfSearcher* fresh, IArfSearcher* old) {
    fresh->CopyProperties(old);
    char codes[2048] = "";
    if (old->GetProperties("GeographicalCodes", codes, sizeof codes) == 0 && codes[0]) {
        codes[sizeof codes - 1] = 0;
        char error[256] = "";
        fresh->SetGeographicalCodes(codes, error, sizeof error);
    }
}

// Opens the new database first, then moves one id per pass of the loop, so the table lock is free
// between passes. Ids moved before a failure or timeout stay moved and are counted in moved.
int ReloadArf(const std::string& arfName, int& moved) {
    moved = 0;
    std::string oldPath;
    int openType = 0;
    {
        QZScopedLock lock(IdTableLock(), true);
        for (PafInfo* info : IdTable())
            if (OnOwnDatabase(info) && strcasecmp(info->arfName.c_str(), arfName.c_str()) == 0) {
                IArfDb* db = info->searcher->GetArfDb();
                oldPath = db->ArfPath();
                openType = db->GetOpenType();
                break;
            }
        // The ids of this name may have been closed since the caller gathered the names; then
        // there is nothing to move.
        if (oldPath.empty()) return 0;
    }
    ArfInfo fresh;
    char error[kArfErrorSize] = "";
    // This open holds a reference of its own until the CloseArfDb at the end. With three ids
    // moved, the count goes from 1 to 4 and ends at 3, one for each id.
    int rc = OpenArfDb(arfName.c_str(), openType, fresh, error, kArfErrorSize - 1);
    if (rc) {
        if (error[0]) SetErrorDescription(rc, error);
        return rc;
    }
    std::string freshPath = fresh.db->ArfPath();
    int pauses = 0;
    rc = 0;
    // Neither path changes inside the loop: equal paths skip it, otherwise only a break ends it.
    while (freshPath != oldPath) {
        IArfSearcher* old = nullptr;
        {
            QZScopedLock lock(IdTableLock(), true);
            bool waiting = false;
            PafInfo* idle = nullptr;
            for (PafInfo* info : IdTable()) {
                if (!OnOwnDatabase(info) || strcasecmp(info->arfName.c_str(), arfName.c_str()) != 0 ||
                    freshPath == info->searcher->GetArfDb()->ArfPath())
                    continue;
                // An idle id is taken even when busy ones come before it in the table; waiting
                // matters only when no idle id is left.
                if (info->usageCount.load() == 0) {
                    idle = info;
                    break;
                }
                waiting = true;
            }
            if (!idle && !waiting) break;
            if (idle) {
                old = idle->searcher;
                // If CreateSearcher fails, the old searcher goes back into the id, and the break
                // leaves the loop before anything of it is released.
                idle->searcher = nullptr;
                rc = CreateSearcher(idle, fresh);
                if (rc) {
                    idle->searcher = old;
                    break;
                }
                CarryOver(idle->searcher, old);
                ++moved;
            }
        }
        if (old) {
            // The database pointer is read before Release, because the old searcher can't be asked
            // for it afterwards.
            IArfDb* oldDb = old->GetArfDb();
            old->Release();
            CloseArfDb(oldDb, false, false);
            IncreaseOpenArfDbRefCount(fresh.db);
        } else if (!PauseWhenBusy(pauses)) {
            rc = ERR_PAF_TIMED_OUT;
            break;
        }
    }
    CloseArfDb(fresh.db, false, false);
    return rc;
}

// Unlike ReloadArf, this keeps the database object and changes the directory beneath it, so one
// busy id holds up the reload for all its users.
int ReloadGlobalPafDb(int& moved, bool& reloaded) {
    moved = 0;
    reloaded = false;
    {
        QZScopedLock lock(ArfTableLock(), true);
        if (!GlobalArf().db) return 0;
    }
    std::string path, country, options;
    int rc = GetArfPath("", path, country, options);
    if (rc) return rc;
    int pauses = 0;
    for (;;) {
        {
            // Both locks stay held from the busy check to the reopening. Code that needs both must
            // take them in this order, or two threads could block each other.
            QZScopedLock ids(IdTableLock(), true);
            QZScopedLock arfs(ArfTableLock(), true);
            IArfDb* db = GlobalArf().db;
            if (!db || path == db->ArfPath()) return 0;
            int count = 0;
            bool busy = false;
            for (PafInfo* info : IdTable())
                if (info && info->searcher && info->searcher->GetArfDb() == db) {
                    ++count;
                    if (info->usageCount.load() != 0) busy = true;
                }
            if (!busy) {
                // Reopened in place: the searchers over the object stay valid.
                int holders = db->OpenCount(), openType = db->GetOpenType();
                std::string oldPath = db->ArfPath();
                char error[256] = "";
                db->Close();
                rc = db->Open(path.c_str(), openType, error, 255);
                if (rc) {
                    // Back on the old directory, so the ids keep working.
                    db->Close();
                    char again[256] = "";
                    db->Open(oldPath.c_str(), openType, again, 255);
                    db->OpenCount() = holders;
                    error[255] = 0;
                    if (error[0]) SetErrorDescription(rc, error);
                    return rc;
                }
                db->OpenCount() = holders;
                moved = count;
                reloaded = true;
                return 0;
            }
        }
        if (!PauseWhenBusy(pauses)) return ERR_PAF_TIMED_OUT;
    }
}

}  // namespace

extern "C" {

int pafUpdateArfs(int* arfsChanged, int* idsMoved) {
    if (arfsChanged) *arfsChanged = 0;
    if (idsMoved) *idsMoved = 0;
    if (IsRemoteMode()) return ERR_PAF_NOT_IMPLEMENTED;
    QZScopedLock serial(UpdateLock(), true);
    UnloadGeocodeFiles();
    ExpireArfPaths();
    std::vector<std::string> names;
    {
        QZScopedLock lock(IdTableLock(), true);
        for (PafInfo* info : IdTable())
            if (OnOwnDatabase(info)) {
                bool seen = false;
                // Names are compared by case here but not in ReloadArf. After "NZ.default" has
                // moved the ids of "nz.default" too, the second spelling finds equal paths and
                // adds nothing to either count.
                for (const std::string& n : names) seen = seen || n == info->arfName;
                if (!seen) names.push_back(info->arfName);
            }
    }
    for (const std::string& name : names) {
        int moved = 0;
        int rc = ReloadArf(name, moved);
        if (idsMoved) *idsMoved += moved;
        if (arfsChanged && moved) ++*arfsChanged;
        // The first failure skips the remaining names and the global database; the counts already
        // include what was moved.
        if (rc) return rc;
    }
    int moved = 0;
    bool reloaded = false;
    int rc = ReloadGlobalPafDb(moved, reloaded);
    if (idsMoved) *idsMoved += moved;
    if (arfsChanged && reloaded) ++*arfsChanged;
    return rc;
}

int pafForceCloseAll() {
    for (PafInfo* info : IdTable())
        if (info && info->searcher) {
            // Searchers are released before the databases they work on are closed. The ids stay in
            // the table with a null searcher, which later reloads pass over.
            info->searcher->Release();
            info->searcher = nullptr;
        }
    CloseArfDb(nullptr, true, true);
    return 0;
}

int pafUnloadPlugins() {
    UnloadPlugins_();
    return 0;
}

}  // extern "C"
