// The frame of libwendle: ids, the per-thread record, the remote-mode choice,
// and the library's initialisation and finalisation.

#include "addressfile/WendleFrame.h"

#include <pthread.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "addressfile/WendleErrors.h"
#include "addressfile/WendleRemote.h"
#include "bindings/varley/VarleyWrapper.h"
#include "common/config/CorvaneConfig.h"
#include "common/strings/NumberText.h"

int initStatus = ERR_PAF_NOT_INITIALISED;
std::atomic<int> remoteMode{0};

namespace {

// Created before the initialising object below, destroyed after it.
struct IdState {
    QZMutex lock{QZMUTEX_RECURSIVE};
    std::vector<PafInfo*> table;
    unsigned clientCount = 0;
    ArfInfo global;
};
IdState gIds;

pthread_key_t gThreadKey;

void TlsDestructor(void* data) {
    if (!data) return;
    // A failure stored while the record closes goes into the record itself.
    pthread_setspecific(gThreadKey, data);
    CloseThreadData(static_cast<ThreadData*>(data));
    pthread_setspecific(gThreadKey, nullptr);
}

// Constructed when the library is loaded, destroyed when it is unloaded.
class InitialiseFinaliseLib {
  public:
    InitialiseFinaliseLib() { InitialiseLibrary(); }
    ~InitialiseFinaliseLib() {
        bDllProcessDetach = true;
        // Searchers are not released here: their plug-ins may be gone already.
        for (PafInfo*& info : gIds.table) {
            delete info;
            info = nullptr;
        }
        if (initStatus == 0) {
            // The record of the thread that unloads the library goes with it
            // (its implicit id went above); records of other live threads
            // cannot be reached any more.
            delete static_cast<ThreadData*>(pthread_getspecific(gThreadKey));
            pthread_setspecific(gThreadKey, nullptr);
            pthread_key_delete(gThreadKey);
        }
    }
};
InitialiseFinaliseLib initialiseFinaliseLib;

// The table slot of an id, null when the id is out of range. Called under the
// table lock.
PafInfo** Slot(int id) {
    long index = static_cast<long>(id) - 1;
    return index >= 0 && static_cast<size_t>(index) < gIds.table.size() ? &gIds.table[index] : nullptr;
}

// Deletes the record of a slot unless it still has a searcher (6410).
int FreeRecord(PafInfo*& slot) {
    if (slot->searcher) return ERR_PAF_HAVE_FINDPAF;
    delete slot;
    slot = nullptr;
    --gIds.clientCount;
    return 0;
}

}  // namespace

void InitialiseLibrary() {
    if (initStatus != ERR_PAF_NOT_INITIALISED) return;
    initStatus = 0;
    int rc = pthread_key_create(&gThreadKey, TlsDestructor);
    if (rc) {
        initStatus = ERR_PAF_TLSALLOC;
        std::fprintf(stderr, "pthread_key_created failed returning %d\n", rc);
    }
    SetTcpHost("");
    SetTcpPort("");
}

void PafInfo::ClearProperties() {
    remoteArfName.clear();
    openType = 0;
    rememberedProperties.clear();
}

QZMutex& IdTableLock() {
    return gIds.lock;
}

std::vector<PafInfo*>& IdTable() {
    return gIds.table;
}

unsigned ClientCount() {
    QZScopedLock lock(gIds.lock, true);
    return gIds.clientCount;
}

ArfInfo& GlobalArf() {
    return gIds.global;
}

int NewId(int* id, PafInfo** info) {
    QZScopedLock lock(gIds.lock, true);
    size_t slot = 0;
    while (slot < gIds.table.size() && gIds.table[slot]) ++slot;
    PafInfo* record = new (std::nothrow) PafInfo;
    if (slot == gIds.table.size()) gIds.table.push_back(nullptr);
    if (!record) return ERR_PAF_OUTOFMEMORY;
    record->usageCount.store(1);
    gIds.table[slot] = record;
    ++gIds.clientCount;
    *id = static_cast<int>(slot) + 1;
    *info = record;
    return 0;
}

int AcquirePafInfo(int id, PafInfo** info) {
    *info = nullptr;
    QZScopedLock lock(gIds.lock, true);
    PafInfo** slot = Slot(id);
    if (!slot || !*slot) return ERR_PAF_INVALID_ID;
    PafInfo* record = *slot;
    if (record->usageCount.load(std::memory_order_acquire) != 0) return ERR_PAF_ID_IN_USE;
    record->usageCount.store(1);
    *info = record;
    return 0;
}

int FreeId(int id) {
    QZScopedLock lock(gIds.lock, true);
    PafInfo** slot = Slot(id);
    if (!slot || !*slot) return ERR_PAF_INVALID_ID;
    return FreeRecord(*slot);
}

int FreeHeldId(int id, PafInfo*& info) {
    QZScopedLock lock(gIds.lock, true);
    PafInfo** slot = Slot(id);
    if (!slot || *slot != info) return ERR_PAF_INVALID_ID;
    int rc = FreeRecord(*slot);
    if (rc == 0) info = nullptr;
    return rc;
}

int CreateSearcher(PafInfo* info, const ArfInfo& arf) {
    if (!arf.db || !arf.functions.GetSearcher) return ERR_QZARF_SYSTEM_ERROR_1;
    IArfSearcher* searcher = arf.functions.GetSearcher(arf.db);
    if (!searcher) return ERR_PAF_OUTOFMEMORY;
    info->searcher = searcher;
    return 0;
}

int FindThreadData(ThreadData** data, bool create) {
    *data = initStatus == 0 ? static_cast<ThreadData*>(pthread_getspecific(gThreadKey)) : nullptr;
    if (*data || !create) return 0;
    if (initStatus) return initStatus;
    ThreadData* record = new (std::nothrow) ThreadData;
    if (!record) return ERR_PAF_OUTOFMEMORY;
    if (pthread_setspecific(gThreadKey, record) != 0) {
        delete record;
        return ERR_PAF_TLSSETVALUE;
    }
    *data = record;
    return 0;
}

void ClearThreadData() {
    if (initStatus == 0) pthread_setspecific(gThreadKey, nullptr);
}

int SetErrorDescription(int code, const char* text) {
    ThreadData* data = nullptr;
    if (FindThreadData(&data, true) != 0 || !data) return code;
    data->errorCode = static_cast<unsigned>(code);
    data->errorId = 0;
    QZ_strcpy(data->errorText, text ? text : "", sizeof data->errorText);
    return code;
}

int SetErrorDescriptionForId(int code, int id, const char* text) {
    ThreadData* data = nullptr;
    if (FindThreadData(&data, true) != 0 || !data) return code;
    data->errorCode = static_cast<unsigned>(code);
    data->errorId = static_cast<unsigned>(id);
    data->errorText[0] = 0;
    if (text && *text) QZ_strcpy(data->errorText, text, sizeof data->errorText);
    return code;
}

void ReleaseGlobalHold(PafInfo* info) {
    if (!info || !info->heldGlobalDb) return;
    QZScopedLock lock(ArfTableLock(), true);
    IArfDb* db = info->heldGlobalDb;
    info->heldGlobalDb = nullptr;
    if (--db->OpenCount() <= 0) {
        if (gIds.global.db == db) gIds.global.db = nullptr;
        db->Close();
        db->Release();
    }
}

void ReleaseSearcher(PafInfo* info) {
    IArfDb* db = info->searcher ? info->searcher->GetArfDb() : nullptr;
    if (info->searcher) {
        info->searcher->Release();
        info->searcher = nullptr;
    }
    if (info->heldGlobalDb)
        ReleaseGlobalHold(info);
    else if (db)
        CloseArfDb(db, false, false);
}

int CreateImplicitSearcher(PafInfo* info) {
    QZScopedLock lock(ArfTableLock(), true);
    ArfInfo& global = gIds.global;
    if (!global.db) return ERR_PAF_FILES_NOT_OPEN;
    int rc = CreateSearcher(info, global);
    if (rc) return rc;
    ++global.db->OpenCount();
    info->heldGlobalDb = global.db;
    return 0;
}

bool HoldsClosedGlobalDb(PafInfo* info) {
    if (!info->heldGlobalDb) return false;
    QZScopedLock lock(ArfTableLock(), true);
    return info->heldGlobalDb != gIds.global.db;
}

void CloseThreadData(ThreadData* data) {
    if (!data) return;
    if (data->implicitId != 0) {
        int id = static_cast<int>(data->implicitId);
        {
            PafInfo* info = nullptr;
            DecrementUsageCountWhenFinished guard(info);
            if (AcquirePafInfo(id, &info) == 0) {
                if (info->remoteId != 0) {
                    ClosePafIdViaSocket(info->remoteId);
                    info->remoteId = 0;
                    info->ClearProperties();
                }
                // The id may have moved to another reference file: let go of
                // whichever database it holds.
                ReleaseSearcher(info);
            }
        }
        FreeId(id);
        data->implicitId = 0;
    }
    delete data;
}

bool IsRemoteMode() {
    if (remoteMode == 2) return false;
    if (remoteMode == 1) return true;
    bool found = false;
    std::string value;
    if (GetTcpHost()[0] == 0) {
        CorvaneConfig config;
        if (config.OpenKey("TavroSvr") && config.ReadValue("TcpHost", value) && !value.empty()) {
            SetTcpHost(value.c_str());
            found = true;
        }
    }
    if (GetTcpPort()[0] == 0) {
        CorvaneConfig config;
        if (config.OpenKey("TavroSvr") && config.ReadValue("TcpPort", value) && !value.empty()) {
            SetTcpPort(value.c_str());
            found = true;
        }
    }
    remoteMode = found ? 1 : 2;
    return found;
}

int ReconnectIfBroken(PafInfo* info) {
    if (IsSocketBroken()) {
        QZScopedLock lock(gIds.lock, true);
        for (PafInfo* record : gIds.table)
            if (record) record->reconnect = true;
        AcknowlegeSocketIsBroken();
    }
    if (!info->reconnect || info->remoteId == 0) return 0;
    info->remoteId = 0;
    int rc = OpenArfIdViaSocket(&info->remoteId, info->openType, info->remoteArfName.c_str());
    if (rc) {
        info->remoteId = -1;
        return rc;
    }
    info->reconnect = false;
    for (const std::string& property : info->rememberedProperties) {
        size_t equals = property.find('=');
        std::string key = property.substr(0, equals);
        std::string value = equals == std::string::npos ? std::string() : property.substr(equals + 1);
        rc = SetPropertiesIdViaSocket(info->remoteId, key.c_str(), value.c_str());
        if (rc) return rc;
    }
    return 0;
}

void RememberProperty(std::vector<std::string>& list, const char* name, const char* value) {
    std::string key = name ? name : "", text = value ? value : "";
    for (std::string& entry : list) {
        size_t equals = entry.find('=');
        if (strcasecmp(entry.substr(0, equals).c_str(), key.c_str()) != 0) continue;
        if (strcasecmp(entry.substr(equals + 1).c_str(), text.c_str()) != 0) entry = key + "=" + text;
        return;
    }
    list.push_back(key + "=" + text);
}
