#pragma once

// Tests of the clients over the shared binding of "libmarrel.so" start afresh
// as in a new process: the binding lets go of its library, and so does the
// test double that a test loaded by path, so that no library answers to the
// name any more. Header-only; used by test programs only.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "bindings/stanlib/StanRtWrapper.h"

namespace stanreset {

// The test double loaded by path, held until the next start afresh.
inline void*& LoadedDouble() {
    static void* handle = nullptr;
    return handle;
}

inline bool MarrelLoaded() {
    void* handle = dlopen("libmarrel.so", RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

inline void StartAfresh() {
    UnloadSharedStanLib();
    if (LoadedDouble()) dlclose(LoadedDouble());
    LoadedDouble() = nullptr;
    EXPECT_FALSE(MarrelLoaded()) << "a libmarrel.so stayed loaded";
}

// Makes "libmarrel.so" resolve to a test double (a library loaded by path is
// found again by its soname, so the shared binding binds it): false when it
// cannot be loaded.
inline bool UseDouble(const std::string& path) {
    StartAfresh();
    LoadedDouble() = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    EXPECT_NE(LoadedDouble(), nullptr) << dlerror();
    return LoadedDouble() != nullptr;
}

}  // namespace stanreset
