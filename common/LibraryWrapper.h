#pragma once

// Run-time loading of shared libraries. A binding derives from
// LibraryWrapper, gives the library's file name to the constructor and
// implements LoadFunctions, which looks up each function it needs by name.

#include <cstddef>
#include <cstring>
#include <string>

#include "common/threads/QZNonCopyable.h"

inline constexpr int ERR_LIBWRAP_LOADLIBRARY = 990;       // the library could not be opened
inline constexpr int ERR_LIBWRAP_LOADFUNCTIONS = 991;     // a function is missing; library closed again
inline constexpr int ERR_LIBWRAP_LIBRARYNOTLOADED = 992;  // a call through a binding that is not loaded

// Static functions over the platform's dynamic loader.
class QZDLL {
  public:
    QZDLL() = delete;

    // dlopen with lazy binding, symbols kept local; null on failure.
    static void* Load(const char* fileName);
    // Loads "lib" + base name + ".so"; null without trying for a base name of
    // 250 characters or more.
    static void* FixNameAndLoad(const char* baseName);
    static void* GetProc(void* handle, const char* functionName);
    static bool Unload(void* handle);
    // The loader's last error text, cut to size - 1 characters; nothing when size is 0.
    static void GetError(char* buffer, size_t size);
};

// One row of a binding's table of exports: the name and whether the binding
// fails without it.
struct LibraryExport {
    const char* name;
    bool required;
};

class LibraryWrapper : private QZNonCopyable {
  public:
    explicit LibraryWrapper(const char* fileName);

    // Looks up every function the binding needs, in a fixed order; at the
    // first one missing, writes its name into error (when given) and gives false.
    // Declared first so that it takes the first slot of the virtual table.
    virtual bool LoadFunctions(char* error) = 0;
    // Does not unload: a binding that must release its library calls Unload first.
    virtual ~LibraryWrapper();

    // Loads the library and binds its functions: 0, 990 or 991. The error
    // buffer may be null; when given it must hold at least 256 bytes.
    int Load(char* error);
    bool Unload();
    bool IsLoaded() const { return pHandle != nullptr; }
    const char* FileName() const { return sFileName.c_str(); }

  protected:
    // Sets every bound function back to null; Unload calls it once the
    // library is gone. A binding that keeps function pointers overrides it.
    virtual void ClearFunctions() {}

    // The bound address of a function of the loaded library, null when missing.
    void* GetProc(const char* functionName) const { return QZDLL::GetProc(pHandle, functionName); }

    // Looks up the export of a row into slot; false when a required export is
    // missing (its name then goes into error, when given).
    template <class F>
    bool BindExport(const LibraryExport& row, F*& slot, char* error) const {
        void* address = GetProc(row.name);
        slot = reinterpret_cast<F*>(address);
        if (!address && row.required) {
            if (error) std::strcpy(error, row.name);
            return false;
        }
        return true;
    }

    // Gives the binding another file name to load; only while it is not loaded.
    void SetFileName(const char* fileName) { sFileName = fileName ? fileName : ""; }

    // The whole name as given, however long its path: a name cut short would
    // open another file or none.
    std::string sFileName;
    void* pHandle;
};
