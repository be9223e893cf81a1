#pragma once

// What the token scan of one instance keeps between the scanners of a pass:
// the character sets of the grammar's token definitions as look-up tables
// (built with the instance), and, for the input of the pass, the words and
// delimiter positions of each delimiter set, the input normalised for the
// tables, and the candidates of composed tokens indexed by start position.
// Everything is found once per pass instead of once per definition or window.

#include <cstdint>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standardiser/engine/Stan.h"
#include "standardiser/grammar/TokenDef.h"

// Membership of a character set: a bit table for the first 256 characters and
// a sorted list of the others. The character 0 is never a member, as it never
// is in the NUL-terminated sets of a grammar.
class CharLookup {
 public:
  // id: the table's place among those of one instance.
  CharLookup(const wchar_t* set, int id);
  int Id() const { return iId; }
  bool Contains(wchar_t c) const {
    auto u = static_cast<uint32_t>(c);
    if (u < 256) return (aLow[u >> 6] >> (u & 63)) & 1;
    return !vHigh.empty() && ContainsHigh(c);
  }

 private:
  bool ContainsHigh(wchar_t c) const;
  uint64_t aLow[4] = {};
  std::vector<wchar_t> vHigh;
  int iId;
};

// Membership test of a character set through its look-up table, or, without
// one, by searching the NUL-terminated set (the plain scan).
struct CharTest {
  const CharLookup* pLookup = nullptr;
  const wchar_t* pText = nullptr;
  bool operator()(wchar_t c) const;
};

// The look-up tables of one token definition, with the texts they were built
// from (a definition changed afterwards is looked at through its texts again).
struct DefLookups {
  const wchar_t* pDelimitersText = nullptr;
  const wchar_t* pSetText = nullptr;
  const wchar_t* pSecondSetText = nullptr;
  const wchar_t* pInnerText = nullptr;
  const CharLookup* pDelimiters = nullptr;
  const CharLookup* pSet = nullptr;
  const CharLookup* pSecondSet = nullptr;
  const CharLookup* pInner = nullptr;
};

// One word of the input: characters from iStart up to, not including, iEnd.
struct ScanWord {
  int iStart;
  int iEnd;
};

// The input of a pass seen through one delimiter set (words: runs of
// non-delimiters) or one word character set (words: runs of set characters).
struct InputProfile {
  const CharLookup* pSet = nullptr;
  bool bWordsOfSet = false;
  unsigned iGeneration = 0;
  std::vector<ScanWord> vWords;
  // Delimiter sets only: the first position at or after each position whose
  // character is not a delimiter (the input length when none; one entry per
  // position and one for the end), and the last such position (-1 when none).
  std::vector<int> vNextNonDelim;
  int iLastNonDelim = -1;

  int FirstNonDelim() const { return vNextNonDelim.empty() ? 0 : vNextNonDelim[0]; }
  // Whether every character from `from` up to `to` is a delimiter.
  bool NonDelimFree(int from, int to) const { return from >= to || vNextNonDelim[from] >= to; }
};

// On cache lines of its own: the instances of the workers of one process are
// made one after another and each writes its cache at every pass.
struct alignas(64) ScanCache {
  std::vector<std::unique_ptr<CharLookup>> vLookups;
  std::vector<const wchar_t*> vLookupTexts;
  std::vector<DefLookups> vDefs;

  // The pass the cached input data belong to. Outside a pass every scan
  // starts a generation of its own.
  unsigned iGeneration = 1;
  bool bInPass = false;
  // The profiles by set: at 2 * (id + 1), and one more for the words of a
  // set; 0 and 1 for no set. Each stays where it is while others are added.
  std::vector<std::unique_ptr<InputProfile>> vProfiles;
  std::wstring aNormalised[4];  // the input normalised by table flags 1 to 3
  unsigned aNormalisedGeneration[4] = {};
  // Per definition: whether its records run by start position (as found in
  // the generation of vOrderGeneration).
  std::vector<unsigned> vOrderGeneration;
  std::vector<char> vInStartOrder;
  // The start of each record of a definition found in start order, copied
  // when its order is found (one entry per record the instance can hold).
  std::vector<int> vStarts;
  unsigned iNulGeneration = 0;  // whether the input holds a NUL, as found in that generation
  bool bNul = false;
  std::vector<ScanWord> aClassRuns[3];  // the runs of letters, digits, letters or digits
  unsigned iClassGeneration = 0;
  int iClassesKnown = 0;
  // Work areas reused by every scan.
  std::wstring sWindow;

  static size_t ProfileSlot(const CharLookup* set, bool wordsOfSet) {
    return 2 * static_cast<size_t>(set ? set->Id() + 1 : 0) + (wordsOfSet ? 1 : 0);
  }

  const CharLookup* Lookup(const wchar_t* text);
  // The tables of a definition, made again for a text that has changed.
  // A text that is the one recorded was looked up when it was recorded (and
  // a text that is there has a table), so equal pointers are enough.
  const DefLookups& For(const TokenDef& def, size_t index) {
    if (index < vDefs.size()) {
      const DefLookups& l = vDefs[index];
      if (l.pDelimitersText == def.sDelimiters && l.pSetText == def.sText && l.pSecondSetText == def.sText2 &&
          l.pInnerText == def.sInnerDelimiters)
        return l;
    }
    return Renew(def, index);
  }
  const DefLookups& Renew(const TokenDef& def, size_t index);
};

inline bool CharTest::operator()(wchar_t c) const {
  if (pLookup) return pLookup->Contains(c);
  return pText && c != 0 && std::wcschr(pText, c) != nullptr;
}

// Inline, as every scanner asks for them once or more per definition.
inline const DefLookups* CStan::Lookups(const TokenDef& def) const {
  if (bPlainScan) return nullptr;
  const std::vector<TokenDef>& defs = pGrammar->vTokenDefs;
  std::less<const TokenDef*> before;
  if (defs.empty() || before(&def, defs.data()) || !before(&def, defs.data() + defs.size())) return nullptr;
  return &pScanCache->For(def, static_cast<size_t>(&def - defs.data()));
}

inline const InputProfile& CStan::Profile(const CharLookup* set, bool wordsOfSet) const {
  ScanCache& c = *pScanCache;
  const size_t slot = ScanCache::ProfileSlot(set, wordsOfSet);
  if (slot < c.vProfiles.size() && c.vProfiles[slot] && c.vProfiles[slot]->iGeneration == c.iGeneration)
    return *c.vProfiles[slot];
  return MakeProfile(set, wordsOfSet);
}
