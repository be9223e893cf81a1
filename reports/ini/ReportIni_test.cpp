// The report code's INI reader and the expansion of "$Name$" paths.

#include "reports/ini/ReportIni.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "common/TestScratch.h"

using reportini::IniFile;

namespace {

// Reads text into ini and returns Read's code. The buffer starts empty because Read writes to it
// only on failure, so detail is "" after a good read.
int ReadText(IniFile& ini, const std::string& text, std::string* detail = nullptr) {
    std::istringstream in(text);
    char buffer[256] = "";
    int rc = ini.Read(in, buffer);
    if (detail) *detail = buffer;
    return rc;
}

// One text covers comments, a blank line, an indented header, spaces around "=", a header with a
// trailing space and an empty value.
TEST(ReportIni, ReadsSectionsKeysAndValues) {
    IniFile ini;
    ASSERT_EQ(ReadText(ini, "; comment\n\n# another\n  [File]\nPath = /data/in.txt\nKey==x\nEmpty=\n"
                            "[Other] \nA=1"),
              0);
    ASSERT_EQ(ini.Sections().size(), 2u);
    auto* file = ini.FindSection("FILE");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->entries.size(), 3u);
    // Looking at entries directly leaves their accessed marks unset, unlike FindEntry below.
    EXPECT_EQ(file->entries[0].key, "Path");
    EXPECT_EQ(file->entries[0].value, "/data/in.txt");
    // Only the first "=" separates, so "Key==x" has the value "=x".
    EXPECT_EQ(file->FindEntry("key")->value, "=x");
    EXPECT_EQ(file->FindEntry("Empty")->value, "");
    // The last line has no line end and is read all the same.
    EXPECT_EQ(ini.FindSection("Other")->FindEntry("A")->value, "1");
}

TEST(ReportIni, RefusesLinesItCannotPlace) {
    // The code is that of the first line refused. In the case with "\r" the section [A] is needed:
    // without an open section the same line would give ERR_INIFILE_LINE_OUTOF_SECTION instead.
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"[File]\n=x\n", ERR_INIFILE_INVALID_LINE},
        {"[File]\nNoEquals\n", ERR_INIFILE_INVALID_LINE},
        {"[]\n", ERR_INIFILE_INVALID_LINE},
        {"[A]\n[File]\r\nPath=x\n", ERR_INIFILE_INVALID_LINE},  // "[File]\r" is a key line
        {"[File]\n[Open\n", ERR_INIFILE_INVALID_LINE},
        {"Key=before\n[File]\n", ERR_INIFILE_LINE_OUTOF_SECTION},
        {"[File]\n[file]\n", ERR_INIFILE_DUPLICATE_SECTION},
        {"[File]\nPath=a\nPATH=b\n", ERR_INIFILE_DUPLICATE_ENTRY},
    };
    for (const Case& c : cases) {
        // A new object for each case, because Read adds to the sections already there and "[File]"
        // would soon be a duplicate.
        IniFile ini;
        EXPECT_EQ(ReadText(ini, c.text), c.code) << c.text;
    }
}

TEST(ReportIni, LineLengthLimitAndItsDetail) {
    // A key and a whole PATH_MAX path are read; one character more is refused.
    IniFile ok;
    // PATH_MAX - 1 characters, the longest path that fits a PATH_MAX buffer with its terminator.
    const std::string path = "/" + std::string(PATH_MAX - 2, 'p');
    // "K=" and kIniMaxLine - 2 characters make a line of exactly the limit.
    ASSERT_EQ(ReadText(ok, "[S]\nPath=" + path + "\nK=" + std::string(kIniMaxLine - 2, 'v') + "\n"), 0);
    EXPECT_EQ(ok.FindSection("S")->FindEntry("Path")->value, path);

    IniFile ini;
    std::string line = "K=" + std::string(kIniMaxLine - 1, 'v');  // one past the limit
    std::string detail;
    EXPECT_EQ(ReadText(ini, "[S]\n" + line + "\n", &detail), ERR_INIFILE_LINE_TOOLONG);
    // The code's name and "\n" take 25 of the 255 characters, so the first 230 of the line are
    // expected.
    EXPECT_EQ(detail, ("ERR_INIFILE_LINE_TOOLONG\n" + line).substr(0, 255));

    IniFile bad;
    EXPECT_EQ(ReadText(bad, "[S]\nK=1\n=x\n", &detail), ERR_INIFILE_INVALID_LINE);
    // A short line arrives whole, and it is the refused line, not the one before it.
    EXPECT_EQ(detail, "ERR_INIFILE_INVALID_LINE\n=x");
}

TEST(ReportIni, ListsTheEntriesNeverLookedUp) {
    IniFile ini;
    ASSERT_EQ(ReadText(ini, "[File]\nPath=/x\nFoo=bar\n[Unused]\nA=1\n"), 0);
    // Called only for the mark it sets. "PATH" finds "Path", which leaves Foo and the whole of
    // [Unused] for the listing.
    ini.FindSection("file")->FindEntry("PATH");
    std::ostringstream out;
    ini.ShowUnaccessedEntries(out, "The following entries were ignored:");
    EXPECT_EQ(out.str(), "The following entries were ignored:\n[File]\nFoo=bar\n[Unused]\nA=1\n");

    ini.FindSection("File")->FindEntry("foo");
    ini.FindSection("Unused")->FindEntry("a");
    std::ostringstream none;
    ini.ShowUnaccessedEntries(none, "heading");
    // With every entry marked, neither the heading nor a section name is written.
    EXPECT_EQ(none.str(), "");
}

TEST(ReportIni, ExpandsPlaceholdersThroughThePathsSection) {
    TestScratch scratch;
    std::string config = scratch.Write("corvane.cfg", "Paths/Data=/srv/data\n");
    // Points the registry lookup at the scratch file, so that "Data" resolves to /srv/data.
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    // The first two are expanded, the second in another case than the file has. The others must
    // come back unchanged: a separator between the dollars, an unknown name, no placeholder at
    // all.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"$Data$/list.txt", "/srv/data/list.txt"},
        {"$data$", "/srv/data"},
        {"$Da/ta$/x", "$Da/ta$/x"},
        {"$Nope$/x", "$Nope$/x"},
        {"list.txt", "list.txt"},
    };
    for (const Case& c : cases) {
        char out[256];
        ExpandCorvanePath(out, c.in);
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // In place; a path longer than 255 characters whole, and one longer than
    // PATH_MAX - 1 cut to it.
    char buffer[PATH_MAX];
    std::string longPath = "$Data$/" + std::string(300, 'x');
    std::snprintf(buffer, sizeof buffer, "%s", "$Data$/in.txt");
    ExpandCorvanePath(buffer, buffer);
    EXPECT_STREQ(buffer, "/srv/data/in.txt");
    ExpandCorvanePath(buffer, longPath.c_str());
    EXPECT_EQ(std::string(buffer), "/srv/data/" + std::string(300, 'x'));
    const std::string tooLong = "$Data$/" + std::string(PATH_MAX, 'y');
    ExpandCorvanePath(buffer, tooLong.c_str());
    // "/srv/data/" takes 10 characters, so PATH_MAX - 11 of the y's remain.
    EXPECT_EQ(std::string(buffer), ("/srv/data/" + std::string(PATH_MAX, 'y')).substr(0, PATH_MAX - 1));
    // Keeps the setting from reaching later tests in the same process. The checks above are all
    // EXPECTs, so a failed one does not skip this line.
    unsetenv("CORVANE_CONFIG_FILE");
}

}  // namespace
