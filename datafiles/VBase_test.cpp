/*
 * Exercises the container through its public calls, on real files in a scratch folder. Most tests
 * write a small container, close it so that its two files stand under their final names, then
 * compare raw file bytes or read the records back in several open modes. The offsets written by
 * hand and the byte counts in the checks all follow from one layout: a record starts where its
 * offset entry says and ends where the next one starts. Other tests force damage, a size limit on
 * written files and parallel readers, and check the error codes and what is left on disk.
 */
#include "common/strings/PathText.h"
#include "datafiles/VBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"

namespace {

// Gives the expected bytes of an offset file: four bytes per value, lowest byte first whatever the
// byte order of the machine. Le32({0, 1, 3}) is 12 bytes long, and its fifth byte is 1.
std::string Le32(std::initializer_list<unsigned> values)
{
    std::string s;
    for (unsigned v : values)
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// Writes the three records A, BB and CCC, with a header and tailer when given, and returns the
// base name without extension. The lengths 1, 2 and 3 differ, so a wrong start or length shows up
// in the text read back.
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
    // Create mode renames its temporary files over the targets here, so callers can open or
    // compare the files once this has succeeded.
    EXPECT_EQ(v.Close(), 0);
    return base;
}

// Returns the copied bytes as text, including those of the read-ahead. The end is found by the
// first zero byte of the cleared buffer, because the length reported is that of the record and not
// of the copy. It therefore suits only text without zero bytes that is shorter than 64 bytes.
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
    // The entries are start positions: A at 0, BB at 1, CCC at 3. The end of the last record has
    // no entry.
    EXPECT_EQ(TestScratch::ReadAll(base + ".p"), Le32({0, 1, 3}));
    EXPECT_EQ(TestScratch::ReadAll(base + ".db"), "ABBCCC");

    base = Build(dir, "HDR!", "TT");
    // The 4 header bytes move each start by 4. The tailer adds bytes to the record file but no
    // entry here.
    EXPECT_EQ(TestScratch::ReadAll(base + ".p"), Le32({4, 5, 7}));
    EXPECT_EQ(TestScratch::ReadAll(base + ".db"), "HDR!ABBCCCTT");

    // Append adds records after the existing ones.
    VBase v;
    ASSERT_EQ(v.Open(base.c_str(), VBase::append), 0);
    // The record file already holds bytes in append mode, so a header can no longer come first.
    // The refused call adds nothing, as the offset 12 checked below shows.
    EXPECT_EQ(v.WriteHeader("X", 1), ERR_VBASE_HEADER_NOTFIRST);
    char text[64];
    EXPECT_STREQ(v.GetLastErrorMessage(text, sizeof(text)), "ERR_VBASE_HEADER_NOTFIRST");
    // The text is cut to the buffer: three characters and the terminating zero.
    EXPECT_STREQ(v.GetLastErrorMessage(text, 4), "ERR");
    EXPECT_EQ(v.AddRec("DD", 2), 0);
    v.Close();
    // The new record starts behind the old tailer: 4 header bytes, 6 record bytes and 2 tailer
    // bytes make 12.
    EXPECT_EQ(TestScratch::ReadAll(base + ".p"), Le32({4, 5, 7, 12}));
}

// Runs the same reads against the same bytes in each way of reading, so that results and error
// codes cannot differ between modes.
TEST(VBase, ReadsInEveryMode)
{
    TestScratch dir;
    std::string base = Build(dir, "HDR!", "TT");
    std::string records = TestScratch::ReadAll(base + ".db");
    std::string offsets = TestScratch::ReadAll(base + ".p");
    // The value -5 is not an open mode; it selects the images handed over by the caller. Both
    // strings are declared outside the loop and so outlive the container that reads from them.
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
        // No entry follows the last record, so its length comes from the file size less its start
        // and the tail: 12 - 7 - 2 = 3.
        EXPECT_EQ(length, 3);
        // For a record with a successor the length is the distance of the two entries, 5 - 4 = 1,
        // and the tail only adds the following bytes to the copy.
        EXPECT_EQ(Read(v, 1, 64, 2, &length), "ABB");
        EXPECT_EQ(length, 1);
        // A small buffer gets the first bytes; the full length is reported.
        EXPECT_EQ(Read(v, 3, 2, 2, &length), "CC");
        EXPECT_EQ(length, 3);
        // A read-ahead longer than what is left never leaves the file.
        EXPECT_EQ(Read(v, 2, 64, 40, &length), "BBCCCTT");

        char text[300];
        // Numbers start at 1, so 0 and 4 are the nearest invalid ones on either side of three
        // records. The length pointer may be null.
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
    // Record 2 is two bytes long. Both a longer and a shorter replacement are refused, since a
    // change of length would move the records behind it away from their offsets.
    EXPECT_EQ(v.UpdateRec(2, "XYZ", 3, 2), ERR_VBASE_UPDATE_LENGTH);
    EXPECT_EQ(v.UpdateRec(2, "X", 1, 2), ERR_VBASE_UPDATE_LENGTH);
    EXPECT_EQ(TestScratch::ReadAll(base + ".db"), "ABBCCCTT");
    // The tail length is needed to find the length of the last record: 8 file bytes less start 3
    // and tail 2 leave 3.
    EXPECT_EQ(v.UpdateRec(3, "XYZ", 3, 2), 0);
    EXPECT_EQ(v.UpdateRec(2, "QQ", 2, 2), 0);
    EXPECT_EQ(v.UpdateRec(9, "QQ", 2, 2), ERR_VBASE_INVALID_RECNO);
    int length = 0;
    // The new bytes are visible through the same container before it is closed.
    EXPECT_EQ(Read(v, 3, 64, 2, &length), "XYZTT");
    v.Close();
    EXPECT_EQ(TestScratch::ReadAll(base + ".db"), "AQQXYZTT");
}

TEST(VBase, EmptyMissingAndCorruptContainers)
{
    TestScratch dir;
    std::string base = dir.Path("empty");
    {
        // No Close is called: the destructor at the end of this block has to finish the writing,
        // or the Open below would find no files.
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
    // The container is still open from the read above; Open can be called again on the same
    // object, as the loop below also does.
    EXPECT_EQ(v.Open(missing.c_str(), VBase::read), ERR_VBASE_OPEN_PAF);
    // Whole when it fits its 255 characters, else with the folder shortened.
    EXPECT_EQ(std::string(v.GetLastErrorMessage(text, sizeof(text))),
              FitPathsInText(std::string(std::strerror(ENOENT)) + ". " + missing + ".p", 255));
    // However the folder was shortened, the file name must survive. With both files missing, the
    // offset file is the one reported.
    EXPECT_NE(std::string(text).find("/missing.p"), std::string::npos) << text;

    // Offsets that point outside the record file are refused, not followed.
    std::string bad = dir.Path("bad");
    // The record file has 6 bytes. Record 1 would end at 100 and record 2 would start there, so
    // both are refused; record 3 runs from 2 to the end and has 6 - 2 = 4 bytes. Open still
    // succeeds, as the offset file is a whole number of entries.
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

// A full disk: the block that does not fit fails with 823; a new container
// is then not put in place of the old one, and an appended one is cut back to
// the end of its last whole block, so that its two files agree.
TEST(VBase, FailedWritesLeaveTheContainerWhole)
{
    TestScratch dir;
    std::string base = Build(dir, nullptr, "TT");
    const std::string oldRecords = TestScratch::ReadAll(base + ".db");
    const std::string oldOffsets = TestScratch::ReadAll(base + ".p");
    // The list of names is compared as well, so that a temporary file left behind is noticed.
    const std::vector<std::string> before = FolderNames(dir.Dir());
    const std::string record(1000, 'R');
    for (int mode : {int(VBase::create), int(VBase::append)}) {
        VBase v;
        ASSERT_EQ(v.Open(base.c_str(), static_cast<VBase::open_mode>(mode)), 0);
        int rc = 0;
        {
            // The loop offers up to 5,000,000 bytes against a limit of 65,536. AddRec only gathers
            // bytes until a block is written, so the failure comes at some later call, and the
            // loop stops there. The limit object is gone before Close runs.
            FileSizeLimit full(64 * 1024);
            for (int i = 0; i < 5000 && rc == 0; ++i)
                rc = v.AddRec(record.data(), static_cast<unsigned>(record.size()));
        }
        EXPECT_EQ(rc, ERR_VBASE_FILE_WRITE) << mode;
        char text[300];
        EXPECT_NE(std::string(v.GetLastErrorMessage(text, sizeof(text))).find(std::strerror(EFBIG)),
                  std::string::npos);
        // The failure is remembered: Close reports it although the last call to fail was an
        // earlier AddRec.
        EXPECT_EQ(v.Close(), ERR_VBASE_FILE_WRITE) << mode;
        // In append mode this holds only if the very first block fails. Blocks small enough to fit
        // under the limit would stay in the files as whole blocks, and the comparison with the old
        // bytes would fail.
        EXPECT_EQ(TestScratch::ReadAll(base + ".db"), oldRecords) << mode;
        EXPECT_EQ(TestScratch::ReadAll(base + ".p"), oldOffsets) << mode;
        EXPECT_EQ(FolderNames(dir.Dir()), before) << mode;
    }
}

// A container written anew takes the place of the old one only when it is
// whole: a reader that has the old one mapped keeps reading the old records.
TEST(VBase, RewritingLeavesOpenReadersTheirImage)
{
    TestScratch dir;
    std::string base = Build(dir, nullptr, nullptr);
    VBase reader;
    ASSERT_EQ(reader.Open(base.c_str(), VBase::mapped, "old"), 0);
    {
        VBase writer;
        ASSERT_EQ(writer.Open(base.c_str(), VBase::create), 0);
        ASSERT_EQ(writer.AddRec("Z", 1), 0);
        // Until Close the new record is outside the target, which still shows the old content.
        EXPECT_EQ(TestScratch::ReadAll(base + ".db"), "ABBCCC");
        ASSERT_EQ(writer.Close(), 0);
    }
    int length = 0;
    // The mapping belongs to the old file, which lives on after the rename for as long as it is
    // mapped; only a later Open sees the new one.
    EXPECT_EQ(Read(reader, 3, 64, 0, &length), "CCC");
    VBase fresh;
    ASSERT_EQ(fresh.Open(base.c_str(), VBase::read), 0);
    EXPECT_EQ(fresh.RecCount(), 1);
    EXPECT_EQ(Read(fresh, 1, 64, 0, &length), "Z");
    EXPECT_EQ(FolderNames(dir.Dir()), (std::vector<std::string>{"data.db", "data.p"}));
}

// Damaged containers: an offset file that is not a whole number of entries is
// refused in every mode (its last entry would be read past its end), and a
// record file cut while open for reading gives 815 instead of stale bytes.
TEST(VBase, DamagedContainersAreRefused)
{
    TestScratch dir;
    std::string base = Build(dir, nullptr, nullptr);
    std::string records = TestScratch::ReadAll(base + ".db");
    // Three entries take 12 bytes; the addition makes the length no multiple of 4.
    std::string ragged = TestScratch::ReadAll(base + ".p") + "\x01\x00";
    std::string cut = dir.Path("cut");
    dir.Write("cut.db", records);
    dir.Write("cut.p", ragged);
    for (int mode : {int(VBase::read), int(VBase::read_memory), int(VBase::memory), int(VBase::mapped),
                     int(VBase::update)}) {
        VBase v;
        EXPECT_EQ(v.Open(cut.c_str(), static_cast<VBase::open_mode>(mode), "cut"), ERR_VBASE_FILE_READ) << mode;
        EXPECT_EQ(v.RecCount(), 0);
        // A refused container answers no read, never an empty record.
        char record[64];
        // The value -1 must still be there after the read, which shows that a refused read leaves
        // the length alone.
        int length = -1;
        EXPECT_EQ(v.ReadRec(1, record, sizeof(record), 0, &length), ERR_VBASE_SYS_OPENMODE) << mode;
        EXPECT_EQ(length, -1);
    }
    VBase image;
    image.SetMemoryLocation(cut.c_str(), records.data(), static_cast<int>(records.size()), ragged.data(),
                            static_cast<int>(ragged.size()));
    // SetMemoryLocation returns no code, so damaged images show as a container without records,
    // and reads then fail on the record number instead of the state.
    EXPECT_EQ(image.RecCount(), 0);
    char text[64];
    EXPECT_EQ(image.ReadRec(4, text, sizeof(text), 0, nullptr), ERR_VBASE_INVALID_RECNO);

    VBase streamed;
    ASSERT_EQ(streamed.Open(base.c_str(), VBase::read), 0);
    // Only the bytes AB remain. Record 3 lay at bytes 3 to 5 and is gone, while record 1 at byte 0
    // can still be read, even after the failed read.
    std::filesystem::resize_file(base + ".db", 2);
    std::memset(text, '?', sizeof(text));
    EXPECT_EQ(streamed.ReadRec(3, text, sizeof(text), 0, nullptr), ERR_VBASE_FILE_READ);
    EXPECT_EQ(streamed.ReadRec(1, text, sizeof(text), 0, nullptr), 0);
}

// The writes are gathered into large blocks: 200,000 small records take a
// few dozen write calls, not two each.
TEST(VBase, WritesInBlocks)
{
    // Returns the number of write system calls of the whole process, or -1 where the file or the
    // entry does not exist. The file consists of pairs of a name with its colon and a number.
    auto writeCalls = [] {
        std::ifstream io("/proc/self/io");
        std::string key;
        long long value = -1;
        while (io >> key >> value)
            if (key == "syscw:")
                return value;
        return -1LL;
    };
    if (writeCalls() < 0)
        GTEST_SKIP() << "no write count in /proc/self/io";
    TestScratch dir;
    std::string base = dir.Path("blocks");
    VBase v;
    ASSERT_EQ(v.Open(base.c_str(), VBase::create), 0);
    long long before = writeCalls();
    for (int i = 0; i < 200000; ++i)
        ASSERT_EQ(v.AddRec("0123456789", 10), 0);
    // Close must lie inside the measured span, since it writes the bytes still gathered in memory.
    ASSERT_EQ(v.Close(), 0);
    long long calls = writeCalls() - before;
    // Two writes per record would make 400,000 calls.
    EXPECT_LT(calls, 200) << calls;
    EXPECT_EQ(std::filesystem::file_size(base + ".db"), 2000000u);
    EXPECT_EQ(std::filesystem::file_size(base + ".p"), 800000u);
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
            // Up to 16 plus signs vary the length: record 20 is "record 20+++", as 20 % 17 = 3.
            // The longest is 26 bytes, within the 64-byte buffers of the readers.
            std::string rec = "record " + std::to_string(i) + std::string(i % 17, '+');
            ASSERT_EQ(v.AddRec(rec.data(), static_cast<unsigned>(rec.size())), 0);
        }
    }
    for (int mode : {int(VBase::read), int(VBase::memory), int(VBase::mapped)}) {
        VBase v;
        ASSERT_EQ(v.Open(base.c_str(), static_cast<VBase::open_mode>(mode), "many"), 0);
        std::vector<std::thread> threads;
        // One slot per thread, allocated before the threads start, so the counters need no lock.
        std::vector<int> failures(8, 0);
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                // Starting points 1 to 8 with a step of 3 make the threads overlap: threads 0, 3
                // and 6 all read record 7, for instance.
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
        // The threads use the container and the counters by reference, so they must end before the
        // counters are read and the container is destroyed.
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
    // A drive prefix counts as absolute too, so the directory is dropped.
    EXPECT_TRUE(PrependDirectory(out, "data", "c:x", sizeof(out)));
    EXPECT_STREQ(out, "c:x");
    EXPECT_TRUE(PrependDirectory(out, "", "x", sizeof(out)));
    EXPECT_STREQ(out, "x");
    std::strcpy(out, "keep");
    // The joined name needs 4 + 1 + 5 characters and a terminating zero, 11 bytes in all. With 10
    // the call fails and the old text stays in place.
    EXPECT_FALSE(PrependDirectory(out, "data", "x.in2", 4 + 5 + 1));
    EXPECT_STREQ(out, "keep");
    EXPECT_TRUE(PrependDirectory(out, "data", "x.in2", 4 + 5 + 2));
    EXPECT_FALSE(PrependDirectory(out, nullptr, "abc", 3));

    EXPECT_TRUE(MakeQzPafName(out, "Locality", ".db", "dir", sizeof(out)));
    EXPECT_STREQ(out, "dir/Locality.db");
    EXPECT_TRUE(MakeQzPafName(out, "Locality", nullptr, nullptr, sizeof(out)));
    EXPECT_STREQ(out, "Locality");
    // The full name dir/Locality.db has 3 + 1 + 8 + 3 = 15 characters, so 16 bytes is the smallest
    // size that works.
    EXPECT_FALSE(MakeQzPafName(out, "Locality", ".db", "dir", 15));
    EXPECT_TRUE(MakeQzPafName(out, "Locality", ".db", "dir", 16));
    // The joining keeps the room of its separator even when the directory
    // ends in a slash.
    EXPECT_FALSE(MakeQzPafName(out, "Locality", nullptr, "dir/", 13));
    // Counted are 4 + 8 characters, the separator and the terminating zero, 14 in all, although
    // the result fills only 13.
    EXPECT_TRUE(MakeQzPafName(out, "Locality", nullptr, "dir/", 14));
    EXPECT_STREQ(out, "dir/Locality");
}
