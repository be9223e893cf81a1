// The loaded-grammar table: sharing, reference counts, slots, keep-loaded
// marks, expiry, the list text, concurrent opens and the library properties.
// Each test starts a table of its own from its own configuration.

#include "standardiser/engine/GrammarTable.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "standardiser/engine/GrammarLibraryTestSupport.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarTestSupport.h"

namespace {

// The table's hooks are plain function pointers and cannot capture anything, so the log path and
// the read count they give out live here; SetUp sets both anew for the next test.
std::string gLogPath;
int giReads = 0;
void TestLogName(char* buffer) {
    std::snprintf(buffer, PATH_MAX, "%s", gLogPath.c_str());
}
// Hands the same counter to whichever thread asks, so reads made by different threads of a test
// add up in giReads.
int* TestCounter() {
    return &giReads;
}
void TestMessage(int code, char* buffer) {
    std::snprintf(buffer, 256, "MSG%d", code);
}

// The text comes from new[], so the array form of unique_ptr must free it. Calling this also
// starts the table when none is running, which some tests use as their first call.
std::string List() {
    std::unique_ptr<char[]> text(GetListOfOpenGrammars());
    return text ? text.get() : "(null)";
}

// "Www Mmm dd hh:mm:ss yyyy", the day of the month padded with a blank.
bool IsCtimeForm(const std::string& t) {
    // Names are packed three letters each, so a hit counts only at a multiple of 3: "Mon" is found
    // at 3 and accepted, "unM" at 1 is refused.
    const std::string days = "SunMonTueWedThuFriSat", months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    auto digits = [&](size_t from, size_t n) {
        for (size_t i = from; i < from + n; ++i)
            if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        return true;
    };
    auto oneOf = [&](const std::string& list, size_t from) {
        size_t at = list.find(t.substr(from, 3));
        return at != std::string::npos && at % 3 == 0;
    };
    // The length is tested first, because the fixed indexes after it are only valid in a text of
    // 24 characters. "Thu Jan  1 00:00:00 1970" passes with a blank at 8 and the digit at 9.
    return t.size() == 24 && oneOf(days, 0) && oneOf(months, 4) && t[3] == ' ' && t[7] == ' ' &&
           (t[8] == ' ' || digits(8, 1)) && digits(9, 1) && t[10] == ' ' && digits(11, 2) && t[13] == ':' &&
           digits(14, 2) && t[16] == ':' && digits(17, 2) && t[19] == ' ' && digits(20, 4);
}

// A grammar whose load initialises (and whose close finalises) the test library.
std::string SlowGrammar() {
    // Reading this grammar runs TestInit in the test library, which a test can delay, hold or make
    // fail. That gives a window in which the grammar is in the table but not yet read.
    return "\\OUTPUT_FIELDS\n10 A\n\\DLL \"" + kLib + "\" TestFinal TestInit\nTestCall\n";
}

class GrammarTable : public ::testing::Test {
  protected:
    void SetUp() override {
        // Taken before the next line replaces the services, so that TearDown can put the previous
        // ones back.
        saved = GetGrammarLoaderServices();
        InstallGrammarTableServices();
        name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = ScratchDir("table_" + name);
        gLogPath = dir + "/marrel.log";
        giReads = 0;
        GrammarTableHooks hooks;
        hooks.pLogFileName = TestLogName;
        hooks.pLoadingCounter = TestCounter;
        hooks.pErrorMessage = TestMessage;
        SetGrammarTableHooks(hooks);
        // Drops a table left from before. The new one starts only with the first table call in the
        // test body, after the test has made its configuration.
        ResetGrammarTable();
        gbAutoLoad = true;
    }
    void TearDown() override {
        // The table goes first, while the hooks and services it worked with are still installed.
        ResetGrammarTable();
        SetGrammarTableHooks(GrammarTableHooks());
        SetGrammarLoaderServices(saved);
    }
    // Writes a grammar file in the test's folder and gives its path.
    std::string Grammar(const std::string& file, const std::string& text = "\\OUTPUT_FIELDS\n10 A\n") {
        // Writing the same file name again replaces the text, which is how tests change a grammar
        // between two reads.
        WriteFile(dir + "/" + file, text);
        return dir + "/" + file;
    }
    int Open(GrammarLoader*& loader, const std::string& path, int flags = 0) {
        // Holds the 255 characters passed as the limit plus the NUL. The text is dropped, so tests
        // that check it call LoadGrammar themselves.
        char error[256];
        return LoadGrammar(loader, path.c_str(), error, 255, flags, false, nullptr);
    }

    GrammarLoaderServices saved;
    std::string name, dir;
    // Steers the library behind SlowGrammar: how long its init takes, whether it is held, what it
    // returns. It also counts the init and final calls.
    TestLibrary control;
};

TEST_F(GrammarTable, SharedCopyCountsAndList) {
    // The table reads the configuration when it starts, so this object must exist before the first
    // table call.
    ScopedConfig config(name, "");
    std::string a = Grammar("a.grm");
    GrammarLoader *h1 = nullptr, *h2 = nullptr;
    ASSERT_EQ(Open(h1, a), 0);
    ASSERT_EQ(Open(h2, a), 0);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(giReads, 1);
    EXPECT_EQ(GetClientCount(), 2);
    EXPECT_EQ(List(), a + "<02>");
    EXPECT_EQ(h1->GetGrammar().vOutputFields.size(), 1u);

    // The count shows two digits and stops at 99.
    for (int i = 0; i < 120; ++i) ASSERT_EQ(IncreaseGrammarReferenceCount(h1), 0);
    EXPECT_EQ(List(), a + "<99>");
    // Two opens and 120 increases make 122 references, so 121 closes leave one. The real count
    // goes on beyond the 99 that the list shows.
    for (int i = 0; i < 121; ++i) ASSERT_EQ(CloseGrammar(h1, false), 0);
    EXPECT_EQ(List(), a + "<01>");
    // Nothing marks this grammar as kept, so giving back the last reference also removes it from
    // the table.
    EXPECT_EQ(CloseGrammar(h1, false), 0);
    EXPECT_EQ(List(), "");
    EXPECT_EQ(GetClientCount(), 0);

    // A loader made outside the table sits in no slot, so neither call finds it.
    GrammarLoader other;
    EXPECT_EQ(CloseGrammar(&other, false), ERR_INVALID_GRAMMAR_REF);
    EXPECT_EQ(IncreaseGrammarReferenceCount(&other), ERR_INVALID_GRAMMAR_REF);
    GrammarLoader* none = nullptr;
    EXPECT_EQ(Open(none, ""), ERR_OPEN_GRAMMAR_FILE);
    // A null name gives the same code as an empty one, and a null error buffer with size 0 is
    // accepted.
    EXPECT_EQ(LoadGrammar(none, nullptr, nullptr, 0, 0, false, nullptr), ERR_OPEN_GRAMMAR_FILE);
}

TEST_F(GrammarTable, HeaderOnlyAndFullCopies) {
    ScopedConfig config(name, "");
    std::string a = Grammar("a.grm", "\\OUTPUT_FIELDS\n10 A\n\\VARIABLES\nv\n");
    GrammarLoader *header = nullptr, *full = nullptr, *header2 = nullptr;
    ASSERT_EQ(Open(header, a, LOADGRAMMAR_HEADER_ONLY), 0);
    // The flag ends the read after the output fields, so the \VARIABLES section that follows them
    // was not read.
    EXPECT_TRUE(header->GetGrammar().vVariables.empty());
    // A full open does not share a header-only copy; a header-only one shares any.
    ASSERT_EQ(Open(full, a), 0);
    EXPECT_NE(full, header);
    EXPECT_EQ(full->GetGrammar().vVariables.size(), 1u);
    ASSERT_EQ(Open(header2, a, LOADGRAMMAR_HEADER_ONLY), 0);
    EXPECT_EQ(header2, header);
    // Both copies stand under the same path, in the order they were opened: the header-only one
    // with two references, the full one with one.
    EXPECT_EQ(List(), a + "<02>" + a + "<01>");
}

TEST_F(GrammarTable, NamesWithDirectories) {
    std::string lib = dir + "/lib";
    std::filesystem::create_directories(lib);
    WriteFile(lib + "/d.grm", "\\OUTPUT_FIELDS\n10 D\n");
    ScopedConfig config(name, ("StanRt/GrammarPath=" + lib + "\n").c_str());
    char buffer[256];
    ASSERT_TRUE(GetDefaultDir(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), lib);
    // Five bytes cannot hold the folder's path. The call then fails and leaves an empty string,
    // not a cut path.
    EXPECT_FALSE(GetDefaultDir(buffer, 5));
    EXPECT_STREQ(buffer, "");

    // A relative name found in the grammar directory keeps its name.
    GrammarLoader* d = nullptr;
    ASSERT_EQ(Open(d, "d.grm"), 0);
    EXPECT_EQ(List(), "d.grm<01>");
    // A directory given with the name is joined to it when the file is there.
    GrammarLoader* e = nullptr;
    char error[256];
    ASSERT_EQ(LoadGrammar(e, "d.grm", error, 255, 0, false, lib.c_str()), 0);
    // Slots are matched by name, not by file: "d.grm" and the joined path lead to the same file
    // but get a copy each.
    EXPECT_NE(e, d);
    EXPECT_EQ(List(), "d.grm<01>" + lib + "/d.grm<01>");
}

TEST_F(GrammarTable, MaxGrammarsAndTooManyGrammars) {
    ScopedConfig config(name, "StanRt/MaxGrammars=1\n");
    std::string a = Grammar("a.grm"), b = Grammar("b.grm");
    GrammarLoader *ha = nullptr, *hb = nullptr;
    ASSERT_EQ(Open(ha, a), 0);
    // The only slot is held by a, so b is refused and its handle stays null. Closing a below frees
    // the slot for b.
    EXPECT_EQ(Open(hb, b), ERR_TOO_MANY_GRAMMAR_FILES);
    EXPECT_EQ(hb, nullptr);
    ASSERT_EQ(CloseGrammar(ha, false), 0);
    ASSERT_EQ(Open(hb, b), 0);
    ASSERT_EQ(CloseGrammar(hb, false), 0);
}

// "MaxGrammars" of 0 or less gives one slot; a count that no table can hold
// gives none (every open then finds the table full).
TEST_F(GrammarTable, MaxGrammarsLimits) {
    const struct {
        const char* value;
        int slots;
    } cases[] = {{"-3", 1}, {"0", 1}, {"2", 2}, {"9223372036854775807", 0}};
    std::string a = Grammar("a.grm"), b = Grammar("b.grm"), c = Grammar("c.grm");
    int i = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value);
        // The number of slots is fixed when a table starts, so each case needs a new one. The
        // reset also drops the grammars that the case before left open.
        ResetGrammarTable();
        ScopedConfig config(name + std::to_string(i++),
                            ("StanRt/MaxGrammars=" + std::string(k.value) + "\n").c_str());
        int opened = 0;
        for (const std::string& g : {a, b, c}) {
            // Handles are deliberately not closed, so each success uses up a slot. With the value
            // "2", a and b open and c gets ERR_TOO_MANY_GRAMMAR_FILES.
            GrammarLoader* h = nullptr;
            int rc = Open(h, g);
            if (rc == 0)
                ++opened;
            else
                EXPECT_EQ(rc, ERR_TOO_MANY_GRAMMAR_FILES);
        }
        EXPECT_EQ(opened, k.slots);
    }
}

TEST_F(GrammarTable, KeepLoadedAndAutoload) {
    std::string a = Grammar("a.grm"), b = Grammar("b.grm");
    std::string missing = dir + "/missing.grm";
    // A KeepLoaded entry only marks the name: a is not read until it is opened. An Autoload entry
    // is read at the start and also kept.
    ScopedConfig config(name, ("StanRt/KeepLoaded/one=" + a + "\nStanRt/Autoload/x=" + b +
                               "\nStanRt/Autoload/y=" + missing + "\n")
                                  .c_str());
    // The start loads and keeps b; the failure of the other is logged.
    EXPECT_EQ(List(), b + "<00>");
    // One line: the time in the form of ctime, the code, the name, the
    // code's message and the detail.
    std::string log = ReadAll(gLogPath);
    // 74 is the code of the failed open; "MSG74" is what TestMessage writes for it. What stands
    // before this part is the time, what follows it is the detail.
    std::string tail = ". Error 74 in opening " + missing + ": MSG74. ";
    size_t at = log.find(tail);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_TRUE(IsCtimeForm(log.substr(0, at))) << log;
    // More than the closing newline must follow the message, or there was no detail.
    EXPECT_GT(log.size(), at + tail.size() + 1) << "no detail: " << log;
    // The first newline is also the last character, so the log holds exactly one line.
    EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
    EXPECT_EQ(std::filesystem::status(gLogPath).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    GrammarLoader* h = nullptr;
    ASSERT_EQ(Open(h, a), 0);
    ASSERT_EQ(CloseGrammar(h, false), 0);
    // Both grammars have no references and stay loaded through their marks. The client count adds
    // up references, so it is 0 although two slots are in use.
    EXPECT_EQ(List(), b + "<00>" + a + "<00>");
    EXPECT_EQ(GetClientCount(), 0);
    // Taking the mark from a grammar without references removes it at once. The second call finds
    // nothing left to unmark and returns false.
    EXPECT_TRUE(DontKeepGrammarLoaded(a.c_str()));
    EXPECT_EQ(List(), b + "<00>");
    EXPECT_FALSE(DontKeepGrammarLoaded(a.c_str()));

    // A mark set by call; DontKeepAny clears every mark.
    ASSERT_EQ(Open(h, a), 0);
    EXPECT_TRUE(KeepGrammarLoaded(a.c_str()));
    // Only a grammar that is in the table can be marked by a call; this one never loaded.
    EXPECT_FALSE(KeepGrammarLoaded(missing.c_str()));
    ASSERT_EQ(CloseGrammar(h, false), 0);
    EXPECT_TRUE(DontKeepAnyGrammarLoaded(false));
    EXPECT_EQ(List(), "");
    EXPECT_FALSE(DontKeepAnyGrammarLoaded(false));
}

TEST_F(GrammarTable, AutoloadSwitchedOff) {
    std::string b = Grammar("b.grm");
    ScopedConfig config(name, ("StanRt/Autoload/x=" + b + "\n").c_str());
    // Must be set before List, whose call starts the table.
    gbAutoLoad = false;
    EXPECT_EQ(List(), "");
}

TEST_F(GrammarTable, ReadFailureAndSecondOpenReadsAgain) {
    ScopedConfig config(name, "");
    // Declaring x twice makes the read fail after the file has been opened.
    std::string bad = Grammar("bad.grm", "\\VARIABLES\nx\nx\n");
    GrammarLoader* h = nullptr;
    char error[256];
    EXPECT_EQ(LoadGrammar(h, bad.c_str(), error, 255, 0, false, nullptr), ERR_GRAMMAR_DUPLICATE_VARIABLE);
    EXPECT_EQ(h, nullptr);
    EXPECT_NE(std::string(error).find("bad.grm"), std::string::npos) << error;
    // A failed read leaves neither a slot nor a reference behind.
    EXPECT_EQ(List(), "");
    EXPECT_EQ(GetClientCount(), 0);
    // A short error buffer is not overrun.
    char small[9];
    std::memset(small, 'z', sizeof small);
    EXPECT_EQ(LoadGrammar(h, bad.c_str(), small, 5, 0, false, nullptr), ERR_GRAMMAR_DUPLICATE_VARIABLE);
    // A size of 5 allows five characters and a NUL, which is indexes 0 to 5; the byte at index 6
    // must still be the filler.
    EXPECT_EQ(std::strlen(small), 5u);
    EXPECT_EQ(small[6], 'z');

    Grammar("bad.grm", "\\VARIABLES\nx\n");
    ASSERT_EQ(LoadGrammar(h, bad.c_str(), error, 255, 0, false, nullptr), 0);
    // Two failed reads and one good one: a failure is not remembered, so the corrected file is
    // read without any reset.
    EXPECT_EQ(giReads, 3);
}

TEST_F(GrammarTable, ExpireOpenAndKeptGrammars) {
    ScopedConfig config(name, "");
    std::string a = Grammar("a.grm");
    int expired = -1, reloaded = -1;
    GrammarLoader* old = nullptr;
    ASSERT_EQ(Open(old, a), 0);
    // The grammar still has a reference, so it is not removed but renamed with asterisks. Opens by
    // its real name no longer match it, and it goes when its last handle closes.
    ASSERT_EQ(ExpireGrammar(a.c_str(), expired, reloaded, true), 0);
    EXPECT_EQ(expired, 1);
    // Only kept grammars are read again by an expiry; this one waits for the next open.
    EXPECT_EQ(reloaded, 0);
    EXPECT_EQ(List(), "**" + a + "**<01>");
    // The open handle keeps its copy; the next open reads the file again.
    EXPECT_EQ(old->GetGrammar().vOutputFields.size(), 1u);
    GrammarLoader* fresh = nullptr;
    ASSERT_EQ(Open(fresh, a), 0);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(giReads, 2);
    ASSERT_EQ(CloseGrammar(old, false), 0);
    EXPECT_EQ(List(), a + "<01>");
    // The starred name matches nothing: the old copy is closed, and the fresh one carries the
    // plain name.
    ASSERT_EQ(ExpireGrammar(("**" + a + "**").c_str(), expired, reloaded, true), 0);
    EXPECT_EQ(expired, 0);

    // A kept grammar is read again at once.
    EXPECT_TRUE(KeepGrammarLoaded(a.c_str()));
    ASSERT_EQ(CloseGrammar(fresh, false), 0);
    ASSERT_EQ(ExpireGrammar(a.c_str(), expired, reloaded, true), 0);
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(reloaded, 1);
    // Reads so far: the first open, the open after the expiry, and this reload. The reload adds no
    // reference, hence the count of 00 below.
    EXPECT_EQ(giReads, 3);
    EXPECT_EQ(List(), a + "<00>");

    // A kept grammar that no longer reads: the failure is returned and logged.
    Grammar("a.grm", "\\VARIABLES\nx\nx\n");
    // The old copy is expired before the file is read again, so a failing reload leaves nothing in
    // the table: one expired, none reloaded, empty list.
    EXPECT_EQ(ExpireGrammar(a.c_str(), expired, reloaded, true), ERR_GRAMMAR_DUPLICATE_VARIABLE);
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(reloaded, 0);
    EXPECT_EQ(List(), "");
    const std::string code = std::to_string(ERR_GRAMMAR_DUPLICATE_VARIABLE);
    EXPECT_NE(ReadAll(gLogPath).find("Error " + code + " in opening " + a + ": MSG" + code + ". "),
              std::string::npos)
        << ReadAll(gLogPath);
    // Expiring a name that is not loaded is no error; it just expires nothing.
    ASSERT_EQ(ExpireGrammar("unknown.grm", expired, reloaded, true), 0);
    EXPECT_EQ(expired, 0);
}

TEST_F(GrammarTable, ExpireAllWithKeptGrammarsAndSubGrammars) {
    ScopedConfig config(name, "");
    std::string sub = Grammar("sub.grm", "\\OUTPUT_FIELDS\n2 S\n");
    std::string main = Grammar("main.grm", "\\OUTPUT_FIELDS\n10 X\n\\SUB_GRAMMARS\nSUB sub.grm\n");
    std::string other = Grammar("other.grm");
    GrammarLoader *m = nullptr, *o = nullptr;
    ASSERT_EQ(Open(m, main), 0);
    ASSERT_EQ(Open(o, other), 0);
    // The parent takes its slot before its sub-grammar is read, so it is listed first. The
    // sub-grammar's single reference belongs to the parent.
    EXPECT_EQ(List(), main + "<01>" + dir + "/sub.grm<01>" + other + "<01>");
    EXPECT_TRUE(KeepGrammarLoaded(main.c_str()));
    EXPECT_TRUE(KeepGrammarLoaded((dir + "/sub.grm").c_str()));
    // The parent has no client now but stays loaded through its mark, and so keeps its reference
    // to the sub-grammar.
    ASSERT_EQ(CloseGrammar(m, false), 0);
    int expired = -1, reloaded = -1;
    ASSERT_EQ(ExpireAllGrammars(expired, reloaded), 0);
    EXPECT_EQ(expired, 3);
    // The main grammar is read again, which loads the sub-grammar again: that
    // one is then only marked kept.
    EXPECT_EQ(reloaded, 1);
    // The other grammar is still open and not kept, so it is renamed and not read again. The
    // reloaded parent holds the new copy of the sub-grammar.
    EXPECT_EQ(List(), main + "<00>" + dir + "/sub.grm<01>**" + other + "**<01>");
    ASSERT_EQ(CloseGrammar(o, false), 0);
    // Removing the parent also gives back its reference to the sub-grammar, so both disappear and
    // the client count falls to 0.
    EXPECT_TRUE(DontKeepAnyGrammarLoaded(false));
    EXPECT_EQ(List(), "");
    EXPECT_EQ(GetClientCount(), 0);
}

TEST_F(GrammarTable, TwoThreadsOpenTheSameGrammar) {
    ScopedConfig config(name, "");
    std::string slow = Grammar("slow.grm", SlowGrammar());
    // Keeps the first read going for 300 ms, long enough for the second open to arrive while it is
    // running.
    control.SetInitDelay(300);
    GrammarLoader *h1 = nullptr, *h2 = nullptr;
    int rc1 = -1, rc2 = -1;
    std::thread first([&] { rc1 = Open(h1, slow); });
    while (control.InitCalls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Starts only after init has been entered, so the slot is taken and its read unfinished. This
    // thread has to wait and share the copy, not read the file itself.
    std::thread second([&] { rc2 = Open(h2, slow); });
    first.join();
    second.join();
    ASSERT_EQ(rc1, 0);
    ASSERT_EQ(rc2, 0);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(control.InitCalls(), 1);
    EXPECT_EQ(giReads, 1);
    EXPECT_EQ(List(), slow + "<02>");
    ASSERT_EQ(CloseGrammar(h1, false), 0);
    // The library is finalised by the last close, not by the first.
    EXPECT_EQ(control.FinalCalls(), 0);
    ASSERT_EQ(CloseGrammar(h2, false), 0);
    EXPECT_EQ(control.FinalCalls(), 1);
}

// A thread that waits for another thread's read, which then fails, gets 1004
// and drops its reference; the reader gets the code and the detail.
TEST_F(GrammarTable, WaiterOfAFailedReadGets1004) {
    ScopedConfig config(name, "");
    std::string slow = Grammar("slow.grm", SlowGrammar());
    // Init is held and will report failure, so the read stays open until the second thread has
    // joined it and then fails for both.
    control.HoldInit(true);
    control.SetInitResult(1);
    GrammarLoader *h1 = nullptr, *h2 = nullptr;
    int rc1 = -1, rc2 = -1;
    char error[256] = "";
    std::thread first([&] { rc1 = LoadGrammar(h1, slow.c_str(), error, 255, 0, false, nullptr); });
    while (control.InitCalls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::thread second([&] { rc2 = Open(h2, slow); });
    // The read fails only once the second thread waits for it (its reference counts).
    while (GetClientCount() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    control.HoldInit(false);
    first.join();
    second.join();
    EXPECT_EQ(rc1, ERR_GRAMMAR_DLL_CALL);
    // The detail reaches the thread that did the read; 1 is the result set on the test library
    // above.
    EXPECT_EQ(std::string(error), kLib + ": TestInit() returned: 1");
    EXPECT_EQ(rc2, ERR_OPENGRAMMAR);
    EXPECT_EQ(h1, nullptr);
    EXPECT_EQ(h2, nullptr);
    EXPECT_EQ(List(), "");
    EXPECT_EQ(GetClientCount(), 0);
    // A later open reads the file again.
    control.SetInitResult(0);
    control.SetInitDelay(0);
    ASSERT_EQ(Open(h1, slow), 0);
    // One call for the failed read and one for this open, which shows that the failure freed the
    // slot.
    EXPECT_EQ(control.InitCalls(), 2);
    ASSERT_EQ(CloseGrammar(h1, false), 0);
}

TEST_F(GrammarTable, SubGrammarReadByAnotherThreadWhileItsParentLoads) {
    ScopedConfig config(name, "");
    std::string sub = Grammar("sub.grm", SlowGrammar());
    std::string main = Grammar("main.grm", "\\OUTPUT_FIELDS\n10 X\n\\SUB_GRAMMARS\nSUB sub.grm\n");
    control.SetInitDelay(300);
    GrammarLoader *s = nullptr, *m = nullptr;
    int rcs = -1, rcm = -1;
    std::thread reader([&] { rcs = Open(s, sub); });
    while (control.InitCalls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::thread parent([&] { rcm = Open(m, main); });
    reader.join();
    parent.join();
    ASSERT_EQ(rcs, 0);
    ASSERT_EQ(rcm, 0);
    // The parent waited for the read already running and took the same copy, so init ran once. In
    // the list the sub-grammar comes first, with one reference each from the reader and the
    // parent.
    EXPECT_EQ(m->GetGrammar().vSubGrammars[0].pLoader, s);
    EXPECT_EQ(control.InitCalls(), 1);
    EXPECT_EQ(List(), sub + "<02>" + main + "<01>");
}

TEST_F(GrammarTable, ExpireAllReadsOutsideTheTableLock) {
    ScopedConfig config(name, "");
    std::string slow = Grammar("slow.grm", SlowGrammar());
    std::string other = Grammar("other.grm");
    GrammarLoader* h = nullptr;
    ASSERT_EQ(Open(h, slow), 0);
    EXPECT_TRUE(KeepGrammarLoaded(slow.c_str()));
    ASSERT_EQ(CloseGrammar(h, false), 0);

    // Init has already run once for the open above, so the hold catches the reload, which is why
    // the loop below waits for a second call.
    control.HoldInit(true);
    std::atomic<bool> done{false};
    int expired = -1, reloaded = -1, rc = -1;
    std::thread expirer([&] {
        rc = ExpireAllGrammars(expired, reloaded);
        done = true;
    });
    while (control.InitCalls() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Another grammar opens, and its slot is recorded, while the reload reads.
    GrammarLoader* o = nullptr;
    // If the reload kept the table locked while reading, this open would block and the hold below
    // would never be lifted.
    EXPECT_EQ(Open(o, other), 0);
    // Counts only the handle just opened; the grammar being reloaded has no client.
    EXPECT_EQ(GetClientCount(), 1);
    EXPECT_FALSE(done);
    control.HoldInit(false);
    expirer.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(reloaded, 1);
    EXPECT_EQ(List(), slow + "<00>" + other + "<01>");
}

TEST_F(GrammarTable, GrammarThatNamesItselfFailsWithoutHanging) {
    ScopedConfig config(name, "");
    std::string self = Grammar("self.grm", "\\OUTPUT_FIELDS\n10 X\n\\SUB_GRAMMARS\nSUB self.grm\n");
    GrammarLoader* h = nullptr;
    char error[256];
    // The nested open runs in the thread that is reading this very grammar, so waiting for that
    // read would never end. It gets the code of a failed read instead.
    EXPECT_EQ(LoadGrammar(h, self.c_str(), error, 255, 0, false, nullptr), ERR_OPENGRAMMAR);
    // The message follows the grammar's path; when the 255 characters asked
    // for do not hold both, the path's folder is shortened, never its name.
    const std::string message = std::string(error);
    const std::string whole = self + ". Grammar is already being read by a grammar that names it";
    // The length of the scratch folder's path decides whether the full text fits, so the exact
    // comparison is made only when it does.
    if (whole.size() <= 255) {
        EXPECT_EQ(message, whole);
    }
    EXPECT_LE(message.size(), 255u);
    EXPECT_NE(message.find("/self.grm. Grammar is already being read by a grammar that names it"), std::string::npos)
        << message;
    EXPECT_EQ(List(), "");
    EXPECT_EQ(GetClientCount(), 0);
}

TEST_F(GrammarTable, NoTableAfterTeardown) {
    ScopedConfig config(name, "");
    std::string a = Grammar("a.grm");
    GrammarLoader* h = nullptr;
    ASSERT_EQ(Open(h, a), 0);
    EXPECT_EQ(CloseGrammars(), 0);
    EXPECT_EQ(GetClientCount(), 0);
    // CloseGrammars does not let later calls start a new table, unlike ResetGrammarTable, so every
    // open finds no slot.
    EXPECT_EQ(Open(h, a), ERR_TOO_MANY_GRAMMAR_FILES);
    // With no table left, a close returns 0 and not ERR_INVALID_GRAMMAR_REF.
    EXPECT_EQ(CloseGrammar(h, false), 0);
    EXPECT_FALSE(KeepGrammarLoaded(a.c_str()));
    EXPECT_EQ(List(), "");
}

TEST_F(GrammarTable, PafPropertiesWithoutTheAddressFileLibrary) {
    // The two keys differ in their use of capitals, and the other lines have to be passed over: an
    // unrelated key and a line without an equals sign.
    WriteFile(dir + "/PAF.ver", "PafCycle=202405\npafrelease=7\nOther=1\nno equals sign\n");
    ScopedConfig config(name, ("PafDir=" + dir + "\n").c_str());
    // Starts with text so that the empty result below proves the call wrote to the buffer.
    char value[1024] = "junk";
    GetPafProperty("Version", value, 1023);
    EXPECT_STREQ(value, "");
    int cycle = -1, release = -1;
    GetPafVersion(cycle, release);
    EXPECT_EQ(cycle, 202405);
    EXPECT_EQ(release, 7);
}

TEST_F(GrammarTable, PafVersionWithoutAFile) {
    ScopedConfig config(name, "");
    // Starting at -1 shows that both numbers are set to 0 when no version file is found, not left
    // alone.
    int cycle = -1, release = -1;
    GetPafVersion(cycle, release);
    EXPECT_EQ(cycle, 0);
    EXPECT_EQ(release, 0);
}

}  // namespace
