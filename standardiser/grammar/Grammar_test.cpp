/*
 * Checks the compiled grammar's own storage and its helper records without reading any grammar
 * text. The tests fill a CGrammar by hand and look at its properties, string pools, reset and
 * tables, then at the name lookups for errors, commands and operands. Several expected values are
 * fixed numbers, so renumbering a code or a type makes a test fail here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "standardiser/grammar/Command.h"
#include "standardiser/grammar/Grammar.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

TEST(CompiledGrammar, GetProperty) {
  CGrammar g;
  ASSERT_EQ(0, g.AddToProperties("Country=NZ"));
  ASSERT_EQ(0, g.AddToProperties("CountryCode=64"));
  ASSERT_EQ(0, g.AddToProperties("Five=abcde"));
  char buffer[16] = "x";
  // Country is also the beginning of CountryCode, so the whole name up to the equal sign has to
  // match.
  EXPECT_EQ(0, g.GetProperty("Country", buffer, sizeof buffer));
  EXPECT_STREQ("NZ", buffer);
  EXPECT_EQ(0, g.GetProperty("CountryCode", buffer, sizeof buffer));
  EXPECT_STREQ("64", buffer);
  // Names are case-sensitive. A missing property returns 0, as success does, and empties the
  // buffer, so the old "64" must be gone.
  EXPECT_EQ(0, g.GetProperty("country", buffer, sizeof buffer));
  EXPECT_STREQ("", buffer);
  // Five bytes hold four characters and the terminator, so the value is cut and its full length 5
  // is returned. With six bytes it fits and the result is 0.
  EXPECT_EQ(5, g.GetProperty("Five", buffer, 5));
  EXPECT_STREQ("abcd", buffer);
  EXPECT_EQ(0, g.GetProperty("Five", buffer, 6));
  EXPECT_STREQ("abcde", buffer);
  // A null buffer of size 0 is a way to ask for the length alone.
  EXPECT_EQ(5, g.GetProperty("Five", nullptr, 0));

  EXPECT_EQ(ERR_GRAMMAR_EXPECTING_EQUAL_SIGN, g.AddToProperties("NoValue"));
  // Adding a name that exists replaces its value, so the count stays at three.
  ASSERT_EQ(0, g.AddToProperties("Country=AU"));
  EXPECT_EQ(3u, g.vProperties.size());
  EXPECT_EQ(0, g.GetProperty("Country", buffer, sizeof buffer));
  EXPECT_STREQ("AU", buffer);
}

TEST(CompiledGrammar, StringPoolAndClear) {
  CGrammar g;
  const char* a = g.AddToStringList("abc");
  // Only the first three characters count, which makes this "abc" again. The pool must return the
  // same pointer, not merely equal text.
  EXPECT_EQ(a, g.AddToStringList("abcdef", 3));
  const wchar_t* w = g.AddToStringListU(L"wide");
  EXPECT_EQ(w, g.AddToStringListU(L"wide"));
  // This call skips the pool: the copy gets a buffer of its own, so there are two wide buffers but
  // one pool entry.
  const wchar_t* copy = g.AddToStringList_NoDupeCheck(L"wide");
  EXPECT_NE(w, copy);
  EXPECT_STREQ(L"wide", copy);
  EXPECT_EQ(1u, g.vNarrowPool.size());
  EXPECT_EQ(1u, g.vWidePool.size());
  EXPECT_EQ(2u, g.vWideBuffers.size());

  // Each field is moved off its default first, so that the checks after Clear can tell a reset
  // from a value that never changed.
  g.iInitialiseStart = 3;
  g.iFinaliseStart = 4;
  g.bHasEncryptedSection = true;
  g.vCommands.resize(2);
  g.oOutputFormat.iType = 1;
  std::strcpy(g.sDescription, "d");
  g.Clear();
  EXPECT_EQ(-1, g.iInitialiseStart);
  EXPECT_EQ(-1, g.iFinaliseStart);
  EXPECT_FALSE(g.HasEncryptedSection());
  EXPECT_TRUE(g.vCommands.empty());
  EXPECT_TRUE(g.vNarrowBuffers.empty());
  EXPECT_TRUE(g.vWideBuffers.empty());
  EXPECT_TRUE(g.vNarrowPool.empty());
  EXPECT_EQ(0, g.oOutputFormat.iType);
  EXPECT_STREQ("", g.sDescription);
  // The pool starts afresh after a clear.
  EXPECT_STREQ(L"wide", g.AddToStringListU(L"wide"));
  // One entry shows that nothing from before the clear is left in the pool.
  EXPECT_EQ(1u, g.vWidePool.size());
}

TEST(CompiledGrammar, TablesMoveWithTheirIndex) {
  CGrammar g;
  g.vTables.emplace_back(Table::iInsensitivityCase, Table::iDuplicatesIgnore);
  // Inserted before the list grows, so the entry has to survive the moves of its table.
  ASSERT_TRUE(g.vTables[0].tIndex->Insert(L"STREET", 7));
  for (int i = 0; i < 20; ++i) g.vTables.emplace_back();  // the list grows and moves its tables
  int value = 0;
  EXPECT_TRUE(g.vTables[0].tIndex->Search(L"STREET", value));
  EXPECT_EQ(7, value);
  EXPECT_EQ(Table::iDuplicatesIgnore, g.vTables[0].iDuplicates);
  EXPECT_EQ(Table::iDuplicatesAllow, g.vTables[1].iDuplicates);
}

TEST(GrammarErrorTexts, Table) {
  EXPECT_STREQ("ERR_GRAMMAR_LINE_TOO_LONG", GrammarErrorText(1));
  EXPECT_STREQ("ERR_GRAMMAR_NO_ABBR:", GrammarErrorText(8));
  EXPECT_STREQ("ERR_GRAMMAR_DONTKNOW_OPERAND", GrammarErrorText(120));
  EXPECT_STREQ("ERR_GRAMMAR_INVALID_COMMAND_LINE", GrammarErrorText(125));
  EXPECT_STREQ("Assigning value to global variable", GrammarErrorText(169));
  EXPECT_STREQ("ERR_GRAMMAR_DONTKNOW_VECTOROPERAND", GrammarErrorText(199));
  // A code without a name inside 1 to 199 gives an empty string, while a code outside that range
  // gives a null pointer.
  EXPECT_STREQ("", GrammarErrorText(113));
  EXPECT_STREQ("", GrammarErrorText(173));
  EXPECT_STREQ("", GrammarErrorText(5));
  EXPECT_EQ(nullptr, GrammarErrorText(0));
  EXPECT_EQ(nullptr, GrammarErrorText(200));
  int named = 0;
  // Reads the first character unchecked, which relies on no code from 1 to 199 giving null. Each
  // comparison adds 0 or 1, so 145 names leave 54 codes empty.
  for (int code = 1; code <= 199; ++code) named += GrammarErrorText(code)[0] != 0;
  EXPECT_EQ(145, named);
}

TEST(Commands, RecordsAndClasses) {
  Command c;
  c.iType = CALL;
  c.aOperands[2] = Operand(Operand::FUNCTION, 3);
  c.iLine = 9;
  c.Clear();
  EXPECT_EQ(CMD_NONE, c.iType);
  // The cleared value is -1, not 0, because 0 is a valid index.
  for (const Operand& o : c.aOperands) EXPECT_EQ(Operand(Operand::NONE, -1), o);
  EXPECT_EQ(0, c.iLine);

  Operand literalOrNumber(Operand::LITERAL_OR_NUMBER, 0);
  EXPECT_FALSE(literalOrNumber.IsString());
  EXPECT_TRUE(literalOrNumber.IsInteger());
  Operand param(Operand::CONST_STRING_PARAM, 0);
  EXPECT_FALSE(Operand::IsLValue(param.iType));
  EXPECT_TRUE(Operand::IsReference(param.iType));
  // Changes the operand in place to the writable type, which is what turns IsLValue from false to
  // true.
  param.MakeRefNonConst();
  EXPECT_EQ(Operand::STRING_PARAM, param.iType);
  EXPECT_TRUE(Operand::IsLValue(param.iType));
  Operand intParam(Operand::CONST_INT_PARAM, 0);
  intParam.MakeRefNonConst();
  EXPECT_EQ(Operand::INT_PARAM, intParam.iType);

  SubroutineParameter table;
  table.iType = SubroutineParameter::kTable;
  // A table parameter has no const form here, so the call must leave its type alone.
  table.MakeNonConst();
  EXPECT_EQ(SubroutineParameter::kTable, table.iType);
  SubroutineParameter numeric;
  numeric.iType = SubroutineParameter::kConstNumeric;
  numeric.MakeNonConst();
  EXPECT_EQ(SubroutineParameter::kNumeric, numeric.iType);

  EXPECT_STREQ("WORD_TABLE_REMOVE", CommandTypeName(WORD_TABLE_REMOVE));
  EXPECT_STREQ("SET_PARAMETER", CommandTypeName(96));
  // A number without a command gives an empty string, not null.
  EXPECT_STREQ("", CommandTypeName(103));
  EXPECT_STREQ("NO_RETURN", OperandTypeName(Operand::NO_RETURN));
  EXPECT_STREQ("CONST_STRING_PARAM", OperandTypeName(17));
}

}  // namespace
