/*
 * Runs the settings questions, the text and comparison helpers and the temporary-file functions
 * against a scratch directory. ConsoleAnswers supplies the typed lines in the order the prompts
 * read them, so a change to the order of questions shifts each later answer. Prompts go to stderr,
 * which is captured and searched, while logged errors are read back from tmp/FormatArf.log.
 */
#include "builder/paf/PafFormatSettings.h"

#include <gtest/gtest.h>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/FileHelpers.h"
#include "common/Portability.h"

namespace {

TEST(PafFormatSettingsTest, RawFilesFromTheAnswers) {
    BuilderScratch scratch(false);
    testing::internal::CaptureStderr();
    {
        // Empty directory answer: the current directory; empty release: 0; code file missing: go on.
        ConsoleAnswers answers("\n\n2010\n\nn\n");
        PafFormatSettings settings;
        // The second blank line answers the cycle question, which repeats until it gets text, so
        // 2010 is taken on the second try.
        settings.AskRawFiles();
        EXPECT_EQ("./", settings.RawDirectory);
        EXPECT_EQ("./PAF_V2010-0_CODE.DAT", settings.CodeFile);
        EXPECT_EQ("./PAF_V2010-0_BORDERING_LOCALITY.DAT", settings.BorderFile);
    }
    {
        // An empty file is enough, because AskRawFiles tests only that the code file exists.
        scratch.Write("data/PAF_V2009-3_CODE.DAT", "");
        ConsoleAnswers answers("2009\n3\n");
        PafFormatSettings settings;
        // A preset directory skips the directory question, so the answers hold just cycle and
        // release.
        settings.RawDirectory = "data";
        settings.AskRawFiles();
        EXPECT_EQ("data/", settings.RawDirectory);
        EXPECT_EQ("data/PAF_V2009-3_STREET_ALTERNATE.DAT", settings.AlternFile);
    }
    {
        // Not found, re-entered: the directory is asked again.
        ConsoleAnswers answers("2009\n3\ny\ndata/\n2009\n3\n");
        PafFormatSettings settings;
        settings.RawDirectory = "elsewhere";
        settings.AskRawFiles();
        EXPECT_EQ("data/PAF_V2009-3_POINT.DAT", settings.PointFile);
    }
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("\nUsing current directory.\n"));
    EXPECT_NE(std::string::npos, out.find("Raw PAF file not found: 'elsewhere/PAF_V2009-3_CODE.DAT'\n"));
    // The work directory is made before the first question.
    EXPECT_TRUE(DirectoryExists_("tmp"));
}

TEST(PafFormatSettingsDeathTest, EndOfInputAtTheCycleQuestionCancels) {
    BuilderScratch scratch;
    // "data" answers the directory question, two blank lines repeat the cycle question, and then
    // the input ends. An exit status keeps eight bits, so -123 is seen as 133.
    EXPECT_EXIT(
        {
            ConsoleAnswers answers("data\n\n\n");
            PafFormatSettings settings;
            settings.AskRawFiles();
        },
        testing::ExitedWithCode(-123 & 0xFF), "Program Cancelled");
}

TEST(PafFormatSettingsTest, SmallHelpers) {
    char zeros[] = "00012345", allZeros[] = "00000000";
    EXPECT_STREQ("12345", StripLeadingZeros(zeros));
    EXPECT_STREQ("", StripLeadingZeros(allZeros));
    // Runs of four, two and one blanks all end as one: the first takes three replacements, the
    // second one, the last none.
    char blanks[64] = "A    B  C D";
    ReplaceAll(blanks, "  ", " ");
    EXPECT_STREQ("A B C D", blanks);
    // Each replacement adds a character, so the text grows from 5 to 7 within the 64-byte buffer.
    char grow[64] = "a-b-c";
    ReplaceAll(grow, "-", "+x");
    EXPECT_STREQ("a+xb+xc", grow);
    char copy[4];
    CopyAndTerminate(copy, "ABCDEF", 3);
    EXPECT_STREQ("ABC", copy);

    BuilderScratch scratch;
    PafFormatSettings settings;
    testing::internal::CaptureStderr();
    // MoreLocalities is still 0 here, which logs the error and falls back to 2.
    EXPECT_EQ(2, settings.LocalityNumberWidth());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("ERROR: MoreLocalities option not set\n", TestScratch::ReadAll("tmp/FormatArf.log"));
    settings.MoreLocalities = 1;
    EXPECT_EQ(3, settings.LocalityNumberWidth());

    int a = -5, b = 3;
    EXPECT_EQ(-1, CompareInt(&a, &b));
    // The first four bytes would order x after y, so a negative result proves that they are
    // skipped. The difference sits in the third byte after them, which memcmp4_2 does not reach.
    unsigned char x[7] = {9, 9, 9, 9, 1, 2, 3}, y[7] = {0, 0, 0, 0, 1, 2, 4};
    EXPECT_LT(memcmp4_3(x, y), 0);
    EXPECT_EQ(0, memcmp4_2(x, y));
}

TEST(PafFormatSettingsTest, DeletingAMissingTemporaryFileIsLogged) {
    BuilderScratch scratch;
    testing::internal::CaptureStderr();
    EXPECT_NE(0, DeleteTempFile("tmp/none.txt", false));
    scratch.Write("tmp/some.txt", "x");
    {
        // The first answer keeps the file and still returns 0, so a refusal does not count as a
        // failure; the second deletes it.
        ConsoleAnswers answers("n\ny\n");
        EXPECT_EQ(0, DeleteTempFile("tmp/some.txt", true));
        EXPECT_TRUE(FileExists_("tmp/some.txt"));
        EXPECT_EQ(0, DeleteTempFile("tmp/some.txt", true));
        EXPECT_FALSE(FileExists_("tmp/some.txt"));
    }
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("Deleting temporary file 'tmp/none.txt'.\n"));
    EXPECT_NE(std::string::npos, out.find("Delete temporary file 'tmp/some.txt' (y/n)?"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("tmp/FormatArf.log").find("ERROR: deleting \"tmp/none.txt\".\n"));

    scratch.Write("a.txt", "one\n");
    scratch.Write("b.txt", "two\n");
    EXPECT_EQ(0, AppendFile("a.txt", "b.txt"));
    EXPECT_EQ("one\ntwo\n", TestScratch::ReadAll("a.txt"));
}

}  // namespace
