// Composed tokens: every choice of one token per sub-token (or none for an
// optional one) that keeps the definition's order and gap rules, found by
// backtracking and recorded with links to the chosen tokens.

#include <algorithm>
#include <array>
#include <limits>

#include "standardiser/engine/Stan.h"
#include "standardiser/engine/StanScanCache.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

// Link of the sub-token being searched.
CStan::TokenFound gPending{};
CStan::TokenFound* const kPending = &gPending;

}  // namespace

bool CStan::CheckPartialOrder(const TokenDef& def, const TokenFound& record, int k, int start) const {
  char dk = def.vSubTokens[k].cOrder;
  for (int i = 0; i < k; ++i) {
    const TokenFound* t = record.apSubTokens[i];
    if (!t || t == kPending) continue;
    char di = def.vSubTokens[i].cOrder;
    if (di == dk) continue;
    if ((start < t->iStart) != (dk < di)) return false;
  }
  return true;
}

bool CStan::CheckOrder(const TokenDef& def) const {
  const TokenFound& record = aTokensFound[iTokenCount < kMaxTokensFound ? iTokenCount : kMaxTokensFound - 1];
  int n = static_cast<int>(def.vSubTokens.size());
  for (int i = 0; i < n; ++i) {
    const TokenFound* a = record.apSubTokens[i];
    if (!a || a == kPending) continue;
    for (int j = i + 1; j < n; ++j) {
      const TokenFound* b = record.apSubTokens[j];
      if (!b || b == kPending) continue;
      char di = def.vSubTokens[i].cOrder, dj = def.vSubTokens[j].cOrder;
      if (di == dj) continue;
      if ((b->iStart < a->iStart) != (dj < di)) return false;
    }
  }
  return true;
}

int CStan::ScanForComposedToken(const TokenDef& def, bool stopAtFirst) {
  if (iTokenCount >= kMaxTokensFound) return ERR_STAN_TOOMANY_TOKENS_FOUND;
  const CGrammar& g = *pGrammar;
  const int index = static_cast<int>(&def - g.vTokenDefs.data());
  const int n = static_cast<int>(def.vSubTokens.size() < static_cast<size_t>(kMaxSubTokens) ? def.vSubTokens.size()
                                                                                              : kMaxSubTokens);
  if (n == 0) return 0;
  const int len = static_cast<int>(sInput.size());

  // With the look-up tables, the delimiter positions of the input come from
  // the pass, and the candidates of a sub-token that must follow the one
  // before it after delimiters only are found by start position.
  const DefLookups* lookups = Lookups(def);
  const InputProfile* delims = lookups ? &Profile(lookups->pDelimiters, false) : nullptr;
  auto nonDelimFree = [&](int from, int to) {
    return delims ? delims->NonDelimFree(from, to) : isNonDelimFree(from, to, def);
  };

  int last = -1, first = len;
  if (delims) {
    if (def.bNothingAfter) last = delims->iLastNonDelim;
    if (def.bNothingBefore) first = delims->FirstNonDelim();
  } else {
    if (def.bNothingAfter) {
      last = len - 1;
      while (last >= 0 && isdelim(sInput[last], def)) --last;
    }
    if (def.bNothingBefore) {
      first = 0;
      while (first < len && isdelim(sInput[first], def)) ++first;
    }
  }

  const bool anyOrder = def.bAnyOrder;
  std::wstring work;
  bool digits = false;
  if (anyOrder) {
    work = sInput;
    for (wchar_t& c : work)
      if (c == 1) c = L' ';
    for (int k = 0; k < n; ++k) digits = digits || def.vSubTokens[k].cOrder != 0;
  }
  auto restore = [&](const TokenFound* t) {
    for (int c = t->iStart; c < t->iStart + t->iLength && c < len; ++c) work[c] = sInput[c] == 1 ? L' ' : sInput[c];
  };
  auto consume = [&](const TokenFound* t) {
    for (int c = t->iStart; c < t->iStart + t->iLength && c < len; ++c) work[c] = 1;
  };
  auto isFree = [&](const TokenFound* t) {
    for (int c = t->iStart; c < t->iStart + t->iLength && c < len; ++c)
      if (work[c] == 1) return false;
    return true;
  };

  // Candidate ranges: the records of the definitions each sub-token names.
  std::array<int, kMaxSubTokens> lo{}, hi{}, cursor{};
  std::array<bool, kMaxSubTokens> absentTaken{};
  for (int k = 0; k < n; ++k) {
    const SubToken& st = def.vSubTokens[k];
    if (st.iFirst < 0 || st.iLast < st.iFirst || st.iLast >= index) {
      lo[k] = 0;
      hi[k] = -1;
    } else {
      lo[k] = vFirstFound[st.iFirst];
      hi[k] = vLastFound[st.iLast];
    }
  }

  // Indexed candidates (not for AnyOrder, whose candidates may lie anywhere):
  // when sub-token k becomes pending, the records that qualify are listed in
  // record order, and cursor[k] walks that list instead of the range.
  const bool indexed = delims && !anyOrder;
  std::array<bool, kMaxSubTokens> listed{};
  std::array<const CandidateIndex*, kMaxSubTokens> byStart{};
  constexpr int kExhausted = std::numeric_limits<int>::max();
  auto listCandidates = [&](int k, int gap, bool delimitersOnly) {
    std::vector<int>& list = pScanCache->aCandidateLists[k];
    list.clear();
    if (!delimitersOnly) {
      for (int r = lo[k]; r <= hi[k]; ++r)
        if (aTokensFound[r].iStart >= gap) list.push_back(r);
      return;
    }
    if (gap > len || hi[k] < lo[k]) return;
    // Every character between the gap and the start must be a delimiter:
    // starts from the gap up to its first non-delimiter.
    const int lastStart = delims->vNextNonDelim[gap];
    if (!byStart[k]) byStart[k] = &Candidates(lo[k], hi[k]);
    if (byStart[k]->bInStartOrder) {
      // The range runs by start position: the candidates are one stretch of it.
      int a = lo[k], b = hi[k] + 1;
      while (a < b) {
        int m = a + (b - a) / 2;
        if (aTokensFound[m].iStart < gap)
          a = m + 1;
        else
          b = m;
      }
      for (; a <= hi[k] && aTokensFound[a].iStart <= lastStart; ++a) list.push_back(a);
      return;
    }
    const std::vector<uint64_t>& sorted = byStart[k]->vByStart;
    auto at = std::lower_bound(sorted.begin(), sorted.end(), static_cast<uint64_t>(gap) << 32);
    bool oneStart = true;
    for (; at != sorted.end() && static_cast<int>(*at >> 32) <= lastStart; ++at) {
      if (!list.empty() && static_cast<int>(*at >> 32) != static_cast<int>(*(at - 1) >> 32)) oneStart = false;
      list.push_back(static_cast<int>(*at & 0xFFFFFFFFu));
    }
    if (!oneStart) std::sort(list.begin(), list.end());
  };

  TokenFound* rec = &aTokensFound[iTokenCount];
  auto present = [&](int k) { return rec->apSubTokens[k] && rec->apSubTokens[k] != kPending; };
  auto endOf = [&](int k) { return rec->apSubTokens[k]->iStart + rec->apSubTokens[k]->iLength; };
  // gapAt[k]: the end of the nearest present sub-token before k, 0 when
  // none; set when k is reached, since the sub-tokens before it stay as they
  // are while k is searched.
  std::array<int, kMaxSubTokens> gapAt{};
  auto gapFor = [&](int k) { return k == 0 ? 0 : present(k - 1) ? endOf(k - 1) : gapAt[k - 1]; };
  auto makePending = [&](int k) {
    gapAt[k] = gapFor(k);
    rec->apSubTokens[k] = kPending;
    cursor[k] = indexed ? 0 : lo[k];
    listed[k] = false;
    absentTaken[k] = false;
  };
  auto exhaust = [&](int k) {
    cursor[k] = indexed ? kExhausted : hi[k] + 1;
    listed[k] = true;
  };

  int k = 0, j = 0;
  makePending(0);
  for (;;) {
    // Step 5: the next candidate of sub-token k that qualifies.
    const int gap = gapAt[k];
    const SubToken& st = def.vSubTokens[k];
    TokenFound* chosen = nullptr;
    const bool delimitersOnly = (k > j && !def.bJunkAllowed) || (k == j && def.bNothingBefore);
    if (indexed) {
      if (!listed[k]) {
        listCandidates(k, gap, delimitersOnly);
        listed[k] = true;
      }
      const std::vector<int>& list = pScanCache->aCandidateLists[k];
      if (cursor[k] < static_cast<int>(list.size())) chosen = &aTokensFound[list[cursor[k]++]];
    } else {
      while (cursor[k] <= hi[k]) {
        TokenFound* c = &aTokensFound[cursor[k]++];
        bool ok;
        if (anyOrder) {
          ok = isFree(c) && (!digits || CheckPartialOrder(def, *rec, k, c->iStart));
        } else {
          ok = c->iStart >= gap;
          if (ok && delimitersOnly) ok = nonDelimFree(gap, c->iStart);
        }
        if (ok) {
          chosen = c;
          break;
        }
      }
    }

    bool advance = false;
    if (chosen) {
      rec->apSubTokens[k] = chosen;
      if (anyOrder) consume(chosen);
      advance = true;
    } else if (st.bOptional && !absentTaken[k]) {
      absentTaken[k] = true;
      rec->apSubTokens[k] = nullptr;
      exhaust(k);
      if (k == j) ++j;
      while (k + 1 < n) {
        const SubToken& next = def.vSubTokens[k + 1];
        if (next.iFirst != st.iFirst || next.iLast != st.iLast || !next.bOptional ||
            (anyOrder && next.cOrder != st.cOrder))
          break;
        ++k;
        gapAt[k] = gapFor(k);
        rec->apSubTokens[k] = nullptr;
        absentTaken[k] = true;
        exhaust(k);
        if (k == j) ++j;
      }
      advance = true;
    } else {
      // Backtrack to the nearest earlier sub-token that is present.
      int b = k - 1;
      while (b >= 0 && !present(b)) --b;
      if (b < 0) return 0;
      if (anyOrder) restore(rec->apSubTokens[b]);
      rec->apSubTokens[b] = kPending;
      k = b;
      j = 0;
      while (j < k && !present(j)) ++j;
      continue;
    }

    if (advance && k < n - 1) {
      ++k;
      makePending(k);
      continue;
    }

    // Step 9: every sub-token is settled.
    int s, e;
    bool token;
    if (anyOrder) {
      s = 0;
      e = 0;
      int p = 0;
      while (p < len && work[p] != 1) ++p;
      if (p < len) {
        s = p;
        int q = len - 1;
        while (work[q] != 1) --q;
        e = q + 1;
      }
      token = e > last && s <= first && (def.bJunkAllowed || isNonDelimFree1(s, e, def, work));
    } else {
      e = present(k) ? endOf(k) : gapAt[k];
      int f = 0;
      while (f < n && !present(f)) ++f;
      token = e > last && f < n;
      s = f < n ? rec->apSubTokens[f]->iStart : 0;
    }

    if (token) {
      int rc = append(index, s, e - s);
      if (rc) return rc;
      if (stopAtFirst) return 0;
      if (iTokenCount >= kMaxTokensFound) return ERR_STAN_TOOMANY_TOKENS_FOUND;
      TokenFound* next = &aTokensFound[iTokenCount];
      for (int i = 0; i < kMaxSubTokens; ++i) next->apSubTokens[i] = rec->apSubTokens[i];
      rec = next;
    }

    // Step 11: the next candidate of the last sub-token.
    if (anyOrder && present(k)) restore(rec->apSubTokens[k]);
    if (present(k)) rec->apSubTokens[k] = kPending;
  }
}
