// The clients against the real standardiser library, loaded by its base name
// "libmarrel.so" through the run path to lib/, as the deliverables load it.
// Each test starts afresh: a library an earlier test bound goes first.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bindings/stanlib/StanRtWrapper.h"
#include "bindings/stanlib/testlib/SharedStanLibReset.h"

namespace {

const std::string kGrammar = std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address.grm";

// True when the shared binding is (or, once loaded, will be) the library of lib/.
bool BindsRealLibrary() {
    if (!SharedStanLib().IsLoaded()) return true;
    Dl_info info;
    if (!SharedStanLib().stanOpen || !dladdr(reinterpret_cast<void*>(SharedStanLib().stanOpen), &info) ||
        !info.dli_fname)
        return false;
    // The run path is relative to the program ($ORIGIN/../lib): the folders compare as real paths.
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(info.dli_fname).parent_path(), CORVANE_LIB_DIR, ec);
}

class StanRtWrapperLibmarrel : public ::testing::Test {
  protected:
    void SetUp() override {
        stanreset::StartAfresh();
        dir = std::string(CORVANE_TEST_TMP) + "/stanrt_libmarrel_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
              std::to_string(getpid());
        std::filesystem::create_directories(dir + "/grammars");
        // The library's log goes to the scratch folder, never to its default.
        std::string config = dir + "/corvane.cfg";
        std::ofstream(config) << "StanRt/LogFile=" << dir << "/marrel.log\n"
                              << "StanRt/GrammarPath=" << dir << "/grammars\n";
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
        ASSERT_EQ(client.Load(error), 0) << error;
        ASSERT_TRUE(BindsRealLibrary());
    }
    void TearDown() override {
        client.Unload();
        stanreset::StartAfresh();
    }
    std::string dir;
    char error[256] = "";
    StanRtWrapper client;
};

// Opening, reusing, a failed open in between, and the library's texts in the
// client's error text.
TEST_F(StanRtWrapperLibmarrel, OpenFailAndOpenAgain) {
    ASSERT_EQ(client.OpenGrammar(kGrammar.c_str(), error), 0) << error;
    unsigned int first = client.Handle();
    ASSERT_EQ(client.OpenGrammar(kGrammar.c_str(), error), 0);
    EXPECT_EQ(client.Handle(), first);

    std::string missing = dir + "/missing.grm";
    EXPECT_EQ(client.OpenGrammar(missing.c_str(), error), ERR_STANRTWRAPPER_OPEN_GRAMMAR);
    std::string text = error;
    // The code's name, ". ", the library's detail naming the file, ". " and the name given.
    EXPECT_EQ(text.rfind("ERR_OPEN_GRAMMAR_FILE. ", 0), 0u) << text;
    // Where the 255 characters of the buffer do not hold both paths whole,
    // their folders are shortened: the file's name stays in each.
    EXPECT_LE(text.size(), 255u);
    const std::string whole = "ERR_OPEN_GRAMMAR_FILE. " + missing + ". " + missing;
    if (whole.size() <= 255) {
        EXPECT_EQ(text, whole);
    }
    const std::string file = "/missing.grm";
    ASSERT_GT(text.size(), file.size());
    EXPECT_EQ(text.substr(text.size() - file.size()), file) << text;
    EXPECT_NE(text.find(file + ". "), std::string::npos) << "no detail: " << text;
    EXPECT_EQ(client.Handle(), 0u);
    EXPECT_STREQ(client.CurrentGrammar(), "");
    char out[2048];
    EXPECT_EQ(client.Stan("1 MAIN ST", out, sizeof out, error), ERR_STANRTWRAPPER_NO_GRAMMAR);

    // The library's detail is given once: a second failure without a text
    // buffer leaves nothing behind for the next message.
    EXPECT_EQ(client.OpenGrammar(missing.c_str(), nullptr), ERR_STANRTWRAPPER_OPEN_GRAMMAR);

    ASSERT_EQ(client.OpenGrammar(kGrammar.c_str(), error), 0) << error;
    EXPECT_NE(client.Handle(), 0u);
    ASSERT_EQ(client.Stan("1 MAIN ST", out, sizeof out, error), 0) << error;
    EXPECT_NE(out[0], '\0');
    char name[256] = "";
    ASSERT_EQ(client.GetGrammarName(name), 0);
    EXPECT_NE(std::string(name).find("au_address.grm"), std::string::npos) << name;
}

// A standardise failure: with a text buffer 1508 and the library's message,
// without one the library's own code.
TEST_F(StanRtWrapperLibmarrel, StandardiseFailures) {
    ASSERT_EQ(client.OpenGrammar(kGrammar.c_str(), error), 0) << error;
    char out[4];
    EXPECT_EQ(client.Stan("12 HIGH STREET", out, sizeof out, nullptr), 61);  // ERR_STAN_OUTPUT_TOO_LONG
    EXPECT_EQ(client.Stan("12 HIGH STREET", out, sizeof out, error), ERR_STANRTWRAPPER_STAN);
    EXPECT_EQ(std::string(error).rfind("ERR_STAN_OUTPUT_TOO_LONG", 0), 0u) << error;
    EXPECT_EQ(client.Stan("12 HIGH STREET", out, 0, nullptr), 1101);  // ERR_STAN32_INVALID_ARG
    wchar_t wout[4];
    EXPECT_EQ(client.StanW(L"12 HIGH STREET", wout, 4, nullptr), 61);
    wchar_t wide[2048];
    EXPECT_EQ(client.StanW(L"12 HIGH STREET", wide, 2048, error), 0) << error;
}

// The real library has the sized description export, so the size is passed on.
TEST_F(StanRtWrapperLibmarrel, HandleGettersAndProperties) {
    char text[256];
    EXPECT_EQ(client.GetOutputFieldDescription(1, text, 50), ERR_STANRTWRAPPER_NO_GRAMMAR);
    EXPECT_EQ(client.GetProperty("CheckSumHex", text, sizeof text), ERR_STANRTWRAPPER_NO_GRAMMAR);
    ASSERT_EQ(client.OpenGrammar(kGrammar.c_str(), error), 0) << error;
    int count = 0;
    ASSERT_EQ(client.GetOutputFieldCount(&count), 0);
    EXPECT_GT(count, 0);
    std::string longest;
    for (int f = 1; f <= count; ++f) {
        ASSERT_EQ(client.GetOutputFieldDescription(f, text, 255), 0);
        if (std::strlen(text) > longest.size()) longest = text;
    }
    ASSERT_FALSE(longest.empty());
    for (int f = 1; f <= count; ++f) {
        char cut[4] = "xxx";
        ASSERT_EQ(client.GetOutputFieldDescription(f, cut, 2), 0);
        EXPECT_LE(std::strlen(cut), 2u);
    }
    short type = -1;
    ASSERT_EQ(client.PutOutputFormatType(StanLibWrapper::OutputFormatType_Delimiter), 0);
    ASSERT_EQ(client.GetOutputFormatType(&type), 0);
    EXPECT_EQ(type, StanLibWrapper::OutputFormatType_Delimiter);
    EXPECT_EQ(client.PutOutputFormatType(4), 1101);
    ASSERT_EQ(client.GetProperty("CheckSumHex", text, sizeof text), 0);
    EXPECT_NE(text[0], '\0');
    EXPECT_EQ(client.CloseGrammar(), 0);
    EXPECT_EQ(client.CloseGrammar(), 0);  // nothing open: nothing to do
}

TEST_F(StanRtWrapperLibmarrel, ManagerCalls) {
    ManagerWrapper manager;
    ASSERT_EQ(manager.Load(error), 0) << error;
    ASSERT_EQ(client.OpenGrammar(kGrammar.c_str(), error), 0) << error;
    char name[256] = "";
    ASSERT_EQ(client.GetGrammarName(name), 0);

    bool result = false;
    EXPECT_EQ(manager.KeepLoaded(name, &result), 0);
    EXPECT_TRUE(result);
    EXPECT_EQ(manager.KeepLoaded((dir + "/unknown.grm").c_str(), &result), 0);
    EXPECT_FALSE(result);
    EXPECT_EQ(manager.DontKeepLoaded(name, &result), 0);
    EXPECT_TRUE(result);
    EXPECT_EQ(manager.Update((dir + "/unknown.grm").c_str(), &result), 0);
    EXPECT_FALSE(result);
    EXPECT_EQ(manager.Update(name, &result), 0);
    EXPECT_TRUE(result);

    char text[256];
    ASSERT_EQ(manager.GetDefaultDirectory(text, sizeof text), 0);
    EXPECT_EQ(std::string(text), dir + "/grammars");
    EXPECT_EQ(manager.GetDefaultDirectory(text, 5), ERR_STANRTWRAPPER_BUFFER_TOO_SMALL);
    ASSERT_EQ(manager.GetProperties("ClientCount", text, sizeof text), 0);
    EXPECT_STREQ(text, "1");

    EXPECT_EQ(manager.PutProperties("AutoLoad", "True", error), 0);
    EXPECT_EQ(manager.PutProperties("NoSuchProperty", "1", error), ERR_STANRTWRAPPER_PUT_PROPERTIES);
    EXPECT_EQ(std::string(error).rfind("ERR_STAN32_INVALID_PROPERTY", 0), 0u) << error;
    EXPECT_FALSE(std::filesystem::exists(dir + "/marrel.log") &&
                 std::filesystem::file_size(dir + "/marrel.log") > 0)
        << "nothing failed that would be logged";
}

}  // namespace
