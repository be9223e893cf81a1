// The statement interpreter on command lists built by hand: control flow,
// arithmetic, truncation, subroutines, parameters and failures.

#include <climits>

#include "common/text/CharSets.h"

#include "standardiser/engine/EngineTestSupport.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

// One row of the table: a command, its two numeric sources and the value expected in the
// destination. A row that expects 77 states that the command left its destination alone, as DIV
// and MOD by zero do.
struct ArithmeticCase {
  CommandType type;
  int a, b;
  int expected;  // the destination starts at 77
};

TEST(StanExecute, ArithmeticWrapsAndNeverOverflows) {
  // Results keep the low 32 bits: 65536 * 65536 is 2^32 and gives 0. Division rounds toward zero,
  // so -7 by 2 gives -3 with remainder -1, and INT_MIN by -1 wraps to INT_MIN with remainder 0.
  // Shift counts are taken modulo 32, so 33 acts as 1, and a right shift keeps the sign. The _NOT
  // commands complement the second source: 12 AND_NOT 10 is 1100 & 0101 = 4.
  const ArithmeticCase cases[] = {
      {ADD, 2, 3, 5},
      {ADD, INT_MAX, 1, INT_MIN},
      {SUBTRACT, INT_MIN, 1, INT_MAX},
      {SUBTRACT, 0, INT_MIN, INT_MIN},
      {MULTIPLY, 65536, 65536, 0},
      {MULTIPLY, -3, 4, -12},
      {DIV, -7, 2, -3},
      {MOD, -7, 2, -1},
      {DIV, 5, 0, 77},
      {MOD, 5, 0, 77},
      {DIV, INT_MIN, -1, INT_MIN},
      {MOD, INT_MIN, -1, 0},
      {AND, 12, 10, 8},
      {OR, 12, 10, 14},
      {XOR, 12, 10, 6},
      {NOT, 0, 0, -1},
      {AND_NOT, 12, 10, 4},
      {OR_NOT, 0, -2, 1},
      {XOR_NOT, 0, 0, -1},
      {SHIFTLEFT, 1, 31, INT_MIN},
      {SHIFTLEFT, 1, 33, 2},
      {SHIFTRIGHT, -8, 1, -4},
      {SHIFTRIGHT, 16, 33, 8},
      {SHIFTRIGHT, INT_MIN, 31, -1},
  };
  for (const ArithmeticCase& c : cases) {
    TestGrammar t;
    int x = t.NumVar("x");
    t.Cmd(c.type, Op(Operand::NUMERICVAR, x), Num(c.a), Num(c.b));
    t.End();
    auto stan = t.Stan();
    // The variables belong to the instance and not to the grammar, so the marker value is set
    // after Stan() and before Execute.
    stan->vNumericVariables[x] = 77;
    EXPECT_EQ(stan->Execute(0, nullptr, nullptr), 0);
    EXPECT_EQ(stan->vNumericVariables[x], c.expected) << CommandTypeName(c.type) << " " << c.a << " " << c.b;
  }
}

// Runs "IF cond jump +1; x = 1; END": x stays 0 when the jump is taken.
struct ConditionCase {
  // One of the conditional commands; it decides how many of the two sources below are read, and
  // NoOp() fills the place of the second where there is none.
  CommandType type;
  Operand a, b;
  // True when the condition does not hold, because these commands jump over the body on a false
  // condition and fall into it on a true one.
  bool jumps;
};

TEST(StanExecute, ConditionsJumpWhenFalse) {
  TestGrammar base;
  // The equal pairs fix the borders: 2 < 2 is false, so IF_LESS jumps, while IF_NOT_LESS on the
  // same pair runs the body. WHILE_NOT_ZERO behaves as a condition too and jumps only for the zero
  // row.
  const ConditionCase cases[] = {
      {IF_EQUAL, Num(1), Num(1), false},
      {IF_EQUAL, Num(1), Num(2), true},
      {IF_LESS, Num(1), Num(2), false},
      {IF_LESS, Num(2), Num(2), true},
      {IF_NOT_EQUAL, Num(1), Num(1), true},
      {IF_NOT_LESS, Num(2), Num(2), false},
      {IF_TRUE, Op(Operand::BOOLEAN_CONST, 1), NoOp(), false},
      {IF_TRUE, Op(Operand::BOOLEAN_CONST, 0), NoOp(), true},
      {IF_FALSE, Op(Operand::BOOLEAN_CONST, 1), NoOp(), true},
      {IF_BOOL_EQUAL, Op(Operand::BOOLEAN_CONST, 1), Op(Operand::BOOLEAN_CONST, 1), false},
      {IF_BOOL_NOT_EQUAL, Op(Operand::BOOLEAN_CONST, 1), Op(Operand::BOOLEAN_CONST, 1), true},
      {WHILE_NOT_ZERO, Num(0), NoOp(), true},
      {WHILE_NOT_ZERO, Num(3), NoOp(), false},
  };
  for (const ConditionCase& c : cases) {
    TestGrammar t;
    int x = t.NumVar("x");
    // The jump stands in the target's place, before the sources. Its offset counts from the
    // command after this one, so from command 0 an offset of 1 leads to 0 + 1 + 1 = 2, the END,
    // past the assignment.
    t.Cmd(c.type, Jump(1), c.a, c.b);
    t.Cmd(ASSIGN, Op(Operand::NUMERICVAR, x), Num(1));
    t.End();
    auto stan = t.Stan();
    EXPECT_EQ(stan->Execute(0, nullptr, nullptr), 0);
    // A numeric variable starts at 0 in a new instance, which is why 0 can stand for "body not
    // run" without setting x first.
    EXPECT_EQ(stan->vNumericVariables[x], c.jumps ? 0 : 1) << CommandTypeName(c.type);
  }
}

// The same jump rule as for numbers, on texts. A text comes before a longer one that it begins, so
// AB is before ABC. Z is before U+00C0 because only the code values count (005A against 00C0); an
// order by language would put the accented A next to A.
TEST(StanExecute, TextConditionsCompareByCodePoint) {
  struct Case {
    CommandType type;
    const wchar_t* a;
    const wchar_t* b;
    bool jumps;
  };
  const Case cases[] = {
      {IF_SAME, L"", L"", false},         {IF_SAME, L"A", L"B", true},
      {IF_BEFORE, L"AB", L"ABC", false},  {IF_BEFORE, L"ABC", L"AB", true},
      {IF_NOT_SAME, L"A", L"A", true},    {IF_NOT_BEFORE, L"AB", L"ABC", true},
      {IF_BEFORE, L"Z", L"\u00C0", false},
  };
  for (const Case& c : cases) {
    TestGrammar t;
    int x = t.NumVar("x");
    Operand a = t.Lit(c.a), b = t.Lit(c.b);
    t.Cmd(c.type, Jump(1), a, b);
    t.Cmd(ASSIGN, Op(Operand::NUMERICVAR, x), Num(1));
    t.End();
    auto stan = t.Stan();
    EXPECT_EQ(stan->Execute(0, nullptr, nullptr), 0);
    // The jump skips the assignment, so 0 means that the condition was found false and 1 that it
    // was found true.
    EXPECT_EQ(stan->vNumericVariables[x], c.jumps ? 0 : 1) << CommandTypeName(c.type);
  }
}

// One command list holds two blocks, and the index given to Execute picks the one that runs. The
// loop body runs for n = 0 to 4, five times, so x ends at 5 * 2 = 10 and n at 5, the first value
// that fails the test.
TEST(StanExecute, EndFirstChangesNothingAndLoopsRunBack) {
  TestGrammar t;
  int x = t.NumVar("x"), n = t.NumVar("n");
  t.End();  // 0
  // 1: n = 0; 2: IF_LESS n < 5 else jump to END; 3: n = n + 1; 4: x = x + 2; 5: END_LOOP back to 2
  t.Cmd(ASSIGN, Op(Operand::NUMERICVAR, n), Num(0));
  // The exit offset leads to 2 + 1 + 3 = 6, the SKIPELSE, and from there control falls through to
  // the END at 7.
  t.Cmd(IF_LESS, Jump(3), Op(Operand::NUMERICVAR, n), Num(5));
  t.Cmd(ADD, Op(Operand::NUMERICVAR, n), Op(Operand::NUMERICVAR, n), Num(1));
  t.Cmd(ADD, Op(Operand::NUMERICVAR, x), Op(Operand::NUMERICVAR, x), Num(2));
  // A negative offset counts the same way: 5 + 1 - 4 = 2, the test. Landing on 1 instead would set
  // n back to 0 in each round and the loop would not end.
  t.Cmd(END_LOOP, Jump(-4));
  t.Cmd(SKIPELSE, Jump(0));  // offset 0 continues with the next command
  t.End();
  auto stan = t.Stan();
  EXPECT_EQ(stan->Execute(0, nullptr, nullptr), 0);
  // Execute(0) met the END at once, so x still has its initial 0; the second run then starts from
  // an unchanged instance.
  EXPECT_EQ(stan->vNumericVariables[x], 0);
  EXPECT_EQ(stan->Execute(1, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vNumericVariables[n], 5);
  EXPECT_EQ(stan->vNumericVariables[x], 10);
}

TEST(StanExecute, ForAndForEach) {
  // FOR with step 1, variable 4, limit 5: becomes 5 without jump, then 6 with it.
  TestGrammar t;
  // The variable itself carries the loop's progress: FOR adds the step first and compares
  // afterwards. Running the block twice on one instance therefore plays two rounds of a loop.
  int i = t.NumVar("i"), hit = t.NumVar("hit");
  // FOR takes its variable as the target, then the limit and the step, and has the jump in the
  // last place, unlike the IF commands with their jump in the first.
  t.Cmd(FOR, Op(Operand::NUMERICVAR, i), Num(5), Num(1), Jump(1));
  t.Cmd(ASSIGN, Op(Operand::NUMERICVAR, hit), Num(1));
  t.End();
  auto stan = t.Stan();
  stan->vNumericVariables[i] = 4;
  EXPECT_EQ(stan->Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vNumericVariables[i], 5);
  EXPECT_EQ(stan->vNumericVariables[hit], 1);
  // Cleared so that the next check sees this run's effect and not the 1 left by the run before.
  stan->vNumericVariables[hit] = 0;
  EXPECT_EQ(stan->Execute(0, nullptr, nullptr), 0);
  // The variable keeps the value that passed the limit; the jump does not put it back to 5.
  EXPECT_EQ(stan->vNumericVariables[i], 6);
  EXPECT_EQ(stan->vNumericVariables[hit], 0);

  // Step 0 jumps only when the variable equals the limit.
  TestGrammar z;
  int j = z.NumVar("j"), zhit = z.NumVar("hit");
  z.Cmd(FOR, Op(Operand::NUMERICVAR, j), Num(3), Num(0), Jump(1));
  z.Cmd(ASSIGN, Op(Operand::NUMERICVAR, zhit), Num(1));
  z.End();
  auto zs = z.Stan();
  // With step 0 the variable stays at 2, which differs from the limit 3, so the body runs. An
  // ordinary "past the limit" test has no direction to go by here.
  zs->vNumericVariables[j] = 2;
  EXPECT_EQ(zs->Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(zs->vNumericVariables[zhit], 1);
  zs->vNumericVariables[zhit] = 0;
  zs->vNumericVariables[j] = 3;
  EXPECT_EQ(zs->Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(zs->vNumericVariables[zhit], 0);

  // FOR_EACH over an empty vector jumps at once.
  TestGrammar e;
  int k = e.NumVar("k"), ehit = e.NumVar("hit"), v = e.VecVar("v");
  // The variable counts elements from 1 and the vector's size takes the part of the limit. The
  // step's place stays empty, and the jump is in the last place as for FOR.
  e.Cmd(FOR_EACH, Op(Operand::NUMERICVAR, k), Op(Operand::VECTOR, v), NoOp(), Jump(1));
  e.Cmd(ASSIGN, Op(Operand::NUMERICVAR, ehit), Num(1));
  e.End();
  auto es = e.Stan();
  EXPECT_EQ(es->Execute(0, nullptr, nullptr), 0);
  // The count is raised before it is compared, so even an empty vector leaves 1 in k: 1 is greater
  // than the size 0 and the jump is taken.
  EXPECT_EQ(es->vNumericVariables[k], 1);
  EXPECT_EQ(es->vNumericVariables[ehit], 0);
  es->vVectorVariables[v] = {L"a"};
  // Back to 0 because the run before left 1 in k. Now k becomes 1, which is within the size 1, and
  // the body runs for the single element.
  es->vNumericVariables[k] = 0;
  EXPECT_EQ(es->Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(es->vNumericVariables[ehit], 1);
}

// A write to a target is cut to the size that the target was declared with, and size 0 stands for
// no limit. The twelve-character literal becomes ten characters in F10 and three in v3, and stays
// whole in F0.
TEST(StanExecute, TruncationToDeclaredSizes) {
  TestGrammar t;
  int f10 = t.Field("F10", 10), f0 = t.Field("F0", 0), v3 = t.Var("v3", 3);
  Operand twelve = t.Lit(L"ABCDEFGHIJKL");
  t.Cmd(COPY, Op(Operand::OUTPUTFIELD, f10), twelve);
  t.Cmd(COPY, Op(Operand::OUTPUTFIELD, f0), twelve);
  t.Cmd(COPY, Op(Operand::VARIABLE, v3), twelve);
  // The input text is a valid target as well; it has no declared size, so the whole literal
  // replaces it.
  t.Cmd(COPY, Op(Operand::INPUT, -1), twelve);
  t.End();
  auto stan = t.Stan();
  // ASSERT and not EXPECT: after a failed run the values below would say nothing about truncation.
  ASSERT_EQ(stan->Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vOutputValues[f10], L"ABCDEFGHIJ");
  EXPECT_EQ(stan->vOutputValues[f0], L"ABCDEFGHIJKL");
  EXPECT_EQ(stan->vVariables[v3], L"ABC");
  EXPECT_EQ(stan->sInput, L"ABCDEFGHIJKL");
}

// Text results are written into the target's own storage: a target that is
// also the statement's source, and a target that already holds a longer
// text, read as a fresh result would, cut to the declared size.
TEST(StanExecute, TextResultsOverTheirOwnSource) {
  // One statement, run once with the target as its own source and once from a literal into a
  // different target, with the expected text for both.
  struct Case {
    CommandType type;
    const wchar_t* start;  // the first source, and the target's text before the statement
    int n2, n3;            // the numbers of MID, LEFT and RIGHT
    int size;              // the target's declared size
    const wchar_t* cut;    // the result in the target
    const wchar_t* whole;  // the result in a target without a declared size
  };
  // Positions count from 1. MID from 9, just behind the eighth character, and from 10 or 0 gives
  // an empty text, as does a negative count; a count beyond the end takes what is there. The
  // declared size is applied to the finished result: RIGHT 6 gives CDEFGH, and size 4 then keeps
  // its front, CDEF. LOOKUP finds lower-case text among upper-case words and gives an empty text
  // when no word matches.
  const Case cases[] = {
      {COPY, L"ABCDEFGH", 0, 0, 0, L"ABCDEFGH", L"ABCDEFGH"},
      {COPY, L"ABCDEFGH", 0, 0, 5, L"ABCDE", L"ABCDEFGH"},
      {MID, L"ABCDEFGH", 3, 4, 0, L"CDEF", L"CDEF"},
      {MID, L"ABCDEFGH", 3, 99, 0, L"CDEFGH", L"CDEFGH"},
      {MID, L"ABCDEFGH", 9, 2, 0, L"", L""},
      {MID, L"ABCDEFGH", 10, 2, 0, L"", L""},
      {MID, L"ABCDEFGH", 0, 2, 0, L"", L""},
      {MID, L"ABCDEFGH", 2, -1, 0, L"", L""},
      {MID, L"ABCDEFGH", 2, 99, 3, L"BCD", L"BCDEFGH"},
      {LEFT, L"ABCDEFGH", 5, 0, 0, L"ABCDE", L"ABCDE"},
      {LEFT, L"ABCDEFGH", 50, 0, 0, L"ABCDEFGH", L"ABCDEFGH"},
      {LEFT, L"ABCDEFGH", -2, 0, 0, L"", L""},
      {RIGHT, L"ABCDEFGH", 3, 0, 0, L"FGH", L"FGH"},
      {RIGHT, L"ABCDEFGH", 8, 0, 0, L"ABCDEFGH", L"ABCDEFGH"},
      {RIGHT, L"ABCDEFGH", 0, 0, 0, L"", L""},
      {RIGHT, L"ABCDEFGH", 6, 0, 4, L"CDEF", L"CDEFGH"},
      {LOOKUP, L"mount eden", 0, 0, 0, L"MT EDEN", L"MT EDEN"},
      {LOOKUP, L"avenue", 0, 0, 2, L"AV", L"AVE"},
      {LOOKUP, L"nowhere at all", 0, 0, 0, L"", L""},
  };
  for (const Case& c : cases) {
    TestGrammar t;
    // Each entry is written as word=replacement, so "avenue" leads to AVE, which a target of size
    // 2 then holds as AV.
    int table = t.AddTable("types", {L"STREET=ST", L"AVENUE=AVE", L"MOUNT EDEN=MT EDEN"});
    int v = t.Var("v", c.size), other = t.Var("other");
    // Appends the row's command for a given target and source. LOOKUP needs a table and a
    // tolerance in the places where the others have numbers; COPY leaves both empty and only MID
    // fills the second.
    auto statement = [&](Operand target, Operand source) {
      if (c.type == LOOKUP)
        t.Cmd(LOOKUP, target, source, Op(Operand::TABLE, table), Op(Operand::TOLERANCE, 0));
      else
        t.Cmd(c.type, target, source, c.type == COPY ? NoOp() : Num(c.n2), c.type == MID ? Num(c.n3) : NoOp());
    };
    // Source and target are one variable here, so a command that cleared or wrote the target
    // before it had read the source would lose the text.
    statement(Op(Operand::VARIABLE, v), Op(Operand::VARIABLE, v));
    statement(Op(Operand::VARIABLE, other), t.Lit(c.start));
    t.End();
    auto stan = t.Stan();
    // Set directly and not by a statement, so the text may be longer than the declared size: in
    // the second row eight characters stand in a variable of size 5.
    stan->vVariables[v] = c.start;
    // A result written over this text without shortening it would keep the old tail and fail the
    // comparison.
    stan->vVariables[other] = L"a text longer than any result of these statements";
    ASSERT_EQ(stan->Execute(0, nullptr, nullptr), 0);
    EXPECT_EQ(stan->vVariables[v], c.cut) << CommandTypeName(c.type) << " " << WideToUtf8(c.start);
    EXPECT_EQ(stan->vVariables[other], c.whole) << CommandTypeName(c.type) << " " << WideToUtf8(c.start);
  }
}

// Replacements over their own source and into a target that holds a longer
// text, with and without occurrences of what they replace.
TEST(StanExecute, ReplacementsOverTheirOwnSource) {
  // One replacement, with the whole result that is expected before any cut to a declared size.
  struct Case {
    CommandType type;
    const wchar_t* text;
    const wchar_t* what;
    const wchar_t* with;
    const wchar_t* expected;
  };
  // STRING_REPLACE looks for the second text as a whole, while REPLACE takes it as a set of
  // characters: "- " replaces the hyphen and the blank, each by "__", so A-B C becomes A__B__C. An
  // empty second text replaces nothing, and an empty replacement removes what was found.
  const Case cases[] = {
      {STRING_REPLACE, L"ABCABC", L"BC", L"x", L"AxAx"}, {STRING_REPLACE, L"ABC", L"Z", L"x", L"ABC"},
      {STRING_REPLACE, L"ABC", L"", L"x", L"ABC"},       {STRING_REPLACE, L"ABC", L"ABC", L"", L""},
      {REPLACE, L"A-B C", L"- ", L"__", L"A__B__C"},     {REPLACE, L"ABC", L"-", L"_", L"ABC"},
      {REPLACE, L"ABC", L"", L"_", L"ABC"},              {REPLACE, L"", L"-", L"_", L""},
  };
  for (const Case& c : cases) {
    TestGrammar t;
    // The size 2 on the second target tests the cut after a replacement, which may make a text
    // longer as well as shorter.
    int v = t.Var("v"), other = t.Var("other", 2);
    Operand what = t.Lit(c.what), with = t.Lit(c.with);
    t.Cmd(c.type, Op(Operand::VARIABLE, v), Op(Operand::VARIABLE, v), what, with);
    t.Cmd(c.type, Op(Operand::VARIABLE, other), t.Lit(c.text), what, with);
    t.End();
    auto stan = t.Stan();
    stan->vVariables[v] = c.text;
    stan->vVariables[other] = L"a longer text";
    ASSERT_EQ(stan->Execute(0, nullptr, nullptr), 0);
    EXPECT_EQ(stan->vVariables[v], c.expected) << WideToUtf8(c.text);
    // Cutting the expected text here saves a column in the table. It holds for an empty result
    // too, since substr from 0 is valid on an empty string.
    EXPECT_EQ(stan->vVariables[other], std::wstring(c.expected).substr(0, 2)) << WideToUtf8(c.text);
  }
}

// The size comes from the declaration and not from the content: nothing is ever stored in F or v
// here, and the answers are still 40 and 7. A numeric variable has no declared size and gives 0.
TEST(StanExecute, SizeofReadsTheDeclaredSize) {
  TestGrammar t;
  int f = t.Field("F", 40), v = t.Var("v", 7), n = t.NumVar("n"), r1 = t.NumVar("r1"), r2 = t.NumVar("r2"),
      r3 = t.NumVar("r3");
  t.Cmd(SIZEOF, Op(Operand::NUMERICVAR, r1), Op(Operand::OUTPUTFIELD, f));
  t.Cmd(SIZEOF, Op(Operand::NUMERICVAR, r2), Op(Operand::VARIABLE, v));
  t.Cmd(SIZEOF, Op(Operand::NUMERICVAR, r3), Op(Operand::NUMERICVAR, n));
  t.End();
  auto stan = t.Stan();
  ASSERT_EQ(stan->Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vNumericVariables[r1], 40);
  EXPECT_EQ(stan->vNumericVariables[r2], 7);
  EXPECT_EQ(stan->vNumericVariables[r3], 0);
}

TEST(StanExecute, SubroutinesTakeArgumentsByReference) {
  TestGrammar t;
  int caller = t.NumVar("caller"), a = t.NumVar("a"), b = t.NumVar("b"), c = t.NumVar("c"), d = t.NumVar("d"),
      sum = t.NumVar("sum");
  // Body: sum = p1 + p2; sum = sum + p3 ... p5; p1 = p1 + 100 (by reference)
  Subroutine sub;
  std::strcpy(sub.sName, "S");
  t.Cmd(END);  // 0: the caller's block follows at 1
  // FUNCTION 0 is the index in vSubroutines. The call itself has room for two arguments, and the
  // others follow in MORE_PARAMETERS lines of up to four, with NoOp() in the unused place.
  int callAt = t.Cmd(SUBROUTINE_CALL, NoOp(), Op(Operand::FUNCTION, 0), Op(Operand::NUMERICVAR, caller), Num(2));
  // These are the third to fifth arguments: a = 3, b = 4 and the constant 5. This line is data of
  // the call. The interpreter has to step over it on return, because MORE_PARAMETERS run as a
  // command of its own is an error.
  t.Cmd(MORE_PARAMETERS, Op(Operand::NUMERICVAR, a), Op(Operand::NUMERICVAR, b), Num(5), NoOp());
  t.Cmd(ASSIGN, Op(Operand::NUMERICVAR, d), Num(9));  // runs after the call
  t.End();
  // Taken before the body is added, so that it is the index of the body's first command.
  sub.iStart = static_cast<int>(t.g.vCommands.size());
  // Parameter indexes count from 0. INT_PARAM names a numeric variable of the caller that can also
  // be written; CONST_INT_PARAM is used here for reading, both for constants and for variables.
  t.Cmd(ADD, Op(Operand::NUMERICVAR, sum), Op(Operand::INT_PARAM, 0), Op(Operand::CONST_INT_PARAM, 1));
  t.Cmd(ADD, Op(Operand::NUMERICVAR, sum), Op(Operand::NUMERICVAR, sum), Op(Operand::CONST_INT_PARAM, 2));
  t.Cmd(ADD, Op(Operand::NUMERICVAR, sum), Op(Operand::NUMERICVAR, sum), Op(Operand::CONST_INT_PARAM, 3));
  t.Cmd(ADD, Op(Operand::NUMERICVAR, sum), Op(Operand::NUMERICVAR, sum), Op(Operand::CONST_INT_PARAM, 4));
  t.Cmd(ADD, Op(Operand::INT_PARAM, 0), Op(Operand::INT_PARAM, 0), Num(100));
  t.End();
  // push_back stores a copy, so the start index has to be in sub by now.
  t.g.vSubroutines.push_back(sub);
  auto stan = t.Stan();
  stan->vNumericVariables[caller] = 1;
  stan->vNumericVariables[a] = 3;
  stan->vNumericVariables[b] = 4;
  ASSERT_EQ(stan->Execute(callAt, nullptr, nullptr), 0);
  // The sum is finished before the body adds 100 to its first parameter, so the caller's value
  // counts as 1 here and is 101 only afterwards.
  EXPECT_EQ(stan->vNumericVariables[sum], 1 + 2 + 3 + 4 + 5);
  EXPECT_EQ(stan->vNumericVariables[caller], 101);
  EXPECT_EQ(stan->vNumericVariables[d], 9);
  (void)c;
  // A parameter operand in a block run fails with 177.
  EXPECT_EQ(stan->Execute(sub.iStart, nullptr, nullptr), ERR_SYS_DONTKNOW_OPERAND);
}

// After a nested call returns, the caller's parameters are its own again:
// Outer(x, y) calls Inner(y) and then Bare(), which has none, and then
// writes through its first parameter and reads its second.
TEST(StanExecute, ParametersAfterANestedCallAreTheCallers) {
  // Trace: y is 2 and Inner adds 5 to it through two levels of parameters, which gives 7 in y and
  // z. Bare sets its own variable to 3. Outer then writes 11 to x and copies y, now 7, to seen.
  TestGrammar t;
  int x = t.NumVar("x"), y = t.NumVar("y"), z = t.NumVar("z"), seen = t.NumVar("seen"), bare = t.NumVar("bare");
  Subroutine outer, inner, none;
  std::strcpy(outer.sName, "Outer");
  std::strcpy(inner.sName, "Inner");
  std::strcpy(none.sName, "Bare");
  int callAt = t.Cmd(SUBROUTINE_CALL, NoOp(), Op(Operand::FUNCTION, 0), Op(Operand::NUMERICVAR, x),
                     Op(Operand::NUMERICVAR, y));
  t.End();
  // Outer passes its own second parameter on. Inner sees it as parameter 0, and a write there has
  // to reach y and not a copy.
  outer.iStart = t.Cmd(SUBROUTINE_CALL, NoOp(), Op(Operand::FUNCTION, 1), Op(Operand::INT_PARAM, 1), NoOp());
  // A call without arguments is the hard case: it brings no parameters of its own, and still
  // Outer's must be in force again after it.
  t.Cmd(SUBROUTINE_CALL, NoOp(), Op(Operand::FUNCTION, 2), NoOp(), NoOp());
  t.Cmd(ASSIGN, Op(Operand::INT_PARAM, 0), Num(11));
  t.Cmd(ASSIGN, Op(Operand::NUMERICVAR, seen), Op(Operand::INT_PARAM, 1));
  t.End();
  inner.iStart = t.Cmd(ADD, Op(Operand::INT_PARAM, 0), Op(Operand::INT_PARAM, 0), Num(5));
  t.Cmd(ASSIGN, Op(Operand::NUMERICVAR, z), Op(Operand::INT_PARAM, 0));
  t.End();
  none.iStart = t.Cmd(ASSIGN, Op(Operand::NUMERICVAR, bare), Num(3));
  t.End();
  // The order gives the FUNCTION indexes used above: 0 is Outer, 1 is Inner and 2 is Bare.
  t.g.vSubroutines = {outer, inner, none};
  auto fast = t.Stan();
  auto plain = t.Stan();
  // The same grammar runs in two instances that differ in this switch alone, and both must give
  // the same values.
  plain->bPlainStatements = true;
  for (CStan* stan : {fast.get(), plain.get()}) {
    // Each instance has its own variables, so the starting values are set for both and the first
    // run does not feed the second.
    stan->vNumericVariables[x] = 1;
    stan->vNumericVariables[y] = 2;
    ASSERT_EQ(stan->Execute(callAt, nullptr, nullptr), 0);
    EXPECT_EQ(stan->vNumericVariables[x], 11);
    EXPECT_EQ(stan->vNumericVariables[y], 7);
    EXPECT_EQ(stan->vNumericVariables[z], 7);
    EXPECT_EQ(stan->vNumericVariables[seen], 7);
    EXPECT_EQ(stan->vNumericVariables[bare], 3);
  }
}

// A call with more arguments than the interpreter keeps on the stack.
TEST(StanExecute, SubroutinesTakeManyArguments) {
  // The call passes 22 arguments: two on the call and five lines of four. Parameters 0 to 20 are
  // the numbers 1 to 21, and parameter 21 is the variable last.
  TestGrammar t;
  int sum = t.NumVar("sum"), last = t.NumVar("last");
  Subroutine sub;
  std::strcpy(sub.sName, "Many");
  // SUBROUTINE_CALL with 1 and 2, then MORE_PARAMETERS lines with 3 to 21 and last.
  int callAt = t.Cmd(SUBROUTINE_CALL, NoOp(), Op(Operand::FUNCTION, 0), Num(1), Num(2));
  int n = 3;
  for (int line = 0; line < 5; ++line) {
    Operand o[4];
    // The first four lines take 3 to 18. The fifth takes 19, 20 and 21, after which n is 22 and
    // the remaining place gets the variable.
    for (Operand& x : o) x = n <= 21 ? Num(n++) : Op(Operand::NUMERICVAR, last);
    t.Cmd(MORE_PARAMETERS, o[0], o[1], o[2], o[3]);
  }
  t.End();
  sub.iStart = static_cast<int>(t.g.vCommands.size());
  for (int i = 0; i < 21; ++i)
    t.Cmd(ADD, Op(Operand::NUMERICVAR, sum), Op(Operand::NUMERICVAR, sum), Op(Operand::CONST_INT_PARAM, i));
  // Writes through the very last argument, which shows that arguments far down the list are
  // references too and not just values.
  t.Cmd(ASSIGN, Op(Operand::INT_PARAM, 21), Num(7));
  t.End();
  t.g.vSubroutines.push_back(sub);
  auto stan = t.Stan();
  ASSERT_EQ(stan->Execute(callAt, nullptr, nullptr), 0);
  // 21 * 22 / 2 = 231, reached only when each of the numbers arrives once and in a place of its
  // own.
  EXPECT_EQ(stan->vNumericVariables[sum], 21 * 22 / 2);
  EXPECT_EQ(stan->vNumericVariables[last], 7);
}

TEST(StanExecute, RunawayRecursionFailsInsteadOfCrashing) {
  TestGrammar t;
  Subroutine sub;
  std::strcpy(sub.sName, "R");
  // The body starts at the call itself, so each call makes another and the END behind it is not
  // reached. The interpreter has to limit the depth and return an error code.
  sub.iStart = 0;
  t.Cmd(SUBROUTINE_CALL, NoOp(), Op(Operand::FUNCTION, 0));
  t.End();
  t.g.vSubroutines.push_back(sub);
  auto stan = t.Stan();
  EXPECT_EQ(stan->Execute(0, nullptr, nullptr), ERR_GRAMMAR_CIRCULAR_RECURSION);
}

// Each command is the start of a run of its own and must fail there. That is why no END follows
// them.
TEST(StanExecute, UnknownCommandsAndOperandsFail) {
  TestGrammar t;
  // Valid only as a continuation of a SUBROUTINE_CALL, so starting a run on it counts as an
  // unknown command.
  t.Cmd(MORE_PARAMETERS);
  t.Cmd(CMD_NONE);
  t.Cmd(static_cast<CommandType>(103));
  // A table cannot be the target of a copy: the command is known, and the error is therefore the
  // one for operands.
  t.Cmd(COPY, Op(Operand::TABLE, 0), Num(1));
  // No variable is declared in this grammar, so index 5 is outside the list and has to be refused
  // before it is used.
  t.Cmd(COPY, Op(Operand::VARIABLE, 5), Num(1));
  // The jump leads to 5 + 1 + 100 = 106 in a list of six commands. It must end in an error instead
  // of reading beyond the list.
  t.Cmd(SKIPELSE, Jump(100));
  auto stan = t.Stan();
  EXPECT_EQ(stan->Execute(0, nullptr, nullptr), ERR_SYS_DONTKNOW_COMMAND);
  EXPECT_EQ(stan->Execute(1, nullptr, nullptr), ERR_SYS_DONTKNOW_COMMAND);
  EXPECT_EQ(stan->Execute(2, nullptr, nullptr), ERR_SYS_DONTKNOW_COMMAND);
  EXPECT_EQ(stan->Execute(3, nullptr, nullptr), ERR_SYS_DONTKNOW_OPERAND);
  EXPECT_EQ(stan->Execute(4, nullptr, nullptr), ERR_SYS_DONTKNOW_OPERAND);
  EXPECT_EQ(stan->Execute(5, nullptr, nullptr), ERR_SYS_DONTKNOW_COMMAND);
}

TEST(StanExecute, GlobalsAreWritableOnlyInInitialiseRuns) {
  TestGrammar t;
  int gl = t.Global("G", 4), v = t.Var("v");
  t.Cmd(COPY, Op(Operand::GLOBALVAR, gl), t.Lit(L"HELLO"));
  t.End();
  int read = t.Cmd(COPY, Op(Operand::VARIABLE, v), Op(Operand::GLOBALVAR, gl));
  t.End();
  std::vector<std::wstring> globals(1);
  // Passing a list makes this instance one that may write globals, and its writes go to that list,
  // cut to the declared size 4. An instance made without a list reads the values in oGlobals.
  auto init = t.Stan(&globals);
  ASSERT_EQ(init->Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(globals[0], L"HELL");
  // Another instance reads the frozen values and cannot write them.
  std::wstring frozen = L"FROZEN";
  // The extra character is the terminator. The value is kept as an array of characters and is read
  // back below as a null-terminated text.
  t.oGlobals.vGlobalValues[0].assign(frozen.c_str(), frozen.c_str() + frozen.size() + 1);
  auto stan = t.Stan();
  ASSERT_EQ(stan->Execute(read, nullptr, nullptr), 0);
  // Six characters arrive although the global was declared with size 4, because the size of the
  // target is applied on a write and the source's is not applied on a read.
  EXPECT_EQ(stan->vVariables[v], L"FROZEN");
  // Block 0 assigns to the global. Without a writable list the operand is refused, and the check
  // below makes sure that the frozen text was not touched first.
  EXPECT_EQ(stan->Execute(0, nullptr, nullptr), ERR_SYS_DONTKNOW_OPERAND);
  EXPECT_EQ(std::wstring(t.oGlobals.vGlobalValues[0].data()), L"FROZEN");
}

TEST(StanExecute, SetParameterSleepAndSpecialStrings) {
  TestGrammar t;
  int v = t.Var("v"), w = t.Var("w"), date = t.Var("date"), time = t.Var("time");
  // Connects the parameter name Country with the variable v, so SET_PARAMETER by that name writes
  // v. The names country and Nothing match no parameter; those statements change nothing and do
  // not fail the run.
  t.Param("Country", v);
  t.Cmd(SET_PARAMETER, NoOp(), t.Lit(L"Country"), t.Lit(L"NZ"));
  t.Cmd(SET_PARAMETER, NoOp(), t.Lit(L"country"), t.Lit(L"AU"));  // names compare with case
  t.Cmd(SET_PARAMETER, NoOp(), t.Lit(L"Nothing"), t.Lit(L"X"));
  t.Cmd(SLEEP, Op(Operand::NO_RETURN, -1), Num(0));
  // A negative time must neither fail the run nor turn into a very long wait.
  t.Cmd(SLEEP, Op(Operand::NO_RETURN, -1), Num(-5));
  t.Cmd(COPY, Op(Operand::VARIABLE, date), Op(Operand::SPECIAL_STRING, 0));
  t.Cmd(COPY, Op(Operand::VARIABLE, time), Op(Operand::SPECIAL_STRING, 1));
  // An index that has no special string gives an empty text and not an error.
  t.Cmd(COPY, Op(Operand::VARIABLE, w), Op(Operand::SPECIAL_STRING, 7));
  t.End();
  auto stan = t.Stan();
  ASSERT_EQ(stan->Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vVariables[v], L"NZ");
  // The values depend on the clock, so only their shape is tested: ten characters with a hyphen
  // after the fourth, and eight with a colon after the second.
  EXPECT_EQ(stan->vVariables[date].size(), 10u);
  EXPECT_EQ(stan->vVariables[date][4], L'-');
  EXPECT_EQ(stan->vVariables[time].size(), 8u);
  EXPECT_EQ(stan->vVariables[time][2], L':');
  EXPECT_EQ(stan->vVariables[w], L"");
}

TEST(StanExecute, DebugOutputWritesNameLineAndText) {
  TestGrammar t;
  // The name and the number printed come from the statement's own operands, here g.grm and 12, and
  // not from the position of the command in the list.
  t.Cmd(DEBUGOUT, NoOp(), t.Lit(L"hello"), t.Lit(L"g.grm"), Num(12));
  t.Cmd(DEBUGOUT_NUMERIC, NoOp(), Num(-4), t.Lit(L"g.grm"), Num(13));
  t.End();
  auto stan = t.Stan();
  testing::internal::CaptureStdout();
  ASSERT_EQ(stan->Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "g.grm (12): hello\ng.grm (13): -4\n");
}

}  // namespace

namespace {

// Stands in for a library function: the buffer holds the argument on entry and the result on
// return, and 0 reports success. Only a to z are changed, in place, so the length stays the same.
int EchoUpper(char* buffer, int) {
  for (char* p = buffer; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  return 0;
}
// Writes an output and still reports failure, so a caller has to go by the returned code and not
// by the buffer.
int FailsWithSeven(char* buffer, int) {
  std::strcpy(buffer, "bad");
  return 7;
}

// The outcomes of a call: success, an error code with the default action, an error code stored in
// a variable, and a library that did not load with the action to continue.
TEST(StanExecute, LibraryCallsAndTheirErrorActions) {
  TestGrammar t;
  int v = t.Var("v"), n = t.NumVar("n");
  t.g.vLibrarySections.resize(2);
  std::strcpy(t.g.vLibrarySections[0].sLibraryName, "mylib");
  std::strcpy(t.g.vLibrarySections[1].sLibraryName, "missing");
  t.g.vLibraryFunctions.resize(3);
  const char* names[] = {"Upper", "Seven", "Gone"};
  for (int i = 0; i < 3; ++i) {
    std::strcpy(t.g.vLibraryFunctions[i].sCallName, names[i]);
    t.g.vLibraryFunctions[i].pExportName = names[i];
    // The first two functions belong to mylib and the third to the library that is not loaded.
    t.g.vLibraryFunctions[i].iLibrary = i == 2 ? 1 : 0;
  }
  t.g.vLibraryFunctions[2].onLoadError.iMode = DllErrorAction::kContinue;
  int handle = 1;
  // The lists run parallel to those in the grammar: one handle for each section and one function
  // for each declared function. A null handle marks a library that failed to load, and any other
  // pointer will do for a loaded one.
  t.oDynamic.vLibraries = {&handle, nullptr};
  t.oDynamic.vInitResults = {0, 0};
  t.oDynamic.vFunctions = {EchoUpper, FailsWithSeven, nullptr};
  int upper = t.Cmd(CALL, Op(Operand::VARIABLE, v), t.Lit(L"abc"), Op(Operand::FUNCTION, 0));
  t.End();
  int seven = t.Cmd(CALL, NoOp(), t.Lit(L"x"), Op(Operand::FUNCTION, 1));
  t.End();
  int gone = t.Cmd(CALL, Op(Operand::VARIABLE, v), t.Lit(L"x"), Op(Operand::FUNCTION, 2));
  t.End();
  auto stan = t.Stan();
  ASSERT_EQ(stan->Execute(upper, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vVariables[v], L"ABC");
  // With the default action the function's code 7 ends the run and comes back negated; the error
  // text names the library and the function.
  EXPECT_EQ(stan->Execute(seven, nullptr, nullptr), -7);
  EXPECT_STREQ(stan->sErrorText, "From mylib:Seven");
  // The grammar is changed while the instance exists. The next run follows the new action: the
  // code 7 goes to the numeric variable n, and the run itself succeeds.
  t.g.vLibraryFunctions[1].onError.iMode = DllErrorAction::kTo;
  t.g.vLibraryFunctions[1].onError.iNumericVariable = n;
  EXPECT_EQ(stan->Execute(seven, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vNumericVariables[n], 7);
  // The load error's own action applies, so the run goes on and returns 0, but the error text is
  // still filled in for the caller.
  EXPECT_EQ(stan->Execute(gone, nullptr, nullptr), 0);
  EXPECT_STREQ(stan->sErrorText, "DLL not loaded: missing");
}

TEST(StanExecute, StatementTraceWhenDebugging) {
  TestGrammar t;
  // Size 2 makes the COPY of LONG lose two characters, which the trace has to report in addition
  // to the statement.
  int a = t.NumVar("a"), s = t.Var("s", 2);
  t.Cmd(ADD, Op(Operand::NUMERICVAR, a), Num(2), Num(3));
  t.Cmd(COPY, Op(Operand::VARIABLE, s), t.Lit(L"LONG"));
  t.End();
  auto stan = t.Stan();
  stan->iDebugFlags = CStan::kDebugStatements;
  testing::internal::CaptureStdout();
  ASSERT_EQ(stan->Execute(0, nullptr, nullptr), 0);
  std::string printed = testing::internal::GetCapturedStdout();
  // Searched as parts of the output, so that other text around them may change without breaking
  // the test.
  EXPECT_NE(printed.find("a = 2 + 3"), std::string::npos) << printed;
  EXPECT_NE(printed.find("-> 5"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\tTRUNCATED to 2 -> \"LO\"\n"), std::string::npos) << printed;
  // A grammar with an encrypted section is never traced.
  t.g.bHasEncryptedSection = true;
  testing::internal::CaptureStdout();
  ASSERT_EQ(stan->Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace

// FOR loops near the ends of the int range: a loop whose next value would
// pass the range ends instead of wrapping round for ever, and a start that the
// step cannot be taken from (the loop's set-up) still begins the loop there.
TEST(StanExecute, ForLoopsEndAtTheEndsOfTheIntRange) {
  // Each loop is compiled from grammar text, so the test covers the loader's set-up of FOR
  // together with the interpreter's stepping.
  struct Case {
    // The FOR line as it stands in the grammar; m in it is INT_MIN. From 2147483640 with step 5
    // the second value is 2147483645 and the next would pass INT_MAX, so the body runs twice. From
    // m with step 5, the value one step before the start is already below the range.
    const char* loop;
    int runs;
    // The loop variable's value in the last round, or the initial 0 when the body does not run at
    // all.
    int last;
  } cases[] = {
      {"FOR z = 2147483640 TO 2147483646 STEP 5", 2, 2147483645},
      {"FOR z = 2147483647 TO 2147483647", 1, 2147483647},
      {"FOR z = 2147483600 TO 2147483647 STEP 1000", 1, 2147483600},
      {"FOR z = m TO -2147483640 STEP 5", 2, -2147483643},
      {"FOR z = -2147483640 TO m STEP -5", 2, -2147483645},
      {"FOR z = m TO m STEP -1", 1, -2147483647 - 1},
      {"FOR z = 1 TO 3", 3, 3},
      {"FOR z = 3 TO 1", 0, 0},
  };
  for (const Case& c : cases) {
    // m is reached in two statements, -2147483647 and then minus 1, so no literal beyond INT_MAX
    // is needed. The BREAK after more than 100 rounds turns an endless loop into a wrong count
    // instead of a test that hangs.
    std::string text = std::string("\\OUTPUT_FIELDS\n10 A\n\\NUMERIC_VARIABLES\nz\nruns\nlast\nm\n\\PRE_PARSE {\n") +
                       "m = -2147483647\nm = m - 1\n" + c.loop + "\nruns = runs + 1\nlast = z\nIF runs > 100\nBREAK\n" +
                       "END IF\nNEXT\n}\n";
    GrammarLoader loader;
    ASSERT_EQ(loader.ReadGrammarText("/nowhere/for.grm", text.c_str(), text.size(), CGrammar::kFullRead, 0), 0)
        << c.loop;
    CStan stan(loader.GetFullGrammar());
    std::wstring out;
    ASSERT_EQ(stan.Standardise(nullptr, L"", 0, &out), 0) << c.loop;
    // Numeric variables are numbered in the order of their declaration: z is 0, runs is 1, last is
    // 2 and m is 3.
    EXPECT_EQ(stan.vNumericVariables[1], c.runs) << c.loop;
    EXPECT_EQ(stan.vNumericVariables[2], c.last) << c.loop;
    EXPECT_EQ(loader.Close_(), 0);
  }
}
