#include "builder/frame/OutputStage.h"

#include <gtest/gtest.h>

#include <string>

#include "builder/frame/BuilderTestSupport.h"

namespace {

void WriteThrough(const std::string& target, const std::string& bytes) {
    WriteBytes(OutputStage::WritePath(target), bytes);
    ASSERT_EQ(0, OutputStage::Finish(target));
}

}  // namespace

TEST(OutputStage, HeldFilesWaitUntilCommitAndGoOnAbandon) {
    BuilderScratch dir;
    WriteBytes("a.qzdb", "old a");
    WriteBytes("gone.tin", "old index");

    OutputStage::Begin();
    WriteThrough("a.qzdb", "new a");
    WriteThrough("b.qzdb", "new b");
    OutputStage::Remove("gone.tin");
    // Readers of the build see its files; the set on disk is untouched.
    EXPECT_EQ("new a", TestScratch::ReadAll(OutputStage::ReadPath("a.qzdb")));
    EXPECT_EQ("", OutputStage::ReadPath("gone.tin"));
    EXPECT_EQ("old a", TestScratch::ReadAll("a.qzdb"));
    OutputStage::Abandon();
    EXPECT_EQ((std::vector<std::string>{"a.qzdb", "gone.tin", "tmp"}), FolderNames("."));

    OutputStage::Begin();
    WriteThrough("a.qzdb", "new a");
    WriteThrough("b.qzdb", "new b");
    OutputStage::Remove("gone.tin");
    EXPECT_EQ(0, OutputStage::Commit());
    EXPECT_EQ((std::vector<std::string>{"a.qzdb", "b.qzdb", "tmp"}), FolderNames("."));
    EXPECT_EQ("new a", TestScratch::ReadAll("a.qzdb"));
    EXPECT_FALSE(OutputStage::Holding());
}

TEST(OutputStage, OutsideABuildFilesGoInPlaceAtOnce) {
    BuilderScratch dir;
    OutputStage::Abandon();
    WriteThrough("x.hin", "one");
    EXPECT_EQ("one", TestScratch::ReadAll("x.hin"));
    EXPECT_EQ("x.hin", OutputStage::ReadPath("x.hin"));
    WriteBytes(OutputStage::WritePath("x.hin"), "half");
    OutputStage::Discard("x.hin");
    EXPECT_EQ("one", TestScratch::ReadAll("x.hin"));
    OutputStage::Remove("x.hin");
    EXPECT_EQ((std::vector<std::string>{"tmp"}), FolderNames("."));
}
