// The grammar loader (read, sub-grammars, initialise and finalise) and the
// commands that reach sub-grammars and the token found.

#include "standardiser/engine/EngineTestSupport.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

// Appends "block: G = text; END" to a loaded grammar and returns its start.
int AppendCopyToGlobal(CGrammar& g, const wchar_t* text) {
  g.vLiterals.push_back(g.AddToStringList_NoDupeCheck(text));
  Command c;
  c.iType = COPY;
  c.aOperands[0] = Operand(Operand::GLOBALVAR, 0);
  c.aOperands[1] = Operand(Operand::LITERAL, static_cast<int>(g.vLiterals.size()) - 1);
  g.vCommands.push_back(c);
  Command end;
  end.iType = END;
  g.vCommands.push_back(end);
  return static_cast<int>(g.vCommands.size()) - 2;
}

TEST(GrammarLoader, HeaderReadHoldsOnlyTheHeader) {
  std::string dir = EngineScratchDir("loader_header");
  EngineWriteFile(dir + "/h.grm", "\\OUTPUT_FIELDS DELIMITED \"|\"\n10 A\n5 B\n\\VARIABLES\nv\n");
  GrammarLoader loader;
  ASSERT_EQ(loader.ReadGrammar((dir + "/h.grm").c_str(), CGrammar::kHeaderRead, 0, true), 0);
  EXPECT_EQ(loader.GetGrammar().vOutputFields.size(), 2u);
  EXPECT_TRUE(loader.GetGrammar().vVariables.empty());
  EXPECT_FALSE(loader.bInitialised);
  EXPECT_EQ(loader.Checksum(), 0u);

  // With the listing flag the header is listed, whether the read stops at
  // the next section or at the end of the file.
  EngineWriteFile(dir + "/only.grm", "\\OUTPUT_FIELDS\n10 ONLYFIELD\n");
  for (const char* name : {"/h.grm", "/only.grm"}) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(loader.ReadGrammar((dir + name).c_str(), CGrammar::kHeaderRead, 0x100, true), 0) << name;
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("OUTPUT FIELDS"), std::string::npos) << name << ": " << printed;
  }
}

TEST(GrammarLoader, ReadFailureKeepsTheDetail) {
  std::string dir = EngineScratchDir("loader_fail");
  EngineWriteFile(dir + "/bad.grm", "\\VARIABLES\nx\nx\n");
  GrammarLoader loader;
  EXPECT_EQ(loader.ReadGrammar((dir + "/bad.grm").c_str(), CGrammar::kFullRead, 0, true),
            ERR_GRAMMAR_DUPLICATE_VARIABLE);
  char extra[256];
  loader.GetExtraErrorInfo(extra, 255);
  EXPECT_NE(std::string(extra).find("bad.grm"), std::string::npos) << extra;
  EXPECT_TRUE(loader.GetGrammar().vVariables.empty());
  EXPECT_EQ(loader.ReadGrammar((dir + "/missing.grm").c_str(), CGrammar::kFullRead, 0, true),
            ERR_OPEN_GRAMMAR_FILE);
}

TEST(GrammarLoader, InitialiseSetsGlobalsAndFinaliseRunsOnce) {
  std::string dir = EngineScratchDir("loader_init");
  EngineWriteFile(dir + "/g.grm", "\\OUTPUT_FIELDS\n10 A\n\\GLOBAL_VARIABLES\n3 G\n\\VARIABLES\nv\n");
  GrammarLoader loader;
  ASSERT_EQ(loader.ReadGrammar((dir + "/g.grm").c_str(), CGrammar::kFullRead, 0, true), 0);
  EXPECT_TRUE(loader.bInitialised);  // no initialise block
  ASSERT_EQ(loader.oGlobalInfo.vGlobalValues.size(), 1u);
  EXPECT_STREQ(loader.oGlobalInfo.vGlobalValues[0].data(), L"");

  // An initialise block that writes the global (cut to its size of 3).
  loader.oGrammar.iInitialiseStart = AppendCopyToGlobal(loader.oGrammar, L"HELLO");
  loader.bInitialised = false;
  ASSERT_EQ(loader.RunInitialiseCommand(), 0);
  EXPECT_STREQ(loader.oGlobalInfo.vGlobalValues[0].data(), L"HEL");
  // Every instance made later sees it.
  CGrammar& g = loader.oGrammar;
  Command read;
  read.iType = COPY;
  read.aOperands[0] = Operand(Operand::VARIABLE, 0);
  read.aOperands[1] = Operand(Operand::GLOBALVAR, 0);
  g.vCommands.push_back(read);
  Command end;
  end.iType = END;
  g.vCommands.push_back(end);
  CStan stan(loader.GetFullGrammar());
  ASSERT_EQ(stan.Execute(static_cast<int>(g.vCommands.size()) - 2, nullptr, nullptr), 0);
  EXPECT_EQ(stan.vVariables[0], L"HEL");

  // A finalise block that fails: its code comes back from the first close
  // only, with the instance's error text (empty here) in the loader.
  Command bad;
  bad.iType = COPY;
  bad.aOperands[0] = Operand(Operand::VARIABLE, 99);
  bad.aOperands[1] = Operand(Operand::GLOBALVAR, 0);
  g.vCommands.push_back(bad);
  g.vCommands.push_back(end);
  g.iFinaliseStart = static_cast<int>(g.vCommands.size()) - 2;
  EXPECT_EQ(loader.Close_(), ERR_SYS_DONTKNOW_OPERAND);
  EXPECT_EQ(loader.Close_(), 0);
  EXPECT_TRUE(loader.GetGrammar().vOutputFields.empty());
}

TEST(GrammarLoader, MissingSubGrammarFailsTheLoad) {
  GrammarLoader loader;
  const char text[] = "\\OUTPUT_FIELDS\n10 A\n\\SUB_GRAMMARS\nS missing_sub.grm\n";
  EXPECT_EQ(loader.ReadGrammarText("/nowhere/t.grm", text, sizeof text - 1, CGrammar::kFullRead, 0),
            ERR_OPEN_GRAMMAR_FILE);
  EXPECT_EQ(loader.oGrammar.vSubGrammars.size(), 1u);
  EXPECT_EQ(loader.oGrammar.vSubGrammars[0].pLoader, nullptr);
  EXPECT_EQ(loader.Close_(), 0);

  // The sub-grammars loaded before the one that fails stay loaded until
  // the loader is closed.
  std::string dir = EngineScratchDir("loader_subs");
  EngineWriteFile(dir + "/first.grm", "\\OUTPUT_FIELDS\n2 X\n");
  EngineWriteFile(dir + "/main.grm",
                  "\\OUTPUT_FIELDS\n10 A\n\\SUB_GRAMMARS\nF first.grm\nM missing_sub.grm\n");
  EXPECT_EQ(loader.ReadGrammar((dir + "/main.grm").c_str(), CGrammar::kFullRead, 0, true), ERR_OPEN_GRAMMAR_FILE);
  ASSERT_EQ(loader.oGrammar.vSubGrammars.size(), 2u);
  ASSERT_NE(loader.oGrammar.vSubGrammars[0].pLoader, nullptr);
  EXPECT_EQ(loader.oGrammar.vSubGrammars[0].pLoader->GetGrammar().vOutputFields.size(), 1u);
  EXPECT_EQ(loader.oGrammar.vSubGrammars[1].pLoader, nullptr);
  EXPECT_EQ(loader.Close_(), 0);
  EXPECT_TRUE(loader.oGrammar.vSubGrammars.empty());

  // A run whose sub-grammar call fails leaves the sub-instance's text.
  TestGrammar t;
  t.g.vSubGrammars.resize(1);
  int v = t.Var("v");
  t.Cmd(SUB_GRAMMAR_CALL, Op(Operand::VARIABLE_ARRAY, v), t.Lit(L"x"), Num(1), Op(Operand::FUNCTION, 0));
  t.End();
  auto stan = t.Stan();
  EXPECT_EQ(stan->Execute(0, nullptr, nullptr), ERR_GRAMMAR_NOT_OPEN);
  EXPECT_STREQ(stan->sErrorText, "Sub-grammar not loaded");
}

TEST(GrammarLoader, LibrariesWithoutServicesFailWhenRequired) {
  GrammarLoader loader;
  loader.oGrammar.iReadFlag = CGrammar::kFullRead;
  loader.oGrammar.vLibrarySections.resize(1);
  std::strcpy(loader.oGrammar.vLibrarySections[0].sLibraryName, "mylib");
  EXPECT_EQ(loader.LoadDlls("/tmp/"), ERR_FUNCTIONALITY_NOTSUPPORTED);
  loader.oGrammar.vLibrarySections[0].bFailOnLoadError = false;
  EXPECT_EQ(loader.LoadDlls("/tmp/"), 0);
}

// ---- Sub-grammars ----------------------------------------------------------

// A sub-grammar file of three fixed fields (2, 5, 2) filled from the input's
// words, and a main grammar that names it.
struct SubGrammarFiles {
  std::string dir;
  explicit SubGrammarFiles(const std::string& name, const std::string& format) {
    dir = EngineScratchDir(name);
    EngineWriteFile(dir + "/sub.grm", "\\OUTPUT_FIELDS " + format + "\n2 A\n5 B\n2 C\n");
    EngineWriteFile(dir + "/main.grm", "\\OUTPUT_FIELDS\n10 X\n\\SUB_GRAMMARS\nSUB sub.grm\n");
  }
};

// Gives the loaded sub-grammar a post-parse block: A = "12", B = "SMITH", C = "ST".
void FillSubGrammar(CGrammar& g) {
  const wchar_t* values[] = {L"12", L"SMITH", L"ST"};
  g.vPostParse.push_back(static_cast<unsigned>(g.vCommands.size()));
  for (int i = 0; i < 3; ++i) {
    g.vLiterals.push_back(g.AddToStringList_NoDupeCheck(values[i]));
    Command c;
    c.iType = COPY;
    c.aOperands[0] = Operand(Operand::OUTPUTFIELD, i);
    c.aOperands[1] = Operand(Operand::LITERAL, static_cast<int>(g.vLiterals.size()) - 1);
    g.vCommands.push_back(c);
  }
  Command end;
  end.iType = END;
  g.vCommands.push_back(end);
}

// Declares string variables v0 to v<count - 1> without a size.
void AddVariables(CGrammar& g, int count) {
  for (int i = 0; i < count; ++i) {
    VariableDef v{};
    std::snprintf(v.sName, sizeof v.sName, "v%d", i);
    g.vVariables.push_back(v);
  }
}

// Appends "array = SUB(text, count)" to the main grammar; returns its start.
int AppendSubCall(CGrammar& g, CommandType type, Operand destination, int count) {
  g.vLiterals.push_back(g.AddToStringList_NoDupeCheck(L"anything"));
  Command c;
  c.iType = type;
  c.aOperands[0] = destination;
  c.aOperands[1] = Operand(Operand::LITERAL, static_cast<int>(g.vLiterals.size()) - 1);
  c.aOperands[2] = Operand(Operand::NUMBER, count);
  c.aOperands[3] = Operand(Operand::FUNCTION, 0);
  g.vCommands.push_back(c);
  Command end;
  end.iType = END;
  g.vCommands.push_back(end);
  return static_cast<int>(g.vCommands.size()) - 2;
}

TEST(SubGrammar, FixedWidthOutputSpreadsOverVariables) {
  SubGrammarFiles files("sub_fixed", "");
  GrammarLoader loader;
  ASSERT_EQ(loader.ReadGrammar((files.dir + "/main.grm").c_str(), CGrammar::kFullRead, 0, true), 0);
  GrammarLoader* sub = loader.oGrammar.vSubGrammars[0].pLoader;
  ASSERT_NE(sub, nullptr);
  FillSubGrammar(sub->oGrammar);
  CGrammar& g = loader.oGrammar;
  for (int i = 0; i < 5; ++i) {
    VariableDef v{};
    std::snprintf(v.sName, sizeof v.sName, "v%d", i);
    v.iSize = i == 1 ? 3 : 0;
    g.vVariables.push_back(v);
  }
  int all = AppendSubCall(g, SUB_GRAMMAR_CALL, Operand(Operand::VARIABLE_ARRAY, 0), 0);
  int five = AppendSubCall(g, SUB_GRAMMAR_CALL, Operand(Operand::VARIABLE_ARRAY, 0), 5);
  CStan stan(loader.GetFullGrammar());
  for (auto& v : stan.vVariables) v = L"old";
  ASSERT_EQ(stan.Execute(all, nullptr, nullptr), 0);
  EXPECT_EQ(stan.vVariables, (std::vector<std::wstring>{L"12", L"SMI", L"ST", L"old", L"old"}));
  ASSERT_EQ(stan.Execute(five, nullptr, nullptr), 0);
  EXPECT_EQ(stan.vVariables, (std::vector<std::wstring>{L"12", L"SMI", L"ST", L"", L""}));

  VariableDef vec{};
  std::strcpy(vec.sName, "vec");
  g.vVectorVariables.push_back(vec);
  int intoVector = AppendSubCall(g, SUB_GRAMMAR_CALL_VECTOR, Operand(Operand::VECTOR, 0), 0);
  CStan withVector(loader.GetFullGrammar());
  ASSERT_EQ(withVector.Execute(intoVector, nullptr, nullptr), 0);
  EXPECT_EQ(withVector.vVectorVariables[0], (std::vector<std::wstring>{L"12", L"SMITH", L"ST"}));
  EXPECT_EQ(loader.Close_(), 0);
}

TEST(SubGrammar, DelimitedXmlAndQualifiedOutputs) {
  struct Case {
    const char* format;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"DELIMITED \",\"", 0, ""},
      {"DELIMITED \",\" \"'\"", ERR_GRAMMAR_NOT_SUPPORTED, "Quoted Sub-Grammar output"},
      {"XML", ERR_GRAMMAR_NOT_SUPPORTED, "Sub-Grammar XML output format"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SubGrammarFiles files("sub_format" + std::to_string(n++), c.format);
    GrammarLoader loader;
    int rc = loader.ReadGrammar((files.dir + "/main.grm").c_str(), CGrammar::kFullRead, 0, true);
    if (rc) {
      char extra[256];
      loader.GetExtraErrorInfo(extra, 255);
      ADD_FAILURE() << c.format << ": " << rc << " " << extra;
      continue;
    }
    FillSubGrammar(loader.oGrammar.vSubGrammars[0].pLoader->oGrammar);
    CGrammar& g = loader.oGrammar;
    AddVariables(g, 3);
    int call = AppendSubCall(g, SUB_GRAMMAR_CALL, Operand(Operand::VARIABLE_ARRAY, 0), 0);
    CStan stan(loader.GetFullGrammar());
    EXPECT_EQ(stan.Execute(call, nullptr, nullptr), c.code) << c.format;
    EXPECT_STREQ(stan.sErrorText, c.text);
    if (c.code == 0) {
      EXPECT_EQ(stan.vVariables, (std::vector<std::wstring>{L"12", L"SMITH", L"ST"}));
    }
    // A zero delimiter set on the sub-instance's own copy of the format.
    if (c.code == 0) {
      stan.vSubGrammars[0]->oOutputFormat.cDelimiter = 0;
      EXPECT_EQ(stan.Execute(call, nullptr, nullptr), ERR_SYS_SWITCH);
      EXPECT_STREQ(stan.sErrorText, "Zero delimited output");
      stan.vSubGrammars[0]->oOutputFormat.iType = 3;
      EXPECT_EQ(stan.Execute(call, nullptr, nullptr), ERR_SYS_SWITCH);
      EXPECT_STREQ(stan.sErrorText, "Sub-Grammar unknown output format");
    }
  }
}

TEST(SubGrammar, DelimitedValuesArriveAsTheRecordCarriesThem) {
  SubGrammarFiles files("sub_delimited_values", "DELIMITED \",\"");
  GrammarLoader loader;
  ASSERT_EQ(loader.ReadGrammar((files.dir + "/main.grm").c_str(), CGrammar::kFullRead, 0, true), 0);
  CGrammar& sub = loader.oGrammar.vSubGrammars[0].pLoader->oGrammar;
  FillSubGrammar(sub);
  // B holds the delimiter.
  sub.vLiterals[sub.vLiterals.size() - 2] = sub.AddToStringList_NoDupeCheck(L"AB,CD");
  CGrammar& g = loader.oGrammar;
  AddVariables(g, 4);
  int four = AppendSubCall(g, SUB_GRAMMAR_CALL, Operand(Operand::VARIABLE_ARRAY, 0), 4);
  int two = AppendSubCall(g, SUB_GRAMMAR_CALL, Operand(Operand::VARIABLE_ARRAY, 0), 2);
  CStan stan(loader.GetFullGrammar());
  stan.vVariables.assign(4, L"old");
  ASSERT_EQ(stan.Execute(four, nullptr, nullptr), 0);
  EXPECT_EQ(stan.vVariables, (std::vector<std::wstring>{L"12", L"AB CD", L"ST", L""}));
  stan.vVariables.assign(4, L"old");
  ASSERT_EQ(stan.Execute(two, nullptr, nullptr), 0);
  EXPECT_EQ(stan.vVariables, (std::vector<std::wstring>{L"12", L"AB CD", L"old", L"old"}));
  EXPECT_EQ(loader.Close_(), 0);
}

TEST(SubGrammar, SetParameterReachesTheSubInstance) {
  SubGrammarFiles files("sub_param", "");
  GrammarLoader loader;
  ASSERT_EQ(loader.ReadGrammar((files.dir + "/main.grm").c_str(), CGrammar::kFullRead, 0, true), 0);
  CGrammar& sub = loader.oGrammar.vSubGrammars[0].pLoader->oGrammar;
  VariableDef v{};
  std::strcpy(v.sName, "p");
  sub.vVariables.push_back(v);
  ParameterDef p{};
  std::strcpy(p.sName, "Mode");
  p.iVariable = 0;
  sub.vParameters.push_back(p);
  CGrammar& g = loader.oGrammar;
  g.vLiterals.push_back(g.AddToStringList_NoDupeCheck(L"MODE"));
  g.vLiterals.push_back(g.AddToStringList_NoDupeCheck(L"fast"));
  Command c;
  c.iType = SET_PARAMETER;
  c.aOperands[0] = Operand(Operand::SUB_GRAMMAR, 0);
  c.aOperands[1] = Operand(Operand::LITERAL, 0);
  c.aOperands[2] = Operand(Operand::LITERAL, 1);
  g.vCommands.push_back(c);
  Command end;
  end.iType = END;
  g.vCommands.push_back(end);
  CStan stan(loader.GetFullGrammar());
  ASSERT_EQ(stan.Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(stan.vSubGrammars[0]->vParameterValues[0], L"fast");
}

// ---- Token inputs ----------------------------------------------------------

struct FoundToken {
  TestGrammar t;
  std::unique_ptr<CStan> stan;
  CStan::TokenFound found{};
  CStan::TokenFound subs[3]{};
  FoundToken(const std::wstring& input, std::initializer_list<std::pair<int, int>> places) {
    t.Token("A", TokenDef::kWord);
    TokenDef& d = t.Token("C", TokenDef::kComposed);
    d.vSubTokens.assign(places.size(), t.Sub("A"));
    stan = t.Stan();
    stan->sInput = input;
    found.iDefinition = 1;
    int i = 0;
    for (auto [start, length] : places) {
      subs[i].iStart = start;
      subs[i].iLength = length;
      found.apSubTokens[i] = start >= 0 ? &subs[i] : nullptr;
      ++i;
    }
  }
};

TEST(TokenInputs, SubInputBySubTokenNumber) {
  FoundToken f(L"12 SMITH ST", {{0, 2}, {3, 5}, {9, 2}});
  EXPECT_EQ(f.stan->SubInput(&f.found, 1, 2), L" SMITH");
  EXPECT_EQ(f.stan->SubInput(&f.found, -1, 2), L"12 SMITH");
  EXPECT_EQ(f.stan->SubInput(&f.found, 2, -3), L" ");
  EXPECT_EQ(f.stan->SubInput(&f.found, 0, -2), L"12 ");
  EXPECT_EQ(f.stan->SubInput(&f.found, 3, 20), L"");
  EXPECT_EQ(f.stan->SubInput(nullptr, 0, 3), L"");
  EXPECT_EQ(f.stan->SubInput(&f.found, INT_MIN, INT_MIN), L"");
  FoundToken missing(L"12 SMITH ST", {{0, 2}, {-1, 0}, {9, 2}});
  EXPECT_EQ(missing.stan->SubInput(&missing.found, 2, 3), L"ST");
}

TEST(TokenInputs, OrderPositionAndLength) {
  FoundToken f(L"AB CDEF", {{5, 2}, {0, 2}});
  EXPECT_EQ(f.stan->OrderFound(&f.found, 1), 2);
  EXPECT_EQ(f.stan->OrderFound(&f.found, 2), 1);
  EXPECT_EQ(f.stan->OrderFound(&f.found, 3), 0);
  EXPECT_EQ(f.stan->SubInputFound(&f.found, 1, 2), L" CDEF");

  // TOKEN_POSITION and TOKEN_LENGTH through the interpreter.
  int p0 = f.t.NumVar("p0"), p1 = f.t.NumVar("p1"), l1 = f.t.NumVar("l1");
  int start = f.t.Cmd(TOKEN_POSITION, Op(Operand::NUMERICVAR, p0), Num(0));
  f.t.Cmd(TOKEN_POSITION, Op(Operand::NUMERICVAR, p1), Num(1));
  f.t.Cmd(TOKEN_LENGTH, Op(Operand::NUMERICVAR, l1), Num(2));
  f.t.End();
  auto stan = f.t.Stan();
  stan->sInput = f.stan->sInput;
  ASSERT_EQ(stan->Execute(start, &f.found, nullptr), 0);
  EXPECT_EQ(stan->vNumericVariables[p0], 0);
  EXPECT_EQ(stan->vNumericVariables[p1], 6);
  EXPECT_EQ(stan->vNumericVariables[l1], 2);
  stan->vNumericVariables[p1] = 9;
  ASSERT_EQ(stan->Execute(start, nullptr, nullptr), 0);  // a parse block has no token
  EXPECT_EQ(stan->vNumericVariables[p1], 0);

  FoundToken missing(L"AB", {{0, 2}, {-1, 0}});
  EXPECT_EQ(missing.stan->OrderFound(&missing.found, 2), 0);
}

}  // namespace
