/*
 * Tests the shared readers mostly with tables of small inputs, comparing the return code, the
 * value read and the place where the read pointer stops. Names are put straight into the lists of
 * the grammar and the reader, so no grammar file has to be parsed first. The rows of a table share
 * one reader and one grammar, which matters where a row adds literals or leaves an error text
 * behind. Further tests cover operands, path helpers, bounded copies and the display form of a
 * string.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarReader.h"
#include "standardiser/grammar/GrammarTestSupport.h"

namespace {

// Gives each test a new grammar with a reader bound to it. The reader holds on to the grammar, so
// grammar is declared first: it is then built before the reader and destroyed after it.
class LexicalTest : public ::testing::Test {
 protected:
  CGrammar grammar;
  GrammarReader reader{grammar};
  // A failed assertion here keeps the test body from running on a reader that hasn't begun.
  void SetUp() override { ASSERT_EQ(0, reader.BeginRead(1, 0)); }
};

TEST(GrammarWords, WordEndAndKeywordComparison) {
  const char* digit = "9abc";
  EXPECT_EQ(digit, GrammarReader::GotoWordEnd(digit));
  const char* word = "abc9_x+";
  // Six characters belong to the word: the digit and the underscore count, the plus sign ends it.
  EXPECT_EQ(word + 6, GrammarReader::GotoWordEnd(word));
  // Length 5 takes in the X, which has no partner in the keyword. A longer word must not pass for
  // the keyword it starts with.
  EXPECT_NE(0, strn1cmp("FAILX", "FAIL", 5));
  EXPECT_EQ(0, strn1cmp("FAIL", "FAIL", 4));
  EXPECT_NE(0, strn1cmp("fail", "FAIL", 4));
  // The reverse case: a word that is only the beginning of the keyword must not match either.
  EXPECT_EQ(-1, strn1cmp("FAI", "FAIL", 3));
  const char* blanks = " \t\r\v\fx";
  EXPECT_EQ(blanks + 5, GrammarReader::SkipWhiteSpace(blanks));
}

TEST(GrammarWords, AtoI) {
  struct Case {
    const char* text;
    int value;
    // How far the pointer moves. A value of 0 with 0 consumed means no number, while "-0" is a
    // real 0 with 2 consumed.
    int consumed;
  } cases[] = {
      {"-12x", -12, 3}, {"- 1", 0, 0},  {"0x1F", 31, 4}, {"0X1f;", 31, 4}, {"0xG", 0, 0},
      {"42", 42, 2},    {"abc", 0, 0},  {"007", 7, 3},   {"-0", 0, 2},
  };
  for (const Case& c : cases) {
    const char* p = c.text;
    EXPECT_EQ(c.value, GrammarReader::AtoI(p)) << c.text;
    EXPECT_EQ(c.consumed, p - c.text) << c.text;
  }
  // Overflow wraps instead of failing, without undefined behaviour.
  const char* big = "99999999999";
  // The eleven digits wrap to 1215752191 in 32 bits. Only the position is checked: all digits must
  // be used up.
  GrammarReader::AtoI(big);
  EXPECT_EQ(0, *big);
}

TEST_F(LexicalTest, AtoIDefineAndRange) {
  reader.vDefines.push_back({"MAX", "30"});
  // A definition that merely starts with a number must not be used: the result is 0 and the
  // pointer stays on the word.
  reader.vDefines.push_back({"BAD", "30a"});
  const char* p = "MAX rest";
  EXPECT_EQ(30, reader.AtoI_Define(p));
  EXPECT_STREQ(" rest", p);
  p = "BAD";
  EXPECT_EQ(0, reader.AtoI_Define(p));
  EXPECT_STREQ("BAD", p);

  // The row " MAX  40" mixes a definition with a plain number and has blanks before both. "5 2"
  // fails because the maximum lies below the minimum, "3" stands for 3 to 3.
  struct Case {
    const char* text;
    bool positive;
    int code;
    int min, max;
  } cases[] = {
      {"3", true, 0, 3, 3},   {"5 2", true, ERR_GRAMMAR_MAX_LESSTHAN_MIN, 0, 0},
      {"0", true, ERR_GRAMMAR_NONPOSITIVE_RANGE, 0, 0}, {"x", true, ERR_GRAMMAR_NO_RANGE, 0, 0},
      {"0 4", false, 0, 0, 4}, {" MAX  40", true, 0, 30, 40},
  };
  for (const Case& c : cases) {
    TokenDef def;
    const char* q = c.text;
    EXPECT_EQ(c.code, reader.GetRange(def, q, c.positive)) << c.text;
    // An error leaves the definition untouched, so there are no limits to compare.
    if (c.code == 0) {
      EXPECT_EQ(c.min, def.iMin) << c.text;
      EXPECT_EQ(c.max, def.iMax) << c.text;
    }
  }
}

TEST_F(LexicalTest, QuotedTexts) {
  // The bytes 80 and E9 are read once as single-byte characters, giving the euro sign and an
  // accented e. The UTF-8 rows show a two-byte character and a lead byte without its second byte.
  // The row with 1F600 puts that code point into a single wchar_t.
  struct Case {
    const char* text;
    bool utf8;
    int code;
    std::wstring value;
    // The text expected in sExtraInfo. Only faulty escapes fill it; a missing quote, a zero
    // character or a bad byte leaves it empty.
    const char* extra;
  } cases[] = {
      {"\"a\"\"b\"", false, 0, L"a\"b", ""},
      {"\"\\t\\n\\\\\\\"\\'\\?\\a\\b\\f\\r\\v\"", false, 0, L"\t\n\\\"'?\a\b\f\r\v", ""},
      {"\"\\x41\\u20AC\\U0001F600\"", false, 0, std::wstring(L"A\u20AC") + wchar_t(0x1F600), ""},
      {"\"\\x4\"", false, ERR_GRAMMAR_INVALID_HEX_IN_QUOTES, L"", "\\x4\""},
      {"\"\\u12\"", false, ERR_GRAMMAR_INVALID_HEX_IN_QUOTES, L"", "\\u12\""},
      {"\"\\q\"", false, ERR_GRAMMAR_INVALID_ESCAPE_CHAR, L"", "\\q"},
      {"\"\\0\"", false, ERR_GRAMMAR_NULL_IN_QUOTES, L"", ""},
      {"\"\\x00\"", false, ERR_GRAMMAR_NULL_IN_QUOTES, L"", ""},
      {"\"abc", false, ERR_GRAMMAR_MISSING_CLOSING_QUOTES, L"", ""},
      {"\"abc\\", false, ERR_GRAMMAR_INVALID_ESCAPE_CHAR, L"", "\\"},
      {"abc", false, ERR_GRAMMAR_MISSING_CLOSING_QUOTES, L"", ""},
      {"\"\x80\xE9\"", false, 0, L"\u20AC\u00E9", ""},
      {"\"\xC3\xA9\"", true, 0, L"\u00E9", ""},
      {"\"\xC3\"", true, ERR_GRAMMAR_INVALID_CHARACTER, L"", ""},
  };
  for (const Case& c : cases) {
    reader.bUtf8 = c.utf8;
    // Must be cleared for each row, or the escape text of an earlier row would still be there.
    reader.sExtraInfo[0] = 0;
    std::wstring text;
    const char* p = c.text;
    EXPECT_EQ(c.code, reader.ReadQuotes(text, p)) << c.text;
    if (c.code == 0) {
      EXPECT_EQ(c.value, text) << c.text;
      // The pointer has to stand on the terminating zero, that is, directly behind the closing
      // quote.
      EXPECT_EQ(0, *p) << c.text;
    }
    EXPECT_STREQ(c.extra, reader.sExtraInfo) << c.text;
  }
}

// Definitions are tried quoted, quoted with trailing text, numeric and as plain words. SUB exists
// only as a substitution, and those aren't searched for texts.
TEST_F(LexicalTest, QuotesOrConstant) {
  reader.vDefines.push_back({"Q", "\"quoted\""});
  reader.vDefines.push_back({"QJUNK", "\"quoted\" more"});
  reader.vDefines.push_back({"NUM", "42"});
  reader.vDefines.push_back({"WORD", "plain text"});
  // The constant stores a pointer, so its text is put into the grammar's string list first and
  // stays alive as long as the grammar.
  const wchar_t* pooled = grammar.AddToStringListU(L"const");
  reader.vConstants.push_back(ConstantDef{"C", pooled});
  reader.vSubstitutions.push_back({"SUB", "x"});

  struct Case {
    const char* text;
    int code;
    std::wstring value;
    bool number;
  } cases[] = {
      {"  \"lit\"", 0, L"lit", false}, {"C", 0, L"const", false}, {"Q", 0, L"quoted", false},
      {"QJUNK", ERR_GRAMMAR_INVALID_DEFINE, L"", false},     {"NUM", 0, L"42", true},
      {"WORD", 0, L"plain text", false},                     {"SUB", ERR_GRAMMAR_EXPECTING_CONSTANT, L"", false},
      {"5", ERR_GRAMMAR_EXPECTING_CONSTANT, L"", false},     {"", ERR_GRAMMAR_EXPECTING_CONSTANT, L"", false},
  };
  for (const Case& c : cases) {
    std::wstring text;
    // Starts as true, so the rows that expect false prove that the reader resets it.
    bool number = true;
    const char* p = c.text;
    EXPECT_EQ(c.code, reader.ReadQuotesOrConstant(text, p, &number)) << c.text;
    if (c.code == 0) {
      EXPECT_EQ(c.value, text) << c.text;
      EXPECT_EQ(c.number, number) << c.text;
      EXPECT_EQ(0, *p) << c.text;
    }
  }

  const wchar_t* out = nullptr;
  const char* p = "\"ab\"";
  ASSERT_EQ(0, reader.ReadString(out, p, L"cd"));
  EXPECT_STREQ(L"abcd", out);
  // Reaches the text abcd by another way, without a suffix, and must get the very same pointer
  // back.
  const wchar_t* again = nullptr;
  p = "\"abcd\"";
  ASSERT_EQ(0, reader.ReadString(again, p, nullptr));
  EXPECT_EQ(out, again);  // interned once
}

TEST_F(LexicalTest, LibraryClauses) {
  grammar.vNumericVariables.push_back(VariableDef{"n", 0});
  // In "FAIL TO x" the reader stops behind FAIL and leaves the rest. "TO n" without allowTo isn't
  // recognised at all and ends as a missing action.
  struct Case {
    const char* text;
    bool allowTo;
    bool optional;
    int code;
    int mode;
    const char* rest;
  } cases[] = {
      {"CONTINUE", true, false, 0, DllErrorAction::kContinue, ""},
      {"FAIL TO x", true, false, 0, DllErrorAction::kFail, " TO x"},
      {"TO n RETURN \"5\"", true, false, 0, DllErrorAction::kToAndReturn, ""},
      {"RETURN \"5\"", true, false, 0, DllErrorAction::kReturn, ""},
      {"TO n", true, false, 0, DllErrorAction::kTo, ""},
      // A number is no literal: the algorithm refuses it.
      {"RETURN 5", true, false, ERR_GRAMMAR_EXPECTING_LITERAL, -1, nullptr},
      {"TO \"x\"", true, false, ERR_GRAMMAR_EXPECTING_NUMVAR, -1, nullptr},
      {"TO n", false, false, ERR_GRAMMAR_EXPECTING_ERR_ACTION, -1, nullptr},
      {"", true, true, 0, -1, ""},
      {"OTHER", true, false, ERR_GRAMMAR_EXPECTING_ERR_ACTION, -1, nullptr},
      {"TO unknown", true, false, ERR_GRAMMAR_DONTKNOW_OPERAND, -1, nullptr},
  };
  for (const Case& c : cases) {
    DllErrorAction action;
    // No mode has the value -1 in this table, so it shows when nothing was written, as for the
    // empty optional text.
    action.iMode = -1;
    const char* p = c.text;
    EXPECT_EQ(c.code, reader.ReadDllErrorAction(p, action, c.allowTo, c.optional)) << c.text;
    if (c.code == 0) {
      EXPECT_EQ(c.mode, action.iMode) << c.text;
      EXPECT_STREQ(c.rest, p) << c.text;
    }
  }
  DllErrorAction both;
  const char* p = "TO n RETURN \"abc\"";
  ASSERT_EQ(0, reader.ReadDllErrorAction(p, both, true, false));
  // The action holds indexes: n is the only numeric variable and has index 0.
  EXPECT_EQ(0, both.iNumericVariable);
  // Has to stop the test on a negative index, because the next line uses it to reach into the
  // literals.
  ASSERT_GE(both.iLiteral, 0);
  EXPECT_STREQ(L"abc", grammar.vLiterals[static_cast<size_t>(both.iLiteral)]);

  bool fail = false;
  p = " CONTINUE x";
  EXPECT_TRUE(GrammarReader::ReadFailOrContinue(p, fail));
  EXPECT_FALSE(fail);
  EXPECT_STREQ(" x", p);
  // A longer word that starts with FAIL is refused, and the pointer stays on it.
  p = "FAILED";
  EXPECT_FALSE(GrammarReader::ReadFailOrContinue(p, fail));
  EXPECT_STREQ("FAILED", p);

  DllErrorType type = DLL_NONZERO_ERROR;
  p = "ZERO_ERROR";
  EXPECT_TRUE(GrammarReader::ReadDllErrorType(p, type));
  EXPECT_EQ(DLL_ZERO_ERROR, type);
  p = "NO_ERROR";
  EXPECT_TRUE(GrammarReader::ReadDllErrorType(p, type));
  EXPECT_EQ(DLL_NO_ERROR, type);
  p = "ERROR";
  EXPECT_FALSE(GrammarReader::ReadDllErrorType(p, type));
  // A refused word leaves the type from the call before.
  EXPECT_EQ(DLL_NO_ERROR, type);
}

TEST_F(LexicalTest, Operands) {
  grammar.vOutputFields.push_back(OutputField{"Field", "Field", "", 0, 1});
  grammar.vVariables.push_back(VariableDef{"sv", 0});
  grammar.vNumericVariables.push_back(VariableDef{"nv", 0});
  grammar.vBooleanVariables.push_back(VariableDef{"bv", 0});
  grammar.vVectorVariables.push_back(VariableDef{"vv", 0});
  grammar.vGlobalVariables.push_back(VariableDef{"gv", 0});
  reader.vDefines.push_back({"YES", "TRUE"});
  reader.vDefines.push_back({"SEVEN", "7"});
  Subroutine sub;
  std::strcpy(sub.sName, "S");
  SubroutineParameter param;
  // Looked up without the subroutine, sv is the variable; with it, the parameter comes first.
  std::strcpy(param.sName, "sv");  // hides the variable of the same name
  param.iType = SubroutineParameter::kConstNumeric;
  sub.vParameters.push_back(param);

  struct Case {
    const char* text;
    Subroutine* sub;
    int code;
    Operand::Type type;
    // For names and literals this is an index in their list, for NUMBER the number itself and for
    // Boolean constants 1 or 0. The literal rows depend on their order: the quoted txt gets index
    // 0, so the 7 behind SEVEN gets index 1.
    int value;
  } cases[] = {
      {"Field", nullptr, 0, Operand::OUTPUTFIELD, 0},     {"sv", nullptr, 0, Operand::VARIABLE, 0},
      {"sv", &sub, 0, Operand::CONST_INT_PARAM, 0},       {"INPUT", nullptr, 0, Operand::INPUT, -1},
      {"nv", nullptr, 0, Operand::NUMERICVAR, 0},         {"bv", nullptr, 0, Operand::BOOLEAN_VAR, 0},
      {"vv", nullptr, 0, Operand::VECTOR, 0},             {"gv", nullptr, 0, Operand::GLOBALVAR, 0},
      {"YES", nullptr, 0, Operand::BOOLEAN_CONST, 1},     {"FALSE", nullptr, 0, Operand::BOOLEAN_CONST, 0},
      {"LEVENSHTEIN_100", nullptr, 0, Operand::STRING_COMPARATOR, 3},
      {"\"txt\"", nullptr, 0, Operand::LITERAL, 0},       {"SEVEN", nullptr, 0, Operand::LITERAL_OR_NUMBER, 1},
      {"-15", nullptr, 0, Operand::NUMBER, -15},          {"0x10", nullptr, 0, Operand::NUMBER, 16},
      {"TOLERATE DIFFS 2", nullptr, 0, Operand::TOLERANCE, 1},
      {"nothing", nullptr, ERR_GRAMMAR_DONTKNOW_OPERAND, Operand::NONE, -1},
  };
  for (const Case& c : cases) {
    Operand operand;
    const char* p = c.text;
    EXPECT_EQ(c.code, reader.ReadOperand(p, operand, c.sub)) << c.text;
    if (c.code == 0) {
      EXPECT_EQ(c.type, operand.iType) << c.text;
      EXPECT_EQ(c.value, operand.iValue) << c.text;
      EXPECT_EQ(0, *p) << c.text;
    } else {
      // Compares the pointers, not the characters: an unknown operand must leave the position
      // unchanged.
      EXPECT_EQ(c.text, p);
    }
  }
  EXPECT_STREQ("nothing", reader.sExtraInfo);

  // Index 1 is the literal 7 added by the SEVEN row. Asking for an integer turns the operand into
  // the number 7, asking for a string turns it into a plain literal.
  Operand number(Operand::LITERAL_OR_NUMBER, 1);
  EXPECT_TRUE(reader.IsIntegerOp(number));
  EXPECT_EQ(Operand(Operand::NUMBER, 7), number);
  Operand text(Operand::LITERAL_OR_NUMBER, 1);
  EXPECT_TRUE(reader.IsStringOp(text));
  EXPECT_EQ(Operand::LITERAL, text.iType);
}

TEST(GrammarPaths, PrependDirectory) {
  char out[300] = "unchanged";
  EXPECT_TRUE(prependDirectory(out, "/g", "a.grm", 255));
  EXPECT_STREQ("/g/a.grm", out);
  EXPECT_TRUE(prependDirectory(out, "/g/", "a.grm", 255));
  EXPECT_STREQ("/g/a.grm", out);
  // An absolute name is taken as it is and the directory is ignored.
  EXPECT_TRUE(prependDirectory(out, "/g", "/x/a.grm", 255));
  EXPECT_STREQ("/x/a.grm", out);
  EXPECT_TRUE(prependDirectory(out, "", "a.grm", 255));
  EXPECT_STREQ("a.grm", out);

  std::strcpy(out, "unchanged");
  std::string dir(199, 'd');
  dir += '/';
  std::string name(55, 'n');
  // 200 characters of directory and 55 of name make 255, which is refused and leaves out
  // unchanged. A name of 255 characters without a directory still fits.
  EXPECT_FALSE(prependDirectory(out, dir.c_str(), name.c_str(), 255));
  EXPECT_STREQ("unchanged", out);
  std::string longName(255, 'n');
  EXPECT_TRUE(prependDirectory(out, "", longName.c_str(), 255));
  EXPECT_EQ(longName, out);

  EXPECT_TRUE(IsAbsolutePath("/a"));
  EXPECT_TRUE(IsAbsolutePath("\\a"));
  // A drive letter or a leading backslash makes a path absolute, whatever the platform.
  EXPECT_TRUE(IsAbsolutePath("c:x"));
  EXPECT_FALSE(IsAbsolutePath("a/b"));
  EXPECT_FALSE(IsAbsolutePath(""));

  char dirPart[256];
  GetDirectoryPart(dirPart, "/data/g/a.grm");
  EXPECT_STREQ("/data/g/", dirPart);
  GetDirectoryPart(dirPart, "a.grm");
  EXPECT_STREQ("", dirPart);
  GetDirectoryPart(dirPart, "c:a.grm");
  EXPECT_STREQ("c:", dirPart);
}

TEST(GrammarPaths, BoundedText) {
  char text[256] = "abc";
  std::string longText(300, 'x');
  StrAppend255(text, longText.c_str());
  // Three characters are there already, so 252 of the 300 are added and the last byte keeps the
  // terminating zero.
  EXPECT_EQ(255u, std::strlen(text));
  char copy[10];
  StrCopyN(copy, "abcdefghijk", 4);
  // copy has no initial content, so this also proves that the terminating zero is written.
  EXPECT_STREQ("abcd", copy);
  std::wstring w = L"a-b-c d";
  RemoveCharsMe(w, L"- ");
  EXPECT_EQ(L"abcd", w);
}

TEST(GrammarListing, DisplayString) {
  std::string path = ScratchDir("display") + "/out.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(f);
  CGrammar::DisplayString(f, L"Ab\t\u20AC~");
  // The file must be closed before it is read back, as the text may still be in the stream's
  // buffer.
  std::fclose(f);
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The tab and the euro sign appear as their decimal codes, 9 and 8364. The tilde, code 126, is
  // still printed as it is.
  EXPECT_EQ("Ab<9><8364>~", content);
}

}  // namespace
