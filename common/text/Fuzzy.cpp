#include "common/text/Fuzzy.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

template <class C>
bool IsDigitChar(C c) {
  return static_cast<unsigned long>(c) < 128 && c >= C('0') && c <= C('9');
}

template <class C>
size_t Length(const C* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

template <class C>
bool Same(const C* a, const C* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

template <class C>
int EditCount(const C* a, const C* b, int max, bool digitsMayDiffer) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  if (!*a) return static_cast<int>(Length(b));
  if (!*b) return static_cast<int>(Length(a));
  // A bound of 0 (or below) only tells equal from different.
  if (max <= 0) return 1;
  const long la = static_cast<long>(Length(a));
  const long lb = static_cast<long>(Length(b));
  if (la - lb > max || lb - la > max) return max + 1;
  if (!digitsMayDiffer && IsDigitChar(a[0]) && IsDigitChar(b[0])) return max + 1;

  const int sub = max - 1;
  // a[0] == b[1] implies b[1] is not the terminator, and a[1] == b[0] that a[1] is not.
  int best = (a[0] == b[1] && a[1] == b[0]) ? EditCount(a + 2, b + 2, sub, digitsMayDiffer) : max + 1;
  best = std::min(best, EditCount(a + 1, b + 1, sub, digitsMayDiffer));
  best = std::min(best, EditCount(a + 1, b, sub, digitsMayDiffer));
  best = std::min(best, EditCount(a, b + 1, sub, digitsMayDiffer));
  return 1 + best;
}

// checkLoneDigit: whether one remaining character at the end may not be a digit
// (the byte form checks it, the wide form does not).
template <class C>
bool NearlySame(const C* a, const C* b, bool& exact, bool firstMustMatch, bool digitsMayDiffer,
                bool checkLoneDigit) {
  exact = false;
  if (firstMustMatch && a[0] != b[0]) return false;
  if (Same(a, b)) {
    exact = true;
    return true;
  }
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  if (!*a) return b[1] == 0 && (!checkLoneDigit || digitsMayDiffer || !IsDigitChar(b[0]));
  if (!*b) return a[1] == 0 && (!checkLoneDigit || digitsMayDiffer || !IsDigitChar(a[0]));
  if (!digitsMayDiffer) {
    // A digit may only take part in a swap of two neighbours.
    if (IsDigitChar(a[0]) && IsDigitChar(b[0])) return false;
    if (IsDigitChar(a[0]) && a[0] != b[1]) return false;
    if (IsDigitChar(b[0]) && b[0] != a[1]) return false;
  }
  if (a[0] == b[1] && a[1] == b[0] && Same(a + 2, b + 2)) return true;
  if (Same(a + 1, b + 1)) return true;
  if (Same(a + 1, b)) return true;
  if (Same(a, b + 1)) return true;
  return false;
}

template <class S>
float Jaro(const S& a, const S& b) {
  const size_t la = a.size();
  const size_t lb = b.size();
  const size_t longer = std::max(la, lb);
  const size_t window = longer / 2 < 1 ? 0 : longer / 2 - 1;

  std::vector<bool> taken(lb, false);
  S matchedA;
  for (size_t i = 0; i < la; ++i) {
    const size_t from = i > window ? i - window : 0;
    if (lb == 0) break;
    const size_t to = std::min(lb - 1, i + window);
    for (size_t k = from; k <= to; ++k) {
      if (!taken[k] && b[k] == a[i]) {
        taken[k] = true;
        matchedA.push_back(a[i]);
        break;
      }
    }
  }
  if (matchedA.empty()) return 0.0f;
  S matchedB;
  for (size_t k = 0; k < lb; ++k)
    if (taken[k]) matchedB.push_back(b[k]);
  const size_t m = matchedA.size();
  size_t t = 0;
  for (size_t i = 0; i < m; ++i)
    if (matchedA[i] != matchedB[i]) ++t;
  const float fm = static_cast<float>(m);
  const float half = static_cast<float>(t / 2);
  return ((fm - half) / fm + (fm / static_cast<float>(la) + fm / static_cast<float>(lb))) / 3.0f;
}

// Similar characters: the pairs of the strcmp95 adjustment table (its pairs of a
// letter with a blank are left out), weight 3 in both orders.
constexpr char kSimilarPairs[36][2] = {
    {'A', 'E'}, {'A', 'I'}, {'A', 'O'}, {'A', 'U'}, {'B', 'V'}, {'E', 'I'}, {'E', 'O'}, {'E', 'U'},
    {'I', 'O'}, {'I', 'U'}, {'O', 'U'}, {'I', 'Y'}, {'E', 'Y'}, {'C', 'G'}, {'E', 'F'}, {'W', 'U'},
    {'W', 'V'}, {'X', 'K'}, {'S', 'Z'}, {'X', 'S'}, {'Q', 'C'}, {'U', 'V'}, {'M', 'N'}, {'L', 'I'},
    {'Q', 'O'}, {'P', 'R'}, {'I', 'J'}, {'2', 'Z'}, {'5', 'S'}, {'8', 'B'}, {'1', 'I'}, {'1', 'L'},
    {'0', 'O'}, {'0', 'Q'}, {'C', 'K'}, {'G', 'J'}};

constexpr int kAdjwtSize = 'Z' - '0' + 1;  // 43

struct AdjwtTable {
  unsigned char w[kAdjwtSize][kAdjwtSize] = {};
  constexpr AdjwtTable() {
    for (const auto& p : kSimilarPairs) {
      w[p[0] - '0'][p[1] - '0'] = 3;
      w[p[1] - '0'][p[0] - '0'] = 3;
    }
  }
};

constexpr AdjwtTable kAdjwt{};

template <class C>
bool InAdjwtRange(C c) {
  const unsigned long u = static_cast<unsigned long>(c);
  return u >= '0' && u <= 'Z';
}

template <class S>
int JaroWinkler(const S& a, const S& b) {
  const long la = static_cast<long>(a.size());
  const long lb = static_cast<long>(b.size());
  long range = std::max(la, lb) / 2 - 1;
  if (range < 0) range = 0;

  std::string flagA(static_cast<size_t>(la), ' ');
  std::string flagB(static_cast<size_t>(lb), ' ');
  long common = 0;
  for (long i = 0; i < la; ++i) {
    const long lo = std::max(0L, i - range);
    const long hi = std::min(lb - 1, i + range);
    for (long j = lo; j <= hi; ++j) {
      if (flagB[j] != '1' && b[j] == a[i]) {
        flagA[i] = '1';
        flagB[j] = '1';
        ++common;
        break;
      }
    }
  }
  if (common == 0) return 0;

  long transpositions = 0;
  long k = 0;
  for (long i = 0; i < la; ++i) {
    if (flagA[i] != '1') continue;
    while (k < lb && flagB[k] != '1') ++k;
    if (k < lb) {
      if (a[i] != b[k]) ++transpositions;
      ++k;
    }
  }
  transpositions /= 2;

  long similar = 0;
  if (common < std::min(la, lb)) {
    for (long i = 0; i < la; ++i) {
      if (flagA[i] != ' ' || !InAdjwtRange(a[i])) continue;
      for (long j = 0; j < lb; ++j) {
        if (flagB[j] != ' ' || !InAdjwtRange(b[j])) continue;
        const int weight = AdjwtWeight(static_cast<unsigned int>(a[i]), static_cast<unsigned int>(b[j]));
        if (weight > 0) {
          similar += weight;
          flagB[j] = '2';
          break;
        }
      }
    }
  }

  const double s = static_cast<double>(common) + static_cast<double>(similar) / 10.0;
  double w = (s / static_cast<double>(la) + s / static_cast<double>(lb) +
              static_cast<double>(common - transpositions) / static_cast<double>(common)) /
             3.0;
  if (w > 0.7) {
    const long m = std::min(std::min(la, lb), 4L);
    long same = 0;
    while (same < m && a[same] == b[same] && !IsDigitChar(a[same])) ++same;
    if (same > 0) w = w + static_cast<double>(same) * 0.1 * (1.0 - w);
  }
  return static_cast<int>(w * 100.0);
}

}  // namespace

int CompareStrings2(const char* a, const char* b, int max, bool digitsMayDiffer) {
  return EditCount(a, b, max, digitsMayDiffer);
}

int CompareStrings2(const wchar_t* a, const wchar_t* b, int max, bool digitsMayDiffer) {
  return EditCount(a, b, max, digitsMayDiffer);
}

bool StringsNearlyTheSame(const char* a, const char* b, bool& exact, bool firstMustMatch,
                          bool digitsMayDiffer) {
  return NearlySame(a, b, exact, firstMustMatch, digitsMayDiffer, true);
}

bool StringsNearlyTheSame(const wchar_t* a, const wchar_t* b, bool& exact, bool firstMustMatch,
                          bool digitsMayDiffer) {
  return NearlySame(a, b, exact, firstMustMatch, digitsMayDiffer, false);
}

float CompareJaro(const std::string& a, const std::string& b) { return Jaro(a, b); }

float CompareJaro(const std::wstring& a, const std::wstring& b) { return Jaro(a, b); }

int AdjwtWeight(unsigned int a, unsigned int b) {
  if (a < '0' || a > 'Z' || b < '0' || b > 'Z') return 0;
  return kAdjwt.w[a - '0'][b - '0'];
}

int CompareJaroWinkler(const std::string& a, const std::string& b) { return JaroWinkler(a, b); }

int CompareJaroWinkler(const std::wstring& a, const std::wstring& b) { return JaroWinkler(a, b); }
