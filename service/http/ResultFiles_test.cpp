#include "service/http/ResultFiles.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "service/http/Connection.h"

namespace {

using List = std::vector<std::string>;

List Numbers(int n) {
    List list;
    for (int i = 0; i < n; ++i) list.push_back(std::to_string(i));
    return list;
}

// The result folder of this test process, under the tests' scratch folder.
std::string ResultDir() {
    static const std::string dir = [] {
        std::string temp = std::string(CORVANE_TEST_TMP) + "/resultfiles_" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(temp);
        gsTempDir = temp;
        return ResultFileDir();
    }();
    return dir;
}

void* Zlib() {
    static void* z = dlopen("libz.so.1", RTLD_NOW);
    return z;
}

TEST(ResultListTest, ShuffleInsertAndDistribute) {
    struct Case {
        int n;
        List expected;
    } shuffles[] = {{6, {"0", "3", "5", "1", "4", "2"}},
                    {10, {"0", "4", "7", "3", "1", "8", "6", "2", "5", "9"}},
                    {3, {"0", "2", "1"}},
                    {2, {"0", "1"}},
                    {0, {}}};
    for (const Case& c : shuffles) {
        List list = Numbers(c.n);
        ShuffleList(list);
        EXPECT_EQ(list, c.expected) << c.n;
    }
    List letters = {"a", "b", "c", "d", "e", "f"};
    InsertEvenly(letters, {"X", "Y"});
    EXPECT_EQ(letters, (List{"a", "b", "c", "X", "d", "e", "f", "Y"}));

    // Keys in the eighth field; the run of three A lines is spread, the two C lines stay.
    auto line = [](const std::string& key, const std::string& name) { return name + "\t\t\t\t\t\t\t" + key; };
    List lines = {line("A", "A1"), line("A", "A2"), line("A", "A3"), line("B", "B1"),
                  line("C", "C1"), line("C", "C2"), line("D", "D1")};
    DistributeResults(lines, '\t', 2);
    List names;
    for (const std::string& l : lines) names.push_back(l.substr(0, 2));
    EXPECT_EQ(names, (List{"B1", "A1", "C1", "A3", "C2", "D1", "A2"}));
    // One key all through: the whole list is shuffled; short lines have the empty key.
    List same = {"0", "1", "2", "3", "4", "5"};
    DistributeResults(same, '\t', 2);
    EXPECT_EQ(same, (List{"0", "3", "5", "1", "4", "2"}));
    List untouched = {line("A", "A1"), line("A", "A2"), "x", "y"};
    List before = untouched;
    DistributeResults(untouched, '\t', 2);
    EXPECT_EQ(untouched, before);
}

TEST(ResultListTest, PointAndRange) {
    struct Case {
        const char *point, *range;
        bool valid;
    } cases[] = {
        {"151.2 -33.8", "500", true}, {"151.2,-33.8", " 500 ", true}, {"151.2-33.8", "500", true},
        {" 151.2 , -33.8 ", "500", false}, {"151.2", "500", false},    {"151.2,,-33.8", "500", false},
        {"151.2 -33.8", "1.5", false}, {"151.2 -33.8", "500m", false}, {"151.2 -33.8", "", false},
        {"151.2x-33.8", "500", false}, {"", "500", false},            {"151.2 -33.8 7", "500", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidPointAndRange(c.point, c.range), c.valid) << c.point << "|" << c.range;
}

TEST(ResultFileTest, NamesAreSafeUniqueAndOwnerOnly) {
    std::string dir = ResultDir();
    ASSERT_FALSE(dir.empty());
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ResetResultFileCounter();
    std::string first, second;
    FILE* a = CreateResultFile("j.smith/../x", first);
    ASSERT_NE(a, nullptr);
    fclose(a);
    EXPECT_EQ(first.rfind("QZ_j-smith----x_", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 13), "1_Results.txt");
    ASSERT_EQ(stat(ResultFilePath(first).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A name already present is skipped.
    std::string taken = first;
    taken.replace(taken.size() - 13, 1, "2");
    std::ofstream(ResultFilePath(taken)) << "x";
    FILE* b = CreateResultFile("j.smith/../x", second);
    ASSERT_NE(b, nullptr);
    fclose(b);
    if (second.substr(0, second.size() - 13) == first.substr(0, first.size() - 13)) {  // the same second
        EXPECT_EQ(second.substr(second.size() - 13), "3_Results.txt");
    }
    EXPECT_EQ(MakeResultFileBase("bob").rfind("QZ_bob_", 0), 0u);
    for (const std::string& n : {first, second, taken}) unlink(ResultFilePath(n).c_str());
}

TEST(ResultFileTest, ChecksumsAndCompression) {
    std::string dir = ResultDir();
    ASSERT_NE(Zlib(), nullptr);
    using Crc = unsigned long (*)(unsigned long, const unsigned char*, unsigned);
    auto crc32 = reinterpret_cast<Crc>(dlsym(Zlib(), "crc32"));
    std::string data;
    for (int i = 0; i < 5000; ++i) data += static_cast<char>(i * 7 % 256);
    std::string path = dir + "crc_" + std::to_string(getpid());
    std::ofstream(path, std::ios::binary) << data;
    EXPECT_EQ(FileCrc32(path), crc32(0, reinterpret_cast<const unsigned char*>(data.data()), data.size()));
    std::ofstream(path + ".empty");
    EXPECT_EQ(FileCrc32(path + ".empty"), 0u);
    EXPECT_EQ(FileCrc32(path + ".missing"), 0u);

    // Gzip of a file and of a buffer read back by zlib.
    using Open = void* (*)(const char*, const char*);
    using Read = int (*)(void*, void*, unsigned);
    using Close = int (*)(void*);
    auto gzopen = reinterpret_cast<Open>(dlsym(Zlib(), "gzopen"));
    auto gzread = reinterpret_cast<Read>(dlsym(Zlib(), "gzread"));
    auto gzclose = reinterpret_cast<Close>(dlsym(Zlib(), "gzclose"));
    auto unzip = [&](const std::string& p) {
        void* f = gzopen(p.c_str(), "rb");
        std::string out;
        char block[4096];
        int n;
        while (f && (n = gzread(f, block, sizeof block)) > 0) out.append(block, static_cast<size_t>(n));
        if (f) gzclose(f);
        return out;
    };
    char error[256] = "";
    ASSERT_EQ(GzipFile(path, path + ".gz", error), 0) << error;
    EXPECT_EQ(unzip(path + ".gz"), data);
    struct stat st;
    ASSERT_EQ(stat((path + ".gz").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An existing destination is never written over.
    EXPECT_NE(GzipFile(path, path + ".gz", error), 0);
    EXPECT_STREQ(error, "Zip Cannot open destination file");
    ASSERT_EQ(GzipBuffer("", 0, path + ".empty.gz", nullptr), 0);
    EXPECT_EQ(unzip(path + ".empty.gz"), "");
    EXPECT_NE(FileCrc32(path + ".empty.gz"), 0u);
    EXPECT_EQ(GzipFile(path + ".missing", path + ".x.gz", error), -1);
    EXPECT_STREQ(error, "Zip Cannot open source file");
    for (const char* s : {"", ".empty", ".gz", ".empty.gz"}) unlink((path + s).c_str());
}

}  // namespace
