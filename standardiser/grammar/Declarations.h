#pragma once

// Named declarations of a grammar besides tables and tokens: output fields,
// variables, parameters and constants, and the name/value pairs of the
// preprocessor's definitions.

#include <string>

constexpr int kGrammarNameSize = 31;  // names hold at most 30 characters

// One field of the output record, in file order.
struct OutputField {
  char sName[kGrammarNameSize];
  char sExternalName[kGrammarNameSize];  // the name itself unless "EXTERNAL_NAME" gives another
  char sDescription[256];
  int iStart;  // start in a fixed-width record
  int iSize;   // 0 when none is given (not fixed width)
};

// A string, numeric, boolean, vector or global variable.
struct VariableDef {
  char sName[kGrammarNameSize];
  int iSize;  // maximum length of a string or global variable, 0 for none
};

// A parameter: a string variable that callers may set by name.
struct ParameterDef {
  char sName[kGrammarNameSize];
  int iVariable;  // index of the string variable holding the value
};

// A constant of the "CONSTANTS" section; kept by the reader for one read only.
struct ConstantDef {
  char sName[kGrammarNameSize];
  const wchar_t* pValue;  // in the grammar's string pool
};

// A pair of byte strings (name, value): the preprocessor's definitions.
struct StringString {
  std::string sName;
  std::string sValue;
};
