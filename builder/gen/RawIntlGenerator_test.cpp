/*
 * Runs the raw international address generator as a separate program and checks the files it
 * leaves in a scratch directory. Two runs with equal arguments must match byte for byte; a third
 * with another seed and without the optional switches must differ and leave out the synonym parts.
 */
#include "builder/gen/RawIntlGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/TestScratch.h"

namespace {

// The redirect keeps the tool's messages out of the test log, so just the exit status from
// system() tells a failed run from a good one.
std::string Command(const std::string& arguments) {
    return std::string(CORVANE_RAWINTLGEN_PATH) + " " + arguments + " >/dev/null 2>&1";
}

}  // namespace

TEST(RawIntlGenerator, TheSameArgumentsGiveTheSameBytes) {
    TestScratch scratch;
    ASSERT_EQ(0, system(Command("-n 2000 -s 9 --synonyms --bad " + scratch.Path("a")).c_str()));
    ASSERT_EQ(0, system(Command("-n 2000 -s 9 --synonyms --bad " + scratch.Path("b")).c_str()));
    ASSERT_EQ(0, system(Command("-n 2000 -s 10 " + scratch.Path("c")).c_str()));
    for (const char* file : {kIntlAddressFile, kIntlSynonymFile, kIntlSpecFile}) {
        std::string a = TestScratch::ReadAll(scratch.Path("a") + "/" + file);
        EXPECT_FALSE(a.empty()) << file;
        EXPECT_EQ(a, TestScratch::ReadAll(scratch.Path("b") + "/" + file)) << file;
    }
    std::string bad = TestScratch::ReadAll(scratch.Path("a") + "/" + kIntlAddressFile);
    EXPECT_NE('\n', bad.back());  // the last line has no line end
    EXPECT_NE(std::string::npos, bad.find(std::string(100000, 'x') + "\n"));
    std::string good = TestScratch::ReadAll(scratch.Path("c") + "/" + kIntlAddressFile);
    EXPECT_NE(good, bad);
    EXPECT_EQ('\n', good.back());
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("c") + "/" + kIntlSynonymFile));
    EXPECT_EQ(std::string::npos, TestScratch::ReadAll(scratch.Path("c") + "/" + kIntlSpecFile).find("Synonym"));
    EXPECT_NE(0, system(Command("-n 10 " + scratch.Path("d")).c_str()));  // no seed
    EXPECT_NE(0, system(Command("-n 0 -s 1 " + scratch.Path("d")).c_str()));
}
