/*
 * Checks CheckGrammarName against a scratch tree where a grammar folder g and a working directory
 * cwd both hold an au.grm, so one relative name can mean two files. Each test writes its
 * configuration before the first call, because the grammar folder is looked up inside the call.
 * The fixture changes the working directory and the environment of the whole process, so TearDown
 * must undo both.
 */
#include "socketserver/GrammarNames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/TestScratch.h"

namespace {

class GrammarNamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch.Write("g/au.grm", "");
        scratch.Write("g/sub/nz.grm", "");
        scratch.Write("cwd/au.grm", "");
        // Saved before the change of directory, since TearDown goes back there.
        old = std::filesystem::current_path();
        std::filesystem::current_path(scratch.Path("cwd"));
    }
    void TearDown() override {
        std::filesystem::current_path(old);
        unsetenv("CORVANE_CONFIG_FILE");
    }
    void Configure(const std::string& text) {
        setenv("CORVANE_CONFIG_FILE", scratch.Write("corvane.cfg", text).c_str(), 1);
    }

    TestScratch scratch;
    std::filesystem::path old;
};

TEST_F(GrammarNamesTest, OnlyFilesOfTheGrammarFolder) {
    const std::string g = scratch.Path("g");
    // The trailing "/" must not matter: g + "/au.grm" is inside the folder, g itself and g +
    // "x/au.grm" are not.
    Configure("StanRt/GrammarPath=" + g + "/\n");
    struct Case {
        std::string name;
        int code;
        std::string safe;
    } cases[] = {
        {"", 0, ""},
        {"sub/nz.grm", 0, "sub/nz.grm"},
        {g + "/au.grm", 0, g + "/au.grm"},
        {g + "//sub/./nz.grm", 0, g + "//sub/./nz.grm"},
        // A file of the working directory would be found first: the folder's is meant.
        {"au.grm", 0, g + "/au.grm"},
        {"/etc/passwd", 74, ""},
        {g, 74, ""},
        {g + "x/au.grm", 74, ""},
        {"../cwd/au.grm", 74, ""},
        {"sub/../au.grm", 74, ""},
        {g + "/../cwd/au.grm", 74, ""},
    };
    for (const Case& c : cases) {
        std::string safe;
        EXPECT_EQ(CheckGrammarName(c.name.c_str(), safe), c.code) << c.name;
        // After a refusal safe still holds the refused name, so only accepted names are compared.
        if (c.code == 0) {
            EXPECT_EQ(safe, c.safe) << c.name;
        }
    }
}

TEST_F(GrammarNamesTest, WorkingDirectoryWithoutGrammarPath) {
    // Without GrammarPath the working directory is the folder, so g now lies outside it.
    Configure("StanRt/LogFile=/dev/null\n");
    std::string safe;
    EXPECT_EQ(CheckGrammarName("au.grm", safe), 0);
    EXPECT_EQ(safe, "au.grm");
    EXPECT_EQ(CheckGrammarName((scratch.Path("cwd") + "/au.grm").c_str(), safe), 0);
    EXPECT_EQ(CheckGrammarName((scratch.Path("g") + "/au.grm").c_str(), safe), 74);
}

}  // namespace
