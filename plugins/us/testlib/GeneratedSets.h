#pragma once

// Generated reference sets of the tests of the US and UK plug-ins: a set made
// on first use in a folder of its own (named with the process id) and removed
// at exit; a configuration file of the process that names sets for
// libwendle; and libwendle, loaded by name once a process.

#include "bindings/paflib/PafLibWrapper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace settest {

class GeneratedSet {
  public:
    GeneratedSet(const std::string& name, const std::function<int(const std::string&, std::string&)>& generate)
        : sDir(std::string(CORVANE_TEST_TMP) + "/" + name + "_" + std::to_string(getpid())) {
        std::filesystem::remove_all(sDir);
        std::string error;
        EXPECT_EQ(0, generate(sDir, error)) << error;
    }
    ~GeneratedSet() {
        std::error_code ec;
        std::filesystem::remove_all(sDir, ec);
    }
    GeneratedSet(const GeneratedSet&) = delete;
    GeneratedSet& operator=(const GeneratedSet&) = delete;
    const std::string& Dir() const { return sDir; }

  private:
    std::string sDir;
};

// A file of the process, removed at exit.
class ProcessFile {
  public:
    explicit ProcessFile(const std::string& path) : sPath(path) {}
    ~ProcessFile() {
        std::error_code ec;
        std::filesystem::remove_all(sPath, ec);
    }
    const std::string& Path() const { return sPath; }

  private:
    std::string sPath;
};

// Writes the process's configuration file and points the process at it.
inline void UseConfig(const std::string& name, const std::string& text) {
    static const ProcessFile file(std::string(CORVANE_TEST_TMP) + "/" + name + "_" + std::to_string(getpid()) + ".cfg");
    std::ofstream(file.Path(), std::ios::trunc) << text;
    setenv("CORVANE_CONFIG_FILE", file.Path().c_str(), 1);
}

// libwendle, loaded once a process after the configuration is in place.
inline PafLibWrapper& LoadedWendle(const std::function<void()>& configure) {
    static PafLibWrapper* lib = [&configure] {
        configure();
        auto* wrapper = new PafLibWrapper;
        char error[256] = "";
        EXPECT_EQ(0, wrapper->Load(error)) << error;
        return wrapper;
    }();
    return *lib;
}

}  // namespace settest
