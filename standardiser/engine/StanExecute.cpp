// The statement interpreter: runs one compiled statement block of the
// grammar on a standardiser instance.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

#include "common/Portability.h"
#include "common/text/CharSets.h"
#include "common/text/UnicodeTables.h"
#include "standardiser/engine/Stan.h"
#include "standardiser/engine/StanFunctions.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

// Subroutine runs nest at most this deep; deeper recursion fails instead of
// exhausting the stack.
constexpr int kMaxSubroutineDepth = 200;

// Value::Text and Perform bind their references to these when a source has no text or no vector,
// so the operations can read an absent source as an empty one without testing for null.
const std::wstring kEmptyText;
const std::vector<std::wstring> kNoVector;

// One evaluated source.
struct Value {
  // Points into the instance's own storage where the operand has some, otherwise at sCopy below.
  // Two things follow: writing the target can change a source that was already evaluated, and a
  // copied Value would still point at the scratch text of the first one.
  const std::wstring* pText = nullptr;
  std::wstring sCopy;  // scratch copy for literals, globals, date and time
  int iNumber = 0;
  bool bFlag = false;
  std::vector<std::wstring>* pArray = nullptr;  // start held in iNumber
  const std::vector<std::wstring>* pVector = nullptr;

  const std::wstring& Text() const { return pText ? *pText : kEmptyText; }
  // Every field but the scratch copy, which keeps its storage for the next use.
  void Clear() {
    pText = nullptr;
    iNumber = 0;
    bFlag = false;
    pArray = nullptr;
    pVector = nullptr;
  }
};

// The evaluated destination.
struct Target {
  // EvalTarget sets at most one of the five pointers, and that one tells Perform and TargetText
  // what kind of destination it is.
  std::wstring* pText = nullptr;
  int* pNumber = nullptr;
  bool* pFlag = nullptr;
  std::vector<std::wstring>* pArray = nullptr;
  std::vector<std::wstring>* pVector = nullptr;
  // The start index for an array target, the distance for a jump, or the index of a sub-grammar.
  int iInteger = 0;
  // The declared size that Run cuts pText to after the statement; 0 means no limit.
  int iMaxLength = 0;
};

// Keeps the low 32 bits, so 2147483648 becomes -2147483648. Arithmetic is done in 64 bits and
// passed through here, which avoids signed overflow; comparing a result with its wrapped value
// also shows whether it fitted an int.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

bool InRange(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

// Formats the elements from first up to first + count as name=value pairs for the trace. The end
// is worked out in 64 bits and held to the shorter of array and defs: first 2 and count 3 ask for
// elements 2, 3 and 4, but with only four elements the output stops after 3.
template <class Defs>
std::wstring DebugOutputOldArray(const std::vector<std::wstring>& array, const Defs& defs, int first, int count) {
  std::wstring out = L"[";
  if (first < 0) first = 0;
  long long end = static_cast<long long>(first) + (count > 0 ? count : 0);
  long long limit = std::min<long long>(static_cast<long long>(array.size()), static_cast<long long>(defs.size()));
  if (end > limit) end = limit;
  for (long long i = first; i < end; ++i) {
    if (i > first) out += L", ";
    std::wstring name;
    AnsiToString(name, defs[static_cast<size_t>(i)].sName);
    out += name + L"=" + array[static_cast<size_t>(i)];
  }
  out += L"]";
  return out;
}

std::wstring VectorText(const std::vector<std::wstring>& v) {
  std::wstring out = L"[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += L", ";
    out += v[i];
  }
  return out + L"]";
}

// The forms of the decoded statements (below).
enum DecodedForm : uint8_t {
  // The numbering matters to Run: a slot holding 0 has not been looked at yet, 1 records that the
  // statement cannot be decoded so that it is not tried again, and values above 1 are forms that
  // can be run.
  kNotDecoded = 1,
  kAssign,
  kAdd,
  kSubtract,
  kCompareNumbers,  // IF_EQUAL, IF_LESS, IF_NOT_EQUAL, IF_NOT_LESS
  kCompareTexts,    // IF_SAME, IF_NOT_SAME, IF_BEFORE, IF_NOT_BEFORE
  kJumpAlways,
  kCopy,
  kConcat,
  kConcat3,
  kVectorElement,
  kLength,
  kPosition,  // POS_IN_STRING
  kLeft,
  kEnd,
};

}  // namespace

// The state of one run of CStan::Execute.
class StanRun {
 public:
  // The run borrows everything it is given: the instance, its grammar, the found token and the
  // arguments must all outlive it, and the instance must already have a grammar.
  StanRun(CStan& stan, const CStan::TokenFound* found, const Operand* arguments, size_t argumentCount)
      : s(stan), g(*stan.pGrammar), pFound(found), pArguments(arguments), nArguments(argumentCount) {}

  int Run(int first);

 private:
  CStan& s;
  const CGrammar& g;
  const CStan::TokenFound* pFound;
  const Operand* pArguments;  // of a subroutine run; null for a block
  size_t nArguments;
  bool bDebug = false;
  // Trace texts of the current statement, filled only while bDebug is set. Slot 0 is the target
  // and slots 1 to 3 are the sources.
  std::string aNames[4];
  std::wstring aValues[4];

  int Resolve(const Operand& op, Operand& out) const;
  bool ForSetUpOutOfRange(const Command& c, int& index, Target& t, int start, int& rc);
  int EvalTarget(const Operand& op, Target& t);
  int EvalSource(const Operand& op, Value& v);
  int Perform(const Command& c, int& index, Target& t, Value (&v)[4]);
  int CallSubroutine(const Command& c, int& index, int subroutine);
  // The shortcuts of the commonest statements.
  bool Shortcut(const Command& c, int& index, int& rc);
  // The decoded form of a statement, and its run (false, with nothing
  // changed, when it must take the shortcut or the general way after all).
  void Decode(const Command& c, CStan::DecodedStatement& d) const;
  bool RunDecoded(const CStan::DecodedStatement& d, int& index) const;
  const Operand* Argument(const Operand& op) const;
  bool Number(const Operand& op, int& n) const;
  const std::wstring* Text(const Operand& op) const;
  int* NumberTarget(const Operand& op) const;
  std::wstring* TextTarget(const Operand& op, int& maxLength) const;
  void SetParameter(const Operand& op0, const Target& t, const Value& v1, const Value& v2);
  std::string OperandName(const Command& c, const Operand& op) const;
  std::wstring ValueText(const Operand& op, const Value& v) const;
  std::wstring TargetText(const Operand& op, const Target& t, const Value (&v)[4]) const;
  // Leaves table untouched when it returns false, so callers must test the result before using the
  // pointer.
  bool Table(int n, const ::Table*& table) const {
    if (!InRange(n, g.vTables.size())) return false;
    table = &g.vTables[n];
    return true;
  }
  // An index outside the grammar's rules gives a default-constructed rule, so a lookup always has
  // one to work with.
  const ToleranceRule& Rule(int n) const {
    static const ToleranceRule exact{};
    return InRange(n, g.vToleranceRules.size()) ? g.vToleranceRules[n] : exact;
  }
};

// Runs from statement first until an END is reached or a statement fails, and returns 0 or the
// error code. The found token is what the token statements such as SUB_INPUT read, and a null
// arguments pointer means that the block has no parameters.
int CStan::Execute(int first, const TokenFound* found, const std::vector<Operand>* arguments) {
  StanRun run(*this, found, arguments ? arguments->data() : nullptr, arguments ? arguments->size() : 0);
  return run.Run(first);
}

// Cuts elements first up to, but not including, end to their declared sizes. The array must be one
// of the instance's own two, told apart by address, because the sizes come from the grammar
// definition at the same index. A size of 0 leaves the text whole, and an end past the array is
// harmless because the loop also stops at its last element.
int CStan::TruncateArrayVariables(std::vector<std::wstring>& array, int first, int end) {
  bool outputs = &array == &vOutputValues;
  if (!outputs && &array != &vVariables) return ERR_SYS_SWITCH;
  if (first < 0) first = 0;
  for (int i = first; i < end && static_cast<size_t>(i) < array.size(); ++i) {
    int size = outputs ? pGrammar->vOutputFields[i].iSize : pGrammar->vVariables[i].iSize;
    if (size > 0 && array[i].size() > static_cast<size_t>(size)) array[i].resize(static_cast<size_t>(size));
  }
  return 0;
}

// Replaces a parameter by the caller's argument. One step is enough for subroutine calls, since
// CallSubroutine resolves arguments before passing them on, so the callee's list holds no
// references to the caller's parameters. A parameter with no matching argument is an error.
int StanRun::Resolve(const Operand& op, Operand& out) const {
  if (!Operand::IsReference(op.iType)) {
    out = op;
    return 0;
  }
  if (!pArguments || !InRange(op.iValue, nArguments)) return ERR_SYS_DONTKNOW_OPERAND;
  out = pArguments[op.iValue];
  return 0;
}

// Finds where the statement will write, without writing anything yet. A type that cannot be
// written, such as a literal or a number, is an error, while NONE and NO_RETURN succeed with no
// destination, for statements whose result is dropped.
int StanRun::EvalTarget(const Operand& op, Target& t) {
  t = Target();
  int i = op.iValue;
  switch (op.iType) {
    case Operand::NONE:
    case Operand::NO_RETURN:
      return 0;
    case Operand::OUTPUTFIELD:
      if (!InRange(i, s.vOutputValues.size())) return ERR_SYS_DONTKNOW_OPERAND;
      t.pText = &s.vOutputValues[i];
      t.iMaxLength = g.vOutputFields[i].iSize;
      return 0;
    case Operand::VARIABLE:
      if (!InRange(i, s.vVariables.size())) return ERR_SYS_DONTKNOW_OPERAND;
      t.pText = &s.vVariables[i];
      t.iMaxLength = g.vVariables[i].iSize;
      return 0;
    case Operand::GLOBALVAR:
      // Global variables are written only by the initialise and finalise
      // runs; the values shared by every instance never change.
      if (!s.pGlobalValues || !InRange(i, s.pGlobalValues->size()) || !InRange(i, g.vGlobalVariables.size()))
        return ERR_SYS_DONTKNOW_OPERAND;
      t.pText = &(*s.pGlobalValues)[i];
      t.iMaxLength = g.vGlobalVariables[i].iSize;
      return 0;
    // The input has no declared size, so iMaxLength stays 0 and a text written to it is not cut.
    case Operand::INPUT:
      t.pText = &s.sInput;
      return 0;
    case Operand::NUMERICVAR:
      if (!InRange(i, s.vNumericVariables.size())) return ERR_SYS_DONTKNOW_OPERAND;
      t.pNumber = &s.vNumericVariables[i];
      return 0;
    case Operand::BOOLEAN_VAR:
      if (!InRange(i, g.vBooleanVariables.size())) return ERR_SYS_DONTKNOW_OPERAND;
      t.pFlag = &s.aBooleanVariables[i];
      return 0;
    case Operand::VARIABLE_ARRAY:
      // One past the last index is accepted as the start of an empty range: with five variables a
      // start of 5 is valid and covers nothing, while 6 is an error. The output field arrays here
      // and both array kinds in EvalSource follow the same rule.
      if (!InRange(i, s.vVariables.size() + 1)) return ERR_SYS_DONTKNOW_OPERAND;
      t.pArray = &s.vVariables;
      t.iInteger = i;
      return 0;
    case Operand::OUTPUTFIELD_ARRAY:
      if (!InRange(i, s.vOutputValues.size() + 1)) return ERR_SYS_DONTKNOW_OPERAND;
      t.pArray = &s.vOutputValues;
      t.iInteger = i;
      return 0;
    case Operand::VECTOR:
      if (!InRange(i, s.vVectorVariables.size())) return ERR_SYS_DONTKNOW_OPERAND;
      t.pVector = &s.vVectorVariables[i];
      return 0;
    case Operand::JUMP:
    case Operand::SUB_GRAMMAR:
      t.iInteger = i;
      return 0;
    default:
      return ERR_SYS_DONTKNOW_OPERAND;
  }
}

// Reads one operand into v. Texts with storage in the instance are pointed at instead of copied,
// which keeps the common case cheap but lets a source and the target be the same string. Globals,
// dates and times go through the scratch copy.
int StanRun::EvalSource(const Operand& op, Value& v) {
  v.Clear();
  int i = op.iValue;
  switch (op.iType) {
    case Operand::NONE:
      return 0;
    case Operand::OUTPUTFIELD:
      if (!InRange(i, s.vOutputValues.size())) return ERR_SYS_DONTKNOW_OPERAND;
      v.pText = &s.vOutputValues[i];
      return 0;
    case Operand::VARIABLE:
      if (!InRange(i, s.vVariables.size())) return ERR_SYS_DONTKNOW_OPERAND;
      v.pText = &s.vVariables[i];
      return 0;
    case Operand::INPUT:
      v.pText = &s.sInput;
      return 0;
    case Operand::LITERAL:
      if (InRange(i, s.vLiteralTexts.size())) {
        v.pText = &s.vLiteralTexts[i];
        return 0;
      }
      // A literal added to the grammar after the instance was made.
      if (!InRange(i, g.vLiterals.size())) return ERR_SYS_DONTKNOW_OPERAND;
      v.sCopy = g.vLiterals[i] ? g.vLiterals[i] : L"";
      v.pText = &v.sCopy;
      return 0;
    case Operand::GLOBALVAR:
      // A run that has working global values reads those, so it sees its own earlier writes. Other
      // runs read the shared values, which EvalTarget gives them no way to write.
      if (s.pGlobalValues) {
        if (!InRange(i, s.pGlobalValues->size())) return ERR_SYS_DONTKNOW_OPERAND;
        v.sCopy = (*s.pGlobalValues)[i];
      } else {
        if (!s.pGlobalInfo || !InRange(i, s.pGlobalInfo->vGlobalValues.size())) return ERR_SYS_DONTKNOW_OPERAND;
        const std::vector<wchar_t>& stored = s.pGlobalInfo->vGlobalValues[i];
        if (!stored.empty()) v.sCopy = stored.data();
      }
      v.pText = &v.sCopy;
      return 0;
    case Operand::SPECIAL_STRING: {
      // The clock is read each time the operand is evaluated, so two statements of one block may
      // see different seconds. Value 0 gives year-month-day and 1 gives hours:minutes:seconds,
      // zero-padded; another value or a failing clock gives an empty text.
      time_t now = std::time(nullptr);
      struct tm local;
      char buffer[32] = {};
      if ((i == 0 || i == 1) && now != static_cast<time_t>(-1) && Localtime(&now, local)) {
        if (i == 0)
          std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                        local.tm_mday);
        else
          std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
      }
      AnsiToString(v.sCopy, buffer);
      v.pText = &v.sCopy;
      return 0;
    }
    case Operand::NUMBER:
      v.iNumber = i;
      return 0;
    case Operand::NUMERICVAR:
      if (!InRange(i, s.vNumericVariables.size())) return ERR_SYS_DONTKNOW_OPERAND;
      v.iNumber = s.vNumericVariables[i];
      return 0;
    case Operand::BOOLEAN_VAR:
      if (!InRange(i, g.vBooleanVariables.size())) return ERR_SYS_DONTKNOW_OPERAND;
      v.bFlag = s.aBooleanVariables[i];
      return 0;
    case Operand::BOOLEAN_CONST:
      v.bFlag = i != 0;
      return 0;
    case Operand::JUMP:
    case Operand::POSITION:
    case Operand::TABLE:
    case Operand::FUNCTION:
    case Operand::TOLERANCE:
    case Operand::STRING_COMPARATOR:
      // These are plain indexes or distances and are not range-checked here. The check belongs to
      // the statement that uses them, as in Table, Rule, CallSubroutine and CallDll.
      v.iNumber = i;
      return 0;
    case Operand::VARIABLE_ARRAY:
      if (!InRange(i, s.vVariables.size() + 1)) return ERR_SYS_DONTKNOW_OPERAND;
      v.pArray = &s.vVariables;
      v.iNumber = i;
      return 0;
    case Operand::OUTPUTFIELD_ARRAY:
      if (!InRange(i, s.vOutputValues.size() + 1)) return ERR_SYS_DONTKNOW_OPERAND;
      v.pArray = &s.vOutputValues;
      v.iNumber = i;
      return 0;
    case Operand::VECTOR:
      if (!InRange(i, s.vVectorVariables.size())) return ERR_SYS_DONTKNOW_OPERAND;
      v.pVector = &s.vVectorVariables[i];
      return 0;
    default:
      return ERR_SYS_DONTKNOW_OPERAND;
  }
}

// Names an operand for the trace. It is called with resolved operands, so a parameter shows the
// name of what the caller passed. Indexes out of range give an empty name instead of an error,
// since tracing must not change the outcome of a run.
std::string StanRun::OperandName(const Command& c, const Operand& op) const {
  auto name = [](const char* n) { return std::string(n); };
  int k = op.iValue;
  switch (op.iType) {
    case Operand::OUTPUTFIELD:
    case Operand::OUTPUTFIELD_ARRAY:
      return InRange(k, g.vOutputFields.size()) ? name(g.vOutputFields[k].sName) : std::string();
    case Operand::VARIABLE:
    case Operand::VARIABLE_ARRAY:
      return InRange(k, g.vVariables.size()) ? name(g.vVariables[k].sName) : std::string();
    case Operand::NUMERICVAR:
      return InRange(k, g.vNumericVariables.size()) ? name(g.vNumericVariables[k].sName) : std::string();
    case Operand::BOOLEAN_VAR:
      return InRange(k, g.vBooleanVariables.size()) ? name(g.vBooleanVariables[k].sName) : std::string();
    case Operand::VECTOR:
      return InRange(k, g.vVectorVariables.size()) ? name(g.vVectorVariables[k].sName) : std::string();
    case Operand::GLOBALVAR:
      return InRange(k, g.vGlobalVariables.size()) ? name(g.vGlobalVariables[k].sName) : std::string();
    case Operand::SUB_GRAMMAR:
      return InRange(k, g.vSubGrammars.size()) ? name(g.vSubGrammars[k].sName) : std::string();
    case Operand::INPUT:
      return "INPUT";
    case Operand::NUMBER:
      return std::to_string(k);
    case Operand::BOOLEAN_CONST:
      return k ? "TRUE" : "FALSE";
    case Operand::LITERAL:
      return InRange(k, g.vLiterals.size()) && g.vLiterals[k] ? "\"" + WideToUtf8(g.vLiterals[k]) + "\"" : "\"\"";
    case Operand::TABLE:
      return InRange(k, g.vTables.size()) ? name(g.vTables[k].sName) : std::string();
    case Operand::FUNCTION:
      // The same operand type indexes a different list depending on the statement: library
      // functions for CALL, sub-grammars for the sub-grammar calls, subroutines for
      // SUBROUTINE_CALL. That is why the command is passed in.
      if (c.iType == CALL) return InRange(k, g.vLibraryFunctions.size()) ? name(g.vLibraryFunctions[k].sCallName) : "";
      if (c.iType == SUB_GRAMMAR_CALL || c.iType == SUB_GRAMMAR_CALL_VECTOR)
        return InRange(k, g.vSubGrammars.size()) ? name(g.vSubGrammars[k].sName) : "";
      if (c.iType == SUBROUTINE_CALL) return InRange(k, g.vSubroutines.size()) ? name(g.vSubroutines[k].sName) : "";
      return std::string();
    case Operand::TOLERANCE:
    case Operand::STRING_COMPARATOR:
      return "?";
    case Operand::SPECIAL_STRING:
      return k == 0 ? "DATE" : (k == 1 ? "TIME" : "");
    default:
      return std::string();
  }
}

std::wstring StanRun::ValueText(const Operand& op, const Value& v) const {
  switch (op.iType) {
    case Operand::OUTPUTFIELD:
    case Operand::VARIABLE:
    case Operand::INPUT:
    case Operand::LITERAL:
    case Operand::GLOBALVAR:
    case Operand::SPECIAL_STRING:
      return L"\"" + v.Text() + L"\"";
    case Operand::NUMBER:
    case Operand::NUMERICVAR:
      return std::to_wstring(v.iNumber);
    case Operand::BOOLEAN_VAR:
    case Operand::BOOLEAN_CONST:
      return v.bFlag ? L"TRUE" : L"FALSE";
    case Operand::VARIABLE_ARRAY:
    case Operand::OUTPUTFIELD_ARRAY:
      // Run formats arrays itself, because the element count is in another source that is not
      // passed here.
      return std::wstring();
    case Operand::VECTOR:
      return v.pVector ? VectorText(*v.pVector) : std::wstring();
    default:
      return std::wstring();
  }
}

// Read after the statement has run, so it shows the new value. Array targets take their start from
// the target and their element count from the second source.
std::wstring StanRun::TargetText(const Operand& op, const Target& t, const Value (&v)[4]) const {
  if (t.pText) return L"\"" + *t.pText + L"\"";
  if (t.pNumber) return std::to_wstring(*t.pNumber);
  if (t.pFlag) return *t.pFlag ? L"TRUE" : L"FALSE";
  if (t.pArray) {
    if (op.iType == Operand::OUTPUTFIELD_ARRAY)
      return DebugOutputOldArray(*t.pArray, g.vOutputFields, t.iInteger, v[2].iNumber);
    return DebugOutputOldArray(*t.pArray, g.vVariables, t.iInteger, v[2].iNumber);
  }
  if (t.pVector) return VectorText(*t.pVector);
  return std::wstring();
}

// Interprets statements from first on. Each one is tried in its decoded form, then as a shortcut,
// then in the general way: resolve and evaluate the operands, Perform, cut the target. The
// operands, target and values are locals, so CallSubroutine can enter Run again on the same object
// without disturbing the caller's statement.
int StanRun::Run(int first) {
  // The trace prints names and texts of the grammar, so it stays off for a grammar with an
  // encrypted section even when the flag is set. The faster ways do not trace and are therefore
  // left out whenever bDebug is on.
  bDebug = (s.iDebugFlags & CStan::kDebugStatements) && !g.HasEncryptedSection();
  const bool shortcuts = !bDebug && !s.bPlainStatements;
  const int count = static_cast<int>(g.vCommands.size());
  int index = first;
  // Made once for the run: the values' scratch copies keep their storage.
  Operand ops[4];
  Target t;
  Value v[4];
  // One decoded slot a statement, sized once for the instance's grammar; a
  // nested run finds it sized and leaves it in place.
  CStan::DecodedStatement* decoded = nullptr;
  if (shortcuts) {
    if (s.vDecoded.size() != static_cast<size_t>(count)) s.vDecoded.resize(static_cast<size_t>(count));
    decoded = s.vDecoded.data();
  }
  for (;;) {
    // Tested before each fetch, because jumps move index freely and a block without END would run
    // off the table.
    if (index < 0 || index >= count) return ERR_SYS_DONTKNOW_COMMAND;
    const Command& c = g.vCommands[index];
    if (shortcuts) {
      CStan::DecodedStatement& d = decoded[index];
      // Decoding happens the first time a statement is reached, and its outcome, good or bad,
      // stays in the slot for later runs of the instance.
      if (d.iForm == 0) Decode(c, d);
      if (d.iForm > 1) {
        if (d.iForm == kEnd) return 0;
        // A refusal here is not an error. The shortcut below is tried next, and after it the
        // general way.
        if (RunDecoded(d, index)) continue;
      }
      int rc = 0;
      if (Shortcut(c, index, rc)) {
        // The shortcut has done its work and moved index even when rc reports a failure, so the
        // statement must not be run a second time.
        if (rc) return rc;
        continue;
      }
    }
    if (bDebug)
      for (int i = 0; i < 4; ++i) {
        aNames[i].clear();
        aValues[i].clear();
      }
    if (c.iType == END) return 0;

    // All operands are resolved and evaluated before Perform changes anything, so a bad operand
    // ends the run with the statement not begun.
    int rc = Resolve(c.aOperands[0], ops[0]);
    if (!rc) rc = EvalTarget(ops[0], t);
    if (rc) return rc;
    for (int i = 1; i < 4; ++i) {
      const Operand& op = c.aOperands[i];
      if (op.iType == Operand::NONE) {
        // Most commands have fewer than three sources.
        ops[i] = op;
        // The values are reused from statement to statement; without this, an unused source would
        // still show the number or text of an earlier one.
        v[i].Clear();
        continue;
      }
      rc = Resolve(op, ops[i]);
      if (!rc) rc = EvalSource(ops[i], v[i]);
      if (rc) return rc;
    }
    // Names and source values are taken before Perform, as the statement may overwrite one of its
    // own sources.
    if (bDebug) {
      for (int i = 0; i < 4; ++i) aNames[i] = OperandName(c, ops[i]);
      for (int i = 1; i < 4; ++i) {
        if (ops[i].iType == Operand::VARIABLE_ARRAY)
          aValues[i] = DebugOutputOldArray(s.vVariables, g.vVariables, v[i].iNumber, v[2].iNumber);
        else if (ops[i].iType == Operand::OUTPUTFIELD_ARRAY)
          aValues[i] = DebugOutputOldArray(s.vOutputValues, g.vOutputFields, v[i].iNumber, v[2].iNumber);
        else
          aValues[i] = ValueText(ops[i], v[i]);
      }
    }

    // Perform moves index for jumps and for extra parameter commands, and the trace below must
    // still show the statement that ran.
    int before = index;
    rc = Perform(c, index, t, v);
    if (rc) return rc;

    if (bDebug) {
      aValues[0] = TargetText(ops[0], t, v);
      DebugOutputCommand(g.vCommands[before], aNames, aValues, false);
    }
    // This one place enforces the declared size for single text targets in the general way: with a
    // size of 5, "ABCDEFG" is left as "ABCDE". The operations in Perform can therefore write
    // results of any length.
    if (t.pText && t.iMaxLength > 0 && t.pText->size() > static_cast<size_t>(t.iMaxLength)) {
      t.pText->resize(static_cast<size_t>(t.iMaxLength));
      if (bDebug) std::printf("\tTRUNCATED to %d -> \"%s\"\n", t.iMaxLength, WideToUtf8(*t.pText).c_str());
    }
    ++index;
  }
}

// ---- Shortcuts -------------------------------------------------------------
//
// The commonest statements on the commonest operands (numbers, numeric and
// string variables, output fields, literals, the input) run here without the
// general evaluation of their operands. A statement is taken only when every
// operand is of such a kind and in range, and then does exactly what the
// general evaluation and Perform do; any other (and every one while tracing)
// takes the general way, which also reports the errors. Nothing is changed
// before a statement is known to be taken.

// The operand that op stands for (a subroutine's argument for a parameter);
// null for a parameter without one.
[[gnu::always_inline]] inline const Operand* StanRun::Argument(const Operand& op) const {
  // Does the work of Resolve without copying the operand. The pointer leads into the command or
  // the argument list and is valid only while both stay in place.
  if (!Operand::IsReference(op.iType)) return &op;
  if (!pArguments || !InRange(op.iValue, nArguments)) return nullptr;
  return &pArguments[op.iValue];
}

// Takes number constants and numeric variables only. False means the statement is left to the
// general way, which then reports an index out of range.
[[gnu::always_inline]] inline bool StanRun::Number(const Operand& op, int& n) const {
  if (op.iType == Operand::NUMBER) {
    n = op.iValue;
    return true;
  }
  if (op.iType == Operand::NUMERICVAR && InRange(op.iValue, s.vNumericVariables.size())) {
    n = s.vNumericVariables[op.iValue];
    return true;
  }
  return false;
}

// Covers the texts that have storage of their own in the instance. Global variables and the date
// and time are left out because they need a scratch copy, so statements using them go the general
// way.
[[gnu::always_inline]] inline const std::wstring* StanRun::Text(const Operand& op) const {
  const int i = op.iValue;
  switch (op.iType) {
    case Operand::VARIABLE: return InRange(i, s.vVariables.size()) ? &s.vVariables[i] : nullptr;
    case Operand::LITERAL: return InRange(i, s.vLiteralTexts.size()) ? &s.vLiteralTexts[i] : nullptr;
    case Operand::OUTPUTFIELD: return InRange(i, s.vOutputValues.size()) ? &s.vOutputValues[i] : nullptr;
    case Operand::INPUT: return &s.sInput;
    default: return nullptr;
  }
}

[[gnu::always_inline]] inline int* StanRun::NumberTarget(const Operand& op) const {
  if (op.iType == Operand::NUMERICVAR && InRange(op.iValue, s.vNumericVariables.size()))
    return &s.vNumericVariables[op.iValue];
  return nullptr;
}

// Variables and output fields, with their declared sizes.
[[gnu::always_inline]] inline std::wstring* StanRun::TextTarget(const Operand& op, int& maxLength) const {
  // The input and the global variables are left out as targets although the general way can write
  // them. maxLength is set only when a pointer is returned.
  const int i = op.iValue;
  if (op.iType == Operand::VARIABLE && InRange(i, s.vVariables.size())) {
    maxLength = g.vVariables[i].iSize;
    return &s.vVariables[i];
  }
  if (op.iType == Operand::OUTPUTFIELD && InRange(i, s.vOutputValues.size())) {
    maxLength = g.vOutputFields[i].iSize;
    return &s.vOutputValues[i];
  }
  return nullptr;
}

// True when the statement at index was run here (rc then holds its result
// and index the next statement); false, with nothing changed, otherwise.
[[gnu::always_inline]] inline bool StanRun::Shortcut(const Command& c, int& index, int& rc) {
  const Operand* o[4];
  // An operand that cannot be resolved sends the whole statement to the general way, which meets
  // the same problem and returns the error code.
  for (int i = 0; i < 4; ++i)
    if (!(o[i] = Argument(c.aOperands[i]))) return false;
  auto none = [&](int i) { return o[i]->iType == Operand::NONE; };
  auto jump = [&](bool take) {
    // Distances are relative to the statement after the jump: a distance of 4 at statement 10
    // leads to 15, and -6 leads to 5. Perform gives the same result, because there Run adds the
    // final 1.
    if (take) index += o[0]->iValue;
    ++index;
    return true;
  };
  // A text target cut to its declared size, as after any statement.
  auto done = [&](std::wstring* out, int maxLength) {
    if (maxLength > 0 && out->size() > static_cast<size_t>(maxLength)) out->resize(static_cast<size_t>(maxLength));
    ++index;
    return true;
  };
  int n1, n2, n3, maxLength = 0;
  switch (c.iType) {
    case IF_EQUAL:
    case IF_LESS:
    case IF_NOT_EQUAL:
    case IF_NOT_LESS: {
      if (o[0]->iType != Operand::JUMP || !Number(*o[1], n1) || !Number(*o[2], n2) || !none(3)) return false;
      bool holds = c.iType == IF_EQUAL       ? n1 == n2
                   : c.iType == IF_LESS      ? n1 < n2
                   : c.iType == IF_NOT_EQUAL ? n1 != n2
                                             : n1 >= n2;
      // The operand says where to go when the condition does not hold; when it holds, the run
      // falls through into the body.
      return jump(!holds);
    }
    case IF_SAME:
    case IF_NOT_SAME:
    case IF_BEFORE:
    case IF_NOT_BEFORE: {
      const std::wstring* a;
      const std::wstring* b;
      if (o[0]->iType != Operand::JUMP || !(a = Text(*o[1])) || !(b = Text(*o[2])) || !none(3)) return false;
      // Each pair shares one comparison. IF_SAME and IF_BEFORE jump when it is false, their
      // negated forms jump when it is true.
      bool holds = c.iType == IF_SAME || c.iType == IF_NOT_SAME ? *a == *b : *a < *b;
      return jump(c.iType == IF_SAME || c.iType == IF_BEFORE ? !holds : holds);
    }
    case SKIPELSE:
    case END_LOOP:
    case BREAK:
    case CONTINUE:
      if (o[0]->iType != Operand::JUMP || !none(1) || !none(2) || !none(3)) return false;
      return jump(true);
    case ASSIGN: {
      int* out = NumberTarget(*o[0]);
      if (!out || !Number(*o[1], n1) || !none(2) || !none(3)) return false;
      *out = n1;
      ++index;
      return true;
    }
    case ADD:
    case SUBTRACT: {
      int* out = NumberTarget(*o[0]);
      if (!out || !Number(*o[1], n1) || !Number(*o[2], n2) || !none(3)) return false;
      // Computed in 64 bits so that a result past the int range can be recognised. An ADD simply
      // wraps: 2147483647 + 1 gives -2147483648.
      int64_t result = c.iType == ADD ? static_cast<int64_t>(n1) + n2 : static_cast<int64_t>(n1) - n2;
      // A difference past the int range may be a FOR loop's set-up.
      if (c.iType == SUBTRACT && result != Wrap(result)) return false;
      *out = Wrap(result);
      ++index;
      return true;
    }
    case STRING_LENGTH: {
      int* out = NumberTarget(*o[0]);
      const std::wstring* a;
      if (!out || !(a = Text(*o[1])) || !none(2) || !none(3)) return false;
      *out = static_cast<int>(a->size());
      ++index;
      return true;
    }
    case REPLACE: {
      std::wstring* out = TextTarget(*o[0], maxLength);
      const std::wstring* a;
      const std::wstring* b;
      const std::wstring* d = &kEmptyText;
      // The third text may be missing, and d then stays the empty text, just as the general way
      // reads an absent source.
      if (!out || !(a = Text(*o[1])) || !(b = Text(*o[2])) || (!none(3) && !(d = Text(*o[3])))) return false;
      // Written into the target's storage, which must not be a source.
      if (out == a || out == b || out == d) return false;
      stanfn::ReplaceSetInto(*out, *a, *b, *d);
      return done(out, maxLength);
    }
    case POS_IN_STRING: {
      int* out = NumberTarget(*o[0]);
      const std::wstring* a;
      const std::wstring* b;
      if (!out || !(a = Text(*o[1])) || !(b = Text(*o[2])) || !Number(*o[3], n3)) return false;
      *out = stanfn::PosInString(*a, *b, n3);
      ++index;
      return true;
    }
    case COPY: {
      std::wstring* out = TextTarget(*o[0], maxLength);
      const std::wstring* a;
      if (!out || !(a = Text(*o[1])) || !none(2) || !none(3)) return false;
      out->assign(*a);
      return done(out, maxLength);
    }
    case CONCAT:
    case CONCAT3: {
      const bool three = c.iType == CONCAT3;
      std::wstring* out = TextTarget(*o[0], maxLength);
      const std::wstring* a;
      const std::wstring* b;
      const std::wstring* d = nullptr;
      if (!out || !(a = Text(*o[1])) || !(b = Text(*o[2])) || (three ? !(d = Text(*o[3])) : !none(3))) return false;
      // Building in place would destroy a later part that is also the target. With the target X
      // holding "bc", X = "A" + X would first become "A" and then append itself, giving "AA" where
      // "Abc" is right. Such a case is therefore built apart.
      if (b == out || d == out) {
        *out = three ? *a + *b + *d : *a + *b;
      } else {
        if (a != out) out->assign(*a);
        out->append(*b);
        if (three) out->append(*d);
      }
      return done(out, maxLength);
    }
    case LEFT: {
      std::wstring* out = TextTarget(*o[0], maxLength);
      const std::wstring* a;
      if (!out || !(a = Text(*o[1])) || !Number(*o[2], n2) || !none(3)) return false;
      stanfn::LeftInto(*out, *a, n2);
      return done(out, maxLength);
    }
    case STRIP: {
      std::wstring* out = TextTarget(*o[0], maxLength);
      const std::wstring* a;
      const std::wstring* b;
      if (!out || !(a = Text(*o[1])) || !(b = Text(*o[2])) || !none(3)) return false;
      stanfn::StripInto(*out, *a, *b);
      return done(out, maxLength);
    }
    case MID: {
      std::wstring* out = TextTarget(*o[0], maxLength);
      const std::wstring* a;
      if (!out || !(a = Text(*o[1])) || !Number(*o[2], n2) || !Number(*o[3], n3)) return false;
      stanfn::MidInto(*out, *a, n2, n3);
      return done(out, maxLength);
    }
    case SET_VECTOR_ELEM: {
      const std::wstring* a;
      if (o[0]->iType != Operand::VECTOR || !InRange(o[0]->iValue, s.vVectorVariables.size()) ||
          !Number(*o[1], n1) || !(a = Text(*o[2])) || !none(3))
        return false;
      // Elements count from 1, and an index outside 1 to 65536 is ignored. A gap is filled with
      // empty texts: setting element 5 of a vector of two makes it five long, with 3 and 4 empty.
      if (n1 >= 1 && n1 <= 0x10000) {
        std::vector<std::wstring>& vector = s.vVectorVariables[o[0]->iValue];
        if (vector.size() < static_cast<size_t>(n1)) vector.resize(static_cast<size_t>(n1));
        vector[static_cast<size_t>(n1) - 1] = *a;
      }
      ++index;
      return true;
    }
    case GET_VECTOR_ELEM: {
      std::wstring* out = TextTarget(*o[0], maxLength);
      if (!out || o[1]->iType != Operand::VECTOR || !InRange(o[1]->iValue, s.vVectorVariables.size()) ||
          !Number(*o[2], n2) || !none(3))
        return false;
      const std::vector<std::wstring>& vector = s.vVectorVariables[o[1]->iValue];
      // Reading past either end of the vector gives an empty text and is not an error, so a
      // grammar may probe for elements.
      if (n2 >= 1 && static_cast<size_t>(n2) <= vector.size())
        out->assign(vector[static_cast<size_t>(n2) - 1]);
      else
        out->clear();
      return done(out, maxLength);
    }
    case LOOKUP: {
      std::wstring* out = TextTarget(*o[0], maxLength);
      const std::wstring* a;
      if (!out || !(a = Text(*o[1])) || o[2]->iType != Operand::TABLE) return false;
      // Without a tolerance operand rule 0 is used, matching the general way, where a cleared
      // source has the number 0.
      if (o[3]->iType == Operand::TOLERANCE)
        n3 = o[3]->iValue;
      else if (none(3))
        n3 = 0;
      else
        return false;
      const ::Table* table;
      if (Table(o[2]->iValue, table))
        stanfn::LookupInto(*out, *table, *a, Rule(n3), s.sLookupKey, *s.pLookupMemo);
      else
        out->clear();
      return done(out, maxLength);
    }
    case SUBROUTINE_CALL: {
      // The general way evaluates the first two arguments as sources too.
      if (!none(0) || o[1]->iType != Operand::FUNCTION) return false;
      for (int i = 2; i < 4; ++i)
        if (!none(i) && !Text(*o[i]) && !Number(*o[i], n1)) return false;
      // Moves index over the MORE_PARAMETERS commands that belong to the call, so the step below
      // lands on the statement after the last of them. The result is true even if the body failed,
      // with the error in rc.
      rc = CallSubroutine(c, index, o[1]->iValue);
      ++index;
      return true;
    }
    default:
      return false;
  }
}

// ---- Decoded statements ------------------------------------------------------
//
// A statement whose operands are all of the shortcuts' kinds and none a
// parameter is decoded once for the instance; its decoded form then does what
// the shortcut does. The storage it points to is the instance's, which keeps
// its place for the instance's life.

void StanRun::Decode(const Command& c, CStan::DecodedStatement& d) const {
  // Fills d once per statement and instance. The slot keeps pointers to operands, not their
  // values, so a later run reads whatever the variables hold by then. Each accepted shape must
  // match the one in Shortcut, or the two ways would behave differently.
  d = CStan::DecodedStatement();
  d.iForm = kNotDecoded;
  const Operand* o = c.aOperands;
  // A parameter stands for a different operand on each call, so a pointer kept from one call would
  // be wrong in the next.
  for (int i = 0; i < 4; ++i)
    if (Operand::IsReference(o[i].iType)) return;
  auto none = [&](int i) { return o[i].iType == Operand::NONE; };
  // A number source as a variable's storage or as the statement's number.
  auto number = [&](const Operand& op, int k) {
    if (op.iType == Operand::NUMBER) {
      // Points at the constant inside the command itself, so RunDecoded can read constants and
      // variables alike through one pointer, with no test of the kind.
      d.aNumbers[k] = &op.iValue;
      return true;
    }
    if (op.iType == Operand::NUMERICVAR && InRange(op.iValue, s.vNumericVariables.size())) {
      d.aNumbers[k] = &s.vNumericVariables[op.iValue];
      return true;
    }
    return false;
  };
  // Stores the pointer and tells whether there was one. A failed match may leave some slots
  // filled, which is why the form is assigned only after the whole condition holds.
  auto text = [&](const Operand& op, int k) { return (d.aTexts[k] = Text(op)) != nullptr; };
  int maxLength = 0;
  uint8_t form = kNotDecoded;
  switch (c.iType) {
    case IF_EQUAL:
    case IF_LESS:
    case IF_NOT_EQUAL:
    case IF_NOT_LESS:
      if (o[0].iType == Operand::JUMP && number(o[1], 0) && number(o[2], 1) && none(3)) form = kCompareNumbers;
      break;
    case IF_SAME:
    case IF_NOT_SAME:
    case IF_BEFORE:
    case IF_NOT_BEFORE:
      if (o[0].iType == Operand::JUMP && text(o[1], 0) && text(o[2], 1) && none(3)) form = kCompareTexts;
      break;
    case SKIPELSE:
    case END_LOOP:
    case BREAK:
    case CONTINUE:
      if (o[0].iType == Operand::JUMP && none(1) && none(2) && none(3)) form = kJumpAlways;
      break;
    case ASSIGN:
      if ((d.pNumber = NumberTarget(o[0])) && number(o[1], 0) && none(2) && none(3)) form = kAssign;
      break;
    case ADD:
    case SUBTRACT:
      if ((d.pNumber = NumberTarget(o[0])) && number(o[1], 0) && number(o[2], 1) && none(3))
        form = c.iType == ADD ? kAdd : kSubtract;
      break;
    case STRING_LENGTH:
      if ((d.pNumber = NumberTarget(o[0])) && text(o[1], 0) && none(2) && none(3)) form = kLength;
      break;
    case COPY:
      if ((d.pText = TextTarget(o[0], maxLength)) && text(o[1], 0) && none(2) && none(3)) form = kCopy;
      break;
    case CONCAT:
      if ((d.pText = TextTarget(o[0], maxLength)) && text(o[1], 0) && text(o[2], 1) && none(3)) form = kConcat;
      break;
    case CONCAT3:
      if ((d.pText = TextTarget(o[0], maxLength)) && text(o[1], 0) && text(o[2], 1) && text(o[3], 2)) form = kConcat3;
      break;
    case POS_IN_STRING:
      if ((d.pNumber = NumberTarget(o[0])) && text(o[1], 0) && text(o[2], 1) && number(o[3], 0)) form = kPosition;
      break;
    case LEFT:
      if ((d.pText = TextTarget(o[0], maxLength)) && text(o[1], 0) && number(o[2], 0) && none(3)) form = kLeft;
      break;
    case END:
      form = kEnd;
      break;
    case GET_VECTOR_ELEM:
      if ((d.pText = TextTarget(o[0], maxLength)) && o[1].iType == Operand::VECTOR &&
          InRange(o[1].iValue, s.vVectorVariables.size()) && number(o[2], 0) && none(3)) {
        d.pVector = &s.vVectorVariables[o[1].iValue];
        form = kVectorElement;
      }
      break;
    default:
      break;
  }
  // The tries above may have filled in part of the slot. It is reset so that nothing is left but
  // the mark that decoding was refused.
  if (form == kNotDecoded) {
    d = CStan::DecodedStatement();
    d.iForm = kNotDecoded;
    return;
  }
  d.iForm = form;
  d.iMaxLength = maxLength;
  d.iType = c.iType;
  if (o[0].iType == Operand::JUMP) d.iJump = o[0].iValue;
}

// Needs no range checks, because Decode made them when it took the pointers. Only the
// value-dependent cases are still tested here, and each form must give the same result as its
// counterpart in Shortcut.
[[gnu::always_inline]] inline bool StanRun::RunDecoded(const CStan::DecodedStatement& d, int& index) const {
  auto num = [&](int k) { return *d.aNumbers[k]; };
  auto jump = [&](bool take) {
    if (take) index += d.iJump;
    ++index;
    return true;
  };
  auto done = [&](std::wstring* out) {
    if (d.iMaxLength > 0 && out->size() > static_cast<size_t>(d.iMaxLength))
      out->resize(static_cast<size_t>(d.iMaxLength));
    ++index;
    return true;
  };
  switch (d.iForm) {
    case kCompareNumbers: {
      const int n1 = num(0), n2 = num(1);
      const int type = d.iType;
      bool holds = type == IF_EQUAL ? n1 == n2 : type == IF_LESS ? n1 < n2 : type == IF_NOT_EQUAL ? n1 != n2 : n1 >= n2;
      return jump(!holds);
    }
    case kCompareTexts: {
      const int type = d.iType;
      const std::wstring& a = *d.aTexts[0];
      const std::wstring& b = *d.aTexts[1];
      bool holds = type == IF_SAME || type == IF_NOT_SAME ? a == b : a < b;
      return jump(type == IF_SAME || type == IF_BEFORE ? !holds : holds);
    }
    case kJumpAlways: return jump(true);
    case kAssign:
      *d.pNumber = num(0);
      ++index;
      return true;
    case kAdd:
      *d.pNumber = Wrap(static_cast<int64_t>(num(0)) + num(1));
      ++index;
      return true;
    case kSubtract: {
      // Decided before anything is written. On a refusal index and target are unchanged, Shortcut
      // declines for the same reason, and Perform gets the statement with its FOR check.
      const int64_t result = static_cast<int64_t>(num(0)) - num(1);
      // A difference past the int range may be a FOR loop's set-up.
      if (result != Wrap(result)) return false;
      *d.pNumber = Wrap(result);
      ++index;
      return true;
    }
    case kLength:
      *d.pNumber = static_cast<int>(d.aTexts[0]->size());
      ++index;
      return true;
    case kPosition:
      *d.pNumber = stanfn::PosInString(*d.aTexts[0], *d.aTexts[1], num(0));
      ++index;
      return true;
    case kLeft:
      stanfn::LeftInto(*d.pText, *d.aTexts[0], num(0));
      return done(d.pText);
    case kCopy:
      d.pText->assign(*d.aTexts[0]);
      return done(d.pText);
    case kConcat:
    case kConcat3: {
      std::wstring* out = d.pText;
      const std::wstring* a = d.aTexts[0];
      const std::wstring* b = d.aTexts[1];
      const std::wstring* c = d.iForm == kConcat3 ? d.aTexts[2] : nullptr;
      // The same aliasing rule as in Shortcut: when a later part is the target, the text is built
      // apart, since assigning the first part would erase it.
      if (b == out || c == out) {
        *out = c ? *a + *b + *c : *a + *b;
      } else {
        if (a != out) out->assign(*a);
        out->append(*b);
        if (c) out->append(*c);
      }
      return done(out);
    }
    case kVectorElement: {
      const int n2 = num(0);
      if (n2 >= 1 && static_cast<size_t>(n2) <= d.pVector->size())
        d.pText->assign((*d.pVector)[static_cast<size_t>(n2) - 1]);
      else
        d.pText->clear();
      return done(d.pText);
    }
    default:
      return false;
  }
}

// Collects the arguments, moves index to the last command they occupy, and runs the body to its
// END. Callers add the final step to index. Arguments are passed as operands, not values, so a
// subroutine that writes to its parameter writes to the caller's variable.
int StanRun::CallSubroutine(const Command& c, int& index, int subroutine) {
  if (!InRange(subroutine, g.vSubroutines.size())) return ERR_SYS_DONTKNOW_OPERAND;
  // The depth is counted on the instance, not on this run, so it also covers bodies that run on a
  // StanRun of their own.
  if (s.iSubroutineDepth >= kMaxSubroutineDepth) {
    s.SetErrorText("Subroutine calls nested too deeply");
    return ERR_GRAMMAR_CIRCULAR_RECURSION;
  }
  // The arguments on the stack; a call with more of them than that takes a vector.
  constexpr size_t kLocal = 16;
  Operand local[kLocal];
  std::vector<Operand> spilled;
  size_t count = 0;
  bool stop = false;
  // Adds one operand to the list, resolved in the caller's terms because the callee's parameters
  // will soon replace pArguments. The first empty operand ends the list for good, so an argument
  // after a gap is not taken.
  auto take = [&](const Operand& op) -> int {
    if (stop || op.iType == Operand::NONE) {
      stop = true;
      return 0;
    }
    Operand resolved;
    int rc = Resolve(op, resolved);
    if (rc) return rc;
    if (count < kLocal) {
      local[count] = resolved;
    } else {
      // With 17 arguments the first 16 are copied over when the 17th arrives, so that the vector
      // holds the complete list. From then on only the vector is filled, and the choice of pointer
      // below goes by the same count.
      if (count == kLocal) spilled.assign(local, local + kLocal);
      spilled.push_back(resolved);
    }
    ++count;
    return 0;
  };
  int rc = take(c.aOperands[2]);
  if (!rc) rc = take(c.aOperands[3]);
  if (rc) return rc;
  const int commands = static_cast<int>(g.vCommands.size());
  // The call itself has room for two arguments; further ones follow four to a command. The next
  // command is examined before index moves, so a call without extra parameters leaves index where
  // it was.
  while (!stop && index + 1 < commands && g.vCommands[index + 1].iType == MORE_PARAMETERS) {
    ++index;
    const Command& more = g.vCommands[index];
    for (int i = 0; i < 4 && !stop; ++i) {
      rc = take(more.aOperands[i]);
      if (rc) return rc;
      if (!stop && bDebug) aNames[3] += ", ?";
    }
  }
  // Printed before the body runs, so that the call appears in the trace ahead of the statements it
  // causes.
  if (bDebug) DebugOutputCommand(c, aNames, aValues, true);
  ++s.iSubroutineDepth;
  const Operand* arguments = count > kLocal ? spilled.data() : local;
  if (bDebug) {
    // A run of its own, so that the trace of this call keeps its names.
    StanRun run(s, pFound, arguments, count);
    rc = run.Run(g.vSubroutines[subroutine].iStart);
  } else {
    // The body runs on this run with the callee's arguments, which spares
    // making a run (and its trace texts) for each call.
    const Operand* callerArguments = pArguments;
    const size_t callerCount = nArguments;
    // Parameters met from here on refer to the callee's list. The caller's list is put back
    // whether or not the body failed, because the caller's remaining statements and an enclosing
    // Shortcut still depend on it.
    pArguments = arguments;
    nArguments = count;
    rc = Run(g.vSubroutines[subroutine].iStart);
    pArguments = callerArguments;
    nArguments = callerCount;
    // The nested Run has set this again from the instance's flags. The caller was not tracing, or
    // the other branch would have been taken, so its state is restored to that.
    bDebug = false;
  }
  --s.iSubroutineDepth;
  return rc;
}

// With a sub-grammar as target the parameter is handed to that instance; otherwise it is set on
// this one, in the variable each matching definition names. An unknown name, a sub-grammar index
// out of range or a sub-grammar that was not created changes nothing and raises no error.
void StanRun::SetParameter(const Operand& op0, const Target& t, const Value& v1, const Value& v2) {
  std::string name = StringToAnsi(v1.Text(), '?');
  if (op0.iType == Operand::SUB_GRAMMAR) {
    if (InRange(t.iInteger, s.vSubGrammars.size()) && s.vSubGrammars[t.iInteger])
      s.vSubGrammars[t.iInteger]->SetParameter(name.c_str(), v2.Text());
    return;
  }
  for (const ParameterDef& p : g.vParameters)
    if (name == p.sName && InRange(p.iVariable, s.vVariables.size())) s.vVariables[p.iVariable] = v2.Text();
}

// The set-up of a FOR loop is the SUBTRACT just before the FOR command of the
// same variable and step: the variable becomes the start minus the step, and
// the FOR adds the step back. When the start minus the step lies outside the
// int range, the loop begins at the start itself: its first test against the
// limit is made here and the FOR command is passed over. True when c is such
// a set-up (rc then holds the result).
bool StanRun::ForSetUpOutOfRange(const Command& c, int& index, Target& t, int start, int& rc) {
  // For example, a loop starting at -2147483648 with step 1 would need -2147483649 as its set-up
  // value. The variable is set to -2147483648 directly, the limit is tested, and the run goes on
  // with the body as if FOR had just been passed.
  const int count = static_cast<int>(g.vCommands.size());
  if (index + 1 >= count) return false;
  const Command& loop = g.vCommands[index + 1];
  // Variable and step must be the same operands in both commands. An ordinary subtraction that
  // happens to stand before some other loop fails this test and simply wraps.
  if (loop.iType != FOR || !(loop.aOperands[0] == c.aOperands[0]) || !(loop.aOperands[2] == c.aOperands[2]))
    return false;
  if (!t.pNumber) {
    rc = ERR_SYS_DONTKNOW_OPERAND;
    return true;
  }
  Operand limitOp, stepOp, jumpOp;
  Value limit, step, jump;
  // These operands belong to the next command, so Run has not evaluated them. They go through the
  // same resolving, since limit, step or jump may be a parameter of the subroutine.
  rc = Resolve(loop.aOperands[1], limitOp);
  if (!rc) rc = EvalSource(limitOp, limit);
  if (!rc) rc = Resolve(loop.aOperands[2], stepOp);
  if (!rc) rc = EvalSource(stepOp, step);
  if (!rc) rc = Resolve(loop.aOperands[3], jumpOp);
  if (!rc) rc = EvalSource(jumpOp, jump);
  if (rc) return true;
  *t.pNumber = start;
  // Must stay the same test as in the FOR case of Perform, or a loop would end differently
  // depending on where it starts.
  bool over = (step.iNumber > 0 && start > limit.iNumber) || (step.iNumber < 0 && start < limit.iNumber) ||
              (step.iNumber == 0 && start == limit.iNumber);
  // Leaves index on the FOR command, from which the jump distance is counted. Run adds the last 1,
  // which leads into the body or, when the limit is already passed, behind the loop.
  index += 1;  // the FOR command
  if (over) index += jump.iNumber;
  return true;
}

// Carries out one statement on operands that Run has evaluated. It returns 0 or an error code,
// moves index only for jumps and for commands it consumes, and leaves the step to the next
// statement to Run. A missing destination mostly means that the result is dropped; the loops and a
// few calls treat it as an error.
int StanRun::Perform(const Command& c, int& index, Target& t, Value (&v)[4]) {
  using namespace stanfn;
  // These are references, not copies, and any of them may be the target's own string. An operation
  // that writes the target before it has finished reading must test for that by address, as CONCAT
  // and REPLACE do.
  const std::wstring& t1 = v[1].Text();
  const std::wstring& t2 = v[2].Text();
  const std::wstring& t3 = v[3].Text();
  const int n1 = v[1].iNumber, n2 = v[2].iNumber, n3 = v[3].iNumber;
  // t.iInteger holds the distance that EvalTarget read from the jump operand. The conditions below
  // are passed negated, since the jump leads past the body.
  auto jumpIf = [&](bool take) {
    if (take) index += t.iInteger;
    return 0;
  };
  // A result made apart moves into the target; one that already stands
  // elsewhere is copied into the target's own storage, which keeps its room.
  auto setText = [&](std::wstring&& value) {
    if (t.pText) *t.pText = std::move(value);
    return 0;
  };
  auto copyText = [&](const std::wstring& value) {
    if (t.pText) t.pText->assign(value);  // nothing to do when value is the target
    return 0;
  };
  auto setNumber = [&](int value) {
    if (t.pNumber) *t.pNumber = value;
    return 0;
  };
  const std::vector<std::wstring>& vec1 = v[1].pVector ? *v[1].pVector : kNoVector;

  switch (c.iType) {
    // ---- Control flow ----
    case IF_EQUAL: return jumpIf(!(n1 == n2));
    case IF_LESS: return jumpIf(!(n1 < n2));
    case IF_NOT_EQUAL: return jumpIf(!(n1 != n2));
    case IF_NOT_LESS: return jumpIf(!(n1 >= n2));
    case IF_SAME: return jumpIf(!(t1 == t2));
    case IF_BEFORE: return jumpIf(!(t1 < t2));
    case IF_NOT_SAME: return jumpIf(t1 == t2);
    case IF_NOT_BEFORE: return jumpIf(t1 < t2);
    case IF_BOOL_EQUAL: return jumpIf(!(v[1].bFlag == v[2].bFlag));
    case IF_BOOL_NOT_EQUAL: return jumpIf(v[1].bFlag == v[2].bFlag);
    case IF_TRUE: return jumpIf(!v[1].bFlag);
    case IF_FALSE: return jumpIf(v[1].bFlag);
    case WHILE_NOT_ZERO: return jumpIf(n1 == 0);
    case SKIPELSE:
    case END_LOOP:
    case BREAK:
    case CONTINUE: return jumpIf(true);
    case FOR: {
      if (!t.pNumber) return ERR_SYS_DONTKNOW_OPERAND;
      int step = n2;
      // A next value past the int range is past every limit: the loop ends
      // (wrapping round, it would never end) and the variable keeps its last.
      int64_t next = static_cast<int64_t>(*t.pNumber) + step;
      if (next != Wrap(next)) {
        index += n3;
        return 0;
      }
      *t.pNumber = static_cast<int>(next);
      int var = *t.pNumber;
      // A negative step counts down to the limit, and a step of 0 ends the loop only once the
      // variable equals the limit.
      bool over = (step > 0 && var > n1) || (step < 0 && var < n1) || (step == 0 && var == n1);
      if (over) index += n3;
      return 0;
    }
    // The variable is a position counted from 1 and is advanced before the test, so a loop over
    // three elements that begins at 0 visits 1, 2 and 3 and leaves at 4. The size is read anew
    // each round, so elements added by the body are visited too.
    case FOR_EACH: {
      if (!t.pNumber) return ERR_SYS_DONTKNOW_OPERAND;
      *t.pNumber = Wrap(static_cast<int64_t>(*t.pNumber) + 1);
      if (static_cast<long long>(*t.pNumber) > static_cast<long long>(vec1.size())) index += n3;
      return 0;
    }
    case SUBROUTINE_CALL: return CallSubroutine(c, index, n1);

    // ---- Assignment, arithmetic, flags and output ----
    case ASSIGN: return setNumber(n1);
    case BOOL_ASSIGN:
      if (t.pFlag) *t.pFlag = v[1].bFlag;
      return 0;
    case BOOL_ASSIGN_NOT:
      if (t.pFlag) *t.pFlag = !v[1].bFlag;
      return 0;
    case COPY: return copyText(t1);
    case ADD: return setNumber(Wrap(static_cast<int64_t>(n1) + n2));
    case SUBTRACT: {
      int64_t difference = static_cast<int64_t>(n1) - n2;
      // Only a difference that does not fit an int can be the special loop set-up, so ordinary
      // subtractions skip the look at the next command.
      if (difference != Wrap(difference)) {
        int rc = 0;
        if (ForSetUpOutOfRange(c, index, t, n1, rc)) return rc;
      }
      return setNumber(Wrap(difference));
    }
    case MULTIPLY: return setNumber(Wrap(static_cast<int64_t>(n1) * n2));
    case DIV:
      // Division by zero is no error: the target keeps its old value. MOD does the same.
      if (n2 == 0) return 0;
      // The true quotient is 2147483648, which does not fit an int, and the division itself would
      // be undefined. The wrapped value is given instead.
      if (n1 == INT_MIN && n2 == -1) return setNumber(INT_MIN);
      return setNumber(n1 / n2);
    case MOD:
      if (n2 == 0) return 0;
      // The remainder by -1 is 0 for every number, and answering it here avoids the undefined case
      // of INT_MIN % -1.
      if (n2 == -1) return setNumber(0);
      return setNumber(n1 % n2);
    case AND: return setNumber(n1 & n2);
    case OR: return setNumber(n1 | n2);
    case XOR: return setNumber(n1 ^ n2);
    case NOT: return setNumber(~n1);
    case AND_NOT: return setNumber(n1 & ~n2);
    case OR_NOT: return setNumber(n1 | ~n2);
    case XOR_NOT: return setNumber(n1 ^ ~n2);
    case SHIFTLEFT:
      // Only the low five bits of the count are used, so a shift by 33 acts as a shift by 1. A
      // larger or negative count would be undefined in C++, and the left shift is done unsigned
      // for the same reason.
      return setNumber(static_cast<int32_t>(static_cast<uint32_t>(n1) << (static_cast<uint32_t>(n2) & 31u)));
    case SHIFTRIGHT: return setNumber(n1 >> (static_cast<uint32_t>(n2) & 31u));
    case SIZEOF: {
      const Operand& op = c.aOperands[1];
      // Gives the declared size, not the current length of the text. Operand kinds other than
      // these three give 0.
      int size = 0;
      if (op.iType == Operand::VARIABLE && InRange(op.iValue, g.vVariables.size()))
        size = g.vVariables[op.iValue].iSize;
      else if (op.iType == Operand::GLOBALVAR && InRange(op.iValue, g.vGlobalVariables.size()))
        size = g.vGlobalVariables[op.iValue].iSize;
      else if (op.iType == Operand::OUTPUTFIELD && InRange(op.iValue, g.vOutputFields.size()))
        size = g.vOutputFields[op.iValue].iSize;
      return setNumber(size);
    }
    case SLEEP: {
      if (n1 <= 0) return 0;
      // The number is in milliseconds and is capped here. 1500 becomes 1 second and 500000000
      // nanoseconds, which keeps tv_nsec below the full second that nanosleep requires.
      long long ms = n1 > 4294967 ? 4294967 : n1;
      struct timespec pause;
      pause.tv_sec = static_cast<time_t>(ms / 1000);
      pause.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
      // A signal ends nanosleep early and leaves the remaining time in pause, so the loop sleeps
      // just the rest.
      while (nanosleep(&pause, &pause) != 0) {
      }
      return 0;
    }
    case DEBUGOUT:
      std::printf("%s (%d): %s\n", WideToUtf8(t2).c_str(), n3, WideToUtf8(t1).c_str());
      std::fflush(stdout);
      return 0;
    case DEBUGOUT_NUMERIC:
      std::printf("%s (%d): %d\n", WideToUtf8(t2).c_str(), n3, n1);
      std::fflush(stdout);
      return 0;
    case SET_PARAMETER: SetParameter(c.aOperands[0], t, v[1], v[2]); return 0;

    // ---- Text functions ----
    case SOUNDEX:
    case REVERSE_SOUNDEX: {
      std::wstring code;
      if (!SoundexCode(code, t1, n2, c.iType == REVERSE_SOUNDEX)) return ERR_GRAMMAR_STRING_POOL;
      return setText(std::move(code));
    }
    case NYSIIS: {
      std::wstring code;
      if (!NysiisCode(code, t1, n2)) return ERR_GRAMMAR_STRING_POOL;
      return setText(std::move(code));
    }
    case METAPHONE: {
      std::wstring code;
      if (!MetaphoneCode(code, t1, n2)) return ERR_GRAMMAR_STRING_POOL;
      return setText(std::move(code));
    }
    case MID:
      if (t.pText) MidInto(*t.pText, t1, n2, n3);
      return 0;
    case LEFT:
      if (t.pText) LeftInto(*t.pText, t1, n2);
      return 0;
    case RIGHT:
      if (t.pText) RightInto(*t.pText, t1, n2);
      return 0;
    case UPPERCASE:
      // Upper-cased where it is written (often the text itself).
      if (t.pText) {
        t.pText->assign(t1);
        stanfn::UpperInPlace(*t.pText);
      }
      return 0;
    case LOWERCASE: {
      std::wstring l = t1;
      for (wchar_t& ch : l) ch = UnicodeToLower(ch);
      return setText(std::move(l));
    }
    case TITLECASE: return setText(TitleCase(t1, n2));
    case TITLECASE2: return setText(TitleCase(t1, kTitleDigitWords));
    case PAD_TCASE: return setText(PadTitleCase(t1));
    case REMOVE_ACCENTS: return setText(UnicodeRemoveAccents(t1));
    case STRING_TO_INT: return setNumber(StringToInt(t1, n2, n3));
    case INT_TO_STRING: {
      // The decimal digits, a minus before them, as std::to_wstring writes them.
      wchar_t digits[16];
      wchar_t* end = digits + 16;
      wchar_t* p = end;
      // Negated as unsigned, because -INT_MIN does not fit an int; here it gives 2147483648. The
      // digits are then written from the back of the array: for -42 first 2, then 4, then the
      // minus. Sixteen places are enough for ten digits and a sign.
      uint32_t u = n1 < 0 ? 0u - static_cast<uint32_t>(n1) : static_cast<uint32_t>(n1);
      do {
        *--p = static_cast<wchar_t>(L'0' + u % 10);
        u /= 10;
      } while (u);
      if (n1 < 0) *--p = L'-';
      if (t.pText) t.pText->assign(p, static_cast<size_t>(end - p));
      return 0;
    }
    case CONCAT:
    case CONCAT3: {
      // Built in the target's own storage when no later part is the target
      // itself (a text grown part by part allocates only as it outgrows it).
      const bool three = c.iType == CONCAT3;
      std::wstring* out = t.pText;
      if (!out) return 0;
      // Sources and target are compared by address, not by content, since equal texts in different
      // variables do no harm.
      if (&t2 == out || (three && &t3 == out)) return setText(three ? t1 + t2 + t3 : t1 + t2);
      if (&t1 != out) out->assign(t1);
      out->append(t2);
      if (three) out->append(t3);
      return 0;
    }
    case CONCAT_WITH_SPACE: return setText(ConcatWithSpace(t1, t2));
    case CONCAT_WITH_SPACE3: return setText(ConcatWithSpace(ConcatWithSpace(t1, t2), t3));
    case STRING_LENGTH: return setNumber(static_cast<int>(t1.size()));
    case LTRIM: return setText(TrimLeft(t1, t2));
    case RTRIM: return setText(TrimRight(t1, t2));
    case TRIM:
      // Written in place unless the target is the set.
      if (t.pText && t.pText != &t2) {
        TrimInto(*t.pText, t1, t2);
        return 0;
      }
      return setText(TrimLeft(TrimRight(t1, t2), t2));
    case INNERTRIM:
      if (t.pText && t.pText != &t2) {
        InnerTrimInto(*t.pText, t1, t2);
        return 0;
      }
      return setText(InnerTrim(t1, t2));
    case STRIP: return setText(Strip(t1, t2));
    case REPLACE:
      // The in-place version reads its sources while it fills the target, so it is used only when
      // the target is none of them.
      if (t.pText && t.pText != &t1 && t.pText != &t2 && t.pText != &t3) {
        ReplaceSetInto(*t.pText, t1, t2, t3);
        return 0;
      }
      // A text without a character of the set stays as it is.
      if (!HoldsAnyOf(t1, t2)) return copyText(t1);
      return setText(ReplaceSet(t1, t2, t3));
    case STRING_REMOVE: return setText(RemoveOccurrences(t1, t2, n3));
    case STRING_DELETE: return setText(DeleteChars(t1, n2, n3));
    case STRING_INSERT: return setText(InsertText(t1, n2, t3));
    case STRING_REPLACE:
      // A text without the piece stays as it is.
      if (t2.empty() || FindText(t1, t2, 0) == std::wstring::npos) return copyText(t1);
      return setText(ReplaceAll(t1, t2, t3));
    case POS_IN_STRING: return setNumber(PosInString(t1, t2, n3));
    case REV_POS_IN_STRING: return setNumber(RevPosInString(t1, t2, n3));
    case WORD_INSTR: return setNumber(WordInstr(t1, t2, t3));
    // The code of the first character, or 0 for an empty text, which has none.
    case ASC: return setNumber(t1.empty() ? 0 : static_cast<int>(t1[0]));
    case CHR: return setText(Chr(n1));
    case LAT_LONG_DIST: return setText(LatLongDistance(t1, t2, n3));

    // ---- Tables and comparisons ----
    case LOOKUP: {
      if (!t.pText) return 0;
      const ::Table* table;
      if (Table(n2, table))
        LookupInto(*t.pText, *table, t1, Rule(n3), s.sLookupKey, *s.pLookupMemo);
      else
        t.pText->clear();
      return 0;
    }
    case LOOKUP_IN: {
      const ::Table* table;
      return setText(Table(n2, table) ? LookupIn(*table, t1) : std::wstring());
    }
    case LOOKUP_ALL: {
      const ::Table* table;
      std::vector<std::wstring> list;
      if (Table(n2, table)) list = LookupAll(*table, t1, Rule(n3));
      if (t.pVector) *t.pVector = std::move(list);
      return 0;
    }
    case TABLE_REMOVE: {
      const ::Table* table;
      return Table(n2, table) ? setText(TableRemove(*table, t1, n3)) : copyText(t1);
    }
    case WORD_TABLE_REMOVE: {
      const ::Table* table;
      return Table(n2, table) ? setText(WordTableRemove(*table, t1, t3)) : copyText(t1);
    }
    case STRING_COMPARE: {
      int result = 0;
      // When no comparison can be made the target keeps its earlier number, and the run goes on
      // without an error.
      if (StringCompare(t1, t2, n3, result)) setNumber(result);
      return 0;
    }

    // ---- Vectors and delimited lists ----
    case SET_VECTOR_ELEM:
      if (t.pVector && n1 >= 1 && n1 <= 0x10000) {
        if (t.pVector->size() < static_cast<size_t>(n1)) t.pVector->resize(static_cast<size_t>(n1));
        (*t.pVector)[static_cast<size_t>(n1) - 1] = t2;
      }
      return 0;
    case GET_VECTOR_ELEM:
      if (!t.pText) return 0;
      if (n2 >= 1 && static_cast<size_t>(n2) <= vec1.size())
        t.pText->assign(vec1[static_cast<size_t>(n2) - 1]);
      else
        t.pText->clear();
      return 0;
    case VECTOR_LENGTH: return setNumber(static_cast<int>(vec1.size()));
    case VECTOR_JOIN: {
      std::wstring joined;
      for (size_t i = 0; i < vec1.size(); ++i) {
        // The separator goes between elements only, so a single element comes out unchanged and an
        // empty vector gives an empty text.
        if (i) joined += t2;
        joined += vec1[i];
      }
      return setText(std::move(joined));
    }
    case VECTOR_SPLIT: {
      if (!t.pVector) return 0;
      std::vector<std::wstring>& into = *t.pVector;
      // Written over the vector's own texts, which keep their storage, unless
      // a source is one of them.
      auto within = [&](const std::wstring& x) {
        // std::less gives a total order even for pointers into unrelated objects, for which the
        // built-in < promises none.
        std::less<const std::wstring*> before;
        return !before(&x, into.data()) && before(&x, into.data() + into.size());
      };
      if (!within(t1) && !within(t2)) {
        size_t count = 0;
        size_t start = 0;
        const bool one = t2.size() == 1;
        const wchar_t mark = one ? t2[0] : L'\0';
        for (size_t i = 0;; ++i) {
          // Each character of the second text is a separator, and the end of the text closes the
          // last piece. "a,,b" split at "," gives "a", "" and "b", "a," gives "a" and "", and an
          // empty text gives one empty piece. The end is tested first, so t1[i] is not read past
          // the last character.
          if (i == t1.size() || (one ? t1[i] == mark : t2.find(t1[i]) != std::wstring::npos)) {
            if (count < into.size())
              into[count].assign(t1, start, i - start);
            else
              into.emplace_back(t1, start, i - start);
            ++count;
            if (i == t1.size()) break;
            start = i + 1;
          }
        }
        // Drops elements left over from a longer earlier content, since the loop only overwrote
        // the first count of them.
        into.resize(count);
        return 0;
      }
      // A source lies inside the vector, so the pieces are collected apart and replace the old
      // elements only after the last read.
      std::vector<std::wstring> pieces;
      size_t start = 0;
      for (size_t i = 0;; ++i) {
        if (i == t1.size() || t2.find(t1[i]) != std::wstring::npos) {
          pieces.push_back(t1.substr(start, i - start));
          if (i == t1.size()) break;
          start = i + 1;
        }
      }
      if (t.pVector) *t.pVector = std::move(pieces);
      return 0;
    }
    case MAKE_DELIMITED: {
      std::wstring joined;
      if (v[1].pArray) {
        const std::vector<std::wstring>& a = *v[1].pArray;
        // A negative start counts as 0 and a negative count as none. The sum is made in 64 bits
        // and held to the array's size, so a large count just means up to the end.
        long long startAt = n1 < 0 ? 0 : n1;
        long long end = std::min<long long>(startAt + (n2 > 0 ? n2 : 0), static_cast<long long>(a.size()));
        // Sized once; the pieces (most often empty fields) appended only
        // when there is something to append.
        size_t total = 0;
        for (long long i = startAt; i < end; ++i) total += a[static_cast<size_t>(i)].size();
        // n elements need n - 1 separators; the test before it keeps the subtraction from going
        // below zero when the range is empty.
        if (end > startAt) total += static_cast<size_t>(end - startAt - 1) * t3.size();
        joined.reserve(total);
        for (long long i = startAt; i < end; ++i) {
          if (i > startAt && !t3.empty()) joined += t3;
          const std::wstring& piece = a[static_cast<size_t>(i)];
          if (!piece.empty()) joined += piece;
        }
      }
      return setText(std::move(joined));
    }
    case READ_DELIMITED: {
      if (!t.pArray) return ERR_SYS_SWITCH;
      std::vector<std::wstring>& a = *t.pArray;
      long long p = t.iInteger;
      long long e = std::min<long long>(p + (n2 > 0 ? n2 : 0), static_cast<long long>(a.size()));
      // Nothing is to be written, but the call still reports an array that is not one of the
      // instance's own.
      if (e <= p) return s.TruncateArrayVariables(a, static_cast<int>(p), static_cast<int>(p));
      // A text or separator that is one of the elements written is read from a copy.
      auto within = [&](const std::wstring& x) {
        std::less<const std::wstring*> before;
        return !before(&x, a.data() + p) && before(&x, a.data() + e);
      };
      ReadDelimited(within(t1) ? std::wstring(t1) : t1, within(t3) ? std::wstring(t3) : t3, a, static_cast<size_t>(p),
                    static_cast<size_t>(e - p));
      // Run cuts only single text targets, so the elements written here are cut to their declared
      // sizes by this call.
      return s.TruncateArrayVariables(a, static_cast<int>(p), static_cast<int>(e));
    }

    // ---- Token inputs and sub-grammars ----
    case SUB_INPUT: return setText(s.SubInput(pFound, n1, n2));
    case SUB_INPUT_FOUND: return setText(s.SubInputFound(pFound, n1, n2));
    case ORDER_FOUND: return setNumber(s.OrderFound(pFound, n1));
    case TOKEN_POSITION:
    case TOKEN_LENGTH: {
      int n = n1 > 0 ? n1 : 0;
      int result = 0;
      if (pFound && n >= 1) {
        // Sub-tokens are numbered from 1. The count is held to the size of the found token's array
        // as well as to the definition, and a missing sub-token gives 0. Positions also count from
        // 1, so an iStart of 3 is reported as 4, and 0 can only mean not found.
        const TokenDef& d = g.vTokenDefs[pFound->iDefinition];
        int count = static_cast<int>(std::min<size_t>(d.vSubTokens.size(), CStan::kMaxSubTokens));
        if (n <= count && pFound->apSubTokens[n - 1]) {
          const CStan::TokenFound* sub = pFound->apSubTokens[n - 1];
          result = c.iType == TOKEN_POSITION ? sub->iStart + 1 : sub->iLength;
        }
      }
      return setNumber(result);
    }
    case SUB_GRAMMAR_CALL: {
      if (!t.pArray) return ERR_SYS_DONTKNOW_OPERAND;
      if (bDebug) DebugOutputCommand(c, aNames, aValues, true);
      // The input is copied first, as it may be one of the elements that the sub-grammar's results
      // are written to.
      std::wstring text = t1;
      return s.SubGrammarCall(*t.pArray, t.iInteger, text, n2, n3);
    }
    case SUB_GRAMMAR_CALL_VECTOR: {
      if (!t.pVector) return ERR_SYS_DONTKNOW_OPERAND;
      if (bDebug) DebugOutputCommand(c, aNames, aValues, true);
      std::wstring text = t1;
      return s.SubGrammarCallV(*t.pVector, text, n3);
    }

    // ---- Library calls ----
    case CALL: {
      if (bDebug) DebugOutputCommand(c, aNames, aValues, true);
      std::wstring input = t1;
      std::wstring output;
      // The function's text arrives in a string of its own and reaches the target only when the
      // call returns 0. After an error the target keeps its old text and the run ends with the
      // code.
      int rc = s.CallDll(n2, input, t.pText ? &output : nullptr, s.sErrorText, 255);
      if (t.pText && !rc) *t.pText = std::move(output);
      return rc;
    }

    default:
      return ERR_SYS_DONTKNOW_COMMAND;
  }
}
