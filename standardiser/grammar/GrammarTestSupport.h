#pragma once

// Helpers of the grammar tests: reading small grammar texts, scratch
// folders and a scoped configuration file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "standardiser/grammar/Grammar.h"
#include "standardiser/grammar/GrammarReader.h"

struct GrammarResult {
  int iCode;
  std::string sExtra;
};

// Reads the text as the main grammar "t.grm" and ends the read.
inline GrammarResult ReadGrammarString(CGrammar& grammar, const std::string& text, int readFlag = 1,
                                       int debugFlags = 0) {
  GrammarReader reader(grammar);
  int rc = reader.BeginRead(readFlag, debugFlags);
  if (!rc) rc = reader.ReadGrammarText("t.grm", text.data(), text.size());
  if (!rc) rc = reader.EndRead();
  char extra[256];
  reader.GetExtraErrorInfo(extra, sizeof extra);
  return {rc, extra};
}

inline GrammarResult ReadGrammarPath(CGrammar& grammar, const std::string& path, int readFlag = 1,
                                     int debugFlags = 0) {
  GrammarReader reader(grammar);
  int rc = reader.BeginRead(readFlag, debugFlags);
  if (!rc) rc = reader.ReadGrammarFile(path.c_str(), false);
  if (!rc) rc = reader.EndRead();
  char extra[256];
  reader.GetExtraErrorInfo(extra, sizeof extra);
  return {rc, extra};
}

// A fresh scratch folder of the test's own.
inline std::string ScratchDir(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(CORVANE_TEST_TMP) / ("grammar_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// Points the configuration search at a file of the test's own (or at no file
// at all) and restores the environment and working directory afterwards.
class ScopedConfig {
 public:
  // content null: no configuration file anywhere.
  ScopedConfig(const std::string& name, const char* content) {
    mDir = ScratchDir("config_" + name);
    Save("CORVANE_CONFIG_FILE", mOldConfig, mHadConfig);
    Save("HOME", mOldHome, mHadHome);
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) mOldCwd = cwd;
    std::filesystem::create_directories(mDir + "/home");
    std::filesystem::create_directories(mDir + "/work");
    if (chdir((mDir + "/work").c_str()) != 0) ADD_FAILURE() << "chdir";
    setenv("HOME", (mDir + "/home").c_str(), 1);
    if (content) {
      WriteFile(mDir + "/config", content);
      setenv("CORVANE_CONFIG_FILE", (mDir + "/config").c_str(), 1);
    } else {
      unsetenv("CORVANE_CONFIG_FILE");
    }
  }
  ~ScopedConfig() {
    Restore("CORVANE_CONFIG_FILE", mOldConfig, mHadConfig);
    Restore("HOME", mOldHome, mHadHome);
    if (!mOldCwd.empty() && chdir(mOldCwd.c_str()) != 0) ADD_FAILURE() << "chdir back";
  }
  bool SystemFileExists() const { return std::filesystem::exists("/usr/etc/.corvane"); }

 private:
  std::string mDir, mOldConfig, mOldHome, mOldCwd;
  bool mHadConfig = false, mHadHome = false;

  static void Save(const char* name, std::string& value, bool& had) {
    const char* v = std::getenv(name);
    had = v != nullptr;
    if (v) value = v;
  }
  static void Restore(const char* name, const std::string& value, bool had) {
    if (had)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }
};
