// pafUpdateArfs moves idle ids onto the reference files that the
// configuration names now; pafForceCloseAll closes everything.

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "addressfile/WendleTestSupport.h"
#include "common/testlib/ChildProcess.h"

using namespace wendletest;

namespace {

class ReloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oldDir = MakeArf(scratch, "old", "New Zealand PAF");
        newDir = MakeArf(scratch, "new", "New Zealand PAF");
        WriteConfig(scratch, "ARF/NZ/default=" + oldDir + "\n");
        LoadLib();
    }
    std::string Get(int id, const char* name) {
        char value[256] = "";
        Lib().pafGetPropertiesId(id, name, value, sizeof value);
        return value;
    }
    int Update(int& arfs, int& ids) { return Lib().pafUpdateArfs(&arfs, &ids); }
    // A thread whose call holds the id (the test plug-in's "#sleep=" or
    // "#hold=" request); once it has the id the test changes the directory of
    // NZ.default.
    std::thread HoldIdThenMoveNz(int id, const std::string& request) {
        std::thread busy([id, request] {
            char out[1024];  // the answer repeats the request, a path
            // The probe below may hold the id for a moment: tried again until it has it.
            int code;
            do code = Lib().pafGetAddressId(id, request.c_str(), out, sizeof out);
            while (code == 6412);
            EXPECT_EQ(code, 0);
        });
        EXPECT_TRUE(WaitUntil([id] { return Lib().pafGetFindStatusId(id) == -1; })) << "the id never became busy";
        WriteConfig(scratch, "ARF/NZ/default=" + newDir + "\n");
        return busy;
    }

    TestScratch scratch;
    std::string oldDir, newDir;
};

// Reading the geocode-file library's count of unloads keeps it loaded.
int VarleyUnloads(void* library) {
    auto get = reinterpret_cast<int (*)(const char*, const char*, char*, int)>(
        dlsym(library, "qzgGetGeocodeFileProperties"));
    char value[16] = "";
    return get && get("", "Library:UnloadCount", value, sizeof value) == 0 ? std::atoi(value) : -1;
}

TEST_F(ReloadTest, UnchangedConfigurationMovesNothing) {
    void* varley = dlopen("libvarley.so", RTLD_LAZY);
    ASSERT_NE(varley, nullptr);
    int before = VarleyUnloads(varley);
    int id = 0, arfs = -1, ids = -1;
    EXPECT_EQ(Update(arfs, ids), 0);  // nothing open at all
    EXPECT_EQ(arfs + ids, 0);
    EXPECT_EQ(VarleyUnloads(varley), before + 1);  // geocode files are read afresh
    dlclose(varley);
    ASSERT_EQ(Lib().pafOpenArfId(&id, 0, "NZ.default"), 0);
    EXPECT_EQ(Update(arfs, ids), 0);
    EXPECT_EQ(arfs + ids, 0);
    EXPECT_EQ(Lib().pafUpdateArfs(nullptr, nullptr), 0);
    EXPECT_EQ(Describe(id), "libfenwa.so|" + oldDir + "|1|NZ|count=1");
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
}

// Three idle ids move to the new directory with their properties; their
// geocode fields are resolved again on the new database; the old one closes.
TEST_F(ReloadTest, IdleIdsMoveToTheNewDirectory) {
    int ids[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Lib().pafOpenArfId(&ids[i], 0, i == 1 ? "nz.default" : "NZ.default"), 0);
        ASSERT_EQ(Lib().pafSetPropertiesId(ids[i], "LatLongSearchRange", std::to_string(100 + i).c_str()), 0);
    }
    ASSERT_EQ(Lib().pafSetGeographicalCodesId(ids[0], "Meshblock.MB_CODE"), 0);
    EXPECT_EQ(Get(ids[0], "GeographicalCodesDb"), oldDir);
    WriteConfig(scratch, "ARF/NZ/default=" + newDir + "\n");
    int arfs = 0, moved = 0;
    ASSERT_EQ(Update(arfs, moved), 0);
    EXPECT_EQ(arfs, 1);
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(PluginCount("libfenwa.so", "closes"), 1);
    EXPECT_EQ(PluginCount("libfenwa.so", "liveDbs"), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Describe(ids[i]), "libfenwa.so|" + newDir + "|1|NZ|count=3");
        EXPECT_EQ(Get(ids[i], "LatLongSearchRange"), std::to_string(100 + i));
    }
    EXPECT_EQ(Get(ids[0], "GeographicalCodes"), "Meshblock.MB_CODE");
    EXPECT_EQ(Get(ids[0], "GeographicalCodesDb"), newDir);
    for (int id : ids) EXPECT_EQ(Lib().pafClosePafId(id), 0);
    EXPECT_EQ(PluginCount("libfenwa.so", "liveDbs"), 0);
}

// A busy id is waited for in pauses of 500 ms and moved once free; a name
// that no longer resolves leaves its ids where they are.
TEST_F(ReloadTest, BusyIdsAreWaitedForAndUnresolvableNamesStay) {
    int a = 0, b = 0;
    ASSERT_EQ(Lib().pafOpenArfId(&a, 0, "NZ.default"), 0);
    ASSERT_EQ(Lib().pafOpenArfId(&b, 0, "NZ.default"), 0);
    std::thread busy = HoldIdThenMoveNz(a, "#sleep=1200");
    int arfs = 0, moved = 0;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Update(arfs, moved), 0);
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    busy.join();
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(Describe(a), "libfenwa.so|" + newDir + "|1|NZ|count=2");
    WriteConfig(scratch, "");
    EXPECT_EQ(Update(arfs, moved), 6499);
    EXPECT_EQ(Describe(b), "libfenwa.so|" + newDir + "|1|NZ|count=2");
    EXPECT_EQ(Lib().pafClosePafId(a), 0);
    EXPECT_EQ(Lib().pafClosePafId(b), 0);
}

// An id that stays busy longer than 30 pauses is left on the old database.
TEST_F(ReloadTest, AnIdBusyTooLongTimesOut) {
    int a = 0;
    ASSERT_EQ(Lib().pafOpenArfId(&a, 0, "NZ.default"), 0);
    const std::string release = scratch.Path("release");
    std::thread busy = HoldIdThenMoveNz(a, "#hold=" + release);
    int arfs = 0, moved = 0;
    EXPECT_EQ(Update(arfs, moved), 6409);
    EXPECT_EQ(moved, 0);
    scratch.Write("release", "");
    busy.join();
    EXPECT_EQ(Describe(a), "libfenwa.so|" + oldDir + "|1|NZ|count=1");
    EXPECT_EQ(Update(arfs, moved), 0);  // a later reload moves it
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(Lib().pafClosePafId(a), 0);
}

// The id-less functions' database is reopened in place on a new default
// directory; a failed reopen puts it back on the old one.
TEST_F(ReloadTest, GlobalDatabaseIsReopenedInPlace) {
    std::string au1 = MakeArf(scratch, "au1", "Australia"), au2 = MakeArf(scratch, "au2", "Australia");
    std::string broken = MakeArf(scratch, "broken", "Australia", "Open=7001\tbroken files\n");
    WriteConfig(scratch, "PafDir=" + au1 + "\n");
    ASSERT_EQ(WENDLE(pafOpenPaf)(), 0);
    char text[256] = "";
    ASSERT_EQ(WENDLE(pafGet_ParsedInput)(text), 0);
    EXPECT_EQ(std::string(text), "libnorrow.so|" + au1 + "|1|AU|count=2");
    WriteConfig(scratch, "PafDir=" + au2 + "\n");
    int arfs = 0, moved = 0;
    ASSERT_EQ(Update(arfs, moved), 0);
    EXPECT_EQ(arfs, 1);
    EXPECT_EQ(moved, 1);
    ASSERT_EQ(WENDLE(pafGet_ParsedInput)(text), 0);
    EXPECT_EQ(std::string(text), "libnorrow.so|" + au2 + "|1|AU|count=2");
    WriteConfig(scratch, "PafDir=" + broken + "\n");
    EXPECT_EQ(Update(arfs, moved), 7001);
    EXPECT_EQ(ErrorText(7001), "broken files");
    ASSERT_EQ(WENDLE(pafGet_ParsedInput)(text), 0);
    EXPECT_EQ(std::string(text), "libnorrow.so|" + au2 + "|1|AU|count=2");
    EXPECT_EQ(WENDLE(pafClosePaf)(), 0);
    EXPECT_EQ(PluginCount("libnorrow.so", "liveDbs"), 0);
}

TEST_F(ReloadTest, ForceCloseAllLeavesIdsWithoutSearchers) {
    int a = 0, b = 0;
    ASSERT_EQ(Lib().pafOpenArfId(&a, 0, "NZ.default"), 0);
    ASSERT_EQ(Lib().pafOpenArfId(&b, 0, "NZ.default"), 0);
    ASSERT_EQ(Lib().pafClosePafId(a), 0);  // a free slot in the table
    EXPECT_EQ(Lib().pafForceCloseAll(), 0);
    EXPECT_EQ(PluginCount("libfenwa.so", "liveDbs"), 0);
    EXPECT_EQ(PluginCount("libfenwa.so", "liveSearchers"), 0);
    char text[64] = "x";
    EXPECT_EQ(Lib().pafGetDpidId(b, text, sizeof text), 6411);
    EXPECT_EQ(Lib().pafClosePafId(b), 6411);
    EXPECT_EQ(Get(0, "ClientCount"), "1");
    // New ids open databases afresh.
    ASSERT_EQ(Lib().pafOpenArfId(&a, 0, "NZ.default"), 0);
    EXPECT_EQ(Describe(a), "libfenwa.so|" + oldDir + "|1|NZ|count=1");
    EXPECT_EQ(Lib().pafClosePafId(a), 0);
}

}  // namespace
