#pragma once
// Shared by the tests of project files: each test reads its projects from its
// own scratch folder with its own configuration file, and gives the process
// its earlier configuration back when it ends. Header-only; tests only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/TestScratch.h"
#include "console/ProjectSettings.h"

class ProjectFileTestBase : public testing::Test {
  protected:
    void SetUp() override {
        const char* old = getenv("CORVANE_CONFIG_FILE");
        hadConfig = old != nullptr;
        if (old) oldConfig = old;
        Config("");
    }
    void TearDown() override {
        if (hadConfig) setenv("CORVANE_CONFIG_FILE", oldConfig.c_str(), 1);
        else unsetenv("CORVANE_CONFIG_FILE");
    }
    void Config(const std::string& text) {
        setenv("CORVANE_CONFIG_FILE", scratch.Write("corvane.cfg", text).c_str(), 1);
    }
    // Reads the text as the project p.ist (with the keyword file p.sta when
    // given): the code, with what went to standard error in err.
    int ReadProject(ProjectSettings& p, const std::string& ist, const char* sta = nullptr) {
        std::string path = scratch.Write("p.ist", ist);
        if (sta) scratch.Write("p.sta", sta);
        testing::internal::CaptureStderr();
        int code = ReadProjectFile(p, path);
        err = testing::internal::GetCapturedStderr();
        return code;
    }

    TestScratch scratch;
    std::string err;

  private:
    std::string oldConfig;
    bool hadConfig = false;
};
