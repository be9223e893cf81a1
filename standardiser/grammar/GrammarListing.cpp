// Listings of a compiled grammar: the whole grammar, its literals and
// commands, and the trace line of one command.

#include <cstdio>
#include <string>

#include "standardiser/grammar/Expression.h"
#include "standardiser/grammar/Grammar.h"
#include "common/text/CharSets.h"

namespace {

// Rewrites control characters so that a name can't break the line layout of the trace. Tabs stay,
// and so do bytes from 0x80 up, which keeps UTF-8 sequences whole.
std::string EscapeName(const std::string& name) {
  std::string out;
  for (char ch : name) {
    // Where char is signed, a byte from 0x80 up would be negative and would pass the test for
    // control characters below.
    unsigned char c = static_cast<unsigned char>(ch);
    // The backslash is doubled, so a name that contains the two characters \n can be told from one
    // with a line feed.
    if (c == '\\') {
      out += "\\\\";
    } else if ((c < 0x20 || c == 0x7F) && c != '\t') {
      char hex[8];
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\v': out += "\\v"; break;
        default:
          // Two digits are enough for one byte: 0x1B becomes \x1B.
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
          break;
      }
    } else {
      out += ch;
    }
  }
  return out;
}

// Control characters of a value, and code points that have no printable
// form (line separators, surrogates, values beyond Unicode).
bool IsValueControl(wchar_t c) {
  // Where wchar_t is signed, a negative value turns into a huge one here and is caught by the last
  // comparison.
  unsigned long v = static_cast<unsigned long>(c);
  return v < 0x20 || (v >= 0x7F && v <= 0x9F) || v == 0x2028 || v == 0x2029 || (v >= 0xD800 && v <= 0xDFFF) ||
         v > 0x10FFFF;
}

// Does for values what EscapeName does for names, but on wide characters, and converts to UTF-8 at
// the end. Escaping comes first, so that surrogates and values beyond Unicode don't reach the
// conversion.
std::string EscapeValue(const std::wstring& value) {
  std::wstring out;
  for (wchar_t c : value) {
    if (c == L'\\') {
      out += L"\\\\";
    } else if (IsValueControl(c) && c != L'\t') {
      wchar_t hex[12];
      switch (c) {
        case L'\n': out += L"\\n"; break;
        case L'\r': out += L"\\r"; break;
        case L'\v': out += L"\\v"; break;
        default: {
          unsigned long v = static_cast<unsigned long>(c);
          if (v < 256)
            std::swprintf(hex, 12, L"\\x%02lX", v);
          else
            std::swprintf(hex, 12, L"\\u%04lX", v & 0xFFFFul);
          out += hex;
          break;
        }
      }
    } else {
      out += c;
    }
  }
  return WideToUtf8(out);
}

// Comparison operators carry their own blanks, arithmetic and logical ones don't, because
// DebugCommandText puts blanks around the latter only. A command without an operator gives an
// empty text.
const char* OperatorText(CommandType type) {
  switch (type) {
    case CONCAT:
    case ADD:
    case CONCAT3: return "+";
    case CONCAT_WITH_SPACE:
    case CONCAT_WITH_SPACE3: return "&";
    case SUBTRACT: return "-";
    case MULTIPLY: return "*";
    case DIV: return "/";
    case MOD: return "%";
    case AND: return "AND";
    case OR: return "OR";
    case XOR: return "XOR";
    case SHIFTLEFT: return "SHIFTLEFT";
    case SHIFTRIGHT: return "SHIFTRIGHT";
    case AND_NOT: return "AND NOT";
    case OR_NOT: return "OR NOT";
    case XOR_NOT: return "XOR NOT";
    case IF_EQUAL:
    case IF_SAME:
    case IF_BOOL_EQUAL: return " = ";
    case IF_LESS:
    case IF_BEFORE: return " < ";
    case IF_NOT_EQUAL:
    case IF_NOT_SAME:
    case IF_BOOL_NOT_EQUAL: return " <> ";
    case IF_NOT_LESS:
    case IF_NOT_BEFORE: return " >= ";
    default: return "";
  }
}

// Variables and literals are written by their index, which can be looked up in the numbered lists
// of the same listing. An unknown mode writes nothing.
void WriteAction(FILE* file, const DllErrorAction& action) {
  switch (action.iMode) {
    case DllErrorAction::kContinue: std::fprintf(file, "CONTINUE"); break;
    case DllErrorAction::kTo: std::fprintf(file, "%s numvar #%d", "TO", action.iNumericVariable); break;
    case DllErrorAction::kReturn: std::fprintf(file, "%s literal #%d", "RETURN", action.iLiteral); break;
    case DllErrorAction::kToAndReturn:
      // The blank at the end separates this part from the RETURN part.
      std::fprintf(file, "%s numvar #%d ", "TO", action.iNumericVariable);
      std::fprintf(file, "%s literal #%d", "RETURN", action.iLiteral);
      break;
    case DllErrorAction::kFail: std::fprintf(file, "FAIL"); break;
    default: break;
  }
}

// An unknown type gives an empty text and not null, so the result can go straight into a %s.
const char* ErrorTypeWord(int type) {
  switch (type) {
    case DLL_NO_ERROR: return "NO_ERROR";
    case DLL_ZERO_ERROR: return "ZERO_ERROR";
    case DLL_NONZERO_ERROR: return "NONZERO_ERROR";
    default: return "";
  }
}

// A destination of a sub-token in the token listing.
void WriteDestination(FILE* file, const CGrammar& g, const Operand& d, bool first) {
  // An output field is shown by name and needs a valid index; a variable is shown by number only.
  // Other operand types write nothing, which covers destinations that aren't used.
  if (d.iType == Operand::OUTPUTFIELD && d.iValue >= 0 && static_cast<size_t>(d.iValue) < g.vOutputFields.size())
    std::fprintf(file, first ? "%s" : ", %s", g.vOutputFields[static_cast<size_t>(d.iValue)].sName);
  else if (d.iType == Operand::VARIABLE)
    std::fprintf(file, first ? "Var#%d" : ", Var#%d", d.iValue);
}

}  // namespace

// Builds the two trace lines of a command: the statement with names, then the values. In most
// commands slot 0 is the target and slots 1 to 3 are the operands. Calls are traced twice, and
// before selects the text for the call or the one for its return. The result is empty for a
// command type that has no text.
std::string DebugCommandText(const Command& command, const std::string (&names)[4],
                             const std::wstring (&values)[4], bool before) {
  // Everything is escaped up front, so the code below can join the parts without caring about line
  // breaks in them.
  std::string n[4], v[4];
  for (int i = 0; i < 4; ++i) {
    n[i] = EscapeName(names[i]);
    v[i] = EscapeValue(values[i]);
  }
  std::string statement, shown;
  CommandType type = command.iType;
  int row = FindFunctionByCommand(type);
  // A command with a name in the function table is written as a call and doesn't reach the switch
  // below. All others are written with operators or keywords.
  if (row >= 0 && FunctionDefs[row].sName[0]) {
    const FunctionDef& def = FunctionDefs[row];
    // A function without a target is shown as a bare call.
    if (!n[0].empty()) statement = n[0] + " = ";
    statement += def.sName;
    statement += "(";
    shown = "(";
    // Parameter i sits in slot i, since slot 0 is the target. The four slots leave room for at
    // most three parameters. With target x and parameters a and b the line reads x = NAME(a, b).
    for (int i = 1; i <= def.ParameterCount(); ++i) {
      if (i > 1) {
        statement += ", ";
        shown += ", ";
      }
      statement += n[i];
      shown += v[i];
    }
    statement += ")";
    shown += ") -> " + v[0];
  } else {
    std::string op = OperatorText(type);
    switch (type) {
      case ASSIGN:
      case COPY:
      case BOOL_ASSIGN:
      case NOT:
      case BOOL_ASSIGN_NOT:
        // The conditional is in brackets because + binds tighter than ?:, and without them the
        // joined text would become part of the condition.
        statement = n[0] + " = " + (type == NOT || type == BOOL_ASSIGN_NOT ? "NOT " : "") + n[1];
        shown = "(" + v[1] + ") -> " + v[0];
        break;
      case CONCAT:
      case ADD:
      case CONCAT_WITH_SPACE:
      case SUBTRACT:
      case MULTIPLY:
      case DIV:
      case MOD:
      case AND:
      case OR:
      case XOR:
      case SHIFTLEFT:
      case SHIFTRIGHT:
      case AND_NOT:
      case OR_NOT:
      case XOR_NOT:
        statement = n[0] + " = " + n[1] + " " + op + " " + n[2];
        shown = "(" + v[1] + ", " + v[2] + ") -> " + v[0];
        break;
      case CONCAT3:
      case CONCAT_WITH_SPACE3:
        statement = n[0] + " = " + n[1] + " " + op + " " + n[2] + " " + op + " " + n[3];
        shown = "(" + v[1] + ", " + v[2] + ", " + v[3] + ") -> " + v[0];
        break;
      case IF_EQUAL:
      case IF_SAME:
      case IF_BOOL_EQUAL:
      case IF_LESS:
      case IF_BEFORE:
      case IF_NOT_EQUAL:
      case IF_NOT_SAME:
      case IF_BOOL_NOT_EQUAL:
      case IF_NOT_LESS:
      case IF_NOT_BEFORE:
        // No blanks are added here, as op brings its own: IF a = b.
        statement = "IF " + n[1] + op + n[2];
        shown = "(" + v[1] + ", " + v[2] + ")";
        break;
      case IF_TRUE:
      case IF_FALSE:
        statement = "IF " + std::string(type == IF_FALSE ? "NOT " : "") + n[1];
        shown = "(" + v[1] + ")";
        break;
      case CALL:
        // Slot 2 holds the name of the called function and slot 1 its argument. The result in slot
        // 0 is shown only after the call, when there is one.
        if (before) {
          statement = n[0] + " = " + n[2] + "(" + n[1] + ")";
          shown = "(" + v[1] + ")";
        } else {
          statement = n[2] + " returned";
          shown = " -> " + v[0];
        }
        break;
      case SUB_GRAMMAR_CALL:
      case SUB_GRAMMAR_CALL_VECTOR:
        // Both kinds have the sub-grammar's name in slot 3 and share the text for the return.
        // Before the call the plain kind shows two arguments, the vector kind one.
        if (!before) {
          statement = n[3] + " returned";
          shown = " -> " + v[0];
        } else if (type == SUB_GRAMMAR_CALL) {
          statement = n[0] + " = " + n[3] + "(" + n[1] + ", " + n[2] + ")";
          shown = "(" + v[1] + ", " + v[2] + ")";
        } else {
          statement = n[0] + " = " + n[3] + "(" + n[1] + ")";
          shown = "(" + v[1] + ")";
        }
        break;
      case SUBROUTINE_CALL:
        if (before) {
          statement = n[1] + "(";
          shown = "(";
          // Here slot 1 is the subroutine's name and slots 2 and 3 are its arguments. An empty
          // name marks an unused slot, and slot 3 is looked at only if slot 2 is used.
          if (!n[2].empty()) {
            statement += n[2];
            shown += v[2];
            if (!n[3].empty()) {
              statement += ", " + n[3];
              shown += ", " + v[3];
            }
          }
          statement += ")";
          shown += ")";
        } else {
          // A subroutine gives back no value to show, so the second line of the trace holds only
          // the tab.
          statement = n[1] + " returned";
        }
        break;
      case FOR:
        // Slot 0 is shown in front of TO, slot 1 as the limit and slot 2 as the step.
        statement = "FOR " + n[0] + " TO " + n[1] + " STEP " + n[2];
        shown = "(" + v[0] + ", " + v[1] + ", " + v[2] + ")";
        break;
      case FOR_EACH:
        statement = "FOR_EACH " + n[1];
        // Slot 0 appears by its value only, as the index of the current round.
        shown = "(index = " + v[0] + ")";
        break;
      case DEBUGOUT:
      case DEBUGOUT_NUMERIC:
        statement = "DEBUGOUT " + n[1];
        shown = v[1];
        break;
      case SET_VECTOR_ELEM:
        statement = n[0] + "(" + n[1] + ") = " + n[2];
        // Shows the index and the new element. The value of slot 0 is left out, as that slot
        // stands for the vector itself.
        shown = "(" + v[1] + ", " + v[2] + ")";
        break;
      case GET_VECTOR_ELEM:
        statement = n[0] + " = " + n[1] + "(" + n[2] + ")";
        // Here the vector is in slot 1, so its value is the one left out.
        shown = "(" + v[2] + ") -> " + v[0];
        break;
      case SET_PARAMETER:
        statement = "SET_PARAMETER(" + n[0] + ", " + n[1] + ", " + n[2] + ")";
        shown = "(" + v[1] + ", " + v[2] + ")";
        break;
      default:
        break;
    }
  }
  // The emptiness of the statement is the only sign that a command type isn't traced, so no line
  // number may be added before this test.
  if (statement.empty()) return std::string();
  // The longest int takes 11 characters; with the colon, the blank and the terminating zero that
  // makes 14.
  char number[16];
  std::snprintf(number, sizeof number, "%3d: ", command.iLine);
  return number + statement + "\n\t" + shown + "\n";
}

void DebugOutputCommand(const Command& command, const std::string (&names)[4], const std::wstring (&values)[4],
                        bool before) {
  std::string text = DebugCommandText(command, names, values, before);
  // Commands without a trace text print nothing, not even an empty line.
  if (!text.empty()) std::fputs(text.c_str(), stdout);
}

// Writes the literals before the commands, because the operands of the commands name literals by
// the index shown here in brackets.
void CGrammar::OutputCommands(FILE* file) const {
  std::fprintf(file, "\nLiterals\n");
  for (size_t i = 0; i < vLiterals.size(); ++i) {
    std::fprintf(file, "[%d] ", static_cast<int>(i));
    // Goes through DisplayString, which writes characters such as a tab as their code in angle
    // brackets, so each literal stays on its line.
    DisplayString(file, vLiterals[i]);
    std::fprintf(file, "\n");
  }
  std::fprintf(file, "\nCommands\n");
  for (size_t i = 0; i < vCommands.size(); ++i) {
    const Command& c = vCommands[i];
    std::fprintf(file, "[%d] %s (", static_cast<int>(i), CommandTypeName(c.iType));
    // All four operands are written, used or not, each as its type and value. The comma is put in
    // front of each one but the first.
    for (int k = 0; k < 4; ++k)
      std::fprintf(file, "%s%s %d", k ? ", " : "", OperandTypeName(c.aOperands[k].iType), c.aOperands[k].iValue);
    std::fprintf(file, ")\n");
  }
}

// Lists the grammar section by section. The numbers in brackets are the ones other sections refer
// to, as in dll#, TABLE#, numvar # or Command #, so each list must be written in its stored order.
void CGrammar::OutputReadGrammar(FILE* file) const {
  std::fprintf(file, "\nDESCRIPTION:\n%s\n", sDescription);
  std::fprintf(file, "\nOUTPUT FIELDS\n");
  for (size_t i = 0; i < vOutputFields.size(); ++i) {
    const OutputField& f = vOutputFields[i];
    std::fprintf(file, "[%u]\t%d\t%d\t%s\t%s\n", static_cast<unsigned>(i), f.iStart, f.iSize, f.sName, f.sDescription);
  }
  // The output format is described only if there are output fields for it to apply to.
  if (!vOutputFields.empty()) {
    switch (oOutputFormat.iType) {
      case 2: std::fprintf(file, "\nOutput in XML format\n"); break;
      case 3: std::fprintf(file, "\nOutput null-delimited fixed width\n"); break;
      case 1:
        // The cast keeps characters from 0x80 up positive: 0xA7 is shown as 167, not as -89 where
        // char is signed.
        std::fprintf(file, "\nOutput delimited by char: %d", static_cast<unsigned char>(oOutputFormat.cDelimiter));
        // A qualifier of zero means that there is none.
        if (oOutputFormat.cQualifier)
          std::fprintf(file, ", TextQualifier char: %d", static_cast<unsigned char>(oOutputFormat.cQualifier));
        std::fprintf(file, "\n");
        break;
      default: std::fprintf(file, "\nOutput fixed width\n"); break;
    }
  }
  if (cSuggestedDivider)
    std::fprintf(file, "\nInput suggested to be divided by char: %d\n", static_cast<unsigned char>(cSuggestedDivider));
  // After a header-only read the listing ends here, so the tables, tokens and commands below are
  // left out together with their headings.
  if (iReadFlag == kHeaderRead) return;

  std::fprintf(file, "TABLES:\n");
  for (size_t i = 0; i < vTables.size(); ++i) {
    std::fprintf(file, "[%u] Table: %s\n", static_cast<unsigned>(i), vTables[i].sName);
    // Each c_str() points into a temporary string. That holds because temporaries live until the
    // whole fprintf call is done; a pointer kept for a later statement would dangle.
    for (const WordAbbr& e : vTables[i].vEntries)
      std::fprintf(file, "%s%c%s\n", WideToUtf8(e.Word()).c_str(), '=', WideToUtf8(e.AbbrIfAny()).c_str());
    std::fprintf(file, "\n");
  }

  std::fprintf(file, "\nDLLS:\n");
  for (size_t i = 0; i < vLibrarySections.size(); ++i) {
    const DllDef& d = vLibrarySections[i];
    std::fprintf(file, "[%u] %s", static_cast<unsigned>(i), d.sLibraryName);
    // Failing on a load error is treated as the normal case, so only the exception is written.
    if (!d.bFailOnLoadError) std::fprintf(file, " (%s: %s)", "ONLOADERROR", "CONTINUE");
    if (d.iCharset == 1) std::fprintf(file, " %s", "UTF8");
    std::fprintf(file, "\n");
    // A null name means that the library has no such function, and the whole line is left out.
    if (d.pInitFunction) {
      std::fprintf(file, "\t%s: %s (", "INITFUNC", d.pInitFunction);
      // Closes the bracket opened above and opens a new one for the error type, giving
      // (ONLOADERROR: CONTINUE) (ZERO_ERROR). Both prints must be changed together to keep the
      // brackets paired.
      if (!d.bInitRequired) std::fprintf(file, "%s: %s) (", "ONLOADERROR", "CONTINUE");
      std::fprintf(file, "%s", ErrorTypeWord(d.iInitErrorType));
      if (!d.bFailOnInitError) std::fprintf(file, ": %s", "CONTINUE");
      std::fprintf(file, ")\n");
    }
    if (d.pFinalFunction) {
      std::fprintf(file, "\t%s: %s", "FINALFUNC", d.pFinalFunction);
      if (!d.bFinalRequired) std::fprintf(file, " (%s: %s)", "ONLOADERROR", "CONTINUE");
      std::fprintf(file, "\n");
    }
  }

  std::fprintf(file, "\nDLL FUNCTIONS:\n");
  for (size_t i = 0; i < vLibraryFunctions.size(); ++i) {
    const DllFunction& f = vLibraryFunctions[i];
    // The export name may be null, which %s doesn't accept, so an empty text takes its place.
    std::fprintf(file, "[%u] %s (%s) (dll# %d) ", static_cast<unsigned>(i), f.pExportName ? f.pExportName : "",
                 f.sCallName, f.iLibrary);
    std::fprintf(file, " (%s: ", "ONLOADERROR");
    WriteAction(file, f.onLoadError);
    std::fprintf(file, ") (%s: ", "ONINITERROR");
    WriteAction(file, f.onInitError);
    std::fprintf(file, ") (%s", ErrorTypeWord(f.iErrorType));
    // The action for a failed call is listed only for the two types that can report one from the
    // return value.
    if (f.iErrorType == DLL_ZERO_ERROR || f.iErrorType == DLL_NONZERO_ERROR) {
      std::fprintf(file, ": ");
      WriteAction(file, f.onError);
    }
    std::fprintf(file, ")\n");
  }

  std::fprintf(file, "\nTOLERANCE RULES:\n");
  static const char* const kRuleKinds[] = {"None", "Diffs", "PerLength", "PerWordLength", "Jaro"};
  for (size_t i = 0; i < vToleranceRules.size(); ++i) {
    int kind = vToleranceRules[i].iKind;
    // The bounds test guards the array of five names; any other kind is listed as error!.
    std::fprintf(file, "[%u] %s\n", static_cast<unsigned>(i), kind >= 0 && kind <= 4 ? kRuleKinds[kind] : "error!");
  }

  std::fprintf(file, "\nSUB GRAMMARS:\n");
  for (size_t i = 0; i < vSubGrammars.size(); ++i)
    std::fprintf(file, "[%d] %s\n", static_cast<int>(i), vSubGrammars[i].sFile);

  std::fprintf(file, "\nVARIABLES:\n");
  for (size_t i = 0; i < vVariables.size(); ++i)
    std::fprintf(file, "[%u] %s (size: %d)\n", static_cast<unsigned>(i), vVariables[i].sName, vVariables[i].iSize);
  std::fprintf(file, "\nNUMERIC VARIABLES:\n");
  for (size_t i = 0; i < vNumericVariables.size(); ++i)
    std::fprintf(file, "[%u] %s\n", static_cast<unsigned>(i), vNumericVariables[i].sName);
  std::fprintf(file, "\nBOOLEAN VARIABLES:\n");
  for (size_t i = 0; i < vBooleanVariables.size(); ++i)
    std::fprintf(file, "[%u] %s\n", static_cast<unsigned>(i), vBooleanVariables[i].sName);
  std::fprintf(file, "\nVECTOR VARIABLES:\n");
  for (size_t i = 0; i < vVectorVariables.size(); ++i)
    std::fprintf(file, "[%u] %s\n", static_cast<unsigned>(i), vVectorVariables[i].sName);
  std::fprintf(file, "\nGLOBAL VARIABLES:\n");
  for (size_t i = 0; i < vGlobalVariables.size(); ++i)
    std::fprintf(file, "[%u] %s (size: %d)\n", static_cast<unsigned>(i), vGlobalVariables[i].sName,
                 vGlobalVariables[i].iSize);

  std::fprintf(file, "\nSUBROUTINES:\n");
  // The start is an index into the command list at the end of this listing.
  for (size_t i = 0; i < vSubroutines.size(); ++i)
    std::fprintf(file, "[%d] %s - Command #%d\n", static_cast<int>(i), vSubroutines[i].sName, vSubroutines[i].iStart);

  // A negative start means that the section is absent. 0 is a valid start, so the test has to
  // include it.
  if (iInitialiseStart >= 0) std::fprintf(file, "\nINITIALISE Command #%d\n", iInitialiseStart);
  if (iFinaliseStart >= 0) std::fprintf(file, "\nFINALISE Command #%d\n", iFinaliseStart);
  // There can be several of these blocks, each with its own start, and they share one line: starts
  // 3 and 9 are written as #3 #9.
  if (!vPreParse.empty()) {
    std::fprintf(file, "\nPRE_PARSE Command");
    for (unsigned int start : vPreParse) std::fprintf(file, " #%u", start);
    std::fprintf(file, "\n");
  }
  if (!vPostParse.empty()) {
    std::fprintf(file, "\nPOST_PARSE Command");
    for (unsigned int start : vPostParse) std::fprintf(file, " #%u", start);
    std::fprintf(file, "\n");
  }

  std::fprintf(file, "\nTOKEN DEFINITIONS:\n");
  for (size_t i = 0; i < vTokenDefs.size(); ++i) {
    const TokenDef& t = vTokenDefs[i];
    std::fprintf(file, "\n[%u]\t%s\n", static_cast<unsigned>(i), t.sName);
    // Here and below, a null text means that the token doesn't have the setting, so its line is
    // left out.
    if (t.sDelimiters) {
      std::fprintf(file, "DELIMITERS: ");
      DisplayString(file, t.sDelimiters);
      std::fprintf(file, "\n");
    }
    switch (t.iKind) {
      case TokenDef::kComposed:
        std::fprintf(file, "SubTokens:\t");
        for (const SubToken& s : t.vSubTokens) {
          // A sub-token stores the index of its token definition. An index outside the list gives
          // an empty name and the listing goes on.
          const char* name = s.iFirst >= 0 && static_cast<size_t>(s.iFirst) < vTokenDefs.size()
                                 ? vTokenDefs[static_cast<size_t>(s.iFirst)].sName
                                 : "";
          std::fprintf(file, "%s%s(", name, s.bOptional ? "?" : "");
          // There are three places for destinations. Only the call for the first one omits the
          // comma in front.
          WriteDestination(file, *this, s.aDestinations[0], true);
          WriteDestination(file, *this, s.aDestinations[1], false);
          WriteDestination(file, *this, s.aDestinations[2], false);
          std::fprintf(file, ") ");
        }
        std::fprintf(file, "\n");
        break;
      case TokenDef::kTable: std::fprintf(file, "TABLE# %d\n", t.iTable); break;
      case TokenDef::kTableSingleWords: std::fprintf(file, "TABLE_SINGLE# %d\n", t.iTable); break;
      case TokenDef::kTableCharacters: std::fprintf(file, "TABLE_ENDS# %d\n", t.iTable); break;
      case TokenDef::kTableEndsIn: std::fprintf(file, "TABLE_CHARACTERS# %d\n", t.iTable); break;
      case TokenDef::kWord: std::fprintf(file, "WORD\n"); break;
      case TokenDef::kNumber: std::fprintf(file, "NUMBER\n"); break;
      case TokenDef::kAlphanum: std::fprintf(file, "ALPHANUM\n"); break;
      case TokenDef::kCharacter: {
        // The single character becomes a zero-terminated text, as the conversion to UTF-8 takes a
        // string.
        wchar_t c[2] = {t.cChar, 0};
        std::fprintf(file, "%s\n", WideToUtf8(c).c_str());
        break;
      }
      case TokenDef::kNumberSizeRange: std::fprintf(file, "NumberSizeRange: %d - %d\n", t.iMin, t.iMax); break;
      case TokenDef::kNumberRange: std::fprintf(file, "NumberRange: %d - %d\n", t.iMin, t.iMax); break;
      case TokenDef::kWordSizeRange: std::fprintf(file, "WordSizeRange: %d - %d\n", t.iMin, t.iMax); break;
      case TokenDef::kAlphanumSizeRange: std::fprintf(file, "AlphanumSizeRange: %d - %d\n", t.iMin, t.iMax); break;
      case TokenDef::kWordOf:
      case TokenDef::kLetterWordOf:
      case TokenDef::kRegex1:
        std::fprintf(file, "%s", t.iKind == TokenDef::kWordOf         ? "WordOf:"
                                 : t.iKind == TokenDef::kLetterWordOf ? "LetterWordOf:"
                                                                      : "Regex1:");
        DisplayString(file, t.sText);
        std::fprintf(file, "\n");
        break;
      case TokenDef::kLiteral:
        DisplayString(file, t.sText);
        std::fprintf(file, "\n");
        break;
      case TokenDef::kWordOfSizeRange:
      case TokenDef::kLetterWordOfSizeRange:
        std::fprintf(file, "%s", t.iKind == TokenDef::kWordOfSizeRange ? "WordOfSizeRange: " : "LetterWordOfSizeRange: ");
        DisplayString(file, t.sText);
        std::fprintf(file, "\t%d - %d\n", t.iMin, t.iMax);
        break;
      case TokenDef::kWord2:
        std::fprintf(file, "WORD2\n");
        // A maximum of 0 stands for no size limit, so no sizes are shown.
        if (t.iMax != 0) std::fprintf(file, "\tSize:%d-%d\n", t.iMin, t.iMax);
        break;
      case TokenDef::kOrdinal: std::fprintf(file, "Ordinal (%d - %d)\n", t.iMin, t.iMax); break;
      case TokenDef::kOrdinal2: std::fprintf(file, "Ordinal2 (%d - %d)\n", t.iMin, t.iMax); break;
      case TokenDef::kWordOf2:
      case TokenDef::kWordOf2SizeRange:
        std::fprintf(file, "%s", t.iKind == TokenDef::kWordOf2 ? "WordOf2:" : "WordOf2SizeRange: ");
        DisplayString(file, t.sText);
        std::fprintf(file, "\t");
        DisplayString(file, t.sText2);
        // Both kinds have two character texts separated by a tab, but only the second kind has a
        // size range to add.
        if (t.iKind == TokenDef::kWordOf2)
          std::fprintf(file, "\n");
        else
          std::fprintf(file, "\t%d - %d\n", t.iMin, t.iMax);
        break;
      default: std::fprintf(file, "Invalid type\n"); break;
    }
    if (t.sInnerDelimiters) {
      std::fprintf(file, "InnerDelimiters:\t");
      DisplayString(file, t.sInnerDelimiters);
      std::fprintf(file, "\n");
    }
    // For table tokens the switch above writes only the table number, so their text is added here.
    // The other kinds that have a text have already shown it.
    if (t.sText && t.IsTableType()) {
      std::fprintf(file, "CharSet:\t");
      DisplayString(file, t.sText);
      std::fprintf(file, "\n");
    }
    // The flags from here on share one line. Each brings its own tab, and the line ends after the
    // last of them.
    if (t.bDelimBefore) std::fprintf(file, "\tDelimBefore");
    if (t.bDelimAfter) std::fprintf(file, "\tDelimAfter");
    if (t.bJunkAllowed) std::fprintf(file, "\tJunkAllowed");
    if (t.bNothingBefore) std::fprintf(file, "\tNothingBefore");
    if (t.bNothingAfter) std::fprintf(file, "\tNothingAfter");
    if (t.bRepeat) std::fprintf(file, "\trepeat");
    // 0 stands for no tolerance. Other values are the numbers shown under TOLERANCE RULES.
    if (t.iTolerance != 0) std::fprintf(file, "\tTolerance(#%d)", t.iTolerance);
    static const char* const kCases[] = {"",           "\tUppercase",    "\tLowercase",    "\tMixedcase",
                                         "\tTitlecase", "\tNotUppercase", "\tNotLowercase", "\tNotMixedcase",
                                         "\tNotTitlecase"};
    // The range test guards the array of nine names. Case 0 is no restriction and has an empty
    // name, so it can be skipped.
    if (t.iCase >= 1 && t.iCase <= 8) std::fprintf(file, "%s", kCases[t.iCase]);
    if (t.bScanFromEnd) std::fprintf(file, "\tScanFromEnd");
    if (t.bAnyOrder) {
      std::fprintf(file, "\tAnyOrder ");
      // The order values follow each other without a separator, in the order of the sub-tokens: 2,
      // 0 and 1 are written as 201.
      for (const SubToken& s : t.vSubTokens) std::fprintf(file, "%d", s.cOrder);
    }
    // Command 0 is a valid action and a negative value means none. The line feed in front ends the
    // line of flags.
    if (t.iAction >= 0) std::fprintf(file, "\nCommand #%d", t.iAction);
    std::fprintf(file, "\n");
  }

  // The commands come last, after every section that refers to them by number. A header-only read
  // has returned before this point.
  OutputCommands(file);
}
