/*
 * Builds a grammar in memory so that an engine test can run statements without compiling a grammar
 * file. The adders of TestGrammar append to the vectors of g and hand back an index, an operand or
 * a reference, which later calls use to refer to the new entry; a thing is therefore added before
 * it is referred to. Full() passes pointers to g, oGlobals and oDynamic, so the TestGrammar has to
 * outlive a CStan made from it. TokensOf then reads back what a run recorded.
 */
#pragma once

// Helpers of the engine tests: a compiled grammar built by hand (fields,
// variables, literals, tables, token definitions and commands) and an
// instance over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "standardiser/engine/Stan.h"
#include "standardiser/grammar/Grammar.h"

inline Operand Op(Operand::Type type, int value) { return Operand(type, value); }
inline Operand Num(int value) { return Operand(Operand::NUMBER, value); }
inline Operand Jump(int offset) { return Operand(Operand::JUMP, offset); }
inline Operand NoOp() { return Operand(Operand::NONE, -1); }

struct TestGrammar {
  CGrammar g;
  GlobalGrammarInfo oGlobals;
  DynamicGrammarInfo oDynamic;

  TestGrammar() {
    g.iReadFlag = CGrammar::kFullRead;
    // A default rule goes in first, so the rules added by Rule() get the indexes after it.
    g.vToleranceRules.push_back(ToleranceRule());
    std::strcpy(g.sGrammarFile, "test.grm");
  }

  FullGrammar Full() const { return FullGrammar{&g, &oGlobals, &oDynamic}; }
  std::unique_ptr<CStan> Stan(std::vector<std::wstring>* globals = nullptr) const {
    return std::make_unique<CStan>(Full(), globals);
  }

  static void Name(char* out, const char* name) {
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand;
    // longer names are cut.
    std::strncpy(out, name, kGrammarNameSize - 1);
    out[kGrammarNameSize - 1] = 0;
  }

  int Field(const char* name, int size) {
    OutputField f{};
    Name(f.sName, name);
    Name(f.sExternalName, name);
    f.iStart = 0;
    // A field starts where the ones before it end: after fields of size 10 and 5 the third starts
    // at 15.
    for (const OutputField& o : g.vOutputFields) f.iStart += o.iSize;
    f.iSize = size;
    g.vOutputFields.push_back(f);
    return static_cast<int>(g.vOutputFields.size()) - 1;
  }
  static int Add(std::vector<VariableDef>& list, const char* name, int size) {
    VariableDef v{};
    Name(v.sName, name);
    v.iSize = size;
    list.push_back(v);
    return static_cast<int>(list.size()) - 1;
  }
  int Var(const char* name, int size = 0) { return Add(g.vVariables, name, size); }
  int NumVar(const char* name) { return Add(g.vNumericVariables, name, 0); }
  int BoolVar(const char* name) { return Add(g.vBooleanVariables, name, 0); }
  int VecVar(const char* name) { return Add(g.vVectorVariables, name, 0); }
  int Global(const char* name, int size = 0) {
    int i = Add(g.vGlobalVariables, name, size);
    // Keeps one value per global variable, index for index. Values already set stay, and the new
    // one is an empty, terminated string.
    oGlobals.vGlobalValues.resize(g.vGlobalVariables.size(), std::vector<wchar_t>(1, L'\0'));
    return i;
  }
  int Param(const char* name, int variable) {
    ParameterDef p{};
    Name(p.sName, name);
    p.iVariable = variable;
    g.vParameters.push_back(p);
    return static_cast<int>(g.vParameters.size()) - 1;
  }
  Operand Lit(const std::wstring& text) {
    // The operand carries the index in vLiterals, not the text, which stays in the grammar's
    // string pool.
    g.vLiterals.push_back(g.AddToStringList_NoDupeCheck(text.c_str()));
    return Operand(Operand::LITERAL, static_cast<int>(g.vLiterals.size()) - 1);
  }
  int Cmd(CommandType type, Operand o0 = NoOp(), Operand o1 = NoOp(), Operand o2 = NoOp(), Operand o3 = NoOp()) {
    // The number given to the command is one more than its index: the first command gets 1, while
    // Cmd returns 0.
    g.vCommands.emplace_back(type, static_cast<int>(g.vCommands.size()) + 1, o0, o1, o2, o3);
    return static_cast<int>(g.vCommands.size()) - 1;
  }
  int End() { return Cmd(END); }

  // A table of "word" or "word=abbreviation" entries, stored normalised by
  // its flags and sorted.
  int AddTable(const char* name, const std::vector<std::wstring>& entries, int flags = Table::iInsensitivityCase) {
    Table t(flags, Table::iDuplicatesAllow);
    Name(t.sName, name);
    for (const std::wstring& e : entries) {
      size_t eq = e.find(L'=');
      // "street=st" gives the word "street" and the abbreviation "st". Without "=" the position is
      // npos and substr takes the whole entry.
      std::wstring word = e.substr(0, eq);
      // Has to come before the word is pooled and measured, since both use the normalised form.
      // The abbreviation is stored as written.
      NormaliseForTable(t, word);
      WordAbbr w;
      w.pWord = g.AddToStringList_NoDupeCheck(word.c_str());
      if (eq != std::wstring::npos) w.pAbbr = g.AddToStringList_NoDupeCheck(e.substr(eq + 1).c_str());
      t.vEntries.push_back(w);
      // Counts blanks plus one, so "new york city" has 3 words.
      int words = 1 + static_cast<int>(std::count(word.begin(), word.end(), L' '));
      t.iMaxWords = std::max(t.iMaxWords, words);
      t.iMaxLength = std::max(t.iMaxLength, word.size());
    }
    // The index stores positions in vEntries, so the sort must be finished before BuildIndex runs.
    std::sort(t.vEntries.begin(), t.vEntries.end());
    g.vTables.push_back(std::move(t));
    BuildIndex(g.vTables.back());
    return static_cast<int>(g.vTables.size()) - 1;
  }
  // Inserts the middle entry first, then the middles of the halves, and so on, the order that
  // fills a binary search tree level by level. Seven entries go in as 3, 1, 5, 0, 2, 4, 6. An
  // empty table inserts nothing.
  static void BuildIndex(Table& table) {
    table.tIndex->Cleanup();
    // The loop below raises s to the smallest power of two above n: 8 for 5 entries.
    size_t n = table.vEntries.size(), s = 1;
    while (s <= n) s <<= 1;
    for (; s > 1; s >>= 1)
      for (size_t i = s / 2 - 1; i < n; i += s) table.tIndex->Insert(table.vEntries[i].Word(), static_cast<int>(i));
  }
  int Rule(const ToleranceRule& rule) {
    g.vToleranceRules.push_back(rule);
    return static_cast<int>(g.vToleranceRules.size()) - 1;
  }

  // Token definitions; the default delimiters are blanks and punctuation.
  TokenDef& Token(const char* name, int kind) {
    TokenDef d;
    Name(d.sName, name);
    d.iIndex = static_cast<int>(g.vTokenDefs.size());
    d.iKind = kind;
    d.sDelimiters = g.AddToStringList_NoDupeCheck(L" ,.;:-/()\t");
    g.vTokenDefs.push_back(d);
    // The reference points into vTokenDefs, so it must not be used after another Token() call,
    // which may move the elements.
    return g.vTokenDefs.back();
  }
  const wchar_t* Text(const std::wstring& text) { return g.AddToStringList_NoDupeCheck(text.c_str()); }
  // A sub-token naming every definition of the name.
  SubToken Sub(const char* name, Operand d0 = Operand(Operand::NONE, 0), bool optional = false) {
    SubToken s;
    // With definitions A, B, B, C the name B gives 1 to 2. A name that is not found leaves both at
    // -1.
    int first = -1, last = -1;
    for (size_t i = 0; i < g.vTokenDefs.size(); ++i)
      if (std::strcmp(g.vTokenDefs[i].sName, name) == 0) {
        if (first < 0) first = static_cast<int>(i);
        last = static_cast<int>(i);
      } else if (first >= 0) {
        // The range is one unbroken run, so definitions of the same name have to be added one
        // after another.
        break;
      }
    s.iFirst = first;
    s.iLast = last;
    s.bOptional = optional;
    s.aDestinations[0] = d0;
    return s;
  }
};

// The texts of the tokens recorded for a definition, in record order.
inline std::vector<std::wstring> TokensOf(const CStan& stan, int definition) {
  std::vector<std::wstring> out;
  for (int i = 0; i < stan.iTokenCount; ++i) {
    const CStan::TokenFound& t = stan.aTokensFound[i];
    // The record holds a start and a length, and the text is cut from the instance's current
    // input; read it before another line is run.
    if (t.iDefinition == definition) out.push_back(stan.sInput.substr(t.iStart, t.iLength));
  }
  return out;
}

inline std::string EngineScratchDir(const std::string& name) { return FreshScratchDir("engine_" + name); }

inline void EngineWriteFile(const std::string& path, const std::string& content) { WriteBytes(path, content); }
