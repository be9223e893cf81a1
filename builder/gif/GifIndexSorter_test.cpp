// The in-memory sort of index entries against a plain sort of (key bytes,
// value) pairs: repeating and mostly distinct keys, keys wider than 16 bytes
// that differ only beyond, bytes above 0x7F, values out of order.

#include "builder/gif/GifIndexSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Case {
    const char* what;
    unsigned width;
    size_t entries;
    size_t distinct;    // keys drawn from this many
    bool shuffled;      // values out of order
    const char* common; // leading bytes every key shares
};

// Key k: the common bytes, then k in letters, with a high byte for odd k;
// cut or padded with zeros to the width.
std::string KeyOf(const Case& c, size_t k) {
    std::string key = c.common;
    for (size_t n = k;; n /= 26) {
        key += static_cast<char>('A' + n % 26);
        if (n < 26) break;
    }
    if (k % 2) key += '\xE9';
    key.resize(c.width, '\0');
    return key;
}

}  // namespace

TEST(GifIndexSorter, SortsAsKeyBytesThenValue) {
    const Case cases[] = {
        {"few keys, values in order", 17, 5000, 8, false, ""},
        {"few keys, values out of order", 6, 5000, 8, true, ""},
        {"distinct keys turn to a direct sort", 15, 80000, 200000, false, "-33."},
        {"distinct keys, runs of equal first eight bytes", 15, 80000, 200000, true, "-33.12"},
        {"distinct wide keys out of order", 30, 80000, 100000, true, "The same first sixteen"},
        {"keys cut to a narrow width", 2, 3000, 500, true, ""},
    };
    for (const Case& c : cases) {
        std::mt19937 random(7);
        std::vector<std::pair<std::string, uint32_t>> added(c.entries);
        for (size_t i = 0; i < c.entries; ++i) added[i] = {KeyOf(c, random() % c.distinct), static_cast<uint32_t>(i + 1)};
        if (c.shuffled) {
            std::vector<uint32_t> values(c.entries);
            for (size_t i = 0; i < c.entries; ++i) values[i] = added[i].second;
            std::shuffle(values.begin(), values.end(), random);
            for (size_t i = 0; i < c.entries; ++i) added[i].second = values[i] * 3;
        }
        GifIndexSorter sorter(c.width);
        sorter.Reserve(c.entries / 2);
        for (const auto& [key, value] : added) sorter.Add(reinterpret_cast<const unsigned char*>(key.data()), value);
        ASSERT_EQ(sorter.Count(), c.entries) << c.what;
        std::string key(c.width, '\0');
        for (size_t i = 0; i < c.entries; i += 997) {
            EXPECT_EQ(sorter.Added(i, reinterpret_cast<unsigned char*>(key.data())), added[i].second) << c.what;
            EXPECT_EQ(key, added[i].first) << c.what << " " << i;
        }
        sorter.Sort();

        std::vector<std::pair<std::string, uint32_t>> expected = added;
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            const int bytes = a.first.compare(b.first);  // char_traits<char> compares as unsigned
            return bytes != 0 ? bytes < 0 : a.second < b.second;
        });
        size_t distinct = 0;
        for (size_t p = 0; p < c.entries; ++p) {
            const bool newKey = p == 0 || expected[p].first != expected[p - 1].first;
            distinct += newKey;
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(sorter.Key(p)), c.width), expected[p].first)
                << c.what << " at " << p;
            ASSERT_EQ(sorter.Value(p), expected[p].second) << c.what << " at " << p;
            ASSERT_EQ(sorter.KeyNumber(p), distinct - 1) << c.what << " at " << p;
        }
        EXPECT_EQ(sorter.Distinct(), distinct) << c.what;
    }
}
