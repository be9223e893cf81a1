#pragma once

// Test helpers of the builder: a scratch folder that is also the working
// directory (the builder writes into the current directory and "tmp"),
// console answers fed from a text, and the lines of a file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "builder/frame/Console.h"
#include "common/TestScratch.h"

// The scratch folder of the test as the working directory, with "tmp" in it.
class BuilderScratch : public TestScratch {
  public:
    explicit BuilderScratch(bool withTmp = true) {
        char here[4096];
        sOld = getcwd(here, sizeof here) ? here : ".";
        EXPECT_EQ(0, chdir(Dir().c_str()));
        if (withTmp) std::filesystem::create_directories(Path("tmp"));
    }
    ~BuilderScratch() { (void)!chdir(sOld.c_str()); }

  private:
    std::string sOld;
};

// Answers for the console prompts, read as if typed.
class ConsoleAnswers {
  public:
    explicit ConsoleAnswers(const std::string& text) : sText(text) {
        pFile = fmemopen(sText.empty() ? nullptr : sText.data(), sText.size(), "r");
        if (!pFile) pFile = fopen("/dev/null", "r");
        SetConsoleInput(pFile);
    }
    ~ConsoleAnswers() {
        SetConsoleInput(nullptr);
        fclose(pFile);
    }

  private:
    std::string sText;
    FILE* pFile;
};

// Calls take with every line of a file, without its line end (LF or CR LF).
inline void ForEachFileLine(const std::string& path, const std::function<void(const std::string&)>& take) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        take(line);
    }
}
