/*
 * Checks the string and vector templates, then the number formatting and bounded copy, by
 * comparing results with written-out literals. Narrow and wide strings go through the same
 * templates, so both character types are instantiated here. The tests share only the two vector
 * aliases and build their own values, so they can run in any order. Within a test, some steps
 * reuse a variable that an earlier step changed, so their order matters.
 */
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "common/strings/NumberText.h"

namespace {

using V = std::vector<std::string>;
using W = std::vector<std::wstring>;

TEST(StringTemplates, Split) {
    struct Case {
        std::string text;
        bool trim;
        bool keep;
        V pieces;
    };
    // Trimming comes before the test for emptiness. The middle piece of "a, ,b" is one blank:
    // trimmed it becomes empty and is dropped or kept by the flag, untrimmed it is not empty.
    const Case cases[] = {
        {"a, ,b", true, false, {"a", "b"}},
        {"a, ,b", false, true, {"a", " ", "b"}},
        {"a, ,b", true, true, {"a", "", "b"}},
        {"", false, true, {""}},
        {"", true, false, {}},
        {"whole", true, true, {"whole"}},
        {",,", false, true, {"", "", ""}},
        {",,", false, false, {}},
        {" x ,y", false, false, {" x ", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(Split(c.text, ',', c.trim, c.keep), c.pieces);
    }
    // Empty text still yields one empty piece, and dropping it leaves no pieces at all.
    EXPECT_EQ(SplitWithTrimNoEmpties(std::string(""), ','), V{});
    // The characters of ";," form a set, so either one splits; they need not appear together.
    EXPECT_EQ(SplitNoTrim(std::string("a;b,c"), ";,"), (V{"a", "b", "c"}));
    EXPECT_EQ(SplitNoTrimNoEmpties(std::string(";a;;b "), ";"), (V{"a", "b "}));
    EXPECT_EQ(SplitNoTrim(std::string("a|b"), std::string("|")), (V{"a", "b"}));
    EXPECT_EQ(SplitNoTrim(std::wstring(L"a\u00e9b"), L'\u00e9'), (W{L"a", L"b"}));
    EXPECT_EQ(Split(std::wstring(L" a ;b"), L";", true, true), (W{L"a", L"b"}));
}

TEST(StringTemplates, Trim) {
    EXPECT_EQ(Trim(std::string("   ")), "");
    EXPECT_EQ(Trim(std::string("  a b  ")), "a b");
    EXPECT_EQ(Trim(std::string("\ta\t")), "\ta\t");  // tabs are not blanks
    EXPECT_EQ(RTrim(std::string("1200"), '0'), "12");
    EXPECT_EQ(LTrim(std::string("0012"), '0'), "12");
    EXPECT_EQ(Trim(std::string("-+a+-"), "+-"), "a");
    EXPECT_EQ(Trim(std::string("xyaxy"), std::string("yx")), "a");
    EXPECT_EQ(LTrim(std::string("  a  ")), "a  ");
    EXPECT_EQ(RTrim(std::string("  a  ")), "  a");

    std::string s = "..a..";
    TrimMe(s, '.');
    EXPECT_EQ(s, "a");
    s = "  b ";
    LTrimMe(s);
    EXPECT_EQ(s, "b ");
    RTrimMe(s);
    EXPECT_EQ(s, "b");
    // Every character is in the set, so the trim must stop at the string's end.
    s = "ab";
    LTrimMe(s, "ab");
    EXPECT_EQ(s, "");

    std::wstring w = L"  w  ";
    TrimMe(w);
    EXPECT_EQ(w, L"w");
    w = L"\u00e9w\u00e9";
    RTrimMe(w, L'\u00e9');
    EXPECT_EQ(w, L"\u00e9w");
    LTrimMe(w, L'\u00e9');
    EXPECT_EQ(w, L"w");
    EXPECT_EQ(Trim(std::wstring(L"<a>"), L"<>"), L"a");
    EXPECT_EQ(RTrim(std::wstring(L"a;,"), std::wstring(L",;")), L"a");

    // A Windows-1252 byte in a narrow set matches the same byte.
    EXPECT_EQ(Trim(std::string("\xe9x\xe9"), '\xe9'), "x");
}

TEST(StringTemplates, JoinAndCharacters) {
    EXPECT_EQ(Join(V{"a", "b", "c"}, ','), "a,b,c");
    EXPECT_EQ(Join(V{}, ','), "");
    EXPECT_EQ(Join(V{"only"}, ','), "only");
    EXPECT_EQ(Join(W{L"a", L"b"}, L", "), L"a, b");
    EXPECT_EQ(Join(W{L"a", L"b"}, std::wstring(L"--")), L"a--b");

    // The literal is split because a hexadecimal escape takes every hex digit after it: the "e"
    // would otherwise join \x9f.
    EXPECT_EQ(StrUpper(std::string("stra\xc3\x9f"
                                   "e")),
              "STRA\xc3\x9f"
              "E");
    EXPECT_EQ(StrUpper(std::wstring(L"stra\u00dfe")), L"STRA\u00dfE");
    std::string s = "a.b.c";
    ReplaceCharMe(s, '.', '/');
    EXPECT_EQ(s, "a/b/c");
    EXPECT_EQ(ReplaceChar(std::string("a-b"), '-', '_'), "a_b");
    EXPECT_EQ(ReplaceAnyChar(std::string("a-b.c"), "-.", ' '), "a b c");
    // Runs are shortened, not trimmed: three leading blanks leave one.
    EXPECT_EQ(RemoveMultipleSpaces(std::string("   a  b")), " a b");
    EXPECT_EQ(RemoveMultipleSpaces(std::string("a  ")), "a ");
    EXPECT_EQ(RemoveMultipleSpaces(std::string("")), "");
}

TEST(StringTemplates, Vectors) {
    std::vector<int> a{1, 2};
    a += std::vector<int>{3, 4};
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 4}));
    // The source grows while it is being read, so the element count (4) has to be taken before the
    // first append.
    a += a;  // appending a vector to itself doubles it
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));

    std::vector<int> d{3, 1, 3, 2};
    RemoveDuplicates(d);
    EXPECT_EQ(d, (std::vector<int>{1, 2, 3}));
    // Order is by character code and case counts: "B" (66) comes before "a" (97) and stays
    // distinct from "b".
    V ds{"b", "B", "a", "b"};
    RemoveDuplicates(ds);
    EXPECT_EQ(ds, (V{"B", "a", "b"}));

    // Asking for 3 elements when one side holds 2 is false, although the shared ones match.
    EXPECT_FALSE(SameVector(std::vector<int>{1, 2, 3}, std::vector<int>{1, 2}, 3));
    EXPECT_TRUE(SameVector(std::vector<int>{1, 2, 3}, std::vector<int>{1, 2}, 2));
    EXPECT_TRUE(SameVector(std::vector<int>{}, std::vector<int>{}, 0));
    EXPECT_FALSE(SameVector(std::vector<int>{1, 5}, std::vector<int>{1, 2}, 2));
}

TEST(NumberText, Formats) {
    EXPECT_EQ(QZ_to_string(-5), "-5");
    // Above 2147483647, so a pass through a 32-bit signed int would show.
    EXPECT_EQ(QZ_to_string(4000000000u), "4000000000");
    EXPECT_EQ(QZ_to_string(-9000000000L), "-9000000000");
    EXPECT_EQ(QZ_to_string(18446744073709551615ull), "18446744073709551615");
    EXPECT_EQ(QZ_to_string(2.5), "2.500000");
    EXPECT_EQ(QZ_to_string(0.1f), "0.100000");
    EXPECT_EQ(QZ_to_string(-1.25L), "-1.250000");
    EXPECT_EQ(QZ_to_wstring(-5), L"-5");
    EXPECT_EQ(QZ_to_wstring(2.5), L"2.500000");
    EXPECT_EQ(QZ_to_wstring(7ull), L"7");
    // Very large values are written whole.
    EXPECT_EQ(QZ_to_string(DBL_MAX).size(), 309u + 7u);
    // 309 digits, then the point and six decimals: 316 characters.
    EXPECT_EQ(QZ_to_wstring(DBL_MAX).size(), 309u + 7u);
}

TEST(NumberText, StrCpy) {
    // Room for three characters and the terminating NUL.
    char buf[4];
    EXPECT_FALSE(QZ_strcpy(buf, "abcd", sizeof buf));
    EXPECT_STREQ(buf, "abc");
    EXPECT_TRUE(QZ_strcpy(buf, "abc", sizeof buf));
    EXPECT_STREQ(buf, "abc");
    // A marker: the buffer already began with "a", so a refused call that wrote "a" anyway would
    // go unnoticed.
    buf[0] = 'z';
    EXPECT_FALSE(QZ_strcpy(buf, "a", 0));
    EXPECT_FALSE(QZ_strcpy(buf, nullptr, 4));
    EXPECT_FALSE(QZ_strcpy(nullptr, "a", 4));
    EXPECT_EQ(buf[0], 'z');
}

}  // namespace
