#include "service/core/ServiceStrings.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "service/core/OleDbClient.h"
#include "service/core/ThreadHelpers.h"

namespace {

TEST(ServiceStringsTest, BoundedCopiesAndLocaleConversions) {
    char small[4] = "xyz";
    EXPECT_STREQ(strncpyz(small, "abcdef", 3), "abc");
    char padded[8];
    memset(padded, 'x', sizeof padded);
    strncpyz(padded, "ab", 6);
    EXPECT_EQ(std::string(padded, 7), std::string("ab\0\0\0\0\0", 7));
    char empty[2] = "q";
    EXPECT_STREQ(StrNCopy(empty, "abc", 0), "");

    char narrow[16] = "keep";
    EXPECT_STREQ(wcstombsz(narrow, L"abc", 0), "keep");
    EXPECT_STREQ(wcstombsz(narrow, L"abc", 10), "abc");
    EXPECT_STREQ(wcstombsz(narrow, L"caf\u00e9", 10), "");  // the C locale has no é
    wchar_t wide[16];
    EXPECT_STREQ(mbstowcsz(wide, "abc", 10), L"abc");
    EXPECT_EQ(LocaleCharToWide('A'), L'A');
    EXPECT_EQ(LocaleWideToChar(L'\u20ac'), 127);

    EXPECT_EQ(WidenString(std::string("\xE9")), L"\u00e9");
    EXPECT_EQ(NarrowString(L"\u20ac"), "\xAC");
    std::vector<std::wstring> widened{L"old"};
    WidenStrings({"a", "b"}, widened);
    EXPECT_EQ(widened, (std::vector<std::wstring>{L"a", L"b"}));

    char* copy = new char[2]{'x', 0};
    EXPECT_TRUE(NewStringCopy(copy, std::string()));
    EXPECT_EQ(copy, nullptr);
    wchar_t* wcopy = nullptr;
    EXPECT_TRUE(NewStringCopy(wcopy, std::string("ab")));
    EXPECT_STREQ(wcopy, L"ab");
    delete[] wcopy;

    std::string s;
    AssignString(s, L"abc");
    AppendString(s, "d");
    EXPECT_EQ(s, "abcd");
    std::wstring w;
    AssignString(w, "ab");
    AppendString(w, L"c");
    EXPECT_EQ(w, L"abc");

    wchar_t buffer[6] = L"abc";
    CatStringN(buffer, std::wstring(L"defgh"), 5);
    EXPECT_STREQ(buffer, L"abcde");
    CatStringN(buffer, std::string("z"), 5);  // already at its size
    EXPECT_STREQ(buffer, L"abcde");
    char bytes[5] = "ab";
    CatStringN(bytes, std::wstring(L"cdef"), 4);
    EXPECT_STREQ(bytes, "abcd");

    wchar_t trimmed[] = L"ab  ";
    EXPECT_EQ(RTrimW_(trimmed), 0);
    EXPECT_STREQ(trimmed, L"ab");
    wchar_t blanks[] = L"   ";
    RTrimW_(blanks);
    EXPECT_STREQ(blanks, L"");

    char cat[6] = "abc";
    EXPECT_STREQ(StrNCat(cat, "defg", 5), "abcde");
    EXPECT_STREQ(StrNCat(cat, "x", 5), "abcde");
}

TEST(OleDbClientTest, ReachesNoDatabase) {
    std::vector<std::wstring> names{L"x"}, descriptions{L"y"};
    std::string error = "e";
    EXPECT_EQ(OleDbEnumerateProviders(names, descriptions, error), 0);
    EXPECT_TRUE(names.empty() && descriptions.empty() && error.empty());
    OleDbClient client;
    EXPECT_EQ(client.Open(L"Provider=x", L"file.udl", 0, false), ERR_OLEDB_NOT_SUPPORTED);
    OleDbStringList values;
    EXPECT_EQ(client.ReadRecord(values, error), ERR_OLEDB_NOT_SUPPORTED);
}

}  // namespace
