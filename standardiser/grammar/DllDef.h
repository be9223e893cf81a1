#pragma once

// Library ("DLL") sections of a grammar: the libraries it names and the
// functions that statements call in them.

#include "standardiser/grammar/Declarations.h"

// Which result of a library function is an error.
enum DllErrorType : int {
  DLL_NO_ERROR = 0,       // "NO_ERROR": no result is an error
  DLL_ZERO_ERROR = 1,     // "ZERO_ERROR": 0 is an error
  DLL_NONZERO_ERROR = 2,  // "NONZERO_ERROR": any result but 0 is an error
};

// What a call does in one error case.
struct DllErrorAction {
  enum Mode : int {
    kContinue = 0,       // "CONTINUE"
    kTo = 1,             // "TO" numeric variable
    kReturn = 2,         // "RETURN" literal
    kToAndReturn = 3,    // both
    kFail = 4,           // "FAIL"
  };
  int iMode = kFail;
  int iNumericVariable = -1;  // numeric variable receiving the call's value
  int iLiteral = -1;          // literal that becomes the output text
};

// One library section.
struct DllDef {
  char sLibraryName[256] = {};
  bool bFailOnLoadError = true;   // "ONLOADERROR" "FAIL"
  int iCharset = 0;               // 1: texts passed as UTF-8; 0: as Windows-1252
  const char* pInitFunction = nullptr;   // grammar string pool
  DllErrorType iInitErrorType = DLL_NONZERO_ERROR;
  bool bInitRequired = true;      // a missing initialise function fails the load
  bool bFailOnInitError = true;   // an initialise failure fails the load
  const char* pFinalFunction = nullptr;  // grammar string pool
  bool bFinalRequired = true;     // a missing final function fails the load
};

// One library function.
struct DllFunction {
  const char* pExportName = nullptr;  // grammar string pool
  char sCallName[kGrammarNameSize] = {};
  int iLibrary = -1;
  DllErrorAction onLoadError;
  DllErrorAction onInitError;
  DllErrorType iErrorType = DLL_NONZERO_ERROR;
  DllErrorAction onError;
};
