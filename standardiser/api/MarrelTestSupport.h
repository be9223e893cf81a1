#pragma once

// Shared by the tests of libmarrel: the library is loaded by its base name
// through the run path, as the other deliverables load it, and bound with
// StanLibWrapper. The configuration of the test process points the log file
// into the test's scratch folder.
//
// The library keeps process state (handles, loaded grammars, the remote mode
// and its link, settings read once). A test starts afresh as in a new
// process: LoadLib first closes the handles an earlier test of the process
// left and unloads the library (UnloadMarrel), which leaves the process with
// all its state.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "grammars/testdata/SampleCases.h"
#include "bindings/stanlib/StanLibWrapper.h"

namespace marreltest {

inline const std::string kGrammar = std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address.grm";

// The test's own folder; the test removes it when it ends.
inline std::string ScratchDir() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return FreshScratchDir(std::string("marrel_") + info->test_suite_name() + "_" + info->name() + "_" +
                           std::to_string(getpid()));
}

// Writes the configuration file that the library reads and names it in the
// environment; the log file always goes to the scratch folder.
inline void WriteConfig(const std::string& dir, const std::string& extra = "") {
    std::string path = dir + "/corvane.cfg";
    std::ofstream out(path);
    out << "StanRt/LogFile=" << dir << "/marrel.log\n" << extra;
    out.close();
    setenv("CORVANE_CONFIG_FILE", path.c_str(), 1);
}

// The process's binding of the real library.
inline StanLibWrapper& Lib() {
    static StanLibWrapper lib;
    return lib;
}

// Closes every handle of a binding's libmarrel (a free one answers 1102) and
// lets go of the library; once no binding holds it, it leaves the process.
inline void UnloadMarrel(StanLibWrapper& lib) {
    if (!lib.IsLoaded()) return;
    for (int handle = 1; handle <= 512; ++handle) lib.stanClose(handle);
    lib.Unload();
}

// Loads the library afresh (see above).
inline void LoadLib() {
    UnloadMarrel(Lib());
    void* left = dlopen("libmarrel.so", RTLD_LAZY | RTLD_NOLOAD);
    if (left) dlclose(left);
    ASSERT_EQ(left, nullptr) << "libmarrel stayed loaded: something still holds it";
    char error[256] = "";
    ASSERT_EQ(Lib().Load(error), 0) << error;
}

template <class F>
F* Extra(const char* name) {
    void* library = dlopen("libmarrel.so", RTLD_NOW | RTLD_NOLOAD);
    F* f = library ? reinterpret_cast<F*>(dlsym(library, name)) : nullptr;
    if (library) dlclose(library);
    return f;
}

using Case = SampleCase;

inline std::vector<Case> ReadCases() { return ReadSampleCases(); }

inline std::vector<std::string> SplitTabs(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        size_t tab = text.find('\t', pos);
        out.push_back(text.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
        if (tab == std::string::npos) return out;
        pos = tab + 1;
    }
}

inline std::vector<std::string> FieldNames(int handle) {
    std::vector<std::string> names;
    int count = 0;
    EXPECT_EQ(Lib().stanGet_OutputFieldCount(handle, &count), 0);
    for (int f = 1; f <= count; ++f) {
        char name[31] = "";
        EXPECT_EQ(Lib().stanGet_OutputFieldNames(handle, f, name), 0);
        names.push_back(name);
    }
    return names;
}

// Standardises every case on the handle; the number of mismatches, with the
// first one described in firstDifference.
inline int RunCases(int handle, const std::vector<Case>& cases, const std::vector<std::string>& names,
                    std::string& firstDifference) {
    int failures = 0;
    for (const Case& c : cases) {
        char out[2048];
        int code = Lib().stanStan(handle, c.sInput.c_str(), out, sizeof out);
        std::vector<std::string> values = code == 0 ? SplitTabs(out) : std::vector<std::string>();
        for (size_t i = 0; i < names.size(); ++i) {
            auto want = c.mExpected.find(names[i]);
            std::string expected = want == c.mExpected.end() ? "" : want->second;
            std::string got = i < values.size() ? values[i] : "";
            if (code != 0 || got != expected) {
                if (failures++ == 0)
                    firstDifference = c.sInput + ": code " + std::to_string(code) + ", " + names[i] + "=" +
                                      got + " instead of " + expected;
                break;
            }
        }
    }
    return failures;
}

}  // namespace marreltest
