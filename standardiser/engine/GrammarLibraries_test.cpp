// Grammar libraries: file names, loading and binding, initialise and final
// functions, and calls with each error action, against the test library
// testlib/grammarlib/libgrammartest.so.

#include "standardiser/engine/GrammarLibraries.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "standardiser/engine/GrammarLibraryTestSupport.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/engine/GrammarTable.h"
#include "standardiser/engine/Stan.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

// Global because the log hook is a plain function and cannot carry the path with it; SetUp gives
// it a value for each test.
std::string gLogPath;
void TestLogName(char* buffer) {
    std::snprintf(buffer, PATH_MAX, "%s", gLogPath.c_str());
}

// A loader whose grammar has library sections and functions set by hand.
struct LibGrammar {
    GrammarLoader loader;
    // A reference into loader, so loader must be declared first to exist when this is bound.
    CGrammar& g = loader.oGrammar;

    LibGrammar() {
        g.iReadFlag = CGrammar::kFullRead;
        // Provides numeric variable 0, the target of the actions that store a result.
        g.vNumericVariables.resize(1);
    }
    ~LibGrammar() {
        // Runs also when an ASSERT leaves the test early. It comes before Close_ because the
        // unload still reads section and function names from the grammar.
        UnloadGrammarLibraries(loader);
        loader.Close_();
    }
    // The reference is good until the next Section() call, which may move the elements. The name
    // must fit sLibraryName, as strcpy does not check.
    DllDef& Section(const std::string& name) {
        g.vLibrarySections.emplace_back();
        std::strcpy(g.vLibrarySections.back().sLibraryName, name.c_str());
        return g.vLibrarySections.back();
    }
    DllFunction& Function(const char* exportName) {
        g.vLibraryFunctions.emplace_back();
        DllFunction& f = g.vLibraryFunctions.back();
        // Keeps the pointer, not a copy, so the name has to outlive the grammar; the tests pass
        // string literals.
        f.pExportName = exportName;
        std::strcpy(f.sCallName, exportName);
        // Attaches the function to the section added last, so the order of Section() and
        // Function() calls decides which library it belongs to.
        f.iLibrary = static_cast<int>(g.vLibrarySections.size()) - 1;
        return f;
    }
    int Literal(const wchar_t* text) {
        g.vLiterals.push_back(g.AddToStringList_NoDupeCheck(text));
        return static_cast<int>(g.vLiterals.size()) - 1;
    }
    // An empty directory skips the directory lookup, and the library is opened by its own name.
    int Load(const char* directory = "") { return LoadGrammarLibraries(loader, directory); }
    std::string Extra() const { return loader.sExtraError; }
};

// The defaults of -1 are out of range for CallDll, so a variable or literal that is not given is
// never used.
DllErrorAction Action(int mode, int variable = -1, int literal = -1) {
    DllErrorAction a;
    a.iMode = mode;
    a.iNumericVariable = variable;
    a.iLiteral = literal;
    return a;
}

class GrammarLibraries : public ::testing::Test {
  protected:
    void SetUp() override {
        // One log file per test, so tests that compare the whole file do not see each other's
        // lines.
        gLogPath = std::string(CORVANE_TEST_TMP) + "/grammarlib_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        // Lines are appended to the log, so a file left by an earlier run would spoil the
        // comparison.
        std::filesystem::remove(gLogPath);
        GrammarTableHooks hooks;
        hooks.pLogFileName = TestLogName;
        SetGrammarTableHooks(hooks);
    }
    void TearDown() override {
        SetGrammarTableHooks(GrammarTableHooks());
        std::filesystem::remove(gLogPath);
        // Reset here in case a test ended while the flag was set; later unloads in this process
        // would otherwise do nothing.
        bDllMainProcessDetach = false;
    }
    // Has its own handle on the test library, apart from those the loader opens, so the call
    // counters can still be read after a grammar has unloaded it.
    TestLibrary control;
};

TEST(GrammarLibraryNames, FileNameRules) {
    // A name with something added may have 254 characters at most; these lengths lie on both sides
    // of that limit.
    const std::string s248(248, 'a'), s249(249, 'a'), s251(251, 'a'), s252(252, 'a');
    const struct {
        std::string section, file;
    } cases[] = {
        {"wendle32.DLL", "libwendle.so"},
        {"Wendle32", "libwendle.so"},
        {"./mylib.so", "./mylib.so"},
        {"mylib", "libmylib.so"},
        {"Sarvo.dll", "libSarvo.dll.so"},
        {"sarvo", "libsarvo.so"},
        {"so", "libso.so"},
        {".so", ".so.so"},
        {"/opt/x", "/opt/x.so"},
        {"$ORIGIN/x.so", "$ORIGIN/x.so"},
        {"libfoo", "libfoo.so"},
        {s251, s251 + ".so"},                  // 254 with ".so": no room for "lib"
        {s252, s252},                          // 255 with ".so": left as it is
        {s248 + ".so", "lib" + s248 + ".so"},  // 254 with "lib"
        {s249 + ".so", s249 + ".so"},          // 255 with "lib": no prefix
    };
    for (const auto& c : cases) EXPECT_EQ(GrammarLibraryFileName(c.section.c_str()), c.file) << c.section;
}

TEST_F(GrammarLibraries, LoadCallAndUnload) {
    LibGrammar lg;
    DllDef& d = lg.Section(kLib);
    d.pInitFunction = "TestInit";
    d.pFinalFunction = "TestFinal";
    lg.Function("TestCall");
    ASSERT_EQ(lg.Load(), 0) << lg.Extra();
    EXPECT_EQ(control.InitCalls(), 1);
    // ASSERT rather than EXPECT, since the call below needs the library and the function.
    ASSERT_NE(lg.loader.oDynamicInfo.vLibraries[0], nullptr);
    ASSERT_NE(lg.loader.oDynamicInfo.vFunctions[0], nullptr);

    CStan stan(lg.loader.GetFullGrammar());
    std::wstring out;
    // TestCall returns the number before the colon and writes back the text after it, so this
    // input means "succeed with answer".
    EXPECT_EQ(stan.CallDll(0, L"0:answer", &out, stan.sErrorText, 255), 0);
    EXPECT_EQ(out, L"answer");

    // While the library itself is torn down nothing is unloaded.
    bDllMainProcessDetach = true;
    // Returns 0 like a normal unload, so the counter and the handle below are what show that
    // nothing happened.
    EXPECT_EQ(UnloadGrammarLibraries(lg.loader), 0);
    EXPECT_EQ(control.FinalCalls(), 0);
    EXPECT_NE(lg.loader.oDynamicInfo.vLibraries[0], nullptr);
    bDllMainProcessDetach = false;

    EXPECT_EQ(UnloadGrammarLibraries(lg.loader), 0);
    EXPECT_EQ(control.FinalCalls(), 1);
    EXPECT_EQ(lg.loader.oDynamicInfo.vLibraries[0], nullptr);
    // The unload before it cleared handles and final functions, so a repeat finds nothing to do
    // and the counter stays at 1.
    EXPECT_EQ(UnloadGrammarLibraries(lg.loader), 0);
    EXPECT_EQ(control.FinalCalls(), 1);
}

TEST_F(GrammarLibraries, LibraryFoundInTheGrammarDirectory) {
    std::string dir = std::string(CORVANE_TEST_TMP) + "/grammarlib_dir";
    std::filesystem::create_directories(dir);
    std::filesystem::remove(dir + "/libmycopy.so");  // never rewrite a library that may be mapped
    // The copy has a name that occurs in no other test, so it is found through the directory
    // alone.
    std::filesystem::copy_file(kLib, dir + "/libmycopy.so");
    LibGrammar lg;
    lg.Section("mycopy");
    // The directory is passed with its final slash. "mycopy" becomes "libmycopy.so" and is found
    // as a file there.
    EXPECT_EQ(lg.Load((dir + "/").c_str()), 0) << lg.Extra();
    LibGrammar other;
    other.Section("mycopy");
    // Nothing exists under this directory, so the load falls back to the bare file name, and the
    // error text shows that name without the directory.
    EXPECT_EQ(other.Load("/nonexistent/"), ERR_GRAMMAR_DLL_CANNOT_LOAD);
    // rfind with position 0 tests whether the text starts this way; the loader's message after it
    // depends on the system.
    EXPECT_EQ(other.Extra().rfind("libmycopy.so. ", 0), 0u) << other.Extra();
}

TEST_F(GrammarLibraries, LoadFailures) {
    {  // A library that must load and does not.
        LibGrammar lg;
        // The leading "./" and the ending ".so" keep the name as it is, so the error text can be
        // compared with it.
        lg.Section("./no_such_library.so");
        EXPECT_EQ(lg.Load(), ERR_GRAMMAR_DLL_CANNOT_LOAD);
        EXPECT_EQ(lg.Extra().rfind("./no_such_library.so. ", 0), 0u) << lg.Extra();
        // Something must follow the name: the dynamic loader's own message.
        EXPECT_GT(lg.Extra().size(), std::strlen("./no_such_library.so. "));
    }
    {  // A function that must be found and is not.
        LibGrammar lg;
        lg.Section(kLib);
        // No onLoadError is set, so this also shows that the default action fails the load.
        lg.Function("NoSuchFunction");
        EXPECT_EQ(lg.Load(), ERR_GRAMMAR_DLL_FUNCTION_INVALID);
        EXPECT_EQ(lg.Extra().rfind(kLib + ": NoSuchFunction. ", 0), 0u) << lg.Extra();
    }
    {  // Missing final and initialise functions, required or not.
        // Runs the four combinations of final or initialise function, required or not. A missing
        // optional function loads with 0.
        for (bool final : {true, false})
            for (bool required : {true, false}) {
                LibGrammar lg;
                DllDef& d = lg.Section(kLib);
                (final ? d.pFinalFunction : d.pInitFunction) = "Missing";
                (final ? d.bFinalRequired : d.bInitRequired) = required;
                EXPECT_EQ(lg.Load(), required ? ERR_GRAMMAR_DLL_FUNCTION_INVALID : 0) << final;
                if (required) {
                    EXPECT_EQ(lg.Extra().rfind(kLib + ": Missing. ", 0), 0u) << lg.Extra();
                }
            }
    }
}

TEST_F(GrammarLibraries, InitialiseFailure) {
    // Set before either load and valid for both blocks: TestInit returns 1, which the default
    // error type counts as a failure.
    control.SetInitResult(1);
    {  // Fails the load; the final function is then never called.
        LibGrammar lg;
        DllDef& d = lg.Section(kLib);
        d.pInitFunction = "TestInit";
        d.pFinalFunction = "TestFinal";
        EXPECT_EQ(lg.Load(), ERR_GRAMMAR_DLL_CALL);
        EXPECT_EQ(lg.Extra(), kLib + ": TestInit() returned: 1");
        // The final function had been found before TestInit ran; the failed load cleared it, so
        // this unload closes the library without calling it.
        EXPECT_EQ(UnloadGrammarLibraries(lg.loader), 0);
        EXPECT_EQ(control.FinalCalls(), 0);
    }
    {  // Tolerated: every call takes its ONINITERROR action.
        LibGrammar lg;
        DllDef& d = lg.Section(kLib);
        d.pInitFunction = "TestInit";
        // The load now returns 0 and keeps the 1, which each call below finds again.
        d.bFailOnInitError = false;
        lg.Function("TestCall").onInitError = Action(DllErrorAction::kTo, 0);
        // Its onInitError stays at the default, which fails the call.
        lg.Function("TestSize");  // default FAIL
        ASSERT_EQ(lg.Load(), 0) << lg.Extra();
        CStan stan(lg.loader.GetFullGrammar());
        // Keeps its value through the call, which shows that the function was not run: a real call
        // clears the output first.
        std::wstring out = L"before";
        EXPECT_EQ(stan.CallDll(0, L"0:x", &out, stan.sErrorText, 255), 0);
        // Receives the initialise result 1, not the 0 that TestCall would have returned for "0:x".
        EXPECT_EQ(stan.vNumericVariables[0], 1);
        EXPECT_EQ(out, L"before");
        EXPECT_STREQ(stan.sErrorText, (kLib + ":TestInit returned 1").c_str());
        EXPECT_EQ(stan.CallDll(1, L"x", &out, stan.sErrorText, 255), ERR_STAN_DLL_CALL);
    }
}

TEST_F(GrammarLibraries, MissingLibraryOrFunctionActions) {
    LibGrammar lg;
    // Functions A and B belong to this section and NoSuchFunction to the next one, because
    // Function() uses the last section added.
    lg.Section("./no_such_library.so").bFailOnLoadError = false;
    lg.Function("A");  // FAIL
    lg.Function("B").onLoadError = Action(DllErrorAction::kReturn, -1, lg.Literal(L"fallback"));
    lg.Section(kLib);
    lg.Function("NoSuchFunction").onLoadError = Action(DllErrorAction::kContinue);
    // Succeeds although A is set to fail: binding skips functions whose library is not open, so
    // the action applies at the call.
    ASSERT_EQ(lg.Load(), 0) << lg.Extra();
    CStan stan(lg.loader.GetFullGrammar());
    std::wstring out;
    EXPECT_EQ(stan.CallDll(0, L"x", &out, stan.sErrorText, 255), ERR_STAN_DLL_CALL);
    EXPECT_STREQ(stan.sErrorText, "DLL not loaded: ./no_such_library.so");
    EXPECT_EQ(stan.CallDll(1, L"x", &out, stan.sErrorText, 255), 0);
    EXPECT_EQ(out, L"fallback");
    EXPECT_EQ(stan.CallDll(2, L"x", &out, stan.sErrorText, 255), 0);
    // The call returned 0, yet the text tells what was missing; kContinue hides the failure from
    // the return code alone.
    EXPECT_EQ(std::string(stan.sErrorText), "DLL function not found: " + kLib + ":NoSuchFunction");
}

TEST_F(GrammarLibraries, ResultsAndErrorActions) {
    LibGrammar lg;
    lg.Section(kLib);
    const int kLiteral = lg.Literal(L"LIT");
    // Each row is one call. For example, "7:x" under kFail returns -7 with empty output, "3:abc"
    // under kTo returns 0, keeps "abc" and stores 3, and "2:x" under kReturn gives the literal
    // instead of "x".
    const struct {
        DllErrorType type;
        DllErrorAction action;
        const wchar_t* input;
        int rc;
        const wchar_t* output;
        int variable;  // -1: not written
        const char* error;
    } cases[] = {
        {DLL_NONZERO_ERROR, Action(DllErrorAction::kTo, 0), L"3:abc", 0, L"abc", 3, ""},
        {DLL_NONZERO_ERROR, Action(DllErrorAction::kTo, 0), L"0:ok", 0, L"ok", 0, ""},
        {DLL_NONZERO_ERROR, Action(DllErrorAction::kFail), L"-5:x", -5, L"", -1, "From *:TestCall"},
        {DLL_NONZERO_ERROR, Action(DllErrorAction::kFail), L"7:x", -7, L"", -1, "From *:TestCall"},
        {DLL_NONZERO_ERROR, Action(DllErrorAction::kFail), L"-2147483648:x", INT_MIN, L"", -1,
         "From *:TestCall"},
        {DLL_ZERO_ERROR, Action(DllErrorAction::kFail), L"0:x", ERR_STAN_DLL_CALL, L"", -1,
         "From *:TestCall"},
        {DLL_ZERO_ERROR, Action(DllErrorAction::kFail), L"4:fine", 0, L"fine", -1, ""},
        {DLL_NONZERO_ERROR, Action(DllErrorAction::kReturn, -1, kLiteral), L"2:x", 0, L"LIT", -1, ""},
        {DLL_NONZERO_ERROR, Action(DllErrorAction::kToAndReturn, 0, kLiteral), L"9:x", 0, L"LIT", 9, ""},
        {DLL_NONZERO_ERROR, Action(DllErrorAction::kContinue), L"2:kept", 0, L"kept", -1, ""},
        {DLL_NO_ERROR, Action(DllErrorAction::kFail), L"5:x", 0, L"x", -1, ""},
        {DLL_NONZERO_ERROR, Action(9), L"1:x", ERR_SYS_SWITCH, L"x", -1, ""},
        // A failing library that wrote back "Error:" and a text: that text is
        // the grammar's error, with the library's code; only FAIL ends the line.
        {DLL_NONZERO_ERROR, Action(DllErrorAction::kFail), L"6499:Error:ARF not installed", -6499, L"", -1,
         "Error:ARF not installed"},
        {DLL_ZERO_ERROR, Action(DllErrorAction::kFail), L"0:Error:", ERR_STAN_DLL_CALL, L"", -1, "Error:"},
        {DLL_NONZERO_ERROR, Action(DllErrorAction::kFail), L"2:error:lower case", -2, L"", -1, "From *:TestCall"},
        {DLL_NONZERO_ERROR, Action(DllErrorAction::kTo, 0), L"3:Error:kept", 0, L"Error:kept", 3, ""},
    };
    for (const auto& c : cases) {
        // Every row gets its own function entry, all bound to TestCall, so row i is called as
        // function i below. They are added before Load, which sizes the vector of bound functions.
        DllFunction& f = lg.Function("TestCall");
        f.iErrorType = c.type;
        f.onError = c.action;
    }
    ASSERT_EQ(lg.Load(), 0) << lg.Extra();
    CStan stan(lg.loader.GetFullGrammar());
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i);
        // A value that no row produces, so an untouched variable can be told from one set to 0.
        stan.vNumericVariables[0] = -99;
        stan.sErrorText[0] = 0;
        // Rows that expect an empty output prove that the old text was cleared before the call.
        std::wstring out = L"old";
        EXPECT_EQ(stan.CallDll(i++, c.input, &out, stan.sErrorText, 255), c.rc);
        EXPECT_EQ(out, c.output);
        EXPECT_EQ(stan.vNumericVariables[0], c.variable < 0 ? -99 : c.variable);
        std::string error = c.error;
        // The "*" in a row stands for the library's name.
        if (error.find('*') != std::string::npos) error.replace(error.find('*'), 1, kLib);
        EXPECT_EQ(std::string(stan.sErrorText), error);
    }
    // Without an output the call still runs.
    EXPECT_EQ(stan.CallDll(0, L"4:x", nullptr, nullptr, 0), 0);
    // Row 0 stores its result in variable 0, which shows that the function ran without an output
    // to fill.
    EXPECT_EQ(stan.vNumericVariables[0], 4);
    // The error text is cut at the size given.
    char small[8];
    // Row 2 has kFail, so a result of 1 returns -1. Size 7 leaves the eighth byte for the
    // terminator.
    EXPECT_EQ(stan.CallDll(2, L"1:x", nullptr, small, 7), -1);
    // The five characters of "From " and the first two of the library's name fill the seven.
    EXPECT_EQ(std::string(small), ("From " + kLib).substr(0, 7));
}

TEST_F(GrammarLibraries, BufferSizeAndCharacterSets) {
    LibGrammar lg;
    lg.Section(kLib);
    lg.Function("TestSize");
    lg.Function("TestCall");
    // The same library as a second section, this time in UTF-8. Function 1 is TestCall with the
    // single-byte set, function 2 is TestCall with UTF-8.
    lg.Section(kLib).iCharset = 1;
    lg.Function("TestCall");
    ASSERT_EQ(lg.Load(), 0) << lg.Extra();
    CStan stan(lg.loader.GetFullGrammar());
    std::wstring out;
    ASSERT_EQ(stan.CallDll(0, L"short", &out, stan.sErrorText, 255), 0);
    // TestSize writes back the size it was given: the minimum for a short input, the input's own
    // length above that.
    EXPECT_EQ(out, L"2047");
    ASSERT_EQ(stan.CallDll(0, std::wstring(3000, L'x'), &out, stan.sErrorText, 255), 0);
    EXPECT_EQ(out, L"3000");
    // Windows-1252 with "?" for what it cannot hold; UTF-8 both ways.
    ASSERT_EQ(stan.CallDll(1, L"0:caf\u00e9 \u20ac \u4e2d", &out, stan.sErrorText, 255), 0);
    // The accented letter and the euro sign exist in Windows-1252 and come back unchanged; the
    // Chinese character does not and was replaced on the way in.
    EXPECT_EQ(out, L"caf\u00e9 \u20ac ?");
    ASSERT_EQ(stan.CallDll(2, L"0:caf\u00e9 \u4e2d", &out, stan.sErrorText, 255), 0);
    EXPECT_EQ(out, L"caf\u00e9 \u4e2d");
}

TEST_F(GrammarLibraries, ExceptionIsCaughtAndLogged) {
    LibGrammar lg;
    lg.Section(kLib);
    // The function keeps its default onError action; an exception returns its own code whatever
    // that action is.
    lg.Function("TestThrow");
    ASSERT_EQ(lg.Load(), 0) << lg.Extra();
    CStan stan(lg.loader.GetFullGrammar());
    std::wstring out;
    // write_file prints as well as logs, so standard output is captured around the call.
    testing::internal::CaptureStdout();
    EXPECT_EQ(stan.CallDll(0, L"x", &out, stan.sErrorText, 255), ERR_STAN_DLL_CALL_EXCEPTION);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(stan.sErrorText), kLib + ":TestThrow");
    std::string line = "Exception occurred in calling " + kLib + ":TestThrow\n";
    EXPECT_EQ(printed, line);
    // The log must hold exactly this one line, the same as on standard output.
    EXPECT_EQ(ReadAll(gLogPath), line);
    EXPECT_EQ(std::filesystem::status(gLogPath).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    testing::internal::CaptureStdout();
    // With no text the line names just "DLL".
    write_file(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Exception occurred in calling DLL\n");
}

// Exceptions of initialise and final functions: an initialise one fails the
// load with 96 and the section is not finalised; a final one is ignored and the
// library is still closed. Both are logged.
TEST_F(GrammarLibraries, ExceptionsOfInitialiseAndFinalFunctions) {
    {
        LibGrammar lg;
        DllDef& d = lg.Section(kLib);
        d.pInitFunction = "TestInitThrow";
        d.pFinalFunction = "TestFinal";
        testing::internal::CaptureStdout();
        // The exception is turned into a return code, so it does not leave the load.
        EXPECT_EQ(lg.Load(), ERR_STAN_DLL_CALL_EXCEPTION);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Exception occurred in calling " + kLib + ":TestInitThrow\n");
        EXPECT_EQ(lg.Extra(), kLib + ":TestInitThrow");
        EXPECT_EQ(UnloadGrammarLibraries(lg.loader), 0);
        // TestFinal was found before TestInitThrow ran, and was cleared when that threw.
        EXPECT_EQ(control.FinalCalls(), 0);
    }
    {
        LibGrammar lg;
        lg.Section(kLib).pFinalFunction = "TestFinalThrow";
        ASSERT_EQ(lg.Load(), 0) << lg.Extra();
        testing::internal::CaptureStdout();
        // Still 0: an exception in a final function does not count as a failure to close.
        EXPECT_EQ(UnloadGrammarLibraries(lg.loader), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Exception occurred in calling " + kLib + ":TestFinalThrow\n");
        // The function counts its call before it throws, so 1 shows that it was reached.
        EXPECT_EQ(control.FinalCalls(), 1);
        EXPECT_EQ(lg.loader.oDynamicInfo.vLibraries[0], nullptr);
    }
    // Both blocks write to this test's log, in this order, which also shows that the second line
    // is appended.
    EXPECT_EQ(ReadAll(gLogPath), "Exception occurred in calling " + kLib + ":TestInitThrow\n" +
                                     "Exception occurred in calling " + kLib + ":TestFinalThrow\n");
}

// The log line is built whole, however long the text.
TEST_F(GrammarLibraries, LongExceptionTextIsLoggedWhole) {
    // Longer than the 255 characters at which the loader's extra error text is cut.
    const std::string text(600, 'x');
    testing::internal::CaptureStdout();
    write_file(text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Exception occurred in calling " + text + "\n");
    EXPECT_EQ(ReadAll(gLogPath), "Exception occurred in calling " + text + "\n");
}

// The log may hold what callers passed: it is made readable by its owner only,
// whatever the umask allows.
TEST_F(GrammarLibraries, LogFileIsPrivate) {
    // The mode is given when the file is created, so no file may be there yet.
    std::filesystem::remove(gLogPath);
    // With a umask of 0 nothing is masked out, so a mode of 0600 has to come from the logging code
    // itself.
    mode_t old = umask(0);
    testing::internal::CaptureStdout();
    write_file("x");
    testing::internal::GetCapturedStdout();
    // Restored before the assertions, since a failing ASSERT would leave the whole process with a
    // umask of 0.
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(gLogPath.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(GrammarLibraries, LogFileIsNotFollowedThroughALink) {
    std::string target = gLogPath + ".target";
    std::filesystem::remove(target);
    // The link leads to a file that does not exist. Opening the log through it would create that
    // file, which is what the check below looks for.
    std::filesystem::create_symlink(target, gLogPath);
    testing::internal::CaptureStdout();
    write_file("x");
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::filesystem::exists(target));
    // Removes the link itself, not what it points to.
    std::filesystem::remove(gLogPath);
}

TEST_F(GrammarLibraries, WendleSectionsGetThePafPrefix) {
    // The lookup needs no loaded grammar; the handle of the test library is enough.
    void* handle = control.handle;
    ASSERT_NE(handle, nullptr);
    DynamicGrammarInfo::DllFunctionPtr f = nullptr;
    for (const char* section : {"wendle32", "wendle32.dll"}) {
        // Looks up "pafCallPafFromStan" in the library. The next lookup passes that name in full
        // and must not get a second prefix.
        GetFunctionFromDll(section, "CallPafFromStan", handle, f);
        EXPECT_NE(f, nullptr) << section;
        GetFunctionFromDll(section, "pafCallPafFromStan", handle, f);
        EXPECT_NE(f, nullptr) << section;
    }
    // The prefix needs the section name exactly; the file name ignores case.
    GetFunctionFromDll("wendle32.DLL", "CallPafFromStan", handle, f);
    // f held an address from the loop. The template assigns its result on a miss too, so null here
    // means that the unprefixed name was looked up and not found.
    EXPECT_EQ(f, nullptr);
    GetFunctionFromDll("mylib", "TestCall", handle, f);
    EXPECT_NE(f, nullptr);
    GetFunctionFromDll("mylib", "TestCall", nullptr, f);
    // A null handle gives null, and again replaces the address found just before.
    EXPECT_EQ(f, nullptr);
}

}  // namespace
