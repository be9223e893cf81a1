// The in-memory sort of a field index's entries. Repeating keys are kept
// once in an open-addressing table and sorted on their own, the entries then
// counted into place (their values usually come in ascending order already)
// or sorted by key rank and value. Mostly distinct keys are sorted with their
// entries: by their first eight bytes as a number a byte at a time, then
// where those are equal by the whole key (bytes 8-15 again as a number) and
// value.

#include "builder/gif/GifIndexSorter.h"

#include <algorithm>
#include <utility>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Up to eight bytes of key from offset, big-endian, zero beyond width.
uint64_t Word(const unsigned char* key, unsigned width, unsigned offset) {
    unsigned char bytes[8] = {};
    if (offset < width) memcpy(bytes, key + offset, std::min(8u, width - offset));
    uint64_t word = 0;
    for (unsigned char b : bytes) word = word << 8 | b;
    return word;
}

void PutWord(unsigned char* bytes, uint64_t word) {
    for (int b = 7; b >= 0; --b, word >>= 8) bytes[b] = static_cast<unsigned char>(word);
}

// Room for one more element, the capacity growing by doubling.
template <class Vector>
void RoomForOne(Vector& v) {
    if (v.size() == v.capacity()) v.reserve(std::max<size_t>(64, v.capacity() * 2));
}

// Keys are counted until this many entries are in; then, and at each
// doubling, more than one distinct key in four entries turns to sorting the
// entries directly.
constexpr size_t kFirstCheck = size_t{1} << 16;

}  // namespace

GifIndexSorter::GifIndexSorter(unsigned keyWidth)
    : iWidth(keyWidth ? keyWidth : 1), iTail(iWidth > 16 ? iWidth - 16 : 0) {
    vSlots.assign(1024, 0);
}

void GifIndexSorter::Reserve(size_t entries) {
    iReserved = entries;
    vEntries.reserve(entries);
}

uint64_t GifIndexSorter::Hash(const unsigned char* key) const {
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ iWidth;
    for (unsigned offset = 0; offset < iWidth; offset += 8) {
        uint64_t word = 0;
        memcpy(&word, key + offset, std::min(8u, iWidth - offset));
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 31;
    }
    hash *= 0x94D049BB133111EBull;
    return hash ^ (hash >> 29);
}

void GifIndexSorter::Grow() {
    std::vector<uint32_t> slots(vSlots.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (uint32_t number = 0; number < iDistinct; ++number) {
        size_t slot = Hash(KeyBytes(number)) & mask;
        while (slots[slot]) slot = (slot + 1) & mask;
        slots[slot] = number + 1;
    }
    vSlots.swap(slots);
}

void GifIndexSorter::Add(const unsigned char* key, uint32_t value) {
    if (bDirect) {
        AddItem(vItems, vTails, key, value);
        return;
    }
    // A table that could not grow is not let fill up.
    if (size_t{iDistinct} + 1 >= vSlots.size()) throw std::bad_alloc();
    const size_t mask = vSlots.size() - 1;
    size_t slot = Hash(key) & mask;
    uint32_t number = 0;
    RoomForOne(vEntries);
    for (;; slot = (slot + 1) & mask) {
        const uint32_t held = vSlots[slot];
        if (held == 0) {
            vKeys.insert(vKeys.end(), key, key + iWidth);
            number = iDistinct++;
            vSlots[slot] = iDistinct;
            break;
        }
        if (memcmp(KeyBytes(held - 1), key, iWidth) == 0) {
            number = held - 1;
            break;
        }
    }
    if (!vEntries.empty() && value <= static_cast<uint32_t>(vEntries.back())) bAscending = false;
    vEntries.push_back(uint64_t{number} << 32 | value);
    // Past here the entry is in: what fails to grow stays as it was.
    try {
        if (size_t{iDistinct} * 2 > vSlots.size()) Grow();
        const size_t n = vEntries.size();
        if (n >= kFirstCheck && (n & (n - 1)) == 0 && size_t{iDistinct} * 4 > n) GoDirect();
    } catch (const std::bad_alloc&) {
    }
}

void GifIndexSorter::AddItem(std::vector<Item>& items, std::vector<unsigned char>& tails, const unsigned char* key,
                             uint32_t value) const {
    RoomForOne(items);
    if (iTail) tails.insert(tails.end(), key + 16, key + iWidth);
    items.push_back({Word(key, iWidth, 0), Word(key, iWidth, 8), value, static_cast<uint32_t>(items.size())});
}

void GifIndexSorter::GoDirect() {
    std::vector<Item> items;
    std::vector<unsigned char> tails;
    items.reserve(std::max(iReserved, vEntries.size()));
    for (uint64_t e : vEntries) AddItem(items, tails, KeyBytes(static_cast<uint32_t>(e >> 32)), static_cast<uint32_t>(e));
    vItems.swap(items);
    vTails.swap(tails);
    bDirect = true;
    std::vector<uint64_t>().swap(vEntries);
    std::vector<uint32_t>().swap(vSlots);
    std::vector<unsigned char>().swap(vKeys);
    iDistinct = 0;
}

void GifIndexSorter::ItemKey(const Item& item, unsigned char* key) const {
    unsigned char head[16];
    PutWord(head, item.head);
    PutWord(head + 8, item.next);
    memcpy(key, head, std::min(16u, iWidth));
    if (iTail) memcpy(key + 16, vTails.data() + size_t{item.added} * iTail, iTail);
}

uint32_t GifIndexSorter::Added(size_t i, unsigned char* key) const {
    if (bDirect) {
        ItemKey(vItems[i], key);
        return vItems[i].value;
    }
    memcpy(key, KeyBytes(static_cast<uint32_t>(vEntries[i] >> 32)), iWidth);
    return static_cast<uint32_t>(vEntries[i]);
}

size_t GifIndexSorter::MemoryUsed() const {
    return vKeys.size() + vSlots.size() * sizeof(uint32_t) + vEntries.size() * sizeof(uint64_t) +
           vItems.size() * sizeof(Item) + vTails.size();
}

void GifIndexSorter::Sort() {
    if (bDirect)
        SortItems();
    else
        SortCounted();
}

// Every vector is made before any member changes: a sort that runs out of
// memory leaves the entries as they were added.
void GifIndexSorter::SortCounted() {
    struct Distinct {
        uint64_t head, next;
        uint32_t number;
    };
    std::vector<Distinct> order(iDistinct);
    for (uint32_t n = 0; n < iDistinct; ++n) order[n] = {Word(KeyBytes(n), iWidth, 0), Word(KeyBytes(n), iWidth, 8), n};
    std::sort(order.begin(), order.end(), [this](const Distinct& a, const Distinct& b) {
        if (a.head != b.head) return a.head < b.head;
        if (a.next != b.next) return a.next < b.next;
        return iTail && memcmp(KeyBytes(a.number) + 16, KeyBytes(b.number) + 16, iTail) < 0;
    });
    std::vector<uint32_t> rank(iDistinct);
    std::vector<unsigned char> keys(vKeys.size());
    for (uint32_t r = 0; r < iDistinct; ++r) {
        rank[order[r].number] = r;
        memcpy(keys.data() + size_t{r} * iWidth, KeyBytes(order[r].number), iWidth);
    }
    std::vector<Distinct>().swap(order);
    std::vector<uint64_t> sorted(vEntries.size());
    if (bAscending) {
        // Counting by key keeps the order added, which is the value order.
        std::vector<size_t> start(size_t{iDistinct} + 1, 0);
        for (uint64_t e : vEntries) ++start[rank[e >> 32] + 1];
        for (size_t r = 1; r <= iDistinct; ++r) start[r] += start[r - 1];
        for (uint64_t e : vEntries) {
            const uint32_t r = rank[e >> 32];
            sorted[start[r]++] = uint64_t{r} << 32 | static_cast<uint32_t>(e);
        }
    } else {
        for (size_t i = 0; i < vEntries.size(); ++i)
            sorted[i] = uint64_t{rank[vEntries[i] >> 32]} << 32 | static_cast<uint32_t>(vEntries[i]);
        std::sort(sorted.begin(), sorted.end());
    }
    vKeys.swap(keys);
    vEntries.swap(sorted);
    std::vector<uint32_t>().swap(vSlots);
}

// The items are sorted in place (entry i is then no longer the i-th added,
// which a sort on disk does not mind); the numbered entries are made before
// any member changes.
void GifIndexSorter::SortItems() {
    auto tail = [this](const Item& item) { return vTails.data() + size_t{item.added} * iTail; };
    auto sameKey = [&](const Item& a, const Item& b) {
        return a.head == b.head && a.next == b.next && (!iTail || memcmp(tail(a), tail(b), iTail) == 0);
    };
    auto less = [&](const Item& a, const Item& b) {
        if (a.head != b.head) return a.head < b.head;
        if (a.next != b.next) return a.next < b.next;
        if (iTail)
            if (int c = memcmp(tail(a), tail(b), iTail)) return c < 0;
        return a.value < b.value;
    };
    // By the leading eight bytes a byte at a time (bytes all items share
    // skipped), then each run of equal leading bytes by the whole order.
    const size_t n = vItems.size();
    std::unique_ptr<Item[]> spare(new Item[n ? n : 1]);
    std::vector<size_t> counts(8 * 256, 0);
    for (const Item& item : vItems)
        for (unsigned b = 0; b < 8; ++b) ++counts[b * 256 + (item.head >> (8 * b) & 0xFF)];
    Item* from = vItems.data();
    Item* to = spare.get();
    for (unsigned b = 0; b < 8 && n > 0; ++b) {
        size_t* count = counts.data() + b * 256;
        if (count[from[0].head >> (8 * b) & 0xFF] == n) continue;
        size_t start = 0;
        for (unsigned d = 0; d < 256; ++d) start += std::exchange(count[d], start);
        for (size_t i = 0; i < n; ++i) to[count[from[i].head >> (8 * b) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != vItems.data()) std::copy(from, from + n, vItems.data());
    spare.reset();
    for (size_t first = 0, end; first < n; first = end) {
        for (end = first + 1; end < n && vItems[end].head == vItems[first].head;) ++end;
        if (end - first > 1) std::sort(vItems.begin() + static_cast<std::ptrdiff_t>(first),
                                       vItems.begin() + static_cast<std::ptrdiff_t>(end), less);
    }
    // Numbered as the counted sort numbers them: keys once, in order.
    std::vector<uint64_t> entries(vItems.size());
    std::vector<unsigned char> keys;
    uint32_t distinct = 0;
    for (size_t p = 0; p < vItems.size(); ++p) {
        if (p == 0 || !sameKey(vItems[p], vItems[p - 1])) {
            keys.resize(keys.size() + iWidth);
            ItemKey(vItems[p], keys.data() + keys.size() - iWidth);
            ++distinct;
        }
        entries[p] = uint64_t{distinct - 1} << 32 | vItems[p].value;
    }
    vEntries.swap(entries);
    vKeys.swap(keys);
    iDistinct = distinct;
    bDirect = false;
    std::vector<Item>().swap(vItems);
    std::vector<unsigned char>().swap(vTails);
}
