/*
 * Feeds short grammar texts to the reader and checks either the error code it returns or the token
 * definitions it builds. Each test fills a table of cases, a text with its expected code and an
 * optional check on the resulting CGrammar, and passes the table to RunGrammarCases together with
 * kHead. The names that kHead declares fix the indexes the checks expect. Where the error's extra
 * text or a different head matters, a test calls ReadGrammarString itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarTestSupport.h"

namespace {

using TokenCase = GrammarCase;

// A table T (0), an output field F1 (0) and a string variable x (0) precede
// the grammar section.
const char* const kHead =
    "\\OUTPUT_FIELDS DELIMITED 9\nF1\nF2\n\\VARIABLES\nx\n\\TABLE T\nA\n\\TABLE U\nB\n\\GRAMMAR\n";

// The definition read last, which is the one under test when a case puts helper tokens before it.
// The list must not be empty, since back() on an empty vector is undefined, and the reference is
// valid only while g keeps its definitions.
const TokenDef& Last(const CGrammar& g) {
    return g.vTokenDefs.back();
}

TEST(Tokens, NamesAndAlternatives) {
    // A line that starts with a colon adds an alternative to the name just read, so coming back to
    // Street after Other is a duplicate. A comment line may stand between a name and its colon,
    // but a section header or another name may not. The last two cases mark the length limit: 30
    // characters pass and 31 fail.
    const TokenCase cases[] = {
        {"Street: TABLE T\n: WORD\n", 0,
         [](const CGrammar& g) {
             // The size is asserted, not merely expected, because the lines below index both
             // elements.
             ASSERT_EQ(2u, g.vTokenDefs.size());
             EXPECT_STREQ("Street", g.vTokenDefs[1].sName);
             // iIndex counts the alternatives within one name from 0, so the nameless WORD line
             // gets 1 and takes over the name Street.
             EXPECT_EQ(1, g.vTokenDefs[1].iIndex);
             EXPECT_EQ(TokenDef::kTable, g.vTokenDefs[0].iKind);
             EXPECT_EQ(TokenDef::kWord, g.vTokenDefs[1].iKind);
             // -1 stands for a token without an action block; 0 would be a valid command index.
             EXPECT_EQ(-1, g.vTokenDefs[1].iAction);
         }},
        {"Street: TABLE T\n: WORD\nOther: NUMBER\nStreet: WORD\n", ERR_GRAMMAR_DUP_TOKENDEF, nullptr},
        {"Street\n  # a comment\n: WORD\n", 0,
         [](const CGrammar& g) { EXPECT_STREQ("Street", Last(g).sName); }},
        {"Street\n\\GRAMMAR\n: WORD\n", ERR_GRAMMAR_NO_COLON, nullptr},
        {"Street\nOther: WORD\n", ERR_GRAMMAR_NO_COLON, nullptr},
        {"Street WORD\n", ERR_GRAMMAR_NO_COLON, nullptr},
        {": WORD\n", ERR_GRAMMAR_NO_TOKENDEF_NAME, nullptr},
        {std::string(31, 'N') + ": WORD\n", ERR_GRAMMAR_NAME_TOO_LONG, nullptr},
        {std::string(30, 'N') + ": WORD\n", 0, nullptr},
    };
    // The division gives the number of cases and works because cases is a true array here, not a
    // pointer.
    RunGrammarCases(cases, sizeof cases / sizeof cases[0], kHead);

    CGrammar g;
    GrammarResult r = ReadGrammarString(g, std::string(kHead) + "Street: WORD\nStreet: WORD\n");
    EXPECT_EQ(ERR_GRAMMAR_DUP_TOKENDEF, r.iCode);
    // rfind with start position 0 can match only at the beginning, so 0 means that the extra text
    // starts with the token's name and then the place in the source. Without a match it returns
    // npos and the text is printed.
    EXPECT_EQ(0u, r.sExtra.rfind("Street. t.grm(", 0)) << r.sExtra;
}

TEST(Tokens, Kinds) {
    const TokenCase cases[] = {
        {"K: TABLE_SINGLE_WORDS U\n", 0,
         [](const CGrammar& g) {
             EXPECT_EQ(TokenDef::kTableSingleWords, Last(g).iKind);
             // U is the second table in kHead, hence index 1.
             EXPECT_EQ(1, Last(g).iTable);
             EXPECT_TRUE(Last(g).IsTableType());
         }},
        {"K: NUMBER_SIZE_RANGE 4\n", 0,
         [](const CGrammar& g) {
             EXPECT_EQ(TokenDef::kNumberSizeRange, Last(g).iKind);
             // A single number serves as both ends of the range, so "4" means exactly 4.
             EXPECT_EQ(4, Last(g).iMin);
             EXPECT_EQ(4, Last(g).iMax);
         }},
        {"K: NUMBER_SIZE_RANGE 0 4\n", ERR_GRAMMAR_NONPOSITIVE_RANGE, nullptr},
        {"K: NUMBER_SIZE_RANGE 5 4\n", ERR_GRAMMAR_MAX_LESSTHAN_MIN, nullptr},
        {"K: NUMBER_SIZE_RANGE\n", ERR_GRAMMAR_NO_RANGE, nullptr},
        {"K: NUMBER_RANGE -3 4\n", 0,
         [](const CGrammar& g) {
             EXPECT_EQ(TokenDef::kNumberRange, Last(g).iKind);
             // A range of values may start below zero, while a range of sizes must start at 1 or
             // more, as the case with "0 4" shows.
             EXPECT_EQ(-3, Last(g).iMin);
         }},
        {"K: WORD_SIZE_RANGE 2 6\n", 0, [](const CGrammar& g) { EXPECT_EQ(6, Last(g).iMax); }},
        {"K: ALPHANUM\n", 0, [](const CGrammar& g) { EXPECT_EQ(TokenDef::kAlphanum, Last(g).iKind); }},
        {"K: ALPHANUM_SIZE_RANGE 1 3\n", 0, [](const CGrammar& g) { EXPECT_EQ(3, Last(g).iMax); }},
        {"K: ORDINAL\n", 0,
         [](const CGrammar& g) {
             EXPECT_EQ(TokenDef::kOrdinal, Last(g).iKind);
             // Without numbers ORDINAL is left with minimum 1 and maximum 0. Code that reads these
             // fields can't take iMin <= iMax for granted, although a written range such as "5 4"
             // is refused for sizes.
             EXPECT_EQ(1, Last(g).iMin);
             EXPECT_EQ(0, Last(g).iMax);
         }},
        {"K: ORDINAL2 2 3\n", 0, [](const CGrammar& g) { EXPECT_EQ(3, Last(g).iMax); }},
        {"K: ORDINAL 0\n", ERR_GRAMMAR_NONPOSITIVE_RANGE, nullptr},
        {"K: WORDOF \"ab\"\n", 0, [](const CGrammar& g) { EXPECT_STREQ(L"ab", Last(g).sText); }},
        {"K: LETTER_WORDOF_SIZE_RANGE \"ab\" 2 3\n", 0,
         [](const CGrammar& g) {
             EXPECT_EQ(TokenDef::kLetterWordOfSizeRange, Last(g).iKind);
             EXPECT_STREQ(L"ab", Last(g).sText);
             EXPECT_EQ(2, Last(g).iMin);
         }},
        {"K: WORDOF2 \"ab\" \"cd\"\n", 0,
         [](const CGrammar& g) {
             // The first quoted set goes to sText2 alone, while sText joins the second set and the
             // first, in that order: "cd" followed by "ab" gives "cdab".
             EXPECT_STREQ(L"ab", Last(g).sText2);
             EXPECT_STREQ(L"cdab", Last(g).sText);
         }},
        {"K: WORDOF2_SIZE_RANGE \"ab\" \"cd\" 1 8\n", 0,
         [](const CGrammar& g) { EXPECT_EQ(8, Last(g).iMax); }},
        {"K: REGEX1 \"[0-9]+\"\n", 0, [](const CGrammar& g) { EXPECT_STREQ(L"[0-9]+", Last(g).sText); }},
        {"K: \"/\"\n", 0,
         [](const CGrammar& g) {
             // One quoted character becomes kCharacter and is kept in cChar; longer text such as
             // "LOT" becomes kLiteral and is kept in sText.
             EXPECT_EQ(TokenDef::kCharacter, Last(g).iKind);
             EXPECT_EQ(L'/', Last(g).cChar);
         }},
        {"K: \"LOT\" < >\n", 0,
         [](const CGrammar& g) {
             EXPECT_EQ(TokenDef::kLiteral, Last(g).iKind);
             EXPECT_STREQ(L"LOT", Last(g).sText);
             EXPECT_TRUE(Last(g).bDelimBefore && Last(g).bDelimAfter);
         }},
        {"K: \"\"\n", ERR_GRAMMAR_EMPTY_QUOTES, nullptr},
        {"K: \"ab\n", ERR_GRAMMAR_MISSING_CLOSING_QUOTES, nullptr},
        {"K: WORD2 NOT UPPERCASE SIZE 2 4 *\n", 0,
         [](const CGrammar& g) {
             EXPECT_EQ(TokenDef::kWord2, Last(g).iKind);
             // NOT changes the number of the case qualifier instead of setting a flag: NOT
             // UPPERCASE is 5, and plain TITLECASE below is 4.
             EXPECT_EQ(5, Last(g).iCase);
             EXPECT_EQ(2, Last(g).iMin);
             EXPECT_EQ(4, Last(g).iMax);
             EXPECT_TRUE(Last(g).bRepeat);
         }},
        {"K: WORD2 TITLECASE $\n", 0,
         [](const CGrammar& g) {
             EXPECT_EQ(4, Last(g).iCase);
             EXPECT_TRUE(Last(g).bNothingAfter);
         }},
        {"K: WORD2 NOT WORD\n", ERR_GRAMMAR_EXPECTING_CASE_QUAL, nullptr},
        {"K: WORD2 !\n", ERR_GRAMMAR_OPTION_NOT_AVAILABLE, nullptr},
        {"K: WORD2 SIZE 0\n", ERR_GRAMMAR_NONPOSITIVE_RANGE, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0], kHead);
}

TEST(Tokens, QualifiersAndTableOptions) {
    // Several options depend on each other. For TABLE a trailing $ is refused alone but accepted
    // with !, and < is refused alone but accepted after CHAR_SET. A $ right after the colon
    // excludes !, whatever the kind in these cases.
    const TokenCase cases[] = {
        {"K: WORD * < > ! $ DELIMITERS \" -\"\n", 0,
         [](const CGrammar& g) {
             const TokenDef& t = Last(g);
             EXPECT_TRUE(t.bRepeat && t.bDelimBefore && t.bDelimAfter && t.bScanFromEnd && t.bNothingAfter);
             // The place of $ decides its meaning: after the kind it sets bNothingAfter, and
             // directly after the colon it sets bNothingBefore.
             EXPECT_FALSE(t.bNothingBefore);
             EXPECT_STREQ(L" -", t.sDelimiters);
         }},
        {"K:$ NUMBER\n", 0, [](const CGrammar& g) { EXPECT_TRUE(Last(g).bNothingBefore); }},
        {"K:$ NUMBER !\n", ERR_GRAMMAR_MUTUALLY_EXCLUSIVE, nullptr},
        {"K: NUMBER $\n", ERR_GRAMMAR_OPTION_NOT_AVAILABLE, nullptr},
        {"K: NUMBER junk\n", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"K: TABLE T ! $ INNER_DELIMITERS \"-\" DELIMITERS \" \" TOLERATE DIFFS 1\n", 0,
         [](const CGrammar& g) {
             const TokenDef& t = Last(g);
             EXPECT_TRUE(t.bScanFromEnd && t.bNothingAfter);
             EXPECT_STREQ(L"-", t.sInnerDelimiters);
             EXPECT_STREQ(L" ", t.sDelimiters);
             // iTolerance is an index into vToleranceRules. The first rule written in this grammar
             // gets 1, so slot 0 is already taken before it.
             EXPECT_EQ(1, t.iTolerance);
             EXPECT_EQ(ToleranceRule::kDiffs, g.vToleranceRules[1].iKind);
         }},
        {"K: TABLE T CHAR_SET \"abc\" < > TOLERANCE 80 2\n", 0,
         [](const CGrammar& g) {
             EXPECT_STREQ(L"abc", Last(g).sText);
             // TOLERANCE with two numbers is stored as a kJaro rule, without the word JARO being
             // written.
             EXPECT_EQ(ToleranceRule::kJaro,
                       g.vToleranceRules[static_cast<size_t>(Last(g).iTolerance)].iKind);
         }},
        {"K: TABLE T TOLERANCE1 4\n", 0,
         [](const CGrammar& g) {
             // The digit 1 joined to the keyword sets bNoSwap on the rule; the 4 after the space
             // is the keyword's argument.
             EXPECT_TRUE(g.vToleranceRules[static_cast<size_t>(Last(g).iTolerance)].bNoSwap);
         }},
        {"K: TABLE T <\n", ERR_GRAMMAR_OPTION_NOT_AVAILABLE, nullptr},
        {"K: TABLE T INNER_DELIMITERS \"-\" >\n", ERR_GRAMMAR_OPTION_NOT_AVAILABLE, nullptr},
        {"K: TABLE T $\n", ERR_GRAMMAR_OPTION_NOT_AVAILABLE, nullptr},
        {"K:$ TABLE T !\n", ERR_GRAMMAR_MUTUALLY_EXCLUSIVE, nullptr},
        {"K: TABLE_SINGLE_WORDS T $\n", 0, nullptr},
        {"K: TABLE_CHARACTERS T TOLERATE DIFFS 1\n", ERR_GRAMMAR_OPTION_NOT_AVAILABLE, nullptr},
        {"K: TABLE_ENDS_IN T TOLERANCE2 3\n", ERR_GRAMMAR_OPTION_NOT_AVAILABLE, nullptr},
        {"K: TABLE_ENDS_IN T\n", 0,
         [](const CGrammar& g) { EXPECT_EQ(TokenDef::kTableEndsIn, Last(g).iKind); }},
        {"K: TABLE \"T\"\n", ERR_GRAMMAR_NOT_SUPPORTED, nullptr},
        {"K: TABLE\n", ERR_GRAMMAR_NO_TABLE_NAME, nullptr},
        {"K: TABLE V\n", ERR_GRAMMAR_DONT_KNOW_TABLE, nullptr},
        {"K: TABLE T TOLERATE JARO 100\n", ERR_GRAMMAR_INVALID_TOLERANCE, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0], kHead);

    // "TOLERATE" with a definition whose value is a rule.
    CGrammar g;
    // TWO stands for the words "DIFFS 2", so the rule must come out with iDiffs 2. The text also
    // puts $ before !, which must pass, so a $ can't be refused before the remaining options are
    // read. The result is asserted because the lines below need a definition to look at.
    ASSERT_EQ(0, ReadGrammarString(
                     g, "\\DEFINE TWO DIFFS 2\n\\TABLE T\nA\n\\GRAMMAR\nK: TABLE T TOLERATE TWO $ !\n")
                     .iCode);
    EXPECT_EQ(2, g.vToleranceRules[static_cast<size_t>(Last(g).iTolerance)].iDiffs);
    EXPECT_TRUE(Last(g).bNothingAfter);
}

TEST(Tokens, ComposedTokens) {
    // These lines take the definition indexes 0 for W, 1 for N and 2 to 4 for the three
    // alternatives of Street, so C is always number 5 when it is read.
    const std::string words = "W: WORD\nN: NUMBER\nStreet: TABLE T\n: WORD\n: NUMBER\n";
    // A composed token may not name itself, neither directly nor from a further alternative of its
    // own name. A sub-token takes up to three destinations; after the third the reader wants the
    // closing bracket, so a fourth gives ERR_GRAMMAR_MISSING_BRACKET.
    const TokenCase cases[] = {
        {words + "C: N? Street(F1, x, F2) W(x)\n", 0,
         [](const CGrammar& g) {
             const TokenDef& t = Last(g);
             EXPECT_EQ(TokenDef::kComposed, t.iKind);
             ASSERT_EQ(3u, t.vSubTokens.size());
             EXPECT_EQ(1, t.vSubTokens[0].iFirst);
             EXPECT_TRUE(t.vSubTokens[0].bOptional);
             // Without a bracketed list the first destination slot has type NONE.
             EXPECT_EQ(Operand::NONE, t.vSubTokens[0].aDestinations[0].iType);
             // A sub-token covers every alternative of its name.
             EXPECT_EQ(2, t.vSubTokens[1].iFirst);
             EXPECT_EQ(4, t.vSubTokens[1].iLast);
             // F1 and x both have index 0 and differ only in operand type, so the type has to be
             // compared as well.
             EXPECT_EQ(Operand(Operand::OUTPUTFIELD, 0), t.vSubTokens[1].aDestinations[0]);
             EXPECT_EQ(Operand(Operand::VARIABLE, 0), t.vSubTokens[1].aDestinations[1]);
             EXPECT_EQ(Operand(Operand::OUTPUTFIELD, 1), t.vSubTokens[1].aDestinations[2]);
             EXPECT_EQ(Operand(Operand::VARIABLE, 0), t.vSubTokens[2].aDestinations[0]);
         }},
        {words + "C:$ W N $ @ ~12 DELIMITERS \" \"\n", 0,
         [](const CGrammar& g) {
             const TokenDef& t = Last(g);
             EXPECT_TRUE(t.bNothingBefore && t.bNothingAfter && t.bJunkAllowed && t.bAnyOrder);
             // The digits after ~ are given one per sub-token, so "~12" gives W order 1 and N
             // order 2. With two sub-tokens, "~1" has too few digits and "~123" too many.
             EXPECT_EQ(1, t.vSubTokens[0].cOrder);
             EXPECT_EQ(2, t.vSubTokens[1].cOrder);
             EXPECT_STREQ(L" ", t.sDelimiters);
         }},
        {words + "C: W N ~\n", 0,
         [](const CGrammar& g) {
             EXPECT_TRUE(Last(g).bAnyOrder);
             // A bare ~ allows any order but leaves each cOrder at 0.
             EXPECT_EQ(0, Last(g).vSubTokens[1].cOrder);
         }},
        {words + "C: W N ~1\n", ERR_GRAMMAR_MISSING_ORDER_DIGIT, nullptr},
        {words + "C: W N ~123\n", ERR_GRAMMAR_TOOMANY_ORDER_DIGITS, nullptr},
        {words + "C: W C\n", ERR_GRAMMAR_RECURSIVE_TOKENDEF, nullptr},
        {words + "C: W\n: C\n", ERR_GRAMMAR_RECURSIVE_TOKENDEF, nullptr},
        {words + "C: W Nothing\n", ERR_GRAMMAR_DONT_KNOW_TOKENDEF, nullptr},
        {words + "C:$\n", ERR_GRAMMAR_NO_SUBTOKENDEFS, nullptr},
        {words + "C: W()\n", ERR_GRAMMAR_NO_OUTPUTFIELD, nullptr},
        {words + "C: W(zz)\n", ERR_GRAMMAR_DONTKNOW_DESTINATION, nullptr},
        {words + "C: W(F1\n", ERR_GRAMMAR_MISSING_BRACKET, nullptr},
        {words + "C: W(F1, x, F2, F1)\n", ERR_GRAMMAR_MISSING_BRACKET, nullptr},
        {words + "C: W(" + std::string(31, 'y') + ")\n", ERR_GRAMMAR_NAME_TOO_LONG, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0], kHead);

    std::string twenty, more;
    // Builds the largest list that is accepted, 20 sub-tokens; the second read below adds a 21st.
    for (int i = 0; i < 20; ++i) twenty += " W";
    CGrammar g;
    EXPECT_EQ(0, ReadGrammarString(g, std::string(kHead) + "W: WORD\nC:" + twenty + "\n").iCode);
    // The same g is read into again. If W from the first read were still there, defining it once
    // more would give ERR_GRAMMAR_DUP_TOKENDEF instead of the expected code, so each read has to
    // start from an empty grammar.
    EXPECT_EQ(ERR_GRAMMAR_TOOMANY_SUBTOKENS,
              ReadGrammarString(g, std::string(kHead) + "W: WORD\nC:" + twenty + " W\n").iCode);
    GrammarResult r = ReadGrammarString(g, std::string(kHead) + "W: WORD\nC: W Missing\n");
    EXPECT_EQ(0u, r.sExtra.rfind("Missing. ", 0)) << r.sExtra;
}

TEST(Tokens, ActionBlocks) {
    // AS_ABOVE needs an earlier block to share, and it still needs its own closing brace. A second
    // block for the same token is refused, and a block that follows a bare name reports the colon
    // that is still awaited.
    const TokenCase cases[] = {
        {"W: WORD\n{\nx = \"a\"\n}\nN: NUMBER\n{ AS_ABOVE }\nM: NUMBER\n{ x = \"b\" }\n", 0,
         [](const CGrammar& g) {
             EXPECT_EQ(0, g.vTokenDefs[0].iAction);
             // AS_ABOVE adds no commands; N simply points at the block of W.
             EXPECT_EQ(0, g.vTokenDefs[1].iAction);
             // iAction is the index of the block's first command. The block of W takes 0 for its
             // COPY and 1 for its END, so the block of M starts at 2.
             EXPECT_EQ(2, g.vTokenDefs[2].iAction);
             EXPECT_EQ("COPY VARIABLE 0, LITERAL 0\nEND\nCOPY VARIABLE 0, LITERAL 1\nEND\n", CommandList(g));
         }},
        // The block may also open on the line of its first statement.
        {"W: WORD\n{ x = \"a\"\nx = \"b\" }\n", 0,
         [](const CGrammar& g) { EXPECT_EQ(3u, g.vCommands.size()); }},
        {"{\n}\n", ERR_GRAMMAR_COMMAND_WITHOUT_TOKEN, nullptr},
        {"W: WORD\n{ AS_ABOVE }\n", ERR_GRAMMAR_ASABOVE_WITHOUT_ABOVE, nullptr},
        {"W: WORD\n{\n}\n{\n}\n", ERR_GRAMMAR_DUPLICATE_PROCESS, nullptr},
        {"W: WORD\n{ x = \"a\" }\nN: WORD\n{ AS_ABOVE\n", ERR_GRAMMAR_NO_END_COMMANDS, nullptr},
        {"W: WORD\n{\nx = \"a\"\n", ERR_GRAMMAR_NO_END_COMMANDS, nullptr},
        {"W\n{\n}\n", ERR_GRAMMAR_NO_COLON, nullptr},
    };
    RunGrammarCases(cases, sizeof cases / sizeof cases[0], kHead);
}

}  // namespace
