#include "datafiles/TernarySearchTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef TernarySearchTree<int, char> Tree;
typedef TernarySearchTree<int, wchar_t> WideTree;

const char* kKeys[] = {"CAT", "CUT", "COAT", "ACT", "CA", "CATS", "C4T"};

void Fill(Tree& tree, int count)
{
    for (int i = 0; i < count; ++i)
        tree.Insert(kKeys[i], i + 1);
}

std::vector<int> Near(const Tree& tree, const char* text, const Tree::SearchRules& rules)
{
    int values[64];
    int n = tree.NearSearch(text, values, 64, rules);
    std::vector<int> v(values, values + n);
    std::sort(v.begin(), v.end());
    return v;
}

// A tolerant search with its rules and the values it finds.
struct NearCase {
    int flags;
    int diffs;
    const char* text;
    std::vector<int> expected;
};

}  // namespace

TEST(TernarySearchTree, InsertSearchAndReplace)
{
    Tree tree;
    Fill(tree, 6);
    EXPECT_EQ(tree.ElementCount(), 6);
    int value = 0;
    EXPECT_TRUE(tree.Search("COAT", value));
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(tree.Search("CO", value));
    EXPECT_FALSE(tree.Search("", value));

    int previous = -1;
    EXPECT_TRUE(tree.Insert("CAT", 99, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(tree.ElementCount(), 6);
    EXPECT_TRUE(tree.Search("CAT", value));
    EXPECT_EQ(value, 99);
    EXPECT_TRUE(tree.Insert("DOG", 7, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(tree.ElementCount(), 7);

    // The empty key is a key like any other.
    EXPECT_TRUE(tree.Insert("", 42));
    EXPECT_TRUE(tree.Search("", value));
    EXPECT_EQ(value, 42);
}

TEST(TernarySearchTree, ToleranceTable)
{
    Tree tree;
    Fill(tree, 7);  // with C4T = 7
    const NearCase cases[] = {
        // exact, changed, left-out, swapped, extra and missing trailing character
        {0x040, 0, "CAT", {1, 2, 3, 4, 5, 6}},
        {0x008 | 0x040, 0, "CAT", {2, 3, 4, 5, 6}},
        {0x080 | 0x040, 0, "CAT", {2, 3, 4, 5, 6}},
        {0x004 | 0x040, 0, "CAT", {1, 2, 3, 5, 6}},  // first character must match: no ACT
        {0x001 | 0x040, 0, "CAT", {1, 2, 3, 5, 6}},  // no swaps: no ACT
        {0, 0, "CAT", {1, 2, 3, 4, 5, 6, 7}},        // C4T differs by a digit
        {0x200, 0, "CAT", {1}},                      // letters may not differ
        {0x200, 0, "CAT4", {1}},                     // ...but a digit may
        {0x200 | 0x040, 0, "CAT4", {}},
        // Prefix: CA, CAT, CATS begin with CA; the others through one difference.
        {0x100, 0, "CA", {1, 2, 3, 4, 5, 6, 7}},
        {0x100 | 0x004, 0, "CAT", {1, 2, 3, 5, 6, 7}},
        {0, 2, "CAT", {1, 2, 3, 4, 5, 6, 7}},
        {0, 0, "DOG", {}},
    };
    for (const NearCase& c : cases) {
        Tree::SearchRules rules(c.flags, c.diffs);
        EXPECT_EQ(Near(tree, c.text, rules), c.expected) << std::hex << c.flags << " " << c.text;
    }
}

TEST(TernarySearchTree, NoExactWithTwoDifferencesStaysWithinTheCount)
{
    Tree tree;
    tree.Insert("CA", 1);
    tree.Insert("CATXYZ", 2);
    tree.Insert("CAB", 3);
    Tree::SearchRules rules(0x080, 2);
    // CA is five characters short of CATXYZ: never a match with two differences.
    EXPECT_EQ(Near(tree, "CATXYZ", rules), std::vector<int>{});
    EXPECT_EQ(Near(tree, "CATX", rules), (std::vector<int>{1, 2, 3}));
}

// Searches with two or more differences remember what each place of the
// tree found; the values must still come unique and in the order of the
// plain walk (callers keep the first ones up to their capacity).
TEST(TernarySearchTree, SearchesWithSeveralDifferencesKeepTheWalkOrder)
{
    Tree tree;
    const char* stems[] = {"CAR", "CART", "CAT", "COAT", "CUT", "SCAT", "CAST", "COST", "CASTLE", "CATTLE", "ACT", "TACT"};
    const char* ends[] = {"", "S", "ER", "ING"};
    std::vector<std::string> keys;
    for (const char* stem : stems)
        for (const char* end : ends)
            keys.push_back(std::string(stem) + end);
    for (size_t i = 0; i < keys.size(); ++i)
        tree.Insert(keys[(i * 29) % keys.size()].c_str(), static_cast<int>(i) + 1);
    const NearCase cases[] = {
        {0x000, 2, "CATS", {14, 9, 6, 1, 25, 46, 41, 21, 26, 30, 3, 38, 13, 18, 2, 45, 33, 5, 10, 34}},
        {0x000, 3, "CASTER", {19, 1, 11, 3, 31, 35, 41, 46, 21, 26, 25, 40, 30, 17, 27, 22, 37, 47, 42, 43, 23, 7, 45, 2, 39, 15}},
        {0x100, 2, "CAS", {9,  19, 24, 14, 1,  11, 16, 6,  21, 31, 36, 26, 25, 35, 40, 17, 27, 32, 22, 30, 41, 3, 8, 46,
                           37, 47, 4,  42, 13, 23, 28, 18, 45, 7,  12, 2,  33, 43, 48, 38, 5,  15, 20, 10, 29, 39, 44, 34}},
        {0x080, 2, "COAST", {41, 21, 30, 46, 45, 25, 18, 13, 2}},
        {0x008, 2, "CARTING", {24, 16, 36, 40, 8, 48, 28, 12, 20, 44}},
        {0x004, 3, "SCATTER", {5, 15, 20, 10}},
        {0x001, 2, "TCAS", {14, 6, 1, 25, 46, 41, 10, 5, 34}},
    };
    for (const NearCase& c : cases) {
        int values[200];
        const int n = tree.NearSearch(c.text, values, 200, Tree::SearchRules(c.flags, c.diffs));
        EXPECT_EQ(std::vector<int>(values, values + n), c.expected) << std::hex << c.flags << " " << c.text;
        // A smaller capacity keeps the first of them.
        const int three = tree.NearSearch(c.text, values, 3, Tree::SearchRules(c.flags, c.diffs));
        EXPECT_EQ(std::vector<int>(values, values + three),
                  std::vector<int>(c.expected.begin(), c.expected.begin() + std::min<size_t>(3, c.expected.size())));
    }
}

TEST(TernarySearchTree, PerWordDifferences)
{
    Tree tree;
    tree.Insert("MAIN STREET", 1);
    tree.Insert("MAIN STRAAT", 2);
    tree.Insert("MAXN STREET", 3);
    tree.Insert("MAIN STREETS", 4);
    Tree::SearchRules rules(0x010);
    const int perWord[] = {0, 0, 0, 0, 0, 1, 1, 1, 2};
    rules.SetDiffsPerWord(perWord, 9);
    EXPECT_EQ(rules.aiDiffsPerWord[8], 2);
    EXPECT_EQ(rules.aiDiffsPerWord[19], 2);
    // Words of four characters allow none: MAXN is out; STREET (6) allows one.
    EXPECT_EQ(Near(tree, "MAIN  STREET", rules), (std::vector<int>{1, 4}));
    EXPECT_EQ(Near(tree, "MAIN STRAET", rules), (std::vector<int>{1, 2}));
}

// Per word, a word allowed no difference is followed exactly among many
// siblings; the next word still has its own; values come in the order found.
TEST(TernarySearchTree, PerWordDifferencesExactWords)
{
    Tree tree;
    const char* keys[] = {"OAK HILL", "OAT HILL", "OAK HALL", "OAK HILLS", "OK HILL", "BOAK HILL", "OAKHILL",
                          "OAK HIL", "OAK", "OAKS", "OAK HILL RD", "OAK HILX", "OAR", "OAB", "OAZ"};
    int value = 0;
    for (const char* key : keys)
        tree.Insert(key, ++value);
    Tree::SearchRules rules(Tree::SearchRules::PerWordDiffs);
    const int perWord[] = {0, 0, 0, 0, 1};  // words of 4 letters or more: one difference
    rules.SetDiffsPerWord(perWord, 5);
    struct Case {
        const char* text;
        std::vector<int> found;
    } cases[] = {
        {"OAK HILL", {3, 8, 1, 4, 12, 7}},
        {"OAK  HILL", {3, 8, 1, 4, 12, 7}},
        {"OAT HILL", {2}},
        {"OAK", {9}},
        {"OAKS", {9, 10}},
        {"OAK HILLS", {1, 4, 7}},
        {"OAJ", {}},
        {"OA", {}},
    };
    for (const Case& c : cases) {
        int values[64];
        const int n = tree.NearSearch(c.text, values, 64, rules);
        EXPECT_EQ(std::vector<int>(values, values + n), c.found) << c.text;
    }
}

TEST(TernarySearchTree, PrefixSearchAndTraversalOrder)
{
    Tree tree;
    tree.Insert("AB", 1);
    tree.Insert("AB\xC3", 2);
    tree.Insert("ABC", 3);
    tree.Insert("B", 4);
    int values[8];
    int n = tree.SearchBeginWith("AB", values, 8);
    ASSERT_EQ(n, 3);
    // Signed characters: the byte above 0x7F first, then the end of AB, then C.
    EXPECT_EQ(values[0], 2);
    EXPECT_EQ(values[1], 1);
    EXPECT_EQ(values[2], 3);
    EXPECT_EQ(tree.SearchBeginWith("", values, 8), 4);
    EXPECT_EQ(tree.SearchBeginWith("X", values, 8), 0);
    EXPECT_EQ(tree.SearchBeginWith("AB", values, 2), 2);

    std::vector<std::string> keys;
    tree.Traverse2([](const char* key, int, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(key); },
                   &keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"AB\xC3", "AB", "ABC", "B"}));
}

// Many keys under one prefix, with values shared by several keys: the
// search gives each value once, in tree order, and stops at the capacity.
TEST(TernarySearchTree, PrefixSearchOfManyKeysKeepsFirstOfEachValue)
{
    Tree tree;
    for (int i = 0; i < 400; ++i)
        tree.Insert(("K" + std::to_string(i * 7919 % 1000)).c_str(), i % 150 + 1);
    std::vector<int> inOrder;
    tree.Traverse2([](const char*, int v, void* ctx) { static_cast<std::vector<int>*>(ctx)->push_back(v); },
                   &inOrder);
    std::vector<int> unique;
    for (int v : inOrder)
        if (std::find(unique.begin(), unique.end(), v) == unique.end())
            unique.push_back(v);
    ASSERT_EQ(unique.size(), 150u);
    for (const int capacity : {1, 63, 64, 65, 149, 150, 500}) {
        std::vector<int> values(static_cast<size_t>(capacity));
        const int n = tree.SearchBeginWith("K", values.data(), capacity);
        const size_t want = std::min<size_t>(static_cast<size_t>(capacity), unique.size());
        ASSERT_EQ(static_cast<size_t>(n), want) << capacity;
        EXPECT_TRUE(std::equal(values.begin(), values.begin() + n, unique.begin())) << capacity;
    }
}

TEST(TernarySearchTree, PoolTooSmallLeavesLaterKeysOut)
{
    Tree tree;
    ASSERT_TRUE(tree.PreAllocatedNodes(4));  // CAT needs exactly four nodes
    EXPECT_TRUE(tree.Insert("CAT", 1));
    EXPECT_FALSE(tree.Insert("DOG", 2));
    int value = 0;
    EXPECT_TRUE(tree.Search("CAT", value));
    EXPECT_FALSE(tree.Search("DOG", value));
    EXPECT_EQ(tree.NodeCount(), 4);
    tree.Cleanup();
    EXPECT_TRUE(tree.Insert("DOG", 2));
    EXPECT_TRUE(tree.Search("DOG", value));
}

TEST(TernarySearchTree, WideSearchNearest)
{
    WideTree tree;
    tree.Insert(L"B", 2);
    tree.Insert(L"D", 4);
    struct Case {
        const wchar_t* key;
        int value;
        bool exact;
    } cases[] = {{L"C", 4, false}, {L"E", 4, false}, {L"A", 2, false}, {L"BA", 2, false}, {L"D", 4, true}};
    for (const Case& c : cases) {
        int value = 0;
        bool exact = true;
        EXPECT_TRUE(tree.SearchNearest(c.key, value, exact));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(exact, c.exact);
    }
    EXPECT_EQ(tree.ElementCount(), 2);
    WideTree empty;
    int value;
    bool exact;
    EXPECT_FALSE(empty.SearchNearest(L"A", value, exact));

    // Wide letters above 0xC0 are letters for the rules.
    tree.Insert(L"\u00E9T\u00C9", 9);
    WideTree::SearchRules noAlpha(0x200);
    int values[4];
    EXPECT_EQ(tree.NearSearch(L"ET\u00C9", values, 4, noAlpha), 0);
    WideTree::SearchRules any;
    EXPECT_EQ(tree.NearSearch(L"ET\u00C9", values, 4, any), 1);
}

TEST(TernarySearchTree, ManyThreadsSearchOneTree)
{
    Tree tree;
    std::vector<std::string> words;
    for (int i = 0; i < 2000; ++i)
        words.push_back("W" + std::to_string(i * 7919 % 100000));
    for (size_t i = 0; i < words.size(); ++i)
        tree.Insert(words[i].c_str(), static_cast<int>(i) + 1);
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = t; i < words.size(); i += 8) {
                int value = 0;
                if (!tree.Search(words[i].c_str(), value) || value != static_cast<int>(i) + 1)
                    ++failures[t];
                int values[16];
                Tree::SearchRules rules;
                int n = tree.NearSearch(words[i].c_str(), values, 16, rules);
                if (std::find(values, values + n, static_cast<int>(i) + 1) == values + n)
                    ++failures[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

namespace {

// Keys of a few characters from the alphabet, made by a fixed sequence.
template <class C>
std::vector<std::basic_string<C>> MadeKeys(const std::vector<C>& alphabet, int count)
{
    std::vector<std::basic_string<C>> keys;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int i = 0; i < count; ++i) {
        std::basic_string<C> key;
        const size_t length = 1 + next() % 6;
        for (size_t j = 0; j < length; ++j)
            key += alphabet[next() % alphabet.size()];
        keys.push_back(key);
    }
    return keys;
}

// Every exact look-up, cursor walk and prefix search of the tree agrees with
// a plain list of its keys, for the keys and for texts made from them
// (prefixes, a first character changed, a character added).
template <class Tree, class C>
void ExpectAnswersOfKeys(const Tree& tree, const std::map<std::basic_string<C>, int>& model,
                         const std::vector<C>& alphabet)
{
    using Text = std::basic_string<C>;
    std::vector<Text> probes;
    for (const auto& entry : model) {
        const Text& key = entry.first;
        for (size_t n = 0; n <= key.size(); ++n)
            probes.push_back(key.substr(0, n));
        for (C c : alphabet) {
            probes.push_back(c + key.substr(key.empty() ? 0 : 1));
            probes.push_back(key + c);
        }
    }
    for (const Text& probe : probes) {
        const auto exact = model.find(probe);
        int value = -1;
        ASSERT_EQ(tree.Search(probe.c_str(), value), exact != model.end());
        if (exact != model.end()) {
            EXPECT_EQ(value, exact->second);
        }

        std::vector<int> begins;
        for (const auto& entry : model)
            if (entry.first.compare(0, probe.size(), probe) == 0)
                begins.push_back(entry.second);
        std::sort(begins.begin(), begins.end());

        auto cursor = tree.Start();
        for (size_t i = 0; i < probe.size() && cursor.Live(); ++i)
            tree.Advance(cursor, probe.c_str() + i, 1);
        ASSERT_EQ(cursor.Live(), !begins.empty() || (probe.empty() && tree.NodeCount() > 0));
        value = -1;
        EXPECT_EQ(cursor.Live() && tree.ValueAt(cursor, value), exact != model.end());

        std::vector<int> found(model.size() + 1);
        const int n = tree.SearchBeginWith(probe.c_str(), found.data(), static_cast<int>(found.size()));
        found.resize(static_cast<size_t>(n));
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, begins);
    }
}

template <class Tree, class C>
void ExpectTreeOfMadeKeys(const std::vector<C>& alphabet)
{
    const auto keys = MadeKeys(alphabet, 400);
    std::map<std::basic_string<C>, int> model;
    Tree grown;
    for (size_t i = 0; i < keys.size(); ++i) {
        model[keys[i]] = static_cast<int>(i) + 1;
        grown.Insert(keys[i].c_str(), static_cast<int>(i) + 1);
    }
    EXPECT_EQ(grown.ElementCount(), static_cast<int>(model.size()));
    ExpectAnswersOfKeys(grown, model, alphabet);

    // Room for exactly the nodes needed gives the same tree.
    Tree fixed;
    ASSERT_TRUE(fixed.PreAllocatedNodes(static_cast<unsigned>(grown.NodeCount())));
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_TRUE(fixed.Insert(keys[i].c_str(), static_cast<int>(i) + 1));
    ExpectAnswersOfKeys(fixed, model, alphabet);

    // Emptied and filled again, nothing of the old keys is found.
    grown.Cleanup();
    std::map<std::basic_string<C>, int> second;
    for (size_t i = 0; i < keys.size(); i += 3) {
        const auto key = keys[i].substr(1);
        second[key] = static_cast<int>(i) + 7;
        grown.Insert(key.c_str(), static_cast<int>(i) + 7);
    }
    ExpectAnswersOfKeys(grown, second, alphabet);
}

}  // namespace

// Bytes past 0x7F and wide characters past 0xFF start keys as well as the
// plain letters do.
TEST(TernarySearchTree, LookupsAgreeWithTheKeysForEveryFirstCharacter)
{
    ExpectTreeOfMadeKeys<Tree, char>({'B', 'K', 'Q', 'Z', ' ', '7', '\x01', '\x7F', '\x80', '\xC4', '\xFF'});
    ExpectTreeOfMadeKeys<WideTree, wchar_t>(
        {L'B', L'K', L'Z', L' ', L'\u00C4', L'\u00FF', L'\u0100', L'\u0141', L'\u4E2D', static_cast<wchar_t>(-5)});
}

// An emptied tree forgets where its keys began: a node of the new keys that
// sits where an old first character's node sat is not taken for it.
TEST(TernarySearchTree, EmptiedTreeForgetsItsFirstCharacters)
{
    Tree tree;
    tree.Insert("AB", 1);
    tree.Insert("ZB", 2);
    tree.Cleanup();
    tree.Insert("QB", 3);
    tree.Insert("QBB", 4);
    int value = 0;
    EXPECT_FALSE(tree.Search("Z", value));
    EXPECT_FALSE(tree.Search("ZB", value));
    auto cursor = tree.Start();
    EXPECT_FALSE(tree.Advance(cursor, "Z", 1));
    EXPECT_TRUE(tree.Search("QBB", value));
    EXPECT_EQ(value, 4);
}

TEST(TernarySearchTree, RoomPastTheMostNodesIsRefused)
{
    Tree tree;
    EXPECT_FALSE(tree.PreAllocatedNodes(0xFFFFFFFFu));
    EXPECT_TRUE(tree.Insert("KEY", 1));
    int value = 0;
    EXPECT_TRUE(tree.Search("KEY", value));
}
