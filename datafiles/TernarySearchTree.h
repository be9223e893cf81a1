#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>
#include <stdexcept>
#include <unordered_set>
#include <vector>

// A dictionary from NUL-terminated strings to int values, kept as a ternary
// search tree. Besides exact and prefix look-ups it finds every key within a
// few typing differences of a text (a character changed, added or left out,
// two neighbours swapped), under rules given with each search.
//
// Characters compare as signed values: in the byte instance the bytes
// 0x80-0xFF come before the end of a key (0) and before 0x01-0x7F.
// Searches do not change the tree: any number of threads may search a tree
// that is no longer being filled.

// One node of a tree. The nodes of a tree lie side by side in one block and
// name their children by their distance in bytes (0: none), so that a node
// takes 16 bytes instead of 32, a search walks within one allocation, and the
// block may move as it grows.
template <class T, class C>
struct Tstnode {
    int32_t lower;
    int32_t higher;
    union {
        int32_t middle;  // character not 0: the subtree of the next position
        T value;         // character 0: the key's value
    };
    C character;

    const Tstnode* Lower() const { return lower ? At(lower) : nullptr; }
    const Tstnode* Higher() const { return higher ? At(higher) : nullptr; }
    const Tstnode* Middle() const { return middle ? At(middle) : nullptr; }
    // The node the distance leads to.
    const Tstnode* At(int32_t distance) const
    {
        return reinterpret_cast<const Tstnode*>(reinterpret_cast<const char*>(this) + distance);
    }
};

template <class T, class C>
class TernarySearchTree {
public:
    typedef Tstnode<T, C> Node;
    typedef void (*FoundCallback)(T value, void* context);
    typedef void (*TraverseCallback)(const C* key, T value, void* context);

    // The rules of a tolerant search.
    class SearchRules {
    public:
        enum {
            NoSwap = 0x001,
            NoSpace = 0x002,
            FirstCharMustMatch = 0x004,
            ExactDiffsOnly = 0x008,
            PerWordDiffs = 0x010,
            OnlySpaceMayDiffer = 0x020,
            NoNumbers = 0x040,
            NoExactMatches = 0x080,
            Prefix = 0x100,
            NoAlpha = 0x200,
        };

        SearchRules(int flags = 0, int diffs = 0) : iFlags(flags), iDiffs(diffs), iLeadingChars(-1)
        {
            for (int& d : aiDiffsPerWord)
                d = 0;
        }

        // Copies the first count entries (at most 20) and fills the rest with
        // the last one given; count must be at least 1.
        void SetDiffsPerWord(const int* diffs, int count)
        {
            if (count < 1)
                return;
            if (count > 20)
                count = 20;
            for (int i = 0; i < 20; ++i)
                aiDiffsPerWord[i] = diffs[i < count ? i : count - 1];
        }

        bool AllowSwap() const { return !(iFlags & NoSwap); }
        bool AllowSpace() const { return !(iFlags & NoSpace); }
        bool SameFirstChars() const { return (iFlags & FirstCharMustMatch) != 0; }
        bool ExactDiffs() const { return (iFlags & ExactDiffsOnly) != 0; }
        bool DiffsPerWord() const { return (iFlags & PerWordDiffs) != 0; }
        bool OnlySpace() const { return (iFlags & OnlySpaceMayDiffer) != 0; }
        bool AllowNumbers() const { return !(iFlags & NoNumbers); }
        bool NoExact() const { return (iFlags & NoExactMatches) != 0; }
        bool NearPrefix() const { return (iFlags & Prefix) != 0; }
        bool AllowAlpha() const { return !(iFlags & NoAlpha); }

        static bool isalpha_(C c)
        {
            long v = Ord(c);
            if (sizeof(C) == 1)
                v = static_cast<unsigned char>(c);
            return (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || v > 0xC0;
        }

        bool AllowChar(C c) const
        {
            if (c == C(' '))
                return AllowSpace();
            if (OnlySpace())
                return false;
            if (c >= C('0') && c <= C('9'))
                return AllowNumbers();
            if (isalpha_(c))
                return AllowAlpha();
            return true;
        }

        bool AllowChars(const C* text) const
        {
            for (; *text; ++text)
                if (!AllowChar(*text))
                    return false;
            return true;
        }

        // The per-word entry for the length of the text's first word.
        int AllowDiffs(const C* text) const
        {
            int n = 0;
            while (text[n] && text[n] != C(' '))
                ++n;
            return aiDiffsPerWord[n < 19 ? n : 19];
        }

        static const C* strchr_(const C* text, C c)
        {
            for (; *text; ++text)
                if (*text == c)
                    return text;
            return c == 0 ? text : nullptr;
        }

        int iFlags;
        int iDiffs;  // 0: the default of one difference
        int aiDiffsPerWord[20];
        int iLeadingChars;  // -1: one with FirstCharMustMatch, else none
    };

    // A SearchRules with the callback that receives each value found.
    // What each place of a tolerant search with two or more differences (a
    // node, a position in the text and the differences left) found, in
    // order. The search reaches one place by many orders of edits; each place
    // is searched once and its values are given again in the same order when
    // it is reached again, so the caller receives exactly the values, in the
    // order, of a search that searches it every time.
    class Places {
    public:
        Places(const C* text, FoundCallback callback, void* context)
            : pText(text), pCallback(callback), pContext(context)
        {
        }
        // Every value found passes through here.
        static void Found(T value, void* context)
        {
            Places* p = static_cast<Places*>(context);
            p->aFound.push_back(value);
            p->pCallback(value, p->pContext);
        }
        template <class Search>
        void Visit(const Node* node, const C* text, int d, Search search)
        {
            const uint64_t at = static_cast<uint64_t>(text - pText);
            const uint64_t address = reinterpret_cast<uintptr_t>(node);
            if (at > 0xFF || d < 1 || d > 0x7F || (address >> 48) != 0 || aFound.size() >= 0xFFFFFFFFu) {
                search();  // a place the key cannot hold
                return;
            }
            const uint64_t key = address | (at << 48) | (static_cast<uint64_t>(d) << 56);
            if (const Entry* e = Find(key)) {
                const uint32_t from = e->from, to = e->to;
                for (uint32_t i = from; i < to; ++i)
                    Found(aFound[i], this);
                return;
            }
            const uint32_t from = static_cast<uint32_t>(aFound.size());
            search();
            Add(Entry{key, from, static_cast<uint32_t>(aFound.size())});
        }

    private:
        struct Entry {
            uint64_t key;  // 0: a free slot
            uint32_t from, to;
        };
        size_t Slot(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> iShift); }
        const Entry* Find(uint64_t key) const
        {
            if (aEntries.empty())
                return nullptr;
            for (size_t i = Slot(key);; i = (i + 1) & (aEntries.size() - 1)) {
                if (aEntries[i].key == key)
                    return &aEntries[i];
                if (aEntries[i].key == 0)
                    return nullptr;
            }
        }
        // Open addressing, at most half full.
        void Add(const Entry& entry)
        {
            if ((iCount + 1) * 2 > aEntries.size()) {
                std::vector<Entry> old;
                old.swap(aEntries);
                aEntries.assign(old.empty() ? 1024 : old.size() * 2, Entry{0, 0, 0});
                iShift = 64;
                for (size_t n = aEntries.size(); n > 1; n >>= 1)
                    --iShift;
                iCount = 0;
                for (const Entry& e : old)
                    if (e.key)
                        Add(e);
            }
            size_t i = Slot(entry.key);
            while (aEntries[i].key != 0 && aEntries[i].key != entry.key)
                i = (i + 1) & (aEntries.size() - 1);
            if (aEntries[i].key == 0)
                ++iCount;
            aEntries[i] = entry;
        }

        const C* pText;
        FoundCallback pCallback;
        void* pContext;
        std::vector<T> aFound;
        std::vector<Entry> aEntries;
        size_t iCount = 0;
        int iShift = 64;
    };

    class SearchAndFindRules : public SearchRules {
    public:
        SearchAndFindRules(const SearchRules& rules, FoundCallback callback, void* context)
            : SearchRules(rules), pCallback(callback), pContext(context)
        {
        }
        void Found(T value) const { pCallback(value, pContext); }

        FoundCallback pCallback;
        void* pContext;
        Places* pPlaces = nullptr;  // searches with two or more differences
    };

    // Collects results into the caller's array.
    class FixedArray {
    public:
        FixedArray(T* array, int capacity, bool unique)
            : pArray(array), iCapacity(capacity), iCount(0), bUnique(unique)
        {
        }
        static void Add(T value, void* context)
        {
            FixedArray* a = static_cast<FixedArray*>(context);
            if (a->iCount >= a->iCapacity)
                return;
            if (a->bUnique) {
                // A few values are compared one by one; past them a set is
                // kept, so that a search of hundreds of keys is not quadratic.
                if (a->iCount < kScanned) {
                    for (int i = 0; i < a->iCount; ++i)
                        if (a->pArray[i] == value)
                            return;
                    if (a->iCount + 1 == kScanned)
                        a->oSeen.insert(a->pArray, a->pArray + a->iCount);
                }
                if (a->iCount + 1 >= kScanned && !a->oSeen.insert(value).second)
                    return;
            }
            a->pArray[a->iCount++] = value;
        }
        int Count() const { return iCount; }

        static constexpr int kScanned = 64;
        T* pArray;
        int iCapacity;
        int iCount;
        bool bUnique;
        std::unordered_set<T> oSeen;  // the values, once there are kScanned
    };

    TernarySearchTree() : iNodes(0), iKeys(0), iPoolCapacity(0), iChanges(0) {}
    ~TernarySearchTree() = default;
    TernarySearchTree(const TernarySearchTree&) = delete;
    TernarySearchTree& operator=(const TernarySearchTree&) = delete;

    void Cleanup()
    {
        std::vector<Node>().swap(vNodes);
        pRoot = nullptr;
        for (int32_t& f : aFirst)
            f = 0;
        iNodes = 0;
        iKeys = 0;
        iPoolCapacity = 0;
        ++iChanges;
    }

    // Replaces the tree by an empty one with room for n nodes and no more;
    // false when the room cannot be allocated.
    bool PreAllocatedNodes(unsigned n)
    {
        Cleanup();
        if (n == 0)
            return true;
        if (n > static_cast<unsigned>(kMostNodes))
            return false;
        try {
            vNodes.reserve(n);
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
        iPoolCapacity = n;
        return true;
    }

    // Stores the value for the key; *previous receives the value the key had,
    // 0 when it is new. False when the pool ran out before the key was stored.
    bool Insert(const C* key, T value, T* previous = nullptr)
    {
        ++iChanges;
        int before = iNodes;
        T old = value;
        bool stored = Insert_(key, old);
        if (iNodes > before)
            ++iKeys;
        if (previous)
            *previous = stored ? old : T();
        return stored;
    }

    bool Search(const C* key, T& value) const
    {
        // The key's characters, then its end among the nodes that follow them.
        const Node* end = FindSibling(Descend_(Root(), key, strlen_(key)), C(0));
        if (!end)
            return false;
        value = end->value;
        return true;
    }

    // A place in the tree after the first characters of some keys, for a
    // caller that builds a text piece by piece: it walks each piece once and
    // learns after each one whether any key still begins with the text.
    class Cursor {
    public:
        // False once no key begins with the characters walked.
        bool Live() const { return pNode != nullptr; }

    private:
        friend class TernarySearchTree;
        const Node* pNode = nullptr;
    };

    // The cursor before the first character.
    Cursor Start() const
    {
        Cursor c;
        c.pNode = Root();
        return c;
    }

    // Walks n characters (which must not be 0); false when no key begins
    // with the text walked so far.
    bool Advance(Cursor& cursor, const C* text, size_t n) const
    {
        cursor.pNode = Descend_(cursor.pNode, text, n);
        return cursor.pNode != nullptr;
    }

    // The value of the key that is exactly the text walked, if it is one.
    bool ValueAt(const Cursor& cursor, T& value) const
    {
        const Node* end = FindSibling(cursor.pNode, C(0));
        if (!end)
            return false;
        value = end->value;
        return true;
    }

    // Values of all keys that begin with the prefix, unique, in tree order.
    int SearchBeginWith(const C* prefix, T* array, int capacity) const
    {
        FixedArray results(array, capacity, true);
        const Node* start = Descend_(Root(), prefix, strlen_(prefix));
        if (start)
            TraverseUntilFull_(start, results);
        return results.Count();
    }

    // Values of the keys found by the tolerant search, unique, in the order found.
    int NearSearch(const C* text, T* array, int capacity, const SearchRules& rules) const
    {
        FixedArray results(array, capacity, true);
        NearSearch(text, &FixedArray::Add, &results, rules);
        return results.Count();
    }

    // Calls the callback with the value of every key found, once per way in
    // which it is reached.
    void NearSearch(const C* text, FoundCallback callback, void* context, const SearchRules& rules) const
    {
        SearchAndFindRules r(rules, callback, context);
        const Node* start = Root();
        int n = rules.iLeadingChars;
        if (n < 0)
            n = rules.SameFirstChars() ? 1 : 0;
        if (n > 0) {
            size_t len = strlen_(text);
            if (len < static_cast<size_t>(n))
                return;
            start = Descend_(Root(), text, static_cast<size_t>(n));
            if (!start)
                return;
            text += n;
        }
        if (rules.iDiffs >= 2) {
            Places places(text, callback, context);
            SearchAndFindRules remembered(rules, &Places::Found, &places);
            remembered.pPlaces = &places;
            NearSearch2_(remembered, start, text, rules.iDiffs);
        } else if (rules.iDiffs != 0) {
            NearSearch2_(r, start, text, rules.iDiffs);
        } else if (rules.DiffsPerWord()) {
            std::vector<C> copy;
            for (const C* p = text; *p; ++p)
                if (!(*p == C(' ') && p[1] == C(' ')))
                    copy.push_back(*p);
            copy.push_back(0);
            NearSearch3_(r, start, copy.data(), r.AllowDiffs(copy.data()));
        } else {
            NearSearch_(r, start, text);
        }
    }

    // Every key in tree order, keys built up to 255 characters.
    void Traverse2(TraverseCallback callback, void* context) const
    {
        C key[256];
        Traverse2_(Root(), key, 0, callback, context);
    }

    // True with the key's value and exact = true when the key is present;
    // otherwise, for a non-empty tree, true with the value of a neighbouring key.
    bool SearchNearest(const C* key, T& value, bool& exact) const
    {
        exact = false;
        return SearchNearest_(Root(), key, value, exact);
    }

    int ElementCount() const { return iKeys; }
    int NodeCount() const { return iNodes; }
    // Counts every change of the keys or values (insertions, emptying), so
    // that what a caller derived from the tree can tell that it is out of date.
    unsigned Changes() const { return iChanges; }

    static size_t strlen_(const C* s)
    {
        size_t n = 0;
        while (s[n])
            ++n;
        return n;
    }
    static C* strncpy_(C* dest, const C* src, size_t n)
    {
        size_t i = 0;
        for (; i < n && src[i]; ++i)
            dest[i] = src[i];
        for (; i < n; ++i)
            dest[i] = 0;
        return dest;
    }
    static void Swap(int& a, int& b)
    {
        int t = a;
        a = b;
        b = t;
    }

private:
    static long Ord(C c)
    {
        if (sizeof(C) == 1)
            return static_cast<signed char>(c);
        return static_cast<long>(static_cast<int32_t>(c));
    }

    // The most nodes a tree holds: children are named by 32-bit distances.
    static constexpr int kMostNodes = static_cast<int>(0x7FFFFFFF / sizeof(Node));

    const Node* Root() const { return pRoot; }

    // Appends a node; false when the room given ran out or memory did.
    bool NewNode(C c)
    {
        if (iPoolCapacity ? static_cast<unsigned>(iNodes) >= iPoolCapacity : iNodes >= kMostNodes)
            return false;
        Node node;
        node.lower = node.higher = 0;
        node.middle = 0;
        node.character = c;
        if (c == 0)
            node.value = T();
        try {
            vNodes.push_back(node);
        } catch (const std::bad_alloc&) {
            return false;
        }
        ++iNodes;
        pRoot = vNodes.data();
        return true;
    }

    // Enters a node of the first position in the table of them.
    void NoteFirst(size_t index)
    {
        const int slot = FirstSlot(vNodes[index].character);
        if (slot >= 0)
            aFirst[slot] = static_cast<int32_t>(index * sizeof(Node)) + 1;
    }

    // Inserts the key; value holds the new value on entry and the old value
    // (0 for a new key) on return. False when the room ran out.
    bool Insert_(const C* key, T& value)
    {
        bool created = false;
        if (vNodes.empty()) {
            if (!NewNode(*key))
                return false;
            NoteFirst(0);
            created = true;
        }
        // Nodes are named by index while the block may grow.
        size_t at = 0;
        bool first = true;  // among the first position's nodes
        for (;;) {
            long c = Ord(*key), nc = Ord(vNodes[at].character);
            int32_t Node::*link;
            if (c < nc) {
                link = &Node::lower;
            } else if (c > nc) {
                link = &Node::higher;
            } else if (c != 0) {
                ++key;
                link = &Node::middle;
                first = false;
            } else {
                Node& node = vNodes[at];
                if (created) {
                    node.value = value;
                    value = T();
                } else {
                    T old = node.value;
                    node.value = value;
                    value = old;
                }
                return true;
            }
            const int32_t distance = vNodes[at].*link;
            if (distance) {
                at = static_cast<size_t>(static_cast<ptrdiff_t>(at) + distance / static_cast<ptrdiff_t>(sizeof(Node)));
                created = false;
                continue;
            }
            if (!NewNode(*key))
                return false;
            const size_t child = vNodes.size() - 1;
            vNodes[at].*link = static_cast<int32_t>((child - at) * sizeof(Node));
            if (first)
                NoteFirst(child);
            at = child;
            created = true;
        }
    }

    // The first n characters of the text (none of them 0) as the prefix.
    static const Node* SearchPrefixN_(const Node* node, const C* text, size_t n)
    {
        if (!node)
            return nullptr;
        for (size_t i = 0; i < n;) {
            long c = Ord(text[i]), nc = Ord(node->character);
            int32_t next;
            if (c < nc) {
                next = node->lower;
            } else if (c > nc) {
                next = node->higher;
            } else {
                ++i;
                next = node->middle;
            }
            if (!next)
                return nullptr;
            node = node->At(next);
        }
        return node;
    }

    // The place of a character below 256 in the table of the first
    // position's nodes; -1 for other characters.
    static int FirstSlot(C c)
    {
        if (sizeof(C) == 1)
            return static_cast<unsigned char>(c);
        const long v = Ord(c);
        return v >= 0 && v < 256 ? static_cast<int>(v) : -1;
    }

    // SearchPrefixN_, with the first position's node of a character below
    // 256 taken from the table instead of walking the first position's
    // siblings, the most of any position.
    const Node* Descend_(const Node* node, const C* text, size_t n) const
    {
        if (n == 0 || !node || node != pRoot)
            return SearchPrefixN_(node, text, n);
        const int slot = FirstSlot(text[0]);
        if (slot < 0)
            return SearchPrefixN_(node, text, n);
        const int32_t first = aFirst[slot];
        if (first == 0)
            return nullptr;
        const Node* found = pRoot->At(first - 1);
        if (!found->middle)
            return nullptr;
        return SearchPrefixN_(found->At(found->middle), text + 1, n - 1);
    }

    static void Traverse_(const Node* node, FoundCallback callback, void* context)
    {
        while (node) {
            Traverse_(node->Lower(), callback, context);
            if (node->character == 0)
                callback(node->value, context);
            else
                Traverse_(node->Middle(), callback, context);
            node = node->Higher();
        }
    }

    // Traverse_ into a fixed array, stopping once it is full: a short prefix
    // of a large tree has many more keys than the caller takes.
    static bool TraverseUntilFull_(const Node* node, FixedArray& results)
    {
        while (node) {
            if (!TraverseUntilFull_(node->Lower(), results))
                return false;
            if (node->character == 0) {
                FixedArray::Add(node->value, &results);
                if (results.Count() >= results.iCapacity)
                    return false;
            } else if (!TraverseUntilFull_(node->Middle(), results)) {
                return false;
            }
            node = node->Higher();
        }
        return true;
    }

    static void Traverse2_(const Node* node, C* key, int depth, TraverseCallback callback, void* context)
    {
        while (node) {
            Traverse2_(node->Lower(), key, depth, callback, context);
            if (node->character == 0) {
                key[depth < 255 ? depth : 255] = 0;
                callback(key, node->value, context);
            } else {
                if (depth < 255)
                    key[depth] = node->character;
                Traverse2_(node->Middle(), key, depth + 1, callback, context);
            }
            node = node->Higher();
        }
    }

    // Exact walk with rules: a text used up under prefix search reports every
    // key below.
    static void Search_(const SearchAndFindRules& r, const Node* node, const C* text)
    {
        while (node) {
            if (*text == 0 && r.NearPrefix()) {
                Traverse_(node, r.pCallback, r.pContext);
                return;
            }
            long c = Ord(*text), nc = Ord(node->character);
            if (c < nc) {
                node = node->Lower();
            } else if (c > nc) {
                node = node->Higher();
            } else {
                if (c == 0) {
                    r.Found(node->value);
                    return;
                }
                ++text;
                node = node->Middle();
            }
        }
    }

    // The sibling at this position whose character is the text's first, or null.
    static const Node* FindSibling(const Node* node, C c)
    {
        if (!node)
            return nullptr;
        long v = Ord(c);
        for (;;) {
            long nc = Ord(node->character);
            int32_t next;
            if (v < nc)
                next = node->lower;
            else if (v > nc)
                next = node->higher;
            else
                return node;
            if (!next)
                return nullptr;
            node = node->At(next);
        }
    }

    static bool SwapApplies(const SearchAndFindRules& r, const Node* node, const C* text)
    {
        return r.AllowSwap() && *text && node->character == text[1] && r.AllowChar(text[1]);
    }

    static void ContinueSearchWithSwap_(const SearchAndFindRules& r, const Node* node, const C* text)
    {
        const Node* found = FindSibling(node, text[0]);
        if (found)
            Search_(r, found->Middle(), text + 2);
    }

    static void ContinueSearchWithSwap2_(const SearchAndFindRules& r, const Node* node, const C* text, int d)
    {
        const Node* found = FindSibling(node, text[0]);
        if (found)
            NearSearch2_(r, found->Middle(), text + 2, d);
    }

    static void ContinueSearchWithSwap3_(const SearchAndFindRules& r, const Node* node, const C* text, int d)
    {
        const Node* found = FindSibling(node, text[0]);
        if (found)
            NearSearch3_(r, found->Middle(), text + 2, d);
    }

    static int EffectiveDiffs(const SearchAndFindRules& r) { return r.iDiffs == 0 ? 1 : r.iDiffs; }

    // One difference left.
    static void NearSearch_(const SearchAndFindRules& r, const Node* node, const C* text)
    {
        if (!node)
            return;
        if (*text == 0 && r.NearPrefix()) {
            if (r.ExactDiffs())
                return;
            if (r.NoExact() && EffectiveDiffs(r) == 1)
                return;
            Traverse_(node, r.pCallback, r.pContext);
            return;
        }
        for (; node; node = node->Higher()) {
            NearSearch_(r, node->Lower(), text);
            C nc = node->character;
            if (nc == 0) {
                size_t left = strlen_(text);
                if (r.ExactDiffs() || r.NoExact()) {
                    if (left == 1 && r.AllowChar(text[0]))
                        r.Found(node->value);
                } else if (left == 0 || (left == 1 && r.AllowChar(text[0]))) {
                    r.Found(node->value);
                }
            } else if (nc == *text) {
                NearSearch_(r, node->Middle(), text + 1);
            } else {
                if (*text && r.AllowChar(*text))
                    Search_(r, node, text + 1);
                if (r.AllowChar(nc))
                    Search_(r, node->Middle(), text);
                if (SwapApplies(r, node, text))
                    ContinueSearchWithSwap_(r, node->Middle(), text);
                if (*text && r.AllowChar(*text) && r.AllowChar(nc))
                    Search_(r, node->Middle(), text + 1);
            }
        }
    }

    // d differences left.
    static void NearSearch2_(const SearchAndFindRules& r, const Node* node, const C* text, int d)
    {
        if (d <= 0) {
            Search_(r, node, text);
            return;
        }
        if (d == 1) {
            NearSearch_(r, node, text);
            return;
        }
        if (!node)
            return;
        if (r.pPlaces)
            r.pPlaces->Visit(node, text, d, [&] { NearSearchMany_(r, node, text, d); });
        else
            NearSearchMany_(r, node, text, d);
    }

    static void NearSearchMany_(const SearchAndFindRules& r, const Node* node, const C* text, int d)
    {
        if (*text == 0 && r.NearPrefix()) {
            if (r.ExactDiffs())
                return;
            if (r.NoExact() && d == EffectiveDiffs(r))
                return;
            Traverse_(node, r.pCallback, r.pContext);
            return;
        }
        for (; node; node = node->Higher()) {
            NearSearch2_(r, node->Lower(), text, d);
            C nc = node->character;
            if (nc == 0) {
                size_t left = strlen_(text);
                bool ok;
                if (r.ExactDiffs())
                    ok = left == static_cast<size_t>(d);
                else if (r.NoExact())
                    // Bounded by d as well: a key that is a short prefix of the
                    // text differs from it by more than d characters.
                    ok = left > 0 && left <= static_cast<size_t>(d);
                else
                    ok = left <= static_cast<size_t>(d);
                if (ok && r.AllowChars(text))
                    r.Found(node->value);
            } else if (nc == *text) {
                NearSearch2_(r, node->Middle(), text + 1, d);
            } else {
                if (*text && r.AllowChar(*text))
                    NearSearch2_(r, node, text + 1, d - 1);
                if (r.AllowChar(nc))
                    NearSearch2_(r, node->Middle(), text, d - 1);
                if (SwapApplies(r, node, text))
                    ContinueSearchWithSwap2_(r, node->Middle(), text, d - 1);
                if (*text && r.AllowChar(*text) && r.AllowChar(nc))
                    NearSearch2_(r, node->Middle(), text + 1, d - 1);
            }
        }
    }

    // Differences counted per word: d left for the current word.
    static void NearSearch3_(const SearchAndFindRules& r, const Node* node, const C* text, int d)
    {
        if (d < 0 || !node)
            return;
        if (*text == 0 && r.NearPrefix()) {
            Traverse_(node, r.pCallback, r.pContext);
            return;
        }
        const bool blank = *text == C(' ');
        if (d == 0 && !blank) {
            // No difference left in this word: only the sibling of the text's
            // character (the key's end at the text's end) leads on, so it is
            // found by descent instead of trying every sibling.
            const Node* same = FindSibling(node, *text);
            if (!same)
                return;
            if (*text == 0) {
                if (r.AllowChars(text))
                    r.Found(same->value);
                return;
            }
            NearSearch3_(r, same->Middle(), text + 1, 0);
            return;
        }
        const int f = blank ? r.AllowDiffs(text + 1) : d;
        const int c = blank ? 0 : 1;
        for (; node; node = node->Higher()) {
            NearSearch3_(r, node->Lower(), text, d);
            C nc = node->character;
            if (nc == 0) {
                if (strlen_(text) <= static_cast<size_t>(d) && r.AllowChars(text))
                    r.Found(node->value);
            } else if (nc == *text) {
                NearSearch3_(r, node->Middle(), text + 1, f);
            } else {
                if (*text && r.AllowChar(*text))
                    NearSearch3_(r, node, text + 1, f - c);
                if (r.AllowChar(nc))
                    NearSearch3_(r, node->Middle(), text, d - 1);
                if (SwapApplies(r, node, text))
                    ContinueSearchWithSwap3_(r, node->Middle(), text, f - c);
                if (*text && r.AllowChar(*text) && r.AllowChar(nc))
                    NearSearch3_(r, node->Middle(), text + 1, f - c);
            }
        }
    }

    static bool FindFirst_(const Node* node, T& value)
    {
        while (node) {
            if (node->Lower()) {
                node = node->Lower();
            } else if (node->character == 0) {
                value = node->value;
                return true;
            } else {
                node = node->Middle();
            }
        }
        return false;
    }

    static bool FindLast_(const Node* node, T& value)
    {
        while (node) {
            if (node->Higher()) {
                node = node->Higher();
            } else if (node->character == 0) {
                value = node->value;
                return true;
            } else {
                node = node->Middle();
            }
        }
        return false;
    }

    static bool SearchNearest_(const Node* node, const C* key, T& value, bool& exact)
    {
        while (node) {
            long c = Ord(*key), nc = Ord(node->character);
            if (c < nc) {
                if (!node->Lower())
                    return FindFirst_(node, value);
                node = node->Lower();
            } else if (c > nc) {
                if (!node->Higher())
                    return FindLast_(node, value);
                node = node->Higher();
            } else {
                if (c == 0) {
                    value = node->value;
                    exact = true;
                    return true;
                }
                ++key;
                node = node->Middle();
            }
        }
        return false;
    }

    std::vector<Node> vNodes;  // the root first
    const Node* pRoot = nullptr;  // the block's start while it holds a node
    // The first position's node of each character below 256: its distance in
    // bytes from the root plus one; 0 for none.
    int32_t aFirst[256] = {};
    int iNodes;
    int iKeys;
    unsigned iPoolCapacity;  // 0: no bound but kMostNodes
    unsigned iChanges;
};
