#pragma once

// The entries of a field index sorted in memory: fixed-width keys (text cut
// or padded with zero bytes to the width), each with a record value, put in
// key order (bytes compared unsigned) and, within a key, in ascending value
// order. That is the order of the sort index on disk, which the indexer
// falls back to when the entries outgrow the memory it may use.
//
// While keys repeat, each distinct key is stored once and entries refer to it
// by number: the sort works on the distinct keys and counts the entries into
// place. Once most keys are new, entries keep their key's leading bytes as
// numbers and are sorted directly.

#include <cstddef>
#include <cstdint>
#include <vector>

class GifIndexSorter {
  public:
    explicit GifIndexSorter(unsigned keyWidth);

    // Room for about this many entries, so that adding moves nothing.
    void Reserve(size_t entries);
    // key holds the width's bytes. May throw std::bad_alloc, the entry then
    // not added.
    void Add(const unsigned char* key, uint32_t value);
    // The bytes in use (and about as many more while sorting).
    size_t MemoryUsed() const;
    size_t Count() const { return bDirect ? vItems.size() : vEntries.size(); }

    // Before Sort: entry i in the order added; key receives the width's bytes.
    uint32_t Added(size_t i, unsigned char* key) const;

    // May throw std::bad_alloc, the entries then as they were.
    void Sort();

    // After Sort: the number of distinct keys, and entry p in order, whose
    // KeyNumber rises by one from one key to the next.
    uint64_t Distinct() const { return iDistinct; }
    uint32_t KeyNumber(size_t p) const { return static_cast<uint32_t>(vEntries[p] >> 32); }
    const unsigned char* Key(size_t p) const { return KeyBytes(KeyNumber(p)); }
    uint32_t Value(size_t p) const { return static_cast<uint32_t>(vEntries[p]); }

  private:
    // An entry sorted directly: key bytes 0-7 and 8-15 as numbers, the rest
    // (of keys wider than 16) in vTails at its number in the order added.
    struct Item {
        uint64_t head, next;
        uint32_t value, added;
    };

    const unsigned char* KeyBytes(uint32_t number) const { return vKeys.data() + size_t{number} * iWidth; }
    uint64_t Hash(const unsigned char* key) const;
    void Grow();
    void AddItem(std::vector<Item>& items, std::vector<unsigned char>& tails, const unsigned char* key,
                 uint32_t value) const;
    void GoDirect();
    void ItemKey(const Item& item, unsigned char* key) const;
    void SortCounted();
    void SortItems();

    unsigned iWidth, iTail;
    uint32_t iDistinct = 0;
    size_t iReserved = 0;
    std::vector<unsigned char> vKeys;  // the distinct keys, by number
    std::vector<uint32_t> vSlots;      // open addressing: key number + 1, 0 empty
    std::vector<uint64_t> vEntries;    // key number << 32 | value
    bool bAscending = true;            // values added in ascending order
    bool bDirect = false;
    std::vector<Item> vItems;
    std::vector<unsigned char> vTails;
};
