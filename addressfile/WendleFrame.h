#pragma once
// The frame that every paf* export of libwendle shares: the table of ids and
// their records, the per-call guard that lets one call at a time use an id,
// the per-thread record (implicit id and last failure), the choice between
// local and remote mode, and the recovery of remote ids after the link to the
// server broke.

#include <atomic>
#include <climits>
#include <string>
#include <vector>

#include "addressfile/ArfPlugin.h"
#include "addressfile/ArfRegistry.h"
#include "common/threads/QZMutex.h"
#include "common/threads/QZNonCopyable.h"

// The record of one id.
struct PafInfo {
    IArfSearcher* searcher = nullptr;  // local mode; null in remote mode and after a close
    std::string arfName;               // the name opened locally, as the caller gave it
    int remoteId = 0;                  // the server's id; 0 not remote, -1 after a failed reconnect
    std::atomic<unsigned> usageCount{0};  // 1 while a call holds the id
    bool reconnect = false;            // the link broke since the id was last opened on the server
    std::vector<std::string> rememberedProperties;  // "key=value", re-sent after a reconnect
    std::string remoteArfName;         // the name opened on the server
    int openType = 0;                  // the open type used on the server
    IArfDb* heldGlobalDb = nullptr;    // the id-less functions' database an implicit id holds

    // Forgets the server-side settings: name, open type and remembered properties.
    void ClearProperties();
};

// The record of one thread.
struct ThreadData {
    unsigned implicitId = 0;
    unsigned errorId = 0;
    unsigned errorCode = 0;
    // The detail of the last failure: room for a whole PATH_MAX path and its text.
    char errorText[kArfErrorSize] = "";
};

// Gives the id back (lowers its usage count) on every way out of a call. Made
// before the id is taken, bound to the caller's record variable.
class DecrementUsageCountWhenFinished : private QZNonCopyable {
  public:
    explicit DecrementUsageCountWhenFinished(PafInfo*& info) : rInfo(info) {}
    ~DecrementUsageCountWhenFinished() {
        if (rInfo) rInfo->usageCount.store(0, std::memory_order_release);
    }

  private:
    PafInfo*& rInfo;
};

// Library-wide state.
QZMutex& IdTableLock();         // recursive
std::vector<PafInfo*>& IdTable();  // slot i holds id i + 1; null when free
unsigned ClientCount();
ArfInfo& GlobalArf();           // the id-less functions' database (guarded by ArfTableLock)
extern int initStatus;          // 6400 before initialisation, then 0 or 6403

int NewId(int* id, PafInfo** info);
int AcquirePafInfo(int id, PafInfo** info);
int FreeId(int id);
// Frees an id the caller holds, in the same hold of the table lock in which it
// checks the record, so no other call can take the id meanwhile. On success
// info is set to null (the record is gone); 6410 when it still has a searcher
// (the id stays held by the caller).
int FreeHeldId(int id, PafInfo*& info);
int CreateSearcher(PafInfo* info, const ArfInfo& arf);

int FindThreadData(ThreadData** data, bool create);
int SetErrorDescription(int code, const char* text);
int SetErrorDescriptionForId(int code, int id, const char* text);
void CloseThreadData(ThreadData* data);
// Runs the library initialisation when it has not run yet (id-less functions).
void InitialiseLibrary();
// Detaches the calling thread's record from the thread key (pafClosePaf).
void ClearThreadData();

// Remote mode: 0 undecided, 1 remote, 2 local.
extern std::atomic<int> remoteMode;
bool IsRemoteMode();
int ReconnectIfBroken(PafInfo* info);
void RememberProperty(std::vector<std::string>& list, const char* name, const char* value);

// An implicit id's searcher over the id-less functions' database, which the
// id then holds like any holder: 6413 when that database is not open.
int CreateImplicitSearcher(PafInfo* info);
// Whether an implicit id holds a database that the id-less functions have
// closed since (their last pafClosePaf ran).
bool HoldsClosedGlobalDb(PafInfo* info);
// Lets go of an implicit id's hold on the id-less functions' database.
void ReleaseGlobalHold(PafInfo* info);
// Releases an id's searcher and lets go of the database it was on: the hold
// of an implicit id on the id-less functions' database, else one holder of
// the registry's database.
void ReleaseSearcher(PafInfo* info);
