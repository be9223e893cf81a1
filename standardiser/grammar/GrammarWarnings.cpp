// The report of what a grammar declares but never uses.

#include <cstdio>
#include <cstring>
#include <vector>

#include "standardiser/grammar/GrammarReader.h"

namespace {

// kMaybeUsed is for an item that may lie in a run whose length is not a fixed number in the
// grammar.
enum Use { kUnused = 0, kMaybeUsed = 1, kUsed = 2 };

// Looks through every operand slot of the command. Type and value must both match, since items of
// different kinds share the same index values.
bool AnyOperand(const Command& command, Operand::Type type, int index) {
  for (const Operand& o : command.aOperands)
    if (o.iType == type && o.iValue == index) return true;
  return false;
}

// Output fields or string variables: used by name, or as a member of a run
// that a command fills or reads with a count.
void ReportStrings(FILE* file, const CGrammar& grammar, const std::vector<VariableDef>* variables, size_t count,
                   Operand::Type plain, Operand::Type range, const char* label) {
  for (size_t i = 0; i < count; ++i) {
    // Output fields come with a null list and so skip this test. Variables whose name begins with
    // '@' are left out of the report.
    if (variables && (*variables)[i].sName[0] == '@') continue;
    int index = static_cast<int>(i);
    Use use = kUnused;
    // Receiving a sub-token's text counts as a use, even if no command touches the item.
    for (const TokenDef& t : grammar.vTokenDefs)
      for (const SubToken& s : t.vSubTokens)
        for (const Operand& d : s.aDestinations)
          if (d.iType == plain && d.iValue == index) use = kUsed;
    for (const Command& c : grammar.vCommands) {
      // Only a certain use ends the search. After kMaybeUsed the loop goes on, because a later
      // command may still prove the use.
      if (use == kUsed) break;
      if (AnyOperand(c, plain, index)) {
        use = kUsed;
        break;
      }
      // The operand that starts the run sits in slot 1 for MAKE_DELIMITED and in slot 0 for the
      // two other commands; other commands leave array null.
      const Operand* array = nullptr;
      if (c.iType == MAKE_DELIMITED)
        array = &c.aOperands[1];
      else if (c.iType == READ_DELIMITED || c.iType == SUB_GRAMMAR_CALL)
        array = &c.aOperands[0];
      // A run extends upwards from its first member, so an index below the start can't belong to
      // it.
      if (!array || array->iType != range || array->iValue > index) continue;
      const Operand& n = c.aOperands[2];
      // With a count that is not a plain number the run's end is unknown here. With a number the
      // end is exclusive: start 2 and count 3 cover 2, 3 and 4, and index 5 fails as 5 < 5. The
      // sum is made in long long so that a large count can't overflow int.
      if (n.iType != Operand::NUMBER)
        use = kMaybeUsed;
      else if (static_cast<long long>(index) < static_cast<long long>(array->iValue) + n.iValue)
        use = kUsed;
    }
    if (use == kMaybeUsed)
      std::fprintf(file, "%s #%d may not be used\n", label, index);
    else if (use == kUnused)
      std::fprintf(file, "%s #%d not used\n", label, index);
  }
}

// For kinds that are looked up by command operands alone; neither sub-token destinations nor runs
// are considered.
void ReportPlain(FILE* file, const CGrammar& grammar, const std::vector<VariableDef>& variables, Operand::Type type,
                 const char* label) {
  for (size_t i = 0; i < variables.size(); ++i) {
    if (variables[i].sName[0] == '@') continue;
    bool used = false;
    for (const Command& c : grammar.vCommands)
      if (AnyOperand(c, type, static_cast<int>(i))) {
        used = true;
        break;
      }
    if (!used) std::fprintf(file, "%s #%d not used\n", label, static_cast<int>(i));
  }
}

// Whether a command of one of the types names the index in the operand slot.
bool CalledBy(const CGrammar& grammar, CommandType a, CommandType b, int slot, int index) {
  // The operand's type is not compared, so the slot passed in must be the one that holds this kind
  // of index for both command types.
  for (const Command& c : grammar.vCommands)
    if ((c.iType == a || c.iType == b) && c.aOperands[slot].iValue == index) return true;
  return false;
}

}  // namespace

void GrammarReader::CheckForWarnings(FILE* file) const {
  const CGrammar& g = pGrammar;
  std::fprintf(file, "\nWARNINGS:\n");

  for (size_t i = 0; i < g.vTables.size(); ++i) {
    int index = static_cast<int>(i);
    // A table is used either by a token that matches against it or by a command that names it.
    bool used = false;
    for (const TokenDef& t : g.vTokenDefs)
      if (t.IsTableType() && t.iTable == index) used = true;
    for (const Command& c : g.vCommands)
      if (!used && AnyOperand(c, Operand::TABLE, index)) used = true;
    if (!used) std::fprintf(file, "Table #%d not used\n", index);
  }

  ReportStrings(file, g, nullptr, g.vOutputFields.size(), Operand::OUTPUTFIELD, Operand::OUTPUTFIELD_ARRAY,
                "Output Field");
  ReportStrings(file, g, &g.vVariables, g.vVariables.size(), Operand::VARIABLE, Operand::VARIABLE_ARRAY, "Variable");
  ReportPlain(file, g, g.vNumericVariables, Operand::NUMERICVAR, "Numeric Variable");
  ReportPlain(file, g, g.vBooleanVariables, Operand::BOOLEAN_VAR, "Boolean Variable");
  ReportPlain(file, g, g.vVectorVariables, Operand::VECTOR, "Array Variable");

  // CalledBy takes two command types, so a kind with a single calling command passes it twice. The
  // slot differs by command: 2 for CALL, 3 for the sub-grammar calls and 1 for SUBROUTINE_CALL.
  for (size_t i = 0; i < g.vLibraryFunctions.size(); ++i)
    if (!CalledBy(g, CALL, CALL, 2, static_cast<int>(i)))
      std::fprintf(file, "DLL function #%d not used\n", static_cast<int>(i));
  for (size_t i = 0; i < g.vSubGrammars.size(); ++i)
    if (!CalledBy(g, SUB_GRAMMAR_CALL, SUB_GRAMMAR_CALL_VECTOR, 3, static_cast<int>(i)))
      std::fprintf(file, "Sub Grammar #%d not used\n", static_cast<int>(i));
  for (size_t i = 0; i < g.vSubroutines.size(); ++i)
    if (!CalledBy(g, SUBROUTINE_CALL, SUBROUTINE_CALL, 1, static_cast<int>(i)))
      std::fprintf(file, "Subroutine #%d not used\n", static_cast<int>(i));

  // The definitions of the last name are the grammar's top token.
  size_t top = g.vTokenDefs.size();
  while (top > 0 && std::strcmp(g.vTokenDefs[top - 1].sName, g.vTokenDefs.back().sName) == 0) --top;
  // With the names W, N, C, C the top stops at 2, so W and N are checked and both definitions of C
  // are left out. An empty grammar leaves top at 0 without calling back().
  for (size_t d = 0; d < top; ++d) {
    int index = static_cast<int>(d);
    // Use is not followed further: a token named only by an unused token still counts as used. A
    // sub-token marks its whole span from iFirst to iLast, so every alternative of the name
    // counts.
    bool used = false;
    for (size_t later = d + 1; later < g.vTokenDefs.size() && !used; ++later)
      for (const SubToken& s : g.vTokenDefs[later].vSubTokens)
        if (s.iFirst <= index && index <= s.iLast) used = true;
    if (!used) std::fprintf(file, "Token #%d not used\n", index);
  }
  std::fprintf(file, "\n");
}
