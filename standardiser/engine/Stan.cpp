/*
 * Runs a loaded grammar over one input line and produces the values of its output fields. A CStan
 * points to the shared compiled grammar and holds the state of a run: input, variables, tokens
 * found and output values. The overloads of Standardise that take text set the input, call the one
 * without arguments and pass its values to ExportResults. That inner run clears the state,
 * executes the pre-parse statements, scans the token definitions in order, sends the first token
 * of the last definition's name through OutputTokensFound, and executes the post-parse statements.
 * A nonzero code from one of these steps ends the run.
 */
#include "standardiser/engine/Stan.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "common/text/CharSets.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/engine/StanScanCache.h"
#include "standardiser/engine/StanOutput.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarText.h"

namespace {

// Sub-grammars nest at most this deep (a grammar that names itself, directly
// or through others, would otherwise build instances without end).
constexpr int kMaxSubGrammarDepth = 16;

// Neighbouring definitions with the same name are alternatives of one token.
bool SameName(const TokenDef& a, const TokenDef& b) { return std::strcmp(a.sName, b.sName) == 0; }

}  // namespace

// The class carries its own copy of this code; the build stops if the two ever differ.
static_assert(CStan::kTooManyTokensFound == ERR_STAN_TOOMANY_TOKENS_FOUND);

void GetStanVersion(int& a, int& b, int& c, int& d) {
  a = 5;
  b = 10;
  c = 113;
  d = 1;
}

void GetStanLogFileName(char* buffer) { std::strcpy(buffer, "/tmp/marrel.log"); }

CStan::CStan(const FullGrammar& grammar, std::vector<std::wstring>* globals) : CStan(grammar, globals, 0) {}

CStan::CStan(const FullGrammar& grammar, std::vector<std::wstring>* globals, int depth)
    : pGrammar(grammar.pGrammar),
      pGlobalInfo(grammar.pGlobalInfo),
      pDynamicInfo(grammar.pDynamicInfo),
      pGlobalValues(globals),
      aTokensFound(new TokenFound[kMaxTokensFound]()) {
  Build(grammar, depth);
}

CStan::~CStan() = default;

void CStan::Build(const FullGrammar&, int depth) {
  const CGrammar& g = *pGrammar;
  vVariables.assign(g.vVariables.size(), std::wstring());
  vVectorVariables.assign(g.vVectorVariables.size(), std::vector<std::wstring>());
  vNumericVariables.assign(g.vNumericVariables.size(), 0);
  // The extra element keeps the array from having size zero when the grammar has no boolean
  // variables.
  aBooleanVariables.reset(new bool[g.vBooleanVariables.size() + 1]());
  vOutputValues.assign(g.vOutputFields.size(), std::wstring());
  vFirstFound.assign(g.vTokenDefs.size(), 0);
  // First 0 and last -1 describe an empty range, which holds until the definition has been
  // scanned.
  vLastFound.assign(g.vTokenDefs.size(), -1);
  oOutputFormat = g.oOutputFormat;
  vParameterValues.assign(g.vParameters.size(), std::wstring());
  vLiteralTexts.reserve(g.vLiterals.size());
  for (const wchar_t* literal : g.vLiterals) vLiteralTexts.emplace_back(literal ? literal : L"");
  BuildScanLookups();
  // Every sub-grammar gets an entry, a null one when it has no loader or the depth limit is
  // reached, so positions match the grammar's own list. Depth 15 still builds an instance at depth
  // 16, which builds none below it.
  for (const CGrammar::SubGrammar& sub : g.vSubGrammars) {
    if (sub.pLoader && depth < kMaxSubGrammarDepth)
      vSubGrammars.emplace_back(new CStan(sub.pLoader->GetFullGrammar(), nullptr, depth + 1));
    else
      vSubGrammars.emplace_back(nullptr);
  }
}

void WideToAnsiInto(const std::wstring& text, std::string& out, char repl) {
  // One character for one: sized first, written through a pointer.
  out.resize(text.size());
  char* o = out.data();
  for (wchar_t w : text) {
    // The unsigned cast sends a negative wchar_t to the conversion branch, where a plain
    // comparison would take it for ASCII.
    if (static_cast<uint32_t>(w) < 0x80) {
      *o++ = static_cast<char>(w);
    } else {
      char c;
      *o++ = CharWideToAnsi(c, w) ? c : repl;
    }
  }
}

void CStan::SetErrorText(const char* text) { StrCopyN(sErrorText, text, 255); }

std::wstring CStan::InputText(int start, int length) const {
  // Statements may have changed the input since the token was recorded.
  if (start < 0 || length <= 0 || static_cast<size_t>(start) >= sInput.size()) return std::wstring();
  // substr cuts a length that runs past the end of the input, so a length that is too large needs
  // no test of its own.
  return sInput.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

// Follows the same rules as InputText but writes into an existing string, which can reuse its
// storage.
void CStan::AssignInputText(std::wstring& target, int start, int length) const {
  if (start < 0 || length <= 0 || static_cast<size_t>(start) >= sInput.size())
    target.clear();
  else
    target.assign(sInput, static_cast<size_t>(start), static_cast<size_t>(length));
}

int CStan::append(int definition, int start, int length, const WordAbbr* entry) {
  int rc = append(definition, start, length);
  // A successful append leaves the new token last in the array; after a failure there is none to
  // attach the entry to.
  if (!rc) aTokensFound[iTokenCount - 1].pEntry = entry;
  return rc;
}

// The end is exclusive: from 2 to 5 swaps tokens 2 and 4 and leaves 3 in place.
void CStan::ReverseOrderOfTokensFound(int from, int to) {
  for (int a = from, b = to - 1; a < b; ++a, --b) std::swap(aTokensFound[a], aTokensFound[b]);
}

int CStan::ReturnOutputTooLongError(size_t length, size_t size) {
  std::string text = std::to_string(length) + ">" + std::to_string(size);
  const char* name = pGrammar->sGrammarFile;
  // The grammar's name is added only when it has at most 225 characters, which leaves room for the
  // two numbers within the 255 of the error text.
  if (std::strlen(name) + 30 < 256) text += std::string(". ") + name;
  SetErrorText(text.c_str());
  return ERR_STAN_OUTPUT_TOO_LONG;
}

bool CStan::GetProperty(const char* name, char* buffer, size_t size, size_t& needed) const {
  needed = 0;
  std::string value;
  if (strcasecmp(name, "LastOutputLength") == 0)
    value = std::to_string(sLastOutput.size());
  else if (strcasecmp(name, "LastOutput") == 0)
    value = sLastOutput;
  else if (strcasecmp(name, "FixedLengthOutputSize") == 0)
    value = std::to_string(GetFixedOutputSize(*pGrammar, oOutputFormat.iType));
  else
    return false;
  // A value of 5 characters needs a size of 6. With a smaller or null buffer nothing is copied and
  // needed becomes 6; the result is still true, because false means an unknown name.
  if (buffer && value.size() < size)
    std::memcpy(buffer, value.c_str(), value.size() + 1);
  else
    needed = value.size() + 1;
  return true;
}

bool CStan::SetParameter(const char* name, const std::wstring& value) {
  for (size_t i = 0; i < pGrammar->vParameters.size(); ++i) {
    if (strcasecmp(pGrammar->vParameters[i].sName, name) == 0) {
      // Only stored here: the value reaches its variable at the start of the next run and is kept
      // for the runs after that.
      vParameterValues[i] = value;
      return true;
    }
  }
  return false;
}

bool CStan::SetParameter(const char* name, const char* value) { return SetParameter(name, AnsiToWide(value)); }

int CStan::Standardise() {
  sErrorText[0] = 0;
  sLastOutput.clear();
  const CGrammar& g = *pGrammar;
  // A grammar read only as far as its output fields cannot be run. The error text and last output
  // of the previous run are already cleared at this point.
  if (g.iReadFlag != CGrammar::kFullRead) return ERR_GRAMMAR_NOT_OPEN;

  iTokenCount = 0;
  pLookupMemo->Forget();
  for (std::wstring& v : vOutputValues) v.clear();
  for (std::wstring& v : vVariables) v.clear();
  for (int& n : vNumericVariables) n = 0;
  for (size_t i = 0; i < g.vBooleanVariables.size(); ++i) aBooleanVariables[i] = false;
  for (auto& v : vVectorVariables) v.clear();

  // Has to follow the clearing of the variables, which would wipe the values, and precede the
  // pre-parse statements, which may read them.
  for (size_t i = 0; i < g.vParameters.size(); ++i) {
    int v = g.vParameters[i].iVariable;
    if (v >= 0 && static_cast<size_t>(v) < vVariables.size()) vVariables[v] = vParameterValues[i];
  }

  for (unsigned int start : g.vPreParse) {
    int rc = Execute(static_cast<int>(start), nullptr, nullptr);
    if (rc) return rc;
  }

  int n = static_cast<int>(g.vTokenDefs.size());
  if (n > 0) {
    // F becomes the first of the closing definitions that share the last one's name. With names A,
    // B, C, C it starts at 3 and moves back to 2.
    int F = n - 1;
    while (F > 0 && SameName(g.vTokenDefs[F - 1], g.vTokenDefs[n - 1])) --F;
    // Out of reach at first, so the loop below runs on. At definition F it becomes the token
    // count: if that is 7, the first alternative to add a token makes it 8 and the remaining
    // alternatives are skipped.
    int G = kMaxTokensFound + 1;
    int rc = 0;
    // The input stays as it is until every definition is scanned, so what
    // one scanner finds out about it serves the others.
    struct Pass {
      CStan& stan;
      explicit Pass(CStan& s) : stan(s) { stan.BeginScanPass(); }
      ~Pass() { stan.EndScanPass(); }
    };
    {
      Pass pass(*this);
      for (int d = 0; d < n && iTokenCount <= G; ++d) {
        if (d == F) G = iTokenCount;
        vFirstFound[d] = iTokenCount;
        rc = ScanForToken(g.vTokenDefs[d], d >= F);
        if (rc) break;
        vLastFound[d] = iTokenCount - 1;
      }
    }
    if (rc) {
      if (iDebugFlags & kDebugTokens) PrintTokenListing();
      return rc;
    }
    // Token G is the first one found for the last name. Finding none is no error; the post-parse
    // statements still run.
    if (iTokenCount > G) {
      rc = OutputTokensFound(aTokensFound[G]);
      if (rc) return rc;
    }
  }

  if (iDebugFlags & kDebugTokens) PrintTokenListing();

  for (unsigned int start : g.vPostParse) {
    int rc = Execute(static_cast<int>(start), nullptr, nullptr);
    if (rc) return rc;
  }

  if (iDebugFlags & kDebugInput) std::printf("%s\n", WideToUtf8(sInput).c_str());
  if (iDebugFlags & kDebugNamedValues) {
    size_t longest = 0;
    for (const OutputField& f : g.vOutputFields) longest = std::max(longest, std::strlen(f.sExternalName));
    for (size_t i = 0; i < g.vOutputFields.size() && i < vOutputValues.size(); ++i) {
      if (vOutputValues[i].empty()) continue;
      const char* name = g.vOutputFields[i].sExternalName;
      // Pads the names to a common width: beside a longest name of 6 characters, a name of 1 gets
      // six blanks and the longest gets one.
      std::printf("%s:%*s%s\n", name, static_cast<int>(longest - std::strlen(name) + 1), "",
                  WideToUtf8(vOutputValues[i]).c_str());
    }
  }
  if (iDebugFlags & kDebugValues) {
    for (const std::wstring& v : vOutputValues) std::printf("%s|", WideToUtf8(v).c_str());
    std::printf("\n");
  }
  return 0;
}

int CStan::OutputTokensFound(TokenFound& token) {
  const CGrammar& g = *pGrammar;
  // The token listing shows this mark as an asterisk.
  token.bUsed = true;
  const TokenDef& D = g.vTokenDefs[token.iDefinition];

  // Resolves a sub-token operand into its target and limit; false for a
  // type that names neither an output field nor a string variable.
  auto resolve = [&](const Operand& op, std::wstring*& target, int& limit) -> bool {
    target = nullptr;
    limit = 0;
    switch (op.iType) {
      case Operand::NONE:
        return true;
      case Operand::OUTPUTFIELD:
        if (op.iValue < 0 || static_cast<size_t>(op.iValue) >= vOutputValues.size()) return false;
        target = &vOutputValues[op.iValue];
        limit = g.vOutputFields[op.iValue].iSize;
        return true;
      case Operand::VARIABLE:
        if (op.iValue < 0 || static_cast<size_t>(op.iValue) >= vVariables.size()) return false;
        target = &vVariables[op.iValue];
        limit = g.vVariables[op.iValue].iSize;
        return true;
      default:
        return false;
    }
  };

  for (size_t i = 0; i < D.vSubTokens.size() && i < static_cast<size_t>(kMaxSubTokens); ++i) {
    const SubToken& st = D.vSubTokens[i];
    TokenFound* L = token.apSubTokens[i];
    std::wstring* t[3];
    int limit[3];
    if (!resolve(st.aDestinations[0], t[0], limit[0])) return ERR_SYS_SWITCH;
    // Without a first destination the sub-token's text is not stored, but its own sub-tokens may
    // have targets, so they are still worked through.
    if (!t[0]) {
      if (L) {
        int rc = OutputTokensFound(*L);
        if (rc) return rc;
      }
      continue;
    }
    if (!resolve(st.aDestinations[1], t[1], limit[1]) || !resolve(st.aDestinations[2], t[2], limit[2]))
      return ERR_SYS_SWITCH;
    // A sub-token that was not found empties its targets, so no earlier value stays in them.
    if (!L) {
      for (std::wstring* p : t)
        if (p) p->clear();
      continue;
    }
    L->bUsed = true;
    const TokenDef& E = g.vTokenDefs[L->iDefinition];
    // The token's text goes straight from the input into its targets.
    if (E.IsTableType()) {
      // For a table token the first target gets the entry's abbreviation, the second the text as
      // it stood in the input, the third the entry's word. Without an entry the first gets the
      // input text and the third is emptied.
      const WordAbbr* entry = L->pEntry;
      if (t[2]) *t[2] = entry ? entry->Word() : L"";
      if (t[1]) AssignInputText(*t[1], L->iStart, L->iLength);
      if (entry) {
        *t[0] = entry->Abbr();
      } else {
        // The text as a C string: up to a NUL that it may hold.
        AssignInputText(*t[0], L->iStart, L->iLength);
        t[0]->resize(std::wcslen(t[0]->c_str()));
      }
    } else {
      if (E.iKind == TokenDef::kComposed) {
        // The nested targets are filled first, so if one of them is also this token's target, the
        // whole text assigned below replaces it.
        int rc = OutputTokensFound(*L);
        if (rc) return rc;
      }
      AssignInputText(*t[0], L->iStart, L->iLength);
      // Drops the two-letter ending of an ordinal: "21st" becomes "21".
      if (E.iKind == TokenDef::kOrdinal && t[0]->size() > 1) t[0]->resize(t[0]->size() - 2);
    }
    // A limit of 0 or less means no limit. The cut comes after the ending is dropped, so those two
    // letters do not count towards it.
    for (int k = 0; k < 3; ++k)
      if (t[k] && limit[k] > 0 && t[k]->size() > static_cast<size_t>(limit[k])) t[k]->resize(limit[k]);
    // A composed token's action has already run at the end of its own OutputTokensFound call and
    // would run twice here.
    if (E.iKind != TokenDef::kComposed && E.iAction >= 0) {
      int rc = Execute(E.iAction, L, nullptr);
      if (rc) return rc;
    }
  }
  // Runs last, so the action finds the targets of the sub-tokens filled.
  if (D.iAction >= 0) return Execute(D.iAction, &token, nullptr);
  return 0;
}

void CStan::PrintTokenListing() const {
  const CGrammar& g = *pGrammar;
  for (int i = 0; i < iTokenCount; ++i) {
    const TokenFound& t = aTokensFound[i];
    const TokenDef& d = g.vTokenDefs[t.iDefinition];
    std::printf("%c%d", t.bUsed ? '*' : ' ', i);
    std::printf(": %s", d.sName);
    int idx = t.iDefinition;
    bool shared = (idx > 0 && SameName(g.vTokenDefs[idx - 1], d)) ||
                  (idx + 1 < static_cast<int>(g.vTokenDefs.size()) && SameName(g.vTokenDefs[idx + 1], d));
    if (shared) {
      // Numbers the alternatives of a shared name from 1: the third definition of a run prints
      // ".3".
      int alt = 1;
      for (int k = idx - 1; k >= 0 && SameName(g.vTokenDefs[k], d); --k) ++alt;
      std::printf(".%d", alt);
    }
    // The second number is the position after the token: start 4 and length 3 print "(4-7)".
    std::printf(" (%d-%d) ", t.iStart, t.iStart + t.iLength);
    std::wstring text = InputText(t.iStart, t.iLength);
    std::printf("%s", WideToUtf8(text).c_str());
    if (!d.vSubTokens.empty()) {
      std::printf("[");
      for (size_t k = 0; k < d.vSubTokens.size() && k < static_cast<size_t>(kMaxSubTokens); ++k) {
        if (k) std::printf(",");
        // The pointers lead into the token array, so the difference is the number under which that
        // token is listed. A missing sub-token leaves its place empty, as in "[3,,5]".
        if (t.apSubTokens[k]) std::printf("%zd", static_cast<ssize_t>(t.apSubTokens[k] - aTokensFound.get()));
      }
      std::printf("]");
    }
    if (d.IsTableType() && t.pEntry && text != t.pEntry->Word())
      std::printf("[%s]", WideToUtf8(t.pEntry->Word()).c_str());
    std::printf("\n");
  }
}

int CStan::Standardise(char* out, const char* input, unsigned long size, std::string* whole) {
  sInput = AnsiToWide(input ? input : "");
  int rc = Standardise();
  if (rc) return rc;
  vNarrowValues.resize(vOutputValues.size());
  // Characters with no ANSI counterpart become blanks, so each value keeps its length.
  for (size_t i = 0; i < vOutputValues.size(); ++i) WideToAnsiInto(vOutputValues[i], vNarrowValues[i], ' ');
  rc = ExportResults(out, size, whole, vNarrowValues, oOutputFormat, *pGrammar, sLastOutput);
  // The whole result stays in sLastOutput, so the caller can still get it through the LastOutput
  // property.
  if (rc == ERR_STAN_OUTPUT_TOO_LONG) return ReturnOutputTooLongError(sLastOutput.size(), size);
  return rc;
}

int CStan::Standardise(wchar_t* out, const wchar_t* input, unsigned long size, std::wstring* whole) {
  sInput = input ? input : L"";
  int rc = Standardise();
  if (rc) return rc;
  std::wstring work;
  rc = ExportResults(out, size, whole, vOutputValues, oOutputFormat, *pGrammar, work);
  if (rc == ERR_STAN_OUTPUT_TOO_LONG) {
    // In this overload only the too-long case stores the last output. It is kept as UTF-8, while
    // the error text counts wide characters, so the two lengths can differ.
    sLastOutput = WideToUtf8(work);
    return ReturnOutputTooLongError(work.size(), size);
  }
  return rc;
}
