/*
 * Tests both clients against test doubles of the library, so exact outputs, codes and missing
 * exports can be checked. A test first picks a double with UseFake, then calls Load, which binds
 * it, and then opens one of two small grammar files made in SetUp. The binding is shared by the
 * process, so TearDown resets it and the next test can bind another double.
 */
#include "common/strings/PathText.h"
#include "bindings/stanlib/StanRtWrapper.h"
#include "bindings/stanlib/testlib/SharedStanLibReset.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The doubles are built beside the tests, so the path starts at the build folder, not the source
// folder.
const std::string kFakeDir = std::string(CORVANE_BINARY_DIR) + "/testlib";

// Makes "libmarrel.so" resolve to a test double: the stand-in with every
// export, or a variant without one.
bool UseFake(const std::string& variant) {
    // An empty variant gives "/stanfake/libmarrel.so" under kFakeDir; "stanStanW" gives
    // "/omit/stanStanW/libmarrel.so". The folder is named after the export its library lacks. This
    // must run before Load, which keeps a library that is already bound.
    return stanreset::UseDouble(variant.empty() ? kFakeDir + "/stanfake/libmarrel.so"
                                                : kFakeDir + "/omit/" + variant + "/libmarrel.so");
}

class StanRtWrapperTest : public ::testing::Test {
  protected:
    // Prepares files only. No double is chosen here, because the tests need different ones.
    void SetUp() override {
        // The test's name is part of the folder, so tests do not share files.
        dir = std::string(CORVANE_TEST_TMP) + "/stanrtwrapper_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir);
        grammarA = dir + "/a.grm";
        grammarB = dir + "/b.grm";
        // The files must exist, because the double reports a missing one as a failed open. Their
        // content is a placeholder.
        for (const std::string& g : {grammarA, grammarB}) {
            FILE* f = fopen(g.c_str(), "w");
            ASSERT_NE(f, nullptr);
            fputs("fake grammar\n", f);
            fclose(f);
        }
    }
    // The double goes with the test: loaded by path with its names global, it
    // would answer for the names of any other library of the process.
    void TearDown() override { stanreset::StartAfresh(); }
    std::string dir, grammarA, grammarB;
    char error[256] = "";
};

// Checks that calls on an unloaded library come back with a code and do not go through a null
// export pointer.
TEST_F(StanRtWrapperTest, CallsBeforeLoadAreNotBound) {
    stanreset::StartAfresh();
    StanRtWrapper client;
    char out[64];
    EXPECT_EQ(client.OpenGrammar(grammarA.c_str(), error), ERR_STANRTWRAPPER_NOT_BOUND);
    // No grammar is open either, but the binding is checked first, so the answer is 1505 and not
    // 1510.
    EXPECT_EQ(client.Stan("x", out, sizeof out, error), ERR_STANRTWRAPPER_NOT_BOUND);
    EXPECT_EQ(client.GetProperty("Name", out, sizeof out), ERR_STANRTWRAPPER_NOT_BOUND);
    // StanW gives 1538 even with nothing loaded. The null output is not touched, as the call
    // returns before it is used.
    EXPECT_EQ(client.StanW(L"x", nullptr, 0, error), ERR_STANRTWRAPPER_OPTIONAL_MISSING);
    ManagerWrapper manager;
    bool result = true;
    EXPECT_EQ(manager.KeepLoaded("g", &result), ERR_STANRTWRAPPER_NOT_BOUND);
}

// Walks one client through its whole life: load, open, reopen, standardise, fail, change settings,
// close, and then calls that need a grammar.
TEST_F(StanRtWrapperTest, OpensOnceAndStandardises) {
    ASSERT_TRUE(UseFake(""));
    StanRtWrapper client;
    ASSERT_EQ(client.Load(error), 0) << error;
    ASSERT_EQ(client.OpenGrammar(grammarA.c_str(), error), 0);
    unsigned int first = client.Handle();
    EXPECT_NE(first, 0u);
    ASSERT_EQ(client.OpenGrammar(grammarA.c_str(), error), 0);
    EXPECT_EQ(client.Handle(), first);  // reused, not opened again
    EXPECT_STREQ(client.CurrentGrammar(), grammarA.c_str());

    char out[128];
    ASSERT_EQ(client.Stan("12 high st", out, sizeof out, error), 0);
    // The double splits the input at spaces, upper-cases the words and joins them with the output
    // delimiter, a tab at first.
    EXPECT_STREQ(out, "12\tHIGH\tST");
    wchar_t wout[128];
    ASSERT_EQ(client.StanW(L"caf\u00e9 road", wout, 128, error), 0);
    EXPECT_EQ(std::wstring(wout), L"CAF\u00c9\tROAD");

    // The same failing input is sent twice: with a text buffer it gives 1508 and the message,
    // without one the library's own code 50.
    EXPECT_EQ(client.Stan("this will fail", out, sizeof out, error), ERR_STANRTWRAPPER_STAN);
    EXPECT_STREQ(error, "ERR_STAN_TOOMANY_TOKENS_FOUND. Record rejected by the fake grammar");
    EXPECT_EQ(client.Stan("this will fail", out, sizeof out, nullptr), 50);
    // The output size of 5 cannot hold the record, so this fails with another library code, 61.
    EXPECT_EQ(client.Stan("a very long line", out, 5, nullptr), 61);

    char delimiter = 0;
    EXPECT_EQ(client.GetOutputDelimiter(&delimiter), 0);
    EXPECT_EQ(delimiter, '\t');
    // Changes the delimiter on the open handle. The Stan call further down shows it took effect,
    // with a comma in "1,A".
    EXPECT_EQ(client.PutOutputDelimiter(','), 0);
    int count = 0;
    EXPECT_EQ(client.GetOutputFieldCount(&count), 0);
    EXPECT_EQ(count, 6);
    char name[31];
    EXPECT_EQ(client.GetOutputFieldNames(2, name), 0);
    EXPECT_STREQ(name, "Word2");
    ASSERT_EQ(client.Stan("1 a", out, sizeof out, error), 0);
    EXPECT_STREQ(out, "1,A");

    // One PARAMETERS value sets several properties, split at semicolons. Reading "Other" back
    // shows that the second pair was stored too.
    EXPECT_EQ(client.PutProperty("PARAMETERS", "Prefix=P;Other=2"), 0);
    EXPECT_EQ(client.GetProperty("Other", out, sizeof out), 0);
    EXPECT_STREQ(out, "2");
    EXPECT_EQ(client.CloseGrammar(), 0);
    EXPECT_EQ(client.Handle(), 0u);
    // The library is still loaded after the close, so these calls get past the binding check and
    // answer 1510 instead of 1505.
    EXPECT_EQ(client.Stan("x", out, sizeof out, error), ERR_STANRTWRAPPER_NO_GRAMMAR);
    EXPECT_EQ(client.GetOutputFieldCount(&count), ERR_STANRTWRAPPER_NO_GRAMMAR);
    EXPECT_EQ(client.GetProperty("Name", out, sizeof out), ERR_STANRTWRAPPER_NO_GRAMMAR);
}

// A failed open must not fall back to the grammar that was open before it, and the client must be
// usable again afterwards.
TEST_F(StanRtWrapperTest, FailedOpenLeavesNoGrammarOpen) {
    ASSERT_TRUE(UseFake(""));
    StanRtWrapper client;
    ASSERT_EQ(client.Load(error), 0) << error;
    ASSERT_EQ(client.OpenGrammar(grammarA.c_str(), error), 0);
    std::string missing = dir + "/missing.grm";
    EXPECT_EQ(client.OpenGrammar(missing.c_str(), error), ERR_STANRTWRAPPER_OPEN_GRAMMAR);
    // The library's text (cut to its 255 characters), ". " and the name given,
    // fitted to the 255 characters the caller's buffer holds: folders give way
    // before the names of the files.
    const std::string library = ("ERR_OPEN_GRAMMAR_FILE. " + missing + ": No such file or directory").substr(0, 255);
    // The expected text goes through the same fitting function, so the check holds however long
    // the scratch folder's path is.
    EXPECT_EQ(std::string(error), FitPathsInText(library + ". " + missing, 255));
    // "/missing.grm" has 12 characters; the file's name must survive at the end even when the
    // folders were shortened.
    EXPECT_EQ(std::string(error).substr(std::string(error).size() - 12), "/missing.grm");
    EXPECT_EQ(client.Handle(), 0u);
    char out[64];
    EXPECT_EQ(client.Stan("x", out, sizeof out, error), ERR_STANRTWRAPPER_NO_GRAMMAR);
    // Without a text buffer the code is still 1507. This differs from Stan, which then gives the
    // library's own code.
    EXPECT_EQ(client.OpenGrammar(missing.c_str(), nullptr), ERR_STANRTWRAPPER_OPEN_GRAMMAR);
    ASSERT_EQ(client.OpenGrammar(grammarA.c_str(), error), 0);
    ASSERT_EQ(client.Stan("x", out, sizeof out, error), 0);
    EXPECT_STREQ(out, "X");
}

// Opens b.grm with no CloseGrammar in between, so the close seen here is the one OpenGrammar makes
// itself.
TEST_F(StanRtWrapperTest, OpeningAnotherGrammarClosesTheFirst) {
    ASSERT_TRUE(UseFake(""));
    StanRtWrapper one;
    ASSERT_EQ(one.Load(error), 0) << error;
    ASSERT_EQ(one.OpenGrammar(grammarA.c_str(), error), 0);
    unsigned int handleA = one.Handle();
    ASSERT_EQ(one.OpenGrammar(grammarB.c_str(), error), 0);
    EXPECT_STREQ(one.CurrentGrammar(), grammarB.c_str());
    // The first handle was closed before the second open, which got its number back.
    EXPECT_EQ(one.Handle(), handleA);
}

// Load succeeds although stanStanW is absent. Only the wide call is lost, and Stan works on the
// same handle.
TEST_F(StanRtWrapperTest, OptionalExportsMissing) {
    ASSERT_TRUE(UseFake("stanStanW"));
    StanRtWrapper client;
    ASSERT_EQ(client.Load(error), 0) << error;
    ASSERT_EQ(client.OpenGrammar(grammarA.c_str(), error), 0);
    wchar_t wout[32];
    EXPECT_EQ(client.StanW(L"x", wout, 32, error), ERR_STANRTWRAPPER_OPTIONAL_MISSING);
    char out[32];
    EXPECT_EQ(client.Stan("x", out, sizeof out, error), 0);
}

// Covers both sides of the limit of 50 characters that applies when the export taking a size is
// missing.
TEST_F(StanRtWrapperTest, FieldDescriptionWithoutTheSizedExport) {
    ASSERT_TRUE(UseFake("stanGetOutputFieldDescription"));
    StanRtWrapper client;
    ASSERT_EQ(client.Load(error), 0) << error;
    ASSERT_EQ(client.OpenGrammar(grammarA.c_str(), error), 0);
    char text[128] = "unchanged";
    // At 49 the library is not called: "unchanged" is replaced by an empty string and the result
    // is still 0.
    EXPECT_EQ(client.GetOutputFieldDescription(1, text, 49), 0);
    EXPECT_STREQ(text, "");
    // At 50 the other export is called. The text read back is 50 characters long, so the
    // terminator takes one byte more than the size given.
    EXPECT_EQ(client.GetOutputFieldDescription(1, text, 50), 0);
    EXPECT_STREQ(text, "Word number 1 of the record, upper-cased by the fa");
}

// No grammar is opened here, so the two results show the order of the checks.
TEST_F(StanRtWrapperTest, PropertiesExportsMissingWhileLoaded) {
    ASSERT_TRUE(UseFake("stanGetProperty"));
    StanRtWrapper client;
    ASSERT_EQ(client.Load(error), 0) << error;
    char out[32];
    // The missing export is noticed before the missing grammar, giving 1538. PutProperty is still
    // exported in this double, so its call goes on to the handle check and gives 1510.
    EXPECT_EQ(client.GetProperty("Name", out, sizeof out), ERR_STANRTWRAPPER_OPTIONAL_MISSING);
    EXPECT_EQ(client.PutProperty("PARAMETERS", "a=b"), ERR_STANRTWRAPPER_NO_GRAMMAR);
}

// The manager's calls need a loaded library but no grammar handle, so no StanRtWrapper takes part.
TEST_F(StanRtWrapperTest, ManagerCalls) {
    ASSERT_TRUE(UseFake(""));
    ManagerWrapper manager;
    ASSERT_EQ(manager.Load(error), 0) << error;
    bool result = false;
    EXPECT_EQ(manager.KeepLoaded("g.grm", &result), 0);
    EXPECT_TRUE(result);
    // The library's "no" arrives in result, while the return value stays 0 because the call itself
    // was made.
    EXPECT_EQ(manager.DontKeepLoaded("", &result), 0);
    EXPECT_FALSE(result);
    EXPECT_EQ(manager.Update("g.grm", &result), 0);
    EXPECT_TRUE(result);

    char text[64];
    EXPECT_EQ(manager.GetDefaultDirectory(text, sizeof text), 0);
    EXPECT_STREQ(text, "/fake/grammars");
    // "/fake/grammars" has 14 characters and does not fit in 5, which comes back as 1531.
    EXPECT_EQ(manager.GetDefaultDirectory(text, 5), ERR_STANRTWRAPPER_BUFFER_TOO_SMALL);
    EXPECT_EQ(manager.GetDefaultProcesses(2, text, sizeof text), 0);
    EXPECT_STREQ(text, "fake2.grm");
    EXPECT_EQ(manager.GetDefaultProcesses(1, text, 3), ERR_STANRTWRAPPER_BUFFER_TOO_SMALL);
    EXPECT_EQ(manager.GetProperties("StanVersion", text, sizeof text), 0);
    EXPECT_STREQ(text, "5.10.113.1");
    EXPECT_EQ(manager.PutDefaultDirectory("/x"), 0);

    EXPECT_EQ(manager.PutProperties("AutoLoad", "False", error), 0);
    // The refused property gives the client code 1512, and the library's reason is found in error.
    EXPECT_EQ(manager.PutProperties("NoSuchProperty", "1", error), ERR_STANRTWRAPPER_PUT_PROPERTIES);
    EXPECT_STREQ(error, "ERR_STAN32_INVALID_PROPERTY");
}

}  // namespace
