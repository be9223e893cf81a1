#pragma once
// Clients of the standardiser library over one process-wide binding:
// StanRtWrapper holds one grammar handle, ManagerWrapper makes the library-level calls.

#include <climits>

#include "bindings/stanlib/StanLibWrapper.h"

// Client codes.
constexpr int ERR_STANRTWRAPPER_NOT_BOUND = 1505;         // export needed is not bound
constexpr int ERR_STANRTWRAPPER_OPEN_GRAMMAR = 1507;      // a grammar could not be opened
constexpr int ERR_STANRTWRAPPER_STAN = 1508;              // a standardise failed
constexpr int ERR_STANRTWRAPPER_CLOSE = 1509;             // closing the handle failed
constexpr int ERR_STANRTWRAPPER_NO_GRAMMAR = 1510;        // no grammar is open
constexpr int ERR_STANRTWRAPPER_PUT_PROPERTIES = 1512;    // setting a library property failed
constexpr int ERR_STANRTWRAPPER_BUFFER_TOO_SMALL = 1531;  // a library-level getter needs a bigger buffer
constexpr int ERR_STANRTWRAPPER_OPTIONAL_MISSING = 1538;  // an optional export is missing

// Set while the plug-in that holds the clients is being unloaded: clients then
// leave their handles alone. A plug-in frame may define its own (strong) flag.
extern bool bDllProcessDetach;

// The one binding of "libmarrel.so" that all clients of the process share; it is
// loaded by the first successful Load of any client and stays loaded.
StanLibWrapper& SharedStanLib();
// Lets go of the shared binding's library (no client may hold a handle): the
// next Load of a client binds the library afresh. Programs never call it;
// tests do, to start afresh as in a new process.
void UnloadSharedStanLib();

class StanRtWrapper {
  public:
    StanRtWrapper() = default;
    ~StanRtWrapper();
    StanRtWrapper(const StanRtWrapper&) = delete;
    StanRtWrapper& operator=(const StanRtWrapper&) = delete;

    int Load(char* errorText);
    void Unload();

    int OpenGrammar(const char* grammarName, char* errorText, int openFlag = 0);
    int CloseGrammar();
    int Stan(const char* input, char* output, int outputSize, char* errorText);
    int StanW(const wchar_t* input, wchar_t* output, int outputSize, char* errorText);

    int GetDescription(char* description);
    int GetGrammarName(char* name);
    int GetOutputDelimiter(char* delimiter);
    int PutOutputDelimiter(char delimiter);
    int GetOutputQualifier(char* qualifier);
    int PutOutputQualifier(char qualifier);
    int GetOutputFieldCount(int* count);
    int GetOutputFieldNames(int field, char* name);
    int GetOutputFieldSizes(int field, int* size);
    int GetOutputFormatType(short* type);
    int PutOutputFormatType(short type);
    int GetSuggestedDivider(char* divider);
    int GetOutputFieldDescription(int field, char* description, int size);
    int GetProperty(const char* name, char* value, int size);
    int PutProperty(const char* name, const char* value);

    // The library's own code of the last failed Stan or StanW (0 after a
    // success): a failed standardise answers 1508 when it has errorText.
    int LastStanCode() const { return lastStanCode; }

    unsigned int Handle() const { return handle; }
    const char* CurrentGrammar() const { return currentGrammar; }

  private:
    unsigned int handle = 0;
    int lastStanCode = 0;
    char currentGrammar[PATH_MAX] = {};
};

class ManagerWrapper {
  public:
    int Load(char* errorText);
    void Unload() {}

    int KeepLoaded(const char* grammarName, bool* result);
    int DontKeepLoaded(const char* grammarName, bool* result);
    int Update(const char* grammarName, bool* result);
    int GetDefaultDirectory(char* directory, int size);
    int GetDefaultProcesses(int index, char* name, int size);
    int GetProperties(const char* name, char* value, int size);
    int PutDefaultDirectory(const char* directory);
    int PutProperties(const char* name, const char* value, char* errorText);
};
