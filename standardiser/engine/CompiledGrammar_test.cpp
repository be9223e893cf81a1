// Grammars compiled from their text and run by the engine: statements,
// loops, subroutines, sub-grammars, token actions and the initialise and
// finalise blocks.

#include "standardiser/engine/EngineTestSupport.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

// Compiles the grammar text as dir/name and returns the loader's code.
int Load(GrammarLoader& loader, const std::string& dir, const std::string& name, const std::string& text,
         std::string* extra = nullptr) {
  // The text goes through a real file because ReadGrammar takes a path, and a grammar that names a
  // sub-grammar needs that other file written before this call.
  EngineWriteFile(dir + "/" + name, text);
  int rc = loader.ReadGrammar((dir + "/" + name).c_str(), CGrammar::kFullRead, 0, true);
  char buffer[256];
  // Fetched after every read, failed or not, so that a failing ASSERT_EQ can print the reason
  // along with the code.
  loader.GetExtraErrorInfo(buffer, 255);
  if (extra) *extra = buffer;
  return rc;
}

std::wstring RunGrammar(GrammarLoader& loader, const std::wstring& input, int* code = nullptr) {
  // Each call runs on a new CStan over the loader's grammar, so the loader has to stay loaded for
  // the whole call. What carries over from one run to the next can only come through the loader.
  CStan stan(loader.GetFullGrammar());
  std::wstring out;
  int rc = stan.Standardise(nullptr, input.c_str(), 0, &out);
  if (code) *code = rc;
  return out;
}

TEST(CompiledGrammar, LoopsConditionsAndSubroutines) {
  std::string dir = EngineScratchDir("compiled_loops");
  GrammarLoader loader;
  std::string extra;
  // ASSERT rather than EXPECT, since running a grammar that did not load would tell nothing. The
  // extra text is read only on failure, by which time Load has filled it.
  ASSERT_EQ(Load(loader, dir, "loops.grm",
                 "\\OUTPUT_FIELDS DELIMITED \"|\"\n"
                 "20 SUM\n20 EVENS\n20 WORDS\n20 CALLED\n20 JOINED\n"
                 "\\VARIABLES\ns\nt\nw1\nw2\nw3\nv()\n"
                 "\\NUMERIC_VARIABLES\ni\nn\nk\nm\n"
                 "\\SUBROUTINE Twice(x, y NUMERIC, z)\n{\n"
                 "  x = z + z\n"
                 "  IF y > 2\n    x = x + \"!\"\n  END IF\n"
                 "}\n"
                 "\\PRE_PARSE {\n"
                 "  n = 0\n"
                 "  FOR i = 1 TO 10\n    IF i = 9\n      BREAK\n    END IF\n    n = n + i\n  NEXT\n"
                 "  SUM = STR(n)\n"
                 "  k = 0\n  s = \"\"\n"
                 "  WHILE k < 6\n    k = k + 1\n    m = k % 2\n    IF m = 1\n      CONTINUE\n    END IF\n"
                 "    s = s & STR(k)\n  WEND\n"
                 "  EVENS = s\n"
                 "  v = ARRAY_SPLIT(INPUT, \" \")\n"
                 "  t = \"\"\n"
                 "  FOR_EACH s IN v\n    t = t + LEFT(s, 1)\n  NEXT\n"
                 "  WORDS = t + STR(ARRAY_LENGTH(v))\n"
                 "  Twice(t, 3, \"ab\")\n"
                 "  CALLED = t\n"
                 "  w1 = SPLIT(INPUT, 3, \" \")\n"
                 "  JOINED = JOIN(w1, 3, \"+\")\n"
                 "}\n",
                 &extra),
            0)
      << extra;
  // SUM is 1 to 8, as BREAK leaves before 9 is added. EVENS skips odd k through CONTINUE, and &
  // puts a space between parts but none after an empty s. Twice writes to the caller's t through
  // x: "ab" doubled, then "!" because 3 > 2. SPLIT fills w1 and the two variables declared after
  // it, so the order of w1, w2, w3 matters; "delta" does not reach JOINED.
  EXPECT_EQ(RunGrammar(loader, L"alpha beta gamma delta"), L"36|2 4 6|abgd4|abab!|alpha+beta+gamma");
}

TEST(CompiledGrammar, InitialiseFinaliseAndGlobals) {
  std::string dir = EngineScratchDir("compiled_init");
  GrammarLoader loader;
  std::string extra;
  ASSERT_EQ(Load(loader, dir, "init.grm",
                 "\\OUTPUT_FIELDS DELIMITED \"|\"\n10 A\n"
                 "\\GLOBAL_VARIABLES\n3 G\n"
                 "\\INITIALISE {\n  G = \"HELLO\"\n}\n"
                 "\\FINALISE {\n  DEBUGOUT G\n}\n"
                 "\\POST_PARSE {\n  A = G + INPUT\n}\n",
                 &extra),
            0)
      << extra;
  EXPECT_TRUE(loader.bInitialised);
  // G is 3 characters wide, so "HELLO" was cut to "HEL" when the load ran the initialise block;
  // the run sees that stored value.
  EXPECT_EQ(RunGrammar(loader, L"x"), L"HELx");
  EXPECT_NE(loader.Checksum(), 0u);
  // Reading again finalises the first load; closing finalises the second,
  // and a second close runs nothing.
  testing::internal::CaptureStdout();
  EXPECT_EQ(loader.ReadGrammar((dir + "/init.grm").c_str(), CGrammar::kFullRead, 0, true), 0);
  EXPECT_EQ(loader.Close_(), 0);
  EXPECT_EQ(loader.Close_(), 0);
  std::string printed = testing::internal::GetCapturedStdout();
  // The 9 is the line of DEBUGOUT in init.grm, so adding or removing a line above it in the
  // grammar text changes this expectation.
  EXPECT_EQ(printed, "init.grm (9): HEL\ninit.grm (9): HEL\n");

  // An initialise block that fails fails the load with the instance's text.
  GrammarLoader failing;
  // The sub-grammar's XML output is what makes the call in the initialise block fail.
  EngineWriteFile(dir + "/sub.grm", "\\OUTPUT_FIELDS XML\n2 X\n");
  EXPECT_EQ(Load(failing, dir, "initfail.grm",
                 "\\OUTPUT_FIELDS\n10 A\n\\SUB_GRAMMARS\nSUB sub.grm\n\\VARIABLES\nr\n"
                 "\\INITIALISE {\n  r = SUB(\"x\")\n}\n",
                 &extra),
            ERR_GRAMMAR_NOT_SUPPORTED);
  EXPECT_EQ(extra, "Sub-Grammar XML output format");
  // Closing after a failed load still returns 0.
  EXPECT_EQ(failing.Close_(), 0);
}

TEST(CompiledGrammar, SubGrammarCallsFromStatements) {
  std::string dir = EngineScratchDir("compiled_sub");
  EngineWriteFile(dir + "/words.grm",
                  "\\OUTPUT_FIELDS\n3 FIRST\n10 REST\n"
                  "\\GRAMMAR\nW: WORD\nAll: W(FIRST) W(REST)\n");
  GrammarLoader loader;
  std::string extra;
  ASSERT_EQ(Load(loader, dir, "main.grm",
                 "\\OUTPUT_FIELDS DELIMITED \"|\"\n10 A\n10 B\n10 C\n"
                 "\\SUB_GRAMMARS\nWORDS words.grm\n"
                 "\\VARIABLES\nx\n2 y\nvec()\n"
                 "\\POST_PARSE {\n"
                 "  x = WORDS(INPUT)\n"
                 "  A = x\n  B = y\n"
                 "  vec = WORDS(INPUT)\n"
                 "  C = ARRAY_JOIN(vec, \",\")\n"
                 "}\n",
                 &extra),
            0)
      << extra;
  // One call fills x and then y, the variable declared after it. FIRST is 3 wide, giving "HIG",
  // and y is 2 wide, cutting "STREET" to "ST". The array elements have no such width, so vec keeps
  // "STREET" whole.
  EXPECT_EQ(RunGrammar(loader, L"HIGHLAND STREET"), L"HIG|ST|HIG,STREET");
}

TEST(CompiledGrammar, TokenActionsAndSubInputs) {
  std::string dir = EngineScratchDir("compiled_tokens");
  GrammarLoader loader;
  std::string extra;
  ASSERT_EQ(Load(loader, dir, "tokens.grm",
                 "\\OUTPUT_FIELDS DELIMITED \"|\"\n10 NUM\n10 NAME\n10 BETWEEN\n5 POS\n5 ORDER\n"
                 "\\TABLE types CASE_INSENSITIVE\nSTREET=ST\nROAD=RD\n"
                 "\\GRAMMAR\n"
                 "Num: NUMBER\n"
                 "Name: WORD\n"
                 "{\n  NAME = LCASE(NAME)\n}\n"
                 "Type: TABLE types\n"
                 "Addr:$ Num(NUM) Name(NAME) Type $\n"
                 "{\n  BETWEEN = SUB_INPUT(1, -3)\n  POS = STR(TOKEN_POSITION(3))\n"
                 "  ORDER = STR(ORDER_FOUND(2))\n}\n",
                 &extra),
            0)
      << extra;
  // The $ anchors are not counted as tokens, so token 3 is "road", starting at position 9 counted
  // from 1. SUB_INPUT(1, -3) gives the input between tokens 1 and 3, with its spaces and capitals,
  // although NAME was lower-cased.
  EXPECT_EQ(RunGrammar(loader, L"12 HIGH road"), L"12|high| HIGH |9|2");
  // LANE is not in the table, so the rule fails as a whole: even NUM stays empty, leaving only the
  // four delimiters between five fields.
  EXPECT_EQ(RunGrammar(loader, L"12 HIGH LANE"), L"||||");
}

}  // namespace
