#pragma once

// A read-only word index of a grammar table, made from the table's tree: the
// keys grouped by first character and length (a group found by hashing the
// pair), each with the set of its characters, so that an exact look-up
// compares the text with the few keys of its group instead of walking down
// the tree, and a tolerant look-up can tell at little cost that no key lies
// within its differences and spare the tree's near search, which visits every
// sibling on its way.
//
// The index answers for the tree as it was when it was made (Changes()); the
// table makes a new one when the tree has changed since.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "datafiles/TernarySearchTree.h"

class TableWords {
  public:
    using Tree = TernarySearchTree<int, wchar_t>;

    explicit TableWords(const Tree& tree);

    // The tree's change count when the index was made.
    unsigned Changes() const { return iChanges; }
    // False when the tree holds a key too long for the index to keep (it then
    // answers nothing).
    bool Usable() const { return bUsable; }

    // The value of the key that is the text (n characters).
    bool Find(const wchar_t* text, size_t n, int& value) const;

    // Whether some key other than the text itself may lie within `most`
    // differences of it (each a character changed, added or left out, or two
    // neighbours swapped), with the same first character when sameFirst is set.
    // False only when none does; true also when the keys to look at are too
    // many to be worth it, so that the caller searches the tree.
    bool AnyNear(const wchar_t* text, size_t n, int most, bool sameFirst) const;

    // Whether some key may be the text or lie within `most` differences of it
    // by its length and first character alone (its first character when
    // sameFirst is set or most is 0): false tells at once that neither Find
    // nor AnyNear can find anything.
    bool MayHold(const wchar_t* text, size_t n, int most, bool sameFirst) const {
        if (!bUsable) return true;
        const size_t reach = most > 0 ? static_cast<size_t>(most) : 0;
        uint64_t lengths;
        if (sameFirst || reach == 0) {
            const uint32_t c = n ? static_cast<uint32_t>(text[0]) : 0;
            if (c >= 256) return true;
            lengths = aLengthsByFirst[c];
        } else {
            lengths = iAllLengths;
        }
        const size_t from = LengthBit(n > reach ? n - reach : 0), to = LengthBit(n + reach);
        const uint64_t range = (to == 63 ? ~uint64_t{0} : (uint64_t{1} << (to + 1)) - 1) & ~((uint64_t{1} << from) - 1);
        return (lengths & range) != 0;
    }

    // Whether a key may be, or lie within `most` differences of, some text
    // longer than n characters that begins with the character first (each
    // such text allowed at most `most` differences, with the same first
    // character when sameFirst is set): false tells that no text made by
    // lengthening one of n characters can be found.
    bool MayHoldLonger(wchar_t first, size_t n, int most, bool sameFirst) const {
        if (!bUsable) return true;
        uint64_t lengths;
        if (sameFirst) {
            const auto c = static_cast<uint32_t>(first);
            if (c >= 256) return true;
            lengths = aLengthsByFirst[c];
        } else {
            lengths = iAllLengths;
        }
        // A longer text has at least n + 1 characters, so its keys at least
        // n + 1 - most.
        const size_t reach = most > 0 ? static_cast<size_t>(most) : 0;
        const size_t from = LengthBit(n + 1 > reach ? n + 1 - reach : 0);
        return (lengths & ~((uint64_t{1} << from) - 1)) != 0;
    }

    // Whether two texts lie within `most` differences as above (the optimal
    // string alignment distance, a swap counting one).
    static bool WithinEdits(const wchar_t* a, size_t la, const wchar_t* b, size_t lb, int most);

  private:
    struct Key {
        uint32_t iOffset;  // in vChars
        uint32_t iLength;
        int iValue;
        uint64_t iMask;  // a bit for each character (by its low six bits)
    };
    // The bit of a key length in the length masks: one bit for each length
    // below 63, bit 63 for all longer ones.
    static size_t LengthBit(size_t length) { return length < 63 ? length : 63; }
    static uint64_t Mask(const wchar_t* text, size_t n);

    unsigned iChanges;
    bool bUsable = true;
    // The lengths of the keys (by LengthBit), of each first character below
    // 256 and of all keys.
    uint64_t aLengthsByFirst[256] = {};
    uint64_t iAllLengths = 0;
    std::vector<wchar_t> vChars;
    std::vector<Key> vKeys;
    // Key indexes by first character, then length, in the tree's order within
    // a group; and by length alone.
    std::vector<uint32_t> vByFirst;
    std::vector<uint32_t> vByLength;
    std::vector<uint32_t> vLengthStart;  // per length: the first place in vByLength
    // The keys of one first character and length: a stretch of vByFirst.
    // For a first character below 256, the groups of lengths 0 to its
    // longest key's lie side by side in vLengthGroups from aFirstBase[c];
    // other characters' groups are found by hashing the pair.
    struct Group {
        uint32_t iFrom = 0, iCount = 0;
    };
    static constexpr uint32_t kNoBase = 0xFFFFFFFFu;
    uint32_t aFirstBase[256];
    uint32_t aFirstLongest[256] = {};
    std::vector<Group> vLengthGroups;
    struct OtherGroup {
        uint64_t iKey;  // first character and length; 0 for a free slot
        Group oGroup;
    };
    std::vector<OtherGroup> vOtherGroups;
    size_t iOtherMask = 0;
    static uint64_t GroupKey(wchar_t first, size_t length) {
        return (uint64_t{static_cast<uint32_t>(first)} << 32 | static_cast<uint32_t>(length)) + 1;
    }
    // The keys of the first character and length; null when there are none.
    const Group* FindGroup(wchar_t first, size_t length) const;
};
