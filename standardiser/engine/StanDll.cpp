// Calls of grammar library functions from statements.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/text/CharSets.h"
#include "standardiser/engine/Stan.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

// Reads a returned number by the convention the grammar set for it: under DLL_ZERO_ERROR a 0 is
// the failure, under DLL_NONZERO_ERROR a 3 is. With a type outside these two no value counts as a
// failure.
bool IsError(DllErrorType type, int v) {
  switch (type) {
    case DLL_ZERO_ERROR: return v == 0;
    case DLL_NONZERO_ERROR: return v != 0;
    default: return false;
  }
}

void SetError(char* error, size_t size, const std::string& text) {
  if (!error || size == 0) return;
  error[0] = 0;
  size_t n = text.size() < size ? text.size() : size;
  std::memcpy(error, text.data(), n);
  error[n] = 0;
}

}  // namespace

// Goes through three stages, each with its own error action from the grammar: the library and
// function must be loaded, the library's init result must not be an error, and only then is the
// function called. A return of 0 can therefore also mean that an error was met and its action
// handled it; a nonzero return is an error code.
int CStan::CallDll(int f, const std::wstring& input, std::wstring* output, char* error, size_t size) {
  const CGrammar& g = *pGrammar;
  if (f < 0 || static_cast<size_t>(f) >= g.vLibraryFunctions.size()) return ERR_SYS_DONTKNOW_OPERAND;
  const DllFunction& fn = g.vLibraryFunctions[f];
  if (fn.iLibrary < 0 || static_cast<size_t>(fn.iLibrary) >= g.vLibrarySections.size())
    return ERR_SYS_DONTKNOW_OPERAND;
  const DllDef& lib = g.vLibrarySections[fn.iLibrary];
  const char* exportName = fn.pExportName ? fn.pExportName : fn.sCallName;
  int v = 0;

  // v is captured by reference, so an action stores what v holds when it runs: 0 after a load
  // error, the init result after an init error, the function's own result after the call.
  auto takeAction = [&](const DllErrorAction& action) -> int {
    auto toVariable = [&] {
      if (action.iNumericVariable >= 0 && static_cast<size_t>(action.iNumericVariable) < vNumericVariables.size())
        vNumericVariables[action.iNumericVariable] = v;
    };
    auto returnLiteral = [&] {
      if (output && action.iLiteral >= 0 && static_cast<size_t>(action.iLiteral) < g.vLiterals.size())
        *output = g.vLiterals[action.iLiteral] ? g.vLiterals[action.iLiteral] : L"";
    };
    switch (action.iMode) {
      case DllErrorAction::kContinue: return 0;
      case DllErrorAction::kTo: toVariable(); return 0;
      case DllErrorAction::kReturn: returnLiteral(); return 0;
      case DllErrorAction::kToAndReturn: toVariable(); returnLiteral(); return 0;
      case DllErrorAction::kFail: return ERR_STAN_DLL_CALL;
      default: return ERR_SYS_SWITCH;
    }
  };

  const DynamicGrammarInfo* info = pDynamicInfo;
  void* handle = info && static_cast<size_t>(fn.iLibrary) < info->vLibraries.size() ? info->vLibraries[fn.iLibrary]
                                                                                       : nullptr;
  if (!handle) {
    SetError(error, size, std::string("DLL not loaded: ") + lib.sLibraryName);
    return takeAction(fn.onLoadError);
  }
  DynamicGrammarInfo::DllFunctionPtr function =
      static_cast<size_t>(f) < info->vFunctions.size() ? info->vFunctions[f] : nullptr;
  if (!function) {
    SetError(error, size, std::string("DLL function not found: ") + lib.sLibraryName + ":" + exportName);
    return takeAction(fn.onLoadError);
  }
  int initResult =
      static_cast<size_t>(fn.iLibrary) < info->vInitResults.size() ? info->vInitResults[fn.iLibrary] : 0;
  if (IsError(lib.iInitErrorType, initResult)) {
    v = initResult;
    SetError(error, size,
             std::string(lib.sLibraryName) + ":" + (lib.pInitFunction ? lib.pInitFunction : "<InitFunc>") +
                 " returned " + std::to_string(v));
    return takeAction(fn.onInitError);
  }

  std::string text = lib.iCharset == 1 ? StringToUtf8(input) : StringToAnsi(input, '?');
  // One buffer carries the text in and the result out, so it has room for 2047 characters even
  // when the input is short. An input of 10 bytes gets 2047, one of 5000 bytes gets 5000, and the
  // terminator comes on top.
  size_t length = text.size() > 2047 ? text.size() : 2047;
  char* buffer = new (std::nothrow) char[length + 1];
  if (!buffer) return ERR_GRAMMAR_STRING_POOL;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  if (output) output->clear();
  try {
    v = function(buffer, static_cast<int>(length));
  } catch (...) {
    // An exception bypasses the error action of the function: the buffer is released, the event is
    // logged and printed, and the call fails with its own code.
    delete[] buffer;
    std::string what = std::string(lib.sLibraryName) + ":" + exportName;
    SetError(error, size, what);
    char log[256];
    GetStanLogFileName(log);
    if (log[0]) {
      if (FILE* file = std::fopen(log, "a")) {
        std::fprintf(file, "Exception occurred in calling %s\n", what.c_str());
        std::fclose(file);
      }
    }
    std::printf("Exception occurred in calling %s\n", what.c_str());
    return ERR_STAN_DLL_CALL_EXCEPTION;
  }
  // The function may have filled the buffer to its last character, and the conversions below need
  // a terminator.
  buffer[length] = 0;
  bool failed = IsError(fn.iErrorType, v);
  int mode = fn.onError.iMode;
  // A failed call whose action fails or returns a literal must not hand back what the function
  // left in the buffer. Output then stays empty unless takeAction puts the literal there.
  bool readBack = !(failed && (mode == DllErrorAction::kFail || mode == DllErrorAction::kReturn ||
                               mode == DllErrorAction::kToAndReturn));
  if (output && readBack) {
    if (lib.iCharset == 1)
      ReadUtf8StringTolerant(*output, buffer);
    else
      AnsiToString(*output, buffer);
  }
  delete[] buffer;
  if (!failed) {
    // The kTo modes store the result of a successful call too, so the numeric variable tells
    // success from failure afterwards.
    if (mode == DllErrorAction::kTo || mode == DllErrorAction::kToAndReturn) {
      if (fn.onError.iNumericVariable >= 0 &&
          static_cast<size_t>(fn.onError.iNumericVariable) < vNumericVariables.size())
        vNumericVariables[fn.onError.iNumericVariable] = v;
    }
    return 0;
  }
  if (mode == DllErrorAction::kFail) {
    SetError(error, size, std::string("From ") + lib.sLibraryName + ":" + exportName);
    // The result becomes a negative code, so 7 and -7 both give -7. A 0 would read as success and
    // is replaced, and INT32_MIN is passed through because its absolute value does not fit an int.
    if (v == 0) return ERR_STAN_DLL_CALL;
    return v == INT32_MIN ? INT32_MIN : -std::abs(v);
  }
  return takeAction(fn.onError);
}
