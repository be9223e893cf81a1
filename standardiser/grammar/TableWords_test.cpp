// The hashed word index of a table answers as the table's tree does, and its
// test of differences is the optimal string alignment distance.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "standardiser/grammar/Table.h"
#include "standardiser/grammar/TableWords.h"

namespace {

// The optimal string alignment distance, whole.
int Distance(const std::wstring& a, const std::wstring& b) {
    // Room for texts of at most 15 characters. The longest compared here has 9: 7 random ones and
    // 2 inserted.
    int d[16][16];
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // The last two characters are the same pair swapped, so both pairs are dropped for one
            // difference: "AB" and "BA" are 1 apart, not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// A text of 0 to most characters. The few letters, with A and B listed twice, make near texts and
// swapped neighbours frequent. The last letter has code 256, the first value whose groups
// TableWords finds by hashing.
std::wstring RandomText(std::mt19937& random, size_t most) {
    static const wchar_t kLetters[] = L"ABCA B\u0100";
    // The distribution includes both ends, so size minus 2 is the last real letter and the
    // terminator is never drawn.
    std::uniform_int_distribution<size_t> length(0, most), letter(0, std::size(kLetters) - 2);
    std::wstring s(length(random), L' ');
    for (wchar_t& c : s) c = kLetters[letter(random)];
    return s;
}

TEST(TableWords, WithinEditsIsTheAlignmentDistance) {
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        std::wstring a = RandomText(random, 7), b = RandomText(random, 7);
        // Two independent texts are seldom close. Every third pair therefore has b made from a
        // with up to two characters put in the middle, which keeps the distance at 2 or less.
        if (i % 3 == 0) b = a.substr(0, a.size() / 2) + RandomText(random, 2) + a.substr(a.size() / 2);
        const int d = Distance(a, b);
        // A tolerance of 1 has its own comparison in WithinEdits, while 0, 2 and 3 go through the
        // banded rows, so both ways are checked.
        for (int most = 0; most <= 3; ++most)
            ASSERT_EQ(TableWords::WithinEdits(a.c_str(), a.size(), b.c_str(), b.size(), most), d <= most)
                << most << " '" << std::string(a.begin(), a.end()) << "' '" << std::string(b.begin(), b.end()) << "'";
    }
}

TEST(TableWords, AnswersForTheTreeAsItIsNow) {
    Table t;
    // The set holds the empty key, keys that begin other keys, and two keys sharing one hashed
    // group. Each key's value is its place in the array.
    const std::wstring keys[] = {L"STREET", L"ST", L"ROAD", L"MOUNT EDEN", L"", L"\u0100BC", L"\u0100BD", L"S"};
    for (size_t i = 0; i < std::size(keys); ++i) ASSERT_TRUE(t.tIndex->Insert(keys[i].c_str(), static_cast<int>(i)));
    const TableWords* words = t.Words();
    ASSERT_NE(words, nullptr);
    for (size_t i = 0; i < std::size(keys); ++i) {
        int value = -1;
        EXPECT_TRUE(words->Find(keys[i].c_str(), keys[i].size(), value)) << i;
        EXPECT_EQ(value, static_cast<int>(i));
    }
    int value = -1;
    // Each miss ends differently: "STREE" meets an empty group between used lengths, "STREETS" is
    // longer than any key in S, "T" has no key with its first character, and the two-character
    // text finds no hashed group.
    for (const wchar_t* other : {L"STREE", L"STREETS", L"MOUNT", L"\u0100B", L"T"})
        EXPECT_FALSE(words->Find(other, std::wcslen(other), value));

    // Many keys of one first character and length are searched by halves.
    Table many;
    std::vector<std::wstring> group;
    std::mt19937 random(3);
    const wchar_t kLetters[] = L"AZ\u00E9\u0100\U0001F600";
    for (int i = 0; i < 60; ++i) {
        // One first character and one length put all the words in a single group, well over the 8
        // keys that Find compares one by one.
        std::wstring w = L"S";
        for (int k = 0; k < 3; ++k) w += kLetters[std::uniform_int_distribution<int>(0, 4)(random)];
        if (many.tIndex->Insert(w.c_str(), i)) group.push_back(w);
    }
    ASSERT_NE(many.Words(), nullptr);
    for (const std::wstring& w : group) {
        int got = -1, want = -1;
        // The expected value is asked of the tree because the same word can be drawn twice with
        // different numbers.
        ASSERT_TRUE(many.tIndex->Search(w.c_str(), want));
        EXPECT_TRUE(many.Words()->Find(w.c_str(), w.size(), got));
        EXPECT_EQ(got, want);
        std::wstring other = w;
        // B is not among the letters drawn, so this is a sure miss that differs from a key only in
        // its last character.
        other[3] = L'B';
        EXPECT_EQ(many.Words()->Find(other.c_str(), other.size(), got), many.tIndex->Search(other.c_str(), want));
    }

    // A new value or key, and an emptied tree, give a new index.
    ASSERT_TRUE(t.tIndex->Insert(L"ROAD", 40));
    // Words must be asked again after each change: the pointer taken earlier still leads to the
    // index with the old value, 2.
    ASSERT_TRUE(t.Words()->Find(L"ROAD", 4, value));
    EXPECT_EQ(value, 40);
    ASSERT_TRUE(t.tIndex->Insert(L"LANE", 41));
    EXPECT_TRUE(t.Words()->Find(L"LANE", 4, value));
    t.tIndex->Cleanup();
    // An emptied tree still gets an index, one without keys, so Words is not null here and Find
    // simply answers false.
    EXPECT_FALSE(t.Words()->Find(L"LANE", 4, value));

    // A key too long for the index leaves the look-ups to the tree.
    std::wstring longKey(300, L'X');
    // 300 characters are over the 254 that the index accepts for a key.
    ASSERT_TRUE(t.tIndex->Insert(longKey.c_str(), 1));
    EXPECT_EQ(t.Words(), nullptr);
}

// AnyNear says "none" only when no key is near: checked against every key
// of random tables, with and without the same first character.
TEST(TableWords, AnyNearMissesNoNearKey) {
    std::mt19937 random(11);
    for (int round = 0; round < 100; ++round) {
        TernarySearchTree<int, wchar_t> tree;
        std::vector<std::wstring> keys;
        // A count of 0 covers the table without keys.
        const int count = std::uniform_int_distribution<int>(0, 30)(random);
        for (int i = 0; i < count; ++i) {
            keys.push_back(RandomText(random, 6));
            tree.Insert(keys.back().c_str(), i);
        }
        TableWords words(tree);
        for (int i = 0; i < 40; ++i) {
            std::wstring text = RandomText(random, 7);
            std::vector<int> distance;
            for (const std::wstring& k : keys) distance.push_back(Distance(text, k));
            for (int most = 0; most <= 3; ++most)
                for (bool sameFirst : {false, true}) {
                    bool near = false, held = false;
                    for (size_t k = 0; k < keys.size(); ++k) {
                        // With sameFirst, an empty text or key has no first character to share, so
                        // it never counts as near.
                        if (sameFirst && (text.empty() || keys[k].empty() || keys[k][0] != text[0])) continue;
                        near = near || distance[k] <= most;
                        held = held || distance[k] == 0;
                    }
                    if (near) {
                        // Only a wrong "none" fails; a true answer without a near key is allowed.
                        // Tolerance 0 is exempt because AnyNear then answers false even for an
                        // exact key, which is left to Find.
                        EXPECT_TRUE(words.AnyNear(text.c_str(), text.size(), most, sameFirst) || most == 0);
                        EXPECT_TRUE(words.MayHold(text.c_str(), text.size(), most, sameFirst));
                    }
                    if (held) {
                        EXPECT_TRUE(words.MayHold(text.c_str(), text.size(), most, sameFirst));
                    }
                }
        }
    }
}

}  // namespace
