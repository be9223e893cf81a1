// Composed tokens: every choice of one token per sub-token (or none for an
// optional one) that keeps the definition's order and gap rules, found by
// backtracking and recorded with links to the chosen tokens.

#include <algorithm>
#include <array>
#include <cstdint>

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
  const SubToken* const subs = def.vSubTokens.data();
  const int* const firstFound = vFirstFound.data();
  const int* const lastFound = vLastFound.data();
  TokenFound* const tokens = aTokensFound.get();

  // Candidate ranges: the records of the definitions each sub-token names.
  // A sub-token that must be present and has no candidate leaves nothing to
  // compose. The records of each definition that a sub-token names form a
  // segment of its range; bySegments tells whether the segments are the
  // range, in order.
  std::array<int, kMaxSubTokens> lo, hi, cursor;
  std::array<bool, kMaxSubTokens> absentTaken, bySegments;
  for (int k = 0; k < n; ++k) {
    const SubToken& st = subs[k];
    const bool named = st.iFirst >= 0 && st.iLast >= st.iFirst && st.iLast < index;
    lo[k] = named ? firstFound[st.iFirst] : 0;
    hi[k] = named ? lastFound[st.iLast] : -1;
    if (!st.bOptional && hi[k] < lo[k]) return 0;
    bool ok = hi[k] >= lo[k];
    for (int d = st.iFirst; ok && d < st.iLast; ++d) ok = lastFound[d] + 1 == firstFound[d + 1];
    bySegments[k] = ok;
  }
  const int len = static_cast<int>(sInput.size());

  // With the look-up tables, the delimiter positions of the input come from
  // the pass, and the candidates of a sub-token that must follow the one
  // before it after delimiters only are found by start position.
  const DefLookups* lookups = Lookups(def);
  if (n == 1 && !def.bAnyOrder && lookups && !def.bNothingBefore && !def.bNothingAfter) {
    // One sub-token anchored at neither end: every candidate makes a token
    // of its own, with no need of the delimiter positions.
    for (int r = lo[0]; r <= hi[0]; ++r) {
      TokenFound* c = &tokens[r];
      tokens[iTokenCount].apSubTokens[0] = c;
      int rc = append(index, c->iStart, c->iLength);
      if (rc) return rc;
      if (stopAtFirst) return 0;
      if (iTokenCount >= kMaxTokensFound) return ERR_STAN_TOOMANY_TOKENS_FOUND;
    }
    return 0;
  }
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
  if (n == 1 && !anyOrder && delims) {
    // One sub-token: each candidate that qualifies, in record order, makes a
    // token of its own when it reaches past the last non-delimiter that
    // NothingAfter asks for (an absent one never makes a token).
    const int bound = delims->FirstNonDelim();
    for (int r = lo[0]; r <= hi[0]; ++r) {
      TokenFound* c = &tokens[r];
      if (def.bNothingBefore && c->iStart > bound) continue;
      if (c->iStart + c->iLength <= last) continue;
      tokens[iTokenCount].apSubTokens[0] = c;
      int rc = append(index, c->iStart, c->iLength);
      if (rc) return rc;
      if (stopAtFirst) return 0;
      if (iTokenCount >= kMaxTokensFound) return ERR_STAN_TOOMANY_TOKENS_FOUND;
    }
    return 0;
  }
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

  // Candidates by start position (not for AnyOrder, whose candidates may lie
  // anywhere): in a segment whose records run by start position, the
  // candidates that may follow the gap are one stretch, found by binary
  // search. Other segments are walked record by record, as the plain scan does.
  const bool indexed = delims && !anyOrder;
  struct Walk {
    int def;   // the definition of the segment being walked
    int last;  // the sub-token's last definition
    int r;     // the next record of the segment
    int end;   // one past the segment's last record to look at
    bool test; // every record must be tested
  };
  std::array<Walk, kMaxSubTokens> walk;
  ScanCache& cache = *pScanCache;
  const unsigned generation = cache.iGeneration;
  unsigned* const orderGeneration = cache.vOrderGeneration.data();
  char* const inOrder = cache.vInStartOrder.data();
  const int* const starts = cache.vStarts.data();
  auto inStartOrder = [&](int d) {
    if (orderGeneration[d] != generation) {
      orderGeneration[d] = generation;
      inOrder[d] = RecordsInStartOrder(d);
    }
    return inOrder[d] != 0;
  };
  const int* const nextNonDelim = delims ? delims->vNextNonDelim.data() : nullptr;
  // Whether a candidate of sub-token k may start after the gap: the starts
  // of its candidates as bits (a start past 63 as bit 63), found at its first
  // test, against those that the gap allows (from the gap on; with
  // delimiters only between, up to the first non-delimiter after it).
  std::array<uint64_t, kMaxSubTokens> startBits;
  std::array<bool, kMaxSubTokens> startBitsKnown{};
  auto mayStart = [&](int k, int gap, bool delimitersOnly) {
    if (!startBitsKnown[k]) {
      startBitsKnown[k] = true;
      uint64_t bits = 0;
      for (int r = lo[k]; r <= hi[k]; ++r) {
        const int s = tokens[r].iStart;
        bits |= uint64_t{1} << (s < 63 ? (s > 0 ? s : 0) : 63);
      }
      startBits[k] = bits;
    }
    int to = 63;
    if (delimitersOnly) {
      to = gap <= len ? nextNonDelim[gap] : -1;
      if (to < gap) return false;
    }
    const int a = gap < 63 ? gap : 63, b = to < 63 ? to : 63;
    return (startBits[k] & (~uint64_t{0} << a) & (~uint64_t{0} >> (63 - b))) != 0;
  };
  auto openSegment = [&](int k, int d, int gap, bool delimitersOnly) {
    Walk& w = walk[k];
    w.def = d;
    int a = firstFound[d], b = lastFound[d] + 1;
    w.test = !inStartOrder(d);
    if (!w.test) {
      // Starts from the gap; with delimiters only between, up to the first
      // non-delimiter after the gap.
      // The first record from x on that starts at or after the bound, by
      // the starts the order test copied.
      auto firstFrom = [&](int x, int bound) {
        int y = b;
        while (x < y) {
          int m = x + (y - x) / 2;
          if (starts[m] < bound)
            x = m + 1;
          else
            y = m;
        }
        return x;
      };
      if (a < b && starts[a] < gap) a = firstFrom(a, gap);
      if (delimitersOnly && a < b) {
        int lastStart = gap <= len ? nextNonDelim[gap] : -1;
        if (starts[b - 1] > lastStart) b = firstFrom(a, lastStart + 1);
      }
    }
    w.r = a;
    w.end = b;
  };
  auto nextCandidate = [&](int k, int gap, bool delimitersOnly) -> TokenFound* {
    Walk& w = walk[k];
    for (;;) {
      while (w.r < w.end) {
        TokenFound* c = &tokens[w.r++];
        if (!w.test || (c->iStart >= gap && (!delimitersOnly || nonDelimFree(gap, c->iStart)))) return c;
      }
      if (w.def >= w.last) return nullptr;
      openSegment(k, w.def + 1, gap, delimitersOnly);
    }
  };
  auto startWalk = [&](int k) {
    const SubToken& st = subs[k];
    if (bySegments[k])
      walk[k] = Walk{st.iFirst - 1, st.iLast, 0, 0, false};
    else  // the whole range as one segment, every record tested
      walk[k] = Walk{0, 0, lo[k], hi[k] + 1, true};
  };

  TokenFound* rec = &tokens[iTokenCount];
  bool chain = indexed;
  for (int k = 0; chain && k < n; ++k) chain = !subs[k].bOptional;
  if (chain) {
    // Every sub-token must be present, each after the one before it: a
    // choice is a chain of candidates, searched depth first as below.
    std::array<int, kMaxSubTokens> gaps;
    int k = 0;
    gaps[0] = 0;
    startWalk(0);
    for (;;) {
      const bool delimitersOnly = k == 0 ? def.bNothingBefore : !def.bJunkAllowed;
      TokenFound* c = nextCandidate(k, gaps[k], delimitersOnly);
      if (!c) {
        if (k == 0) return 0;
        --k;
        continue;
      }
      rec->apSubTokens[k] = c;
      const int e = c->iStart + c->iLength;
      if (k < n - 1) {
        if (!mayStart(k + 1, e, !def.bJunkAllowed)) continue;
        ++k;
        gaps[k] = e;
        startWalk(k);
        continue;
      }
      if (e > last) {
        const int s = rec->apSubTokens[0]->iStart;
        int rc = append(index, s, e - s);
        if (rc) return rc;
        if (stopAtFirst) return 0;
        if (iTokenCount >= kMaxTokensFound) return ERR_STAN_TOOMANY_TOKENS_FOUND;
        TokenFound* next = &tokens[iTokenCount];
        for (int i = 0; i < n; ++i) next->apSubTokens[i] = rec->apSubTokens[i];
        rec = next;
      }
    }
  }

  auto present = [&](int k) { return rec->apSubTokens[k] && rec->apSubTokens[k] != kPending; };
  auto endOf = [&](int k) { return rec->apSubTokens[k]->iStart + rec->apSubTokens[k]->iLength; };
  // gapAt[k]: the end of the nearest present sub-token before k, 0 when
  // none; set when k is reached, since the sub-tokens before it stay as they
  // are while k is searched.
  std::array<int, kMaxSubTokens> gapAt;
  auto gapFor = [&](int k) { return k == 0 ? 0 : present(k - 1) ? endOf(k - 1) : gapAt[k - 1]; };
  auto makePending = [&](int k) {
    gapAt[k] = gapFor(k);
    rec->apSubTokens[k] = kPending;
    if (indexed)
      startWalk(k);
    else
      cursor[k] = lo[k];
    absentTaken[k] = false;
  };
  auto exhaust = [&](int k) {
    if (indexed)
      walk[k] = Walk{0, 0, 0, 0, false};
    else
      cursor[k] = hi[k] + 1;
  };

  int k = 0, j = 0;
  makePending(0);
  for (;;) {
    // Step 5: the next candidate of sub-token k that qualifies.
    const int gap = gapAt[k];
    const SubToken& st = subs[k];
    TokenFound* chosen = nullptr;
    const bool delimitersOnly = (k > j && !def.bJunkAllowed) || (k == j && def.bNothingBefore);
    if (indexed) {
      chosen = nextCandidate(k, gap, delimitersOnly);
    } else {
      while (cursor[k] <= hi[k]) {
        TokenFound* c = &tokens[cursor[k]++];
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
        const SubToken& next = subs[k + 1];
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
      TokenFound* next = &tokens[iTokenCount];
      for (int i = 0; i < n; ++i) next->apSubTokens[i] = rec->apSubTokens[i];
      rec = next;
    }

    // Step 11: the next candidate of the last sub-token.
    if (anyOrder && present(k)) restore(rec->apSubTokens[k]);
    if (present(k)) rec->apSubTokens[k] = kPending;
  }
}
