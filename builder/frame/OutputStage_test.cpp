/*
 * Checks OutputStage against a scratch folder, through the names it hands out and the files left
 * on disk. WriteThrough plays the part of a writer, and the tests then compare contents and whole
 * folder listings, so a leftover temporary file or commit record fails them just as a missing
 * target does. The hold belongs to the process, not to a test, so each test has to end with none
 * held.
 */
#include "builder/frame/OutputStage.h"

#include <gtest/gtest.h>

#include <string>

#include "builder/frame/BuilderTestSupport.h"

namespace {

// Finish returning 0 does not mean the target has changed: inside a held build the bytes are still
// under the temporary name.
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
    // An empty name tells a reader of the build that the file is going, although gone.tin is still
    // on disk until Commit.
    EXPECT_EQ("", OutputStage::ReadPath("gone.tin"));
    EXPECT_EQ("old a", TestScratch::ReadAll("a.qzdb"));
    OutputStage::Abandon();
    // b.qzdb had no earlier version, so after Abandon it must be absent, not empty.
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
    // Ends a hold that earlier code in this process may have left; with one in force the writes
    // below would wait.
    OutputStage::Abandon();
    WriteThrough("x.hin", "one");
    EXPECT_EQ("one", TestScratch::ReadAll("x.hin"));
    EXPECT_EQ("x.hin", OutputStage::ReadPath("x.hin"));
    // Written but never finished, so Discard must drop it without touching the target.
    WriteBytes(OutputStage::WritePath("x.hin"), "half");
    OutputStage::Discard("x.hin");
    EXPECT_EQ("one", TestScratch::ReadAll("x.hin"));
    OutputStage::Remove("x.hin");
    EXPECT_EQ((std::vector<std::string>{"tmp"}), FolderNames("."));
}

// A build held inside another joins it: only the outermost commit puts the
// files in place (one commit record, gone after it), and an abandon at any
// depth ends the hold. A step set apart builds and commits on its own.
TEST(OutputStage, NestedHoldsJoinAndStepsApartCommitAlone) {
    BuilderScratch dir;
    WriteBytes("a.qzg", "old a");
    std::filesystem::create_directories("Grammars");
    OutputStage::Begin();
    WriteThrough("a.qzg", "new a");
    {
        OutputStage::Hold inner;
        WriteThrough("Grammars/a.grm", "new grammar");
        // The outer Begin still holds, so this commit succeeds without putting anything in place.
        EXPECT_EQ(0, inner.End(0));
    }
    EXPECT_TRUE(OutputStage::Holding());
    EXPECT_EQ("old a", TestScratch::ReadAll("a.qzg"));
    EXPECT_EQ("new a", TestScratch::ReadAll(OutputStage::ReadBase("a", ".qzg") + ".qzg"));
    {
        OutputStage::Apart apart;
        EXPECT_FALSE(OutputStage::Holding());
        WriteThrough("b.hin", "b at once");
        EXPECT_EQ("b at once", TestScratch::ReadAll("b.hin"));
    }
    EXPECT_TRUE(OutputStage::Holding());
    EXPECT_EQ(0, OutputStage::Commit());
    EXPECT_FALSE(OutputStage::Holding());
    EXPECT_EQ("new a", TestScratch::ReadAll("a.qzg"));
    EXPECT_EQ("new grammar", TestScratch::ReadAll("Grammars/a.grm"));
    EXPECT_EQ((std::vector<std::string>{"Grammars", "a.qzg", "b.hin", "tmp"}), FolderNames("."));
    EXPECT_EQ((std::vector<std::string>{"a.grm"}), FolderNames("Grammars"));

    OutputStage::Begin();
    WriteThrough("a.qzg", "newer a");
    {
        OutputStage::Hold inner;
        WriteThrough("c.tin", "c");
        // The code 7 comes back unchanged, and the abandon drops the outer build's a.qzg as well
        // as c.tin.
        EXPECT_EQ(7, inner.End(7));
    }
    EXPECT_FALSE(OutputStage::Holding());
    EXPECT_EQ(0, OutputStage::Commit());  // nothing left to commit
    EXPECT_EQ("new a", TestScratch::ReadAll("a.qzg"));
    EXPECT_EQ((std::vector<std::string>{"Grammars", "a.qzg", "b.hin", "tmp"}), FolderNames("."));
}
