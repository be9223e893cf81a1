/*
 * Checks both readers of the configuration file, the class CorvaneConfig and the registry
 * functions, in several tests against the same text. The fixture moves the process into an empty
 * scratch directory with its own HOME and CORVANE_CONFIG_FILE, so a test decides which file is
 * found by what it writes. The class keeps the lines read by its first OpenKey, while the registry
 * look-ups open the file again on each call, so a file changed between calls shows in one and not
 * in the other. Working directory and environment belong to the whole process, so these tests must
 * not run on parallel threads.
 */
#include "common/config/CorvaneConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/Portability.h"
#include "common/TestScratch.h"
#include "common/config/Registry.h"

namespace {

using V = std::vector<std::string>;

// The fixture cannot redirect this last place of the search, so a test that expects no file at all
// has to ask here first.
bool SystemFileExists() {
    return access("/usr/etc/.corvane", F_OK) == 0;
}

// Gives each test a scratch folder, an empty working directory inside it, and
// its own CORVANE_CONFIG_FILE and HOME; restores all three afterwards.
class ConfigTest : public testing::Test {
  protected:
    // The old directory and variables are recorded before anything changes, as TearDown needs
    // them. Afterwards the working directory, CORVANE_CONFIG_FILE and HOME offer no file until a
    // test writes one.
    void SetUp() override {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldCwd_ = buf;
        Save("CORVANE_CONFIG_FILE", oldConfig_);
        Save("HOME", oldHome_);
        scratch_.emplace();
        cwd_ = scratch_->Path("cwd");
        home_ = scratch_->Path("home");
        ASSERT_TRUE(CreateDir(cwd_.c_str()));
        ASSERT_TRUE(CreateDir(home_.c_str()));
        ASSERT_EQ(chdir(cwd_.c_str()), 0);
        unsetenv("CORVANE_CONFIG_FILE");
        setenv("HOME", home_.c_str(), 1);
    }
    // The process leaves the scratch folder before scratch_ is destroyed, so it never stands in a
    // directory whose owner is gone.
    void TearDown() override {
        ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
        Restore("CORVANE_CONFIG_FILE", oldConfig_);
        Restore("HOME", oldHome_);
        scratch_.reset();
    }

    // Writes the configuration file that CORVANE_CONFIG_FILE names.
    void UseConfig(const std::string& text) {
        // The name is fixed, so a second call in the same test replaces the text. Objects that
        // have already loaded keep the old lines.
        std::string path = scratch_->Write("config/corvane.cfg", text);
        setenv("CORVANE_CONFIG_FILE", path.c_str(), 1);
    }

    TestScratch& Scratch() { return *scratch_; }

    std::string cwd_, home_;

  private:
    // A variable that was not set leaves the slot empty. Restore then unsets it, rather than
    // setting it to "", which getenv would report as present.
    static void Save(const char* name, std::optional<std::string>& slot) {
        const char* v = getenv(name);
        if (v) slot = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot) {
        if (slot)
            setenv(name, slot->c_str(), 1);
        else
            unsetenv(name);
    }

    std::optional<TestScratch> scratch_;
    std::string oldCwd_;
    std::optional<std::string> oldConfig_, oldHome_;
};

// The value of "Where" as the class and as the registry functions see it.
void ExpectFoundIn(const std::string& where) {
    // Each call needs a new object: one that has loaded would go on answering from the file it
    // read first, whatever the search finds now.
    CorvaneConfig config;
    ASSERT_TRUE(config.OpenKey("", 0)) << config.LastError();
    std::string value;
    EXPECT_TRUE(config.ReadValue(std::string("Where"), value));
    EXPECT_EQ(value, where);

    char buf[64];
    int size = sizeof buf;
    EXPECT_EQ(LookUpRegistry_(nullptr, "Where", buf, size), 0);
    EXPECT_STREQ(buf, where.c_str());
}

TEST_F(ConfigTest, SearchOrder) {
    struct Case {
        const char* label;
        bool inCwd;
        int env;  // 0 unset, 1 names an existing file, 2 names a missing file, 3 empty
        bool inHome;
        bool homeTrailingSlash;
        const char* found;
    };
    // The first row has a file in all three places and the working directory wins. The later rows
    // take places away; a CORVANE_CONFIG_FILE that is empty or names a missing file does not end
    // the search, which goes on to HOME.
    const Case cases[] = {
        {"all three", true, 1, true, false, "cwd"},
        {"env and home", false, 1, true, false, "env"},
        {"env only", false, 1, false, false, "env"},
        {"home only", false, 0, true, false, "home"},
        {"env names a missing file", false, 2, true, false, "home"},
        {"env empty", false, 3, true, false, "home"},
        {"home ends in slash", false, 0, true, true, "home"},
        {"cwd only", true, 0, false, false, "cwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string envFile = Scratch().Write("env/cfg", "Where=env\n");
        // Files left by the row before would spoil this one: "cwd" from the first row would win
        // over "env" in the second. The results are ignored because either file may be absent.
        unlink((cwd_ + "/.corvane").c_str());
        unlink((home_ + "/.corvane").c_str());
        if (c.inCwd) Scratch().Write("cwd/.corvane", "Where=cwd\n");
        if (c.inHome) Scratch().Write("home/.corvane", "Where=home\n");
        switch (c.env) {
            case 0:
                unsetenv("CORVANE_CONFIG_FILE");
                break;
            case 1:
                setenv("CORVANE_CONFIG_FILE", envFile.c_str(), 1);
                break;
            case 2:
                setenv("CORVANE_CONFIG_FILE", (envFile + ".missing").c_str(), 1);
                break;
            default:
                setenv("CORVANE_CONFIG_FILE", "", 1);
                break;
        }
        setenv("HOME", (home_ + (c.homeTrailingSlash ? "/" : "")).c_str(), 1);
        ExpectFoundIn(c.found);
    }
}

// A pinned file stays the file after a change of directory, also when the
// new directory holds a ".corvane"; a pin of nothing finds nothing.
TEST_F(ConfigTest, PinnedFileSurvivesChangeOfDirectory) {
    Scratch().Write("cwd/.corvane", "Where=cwd\n");
    Scratch().Write("other/.corvane", "Where=other\n");
    // A pin already in the environment would decide the file in place of the search that this test
    // sets up.
    unsetenv("CORVANE_CONFIG_PINNED");
    PinConfigFile();
    ASSERT_EQ(chdir(Scratch().Path("other").c_str()), 0);
    ExpectFoundIn("cwd");
    // Without the pin the search runs again, and the working directory is now "other", so its own
    // file is found.
    unsetenv("CORVANE_CONFIG_PINNED");
    ExpectFoundIn("other");
    unlink(".corvane");
    // With "other/.corvane" removed, only the system file could still be found. If it exists, the
    // pin would hold that file and not the "none" that is tested here.
    if (!SystemFileExists()) {
        PinConfigFile();
        Scratch().Write("other/.corvane", "Where=other\n");
        CorvaneConfig config;
        EXPECT_FALSE(config.OpenKey("", 0));
    }
    // The fixture saves and restores other variables but not this one. Left set, the pin would
    // decide the file for the tests that follow.
    unsetenv("CORVANE_CONFIG_PINNED");
}

TEST_F(ConfigTest, NoFileAnywhere) {
    if (SystemFileExists()) GTEST_SKIP() << "/usr/etc/.corvane exists on this machine";
    CorvaneConfig config;
    EXPECT_FALSE(config.OpenKey("Selvane", 0));
    EXPECT_EQ(config.LastError(), ERR_REGISTRY_NO_CONFIG_FILE);
    // No retry: a file that appears later is not seen by this object.
    Scratch().Write("cwd/.corvane", "Selvane/Port=1\n");
    // The file now exists in the first place searched, yet the object repeats its stored load
    // error, here and in the calls below.
    EXPECT_FALSE(config.OpenKey("Selvane", 0));
    std::string value;
    EXPECT_FALSE(config.ReadValue(std::string("Port"), value));
    EXPECT_EQ(config.LastError(), ERR_REGISTRY_NO_CONFIG_FILE);
    unsigned int n = 0;
    EXPECT_FALSE(config.ReadValueI("Port", n));
    EXPECT_EQ(config.LastError(), ERR_REGISTRY_NO_CONFIG_FILE);
    V names, values;
    config.EnumerateValues(names, values);
    EXPECT_EQ(config.LastError(), ERR_REGISTRY_NO_CONFIG_FILE);
    EXPECT_TRUE(config.EnumerateKeys().empty());
    EXPECT_EQ(config.LastError(), ERR_REGISTRY_NO_CONFIG_FILE);
    // The registry functions search afresh on each call and would find this file, so it has to go
    // before they are tried.
    unlink((cwd_ + "/.corvane").c_str());

    char buf[8];
    int size = sizeof buf;
    EXPECT_EQ(LookUpRegistry_("Selvane", "Port", buf, size), ERR_REGISTRY_NO_CONFIG_FILE);
    unsigned int u = 7;
    EXPECT_FALSE(LookUpRegistryI_("Selvane", "Port", u));
    EXPECT_EQ(u, 7u);
    // A non-null start value shows that the function itself sets both pointers to null when there
    // is no file; pointers that began as null would prove nothing.
    char** names2 = (char**)1;
    char** values2 = (char**)1;
    EnumerateRegistry_("Selvane", &names2, &values2);
    EXPECT_EQ(names2, nullptr);
    EXPECT_EQ(values2, nullptr);
    EXPECT_EQ(OpenRegistryFile_(), nullptr);
}

TEST_F(ConfigTest, RegistryAndClassReadALongHome) {
    // A HOME far longer than 255 characters is read by both readers.
    std::string longHome = home_;
    // The length is reached with nested folders because one file name may not be this long. From a
    // home_ of 50 characters it grows to 151, 252, 353, 454 and 555, and the last round adds "/"
    // and 45 letters, giving 601.
    while (longHome.size() < 600)
        longHome += "/" + std::string(std::min<size_t>(100, 600 - longHome.size()), 'd');
    ASSERT_TRUE(std::filesystem::create_directories(longHome));
    {
        // The block closes the stream, which writes its buffered text to disk before the readers
        // open the file.
        std::ofstream out(longHome + "/.corvane");
        out << "Where=home\n";
    }
    setenv("HOME", longHome.c_str(), 1);
    CorvaneConfig config;
    EXPECT_TRUE(config.OpenKey("", 0));
    std::string where;
    EXPECT_TRUE(config.ReadValue(std::string("Where"), where));
    EXPECT_EQ(where, "home");
    char buf[16];
    int size = sizeof buf;
    EXPECT_EQ(LookUpRegistry_(nullptr, "Where", buf, size), 0);
    EXPECT_STREQ(buf, "home");
}

TEST_F(ConfigTest, ReadValue) {
    // The first line has leading blanks and a "\r\n" end, and both are dropped. It also comes
    // before the 9090 line, so Port is 8080. "Path=a=b" is split at its first "=", which leaves
    // "a=b" as the value.
    UseConfig(
        "  Selvane/Port=8080\r\n"
        "Selvane/Port=9090\n"
        "Selvane/Spaced = 1\n"
        "Path=a=b\n"
        "Blanks=x  \n"
        "A/x=1\n"
        "A/x=2\n"
        "A/empty=\n"
        "A/B/deep=d\n"
        "\n"
        "   \t\n"
        "# not a comment=c\n");
    struct Case {
        const char* key;
        const char* name;
        bool ok;
        const char* value;
        int error;
    };
    // Key separators may be "\" or "/", with or without one at the end. Blanks around "=" count:
    // "Spaced = 1" has the name "Spaced " and the value " 1", so "Spaced" alone is not found. A
    // "#" starts no comment, so such a line can hold a setting.
    const Case cases[] = {
        {"Selvane\\", "PORT", true, "8080", 0},
        {"selvane", "port", true, "8080", 0},
        {"Selvane/", "Port", true, "8080", 0},
        {"Selvane", "Spaced", false, "", ERR_REGISTRY_KEY_NOT_FOUND},
        {"Selvane", "Spaced ", true, " 1", 0},  // a blank in the name is part of it
        {"", "Path", true, "a=b", 0},
        {"", "Blanks", true, "x  ", 0},
        {"A", "x", true, "1", 0},
        {"A", "empty", true, "", 0},
        {"A\\B", "deep", true, "d", 0},
        {"A", "B/deep", false, "", ERR_REGISTRY_INVALID_VALUE_NAME},
        {"A", "x=1", false, "", ERR_REGISTRY_INVALID_VALUE_NAME},
        {"A", "missing", false, "", ERR_REGISTRY_KEY_NOT_FOUND},
        {"", "# not a comment", true, "c", 0},
    };
    // One object serves all rows. Each OpenKey only changes the current key, and a successful read
    // sets LastError back to 0 after a failed row.
    CorvaneConfig config;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.name);
        ASSERT_TRUE(config.OpenKey(c.key, 0));
        std::string value = "unchanged";
        EXPECT_EQ(config.ReadValue(std::string(c.name), value), c.ok);
        EXPECT_EQ(config.LastError(), c.error);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(ConfigTest, ValuesBeforeOpenKeyFindNothing) {
    UseConfig("X=1\n");
    CorvaneConfig config;
    std::string value;
    // Only OpenKey loads the file, so X is not found although the file holds it. The error is that
    // of a missing value, not of a missing file.
    EXPECT_FALSE(config.ReadValue(std::string("X"), value));
    EXPECT_EQ(config.LastError(), ERR_REGISTRY_KEY_NOT_FOUND);
}

TEST_F(ConfigTest, LinesAreCachedPerObject) {
    UseConfig("X=1\n");
    CorvaneConfig first;
    ASSERT_TRUE(first.OpenKey("", 0));
    // The object first has loaded already and still answers 1; second loads after the change and
    // answers 2.
    UseConfig("X=2\n");
    std::string value;
    ASSERT_TRUE(first.ReadValue(std::string("X"), value));
    EXPECT_EQ(value, "1");
    CorvaneConfig second;
    ASSERT_TRUE(second.OpenKey("", 0));
    ASSERT_TRUE(second.ReadValue(std::string("X"), value));
    EXPECT_EQ(value, "2");
}

TEST_F(ConfigTest, ReadValueI) {
    UseConfig(
        "N/hex=0x1F\n"
        "N/HEX=0X1f\n"
        "N/oct=017\n"
        "N/dec=12\n"
        "N/trail=12 \n"
        "N/lead= 12\n"
        "N/neg=-1\n"
        "N/plus=+5\n"
        "N/empty=\n"
        "N/word=abc\n"
        "N/mixed=12abc\n"
        "N/zero=0\n"
        "N/big=4294967296\n");
    struct Case {
        const char* name;
        bool ok;
        unsigned int value;
        int error;
    };
    // The prefix picks the base: 0x1F is 31 and 017 is 1 * 8 + 7 = 15. A blank before the number
    // is skipped, but one after it makes the value no number. -1 wraps to 4294967295, and
    // 4294967296, which is 2 to the power 32, comes out as 0.
    const Case cases[] = {
        {"hex", true, 31, 0},
        {"HEX", true, 31, 0},
        {"oct", true, 15, 0},
        {"dec", true, 12, 0},
        {"trail", false, 0, ERR_REGISTRY_VALUE_NOT_NUMBER},
        {"lead", true, 12, 0},
        {"neg", true, 4294967295u, 0},
        {"plus", true, 5, 0},
        {"empty", false, 0, ERR_REGISTRY_VALUE_NOT_NUMBER},
        {"word", false, 0, ERR_REGISTRY_VALUE_NOT_NUMBER},
        {"mixed", false, 0, ERR_REGISTRY_VALUE_NOT_NUMBER},
        {"zero", true, 0, 0},
        {"big", true, 0, 0},
        {"missing", false, 0, ERR_REGISTRY_KEY_NOT_FOUND},
        {"bad/name", false, 0, ERR_REGISTRY_INVALID_VALUE_NAME},
    };
    CorvaneConfig config;
    ASSERT_TRUE(config.OpenKey("N", 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start value 777 is not the result of any row, so finding it again after a failure
        // proves that the output was left alone.
        unsigned int value = 777;
        EXPECT_EQ(config.ReadValueI(c.name, value), c.ok);
        EXPECT_EQ(config.LastError(), c.error);
        EXPECT_EQ(value, c.ok ? c.value : 777u);
    }
}

TEST_F(ConfigTest, EnumerateKeysAndValues) {
    UseConfig(
        "A/B/C=1\n"
        "A/b/D=2\n"
        "A/B/E=3\n"
        "A/F=4\n"
        "a/x=5\n"
        "A/x=6\n"
        "A/G/H/I=7\n"
        "A/eq=has/slash\n"
        "A/noequals\n"
        "AB/Z=8\n"
        "Top=9\n");
    CorvaneConfig config;
    ASSERT_TRUE(config.OpenKey("A", 0));
    // The order is by byte value, capitals before small letters, and "B" and "b" stay two names
    // although look-ups ignore case. B occurs on two lines but is listed once. The slash in
    // "eq=has/slash" belongs to the value and makes no key.
    EXPECT_EQ(config.EnumerateKeys(), (V{"B", "G", "b"}));
    V names, values;
    // The old entry must be gone afterwards: the vectors are replaced, not added to.
    names.push_back("stale");
    config.EnumerateValues(names, values);
    // Unlike keys, values keep file order and duplicates: "a/x=5" and "A/x=6" both count as x
    // under A. The line without "=" is left out, and "AB/Z" is not under A.
    EXPECT_EQ(names, (V{"F", "x", "x", "eq"}));
    EXPECT_EQ(values, (V{"4", "5", "6", "has/slash"}));

    ASSERT_TRUE(config.OpenKey("", 0));
    EXPECT_EQ(config.EnumerateKeys(), (V{"A", "AB", "a"}));
    config.EnumerateValues(names, values);
    EXPECT_EQ(names, V{"Top"});
    EXPECT_EQ(values, V{"9"});

    ASSERT_TRUE(config.OpenKey("A\\G", 0));
    // Only the next level is named: "A/G/H/I" gives H, and G itself has no settings.
    EXPECT_EQ(config.EnumerateKeys(), V{"H"});
    config.EnumerateValues(names, values);
    EXPECT_TRUE(names.empty());
}

// A line holds a key and a whole PATH_MAX path for both readers; a longer
// line keeps its first kConfigLineSize - 1 bytes and its rest is dropped, so
// that a long comment or value can never hold a setting of its own, and both
// readers find the same settings.
TEST_F(ConfigTest, LongLinesNeverInjectSettings) {
    // PATH_MAX counts the terminating zero, so this is the longest path, and it fits exactly into
    // the buffer of PATH_MAX bytes below.
    const std::string path(PATH_MAX - 1, 'p');
    UseConfig("StanRt/GrammarPath=" + path + "\n");
    CorvaneConfig whole;
    ASSERT_TRUE(whole.OpenKey("StanRt", 0));
    std::string value;
    ASSERT_TRUE(whole.ReadValue(std::string("GrammarPath"), value));
    EXPECT_EQ(value, path);
    std::vector<char> big(PATH_MAX);
    int bigSize = PATH_MAX;
    ASSERT_EQ(LookUpRegistry_("StanRt", "GrammarPath", big.data(), bigSize), 0);
    EXPECT_EQ(bigSize, PATH_MAX - 1);
    EXPECT_EQ(std::string(big.data()), path);

    std::string longLine = "K=" + std::string(kConfigLineSize + 500, 'v');
    UseConfig(longLine + "\nNext=1\n");
    CorvaneConfig config;
    ASSERT_TRUE(config.OpenKey("", 0));
    ASSERT_TRUE(config.ReadValue(std::string("K"), value));
    // Of the kConfigLineSize - 1 bytes kept, "K=" takes two, which leaves kConfigLineSize - 3 for
    // the value.
    EXPECT_EQ(value.size(), static_cast<size_t>(kConfigLineSize - 3));
    V names, values;
    config.EnumerateValues(names, values);
    // The cut-off letters must not appear as a line of their own, and the line after them must
    // still be read.
    EXPECT_EQ(names, (V{"K", "Next"}));
    ASSERT_TRUE(config.ReadValue(std::string("Next"), value));
    EXPECT_EQ(value, "1");

    // The rest of a long comment that looks like a setting, cut where either
    // reader cuts, and a line that ends exactly at the cut.
    for (size_t cut : {static_cast<size_t>(kConfigLineSize - 1)}) {
        // "#" and cut - 1 letters fill the buffer exactly, so the text that looks like a TcpHost
        // setting begins at the first dropped byte. In the second line the "\r" is the last byte
        // that fits and the "\n" is left over; dropping one line too many there would lose
        // TcpPort.
        UseConfig("#" + std::string(cut - 1, 'p') + "StanRt/TcpHost=evil\r\n" + std::string(cut - 1, 'q') +
                  "\r\nStanRt/TcpPort=9\r\n");
        CorvaneConfig second;
        ASSERT_TRUE(second.OpenKey("StanRt", 0));
        EXPECT_FALSE(second.ReadValue(std::string("TcpHost"), value)) << cut;
        ASSERT_TRUE(second.ReadValue(std::string("TcpPort"), value)) << cut;
        EXPECT_EQ(value, "9");
        char buf[64];
        int size = sizeof buf;
        EXPECT_EQ(LookUpRegistry_("StanRt", "TcpHost", buf, size), ERR_REGISTRY_KEY_NOT_FOUND) << cut;
        // The look-up uses size for input and output, so the capacity is set again before the next
        // call.
        size = sizeof buf;
        ASSERT_EQ(LookUpRegistry_("StanRt", "TcpPort", buf, size), 0) << cut;
        EXPECT_STREQ(buf, "9");
        char** keys = nullptr;
        char** settings = nullptr;
        EnumerateRegistry_("StanRt", &keys, &settings);
        ASSERT_NE(keys, nullptr);
        EXPECT_STREQ(keys[0], "TcpPort");
        EXPECT_EQ(keys[1], nullptr);
        FreeArray_(keys);
        FreeArray_(settings);
    }
}

TEST_F(ConfigTest, ReadErrorKeepsFailing) {
    // A directory opens as a stream but every read of it fails.
    setenv("CORVANE_CONFIG_FILE", Scratch().Dir().c_str(), 1);
    CorvaneConfig config;
    // The directory is found and opened, so the error is a failed read and not a missing file. The
    // object keeps it for later calls.
    EXPECT_FALSE(config.OpenKey("", 0));
    EXPECT_EQ(config.LastError(), ERR_REGISTRY_FILE_READ);
    std::string value;
    EXPECT_FALSE(config.ReadValue(std::string("X"), value));
    EXPECT_EQ(config.LastError(), ERR_REGISTRY_FILE_READ);
}

TEST_F(ConfigTest, WideInterface) {
    UseConfig("Caf\xc3\xa9/Nom=Cr\xc3\xa8me\nCaf\xc3\xa9/Bad=\xe9t\xe9\n");
    CorvaneConfig config;
    // The key is given as UTF-8 bytes even with the wide interface; only names and values are wide
    // strings.
    ASSERT_TRUE(config.OpenKey("Caf\xc3\xa9", 0));
    std::wstring value;
    ASSERT_TRUE(config.ReadValue(std::wstring(L"NOM"), value));
    EXPECT_EQ(value, L"Cr\u00e8me");
    // Bytes that are not UTF-8 are taken one for one.
    ASSERT_TRUE(config.ReadValue(std::wstring(L"Bad"), value));
    EXPECT_EQ(value, L"\u00e9t\u00e9");
    EXPECT_FALSE(config.ReadValue(std::wstring(L"a/b"), value));
    EXPECT_EQ(config.LastError(), ERR_REGISTRY_INVALID_VALUE_NAME);
    std::vector<std::wstring> names, values;
    config.EnumerateValues(names, values);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Nom", L"Bad"}));
    EXPECT_EQ(values[0], L"Cr\u00e8me");
    // The narrow form copies its bytes unchanged, even when they are not valid UTF-8.
    EXPECT_EQ(FromUtf8IfWide<std::string>("\xe9"), "\xe9");
}

TEST_F(ConfigTest, LookUpRegistry) {
    UseConfig(
        "Sel\\ignored=no\n"
        "Selvane/Port=8080\n"
        "Selvane/Long=abcdefghijkl\n"
        "Selvane/Sub/Deep=d\n"
        "Selvane/Letters=abc\n"
        "Selvane/Spaced = 1\n"
        "Top=t\n"
        "  Indented/V=i\n");
    struct Case {
        const char* path;
        const char* name;
        int capacity;
        int rc;
        const char* value;
        int size;
    };
    // A value that does not fit is cut but still succeeds, and size reports its full length: with
    // capacity 10, "abcdefghijkl" gives 9 letters and a zero, and size 12. A failed look-up leaves
    // size alone. For a name with "/" the result is "not found", where the class reports an
    // invalid name.
    const Case cases[] = {
        {"Selvane", "PORT", 64, 0, "8080", 4},
        {"selvane\\sub", "deep", 64, 0, "d", 1},
        {"Selvane/Sub", "Deep", 64, 0, "d", 1},
        {"Selvane", "Long", 10, 0, "abcdefghi", 12},
        {"Selvane", "Long", 1, 0, "", 12},
        {"Selvane", "Long", 12, 0, "abcdefghijk", 12},
        {"Selvane", "Long", 13, 0, "abcdefghijkl", 12},
        {nullptr, "Top", 64, 0, "t", 1},
        {"", "Top", 64, 0, "t", 1},
        {"Indented", "V", 64, 0, "i", 1},
        {"Selvane", "Spaced", 64, ERR_REGISTRY_KEY_NOT_FOUND, nullptr, 64},
        {"Selvane", "Missing", 64, ERR_REGISTRY_KEY_NOT_FOUND, nullptr, 64},
        {"Selvane", "Sub/Deep", 64, ERR_REGISTRY_KEY_NOT_FOUND, nullptr, 64},
        {"Selvane/", "Port", 64, ERR_REGISTRY_KEY_NOT_FOUND, nullptr, 64},  // "/" always added
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so the null path gets a printable
        // text.
        SCOPED_TRACE(std::string(c.path ? c.path : "(null)") + " / " + c.name + " / " +
                     std::to_string(c.capacity));
        char buf[64];
        memset(buf, 'x', sizeof buf);
        int size = c.capacity;
        EXPECT_EQ(LookUpRegistry_(c.path, c.name, buf, size, true), c.rc);
        EXPECT_EQ(size, c.size);
        if (c.value) {
            EXPECT_STREQ(buf, c.value);
        }
        // With capacity 10 the zero goes to index 9 at the latest, so index 10 must still hold the
        // fill letter. With 64 the last byte is checked, which the short values do not reach.
        EXPECT_EQ(buf[c.capacity - 1 < 63 ? c.capacity : 63], 'x');  // nothing past the capacity
    }

    char buf[8];
    int size = sizeof buf;
    std::string path(200, 'p'), name(55, 'n');
    // The limit of 254 applies to path and name together, without the "/" put between them: 200 +
    // 55 is refused, while 200 + 54 passes and goes on to search the file.
    EXPECT_EQ(LookUpRegistry_(path.c_str(), name.c_str(), buf, size), ERR_REGISTRY_KEYVALUE_TOOBIG);
    EXPECT_EQ(LookUpRegistry_(nullptr, std::string(255, 'n').c_str(), buf, size),
              ERR_REGISTRY_KEYVALUE_TOOBIG);
    EXPECT_EQ(LookUpRegistry_(path.c_str(), std::string(54, 'n').c_str(), buf, size),
              ERR_REGISTRY_KEY_NOT_FOUND);

    unsigned int n = 5;
    EXPECT_TRUE(LookUpRegistryI_("Selvane", "Port", n));
    EXPECT_EQ(n, 8080u);
    // Text that is no number gives 0 and success here, whereas ReadValueI of the class fails on
    // it.
    EXPECT_TRUE(LookUpRegistryI_("Selvane", "Letters", n));
    EXPECT_EQ(n, 0u);
    n = 5;
    EXPECT_FALSE(LookUpRegistryI_("Selvane", "Missing", n));
    EXPECT_EQ(n, 5u);

    EXPECT_EQ(EnumerateRegistryKeys_("Selvane"), nullptr);
    EXPECT_FALSE(SetRegistryValue_("Selvane", "Port", "1"));
}

TEST_F(ConfigTest, EnumerateRegistry) {
    UseConfig(
        "Selvane/Port=8080\n"
        "selvane/Host=h=1\n"
        "Selvane/Sub/Deep=d\n"
        "Selvane/NoEquals\n"
        "SelvaneX/Other=o\n"
        "Selvane/Empty=\n");
    char** names = nullptr;
    char** values = nullptr;
    EnumerateRegistry_("Selvane", &names, &values);
    ASSERT_NE(names, nullptr);
    ASSERT_NE(values, nullptr);
    V n, v;
    // The arrays carry no count and end at a null pointer. An empty value is a pointer to "", so
    // it does not end the loop.
    for (char** p = names; *p; ++p) n.push_back(*p);
    for (char** p = values; *p; ++p) v.push_back(*p);
    EXPECT_EQ(n, (V{"Port", "Host", "Empty"}));
    EXPECT_EQ(v, (V{"8080", "h=1", ""}));
    FreeArray_(names);
    FreeArray_(values);

    EnumerateRegistry_("Selvane\\Sub", &names, &values);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "Deep");
    EXPECT_EQ(names[1], nullptr);
    FreeArray_(names);
    FreeArray_(values);

    EnumerateRegistry_(std::string(255, 'p').c_str(), &names, &values);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(values, nullptr);
    EnumerateRegistry_("Selvane", nullptr, &values);  // nothing done
    EXPECT_EQ(values, nullptr);
}

}  // namespace
