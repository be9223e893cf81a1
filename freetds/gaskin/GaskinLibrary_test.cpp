// The built library lib/libgaskin.so through its exports, over the real
// FreeTDS library and the test TDS responder; its load failures through a
// small program run with stand-ins of libsybdb.so first on the library path.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "freetds/testlib/FreeTdsTestSupport.h"

namespace {

using Export = int (*)(char*, int);

class GaskinLibrary : public ResponderFixture {
  protected:
    void SetUp() override {
        ResponderFixture::SetUp();
        handle = dlopen((std::string(CORVANE_LIB_DIR) + "/libgaskin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        if (handle) dlclose(handle);
        ResponderFixture::TearDown();
    }
    // Calls an export with the text in a buffer of the size given; the reply text in out.
    int Call(const char* name, const std::string& text, std::string* out = nullptr, int size = 1024) {
        Export f = reinterpret_cast<Export>(dlsym(handle, name));
        EXPECT_NE(f, nullptr) << name;
        std::vector<char> buffer((size_t)std::max(size, 1) + 16, '#');
        std::memcpy(buffer.data(), text.c_str(), std::min(text.size() + 1, buffer.size()));
        int rc = f(buffer.data(), size);
        if (out) *out = size > 0 ? std::string(buffer.data()) : std::string();
        // Nothing is written past the size (the guard bytes after the text stay).
        for (size_t i = std::max((size_t)size, text.size() + 1); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '#') << name << " wrote past its buffer";
        return rc;
    }
    std::string Login() { return "corvane\tsecret\t" + responder->Address() + "\tcorvane\tSQLServer"; }
    void* handle = nullptr;
};

TEST_F(GaskinLibrary, ExportsAndHandles) {
    EXPECT_EQ(ExportedFunctions(std::string(CORVANE_LIB_DIR) + "/libgaskin.so"), (std::set<std::string>{"FreeTdsThreadDetach", "ftdsCloseConnection", "ftdsExecuteCommand",
                                                "ftdsGetFieldValue", "ftdsGetHandle", "ftdsGetNextRow",
                                                "ftdsOpenConnection", "ftdsReleaseHandle"}));

    std::string out;
    ASSERT_EQ(Call("ftdsGetHandle", "", &out), 0);
    EXPECT_EQ(out, "1");
    ASSERT_EQ(Call("ftdsGetHandle", "ignored", &out), 0);
    EXPECT_EQ(out, "2");
    ASSERT_EQ(Call("ftdsReleaseHandle", "1", &out), 0);
    EXPECT_EQ(out, "");
    ASSERT_EQ(Call("ftdsGetHandle", "", &out), 0);
    EXPECT_EQ(out, "1");
    for (const char* bad : {"0", "", "3", "-1", "99999999999999999999", "x"}) {
        EXPECT_EQ(Call("ftdsReleaseHandle", bad, &out), 3) << bad;
        EXPECT_EQ(out, "Invalid handle");
    }
    // Naming a released handle is refused until it is handed out again.
    ASSERT_EQ(Call("ftdsReleaseHandle", "2", &out), 0);
    EXPECT_EQ(Call("ftdsGetNextRow", "2", &out), 3);
    EXPECT_EQ(Call("ftdsExecuteCommand", "2\tSELECT 1", &out), 3);
    EXPECT_EQ(Call("ftdsReleaseHandle", "2", &out), 0);  // a free slot within the table
    EXPECT_EQ(Call("ftdsReleaseHandle", "1", &out), 0);
}

TEST_F(GaskinLibrary, ConnectionsRowsAndBadInput) {
    TdsResponder& r = Start();
    std::string out;
    ASSERT_EQ(Call("ftdsGetHandle", "", &out), 0);
    ASSERT_EQ(Call("ftdsGetHandle", "", &out), 0);
    EXPECT_EQ(out, "2");
    EXPECT_EQ(Call("ftdsOpenConnection", "2\tcorvane\tsecret\t" + r.Address(), &out), 4);
    EXPECT_EQ(out, "Not all parameters provided");
    EXPECT_EQ(Call("ftdsOpenConnection", "2\t corvane \t secret \t" + r.Address() + "\tcorvane\tSQLServer\textra", &out), 0)
        << out;
    ASSERT_EQ(Call("ftdsExecuteCommand", "2\tSELECT name FROM people", &out), 0) << out;
    ASSERT_EQ(Call("ftdsGetNextRow", "2", &out), 0) << out;
    EXPECT_EQ(out, "Ann\t1");
    ASSERT_EQ(Call("ftdsGetFieldValue", "2\t2", &out), 0);
    EXPECT_EQ(out, "1");
    for (const char* field : {"2\t3", "2\t0", "2\t-1", "2\tx"}) {
        ASSERT_EQ(Call("ftdsGetFieldValue", field, &out), 0);
        EXPECT_EQ(out, "") << field;
    }
    ASSERT_EQ(Call("ftdsGetNextRow", "2", &out), 0);
    EXPECT_EQ(out, "\t");  // NULLs
    // Cut to size - 1; size 1 gives an empty text; size 0 and a null buffer are left alone.
    ASSERT_EQ(Call("ftdsGetNextRow", "2", &out, 3), 0);
    EXPECT_EQ(out, "\t3");
    ASSERT_EQ(Call("ftdsExecuteCommand", "2\tSELECT name FROM people", &out), 0) << out;
    ASSERT_EQ(Call("ftdsGetNextRow", "2", &out, 3), 0);
    EXPECT_EQ(out, "An");
    ASSERT_EQ(Call("ftdsGetFieldValue", "2\t1", &out, 1), 0);
    EXPECT_EQ(out, "");
    std::thread([&] {
        Export next = reinterpret_cast<Export>(dlsym(handle, "ftdsGetNextRow"));
        EXPECT_EQ(next(nullptr, 0), 3205);  // the implicit connection, never opened; nothing written
        char untouched[4] = "2";
        EXPECT_EQ(next(untouched, 0), 3205);
        EXPECT_STREQ(untouched, "2");
    }).join();
    for (const char* expected : {"\t", "\t3", ""}) {
        ASSERT_EQ(Call("ftdsGetNextRow", "2", &out), 0);
        EXPECT_EQ(out, expected);  // NULLs, then '' and 3, then the end of the rows
    }
    EXPECT_EQ(Call("ftdsExecuteCommand", "99999999999999999999\tSELECT 1", &out), 3);

    // "2<TAB>SELECT 1" runs on handle 2; "2 SELECT 1" is a command of the
    // thread's own connection (run on a thread of its own, which closes it).
    std::thread([&] {
        std::string text;
        EXPECT_EQ(Call("ftdsExecuteCommand", "2 SELECT 1", &text), 3205);
        EXPECT_EQ(text, "Trying to execute a command without a connection");
        EXPECT_EQ(Call("ftdsOpenConnection", Login(), &text), 0) << text;
        EXPECT_EQ(Call("ftdsExecuteCommand", "2 SELECT 1", &text), 3207);
        EXPECT_EQ(Call("ftdsExecuteCommand", "SELECT 1", &text), 0) << text;
        EXPECT_EQ(Call("ftdsGetNextRow", "", &text), 0);
        EXPECT_EQ(text, "1");
        EXPECT_EQ(Call("ftdsGetNextRow", "0", &text), 0);
        EXPECT_EQ(text, "");
        EXPECT_EQ(Call("ftdsCloseConnection", "", &text), 0);
    }).join();
    ASSERT_EQ(Call("ftdsExecuteCommand", "2\tSELECT 1", &out), 0) << out;
    ASSERT_EQ(Call("ftdsGetNextRow", "2", &out), 0);
    EXPECT_EQ(out, "1");
    std::vector<std::string> statements = r.Statements();
    EXPECT_NE(std::find(statements.begin(), statements.end(), "2 SELECT 1"), statements.end());

    ASSERT_EQ(Call("ftdsCloseConnection", "2", &out), 0);
    EXPECT_EQ(Call("ftdsExecuteCommand", "2\tSELECT 1", &out), 3205);  // the handle stays, closed
    EXPECT_EQ(Call("ftdsOpenConnection", "2\tcorvane\twrong\t" + r.Address() + "\tcorvane\tSQLServer", &out), 3203);
    EXPECT_EQ(out.rfind("Cannot connect to server '" + r.Address() + "' (dbopen). Login failed", 0), 0u) << out;
    EXPECT_EQ(Call("ftdsReleaseHandle", "2", &out), 0);
    EXPECT_EQ(Call("ftdsReleaseHandle", "1", &out), 0);
}

TEST_F(GaskinLibrary, EightThreadsWithTheirOwnHandles) {
    Start();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            std::string id, text;
            if (Call("ftdsGetHandle", "", &id) != 0 || Call("ftdsOpenConnection", id + "\t" + Login(), &text) != 0) {
                ++failures;
                return;
            }
            for (int i = 0; i < 1000; ++i)
                if (Call("ftdsExecuteCommand", id + "\tSELECT 1", &text) != 0 || Call("ftdsGetNextRow", id, &text) != 0 ||
                    text != "1")
                    ++failures;
            Call("ftdsCloseConnection", id, &text);
            Call("ftdsReleaseHandle", id, &text);
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(responder->Connections(), 8);
}

// The probe's two answers, each "<code>|<text>".
std::vector<std::string> Probe(const std::string& libraryPath, const std::string& swap = "") {
    std::string command = "LD_LIBRARY_PATH=" + libraryPath + " " + CORVANE_GASKIN_PROBE + " " + swap + " 2>&1";
    std::vector<std::string> lines;
    FILE* p = popen(command.c_str(), "r");
    char line[1024];
    while (p && fgets(line, sizeof line, p)) {
        std::string s = line;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        lines.push_back(s);
    }
    if (p) pclose(p);
    return lines;
}

TEST(GaskinLoading, FailuresAreFinalAndLoadedOnce) {
    TestScratch scratch;
    // A file that is no library stands for a missing one; after the first
    // failure it is replaced by the real library, which a second attempt would load.
    std::string missing = scratch.Write("missing/libsybdb.so", "not a library");
    std::string real;
    for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/libsybdb.so", "/lib/x86_64-linux-gnu/libsybdb.so",
                                  "/usr/lib/libsybdb.so"})
        if (std::filesystem::exists(candidate)) real = candidate;
    ASSERT_FALSE(real.empty());
    std::vector<std::string> lines = Probe(scratch.Path("missing"), missing + " " + real);
    ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(lines[0].rfind("3201|Cannot load FreeTDS library. " + missing + ": ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], lines[0]);

    lines = Probe(std::string(CORVANE_SYBDB_DOUBLES) + "/nodbsqlok");
    EXPECT_EQ(lines, (std::vector<std::string>(2, "3201|Cannot load FreeTDS library. Cannot load dbsqlok")));
    lines = Probe(std::string(CORVANE_SYBDB_DOUBLES) + "/dbinitfails");
    EXPECT_EQ(lines, (std::vector<std::string>(2, "3201|Initialisation error")));
}

// Loaded, used by one thread and unloaded three times in one process: every
// load answers alike and the thread's records go with each unload (under the
// leak checker the probe fails otherwise).
TEST(GaskinLoading, ReloadedInOneProcessKeepsNothing) {
    std::string command = std::string(CORVANE_GASKIN_PROBE) + " --reload 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char line[1024];
    while (fgets(line, sizeof line, p)) output += line;
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    ASSERT_EQ(output.size(), 15u) << output;  // three codes of four digits
    EXPECT_NE(output.substr(0, 5), "0\n");
    EXPECT_EQ(output, output.substr(0, 5) + output.substr(0, 5) + output.substr(0, 5));
}

}  // namespace
