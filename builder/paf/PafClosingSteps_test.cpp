/*
 * Runs the closing steps against small databases built in a scratch directory and compares the
 * files and console text they leave. One test covers the fixed-length copies, including a record
 * that is too long; the other covers the shipping list and a version file made without questions.
 */
#include "builder/paf/PafClosingSteps.h"

#include <gtest/gtest.h>

#include "builder/frame/BuilderTestSupport.h"
#include "datafiles/VBase.h"

namespace {

// An ASSERT in this helper leaves only the helper, not the test that called it.
void MakeDatabase(const char* name, const std::vector<std::string>& records) {
    VBase db;
    ASSERT_EQ(0, db.Open(name, VBase::create));
    for (const std::string& r : records) ASSERT_EQ(0, db.AddRec(r.data(), static_cast<unsigned>(r.size())));
    db.Close();
}

TEST(PafClosingStepsTest, FixedLengthCopiesPadOrRefuse) {
    BuilderScratch scratch;
    MakeDatabase("Altern", {std::string(12, 'a'), std::string(30, 'b'), std::string(5, 'c')});
    MakeDatabase("Synonym", {});
    MakeDatabase("Locality", {"x", std::string(31, 'y')});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The second Locality record has 31 bytes, one over the limit, so the run stops there. Group
    // is never opened, which is why no such database exists yet.
    EXPECT_EQ(-21, CreateFixedLengthPaf());
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // Short records are filled with zeros to 30 bytes: 12 + 18, then 30 + 0, then 5 + 25.
    EXPECT_EQ(std::string(12, 'a') + std::string(18, '\0') + std::string(30, 'b') + std::string(5, 'c') +
                  std::string(25, '\0'),
              TestScratch::ReadAll("Altern"));
    EXPECT_EQ("", TestScratch::ReadAll("Synonym"));
    EXPECT_EQ("3 records written to Altern\n0 records written to Synonym\nERROR: Record number 2 is too long (31).\n",
              out);

    MakeDatabase("Locality", {"x"});
    MakeDatabase("Group", {"g"});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // With the long record gone all four copies succeed, and the code now comes from the points
    // step.
    EXPECT_EQ(-32, CreateFixedLengthPaf());
    testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Update needed."));
}

TEST(PafClosingStepsTest, ReadMeAndBatchVersionFile) {
    BuilderScratch scratch;
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, CreateReadMe());
    std::string text = TestScratch::ReadAll("tmp/ReadMe.txt");
    EXPECT_EQ(0u, text.find("The following files must be shipped:\nAltern.db\n"));
    EXPECT_NE(std::string::npos, text.find("Synonym.p\n(Total of 18 files)\n\n"));
    EXPECT_NE(std::string::npos, text.find("Locality.tin (Locality.in2 )\nStreet.tin (Group.in1 )\n(Total of 2 files)\n"));
    // The searched text is 20 characters long, so this shows that the last list ends the file.
    EXPECT_EQ(text.size() - 20, text.rfind("(Total of 7 files)\n\n"));

    MakeDatabase("Locality", {"l"});
    MakeDatabase("Group", {"g"});
    MakeDatabase("Synonym", {});
    // The record counts differ so that the Localities, Synonyms, Groups and Points lines can be
    // checked against them.
    MakeDatabase("Point", {"p", "q"});
    PafFormatSettings settings;
    settings.Cycle = 2012;
    settings.Release = 2;
    settings.MoreLocalities = 2;
    ASSERT_EQ(0, CreatePafVersionFile(settings));
    testing::internal::GetCapturedStderr();
    std::string ver = TestScratch::ReadAll("PAF.ver");
    EXPECT_EQ(0u, ver.find("PAF Version 2012.2\n\nPafCycle=2012\nPafRelease=2\nLocalities=1\nSynonyms=0\nGroups=1\n"
                           "Points=2\nArfId=1\n\n# File sizes:\n"))
        << ver;
}

}  // namespace
