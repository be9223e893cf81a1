#include "builder/gen/RawPafGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/TestScratch.h"

namespace {

const char* const kFiles[] = {"CODE.DAT",    "LOCALITY.DAT", "SYNONYM.DAT", "BORDERING_LOCALITY.DAT",
                              "GROUP.DAT",   "STREET_ALTERNATE.DAT", "POINT.DAT", "BLDG_PROP_NAME.DAT"};

std::string Command(const std::string& arguments) {
    return std::string(CORVANE_RAWPAFGEN_PATH) + " " + arguments + " >/dev/null 2>&1";
}

TEST(RawPafGeneratorTest, TheSameSeedGivesTheSameBytes) {
    TestScratch scratch;
    ASSERT_EQ(0, system(Command("-n 3000 -s 42 -c 2011 -r 4 " + scratch.Path("a")).c_str()));
    ASSERT_EQ(0, system(Command("-n 3000 -s 42 -c 2011 -r 4 " + scratch.Path("b")).c_str()));
    ASSERT_EQ(0, system(Command("-n 3000 -s 43 -c 2011 -r 4 " + scratch.Path("c")).c_str()));
    for (const char* file : kFiles) {
        std::string name = std::string("/PAF_V2011-4_") + file;
        std::string a = TestScratch::ReadAll(scratch.Path("a") + name);
        EXPECT_FALSE(a.empty()) << file;
        EXPECT_EQ(a, TestScratch::ReadAll(scratch.Path("b") + name)) << file;
    }
    EXPECT_NE(TestScratch::ReadAll(scratch.Path("a") + "/PAF_V2011-4_POINT.DAT"),
              TestScratch::ReadAll(scratch.Path("c") + "/PAF_V2011-4_POINT.DAT"));
    EXPECT_NE(0, system(Command("-n 10 " + scratch.Path("d")).c_str()));  // no seed
    EXPECT_NE(0, system(Command("-n x -s 1 " + scratch.Path("d")).c_str()));
}

}  // namespace
