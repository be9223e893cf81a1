#pragma once

// The frame of the AU/NZ plug-in: its exports, the counts of live database
// and searcher objects, the build switch, the logger of reference-file errors
// and the properties that need no searcher.

#include <string>

#include "common/strings/StringTemplates.h"

#define ANZ_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

class IArfDb;
class IArfSearcher;
class PafDb;

// The build switch: 1 in the New Zealand build (libfenwa), 0 in the
// Australian build (libnorrow). Each deliverable defines it.
ANZ_PLUGIN_EXPORT const unsigned char gbNz;
// Set while the process tears the plug-in down (declared by the standardiser binding).
extern bool bDllProcessDetach;

ANZ_PLUGIN_EXPORT IArfDb* GetDb();
ANZ_PLUGIN_EXPORT IArfSearcher* GetSearcher(IArfDb* db);
ANZ_PLUGIN_EXPORT int CanUnloadNow();
ANZ_PLUGIN_EXPORT int GetOtherProperties(const char* name, char* value, int size);

__attribute__((visibility("default"))) void GetPafEngineVersion(int& major, int& minor, int& build, int& revision);

void IncrementDbObjectCount();
void DecrementDbObjectCount();
void IncrementSearcherObjectCount();
void DecrementSearcherObjectCount();

// Logs a reference-file error once ("ARF error %d: %s%s" on standard error)
// until a call with code 0 re-arms it.
void LogArfError(int code, const char* message, const char* detail);

// The properties that need no searcher; true when the name was recognised.
bool GetCommonProperty(const char* name, std::string& value, PafDb* db);
int GetNonPluginProperty(const char* name, char* value, int size);

// The version text of a database's version file ("PafVersionInfo").
std::string PafVersionText(PafDb* db, bool fromPafDirWithDot);

// Calls a function on destruction unless cancelled.
class PerformOnDelete {
public:
    explicit PerformOnDelete(void (*function)()) : pFunction(function) {}
    ~PerformOnDelete() {
        if (pFunction)
            pFunction();
    }
    void Cancel() { pFunction = nullptr; }
    PerformOnDelete(const PerformOnDelete&) = delete;
    PerformOnDelete& operator=(const PerformOnDelete&) = delete;

private:
    void (*pFunction)();
};


// Copies a text whole into a caller's buffer: 0, or ERR_PAF_BUFFER_TOO_SMALL
// (nothing copied) when the buffer cannot hold it with its terminator.
int CopyText(const std::string& text, char* output, int size);
