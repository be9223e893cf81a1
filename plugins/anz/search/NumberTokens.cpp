// Number and ordinal tokens of the AU/NZ free-text search.

#include "plugins/anz/search/NumberTokens.h"

#include "plugins/anz/search/StreetWords.h"
#include "plugins/anz/search/TokenKinds.h"

namespace {

// What a word could be within a number, judged by its characters alone. The finders below combine
// shapes with gluing and neighbouring tokens.
enum Shape { None, Number, Letter, TwoLetters, OddThree, BThree, ShortWord };

bool IsLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

// The exact words are tested before the general lengths, or SEO and BZB would end up as ShortWord.
// BAX is BThree under the New Zealand rules and ShortWord otherwise.
Shape ShapeOf(const std::string& w, bool nz) {
    if (w.empty())
        return None;
    if (w[0] >= '0' && w[0] <= '9')
        return Number;  // words are all digits or all letters
    if (!IsLetter(w[0]))
        return None;
    if (w.size() == 1)
        return Letter;
    if (w.size() == 2)
        return TwoLetters;
    if (w == "SEO" || w == "BZB")
        return OddThree;
    if (nz && w.size() == 3 && w[0] == 'B' && (w[1] == 'A' || w[1] == 'B'))
        return BThree;
    // Words of three to five letters get here as ShortWord; longer ones have no shape, which keeps
    // them from being read as lot numbers.
    return w.size() <= 5 ? ShortWord : None;
}

// The words of a line with their shapes; past the end a word has no shape
// and is never glued.
class Words {
public:
    // Computes one shape per word up front, so shapes_ and the word list share indexes.
    Words(const SearchWords& w, bool nz) : words_(w) {
        for (const std::string& word : w.words)
            shapes_.push_back(ShapeOf(word, nz));
    }
    int Count() const { return static_cast<int>(shapes_.size()); }
    bool Exists(int q) const { return q >= 0 && q < Count(); }
    Shape At(int q) const { return Exists(q) ? shapes_[static_cast<size_t>(q)] : None; }
    bool Is(int q, Shape s) const { return Exists(q) && At(q) == s; }
    bool IsLetterOrTwo(int q) const { return Is(q, Letter) || Is(q, TwoLetters); }
    bool Glued(int q) const { return q >= 0 && words_.GluedToPrevious(static_cast<size_t>(q)); }
    // Not range checked, unlike At and Is: the caller must know that q exists. The same goes for
    // SeparatorBefore.
    const std::string& Text(int q) const { return words_.words[static_cast<size_t>(q)]; }
    const std::string& SeparatorBefore(int q) const { return words_.separators[static_cast<size_t>(q)]; }

private:
    // Held by reference, so the SearchWords must outlive this object and keep its words unchanged.
    const SearchWords& words_;
    std::vector<Shape> shapes_;
};

void Add(std::vector<SearchToken>& tokens, int first, int count, int kind) {
    tokens.emplace_back(first, count, kind);
}

// For each start word, first adds the readings of a house number and then, from the word after it,
// those of a range end. A word glued to the one before cannot start a number, so the 12 of A12
// gets no token of its own.
void HouseNumbers(const Words& w, std::vector<SearchToken>& tokens, bool nz) {
    for (int q = 0; q < w.Count(); ++q) {
        if (w.Glued(q))
            continue;
        // Stays -1 when no house number starts at q, and Exists(-1) then ends the round.
        int p = -1;  // where a range may go on
        if (w.Is(q, Number)) {
            if (w.Is(q + 1, Letter)) {
                // "12 A" is ambiguous, so both 12 and 12 A are proposed; in 12A the letter is part
                // of the number and only the pair is added.
                if (!w.Glued(q + 1))
                    Add(tokens, q, 1, KindHouse);
                Add(tokens, q, 2, KindHouse);
                p = q + 2;
            } else if ((w.Is(q + 1, TwoLetters) || w.Is(q + 1, BThree)) && w.Glued(q + 1)) {
                Add(tokens, q, 2, KindHouse);
                p = q + 2;
            } else {
                Add(tokens, q, 1, KindHouse);
                p = q + 1;
            }
        } else if (w.Is(q, Letter) || (nz && w.Text(q) == "CA")) {
            // A leading letter counts only when glued to its number: A12 gives two words and A12B
            // three, while in "A 12" the 12 is left to its own round.
            if (w.Is(q + 1, Number) && w.Glued(q + 1)) {
                if (w.IsLetterOrTwo(q + 2) && w.Glued(q + 2)) {
                    Add(tokens, q, 3, KindHouse);
                    p = q + 3;
                } else {
                    Add(tokens, q, 2, KindHouse);
                    p = q + 2;
                }
            }
        }
        if (!w.Exists(p))
            continue;
        // With no range separator, a number after a type word is taken as complete: in "UNIT 5 12"
        // the 12 is no range end of 5. "U 5-12" passes because of its dash, and plain "12 14"
        // because no type comes before it.
        if (!IsRangeSeparator(w.SeparatorBefore(p)) &&
            PrecededByKinds(tokens, q, {KindLotWord, KindLevelType, KindFlatType, KindPostalType}))
            continue;
        if (w.Is(p, Number)) {
            if (w.Is(p + 1, Letter)) {
                if (!w.Glued(p + 1))
                    Add(tokens, p, 1, KindSecondHouse);
                Add(tokens, p, 2, KindSecondHouse);
            } else {
                Add(tokens, p, 1, KindSecondHouse);
            }
        } else if (w.Is(p, Letter) && w.Is(p + 1, Number) && w.Glued(p + 1)) {
            Add(tokens, p, w.Is(p + 2, Letter) && w.Glued(p + 2) ? 3 : 2, KindSecondHouse);
        }
    }
}

bool LotLike(const Words& w, int q) {
    const Shape s = w.At(q);
    return w.Exists(q) && (s == Letter || s == TwoLetters || s == OddThree || s == ShortWord || s == BThree);
}

// Uses the typed word LOT itself, not its token. After LOT a word may be glued and letters are
// accepted; elsewhere only a number standing free of its neighbours is proposed.
void LotNumbers(const Words& w, std::vector<SearchToken>& tokens) {
    for (int q = 0; q < w.Count(); ++q) {
        const bool lot = q > 0 && w.Text(q - 1) == "LOT";
        if (w.Glued(q) && !lot)
            continue;
        if (w.Is(q, Number)) {
            // After LOT the number is added alone even with a letter glued to it, so LOT 7B offers
            // both 7 and 7B.
            if (lot || !w.Glued(q + 1))
                Add(tokens, q, 1, KindLotNumber);
            if (lot && LotLike(w, q + 1) && !w.Glued(q + 2))
                Add(tokens, q, 2, KindLotNumber);
        } else if (lot && LotLike(w, q)) {
            Add(tokens, q, 1, KindLotNumber);
            if (w.Is(q + 1, Number))
                Add(tokens, q, 2, KindLotNumber);
        }
    }
}

// Finds level numbers and then repeats them all as flat numbers, since the words alone cannot tell
// the two apart.
void LevelAndFlatNumbers(const Words& w, std::vector<SearchToken>& tokens) {
    const size_t before = tokens.size();
    for (int q = 0; q < w.Count(); ++q) {
        // Straight after a level or flat type a word qualifies even when glued, as the 5 in U5.
        // Elsewhere it must stand free and not be a one-word type itself, or the L of "L 3" would
        // be read as a level.
        if (!PrecededByKinds(tokens, q, {KindLevelType, KindFlatType}) &&
            (w.Glued(q) || IsLevelOrUnitType(tokens, q)))
            continue;
        if (w.Is(q, Number)) {
            // A number must not be cut off from what is glued to it, so each length is added only
            // if the next word is free: 12A gives no 12.
            if (!w.Glued(q + 1))
                Add(tokens, q, 1, KindLevelNumber);
            // Two numbers form one level number only across a dash: 12-14 gives 12 and 12-14, but
            // "12 14" gives just 12 here.
            if (w.Exists(q + 1) && !w.Glued(q + 2) &&
                (w.IsLetterOrTwo(q + 1) || (w.Is(q + 1, Number) && IsDashSeparator(w.SeparatorBefore(q + 1)))))
                Add(tokens, q, 2, KindLevelNumber);
        } else if (w.IsLetterOrTwo(q)) {
            if (!w.Glued(q + 1))
                Add(tokens, q, 1, KindLevelNumber);
            if (w.Is(q + 1, Number)) {
                if (!w.Glued(q + 2))
                    Add(tokens, q, 2, KindLevelNumber);
                if (w.IsLetterOrTwo(q + 2) && !w.Glued(q + 3))
                    Add(tokens, q, 3, KindLevelNumber);
            }
        }
    }
    // The end is fixed before the loop, which would otherwise go on over the copies it appends.
    // Each copy is built before push_back, as growth may move the tokens.
    const size_t after = tokens.size();
    for (size_t t = before; t < after; ++t) {
        const SearchToken copy(tokens[t].firstWord, tokens[t].wordCount, KindFlatNumber);
        tokens.push_back(copy);
    }
}

void PostalNumbers(const Words& w, std::vector<SearchToken>& tokens, bool nz) {
    for (int q = 0; q < w.Count(); ++q) {
        if (w.Glued(q) && !PrecededByKinds(tokens, q, {KindPostalType}))
            continue;
        if (w.Is(q, Number)) {
            // Under the New Zealand rules "12 34" gives 12 and 12 34. Otherwise 12 stands alone
            // and 34 gets its own round.
            if (w.IsLetterOrTwo(q + 1) || (nz && w.Is(q + 1, Number))) {
                if (!w.Glued(q + 1))
                    Add(tokens, q, 1, KindPostalNumber);
                if (!w.Glued(q + 2))
                    Add(tokens, q, 2, KindPostalNumber);
            } else {
                Add(tokens, q, 1, KindPostalNumber);
            }
        } else if ((w.IsLetterOrTwo(q) || w.Is(q, OddThree)) && w.Is(q + 1, Number)) {
            // In "RD 5A" the A is glued to the 5, so RD 5 is not offered; 5A is found when the
            // loop reaches the 5.
            if (!w.Glued(q + 2))
                Add(tokens, q, 2, KindPostalNumber);
            if (w.Is(q, Letter) && w.Is(q + 2, Letter) && !w.Glued(q + 3))
                Add(tokens, q, 3, KindPostalNumber);
        }
    }
}

}  // namespace

bool PrecededByKinds(const std::vector<SearchToken>& tokens, int q, std::initializer_list<int> kinds) {
    if (q <= 0)
        return false;
    for (const SearchToken& t : tokens)
        if (t.End() == q)
            for (int k : kinds)
                if (t.kind == k)
                    return true;
    return false;
}

// A type of two or more words that starts at q does not count.
bool IsLevelOrUnitType(const std::vector<SearchToken>& tokens, int q) {
    for (const SearchToken& t : tokens)
        if (t.firstWord == q && t.wordCount == 1 && (t.kind == KindFlatType || t.kind == KindLevelType))
            return true;
    return false;
}

// Type, postal and LOT tokens must already be in the list. The finders called here ask for no kind
// that another of them adds, so their order affects just the order of the tokens.
void LookForNumbers(const SearchWords& words, std::vector<SearchToken>& tokens, bool nz, bool hasPostalTypes) {
    const Words w(words, nz);
    HouseNumbers(w, tokens, nz);
    LotNumbers(w, tokens);
    LevelAndFlatNumbers(w, tokens);
    if (hasPostalTypes)
        PostalNumbers(w, tokens, nz);
}

void LookForOrdinals(const SearchWords& words, std::vector<SearchToken>& tokens) {
    const int count = static_cast<int>(words.words.size());
    for (int i = 0; i < count; ++i) {
        const std::string& word = words.words[static_cast<size_t>(i)];
        int value = OrdinalWordValue(word);
        // A whole ordinal word wins over a number with suffix, and one word never yields both.
        if (value > 0) {
            tokens.emplace_back(i, 1, KindOrdinalLevel, value, 0);
            continue;
        }
        // The suffix must be glued, so "1 ST" stays free for a street reading. Reading word i + 1
        // relies on GluedToNext being false for the last word.
        if (words.GluedToNext(static_cast<size_t>(i))) {
            value = OrdinalSuffixValue(word, words.words[static_cast<size_t>(i) + 1]);
            if (value > 0)
                tokens.emplace_back(i, 2, KindOrdinalLevel, value, 0);
        }
    }
}
