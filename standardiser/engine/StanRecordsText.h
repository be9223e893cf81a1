#pragma once

// The tokens an instance recorded in its last pass, as text (definition,
// place, entry, links and mark of each record), for the test and the fuzz
// target that compare the scan with its plain reference.

#include <sstream>
#include <string>

#include "standardiser/engine/Stan.h"

inline std::string RecordsText(const CStan& stan) {
  std::ostringstream out;
  const CStan::TokenFound* base = stan.aTokensFound.get();
  for (int i = 0; i < stan.iTokenCount; ++i) {
    const CStan::TokenFound& t = base[i];
    out << i << ':' << t.iDefinition << ' ' << t.iStart << '+' << t.iLength << ' ' << t.bUsed;
    const TokenDef& d = stan.pGrammar->vTokenDefs[t.iDefinition];
    if (d.IsTableType()) out << " e" << static_cast<const void*>(t.pEntry);
    for (size_t k = 0; k < d.vSubTokens.size(); ++k)
      out << (k ? ',' : '[') << (t.apSubTokens[k] ? t.apSubTokens[k] - base : -1);
    out << (d.vSubTokens.empty() ? "" : "]") << '\n';
  }
  return out.str();
}
