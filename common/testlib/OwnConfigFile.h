#pragma once

// A configuration file of a test's own (header-only; test programs only).

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/TestScratch.h"

// A configuration file of the test's own: while the object lives the working
// directory is an empty folder of the scratch (so no ".corvane" is found there)
// and CORVANE_CONFIG_FILE names the file that Write fills; both are restored
// when it goes.
class OwnConfigFile {
  public:
    explicit OwnConfigFile(const TestScratch& scratch) : scratch_(scratch), old_(std::filesystem::current_path()) {
        const char* config = getenv("CORVANE_CONFIG_FILE");
        hadConfig_ = config != nullptr;
        if (config) oldConfig_ = config;
        scratch_.Write("cwd/.keep", "");
        std::filesystem::current_path(scratch_.Path("cwd"));
    }
    ~OwnConfigFile() {
        std::filesystem::current_path(old_);
        if (hadConfig_) setenv("CORVANE_CONFIG_FILE", oldConfig_.c_str(), 1);
        else unsetenv("CORVANE_CONFIG_FILE");
    }
    OwnConfigFile(const OwnConfigFile&) = delete;
    OwnConfigFile& operator=(const OwnConfigFile&) = delete;

    // Writes the settings as the scratch's "corvane.cfg" and names it in
    // CORVANE_CONFIG_FILE; the file's path.
    std::string Write(const std::string& settings) const {
        std::string path = scratch_.Write("corvane.cfg", settings);
        setenv("CORVANE_CONFIG_FILE", path.c_str(), 1);
        return path;
    }

  private:
    const TestScratch& scratch_;
    std::filesystem::path old_;
    std::string oldConfig_;
    bool hadConfig_ = false;
};
