#pragma once

// A tolerance rule: how far a word of the input may differ from a table word
// and still match it. The grammar keeps a list of rules; rule 0 is the empty
// rule and token definitions and statements refer to a rule by its index.
struct ToleranceRule {
  enum Kind : int {
    kNone = 0,
    kDiffs = 1,              // "DIFFS"
    kDiffsPerLength = 2,     // "DIFFS_PER_LEN"
    kDiffsPerWordLength = 3, // "DIFFS_PER_WORD_LEN"
    kJaro = 4,               // "JARO"
  };
  static constexpr int kLengths = 30;

  int iKind = 0;
  int iSearchSpan = 0;  // "SEARCH_SPAN"
  int iJaro = 0;        // Jaro threshold in percent, 1 to 99
  int iDiffs = 0;       // differences of kind 1
  int iPhonetic = 0;    // "PHONETIC"
  bool bSameFirst = false;
  bool bNoSwap = false;
  bool bNoSpace = false;
  bool bNoNumbers = false;
  bool bOnlySpace = false;
  int aDiffsByLength[kLengths] = {};  // kinds 2 and 3: differences allowed for a length

  bool operator==(const ToleranceRule& other) const;
  bool operator!=(const ToleranceRule& other) const { return !(*this == other); }
};

// Expands a length list ("1 4 6 8 13" when the list holds no number) into the
// per-length table: entry i is the number of list values that are at most i.
void ExpandDiffsByLength(const char* list, int (&table)[ToleranceRule::kLengths]);
