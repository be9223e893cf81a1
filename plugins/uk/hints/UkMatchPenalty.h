#pragma once

// The match penalty of a UK record's words (plugins/uk/UkRecordWords.h)
// against typed words: 0 when every word is
// found in the record's words in their order; a word found only as the
// beginning of a record word (or as its abbreviation) adds 1, a word found
// tolerantly 1 and its differences, a word not found 5, words out of order 3
// and a gap between found words 2.

#include "plugins/uk/UkArfRec.h"
#include "plugins/uk/UkRecordWords.h"

#include <string>
#include <string_view>
#include <vector>

namespace ukhint {

constexpr int kNoPenaltyLimit = 1 << 30;

struct PenaltyFlags {
    bool bOutOfLine = false;     // out of order, or a gap between the found words
    bool bNotFromFirst = false;  // the first found word is not the record's first word
    bool bNotToLast = false;     // the last found word is not the record's last word
};

// The penalty of the record words against the typed words [begin, end) (empty
// words are separators and skipped); flags, when given, tell how they lie.
// A caller that only needs to know whether the penalty is at most limit may
// get, once it is sure to be above, a value above limit and no flags.
// Each record word is followed by a NUL in its storage.
int MatchPenalty(const std::string_view* recordWords, size_t recordCount, const std::vector<std::string>& words,
                 size_t begin, size_t end, PenaltyFlags* flags = nullptr, int limit = kNoPenaltyLimit);

int MatchPenalty(const std::vector<std::string>& recordWords, const std::vector<std::string>& words, size_t begin,
                 size_t end, PenaltyFlags* flags = nullptr, int limit = kNoPenaltyLimit);

inline int MatchPenalty(const UkArfRec& rec, const std::vector<std::string>& words, size_t begin, size_t end,
                        PenaltyFlags* flags = nullptr, int limit = kNoPenaltyLimit) {
    return MatchPenalty(RecordWords(rec), words, begin, end, flags, limit);
}

}  // namespace ukhint
