#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/PafVersionFile.h"
#include "plugins/anz/plugin/PluginFrame.h"

#include "common/TestScratch.h"

#include <gtest/gtest.h>

#include <climits>

#include <string>

TEST(PafVersionFile, Keys) {
    PafVersionFile v;
    v.ParseText("pafcycle=12\r\nPafRelease=3\nPoints=12abc\nGroups=\nLocalities= 7\n# File sizes:\n"
                "# comment = with equals\nCRC-group.db=1A2B3C4D\nGroup.db=1048576\nCRC-Nothing.db=5\n"
                "ArfFormat=6\nSynonyms=1\nSynonyms=2\nDatabaseName=NZ CNAR \n");
    EXPECT_EQ(12, v.cycle);
    EXPECT_EQ(3, v.release);
    EXPECT_EQ(12, v.Points);
    EXPECT_EQ(0, v.Groups);
    EXPECT_EQ(7, v.Localities);
    EXPECT_EQ(2, v.Synonyms);  // the last value of a key given twice
    EXPECT_EQ(6, v.ArfFormat);
    EXPECT_EQ(0x1A2B3C4Du, v.fileCrcs[ArfGroupDb]);
    EXPECT_EQ(1048576, v.fileSizes[ArfGroupDb]);
    EXPECT_STREQ("NZ CNAR ", v.DatabaseName);
    EXPECT_EQ(DatabaseCnar, v.databaseKind);
    EXPECT_EQ(ERR_PAF_NOT_OPEN, v.status);  // parsing alone does not read a file

    struct Kind {
        const char* name;
        int kind;
        bool nz;
    };
    const Kind kinds[] = {
        {"", DatabaseAuPaf, false},          {"paf", DatabaseAuPaf, false},      {"GNAF 2024", DatabaseGnaf, false},
        {"gnaf", DatabaseOther, false},      {"CNAR", DatabaseCnar, false},      {"nz paf", DatabaseNzPaf, true},
        {"New Zealand PAF", DatabaseNzPaf, true}, {"NewZealandCNAR", DatabaseCnar, true}, {"NZ", DatabaseOther, true},
        {"NORWAY", DatabaseOther, false},
    };
    for (const Kind& k : kinds) {
        PafVersionFile f;
        f.ParseText(("DatabaseName=" + std::string(k.name) + "\n").c_str());
        EXPECT_EQ(k.kind, f.databaseKind) << k.name;
        EXPECT_EQ(k.nz, IsNzDatabaseName(f.DatabaseName)) << k.name;
    }
}

TEST(PafVersionFile, ReadsFilesAndReportsFailures) {
    TestScratch scratch;
    LogArfError(0, nullptr, nullptr);  // a failure an earlier test logged is forgotten
    PafVersionFile v;
    testing::internal::CaptureStderr();
    v.ReadVersionFile(scratch.Dir().c_str(), true);
    EXPECT_EQ(ERR_PAF_VERSION_OPEN, v.status);
    EXPECT_FALSE(v.OkToOpen());
    EXPECT_EQ("ARF error 628: cannot open PAF.ver. " + scratch.Dir() + "\n", testing::internal::GetCapturedStderr());

    // Only the first 4000 bytes count: a line cut there is taken as it stands.
    const std::string text = "Points=1\n" + std::string(3977, '#') + "\nLocalities=123456\n";
    scratch.Write("PAF.ver", text);
    v.ReadVersionFile(scratch.Dir().c_str(), false);
    EXPECT_EQ(0, v.status);
    EXPECT_EQ(1, v.Points);
    EXPECT_EQ(12, v.Localities);

    // A folder whose path, with the file's name, is longer than a path can be.
    const std::string deep(PATH_MAX, 'd');
    v.ReadVersionFile(deep.c_str(), false);
    EXPECT_EQ(ERR_PAF_PATH_TOO_LONG, v.status);
    v.Clear();
    EXPECT_EQ(ERR_PAF_NOT_OPEN, v.status);
}
