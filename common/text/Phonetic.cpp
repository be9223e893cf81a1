/*
 * Turns a byte word into a code that similar-sounding words tend to share, stored in the caller's
 * buffer or returned as a number. Both Soundex forms run one walker, which merges repeats and
 * hands new digits to a callback that stores them and says whether it wants more. NYSIIS rewrites
 * an upper-cased copy of the word from left to right, so later letters see earlier changes, then
 * trims what it collected. Metaphone leaves its copy as it is during the walk and picks a sound
 * from the letter before and the two after. No state is kept between calls.
 */
#include "common/text/Phonetic.h"

#include <cstring>
#include <string>

namespace {

// Plain range tests keep bytes of 0x80 and above out, whether char is signed or not.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Expects upper case. Y does not count, nor does the '\0' that the look-ahead helpers return past
// the end.
bool IsVowel(char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; }

// Soundex classes of an upper-case letter: 1 to 6, or one of these two.
constexpr int kVowel = -1;
constexpr int kTransparent = -2;

int SoundexClass(char upper) {
  switch (upper) {
    case 'B': case 'F': case 'P': case 'V':
      return 1;
    case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z':
      return 2;
    case 'D': case 'T':
      return 3;
    case 'L':
      return 4;
    case 'M': case 'N':
      return 5;
    case 'R':
      return 6;
    case 'H': case 'W':
      return kTransparent;
    default:
      return kVowel;  // A E I O U Y
  }
}

// Walks the letters after the first one and hands each new digit code to emit
// until emit returns false or the word ends.
template <class Emit>
void SoundexDigits(const char* p, int last, Emit emit) {
  // last starts as the class of the first letter, so the f of Pfister, class 1 like its P, gives
  // no digit. Skipped non-letters leave last as it was.
  for (; *p; ++p) {
    if (!IsLetter(*p)) continue;
    const int cls = SoundexClass(Upper(*p));
    // H and W leave last alone, so equal codes on either side of them merge: the c of Ashcraft
    // repeats the 2 of its s, giving A261.
    if (cls == kTransparent) continue;
    if (cls == kVowel) {
      last = kVowel;
      continue;
    }
    if (cls != last && !emit(cls)) return;
    last = cls;
  }
}

// One letter of the NYSIIS pass; w is the upper-cased word, changed in place.
void NysiisLetter(std::string& w, size_t i) {
  // The word keeps its length here, but a case may rewrite letters ahead of i, which are then
  // visited in their new form.
  const size_t len = w.size();
  const bool first = i == 0;
  const bool last = i + 1 == len;
  auto next = [&](size_t k) -> char { return i + k < len ? w[i + k] : '\0'; };
  switch (w[i]) {
    case 'E':
      if (next(1) == 'V' && !first) w[i + 1] = 'F';
      [[fallthrough]];
    case 'A':
    case 'I':
    case 'O':
    case 'U':
      w[i] = 'A';
      if (next(1) == 'W') w[i + 1] = 'A';
      break;
    case 'D':
      if (next(1) == 'G') w[i] = 'G';
      break;
    case 'G':
      // GHT becomes TTT, which the caller collapses into one T: KNIGHT gives NAT.
      if (next(1) == 'H' && next(2) == 'T') {
        w[i] = 'T';
        w[i + 1] = 'T';
      }
      break;
    case 'H':
      // w[i - 1] is already rewritten, so the copy counts as a repeat and adds nothing to the
      // code. The test of first guards both reads of w[i - 1].
      if (!first && (w[i - 1] == 'A' || IsVowel(next(1)) || last)) w[i] = w[i - 1];
      break;
    case 'K':
      w[i] = next(1) == 'N' ? 'N' : 'C';
      break;
    case 'M':
      if (!first) w[i] = 'N';
      break;
    case 'P':
      if (next(1) == 'H') {
        w[i] = 'F';
        w[i + 1] = 'F';
      }
      break;
    case 'Q':
      if (!first) w[i] = 'G';
      break;
    case 'S':
      if (next(1) == 'H') {
        // A closing H turns into an A that Nysiis drops again: ASH becomes ASA, then AS.
        w[i + 1] = (i + 2 == len) ? 'A' : 'S';
      } else if (next(1) == 'C' && next(2) == 'H') {
        w[i + 1] = 'S';
        w[i + 2] = (i + 3 == len) ? 'A' : 'S';
      }
      break;
    case 'W':
      if (next(1) == 'R') w[i] = 'R';
      break;
    case 'Y':
      if (!first && !last) w[i] = 'A';
      if (next(1) == 'W') w[i + 1] = w[i];
      break;
    case 'Z':
      w[i] = 'S';
      break;
    default:
      break;
  }
}

}  // namespace

void Soundex(char* code, const char* word, unsigned long n) {
  while (IsBlank(*word)) ++word;
  if (n == 0 || !IsLetter(*word)) {
    code[0] = '\0';
    return;
  }
  // Filling with '0' first pads short words: Lee gives L000.
  std::memset(code, '0', n);
  code[n] = '\0';
  code[0] = Upper(*word);
  unsigned long len = 1;
  // Needed because the callback stores before it tests for room: with n = 1 a digit would
  // overwrite the terminator.
  if (len >= n) return;
  SoundexDigits(word + 1, SoundexClass(Upper(*word)), [&](int cls) {
    code[len++] = static_cast<char>('0' + cls);
    return len < n;
  });
}

// Unlike Soundex, leading blanks are not skipped, so they give 0.
uint16_t Soundex2(const char* word) {
  if (!IsLetter(*word)) return 0;
  const char first = Upper(*word);
  unsigned int result = static_cast<unsigned int>(first - 'A' + 1) << 9;
  int found = 0;
  SoundexDigits(word + 1, SoundexClass(first), [&](int cls) {
    // The shifts are 6, 3 and 0. Robert is 18 << 9, plus 1 << 6, 6 << 3 and 3, which is 9331.
    // Stopping after three digits keeps the shift from going negative.
    result |= static_cast<unsigned int>(cls) << (6 - 3 * found);
    ++found;
    return found < 3;
  });
  return static_cast<uint16_t>(result);
}

void Nysiis(char* code, const char* word, unsigned long n) {
  // Clearing the buffer first means that the early returns below leave an empty code.
  std::memset(code, 0, n + 1);
  while (IsBlank(*word)) ++word;

  std::string w;
  // The limit counts characters read, punctuation included. A digit among them gives the whole
  // word an empty code; one further on is not seen.
  for (int i = 0; i < 51 && word[i]; ++i) {
    const char c = word[i];
    if (IsLetter(c))
      w.push_back(Upper(c));
    else if (IsDigit(c))
      return;
  }
  if (w.empty()) return;
  // Kept because the pass turns a leading vowel into A; it is put back near the end.
  const char firstLetter = w[0];

  while (w.size() > 1 && (w.back() == 'S' || w.back() == 'Z')) w.pop_back();

  if (w.compare(0, 3, "MAC") == 0)
    w[1] = 'C';
  else if (w.compare(0, 2, "PF") == 0)
    w[0] = 'F';

  // At most one ending is replaced, after closing S and Z have gone: MCKEE becomes MCKY.
  if (w.size() >= 2) {
    const std::string end = w.substr(w.size() - 2);
    if (end == "EE" || end == "IE" || end == "YE") {
      w.replace(w.size() - 2, 2, "Y");
    } else if (end == "DT" || end == "RT" || end == "RD") {
      w.replace(w.size() - 2, 2, "D");
    } else if (end == "NT" || end == "ND") {
      w.replace(w.size() - 2, 2, "N");
    } else if (end == "IX" || end == "EX") {
      w[w.size() - 2] = 'C';
    }
  }

  std::string out;
  // Collects one letter more than n so that the ending rules do not mistake the cut for the end of
  // the word. MACDONALD with n = 6 collects MCDANAL and is cut to MCDANA; with six letters the
  // last A would be dropped.
  for (size_t i = 0; i < w.size() && out.size() < n + 1; ++i) {
    NysiisLetter(w, i);
    if (out.empty() || out.back() != w[i]) out.push_back(w[i]);
  }

  if (out.size() >= 2) {
    if (out.back() == 'A')
      out.pop_back();
    else if (out.compare(out.size() - 2, 2, "AY") == 0)
      out.replace(out.size() - 2, 2, "Y");
  }
  if (!out.empty() && out[0] == 'A') out[0] = firstLetter;
  if (out.size() > n) out.resize(n);
  std::memcpy(code, out.data(), out.size());
  code[out.size()] = '\0';
}

void Metaphone(char* code, const char* word, unsigned long n) {
  code[0] = '\0';
  if (!word[0] || n == 0) return;
  // A single character is its own code: X gives X, although a longer word beginning with X starts
  // with S.
  if (!word[1]) {
    code[0] = Upper(word[0]);
    code[1] = '\0';
    return;
  }

  // Beginnings apply to capitals only: they are tested before upper-casing.
  std::string w;
  if (word[0] == 'A' && word[1] == 'E')
    w = word + 1;
  else if ((word[0] == 'G' || word[0] == 'K' || word[0] == 'P') && word[1] == 'N')
    w = word + 1;
  else if (word[0] == 'W' && word[1] == 'R')
    w = std::string("W") + (word + 2);
  else if (word[0] == 'X')
    w = std::string("S") + (word + 1);
  else
    w = word;
  for (char& c : w) c = Upper(c);

  const size_t len = w.size();
  auto at = [&](size_t k) -> char { return k < len ? w[k] : '\0'; };
  unsigned long written = 0;
  // Drops what does not fit, since an X puts two characters in one step.
  auto put = [&](char c) {
    if (written < n) code[written++] = c;
  };
  char prev = '\0';
  for (size_t i = 0; i < len && written < n; ++i) {
    const char c = w[i];
    // A repeated letter is skipped before its rules are tried: the second C of ACCEPT would be an
    // S before E, but gives nothing. Other characters become prev, so they part equal letters.
    if (c == prev || !IsLetter(c)) {
      prev = c;
      continue;
    }
    const char next = at(i + 1);
    const char after = at(i + 2);
    const bool first = i == 0;
    switch (c) {
      case 'A': case 'E': case 'I': case 'O': case 'U':
        if (first) put(c);
        break;
      case 'B':
        if (!(prev == 'M' && next == '\0')) put('B');
        break;
      case 'C':
        // Silent, as the S before it has given the sound: SCIENCE is SNS.
        if (prev == 'S' && (next == 'I' || next == 'E' || next == 'Y')) {
        } else if (next == 'I' && after == 'A') {
          put('X');
        } else if (next == 'I' || next == 'E' || next == 'Y') {
          put('S');
        } else if (next == 'H') {
          if (prev == 'S')
            put('K');
          else if (first && after != '\0' && IsLetter(after) && !IsVowel(after))
            put('K');
          else
            put('X');
        } else {
          put('K');
        }
        break;
      case 'D':
        if (next == 'G' && (after == 'E' || after == 'I' || after == 'Y')) {
          put('J');
          i += 2;  // the G and the vowel are consumed; D stays the previous character
        } else {
          put('T');
        }
        break;
      case 'G':
        // GH is silent before anything but a vowel, the end of the word included, and so is the G
        // of GN: SIGN is SN.
        if (!first && next == 'H' && !IsVowel(after)) {
        } else if (!first && next == 'N') {
        } else if (next == 'E' || next == 'I' || next == 'Y') {
          put('J');
        } else {
          put('K');
        }
        break;
      case 'H':
        if (next == '\0') break;
        // The letter before has already coded the pair, as P does for PH.
        if (prev == 'C' || prev == 'S' || prev == 'P' || prev == 'T' || prev == 'G') break;
        if (IsVowel(next)) put('H');
        break;
      case 'F': case 'J': case 'L': case 'M': case 'N': case 'R':
        put(c);
        break;
      case 'K':
        if (prev != 'C') put('K');
        break;
      case 'P':
        put(next == 'H' ? 'F' : 'P');
        break;
      case 'Q':
        put('K');
        break;
      case 'S':
        if (next == 'H' || (next == 'I' && (after == 'O' || after == 'A')))
          put('X');
        else
          put('S');
        break;
      // The T of TCH is silent because the C that follows gives the X: BATCH is BX.
      case 'T':
        if (next == 'I' && (after == 'O' || after == 'A'))
          put('X');
        else if (next == 'H')
          put('0');
        else if (next == 'C' && after == 'H') {
        } else
          put('T');
        break;
      case 'V':
        put('F');
        break;
      case 'W': case 'Y':
        if (IsVowel(next)) put(c);
        break;
      case 'X':
        put('K');
        put('S');
        break;
      case 'Z':
        put('S');
        break;
      default:
        break;
    }
    prev = c;
  }
  code[written] = '\0';
}
