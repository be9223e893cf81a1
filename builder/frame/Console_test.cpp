/*
 * Drives the console prompts with scripted answers and checks both the values they leave and the
 * messages they print, then does the same for the file helpers and the log. ConsoleAnswers
 * replaces the input stream for the length of a block, and BuilderScratch makes a scratch folder
 * the working directory, so relative names are found there. Standard error is captured around
 * calls that print, and has to be fetched before the next capture starts.
 */
#include "builder/frame/Console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/FileHelpers.h"
#include "common/Portability.h"

namespace {

TEST(ConsoleTest, YesNoAnswersAndTheirDefault) {
    struct {
        const char* answer;
        bool def;
        // Most rows expect the opposite of their default, so the answer itself must have decided.
        // The empty line and "x" show the default coming back, and the last row has a CR LF line
        // end.
        bool expected;
    } cases[] = {{"nope\n", true, false}, {"\n", true, true}, {"Yes\n", false, true},
                 {"x\n", false, false},   {"N\r\n", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ConsoleAnswers answers(c.answer);
        EXPECT_EQ(c.expected, GetYesNo(c.def));
    }
}

// The statement runs in a child process, so the exit does not end the test program. The default of
// true must not be used at the end of input. The expected status is the low byte of -123, which is
// 133.
TEST(ConsoleDeathTest, EndOfInputAtAYesNoQuestionCancelsTheProgram) {
    EXPECT_EXIT(
        {
            ConsoleAnswers answers("");
            GetYesNo(true);
        },
        testing::ExitedWithCode(-123 & 0xFF), "\nProgram Cancelled\n");
}

TEST(ConsoleTest, PromptsKeepRefuseAndReplaceValues) {
    testing::internal::CaptureStderr();
    {
        // With 8 bytes the first line just fits. The second call refuses the 8 characters of the
        // next line and takes "ab" in the same call. The third finds no more input, returns false
        // and leaves "ab" in place.
        ConsoleAnswers answers("1234567\n12345678\nab\n");
        char buffer[8] = "old";
        EXPECT_TRUE(PromptString("Name", buffer, sizeof buffer));
        EXPECT_STREQ("1234567", buffer);
        EXPECT_TRUE(PromptString("Name", buffer, sizeof buffer));
        EXPECT_STREQ("ab", buffer);
        EXPECT_FALSE(PromptString("Name", buffer, sizeof buffer));
        EXPECT_STREQ("ab", buffer);
    }
    {
        // The first call trims the blanks and takes 5. The second refuses "5x" as no number and 11
        // as above 10, then keeps 5 on the empty line.
        ConsoleAnswers answers("  5  \n5x\n11\n\n");
        int value = 1;
        EXPECT_TRUE(PromptInt("Count", value, 1, 10));
        EXPECT_EQ(5, value);
        EXPECT_TRUE(PromptInt("Count", value, 1, 10));  // refused twice, then kept
        EXPECT_EQ(5, value);
    }
    {
        ConsoleAnswers answers("maybe\nno\n");
        // Starts as true, so the false below can come only from "no"; "maybe" is refused first.
        bool value = true;
        EXPECT_TRUE(PromptYesNo("Sure?", value));
        EXPECT_FALSE(value);
    }
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("Name [old]:"));
    EXPECT_NE(std::string::npos, out.find("Response entered is too long. Maximum length is 7\nPlease re-enter:"));
    size_t first = out.find("Invalid reponse. Re-enter:\n");
    ASSERT_NE(std::string::npos, first);
    // Searching on from just after the first hit proves that two answers were refused.
    EXPECT_NE(std::string::npos, out.find("Invalid reponse. Re-enter:\n", first + 1));
    EXPECT_NE(std::string::npos, out.find("Please enter Yes or No.\n"));
}

TEST(ConsoleTest, CharacterPromptTakesCodesAndCharacters) {
    // The value starts as 'x', which the empty answer must keep. "0" appears twice because its
    // meaning depends on whether a value is required, and "ab" is refused as neither a code nor a
    // single character.
    struct {
        const char* answer;
        bool required;
        char expected;
    } cases[] = {{"9\n", true, '\t'}, {",\n", true, ','}, {"44\n", true, ','}, {"0\n", true, '0'},
                 {"0\n", false, 0},   {" \n", true, ' '}, {"\n", true, 'x'},  {"ab\n;\n", true, ';'}};
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ConsoleAnswers answers(c.answer);
        char value = 'x';
        EXPECT_TRUE(PromptChar("Delimiter", value, c.required));
        EXPECT_EQ(c.expected, value);
    }
    testing::internal::GetCapturedStderr();
}

TEST(ConsoleTest, ChooseFileByNumberOrName) {
    BuilderScratch scratch(false);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) scratch.Write(name, "x");
    // The expected second name is taken from the listing itself, so the test does not rest on the
    // order in which Dir_ returns the files.
    char** names = Dir_("./*.txt");
    ASSERT_NE(nullptr, names);
    std::string second = names[1];
    FreeArray_(names);
    testing::internal::CaptureStderr();
    {
        // 2 is inside the list of three, 4 is outside it and comes back as a name, and the empty
        // line chooses nothing.
        ConsoleAnswers answers("2\n4\n\n");
        EXPECT_EQ(second, ChooseFile("file", "*.txt"));
        EXPECT_EQ("4", ChooseFile("file", "*.txt"));
        EXPECT_EQ("", ChooseFile("file", "*.txt"));
    }
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("Please enter the number or name of the file:"));
}

TEST(ConsoleTest, DataSourceSpecFromTheFirstLineOfItsFile) {
    BuilderScratch scratch(false);
    // One name is quoted and the others have blanks around them; all three must come out bare.
    scratch.Write("data.csv", "\"Id\",Name , Postcode\n1,A,2000\n");
    DataSourceSpec spec;
    bool exists = false;
    testing::internal::CaptureStderr();
    {
        // File name, delimited, comma as 44, double quote as 34, names on the first line. There is
        // no answer for the field count or the names: had they been asked, the input would have
        // ended and the call returned false.
        ConsoleAnswers answers("data.csv\ny\n44\n34\ny\n");
        ASSERT_TRUE(PromptDataSourceSpec("Enter the file", false, spec, exists));
    }
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(exists);
    EXPECT_EQ(',', spec.Delimiter);
    EXPECT_EQ('"', spec.QuoteChar);
    EXPECT_EQ(3, spec.FieldCount);
    EXPECT_EQ((std::vector<std::string>{"Id", "Name", "Postcode"}), spec.FieldNames);
    EXPECT_TRUE(spec.FieldSizes.empty());

    int field = 0;
    testing::internal::CaptureStderr();
    {
        // "street" matches no field and is asked again; "postcode" matches the third field in
        // spite of its case, which gives 3.
        ConsoleAnswers answers("street\npostcode\n");
        EXPECT_TRUE(PromptField(spec, "Postcode field", field, true));
    }
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(3, field);
    EXPECT_NE(std::string::npos, out.find("No such field called 'street'. Please re-enter\n"));
}

TEST(FileHelpersTest, RuralDeliveryNumbersAndPostOutlets) {
    bool letter = false;
    EXPECT_EQ("12", SplitRdNumber("12", false, &letter));
    EXPECT_FALSE(letter);
    // With a letter in the number the result is the letter alone, and the flag tells the caller
    // which kind it got. A hyphen gives an empty result.
    EXPECT_EQ("A", SplitRdNumber("12A", false, &letter));
    EXPECT_TRUE(letter);
    EXPECT_EQ("", SplitRdNumber("12-3", false, &letter));

    struct {
        const char* in;
        const char* out;
        bool stripped;
    } cases[] = {{"AUCKLAND POST SHOP", "AUCKLAND", true},
                 {"POSTSHOP", "POSTSHOP", false},
                 {"CITY POSTSHOP POSTSHOP", "CITY POSTSHOP", true},
                 {"TOWN TAKE NOTE", "TOWN", true},
                 {"TOWN post shop", "TOWN post shop", false}};
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so the check fails if the function does not
        // set the flag.
        bool stripped = !c.stripped;
        EXPECT_EQ(c.out, StripPostCentre(c.in, &stripped)) << c.in;
        EXPECT_EQ(c.stripped, stripped) << c.in;
    }

    // Runs of other characters become one space, and the byte above 127 counts as such a
    // character. This form keeps a space at each end, while the string form below drops them and
    // spares the characters it is given.
    char text[] = "  O'BRIEN--ST\xE9 ";
    ReplaceNonAlnumWithSpace(text);
    EXPECT_STREQ(" O BRIEN ST ", text);
    std::string kept = "  O'BRIEN--ST ";
    ReplaceNonAlnumWithSpace(kept, "'");
    EXPECT_EQ("O'BRIEN ST", kept);
    EXPECT_EQ("0042", IntToStr(42, 4));
    EXPECT_EQ("-7", IntToStr(-7));
}

TEST(FileHelpersTest, LogLinesAndALogThatCannotBeOpened) {
    {
        // Opening for append creates the file but not its folder, so both calls fail with -1 and
        // yet print their message. The block ends this scratch folder, and restores the working
        // directory, before the next one is made.
        BuilderScratch scratch(false);  // no "tmp"
        testing::internal::CaptureStderr();
        EXPECT_EQ(-1, WriteLog("Nowhere to go"));
        EXPECT_EQ(-1, WriteErrorLog("Nor this"));
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, out.find("\nNowhere to go\n"));
        EXPECT_NE(std::string::npos, out.find("\nERROR: Nor this\n"));
    }
    BuilderScratch scratch;
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, WriteLog("Done"));
    EXPECT_EQ(0, WriteErrorLog("Broken"));
    // Its failure is expected to reach the log too, as the last line compared below.
    EXPECT_NE(0, RemoveFile("missing.txt"));
    testing::internal::GetCapturedStderr();
    std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
    int day = 0, month = 0, year = 0, h = 0, m = 0, sec = 0, used = 0;
    // The %n stores how many characters were read, without counting towards the result of 6, so
    // used is where the message begins.
    ASSERT_EQ(6, sscanf(log.c_str(), "%d/%d/%d %2d:%2d:%2d - %n", &day, &month, &year, &h, &m, &sec, &used)) << log;
    EXPECT_TRUE(day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 2024) << log;
    // Two-digit time fields: "hh:mm:ss - " before the message.
    EXPECT_EQ(" hh:mm:ss - ", log.substr(used - 12, 12).replace(1, 2, "hh").replace(4, 2, "mm").replace(7, 2, "ss"));
    EXPECT_EQ("Done\nERROR: Broken\nERROR: deleting \"missing.txt\".\n", log.substr(used));
}

TEST(FileHelpersTest, SortTextFileOrdersSignedBytesAndRefusesAnOpenEnd) {
    BuilderScratch scratch;
    testing::internal::CaptureStderr();
    // The last line has no line end: the sort must refuse it and leave no output file behind.
    scratch.Write("open.txt", "b\na");
    EXPECT_EQ(-1, SortTextFile("open.txt", "open.out"));
    EXPECT_FALSE(FileExists_("open.out"));
    // As a signed char the byte E9 is negative, so its line sorts before "a". Both equal lines
    // must survive.
    scratch.Write("in.txt", "b\na\n\xE9\nab\na\n");
    EXPECT_EQ(0, SortTextFile("in.txt", "out.txt"));
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("Cannot sort file that doesn't end with a new-line\n"));
    EXPECT_EQ("\xE9\na\na\nab\nb\n", TestScratch::ReadAll("out.txt"));

    // Four records of two bytes without line ends, sorted in place; capitals come first by byte
    // value.
    scratch.Write("fixed.bin", "ccbbaaBB");
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, SortFixedLengthFile("fixed.bin", 2));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("BBaabbcc", TestScratch::ReadAll("fixed.bin"));
}

TEST(FileHelpersTest, CountsSizesDirectoriesAndCopies) {
    BuilderScratch scratch;
    // The second line is far longer than the others and must still count once, and the last counts
    // without a line end, which makes 3.
    scratch.Write("lines.txt", "one\n" + std::string(1500, 'x') + "\nlast");
    long count = 0;
    EXPECT_EQ(0, CountLines("lines.txt", count));
    EXPECT_EQ(3, count);
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, CountLines("missing.txt", count));
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    // The folder exists already, which must count as success and print nothing.
    EXPECT_TRUE(MakeDirectory("tmp"));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    // Sizes beyond 2 GiB do not wrap (a sparse file).
    FILE* big = fopen("big.bin", "wb");
    ASSERT_NE(nullptr, big);
    ASSERT_EQ(0, ftruncate(fileno(big), 3LL << 30));
    fclose(big);
    EXPECT_EQ(3LL << 30, GetFileSize("big.bin"));
    // A missing file has size 0, so the size alone does not tell it from an empty one.
    EXPECT_EQ(0, GetFileSize("missing.txt"));
    remove("big.bin");

    FILE* out = fopen("copy.txt", "wb");
    EXPECT_EQ(0, CopyFileToStream(out, "lines.txt"));
    EXPECT_EQ(0, CloseOutput(out));
    EXPECT_EQ(TestScratch::ReadAll("lines.txt"), TestScratch::ReadAll("copy.txt"));

    // Writes to this Linux device fail for lack of space. The few bytes of fputs stay in the
    // stream's buffer, so the error appears only when CloseOutput writes them out, and it has to
    // be reported from there.
    FILE* full = fopen("/dev/full", "wb");
    ASSERT_NE(nullptr, full);
    fputs("data", full);
    testing::internal::CaptureStderr();
    EXPECT_EQ(517, CloseOutput(full));
    testing::internal::GetCapturedStderr();
}

}  // namespace
