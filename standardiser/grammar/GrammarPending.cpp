// The readers of the grammar section, of tables and of statements. Until
// they are built, a grammar that uses them is refused with
// ERR_FUNCTIONALITY_NOTSUPPORTED; empty statement lines and empty blocks are
// already accepted so that blocks open and close.

#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarReader.h"

namespace {

int NotYet(GrammarReader& reader, const char* what) {
  reader.SetExtraInfo(what);
  return ERR_FUNCTIONALITY_NOTSUPPORTED;
}

}  // namespace

int GrammarReader::ReadSectionGrammar(const char*&) { return NotYet(*this, "Token definitions are not supported yet"); }

int GrammarReader::ReadTableDef(const char*&) { return NotYet(*this, "Tables are not supported yet"); }

int GrammarReader::ReadTableSection(const char*&) { return NotYet(*this, "Tables are not supported yet"); }

int GrammarReader::FinishTables() {
  return pGrammar.vTables.empty() ? 0 : NotYet(*this, "Tables are not supported yet");
}

int GrammarReader::ReadCommand(const char*& pos, Subroutine*) {
  const char* p = SkipWhiteSpace(pos);
  if (*p == 0 || *p == '}' || *p == '#') {
    pos = p;
    return 0;
  }
  return NotYet(*this, "Statements are not supported yet");
}
