#pragma once
// Run-time binding of the outside geocode-file library libvarley: the library
// handle and its ten qzg entry points, bound by name. The AU/NZ plug-in keeps
// one for the life of the process; libwendle makes a short-lived one to make
// the library drop its open files.

#include "common/threads/QZMutex.h"
#include "outside/varley/Varley.h"

inline constexpr int ERR_VARLEY_LOAD = 4470;         // "Error in loading varley library"
inline constexpr int ERR_VARLEY_ENTRY_POINTS = 4471; // "Entry points not found in varley"

// Set by the library that holds the bindings while it is being unloaded:
// bindings then leave libvarley open, since the process is tearing down.
extern bool bDllProcessDetach;

// Loader helpers over the platform's dynamic loader.
void* LoadLibrary_(const char* baseName);  // "lib" + base name + ".so", lazy binding
void* GetProcAddress_(void* library, const char* name);
bool FreeLibrary_(void* library);
// The loader's last error text when it is shorter than size; else nothing.
void GetLibraryError_(char* buffer, int size);

class VarleyWrapper {
  public:
    VarleyWrapper() = default;
    // Another library file for the same entry points (tests).
    explicit VarleyWrapper(const char* fileName) : pFileName(fileName) {}

    // 0 when loaded (also when it already was); 4470 when the library cannot be
    // opened, with the loader's text and " varley" in error when both fit;
    // 4471 when an entry point is missing, and nothing stays loaded. error may
    // be null; it is emptied first. Threads may load one binding at the same
    // time: a 0 means every entry point is bound.
    int Load(char* error, int size);
    // Closes the library unless the process is tearing down.
    void Unload();
    bool IsLoaded() const { return pLibrary != nullptr; }

    QzgSearchGeocodeFileProc* qzgSearchGeocodeFile = nullptr;
    QzgGetGeocodeFilePropertiesProc* qzgGetGeocodeFileProperties = nullptr;
    QzgGetLastErrorProc* qzgGetLastError = nullptr;
    QzgReverseLookupBeginProc* qzgReverseLookupBegin = nullptr;
    QzgReverseLookupGetNextProc* qzgReverseLookupGetNext = nullptr;
    QzgReverseLookupEndProc* qzgReverseLookupEnd = nullptr;
    QzgCalculateStreetIntersectionProc* qzgCalculateStreetIntersection = nullptr;
    QzgPolygonLookupBeginProc* qzgPolygonLookupBegin = nullptr;
    QzgPolygonLookupBeginRProc* qzgPolygonLookupBeginR = nullptr;
    QzgUnloadGeocodeFilesProc* qzgUnloadGeocodeFiles = nullptr;

  private:
    void Close();

    void* pLibrary = nullptr;
    const char* pFileName = nullptr;
    QZMutex oLock;  // Load and Unload
};
