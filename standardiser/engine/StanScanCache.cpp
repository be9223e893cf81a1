#include "standardiser/engine/StanScanCache.h"

#include <algorithm>
#include <cwchar>
#include <functional>

#include "standardiser/engine/Stan.h"

CharLookup::CharLookup(const wchar_t* set, int id) : iId(id) {
  for (const wchar_t* p = set; p && *p; ++p) {
    auto u = static_cast<uint32_t>(*p);
    if (u < 256)
      aLow[u >> 6] |= uint64_t{1} << (u & 63);
    else
      vHigh.push_back(*p);
  }
  std::sort(vHigh.begin(), vHigh.end());
  vHigh.erase(std::unique(vHigh.begin(), vHigh.end()), vHigh.end());
}

bool CharLookup::ContainsHigh(wchar_t c) const { return std::binary_search(vHigh.begin(), vHigh.end(), c); }

const CharLookup* ScanCache::Lookup(const wchar_t* text) {
  if (!text) return nullptr;
  // Definitions with equal sets share one table (and so what a pass finds
  // out about the input through it).
  for (size_t i = 0; i < vLookupTexts.size(); ++i)
    if (vLookupTexts[i] == text || std::wcscmp(vLookupTexts[i], text) == 0) return vLookups[i].get();
  vLookups.push_back(std::make_unique<CharLookup>(text, static_cast<int>(vLookups.size())));
  vLookupTexts.push_back(text);
  return vLookups.back().get();
}

const DefLookups& ScanCache::Renew(const TokenDef& def, size_t index) {
  if (index >= vDefs.size()) vDefs.resize(index + 1);
  DefLookups& l = vDefs[index];
  if (l.pDelimitersText != def.sDelimiters || (def.sDelimiters && !l.pDelimiters)) {
    l.pDelimitersText = def.sDelimiters;
    l.pDelimiters = Lookup(def.sDelimiters);
  }
  if (l.pSetText != def.sText || (def.sText && !l.pSet)) {
    l.pSetText = def.sText;
    l.pSet = Lookup(def.sText);
  }
  if (l.pSecondSetText != def.sText2 || (def.sText2 && !l.pSecondSet)) {
    l.pSecondSetText = def.sText2;
    l.pSecondSet = Lookup(def.sText2);
  }
  if (l.pInnerText != def.sInnerDelimiters || (def.sInnerDelimiters && !l.pInner)) {
    l.pInnerText = def.sInnerDelimiters;
    l.pInner = Lookup(def.sInnerDelimiters);
  }
  return l;
}

// ---- CStan's use of the cache ---------------------------------------------

void CStan::BuildScanLookups() {
  pScanCache = std::make_unique<ScanCache>();
  const std::vector<TokenDef>& defs = pGrammar->vTokenDefs;
  for (size_t i = 0; i < defs.size(); ++i) pScanCache->For(defs[i], i);
  pScanCache->vOrderGeneration.assign(defs.size(), 0);
  pScanCache->vInStartOrder.assign(defs.size(), 0);
  pScanCache->vStarts.assign(kMaxTokensFound, 0);
}

void CStan::NextScanGeneration() {
  ScanCache& c = *pScanCache;
  if (++c.iGeneration != 0) return;
  // After the counter wraps no entry may pass for current.
  c.iGeneration = 1;
  for (auto& p : c.vProfiles)
    if (p) p->iGeneration = 0;
  for (unsigned& g : c.aNormalisedGeneration) g = 0;
  for (unsigned& g : c.vOrderGeneration) g = 0;
  c.iClassGeneration = 0;
  c.iNulGeneration = 0;
}

void CStan::BeginScanPass() {
  NextScanGeneration();
  pScanCache->bInPass = true;
}

void CStan::EndScanPass() { pScanCache->bInPass = false; }

const InputProfile& CStan::MakeProfile(const CharLookup* set, bool wordsOfSet) const {
  ScanCache& c = *pScanCache;
  const size_t slot = ScanCache::ProfileSlot(set, wordsOfSet);
  if (slot >= c.vProfiles.size()) c.vProfiles.resize(slot + 1);
  std::unique_ptr<InputProfile>& made = c.vProfiles[slot];
  if (!made) {
    made = std::make_unique<InputProfile>();
    made->pSet = set;
    made->bWordsOfSet = wordsOfSet;
  }
  InputProfile* p = made.get();
  if (p->iGeneration == c.iGeneration) return *p;
  p->iGeneration = c.iGeneration;
  const wchar_t* in = sInput.data();
  const int len = static_cast<int>(sInput.size());
  p->vWords.clear();
  if (wordsOfSet) {
    // Words are runs of the set's characters.
    for (int i = 0; i < len;) {
      while (i < len && !(set && set->Contains(in[i]))) ++i;
      if (i >= len) break;
      int s = i;
      while (i < len && set && set->Contains(in[i])) ++i;
      p->vWords.push_back(ScanWord{s, i});
    }
    return *p;
  }
  p->vNextNonDelim.resize(static_cast<size_t>(len) + 1);
  int* next = p->vNextNonDelim.data();
  // One walk from the end: each position learns the next non-delimiter, and
  // the words (runs of non-delimiters) are gathered last first.
  next[len] = len;
  int last = -1;
  int end = -1;  // one past the word being walked
  for (int i = len - 1; i >= 0; --i) {
    if (set && set->Contains(in[i])) {
      next[i] = next[i + 1];
      if (end >= 0) {
        p->vWords.push_back(ScanWord{i + 1, end});
        end = -1;
      }
    } else {
      next[i] = i;
      if (last < 0) last = i;
      if (end < 0) end = i + 1;
    }
  }
  if (end >= 0) p->vWords.push_back(ScanWord{0, end});
  std::reverse(p->vWords.begin(), p->vWords.end());
  p->iLastNonDelim = last;
  return *p;
}

const std::wstring& CStan::NormalisedInput(const Table& table) const {
  int flags = table.iFlags & (Table::iInsensitivityCase | Table::iInsensitivityAccent);
  if (flags == 0) return sInput;
  ScanCache& c = *pScanCache;
  if (c.aNormalisedGeneration[flags] != c.iGeneration) {
    c.aNormalisedGeneration[flags] = c.iGeneration;
    // The normalisation maps one character to one, so a word of the
    // normalised input is the word normalised on its own.
    c.aNormalised[flags] = sInput;
    NormaliseForTable(table, c.aNormalised[flags]);
  }
  return c.aNormalised[flags];
}

bool CStan::InputHoldsNul() const {
  ScanCache& c = *pScanCache;
  if (c.iNulGeneration != c.iGeneration) {
    c.iNulGeneration = c.iGeneration;
    c.bNul = sInput.find(L'\0') != std::wstring::npos;
  }
  return c.bNul;
}

bool CStan::RecordsInStartOrder(int definition) const {
  // The starts are copied as they are compared, so that the searches by
  // start position of a definition found in order read them from a small
  // array instead of the large records.
  int* const starts = pScanCache->vStarts.data();
  const int first = vFirstFound[definition], last = vLastFound[definition];
  if (first > last) return true;
  starts[first] = aTokensFound[first].iStart;
  for (int r = first + 1; r <= last; ++r) {
    const int s = aTokensFound[r].iStart;
    if (starts[r - 1] > s) return false;
    starts[r] = s;
  }
  return true;
}
