// Output fields, variables, constants, properties and parameters, the common
// name space they share, and the conversions of byte texts into the
// grammar's string pool.

#include <cstring>
#include <string>

#include "standardiser/grammar/GrammarDeps.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarLex.h"
#include "standardiser/grammar/GrammarReader.h"

namespace {

// The name needs no terminator of its own, since the length comes from the caller. It must already
// be known to be below kGrammarNameSize: a length equal to the size would put the closing 0 one
// place past the array.
void CopyName(char (&destination)[kGrammarNameSize], const char* name, size_t length) {
  std::memcpy(destination, name, length);
  destination[length] = 0;
}

// The text in Windows-1252; false when it holds a character that
// Windows-1252 lacks.
bool ToByteCharset(const std::wstring& text, std::string& out) {
  // Cleared first, so what the caller passed in does not matter. After a failure it holds the part
  // converted so far and must not be used as the text.
  out.clear();
  for (wchar_t c : text) {
    char b;
    if (!CharWideToAnsi(b, c)) return false;
    out.push_back(b);
  }
  return true;
}

}  // namespace

void UpperCaseMe(std::wstring& text) {
  // Works on the string's own buffer, so the length of the string stays as it was, even for a
  // letter whose capital would need two.
  if (!text.empty()) UnicodeUpperCaseMe(text.data());
}

// Reads one line of the form: size, name, optional EXTERNAL_NAME("text"), description. The start
// of a field is the sum of the sizes before it, so "10 A" followed by "5 B" gives the starts 0 and
// 10. The field is stored and pos moved only at the very end, so an error leaves both as they
// were.
int GrammarReader::ReadOutputFieldDef(const char*& pos) {
  const char* p = SkipWhiteSpace(pos);
  int size = 0;
  bool hasSize = false;
  if (IsDigit(*p)) {
    size = AtoI(p);
    hasSize = true;
    // A size that is written must be at least 1, even in the formats that allow it to be left out.
    if (size < 1) return ERR_GRAMMAR_NO_LENGTH;
  }
  // Format type 0 places fields by position and so needs a size. In the other formats a field may
  // go without one; it then has size 0 and does not move the output position.
  if (!hasSize && pGrammar.oOutputFormat.iType == 0) return ERR_GRAMMAR_NO_LENGTH;

  const char* n = SkipWhiteSpace(p);
  const char* ne = GotoWordEnd(n);
  size_t length = static_cast<size_t>(ne - n);
  // This test keeps CopyName within its array: the longest name allowed is kGrammarNameSize - 1
  // characters, leaving one for the terminator.
  if (length >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
  if (length == 0) return ERR_GRAMMAR_NO_OUTFIELD_NAME;
  if (IsAlreadyDefined(n, length)) return ERR_GRAMMAR_DUPLICATE_VARIABLE;

  OutputField field{};
  CopyName(field.sName, n, length);
  // The external name starts as the field's own name and stays so unless a valid EXTERNAL_NAME
  // part replaces it below.
  CopyName(field.sExternalName, n, length);
  field.iStart = iOutputPos;
  field.iSize = size;

  const char* r = SkipWhiteSpace(ne);
  const char* re = GotoWordEnd(r);
  if (strn1cmp(r, "EXTERNAL_NAME", static_cast<size_t>(re - r)) == 0) {
    const char* s = SkipWhiteSpace(re);
    if (*s == '(') {
      ++s;
      std::wstring text;
      // A cursor of its own: r moves past the keyword only once the whole part has been accepted,
      // so that otherwise the description still begins at EXTERNAL_NAME.
      const char* u = s;
      int rc = ReadQuotesOrConstant(text, u, nullptr);
      if (rc == 0) {
        const char* v = SkipWhiteSpace(u);
        if (*v == ')') {
          std::string external;
          if (!ToByteCharset(text, external)) {
            SetExtraInfo(WideToUtf8(text).c_str());
            return ERR_GRAMMAR_INVALID_CHARACTER;
          }
          // Set ahead of the two checks so that their errors carry the offending name, and emptied
          // again once both have passed.
          SetExtraInfo(external.c_str());
          if (external.size() >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
          if (!IsValidName(external)) return ERR_GRAMMAR_INVALID_NAME;
          sExtraInfo[0] = 0;
          CopyName(field.sExternalName, external.c_str(), external.size());
          r = v + 1;
        }
        // Without ")" the external-name part is read as description.
      } else if (rc == ERR_GRAMMAR_EXPECTING_CONSTANT) {
        // A word that is no known constant is not an error here. It is skipped together with a
        // closing bracket, the external name stays the field's own, and the description starts
        // after it: "B EXTERNAL_NAME ( Unknown ) desc" is described as "desc".
        const char* v = GotoWordEnd(SkipWhiteSpace(s));
        v = SkipWhiteSpace(v);
        if (*v == ')') ++v;
        r = v;
      } else {
        // Other failures, such as a bad escape in the quotes, end the line with their own code.
        return rc;
      }
    }
  }
  StrCopyN(field.sDescription, SkipWhiteSpace(r), 255);
  iOutputPos += size;
  pGrammar.vOutputFields.push_back(field);
  // The description takes the rest of the text, even where it was cut when stored, so nothing is
  // left over to be reported as junk.
  pos = r + std::strlen(r);
  return 0;
}

// Reads "size name" or, for non-global variables, "name()" for a vector. The size may be left out
// and is then 0. What follows the name stays at pos for the caller to judge.
int GrammarReader::ReadVariableLine(const char*& pos, bool global) {
  const char* p = SkipWhiteSpace(pos);
  int size = 0;
  const char* q = p;
  int n = AtoI(q);
  // AtoI moves q only if it found a number, which tells a missing size from a written 0. "0 x" and
  // "-3 x" are refused, while "x" passes with size 0.
  if (q != p) {
    if (n <= 0) return ERR_GRAMMAR_INVALID_LENGTH;
    size = n;
    p = SkipWhiteSpace(q);
  }
  const char* e = GotoWordEnd(p);
  size_t length = static_cast<size_t>(e - p);
  if (length == 0) return ERR_GRAMMAR_NO_VARIABLE_NAME;
  if (length >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
  if (IsAlreadyDefined(p, length)) return ERR_GRAMMAR_DUPLICATE_VARIABLE;
  VariableDef variable{};
  CopyName(variable.sName, p, length);
  const char* s = SkipWhiteSpace(e);
  if (*s == '(') {
    // Only the grammar's own variables can be vectors; there is no list for global ones.
    if (global) return ERR_GRAMMAR_SYNTAX_ERROR;
    const char* t = SkipWhiteSpace(s + 1);
    if (*t != ')') return ERR_GRAMMAR_MISSING_BRACKET;
    variable.iSize = 0;
    pGrammar.vVectorVariables.push_back(variable);
    pos = t + 1;
    return 0;
  }
  variable.iSize = size;
  (global ? pGrammar.vGlobalVariables : pGrammar.vVariables).push_back(variable);
  pos = e;
  return 0;
}

// The form without size or brackets. The caller picks the list, but the name is checked against
// the whole common name space, not just against that list.
int GrammarReader::ReadSimpleVariableLine(const char*& pos, std::vector<VariableDef>& list) {
  const char* p = SkipWhiteSpace(pos);
  const char* e = GotoWordEnd(p);
  size_t length = static_cast<size_t>(e - p);
  if (length == 0) return ERR_GRAMMAR_NO_VARIABLE_NAME;
  if (length >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
  if (IsAlreadyDefined(p, length)) return ERR_GRAMMAR_DUPLICATE_VARIABLE;
  VariableDef variable{};
  CopyName(variable.sName, p, length);
  list.push_back(variable);
  pos = e;
  return 0;
}

// Reads "name = operand", followed by any number of "+ operand" or "- operand", worked out
// strictly from left to right. The constant joins vConstants only after its value is complete, so
// it cannot refer to itself, while later constants can use its finished text.
int GrammarReader::ReadConstantLine(const char*& pos) {
  const char* p = SkipWhiteSpace(pos);
  const char* e = GotoWordEnd(p);
  size_t length = static_cast<size_t>(e - p);
  if (length == 0) return ERR_GRAMMAR_NO_VARIABLE_NAME;
  if (length >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
  if (IsAlreadyDefined(p, length)) return ERR_GRAMMAR_DUPLICATE_CONSTANTS;
  const char* r = SkipWhiteSpace(e);
  if (*r != '=') return ERR_GRAMMAR_EXPECTING_EQUAL_SIGN;
  ++r;
  std::wstring value;
  int rc = ReadQuotesOrConstant(value, r, nullptr);
  if (rc) return rc;
  for (;;) {
    const char* s = SkipWhiteSpace(r);
    if (*s != '+' && *s != '-') break;
    bool add = *s == '+';
    ++s;
    std::wstring text;
    rc = ReadQuotesOrConstant(text, s, nullptr);
    if (rc) return rc;
    if (add)
      value += text;
    else
      RemoveCharsMe(value, text.c_str());
    r = s;
  }
  ConstantDef constant{};
  CopyName(constant.sName, p, length);
  // The text lives in the grammar's pool and the constant only points to it, whereas the list of
  // constants belongs to the reader.
  constant.pValue = pGrammar.AddToStringListU(value.c_str(), value.size());
  if (!constant.pValue) return ERR_GRAMMAR_STRING_POOL;
  vConstants.push_back(constant);
  pos = r;
  return 0;
}

// Reads "name = operand + operand ..." and hands "name=value" to the grammar as a byte text. There
// is no minus here, and the name is not checked against the common name space.
int GrammarReader::ReadSectionProperties(const char*& pos) {
  const char* p = SkipWhiteSpace(pos);
  const char* e = GotoWordEnd(p);
  if (e == p) {
    pos = p;  // no name: left to the junk check
    return 0;
  }
  std::string name(p, e);
  const char* r = SkipWhiteSpace(e);
  if (*r != '=') return ERR_GRAMMAR_EXPECTING_EQUAL_SIGN;
  ++r;
  std::string joined;
  for (;;) {
    std::wstring text;
    int rc = ReadQuotesOrConstant(text, r, nullptr);
    if (rc) return rc;
    std::string bytes;
    if (!ToByteCharset(text, bytes)) return ERR_GRAMMAR_INVALID_CHARACTER;
    joined += bytes;
    const char* s = SkipWhiteSpace(r);
    if (*s != '+') break;
    r = s + 1;
  }
  int rc = pGrammar.AddToProperties((name + "=" + joined).c_str());
  if (rc) return rc;
  pos = r;
  return 0;
}

// Reads "name" or "name variable" and creates the variable as well as the parameter. With one word
// the two share that name.
int GrammarReader::ReadSectionParameters(const char*& pos) {
  const char* p = SkipWhiteSpace(pos);
  const char* e = GotoWordEnd(p);
  size_t length = static_cast<size_t>(e - p);
  if (length == 0) return ERR_GRAMMAR_NO_VARIABLE_NAME;
  if (length >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
  const char* v = SkipWhiteSpace(e);
  const char* ve = GotoWordEnd(v);
  size_t variableLength = static_cast<size_t>(ve - v);
  if (variableLength >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
  if (variableLength == 0) {
    v = p;
    variableLength = length;
    ve = e;
  }
  // Only the variable's name enters the common name space, so it is the one tested.
  if (IsAlreadyDefined(v, variableLength)) return ERR_GRAMMAR_DUPLICATE_VARIABLE;
  VariableDef variable{};
  CopyName(variable.sName, v, variableLength);
  pGrammar.vVariables.push_back(variable);
  ParameterDef parameter{};
  CopyName(parameter.sName, p, length);
  // The variable must be appended first, because the parameter refers to it by its place at the
  // end of the list.
  parameter.iVariable = static_cast<int>(pGrammar.vVariables.size()) - 1;
  pGrammar.vParameters.push_back(parameter);
  pos = ve > e ? ve : e;
  return 0;
}

// Like the lookups below that return a number, this gives a place in the list, negative when the
// name is missing. Since 0 is a valid place, test with >= 0.
int GrammarReader::FindVariable(const char* name, size_t length) const {
  return FindInVector(pGrammar.vVariables, name, length);
}

int GrammarReader::FindNumericVariable(const char* name, size_t length) const {
  return FindInVector(pGrammar.vNumericVariables, name, length);
}

int GrammarReader::FindBooleanVariable(const char* name, size_t length) const {
  return FindInVector(pGrammar.vBooleanVariables, name, length);
}

int GrammarReader::FindVectorVariable(const char* name, size_t length) const {
  return FindInVector(pGrammar.vVectorVariables, name, length);
}

int GrammarReader::FindGlobalVariable(const char* name, size_t length) const {
  return FindInVector(pGrammar.vGlobalVariables, name, length);
}

int GrammarReader::FindSubGrammar(const char* name, size_t length) const {
  return FindInVector(pGrammar.vSubGrammars, name, length);
}

int GrammarReader::FindOutputField(const char* name, size_t length) const {
  return FindInVector(pGrammar.vOutputFields, name, length);
}

int GrammarReader::FindTable(const char* name, size_t length) const {
  return FindInVector(pGrammar.vTables, name, length);
}

// A constant with an empty text still gives a non-null pointer, as ReadConstantLine stores none
// without a pooled text. Null therefore means only that the name is unknown.
const wchar_t* GrammarReader::FindConstant(const char* name, size_t length) const {
  int i = FindInVector(vConstants, name, length);
  return i < 0 ? nullptr : vConstants[static_cast<size_t>(i)].pValue;
}

// Library functions are searched by sCallName, the name the grammar calls them by, hence the
// separate loop.
int GrammarReader::FindDllFunction(const char* name, size_t length) const {
  const std::vector<DllFunction>& list = pGrammar.vLibraryFunctions;
  for (size_t i = 0; i < list.size(); ++i)
    if (strn1cmp(name, list[i].sCallName, length) == 0) return static_cast<int>(i);
  return -1;
}

int GrammarReader::FindSubroutine(const char* name, size_t length) const {
  return FindInVector(pGrammar.vSubroutines, name, length);
}

// One name may stand for only one thing across these ten lists. Tables, properties and parameter
// names are not looked up here.
bool GrammarReader::IsAlreadyDefined(const char* name, size_t length) const {
  return FindVariable(name, length) >= 0 || FindNumericVariable(name, length) >= 0 ||
         FindBooleanVariable(name, length) >= 0 || FindVectorVariable(name, length) >= 0 ||
         FindGlobalVariable(name, length) >= 0 || FindSubGrammar(name, length) >= 0 ||
         FindConstant(name, length) != nullptr || FindOutputField(name, length) >= 0 ||
         FindDllFunction(name, length) >= 0 || FindSubroutine(name, length) >= 0;
}

int GrammarReader::AddToStringList_NoDupeCheck(const wchar_t*& out, const char* text) {
  return AddToStringList_NoDupeCheck(out, text, std::strlen(text), 0);
}

// Decodes the bytes as UTF-8 or as the ANSI charset depending on bUtf8, folds them as the flags
// ask, and pools the result. On an error out keeps its old value.
int GrammarReader::AddToStringList_NoDupeCheck(const wchar_t*& out, const char* text, size_t length, int flags) {
  std::wstring wide;
  if (bUtf8) {
    if (!ReadUtf8String(wide, text, static_cast<unsigned long>(length))) return ERR_GRAMMAR_INVALID_CHARACTER;
  } else {
    AnsiToString(wide, text, static_cast<unsigned long>(length));
  }
  // Accents go before the capitals are made, so with both flags an e with acute ends as a plain E.
  if (flags & Table::iInsensitivityAccent) UnicodeRemoveAccentsMe(wide.data());
  if (flags & Table::iInsensitivityCase) UpperCaseMe(wide);
  const wchar_t* pooled = pGrammar.AddToStringList_NoDupeCheck(wide.c_str(), wide.size());
  if (!pooled) return ERR_GRAMMAR_STRING_POOL;
  out = pooled;
  return 0;
}
