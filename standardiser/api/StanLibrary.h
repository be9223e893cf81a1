#pragma once

// Internal state of the standardiser library libmarrel: the handle table, the
// per-thread records and the choice between local and remote mode. Every
// export reaches a handle through AcquireStanInfo and gives it back through
// DecrementStanUseWhenFinished.

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "common/threads/QZMutex.h"
#include "common/threads/QZNonCopyable.h"

class CStan;
class GrammarLoader;

#define STAN_EXPORT extern "C" __attribute__((visibility("default")))

// The record behind one handle, each on a cache line of its own: every call
// marks its handle busy and free again, and calls on other handles in other
// threads must not share those writes.
struct alignas(64) StanInfo {
    std::atomic<int> useCount{0};  // 1 while a call or the open holds the handle
    int serverHandle = 0;          // remote handles: the server's handle (-1 after a failed reopen)
    char* grammarName = nullptr;   // remote handles: the name opened, for reopening
    int remoteDelimiter = -1;      // output settings last set on the server, -1 when never set
    int remoteQualifier = -1;
    int remoteFormatType = -1;
    int openFlag = 0;
    int debugFlags = 0;
    std::atomic<bool> reopen{false};  // the link broke since the server opened this handle
    CStan* engine = nullptr;
    GrammarLoader* grammar = nullptr;

    StanInfo() = default;
    ~StanInfo();
    StanInfo(const StanInfo&) = delete;
    StanInfo& operator=(const StanInfo&) = delete;
};

// One record per thread that used the library.
struct ThreadData {
    uint32_t lastErrorCode = 0;
    uint32_t grammarLoadCount = 0;
    char lastErrorText[256] = {};
};

// The per-thread records behind a thread-specific key, deleted when their
// thread ends.
template <class T>
class ThreadLocalStorage : private QZNonCopyable {
  public:
    ThreadLocalStorage();
    ~ThreadLocalStorage();
    // The thread's record (created when create is set and none exists yet):
    // 0, 1611 when the key was not made, 1610 or 1613 when the record was not.
    int Get(T*& data, bool create);

  private:
    static void Destroy(void* data);
    int iStatus;
    pthread_key_t oKey;
};

// Gives a handle back when the export returns: lowers the use count of the
// record that the bound variable points to at that time.
class DecrementStanUseWhenFinished : private QZNonCopyable {
  public:
    explicit DecrementStanUseWhenFinished(StanInfo*& info) : rInfo(info) {}
    ~DecrementStanUseWhenFinished() {
        if (rInfo) rInfo->useCount.store(0);
    }

  private:
    StanInfo*& rInfo;
};

extern std::atomic<int> stanInitStatus;

void ResetStanGlobals();
void FinaliseStanLibrary();
void ReadMaxStans();
bool UseSocketServer();
// socketMode: 0 undecided, 1 remote, 2 local.
void SetSocketMode(int mode);
int GetSocketMode();

int NewStanInfo(int& handle, StanInfo*& info);
int AcquireStanInfo(int handle, StanInfo*& info);
void FreeStanInfo(int handle);
int ReopenIfBroken(StanInfo* info);
int CountActiveHandles();
// The grammar of every idle local handle over grammarName moves to a freshly
// loaded copy; switched receives the number of handles moved.
int SwitchHandlesToGrammar(const char* grammarName, char* detail, int detailSize, int& switched);
// 0 when both grammars have the same output fields, else 1109 with the first
// difference in detail.
class CGrammar;
int CompareOutputFields(const CGrammar& old, const CGrammar& fresh, char* detail, int detailSize);

int SetLastErrorInfo(int code, const char* text);
int* GrammarLoadingCounter();
// The calling thread's record, or null (not created).
ThreadData* PeekThreadData();

// The text of a code (256 bytes) for callers inside the library.
int GetErrorMessage_(int code, char* message);

// The log file's name (buffer of PATH_MAX bytes): key LogFile of section StanRt,
// else "/tmp/marrel.log".
void GetLibraryLogFileName(char* buffer);

// Copies text into a caller buffer of size bytes: whole when it fits, else its
// first size - 1 characters. Nothing for a null buffer or a size below 1.
void CopyCut(char* buffer, int size, const char* text);
