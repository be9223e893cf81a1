// The frame of the standardiser library: library state, the handle table, the
// per-thread records, the choice of mode, and the open, standardise and close
// exports.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "bindings/stanlib/StanFunctions.h"
#include "common/config/Registry.h"
#include "common/strings/PathText.h"
#include "standardiser/api/StanErrors.h"
#include "standardiser/api/StanLibrary.h"
#include "standardiser/api/StanRemote.h"
#include "standardiser/engine/GrammarLibraries.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/engine/GrammarTable.h"
#include "standardiser/engine/Stan.h"

STAN_EXPORT StanDebugOpenProc stanDebugOpen;
STAN_EXPORT StanOpenProc stanOpen;
STAN_EXPORT StanStanProc stanStan;
STAN_EXPORT StanStanWProc stanStanW;
STAN_EXPORT StanCloseProc stanClose;
STAN_EXPORT StanGetErrorMessageProc stanGetErrorMessage;
STAN_EXPORT int stanOpenGrammar(const char* grammarName, int openFlag, int* handle, char* errorText,
                                int errorTextSize);

namespace {

const char sStanRtRegistryKey[] = "StanRt";

// Built in this order when the library is loaded.
std::vector<StanInfo*> stanTable;
// Guards the slots of stanTable and the taking of a record by useCount. Not recursive: a function
// that holds it must not call another one that takes it.
QZMutex stanTableLock(QZMUTEX_NOT_RECURSIVE);
ThreadLocalStorage<ThreadData> threadStore;

// 0 means that the limit has not been read yet; ReadMaxStans never leaves it at 0.
unsigned int maxStans = 0;
// 0 is undecided, 1 is the socket server, 2 is local. UseSocketServer turns 0 into one of the
// others.
std::atomic<int> socketMode{0};

// The counter of threads whose record cannot be had.
int spareLoadingCounter = 0;

}  // namespace

// Holds the error code until ResetStanGlobals stores 0, so an export that checks it can return it
// as it is.
std::atomic<int> stanInitStatus{ERR_STAN32_NOTINITIALIZED};

// ---- Per-thread records ---------------------------------------------------

template <class T>
ThreadLocalStorage<T>::ThreadLocalStorage() : iStatus(0), oKey() {
    // The system calls Destroy when a thread ends with a record, so a record lives as long as its
    // thread. A failure here is kept in iStatus, and Get then returns it each time.
    int rc = pthread_key_create(&oKey, &ThreadLocalStorage<T>::Destroy);
    if (rc != 0) {
        std::fprintf(stderr, "pthread_key_created error %d\n", rc);
        iStatus = ERR_TLS_ALLOC;
    }
}

// The key goes with the library: a thread that ends after the library was
// unloaded must not call a destructor that is no longer mapped.
template <class T>
ThreadLocalStorage<T>::~ThreadLocalStorage() {
    if (iStatus) return;
    // pthread_key_delete runs no destructors, so the record of the thread that unloads the library
    // is deleted by hand first.
    delete static_cast<T*>(pthread_getspecific(oKey));
    pthread_setspecific(oKey, nullptr);
    pthread_key_delete(oKey);
    // Makes a later Get return an error instead of using the deleted key.
    iStatus = ERR_TLS_ALLOC;
}

template <class T>
void ThreadLocalStorage<T>::Destroy(void* data) {
    delete static_cast<T*>(data);
}

template <class T>
int ThreadLocalStorage<T>::Get(T*& data, bool create) {
    data = nullptr;
    if (iStatus) return iStatus;
    data = static_cast<T*>(pthread_getspecific(oKey));
    // With create false, a thread without a record gets null and code 0, so a caller has to test
    // the pointer as well as the code.
    if (data || !create) return 0;
    data = new (std::nothrow) T();
    if (!data) return ERR_TLS_OUT_OF_MEMORY;
    int rc = pthread_setspecific(oKey, data);
    if (rc != 0) {
        std::fprintf(stderr, "pthread_setspecific error %d\n", rc);
        // A record that cannot be attached to the thread would never be found again, nor deleted
        // when the thread ends.
        delete data;
        data = nullptr;
        return ERR_TLS_SET_VALUE;
    }
    return 0;
}

template class ThreadLocalStorage<ThreadData>;

// Returns the code it was given, even when the thread has no record, so that a caller can write it
// straight into a return statement and the first error is not replaced by a storage error.
int SetLastErrorInfo(int code, const char* text) {
    ThreadData* data = nullptr;
    if (threadStore.Get(data, true) != 0 || !data) return code;
    data->lastErrorCode = static_cast<uint32_t>(code);
    CopyCut(data->lastErrorText, sizeof data->lastErrorText, text ? text : "");
    return code;
}

// Never returns null: a thread without a record gets the spare counter, which all such threads
// share. The pointer leads into the thread's own record, so it must not outlive the thread.
int* GrammarLoadingCounter() {
    ThreadData* data = nullptr;
    if (threadStore.Get(data, true) != 0 || !data) return &spareLoadingCounter;
    return reinterpret_cast<int*>(&data->grammarLoadCount);
}

// Creates nothing, so looking for a detail costs no memory. Null only means that this thread has
// stored nothing so far.
ThreadData* PeekThreadData() {
    ThreadData* data = nullptr;
    threadStore.Get(data, false);
    return data;
}

// The result always ends in NUL: with size 4, "abcdef" becomes "abc". A null text counts as empty.
// The cut is made by bytes, and with no buffer or a size below 1 nothing is written.
void CopyCut(char* buffer, int size, const char* text) {
    if (!buffer || size < 1) return;
    size_t n = std::strlen(text ? text : "");
    if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
    // A length of 0 is skipped, which keeps a null text from reaching memcpy.
    if (n) std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

// ---- Log file -------------------------------------------------------------

void GetLibraryLogFileName(char* buffer) {
    static std::once_flag once;
    static char name[PATH_MAX];
    // The name is settled at the first call and kept; a later change of the setting has no effect
    // while the library stays loaded.
    std::call_once(once, [] {
        GetStanLogFileName(name);
        char value[PATH_MAX];
        int size = sizeof value;
        // The default name is replaced only by a LogFile value that was found and that fits.
        if (LookUpRegistry_(sStanRtRegistryKey, "LogFile", value, size) == 0 && size < PATH_MAX)
            CopyCut(name, PATH_MAX, value);
    });
    // The caller's buffer must have room for PATH_MAX bytes, since no size is passed.
    std::strcpy(buffer, name);
}

// ---- Library start and end ------------------------------------------------

namespace {

// Drops the result of GetErrorMessage_, so that the function fits the hook for messages.
void TableErrorMessage(int code, char* buffer) {
    GetErrorMessage_(code, buffer);
}

class StanLibInitTerm {
  public:
    // Runs when the library is loaded. The hooks let the grammar table reach the thread's load
    // counter, the message texts and the log file name kept here.
    StanLibInitTerm() {
        ResetStanGlobals();
        InstallGrammarTableServices();
        GrammarTableHooks hooks;
        hooks.pLoadingCounter = &GrammarLoadingCounter;
        hooks.pErrorMessage = &TableErrorMessage;
        hooks.pLogFileName = &GetLibraryLogFileName;
        SetGrammarTableHooks(hooks);
    }
    ~StanLibInitTerm() { FinaliseStanLibrary(); }
};

// Defined after the table, its lock and the thread storage, so it is built last of these and
// destroyed first: FinaliseStanLibrary still finds them alive.
StanLibInitTerm stanLibInitTerm;

}  // namespace

// Frees the name only. Whoever deletes a record must deal with its engine and its grammar first,
// as stanClose and FinaliseStanLibrary do.
StanInfo::~StanInfo() {
    delete[] grammarName;
}

// Clearing the limit makes the next open read MaxStans again.
void ResetStanGlobals() {
    maxStans = 0;
    stanInitStatus.store(0);
}

void FinaliseStanLibrary() {
    bDllMainProcessDetach = true;
    {
        QZScopedLock lock(stanTableLock, true);
        for (StanInfo*& info : stanTable) {
            if (!info) continue;
            // The record's destructor does not free the engine. For a remote handle the pointer is
            // null and the delete does nothing.
            delete info->engine;
            delete info;
            info = nullptr;
        }
    }
    // The loaded grammars go with the handles: a library that is unloaded
    // (and loaded again) leaves nothing behind, and a new load starts afresh.
    CloseGrammars();
}

// Without a setting the limit is 100, and a setting of 0 becomes 1. As the result is never 0,
// later calls keep the value until ResetStanGlobals clears it.
void ReadMaxStans() {
    if (maxStans != 0) return;
    unsigned int value = 0;
    if (!LookUpRegistryI_(sStanRtRegistryKey, "MaxStans", value))
        maxStans = 100;
    else
        maxStans = value == 0 ? 1 : value;
}

void SetSocketMode(int mode) {
    socketMode.store(mode);
}

int GetSocketMode() {
    return socketMode.load();
}

namespace {

// Reads a configuration key into buffer when the buffer is empty; true when
// a value was found that is not empty and fits.
bool ReadSocketSetting(const char* key, char* buffer, int size) {
    // A value already in the buffer takes precedence over the configuration, and it counts as not
    // found here.
    if (buffer[0]) return false;
    char value[256];
    int length = sizeof value;
    if (LookUpRegistry_(sStanRtRegistryKey, key, value, length) != 0) return false;
    // The NUL needs room as well: with size 64, a value of 63 characters is taken and one of 64 is
    // refused.
    if (length == 0 || length >= size) return false;
    std::memcpy(buffer, value, static_cast<size_t>(length) + 1);
    return true;
}

}  // namespace

bool UseSocketServer() {
    int mode = socketMode.load();
    if (mode == 1) return true;
    if (mode == 2) return false;
    bool found = ReadSocketSetting("TcpHost", GetStanTcpHost(), GetStanTcpHostSize());
    // The call stands before "|| found" so that the port is read even when the host was found; the
    // other way round it would be skipped.
    found = ReadSocketSetting("TcpPort", GetStanTcpPort(), GetStanTcpPortSize()) || found;
    int expected = 0;
    // Stored only if the mode is still 0, so a mode set meanwhile by SetSocketMode or by another
    // thread stays. That is why the answer is read back from socketMode. One setting found, host
    // or port, is enough for mode 1.
    socketMode.compare_exchange_strong(expected, found ? 1 : 2);
    return socketMode.load() == 1;
}

// ---- Handle table ---------------------------------------------------------

int NewStanInfo(int& handle, StanInfo*& info) {
    info = nullptr;
    QZScopedLock lock(stanTableLock, true);
    size_t slot = 0;
    while (slot < stanTable.size() && stanTable[slot]) ++slot;
    if (slot == stanTable.size()) {
        // The limit is tested only when the table must grow, since a reused slot does not make it
        // longer.
        if (stanTable.size() >= maxStans) return ERR_STAN32_TOOMANY_STANS;
        try {
            stanTable.push_back(nullptr);
        } catch (const std::bad_alloc&) {
            return ERR_STAN_NO_MEMORY;
        }
    }
    StanInfo* record = new (std::nothrow) StanInfo();
    // A slot added just above stays empty and is used by the next open.
    if (!record) return ERR_STAN_NO_MEMORY;
    // The record is born held, so a call that guesses its number is turned away until the open has
    // finished.
    record->useCount.store(1);
    stanTable[slot] = record;
    info = record;
    handle = static_cast<int>(slot) + 1;
    return 0;
}

// Takes the handle for one call at a time and does not wait: a second thread using the same handle
// gets ERR_STAN32_ID_ALREADY_IN_USE at once. Info stays null on every error.
int AcquireStanInfo(int handle, StanInfo*& info) {
    info = nullptr;
    if (handle < 1) return ERR_STAN32_INVALID_ID;
    QZScopedLock lock(stanTableLock, true);
    size_t slot = static_cast<size_t>(handle) - 1;
    if (slot >= stanTable.size() || !stanTable[slot]) return ERR_STAN32_INVALID_ID;
    StanInfo* record = stanTable[slot];
    // Test and store are two steps, and the table lock is what keeps two callers from both seeing
    // 0.
    if (record->useCount.load() != 0) return ERR_STAN32_ID_ALREADY_IN_USE;
    record->useCount.store(1);
    info = record;
    return 0;
}

void FreeStanInfo(int handle) {
    QZScopedLock lock(stanTableLock, true);
    if (handle < 1) return;
    size_t slot = static_cast<size_t>(handle) - 1;
    if (slot >= stanTable.size()) return;
    delete stanTable[slot];
    // The slot is emptied, not erased, because erasing it would shift the numbers of all later
    // handles.
    stanTable[slot] = nullptr;
}

// Handles that are still being opened are counted too, since their record is already in the table.
int CountActiveHandles() {
    QZScopedLock lock(stanTableLock, true);
    int n = 0;
    for (StanInfo* info : stanTable)
        if (info) ++n;
    return n;
}

// Call with the record held. A break is noted for every open handle at once, but each handle is
// opened again only at its own next use.
int ReopenIfBroken(StanInfo* info) {
    {
        // Marking and clearing under the table lock: a second thread that saw
        // the same break finds the mark already cleared.
        QZScopedLock lock(stanTableLock, true);
        if (IsStanSocketBroken()) {
            for (StanInfo* record : stanTable)
                if (record) record->reopen.store(true);
            AcknowlegeStanSocketIsBroken();
        }
    }
    if (!info->reopen.load() || info->serverHandle == 0) return 0;
    if (!info->grammarName) return ERR_STAN32_SYSTEM_NO_GRAMMAR;
    info->serverHandle = 0;
    int code = DebugOpenViaSocket(info->grammarName, info->openFlag, info->debugFlags, &info->serverHandle);
    if (code) {
        // -1 is not 0, so the handle still counts as remote, and reopen is still set, so the next
        // call tries again. stanClose sends nothing to the server for such a handle.
        info->serverHandle = -1;
        return code;
    }
    info->reopen.store(false);
    // Every output setting made through this handle, bytes above 127 and a
    // NUL qualifier included.
    if (info->remoteFormatType >= 0) {
        code = PutOutputFormatTypeViaSocket(info->serverHandle, static_cast<short>(info->remoteFormatType));
        if (code) return code;
    }
    if (info->remoteDelimiter >= 0) {
        code = PutOutputDelimiterViaSocket(info->serverHandle, static_cast<char>(info->remoteDelimiter));
        if (code) return code;
    }
    if (info->remoteQualifier >= 0) {
        code = PutOutputQualifierViaSocket(info->serverHandle, static_cast<char>(info->remoteQualifier));
        if (code) return code;
    }
    return 0;
}

// Each record is held like a call holds it (useCount 1) while it is switched,
// so that neither a call nor a close reaches it half switched, and the table
// lock is never held while the grammar table is used. A record's engine and
// grammar are looked at only once it is held: an open fills them while it
// holds the record, without the table lock.
int SwitchHandlesToGrammar(const char* grammarName, char* detail, int detailSize, int& switched) {
    switched = 0;
    GrammarLoader* fresh = nullptr;
    int code = LoadGrammar(fresh, grammarName, detail, detailSize - 1, 0, false, nullptr);
    if (code) return code;
    struct Release {
        GrammarLoader* grammar;
        // This function keeps a reference of its own to the fresh grammar until it returns, by
        // whichever path; each switched handle gets another one below.
        ~Release() { CloseGrammar(grammar, false); }
    } releaseFresh{fresh};
    const CGrammar& freshGrammar = fresh->GetGrammar();
    // Counts the waits for the whole table, not for each handle: 30 sleeps of half a second make
    // 15 seconds in all, and the next busy record ends the call with ERR_STAN32_TIMEDOUT.
    int waits = 0;
    for (size_t i = 0;; ++i) {
        StanInfo* info = nullptr;
        for (;;) {
            QZScopedLock lock(stanTableLock, true);
            // The size is read under the lock at every step, as opens may lengthen the table
            // meanwhile. Reaching the end is the only successful way out.
            if (i >= stanTable.size()) return 0;
            StanInfo* record = stanTable[i];
            if (!record) break;
            if (record->useCount.load() == 0) {
                record->useCount.store(1);
                info = record;
                break;
            }
            // Released before the sleep, or every open and every other call would stand still for
            // the half second.
            lock.Unlock();
            if (++waits > 30) return ERR_STAN32_TIMEDOUT;
            usleep(500 * 1000);
        }
        if (!info) continue;
        DecrementStanUseWhenFinished release(info);
        // Passes over remote handles, which have no engine, and handles that already use the fresh
        // grammar.
        if (!info->engine || !info->grammar || info->grammar == fresh) continue;
        const CGrammar& old = info->grammar->GetGrammar();
        if (std::strcmp(old.sGrammarFile, freshGrammar.sGrammarFile) != 0) continue;
        // Checked before anything in the record changes. A changed layout ends the whole run, and
        // the handles switched earlier keep the fresh grammar.
        code = CompareOutputFields(old, freshGrammar, detail, detailSize);
        if (code) return code;
        CStan* engine = nullptr;
        try {
            engine = new CStan(fresh->GetFullGrammar());
        } catch (const std::bad_alloc&) {
            return ERR_STAN_NO_MEMORY;
        }
        // The new engine and the new reference are both secured before the record is touched, so a
        // failure up to here leaves the handle working with its old grammar.
        code = IncreaseGrammarReferenceCount(fresh);
        if (code) {
            delete engine;
            return code;
        }
        CStan* oldEngine = info->engine;
        // The caller's output settings live in the engine, so they are carried over; otherwise the
        // handle would fall back to the defaults of a new engine.
        engine->oOutputFormat = oldEngine->oOutputFormat;
        engine->iDebugFlags = oldEngine->iDebugFlags;
        // Grammar parameters set on the handle stay set.
        for (size_t p = 0; p < old.vParameters.size() && p < oldEngine->vParameterValues.size(); ++p)
            engine->SetParameter(old.vParameters[p].sName, oldEngine->vParameterValues[p]);
        GrammarLoader* oldGrammar = info->grammar;
        info->engine = engine;
        info->grammar = fresh;
        delete oldEngine;
        // The variable old refers into this grammar, so it must not be used after this call.
        CloseGrammar(oldGrammar, false);
        ++switched;
    }
}

// ---- Open, standardise, close ---------------------------------------------

int stanDebugOpen(const char* grammarName, int openFlag, int debugCode, int debugFlags, int* handle) {
    if (!handle) return ERR_STAN32_INVALID_ARG;
    if (stanInitStatus.load() == ERR_STAN32_NOTINITIALIZED) ResetStanGlobals();
    if (int status = stanInitStatus.load()) return status;
    if (!grammarName) grammarName = "";
    ReadMaxStans();
    int newHandle = 0;
    StanInfo* info = nullptr;
    int code = NewStanInfo(newHandle, info);
    if (code) return code;
    {
        // NewStanInfo has already taken the record; this gives it back at the end of the block,
        // before FreeStanInfo can delete it further down.
        DecrementStanUseWhenFinished release(info);
        if (UseSocketServer()) {
            // The new record has no server handle yet, so this call only passes a noticed break on
            // to the records in the table.
            code = ReopenIfBroken(info);
            if (!code) code = DebugOpenViaSocket(grammarName, openFlag, debugFlags, &info->serverHandle);
            // A server handle of 0 marks a local record everywhere else, so a successful open that
            // yields 0 has to be refused.
            if (!code && info->serverHandle == 0) code = ERR_STAN32_SYSTEM_INVALID_ID;
            if (!code) {
                size_t length = std::strlen(grammarName);
                // The name and both flags are kept because ReopenIfBroken repeats the open with
                // them.
                info->grammarName = new (std::nothrow) char[length + 1];
                if (info->grammarName) {
                    std::memcpy(info->grammarName, grammarName, length + 1);
                } else {
                    // Without the name the handle could not be opened again after a break, so the
                    // open is undone on the server as well.
                    CloseViaSocket(info->serverHandle);
                    code = ERR_STAN_NO_MEMORY;
                }
                info->openFlag = openFlag;
                info->debugFlags = debugFlags;
            }
        } else {
            bool debugCodeMatches = debugCode == kStanDebugCode;
            int loadFlags = openFlag != 0 ? LOADGRAMMAR_HEADER_ONLY : 0;
            // The load flags depend on the matching code: with debugFlags 0x30 and openFlag 0,
            // loadFlags becomes 0x700. Without the match these bits are ignored for loading,
            // though the engine still receives debugFlags below.
            if (debugCodeMatches) {
                if (debugFlags & 0x10) loadFlags |= 0x300;
                if (debugFlags & 0x20) loadFlags |= 0x400;
            }
            char detail[256] = "";
            GrammarLoader* grammar = nullptr;
            code = LoadGrammar(grammar, grammarName, detail, 255, loadFlags, false, nullptr);
            if (code) {
                // Kept for the thread, so that stanGetErrorMessage can add the reason to the text
                // of the code.
                SetLastErrorInfo(code, detail);
            } else {
                if (debugCodeMatches && (debugFlags & 0x100))
                    WriteGrammar(grammar->GetGrammar(), grammarName);
                CStan* engine = nullptr;
                try {
                    engine = new CStan(grammar->GetFullGrammar());
                } catch (const std::bad_alloc&) {
                    engine = nullptr;
                }
                if (!engine) {
                    // The load gave a reference that no record has taken over yet, so it is given
                    // back here.
                    CloseGrammar(grammar, false);
                    code = ERR_STAN_NO_MEMORY;
                } else {
                    info->engine = engine;
                    info->grammar = grammar;
                    engine->iDebugFlags = debugFlags;
                    if ((debugFlags & 0x200) && grammar->GetGrammar().HasEncryptedSection())
                        std::printf("Cannot debug commands. Grammar has an encrypted section.\n");
                }
            }
        }
    }
    // Stands outside the block so that the record is released before it is deleted. The caller's
    // handle is written only on success.
    if (code) {
        FreeStanInfo(newHandle);
        return code;
    }
    *handle = newHandle;
    return 0;
}

int stanOpen(const char* grammarName, int openFlag, int* handle) {
    return stanDebugOpen(grammarName, openFlag, 0, 0, handle);
}

int stanOpenGrammar(const char* grammarName, int openFlag, int* handle, char* errorText, int errorTextSize) {
    int code = stanOpen(grammarName, openFlag, handle);
    if (!errorText || errorTextSize <= 0) return code;
    if (code) {
        char message[256];
        // Fetched straight away, while the thread still holds the detail of this failure. In local
        // mode that uses the detail up, and a later request for the same code gives the table text
        // alone.
        stanGetErrorMessage(code, message);
        CopyCut(errorText, errorTextSize, message);
    } else {
        errorText[0] = 0;
    }
    return code;
}

namespace {

// One body for both character types, so that the narrow and the wide export treat handles,
// reconnection and errors alike.
template <class C>
int StanCommon(int handle, const C* input, C* output, int outputSize) {
    if (!output || !input || outputSize <= 0) return ERR_STAN32_INVALID_ARG;
    StanInfo* info = nullptr;
    // Declared before the handle is taken, so it covers every return below; if taking fails, info
    // is still null.
    DecrementStanUseWhenFinished release(info);
    int code = AcquireStanInfo(handle, info);
    if (code) return code;
    if (info->serverHandle != 0) {
        code = ReopenIfBroken(info);
        if (code) {
            output[0] = 0;
            return code;
        }
        // Decided at compile time: the branch for the other character type is discarded, as its
        // pointers would not fit the call.
        if constexpr (sizeof(C) == 1)
            return StanViaSocket(info->serverHandle, input, output, outputSize);
        else
            return StanWViaSocket(info->serverHandle, input, output, outputSize);
    }
    if (!info->engine) return ERR_STAN32_SYSTEM_INVALID_ID;
    code = info->engine->Standardise(output, input, static_cast<unsigned long>(outputSize), nullptr);
    // Copied into the thread's record while the handle is still held, since another call on the
    // handle may change the engine's text.
    if (code) SetLastErrorInfo(code, info->engine->sErrorText);
    return code;
}

}  // namespace

int stanStan(int handle, const char* input, char* output, int outputSize) {
    return StanCommon(handle, input, output, outputSize);
}

int stanStanW(int handle, const wchar_t* input, wchar_t* output, int outputSize) {
    return StanCommon(handle, input, output, outputSize);
}

int stanClose(int handle) {
    StanInfo* info = nullptr;
    int code = 0;
    {
        DecrementStanUseWhenFinished release(info);
        code = AcquireStanInfo(handle, info);
        if (code) return code;
        if (info->serverHandle != 0) {
            // The server is told only if its handle still belongs to a working connection. After a
            // break, or with -1 from a failed reopen, the number means nothing to it and is simply
            // dropped.
            if (!info->reopen.load() && !IsStanSocketBroken() && info->serverHandle > 0)
                code = CloseViaSocket(info->serverHandle);
            info->serverHandle = 0;
        } else {
            if (info->grammar) code = CloseGrammar(info->grammar, false);
            info->grammar = nullptr;
            if (info->engine) {
                delete info->engine;
                info->engine = nullptr;
            } else {
                code = ERR_STAN32_SYSTEM_INVALID_ID;
            }
        }
    }
    // The record goes even when closing gave an error, so the handle is invalid after any close
    // that managed to take it. The block above has ended by then, so the release does not touch a
    // deleted record.
    FreeStanInfo(handle);
    return code;
}

// ---- Messages -------------------------------------------------------------

namespace {

// The table text of a code with the thread's detail for that code; the
// thread's detail is used up either way.
void LocalErrorMessage(int code, char* message) {
    CopyCut(message, 256, StanErrorText(code));
    ThreadData* data = PeekThreadData();
    if (!data) return;
    // The detail is added only if it was stored for this very code. A code without a table text,
    // such as ERR_STAN_NO_MEMORY, then shows the detail alone, without the leading ". ".
    if (data->lastErrorCode == static_cast<uint32_t>(code) && data->lastErrorText[0]) {
        std::string text = message;
        if (!text.empty()) text += ". ";
        text += data->lastErrorText;
        // A path in the detail gives way before the file's name.
        CopyFittingPaths(message, 256, text);
    }
    // Cleared even if the detail belonged to another code, so it cannot turn up in a later
    // message.
    data->lastErrorText[0] = 0;
}

}  // namespace

int stanGetErrorMessage(int code, char* message) {
    if (!message) return ERR_STAN32_INVALID_ARG;
    // Socket codes take the local path even in remote mode, because the connection they report on
    // may be the one that would have to carry the question.
    if (UseSocketServer() && !IsSocketErrorCode(code)) {
        // The local text stays when the server cannot be asked.
        CopyCut(message, 256, StanErrorText(code));
        return GetErrorMessageViaSocket(code, message);
    }
    LocalErrorMessage(code, message);
    return 0;
}

// Answers from the local table and the thread's detail in either mode, unlike stanGetErrorMessage;
// the grammar table's message hook comes here through TableErrorMessage. The buffer must hold 256
// bytes.
int GetErrorMessage_(int code, char* message) {
    if (!message) return ERR_STAN32_INVALID_ARG;
    LocalErrorMessage(code, message);
    return 0;
}
