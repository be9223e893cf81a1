/*
 * Builds indexes in a scratch folder and checks their bytes, their lookups and the files left on
 * disk. The usual path is OpenCreate with a memory budget, AddRec or AddRecs, then EndCreate,
 * which leaves the finished file; a second DbIndex made with the same sizes then reads it through
 * OpenRead or SetMemoryLocation. Expected results come from hand-written bytes, a std::map, a
 * std::stable_sort, or a second build fed the same records in another way. Builders sit in an
 * inner block or a lambda where their file is examined afterwards, so they are destroyed before
 * the checks.
 */
#include "datafiles/DbIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"

namespace {

// Zero padding makes byte order equal to numeric order, so 9 gives 0009 and sorts before 0010.
// Numbers wrap at 10000, so callers stay below that to keep their keys distinct.
std::string Key4(unsigned n)
{
    // The fifth byte is for the terminator that snprintf writes; the returned string leaves it
    // out, since index keys have a fixed length.
    char k[5];
    std::snprintf(k, sizeof(k), "%04u", n % 10000);
    return std::string(k, 4);
}

// Builds an index of one-byte keys and one-byte values.
void BuildSmall(const std::string& base, int unique, uint8_t perNode, const std::vector<std::pair<char, char>>& recs)
{
    DbIndex index(base.c_str(), 1, 1, 1, unique, perNode);
    // With two-byte records, 100 bytes hold 50 of them, so the few records of the layout test fit
    // in one run.
    ASSERT_EQ(index.OpenCreate(100, 0), 0);
    for (auto [k, v] : recs)
        ASSERT_EQ(index.AddRec(&k, static_cast<const void*>(&v)), 0);
    ASSERT_EQ(index.EndCreate(DbIndex::create_tree, nullptr), 0);
}

// Gives the stored form of a node pointer. The cast to unsigned makes the shifts well defined for
// negative values: -11 is 0xFFFFFFF5 and comes out as F5 FF FF FF.
std::string Le32(int v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
    return s;
}

}  // namespace

TEST(DbIndex, ByteLayoutOfSmallTrees)
{
    TestScratch dir;
    std::string base = dir.Path("small");
    // A node here takes 1 + 2 * (1 + 4) = 11 bytes, so the records start at offset 11. Each bottom
    // entry covers two records of two bytes: A stands at 11 and C at 15, while B gets no entry of
    // its own.
    BuildSmall(base, DbIndex::unique_keys, 2, {{'C', 3}, {'A', 1}, {'B', 2}});
    // One bottom node at offset 0 (the root), then the records.
    std::string expected = std::string("\x02") + "A" + Le32(-11) + "C" + Le32(-15) + "A\x01" "B\x02" "C\x03";
    // The literals above are split after the hex escapes because B and C are hex digits too and
    // would otherwise be read as part of the number.
    EXPECT_EQ(TestScratch::ReadAll(base + ".in1"), expected);

    // Five records need three bottom entries (A, C, E), thus two bottom nodes and a root above
    // them. The three nodes of 11 bytes put the first record at 33, and C and E at 37 and 41.
    BuildSmall(base, DbIndex::unique_keys, 2, {{'E', 5}, {'D', 4}, {'C', 3}, {'B', 2}, {'A', 1}});
    // Built by length, because a zero byte in a plain literal would end the string there.
    std::string zero(1, '\0');
    // Root pointers are positive node offsets, 11 and 22. The root repeats the first key of each
    // node below it, hence A and E and not C.
    expected = std::string("\x02") + "A" + Le32(11) + "E" + Le32(22) +       // root
               std::string("\x02") + "A" + Le32(-33) + "C" + Le32(-37) +     // bottom level
               std::string("\x01") + "E" + Le32(-41) + zero + Le32(-33) +   // unused entry: first leaf
               "A\x01" "B\x02" "C\x03" "D\x04" "E\x05";
    EXPECT_EQ(TestScratch::ReadAll(base + ".in1"), expected);
    // No temporary files are left.
    int files = 0;
    // Both builds used the same base name, so the one file counted is the second index in the
    // place of the first.
    for (auto& e : std::filesystem::directory_iterator(dir.Dir()))
        files += e.path().filename().string().rfind("small", 0) == 0;
    EXPECT_EQ(files, 1);
}

TEST(DbIndex, BuildLimits)
{
    TestScratch dir;
    std::string base = dir.Path("limits");
    DbIndex index(base.c_str(), 3, 2, 2, 0, 10);
    // A record takes 2 + 2 bytes. Room for nine records is refused and room for ten accepted, and
    // the refused call leaves the object fit for another OpenCreate.
    EXPECT_EQ(index.OpenCreate(9 * 4, 0), ERR_DBINDEX_OPENCREATE_BUFSIZE_TOO_SMALL);
    ASSERT_EQ(index.OpenCreate(10 * 4, 0), 0);
    // The integer overloads are tied to the value length: this one stores four bytes and the index
    // holds two. The refused record does not count as added, as the empty build below shows.
    EXPECT_EQ(index.AddRec("ab", uint32_t(1)), ERR_DBINDEX_WRONG_DATA_SIZE);
    // Nothing added: nothing written.
    ASSERT_EQ(index.EndCreate(DbIndex::create_tree, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(base + ".in3"));
    // The constructor takes a zero key length without complaint; only OpenCreate reports it. The
    // file name is available either way.
    DbIndex empty(base.c_str(), 0, 0, 0, 0, 10);
    EXPECT_EQ(empty.OpenCreate(1000, 0), ERR_DBINDEX_OPENCREATE_ZERO_LENGTH_KEY);
    EXPECT_STREQ(empty.IndexFileName(), (base + ".in0").c_str());
}

TEST(DbIndex, DuplicateKeysAndFindModes)
{
    TestScratch dir;
    std::string base = dir.Path("dups");
    {
        DbIndex index(base.c_str(), 2, 2, 2, DbIndex::duplicates_allowed, 100);
        // One extra sort byte makes AddRec read three key bytes, of which only the first two are
        // the key of the index.
        ASSERT_EQ(index.OpenCreate(1000, 1), 0);
        // Equal keys come out in the order of their extra sort byte.
        ASSERT_EQ(index.AddRec("BB\x01", uint16_t(3)), 0);
        ASSERT_EQ(index.AddRec("AA\x02", uint16_t(2)), 0);
        ASSERT_EQ(index.AddRec("AA\x01", uint16_t(1)), 0);
        uint64_t distinct = 0;
        ASSERT_EQ(index.EndCreate(DbIndex::create_tree, &distinct), 0);
        // AA is there twice but counts once: the extra sort byte does not make keys distinct.
        EXPECT_EQ(distinct, 2u);
    }
    // The extra sort bytes are not in the file.
    EXPECT_EQ(TestScratch::ReadAll(base + ".in2").size(), 1u + 100 * 6 + 3 * 4);
    // Declared outside the loop so that the bytes outlive the reader that searches them in place.
    // The expected size above is one node of 601 bytes plus three records of four bytes, without
    // the sort byte.
    std::string image = TestScratch::ReadAll(base + ".in2");
    // The same lookups must give the same answers three ways: 0 reads from the file, 1 loads the
    // file into memory, 2 searches the bytes held by the caller.
    for (int how = 0; how < 3; ++how) {
        DbIndex index(base.c_str(), 2, 2, 2, DbIndex::duplicates_allowed, 100);
        if (how == 2)
            ASSERT_EQ(index.SetMemoryLocation(image.data(), image.size()), 0);
        else
            ASSERT_EQ(index.OpenRead(dir.Dir().c_str(), nullptr, 0, how == 1, false), 0);
        EXPECT_TRUE(index.IsOpen());
        EXPECT_EQ(index.RecordCount(), 3);
        char key[2] = {'A', 'A'};
        uint16_t value = 0;
        int64_t pos = -1;
        ASSERT_EQ(index.Find(key, value, pos, DbIndex::find_exact), 0);
        EXPECT_EQ(pos, 0);
        EXPECT_EQ(value, 1);
        // Position 1 is the second AA record, which an exact Find does not return because it stops
        // at the first of equal keys.
        ASSERT_EQ(index.FindByPos(1, key, value), 0);
        EXPECT_EQ(std::string(key, 2), "AA");
        EXPECT_EQ(value, 2);

        // An inexact hit writes the key it found over the key buffer, so the probe has to be set
        // again before the next lookup.
        std::memcpy(key, "AZ", 2);  // between AA and BB
        ASSERT_EQ(index.Find(key, value, pos, DbIndex::find_next), 0);
        EXPECT_EQ(pos, 2);
        EXPECT_EQ(std::string(key, 2), "BB");
        EXPECT_EQ(value, 3);
        std::memcpy(key, "AZ", 2);
        // Of the two AA records below AZ, the first one at position 0 is expected, not the nearer
        // one at position 1.
        ASSERT_EQ(index.Find(key, value, pos, DbIndex::find_at_or_below), 0);
        EXPECT_EQ(pos, 0);
        EXPECT_EQ(std::string(key, 2), "AA");
        std::memcpy(key, "AZ", 2);
        EXPECT_EQ(index.Find(key, value, pos, DbIndex::find_exact), DBINDEX_NOT_FOUND);
        std::memcpy(key, "CC", 2);  // above the last key
        EXPECT_EQ(index.Find(key, value, pos, DbIndex::find_next), DBINDEX_NOT_FOUND);
        std::memcpy(key, "00", 2);  // below the first key: never 805 in mode 1
        ASSERT_EQ(index.Find(key, value, pos, DbIndex::find_at_or_below), 0);
        EXPECT_EQ(pos, 0);
        EXPECT_EQ(std::string(key, 2), "AA");

        ASSERT_EQ(index.FindLast(pos, key, static_cast<void*>(nullptr)), 0);
        EXPECT_EQ(pos, 2);
        ASSERT_EQ(index.FindFirst(pos, key, static_cast<void*>(nullptr)), 0);
        EXPECT_EQ(pos, 0);
        // Three records have the positions 0 to 2; the values just outside on both sides must be
        // refused and not wrapped or clamped.
        EXPECT_EQ(index.FindByPos(3, key, static_cast<void*>(nullptr)), DBINDEX_NOT_FOUND);
        EXPECT_EQ(index.FindByPos(-1, key, static_cast<void*>(nullptr)), DBINDEX_NOT_FOUND);
        // May stay unset: the call is refused for its value size, and the variable is not read
        // afterwards.
        uint32_t wide;
        EXPECT_EQ(index.Find(key, wide, pos, 0), ERR_DBINDEX_WRONG_DATA_SIZE);
        index.Close();
        EXPECT_FALSE(index.IsOpen());
    }
}

TEST(DbIndex, NextKeyAcrossNodesWithDuplicates)
{
    // Two-byte keys: a key between two stored keys exists.
    TestScratch dir;
    std::string base = dir.Path("next");
    std::map<std::string, std::vector<uint32_t>> model;
    {
        DbIndex index(base.c_str(), 5, 2, 4, DbIndex::duplicates_allowed, 3);
        // A record takes 2 + 4 + 4 = 10 bytes while building, so the buffer holds 12. The loop
        // below adds 50 records, which makes five runs.
        ASSERT_EQ(index.OpenCreate(12 * 10, 4), 0);  // small runs: several merges
        uint32_t serial = 0;
        for (int i = 0; i < 60; i += 3) {
            std::string key = {static_cast<char>('a' + i / 26), static_cast<char>('a' + i % 26)};
            // Gives one to four records per key: aa gets one, ad four, ag three, aj two, and so
            // on. Four equal keys are more than the three entries of a node.
            for (int d = 0; d <= i % 4; ++d) {
                ++serial;
                // The serial sits in the last sort byte, which gives arrival order among equal
                // keys. It must stay below 256 to fit; here it ends at 50.
                unsigned char sortKey[6] = {static_cast<unsigned char>(key[0]), static_cast<unsigned char>(key[1]),
                                            0, 0, 0, static_cast<unsigned char>(serial)};
                ASSERT_EQ(index.AddRec(sortKey, serial), 0);
                model[key].push_back(serial);
            }
        }
        uint64_t distinct = 0;
        ASSERT_EQ(index.EndCreate(DbIndex::create_tree, &distinct), 0);
        EXPECT_EQ(distinct, model.size());
    }
    DbIndex index(base.c_str(), 5, 2, 4, DbIndex::duplicates_allowed, 3);
    ASSERT_EQ(index.OpenRead(dir.Dir().c_str(), nullptr, 0, false, false), 0);
    // Walk in order: keys sorted, equal keys by their extra sort bytes.
    int64_t pos = 0;
    // The map walks its keys in unsigned byte order, like the index, and each list grew by rising
    // serial, so plain counting of positions must meet the records in exactly this sequence.
    for (auto& [key, values] : model) {
        for (uint32_t v : values) {
            char k[2];
            uint32_t got = 0;
            ASSERT_EQ(index.FindByPos(pos++, k, got), 0);
            EXPECT_EQ(std::string(k, 2), key);
            EXPECT_EQ(got, v);
        }
    }
    // Every two-letter key: mode 2 gives the first record of the next key at or above.
    for (char a = 'a'; a <= 'c'; ++a) {
        // The stored keys run from aa to cf, so cg to cz must find nothing. A gap such as ab must
        // lead to ad and its first serial, 2, not to one of its later duplicates.
        for (char b = 'a'; b <= 'z'; ++b) {
            std::string probe = {a, b};
            auto it = model.lower_bound(probe);
            char k[2] = {a, b};
            uint32_t v = 0;
            int64_t p = -1;
            int rc = index.Find(k, v, p, DbIndex::find_next);
            if (it == model.end()) {
                EXPECT_EQ(rc, DBINDEX_NOT_FOUND) << probe;
                continue;
            }
            ASSERT_EQ(rc, 0) << probe;
            EXPECT_EQ(std::string(k, 2), it->first) << probe;
            EXPECT_EQ(v, it->second.front()) << probe;
        }
    }
}

TEST(DbIndex, UniqueIndexesDropDuplicatesAndSortedFiles)
{
    TestScratch dir;
    std::string base = dir.Path("uniq");
    const int kKeys = 2000;
    std::vector<unsigned> order(kKeys);
    for (int i = 0; i < kKeys; ++i)
        order[i] = static_cast<unsigned>(i) * 2 + 1;  // odd numbers only
    // The fixed seed keeps the order the same from run to run, so a failure can be repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int mode : {DbIndex::create_tree, DbIndex::create_sorted_file}) {
        {
            // The sorted file gets its own index number, so that it does not replace the tree
            // built in the first round.
            DbIndex index(base.c_str(), mode == 0 ? 1 : 9, 4, 4, DbIndex::unique_drop_duplicates, 7);
            ASSERT_EQ(index.OpenCreate(8 * 50, 0), 0);  // 50 records a run: more than 19 runs
            for (unsigned n : order) {
                std::string key = Key4(n);
                ASSERT_EQ(index.AddRec(key.data(), uint32_t(n)), 0);
                // Repeated keys carry the same value, so the checks below hold whichever of the
                // equal records is kept. With the 400 repeats here and the 667 further down, 3067
                // records go in and 2000 must remain.
                if (n % 5 == 0) {  // the same key twice in a row
                    ASSERT_EQ(index.AddRec(key.data(), uint32_t(n)), 0);
                }
            }
            for (unsigned n : order)  // the same keys again, spread over other runs
                if (n % 3 == 0) {
                    ASSERT_EQ(index.AddRec(Key4(n).data(), uint32_t(n)), 0);
                }
            ASSERT_EQ(index.EndCreate(mode, nullptr), 0);
        }
        if (mode == DbIndex::create_sorted_file) {
            std::string sorted = TestScratch::ReadAll(base + ".in9");
            // A sorted file has no nodes, so its size is exactly 2000 records of eight bytes, and
            // record i starts at i * 8.
            ASSERT_EQ(sorted.size(), static_cast<size_t>(kKeys) * 8);
            for (int i = 0; i < kKeys; ++i)
                EXPECT_EQ(sorted.substr(static_cast<size_t>(i) * 8, 4), Key4(static_cast<unsigned>(i) * 2 + 1));
            continue;
        }
        // Dropping duplicates concerns only the build; the reader needs to know just that keys are
        // unique.
        DbIndex index(base.c_str(), 1, 4, 4, DbIndex::unique_keys, 7);
        char error[300];
        ASSERT_EQ(index.OpenRead(dir.Dir().c_str(), error, sizeof(error), true, false), 0);
        ASSERT_EQ(index.RecordCount(), kKeys);
        for (int i = 0; i < kKeys; ++i) {
            unsigned n = static_cast<unsigned>(i) * 2 + 1;
            std::string key = Key4(n);
            uint32_t v = 0;
            int64_t pos = -1;
            ASSERT_EQ(index.Find(key.data(), v, pos, DbIndex::find_exact), 0) << key;
            EXPECT_EQ(v, n);
            EXPECT_EQ(pos, i);
            // The even key just above: absent; mode 2 finds the next odd one.
            std::string even = Key4(n + 1);
            // The next lookup reuses this buffer, so a failed exact search must leave the key as
            // it was.
            EXPECT_EQ(index.Find(even.data(), v, pos, DbIndex::find_exact), DBINDEX_NOT_FOUND);
            int rc = index.Find(even.data(), v, pos, DbIndex::find_next);
            // The last probe is 4000, above the highest key 3999, so there is no next record for
            // it.
            if (i + 1 < kKeys) {
                ASSERT_EQ(rc, 0);
                EXPECT_EQ(v, n + 2);
                EXPECT_EQ(pos, i + 1);
            } else {
                EXPECT_EQ(rc, DBINDEX_NOT_FOUND);
            }
        }
    }
    int left = 0;
    // The finished files are uniq.in1 and uniq.in9, so a name with an underscore counts as a
    // leftover.
    for (auto& e : std::filesystem::directory_iterator(dir.Dir()))
        left += e.path().filename().string().find('_') != std::string::npos;
    EXPECT_EQ(left, 0);
}

TEST(DbIndex, SortedFilesKeepTheArrivalOrderOfEqualKeys)
{
    // Keys of a few byte values (many equal keys, bytes equal in every key at
    // some places), the arrival number as value, all in one run.
    TestScratch dir;
    const std::string base = dir.Path("stable");
    for (unsigned keyLength : {1u, 3u, 8u, 9u, 16u, 17u, 24u}) {
        {
            std::mt19937 random(keyLength);
            std::vector<std::string> records;
            for (uint32_t n = 0; n < 3000; ++n) {
                // Only the even places vary; the odd ones hold k in every key. The bytes 80 and FF
                // must sort above 00 and 7F, which a signed comparison would get wrong.
                std::string key(keyLength, 'k');
                for (unsigned b = 0; b < keyLength; b += 2)
                    key[b] = static_cast<char>("\x00\x7f\x80\xff"[random() % 4]);
                char value[4];
                // The arrival number only travels along as the value. It is no part of the sort
                // key, so equal keys in the wrong order show up as a difference in the file.
                for (int b = 0; b < 4; ++b)
                    value[b] = static_cast<char>(n >> (24 - 8 * b));
                records.push_back(key + std::string(value, 4));
            }
            {
                DbIndex index(base.c_str(), 9, keyLength, 4, DbIndex::duplicates_allowed, 10);
                // Room for 5000 records keeps all 3000 in one run, so the order depends on the
                // sort in memory alone and not on merging.
                ASSERT_EQ(index.OpenCreate(5000 * (keyLength + 4), 0), 0);
                for (const std::string& r : records)
                    ASSERT_EQ(index.AddRec(r.data(), static_cast<const void*>(r.data() + keyLength)), 0);
                ASSERT_EQ(index.EndCreate(DbIndex::create_sorted_file, nullptr), 0);
            }
            // Comparing just the key part keeps the model stable by arrival. String comparison
            // treats bytes as unsigned, as memcmp does.
            std::stable_sort(records.begin(), records.end(), [&](const std::string& a, const std::string& b) {
                return a.compare(0, keyLength, b, 0, keyLength) < 0;
            });
            std::string expected;
            for (const std::string& r : records)
                expected += r;
            EXPECT_TRUE(TestScratch::ReadAll(base + ".in9") == expected) << keyLength;
        }
    }
}

TEST(DbIndex, DamagedAndMissingFiles)
{
    TestScratch dir;
    std::string base = dir.Path("dmg");
    DbIndex index(base.c_str(), 1, 1, 1, DbIndex::unique_keys, 2);
    char error[300];
    // Without a directory the base name alone gives the path, and that is the path expected in the
    // error text.
    EXPECT_EQ(index.OpenRead(nullptr, error, sizeof(error), false, false), ERR_DBINDEX_OPEN);
    EXPECT_EQ(std::string(error), std::string(std::strerror(ENOENT)) + ". " + base + ".in1");
    // A ten-byte buffer takes nine characters and the terminator: long messages are cut, not
    // written past the end.
    EXPECT_EQ(index.OpenRead(nullptr, error, 10, false, false), ERR_DBINDEX_OPEN);
    EXPECT_EQ(std::strlen(error), 9u);
    EXPECT_FALSE(index.IsOpen());

    // With these sizes a node is 11 bytes and a whole file of two records 15. The cases break one
    // thing at a time: no bytes, a node cut after two bytes, a node with no used entries, a root
    // pointing to itself at offset 0, and a record offset of 500.
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"empty", "", ERR_DBINDEX_READ},
        {"short node", "\x02" "A", ERR_DBINDEX_READ},
        {"zero count", std::string("\x00", 1) + "A" + Le32(-11) + "C" + Le32(-13) + "A1C3", ERR_DBINDEX_SYSTEM},
        {"pointer back", std::string("\x02") + "A" + Le32(0) + "C" + Le32(0), ERR_DBINDEX_SYSTEM},
        {"leaf outside", std::string("\x02") + "A" + Le32(-500) + "C" + Le32(-13) + "A1C3", ERR_DBINDEX_SYSTEM},
    };
    for (const Case& c : cases) {
        dir.Write("dmg.in1", c.bytes);
        // Reading from disk, from a loaded copy and from the caller's bytes must report the same
        // code. One object serves for all cases, so a failed open must also leave it closed and
        // reusable.
        for (bool memory : {false, true}) {
            EXPECT_EQ(index.OpenRead(dir.Dir().c_str(), nullptr, 0, memory, false), c.code) << c.what;
            EXPECT_FALSE(index.IsOpen());
        }
        EXPECT_EQ(index.SetMemoryLocation(c.bytes.data(), c.bytes.size()), c.code) << c.what;
    }
    // A second entry that points outside the records is met only by Find.
    std::string bytes = std::string("\x02") + "A" + Le32(-11) + "C" + Le32(-900) + "A1C3";
    ASSERT_EQ(index.SetMemoryLocation(bytes.data(), bytes.size()), 0);
    // D is above C, so the search takes the second entry and meets the offset 900 in an image of
    // 15 bytes. A takes the first entry and still succeeds, so one bad path does not spoil the
    // others or close the index.
    char k = 'D';
    int64_t pos;
    EXPECT_EQ(index.Find(&k, static_cast<void*>(nullptr), pos, 1), ERR_DBINDEX_SYSTEM);
    k = 'A';
    EXPECT_EQ(index.Find(&k, static_cast<void*>(nullptr), pos, 0), 0);
}

TEST(DbIndex, ManyThreadsFindInOneIndex)
{
    TestScratch dir;
    std::string base = dir.Path("threads");
    const unsigned kKeys = 3000;
    {
        DbIndex index(base.c_str(), 4, 4, 4, DbIndex::unique_keys, 100);
        ASSERT_EQ(index.OpenCreate(1 << 16, 0), 0);
        // Keys go in from highest to lowest, and sorting must put key n at position n - 1, which
        // the threads check.
        for (unsigned n = kKeys; n > 0; --n)
            ASSERT_EQ(index.AddRec(Key4(n).data(), uint32_t(n * 10)), 0);
        ASSERT_EQ(index.EndCreate(0, nullptr), 0);
    }
    for (bool memory : {false, true}) {
        DbIndex index(base.c_str(), 4, 4, 4, DbIndex::unique_keys, 100);
        ASSERT_EQ(index.OpenRead(dir.Dir().c_str(), nullptr, 0, memory, false), 0);
        std::vector<std::thread> threads;
        // Each thread writes only its own counter, and the counters are read after the joins, so
        // no lock is needed.
        std::vector<int> failures(8, 0);
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                // The eight starts with a step of five cover every key, and some threads overlap:
                // those starting at 1 and 6 look up the same keys, so searches for one record can
                // happen at the same time.
                for (unsigned n = 1 + t; n <= kKeys; n += 5) {
                    std::string key = Key4(n);
                    uint32_t v = 0;
                    int64_t pos = -1;
                    if (index.Find(key.data(), v, pos, 0) != 0 || v != n * 10 || pos != n - 1)
                        ++failures[t];
                    char k[4];
                    if (index.FindByPos(pos, k, v) != 0 || std::string(k, 4) != key)
                        ++failures[t];
                }
            });
        }
        for (auto& th : threads)
            th.join();
        for (int f : failures)
            EXPECT_EQ(f, 0) << memory;
    }
}

// A build that fails (here on a full disk) takes away its temporary runs and
// leaves the index as it was; a build that succeeds replaces the index
// without cutting the file that readers have open.
TEST(DbIndex, FailedBuildsKeepTheOldIndex)
{
    TestScratch dir;
    std::string base = dir.Path("keys");
    // Returns the first error met, or else the result of EndCreate. The index is gone when the
    // lambda returns, so the folder checks also see what its destructor cleans up.
    auto build = [&](unsigned count, int mode) {
        DbIndex index(base.c_str(), 2, 4, 4, DbIndex::unique_keys, 8);
        int rc = index.OpenCreate(64 * 8, 0);  // a run every 64 records
        for (unsigned i = 0; i < count && rc == 0; ++i)
            rc = index.AddRec(Key4(count - i).c_str(), static_cast<uint32_t>(count - i));
        return rc ? rc : index.EndCreate(mode, nullptr);
    };
    ASSERT_EQ(build(100, DbIndex::create_tree), 0);
    const std::string old = TestScratch::ReadAll(base + ".in2");
    const std::vector<std::string> names = FolderNames(dir.Dir());
    // Both modes must fail late: a run of 64 records takes 512 bytes and fits under the limit of
    // 4096, but 1000 records need 8000 bytes. The limit has its own block, so it ends before the
    // files are compared.
    for (int mode : {int(DbIndex::create_tree), int(DbIndex::create_sorted_file)}) {
        int rc = 0;
        {
            // The runs fit; the merged file and the index do not.
            FileSizeLimit full(4096);
            rc = build(1000, mode);
        }
        EXPECT_NE(rc, 0) << mode;
        EXPECT_EQ(TestScratch::ReadAll(base + ".in2"), old) << mode;
        EXPECT_EQ(FolderNames(dir.Dir()), names) << mode;
    }
    // Opened before the rebuild but read only after it, so the bytes must come from the old file
    // that this handle still holds.
    std::FILE* reader = std::fopen((base + ".in2").c_str(), "rb");
    ASSERT_TRUE(reader);
    ASSERT_EQ(build(1000, DbIndex::create_tree), 0);
    std::string before(old.size(), '\0');
    EXPECT_EQ(std::fread(before.data(), 1, before.size(), reader), old.size());
    EXPECT_EQ(before, old);
    std::fclose(reader);
    DbIndex index(base.c_str(), 2, 4, 4, DbIndex::unique_keys, 8);
    // Opening by name now reaches the new index with 1000 records, while the handle above still
    // saw the old one.
    ASSERT_EQ(index.OpenRead(nullptr, nullptr, 0, false, false), 0);
    EXPECT_EQ(index.RecordCount(), 1000);
}

TEST(DbIndex, RecordsAddedInBlocksGiveTheSameFiles)
{
    // Blocks of records across run boundaries (runs of 64), with and without
    // dropping equal keys: the same files as one AddRec a record.
    TestScratch dir;
    std::mt19937 random(7);
    std::string records;
    // A record is two key letters, one extra sort letter and five value bytes that start with the
    // record number. Just nine keys exist, so duplicates abound, and differing values reveal which
    // of the equal records was kept.
    for (int n = 0; n < 1000; ++n) {
        char record[8];
        for (int b = 0; b < 3; ++b)
            record[b] = static_cast<char>('a' + random() % 3);
        for (int b = 0; b < 5; ++b)
            record[3 + b] = static_cast<char>(b < 4 ? n >> (8 * b) : 0);
        records.append(record, 8);
    }
    for (int unique : {DbIndex::duplicates_allowed, DbIndex::unique_drop_duplicates}) {
        auto build = [&](const std::string& name, bool blocks) {
            DbIndex index(dir.Path(name).c_str(), 9, 2, 5, unique, 10);
            ASSERT_EQ(index.OpenCreate(64 * 8, 1), 0);
            // Block sizes go 1, 4, 13, 40, 24, 73 and so on, up to 97 at most. The fifth block
            // covers records 58 to 81 and crosses the run boundary at 64; the sixth is longer than
            // a whole run. The last one is trimmed to the records left.
            for (size_t at = 0, block = 1; at < 1000; at += block, block = block * 3 % 97 + 1) {
                const size_t count = std::min<size_t>(block, 1000 - at);
                if (blocks) {
                    ASSERT_EQ(index.AddRecs(records.data() + at * 8, count), 0);
                } else {
                    for (size_t k = at; k < at + count; ++k)
                        ASSERT_EQ(index.AddRec(records.data() + k * 8, static_cast<const void*>(records.data() + k * 8 + 3)), 0);
                }
            }
            ASSERT_EQ(index.EndCreate(DbIndex::create_tree, nullptr), 0);
        };
        build("one", false);
        build("blocks", true);
        const std::string one = TestScratch::ReadAll(dir.Path("one") + ".in9");
        // Two empty results would compare equal, so this has to be ruled out first.
        EXPECT_FALSE(one.empty());
        EXPECT_TRUE(one == TestScratch::ReadAll(dir.Path("blocks") + ".in9")) << unique;
    }
}

TEST(DbIndex, ManyRunsGiveTheTreeOfOneRun)
{
    // The same records sorted in one run and in runs of 10 (200 runs: merged
    // in two passes): the same file, equal keys in the order they came, and
    // the same count of distinct keys.
    TestScratch dir;
    struct Case {
        int unique;
        unsigned extra;
        uint8_t perNode;
        size_t count;
    };
    const Case cases[] = {{DbIndex::duplicates_allowed, 0, 4, 1},   {DbIndex::duplicates_allowed, 2, 4, 700},
                          {DbIndex::unique_keys, 0, 5, 25},         {DbIndex::unique_keys, 1, 3, 900},
                          {DbIndex::unique_drop_duplicates, 0, 4, 500}, {DbIndex::duplicates_allowed, 0, 100, 2000}};
    for (const Case& c : cases) {
        std::mt19937 random(static_cast<unsigned>(c.count));
        const unsigned key = 3, value = 4, sortKey = key + c.extra;
        std::vector<std::string> records;
        for (size_t i = 0; i < c.count; ++i) {
            // Multiplying by 7919 modulo the prime 100003 gives a different key for each i below
            // 100003, in scattered order; 13, for example, gives 2944. The results fit in three
            // bytes.
            std::string r(sortKey + value, '\0');
            // Unique indexes get distinct keys; the others many equal ones.
            const unsigned k = c.unique == DbIndex::unique_keys ? static_cast<unsigned>(i * 7919 % 100003)
                                                                : static_cast<unsigned>(random() % 50);
            // The highest byte goes first, so that byte order is numeric order.
            for (unsigned b = 0; b < key; ++b)
                r[b] = static_cast<char>(k >> (8 * (key - 1 - b)));
            for (unsigned b = key; b < sortKey + value; ++b)
                r[b] = static_cast<char>(random());
            records.push_back(r);
        }
        // Both start at zero, so the comparison at the end also holds for indexes where no count
        // is delivered.
        uint64_t distinct[2] = {0, 0};
        std::string files[2];
        for (int runs = 0; runs < 2; ++runs) {
            const std::string base = dir.Path(runs ? "runs" : "one");
            DbIndex index(base.c_str(), 9, key, value, c.unique, c.perNode);
            // The added 10 matters for the case of a single record, since a budget below ten
            // records is refused. The other build gets exactly ten, the smallest budget that
            // BuildLimits shows as accepted.
            ASSERT_EQ(index.OpenCreate((runs ? 10 : c.count + 10) * (sortKey + value), c.extra), 0);
            for (const std::string& r : records)
                ASSERT_EQ(index.AddRec(r.data(), static_cast<const void*>(r.data() + sortKey)), 0);
            ASSERT_EQ(index.EndCreate(DbIndex::create_tree, &distinct[runs]), 0);
            files[runs] = TestScratch::ReadAll(base + ".in9");
        }
        EXPECT_FALSE(files[0].empty()) << c.count;
        // Values and extra sort bytes are random, so equal files also mean that merging kept the
        // order of equal keys and, where duplicates are dropped, chose the same survivor as the
        // single run.
        EXPECT_TRUE(files[0] == files[1]) << c.unique << " " << c.count;
        EXPECT_EQ(distinct[0], distinct[1]) << c.count;
    }
}
