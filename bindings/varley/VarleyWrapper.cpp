/*
 * Opens the varley library at run time and fills one function pointer per entry point. Load and
 * Unload take the same lock, and both rely on Close to drop the library together with its
 * pointers. A failed bind therefore leaves the wrapper as it was before Load.
 */
#include "bindings/varley/VarleyWrapper.h"

#include <dlfcn.h>

#include <cstring>

#include "common/LibraryWrapper.h"

// Weak: a plug-in that links this binding defines its own.
__attribute__((weak)) bool bDllProcessDetach = false;

// Turns "varley" into "libvarley.so". The bounds leave room for the terminator, so longer names
// are cut.
void* LoadLibrary_(const char* baseName) {
    char name[256] = "lib";
    std::strncat(name, baseName, sizeof name - 1 - std::strlen(name));
    std::strncat(name, ".so", sizeof name - 1 - std::strlen(name));
    return QZDLL::Load(name);
}

void* GetProcAddress_(void* library, const char* name) {
    return QZDLL::GetProc(library, name);
}

bool FreeLibrary_(void* library) {
    return QZDLL::Unload(library);
}

// Leaves buffer untouched when there is no text or it does not fit, so the caller must empty it
// first, as Load does.
void GetLibraryError_(char* buffer, int size) {
    const char* text = dlerror();
    if (text && size > 0 && std::strlen(text) < static_cast<size_t>(size)) std::strcpy(buffer, text);
}

namespace {

template <class F>
bool Bind(void* library, const char* name, F*& slot) {
    slot = reinterpret_cast<F*>(GetProcAddress_(library, name));
    return slot != nullptr;
}

}  // namespace

int VarleyWrapper::Load(char* error, int size) {
    if (error && size > 0) error[0] = 0;
    // Taken before the test of pLibrary, so a second thread waits until the first has bound
    // everything or failed.
    QZScopedLock lock(oLock, true);
    if (pLibrary) return 0;
    pLibrary = pFileName ? QZDLL::Load(pFileName) : LoadLibrary_("varley");
    if (!pLibrary) {
        if (!error || size <= 0) return ERR_VARLEY_LOAD;
        GetLibraryError_(error, size);
        size_t n = std::strlen(error);
        // 7 is the length of " varley": 100 characters of text need a size of at least 108,
        // terminator included.
        if (n > 0 && n + 7 < static_cast<size_t>(size)) std::strcat(error, " varley");
        return ERR_VARLEY_LOAD;
    }
    void* l = pLibrary;
    // Stops at the first missing name, which leaves the later pointers null.
    bool ok = Bind(l, "qzgSearchGeocodeFile", qzgSearchGeocodeFile) &&
              Bind(l, "qzgGetGeocodeFileProperties", qzgGetGeocodeFileProperties) &&
              Bind(l, "qzgGetLastError", qzgGetLastError) &&
              Bind(l, "qzgReverseLookupBegin", qzgReverseLookupBegin) &&
              Bind(l, "qzgReverseLookupGetNext", qzgReverseLookupGetNext) &&
              Bind(l, "qzgReverseLookupEnd", qzgReverseLookupEnd) &&
              Bind(l, "qzgCalculateStreetIntersection", qzgCalculateStreetIntersection) &&
              Bind(l, "qzgPolygonLookupBegin", qzgPolygonLookupBegin) &&
              Bind(l, "qzgPolygonLookupBeginR", qzgPolygonLookupBeginR) &&
              Bind(l, "qzgUnloadGeocodeFiles", qzgUnloadGeocodeFiles);
    if (ok) return 0;
    // Close takes no lock itself; Unload would lock oLock a second time here.
    Close();
    return ERR_VARLEY_ENTRY_POINTS;
}

void VarleyWrapper::Unload() {
    if (bDllProcessDetach) return;
    QZScopedLock lock(oLock, true);
    Close();
}

// The caller must hold oLock. Clearing the pointers keeps addresses in the closed library from
// being called.
void VarleyWrapper::Close() {
    if (!pLibrary) return;
    FreeLibrary_(pLibrary);
    pLibrary = nullptr;
    qzgSearchGeocodeFile = nullptr;
    qzgGetGeocodeFileProperties = nullptr;
    qzgGetLastError = nullptr;
    qzgReverseLookupBegin = nullptr;
    qzgReverseLookupGetNext = nullptr;
    qzgReverseLookupEnd = nullptr;
    qzgCalculateStreetIntersection = nullptr;
    qzgPolygonLookupBegin = nullptr;
    qzgPolygonLookupBeginR = nullptr;
    qzgUnloadGeocodeFiles = nullptr;
}
