/*
 * Fixes the expected results of the small portable helpers for text, numbers, files, folders, time
 * and host data. Tests that touch the disk build their files in a TestScratch folder of their own,
 * so they do not depend on each other's files. Functions that return a null-terminated char** list
 * are checked by copying it with ListOf and then releasing it with FreeArray_. One test changes
 * the working directory, which the whole process shares, and has to put it back.
 */
#include "common/Portability.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "common/TestScratch.h"

namespace {

// Copies the strings, so the vector stays valid after FreeArray_. A null list and an empty list
// both give an empty vector; tests that care about the difference check the pointer itself.
std::vector<std::string> ListOf(char** list) {
    std::vector<std::string> out;
    for (char** p = list; p && *p; ++p) out.push_back(*p);
    return out;
}

TEST(Portability, FgetsRemovesLineEnds) {
    TestScratch tmp;
    // Four cases in one text: "\r\n" and "\n" are removed, a "\r" inside a line is kept, and the
    // last line has no line end at all.
    std::string path = tmp.Write("lines.txt", "one\r\ntwo\nthree\rx\nlast");
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[64];
    const char* expected[] = {"one", "two", "three\rx", "last"};
    for (const char* e : expected) {
        ASSERT_NE(fgets_(buf, sizeof buf, f), nullptr);
        EXPECT_STREQ(buf, e);
    }
    // The unterminated "last" is still delivered; only the call after it returns null.
    EXPECT_EQ(fgets_(buf, sizeof buf, f), nullptr);
    fclose(f);
}

TEST(Portability, Itoa) {
    struct Case {
        int value;
        int radix;
        const char* text;
    };
    // Negative numbers are a minus sign and the magnitude in every radix, so -12 in radix 16 is
    // "-c" and not a two's complement pattern. A radix outside 2 to 36 gives an empty text.
    // INT_MIN is included because its magnitude does not fit in an int.
    const Case cases[] = {
        {255, 16, "ff"},
        {-5, 2, "-101"},
        {0, 10, "0"},
        {0, 2, "0"},
        {12345, 10, "12345"},
        {-12, 16, "-c"},
        {35, 36, "z"},
        {7, 37, ""},
        {7, 1, ""},
        {INT_MIN, 10, "-2147483648"},
        {INT_MAX, 2, "1111111111111111111111111111111"},
    };
    for (const Case& c : cases) {
        // Starting from "junk" proves that a refused radix really writes an empty text instead of
        // leaving the buffer as it was.
        char buf[40] = "junk";
        EXPECT_STREQ(itoa_(c.value, buf, c.radix), c.text) << c.value << " radix " << c.radix;
    }
    char buf[40];
    itoa_(INT_MIN, buf, 2);
    // A minus sign, a 1 and 31 zeros make 33 characters, so this longest result needs 34 bytes
    // with its terminator.
    EXPECT_EQ(strlen(buf), 33u);
}

TEST(Portability, WideCompareNoCase) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        size_t n;  // 0: unbounded compare
        int result;
    };
    // The exact values matter, not just the sign: differing characters give -1 or 1, while a first
    // text that ends early gives -2. With n = 2, "abX" and "ABy" are equal because the difference
    // lies at the third character.
    const Case cases[] = {
        {L"abc", L"ABD", 0, -1}, {L"abc", L"ab", 0, 1},  {L"ab", L"abc", 0, -2}, {L"ABC", L"abc", 0, 0},
        {L"", L"", 0, 0},        {L"abd", L"ABC", 0, 1}, {L"abX", L"ABy", 2, 0}, {L"ab", L"abc", 2, 0},
        {L"ab", L"abc", 3, -2},  {L"x", L"y", 0, -1},
    };
    for (const Case& c : cases) {
        int r = c.n ? wcsnicmp_(c.a, c.b, c.n) : wcsicmp_(c.a, c.b);
        EXPECT_EQ(r, c.result) << c.n;
    }
    // Stands outside the table because there a count of 0 selects the unbounded function.
    EXPECT_EQ(wcsnicmp_(L"a", L"b", 0), 0);
}

TEST(Portability, CaseAndReverseInPlace) {
    char text[] = "Abc-1_z";
    EXPECT_STREQ(strupr_(text), "ABC-1_Z");
    EXPECT_STREQ(strlwr_(text), "abc-1_z");
    // The result is read from text itself, which shows that the reversal happens in place.
    strrev_(text);
    EXPECT_STREQ(text, "z_1-cba");
    // An empty text has no last character to start swapping from.
    char empty[] = "";
    strrev_(empty);
    EXPECT_STREQ(empty, "");
    wchar_t wide[] = L"abc";
    EXPECT_STREQ(wcsupr_(wide), L"ABC");
    EXPECT_TRUE(iscsym_('_'));
    EXPECT_TRUE(iscsym_('7'));
    EXPECT_FALSE(iscsym_('-'));
}

TEST(Portability, Trims) {
    // Only the right end is trimmed; the two leading blanks must survive.
    char a[] = "  x y  ";
    RTrim_(a);
    EXPECT_STREQ(a, "  x y");
    char t[] = "\tx \t";
    RTrim_(t);
    EXPECT_STREQ(t, "\tx \t");  // tabs are not blanks
    char b[] = "--x-y--";
    Trim_(b, '-');
    EXPECT_STREQ(b, "x-y");
    // When every character is trimmed, the scans from both ends meet and an empty text must
    // remain.
    char c[] = "----";
    Trim_(c, '-');
    EXPECT_STREQ(c, "");
    // This overload takes a set of characters: blanks, tabs and commas are stripped in whatever
    // order they occur.
    char d[] = " \t,x,\t ";
    Trim_(d, " \t,");
    EXPECT_STREQ(d, "x");
}

TEST(Portability, SplitKeepsEmptyPiecesAndTrims) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // There is one piece more than there are delimiters: three commas give four pieces, and an
    // empty text gives one empty piece, not an empty list.
    const Case cases[] = {
        {"a, b,,c", {"a", "b", "", "c"}},
        {"", {""}},
        {"  solo  ", {"solo"}},
        {",", {"", ""}},
    };
    for (const Case& c : cases) {
        char** list = Split_(c.text, ',');
        EXPECT_EQ(ListOf(list), c.pieces) << c.text;
        FreeArray_(list);
    }
    // A NUL delimiter never reads past the text: the whole text is one piece.
    char** whole = Split_(" a,b ", '\0');
    EXPECT_EQ(ListOf(whole), std::vector<std::string>{"a,b"});
    FreeArray_(whole);
    // The casts choose between the narrow and the wide overload; both must accept null.
    FreeArray_((char**)nullptr);
    FreeArray_((wchar_t**)nullptr);
}

TEST(Portability, ConcatStringsCutsToSize) {
    char buf[16];
    // The size includes the terminator, so 5 leaves room for four characters: "abc" and the "d" of
    // "defg".
    ConcatStrings(buf, 5, "abc", "defg");
    EXPECT_STREQ(buf, "abcd");
    // A null argument is skipped and does not end the list, since "c" and "d" still arrive.
    ConcatStrings(buf, sizeof buf, "a", nullptr, "c", "d");
    EXPECT_STREQ(buf, "acd");
    ConcatStrings(buf, sizeof buf, "n=", "", -42L);
    EXPECT_STREQ(buf, "n=-42");
    ConcatStrings(buf, sizeof buf, "[", 7L, "]");
    EXPECT_STREQ(buf, "[7]");
    ConcatStrings(buf, 1, "abc");
    EXPECT_STREQ(buf, "");
    // With size 0 there is no room even for a terminator, so the old content must stay untouched.
    strcpy(buf, "keep");
    ConcatStrings(buf, 0, "abc");
    EXPECT_STREQ(buf, "keep");
    // An exact fit: three characters and the terminator use up all 4 bytes, and "d" is dropped.
    ConcatStrings(buf, 4, "abc", "d");
    EXPECT_STREQ(buf, "abc");

    char room_buf[8] = "ab";
    // Here room counts the characters that may still be added, without the terminator, and is
    // lowered by each call: 3 - 2 = 1, then only the "x" of "xyz" fits and 0 is left.
    size_t room = 3;
    ConcatStrings_(room_buf, "cd", room);
    EXPECT_STREQ(room_buf, "abcd");
    EXPECT_EQ(room, 1u);
    ConcatStrings_(room_buf, "xyz", room);
    EXPECT_STREQ(room_buf, "abcdx");
    EXPECT_EQ(room, 0u);

    char c[8] = "ab";
    strcatc(c, 'c');
    EXPECT_STREQ(c, "abc");
}

TEST(Portability, FilesAndDirectoriesExist) {
    TestScratch tmp;
    std::string file = tmp.Write("f.txt", "x");
    EXPECT_TRUE(FileExists_(file.c_str()));
    EXPECT_TRUE(FileExists_(tmp.Dir().c_str()));  // a readable directory counts
    EXPECT_FALSE(FileExists_(tmp.Path("missing").c_str()));
    EXPECT_TRUE(DirectoryExists_(tmp.Dir().c_str()));
    EXPECT_FALSE(DirectoryExists_(file.c_str()));

    std::string d = tmp.Path("made");
    EXPECT_EQ(mkdir_(d.c_str()), 0);
    // An existing folder is a failure for mkdir_, whereas CreateDir reports success for it.
    EXPECT_NE(mkdir_(d.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(d.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(Portability, CreateDir) {
    TestScratch tmp;
    std::string deep = tmp.Path("a/b/c");
    // Neither a nor a/b exists yet, so the missing parents have to be made too.
    EXPECT_TRUE(CreateDir(deep.c_str()));
    EXPECT_TRUE(DirectoryExists_(deep.c_str()));
    EXPECT_TRUE(CreateDir(deep.c_str()));  // existing: true, nothing created

    std::string slash = tmp.Path("x/y/");
    EXPECT_TRUE(CreateDir(slash.c_str()));
    EXPECT_TRUE(DirectoryExists_(tmp.Path("x/y").c_str()));

    EXPECT_FALSE(CreateDir(""));
    // A folder far longer than 255 characters is made whole; a path of
    // PATH_MAX characters is refused.
    const std::string longer = tmp.Path(std::string(200, 'l') + "/" + std::string(200, 'm') + "/n/");
    EXPECT_TRUE(CreateDir(longer.c_str()));
    // The path ends in a slash, so adding "." names the new folder itself.
    EXPECT_TRUE(DirectoryExists_((longer + ".").c_str()));
    std::string tooLong = tmp.Dir() + "/" + std::string(PATH_MAX, 'z');
    // Cuts the path to exactly PATH_MAX characters, the shortest length that leaves no room for a
    // terminator in a PATH_MAX buffer.
    tooLong.resize(PATH_MAX);
    EXPECT_FALSE(CreateDir(tooLong.c_str()));

    std::string file = tmp.Write("plain", "x");
    // A regular file stands where a parent folder would be needed.
    EXPECT_FALSE(CreateDir((file + "/sub").c_str()));
}

TEST(Portability, CreateDirRelativePath) {
    TestScratch tmp;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(tmp.Dir().c_str()), 0);
    // The results are stored and checked only after the return to the old directory. A fatal
    // assertion in between would leave the process inside a folder that TestScratch is about to
    // remove.
    bool made = CreateDir("r1/r2");
    bool exists = DirectoryExists_("r1/r2");
    ASSERT_EQ(chdir(old), 0);
    EXPECT_TRUE(made);
    EXPECT_TRUE(exists);
}

TEST(Portability, DirListsMatchingNames) {
    TestScratch tmp;
    tmp.Write("one.grm", "");
    tmp.Write("two.grm", "");
    tmp.Write("three.txt", "");
    // Unlike in a shell, "*" is expected to match a leading dot as well.
    tmp.Write(".hidden.grm", "");

    std::string pattern = tmp.Dir() + "/*.grm";
    char** list = Dir_(pattern.c_str());
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names = ListOf(list);
    // Folder entries come in no fixed order, so they are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.grm", "one.grm", "two.grm"}));
    FreeArray_(list);

    // "*" also matches "." and "..".
    list = Dir_((tmp.Dir() + "/*").c_str());
    names = ListOf(list);
    // The four files written above plus "." and "..".
    EXPECT_EQ(names.size(), 6u);
    EXPECT_NE(std::find(names.begin(), names.end(), ".."), names.end());
    FreeArray_(list);

    list = Dir_((tmp.Dir() + "/*.none").c_str());
    // A readable folder without matches gives an empty list. Null is kept for a pattern without a
    // folder part or a folder that does not exist.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], nullptr);
    FreeArray_(list);

    EXPECT_EQ(Dir_("*.grm"), nullptr);
    EXPECT_EQ(Dir_((tmp.Dir() + "/nodir/*").c_str()), nullptr);

    EXPECT_TRUE(FilePatternExists_(pattern.c_str()));
    EXPECT_FALSE(FilePatternExists_((tmp.Dir() + "/*.none").c_str()));
    EXPECT_FALSE(FilePatternExists_("*.grm"));

    // A folder whose path is longer than 255 characters is listed whole.
    std::string deep;
    // Five names of 60 letters, each with a slash, add 305 characters, while each single name
    // stays short enough for common file systems.
    for (int i = 0; i < 5; ++i) deep += std::string(60, char('a' + i)) + "/";
    tmp.Write(deep + "deep.grm", "");
    std::string deepPattern = tmp.Path(deep + "*.grm");
    ASSERT_GT(deepPattern.size(), 300u);
    list = Dir_(deepPattern.c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ListOf(list), std::vector<std::string>{"deep.grm"});
    FreeArray_(list);
    EXPECT_TRUE(FilePatternExists_(deepPattern.c_str()));
}

TEST(Portability, SplitDirAndPattern) {
    char dir[256], pat[256];
    // The slash stays with the folder part, so joining dir and pat gives the input back.
    ASSERT_TRUE(SplitDirAndPattern_("/a/b/*.x", dir, pat));
    EXPECT_STREQ(dir, "/a/b/");
    EXPECT_STREQ(pat, "*.x");
    ASSERT_TRUE(SplitDirAndPattern_("*.x", dir, pat));
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(pat, "*.x");
    // The folder part counts with its slash: 255 + 1 characters leave no room for the terminator
    // in 256 bytes, while 254 + 1 just fit.
    std::string longDir = std::string(255, 'd') + "/p";
    EXPECT_FALSE(SplitDirAndPattern_(longDir.c_str(), dir, pat));
    std::string okDir = std::string(254, 'd') + "/p";
    EXPECT_TRUE(SplitDirAndPattern_(okDir.c_str(), dir, pat));
    std::string longPat = "d/" + std::string(256, 'p');
    EXPECT_FALSE(SplitDirAndPattern_(longPat.c_str(), dir, pat));
}

TEST(Portability, SeekTellAndTime) {
    TestScratch tmp;
    std::string path = tmp.Write("s", "0123456789");
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fseek_(f, 7, SEEK_SET), 0);
    EXPECT_EQ(ftell_(f), 7);
    fclose(f);

    time_t when = 0;
    struct tm tmv;
    EXPECT_TRUE(Localtime(&when, tmv));
    // The classic ctime text is 24 characters, a line feed and the terminator, 26 bytes in all.
    // Only its length is checked because the text depends on the time zone.
    char buf[26];
    EXPECT_TRUE(Ctime(&when, buf));
    EXPECT_GT(strlen(buf), 20u);
}

TEST(Portability, HostAndNoOps) {
    char name[256];
    GetComputerName_(name, sizeof name);
    EXPECT_EQ(strchr(name, '.'), nullptr);
    // Size 1 has room for the terminator alone; the initial 'x' makes that write visible.
    char tiny[1] = {'x'};
    GetComputerName_(tiny, 1);
    EXPECT_EQ(tiny[0], 0);
    EXPECT_GE(GetNumberOfProcessors_(), 1);
    int a = 1, b = 2, c = 3, d = 4;
    GetVersionOfThisFile(a, b, c, d, nullptr);
    // The sum is still 1 + 2 + 3 + 4, as the call is expected to leave its arguments alone.
    EXPECT_EQ(a + b + c + d, 10);
    OutputDebugString_("nothing");
}

}  // namespace
