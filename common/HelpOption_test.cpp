// The work folder of a program: made with its parents, or the program ends
// with a message and status 1 rather than on an exception.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/HelpOption.h"
#include "common/TestScratch.h"

namespace {

TEST(MakeWorkFolderOrExit, MakesTheFolderOrEndsWithAMessage) {
    TestScratch scratch;
    const std::string folder = scratch.Path("a/b");
    for (int twice = 0; twice < 2; ++twice) MakeWorkFolderOrExit("bin/x_bench", folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    scratch.Write("file", "x");
    const struct {
        std::string folder, reason;
    } refused[] = {
        {scratch.Path(std::string(300, 'n')), "File name too long"},
        {scratch.Path("file"), "Not a directory"},
        {scratch.Path("file/below"), "Not a directory"},
    };
    for (const auto& c : refused) {
        EXPECT_EXIT(MakeWorkFolderOrExit("bin/x_bench", c.folder), testing::ExitedWithCode(1),
                    "^x_bench: cannot make the work folder '" + c.folder + "': " + c.reason + "\n$")
            << c.folder;
    }
}

}  // namespace
