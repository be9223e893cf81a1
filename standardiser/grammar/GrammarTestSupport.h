#pragma once

// Helpers of the grammar tests: reading small grammar texts, scratch
// folders and a scoped configuration file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/TestScratch.h"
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

// One case of a table of grammar texts: the text, the code the read must give
// and, when it succeeds as expected, a check of the compiled grammar.
struct GrammarCase {
    std::string sGrammar;
    int iCode;
    std::function<void(const CGrammar&)> check;
};

// Reads prefix + each case's text and checks its code and grammar.
inline void RunGrammarCases(const GrammarCase* cases, size_t count, const std::string& prefix = "") {
    for (size_t i = 0; i < count; ++i) {
        const GrammarCase& c = cases[i];
        CGrammar g;
        GrammarResult r = ReadGrammarString(g, prefix + c.sGrammar);
        EXPECT_EQ(c.iCode, r.iCode) << c.sGrammar << "\n" << r.sExtra;
        if (c.check && r.iCode == c.iCode) {
            SCOPED_TRACE(c.sGrammar);
            c.check(g);
        }
    }
}

// The commands from the index on, one line each: the type's name and the
// operands as "TYPE value", without the trailing unused (NONE -1) ones.
inline std::string CommandList(const CGrammar& grammar, size_t from = 0) {
    std::string out;
    for (size_t i = from; i < grammar.vCommands.size(); ++i) {
        const Command& c = grammar.vCommands[i];
        int used = 4;
        while (used > 0 && c.aOperands[used - 1].iType == Operand::NONE && c.aOperands[used - 1].iValue == -1)
            --used;
        out += CommandTypeName(c.iType);
        for (int k = 0; k < used; ++k) {
            out += k ? ", " : " ";
            out += OperandTypeName(c.aOperands[k].iType);
            out += " " + std::to_string(c.aOperands[k].iValue);
        }
        out += "\n";
    }
    return out;
}

// What the writer writes to a file, as text.
template <typename Writer>
std::string CaptureFile(Writer writer) {
    FILE* f = std::tmpfile();
    if (!f) return "(no temporary file)";
    writer(f);
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// A fresh scratch folder of the test's own.
inline std::string ScratchDir(const std::string& name) {
    return FreshScratchDir("grammar_" + name);
}

inline void WriteFile(const std::string& path, const std::string& content) {
    WriteBytes(path, content);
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
