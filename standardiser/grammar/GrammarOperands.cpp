// Single operands as statements, library-section actions and token
// destinations read them, the literal list, and the operand type tests.

#include <cstring>
#include <string>

#include "standardiser/grammar/GrammarDeps.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarLex.h"
#include "standardiser/grammar/GrammarReader.h"

namespace {

const ReservedWord* FindReservedWord(const char* word, size_t length) {
  for (const ReservedWord& r : ReservedWords)
    if (strn1cmp(word, r.sWord.c_str(), length) == 0) return &r;
  return nullptr;
}

}  // namespace

bool GrammarReader::ReadVariable(const char* start, const char* end, Operand& operand) const {
  size_t length = static_cast<size_t>(end - start);
  int i = FindOutputField(start, length);
  if (i >= 0) {
    operand = Operand(Operand::OUTPUTFIELD, i);
    return true;
  }
  i = FindVariable(start, length);
  if (i >= 0) {
    operand = Operand(Operand::VARIABLE, i);
    return true;
  }
  return false;
}

int GrammarReader::ReadOperand(const char*& pos, Operand& operand, Subroutine* subroutine) {
  const char* p = SkipWhiteSpace(pos);
  const char* e = GotoWordEnd(p);
  size_t length = static_cast<size_t>(e - p);

  if (length > 0) {
    if (subroutine) {
      static const Operand::Type kParameterTypes[] = {Operand::CONST_STRING_PARAM, Operand::STRING_PARAM,
                                                      Operand::CONST_INT_PARAM,    Operand::INT_PARAM,
                                                      Operand::TABLE_PARAM,        Operand::ARRAY_PARAM};
      for (size_t i = 0; i < subroutine->vParameters.size(); ++i) {
        const SubroutineParameter& parameter = subroutine->vParameters[i];
        if (strn1cmp(p, parameter.sName, length) == 0 && parameter.iType >= 0 && parameter.iType <= 5) {
          operand = Operand(kParameterTypes[parameter.iType], static_cast<int>(i));
          pos = e;
          return 0;
        }
      }
    }
    if (const std::string* defined = LookUpDefine(p, length)) {
      if (const ReservedWord* r = FindReservedWord(defined->c_str(), defined->size())) {
        operand = Operand(r->iType, r->iValue);
        pos = e;
        return 0;
      }
    }
    if (ReadVariable(p, e, operand)) {
      pos = e;
      return 0;
    }
    int i;
    Operand found;
    if (strn1cmp(p, "INPUT", length) == 0)
      found = Operand(Operand::INPUT, -1);
    else if ((i = FindNumericVariable(p, length)) >= 0)
      found = Operand(Operand::NUMERICVAR, i);
    else if ((i = FindBooleanVariable(p, length)) >= 0)
      found = Operand(Operand::BOOLEAN_VAR, i);
    else if ((i = FindVectorVariable(p, length)) >= 0)
      found = Operand(Operand::VECTOR, i);
    else if ((i = FindTable(p, length)) >= 0)
      found = Operand(Operand::TABLE, i);
    else if ((i = FindGlobalVariable(p, length)) >= 0)
      found = Operand(Operand::GLOBALVAR, i);
    else if ((i = FindSubGrammar(p, length)) >= 0)
      found = Operand(Operand::SUB_GRAMMAR, i);
    if (found.iType != Operand::NONE) {
      operand = found;
      pos = e;
      return 0;
    }
  }

  std::wstring text;
  bool isNumber = false;
  const char* q = p;
  int rc = ReadQuotesOrConstant(text, q, &isNumber);
  if (rc == 0) {
    int index = 0;
    rc = AddLiteral(text, index);
    if (rc) return rc;
    operand = Operand(isNumber ? Operand::LITERAL_OR_NUMBER : Operand::LITERAL, index);
    pos = q;
    return 0;
  }
  if (rc != ERR_GRAMMAR_EXPECTING_CONSTANT) return rc;

  q = p;
  int number = AtoI(q);
  if (q != p) {
    operand = Operand(Operand::NUMBER, number);
    pos = q;
    return 0;
  }
  if (strn1cmp(p, "TOLERATE", length) == 0) {
    q = e;
    int rule = 0;
    rc = ReadToleranceRule(q, rule, true);
    if (rc) return rc;
    operand = Operand(Operand::TOLERANCE, rule);
    pos = q;
    return 0;
  }
  if (const ReservedWord* r = length ? FindReservedWord(p, length) : nullptr) {
    operand = Operand(r->iType, r->iValue);
    pos = e;
    return 0;
  }
  SetExtraInfo(p, length);
  return ERR_GRAMMAR_DONTKNOW_OPERAND;
}

int GrammarReader::AddLiteral(const std::wstring& text, int& index) {
  const wchar_t* pooled = pGrammar.AddToStringListU(text.c_str(), text.size());
  if (!pooled) return ERR_GRAMMAR_STRING_POOL;
  std::vector<const wchar_t*>& literals = pGrammar.vLiterals;
  for (size_t i = 0; i < literals.size(); ++i)
    if (literals[i] == pooled) {
      index = static_cast<int>(i);
      return 0;
    }
  literals.push_back(pooled);
  index = static_cast<int>(literals.size()) - 1;
  return 0;
}

bool GrammarReader::UsesSubInput(int start) const {
  if (start < 0) return false;
  const std::vector<Command>& commands = pGrammar.vCommands;
  for (size_t i = static_cast<size_t>(start); i < commands.size(); ++i) {
    switch (commands[i].iType) {
      case END:
        return false;
      case SUB_INPUT:
      case SUB_INPUT_FOUND:
      case ORDER_FOUND:
      case TOKEN_POSITION:
      case TOKEN_LENGTH:
        return true;
      default:
        break;
    }
  }
  return false;
}

bool GrammarReader::IsStringOp(Operand& operand) const {
  if (operand.iType == Operand::LITERAL_OR_NUMBER) {
    operand.iType = Operand::LITERAL;
    return true;
  }
  return operand.IsString();
}

bool GrammarReader::IsIntegerOp(Operand& operand) const {
  if (operand.iType == Operand::LITERAL_OR_NUMBER) {
    std::string bytes;
    const wchar_t* text = pGrammar.vLiterals[static_cast<size_t>(operand.iValue)];
    for (; *text; ++text) {
      char b;
      bytes.push_back(CharWideToAnsi(b, *text) ? b : '?');
    }
    const char* q = bytes.c_str();
    operand = Operand(Operand::NUMBER, AtoI(q));
    return true;
  }
  return operand.IsInteger();
}
