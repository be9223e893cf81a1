// Ids of libwendle: allocation and reuse, the one-call-per-id rule, the
// per-id exports over the test plug-in, stored failures and their texts.

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "addressfile/WendleTestSupport.h"
#include "common/testlib/ChildProcess.h"

using namespace wendletest;

namespace {

class IdsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        nz = MakeArf(scratch, "nz", "New Zealand PAF", answers);
        WriteConfig(scratch, "ARF/NZ/default=" + nz + "\n");
        LoadLib();
    }
    int OpenNz() {
        int id = 0;
        EXPECT_EQ(Lib().pafOpenArfId(&id, 0, "NZ.default"), 0);
        return id;
    }

    std::string answers;
    TestScratch scratch;
    std::string nz;
};

// The library is loaded by name and serves ids opened from many threads at once.
TEST_F(IdsTest, ManyThreadsOpenAndUseIdsOfTheirOwn) {
    std::string au = MakeArf(scratch, "au", "Australia");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    std::vector<int> ids(16, 0);
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            int& id = ids[static_cast<size_t>(t)];
            if (Lib().pafOpenArfId(&id, 0, t % 2 ? "NZ.default" : au.c_str()) != 0) {
                ++failures;
                return;
            }
            for (int i = 0; i < 50; ++i) {
                char address[64];
                std::snprintf(address, sizeof address, "%d Main St", i);
                if (Lib().pafGetDpidNonAmasId(id, address, sizeof address) != 0 ||
                    std::string(address) != "LENIENT:" + std::to_string(i) + " Main St")
                    ++failures;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 16u);
    EXPECT_EQ(PluginCount("libfenwa.so", "opens"), 1);
    EXPECT_EQ(PluginCount("libnorrow.so", "opens"), 1);
    for (int id : ids) EXPECT_EQ(Lib().pafClosePafId(id), 0);
    EXPECT_EQ(PluginCount("libfenwa.so", "liveDbs"), 0);
    EXPECT_EQ(PluginCount("libnorrow.so", "liveSearchers"), 0);
}

TEST_F(IdsTest, FreedIdsAreReusedLowestFirst) {
    int a = OpenNz(), b = OpenNz(), c = OpenNz();
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(Lib().pafClosePafId(2), 0);
    EXPECT_EQ(OpenNz(), 2);
    EXPECT_EQ(Lib().pafClosePafId(1), 0);
    EXPECT_EQ(Lib().pafClosePafId(3), 0);
    EXPECT_EQ(OpenNz(), 1);
    EXPECT_EQ(OpenNz(), 3);
    // A failed open leaves no id behind.
    auto open2 = Export<PafOpenArfId2Proc>("pafOpenArfId2");
    ASSERT_NE(open2, nullptr);
    EXPECT_EQ(open2(0, "NZ.nothing"), -6499);
    EXPECT_EQ(open2(0, "NZ.default"), 4);
    for (int id : {1, 2, 3, 4}) EXPECT_EQ(Lib().pafClosePafId(id), 0);
}

TEST_F(IdsTest, BadClosedAndBusyIdsAreRefusedAtOnce) {
    int id = OpenNz();
    char text[64];
    for (int bad : {0, -1, 99}) {
        std::strcpy(text, "in");
        EXPECT_EQ(Lib().pafGetDpidId(bad, text, sizeof text), 6405);
        EXPECT_STREQ(text, "in");
        EXPECT_EQ(Lib().pafGetFindStatusId(bad), -1);
    }
    char error[256] = "old";
    EXPECT_EQ(Lib().pafValidateFullAddressId(0, "x", text, sizeof text, 0, error), 6405);
    EXPECT_STREQ(error, "");
    // A second call on a busy id gets 6412 at once, while the first call still
    // runs, and its buffer stays as it was.
    const std::string hold = "#hold=" + scratch.Path("release");
    std::atomic<bool> busyDone{false};
    std::thread busy([&] {
        char out[1024];  // the answer repeats the request, a path
        // The probe below may hold the id for a moment: tried again until it has it.
        int code;
        do code = Lib().pafGetAddressId(id, hold.c_str(), out, sizeof out);
        while (code == 6412);
        EXPECT_EQ(code, 0);
        busyDone = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return Lib().pafGetFindStatusId(id) == -1; })) << "the id never became busy";
    std::strcpy(text, "in");
    EXPECT_EQ(Lib().pafGetDpidId(id, text, sizeof text), 6412);
    EXPECT_EQ(Lib().pafClosePafId(id), 6412);
    EXPECT_FALSE(busyDone) << "a call on the busy id waited for the busy call";
    EXPECT_STREQ(text, "in");
    scratch.Write("release", "");
    busy.join();
    EXPECT_EQ(Lib().pafGetFindStatusId(id), 0);
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
    EXPECT_EQ(Lib().pafClosePafId(id), 6405);
    EXPECT_EQ(Lib().pafGetDpidId(id, text, sizeof text), 6405);
}

TEST_F(IdsTest, StubsAnswerNotImplementedForAnyId) {
    auto& L = Lib();
    char text[64];
    long l = 0;
    int n = 0;
    auto corner = Export<PafGetCornerGeocodesIdProc>("pafGetCornerGeocodesId");
    ASSERT_NE(corner, nullptr);
    for (int id : {0, 1, 99}) {
        EXPECT_EQ(L.pafGetBorderPostcodesId(id, 2000, text, sizeof text), 6408);
        EXPECT_EQ(corner(id, nullptr, nullptr, nullptr, 0), 6408);
        EXPECT_EQ(L.pafReadLocalityRecordId(id, 1, text, &l, &l), 6408);
        EXPECT_EQ(L.pafReadGroupRecordId(id, 1, text, &l, &l), 6408);
        EXPECT_EQ(L.pafReadPointRecordId(id, 1, text, sizeof text), 6408);
        EXPECT_EQ(L.pafReadSynonymRecordId(id, 1, text, &l), 6408);
        EXPECT_EQ(L.pafReadBorderRecordId(id, 2000, &n, &n), 6408);
        EXPECT_EQ(L.pafGetLocalityRecordCountId(id), 0);
        EXPECT_EQ(L.pafGetGroupRecordCountId(id), 0);
        EXPECT_EQ(L.pafGetPointRecordCountId(id), 0);
        EXPECT_EQ(L.pafGetSynonymRecordCountId(id), 0);
    }
}

// In-place look-ups give the whole answer or 6406 with the input kept.
TEST_F(IdsTest, InPlaceAnswersArriveWholeOrNotAtAll) {
    int id = OpenNz();
    std::string long2047(2047 - 5, 'x');  // "AMAS:" + this = 2047 characters
    std::vector<char> buffer(4096);
    std::strcpy(buffer.data(), long2047.c_str());
    ASSERT_EQ(Lib().pafGetDpidId(id, buffer.data(), 2048), 0);
    EXPECT_EQ(std::strlen(buffer.data()), 2047u);
    std::strcpy(buffer.data(), long2047.c_str());
    EXPECT_EQ(Lib().pafGetDpidId(id, buffer.data(), 2047), 6406);
    EXPECT_EQ(std::string(buffer.data()), long2047);
    // Fix last line and partial validation are not cut inside the library.
    std::string line(600, 'y');
    std::strcpy(buffer.data(), line.c_str());
    ASSERT_EQ(Lib().pafFixLastLineId(id, buffer.data(), 1024), 0);
    EXPECT_EQ(std::string(buffer.data()), "FixLastLine:" + line);
    auto partial = Export<PafValidatePartialAddressIdProc>("pafValidatePartialAddressId");
    ASSERT_NE(partial, nullptr);
    char text[64] = "partial";
    EXPECT_EQ(partial(id, text, 30), 6406);  // "ValidatePartialAddress:partial" needs 31 bytes
    EXPECT_STREQ(text, "partial");
    ASSERT_EQ(partial(id, text, sizeof text), 0);
    EXPECT_STREQ(text, "ValidatePartialAddress:partial");
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
}

// The direct exports pass their arguments to the slot; a DPID travels as the
// eighth field of a request in the searcher's delimiter.
TEST_F(IdsTest, ExportsReachTheirSlots) {
    auto& L = Lib();
    int id = OpenNz();
    char out[256];
    ASSERT_EQ(L.pafGetAddressId(id, "req", out, sizeof out), 0);
    EXPECT_STREQ(out, "GetAddress[range=50]:req");
    ASSERT_EQ(L.pafGetPopupHintId(id, "loc", "street", 0x100, out, sizeof out), 0);
    EXPECT_STREQ(out, "GetPopupHint:loc|street|256");
    ASSERT_EQ(L.pafGetAddressHintId(id, "loc", "street", out, sizeof out), 0);
    EXPECT_STREQ(out, "GetAddressHint:loc|street");
    ASSERT_EQ(L.pafFormatAddressId(id, "rec", out, 3L, sizeof out), 0);
    EXPECT_STREQ(out, "FormatAddress[3]:rec");
    ASSERT_EQ(L.pafValidateFullAddressId(id, "1 Main St", out, sizeof out, 2, nullptr), 0);
    EXPECT_STREQ(out, "ValidateFullAddress[2]:1 Main St");
    EXPECT_EQ(L.pafFormatAddressId(id, "rec", out, 0L, 5), 601);  // the slot's own code
    ASSERT_EQ(L.pafDpidToAddressId(id, 12345678L, out, sizeof out), 0);
    EXPECT_STREQ(out, "GetAddress[range=50]:\t\t\t\t\t\t\t12345678");
    // An answer of exactly size characters does not fit.
    std::strcpy(out, "old");
    EXPECT_EQ(L.pafDpidToAddressId(id, 12345678L, out, 36), 6406);
    EXPECT_STREQ(out, "old");
    ASSERT_EQ(L.pafSetPropertiesId(id, "Delimiter", "|"), 0);
    ASSERT_EQ(L.pafDpidToAddressId(id, 12345678L, out, sizeof out), 0);
    EXPECT_STREQ(out, "GetAddress[range=50]:|||||||12345678");
    EXPECT_EQ(L.pafClosePafId(id), 0);
}

TEST(IdsFailureTest, FailuresAreStoredForTheThreadAndDescribedOnce) {
    TestScratch scratch;
    std::string long300(300, 'd');
    std::string dir = MakeArf(scratch, "au", "Australia",
                              "GetAddress=7010\t\nValidateFullAddress=7020\t" + long300 + "\n");
    WriteConfig(scratch, "");
    LoadLib();
    int id = 0;
    ASSERT_EQ(Lib().pafOpenArfId(&id, 0, dir.c_str()), 0);
    char out[256] = "kept";
    EXPECT_EQ(Lib().pafGetAddressId(id, "x", out, sizeof out), 7010);
    EXPECT_EQ(ErrorText(7010), "Test searcher error 7010: GetAddress failed");
    EXPECT_EQ(ErrorText(7010), "");
    // Asking for another code clears the failure.
    EXPECT_EQ(Lib().pafGetAddressId(id, "x", out, sizeof out), 7010);
    EXPECT_EQ(ErrorText(6412), "Id already in use");
    EXPECT_EQ(ErrorText(7010), "");
    // The validation detail reaches the caller cut to 255 characters.
    char error[256];
    std::memset(error, '#', sizeof error);
    EXPECT_EQ(Lib().pafValidateFullAddressId(id, "x", out, sizeof out, 0, error), 7020);
    EXPECT_EQ(std::string(error), long300.substr(0, 255));
    EXPECT_EQ(ErrorText(7020), "Test searcher error 7020: ValidateFullAddress failed");
    // The geocode fields' error text is stored with the code.
    EXPECT_EQ(Lib().pafSetGeographicalCodesId(id, "bad.field"), 7003);
    EXPECT_EQ(ErrorText(7003), "bad geocode field: bad.field");
    EXPECT_EQ(Lib().pafSetGeographicalCodesId(id, "good.field"), 0);
    // The table's texts, cut to the buffer; size 0 writes nothing.
    EXPECT_EQ(ErrorText(6405, 10), "Invalid I");
    char text[4] = "abc";
    EXPECT_EQ(Lib().pafGetErrorDescription(text, 6405, 0), 0);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(ErrorText(12345), "");
    EXPECT_EQ(Lib().pafClosePafId(id), 0);
}

}  // namespace
