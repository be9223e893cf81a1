/*
 * Checks path splitting, joining and text conversion in memory, then the file helpers against real
 * files in a TestScratch folder. The file tests build on the path ones: they turn scratch paths
 * into wide strings through QZ_Path, so the byte and wide overloads can be tried on the same file.
 * Within a file test the order of statements matters, since each step relies on the files that
 * earlier steps created, renamed or removed.
 */
#include "common/files/QZPath.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Portability.h"
#include "common/TestScratch.h"
#include "common/files/QZFile.h"

namespace {

// In each row dir followed by name gives back the path, and so does noExt followed by ext; a new
// row should keep both sums.
TEST(QZPath, Decompositions) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
        const char* noExt;
    };
    // The rows fix the edge cases: a dot in a folder name starts no extension, only the last dot
    // of a name counts, a name that begins with its only dot is all extension, and a backslash is
    // an ordinary character.
    const Case cases[] = {
        {"a/b/c.txt", "a/b/", "c.txt", ".txt", "a/b/c"},
        {"c.txt", "", "c.txt", ".txt", "c"},
        {"a/b.d/c", "a/b.d/", "c", "", "a/b.d/c"},
        {"a/c.tar.gz", "a/", "c.tar.gz", ".gz", "a/c.tar"},
        {"a/.profile", "a/", ".profile", ".profile", "a/"},
        {"/abs/dir/", "/abs/dir/", "", "", "/abs/dir/"},
        {"", "", "", "", ""},
        {"a\\b.x", "", "a\\b.x", ".x", "a\\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QZ_Path p(c.path);
        EXPECT_STREQ(p.ExtractFilePath().c_str(), c.dir);
        EXPECT_STREQ(p.ExtractFileName().c_str(), c.name);
        EXPECT_STREQ(p.ExtractExtension().c_str(), c.ext);
        EXPECT_STREQ(p.RemoveExtension().c_str(), c.noExt);
    }
}

TEST(QZPath, BuildingAndJoining) {
    EXPECT_EQ((QZ_Path("a") + QZ_Path("b")).String(), "ab");
    QZ_Path a("a");
    EXPECT_EQ(a.AddTrailingPathDivider().String(), "a/");
    EXPECT_EQ(a.AddTrailingPathDivider().String(), "a/");
    QZ_Path empty;
    // An empty path stays empty, as a divider added to it would turn it into the root.
    EXPECT_TRUE(empty.AddTrailingPathDivider().Empty());

    // The cast picks the overload; a bare nullptr would fit both pointer constructors.
    QZ_Path p((const char*)nullptr);
    EXPECT_TRUE(p.Empty());
    p = "x";
    p += std::string("/y");
    p += L"/\u00e9";
    p += std::wstring(L"z");
    p += QZ_Path(".t");
    EXPECT_EQ(p.String(), "x/y/\xc3\xa9z.t");
    p = (const wchar_t*)nullptr;
    EXPECT_TRUE(p.Empty());
    p = std::wstring(L"w");
    EXPECT_EQ(p.String(), "w");
    p.Clear();
    EXPECT_TRUE(p.Empty());
    EXPECT_TRUE(QZ_Path((const wchar_t*)nullptr).Empty());

    EXPECT_FALSE(QZ_Path("A/x") == QZ_Path("a/x"));
    EXPECT_TRUE(QZ_Path("A/x") != QZ_Path("a/x"));
    EXPECT_LT(QZ_Path("a").Compare(QZ_Path("b")), 0);
    EXPECT_TRUE(QZ_Path("/a").IsAbsolutePath());
    EXPECT_FALSE(QZ_Path("a/b").IsAbsolutePath());
    EXPECT_FALSE(QZ_Path("").IsAbsolutePath());
    EXPECT_EQ(&p.Native(), &p);
}

TEST(QZPath, WideAndByteText) {
    QZ_Path cafe(std::wstring(L"caf\u00e9"));
    EXPECT_EQ(cafe.String(), "caf\xc3\xa9");
    EXPECT_EQ(cafe.WString(), L"caf\u00e9");
    // Bytes that are not UTF-8 are read as Windows-1252.
    EXPECT_EQ(QZ_Path(std::string("caf\xe9")).WString(), L"caf\u00e9");
    // The byte 0x80 cannot start a UTF-8 sequence, so it falls back to Windows-1252, where it is
    // the euro sign, U+20AC.
    EXPECT_EQ(QZ_Path(std::string("\x80")).WString(), L"\u20ac");
    EXPECT_EQ(QZ_Path(L"\U0001F600").String(), "\xf0\x9f\x98\x80");
    EXPECT_EQ(QZ_Path::ConvertToOtherType("\xf0\x9f\x98\x80"), L"\U0001F600");
}

TEST(QZFile, OpenCloseAndReport) {
    TestScratch tmp;
    std::string missing = tmp.Path("missing.txt");
    QZ_File f;
    EXPECT_TRUE(!f);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(f.Open(missing.c_str(), "rb", true));
    std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with the path.
    EXPECT_EQ(err.rfind(missing + ": ", 0), 0u) << err;
    EXPECT_NE(err.find("No such file"), std::string::npos) << err;
    EXPECT_TRUE(!f);
    EXPECT_FALSE(f.IsOpen());

    testing::internal::CaptureStderr();
    EXPECT_FALSE(f.Open(missing.c_str(), "rb", false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The non-ASCII name makes the wide and byte forms differ, so the two checks after the write
    // show that both reach one file.
    std::wstring wname = QZ_Path(tmp.Path("n\xc3\xa9w.txt")).WString();
    ASSERT_TRUE(f.Open(wname.c_str(), L"wb", false));
    EXPECT_FALSE(!f);
    fputs("data", f.f());
    f.Close();
    EXPECT_EQ(f.f(), nullptr);
    EXPECT_TRUE(FileExists_(tmp.Path("n\xc3\xa9w.txt").c_str()));
    EXPECT_TRUE(FileExists_(wname.c_str()));

    ASSERT_TRUE(f.Open(wname.c_str(), "rb", false));
    // A failed open leaves the holder holding nothing, also when it held a file.
    EXPECT_FALSE(f.Open(missing.c_str(), "rb", false));
    EXPECT_TRUE(!f);

    SelfClosingFILE s;
    EXPECT_FALSE(s.IsOpen());
    ASSERT_TRUE(s.Open(tmp.Path("n\xc3\xa9w.txt").c_str(), "rb", false));
    // Zeroed and longer than the four bytes read, so the text is terminated for the string
    // comparison.
    char buf[8] = {};
    EXPECT_EQ(fread(buf, 1, 4, s.f()), 4u);
    EXPECT_STREQ(buf, "data");
    EXPECT_FALSE(s.Open(missing.c_str(), "rb", false));
    EXPECT_FALSE(s.IsOpen());
}

TEST(QZFile, RemoveRenameExists) {
    TestScratch tmp;
    std::string a = tmp.Write("a", "1");
    std::wstring wb = QZ_Path(tmp.Path("b\xc3\xa9")).WString();
    std::wstring wa = QZ_Path(a).WString();
    EXPECT_EQ(QZ_File_Rename(wa.c_str(), wb.c_str()), 0);
    EXPECT_FALSE(FileExists_(wa.c_str()));
    EXPECT_TRUE(FileExists_(wb.c_str()));
    // Moves the file back to its first name, which the failing rename after it must leave in place
    // for the removal.
    EXPECT_EQ(QZ_File_Rename(tmp.Path("b\xc3\xa9").c_str(), a.c_str()), 0);
    EXPECT_NE(QZ_File_Rename(tmp.Path("none").c_str(), a.c_str()), 0);
    EXPECT_EQ(QZ_File_Remove(wa.c_str()), 0);
    // Names the same file as wa, which is already gone, so a second removal has to report failure.
    EXPECT_NE(QZ_File_Remove(a.c_str()), 0);
    tmp.Write("c", "");
    EXPECT_EQ(QZ_File_Remove(tmp.Path("c").c_str()), 0);
    EXPECT_FALSE(FileExists_(L"/no/such/file"));
}

TEST(QZFile, IncludeTrailingPathDelimiter) {
    EXPECT_EQ(IncludeTrailingPathDelimiter<std::string>("a"), "a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter<std::string>("a/"), "a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter<std::string>(""), "");
}

}  // namespace
