// What killed builds leave beside a set, and the next run's clean-up.

#include "builder/frame/BuildStaging.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "builder/frame/BuilderTestSupport.h"
#include "common/files/SetCommit.h"

namespace {

// The id of a process that has ended.
long EndedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(BuildStaging, NamesCarryTheProcessThatMadeThem) {
    const struct {
        const char* name;
        bool inTmp;
        long pid;
    } cases[] = {
        {"batch.123", true, 123},         {"FictitiousStage.77", true, 77},    {"batch.12x", true, 0},
        {"batch.", true, 0},              {"other.5", true, 0},                {"batch.123", false, 0},
        {"LatLong.stage-123.qzg", false, 123}, {"Locality.stage-9", false, 9}, {"a.stage-.qzg", false, 0},
        {"a.stage-12x.qzg", false, 0},    {".stage-5", false, 0},              {"Out.txt.123.0.tmp", false, 123},
        {"Commit.journal.55.10.tmp", false, 55}, {"x.tmp", false, 0},          {"a.12.tmp", false, 0},
        {"a.b.1.tmp", false, 0},          {".1.2.tmp", false, 0},              {"Out.txt.123.0.tmp", true, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.pid, StagingNameProcess(c.name, c.inTmp)) << c.name;
}

// The next run first completes the commit that a killed build left, then
// removes the staging of builds no longer running, and nothing else.
TEST(BuildStaging, NextRunCompletesALeftCommitThenRemovesStaleStaging) {
    BuilderScratch scratch;
    const std::string dead = std::to_string(EndedProcess()), self = std::to_string(getpid());
    const char* const stale[] = {"LatLong.stage-D.qzg", "Grammars/Localities.stage-D.txt", "PAF.ver.D.3.tmp",
                                 "tmp/batch.D/Group.db", "tmp/FictitiousStage.D/LatLong.qzg"};
    // Other folders (shape files, raw data) are not the set's: their names stay.
    const char* const kept[] = {"Locality.db", "tmp/batch.S/Group.db", "Point.stage-S.cdb", "tmp/batch.txt",
                                "tmp/batch.D.txt", "Grammars/Own.txt", "shp/NSW.shp.gos.D.0.tmp"};
    auto named = [&](std::string name) {
        for (size_t at; (at = name.find(".D")) != std::string::npos || (at = name.find("-D")) != std::string::npos;)
            name.replace(at + 1, 1, dead);
        for (size_t at; (at = name.find(".S")) != std::string::npos || (at = name.find("-S")) != std::string::npos;)
            name.replace(at + 1, 1, self);
        return name;
    };
    for (const char* name : stale) scratch.Write(named(name), "stale");
    for (const char* name : kept) scratch.Write(named(name), "kept");
    // The killed build had written its record: the staged file it names is
    // put in place, not removed with the staging.
    scratch.Write(named("tmp/batch.D/Locality.db"), "new");
    scratch.Write("Commit.journal",
                  named("Corvane set commit 1\nM\ttmp/batch.D/Locality.db\tLocality.db\nF\ttmp/batch.D\nend\n"));
    ASSERT_EQ(0, PrepareBuildFolder(scratch.Dir()));
    EXPECT_EQ("new", TestScratch::ReadAll("Locality.db"));
    for (const char* name : stale) EXPECT_FALSE(std::filesystem::exists(named(name))) << named(name);
    for (const char* name : kept)
        if (std::string(name) != "Locality.db") {
            EXPECT_EQ("kept", TestScratch::ReadAll(named(name))) << named(name);
        }
    EXPECT_FALSE(std::filesystem::exists("Commit.journal"));

    // A record that cannot be completed stops the run: nothing is removed.
    scratch.Write(named("LatLong.stage-D.qzg"), "stale");
    scratch.Write("Commit.journal", "Corvane set commit 1\nM\t../out\tLocality.db\nend\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_SETCOMMIT_BAD_RECORD, PrepareBuildFolder(scratch.Dir()));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Commit.journal"));
    EXPECT_TRUE(std::filesystem::exists(named("LatLong.stage-D.qzg")));
}

}  // namespace
