/*
 * Puts one process-wide library binding behind two kinds of client: one that owns a single grammar
 * handle and one that makes calls without a handle. Load fills the shared binding under a lock.
 * Later calls read its export pointers without that lock, so unloading must not overlap with them.
 * A handle client goes Load, OpenGrammar, Stan or the getters, then CloseGrammar or destruction. A
 * call made too early is answered with a client code instead of reaching the library.
 */
#include "bindings/stanlib/StanRtWrapper.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/strings/PathText.h"
#include "common/threads/QZMutex.h"

// Weak, so a strong definition elsewhere in the link takes its place. While it is true, Unload and
// CloseGrammar return before they touch the library or the client's fields.
__attribute__((weak)) bool bDllProcessDetach = false;

namespace {

// Goes true after a successful load and false again in UnloadSharedStanLib. It is written with the
// load lock held, but the first check in LoadSharedStanLib reads it without the lock.
std::atomic<bool> gStanLibLoaded{false};

// A function-local static is built on first use, so the lock exists even when a static initialiser
// of another source file loads the library.
QZMutex& StanLibLoadLock() {
    static QZMutex lock(0);
    return lock;
}

// Loads the shared binding once; a failed load is tried again on the next call.
int LoadSharedStanLib(char* errorText) {
    // The acquire pairs with the release store below: a thread that sees true here also sees the
    // export pointers that Load filled in.
    if (gStanLibLoaded.load(std::memory_order_acquire)) return 0;
    QZScopedLock guard(StanLibLoadLock(), true);
    // A second look under the lock: another thread may have finished loading while this one
    // waited. Without it the library would be loaded twice. Relaxed is enough because the mutex
    // already orders the two threads.
    if (gStanLibLoaded.load(std::memory_order_relaxed)) return 0;
    int code = SharedStanLib().Load(errorText);
    // A failure leaves the flag false, which is what makes the next call try again.
    if (code == 0) gStanLibLoaded.store(true, std::memory_order_release);
    return code;
}

// A failed standardise: 1508 with the library's text of the code in
// errorText, or the code itself when there is no errorText.
int StanFailed(StanLibWrapper& lib, int code, char* errorText) {
    if (!errorText) return code;
    // Emptied first, so the caller reads an empty string, not old content, if the library writes
    // no text for the code.
    errorText[0] = '\0';
    lib.stanGetErrorMessage(code, errorText);
    return ERR_STANRTWRAPPER_STAN;
}

}  // namespace

StanLibWrapper& SharedStanLib() {
    static StanLibWrapper library;
    return library;
}

// Takes the same lock as loading, so a load and an unload cannot interleave. The flag must be
// cleared as well, or the next Load would return 0 at its first check and leave the exports
// unbound.
void UnloadSharedStanLib() {
    QZScopedLock guard(StanLibLoadLock(), true);
    SharedStanLib().Unload();
    gStanLibLoaded.store(false, std::memory_order_release);
}

// ---------------------------------------------------------------- StanRtWrapper

StanRtWrapper::~StanRtWrapper() {
    Unload();
}

int StanRtWrapper::Load(char* errorText) {
    return LoadSharedStanLib(errorText);
}

// Closes this client's own grammar. The library stays bound, because other clients may hold
// handles in it.
void StanRtWrapper::Unload() {
    if (bDllProcessDetach) return;
    CloseGrammar();
}

// Makes grammarName the client's one open grammar. On failure the code is 1507 with or without
// errorText. A caller that passes errorText must give at least 256 bytes, since the text is
// terminated at index 255 and fitted to that size.
int StanRtWrapper::OpenGrammar(const char* grammarName, char* errorText, int openFlag) {
    if (!grammarName) grammarName = "";
    // The same name again keeps the handle and makes no library call. openFlag is not compared, so
    // opening an open grammar with another flag needs a CloseGrammar first.
    if (handle != 0 && strcmp(currentGrammar, grammarName) == 0) return 0;
    // The old grammar goes before the new one is tried, so a failed open leaves the client with no
    // grammar, not with the previous one.
    CloseGrammar();
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanOpen) return ERR_STANRTWRAPPER_NOT_BOUND;
    int newHandle = 0;
    int code = lib.stanOpen(grammarName, openFlag, &newHandle);
    if (code == 0) {
        handle = static_cast<unsigned int>(newHandle);
        snprintf(currentGrammar, sizeof currentGrammar, "%s", grammarName);
        return 0;
    }
    if (!errorText) return ERR_STANRTWRAPPER_OPEN_GRAMMAR;
    errorText[0] = '\0';
    lib.stanGetErrorMessage(code, errorText);
    errorText[255] = '\0';
    // Copied out because errorText is both the source of the library's text and the target of the
    // composed one.
    std::string text = errorText;
    // With library text "ERR_X" and name "/g/a.grm" the result is "ERR_X. /g/a.grm". With no text
    // and code 7 it is "Error 7 in opening grammar /g/a.grm".
    if (!text.empty())
        text += ". ";
    else
        text = "Error " + std::to_string(code) + " in opening grammar ";
    text += grammarName;
    // Composed whole, then fitted to 255 characters: long folders give way
    // before the names of the files.
    CopyFittingPaths(errorText, 256, text);
    return ERR_STANRTWRAPPER_OPEN_GRAMMAR;
}

// Returns 0 when nothing is open, so OpenGrammar, Unload and the destructor can call it without
// checking first.
int StanRtWrapper::CloseGrammar() {
    if (bDllProcessDetach || handle == 0) return 0;
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanClose) return ERR_STANRTWRAPPER_NOT_BOUND;
    int code = lib.stanClose(static_cast<int>(handle));
    // The handle is given up even when stanClose failed: the caller gets 1509 once, and the same
    // handle is not closed a second time.
    handle = 0;
    currentGrammar[0] = '\0';
    return code == 0 ? 0 : ERR_STANRTWRAPPER_CLOSE;
}

// The binding is checked before the handle, so a client that has neither gets 1505, not 1510. Both
// early returns leave lastStanCode as it was, since the library was not called.
int StanRtWrapper::Stan(const char* input, char* output, int outputSize, char* errorText) {
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanStan) return ERR_STANRTWRAPPER_NOT_BOUND;
    if (handle == 0) return ERR_STANRTWRAPPER_NO_GRAMMAR;
    int code = lib.stanStan(static_cast<int>(handle), input, output, outputSize);
    lastStanCode = code;
    // For library code 61 the caller gets 1508 and the text when errorText is given, or 61 itself
    // when it is null. LastStanCode is 61 in both cases.
    return code == 0 ? 0 : StanFailed(lib, code, errorText);
}

// Works like Stan, but an unbound export gives 1538, even before any Load. outputSize counts wide
// characters, not bytes.
int StanRtWrapper::StanW(const wchar_t* input, wchar_t* output, int outputSize, char* errorText) {
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanStanW) return ERR_STANRTWRAPPER_OPTIONAL_MISSING;
    if (handle == 0) return ERR_STANRTWRAPPER_NO_GRAMMAR;
    int code = lib.stanStanW(static_cast<int>(handle), input, output, outputSize);
    lastStanCode = code;
    return code == 0 ? 0 : StanFailed(lib, code, errorText);
}

// Forwards one handle call: 1505 when the export is not bound, 1510 when no
// grammar is open, else the export's result.
#define STANRT_FORWARD(export_, ...)                               \
    do {                                                           \
        StanLibWrapper& lib = SharedStanLib();                     \
        if (!lib.export_) return ERR_STANRTWRAPPER_NOT_BOUND;      \
        if (handle == 0) return ERR_STANRTWRAPPER_NO_GRAMMAR;      \
        return lib.export_(static_cast<int>(handle), __VA_ARGS__); \
    } while (0)

int StanRtWrapper::GetDescription(char* description) {
    STANRT_FORWARD(stanGet_Description, description);
}
int StanRtWrapper::GetGrammarName(char* name) {
    STANRT_FORWARD(stanGet_GrammarName, name);
}
int StanRtWrapper::GetOutputDelimiter(char* delimiter) {
    STANRT_FORWARD(stanGet_OutputDelimiter, delimiter);
}
int StanRtWrapper::PutOutputDelimiter(char delimiter) {
    STANRT_FORWARD(stanPut_OutputDelimiter, delimiter);
}
int StanRtWrapper::GetOutputQualifier(char* qualifier) {
    STANRT_FORWARD(stanGet_OutputQualifier, qualifier);
}
int StanRtWrapper::PutOutputQualifier(char qualifier) {
    STANRT_FORWARD(stanPut_OutputQualifier, qualifier);
}
int StanRtWrapper::GetOutputFieldCount(int* count) {
    STANRT_FORWARD(stanGet_OutputFieldCount, count);
}
// Fields are numbered from 1. No buffer size goes to the library, so name must have room for the
// longest field name.
int StanRtWrapper::GetOutputFieldNames(int field, char* name) {
    STANRT_FORWARD(stanGet_OutputFieldNames, field, name);
}
int StanRtWrapper::GetOutputFieldSizes(int field, int* size) {
    STANRT_FORWARD(stanGet_OutputFieldSizes, field, size);
}
int StanRtWrapper::GetOutputFormatType(short* type) {
    STANRT_FORWARD(stanGet_OutputFormatType, type);
}
// As with the other forwarded calls, a refusal comes back as the library's own code, not as a
// client code.
int StanRtWrapper::PutOutputFormatType(short type) {
    STANRT_FORWARD(stanPut_OutputFormatType, type);
}
int StanRtWrapper::GetSuggestedDivider(char* divider) {
    STANRT_FORWARD(stanGet_SuggestedDivider, divider);
}

#undef STANRT_FORWARD

// Prefers the export that takes a size. Here the handle is checked before the binding, so a client
// without a grammar gets 1510 even when nothing is loaded.
int StanRtWrapper::GetOutputFieldDescription(int field, char* description, int size) {
    if (handle == 0) return ERR_STANRTWRAPPER_NO_GRAMMAR;
    StanLibWrapper& lib = SharedStanLib();
    if (lib.stanGetOutputFieldDescription)
        return lib.stanGetOutputFieldDescription(static_cast<int>(handle), field, description, size);
    if (!lib.stanGet_OutputFieldDescriptions) return ERR_STANRTWRAPPER_NOT_BOUND;
    // This export cannot be told the size, so it is called only when there is room for 50
    // characters, with the terminator on top of size. For 49 or less the description is emptied
    // and 0 returned, which looks the same as a field without a description.
    if (size > 49) return lib.stanGet_OutputFieldDescriptions(static_cast<int>(handle), field, description);
    if (description && size > 0) description[0] = '\0';
    return 0;
}

int StanRtWrapper::GetProperty(const char* name, char* value, int size) {
    StanLibWrapper& lib = SharedStanLib();
    // stanOpen tells the two cases apart: if it is bound, the library is loaded but lacks this
    // export (1538); if not, nothing is loaded (1505).
    if (!lib.stanGetProperty)
        return lib.stanOpen ? ERR_STANRTWRAPPER_OPTIONAL_MISSING : ERR_STANRTWRAPPER_NOT_BOUND;
    if (handle == 0) return ERR_STANRTWRAPPER_NO_GRAMMAR;
    return lib.stanGetProperty(static_cast<int>(handle), name, value, size);
}

int StanRtWrapper::PutProperty(const char* name, const char* value) {
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanPutProperty)
        return lib.stanOpen ? ERR_STANRTWRAPPER_OPTIONAL_MISSING : ERR_STANRTWRAPPER_NOT_BOUND;
    if (handle == 0) return ERR_STANRTWRAPPER_NO_GRAMMAR;
    return lib.stanPutProperty(static_cast<int>(handle), name, value);
}

// --------------------------------------------------------------- ManagerWrapper

int ManagerWrapper::Load(char* errorText) {
    return LoadSharedStanLib(errorText);
}

// The return value says whether the call could be made, and *result holds the library's yes or no.
// A grammar the library does not know gives 0 with *result false. A null result is allowed.
int ManagerWrapper::KeepLoaded(const char* grammarName, bool* result) {
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanKeepLoaded) return ERR_STANRTWRAPPER_NOT_BOUND;
    bool marked = lib.stanKeepLoaded(grammarName) != 0;
    if (result) *result = marked;
    return 0;
}

int ManagerWrapper::DontKeepLoaded(const char* grammarName, bool* result) {
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanDontKeepLoaded) return ERR_STANRTWRAPPER_NOT_BOUND;
    bool released = lib.stanDontKeepLoaded(grammarName) != 0;
    if (result) *result = released;
    return 0;
}

int ManagerWrapper::Update(const char* grammarName, bool* result) {
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanUpdate) return ERR_STANRTWRAPPER_NOT_BOUND;
    bool expired = lib.stanUpdate(grammarName) != 0;
    if (result) *result = expired;
    return 0;
}

int ManagerWrapper::GetDefaultDirectory(char* directory, int size) {
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanGet_DefaultDirectory) return ERR_STANRTWRAPPER_NOT_BOUND;
    // Any nonzero answer of the library becomes 1531, so its own code does not reach the caller.
    // The two getters below do the same.
    return lib.stanGet_DefaultDirectory(directory, size) != 0 ? ERR_STANRTWRAPPER_BUFFER_TOO_SMALL : 0;
}

int ManagerWrapper::GetDefaultProcesses(int index, char* name, int size) {
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanGet_DefaultProcesses) return ERR_STANRTWRAPPER_NOT_BOUND;
    return lib.stanGet_DefaultProcesses(index, name, size) != 0 ? ERR_STANRTWRAPPER_BUFFER_TOO_SMALL : 0;
}

int ManagerWrapper::GetProperties(const char* name, char* value, int size) {
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanGet_Properties) return ERR_STANRTWRAPPER_NOT_BOUND;
    return lib.stanGet_Properties(name, value, size) != 0 ? ERR_STANRTWRAPPER_BUFFER_TOO_SMALL : 0;
}

int ManagerWrapper::PutDefaultDirectory(const char* directory) {
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanPut_DefaultDirectory) return ERR_STANRTWRAPPER_NOT_BOUND;
    // Unlike PutProperties, this hands back the library's own code unchanged.
    return lib.stanPut_DefaultDirectory(directory);
}

// A refused property gives 1512 with or without errorText. The text is the one place where the
// library's reason shows.
int ManagerWrapper::PutProperties(const char* name, const char* value, char* errorText) {
    StanLibWrapper& lib = SharedStanLib();
    if (!lib.stanPut_Properties) return ERR_STANRTWRAPPER_NOT_BOUND;
    int code = lib.stanPut_Properties(name, value);
    if (code == 0) return 0;
    if (errorText) {
        errorText[0] = '\0';
        if (lib.stanGetErrorMessage) lib.stanGetErrorMessage(code, errorText);
    }
    return ERR_STANRTWRAPPER_PUT_PROPERTIES;
}
