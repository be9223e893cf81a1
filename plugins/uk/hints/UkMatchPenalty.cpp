// The match penalty of a UK record against typed words.

#include "plugins/uk/hints/UkMatchPenalty.h"

#include "plugins/uk/hints/UkHintText.h"
#include "plugins/uk/hints/UkHintVocabulary.h"

namespace ukhint {

int MatchPenalty(const std::vector<std::string>& recordWords, const std::vector<std::string>& words, size_t begin,
                 size_t end, PenaltyFlags* flags, int limit) {
    constexpr size_t kOnStack = 32;
    std::string_view onStack[kOnStack];
    std::vector<std::string_view> onHeap(recordWords.size() > kOnStack ? recordWords.size() : 0);
    std::string_view* views = recordWords.size() > kOnStack ? onHeap.data() : onStack;
    for (size_t j = 0; j < recordWords.size(); ++j) views[j] = recordWords[j];
    return MatchPenalty(views, recordWords.size(), words, begin, end, flags, limit);
}

int MatchPenalty(const std::string_view* r, size_t recordCount, const std::vector<std::string>& words, size_t begin,
                 size_t end, PenaltyFlags* flags, int limit) {
    if (end > words.size()) end = words.size();
    if (begin > end) begin = end;
    const size_t count = end - begin;
    // A typed word that begins with a digit is found only whole: by a record
    // word (or two written together) that begins like it, or written together
    // with the typed word before it, by a record word that ends with it.
    // Without one its 5 are sure.
    if (limit < kNoPenaltyLimit) {
        int sure = 0;
        for (size_t k = 0; k < count; ++k) {
            const std::string& w = words[begin + k];
            if (w.empty() || w[0] < '0' || w[0] > '9') continue;
            const bool joined = k > 0 && !words[begin + k - 1].empty();
            bool possible = false;
            for (size_t j = 0; j < recordCount && !possible; ++j)
                possible = (!r[j].empty() && r[j][0] == w[0]) ||
                           (joined && r[j].size() > w.size() &&
                            r[j].compare(r[j].size() - w.size(), std::string::npos, w) == 0);
            if (!possible) sure += 5;
        }
        if (sure > limit) return sure;
    }
    // matched[k]: the number (from 1) of the record word that typed word
    // begin + k matched, 0 when none. A matched record word is blanked so that
    // it matches no other word. Small lists stay on the stack.
    constexpr size_t kOnStack = 24;
    size_t matchedOnStack[kOnStack] = {};
    bool blankOnStack[kOnStack] = {};
    std::vector<size_t> matchedOnHeap(count > kOnStack ? count : 0, 0);
    std::vector<char> blankOnHeap(recordCount > kOnStack ? recordCount : 0, 0);
    size_t* matched = count > kOnStack ? matchedOnHeap.data() : matchedOnStack;
    struct Blanks {
        bool* small;
        char* large;
        bool Is(size_t j) const { return small ? small[j] : large[j] != 0; }
        void Set(size_t j) const {
            if (small)
                small[j] = true;
            else
                large[j] = 1;
        }
    } const blank{recordCount > kOnStack ? nullptr : blankOnStack, blankOnHeap.data()};
    auto open = [r, &blank](size_t j) { return !blank.Is(j) && !r[j].empty(); };
    auto typed = [&words, begin](size_t k) -> const std::string& { return words[begin + k]; };

    int penalty = 0;

    // Whole words: a record word, two record words written together, or two
    // typed words written together.
    for (size_t k = 0; k < count; ++k) {
        const std::string& w = typed(k);
        if (w.empty()) continue;
        for (size_t j = 0; j < recordCount && matched[k] == 0; ++j) {
            if (!open(j)) continue;
            if (r[j] == w) {
                blank.Set(j);
                matched[k] = j + 1;
            } else if (j + 1 < recordCount && open(j + 1) && w.size() == r[j].size() + r[j + 1].size() &&
                       w.compare(0, r[j].size(), r[j]) == 0 && w.compare(r[j].size(), std::string::npos, r[j + 1]) == 0) {
                blank.Set(j);
                blank.Set(j + 1);
                matched[k] = j + 1;
            }
        }
        if (matched[k] == 0 && k + 1 < count && !typed(k + 1).empty() && matched[k + 1] == 0) {
            const std::string& next = typed(k + 1);
            for (size_t j = 0; j < recordCount; ++j)
                if (open(j) && r[j].size() == w.size() + next.size() && r[j].compare(0, w.size(), w) == 0 &&
                    r[j].compare(w.size(), std::string::npos, next) == 0) {
                    blank.Set(j);
                    matched[k] = matched[k + 1] = j + 1;
                    break;
                }
        }
    }
    // A word not found by now that begins with a digit is found by no later pass.
    int sure = 0;
    for (size_t k = 0; k < count; ++k)
        if (matched[k] == 0 && !typed(k).empty() && typed(k)[0] >= '0' && typed(k)[0] <= '9') sure += 5;
    if (sure > limit) return sure;
    // Beginnings of record words, and abbreviations.
    for (size_t k = 0; k < count; ++k) {
        const std::string& w = typed(k);
        if (w.empty() || matched[k] != 0 || (w[0] >= '0' && w[0] <= '9')) continue;
        const char* full = AbbreviatedDescriptor(w);
        for (size_t j = 0; j < recordCount; ++j) {
            if (!open(j)) continue;
            if (r[j].compare(0, w.size(), w) == 0 || (full && r[j] == full)) {
                blank.Set(j);
                matched[k] = j + 1;
                penalty += 1;
                break;
            }
        }
    }
    // Nor is a word with a digit.
    sure = penalty;
    for (size_t k = 0; k < count; ++k)
        if (matched[k] == 0 && HasDigit(typed(k))) sure += 5;
    if (sure > limit) return sure;
    // Near words.
    for (size_t k = 0; k < count; ++k) {
        const std::string& w = typed(k);
        if (w.empty() || matched[k] != 0 || HasDigit(w)) continue;
        const int allowed = WordLengthClass(w);
        if (allowed == 0) continue;
        for (size_t j = 0; j < recordCount; ++j) {
            int differences = 0;
            if (open(j) && WordsMatchWithin(w, r[j].data(), allowed, differences)) {
                blank.Set(j);
                matched[k] = j + 1;
                penalty += differences + 1;
                break;
            }
        }
    }
    size_t firstTyped = count;
    for (size_t k = 0; k < count; ++k) {
        if (typed(k).empty()) continue;
        if (firstTyped == count) firstTyped = k;
        if (matched[k] == 0) penalty += 5;
    }
    // Order of the found words.
    bool outOfOrder = false, gap = false;
    size_t previous = 0, first = 0;
    for (size_t k = 0; k < count; ++k) {
        if (typed(k).empty() || matched[k] == 0) continue;
        if (first == 0) first = matched[k];
        if (matched[k] < previous) {
            outOfOrder = true;
            break;
        }
        if (k != firstTyped && matched[k] != previous + 1) gap = true;
        previous = matched[k];
    }
    penalty += outOfOrder ? 3 : gap ? 2 : 0;
    if (flags) {
        flags->bOutOfLine = outOfOrder || gap;
        flags->bNotFromFirst = first != 1;
        flags->bNotToLast = previous != recordCount;
    }
    return penalty;
}

}  // namespace ukhint
