// The id-less functions on the threads' implicit ids, over the global
// database that pafOpenPafMem opens and pafClosePaf closes.

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "addressfile/WendleTestSupport.h"

using namespace wendletest;

namespace {

class IdlessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        au = MakeArf(scratch, "au", "Australia");
        WriteConfig(scratch, "PafDir=" + au + "\n");
        LoadLib();
    }
    std::string ClientCount() {
        char value[16] = "";
        Lib().pafGetPropertiesId(0, "ClientCount", value, sizeof value);
        return value;
    }

    TestScratch scratch;
    std::string au;
};

TEST_F(IdlessTest, ImplicitIdsNeedTheGlobalDatabase) {
    char address[64] = "1 Main St";
    char error[256] = "old";
    char out[256];
    EXPECT_EQ(WENDLE(pafGetDpid)(address, 63), 6413);
    EXPECT_EQ(WENDLE(pafValidateFullAddress)("x", out, sizeof out, 0, error), 6413);
    EXPECT_STREQ(error, "");
    EXPECT_EQ(ClientCount(), "0");  // a failed creation keeps no id
    // The first id-less call of a thread that only uses the implicit id.
    EXPECT_EQ(WENDLE(pafFormatAddress)("rec", out, 0), 6405);
    char in[32] = "rec";
    EXPECT_EQ(WENDLE(pafFormatAddressS)(in, 31), 0);
    EXPECT_STREQ(in, "");

    ASSERT_EQ(WENDLE(pafOpenPafMem)(0), 0);
    // len + 1 goes to the per-id export: the answer may fill all len characters.
    char exact[21] = "1234567890123";  // "AMAS:" + 13 = 18 characters
    ASSERT_EQ(WENDLE(pafGetDpid)(exact, 18), 0);
    EXPECT_STREQ(exact, "AMAS:1234567890123");
    std::strcpy(exact, "1234567890123");
    EXPECT_EQ(WENDLE(pafGetDpid)(exact, 17), 6406);
    EXPECT_EQ(ClientCount(), "1");
    ASSERT_EQ(WENDLE(pafGetAddress)("req", out), 0);
    EXPECT_STREQ(out, "GetAddress[range=50]:req");
    EXPECT_EQ(WENDLE(pafGet_FindStatus)(), 0);
    // Formatting in place: the whole text, or an empty one when it is longer than len.
    std::strcpy(in, "rec");
    ASSERT_EQ(WENDLE(pafFormatAddressS)(in, 31), 0);
    EXPECT_STREQ(in, "FormatAddress[0]:rec");
    std::strcpy(in, "rec");
    ASSERT_EQ(WENDLE(pafFormatAddressS)(in, 10), 0);
    EXPECT_STREQ(in, "");
    ASSERT_EQ(WENDLE(pafFormatAddress)("rec", out, 2), 0);
    EXPECT_STREQ(out, "FormatAddress[2]:rec");
    // Properties: the library settings without an id, the rest on the implicit id.
    ASSERT_EQ(WENDLE(pafSetProperties)("Delimiter", "|"), 0);
    char value[16] = "";
    ASSERT_EQ(WENDLE(pafGetProperties)("Delimiter", value, sizeof value), 0);
    EXPECT_STREQ(value, "|");
    ASSERT_EQ(WENDLE(pafSetProperties)("TcpHost", "0123456789"), 0);
    std::strcpy(value, "kept");
    EXPECT_EQ(WENDLE(pafGetProperties)("TcpHost", value, 10), 6406);
    EXPECT_STREQ(value, "kept");
    EXPECT_EQ(WENDLE(pafClosePaf)(), 0);
    EXPECT_EQ(ClientCount(), "0");
    EXPECT_EQ(PluginCount("libnorrow.so", "liveDbs"), 0);
}

TEST_F(IdlessTest, ThreadsGetImplicitIdsOfTheirOwn) {
    ASSERT_EQ(WENDLE(pafOpenPafMem)(0), 0);
    std::string seen[2];
    for (int t = 0; t < 2; ++t) {
        std::thread([&, t] {
            char text[256] = "";
            EXPECT_EQ(WENDLE(pafGet_ParsedInput)(text), 0);
            seen[t] = text;
            EXPECT_EQ(ClientCount(), "1");  // its own id; the other thread's ended with it
        }).join();
    }
    EXPECT_EQ(seen[0], "libnorrow.so|" + au + "|1|AU|count=2");
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(ClientCount(), "0");  // each thread's id closed when the thread ended
    EXPECT_EQ(WENDLE(pafClosePaf)(), 0);
    EXPECT_EQ(PluginCount("libnorrow.so", "liveDbs"), 0);
}

// After the last pafClosePaf another thread's implicit id lets go of the
// database on its next call; the database closes with its last holder.
TEST_F(IdlessTest, ImplicitIdsLetGoOfAClosedGlobalDatabase) {
    ASSERT_EQ(WENDLE(pafOpenPafMem)(0), 0);
    char text[64] = "1 Main St";
    ASSERT_EQ(WENDLE(pafGetDpidNonAmas)(text, 63), 0);
    // The last pafClosePaf runs on another thread: this thread's implicit id
    // still holds the database, which stays open.
    std::thread([] { EXPECT_EQ(WENDLE(pafClosePaf)(), 0); }).join();
    EXPECT_EQ(PluginCount("libnorrow.so", "liveDbs"), 1);
    EXPECT_EQ(PluginCount("libnorrow.so", "closes"), 0);
    std::strcpy(text, "2 Main St");
    EXPECT_EQ(WENDLE(pafGetDpidNonAmas)(text, 63), 6413);
    EXPECT_STREQ(text, "2 Main St");
    EXPECT_EQ(PluginCount("libnorrow.so", "liveDbs"), 0);
    EXPECT_EQ(ClientCount(), "0");
    // A new open serves the thread again.
    ASSERT_EQ(WENDLE(pafOpenPafMem)(0), 0);
    EXPECT_EQ(WENDLE(pafGetDpidNonAmas)(text, 63), 0);
    EXPECT_EQ(WENDLE(pafClosePaf)(), 0);
    EXPECT_EQ(PluginCount("libnorrow.so", "liveDbs"), 0);
}

// A thread whose implicit id moved to another reference file lets go of that
// file when the thread ends.
TEST_F(IdlessTest, ThreadEndReleasesTheFileItsImplicitIdMovedTo) {
    std::string other = MakeArf(scratch, "other", "Australia");
    ASSERT_EQ(WENDLE(pafOpenPafMem)(0), 0);
    std::thread([&] {
        char text[64] = "1 Main St";
        ASSERT_EQ(WENDLE(pafGetDpidNonAmas)(text, 63), 0);
        ASSERT_EQ(WENDLE(pafSetProperties)("OpenARF", other.c_str()), 0);
        char paths[512] = "";
        ASSERT_EQ(Lib().pafGetPropertiesId(0, "OpenArfPaths", paths, sizeof paths), 0);
        EXPECT_EQ(std::string(paths), other);
    }).join();
    char paths[512] = "x";
    ASSERT_EQ(Lib().pafGetPropertiesId(0, "OpenArfPaths", paths, sizeof paths), 0);
    EXPECT_STREQ(paths, "");
    EXPECT_EQ(PluginCount("libnorrow.so", "liveDbs"), 1);  // the global database only
    EXPECT_EQ(WENDLE(pafClosePaf)(), 0);
    EXPECT_EQ(PluginCount("libnorrow.so", "liveDbs"), 0);
}

// Threads that open the id-less functions' database at the same moment
// share one open of it; the last close closes it.
TEST_F(IdlessTest, ConcurrentOpensShareOneGlobalDatabase) {
    std::atomic<int> failures{0}, ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            ++ready;
            while (ready.load() < 8) std::this_thread::yield();
            if (WENDLE(pafOpenPafMem)(0) != 0) ++failures;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(PluginCount("libnorrow.so", "opens"), 1);
    for (int t = 0; t < 8; ++t) EXPECT_EQ(WENDLE(pafClosePaf)(), 0);
    EXPECT_EQ(PluginCount("libnorrow.so", "liveDbs"), 0);
}

TEST_F(IdlessTest, DefaultReferenceFileMustBeAustralian) {
    std::string nz = MakeArf(scratch, "nz", "New Zealand PAF");
    WriteConfig(scratch, "PafDir=" + nz + "\n");
    EXPECT_EQ(WENDLE(pafOpenPaf)(), 6493);
    WriteConfig(scratch, "PafDir=DLL:Norrow;" + au + "\n");
    EXPECT_EQ(WENDLE(pafOpenPafMem)(2), 6493);
}

TEST_F(IdlessTest, StubsAnswerWithoutAnImplicitId) {
    char text[64];
    long l = 0;
    int n = 0;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(WENDLE(pafGetBorderPostcodes)(2000, text, sizeof text), 6408);
        EXPECT_EQ(WENDLE(pafReadLocalityRecord)(1, text, &l, &l), 6408);
        EXPECT_EQ(WENDLE(pafReadGroupRecord)(1, text, &l, &l), 6408);
        EXPECT_EQ(WENDLE(pafReadPointRecord)(1, text), 6408);
        EXPECT_EQ(WENDLE(pafReadSynonymRecord)(1, text, &l), 6408);
        EXPECT_EQ(WENDLE(pafReadBorderRecord)(2000, &n, &n), 6408);
        EXPECT_EQ(WENDLE(pafGetLocalityRecordCount)() + WENDLE(pafGetGroupRecordCount)() +
                      WENDLE(pafGetPointRecordCount)() + WENDLE(pafGetSynonymRecordCount)(),
                  0);
        ASSERT_EQ(WENDLE(pafOpenPafMem)(0), 0);
    }
    EXPECT_EQ(ClientCount(), "0");
    EXPECT_EQ(WENDLE(pafClosePaf)(), 0);
    EXPECT_EQ(WENDLE(pafClosePaf)(), 0);
}

}  // namespace
