#pragma once

// The built-in functions of the statement language and the work stack of
// the expression compiler.

#include <cstddef>
#include <vector>

#include "standardiser/grammar/Command.h"

// Kinds of values: of function parameters, function results and temporaries.
enum ValueKind : int {
  kValueNone = 0,
  kValueString = 1,
  kValueInteger = 2,
  kValueTable = 3,
  kValueStringArray = 4,
  kValueTolerance = 5,
  kValueVector = 6,
  kValueComparator = 7,
  kValueBoolean = 8,  // temporaries only
};

// One built-in function: its grammar name, the command it compiles into, the
// kind of its result, the kinds of its (at most three) parameters and how
// many of the trailing ones may be left out.
struct FunctionDef {
  const char* sName;  // empty for the library call and the two sub-grammar calls
  CommandType iCommand;
  int iResult;
  int aParams[3];
  int iOptional;

  // The number of parameters the function takes.
  int ParameterCount() const;
};

constexpr int kFunctionCount = 53;
constexpr int kLibraryCallFunction = 50;       // a function of the grammar's library sections
constexpr int kSubGrammarCallFunction = 51;    // a sub-grammar called like a function
constexpr int kSubGrammarVectorFunction = 52;  // the same, into a vector
extern const FunctionDef FunctionDefs[kFunctionCount];

// The row of the named function (the named rows only), or -1.
int FindFunctionByName(const char* word, size_t length);
// The row of the function that compiles into the command type (all rows), or -1.
int FindFunctionByCommand(int commandType);

// One item of the expression compiler's work stack.
struct CommandStackItem {
  enum Kind : int {
    kEmpty = 0,
    kOperand = 1,
    kFunction = 2,     // a function call whose "(" has been read
    kVectorRead = 3,   // a vector element read whose "(" has been read
    kInfix = 5,
    kUnary = 6,
    kComparison = 7,   // reserved; never pushed
    kComma = 8,
    kParenthesis = 9,  // an open parenthesis
  };

  int iKind = kEmpty;
  Operand oOperand;
  int iFunction = 0;  // row of the function table of a function item
  int iTarget = 0;    // library function or sub-grammar of a call item
  CommandType iOperator = CMD_NONE;

  bool IsOperand() const { return iKind == kOperand; }
};

struct CommandStack {
  unsigned iTempCount = 0;  // temporaries handed out so far in this expression
  std::vector<CommandStackItem> vItems;

  static const CommandStackItem emptyItem;

  unsigned NewTempNumber() { return ++iTempCount; }
  bool empty() const { return vItems.empty(); }
  size_t size() const { return vItems.size(); }
  void push_back(const CommandStackItem& item) { vItems.push_back(item); }
  // Drops the given number of items from the top.
  void pop(size_t count = 1) { vItems.resize(count >= vItems.size() ? 0 : vItems.size() - count); }
  // The item the given number of places below the top, or the empty item.
  const CommandStackItem& TopC(size_t below = 0) const {
    return below < vItems.size() ? vItems[vItems.size() - 1 - below] : emptyItem;
  }
  // The same, writable; the place must exist.
  CommandStackItem& Top(size_t below = 0) { return vItems[vItems.size() - 1 - below]; }
};
