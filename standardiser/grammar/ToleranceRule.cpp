/*
 * Reads the text of a tolerance rule into a ToleranceRule and keeps each distinct rule once in the
 * grammar's list. ReadToleranceRule first tries the text as the name of a definition, then gathers
 * keywords into one rule, using ExpandDiffsByLength for those that allow differences by length.
 * The finished rule is compared with the stored ones, and the caller gets an index, not the rule
 * itself.
 */
#include "standardiser/grammar/ToleranceRule.h"

#include <string>

#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarLex.h"
#include "standardiser/grammar/GrammarReader.h"

bool ToleranceRule::operator==(const ToleranceRule& other) const {
  if (iKind != other.iKind || iSearchSpan != other.iSearchSpan || iJaro != other.iJaro || iDiffs != other.iDiffs ||
      iPhonetic != other.iPhonetic || bSameFirst != other.bSameFirst || bNoSwap != other.bNoSwap ||
      bNoSpace != other.bNoSpace || bNoNumbers != other.bNoNumbers || bOnlySpace != other.bOnlySpace)
    return false;
  // The length table counts for every kind of rule, even one that does not set it.
  for (int i = 0; i < kLengths; ++i)
    if (aDiffsByLength[i] != other.aDiffsByLength[i]) return false;
  return true;
}

// Each number in the list is the length from which one more difference is allowed. With "1 4 6 8
// 13", length 0 allows 0, lengths 1 to 3 allow 1, 4 and 5 allow 2, 6 and 7 allow 3, and so on as
// far as the table reaches.
void ExpandDiffsByLength(const char* list, int (&table)[ToleranceRule::kLengths]) {
  bool anyDigit = false;
  for (const char* p = list; *p; ++p) anyDigit |= IsDigit(*p);
  // A keyword given without a list lands here and gets these default steps.
  if (!anyDigit) list = "1 4 6 8 13";
  int count = 0;
  int fill = 0;
  const char* p = list;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!IsDigit(*p)) break;
    long value = 0;
    while (IsDigit(*p)) {
      // Digits stop counting once the value has reached the table size, so a long number cannot
      // overflow; the limit below then cuts it to the table's end.
      if (value < ToleranceRule::kLengths) value = value * 10 + (*p - '0');
      ++p;
    }
    int limit = value < ToleranceRule::kLengths ? static_cast<int>(value) : ToleranceRule::kLengths;
    for (int i = fill; i < limit; ++i) table[i] = count;
    fill = limit;
    ++count;
    if (*p) ++p;  // the one separator after the number
  }
  for (int i = fill; i < ToleranceRule::kLengths; ++i) table[i] = count;
}

// Returns 0 with pos moved behind the rule, or an error code with pos and ruleIndex left as they
// were.
int GrammarReader::ReadToleranceRule(const char*& pos, int& ruleIndex, bool allowDefine) {
  if (allowDefine) {
    const char* w = SkipWhiteSpace(pos);
    const char* we = GotoWordEnd(w);
    if (we != w) {
      if (const std::string* value = LookUpDefine(w, static_cast<size_t>(we - w))) {
        std::string text = *value;  // the definition list is not changed while the rule is read
        const char* v = text.c_str();
        // Passing false keeps a definition that names itself from recursing without end.
        int rc = ReadToleranceRule(v, ruleIndex, false);
        if (rc) return rc;
        pos = we;
        return 0;
      }
    }
  }

  ToleranceRule rule;
  bool kindSeen = false;
  const char* p = pos;
  auto number = [this](const char*& at) {
    at = SkipWhiteSpace(at);
    return AtoI_Define(at);
  };
  // Keywords are taken until the first word that is none of them. p moves only past accepted
  // words, so that word is left for the caller.
  for (;;) {
    const char* w = SkipWhiteSpace(p);
    const char* e = GotoWordEnd(w);
    size_t n = static_cast<size_t>(e - w);
    auto is = [&](const char* keyword) { return n > 0 && strn1cmp(w, keyword, n) == 0; };
    bool kindWord = is("JARO") || is("DIFFS") || is("DIFFS_PER_LEN") || is("DIFFS_PER_WORD_LEN") ||
                    is("TOLERANCE") || is("TOLERANCE1") || is("TOLERANCE2");
    if (kindWord) {
      // Options may come in any order around the kind, but a second kind is an error even if it
      // repeats the first.
      if (kindSeen) return ERR_GRAMMAR_INVALID_TOLERANCE;
      kindSeen = true;
    }
    const char* q = e;
    if (is("JARO")) {
      int v = number(q);
      if (v < 1 || v > 99) return ERR_GRAMMAR_INVALID_TOLERANCE;
      rule.iKind = ToleranceRule::kJaro;
      rule.iJaro = v;
    } else if (is("DIFFS")) {
      int v = number(q);
      if (v < 1) return ERR_GRAMMAR_INVALID_TOLERANCE;
      rule.iKind = ToleranceRule::kDiffs;
      rule.iDiffs = v;
    } else if (is("DIFFS_PER_LEN") || is("DIFFS_PER_WORD_LEN")) {
      rule.iKind = is("DIFFS_PER_LEN") ? ToleranceRule::kDiffsPerLength : ToleranceRule::kDiffsPerWordLength;
      const char* t = e;
      while (*t == ' ' || *t == '\t' || IsDigit(*t)) ++t;
      if (t - e > 63) {
        p = e;  // a list this long is left unread and ends the rule
        break;
      }
      ExpandDiffsByLength(std::string(e, t).c_str(), rule.aDiffsByLength);
      q = t;
    } else if (is("SAME_FIRST")) {
      rule.bSameFirst = true;
    } else if (is("NO_SWAP")) {
      rule.bNoSwap = true;
    } else if (is("NO_SPACE")) {
      rule.bNoSpace = true;
    } else if (is("NO_NUMBERS")) {
      rule.bNoNumbers = true;
    } else if (is("ONLY_SPACE")) {
      rule.bOnlySpace = true;
    } else if (is("SEARCH_SPAN")) {
      int v = number(q);
      if (v < 0) return ERR_GRAMMAR_INVALID_SEARCHSPAN;
      rule.iSearchSpan = v;
    } else if (is("PHONETIC")) {
      int v = number(q);
      if (v < 0) return ERR_GRAMMAR_INVALID_TOLERANCE;
      rule.iPhonetic = v;
    } else if (is("TOLERANCE1") || is("TOLERANCE2")) {
      // Shorthands for a list of one number: "TOLERANCE1 3" gives the same rule as "DIFFS_PER_LEN
      // 3 SAME_FIRST NO_SWAP NO_SPACE", with no difference below length 3 and one from there on.
      bool one = is("TOLERANCE1");
      int v = number(q);
      if (v < 1) return ERR_GRAMMAR_INVALID_TOLERANCE;
      rule.iKind = ToleranceRule::kDiffsPerLength;
      rule.bSameFirst = true;
      if (one) rule.bNoSwap = rule.bNoSpace = true;
      ExpandDiffsByLength(std::to_string(v).c_str(), rule.aDiffsByLength);
    } else if (is("TOLERANCE")) {
      // "TOLERANCE 85 2" is the same rule as "JARO 85 SEARCH_SPAN 2".
      int jaro = number(q);
      if (jaro < 1 || jaro > 99) return ERR_GRAMMAR_INVALID_TOLERANCE;
      int span = number(q);
      if (span < 0) return ERR_GRAMMAR_INVALID_SEARCHSPAN;
      rule.iKind = ToleranceRule::kJaro;
      rule.iJaro = jaro;
      rule.iSearchSpan = span;
    } else {
      break;
    }
    p = q;
  }
  // Options alone, or no keyword at all, do not make a rule.
  if (rule.iKind == ToleranceRule::kNone) return ERR_GRAMMAR_INVALID_TOLERANCE;

  std::vector<ToleranceRule>& rules = pGrammar.vToleranceRules;
  // Equal rules share one index. New ones are only appended, so indexes handed out before stay
  // valid.
  for (size_t i = 0; i < rules.size(); ++i)
    if (rules[i] == rule) {
      ruleIndex = static_cast<int>(i);
      pos = p;
      return 0;
    }
  rules.push_back(rule);
  ruleIndex = static_cast<int>(rules.size()) - 1;
  pos = p;
  return 0;
}
