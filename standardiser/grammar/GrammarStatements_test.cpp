/*
 * Compiles small grammar texts held in strings and compares the outcome with fixed text: the
 * command list for accepted statements, the error code and extra text for refused ones. The table
 * cases put their statements behind one shared set of declarations, so the operand indexes in the
 * expected lists follow from the order of those declarations and shift when it changes. A jump in
 * a list counts from the command after it, so 0 goes on and -1 repeats the same command. Each
 * table case fills a grammar object of its own, so the cases do not influence one another.
 * Statements come first, then expressions, and last the file and line details that are added to an
 * error.
 */
#include <gtest/gtest.h>

#include <string>

#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarTestSupport.h"

namespace {

// Declarations shared by the statement tests. Indexes: output fields F1 0,
// F2 1, F3 2; string variables s 0, t 1, u 2, x 3, y 4; vector v 0; numeric
// a 0, b 1, c 2, n 3; boolean f 0, g 1; table T 0; library function Func 0;
// sub-grammar sub 0; global GG 0; subroutines Sub2 0 (string, numeric) and
// Sub5 1 (five strings).
const char* const kPrelude =
    "\\OUTPUT_FIELDS DELIMITED 9\n"
    "F1\nF2\nF3\n"
    "\\VARIABLES\ns\nt\nu\nx\ny\nv()\n"
    "\\NUMERIC_VARIABLES\na\nb\nc\nn\n"
    "\\BOOLEAN_VARIABLES\nf\ng\n"
    "\\GLOBAL_VARIABLES\nGG\n"
    "\\TABLE T\nA=B\n"
    "\\DLL libx.so\nFunc\n"
    "\\SUB_GRAMMARS\nsub other.grm\n"
    "\\SUBROUTINE Sub2(p1, p2 NUMERIC) {\n}\n"
    "\\SUBROUTINE Sub5(q1, q2, q3, q4, q5) {\n}\n";

// The prelude's own commands: the two END of the subroutine bodies.
constexpr size_t kPreludeCommands = 2;

// The outcome of one compile in a form that can be compared. A failed compile leaves sCommands
// empty, so in ExpectLists it shows up both as a wrong code and as a wrong list.
struct Compiled {
    int iCode;
    std::string sExtra;
    std::string sCommands;  // the block's commands, its END included
};

Compiled CompileBlock(const std::string& statements, const std::string& header = "\\PRE_PARSE {\n",
                      const std::string& more = "") {
    CGrammar g;
    GrammarResult r = ReadGrammarString(g, std::string(kPrelude) + more + header + statements + "\n}\n");
    return {r.iCode, r.sExtra, r.iCode ? std::string() : CommandList(g, kPreludeCommands)};
}

// An expected list has one command to a line and ends with the END of the block. An empty operand
// is written as NONE -1 when another operand follows it and left out at the end, so a WHILE test
// shows its jump and operands while a CALL without a target begins with NONE -1.
struct ListCase {
    const char* sStatements;
    const char* sExpected;
};

void ExpectLists(const ListCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Both checks print the statements, since the loop would otherwise not show which case
        // failed. They are EXPECT checks, so the remaining cases still run after a failure.
        Compiled c = CompileBlock(cases[i].sStatements);
        EXPECT_EQ(0, c.iCode) << cases[i].sStatements << "\n" << c.sExtra;
        EXPECT_EQ(cases[i].sExpected, c.sCommands) << cases[i].sStatements;
    }
}

// A case that must be refused. Its statements need not form a finished block, as reading stops at
// the first error.
struct ErrorCase {
    const char* sStatements;
    int iCode;
    const char* sExtraStart;  // the extra error text begins with it (null: not checked)
};

void ExpectErrors(const ErrorCase* cases, size_t count, const std::string& header = "\\PRE_PARSE {\n") {
    for (size_t i = 0; i < count; ++i) {
        Compiled c = CompileBlock(cases[i].sStatements, header);
        EXPECT_EQ(cases[i].iCode, c.iCode) << cases[i].sStatements << "\n" << c.sExtra;
        // With the position 0, rfind can match only at the start, so this is a test for a prefix.
        // The full text goes on with the file name, the line number and the line, which
        // DecoratedErrorTexts compares in full.
        if (cases[i].sExtraStart) {
            EXPECT_EQ(0u, c.sExtra.rfind(cases[i].sExtraStart, 0)) << cases[i].sStatements << "\n"
                                                                   << c.sExtra;
        }
    }
}

TEST(Statements, Conditions) {
    // A condition command goes on when its test holds and jumps when it fails. In the ELSEIF case,
    // with the commands numbered from 0, the first test jumps from 0 to 3, where the second
    // condition begins. Its inverted first clause jumps from 3 to the branch at 5, and the clause
    // at 4 jumps to the ELSE branch at 7. The SKIPELSE at 2 has jump 5 and the one at 6 has jump
    // 1, so both reach the END at 8.
    const ListCase cases[] = {
        // AND: every clause jumps to the first command after the block.
        {"IF a = 1 AND b = 2 THEN\nx = y\nEND IF",
         "IF_EQUAL JUMP 2, NUMERICVAR 0, NUMBER 1\n"
         "IF_EQUAL JUMP 1, NUMERICVAR 1, NUMBER 2\n"
         "COPY VARIABLE 3, VARIABLE 4\n"
         "END\n"},
        // OR: the leading clauses are inverted and land on the block.
        {"IF a = 1 OR b = 2 OR c <> 3\nx = y\nEND IF",
         "IF_NOT_EQUAL JUMP 2, NUMERICVAR 0, NUMBER 1\n"
         "IF_NOT_EQUAL JUMP 1, NUMERICVAR 1, NUMBER 2\n"
         "IF_NOT_EQUAL JUMP 1, NUMERICVAR 2, NUMBER 3\n"
         "COPY VARIABLE 3, VARIABLE 4\n"
         "END\n"},
        {"IF f\nx = y\nELSE\ny = x\nEND IF",
         "IF_TRUE JUMP 2, BOOLEAN_VAR 0\n"
         "COPY VARIABLE 3, VARIABLE 4\n"
         "SKIPELSE JUMP 1\n"
         "COPY VARIABLE 4, VARIABLE 3\n"
         "END\n"},
        {"IF a = 1\nx = y\nELSEIF a = 2 OR NOT f\nx = s\nELSE\nx = t\nEND IF",
         "IF_EQUAL JUMP 2, NUMERICVAR 0, NUMBER 1\n"
         "COPY VARIABLE 3, VARIABLE 4\n"
         "SKIPELSE JUMP 5\n"
         "IF_NOT_EQUAL JUMP 1, NUMERICVAR 0, NUMBER 2\n"
         "IF_FALSE JUMP 2, BOOLEAN_VAR 0\n"
         "COPY VARIABLE 3, VARIABLE 0\n"
         "SKIPELSE JUMP 1\n"
         "COPY VARIABLE 3, VARIABLE 1\n"
         "END\n"},
        // An IF inside an IF: each END IF closes only the SKIPELSE of its depth.
        {"IF f\nIF g\nx = y\nELSE\nx = s\nEND IF\nELSE\nx = t\nEND IF",
         "IF_TRUE JUMP 5, BOOLEAN_VAR 0\n"
         "IF_TRUE JUMP 2, BOOLEAN_VAR 1\n"
         "COPY VARIABLE 3, VARIABLE 4\n"
         "SKIPELSE JUMP 1\n"
         "COPY VARIABLE 3, VARIABLE 0\n"
         "SKIPELSE JUMP 1\n"
         "COPY VARIABLE 3, VARIABLE 1\n"
         "END\n"},
        // Comparison signs: ">" and "<=" exchange the operands; strings and
        // booleans have their own commands.
        {"IF a > b\nEND IF\nIF a <= 2\nEND IF\nIF a >= 2\nEND IF\nIF s < t\nEND IF\nIF s > \"k\"\nEND IF\n"
         "IF s <> t\nEND IF\nIF f = g\nEND IF\nIF f<>TRUE\nEND IF",
         "IF_LESS JUMP 0, NUMERICVAR 1, NUMERICVAR 0\n"
         "IF_NOT_LESS JUMP 0, NUMBER 2, NUMERICVAR 0\n"
         "IF_NOT_LESS JUMP 0, NUMERICVAR 0, NUMBER 2\n"
         "IF_BEFORE JUMP 0, VARIABLE 0, VARIABLE 1\n"
         "IF_BEFORE JUMP 0, LITERAL 0, VARIABLE 0\n"
         "IF_NOT_SAME JUMP 0, VARIABLE 0, VARIABLE 1\n"
         "IF_BOOL_EQUAL JUMP 0, BOOLEAN_VAR 0, BOOLEAN_VAR 1\n"
         "IF_BOOL_NOT_EQUAL JUMP 0, BOOLEAN_VAR 0, BOOLEAN_CONST 1\n"
         "END\n"},
    };
    // The blocks of the comparison cases are empty, so their jumps are all 0 and only the command
    // and the order of its operands matter. For s > "k" the literal comes first, because the test
    // is turned into "k" before s.
    ExpectLists(cases, sizeof cases / sizeof cases[0]);
}

TEST(Statements, Loops) {
    // In the WHILE with BREAK the commands are 0 to 5: the failed test at 0 and the BREAK at 2
    // both go to 5, behind END_LOOP, while CONTINUE at 3 and END_LOOP at 4 return to 0. In the FOR
    // with STEP, CONTINUE at 2 and END_LOOP at 4 return to the FOR at 1, not to the SUBTRACT at 0,
    // which would start the count again.
    const ListCase cases[] = {
        // The END_LOOP of a WHILE returns to the first clause of its condition.
        {"WHILE a < 3 AND b < 3\na = a + 1\nWEND",
         "IF_LESS JUMP 3, NUMERICVAR 0, NUMBER 3\n"
         "IF_LESS JUMP 2, NUMERICVAR 1, NUMBER 3\n"
         "ADD NUMERICVAR 0, NUMERICVAR 0, NUMBER 1\n"
         "END_LOOP JUMP -4\n"
         "END\n"},
        {"WHILE a < 10\nIF a = 5\nBREAK\nEND IF\nCONTINUE\nWEND",
         "IF_LESS JUMP 4, NUMERICVAR 0, NUMBER 10\n"
         "IF_EQUAL JUMP 1, NUMERICVAR 0, NUMBER 5\n"
         "BREAK JUMP 2\n"
         "CONTINUE JUMP -4\n"
         "END_LOOP JUMP -5\n"
         "END\n"},
        {"FOR a = 1 TO 10\nb = b + a\nNEXT",
         "SUBTRACT NUMERICVAR 0, NUMBER 1, NUMBER 1\n"
         "FOR NUMERICVAR 0, NUMBER 10, NUMBER 1, JUMP 2\n"
         "ADD NUMERICVAR 1, NUMERICVAR 1, NUMERICVAR 0\n"
         "END_LOOP JUMP -3\n"
         "END\n"},
        {"FOR a = b TO n STEP c\nCONTINUE\nBREAK\nNEXT",
         "SUBTRACT NUMERICVAR 0, NUMERICVAR 1, NUMERICVAR 2\n"
         "FOR NUMERICVAR 0, NUMERICVAR 3, NUMERICVAR 2, JUMP 3\n"
         "CONTINUE JUMP -2\n"
         "BREAK JUMP 1\n"
         "END_LOOP JUMP -4\n"
         "END\n"},
        // The index of a FOR_EACH is the numeric variable "@index1" (index 4).
        {"FOR_EACH s IN v\nx = x & s\nNEXT\nFOR_EACH t IN v\nNEXT",
         "ASSIGN NUMERICVAR 4, NUMBER 0\n"
         "FOR_EACH NUMERICVAR 4, VECTOR 0, NONE -1, JUMP 3\n"
         "GET_VECTOR_ELEM VARIABLE 0, VECTOR 0, NUMERICVAR 4\n"
         "CONCAT_WITH_SPACE VARIABLE 3, VARIABLE 3, VARIABLE 0\n"
         "END_LOOP JUMP -4\n"
         "ASSIGN NUMERICVAR 4, NUMBER 0\n"
         "FOR_EACH NUMERICVAR 4, VECTOR 0, NONE -1, JUMP 2\n"
         "GET_VECTOR_ELEM VARIABLE 1, VECTOR 0, NUMERICVAR 4\n"
         "END_LOOP JUMP -3\n"
         "END\n"},
    };
    ExpectLists(cases, sizeof cases / sizeof cases[0]);

    // One index variable per nesting level, created once.
    CGrammar g;
    // The outer loop needs one index variable and the nested loop a second. The later loop stands
    // on the outer level again and takes the first one.
    ASSERT_EQ(0, ReadGrammarString(g, std::string(kPrelude) +
                                          "\\PRE_PARSE {\nFOR_EACH s IN v\nFOR_EACH t IN v\nNEXT\nNEXT\n"
                                          "FOR_EACH s IN v\nNEXT\n}\n")
                     .iCode);
    // Four declared variables and two for the levels make six; a new variable for each of the
    // three loops would make seven.
    ASSERT_EQ(6u, g.vNumericVariables.size());
    EXPECT_STREQ("@index1", g.vNumericVariables[4].sName);
    EXPECT_STREQ("@index2", g.vNumericVariables[5].sName);
}

TEST(Statements, CallsAndOthers) {
    // A FUNCTION operand is an index into a list that depends on the command: FUNCTION 0 is Func
    // under CALL, Sub2 under SUBROUTINE_CALL and the sub-grammar under SUB_GRAMMAR_CALL. In the
    // DEBUGOUT case both commands carry the same literal for the file name and the numbers 33 and
    // 34 of their own lines.
    const ListCase cases[] = {
        {"Func(s)", "CALL NONE -1, VARIABLE 0, FUNCTION 0\nEND\n"},
        {"x = Func(\"q\")", "CALL VARIABLE 3, LITERAL 0, FUNCTION 0\nEND\n"},
        {"Sub2(s, 3)", "SUBROUTINE_CALL NONE -1, FUNCTION 0, VARIABLE 0, NUMBER 3\nEND\n"},
        {"Sub5(s, t, u, x, \"z\")",
         "SUBROUTINE_CALL NONE -1, FUNCTION 1, VARIABLE 0, VARIABLE 1\n"
         "MORE_PARAMETERS VARIABLE 2, VARIABLE 3, LITERAL 0\n"
         "END\n"},
        {"SET_PARAMETER(\"p\", s)", "SET_PARAMETER NONE -1, LITERAL 0, VARIABLE 0\nEND\n"},
        {"SET_PARAMETER(sub, \"p\", \"q\")", "SET_PARAMETER SUB_GRAMMAR 0, LITERAL 0, LITERAL 1\nEND\n"},
        {"DEBUGOUT s\nDEBUGOUT 5",
         "DEBUGOUT NONE -1, VARIABLE 0, LITERAL 0, NUMBER 33\n"
         "DEBUGOUT_NUMERIC NONE -1, NUMBER 5, LITERAL 0, NUMBER 34\n"
         "END\n"},
        {"SLEEP(100)", "SLEEP NO_RETURN -1, NUMBER 100\nEND\n"},
        {"x = y\na = 4\nf = TRUE\nF1 = DATE\nINPUT = x",
         "COPY VARIABLE 3, VARIABLE 4\n"
         "ASSIGN NUMERICVAR 0, NUMBER 4\n"
         "BOOL_ASSIGN BOOLEAN_VAR 0, BOOLEAN_CONST 1\n"
         "COPY OUTPUTFIELD 0, SPECIAL_STRING 0\n"
         "COPY INPUT -1, VARIABLE 3\n"
         "END\n"},
        {"v(2) = s\nx = v(a)",
         "SET_VECTOR_ELEM VECTOR 0, NUMBER 2, VARIABLE 0\n"
         "GET_VECTOR_ELEM VARIABLE 3, VECTOR 0, NUMERICVAR 0\n"
         "END\n"},
        // A sub-grammar called like a function fills a run of fields, or a vector.
        {"F1 = sub(s)\nv = sub(s)",
         "SUB_GRAMMAR_CALL OUTPUTFIELD_ARRAY 0, VARIABLE 0, NUMBER 0, FUNCTION 0\n"
         "SUB_GRAMMAR_CALL_VECTOR VECTOR 0, VARIABLE 0, NUMBER 0, FUNCTION 0\n"
         "END\n"},
        {"F1 = SPLIT(s, 3, \",\")\nx = JOIN(F2, 2, \",\")",
         "READ_DELIMITED OUTPUTFIELD_ARRAY 0, VARIABLE 0, NUMBER 3, LITERAL 0\n"
         "MAKE_DELIMITED VARIABLE 3, OUTPUTFIELD_ARRAY 1, NUMBER 2, LITERAL 0\n"
         "END\n"},
    };
    // The assignments of this table also show that a calculated value goes straight into its
    // target: "x = Func("q")" is one CALL with x as operand 0, with no COPY behind it.
    ExpectLists(cases, sizeof cases / sizeof cases[0]);

    // "EXIT_SUB" ends a subroutine body; a parameter that the body assigns
    // becomes an assigned one, and calls must then pass a place.
    CGrammar g;
    // Sub3 follows Sub2 and Sub5 and so gets index 2. Its body is compiled before the block that
    // calls it, so its commands stand first in the list and the call already sees which parameters
    // the body assigns.
    ASSERT_EQ(0, ReadGrammarString(g, std::string(kPrelude) +
                                          "\\SUBROUTINE Sub3(r1, r2 NUMERIC, r3 TABLE) {\n"
                                          "IF r2 = 1\nEXIT_SUB\nEND IF\nr1 = \"z\"\nr2 = LEN(r1)\n}\n"
                                          "\\PRE_PARSE {\nSub3(s, a, T)\n}\n")
                     .iCode);
    // The parameter kinds follow the order of the lines. The IF still reads r2 as CONST_INT_PARAM,
    // because its assignment comes later, while LEN reads r1 as STRING_PARAM, since that was
    // assigned on the line before. The first END is the EXIT_SUB, and the failed test jumps 1 over
    // it. The third argument goes into MORE_PARAMETERS, as the call itself has room for two.
    EXPECT_EQ(
        "IF_EQUAL JUMP 1, CONST_INT_PARAM 1, NUMBER 1\n"
        "END\n"
        "COPY STRING_PARAM 0, LITERAL 0\n"
        "STRING_LENGTH INT_PARAM 1, STRING_PARAM 0\n"
        "END\n"
        "SUBROUTINE_CALL NONE -1, FUNCTION 2, VARIABLE 0, NUMERICVAR 0\n"
        "MORE_PARAMETERS TABLE 0\n"
        "END\n",
        CommandList(g, kPreludeCommands));
    // These are the kinds that calls are checked against: the assigned r1 and r2 now need a place,
    // while r3 was declared as a table and not assigned.
    EXPECT_EQ(SubroutineParameter::kString, g.vSubroutines[2].vParameters[0].iType);
    EXPECT_EQ(SubroutineParameter::kNumeric, g.vSubroutines[2].vParameters[1].iType);
    EXPECT_EQ(SubroutineParameter::kTable, g.vSubroutines[2].vParameters[2].iType);

    // An array parameter: the run of fields or variables that starts with
    // the argument.
    CGrammar a;
    ASSERT_EQ(0, ReadGrammarString(a, std::string(kPrelude) +
                                          "\\SUBROUTINE SA(arr ARRAY, sep) {\nx = JOIN(arr, 2, sep)\n}\n"
                                          "\\PRE_PARSE {\nSA(F2, \",\")\nSA(t, \",\")\n}\n")
                     .iCode);
    // F2 and t both have index 1 in their own lists, so only the operand type tells the run of
    // fields from the run of variables. The parameter sep is just read in the body and stays
    // const, which is why the literal "," is accepted for it.
    EXPECT_EQ(
        "MAKE_DELIMITED VARIABLE 3, ARRAY_PARAM 0, NUMBER 2, CONST_STRING_PARAM 1\n"
        "END\n"
        "SUBROUTINE_CALL NONE -1, FUNCTION 2, OUTPUTFIELD_ARRAY 1, LITERAL 0\n"
        "SUBROUTINE_CALL NONE -1, FUNCTION 2, VARIABLE_ARRAY 1, LITERAL 0\n"
        "END\n",
        CommandList(a, kPreludeCommands));
    // A literal is a single value with no run of places starting at it, so it cannot be passed as
    // an array.
    EXPECT_EQ(ERR_GRAMMAR_DONTKNOW_ARRAY_OPERAND,
              ReadGrammarString(a, std::string(kPrelude) + "\\SUBROUTINE SA(arr ARRAY) {\n}\n"
                                                           "\\PRE_PARSE {\nSA(\"lit\")\n}\n")
                  .iCode);

    CGrammar h;
    // The body is valid by itself; the error comes from the call. S1 assigns r1, so a literal,
    // which would have been accepted for a parameter that is only read, is now refused.
    EXPECT_EQ(ERR_GRAMMAR_NOT_LVALUE,
              ReadGrammarString(h, std::string(kPrelude) + "\\SUBROUTINE S1(r1) {\nr1 = \"z\"\n}\n"
                                                           "\\PRE_PARSE {\nS1(\"lit\")\n}\n")
                  .iCode);
}

TEST(Statements, GlobalsOnlyInInitialiseAndFinalise) {
    // The same statements are compiled under different headers, so the section alone decides the
    // outcome. FOR_EACH is tried beside the assignment because it writes its element through a
    // check of its own. The last case shows that a global can be read where it cannot be written.
    EXPECT_EQ(0, CompileBlock("GG = s", "\\INITIALISE {\n").iCode);
    EXPECT_EQ(0, CompileBlock("FOR_EACH GG IN v\nNEXT", "\\FINALISE {\n").iCode);
    EXPECT_EQ(ERR_GRAMMAR_ASSIGN_GLOBAL, CompileBlock("GG = s").iCode);
    EXPECT_EQ(ERR_GRAMMAR_ASSIGN_GLOBAL, CompileBlock("FOR_EACH GG IN v\nNEXT").iCode);
    EXPECT_EQ(0, CompileBlock("x = GG").iCode);
}

TEST(Statements, Nesting) {
    // Twenty open blocks are the limit: the twenty IFs compile alone, and any block opened inside
    // them is one too many. WHILE and FOR are both tried because they reach separate checks, WHILE
    // in ReadIfCommand and FOR in ReadCommand.
    std::string twenty, closes;
    for (int i = 0; i < 20; ++i) {
        twenty += "IF f\n";
        closes += "END IF\n";
    }
    EXPECT_EQ(0, CompileBlock(twenty + closes).iCode);
    EXPECT_EQ(ERR_GRAMMAR_TOOMUCH_NESTING, CompileBlock(twenty + "WHILE f\nWEND\n" + closes).iCode);
    EXPECT_EQ(ERR_GRAMMAR_TOOMUCH_NESTING, CompileBlock(twenty + "FOR a = 1 TO 2\nNEXT\n" + closes).iCode);
    // No single statement is wrong here: the open IF shows only when the closing brace ends the
    // block.
    EXPECT_EQ(ERR_GRAMMAR_NO_ENDIF, CompileBlock("IF f").iCode);
}

TEST(Statements, Errors) {
    // Each case breaks one rule, and the code tells which check found it. After "THEN x" or an OR
    // behind an AND, the statement itself is accepted and the leftover text is refused. In "F2 =
    // SPLIT(s, 3, t)" the run would end at 1 + 3 = 4 with only three fields declared. The text
    // "operand type 24" contains the number of VECTOR among the operand types, so it changes if a
    // type is put in front of that one.
    const ErrorCase cases[] = {
        {"IF a = 1 AND b = 2 OR c = 3", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"IF a = 1 THEN x", ERR_GRAMMAR_SYNTAX_ERROR, nullptr},
        {"ELSE", ERR_GRAMMAR_ELSE_WITHOUT_IF, nullptr},
        {"WHILE f\nELSEIF g", ERR_GRAMMAR_ELSE_WITHOUT_IF, nullptr},
        {"IF f\nELSE\nELSEIF g", ERR_GRAMMAR_ELSE_AFTER_ELSE, nullptr},
        {"IF f\nELSE\nELSE", ERR_GRAMMAR_ELSE_AFTER_ELSE, nullptr},
        {"IF f\nWEND", ERR_GRAMMAR_ENDWHILE_WITHOUT_WHILE, nullptr},
        {"IF f\nEND", ERR_GRAMMAR_END_WITHOUT_IF, nullptr},
        {"END IF", ERR_GRAMMAR_ENDIF_WITHOUT_IF, nullptr},
        {"WHILE f\nEND IF", ERR_GRAMMAR_ENDIF_WITHOUT_IF, nullptr},
        {"NEXT", ERR_GRAMMAR_NEXT_WITHOUT_FOR, nullptr},
        {"WHILE f\nNEXT", ERR_GRAMMAR_NEXT_WITHOUT_FOR, nullptr},
        {"IF f\nBREAK\nEND IF", ERR_GRAMMAR_BREAK_WITHOUT_LOOP, nullptr},
        {"CONTINUE", ERR_GRAMMAR_CONTINUE_WITHOUT_LOOP, nullptr},
        {"IF a", ERR_GRAMMAR_MISSING_OPERATOR, nullptr},
        {"IF NOT s", ERR_GRAMMAR_MISSING_OPERATOR, nullptr},
        {"IF a = s", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"IF f < g", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"IF a == 1", ERR_GRAMMAR_INVALID_OPERATOR, "=="},
        {"IF a => 1", ERR_GRAMMAR_INVALID_OPERATOR, "=>"},
        {"IF a <>= 1", ERR_GRAMMAR_INVALID_OPERATOR, "<>="},
        {"IF foo = 1", ERR_GRAMMAR_DONTKNOW_OPERAND, "foo"},
        {"foo = 1", ERR_GRAMMAR_INVALID_COMMAND_LINE, "t.grm("},  // no text of its own
        {"x", ERR_GRAMMAR_EXPECTING_EQUAL_SIGN, nullptr},
        {"\"lit\" = s", ERR_GRAMMAR_NOT_LVALUE, nullptr},
        {"T = s", ERR_GRAMMAR_NOT_LVALUE, nullptr},
        {"n = y", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"f = a", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"v = s", ERR_SYS_SWITCH, "operand type 24"},
        {"n = v(2)", ERR_GRAMMAR_DONTKNOW_STR_OPERAND, "Expecting string destination variable"},
        {"x = LEN(s)", ERR_GRAMMAR_DONTKNOW_NUM_OPERAND, "Expecting numeric destination variable"},
        {"f = a + b", ERR_GRAMMAR_DONTKNOW_NUM_OPERAND, "Expecting numeric destination variable"},
        {"x = NOT f", ERR_GRAMMAR_INVALID_OPERAND_TYPE, "Expecting boolean destination variable"},
        {"a = ARRAY_SPLIT(s, t)", ERR_GRAMMAR_DONTKNOW_VECTOROPERAND, nullptr},
        {"a = SPLIT(s, 1, t)", ERR_GRAMMAR_DONTKNOW_ARRAY_OPERAND,
         "Expecting string (array) destination variable"},
        {"F2 = SPLIT(s, 3, t)", ERR_GRAMMAR_ARRAY_OVERBOUND, nullptr},
        {"x = JOIN(F1, 4, t)", ERR_GRAMMAR_ARRAY_OVERBOUND, nullptr},
        {"x(1) = s", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"v(s) = s", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"v(1) = a", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"v(1 = s", ERR_GRAMMAR_MISSING_BRACKET, nullptr},
        {"v(1) s", ERR_GRAMMAR_EXPECTING_EQUAL_SIGN, nullptr},
        {"FOR a = 1 TO a\nNEXT", ERR_GRAMMAR_INVALID_FOR, nullptr},
        {"FOR a = 1 TO 5 STEP a\nNEXT", ERR_GRAMMAR_INVALID_FOR, nullptr},
        {"FOR x = 1 TO 2\nNEXT", ERR_GRAMMAR_NOT_LVALUE, nullptr},
        {"FOR a 1 TO 2\nNEXT", ERR_GRAMMAR_EXPECTING_EQUAL_SIGN, nullptr},
        {"FOR a = 1 2\nNEXT", ERR_GRAMMAR_EXPECTING_TO, nullptr},
        {"FOR a = s TO 2\nNEXT", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"FOR a = 1 TO 2 STEP s\nNEXT", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"FOR_EACH s v\nNEXT", ERR_GRAMMAR_EXPECTING_IN, nullptr},
        {"FOR_EACH a IN v\nNEXT", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"FOR_EACH \"q\" IN v\nNEXT", ERR_GRAMMAR_NOT_LVALUE, nullptr},
        {"FOR_EACH s IN s\nNEXT", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"DEBUGOUT f", ERR_GRAMMAR_DONTKNOW_STR_OPERAND, nullptr},
        {"EXIT_SUB", ERR_GRAMMAR_EXIT_SUB_NOT_IN_SUB, nullptr},
        {"Func s", ERR_GRAMMAR_EXPECTING_PARENTHESES, nullptr},
        {"Func(a)", ERR_GRAMMAR_DONTKNOW_STR_OPERAND, nullptr},
        {"Func(s", ERR_GRAMMAR_MISSING_PARENTHESIS, nullptr},
        {"Sub2 s", ERR_GRAMMAR_EXPECTING_PARENTHESES, nullptr},
        {"Sub2(s)", ERR_GRAMMAR_TOOFEW_PARAMETERS, nullptr},
        {"Sub2(s, 1, t)", ERR_GRAMMAR_TOOMANY_PARAMETERS, nullptr},
        {"Sub2(a, 1)", ERR_GRAMMAR_DONTKNOW_STR_OPERAND, nullptr},
        {"Sub2(s, t)", ERR_GRAMMAR_DONTKNOW_NUM_OPERAND, nullptr},
        {"Sub2(s t)", ERR_GRAMMAR_EXPECTING_COMMA, nullptr},
        {"Sub2(s, 1", ERR_GRAMMAR_MISSING_PARENTHESIS, nullptr},
        {"SET_PARAMETER s", ERR_GRAMMAR_EXPECTING_PARENTHESES, nullptr},
        {"SET_PARAMETER(a, s)", ERR_GRAMMAR_EXPECTING_SUBGRAMMAR, nullptr},
        {"SET_PARAMETER(s t)", ERR_GRAMMAR_EXPECTING_COMMA, nullptr},
        {"SET_PARAMETER(sub s, t)", ERR_GRAMMAR_EXPECTING_COMMA, nullptr},
        {"SET_PARAMETER(sub, a, t)", ERR_GRAMMAR_DONTKNOW_STR_OPERAND, nullptr},
        {"SET_PARAMETER(s, a)", ERR_GRAMMAR_DONTKNOW_STR_OPERAND, nullptr},
        {"SET_PARAMETER(s, t, u)", ERR_GRAMMAR_EXPECTING_SUBGRAMMAR, nullptr},
        {"SET_PARAMETER(sub, t, u, x)", ERR_GRAMMAR_MISSING_PARENTHESIS, nullptr},
        {"SET_PARAMETER(s, t", ERR_GRAMMAR_MISSING_PARENTHESIS, nullptr},
        {"x = SUB_INPUT(1)", ERR_GRAMMAR_INVALID_SUBINPUT_USE, nullptr},
    };
    // These cases use the default header and so run in a PRE_PARSE block. EXIT_SUB and SUB_INPUT
    // are refused for that reason alone: CallsAndOthers and SubInputInTokenActions show them
    // accepted in a subroutine and in a token's action.
    ExpectErrors(cases, sizeof cases / sizeof cases[0]);
}

TEST(Statements, SubInputInTokenActions) {
    // The text stops inside the action of C, a token composed of W, so a case adds just its
    // statements and the closing brace.
    const std::string grammar = std::string(kPrelude) + "\\GRAMMAR\nW: WORD\nC: W\n{\n";
    // Composed tokens may use the sub-input functions; "INPUT" may not take them.
    const struct {
        // The action's statements, without the braces around them.
        const char* sAction;
        int iCode;
    } cases[] = {
        {"x = SUB_INPUT(1)\nn = TOKEN_LENGTH(1) + ORDER_FOUND(2)", 0},
        {"INPUT = SUB_INPUT(1)", ERR_GRAMMAR_SUBINPUT_TO_INPUT},
        {"INPUT = SUB_INPUT_FOUND(1) & x", ERR_GRAMMAR_SUBINPUT_TO_INPUT},
    };
    // The first case shows that targets other than INPUT may take these values, also inside a sum.
    // In the last one the "&" produces the final command, so the refusal works only if the earlier
    // commands of the expression are looked at too.
    for (const auto& c : cases) {
        CGrammar g;
        EXPECT_EQ(c.iCode, ReadGrammarString(g, grammar + c.sAction + "\n}\n").iCode) << c.sAction;
    }
    // A token of another kind may not (refused at the end of the read).
    CGrammar g;
    // Here the action belongs to W, a plain WORD and not composed of other tokens. The statement
    // is the one that was accepted for C, so the kind of the token alone makes the difference.
    EXPECT_EQ(
        ERR_GRAMMAR_INVALID_SUBINPUT_USE,
        ReadGrammarString(g, std::string(kPrelude) + "\\GRAMMAR\nW: WORD\n{\nx = SUB_INPUT(1)\n}\n").iCode);
}

// In these lists the string temporaries are the variables from 5 on, the
// numeric ones the numeric variables from 4 on and the boolean ones from 2 on,
// in the order in which an expression first needs them.
TEST(Expressions, PrecedenceAndTemporaries) {
    // The last command of a statement names the target in place of a temporary. In "a = b - c - n
    // / 2" the division is emitted first although it stands last, then b - c, then their
    // difference: stronger operators go first and equal ones from the left. With b 10, c 3 and n 4
    // that is 7 - 2 = 5. In "x = s & t & u & x" the old x is still read, as only the final command
    // writes it.
    const ListCase cases[] = {
        {"x = s & t & u", "CONCAT_WITH_SPACE3 VARIABLE 3, VARIABLE 0, VARIABLE 1, VARIABLE 2\nEND\n"},
        {"x = s & t & u & x",
         "CONCAT_WITH_SPACE3 VARIABLE 5, VARIABLE 0, VARIABLE 1, VARIABLE 2\n"
         "CONCAT_WITH_SPACE VARIABLE 3, VARIABLE 5, VARIABLE 3\nEND\n"},
        {"x = s + t + u + s",
         "CONCAT3 VARIABLE 5, VARIABLE 0, VARIABLE 1, VARIABLE 2\n"
         "CONCAT VARIABLE 3, VARIABLE 5, VARIABLE 0\nEND\n"},
        {"x = \"a\" + STR(a)",
         "INT_TO_STRING VARIABLE 5, NUMERICVAR 0\nCONCAT VARIABLE 3, LITERAL 0, VARIABLE 5\nEND\n"},
        {"a = b + c * 2",
         "MULTIPLY NUMERICVAR 4, NUMERICVAR 2, NUMBER 2\n"
         "ADD NUMERICVAR 0, NUMERICVAR 1, NUMERICVAR 4\nEND\n"},
        // Every level from "*" to "OR", each reduced before the next.
        {"a = b OR c XOR a AND b SHIFTLEFT c + a * b",
         "MULTIPLY NUMERICVAR 4, NUMERICVAR 0, NUMERICVAR 1\n"
         "ADD NUMERICVAR 5, NUMERICVAR 2, NUMERICVAR 4\n"
         "SHIFTLEFT NUMERICVAR 6, NUMERICVAR 1, NUMERICVAR 5\n"
         "AND NUMERICVAR 7, NUMERICVAR 0, NUMERICVAR 6\n"
         "XOR NUMERICVAR 8, NUMERICVAR 2, NUMERICVAR 7\n"
         "OR NUMERICVAR 0, NUMERICVAR 1, NUMERICVAR 8\nEND\n"},
        {"a = b * c OR n SHIFTRIGHT 2 % b",
         "MULTIPLY NUMERICVAR 4, NUMERICVAR 1, NUMERICVAR 2\n"
         "MOD NUMERICVAR 5, NUMBER 2, NUMERICVAR 1\n"
         "SHIFTRIGHT NUMERICVAR 6, NUMERICVAR 3, NUMERICVAR 5\n"
         "OR NUMERICVAR 0, NUMERICVAR 4, NUMERICVAR 6\nEND\n"},
        {"a = b - c - n / 2",
         "DIV NUMERICVAR 4, NUMERICVAR 3, NUMBER 2\n"
         "SUBTRACT NUMERICVAR 5, NUMERICVAR 1, NUMERICVAR 2\n"
         "SUBTRACT NUMERICVAR 0, NUMERICVAR 5, NUMERICVAR 4\nEND\n"},
        {"a = (b + c) * n",
         "ADD NUMERICVAR 4, NUMERICVAR 1, NUMERICVAR 2\n"
         "MULTIPLY NUMERICVAR 0, NUMERICVAR 4, NUMERICVAR 3\nEND\n"},
        {"a = -5", "ASSIGN NUMERICVAR 0, NUMBER -5\nEND\n"},
        {"a = -b", "SUBTRACT NUMERICVAR 0, NUMBER 0, NUMERICVAR 1\nEND\n"},
        {"a = -b * c",
         "SUBTRACT NUMERICVAR 4, NUMBER 0, NUMERICVAR 1\n"
         "MULTIPLY NUMERICVAR 0, NUMERICVAR 4, NUMERICVAR 2\nEND\n"},
        {"a = b AND NOT c\na = b OR NOT c\na = b XOR NOT c",
         "AND_NOT NUMERICVAR 0, NUMERICVAR 1, NUMERICVAR 2\n"
         "OR_NOT NUMERICVAR 0, NUMERICVAR 1, NUMERICVAR 2\n"
         "XOR_NOT NUMERICVAR 0, NUMERICVAR 1, NUMERICVAR 2\nEND\n"},
        {"a = NOT b", "NOT NUMERICVAR 0, NUMERICVAR 1\nEND\n"},
        {"f = NOT f", "BOOL_ASSIGN_NOT BOOLEAN_VAR 0, BOOLEAN_VAR 0\nEND\n"},
        {"f = NOT NOT g",
         "BOOL_ASSIGN_NOT BOOLEAN_VAR 2, BOOLEAN_VAR 1\n"
         "BOOL_ASSIGN_NOT BOOLEAN_VAR 0, BOOLEAN_VAR 2\nEND\n"},
        {"a = LEN(s) * 2 + 1",
         "STRING_LENGTH NUMERICVAR 4, VARIABLE 0\n"
         "MULTIPLY NUMERICVAR 5, NUMERICVAR 4, NUMBER 2\n"
         "ADD NUMERICVAR 0, NUMERICVAR 5, NUMBER 1\nEND\n"},
        {"x = LEFT(UCASE(s), a + 1)",
         "UPPERCASE VARIABLE 5, VARIABLE 0\n"
         "ADD NUMERICVAR 4, NUMERICVAR 0, NUMBER 1\n"
         "LEFT VARIABLE 3, VARIABLE 5, NUMERICVAR 4\nEND\n"},
        {"x = v(a + 1)\nx = s & v(1)",
         "ADD NUMERICVAR 4, NUMERICVAR 0, NUMBER 1\n"
         "GET_VECTOR_ELEM VARIABLE 3, VECTOR 0, NUMERICVAR 4\n"
         "GET_VECTOR_ELEM VARIABLE 6, VECTOR 0, NUMBER 1\n"
         "CONCAT_WITH_SPACE VARIABLE 3, VARIABLE 0, VARIABLE 6\nEND\n"},
    };
    // Some pairs are folded into one command: "AND NOT", "OR NOT" and "XOR NOT" have commands of
    // their own, and "-5" becomes a constant. The minus before a variable has no command and is
    // written as 0 - b, with a temporary when more follows.
    ExpectLists(cases, sizeof cases / sizeof cases[0]);

    // Two statements that need the same temporaries share them.
    CGrammar g;
    // Each statement needs a temporary for its product and one for its sum, and the second
    // statement finds both already there.
    ASSERT_EQ(0,
              ReadGrammarString(g, std::string(kPrelude) + "\\PRE_PARSE {\na = b * c + n\nc = a * b + n\n}\n")
                  .iCode);
    // Four declared variables and two temporaries make six. The one for the sum remains in the
    // list even though the final ADD writes into the target instead of it.
    ASSERT_EQ(6u, g.vNumericVariables.size());
    EXPECT_STREQ("@tempN1", g.vNumericVariables[4].sName);
    EXPECT_STREQ("@tempN2", g.vNumericVariables[5].sName);
}

TEST(Expressions, FunctionsAndDefaults) {
    // An optional parameter that is left out is filled in by the compiler and looks like any other
    // operand in the list. MID without a length gets 2147483647, the largest 32-bit int, so the
    // length sets no practical limit. LOOKUP without a tolerance gets TOLERANCE 0, the same
    // operand that "TOLERATE DIFFS 1" fills with 1. The argument of Func is a whole expression
    // here and is calculated before the CALL.
    const ListCase cases[] = {
        {"x = MID(s, 3)", "MID VARIABLE 3, VARIABLE 0, NUMBER 3, NUMBER 2147483647\nEND\n"},
        {"x = TRIM(s)", "TRIM VARIABLE 3, VARIABLE 0, LITERAL 0\nEND\n"},
        {"a = WORD_INSTR(s, t)\nx = TCASE(s)",
         "WORD_INSTR NUMERICVAR 0, VARIABLE 0, VARIABLE 1, LITERAL 0\n"
         "TITLECASE VARIABLE 3, VARIABLE 0, NUMBER 0\nEND\n"},
        {"a = VAL(s)", "STRING_TO_INT NUMERICVAR 0, VARIABLE 0, NUMBER 0, NUMBER 10\nEND\n"},
        {"a = INSTRREV(s, t)", "REV_POS_IN_STRING NUMERICVAR 0, VARIABLE 0, VARIABLE 1, NUMBER -1\nEND\n"},
        {"x = LOOKUP(s, T)\nx = LOOKUP(s, T, TOLERATE DIFFS 1)",
         "LOOKUP VARIABLE 3, VARIABLE 0, TABLE 0, TOLERANCE 0\n"
         "LOOKUP VARIABLE 3, VARIABLE 0, TABLE 0, TOLERANCE 1\nEND\n"},
        {"v = LOOKUP_ALL(s, T)\na = ARRAY_LENGTH(v)\nv = ARRAY_SPLIT(s, \",\")",
         "LOOKUP_ALL VECTOR 0, VARIABLE 0, TABLE 0, TOLERANCE 0\n"
         "VECTOR_LENGTH NUMERICVAR 0, VECTOR 0\n"
         "VECTOR_SPLIT VECTOR 0, VARIABLE 0, LITERAL 0\nEND\n"},
        {"a = STRING_COMPARE(s, t, JARO_WINKLER)",
         "STRING_COMPARE NUMERICVAR 0, VARIABLE 0, VARIABLE 1, STRING_COMPARATOR 1\nEND\n"},
        {"x = Func(s & t)",
         "CONCAT_WITH_SPACE VARIABLE 5, VARIABLE 0, VARIABLE 1\nCALL VARIABLE 3, VARIABLE 5, FUNCTION "
         "0\nEND\n"},
    };
    ExpectLists(cases, sizeof cases / sizeof cases[0]);

    // The default title-case mode; a defined name that is a whole number.
    Compiled c = CompileBlock("x = TCASE(s)\na = NUM + 1\nx = NUM", "\\PRE_PARSE {\n",
                              "\\GLOBAL_OPTION DEFAULT_TCASE 3\n\\DEFINE NUM 7\n");
    EXPECT_EQ(0, c.iCode) << c.sExtra;
    // The place where NUM is used decides how it is read: in a sum it is NUMBER 7, while as the
    // value of a string variable it is a literal. TCASE without a mode takes 3 from the global
    // option, where the table above shows 0 for the same call.
    EXPECT_EQ(
        "TITLECASE VARIABLE 3, VARIABLE 0, NUMBER 3\n"
        "ADD NUMERICVAR 0, NUMBER 7, NUMBER 1\n"
        "COPY VARIABLE 3, LITERAL 0\nEND\n",
        c.sCommands);
}

TEST(Expressions, Errors) {
    // Faults in the structure of an expression give the general command line error with a text
    // that names the fault, while operands of a wrong type give a code of their own. SPLIT fills a
    // run of places, so it is accepted only directly after the equals sign, where the target
    // supplies that run. In the same way JOIN needs the places themselves as its first argument
    // and refuses the calculated UCASE(s).
    const ErrorCase cases[] = {
        {"x = LEFT(s)", ERR_GRAMMAR_TOOFEW_PARAMETERS, nullptr},
        {"x = LEFT(s, 2, 3)", ERR_GRAMMAR_TOOMANY_PARAMETERS, nullptr},
        {"x = MID(s, 1, 2, 3)", ERR_GRAMMAR_TOOMANY_PARAMETERS, nullptr},
        {"x = Func(s, t)", ERR_GRAMMAR_TOOMANY_PARAMETERS, nullptr},
        {"x = LEFT s", ERR_GRAMMAR_EXPECTING_PARENTHESES, nullptr},
        {"x = s + SPLIT(s, 2, t)", ERR_GRAMMAR_INVALID_COMMAND_LINE,
         "Function 'SPLIT' can only be used just after equals sign"},
        {"x = s LEN(s)", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Function 'LEN' after operand"},
        {"x = LEN()", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Function with no parameters"},
        {"x = s)", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Invalid closing parenthesis"},
        {"x = v(s)", ERR_GRAMMAR_INVALID_OPERAND_TYPE, "Array requires numeric index"},
        {"x = s(1)", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Open parenthesis cannot follow an operand"},
        {"x = LEFT(, s)", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Comma must follow an operand"},
        {"a = b NOT c", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Unary operator cannot follow an operand. NOT"},
        {"a = * b", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Operator must follow an operand. *"},
        {"a = b AND NOT AND c", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Operator must follow an operand. AND"},
        {"x = s = t", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Comparator in expression not yet supported: '='"},
        {"x = s t", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Consecutive operands. t"},
        {"x = ", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Expecting expression. "},
        {"x = (s", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Invalid expression"},
        {"a = LEN(", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Incomplete expression"},
        {"a = NOT s", ERR_GRAMMAR_INVALID_OPERAND_TYPE, "Expecting numeric or boolean operand after NOT"},
        {"a = -s", ERR_GRAMMAR_INVALID_OPERAND_TYPE, "Expecting numeric operand after unary operator"},
        {"x = LEFT((s, 2))", ERR_GRAMMAR_INVALID_COMMAND_LINE, "Unexpected item before close parenthesis"},
        {"x = JOIN(UCASE(s), 1, t)", ERR_GRAMMAR_INVALID_COMMAND_LINE,
         "Function cannot take calculated value as parameter"},
        {"x = JOIN(a, 1, s)", ERR_GRAMMAR_DONTKNOW_ARRAY_OPERAND, nullptr},
        {"x = LOOKUP(s, t)", ERR_GRAMMAR_DONT_KNOW_TABLE, nullptr},
        {"x = LOOKUP(s, T, 3)", ERR_GRAMMAR_EXPECTING_TOLERATE, nullptr},
        {"a = ARRAY_LENGTH(s)", ERR_GRAMMAR_DONTKNOW_VECTOROPERAND, nullptr},
        {"a = STRING_COMPARE(s, t, 1)", ERR_GRAMMAR_EXPECTING_COMPARATOR, nullptr},
        {"x = UCASE(a)", ERR_GRAMMAR_DONTKNOW_STR_OPERAND, nullptr},
        {"x = LEFT(s, t)", ERR_GRAMMAR_DONTKNOW_NUM_OPERAND, nullptr},
        {"a = b + s", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"a = b * s", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"x = s & a", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"x = s + 1", ERR_GRAMMAR_INVALID_OPERAND_TYPE, nullptr},
        {"SLEEP(s)", ERR_GRAMMAR_DONTKNOW_NUM_OPERAND, nullptr},
    };
    // The extra texts are compared only as prefixes. Where an entry goes on after the full stop,
    // as in "Consecutive operands. t", the word or sign that was refused is checked too.
    ExpectErrors(cases, sizeof cases / sizeof cases[0]);
}

// The extra error text: the compiler's own text, then the file, the line
// number and the line.
TEST(Statements, DecoratedErrorTexts) {
    // The word or text of the compiler comes first and is left out together with its full stop
    // when there is none, as for "  foo = 1". The blanks at the start of a line are kept. In the
    // case with the backslash two lines are joined before compiling: the text shows the joined
    // line, and the number is 34, that of its second part. In the duplicate token case 34 is the
    // line of the second definition.
    const struct {
        const char* sText;  // after the prelude, whose last line is line 31
        int iCode;
        const char* sExtra;
    } cases[] = {
        {"\\PRE_PARSE {\nIF foo = 1", ERR_GRAMMAR_DONTKNOW_OPERAND, "foo. t.grm(33):IF foo = 1"},
        {"\\PRE_PARSE {\n  foo = 1", ERR_GRAMMAR_INVALID_COMMAND_LINE, "t.grm(33):  foo = 1"},
        {"\\PRE_PARSE {\nx = s t", ERR_GRAMMAR_INVALID_COMMAND_LINE,
         "Consecutive operands. t. t.grm(33):x = s t"},
        {"\\PRE_PARSE {\nIF a =< 1", ERR_GRAMMAR_INVALID_OPERATOR, "=<. t.grm(33):IF a =< 1"},
        {"\\PRE_PARSE {\nn = LEN(s) & \\\nx", ERR_GRAMMAR_INVALID_OPERAND_TYPE, "t.grm(34):n = LEN(s) & x"},
        {"\\GRAMMAR\nK: TABLE Nope", ERR_GRAMMAR_DONT_KNOW_TABLE, "Nope. t.grm(33):K: TABLE Nope"},
        {"\\GRAMMAR\nK: WORD\nK: WORD", ERR_GRAMMAR_DUP_TOKENDEF, "K. t.grm(34):K: WORD"},
        {"\\TABLE T\nA  B", ERR_GRAMMAR_DOUBLE_SPACING, "A  B. t.grm(33):A  B"},
    };
    for (const auto& c : cases) {
        CGrammar g;
        // No closing brace is added, because the error stops the reading before the end of the
        // block matters.
        GrammarResult r = ReadGrammarString(g, std::string(kPrelude) + c.sText + "\n");
        EXPECT_EQ(c.iCode, r.iCode) << c.sText;
        // The whole text is compared here, not just its start, so any change to the form of the
        // file, line number or line part fails this check.
        EXPECT_EQ(c.sExtra, r.sExtra) << c.sText;
    }
}

}  // namespace
