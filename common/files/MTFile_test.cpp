/*
 * Checks MTFile in its four modes, and FileMapping and the whole-file readers, against real files
 * in a scratch directory. Most tests write known bytes, open them, read at chosen edges and
 * compare both the bytes and the error code. Some change the file behind the open object by
 * truncating, renaming or unlinking it, to pin down what a reader then sees. The thread tests
 * count mismatches in an atomic and judge the total only after joining.
 */
#include "common/files/MTFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "common/files/FileReaders.h"

namespace {

// Makes bytes that reveal a read from the wrong place. The factor 131 is odd, so 256 consecutive
// bytes within a block all differ, and i / 256 shifts each following block by one: byte 0 is 0,
// byte 1 is 131, byte 256 is 1. The sequence repeats only after 65536 bytes.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = (char)((i * 131 + i / 256) & 0xFF);
    return s;
}

// Opens the file in the given mode, or serves it from a caller image for
// OpenPafType_SharedMemory.
int OpenAs(MTFile& f, const std::string& path, OpenPafType type, const std::string& image) {
    if (type == OpenPafType_SharedMemory) {
        f.SetMemoryLocation(path.c_str(), image.data(), (int)image.size());
        // SetMemoryLocation returns nothing, so IsOpen stands in for its result. The image must
        // outlive the use of f, as only its address is kept.
        return f.IsOpen() ? 0 : -1;
    }
    return f.Open(path.c_str(), type);
}

const OpenPafType kAllModes[] = {OpenPafType_Disk, OpenPafType_Memory, OpenPafType_Mapped,
                                 OpenPafType_SharedMemory};

TEST(MTFile, ReadEdgesInEveryMode) {
    TestScratch tmp;
    std::string bytes = Pattern(100);
    std::string path = tmp.Write("hundred.bin", bytes);
    for (OpenPafType type : kAllModes) {
        SCOPED_TRACE(type);
        MTFile f;
        ASSERT_EQ(OpenAs(f, path, type, bytes), 0);
        EXPECT_TRUE(f.IsOpen());
        EXPECT_EQ(f.FileSize(), 100);

        char buf[16];
        // Read never stores a negative count, so -7 shows whether it wrote one at all.
        int count = -7;
        memset(buf, 0, sizeof buf);
        // 95 + 10 passes the end at 100, so 5 bytes are left.
        EXPECT_EQ(f.Read(buf, 95, 10, &count), 0);
        EXPECT_EQ(count, 5);
        EXPECT_EQ(std::string(buf, 5), bytes.substr(95, 5));
        // The buffer was zeroed, so this byte shows that nothing was copied beyond the shortened
        // length.
        EXPECT_EQ(buf[5], 0);

        EXPECT_EQ(f.Read(buf, 95, 10), ERR_FILEREADING_READ_EOF);
        count = -7;
        // An offset beyond the end is refused even with a count pointer, since 100 - 101 is
        // negative.
        EXPECT_EQ(f.Read(buf, 101, 10, &count), ERR_FILEREADING_INVALID_POSITION);
        count = -7;
        EXPECT_EQ(f.Read(buf, 90, 10, &count), 0);
        EXPECT_EQ(count, -7);  // a read that fits leaves the count alone
        EXPECT_EQ(std::string(buf, 10), bytes.substr(90, 10));
        EXPECT_EQ(f.Read(buf, -1, 1), ERR_FILEREADING_INVALID_POSITION);
        EXPECT_EQ(f.Read(buf, 0, -1), ERR_FILEREADING_INVALID_POSITION);
        // An offset equal to the size is still valid for zero bytes: 100 + 0 does not exceed 100.
        EXPECT_EQ(f.Read(buf, 100, 0), 0);
        // Both this offset and the length on the next line would overflow a 32-bit sum.
        EXPECT_EQ(f.Read(buf, 2147483647, 10, &count), ERR_FILEREADING_INVALID_POSITION);
        EXPECT_EQ(f.Read(buf, 50, 2147483647), ERR_FILEREADING_READ_EOF);

        f.Close();
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(f.Read(buf, 0, 1), ERR_FILEREADING_FILENOTOPEN);
        // The object can be opened again.
        ASSERT_EQ(OpenAs(f, path, type, bytes), 0);
        EXPECT_EQ(f.Read(buf, 0, 4), 0);
        EXPECT_EQ(std::string(buf, 4), bytes.substr(0, 4));
    }
}

TEST(MTFile, OpenTypes) {
    TestScratch tmp;
    std::string path = tmp.Write("f.bin", "abc");
    MTFile f;
    // Before any open the type already reads as disk, so it does not tell whether a file is open.
    EXPECT_EQ(f.GetOpenType(), OpenPafType_Disk);
    ASSERT_EQ(f.Open(path.c_str(), OpenPafType_Memory), 0);
    EXPECT_EQ(f.GetOpenType(), OpenPafType_Memory);
    ASSERT_EQ(f.Open(path.c_str(), OpenPafType_Mapped), 0);
    EXPECT_EQ(f.GetOpenType(), OpenPafType_Mapped);
    ASSERT_EQ(f.Open(path.c_str(), OpenPafType_Disk), 0);
    EXPECT_EQ(f.GetOpenType(), OpenPafType_Disk);
    // A value outside the enumeration opens in disk mode.
    ASSERT_EQ(f.Open(path.c_str(), (OpenPafType)9), 0);
    EXPECT_EQ(f.GetOpenType(), OpenPafType_Disk);
    EXPECT_TRUE(f.IsOpen());

    // The refusal comes after the earlier file was closed, hence the closed state below.
    EXPECT_EQ(f.Open(path.c_str(), OpenPafType_SharedMemory), ERR_FILEREADING_INVALID_OPTION);
    EXPECT_FALSE(f.IsOpen());

    const char image[] = "xyz";
    // A null path is accepted, because the image alone decides whether the object is open.
    f.SetMemoryLocation(nullptr, image, 3);
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetOpenType(), OpenPafType_Disk);
    f.SetMemoryLocation("p", nullptr, 3);
    EXPECT_FALSE(f.IsOpen());
    f.SetMemoryLocation("p", image, 0);
    EXPECT_FALSE(f.IsOpen());
}

TEST(MTFile, OpenMissingFileReportsReason) {
    TestScratch tmp;
    std::string missing = tmp.Path(std::string(120, 'm'));
    char error[100];
    // Filling the buffer leaves no zero byte in it, so the terminator that strlen finds must come
    // from Open.
    memset(error, 'x', sizeof error);
    MTFile f;
    EXPECT_EQ(f.Open(missing.c_str(), OpenPafType_Disk, nullptr, error, sizeof error), ERR_FILEREADING_OPEN);
    // The file name alone has 120 characters, so the text is sure to be cut to 99 and a
    // terminator.
    EXPECT_EQ(strlen(error), 99u);
    std::string text = error;
    std::string expectedStart = std::string(strerror(ENOENT)) + ". " + tmp.Dir();
    // Puts the reason, the separator and the whole path together again, then cuts them at the same
    // 99 characters.
    EXPECT_EQ(text, expectedStart.append(missing.substr(tmp.Dir().size())).substr(0, 99));
    EXPECT_FALSE(f.IsOpen());

    // A failed open closes what was open before.
    std::string good = tmp.Write("g", "1");
    ASSERT_EQ(f.Open(good.c_str(), OpenPafType_Memory), 0);
    EXPECT_EQ(f.Open(missing.c_str(), OpenPafType_Memory), ERR_FILEREADING_OPEN);
    EXPECT_FALSE(f.IsOpen());
}

TEST(MTFile, EmptyFile) {
    TestScratch tmp;
    std::string path = tmp.Write("empty", "");
    MTFile f;
    char buf[4];
    // Mapped mode is tested apart below, because a mapping of length zero fails.
    for (OpenPafType type : {OpenPafType_Disk, OpenPafType_Memory}) {
        ASSERT_EQ(f.Open(path.c_str(), type), 0) << type;
        EXPECT_EQ(f.FileSize(), 0);
        EXPECT_EQ(f.Read(buf, 0, 0), 0);
        EXPECT_EQ(f.Read(buf, 0, 1), ERR_FILEREADING_READ_EOF);
    }
    char error[256] = "junk";
    EXPECT_EQ(f.Open(path.c_str(), OpenPafType_Mapped, nullptr, error, sizeof error),
              ERR_FILEMAPPING_CREATEFILEMAPPING);
    // The wording belongs to the system, so the test only asks that the old text was replaced by
    // some reason.
    EXPECT_STRNE(error, "");
    EXPECT_STRNE(error, "junk");
    EXPECT_FALSE(f.IsOpen());
}

TEST(MTFile, ShortDiskReadIsNeverSilentSuccess) {
    TestScratch tmp;
    std::string bytes = Pattern(100);
    std::string path = tmp.Write("shrinks", bytes);
    MTFile f;
    ASSERT_EQ(f.Open(path.c_str(), OpenPafType_Disk), 0);
    // The file shrinks on disk after the open.
    ASSERT_EQ(truncate(path.c_str(), 40), 0);
    char buf[20];
    // The size of 100 noted at open still passes the range check, but only bytes 30 to 39 are left
    // on disk. Without a count pointer the caller could not learn that, so the read must fail.
    EXPECT_EQ(f.Read(buf, 30, 20), ERR_FILEREADING_READ);
    int count = -1;
    EXPECT_EQ(f.Read(buf, 30, 20, &count), 0);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(std::string(buf, 10), bytes.substr(30, 10));
    // The object still serves reads that the file still holds.
    EXPECT_EQ(f.Read(buf, 0, 20), 0);
    EXPECT_EQ(std::string(buf, 20), bytes.substr(0, 20));
}

TEST(MTFile, ManyThreadsReadAtOnceInEveryMode) {
    TestScratch tmp;
    const int kSize = 64 * 1024;
    std::string bytes = Pattern(kSize);
    std::string path = tmp.Write("shared.bin", bytes);
    for (OpenPafType type : kAllModes) {
        SCOPED_TRACE(type);
        MTFile f;
        ASSERT_EQ(OpenAs(f, path, type, bytes), 0);
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                // Each thread starts from its own seed and so follows its own series of offsets.
                // Unsigned arithmetic wraps, which keeps the series well defined.
                unsigned int seed = 12345u + (unsigned)t;
                char buf[512];
                for (int i = 0; i < 400; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    int offset = (int)(seed % (unsigned)kSize);
                    // Lengths run from 0 to 511, so empty reads occur too and buf is never
                    // overrun.
                    int length = (int)((seed >> 8) % sizeof buf);
                    int count = -1;
                    int rc = f.Read(buf, offset, length, &count);
                    // Read stores a count only when it shortens the read. Otherwise count stays -1
                    // and the full length was copied.
                    int got = count >= 0 ? count : length;
                    if (rc != 0 || memcmp(buf, bytes.data() + offset, (size_t)got) != 0) ++failures;
                }
            });
        for (auto& th : threads) th.join();
        EXPECT_EQ(failures.load(), 0);
    }
}

TEST(FileMapping, OpenAndRemoveAfterOpen) {
    TestScratch tmp;
    std::string path = tmp.Write("m.bin", "mapped bytes");
    FileMapping m;
    EXPECT_FALSE(m.FileIsOpen());
    char error[256] = "";
    ASSERT_EQ(m.Open(path.c_str(), "name", FILEMAPPING_READONLY, error), 0);
    EXPECT_TRUE(m.FileIsOpen());
    EXPECT_EQ(m.FileSize(), 12);
    EXPECT_EQ(std::string(static_cast<const char*>(m.GetMemoryPointer()), 12), "mapped bytes");
    m.Close();
    EXPECT_FALSE(m.FileIsOpen());

    // Without the read-only flag the file is opened and mapped for writing, which the assignment
    // through the pointer below needs.
    ASSERT_EQ(m.Open(path.c_str(), nullptr, FILEMAPPING_REMOVE_AFTER_OPEN, nullptr), 0);
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);  // the name is gone, the mapping stays
    static_cast<char*>(m.GetMemoryPointer())[0] = 'M';
    EXPECT_EQ(static_cast<const char*>(m.GetMemoryPointer())[0], 'M');
    m.Close();

    // The earlier open removed the name, so this one finds no file.
    EXPECT_EQ(m.Open(path.c_str(), nullptr, FILEMAPPING_READONLY, error), ERR_FILEMAPPING_CREATEFILE);
    EXPECT_STREQ(error, strerror(ENOENT));
}

TEST(FileReaders, WholeFile) {
    TestScratch tmp;
    std::string path = tmp.Write("twenty", "01234567890123456789");
    char buf[32];
    size_t count = 99;
    // The capacity of 10 cuts the 20-byte file, and this counts as success.
    EXPECT_EQ(ReadFileIntoMemory(path.c_str(), buf, 10, count), 0);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(ReadTextFileIntoMemory(path.c_str(), buf, sizeof buf, count), 0);
    EXPECT_EQ(count, 20u);

    count = 99;
    testing::internal::CaptureStderr();
    // The open fails before count is assigned, so the 99 must survive.
    EXPECT_EQ(ReadFileIntoMemory(tmp.Path("none").c_str(), buf, 10, count), ERR_CICS_STARTBR);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count, 99u);
    EXPECT_NE(err.find(tmp.Path("none")), std::string::npos);

    // Reading a directory is a read error of the stream.
    testing::internal::CaptureStderr();
    // On Linux fopen can open a directory for reading and the failure only shows in fread, hence
    // this code and not the one for a failed open.
    EXPECT_EQ(ReadFileIntoMemory(tmp.Dir().c_str(), buf, 10, count), ERR_CICS_READNEXT);
    testing::internal::GetCapturedStderr();
}

TEST(FileReaders, SharedMemoryStaysPrivate) {
    char* block = AllocateSharedMemory(64);
    ASSERT_NE(block, nullptr);
    memset(block, 1, 64);
    EXPECT_EQ(SetSharedMemoryLocation("img", block, 64), 0);
    // Both outputs start with other values, so the checks show that the lookup clears them
    // although the name was just registered.
    char* found = block;
    size_t size = 5;
    EXPECT_EQ(GetSharedMemoryLocation("img", found, size, 0), 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ReleaseSharedMemory("img"), 0);
    ReleaseSharedMemory(block, 64);
    ReleaseSharedMemory(nullptr, 0);
    EXPECT_EQ(LoadSharedTextFile("n", "p", found, size), ERR_CICS_NOT_SUPPORTED);
}

}  // namespace

// A mapped file cut in place would end the process on the next read of its
// lost pages; readers ask CheckMapping first. A file replaced by rename keeps
// the old image whole.
TEST(MTFile, CutMappedFileIsSeenBeforeItIsRead) {
    TestScratch dir;
    std::string path = dir.Write("cut.bin", std::string(3 * 4096, 'x'));
    MTFile mapped, disk;
    ASSERT_EQ(mapped.Open(path.c_str(), OpenPafType_Mapped, "cut"), 0);
    ASSERT_EQ(disk.Open(path.c_str(), OpenPafType_Disk), 0);
    EXPECT_EQ(mapped.CheckMapping(), 0);
    std::string replacement = dir.Write("new.bin", "y");
    // The rename gives the name to another file. The mapping still refers to the old one, whose
    // length has not changed, so its last byte at offset 12287 can be read.
    ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
    EXPECT_EQ(mapped.CheckMapping(), 0);
    char byte = 0;
    EXPECT_EQ(mapped.Read(&byte, 3 * 4096 - 1, 1), 0);
    EXPECT_EQ(byte, 'x');

    MTFile again;
    path = dir.Write("cut2.bin", std::string(3 * 4096, 'x'));
    ASSERT_EQ(again.Open(path.c_str(), OpenPafType_Mapped, "cut2"), 0);
    // This cuts the mapped file itself, from 12288 bytes to 10. The test asks CheckMapping and
    // does not touch the lost pages.
    ASSERT_EQ(truncate(path.c_str(), 10), 0);
    EXPECT_EQ(again.CheckMapping(), ERR_FILEREADING_READ);
    // Outside mapped mode the answer is 0 without looking at the file.
    EXPECT_EQ(disk.CheckMapping(), 0);
}

namespace {

// Counts the open descriptors of this process through Linux's /proc. The iteration holds one
// itself, but every count includes it, so comparisons between counts hold.
int OpenHandles() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// Failures of check run once on each of six threads at once.
int OnThreads(const std::function<bool()>& check) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            if (!check()) ++failures;
        });
    for (auto& th : threads) th.join();
    return failures.load();
}

}  // namespace

// Each reading thread of a file opened on disk reads through a handle of its
// own, yet every thread reads the very file that was opened, also after its
// path was given to another file, and sees it cut in place as the opening
// thread does; closing the file closes the threads' handles.
TEST(MTFile, EveryThreadReadsTheFileOpened) {
    TestScratch dir;
    const std::string bytes = Pattern(3 * 4096);
    const std::string path = dir.Write("opened.bin", bytes);
    const std::string cutPath = dir.Write("cut.bin", bytes);
    const int before = OpenHandles();
    {
        MTFile f, cut;
        ASSERT_EQ(f.Open(path.c_str(), OpenPafType_Disk), 0);
        ASSERT_EQ(cut.Open(cutPath.c_str(), OpenPafType_Disk), 0);
        // The new file holds only 'y', so a thread that opened the path again would fail the
        // comparison.
        const std::string other = dir.Write("other.bin", std::string(3 * 4096, 'y'));
        ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
        EXPECT_EQ(OnThreads([&] {
                      char buf[100];
                      return f.Read(buf, 4000, 100) == 0 && std::memcmp(buf, bytes.data() + 4000, 100) == 0;
                  }),
                  0);
        // The two opened files account for two descriptors. More than that shows that the reading
        // threads' handles are still held after the threads have ended.
        EXPECT_GT(OpenHandles(), before + 2);

        // Of the bytes 4950 to 5049 only the first 50 remain, as 5000 - 4950 is 50.
        ASSERT_EQ(truncate(cutPath.c_str(), 5000), 0);
        EXPECT_EQ(OnThreads([&] {
                      char buf[100];
                      int count = -1;
                      return cut.Read(buf, 4950, 100) == ERR_FILEREADING_READ &&
                             cut.Read(buf, 4950, 100, &count) == 0 && count == 50 &&
                             std::memcmp(buf, bytes.data() + 4950, 50) == 0 && cut.Read(buf, 100, 100) == 0 &&
                             std::memcmp(buf, bytes.data() + 100, 100) == 0;
                  }),
                  0);
    }
    // Both objects were destroyed at the end of the block, so no handle of any thread may be left.
    EXPECT_EQ(OpenHandles(), before);
}
