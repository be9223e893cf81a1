#include "standardiser/grammar/TableWords.h"

#include <algorithm>
#include <cwchar>

namespace {

// Keys are taken from the tree with its walk, which builds them in a buffer
// of 256 characters: a key of 255 or more could be cut, so such a tree gets
// no index.
constexpr size_t kLongestKey = 254;
// Texts longer than this are left to the tree.
constexpr size_t kLongestText = 256;
// The most keys one tolerant look-up looks at before it leaves the answer to
// the tree.
constexpr size_t kMostKeys = 512;

struct Collected {
    std::vector<wchar_t>* chars;
    std::vector<std::pair<uint32_t, int>>* keys;  // offset, value
    bool tooLong = false;
};

void Collect(const wchar_t* key, int value, void* context) {
    Collected& c = *static_cast<Collected*>(context);
    size_t n = std::wcslen(key);
    if (n > kLongestKey) c.tooLong = true;
    c.keys->emplace_back(static_cast<uint32_t>(c.chars->size()), value);
    c.chars->insert(c.chars->end(), key, key + n);
    c.chars->push_back(0);
}

}  // namespace

uint64_t TableWords::Mask(const wchar_t* text, size_t n) {
    uint64_t m = 0;
    for (size_t i = 0; i < n; ++i) m |= uint64_t{1} << (static_cast<uint32_t>(text[i]) & 63);
    return m;
}

TableWords::TableWords(const Tree& tree) : iChanges(tree.Changes()) {
    std::vector<std::pair<uint32_t, int>> found;
    Collected c{&vChars, &found};
    tree.Traverse2(&Collect, &c);
    if (c.tooLong) {
        bUsable = false;
        vChars.clear();
        return;
    }
    size_t longest = 0;
    vKeys.reserve(found.size());
    for (const auto& [offset, value] : found) {
        const wchar_t* key = vChars.data() + offset;
        size_t n = std::wcslen(key);
        vKeys.push_back(Key{offset, static_cast<uint32_t>(n), value, Mask(key, n)});
        longest = std::max(longest, n);
        const uint64_t bit = uint64_t{1} << LengthBit(n);
        iAllLengths |= bit;
        const uint32_t first = n ? static_cast<uint32_t>(key[0]) : 0;
        if (first < 256) aLengthsByFirst[first] |= bit;
    }
    auto first = [&](uint32_t k) { return vKeys[k].iLength ? vChars[vKeys[k].iOffset] : L'\0'; };

    // The tree gives its keys in order, so the keys of one first character
    // come together; each such run is ordered by length, keeping the tree's
    // order within a length (a count of each length, then the places).
    vByFirst.resize(vKeys.size());
    std::vector<uint32_t> count(longest + 2);
    for (size_t p = 0; p < vKeys.size();) {
        size_t q = p + 1;
        while (q < vKeys.size() && first(static_cast<uint32_t>(q)) == first(static_cast<uint32_t>(p))) ++q;
        std::fill(count.begin(), count.end(), 0);
        for (size_t k = p; k < q; ++k) ++count[vKeys[k].iLength + 1];
        for (size_t l = 1; l < count.size(); ++l) count[l] += count[l - 1];
        for (size_t k = p; k < q; ++k) vByFirst[p + count[vKeys[k].iLength]++] = static_cast<uint32_t>(k);
        p = q;
    }
    vByLength.resize(vKeys.size());
    vLengthStart.assign(longest + 2, 0);
    for (const Key& k : vKeys) ++vLengthStart[k.iLength + 1];
    for (size_t l = 1; l < vLengthStart.size(); ++l) vLengthStart[l] += vLengthStart[l - 1];
    std::vector<uint32_t> next(vLengthStart.begin(), vLengthStart.end() - 1);
    for (uint32_t k = 0; k < vKeys.size(); ++k) vByLength[next[vKeys[k].iLength]++] = k;

    // The groups of one first character and length.
    for (uint32_t& b : aFirstBase) b = kNoBase;
    bool present[256] = {};
    size_t others = 0;
    for (uint32_t k : vByFirst) {
        const uint32_t c = static_cast<uint32_t>(first(k));
        if (c < 256) {
            present[c] = true;
            aFirstLongest[c] = std::max(aFirstLongest[c], vKeys[k].iLength);
        } else {
            ++others;
        }
    }
    for (uint32_t c = 0; c < 256; ++c) {
        if (!present[c]) continue;
        aFirstBase[c] = static_cast<uint32_t>(vLengthGroups.size());
        vLengthGroups.resize(vLengthGroups.size() + aFirstLongest[c] + 1);
    }
    size_t otherSlots = 16;
    while (otherSlots < others * 2) otherSlots *= 2;
    vOtherGroups.assign(otherSlots, OtherGroup{0, Group{}});
    iOtherMask = otherSlots - 1;
    for (size_t p = 0; p < vByFirst.size();) {
        const uint32_t k = vByFirst[p];
        const wchar_t c = first(k);
        const uint32_t length = vKeys[k].iLength;
        size_t q = p + 1;
        while (q < vByFirst.size() && first(vByFirst[q]) == c && vKeys[vByFirst[q]].iLength == length) ++q;
        const Group g{static_cast<uint32_t>(p), static_cast<uint32_t>(q - p)};
        if (static_cast<uint32_t>(c) < 256) {
            vLengthGroups[aFirstBase[static_cast<uint32_t>(c)] + length] = g;
        } else {
            const uint64_t key = GroupKey(c, length);
            size_t s = (key * 0x9E3779B97F4A7C15ull >> 20) & iOtherMask;
            while (vOtherGroups[s].iKey) s = (s + 1) & iOtherMask;
            vOtherGroups[s] = OtherGroup{key, g};
        }
        p = q;
    }
}

const TableWords::Group* TableWords::FindGroup(wchar_t first, size_t length) const {
    const uint32_t c = static_cast<uint32_t>(first);
    if (c < 256) {
        if (aFirstBase[c] == kNoBase || length > aFirstLongest[c]) return nullptr;
        const Group& g = vLengthGroups[aFirstBase[c] + length];
        return g.iCount ? &g : nullptr;
    }
    const uint64_t key = GroupKey(first, length);
    for (size_t s = (key * 0x9E3779B97F4A7C15ull >> 20) & iOtherMask;; s = (s + 1) & iOtherMask) {
        const OtherGroup& g = vOtherGroups[s];
        if (g.iKey == key) return &g.oGroup;
        if (!g.iKey) return nullptr;
    }
}

bool TableWords::Find(const wchar_t* text, size_t n, int& value) const {
    if (vKeys.empty()) return false;
    const Group* g = FindGroup(n ? text[0] : L'\0', n);
    if (!g) return false;
    // The keys of a group have one length and run in the tree's order (by
    // the characters' signed values): a few are compared one by one, more
    // are searched by halves.
    auto compare = [&](uint32_t p) {
        const wchar_t* key = vChars.data() + vKeys[vByFirst[p]].iOffset;
        for (size_t i = 0; i < n; ++i)
            if (key[i] != text[i]) return static_cast<int32_t>(key[i]) < static_cast<int32_t>(text[i]) ? -1 : 1;
        return 0;
    };
    uint32_t lo = g->iFrom, hi = g->iFrom + g->iCount;
    while (hi - lo > 8) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const int c = compare(mid);
        if (c == 0) {
            value = vKeys[vByFirst[mid]].iValue;
            return true;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (uint32_t p = lo; p < hi; ++p)
        if (compare(p) == 0) {
            value = vKeys[vByFirst[p]].iValue;
            return true;
        }
    return false;
}

bool TableWords::WithinEdits(const wchar_t* a, size_t la, const wchar_t* b, size_t lb, int most) {
    if (most < 0) return false;
    const size_t gap = la > lb ? la - lb : lb - la;
    if (gap > static_cast<size_t>(most)) return false;
    if (most == 1) {
        size_t i = 0;
        const size_t shorter = std::min(la, lb);
        while (i < shorter && a[i] == b[i]) ++i;
        if (la == lb) {
            if (i == la) return true;
            // One character changed, or two neighbours swapped.
            if (std::wmemcmp(a + i + 1, b + i + 1, la - i - 1) == 0) return true;
            return i + 1 < la && a[i] == b[i + 1] && a[i + 1] == b[i] &&
                   std::wmemcmp(a + i + 2, b + i + 2, la - i - 2) == 0;
        }
        // One character more in the longer text.
        if (la > lb) return std::wmemcmp(a + i + 1, b + i, lb - i) == 0;
        return std::wmemcmp(a + i, b + i + 1, la - i) == 0;
    }
    if (la > kLongestText || lb > kLongestText) return true;
    // The optimal string alignment distance by rows, each row only within
    // `most` of the diagonal: a cell further away is never within reach, and
    // the cells just outside the band read as too far.
    const int far = most + 1;
    const size_t reach = static_cast<size_t>(most);
    int rows[3][kLongestText + 2];
    int* before = rows[0];  // row i - 2
    int* previous = rows[1];
    int* current = rows[2];
    for (size_t j = 0; j <= lb; ++j) previous[j] = j <= reach ? static_cast<int>(j) : far;
    for (size_t i = 1; i <= la; ++i) {
        const size_t lo = i > reach ? i - reach : 0, hi = std::min(lb, i + reach);
        if (lo > 0) current[lo - 1] = far;
        bool reachable = false;
        for (size_t j = lo; j <= hi; ++j) {
            int d;
            if (j == 0) {
                d = static_cast<int>(i);
            } else {
                d = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
                d = std::min(d, previous[j] + 1);
                d = std::min(d, current[j - 1] + 1);
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d = std::min(d, before[j - 2] + 1);
            }
            current[j] = std::min(d, far);
            if (current[j] <= most) reachable = true;
        }
        if (hi < lb) current[hi + 1] = far;
        if (!reachable) return false;
        int* t = before;
        before = previous;
        previous = current;
        current = t;
    }
    return previous[lb] <= most;
}

namespace {

// Whether more than `most` bits of x are set.
bool MoreBitsThan(uint64_t x, int most) {
    for (int i = 0; i <= most; ++i) {
        if (!x) return false;
        x &= x - 1;
    }
    return true;
}

}  // namespace

bool TableWords::AnyNear(const wchar_t* text, size_t n, int most, bool sameFirst) const {
    if (!bUsable) return true;
    if (most <= 0 || vKeys.empty()) return false;
    if (n > kLongestText || most > static_cast<int>(kLongestText)) return true;
    if (sameFirst && n == 0) return false;
    const size_t low = n > static_cast<size_t>(most) ? n - most : 0;
    const size_t high = n + most;
    uint64_t mask = 0;
    bool masked = false;
    // Whether one of the keys at places from to to of the order lies near.
    auto near = [&](const std::vector<uint32_t>& order, size_t from, size_t to) {
        for (size_t p = from; p < to; ++p) {
            const Key& key = vKeys[order[p]];
            if (!masked) {
                mask = Mask(text, n);
                masked = true;
            }
            // Each difference brings at most one character that the other
            // text lacks, into either text.
            if (MoreBitsThan(key.iMask & ~mask, most) || MoreBitsThan(mask & ~key.iMask, most)) continue;
            if (WithinEdits(text, n, vChars.data() + key.iOffset, key.iLength, most)) return true;
        }
        return false;
    };
    if (sameFirst) {
        // The groups of the lengths from low to high are side by side in
        // vByFirst, as it runs by first character, then length.
        size_t from = 0, to = 0;
        for (size_t l = low; l <= high; ++l)
            if (const Group* g = FindGroup(text[0], l)) {
                if (to == 0) from = g->iFrom;
                to = g->iFrom + g->iCount;
            }
        if (to - from > kMostKeys) return true;
        return near(vByFirst, from, to);
    }
    const size_t last = vLengthStart.size() - 2;  // the longest key's length
    if (low > last) return false;
    const size_t from = vLengthStart[low], to = vLengthStart[std::min(high, last) + 1];
    if (to - from > kMostKeys) return true;
    return near(vByLength, from, to);
}
