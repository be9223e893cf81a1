/*
 * Checks how declaration sections and tolerance rules are read, mostly through tables of short
 * grammar texts paired with the expected result code and, for some, a look at the grammar that was
 * built. The section tests hand their tables to RunGrammarCases, so each text goes through a full
 * read, including the check for junk at the end of a line. The tolerance and string-pool tests
 * instead call single methods of a GrammarReader, which first needs BeginRead. In those tests the
 * reader and its grammar keep their state from one call to the next, so the order of the steps
 * matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarTestSupport.h"

namespace {

using DeclarationCase = GrammarCase;

// Each row gives the text, the expected code and a check of the grammar, or nullptr where the code
// says enough. The rows cover the size, the external name, the description, the length of names
// and names already taken.
TEST(Declarations, OutputFields) {
    // The longest name allowed. The rows below use it as it is and with one more letter, so they
    // hold the limit from both sides.
    const std::string name30(30, 'n');
    const DeclarationCase cases[] = {
        {"\\OUTPUT_FIELDS\n10 A\n5 B  the b field \n", 0,
         [](const CGrammar& g) {
             // ASSERT rather than EXPECT, because going on with too short a list would index past
             // its end.
             ASSERT_EQ(2u, g.vOutputFields.size());
             EXPECT_EQ(0, g.vOutputFields[0].iStart);
             EXPECT_EQ(10, g.vOutputFields[0].iSize);
             // B starts where the 10 characters of A end.
             EXPECT_EQ(10, g.vOutputFields[1].iStart);
             EXPECT_STREQ("B", g.vOutputFields[1].sExternalName);
             // Blanks before the description are skipped, but the one at the end of the line is
             // kept.
             EXPECT_STREQ("the b field ", g.vOutputFields[1].sDescription);
         }},
        {"\\OUTPUT_FIELDS\nA\n", ERR_GRAMMAR_NO_LENGTH, nullptr},
        {"\\OUTPUT_FIELDS\n0 A\n", ERR_GRAMMAR_NO_LENGTH, nullptr},
        {"\\OUTPUT_FIELDS DELIMITED \",\"\nA\n0x10 B\n", 0,
         [](const CGrammar& g) {
             // A delimited format lets the size be left out, which is stored as 0. The next field
             // shows that a size can also be written in hexadecimal: 0x10 is 16.
             EXPECT_EQ(0, g.vOutputFields[0].iSize);
             EXPECT_EQ(16, g.vOutputFields[1].iSize);
         }},
        {"\\OUTPUT_FIELDS XML\nA EXTERNAL_NAME(\"Ext_1\") desc\nB EXTERNAL_NAME ( Unknown ) desc\n"
         "C EXTERNAL_NAME(\"X\" no bracket\nD EXTERNAL_NAME here\n",
         0,
         [](const CGrammar& g) {
             // The four fields are the four outcomes of EXTERNAL_NAME. Here it is complete, so it
             // replaces the name and is cut from the description.
             EXPECT_STREQ("Ext_1", g.vOutputFields[0].sExternalName);
             EXPECT_STREQ("desc", g.vOutputFields[0].sDescription);
             // The word in brackets is no constant: the part is skipped and the field keeps its
             // own name.
             EXPECT_STREQ("B", g.vOutputFields[1].sExternalName);
             EXPECT_STREQ("desc", g.vOutputFields[1].sDescription);
             EXPECT_STREQ("C", g.vOutputFields[2].sExternalName);
             // Without the closing bracket the keyword and what follows it count as description,
             // even though the quoted text itself was readable.
             EXPECT_STREQ("EXTERNAL_NAME(\"X\" no bracket", g.vOutputFields[2].sDescription);
             // The keyword with no bracket after it is plain description too.
             EXPECT_STREQ("EXTERNAL_NAME here", g.vOutputFields[3].sDescription);
         }},
        {"\\OUTPUT_FIELDS XML\nA EXTERNAL_NAME(\"" + std::string(31, 'e') + "\")\n",
         ERR_GRAMMAR_NAME_TOO_LONG, nullptr},
        {"\\OUTPUT_FIELDS XML\nA EXTERNAL_NAME(\"has space\")\n", ERR_GRAMMAR_INVALID_NAME, nullptr},
        {"\\OUTPUT_FIELDS XML\nA EXTERNAL_NAME(\"\\u0100\")\n", ERR_GRAMMAR_INVALID_CHARACTER, nullptr},
        {"\\OUTPUT_FIELDS XML\nA EXTERNAL_NAME(\"x\\q\")\n", ERR_GRAMMAR_INVALID_ESCAPE_CHAR, nullptr},
        {"\\OUTPUT_FIELDS XML\nA " + std::string(300, 'd') + "\n", 0,
         [](const CGrammar& g) { EXPECT_EQ(255u, std::strlen(g.vOutputFields[0].sDescription)); }},
        {"\\OUTPUT_FIELDS\n5 " + name30 + "\n", 0, nullptr},
        {"\\OUTPUT_FIELDS\n5 " + name30 + "x\n", ERR_GRAMMAR_NAME_TOO_LONG, nullptr},
        {"\\OUTPUT_FIELDS\n5\n", ERR_GRAMMAR_NO_OUTFIELD_NAME, nullptr},
        {"\\OUTPUT_FIELDS\n5 A\n5 A\n", ERR_GRAMMAR_DUPLICATE_VARIABLE, nullptr},
        {"\\VARIABLES\nA\n\\OUTPUT_FIELDS\n5 A\n", ERR_GRAMMAR_DUPLICATE_VARIABLE, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0]);

    CGrammar g;
    GrammarResult r = ReadGrammarString(g, "\\OUTPUT_FIELDS XML\nA EXTERNAL_NAME(\"has space\")\n");
    EXPECT_EQ(0u, r.sExtra.find("has space. t.grm(2):"));
}

// Covers the four kinds of variable sections, and in the last rows a name used in two different
// sections, which is refused whichever kinds of section are involved.
TEST(Declarations, Variables) {
    const DeclarationCase cases[] = {
        {"\\VARIABLES\nv\n20 w\nvec()\nvec2 ( )\n\\GLOBAL_VARIABLES\n10 g\nh\n"
         "\\NUMERIC_VARIABLES\nn\n\\BOOLEAN_VARIABLES\nb # comment\n",
         0,
         [](const CGrammar& g) {
             ASSERT_EQ(2u, g.vVariables.size());
             EXPECT_EQ(0, g.vVariables[0].iSize);
             EXPECT_EQ(20, g.vVariables[1].iSize);
             // Both "vec()" and "vec2 ( )" are vectors, so blanks around the brackets do not
             // matter. They are kept apart from the two plain variables counted above.
             ASSERT_EQ(2u, g.vVectorVariables.size());
             EXPECT_STREQ("vec2", g.vVectorVariables[1].sName);
             ASSERT_EQ(2u, g.vGlobalVariables.size());
             EXPECT_EQ(10, g.vGlobalVariables[0].iSize);
             EXPECT_STREQ("n", g.vNumericVariables[0].sName);
             EXPECT_STREQ("b", g.vBooleanVariables[0].sName);
         }},
        {"\\VARIABLES\n0 x\n", ERR_GRAMMAR_INVALID_LENGTH, nullptr},
        {"\\VARIABLES\n-3 x\n", ERR_GRAMMAR_INVALID_LENGTH, nullptr},
        {"\\VARIABLES\nvec(\n", ERR_GRAMMAR_MISSING_BRACKET, nullptr},
        {"\\VARIABLES\n20\n", ERR_GRAMMAR_NO_VARIABLE_NAME, nullptr},
        {"\\VARIABLES\n" + std::string(31, 'v') + "\n", ERR_GRAMMAR_NAME_TOO_LONG, nullptr},
        {"\\VARIABLES\nv extra\n", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"\\GLOBAL_VARIABLES\ng()\n", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"\\NUMERIC_VARIABLES\nn junk\n", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"\\NUMERIC_VARIABLES\nx\n\\BOOLEAN_VARIABLES\nx\n", ERR_GRAMMAR_DUPLICATE_VARIABLE, nullptr},
        {"\\GLOBAL_VARIABLES\nx\n\\VARIABLES\nx()\n", ERR_GRAMMAR_DUPLICATE_VARIABLE, nullptr},
        {"\\SUB_GRAMMARS\nx\n\\VARIABLES\nx\n", ERR_GRAMMAR_DUPLICATE_VARIABLE, nullptr},
        {"\\SUBROUTINE x {\n}\n\\BOOLEAN_VARIABLES\nx\n", ERR_GRAMMAR_DUPLICATE_VARIABLE, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0]);
}

// Constants are kept by the reader and not by the grammar, so the first row copies them into
// properties to make their values visible afterwards.
TEST(Declarations, Constants) {
    const DeclarationCase cases[] = {
        {"\\CONSTANTS\nC = \"abc\" + \"def\" - \"be\"\nD=C+\"!\"\n\\PROPERTIES\nP=C\nQ=D\n", 0,
         [](const CGrammar& g) {
             char v[16];
             g.GetProperty("P", v, sizeof v);
             // "abc" + "def" gives "abcdef", and minus "be" removes the letters b and e wherever
             // they stand, leaving "acdf".
             EXPECT_STREQ("acdf", v);
             g.GetProperty("Q", v, sizeof v);
             // D builds on the finished value of C, not on its operands, so the "!" simply follows
             // "acdf".
             EXPECT_STREQ("acdf!", v);
         }},
        {"\\CONSTANTS\nC \"abc\"\n", ERR_GRAMMAR_EXPECTING_EQUAL_SIGN, nullptr},
        {"\\CONSTANTS\nC=\"a\"\nC=\"b\"\n", ERR_GRAMMAR_DUPLICATE_CONSTANTS, nullptr},
        {"\\VARIABLES\nC\n\\CONSTANTS\nC=\"a\"\n", ERR_GRAMMAR_DUPLICATE_CONSTANTS, nullptr},
        {"\\CONSTANTS\nC=\"a\"\n\\VARIABLES\nC\n", ERR_GRAMMAR_DUPLICATE_VARIABLE, nullptr},
        {"\\CONSTANTS\nC=\"a\" junk\n", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"\\CONSTANTS\nC=\"a\" + \n", ERR_GRAMMAR_EXPECTING_CONSTANT, nullptr},
        {"\\CONSTANTS\nC=UNKNOWN\n", ERR_GRAMMAR_EXPECTING_CONSTANT, nullptr},
        {"\\CONSTANTS\n" + std::string(31, 'c') + "=\"a\"\n", ERR_GRAMMAR_NAME_TOO_LONG, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0]);

    // The constants are listed at the end of the read with debug flag 0x100.
    CGrammar g;
    // Must come before the read, which prints the list itself; the matching GetCapturedStdout ends
    // the capture.
    testing::internal::CaptureStdout();
    GrammarResult r =
        ReadGrammarString(g, "\\CONSTANTS\nA=\"x\\ty\"\nB=\"\"\n", 1, GrammarReader::kDebugConstants);
    EXPECT_EQ(0, r.iCode);
    // The tab in A is shown as its character code in angle brackets, which keeps each constant on
    // one line of the listing.
    EXPECT_EQ("\nCONSTANTS:\n[0] A=\"x<9>y\"\n[1] B=\"\"\n", testing::internal::GetCapturedStdout());
}

// Properties may be given twice and parameters create variables, so this test looks at how many
// entries result as well as at their texts.
TEST(Declarations, PropertiesAndParameters) {
    const DeclarationCase cases[] = {
        {"\\PROPERTIES\nA=\"1\"\nA=\"2\"\na=\"x\"\nJ = \"a\" + \"b\" + \"c\"\n", 0,
         [](const CGrammar& g) {
             // Four lines leave three entries: the second "A" replaces the value of the first in
             // its place, while "a" counts as another name because case matters.
             ASSERT_EQ(3u, g.vProperties.size());
             EXPECT_STREQ("A=2", g.vProperties[0]);
             EXPECT_STREQ("a=x", g.vProperties[1]);
             EXPECT_STREQ("J=abc", g.vProperties[2]);
         }},
        {"\\PROPERTIES\nP \"x\"\n", ERR_GRAMMAR_EXPECTING_EQUAL_SIGN, nullptr},
        {"\\PROPERTIES\nP=\"\\u0100\"\n", ERR_GRAMMAR_INVALID_CHARACTER, nullptr},
        {"\\PROPERTIES\n=\"x\"\n", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"\\PROPERTIES\nP=\"x\" junk\n", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"\\PARAMETERS\nCountry\nLimit LimitVar\n", 0,
         [](const CGrammar& g) {
             // Two parameters must have made exactly two variables, one named after its parameter
             // and one with a name of its own.
             ASSERT_EQ(2u, g.vParameters.size());
             ASSERT_EQ(2u, g.vVariables.size());
             EXPECT_STREQ("Country", g.vParameters[0].sName);
             EXPECT_STREQ("Country", g.vVariables[0].sName);
             EXPECT_EQ(0, g.vParameters[0].iVariable);
             EXPECT_STREQ("Limit", g.vParameters[1].sName);
             EXPECT_STREQ("LimitVar", g.vVariables[1].sName);
             // iVariable is a place in vVariables, so the second parameter points to LimitVar at
             // 1.
             EXPECT_EQ(1, g.vParameters[1].iVariable);
             EXPECT_EQ(0, g.vVariables[1].iSize);
         }},
        {"\\PARAMETERS\nA V\nB V\n", ERR_GRAMMAR_DUPLICATE_VARIABLE, nullptr},
        {"\\PARAMETERS\n5\n", ERR_GRAMMAR_NO_VARIABLE_NAME, nullptr},
        {"\\PARAMETERS\nA " + std::string(31, 'v') + "\n", ERR_GRAMMAR_NAME_TOO_LONG, nullptr},
        {"\\PARAMETERS\nA V junk\n", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0]);
}

// Gives each test a reader that is ready for single calls. The grammar is declared before the
// reader that works on it, so it is built first and destroyed last.
class ToleranceTest : public ::testing::Test {
  protected:
    CGrammar grammar;
    GrammarReader reader{grammar};
    // The ASSERT makes a failed BeginRead stop the test here, before its body runs on an
    // unprepared reader.
    void SetUp() override { ASSERT_EQ(0, reader.BeginRead(1, 0)); }
};

// Reads rules one after another into the same grammar, then checks that equal rules are stored
// only once.
TEST_F(ToleranceTest, Rules) {
    // TWO stands for a whole rule and is accepted only in rows with allowDefine true. P stands for
    // a number after JARO and works with allowDefine false as well.
    reader.vDefines.push_back({"TWO", "DIFFS 2"});
    reader.vDefines.push_back({"P", "85"});
    // The field rest is the text that must remain at the cursor after the rule, with nullptr
    // meaning it is not compared. The kind, rest and check fields count only for rows that expect
    // code 0.
    struct Case {
        std::string text;
        bool allowDefine;
        int code;
        int kind;
        const char* rest;
        std::function<void(const ToleranceRule&)> check;
    } cases[] = {
        {"DIFFS_PER_LEN", false, 0, 2, "",
         [](const ToleranceRule& r) {
             // Indexed by length: 1 to 3 allow one difference, 4 and 5 two, 6 and 7 three, 8 to 12
             // four, and 13 upwards five. These are the steps used when the rule names no numbers.
             int expected[30] = {0, 1, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 4, 5, 5,
                                 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
             for (int i = 0; i < 30; ++i) EXPECT_EQ(expected[i], r.aDiffsByLength[i]) << i;
         }},
        {"DIFFS_PER_WORD_LEN 2 5 NEXT", false, 0, 3, "NEXT",
         [](const ToleranceRule& r) {
             // Each number is the length from which one more difference is allowed. With "2 5"
             // length 1 allows none, 2 to 4 allow one, and 5 upwards two, up to the last entry.
             EXPECT_EQ(0, r.aDiffsByLength[1]);
             EXPECT_EQ(1, r.aDiffsByLength[2]);
             EXPECT_EQ(1, r.aDiffsByLength[4]);
             EXPECT_EQ(2, r.aDiffsByLength[5]);
             EXPECT_EQ(2, r.aDiffsByLength[29]);
         }},
        {"JARO 0", false, ERR_GRAMMAR_INVALID_TOLERANCE, 0, nullptr, nullptr},
        {"JARO 100", false, ERR_GRAMMAR_INVALID_TOLERANCE, 0, nullptr, nullptr},
        {"JARO", false, ERR_GRAMMAR_INVALID_TOLERANCE, 0, nullptr, nullptr},
        {"JARO P SEARCH_SPAN 2 x", false, 0, 4, " x",
         [](const ToleranceRule& r) {
             // 85 comes from the define P. The word x is no part of a rule, so reading stops ahead
             // of it and leaves the blank as well.
             EXPECT_EQ(85, r.iJaro);
             EXPECT_EQ(2, r.iSearchSpan);
         }},
        {"DIFFS 1 JARO 80", false, ERR_GRAMMAR_INVALID_TOLERANCE, 0, nullptr, nullptr},
        {"DIFFS 0", false, ERR_GRAMMAR_INVALID_TOLERANCE, 0, nullptr, nullptr},
        {"SAME_FIRST", false, ERR_GRAMMAR_INVALID_TOLERANCE, 0, nullptr, nullptr},
        {"SEARCH_SPAN -1 DIFFS 1", false, ERR_GRAMMAR_INVALID_SEARCHSPAN, 0, nullptr, nullptr},
        {"PHONETIC -1 DIFFS 1", false, ERR_GRAMMAR_INVALID_TOLERANCE, 0, nullptr, nullptr},
        {"TOLERANCE 80 -2", false, ERR_GRAMMAR_INVALID_SEARCHSPAN, 0, nullptr, nullptr},
        {"TOLERANCE1 4", false, 0, 2, "",
         [](const ToleranceRule& r) {
             // TOLERANCE1 is a short form that sets three switches at once and allows a single
             // difference from the given length on, here 4.
             EXPECT_TRUE(r.bSameFirst && r.bNoSwap && r.bNoSpace);
             EXPECT_EQ(0, r.aDiffsByLength[3]);
             EXPECT_EQ(1, r.aDiffsByLength[4]);
             EXPECT_EQ(1, r.aDiffsByLength[29]);
         }},
        {"TOLERANCE2 1 NO_NUMBERS ONLY_SPACE PHONETIC 3", false, 0, 2, "",
         [](const ToleranceRule& r) {
             // TOLERANCE2 sets the same-first switch but not the no-swap one, and further words
             // can still add to the short form.
             EXPECT_TRUE(r.bSameFirst);
             EXPECT_FALSE(r.bNoSwap);
             EXPECT_TRUE(r.bNoNumbers && r.bOnlySpace);
             EXPECT_EQ(3, r.iPhonetic);
             EXPECT_EQ(1, r.aDiffsByLength[1]);
         }},
        {"TOLERANCE 80 2", false, 0, 4, "",
         [](const ToleranceRule& r) {
             // The two numbers of TOLERANCE are the Jaro limit and the search span, giving the
             // same kind of rule, 4, as JARO does.
             EXPECT_EQ(80, r.iJaro);
             EXPECT_EQ(2, r.iSearchSpan);
         }},
        {"DIFFS 3 NO_SWAP NO_SPACE", false, 0, 1, "", [](const ToleranceRule& r) { EXPECT_EQ(3, r.iDiffs); }},
        {"TWO rest", true, 0, 1, " rest", [](const ToleranceRule& r) { EXPECT_EQ(2, r.iDiffs); }},
        {"TWO", false, ERR_GRAMMAR_INVALID_TOLERANCE, 0, nullptr, nullptr},
        {"DIFFS_PER_LEN " + std::string(64, ' ') + "1", false, 0, 2, nullptr,
         [](const ToleranceRule& r) { EXPECT_EQ(0, r.aDiffsByLength[29]); }},
    };
    for (const Case& c : cases) {
        const char* p = c.text.c_str();
        int index = -1;
        int rc = reader.ReadToleranceRule(p, index, c.allowDefine);
        EXPECT_EQ(c.code, rc) << c.text;
        // After an expected or unexpected error there is no rule to look at.
        if (rc || c.code) continue;
        // Catches the -1 set above as well as 0, so that an untouched index cannot pass for a
        // rule.
        ASSERT_GT(index, 0) << c.text;
        // The reference is good only within this pass, since the next rule that is added may move
        // the vector's elements.
        const ToleranceRule& rule = grammar.vToleranceRules[static_cast<size_t>(index)];
        EXPECT_EQ(c.kind, rule.iKind) << c.text;
        if (c.rest) {
            EXPECT_STREQ(c.rest, p) << c.text;
        }
        if (c.check) {
            // Adds the rule's text to failures reported inside the check, which could not
            // otherwise be told apart by row.
            SCOPED_TRACE(c.text);
            c.check(rule);
        }
    }

    // Equal rules share one index; a rule that differs gets its own.
    const char* a = "DIFFS 2 SAME_FIRST";
    // The same rule as the first in another word order and with more blanks: the comparison is
    // made on the meaning, not on the text.
    const char* b = "SAME_FIRST   DIFFS 2";
    const char* c = "DIFFS 2 SAME_FIRST NO_SWAP";
    int ia, ib, ic;
    ASSERT_EQ(0, reader.ReadToleranceRule(a, ia, false));
    ASSERT_EQ(0, reader.ReadToleranceRule(b, ib, false));
    ASSERT_EQ(0, reader.ReadToleranceRule(c, ic, false));
    EXPECT_EQ(ia, ib);
    EXPECT_NE(ia, ic);
    // TWO means "DIFFS 2", which a row of the table has already stored, so reading it once more
    // must not lengthen the list.
    size_t count = grammar.vToleranceRules.size();
    const char* again = "TWO";
    int id;
    ASSERT_EQ(0, reader.ReadToleranceRule(again, id, true));
    EXPECT_EQ(count, grammar.vToleranceRules.size());
}

TEST(Declarations, DiffsByLength) {
    int table[30];
    ExpandDiffsByLength("", table);
    EXPECT_EQ(0, table[0]);
    EXPECT_EQ(1, table[3]);
    // 13 is the first length with five differences, the same step as in the full table of the
    // Rules test.
    EXPECT_EQ(5, table[13]);
    // 40 lies beyond the 30 entries, so the step is never reached and the last entry stays 0.
    // Blanks around the number do no harm.
    ExpandDiffsByLength(" 40 ", table);
    EXPECT_EQ(0, table[29]);
    ExpandDiffsByLength("3", table);
    // The step takes effect at the length itself: 2 still allows none, 3 allows one.
    EXPECT_EQ(0, table[2]);
    EXPECT_EQ(1, table[3]);
}

}  // namespace

namespace {

// Follows byte texts into the pool, first in the ANSI charset with and without folding, then as
// UTF-8 with the same reader.
TEST(Declarations, PooledTableTexts) {
    CGrammar grammar;
    GrammarReader reader(grammar);
    ASSERT_EQ(0, reader.BeginRead(1, 0));
    const wchar_t* out = nullptr;
    // The literal is split after \xDF because a hex escape would otherwise take in the letter e
    // that follows. The length of 10 stops just before the x.
    ASSERT_EQ(
        0, reader.AddToStringList_NoDupeCheck(out,
                                              "stra\xDF"
                                              "e \xE9t\xE9x",
                                              10, Table::iInsensitivityAccent | Table::iInsensitivityCase));
    EXPECT_STREQ(L"STRA\u00DFE ETE", out);  // the length ends the text; sharp s has no one-letter capital
    const wchar_t* plain = nullptr;
    ASSERT_EQ(0, reader.AddToStringList_NoDupeCheck(plain, "\xE9"));
    // The short form passes no flags, so both the accent and the small letter survive.
    EXPECT_STREQ(L"\u00E9", plain);
    // From here on the same letter has to come as two bytes; only the decoding changes, not the
    // pooled result.
    reader.bUtf8 = true;
    ASSERT_EQ(0, reader.AddToStringList_NoDupeCheck(plain, "\xC3\xA9"));
    EXPECT_STREQ(L"\u00E9", plain);
    // The byte C3 opens a two-byte character, and a bracket cannot be its second byte, so the text
    // is refused.
    EXPECT_EQ(ERR_GRAMMAR_INVALID_CHARACTER, reader.AddToStringList_NoDupeCheck(plain, "\xC3("));
}

// A section header may not follow a token name that still waits for its colon.
TEST(Declarations, HeaderWhileTokenNamePending) {
    CGrammar grammar;
    GrammarReader reader(grammar);
    ASSERT_EQ(0, reader.BeginRead(1, 0));
    // Sets the waiting name directly, in place of reading a token line first, so that the header
    // is the first thing the reader meets.
    std::strcpy(reader.sPendingToken, "Street");
    const char text[] = "\\VARIABLES\n";
    EXPECT_EQ(ERR_GRAMMAR_NO_COLON, reader.ReadGrammarText("p.grm", text, std::strlen(text)));
}

}  // namespace
