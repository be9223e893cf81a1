// A target replaced whole or not at all; temporary files of open writers removed at once on request.

#include "common/files/ReplacingFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/TestScratch.h"

namespace {

TEST(ReplacingFile, RemoveAllTemporaryTakesOnlyOpenWritersFiles) {
    TestScratch scratch;
    const std::string kept = scratch.Write("kept.txt", "old");
    ReplacingFile open1, open2, committed, abandoned;
    ASSERT_TRUE(open1.Open(kept));
    ASSERT_TRUE(open2.Open(scratch.Path("new.txt")));
    ASSERT_TRUE(committed.Open(scratch.Path("done.txt")));
    ASSERT_TRUE(abandoned.Open(scratch.Path("dropped.txt")));
    fputs("new", open1.f());
    fputs("done", committed.f());
    ASSERT_TRUE(committed.Commit());
    abandoned.Abandon();
    const std::string temp1 = open1.TempPath(), temp2 = open2.TempPath();
    EXPECT_TRUE(std::filesystem::exists(temp1));

    ReplacingFile::RemoveAllTemporary();
    EXPECT_FALSE(std::filesystem::exists(temp1));
    EXPECT_FALSE(std::filesystem::exists(temp2));
    EXPECT_EQ(TestScratch::ReadAll(kept), "old");
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("done.txt")), "done");
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("new.txt")));
    // A writer whose file went fails its commit and leaves the target as it was.
    EXPECT_FALSE(open1.Commit());
    EXPECT_EQ(TestScratch::ReadAll(kept), "old");

    // Writers opened afterwards work as before.
    ReplacingFile later;
    ASSERT_TRUE(later.Open(kept));
    fputs("later", later.f());
    ASSERT_TRUE(later.Commit());
    EXPECT_EQ(TestScratch::ReadAll(kept), "later");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path(".")), {}), 2);
}

}  // namespace
