#pragma once
// Shared by the tests of libwendle. The library is loaded by its name through
// the run path (the test copy, whose plug-ins are the test plug-ins) and bound
// with PafLibWrapper; the exports the binding leaves out are looked up by name.
// Each test writes its configuration file into its scratch folder and names it
// in the environment before the library reads it.
//
// The library keeps process state (ids, the id-less functions' database,
// resolved names, the remote link and its reply time-out, the loaded
// plug-ins). A test starts afresh as in a new process: LoadLib first empties
// and unloads the library that an earlier test of the process left loaded
// (UnloadWendle), and the library leaves the process with all its state.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bindings/paflib/PafLibWrapper.h"
#include "common/TestScratch.h"

namespace wendletest {

inline PafLibWrapper& Lib() {
    static PafLibWrapper lib;
    return lib;
}

// A function of a loaded library ("libwendle.so", a test plug-in such as
// "libfenwa.so", ...); null while the library is not loaded.
template <class F>
F* PluginFunction(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    F* f = handle ? reinterpret_cast<F*>(dlsym(handle, name)) : nullptr;
    if (handle) dlclose(handle);
    return f;
}

// An export of the loaded library by name.
template <class F>
F* Export(const char* name) {
    return PluginFunction<F>("libwendle.so", name);
}

// Empties a binding's libwendle and lets go of it: every id closed (a free
// slot answers 6405), the id-less functions' database closed, the idle
// plug-ins unloaded, then the library. Once no binding holds it, the library
// leaves the process and its state goes with it.
inline void UnloadWendle(PafLibWrapper& lib) {
    if (!lib.IsLoaded()) return;
    for (int id = 1; id <= 512; ++id) lib.pafClosePafId(id);
    if (auto closePaf = Export<PafClosePafProc>("pafClosePaf"))
        for (int i = 0; i < 64; ++i) closePaf();
    if (auto unloadPlugins = Export<PafUnloadPluginsProc>("pafUnloadPlugins")) unloadPlugins();
    lib.Unload();
}

// Loads the library afresh (see above).
inline void LoadLib() {
    UnloadWendle(Lib());
    void* left = dlopen("libwendle.so", RTLD_LAZY | RTLD_NOLOAD);
    if (left) dlclose(left);
    ASSERT_EQ(left, nullptr) << "libwendle stayed loaded: something still holds it";
    char error[256] = "";
    ASSERT_EQ(Lib().Load(error), 0) << error;
}

// An export that the binding leaves out, called by its name in WendleApi.h:
// WENDLE(pafOpenPaf)().
#define WENDLE(name) (*wendletest::Export<decltype(::name)>(#name))

inline bool PluginLoaded(const char* library) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// A counter of a loaded test plug-in ("opens", "closes", "liveDbs", ...); -1
// when the plug-in is not loaded.
inline int PluginCount(const char* library, const char* what) {
    auto f = PluginFunction<int(const char*)>(library, "TestPluginCount");
    return f ? f(what) : -1;
}

// A reference-file directory for the test plug-in: PAF.ver with the database
// name (and further lines), and canned answers.
inline std::string MakeArf(const TestScratch& scratch, const std::string& name, const std::string& databaseName,
                           const std::string& answers = "", const std::string& verLines = "") {
    std::string dir = scratch.Path(name);
    scratch.Write(name + "/PAF.ver", "DatabaseName=" + databaseName + "\n" + verLines);
    if (!answers.empty()) scratch.Write(name + "/answers.txt", answers);
    return dir;
}

// Writes the configuration file and names it in the environment.
inline void WriteConfig(const TestScratch& scratch, const std::string& text) {
    std::string path = scratch.Write("corvane.cfg", text);
    setenv("CORVANE_CONFIG_FILE", path.c_str(), 1);
}

// The description of a test plug-in's searcher behind an id:
// "<library>|<directory>|<open type>|<country>|count=<open count>".
inline std::string Describe(int id) {
    char text[1024] = "";
    int rc = Lib().pafGetParsedInputId(id, text, sizeof text);
    return rc ? "<" + std::to_string(rc) + ">" : text;
}

inline std::string ErrorText(int code, int size = 512) {
    char text[512] = "?";
    Lib().pafGetErrorDescription(text, code, size);
    return text;
}

}  // namespace wendletest
