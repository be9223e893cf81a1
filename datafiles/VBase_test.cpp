#include "datafiles/VBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"

namespace {

std::string Le32(std::initializer_list<unsigned> values)
{
    std::string s;
    for (unsigned v : values)
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

std::string Build(const TestScratch& dir, const char* header, const char* tailer)
{
    std::string base = dir.Path("data");
    VBase v;
    EXPECT_EQ(v.Open(base.c_str(), VBase::create), 0);
    if (header) {
        EXPECT_EQ(v.WriteHeader(header, static_cast<unsigned>(std::strlen(header))), 0);
    }
    EXPECT_EQ(v.AddRec("A", 1), 0);
    EXPECT_EQ(v.AddRec("BB", 2), 0);
    EXPECT_EQ(v.AddRec("CCC", 3), 0);
    if (tailer) {
        EXPECT_EQ(v.WriteTailer(tailer, static_cast<unsigned>(std::strlen(tailer))), 0);
    }
    v.Close();
    return base;
}

std::string Read(VBase& v, long n, int size, int tail, int* length)
{
    char buffer[64];
    std::memset(buffer, 0, sizeof(buffer));
    int copied = std::min(size, 64);
    EXPECT_EQ(v.ReadRec(n, buffer, copied, tail, length), 0);
    return std::string(buffer, std::strlen(buffer));
}

}  // namespace

TEST(VBase, LayoutOfCreatedFiles)
{
    TestScratch dir;
    std::string base = Build(dir, nullptr, nullptr);
    EXPECT_EQ(TestScratch::ReadAll(base + ".p"), Le32({0, 1, 3}));
    EXPECT_EQ(TestScratch::ReadAll(base + ".db"), "ABBCCC");

    base = Build(dir, "HDR!", "TT");
    EXPECT_EQ(TestScratch::ReadAll(base + ".p"), Le32({4, 5, 7}));
    EXPECT_EQ(TestScratch::ReadAll(base + ".db"), "HDR!ABBCCCTT");

    // Append adds records after the existing ones.
    VBase v;
    ASSERT_EQ(v.Open(base.c_str(), VBase::append), 0);
    EXPECT_EQ(v.WriteHeader("X", 1), ERR_VBASE_HEADER_NOTFIRST);
    char text[64];
    EXPECT_STREQ(v.GetLastErrorMessage(text, sizeof(text)), "ERR_VBASE_HEADER_NOTFIRST");
    EXPECT_STREQ(v.GetLastErrorMessage(text, 4), "ERR");
    EXPECT_EQ(v.AddRec("DD", 2), 0);
    v.Close();
    EXPECT_EQ(TestScratch::ReadAll(base + ".p"), Le32({4, 5, 7, 12}));
}

TEST(VBase, ReadsInEveryMode)
{
    TestScratch dir;
    std::string base = Build(dir, "HDR!", "TT");
    std::string records = TestScratch::ReadAll(base + ".db");
    std::string offsets = TestScratch::ReadAll(base + ".p");
    for (int mode : {int(VBase::read), int(VBase::read_memory), int(VBase::memory), int(VBase::mapped), int(VBase::update), -5}) {
        VBase v;
        if (mode == -5)
            v.SetMemoryLocation(base.c_str(), records.data(), static_cast<int>(records.size()), offsets.data(),
                                static_cast<int>(offsets.size()));
        else
            ASSERT_EQ(v.Open(base.c_str(), static_cast<VBase::open_mode>(mode), "map"), 0) << mode;
        EXPECT_EQ(v.RecCount(), 3) << mode;
        int length = -1;
        EXPECT_EQ(Read(v, 2, 64, 0, &length), "BB");
        EXPECT_EQ(length, 2);
        // The tailer follows the last record; the next record follows others.
        EXPECT_EQ(Read(v, 3, 64, 2, &length), "CCCTT") << mode;
        EXPECT_EQ(length, 3);
        EXPECT_EQ(Read(v, 1, 64, 2, &length), "ABB");
        EXPECT_EQ(length, 1);
        // A small buffer gets the first bytes; the full length is reported.
        EXPECT_EQ(Read(v, 3, 2, 2, &length), "CC");
        EXPECT_EQ(length, 3);
        // A read-ahead longer than what is left never leaves the file.
        EXPECT_EQ(Read(v, 2, 64, 40, &length), "BBCCCTT");

        char text[300];
        EXPECT_EQ(v.ReadRec(0, text, 64, 0, nullptr), ERR_VBASE_INVALID_RECNO);
        EXPECT_EQ(std::string(v.GetLastErrorMessage(text, sizeof(text))), base + " RecNum 0");
        EXPECT_EQ(v.ReadRec(4, text, 64, 0, nullptr), ERR_VBASE_INVALID_RECNO);
        EXPECT_EQ(std::string(v.GetLastErrorMessage(text, sizeof(text))), base + " RecNum 4");
        if (mode != VBase::update) {
            EXPECT_EQ(v.UpdateRec(1, "Z", 1, 0), ERR_VBASE_SYS_OPENMODE);
        }
    }
}

TEST(VBase, UpdateInPlace)
{
    TestScratch dir;
    std::string base = Build(dir, nullptr, "TT");
    VBase v;
    ASSERT_EQ(v.Open(base.c_str(), VBase::update), 0);
    EXPECT_EQ(v.UpdateRec(2, "XYZ", 3, 2), ERR_VBASE_UPDATE_LENGTH);
    EXPECT_EQ(v.UpdateRec(2, "X", 1, 2), ERR_VBASE_UPDATE_LENGTH);
    EXPECT_EQ(TestScratch::ReadAll(base + ".db"), "ABBCCCTT");
    EXPECT_EQ(v.UpdateRec(3, "XYZ", 3, 2), 0);
    EXPECT_EQ(v.UpdateRec(2, "QQ", 2, 2), 0);
    EXPECT_EQ(v.UpdateRec(9, "QQ", 2, 2), ERR_VBASE_INVALID_RECNO);
    int length = 0;
    EXPECT_EQ(Read(v, 3, 64, 2, &length), "XYZTT");
    v.Close();
    EXPECT_EQ(TestScratch::ReadAll(base + ".db"), "AQQXYZTT");
}

TEST(VBase, EmptyMissingAndCorruptContainers)
{
    TestScratch dir;
    std::string base = dir.Path("empty");
    {
        VBase v;
        ASSERT_EQ(v.Open(base.c_str(), VBase::create), 0);
    }
    VBase v;
    ASSERT_EQ(v.Open(base.c_str(), VBase::read), 0);
    EXPECT_EQ(v.State(), VBase::state_empty);
    EXPECT_EQ(v.RecCount(), 0);
    char text[300];
    EXPECT_EQ(v.ReadRec(1, text, 10, 0, nullptr), ERR_VBASE_INVALID_RECNO);

    std::string missing = dir.Path("missing");
    EXPECT_EQ(v.Open(missing.c_str(), VBase::read), ERR_VBASE_OPEN_PAF);
    EXPECT_EQ(std::string(v.GetLastErrorMessage(text, sizeof(text))),
              std::string(std::strerror(ENOENT)) + ". " + missing + ".p");

    // Offsets that point outside the record file are refused, not followed.
    std::string bad = dir.Path("bad");
    dir.Write("bad.p", Le32({0, 100, 2}));
    dir.Write("bad.db", "ABCDEF");
    for (int mode : {int(VBase::read), int(VBase::memory), int(VBase::mapped)}) {
        ASSERT_EQ(v.Open(bad.c_str(), static_cast<VBase::open_mode>(mode), "m"), 0);
        EXPECT_EQ(v.ReadRec(1, text, 10, 0, nullptr), ERR_VBASE_FILE_READ) << mode;
        EXPECT_EQ(v.ReadRec(2, text, 10, 0, nullptr), ERR_VBASE_FILE_READ) << mode;
        int length = 0;
        EXPECT_EQ(v.ReadRec(3, text, 10, 0, &length), 0);
        EXPECT_EQ(length, 4);
    }
}

TEST(VBase, FailedWriteKeepsNothingOfTheRecord)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TestScratch dir;
    std::string base = dir.Path("full");
    std::filesystem::create_symlink("/dev/full", base + ".db");
    VBase v;
    ASSERT_EQ(v.Open(base.c_str(), VBase::create), 0);
    EXPECT_EQ(v.AddRec("ABC", 3), ERR_VBASE_FILE_WRITE);
    char text[300];
    EXPECT_NE(std::string(v.GetLastErrorMessage(text, sizeof(text))).find(std::strerror(ENOSPC)), std::string::npos);
    EXPECT_EQ(v.WriteTailer("T", 1), ERR_VBASE_FILE_WRITE);
    v.Close();
    // The offset entry written before the failure was taken back.
    EXPECT_EQ(std::filesystem::file_size(base + ".p"), 0u);
}

TEST(VBase, ManyThreadsReadOneContainer)
{
    TestScratch dir;
    std::string base = dir.Path("many");
    const int kRecords = 500;
    {
        VBase v;
        ASSERT_EQ(v.Open(base.c_str(), VBase::create), 0);
        for (int i = 1; i <= kRecords; ++i) {
            std::string rec = "record " + std::to_string(i) + std::string(i % 17, '+');
            ASSERT_EQ(v.AddRec(rec.data(), static_cast<unsigned>(rec.size())), 0);
        }
    }
    for (int mode : {int(VBase::read), int(VBase::memory), int(VBase::mapped)}) {
        VBase v;
        ASSERT_EQ(v.Open(base.c_str(), static_cast<VBase::open_mode>(mode), "many"), 0);
        std::vector<std::thread> threads;
        std::vector<int> failures(8, 0);
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 1 + t; i <= kRecords; i += 3) {
                    char buffer[64];
                    int length = 0;
                    std::string expected = "record " + std::to_string(i) + std::string(i % 17, '+');
                    if (v.ReadRec(i, buffer, sizeof(buffer), 0, &length) != 0 ||
                        std::string(buffer, length) != expected)
                        ++failures[t];
                }
            });
        }
        for (auto& th : threads)
            th.join();
        for (int f : failures)
            EXPECT_EQ(f, 0) << mode;
    }
}

TEST(VBase, FileNames)
{
    char out[64];
    EXPECT_TRUE(PrependDirectory(out, "data", "x.in2", sizeof(out)));
    EXPECT_STREQ(out, "data/x.in2");
    EXPECT_TRUE(PrependDirectory(out, "data/", "x.in2", sizeof(out)));
    EXPECT_STREQ(out, "data/x.in2");
    EXPECT_TRUE(PrependDirectory(out, "data\\", "x.in2", sizeof(out)));
    EXPECT_STREQ(out, "data\\x.in2");
    EXPECT_TRUE(PrependDirectory(out, "data", "/abs/x.in2", sizeof(out)));
    EXPECT_STREQ(out, "/abs/x.in2");
    EXPECT_TRUE(PrependDirectory(out, "data", "c:x", sizeof(out)));
    EXPECT_STREQ(out, "c:x");
    EXPECT_TRUE(PrependDirectory(out, "", "x", sizeof(out)));
    EXPECT_STREQ(out, "x");
    std::strcpy(out, "keep");
    EXPECT_FALSE(PrependDirectory(out, "data", "x.in2", 4 + 5 + 1));
    EXPECT_STREQ(out, "keep");
    EXPECT_TRUE(PrependDirectory(out, "data", "x.in2", 4 + 5 + 2));
    EXPECT_FALSE(PrependDirectory(out, nullptr, "abc", 3));

    EXPECT_TRUE(MakeQzPafName(out, "Locality", ".db", "dir", sizeof(out)));
    EXPECT_STREQ(out, "dir/Locality.db");
    EXPECT_TRUE(MakeQzPafName(out, "Locality", nullptr, nullptr, sizeof(out)));
    EXPECT_STREQ(out, "Locality");
    EXPECT_FALSE(MakeQzPafName(out, "Locality", ".db", "dir", 15));
    EXPECT_TRUE(MakeQzPafName(out, "Locality", ".db", "dir", 16));
    // The joining keeps the room of its separator even when the directory
    // ends in a slash.
    EXPECT_FALSE(MakeQzPafName(out, "Locality", nullptr, "dir/", 13));
    EXPECT_TRUE(MakeQzPafName(out, "Locality", nullptr, "dir/", 14));
    EXPECT_STREQ(out, "dir/Locality");
}
