/*
 * Builds name index images with TinBuild, writes them to a scratch folder and checks what
 * TstIndexFile makes of them. Most tests repeat their checks in memory mode and in disk mode,
 * which must agree. The damage cases edit bytes at fixed offsets and so depend on the exact layout
 * of the built image.
 */
#include "datafiles/TstIndexFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "datafiles/testlib/TinWriter.h"

namespace {

// Twelve records in eight names make a table of 20 entries, as each run is followed by a 0. No
// number exceeds 41, so an entry takes one byte.
const std::map<std::string, std::vector<int>> kNames = {
    {"ALPHA", {7, 9}},  {"ALPINE", {3}},       {"ALTONA", {11, 12, 13}}, {"BETA", {5}},
    {"BRAVO", {21}},    {"Cafe", {30, 31}},     {"MAIN STREET", {40}},    {"MAIN STRAET", {41}},
};

// Tolerant and prefix searches are compared without regard to the order in which the tree yields
// names.
std::vector<int> Sorted(const int* values, int n)
{
    std::vector<int> v(values, values + n);
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(TstIndexFile, HeaderLayouts)
{
    std::string plain = TinBuild({{"A", {1}}});
    EXPECT_EQ(plain[6], 20);
    std::string named = TinBuild({{"A", {1}}}, "Loc", 0x01020304);
    // The name occupies bytes 21 to 23 and the flags bytes 24 to 27, which makes a header of 28.
    EXPECT_EQ(named[6], 28);
    EXPECT_EQ(named.substr(21, 3), "Loc");
    EXPECT_EQ(named.substr(24, 4), "\x01\x02\x03\x04");

    TestScratch dir;
    TstIndexFile index;
    ASSERT_EQ(index.Read(dir.Write("plain.tin", plain).c_str(), nullptr, 0), 0);
    EXPECT_TRUE(index.IsLoaded());
    EXPECT_STREQ(index.GetFieldName(), "");
    EXPECT_EQ(index.GetFlags(), 0u);
    // Reading again with the same object must replace the earlier name and flags.
    ASSERT_EQ(index.Read(dir.Write("named.tin", named).c_str(), nullptr, 0), 0);
    EXPECT_STREQ(index.GetFieldName(), "Loc");
    EXPECT_EQ(index.GetFlags(), 0x01020304u);
    // The names come in balanced order: C, B, A, D for four names.
    std::string four = TinBuild({{"A", {1}}, {"B", {2}}, {"C", {3}}, {"D", {4}}});
    // The table is 1 0 2 0 3 0 4 0, in which the 3 stands at position 5 counted from 1.
    EXPECT_EQ(four[20 + 8], 5);  // after 8 one-byte entries, the first name's value: C's run is at 5
    unsigned char firstName[4];
    // The names start at 20 + 8 = 28, and the added 1 steps over the value, which is one byte wide
    // here.
    std::memcpy(firstName, four.data() + 28 + 1, 2);
    char decoded[8];
    HuffmanDecompressBounded(decoded, 8, firstName, 2, nullptr, 0);
    EXPECT_STREQ(decoded, "C");
}

TEST(TstIndexFile, SearchesInBothModes)
{
    TestScratch dir;
    std::string path = dir.Write("names.tin", TinBuild(kNames, "Name"));
    for (bool memory : {true, false}) {
        TstIndexFile index;
        index.SetLoadIntoMemory(memory);
        ASSERT_EQ(index.Read(path.c_str(), nullptr, 0), 0);
        int r[16];
        ASSERT_EQ(index.Search("ALPHA", r, 16), 2);
        EXPECT_EQ(r[0], 7);
        EXPECT_EQ(r[1], 9);
        // A capacity of 1 cuts the run of two after its first record.
        EXPECT_EQ(index.Search("ALPHA", r, 1), 1);
        EXPECT_EQ(r[0], 7);
        // The start of a name is no match for an exact search.
        EXPECT_EQ(index.Search("ALPH", r, 16), 0);
        EXPECT_EQ(index.Search("Cafe", r, 16), 2);  // lower case through the escape

        int handle = 0, record = 0;
        ASSERT_TRUE(index.Search_Begin("ALTONA", handle));
        std::vector<int> run;
        while (index.Search_GetNext(handle, record))
            run.push_back(record);
        EXPECT_EQ(run, (std::vector<int>{11, 12, 13}));
        EXPECT_FALSE(index.Search_Begin("NOPE", handle));
        EXPECT_EQ(handle, 0);
        // A handle of 0 must be refused, as position 0 - 1 does not exist.
        EXPECT_FALSE(index.Search_GetNext(handle, record));

        // One difference: ALPHA, ALPINE? no (two); ALTONA no.
        int n = index.NearSearch("ALPHE", r, 16, false, 0, false, nullptr);
        EXPECT_EQ(Sorted(r, n), (std::vector<int>{7, 9}));
        n = index.NearSearchUnique("ALPHE", r, 16, false, 0);
        EXPECT_EQ(Sorted(r, n), std::vector<int>{7});
        // ALPINE is one change away (H to I) and ALPHA two (N to A, and the E dropped), so a limit
        // of two finds both.
        n = index.NearSearch("ALPHNE", r, 16, false, 2, false, nullptr);
        EXPECT_EQ(Sorted(r, n), (std::vector<int>{3, 7, 9}));
        // The same two names, but ALPHA gives its first record 7 and not 9.
        n = index.NearSearchUnique("ALPHNE", r, 16, false, 2);
        EXPECT_EQ(Sorted(r, n), (std::vector<int>{3, 7}));
        EXPECT_EQ(index.NearSearch("ALPHE", r, 0, false, 0, false, nullptr), 0);
        // The capacity bounds the records, name after name.
        EXPECT_EQ(index.NearSearch("ALPHE", r, 1, false, 0, false, nullptr), 1);
        // LAPHA is ALPHA with its first two letters swapped. The swap counts as one difference, as
        // the next search shows, but here the L rules the name out.
        n = index.NearSearch("LAPHA", r, 16, true, 0, false, nullptr);  // first character must match
        EXPECT_EQ(n, 0);
        n = index.NearSearch("LAPHA", r, 16, false, 0, false, nullptr);
        EXPECT_EQ(Sorted(r, n), (std::vector<int>{7, 9}));
        // STREAT is one letter away from STREET and one swap away from STRAET, while MAIN matches
        // unchanged. The negative entry ends the list after six numbers.
        const int perWord[] = {0, 0, 0, 0, 0, 1, -1};
        n = index.NearSearch("MAIN STREAT", r, 16, false, 0, false, perWord);
        EXPECT_EQ(Sorted(r, n), (std::vector<int>{40, 41}));

        n = index.SearchBeginWith("AL", r, 16);
        EXPECT_EQ(Sorted(r, n), (std::vector<int>{3, 7, 9, 11, 12, 13}));
        TstIndexFile::Tree::SearchRules rules(0x100);
        n = index.NearSearchWithRules("BR", r, 16, rules);
        EXPECT_EQ(Sorted(r, n), (std::vector<int>{5, 21}));  // BRAVO by prefix, BETA with one change
        EXPECT_EQ(index.GetRecno(0), 7);
        // Far beyond the 20 entries of the table.
        EXPECT_EQ(index.GetRecno(100000), 0);
    }
}

TEST(TstIndexFile, DumpToFile)
{
    TestScratch dir;
    TstIndexFile index;
    ASSERT_EQ(index.Read(dir.Write("d.tin", TinBuild({{"ALPHA", {7, 9}}, {"BETA", {5}}})).c_str(), nullptr, 0), 0);
    std::string out = dir.Path("dump.txt");
    FILE* f = std::fopen(out.c_str(), "w");
    ASSERT_NE(f, nullptr);
    index.DumpToFile(f);
    std::fclose(f);
    // The table is 7 9 0 5 0, so the runs begin at positions 1 and 4, the values shown in
    // brackets.
    EXPECT_EQ(TestScratch::ReadAll(out), "ALPHA\t(1)\t7\t9\nBETA\t(4)\t5\n");
}

TEST(TstIndexFile, EmptyMissingAndDamagedFiles)
{
    TestScratch dir;
    TstIndexFile index;
    // An empty file is no error, yet nothing is loaded.
    ASSERT_EQ(index.Read(dir.Write("empty.tin", "").c_str(), nullptr, 0), 0);
    EXPECT_FALSE(index.IsLoaded());
    int r[4];
    EXPECT_EQ(index.Search("A", r, 4), 0);

    char error[256];
    std::string missing = dir.Path("missing.tin");
    EXPECT_EQ(index.Read(missing.c_str(), error, sizeof(error)), ERR_TST_OPEN_FILE_READ);
    // The text as far as the buffer goes.
    EXPECT_EQ(std::string(error), (std::string(std::strerror(ENOENT)) + ". " + missing).substr(0, sizeof(error) - 1));

    // The image has a 20-byte header and 20 one-byte table entries, so its names begin at byte 40.
    // Cutting it to exactly 40 bytes leaves no name at all, which is reported as ending before the
    // names.
    const std::string good = TinBuild(kNames);
    // Each damage works on a fresh copy of the good image. Bytes 12 to 15 hold the name count and
    // 16 to 19 the node count, high byte first; both are small here, so clearing byte 15 or 19
    // makes the count 0. A huge node count is accepted because Read caps it by the length of the
    // names.
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        int code;
    } cases[] = {
        {"magic", [](std::string& b) { b[0] = 'X'; }, ERR_TST_FILE_INVALID1},
        {"width 0", [](std::string& b) { b[7] = 0; }, ERR_TST_FILE_INVALID2},
        {"width 5", [](std::string& b) { b[7] = 5; }, ERR_TST_FILE_INVALID2},
        {"no names", [](std::string& b) { b[15] = 0; }, ERR_TST_FILE_INVALID2},
        {"no nodes", [](std::string& b) { b[19] = 0; }, ERR_TST_FILE_INVALID2},
        {"short header", [](std::string& b) { b.resize(12); }, ERR_TST_FILE_INVALID2},
        {"header 19", [](std::string& b) { b[6] = 19; }, ERR_TST_FILE_INVALID2},
        {"ends before names", [](std::string& b) { b.resize(20 + 12 + 8); }, ERR_TST_FILE_INVALID3},
        {"names cut", [](std::string& b) { b.resize(b.size() - 3); }, ERR_TST_FILE_INVALID4},
        // Names without their end: every byte 0xFF decodes as escapes.
        {"endless name", [](std::string& b) { std::fill(b.begin() + 20 + 12 + 8 + 1, b.end(), '\xFF'); },
         ERR_TST_FILE_INVALID4},
        {"huge node count", [](std::string& b) { b[16] = b[17] = b[18] = b[19] = '\x7F'; }, 0},
    };
    for (const Case& c : cases) {
        for (bool memory : {true, false}) {
            std::string bytes = good;
            c.damage(bytes);
            // One index goes through all the cases, so each Read must also clear away what the
            // failed one before it left behind.
            index.SetLoadIntoMemory(memory);
            EXPECT_EQ(index.Read(dir.Write("bad.tin", bytes).c_str(), nullptr, 0), c.code) << c.what;
            EXPECT_EQ(index.IsLoaded(), c.code == 0) << c.what;
        }
    }
}

TEST(TstIndexFile, ManyThreadsSearchOneIndex)
{
    std::map<std::string, std::vector<int>> names;
    for (int i = 0; i < 1500; ++i) {
        // 7 and 1500 have no common factor, so i * 7 % 1500 takes each number from 0 to 1499 once
        // and the 1500 names are distinct.
        std::string name = "STREET " + std::to_string(i * 7 % 1500);
        // Numbers above 65535 do not fit in two bytes, which makes this test cover wider table
        // entries.
        names[name] = {i + 1, i + 100001};
    }
    TestScratch dir;
    std::string path = dir.Write("many.tin", TinBuild(names));
    for (bool memory : {true, false}) {
        TstIndexFile index;
        index.SetLoadIntoMemory(memory);
        ASSERT_EQ(index.Read(path.c_str(), nullptr, 0), 0);
        std::vector<std::thread> threads;
        // Each thread counts in its own slot, so no lock is needed; the counts are read after the
        // joins.
        std::vector<int> failures(8, 0);
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (auto it = names.begin(); it != names.end(); ++it) {
                    // The hash divides the names among the eight threads, so each name is searched
                    // by exactly one of them.
                    if (std::hash<std::string>()(it->first) % 8 != static_cast<size_t>(t))
                        continue;
                    int r[8];
                    int n = index.Search(it->first.c_str(), r, 8);
                    if (std::vector<int>(r, r + n) != it->second)
                        ++failures[t];
                    n = index.NearSearch(it->first.c_str(), r, 8, true, 0, true, nullptr);
                    // Similar names may share the eight places, so it is enough that the name's
                    // first record is among the results.
                    if (std::find(r, r + n, it->second[0]) == r + n)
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
