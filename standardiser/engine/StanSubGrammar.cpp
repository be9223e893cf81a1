// Token inputs (the text around a token's sub-tokens, their order, position
// and length) and sub-grammar calls.

#include <cstdlib>

#include "common/strings/StringTemplates.h"
#include "common/text/CharSets.h"
#include "standardiser/engine/Stan.h"
#include "standardiser/engine/StanFunctions.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

// Place of one sub-token in the sort by position. SortedOrder fills an array of these for
// SubInputFound and OrderFound. A record with position -1 has no usable subscript in iIndex.
struct OrderRecord {
  int iIndex;     // 0-based sub-token number, or the count when not found
  int iPosition;  // start, or -1 when not found
};

// Widens before negating, because the negative of the smallest int does not fit in an int.
long long Abs(int v) { return v < 0 ? -static_cast<long long>(v) : v; }

}  // namespace

// Sorts by rising start, with the not-found records behind the found ones. Two not-found records
// compare equal, and qsort leaves the order of equal records open.
extern "C" int CompareOrder(const void* a, const void* b) {
  const OrderRecord* x = static_cast<const OrderRecord*>(a);
  const OrderRecord* y = static_cast<const OrderRecord*>(b);
  if (x->iPosition < 0) return y->iPosition >= 0 ? 1 : 0;
  if (y->iPosition < 0) return -1;
  if (x->iPosition > y->iPosition) return 1;
  if (x->iPosition < y->iPosition) return -1;
  return 0;
}

namespace {

// Gives 0 for a null token or a definition number outside the grammar, so callers loop over
// nothing. The cap keeps subscripts inside the fixed arrays of OrderRecord.
int SubTokenCount(const CGrammar& g, const CStan::TokenFound* found) {
  if (!found || found->iDefinition < 0 || static_cast<size_t>(found->iDefinition) >= g.vTokenDefs.size()) return 0;
  size_t n = g.vTokenDefs[found->iDefinition].vSubTokens.size();
  return static_cast<int>(n < CStan::kMaxSubTokens ? n : CStan::kMaxSubTokens);
}

// Fills just the first `count` records; the rest stay uninitialised. Starts of 7, not found and 2
// give {0,7}, {3,-1}, {2,2}, sorted to {2,2}, {0,7}, {3,-1}.
int SortedOrder(const CGrammar& g, const CStan::TokenFound* found, OrderRecord (&order)[CStan::kMaxSubTokens]) {
  int count = SubTokenCount(g, found);
  for (int i = 0; i < count; ++i) {
    const CStan::TokenFound* t = found->apSubTokens[i];
    order[i] = t ? OrderRecord{i, t->iStart} : OrderRecord{count, -1};
  }
  std::qsort(order, static_cast<size_t>(count), sizeof(OrderRecord), CompareOrder);
  return count;
}

// Clamps both ends to the input and returns an empty text when nothing is left, so substr is not
// given a start past the end, which would throw.
std::wstring Between(const std::wstring& input, long long s, long long e) {
  long long len = static_cast<long long>(input.size());
  if (s < 0) s = 0;
  if (e > len) e = len;
  if (s >= e) return std::wstring();
  return input.substr(static_cast<size_t>(s), static_cast<size_t>(e - s));
}

long long End(const CStan::TokenFound* t) { return static_cast<long long>(t->iStart) + t->iLength; }

}  // namespace

// Sub-tokens are numbered from 1 in definition order. A positive a starts the text behind
// sub-token a, a negative one at its first character, and 0 at the start of the input; b picks the
// end likewise. With "12 HIGH ST" split into three words, a = 1 and b = -3 give s = 2 and e = 8,
// so " HIGH ".
std::wstring CStan::SubInput(const TokenFound* found, int a, int b) const {
  if (!found) return std::wstring();
  const int count = SubTokenCount(*pGrammar, found);
  const long long len = static_cast<long long>(sInput.size());
  auto firstFoundFrom = [&](long long k) -> int {
    for (long long m = k; m >= 1 && m <= count; ++m)
      if (found->apSubTokens[m - 1]) return static_cast<int>(m);
    return 0;
  };
  long long s = 0;
  if (a != 0) {
    long long k = Abs(a);
    int m = firstFoundFrom(k);
    if (!m) return std::wstring();
    const TokenFound* t = found->apSubTokens[m - 1];
    s = (m == k && a > 0) ? End(t) : t->iStart;
  }
  long long e;
  long long k = b == 0 ? 1 : Abs(b);
  if (k > count) {
    e = len;
  } else {
    int m = firstFoundFrom(k);
    if (!m) {
      e = len;
    } else {
      const TokenFound* t = found->apSubTokens[m - 1];
      e = (m == k && b >= 0) ? End(t) : t->iStart;
    }
  }
  return Between(sInput, s, e);
}

// Like SubInput, but a and b count the found sub-tokens from left to right. With starts of 8, not
// found and 3, number 1 is the third sub-token.
std::wstring CStan::SubInputFound(const TokenFound* found, int a, int b) const {
  if (!found) return std::wstring();
  OrderRecord order[kMaxSubTokens];
  const int count = SortedOrder(*pGrammar, found, order);
  const long long len = static_cast<long long>(sInput.size());
  long long s = 0;
  if (a != 0) {
    long long k = Abs(a) - 1;
    // Not-found records sort last, so a negative position here means that fewer than k + 1
    // sub-tokens were found. The count test must come first, since records past it are
    // uninitialised.
    if (k >= count || order[k].iPosition < 0) return std::wstring();
    const TokenFound* t = found->apSubTokens[order[k].iIndex];
    s = a > 0 ? End(t) : t->iStart;
  }
  long long e = len;
  long long k = b == 0 ? 0 : Abs(b) - 1;
  if (k < count && order[k].iPosition >= 0) {
    const TokenFound* t = found->apSubTokens[order[k].iIndex];
    e = b >= 0 ? End(t) : t->iStart;
  }
  return Between(sInput, s, e);
}

// The 1-based rank of sub-token n by position, or 0 when it has none. Starts of 7, not found and 2
// give 2, 0 and 1 for n = 1, 2 and 3.
int CStan::OrderFound(const TokenFound* found, int n) const {
  if (!found) return 0;
  OrderRecord order[kMaxSubTokens];
  const int count = SubTokenCount(*pGrammar, found);
  if (n < 1 || n > count) return 0;
  SortedOrder(*pGrammar, found, order);
  if (!found->apSubTokens[n - 1]) return 0;
  for (int i = 0; i < count; ++i)
    if (order[i].iIndex == n - 1 && order[i].iPosition >= 0) return i + 1;
  return 0;
}

namespace {

// The sub-grammar instance g with its grammar, or a code.
int SubInstance(CStan& stan, int g, CStan*& sub) {
  sub = nullptr;
  if (g < 0 || static_cast<size_t>(g) >= stan.vSubGrammars.size()) return ERR_SYS_DONTKNOW_OPERAND;
  sub = stan.vSubGrammars[g].get();
  if (!sub) {
    stan.SetErrorText("Sub-grammar not loaded");
    return ERR_GRAMMAR_NOT_OPEN;
  }
  return 0;
}

// Checks the sub-grammar's output format; 0 for fixed width and for a
// delimiter without qualifier.
int CheckSubFormat(CStan& stan, const OutputFormat& f) {
  switch (f.iType) {
    case 0:
      return 0;
    case 1:
      if (f.cDelimiter == 0) {
        stan.SetErrorText("Zero delimited output");
        return ERR_SYS_SWITCH;
      }
      // Neither caller interprets quotes when it takes fields apart, so qualified output is
      // refused.
      if (f.cQualifier != 0) {
        stan.SetErrorText("Quoted Sub-Grammar output");
        return ERR_GRAMMAR_NOT_SUPPORTED;
      }
      return 0;
    case 2:
      stan.SetErrorText("Sub-Grammar XML output format");
      return ERR_GRAMMAR_NOT_SUPPORTED;
    default:
      stan.SetErrorText("Sub-Grammar unknown output format");
      return ERR_SYS_SWITCH;
  }
}

// Moves readPos by the full width even when the record ends early, so later fields come out empty.
// For "AB  C" and widths 4 and 3 the pieces are "AB" and "C", and readPos ends at 7.
std::wstring FixedPiece(const std::wstring& record, size_t& readPos, int width) {
  if (readPos >= record.size()) return std::wstring();
  size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  std::wstring piece = record.substr(readPos, w);
  readPos += w;
  RTrimMe(piece);
  return piece;
}

}  // namespace

// Writes n output fields of sub-grammar g into the array from p on; n = 0 takes all its output
// fields, and a negative p counts as 0. The array is not enlarged: fields that would fall past its
// end are dropped.
int CStan::SubGrammarCall(std::vector<std::wstring>& array, int p, const std::wstring& text, int n, int g) {
  CStan* sub = nullptr;
  int rc = SubInstance(*this, g, sub);
  if (rc) return rc;
  const CGrammar& G = *sub->pGrammar;
  long long count = n == 0 ? static_cast<long long>(G.vOutputFields.size()) : n;
  long long start = p < 0 ? 0 : p;
  long long e = std::min<long long>(start + (count > 0 ? count : 0), static_cast<long long>(array.size()));

  const OutputFormat& f = sub->oOutputFormat;
  if (f.iType == 1) {
    // Delimited: the values go over as the record would carry them (a
    // delimiter inside a value replaced), without the record.
    sub->sInput = text;
    rc = sub->Standardise();
    if (rc) {
      SetErrorText(sub->sErrorText);
      return rc;
    }
    rc = CheckSubFormat(*this, f);
    if (rc) return rc;
    wchar_t delimiter;
    AnsiToChar(delimiter, f.cDelimiter);
    // A delimiter inside a value becomes a space, or an underscore when the delimiter is itself a
    // space.
    const wchar_t replacement = f.cDelimiter == ' ' ? L'_' : L' ';
    const std::vector<std::wstring>& values = sub->vOutputValues;
    for (long long i = start; i < e; ++i) {
      std::wstring& to = array[static_cast<size_t>(i)];
      const size_t field = static_cast<size_t>(i - start);
      if (field >= values.size()) {
        to.clear();
        continue;
      }
      to.assign(values[field]);
      for (wchar_t& c : to)
        if (c == delimiter) c = replacement;
    }
    // With p past the end of the array, e is below start, and an empty range is passed instead of
    // a reversed one.
    return TruncateArrayVariables(array, static_cast<int>(start), static_cast<int>(e > start ? e : start));
  }
  std::wstring record;
  rc = sub->Standardise(nullptr, text.c_str(), 0, &record);
  if (rc) {
    SetErrorText(sub->sErrorText);
    return rc;
  }
  rc = CheckSubFormat(*this, f);
  if (rc) return rc;
  size_t readPos = 0;
  for (long long i = start; i < e; ++i) {
    long long field = i - start;
    // Slots beyond the sub-grammar's output fields get width 0, which makes FixedPiece return an
    // empty text and so clears them.
    int width = field < static_cast<long long>(G.vOutputFields.size()) ? G.vOutputFields[field].iSize : 0;
    array[static_cast<size_t>(i)] = FixedPiece(record, readPos, width);
  }
  return TruncateArrayVariables(array, static_cast<int>(start), static_cast<int>(e > start ? e : start));
}

// Clears the vector first, so a failing call leaves it empty. Fixed-width output gives one element
// for each output field, however short the record is.
int CStan::SubGrammarCallV(std::vector<std::wstring>& vector, const std::wstring& text, int g) {
  vector.clear();
  CStan* sub = nullptr;
  int rc = SubInstance(*this, g, sub);
  if (rc) return rc;
  std::wstring record;
  rc = sub->Standardise(nullptr, text.c_str(), 0, &record);
  if (rc) {
    SetErrorText(sub->sErrorText);
    return rc;
  }
  const OutputFormat& f = sub->oOutputFormat;
  rc = CheckSubFormat(*this, f);
  if (rc) return rc;
  if (f.iType == 1) {
    wchar_t delimiter;
    AnsiToChar(delimiter, f.cDelimiter);
    vector = SplitNoTrim(record, delimiter);
    return 0;
  }
  size_t readPos = 0;
  for (const OutputField& field : sub->pGrammar->vOutputFields) vector.push_back(FixedPiece(record, readPos, field.iSize));
  return 0;
}
