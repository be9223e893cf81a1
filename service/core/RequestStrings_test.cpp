/*
 * Checks the request helpers mostly by fixed inputs and exact results. Both URL decoders run over
 * one table, so they must agree on each row. The file copy works on real files in a scratch
 * folder, while the other helpers are called on literals and local strings.
 */
#include "service/core/RequestStrings.h"

#include <gtest/gtest.h>

#include "common/TestScratch.h"

namespace {

TEST(RequestStringsTest, UrlDecode) {
    const std::pair<std::string, std::string> cases[] = {
        {"a+b%2Bc", "a b+c"}, {"%4", "%4"},      {"%zz", "%zz"}, {"%%41", "%A"},
        {"%2541", "%41"},     {"x%41%42", "xAB"}, {"", ""},      {"%e9%E9", "\xE9\xE9"}, {"%41%4", "A%4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlDecode(c.first), c.second) << c.first;
        // The text already in out ends in an unfinished escape. The first row begins with "a", a
        // hex digit, so decoding the old text again would join them into "%4a" and fail.
        std::string appended = "%4";
        UrlDecodeAppend(appended, c.first.data(), c.first.size());
        EXPECT_EQ(appended, "%4" + c.second) << c.first;
    }
    // Only the bytes given are read: a "%" at their end stays.
    std::string cut;
    // Six bytes end after the second "%4". The "1" that follows in memory would complete the
    // escape if the decoder read past the length.
    UrlDecodeAppend(cut, "a%41%4142", 6);
    EXPECT_EQ(cut, "aA%4");
}

TEST(RequestStringsTest, TextAndNumberForms) {
    EXPECT_EQ(XmlEscape("<a href=\"x\">R&D's</a>"), "&lt;a href=&quot;x&quot;&gt;R&amp;D&apos;s&lt;/a&gt;");
    EXPECT_EQ(ToBase(35, 36), "z");
    // 35 and 36 lie on either side of the step from one digit to two in base 36.
    EXPECT_EQ(ToBase(36, 36), "10");
    EXPECT_EQ(ToBase(0, 10), "0");
    EXPECT_EQ(ToBase(255, 65), "");
    EXPECT_EQ(ToBase(-1, 10), "");
    // 4095 is 63 * 64 + 63, so both digits are the last of the digit set.
    EXPECT_EQ(ToBase(64 * 64 - 1, 64), "//");
    EXPECT_EQ(GetField("a|b|c", 2, '|'), "c");
    // Two delimiters make fields 0 to 2; asking for field 3 runs out of delimiters.
    EXPECT_EQ(GetField("a|b|c", 3, '|'), "");
    EXPECT_EQ(GetField("a|b|c", 0, '|'), "a");
    // The text has no tab, so the inner quotes alone cause the quoting; in the next case the tab
    // alone does.
    EXPECT_EQ(QuoteIfNeeded("say \"hi\"", '\t', '"'), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(QuoteIfNeeded("a\tb", '\t', '"'), "\"a\tb\"");
    EXPECT_EQ(QuoteIfNeeded("plain", '\t', '"'), "plain");
    EXPECT_EQ(FormatDecimal(5, 1.5), "1.5");
    EXPECT_EQ(FormatDecimal(5, 2), "2");
    EXPECT_EQ(FormatDecimal(0, 20), "20");
    EXPECT_EQ(IpToString(0x7F000001u), "127.0.0.1");
    EXPECT_EQ(IpToString(0xFFFFFFFFu), "255.255.255.255");
    EXPECT_EQ(HexToString(255), "ff");
    std::string text = "aXbXc";
    // The replacement contains the searched text, so a search that resumed inside it would never
    // finish.
    ReplaceText(text, "X", "XX");
    EXPECT_EQ(text, "aXXbXXc");
    ReplaceText(text, "", "y");
    EXPECT_EQ(text, "aXXbXXc");
    std::wstring wide = L"a\tb";
    Replace(wide, '\t', ';');
    EXPECT_EQ(wide, L"a;b");
    EXPECT_TRUE(EndsWithNoCase("abc.WSDL", ".wsdl"));
    EXPECT_TRUE(EndsWithNoCase("abc", ""));
    EXPECT_FALSE(EndsWithNoCase("c", "abc"));
    // The result points into the searched text and so shows its spelling, not that of the pattern.
    EXPECT_STREQ(StrStrNoCase("xxAbC", "abc"), "AbC");
    EXPECT_EQ(StrStrNoCase("xx", "y"), nullptr);
    EXPECT_TRUE(IsAlphaNumeric("a_1"));
    EXPECT_TRUE(IsAlphaNumeric(""));
    EXPECT_FALSE(IsAlphaNumeric("a-b"));
    EXPECT_EQ(FindStringNoCase({"a", "Bc"}, "bC"), 1);
    EXPECT_EQ(FindStringNoCase({"a"}, "b"), -1);
    EXPECT_EQ(UrlBase("https://host:8443/path/x?y"), "https://host:8443");
    EXPECT_EQ(UrlBase("host:80/a"), "host:80");
    EXPECT_EQ(UrlBase("https://host"), "https://host");
}

TEST(RequestStringsTest, ErrorTextsNameFilesOnly) {
    // The rows cover paths after a blank, quote, bracket, colon and equals sign, and slashes that
    // must survive: fractions, dates, "N/A" and a path of one part.
    const std::pair<const char*, const char*> cases[] = {
        {"Syntax error. /srv/corvane/grammars/anz/bad.grm(3):x = ", "Syntax error. bad.grm(3):x = "},
        {"Cannot open '/srv/arf/PAF.ver' or (/tmp/x/y.txt)", "Cannot open 'PAF.ver' or (y.txt)"},
        {"File not found:/a/b/c.grm, path=/a/grammars/", "File not found:c.grm, path=grammars/"},
        {"1/2 of N/A on 01/02/2026 in /root", "1/2 of N/A on 01/02/2026 in /root"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NameFilesOnly(c.first), c.second) << c.first;
}

TEST(RequestStringsTest, CopyFileTruncatesTheTarget) {
    TestScratch scratch;
    // The old target is longer than the source, so leftover bytes would show. 3000 bytes also take
    // two full blocks of 1024 and a partial one of 952.
    std::string from = scratch.Write("from", std::string(3000, 'a'));
    std::string to = scratch.Write("to", std::string(5000, 'b'));
    EXPECT_EQ(CopyFile(from.c_str(), to.c_str()), 0);
    EXPECT_EQ(TestScratch::ReadAll(to), std::string(3000, 'a'));
    EXPECT_EQ(CopyFile(scratch.Path("missing").c_str(), to.c_str()), -1);
}

}  // namespace
