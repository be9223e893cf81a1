#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarTestSupport.h"

namespace {

// Reads the text without ending the read, so that the definitions stay.
struct OpenRead {
  CGrammar grammar;
  GrammarReader reader{grammar};
  int iCode = 0;
  explicit OpenRead(const std::string& text) {
    reader.BeginRead(1, 0);
    iCode = reader.ReadGrammarText("p.grm", text.data(), text.size());
  }
  const std::string* Define(const char* name) const {
    for (const StringString& d : reader.vDefines)
      if (d.sName == name) return &d.sValue;
    return nullptr;
  }
  const std::string* Substitution(const char* name) const {
    for (const StringString& d : reader.vSubstitutions)
      if (d.sName == name) return &d.sValue;
    return nullptr;
  }
};

TEST(Preprocessor, Definitions) {
  struct Case {
    const char* text;
    int code;
    const char* name;
    const char* value;  // null: not defined
    const char* extraStart;
  } cases[] = {
      {"\\DEFINE A x", 0, "A", "x", ""},
      {"\\DEFINE A x\n\\DEFINE B [A]y", 0, "B", "xy", ""},
      {"\\DEFINE A x\n\\DEFINE D [A]", 0, "D", "x", ""},
      {"\\DEFINE A x\n\\DEFINE C \"p\"[A]", 0, "C", "\"px\"", ""},
      {"\\DEFINE A a\"b\n\\DEFINE R [A]\"q\"", 0, "R", "\"a\\\"bq\"", ""},
      {"\\DEFINE A x\n\\DEFINE Q \"[A]\"", 0, "Q", "\"[A]\"", ""},
      {"\\DEFINE2 S sub\n\\DEFINE T <[S]>", 0, "T", "<sub>", ""},
      {"\\DEFINE A x\n\\DEFINE U [A", 0, "U", "[A", ""},
      {"\\DEFINE E [Z]", ERR_GRAMMAR_DONTKNOW_DEFINE, "E", nullptr, "Z. p.grm(1):"},
      {"\\DEFINE V value   # comment", 0, "V", "value", ""},
      {"\\DEFINE V \"a # b\" # c", 0, "V", "\"a # b\"", ""},
      {"\\DEFINE V \"a\\\" # b\"", 0, "V", "\"a\\\" # b\"", ""},
      {"\\DEFINE EMPTY", 0, "EMPTY", "", ""},
      {"\\DEFINE", ERR_GRAMMAR_PRE_MISSING_NAME, "", nullptr, "p.grm(1):\\DEFINE"},
      {"\\DEFINE A 1\n\\DEFINE A 2", 0, "A", "2", ""},
      {"\\DEFINE A 1\n\\UNDEF A", 0, "A", nullptr, ""},
      {"\\UNDEF", ERR_GRAMMAR_PRE_MISSING_NAME, "", nullptr, ""},
      {"\\UNDEF A junk", ERR_GRAMMAR_SYNTAX_ERROR, "", nullptr, ""},
      {"\\IF DEF NO\n\\DEFINE A 1\n\\ENDIF", 0, "A", nullptr, ""},
  };
  for (const Case& c : cases) {
    OpenRead r(c.text);
    EXPECT_EQ(c.code, r.iCode) << c.text;
    const std::string* value = r.Define(c.name);
    if (c.value) {
      ASSERT_TRUE(value) << c.text;
      EXPECT_EQ(c.value, *value) << c.text;
    } else {
      EXPECT_FALSE(value) << c.text;
    }
    EXPECT_EQ(0u, std::string(r.reader.sExtraInfo).find(c.extraStart)) << r.reader.sExtraInfo;
  }

  // "\DEFINE2" after "\DEFINE" moves the name to the substitutions; "\IFDEF"
  // still sees it.
  OpenRead moved("\\DEFINE A 1\n\\DEFINE2 A 2\n\\IFDEF A\n\\DESCRIPTION\nseen\n\\ENDIF\n");
  ASSERT_EQ(0, moved.iCode);
  EXPECT_FALSE(moved.Define("A"));
  ASSERT_TRUE(moved.Substitution("A"));
  EXPECT_EQ("2", *moved.Substitution("A"));
  EXPECT_STREQ("seen", moved.grammar.sDescription);
}

TEST(Preprocessor, Substitutions) {
  struct Case {
    const char* text;
    int code;
    const char* description;
  } cases[] = {
      {"\\DEFINE2 NAME value\n\\DESCRIPTION\nX=NAME NAMES \"NAME\" _NAME NAME", 0,
       "X=value NAMES \"NAME\" _NAME value"},
      {"\\DEFINE2 N v\n\\DESCRIPTION\n\"a\\\"N\" N", 0, "\"a\\\"N\" v"},
      {"\\DEFINE2 A B\n\\DEFINE2 B C\n\\DESCRIPTION\nA", 0, "C"},
      {"\\DEFINE2 A AA\n\\DESCRIPTION\nA A", 0, "AA AA"},
      {"\\DEFINE N v\n\\DESCRIPTION\nN", 0, "N"},
      {"\\DEFINE2 D DESCRIPTION\n\\D\nd", 0, "d"},
  };
  for (const Case& c : cases) {
    CGrammar g;
    GrammarResult r = ReadGrammarString(g, c.text);
    EXPECT_EQ(c.code, r.iCode) << c.text << " " << r.sExtra;
    EXPECT_STREQ(c.description, g.sDescription) << c.text;
  }

  // A substitution that does not fit in the line.
  CGrammar g;
  std::string text = "\\DEFINE2 W " + std::string(100, 'w') + "\n\\DESCRIPTION\n" + std::string(1410, 'x') + " W\n";
  GrammarResult r = ReadGrammarString(g, text);
  EXPECT_EQ(ERR_GRAMMAR_LINE_TOO_LONG, r.iCode);
  EXPECT_EQ(0u, r.sExtra.find("t.grm(3):xxx"));
}

TEST(Preprocessor, Conditionals) {
  const std::string chain =
      "\\IF DEF X\none\n\\ELSEIF DEF Y\ntwo\n\\ELSE\nthree\n\\ENDIF\n";
  struct Case {
    std::string text;
    int code;
    const char* description;
  } cases[] = {
      {"\\DEFINE2 Y 1\n" + chain, 0, "two"},
      {"\\DEFINE X 1\n\\DEFINE Y 1\n" + chain, 0, "one"},
      {chain, 0, "three"},
      {"\\IFDEF X\na\n\\ENDIF\n\\IFNDEF X\nb\n\\ENDIF", 0, "b"},
      {"\\DEFINE X\n\\IF NDEF X\na\n\\ELSE\nb\n\\ENDIF", 0, "b"},
      // Inside a branch not taken: unknown conditions are no error and the
      // nested "\ELSE" and "\ENDIF" pair with the nested "\IF".
      {"\\IF DEF NO\n\\IF FOO\nx\n\\ELSE\ny\n\\ENDIF\nz\n\\ELSE\nw\n\\ENDIF", 0, "w"},
      {"\\IF DEF NO\n\\IF DEF NO2\nx\n\\ELSEIF FOO\ny\n\\ENDIF\n\\ENDIF\nafter", 0, "after"},
      // After a taken branch "\ELSEIF" is not evaluated.
      {"\\DEFINE A\n\\IF DEF A\none\n\\ELSEIF FOO\ntwo\n\\ELSE\nthree\n\\ENDIF", 0, "one"},
      {"\\IF DEF X\na\n\\ELSE\nb\n\\ELSE\nc\n\\ENDIF", ERR_GRAMMAR_PRE_ELSE_WITHOUT_IF, "b"},
      {"\\IF DEF X\n\\ELSE\n\\ELSEIF DEF Y\n\\ENDIF", ERR_GRAMMAR_PRE_ELSE_WITHOUT_IF, ""},
      {"\\ENDIF", ERR_GRAMMAR_PRE_ENDIF_WITHOUT_IF, ""},
      {"\\ELSE", ERR_GRAMMAR_PRE_ELSE_WITHOUT_IF, ""},
      {"\\ELSEIF DEF X", ERR_GRAMMAR_PRE_ELSE_WITHOUT_IF, ""},
      {"\\IF DEF X\na", 0, ""},  // left open at the end of the file
      {"\\IF DEF X\n\\ENDIF junk", ERR_GRAMMAR_SYNTAX_ERROR, ""},
      {"\\IF DEF X junk\n\\ENDIF", ERR_GRAMMAR_SYNTAX_ERROR, ""},
      {"\\IF DEF X # comment\n\\ENDIF # comment", 0, ""},
      {"\\IF\n\\ENDIF", ERR_GRAMMAR_DONTKNOW_PRE_IF, ""},
      {"\\IF DEF\n\\ENDIF", ERR_GRAMMAR_PRE_MISSING_NAME, ""},
      {"\\IFDEF\n\\ENDIF", ERR_GRAMMAR_PRE_MISSING_NAME, ""},
      {"\\IFDEF X\n\\ENDIF\n\\IFDEF X\n\\ENDIF\n\\ENDIF", ERR_GRAMMAR_PRE_ENDIF_WITHOUT_IF, ""},
  };
  for (const Case& c : cases) {
    CGrammar g;
    GrammarResult r = ReadGrammarString(g, "\\DESCRIPTION\n" + c.text);
    EXPECT_EQ(c.code, r.iCode) << c.text << " " << r.sExtra;
    EXPECT_STREQ(c.description, g.sDescription) << c.text;
  }
}

TEST(Preprocessor, VersionConditions) {
  struct Case {
    const char* condition;
    int code;
    bool result;
    const char* extraStart;
  } cases[] = {
      {">= 5.10", 0, true, ""},          {"> 5.10", 0, false, ""},         {"= 5", 0, true, ""},
      {"< 5.9.200", 0, false, ""},       {"<> 5.10.113.1", 0, false, ""},  {"<= 5.10.113.2", 0, true, ""},
      {"< 6", 0, true, ""},              {"> 5.10.112.99", 0, true, ""},   {"=", 0, true, ""},
      {"<5.10.114", 0, true, ""},        {"= 5.10. # c", 0, true, ""},     {">= 5 .10", ERR_GRAMMAR_SYNTAX_ERROR, false, ""},
      {"=> 5", ERR_GRAMMAR_INVALID_OPERATOR, false, "=>. "},
      {">>> 5", ERR_GRAMMAR_INVALID_OPERATOR, false, ">>>. "},
      {"5", ERR_GRAMMAR_MISSING_OPERATOR, false, "t.grm(1)"},
  };
  for (const Case& c : cases) {
    CGrammar g;
    GrammarResult r = ReadGrammarString(g, std::string("\\IF VERSION ") + c.condition +
                                               "\n\\DESCRIPTION\nyes\n\\ENDIF\n");
    EXPECT_EQ(c.code, r.iCode) << c.condition << " " << r.sExtra;
    EXPECT_STREQ(c.result ? "yes" : "", g.sDescription) << c.condition;
    EXPECT_EQ(0u, r.sExtra.find(c.extraStart)) << c.condition << " " << r.sExtra;
  }
}

TEST(Preprocessor, FileExists) {
  std::string dir = ScratchDir("fileexists");
  WriteFile(dir + "/there.grm", "");
  struct Case {
    std::string condition;
    bool result;
  } cases[] = {
      {"there.grm", true},
      {"\"there.grm\"  # comment", true},
      {"missing.grm", false},
      {dir + "/there.grm", true},
      {"FILE", true},
      {"SUBST", false},
  };
  for (const Case& c : cases) {
    WriteFile(dir + "/main.grm", "\\DEFINE FILE \"there.grm\"\n\\DEFINE2 SUBST missing.grm\n\\IF FILE_EXISTS " +
                                     c.condition + "\n\\DESCRIPTION\nyes\n\\ENDIF\n");
    CGrammar g;
    GrammarResult r = ReadGrammarPath(g, dir + "/main.grm");
    ASSERT_EQ(0, r.iCode) << c.condition << " " << r.sExtra;
    EXPECT_STREQ(c.result ? "yes" : "", g.sDescription) << c.condition;
  }

  // The default grammar directory is the second place searched.
  std::string other = ScratchDir("fileexists_default");
  WriteFile(other + "/shared.grm", "");
  ScopedConfig config("fileexists", ("StanRt/GrammarPath=" + other + "/\n").c_str());
  WriteFile(dir + "/main.grm", "\\IF FILE_EXISTS shared.grm\n\\DESCRIPTION\nyes\n\\ENDIF\n");
  CGrammar g;
  ASSERT_EQ(0, ReadGrammarPath(g, dir + "/main.grm").iCode);
  EXPECT_STREQ("yes", g.sDescription);
}

TEST(Preprocessor, Imports) {
  const std::string use = "\\PROPERTIES\nP=GRAMMARS\n";
  {
    ScopedConfig config("import", "paths/grammars=/data/g\nPaths/Other=/data/o\n");
    struct Case {
      const char* directive;
      int code;
      const char* value;
    } cases[] = {
        {"\\IMPORT CORVANE_PATH GRAMMARS", 0, "/data/g"},
        {"\\IMPORT CORVANE_PATH GRAMMARS Other # comment", 0, "/data/o"},
        {"\\IMPORT CORVANE_PATH GRAMMARS Unknown", 0, ""},
        {"\\IMPORT OTHER_PATH GRAMMARS", ERR_GRAMMAR_UNKNOWN_IMPORT, nullptr},
        {"\\IMPORT CORVANE_PATH", ERR_GRAMMAR_PRE_MISSING_NAME, nullptr},
    };
    for (const Case& c : cases) {
      CGrammar g;
      GrammarResult r = ReadGrammarString(g, std::string(c.directive) + "\n" + use);
      EXPECT_EQ(c.code, r.iCode) << c.directive << " " << r.sExtra;
      if (c.value) {
        char value[64] = "x";
        g.GetProperty("P", value, sizeof value);
        EXPECT_STREQ(c.value, value) << c.directive;
      }
    }
  }
  ScopedConfig none("import_none", nullptr);
  if (none.SystemFileExists()) GTEST_SKIP() << "a system-wide configuration file exists";
  CGrammar g;
  GrammarResult r = ReadGrammarString(g, "\\IMPORT CORVANE_PATH GRAMMARS\n");
  EXPECT_EQ(1301, r.iCode);
  EXPECT_EQ("t.grm(1):\\IMPORT CORVANE_PATH GRAMMARS", r.sExtra);
}

TEST(Preprocessor, EncryptedSectionText) {
  struct Case {
    const char* text;
    int code;
    const char* extra;
  } cases[] = {
      {"\\ENCRYPTED\nQUJD$\n", ERR_GRAMMAR_INVALID_ENCRYPTED_CHAR, "t.grm(2):QUJD$"},
      {"\\ENCRYPTED\n  # comment\nQUJD \n", ERR_GRAMMAR_INVALID_ENCRYPTED_CHAR, "t.grm(3):QUJD "},
      {"\\ENCRYPTED junk\n", ERR_GRAMMAR_SYNTAX_ERROR, "t.grm(1):\\ENCRYPTED junk"},
      // Not active: no section opens, and the lines are ordinary lines.
      {"\\IF DEF NO\n\\ENCRYPTED\nQUJD$\n\\ENDIF\n", 0, ""},
  };
  for (const Case& c : cases) {
    CGrammar g;
    GrammarResult r = ReadGrammarString(g, c.text);
    EXPECT_EQ(c.code, r.iCode) << c.text;
    EXPECT_EQ(c.extra, r.sExtra) << c.text;
  }
}

}  // namespace
