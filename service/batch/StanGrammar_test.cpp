/*
 * Exercises StanGrammar and the library texts against a fake standardiser, then ReportLib's
 * refusals and TempDirectory's clean-up. The fixture loads a binding for each test, and grammars
 * are small files in its scratch directory. Open takes plain names alone, so tests step into that
 * directory to open a grammar and go back afterwards. The handle keeps working from there, since
 * standardising needs no further file name.
 */
#include "service/batch/StanGrammar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "service/batch/ReportLib.h"
#include "service/batch/TempDirectory.h"
#include "service/core/ServiceLibraries.h"

namespace {

// The fake standardiser: every word of the record becomes an output field
// (six fields, "Word1" to "Word6").
class StanGrammarTest : public testing::Test {
  protected:
    void SetUp() override {
        char error[256] = "";
        ASSERT_EQ(lib.Load(error), 0) << error;
    }
    // Answers the path of the written file, which holds a "/" and therefore cannot be opened as a
    // grammar name.
    std::string Grammar(const std::string& lines) { return scratch.Write("g.grm", lines); }

    TestScratch scratch;
    StanLibWrapper lib{STANFAKE_PATH};
};

TEST_F(StanGrammarTest, XmlGrammarsBecomeTabDelimited) {
    StanGrammar g(&lib);
    ASSERT_EQ(g.Open(Grammar("Format=2\n").c_str()), 74);  // a path is refused
    ASSERT_EQ(g.Handle(), 0);
    std::string name = "g.grm";
    scratch.Write(name, "Format=2\n");
    // The fake opens files by the name given, relative to the working directory.
    std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(scratch.Dir());
    ASSERT_EQ(g.Open(name.c_str()), 0);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(g.Delimiter(), '\t');
    EXPECT_EQ(g.FieldNames().size(), 6u);
    // Six fields of 20 characters, with one more for each delimiter, make 126.
    EXPECT_EQ(g.BufferLength(), 6 * 21);
    std::vector<std::wstring> fields;
    ASSERT_EQ(g.Standardise(L"12 smith st", fields), 0);
    // Three words give three fields, although the grammar names six: the list is not padded.
    EXPECT_EQ(fields, (std::vector<std::wstring>{L"12", L"SMITH", L"ST"}));
    std::wstring record;
    ASSERT_EQ(g.Standardise(L"a b", record), 0);
    EXPECT_EQ(record, L"A\tB");
    ASSERT_EQ(g.SetDelimiter('|'), 0);
    ASSERT_EQ(g.Standardise(L"a b", record), 0);
    EXPECT_EQ(record, L"A|B");
    // The library's own code comes back unchanged.
    EXPECT_EQ(g.Standardise(L"please fail", record), 50);
    EXPECT_EQ(g.Close(), 0);
    EXPECT_EQ(g.Handle(), 0);
    // Nothing is open any more, so closing again is no error.
    EXPECT_EQ(g.Close(), 0);
}

TEST_F(StanGrammarTest, LongOutputComesWholeThroughLastOutput) {
    std::string cwd = std::filesystem::current_path();
    scratch.Write("fixed.grm", "Format=0\nSize=0\n");
    scratch.Write("small.grm", "Size=3\n");
    std::filesystem::current_path(scratch.Dir());
    // Two grammars are open on one binding at once, each with its own handle and sizes.
    StanGrammar fixed(&lib), small(&lib);
    ASSERT_EQ(fixed.Open("fixed.grm"), 0);
    ASSERT_EQ(small.Open("small.grm"), 0);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(fixed.Delimiter(), 0);
    EXPECT_EQ(fixed.BufferLength(), 255);  // a field of size 0 raises it

    // Six fields of size 3 plus one each.
    ASSERT_EQ(small.BufferLength(), 24);
    std::wstring input;
    for (int i = 0; i < 10; ++i) input += L"word" + std::to_wstring(i) + L" ";
    std::wstring record;
    ASSERT_EQ(small.Standardise(input.c_str(), record), 0);
    // Ten words of five characters and nine tabs make 59, too long for the 24-character buffer, so
    // this record has come through LastOutput.
    EXPECT_EQ(record.size(), 59u);
    EXPECT_EQ(record.substr(0, 12), L"WORD0\tWORD1\t");
    std::vector<std::wstring> fields;
    ASSERT_EQ(small.Standardise(input.c_str(), fields), 0);
    EXPECT_EQ(fields.size(), 10u);
}

TEST_F(StanGrammarTest, ErrorTextsAndLibraryProperties) {
    EXPECT_EQ(StanErrorTextOf(1102, &lib), "ERR_STAN32_INVALID_ID");
    // A loaded library that has no text for a code gives an empty string; the "Undefined" text
    // below comes from a binding that was never loaded.
    EXPECT_EQ(StanErrorTextOf(4242, &lib), "");
    StanLibWrapper unloaded(STANFAKE_PATH);
    EXPECT_EQ(StanErrorTextOf(4242, &unloaded), "Undefined Stan Error: 4242");
    EXPECT_EQ(GetStanLibProperty("StanVersion", &lib), "5.10.113.1");
    EXPECT_EQ(GetStanLibProperty("NoSuchProperty", &unloaded), "");
    EXPECT_TRUE(IsPlainGrammarName("au_address.grm"));
    for (const char* bad : {"../x.grm", "a/b.grm", "a\\b.grm", "x..grm"}) EXPECT_FALSE(IsPlainGrammarName(bad)) << bad;
}

TEST(ReportLibTest, AMissingLibraryIsNamed) {
    ReportLib reports("corvane_no_such_report_library");
    std::string message;
    // 990 is the value of ERR_LIBWRAP_LOADLIBRARY, and the message must hold the full file name
    // although the base name was given.
    EXPECT_EQ(reports.Load(message), 990);
    EXPECT_NE(message.find("libcorvane_no_such_report_library.so"), std::string::npos) << message;
    EXPECT_FALSE(reports.IsLoaded());
    // A library without the report entry points is refused the same way.
    ReportLib common("corvane_common_testlib");
    EXPECT_EQ(common.Load(message), 990);
    // reportLoadSpec is tested first, so it is the name given when both entry points are absent.
    EXPECT_NE(message.find("reportLoadSpec"), std::string::npos) << message;
}

TEST(TempDirectoryTest, RemovesItsFilesAndItself) {
    TestScratch scratch;
    std::string dir = scratch.Path("upload");
    {
        // The inner block ends the object's life before the check, while the scratch directory
        // around it still exists.
        std::filesystem::create_directories(dir);
        TempDirectory temp(dir);
        scratch.Write("upload/a.txt", "a");
        scratch.Write("upload/b.txt", "b");
    }
    EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
