#include "plugins/anz/plugin/GrammarTables.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/SampleSets.h"

#include "common/TestScratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// The release of the tables is the first line of Localities.txt; a grammar
// named with its folder finds its tables there.
TEST(GrammarTables, PafVersionOfTheTables) {
    TestScratch scratch;
    const std::string dir = scratch.Dir();
    EXPECT_EQ("", GrammarTablesPafVersion(dir));
    const struct {
        const char* text;
        const char* version;
    } cases[] = {
        {"# PAF Version 2010.1\n# This generated file contains all locality names\nSYDNEY\n", "2010.1"},
        {"# PAF Version 2024.3\r\n", "2024.3"},
        {"SYDNEY\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        WriteText(dir + "/Localities.txt", c.text);
        EXPECT_EQ(c.version, GrammarTablesPafVersion(dir)) << c.text;
    }
    EXPECT_EQ("/some/folder", GrammarDirectoryOf("/some/folder/_ArfGeocode.grm"));
}

// Tables of another release than the set are told of, with both versions;
// tables of the set's own release, or without a version, are not.
TEST(GrammarTables, TablesOfAnotherReleaseAreToldOf) {
    TestScratch scratch;
    const std::string setDir = scratch.Dir() + "/set", grammars = scratch.Dir() + "/grammars";
    std::filesystem::create_directories(grammars);
    arfset::Set set = samplesets::Australian();
    set.cycle = 2024;
    set.release = 3;
    arfset::Write(set, setDir);
    PafDb db;
    char error[256] = "";
    ASSERT_EQ(0, db.Open(setDir.c_str(), 1, error, sizeof error)) << error;
    const std::string grammar = grammars + "/_ArfGeocode.grm";

    WriteText(grammars + "/Localities.txt", "# PAF Version 2024.3\nSYDNEY\n");
    EXPECT_EQ("", CheckGrammarTablesRelease(db, grammar.c_str()));
    WriteText(grammars + "/Localities.txt", "SYDNEY\n");
    EXPECT_EQ("", CheckGrammarTablesRelease(db, grammar.c_str()));
    WriteText(grammars + "/Localities.txt", "# PAF Version 2010.1\nSYDNEY\n");
    const std::string told = CheckGrammarTablesRelease(db, grammar.c_str());
    EXPECT_NE(std::string::npos, told.find("PAF Version 2010.1")) << told;
    EXPECT_NE(std::string::npos, told.find("PAF Version 2024.3")) << told;
    EXPECT_NE(std::string::npos, told.find(grammars)) << told;
}
